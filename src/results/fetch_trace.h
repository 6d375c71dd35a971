// The CLI trace records SQLFetch writes after its exit record: one per bound
// column, with the value the fetch delivered.
#pragma once

#include <sql.h>

#include "base/handle_blocks.h"

// Nothing unless the trace is on and the fetch gave 0 or 1.
void CLI_traceFetchedColumns(const cli_stmt* stmt, SQLRETURN rc);
