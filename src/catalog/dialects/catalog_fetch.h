// Fetches of an open catalog cursor, one per server family, as the row
// source of a catalog statement calls them.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

int16_t CLI_catalogFetchWs(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogFetchWsV1(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogFetchMainframe(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogFetchHostSys(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogFetchMidDyn(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogFetchMid(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// The fetch of the connection's server family; null for a class without
// one.
using cli_catalog_fetch_fn = int16_t (*)(cli_stmt*, SQLCA*, cli_diag_list*);
cli_catalog_fetch_fn CLI_catalogFetchFor(uint32_t server_class);
