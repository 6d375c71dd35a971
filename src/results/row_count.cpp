/*
 * Answers from the row count stored on the statement, after the asynchronous and compound checks.
 */
#include "results/row_count.h"

#include "base/diagnostics.h"
#include "base/stmt_kinds.h"
#include "results/result_checks.h"

int16_t CLI_rowCountWorker(cli_api_call* call, SQLLEN* count) {
    if (CLI_checkResultStatement(call, CLI_CHECK_ASYNC | CLI_CHECK_COMPOUND) != 0) return SQL_ERROR;
    const cli_stmt* stmt = call->stmt;
    // -2 is the value before any execution. It is tested ahead of the null pointer, so a caller
    // without a count cell still gets the error.
    if (stmt->row_count == -2) {
        if (count != nullptr) *count = -1;
        CLI_recordDriverError(CLI_ERR_SEQUENCE, call->diag);
        return SQL_ERROR;
    }
    if (count == nullptr) return SQL_SUCCESS;
    const int16_t kind = stmt->stmt_kind;
    const bool counted = CLI_isDataChangeKind(kind) || kind == CLI_STMT_END_COMPOUND_COMMIT ||
                         kind == CLI_STMT_END_COMPOUND;
    *count = counted ? stmt->row_count : -1;
    return SQL_SUCCESS;
}
