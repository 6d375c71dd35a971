// SQLSetScrollOptions: the ODBC 1 way to set a statement's concurrency and
// rowset size, before anything is prepared on it.
#pragma once

#include <sql.h>

#include "frame/api_frame.h"

int16_t CLI_setScrollOptionsWorker(cli_api_call* call, SQLUSMALLINT concurrency, SQLLEN keyset,
                                   SQLUSMALLINT rowset);
