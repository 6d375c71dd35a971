/*
 * Sets a statement's concurrency and then its rowset size through the ordinary statement-option
 * worker, and only while the statement is still unprepared.
 */
#include "results/scroll_options.h"

#include "base/diagnostics.h"
#include "connect/stmt_options.h"
#include "results/result_checks.h"

int16_t CLI_setScrollOptionsWorker(cli_api_call* call, SQLUSMALLINT concurrency, SQLLEN keyset,
                                   SQLUSMALLINT rowset) {
    if (CLI_checkResultStatement(call, CLI_CHECK_ASYNC | CLI_CHECK_COMPOUND) != 0) return SQL_ERROR;
    cli_stmt* stmt = call->stmt;
    if (stmt->state != CLI_STATE_UNPREPARED) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, call->diag);
        return SQL_ERROR;
    }
    // The keyset size has no meaning for a forward-only cursor.
    (void)keyset;
    int16_t rc = CLI_setStmtOptionWorker(stmt, SQL_CONCURRENCY, concurrency, call->diag);
    if (rc < 0) return rc;
    const int16_t second = CLI_setStmtOptionWorker(stmt, SQL_ROWSET_SIZE, rowset, call->diag);
    if (second < 0) return second;
    // Neither code is negative here, so the larger one keeps a warning from either call: 0 and 1
    // give 1.
    return rc > second ? rc : second;
}
