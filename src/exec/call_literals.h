// The literal arguments of a CALL escape, recorded for the CALL execution:
// one descriptor variable per argument in the statement's list of CALL
// literals (cli_ptr_array: capacity, count, slots).
//
// An entry is one block: the variable, then its indicator cell, then its
// data; sqldata and sqlind point into the block, so freeing the entry frees
// all of it (as the statement's release frees the list: each slot, then the
// slots). name[10] is 1 for an argument that is a parameter marker.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

constexpr int32_t CLI_CALL_LITERALS_STEP = 10;
constexpr size_t CLI_CALL_LITERAL_MARKER_BYTE = 10;

// Records argument `argument` (its `length` bytes) of a CALL in `list`.
// Nothing for a null list or an argument of blanks only. After an "="
// outside quotes only what follows it counts. The forms:
//   'text'            448, or 456 above 4000 bytes; data: 2-byte length, bytes
//   G'..' or N'..'    464, or 472 above 4000 bytes; length in characters
//   X'..'             448 or 456; the decoded bytes; name length 8, zeros
//   NULL              453, the four characters, indicator -1
//   ?                 453, "?", marker byte 1
//   a number          496 (integer), 484 (decimal: precision | scale << 8,
//                     16-byte packed data) or 480 (double)
// A doubled quote inside a quoted literal stays doubled, as the text has it.
// Anything else, or a literal without its closing quote: -1 with 118
// (37000); a failed allocation: -1 with 120 (S1001).
int16_t CLI_parseCallLiterals(cli_ptr_array* list, int32_t argument_number, const char* argument,
                              int32_t length, const uint8_t* map, uint8_t wchartype,
                              cli_diag_list* diag);
