// vyrabind: binding a bind file to the connected server, and the character
// map of a code page.
#pragma once
#include <stdint.h>
#include "vyrsys.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the 512-byte map of `code_page`: for each first byte value b,
// map[2b] is the character class (BIND_CHAR_...) and map[2b+1] the byte
// length (1 to 4) of a character beginning with b. *scratch (may be null)
// receives the longest character length of the page.
//   1208 (UTF-8): C2-DF length 2, E0-EF 3, F0-F4 4; 80-C1 and F5-FF are
//        BIND_CHAR_INVALID, length 1.
//   943, 942, 932 (Shift-JIS): 81-9F and E0-FC lead bytes of length 2;
//        80, A0 and FD-FF invalid, length 1; half-width katakana single.
//   819, 1252, 850, 437 and the other single-byte pages: all single.
// The map gives only lengths by first byte: whether the trail bytes that
// follow are valid is for the scanner to check, which takes a byte alone
// when they are not. Non-zero result = unknown code page or failure.
#define BIND_CHAR_SINGLE 0   // a character of one byte
#define BIND_CHAR_LEAD 1     // first byte of a multi-byte character
#define BIND_CHAR_INVALID 2  // cannot begin a character; taken alone
int bindGetCodePageMap(uint32_t code_page, uint16_t* scratch, uint8_t* map);

// Binds the bind file at `path` to the current server connection with the
// given options text (may be null); outcome in *sqlca (0 or +25 = success).
int bindPackage(const char* path, const char* options, SQLCA* sqlca);

#ifdef __cplusplus
}
#endif
