// Column binding: SQLBindCol binds an application buffer, its length and
// its length or indicator cell to a result column; SQLBindFileToCol binds a
// large-object column to a file, which the server writes at each fetch. One
// cli_bound_col record per bound column, in slot column - 1 of the
// statement's column table.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/bound_col.h"
#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Binds (a buffer given) or unbinds (a null buffer) a result column: 40003
// on a lost connection, S1010 during data at execution or compound SQL,
// S1002 for a column below 1, S1003 for a C type the driver does not have,
// S1090 for a negative buffer length of a character or binary C type. No
// check of the statement's state: binding is allowed at any time. 0 or -1.
int16_t CLI_bindColWorker(cli_stmt* stmt, int16_t column, int16_t c_type, void* buffer,
                          SQLLEN buffer_length, SQLLEN* length, cli_diag_list* diag);

// Binds a column to files, one element per rowset row: 40003, S1C00 on a
// server class without file references, S1010, S1002, S1009 for a null file
// name or options array, S1090 for a negative maximum name length.
int16_t CLI_bindFileToColWorker(cli_stmt* stmt, int16_t column, SQLCHAR* file_name,
                                SQLSMALLINT* name_length, SQLUINTEGER* file_options,
                                SQLSMALLINT max_name_length, SQLLEN* string_length,
                                SQLLEN* indicator, cli_diag_list* diag);

// SQLBindCol after the frame (which applies the asynchronous-call rule).
int16_t CLI_bindColApiWorker(cli_api_call* call, SQLUSMALLINT column, SQLSMALLINT c_type,
                             SQLPOINTER buffer, SQLLEN buffer_length, SQLLEN* length);

// The bound-column record of a 0-based column index, or null.
cli_bound_col* CLI_boundColumn(const cli_stmt* stmt, int32_t index);
