// The application's cursor name in a positioned UPDATE or DELETE replaced
// by the internal name of the statement that carries it.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

// Rewrites `text` in place in its buffer of `capacity` bytes: the cursor
// name after WHERE CURRENT OF (from `cursor_name_offset` on) becomes
// "SQLCUR", the isolation tag and the section number of the other statement
// of the connection named so; 34000 when no statement carries the name, 118
// (37000) when the longer name would not fit.
// So far only its interface stands: it answers S1000 "Replacing a cursor
// name is not available yet" and -1, changing nothing.
int16_t CLI_replaceCursorName(uint32_t connection, uint32_t statement, char* text, int32_t capacity,
                              uint32_t cursor_name_offset, uint32_t code_page, const uint8_t* map,
                              cli_diag_list* diag);
