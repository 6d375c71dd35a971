// Closes of an open catalog cursor, one per server family, as the statement
// close calls them.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

int16_t CLI_catalogCloseWs(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogCloseWsV1(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogCloseMainframe(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogCloseHostSys(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogCloseMidDyn(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_catalogCloseMid(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// The close of the connection's server family; null for a class without
// one.
using cli_catalog_close_fn = int16_t (*)(cli_stmt*, SQLCA*, cli_diag_list*);
cli_catalog_close_fn CLI_catalogCloseFor(uint32_t server_class);
