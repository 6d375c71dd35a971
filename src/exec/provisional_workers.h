// Workers of statement execution in the least form that server access and
// connections need until statement execution is built. The lower layers
// reach them through base/upper_steps.h.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Runs statement text directly. Provisional form: EXECUTE IMMEDIATE of the
// text in the statement's isolation package.
int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                             cli_diag_list* diag);

// Builds the per-row input SQLDAs from the bound parameters.
int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Closes procedure result sets (mode 1 current, 2 all remaining, 3 unit of
// work ended). No result sets exist before CALL execution does: 0.
int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag);
