// Families of the code pages the runtime knows, shared by the code-page
// services (osGetCodePage, osToUpper, bindGetCodePageMap).
#pragma once

#include <stdint.h>

enum vyr_codepage_kind {
    VYR_CP_UNKNOWN = 0,
    VYR_CP_LATIN1,     // 819: ISO-8859-1
    VYR_CP_WINLATIN1,  // 1252: Latin-1 with letters in 0x80-0x9F
    VYR_CP_SINGLE,     // other single-byte pages: ASCII letters only
    VYR_CP_UTF8,       // 1208
    VYR_CP_SHIFT_JIS,  // 943 (and 932, 942): double-byte
};

vyr_codepage_kind vyr_codepageKind(uint32_t code_page);

// The process code page (as osGetCodePage answers it).
uint32_t vyr_processCodePage();

// Shift-JIS byte classes.
inline bool vyr_sjisLead(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline bool vyr_sjisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
