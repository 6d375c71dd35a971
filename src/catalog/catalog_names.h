// The name arguments of the catalog functions: their copies and the check of
// their lengths against the server's maxima.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// *out := a heap copy of a name argument, or null. No text: "%" with `keep`,
// else null; length 0 (SQL_NTS: up to the NUL) without `keep`: null. On the
// ZETLB midrange classes with `quote`, a name holding a single-byte
// lower-case letter is copied between double quotes, so the server takes it
// as a delimited name. 0, or -1 with S1001 (*out unchanged).
int16_t CLI_copyCatalogPattern(char** out, const char* text, int16_t length, uint8_t keep,
                               uint8_t quote, uint32_t server_class, const uint8_t* map,
                               cli_diag_list* diag);

// A name given with a non-zero length longer than the server's maximum for
// `info_type` (32 schema names, 35 table names): S1090 and -1; else 0. A
// maximum of 0 (none known) refuses nothing.
int16_t CLI_checkCatalogNameLength(cli_dbc* dbc, const char* name, int16_t length,
                                   uint16_t info_type, cli_diag_list* diag);
