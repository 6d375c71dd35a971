// SQLGetData: one column of the current row, converted to the C type the
// application names at the call, long values in pieces over several calls.
// It reads the row the last fetch placed in the output SQLDA; it does not
// fetch.
#pragma once

#include <cstdint>

#include <sql.h>

#include "frame/api_frame.h"

// 0, 1 (a piece cut, 01004), 100 (the value has been read whole) or -1:
// 40003, S1010 (no open cursor, data at execution, compound SQL), 24000 (no
// result columns, not on a row), S1002, S1C00 (unsupported or file-bound
// column), S1003, 07006 (another C type for the same column, a large object
// asked as its own locator), S1009, S1090, 22002 (a null value without a
// length cell), and the conversion's errors.
int16_t CLI_getDataWorker(cli_api_call* call, SQLUSMALLINT column, SQLSMALLINT c_type,
                          SQLPOINTER value, SQLLEN value_max, SQLLEN* length);
