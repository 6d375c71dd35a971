// Output descriptor set-up for fetch: before a fetch, every variable of the
// statement's output SQLDA is told where the runtime puts the column's value
// and in which SQLDA type: straight into the application's bound buffer
// where the column and the binding allow it, into a driver buffer (which the
// fetch converts from) otherwise, into a file reference for a file binding,
// and as a locator for a large object that cannot be taken whole.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Sets up every output variable for its binding. A bound column is
// re-examined when its binding changed or the statement's rebind-all flag is
// set; a bound column whose binding did not change keeps its variable.
// 0, or -1 with S1C00 (a bound column of a type the driver cannot present),
// 07006 (a file binding of a type that cannot go to a file), 22003 (a binary
// buffer too short for a fixed value) or S1001.
int16_t CLI_setupOutputSqlda(cli_stmt* stmt, cli_diag_list* diag);

// A CALL whose output parameters are its last result set: the variables
// point at the returned parameter values. Always 0.
int16_t CLI_setupCallOutputSqlda(cli_stmt* stmt);

// True when column `index` (0-based) is fetched straight into the bound
// buffer with its 2-byte length prefix inside the application's length cell
// (the buffer begins right after an SQLLEN cell).
bool CLI_isFetchedInPlaceVarying(const cli_stmt* stmt, int32_t index);

// The SQL type of output column `index` as its descriptor presents it.
int16_t CLI_columnSqlType(const cli_stmt* stmt, int32_t index);
