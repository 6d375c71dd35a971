// Binding of parameter markers: the record of what is bound to each marker
// of a statement (SQLBindParameter, SQLSetParam, SQLBindFileToParam, and the
// driver's own bindings of the values it turns into markers).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "base/sqlda.h"

// Creates or replaces the parameter record of marker `number` (from 1):
// kind 1 input, 2 input and output, 4 output. The SQL type is folded and
// fitted to the column size, SQL_C_DEFAULT resolved, the pair checked
// against the conversion matrix and the server class. With `driver_copy`
// the record keeps its own copy of the value (length from *length) and its
// length. 0, or -1 with the diagnostic recorded; a refused bind leaves an
// existing record as it was.
int16_t CLI_bindParameterWorker(cli_stmt* stmt, int16_t number, int16_t kind, int16_t c_type,
                                int16_t sql_type, SQLULEN precision, int16_t scale, void* value,
                                SQLLEN buffer_length, SQLLEN* length, uint8_t driver_copy,
                                cli_diag_list* diag);

// Binds marker `number` to the file named by `file_name` (a large-object
// input whose value is the file's content). 0 or -1.
int16_t CLI_bindFileToParamWorker(cli_stmt* stmt, int16_t number, int16_t sql_type,
                                  SQLCHAR* file_name, SQLSMALLINT* name_length,
                                  SQLUINTEGER* options, SQLLEN* indicator, int32_t name_buffer_size,
                                  cli_diag_list* diag);

// Binds marker `number` again as `record` (a copy of an earlier record of
// the statement) was bound: by value or by file. 0 or -1.
int16_t CLI_rebindParam(cli_stmt* stmt, const cli_param* record, int16_t number,
                        cli_diag_list* diag);

// The record of marker `number` (from 1), or null.
cli_param* CLI_findParam(const cli_stmt* stmt, int32_t number);
