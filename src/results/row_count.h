// SQLRowCount: the rows the statement's last data change touched.
#pragma once

#include <sql.h>

#include "frame/api_frame.h"

// -1 for a statement that changes no data; before any execution -1 in the
// count and S1010. A null count pointer is allowed.
int16_t CLI_rowCountWorker(cli_api_call* call, SQLLEN* count);
