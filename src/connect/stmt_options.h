// Statement options: the one path that validates and stores a statement
// option (also taken by the connection options, the scroll options and the
// hidden catalog statements), and SQLSetStmtOption and SQLGetStmtOption.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Validates and stores one option of the statement. Refusals store nothing:
// S1092 for an option the statement does not have, S1009 for a value it
// does not accept (also one above 32 bits for a 32-bit option), S1C00 where
// the server class lacks the feature, S1010 or S1011 in the states that
// forbid the change, 24000 on an open cursor; cursor types 1 to 3 and
// concurrencies 3 and 4 give 01S02 and 1. SQL_MOVE_PARAMS_TO and
// SQL_MOVE_RESULT_TO take the handle of another idle (no open cursor, no
// data at execution, no asynchronous call pending), non-internal statement
// of the same connection. 0, 1 or -1 with the diagnostic on `diag`.
int16_t CLI_setStmtOptionWorker(cli_stmt* stmt, int16_t option, SQLULEN value, cli_diag_list* diag);

// Stores a validated value in its field of an options record (a
// statement's, or the defaults of a connection); options without a field
// change nothing.
void CLI_storeOptionField(cli_stmt_options* options, int16_t option, SQLULEN value);

// SQLSetStmtOption and SQLGetStmtOption after the frame: a lost connection
// 40003; another asynchronous call pending on the connection, data at
// execution or compound SQL in progress S1010; then the worker, or (get) a
// null pointer S1009 and the answer. The standard options are written as
// SQLULEN, the driver's own as 32-bit values; *kind (CLI_TRACE_VALUE_*)
// tells the trace which.
int16_t CLI_setStmtOptionApiWorker(cli_api_call* call, uint16_t option, SQLULEN value);
int16_t CLI_getStmtOptionApiWorker(cli_api_call* call, uint16_t option, void* out, uint8_t* kind);
