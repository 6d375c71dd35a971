// Release of statements, connections and the environment: the workers
// behind SQLFreeStmt, SQLFreeConnect and SQLFreeEnv and every close, drop,
// unbind and parameter reset of the driver. They close cursors and give
// sections back through server access, reach the steps of the upper layers
// through base/upper_steps.h, and leave the blocks to the local release of
// the frame (frame/release.h).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// Free options of CLI_freeStmtWorker besides SQL_CLOSE, SQL_DROP, SQL_UNBIND
// and SQL_RESET_PARAMS: a close or drop that makes no server call for query
// and CALL cursors, skips the lost-connection check and never commits.
constexpr int16_t CLI_CLOSE_LOCAL = -43;
constexpr int16_t CLI_DROP_LOCAL = -42;

// Closes, drops, unbinds or resets the parameters of a statement.
// `free_flag` 1 frees the block and everything it owns on a drop; 0 lets the
// drop keep the block for re-use within KeepStatement. Diagnostics go to
// `diag` (may be null). 0, 1 (a step gave a warning) or -1:
//   SQL_CLOSE on a lost connection 108 (40003); any option during
//   data-at-execution 125 (S1010).
// A drop that succeeds leaves the block kept (in_use 0) or freed: the caller
// must not touch it afterwards. The caller must not hold the statement latch
// (see CLI_freeStmtLatchedWorker).
int16_t CLI_freeStmtWorker(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                           cli_diag_list* diag);
// The same for a caller that holds the statement latch (SQLFreeStmt): a
// successful drop releases it before destroying it.
int16_t CLI_freeStmtLatchedWorker(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                                  cli_diag_list* diag, uint8_t latch_held);

// Frees a connection block, or keeps it within KeepConnect. Connection state
// 2 or 4: 125 (S1010), -1. Statements still listed on the connection are
// dropped first (kept within KeepStatement). A block that is freed takes
// every pointer of a kept statement to it along: no statement keeps a
// pointer to a freed connection. On success the connection's latches are
// gone. The caller must not hold the entry latch (see
// CLI_freeConnectLatchedWorker). 0 or -1.
int16_t CLI_freeConnectWorker(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_freeConnectLatchedWorker(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag,
                                     uint8_t entry_latch_held);

// Lowers the environment's reference count; the last reference drops every
// statement block (kept ones too), frees or keeps every connection block and
// frees the environment, then writes the timer lines and the CLI trace exit
// record of SQLFreeEnv. Connections left: 125 (S1010), -1. *freed (may be
// null) := 1 when the environment block was freed.
int16_t CLI_freeEnvWorker(cli_env* env, uint8_t* freed = nullptr);

// ---- Steps of release that reach the server or an upper layer -------------------

// Closes the open query or CALL cursor of a statement on the server.
int16_t CLI_releaseServerCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// Closes the open catalog cursor of a statement through the catalog close of
// the connection's server family.
int16_t CLI_releaseCatalogCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// Gives the statement's cursor section back to its package's section map.
int16_t CLI_releaseCursorSection(cli_stmt* stmt, cli_diag_list* diag);
// Closes an open scan of the local database directory (1: with a warning).
int16_t CLI_releaseDirScan(cli_env* env, cli_diag_list* diag);
