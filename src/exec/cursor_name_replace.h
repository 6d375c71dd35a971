// The application's cursor name in a positioned UPDATE or DELETE replaced
// by the internal name of the statement that carries it.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

// Rewrites `text` in place in its buffer of `capacity` bytes: the cursor
// name after WHERE CURRENT OF (from `cursor_name_offset` on) becomes
// "SQLCUR", the isolation tag and the section number of the other statement
// of the connection named so (a different handle than `statement`; 0 for
// none). An unquoted name is upper-cased and compared by its first 18
// bytes; a name in double quotes is compared as written. 34000 when no
// statement carries the name or the name holds a double-byte character; 118
// (37000) when the longer internal name would not fit, the text unchanged.
int16_t CLI_replaceCursorName(uint32_t connection, uint32_t statement, char* text, int32_t capacity,
                              uint32_t cursor_name_offset, uint32_t code_page, const uint8_t* map,
                              cli_diag_list* diag);
