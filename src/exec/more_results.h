// SQLMoreResults: a statement's next result, the next row of a parameter
// array for a query or the next result set of a procedure call.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// The current result is closed first; 100 when no further result follows.
// 0, 1, 2 or -1 otherwise.
int16_t CLI_moreResultsWorker(cli_stmt* stmt);
