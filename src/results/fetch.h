// Single-row fetch: SQLFetch and CLI_fetchWorker, the one row source of the
// driver. It picks where the row comes from (the statement's cursor
// section, a catalog module, a procedure result set or a driver-built
// result), sets up the output SQLDA only when bindings or descriptions
// changed, and hands every bound column to its buffer.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Fetches the next row: 0, 1 (with information), 2 (still executing), 100
// (no more rows) or -1. 40003, S1010 (data at execution, compound SQL, no
// result, a cursor read with SQLExtendedFetch), 24000 (no result columns),
// 07002 (a column not described under SQL_NODESCRIBE_OUTPUT).
int16_t CLI_fetchWorker(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// SQLFetch after the frame.
int16_t CLI_fetchApiWorker(cli_api_call* call);

// The pieces SQLExtendedFetch shares.
// The output set-up when a binding or the description changed (or
// `always`); both set-up flags cleared afterwards (kept set on the last
// result set of a CALL under Patch1 0x2000). 0 or -1.
int16_t CLI_setupFetchColumns(cli_stmt* stmt, bool always, cli_diag_list* diag);
// One row from the statement's row source into its output SQLDA.
int16_t CLI_fetchFromRowSource(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// Under SQL_NODESCRIBE_OUTPUT every output variable must be described.
bool CLI_outputFullyDescribed(const cli_stmt* stmt);
