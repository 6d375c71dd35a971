/*
 * Gives SQLFetch its row in one pass: state checks, output set-up when something changed, file
 * references, one read from the row source, then delivery to the bound buffers. fetchRow does this
 * and raises the on-row flag and row count at its end, while CLI_fetchWorker lowers the flag when
 * no row came back. The set-up and row-source steps are exported for other fetch paths, and set-up
 * has to come first because the row is read into the output SQLDA.
 */
#include "results/fetch.h"

#include "base/bound_col.h"
#include "base/diagnostics.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "exec/output_setup.h"
#include "exec/provisional_result_steps.h"
#include "results/column_binding.h"
#include "results/column_delivery.h"
#include "results/generated_results.h"
#include "results/result_checks.h"
#include "server/statement_ops.h"

namespace {

constexpr uint32_t TRC_FETCH_WORKER = 122;  // component 42

int16_t outputColumns(const cli_stmt* stmt) {
    return stmt->output_sqlda != nullptr ? stmt->output_sqlda->sqld : int16_t{0};
}

// A variable that does not point at its descriptor's indicator has not been
// set up since the columns were described.
bool variablesSetUp(const cli_stmt* stmt) {
    // A driver-built result is described with null sqlind pointers, so its first fetch fails this
    // comparison and sets up. A missing SQLDA or descriptor array leaves nothing to compare and
    // counts as set up.
    const cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr || stmt->col_desc == nullptr) return true;
    for (int32_t i = 0; i < area->sqld && i < stmt->col_desc_count; ++i)
        if (area->sqlvar[i].sqlind != &stmt->col_desc[i].indicator) return false;
    return true;
}

// current_result_set counts from 0: of 3 result sets the last is number 2.
bool lastCallResultSetRepeats(const cli_stmt* stmt) {
    return stmt->stmt_kind == CLI_STMT_CALL && stmt->result_sets > 0 &&
           stmt->current_result_set + 1 == stmt->result_sets && stmt->dbc->patch_call_output_set;
}

int16_t fetchRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    auto refuse = [diag](int16_t error) {
        CLI_recordDriverError(error, diag);
        return int16_t{-1};
    };
    if (dbc->state == CLI_DBC_LOST) return refuse(CLI_ERR_COMM_LINK);
    if (stmt->data_at_exec || dbc->in_compound) return refuse(CLI_ERR_SEQUENCE);
    if (!(stmt->state & CLI_STATE_RESULT) || stmt->rowset_fetch_used)
        return refuse(CLI_ERR_SEQUENCE);
    if (!CLI_hasResultColumns(stmt)) return refuse(CLI_ERR_CURSOR_STATE);
    if (stmt->options.nodescribe_output && !CLI_outputFullyDescribed(stmt))
        return refuse(CLI_ERR_NO_COLUMN_DESC);
    // max_rows 0 means no limit. With a limit of 5 and 5 rows fetched, the answer is 100 before
    // the row source is asked.
    if (stmt->options.max_rows != 0 &&
        static_cast<int64_t>(stmt->options.max_rows) <= stmt->rows_fetched)
        return SQL_NO_DATA_FOUND;
    if (CLI_setupFetchColumns(stmt, false, diag) != 0) return -1;

    const int16_t n = outputColumns(stmt);
    // Must come before the row is read: the file name and options are input to the fetch, which
    // writes the value to that file.
    if (stmt->file_bound_cols) {
        for (int32_t i = 0; i < n; ++i) {
            const cli_bound_col* b = CLI_boundColumn(stmt, i);
            if (b != nullptr && b->file_bound)
                CLI_fillFileReference(stmt, i, *b, CLI_rowElement(stmt, *b, 0));
        }
    }
    int16_t rc = CLI_fetchFromRowSource(stmt, sqlca, diag);
    bool with_info = rc == SQL_SUCCESS_WITH_INFO;
    // No row arrived, so nothing is delivered or counted.
    if (rc == SQL_NO_DATA_FOUND || rc == SQL_STILL_EXECUTING) return rc;
    if (rc == SQL_ERROR) {
        for (int32_t i = 0; i < n; ++i) {
            const cli_bound_col* b = CLI_boundColumn(stmt, i);
            if (b != nullptr) CLI_resetBoundLength(stmt, i, *b, CLI_rowElement(stmt, *b, 0));
        }
        return rc;
    }
    CLI_noteInPlaceLengths(stmt);
    for (int32_t i = 0; i < n; ++i) {
        cli_bound_col* b = CLI_boundColumn(stmt, i);
        if (b == nullptr) continue;
        const int16_t delivered =
            CLI_deliverColumn(stmt, i, *b, CLI_rowElement(stmt, *b, 0), sqlca, diag);
        // Stops at the failing column: earlier ones keep what was delivered, and the row is
        // neither counted nor marked as current.
        if (delivered == SQL_ERROR) return SQL_ERROR;
        if (delivered == SQL_SUCCESS_WITH_INFO) with_info = true;
    }
    stmt->state |= CLI_STATE_ON_ROW;
    stmt->rows_fetched += 1;
    // Column numbers start at 1, so 0 makes the next SQLGetData on any column begin at the start
    // of its value.
    stmt->getdata_column = 0;
    stmt->fetch_used = 1;
    return with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

bool CLI_outputFullyDescribed(const cli_stmt* stmt) {
    const cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr) return false;
    for (int32_t i = 0; i < area->sqld; ++i)
        if (area->sqlvar[i].sqltype == 0) return false;
    return true;
}

int16_t CLI_setupFetchColumns(cli_stmt* stmt, bool always, cli_diag_list* diag) {
    // rebind_all counts here while highest_bound_col is 0; otherwise rebind_cols, `always` or a
    // stale variable must ask for the set-up.
    const bool needed = always || stmt->rebind_cols ||
                        (stmt->highest_bound_col == 0 && stmt->rebind_all) || !variablesSetUp(stmt);
    if (!needed) return 0;
    if (CLI_setupOutputSqlda(stmt, diag) != 0) return -1;
    if (!lastCallResultSetRepeats(stmt)) {
        stmt->rebind_cols = 0;
        stmt->rebind_all = 0;
    }
    return 0;
}

int16_t CLI_fetchFromRowSource(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    // A SELECT with text_query_ran set skips this branch and is fetched by its result-source kind
    // below.
    if (stmt->stmt_kind == CLI_STMT_SELECT && !stmt->text_query_ran)
        return CLI_sectionFetch(stmt, sqlca, diag);
    if (stmt->stmt_kind == CLI_STMT_CALL) return CLI_fetchProcResultSet(stmt, sqlca, diag);
    if (stmt->cli_catalog_kind == CLI_RESULT_SERVER) {
        const auto fetch = CLI_upperSteps().fetch_catalog_row;
        if (fetch != nullptr) return fetch(stmt, sqlca, diag);
        return CLI_sectionFetch(stmt, sqlca, diag);
    }
    return CLI_fetchGeneratedRow(stmt, sqlca, diag);
}

int16_t CLI_fetchWorker(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FETCH_WORKER);
    const int16_t rc = fetchRow(stmt, sqlca, diag);
    // After 100, 2 or -1 SQLGetData has no current row and refuses with the cursor-state error.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) stmt->state &= ~CLI_STATE_ON_ROW;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_FETCH_WORKER, rc));
}

int16_t CLI_fetchApiWorker(cli_api_call* call) {
    // The frame has applied the asynchronous-call rule.
    return CLI_fetchWorker(call->stmt, call->sqlca, call->diag);
}
