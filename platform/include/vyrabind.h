// vyrabind: binding a bind file to the connected server, and the character
// map of a code page.
#pragma once
#include <stdint.h>
#include "vyrsys.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the 512-byte map of `code_page`: for each first byte value b,
// map[2b] is the character class and map[2b+1] the byte length (1 to 4) of a
// character beginning with b. *scratch receives an implementation value.
// Non-zero result = unknown code page or failure.
int bindGetCodePageMap(uint32_t code_page, uint16_t* scratch, uint8_t* map);

// Binds the bind file at `path` to the current server connection with the
// given options text (may be null); outcome in *sqlca (0 or +25 = success).
int bindPackage(const char* path, const char* options, SQLCA* sqlca);

#ifdef __cplusplus
}
#endif
