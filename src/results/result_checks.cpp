/*
 * Runs the shared entry checks of the result-set functions on a statement and its connection. The
 * first check that fails posts its diagnostic and ends the sequence, so the bits passed in and the
 * order here decide which error the application sees.
 */
#include "results/result_checks.h"

#include "base/diagnostics.h"
#include "base/stmt_kinds.h"

namespace {

bool hasText(const char* text) { return text != nullptr && text[0] != '\0'; }

int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

}  // namespace

bool CLI_hasResultColumns(const cli_stmt* stmt) {
    return stmt->stmt_kind == CLI_STMT_SELECT || stmt->stmt_kind == CLI_STMT_RESULT_SET ||
           (stmt->stmt_kind == CLI_STMT_CALL && stmt->result_sets > 0);
}

int16_t CLI_checkResultStatement(cli_api_call* call, uint8_t checks) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    if (dbc->state == CLI_DBC_LOST) return refuse(call, CLI_ERR_COMM_LINK);
    if ((checks & CLI_CHECK_ASYNC) && CLI_applyAsyncRule(call) != 0) return SQL_ERROR;
    if (stmt->data_at_exec) return refuse(call, CLI_ERR_SEQUENCE);
    if ((checks & CLI_CHECK_PREPARED) && stmt->state == CLI_STATE_UNPREPARED &&
        !hasText(stmt->text_buffer) && !hasText(stmt->caller_text))
        return refuse(call, CLI_ERR_SEQUENCE);
    const bool query = (checks & CLI_CHECK_QUERY) != 0;
    // The query test stands on both sides of the compound test. For a non-query inside compound
    // SQL with both checks asked, CLI_CHECK_QUERY_FIRST gives CLI_ERR_NOT_QUERY, and without it
    // CLI_ERR_SEQUENCE comes first.
    if (query && (checks & CLI_CHECK_QUERY_FIRST) && !CLI_hasResultColumns(stmt))
        return refuse(call, CLI_ERR_NOT_QUERY);
    if ((checks & CLI_CHECK_COMPOUND) && dbc->in_compound) return refuse(call, CLI_ERR_SEQUENCE);
    if (query && !(checks & CLI_CHECK_QUERY_FIRST) && !CLI_hasResultColumns(stmt))
        return refuse(call, CLI_ERR_NOT_QUERY);
    return 0;
}
