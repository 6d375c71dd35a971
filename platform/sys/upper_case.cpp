// Upper-casing in place by code page. Characters whose upper-case form has
// another byte length, and every double-byte character, are left as they are.
#include "codepage_kind.h"
#include "vyrsys.h"

namespace {

unsigned char upper_ascii(unsigned char b) {
    return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 0x20) : b;
}

// Latin-1 small letters a-grave .. thorn (except the division sign) have
// their capitals 0x20 below; sharp s and y-diaeresis have none in the page.
unsigned char upper_latin1(unsigned char b) {
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) {
        return static_cast<unsigned char>(b - 0x20);
    }
    return upper_ascii(b);
}

unsigned char upper_winlatin1(unsigned char b) {
    switch (b) {
        case 0x9A: return 0x8A;  // s caron
        case 0x9C: return 0x8C;  // oe
        case 0x9E: return 0x8E;  // z caron
        case 0xFF: return 0x9F;  // y diaeresis
        default: return upper_latin1(b);
    }
}

void upper_single(uint32_t length, char* buffer, unsigned char (*map)(unsigned char)) {
    for (uint32_t i = 0; i < length; ++i) {
        buffer[i] = static_cast<char>(map(static_cast<unsigned char>(buffer[i])));
    }
}

bool utf8_trail(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of a well-formed UTF-8 character at p (at most `left` bytes), or 0.
uint32_t utf8_length(const unsigned char* p, uint32_t left) {
    unsigned char b = p[0];
    uint32_t need;
    if (b < 0x80) {
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
    } else {
        return 0;
    }
    if (need > left) {
        return 0;
    }
    for (uint32_t i = 1; i < need; ++i) {
        if (!utf8_trail(p[i])) {
            return 0;
        }
    }
    if (b == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (b == 0xED && p[1] > 0x9F) return 0;  // surrogate
    if (b == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (b == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
    return need;
}

void upper_utf8(uint32_t length, char* text) {
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    uint32_t i = 0;
    while (i < length) {
        uint32_t n = utf8_length(p + i, length - i);
        if (n == 0) {
            ++i;  // a malformed byte is left alone and taken by itself
            continue;
        }
        if (n == 1) {
            p[i] = upper_ascii(p[i]);
        } else if (n == 2) {
            unsigned int cp = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            unsigned int up = cp;
            if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
                up = cp - 0x20;
            } else if (cp == 0xFF) {
                up = 0x178;  // Y diaeresis
            } else if (cp == 0xB5) {
                up = 0x39C;  // micro sign -> capital mu
            }
            p[i] = static_cast<unsigned char>(0xC0 | (up >> 6));
            p[i + 1] = static_cast<unsigned char>(0x80 | (up & 0x3F));
        }
        i += n;
    }
}

void upper_sjis(uint32_t length, char* text) {
    unsigned char* p = reinterpret_cast<unsigned char*>(text);
    uint32_t i = 0;
    while (i < length) {
        if (vyr_sjisLead(p[i]) && i + 1 < length && vyr_sjisTrail(p[i + 1])) {
            i += 2;  // a double-byte character stays whole
            continue;
        }
        p[i] = upper_ascii(p[i]);
        ++i;
    }
}

}  // namespace

extern "C" int osToUpper(uint32_t length, uint32_t code_page, char* buffer) {
    if (length == 0) {
        return 0;
    }
    if (buffer == nullptr) {
        return -1;
    }
    if (code_page == 0) {
        code_page = vyr_processCodePage();
    }
    switch (vyr_codepageKind(code_page)) {
        case VYR_CP_LATIN1: upper_single(length, buffer, upper_latin1); break;
        case VYR_CP_WINLATIN1: upper_single(length, buffer, upper_winlatin1); break;
        case VYR_CP_UTF8: upper_utf8(length, buffer); break;
        case VYR_CP_SHIFT_JIS: upper_sjis(length, buffer); break;
        case VYR_CP_SINGLE:
        case VYR_CP_UNKNOWN: upper_single(length, buffer, upper_ascii); break;
    }
    return 0;
}
