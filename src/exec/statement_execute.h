// Statement execution: SQLExecute, SQLExecDirect and the execute step that
// both use. The execute step chooses the server operation by statement
// kind (OPEN of a query, EXECUTE of a single row or a parameter array,
// EXECUTE IMMEDIATE of a text whose values are literals, the transaction
// call for COMMIT and ROLLBACK texts, FREE LOCATOR, CALL), builds the input
// SQLDAs first and commits under autocommit.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// Runs statement text directly: a query is left with an open cursor and
// described columns. Text and length as for SQLExecDirect. 0, 1, 2, 99,
// 100 or -1.
int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                             cli_diag_list* diag);

// The execute step of a prepared statement. 0, 1, 2, 99, 100 or -1.
int16_t CLI_executeWorker(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// SQLExecute after the frame (`reentry`: this call resumes the statement's
// pending asynchronous SQLExecute).
int16_t CLI_executeApiWorker(cli_stmt* stmt, uint8_t reentry, SQLCA* sqlca, cli_diag_list* diag);

// SQLExecDirect after the frame. After any outcome but still executing, a
// text that was taken in leaves the statement with no prepared text; a
// call refused for the statement's state leaves it as it was.
int16_t CLI_execDirectApiWorker(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, uint8_t reentry,
                                SQLCA* sqlca, cli_diag_list* diag);
