// Ends units of work: SQLTransact on one connection or on every connection
// of the environment, and the driver's single commit and rollback path.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

constexpr int16_t CLI_TXN_COMMIT = 0;    // SQL_COMMIT
constexpr int16_t CLI_TXN_ROLLBACK = 1;  // SQL_ROLLBACK

// Commits or rolls back. `dbc` null: every connection (state 2 or 8) of
// `env`; a connection whose environment has MultiConnect 0 also stands for
// every connection of its environment (they share one server transaction).
// On one connection: with autocommit on, pending executions turn the
// request into a commit; with CommitCount above 0 a commit runs once the
// execution count has reached (or passed) CommitCount, and is held back
// below it. A rollback resets the statements as after a lost unit of work
// (every cursor is closed by the server). 0, 1 or -1: a statement waiting
// for data at execution 125 (S1010); on the environment any failure is
// 107 (08007) once, after every connection was tried.
int16_t CLI_transactWorker(cli_env* env, cli_dbc* dbc, int16_t type, SQLCA* sqlca,
                           cli_diag_list* diag);

// Clears the unit-of-work and driver-query flags of every connection in
// state 2 or 8. 0.
int16_t CLI_clearConnectionTxnFlags(cli_diag_list* diag);

// SQLTransact after the frame: the connection (call->dbc) or the
// environment (call->env when no connection was given).
int16_t CLI_transactApiWorker(cli_api_call* call, uint16_t type);
