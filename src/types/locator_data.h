// Reading a large-object value through its locator into an ordinary C type.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"
#include "vyrapp.h"

// Reads the value behind `locator` (of SQL type SQL_BLOB_LOCATOR,
// SQL_CLOB_LOCATOR or SQL_DBCLOB_LOCATOR) from the 1-based `start` into the
// target in `c_type` (a BLOB into SQL_C_CHAR as hexadecimal text);
// *out_length (may be null) := the value's total length. 0, 1 (cut, 01004)
// or -1. The read through the server is not built yet: every call answers
// S1C00 and writes nothing.
int16_t CLI_getLocatorData(cli_stmt* stmt, void* target, SQLLEN target_length, SQLLEN* out_length,
                           int16_t c_type, uint32_t locator, int16_t locator_sql_type,
                           uint32_t start, SQLCA* sqlca, cli_diag_list* diag);
