// Execution of CALL statements.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Runs the stored procedure a statement of kind CALL names. Not available
// in this build: S1000 "CALL execution is not available yet", -1, nothing
// sent.
int16_t CLI_executeCall(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
