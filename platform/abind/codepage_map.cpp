// The 512-byte character map of a code page (see vyrabind.h for its form).
#include "sys/codepage_kind.h"
#include "vyrabind.h"

#include <cstring>

namespace {

// Each byte value owns two adjacent map bytes, class then length, so 256 entries fill the 512
// bytes; 0xE3 (227) lands at offsets 454 and 455.
void set_entry(uint8_t* map, unsigned b, uint8_t char_class, uint8_t length) {
    map[2 * b] = char_class;
    map[2 * b + 1] = length;
}

}  // namespace

extern "C" int bindGetCodePageMap(uint32_t code_page, uint16_t* scratch, uint8_t* map) {
    if (map == nullptr) {
        return -1;
    }
    vyr_codepage_kind kind = vyr_codepageKind(code_page);
    if (kind == VYR_CP_UNKNOWN) {
        return -1;
    }
    uint16_t longest = 1;
    // Every byte starts out as a one-byte character; the branches below rewrite only values from
    // 0x80 up, and other known kinds keep this map as it is.
    for (unsigned b = 0; b < 256; ++b) {
        set_entry(map, b, BIND_CHAR_SINGLE, 1);
    }
    if (kind == VYR_CP_UTF8) {
        longest = 4;
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            if (b >= 0xC2 && b <= 0xDF) {
                set_entry(map, b, BIND_CHAR_LEAD, 2);
            } else if (b >= 0xE0 && b <= 0xEF) {
                set_entry(map, b, BIND_CHAR_LEAD, 3);
            } else if (b >= 0xF0 && b <= 0xF4) {
                set_entry(map, b, BIND_CHAR_LEAD, 4);
            } else {
                // Continuation bytes 0x80 to 0xBF, the overlong leads 0xC0 and 0xC1, and 0xF5 and
                // above cannot start a UTF-8 character.
                set_entry(map, b, BIND_CHAR_INVALID, 1);
            }
        }
    } else if (kind == VYR_CP_SHIFT_JIS) {
        longest = 2;
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            if (vyr_sjisLead(static_cast<unsigned char>(b))) {
                set_entry(map, b, BIND_CHAR_LEAD, 2);
            } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
                // Bytes matching neither test, such as 0xB1, keep their single-byte entry.
                set_entry(map, b, BIND_CHAR_INVALID, 1);
            }
        }
    }
    if (scratch != nullptr) {
        *scratch = longest;
    }
    return 0;
}
