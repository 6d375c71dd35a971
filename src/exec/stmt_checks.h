// The state checks that open most statement functions: a lost connection,
// a call pending on the connection, data at execution in progress. Each
// records its driver error on the list it is given and returns -1, else 0.
#pragma once

#include <cstdint>

#include "base/diagnostics.h"
#include "base/handle_blocks.h"

// 108 (40003) when the statement's connection is lost.
inline int16_t CLI_checkConnectionLost(const cli_stmt* stmt, cli_diag_list* diag) {
    if (stmt->dbc != nullptr && stmt->dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, diag);
        return -1;
    }
    return 0;
}

// 125 (S1010) when an asynchronous call of another statement or another
// function than `function_id` is pending on the connection.
inline int16_t CLI_checkOtherCallPending(const cli_stmt* stmt, int16_t function_id,
                                         cli_diag_list* diag) {
    const cli_dbc* dbc = stmt->dbc;
    if (dbc != nullptr && dbc->async_pending &&
        (dbc->pending_stmt != stmt->handle || dbc->pending_function != function_id)) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return -1;
    }
    return 0;
}

// 125 (S1010) while the statement waits for data at execution.
inline int16_t CLI_checkDataAtExec(const cli_stmt* stmt, cli_diag_list* diag) {
    if (stmt->data_at_exec) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return -1;
    }
    return 0;
}
