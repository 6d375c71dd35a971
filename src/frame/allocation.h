// Allocation of environments, connections and statements.
//
// The environment is a process singleton with a reference count: a second
// SQLAllocEnv returns the same handle. Connection and statement blocks kept
// for re-use by their release are taken again before any empty slot. Fields
// marked "fresh" in the block defaults are set only on a block new to its
// slot; the "allocation" fields on every allocation.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// SQLAllocEnv's worker. `no_latching` is the outcome of DisableMultiThread
// and the multithread probe. 0, or -1: a null phEnv (nothing recorded), a
// failed slot allocation (no handle; the record goes to the no-handle
// stack), or a failed set-up (client settings 58004, code page, code-page
// map, latch): the environment stays in its slot with init_failed set, its
// handle is returned and its record is on the no-handle stack. An existing
// environment gains a reference; one whose set-up failed is set up again
// instead (it gains no reference: the failed call's reference is taken
// over).
int16_t CLI_allocEnvWorker(SQLHENV* phEnv, uint8_t no_latching);

// SQLAllocConnect's worker: a kept connection block or a fresh one. MaxConn
// reached: 129 (S1014). Failures record on `diag` and give -1; a block that
// could not be completed goes back where it came from (freed, or to the
// kept pool).
int16_t CLI_allocConnectWorker(cli_env* env, cli_dbc** out, cli_diag_list* diag);

// SQLAllocStmt's worker, also for the driver's own statements (`internal`
// 1: every API function refuses the handle; callers that need CURSOR_HOLD
// and ASYNC_ENABLE off set those options themselves). The statement is
// listed on the connection and takes the connection's statement options
// (CURSOR_HOLD 0 on CLI_SC_HOSTSYS and CLI_SC_HOSTSYS_V5). A failure once the
// block exists drops and frees it. 0 or -1.
int16_t CLI_allocStmtWorker(cli_dbc* dbc, cli_stmt** out, uint8_t internal, cli_diag_list* diag);
