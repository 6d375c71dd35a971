// The process code page: $VYRCODEPAGE, else the character set named by the
// first of LC_ALL, LC_CTYPE and LANG that is set (the application may never
// have called setlocale, so the locale functions are not used).
#include "codepage_kind.h"
#include "vyrsys.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

// Works out which code page the process runs under and sorts page numbers into the families that
// drive character handling. osGetCodePage asks vyr_processCodePage, which takes a numeric override
// first and otherwise passes a locale string to code_page_of_locale. A number taken from the
// override is not checked against this switch, so a page such as 9999 can be in force and then
// falls into VYR_CP_UNKNOWN here.
vyr_codepage_kind vyr_codepageKind(uint32_t code_page) {
    switch (code_page) {
        case 819: return VYR_CP_LATIN1;
        case 1252: return VYR_CP_WINLATIN1;
        case 1208: return VYR_CP_UTF8;
        case 932:
        case 942:
        case 943: return VYR_CP_SHIFT_JIS;
        case 367:  // US-ASCII
        case 437:
        case 850:
        case 852:
        case 855:
        case 857:
        case 860:
        case 861:
        case 862:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
        case 874:
        case 912:  // ISO-8859-2
        case 913:
        case 914:
        case 915:
        case 916:
        case 920:
        case 923:  // ISO-8859-15
        case 1250:
        case 1251:
        case 1253:
        case 1254:
        case 1255:
        case 1256:
        case 1257:
        case 1258: return VYR_CP_SINGLE;
        default: return VYR_CP_UNKNOWN;
    }
}

namespace {

// Code page of a locale name such as "en_US.UTF-8", "ja_JP.SJIS", "C" or
// "de_DE.ISO-8859-1@euro".
uint32_t code_page_of_locale(const char* locale) {
    std::string name(locale);
    if (name == "C" || name == "POSIX") {
        return 819;
    }
    // The modifier has to go before the lookup: with "@euro" left on, "ISO-8859-1@euro" would
    // become "ISO88591@EURO" and match no row.
    size_t at = name.find('@');
    if (at != std::string::npos) {
        name.resize(at);
    }
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
        // A locale without a character set uses its traditional 8-bit set.
        return 819;
    }
    std::string charset;
    // Dashes and underscores are dropped and letters raised, so "utf-8" and "UTF8" both meet the
    // row "UTF8". A further dot is kept: "ANSI_X3.4-1968" becomes "ANSIX3.41968".
    for (size_t i = dot + 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c != '-' && c != '_') {
            charset.push_back(static_cast<char>(std::toupper(c)));
        }
    }
    struct charset_row {
        const char* name;
        uint32_t code_page;
    };
    static const charset_row rows[] = {
        {"UTF8", 1208},    {"ISO88591", 819},     {"LATIN1", 819}, {"ISO885915", 923},
        {"SHIFTJIS", 943}, {"SJIS", 943},         {"CP943", 943},  {"CP932", 943},
        {"CP1252", 1252},  {"WINDOWS1252", 1252}, {"CP850", 850},  {"CP437", 437},
        {"ASCII", 367},    {"ANSIX3.41968", 367},
    };
    for (const charset_row& row : rows) {
        if (charset == row.name) {
            return row.code_page;
        }
    }
    return 819;
}

}  // namespace

uint32_t vyr_processCodePage() {
    const char* forced = std::getenv("VYRCODEPAGE");
    if (forced != nullptr && *forced != '\0') {
        char* end = nullptr;
        unsigned long value = std::strtoul(forced, &end, 10);
        // The whole text must be a number. "1208x" stops short of its end and is ignored, and the
        // locale variables then decide.
        if (end != forced && *end == '\0' && value > 0 && value <= 0xFFFFFFFFul) {
            return static_cast<uint32_t>(value);
        }
    }
    static const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with text settles the answer, even if
        // its character set is not in the table and gives 819.
        if (value != nullptr && *value != '\0') {
            return code_page_of_locale(value);
        }
    }
    return 819;
}

extern "C" int osGetCodePage(os_codepage_info* out) {
    if (out == nullptr) {
        return -1;
    }
    std::memset(out, 0, sizeof(*out));
    out->country = 1;
    // Building the strings can throw, and no exception may cross the C interface.
    try {
        out->code_page = vyr_processCodePage();
    } catch (...) {
        return -1;
    }
    return 0;
}
