// The statement checks every result-set function makes first, in one order:
// a lost connection (40003), another asynchronous call pending on the
// connection (S1010, the pending record kept), data at execution (S1010),
// nothing prepared (S1010), compound SQL in progress (S1010), and a
// statement that holds no result columns (07005).
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Which of the checks a function makes.
enum : uint8_t {
    CLI_CHECK_ASYNC = 0x01,        // the asynchronous-call rule
    CLI_CHECK_PREPARED = 0x02,     // something prepared or a statement text to prepare
    CLI_CHECK_QUERY = 0x04,        // a query, a driver-built result or a CALL with results
    CLI_CHECK_QUERY_FIRST = 0x08,  // the query check before the compound check
    CLI_CHECK_COMPOUND = 0x10,     // compound SQL in progress
};

// The checks of `checks` in the order above; 0, or -1 with the one
// diagnostic on the call's list.
int16_t CLI_checkResultStatement(cli_api_call* call, uint8_t checks);

// A statement whose kind has result columns: a query, a driver-built result,
// or a CALL with at least one result set.
bool CLI_hasResultColumns(const cli_stmt* stmt);
