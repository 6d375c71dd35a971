// The connection-option worker as the connect path calls it. Until the
// connection options are built, a provisional form (weak, replaced at link
// time by the full worker) handles the two options the connect applies:
// SQL_TXN_ISOLATION (108) and SQL_PARAMOPT_ATOMIC (1260).
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

constexpr int16_t CLI_OPT_TXN_ISOLATION = 108;
constexpr int16_t CLI_OPT_PARAMOPT_ATOMIC = 1260;

// Stores one connection option. `from_api` 0 (the connect applying its
// configured defaults): a value the server class does not accept is
// coerced instead of refused. 0, 1 or -1 with the diagnostic on `diag`.
int16_t CLI_setConnectOptionWorker(cli_dbc* dbc, int16_t option, uint32_t value, uint8_t from_api,
                                   SQLCA* sqlca, cli_diag_list* diag);
