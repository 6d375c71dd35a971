// SET CURRENT SQLID.

#include "connect/current_sqlid.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "frame/allocation.h"
#include "server/handle_release.h"

namespace {

// Builds the SET CURRENT SQLID text and runs it on a short-lived internal statement.
// CLI_setCurrentSqlid takes the value from the connection block, runWithRetry decides on a second
// attempt, and runOnce allocates, executes and drops a statement for each attempt.
constexpr uint32_t TRC_SET_SQLID = 52;  // component 86

int16_t runOnce(cli_dbc* dbc, const std::string& text) {
    cli_stmt* stmt = nullptr;
    int16_t rc = CLI_allocStmtWorker(dbc, &stmt, 1, &dbc->diag);
    if (rc != 0 || stmt == nullptr) return rc != 0 ? rc : -1;
    stmt->options.async_enable = 0;
    rc = CLI_upperSteps().exec_direct(stmt, text.c_str(), static_cast<int32_t>(text.size()),
                                      &dbc->sqlca, &dbc->diag);
    // Runs whatever the execution returned, so a failed attempt leaves no statement behind.
    const int16_t dropped = CLI_freeStmtWorker(stmt, SQL_DROP, 1, &dbc->sqlca, &dbc->diag);
    if (dropped < 0) rc = dropped;
    return rc;
}

// A failure that made the automatic bind run is tried once more, on a new
// internal statement.
int16_t runWithRetry(cli_dbc* dbc, const std::string& text) {
    int16_t rc = runOnce(dbc, text);
    if (rc != 0 && dbc->retry_after_bind == 1) {
        // Flag and list are cleared first, so a successful second run does not carry the first
        // one's diagnostics.
        dbc->retry_after_bind = 0;
        CLI_clearDiagList(&dbc->diag);
        rc = runOnce(dbc, text);
    }
    return rc;
}

}  // namespace

std::string CLI_currentSqlidStatement(const char* sqlid) {
    std::string text = "SET CURRENT SQLID='";
    for (const char* p = sqlid; p != nullptr && *p != '\0'; ++p) {
        // O'NEIL becomes 'O''NEIL' in the statement.
        if (*p == '\'') text += '\'';
        text += *p;
    }
    text += '\'';
    return text;
}

int16_t CLI_setCurrentSqlid(cli_dbc* dbc) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_SET_SQLID);
    // The field may be full without a NUL; the extra byte makes room for one.
    char value[sizeof dbc->current_sqlid + 1];
    const size_t length = strnlen(dbc->current_sqlid, sizeof dbc->current_sqlid);
    std::memcpy(value, dbc->current_sqlid, length);
    value[length] = '\0';
    int16_t rc = -1;
    // Building the string can throw; caught here, it becomes a diagnostic and the trace exit still
    // runs.
    try {
        rc = runWithRetry(dbc, CLI_currentSqlidStatement(value));
    } catch (...) {
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, &dbc->diag);
        rc = -1;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_SET_SQLID, rc));
}
