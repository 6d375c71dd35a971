// SQLMoreResults.

#include "exec/more_results.h"

#include "base/diagnostics.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "exec/exec_steps.h"
#include "exec/proc_result_sets.h"
#include "exec/stmt_checks.h"
#include "server/handle_release.h"
#include "server/statement_ops.h"

namespace {

// Moves a statement on to its next result once the current one is closed. A query runs its section
// again for the following parameter row, while a CALL describes the following result set. A new
// result is then marked open by markResultOpen, and other statement kinds end with
// SQL_NO_DATA_FOUND.
constexpr uint32_t TRC_MORE_RESULTS = 21;  // component 86

// The result now available: the executed state and the unit of work open.
int16_t markResultOpen(cli_stmt* stmt, cli_diag_list* diag) {
    stmt->state |= CLI_STATE_RESULT;
    stmt->param_data_allowed = 1;
    if (stmt->internal) stmt->dbc->driver_query_open = 1;
    return CLI_setUnitOfWorkFlags(stmt->dbc, 1, diag);
}

int16_t moreResults(cli_stmt* stmt) {
    cli_dbc* dbc = stmt->dbc;
    cli_diag_list* diag = &stmt->diag;
    SQLCA* sqlca = &stmt->sqlca;
    if (CLI_checkConnectionLost(stmt, diag) != 0 || CLI_checkDataAtExec(stmt, diag) != 0)
        return SQL_ERROR;
    // While an asynchronous call is pending, a cancel request stays set for it.
    if (!dbc->async_pending) stmt->cancel_requested = 0;
    if (dbc->in_compound) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return SQL_ERROR;
    }
    cli_step_result steps;
    const int16_t kind = stmt->stmt_kind;
    const int16_t closed = kind == CLI_STMT_CALL
                               ? CLI_closeProcResultSet(stmt, 1, sqlca, diag)
                               : CLI_freeStmtWorker(stmt, SQL_CLOSE, 0, sqlca, diag);
    if (closed < 0) return SQL_ERROR;
    steps.note(closed);

    if (kind == CLI_STMT_SELECT) {
        // current_row counts from 0: with crow 3, a call at row 1 goes on to row 2, and at row 2
        // the test 2 + 1 >= 3 ends the series.
        if (stmt->markers <= 0 || stmt->current_row + 1 >= stmt->crow) return SQL_NO_DATA_FOUND;
        ++stmt->current_row;
        const int16_t rc = CLI_executeSection(stmt, sqlca, diag);
        // The application repeats a call that is still executing, and the repeat increments again;
        // without this step back it would skip a row. After an error the index stays advanced.
        if (rc == SQL_STILL_EXECUTING) --stmt->current_row;
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        steps.note(rc);
        if (markResultOpen(stmt, diag) != 0) return SQL_ERROR;
        return steps.result();
    }
    if (kind == CLI_STMT_CALL && stmt->current_result_set + 1 < stmt->result_sets) {
        if (CLI_allocResultDescriptors(stmt, diag) != 0) return SQL_ERROR;
        // Moved after the allocation, so a failed allocation leaves the index on the old set.
        ++stmt->current_result_set;
        const int16_t rc = CLI_describeProcResultColumns(stmt, sqlca, diag);
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        steps.note(rc);
        // No row of the new set has been fetched yet.
        stmt->state &= ~CLI_STATE_ON_ROW;
        if (markResultOpen(stmt, diag) != 0) return SQL_ERROR;
        return steps.result();
    }
    return SQL_NO_DATA_FOUND;
}

}  // namespace

int16_t CLI_moreResultsWorker(cli_stmt* stmt) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_MORE_RESULTS);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_MORE_RESULTS, moreResults(stmt)));
}
