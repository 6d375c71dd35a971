// The input descriptor areas of a statement's parameter markers: one SQLDA
// per parameter-array row, one variable per marker, built from the bound
// parameter records before every EXECUTE or OPEN. Values are converted into
// the form of their SQL type where the server cannot take them as bound,
// pointed at in place where it can, and file bindings become file
// references.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/sqlda.h"

// 0 built; 1 built, a conversion posted a warning; -1 with the diagnostic
// (07001 for a marker without a binding, 22005, 22001 and 22003 from the
// length checks, the conversions' own). A parameter whose value is to be
// given at execution time is refused: data at execution is not available
// in this build.
int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// The parameter takes the type the server described for its marker in
// `described` (unless it is a locator, decimal or file binding): SQLDA type,
// SQL type, precision and scale, whether the driver converts its values.
// 0 or -1.
int16_t CLI_describeParamFromSqlda(uint32_t server_class, cli_param* param,
                                   const cli_sqlda* described, cli_diag_list* diag);
