// Compound SQL: statements collected between BEGIN COMPOUND and END
// COMPOUND and sent to the server as one request.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// BEGIN COMPOUND, END COMPOUND and the statements executed in between.
// Not available in this build: S1000 "Compound SQL is not available yet",
// -1, nothing sent.
int16_t CLI_compoundStatementWorker(cli_stmt* stmt, cli_diag_list* diag);
