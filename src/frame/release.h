// Local release of statement, connection and environment blocks: what
// freeing a block does without reaching the server. The release workers of
// server access (server/handle_release.h) close cursors and sections and
// end server links first, then call these.
//
// Dropped statement blocks and freed connection blocks stay allocated for
// re-use up to the environment's KeepStatement and KeepConnect limits.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// The outcome of several release steps: the first failure wins, else a
// warning.
struct cli_step_outcome {
    bool failed = false;
    bool info = false;
    void note(int rc) {
        if (rc < 0) failed = true;
        else if (rc == SQL_SUCCESS_WITH_INFO) info = true;
    }
    int16_t result() const {
        return failed ? SQL_ERROR : info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
};

// SQL_UNBIND: every column binding of the statement goes.
int16_t CLI_unbindStmtLocal(cli_stmt* stmt, cli_diag_list* diag);

// SQL_RESET_PARAMS: the parameter bindings, their copies, per-row indicator
// arrays and input areas go.
int16_t CLI_resetParamsLocal(cli_stmt* stmt, cli_diag_list* diag);

// Whether a statement dropped with `free_flag` 0 is kept for re-use within
// KeepStatement.
bool CLI_keepStmtBlock(const cli_stmt* stmt, uint8_t free_flag);

// The drop of a statement block whose cursor and section are gone: its
// names, result areas, bindings, parameters, listed rows and procedure
// result sets are freed; the block leaves its connection and is kept
// (`keep`) or freed. A successful drop leaves the block kept or freed: the
// caller must not touch it afterwards. With `latch_held` the caller holds
// the statement latch, which the drop releases before destroying it.
int16_t CLI_dropStmtBlock(cli_stmt* stmt, bool keep, cli_diag_list* diag, uint8_t latch_held);

// Counts a connection block out of use and decides whether it is kept
// within KeepConnect (true) or is to be freed.
bool CLI_keepConnectBlock(cli_dbc* dbc);

// Frees a connection block that holds no server link and no statements: its
// owned fields (the password wiped), its statement list and diagnostics,
// its runtime context and latches. No statement keeps a pointer to it.
int16_t CLI_freeConnectBlock(cli_dbc* dbc, cli_diag_list* diag, uint8_t entry_latch_held);

// The latches of a connection block kept for re-use end (the entry latch
// released first when the caller holds it).
void CLI_endConnectLatches(cli_dbc* dbc, uint8_t entry_latch_held);

// Frees the environment block once its statements and connections are
// gone; connection blocks kept beyond it forget it.
int16_t CLI_freeEnvBlock(cli_env* env);
