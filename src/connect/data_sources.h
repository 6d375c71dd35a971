// SQLDataSources: the data sources of the client's local database
// directory, one per call, through a scan the environment keeps across
// calls.
#pragma once

#include <cstdint>

#include <sql.h>

#include "frame/api_frame.h"

// SQL_FETCH_FIRST restarts the scan, SQL_FETCH_NEXT continues it (and opens
// one when none is open); after the last entry the scan is closed and the
// call answers SQL_NO_DATA_FOUND. The alias (blank-trimmed) goes to szDSN,
// the comment (blank-trimmed) to szDescription, by the string-out rules; the
// lengths are those of the trimmed texts. A null buffer receives nothing
// but its length. S1103 for another direction; a failing scan is mapped
// from the environment's SQLCA.
int16_t CLI_dataSourcesApiWorker(cli_api_call* call, SQLUSMALLINT direction, SQLCHAR* dsn,
                                 SQLSMALLINT dsn_max, SQLSMALLINT* dsn_length, SQLCHAR* description,
                                 SQLSMALLINT description_max, SQLSMALLINT* description_length);
