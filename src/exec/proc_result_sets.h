// Result sets that a procedure call leaves open.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Closes procedure result sets (mode 1 the current one, 2 all remaining, 3
// the unit of work ended). No CALL opens result sets in this build: there
// is nothing to close, 0.
int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag);

// Builds the output SQLDA and column descriptors of the current procedure
// result set. No CALL opens result sets in this build: S1000 "Procedure
// result sets are not available yet", -1.
int16_t CLI_describeProcResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
