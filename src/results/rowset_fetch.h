// Rowset fetch: SQLExtendedFetch fetches up to SQL_ROWSET_SIZE rows in one
// call into element r of the bound arrays, column-wise or row-wise
// (SQL_BIND_TYPE bytes per row), with a status per row. The cursor is
// forward-only. A row that fails does not stop the rowset: its status is 5
// and its diagnostics follow a 01S01 record.
#pragma once

#include <cstdint>

#include <sql.h>

#include "frame/api_frame.h"

int16_t CLI_extendedFetchWorker(cli_api_call* call, SQLUSMALLINT fetch_type, SQLLEN row,
                                SQLULEN* row_count, SQLUSMALLINT* row_status);
