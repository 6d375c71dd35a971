// Shared steps of preparation and execution.

#include "exec/exec_steps.h"

#include <cstring>

#include "base/bound_col.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/stmt_kinds.h"
#include "exec/proc_result_sets.h"
#include "server/statement_ops.h"

int16_t CLI_setUnitOfWorkFlags(cli_dbc* dbc, uint8_t value, cli_diag_list* diag) {
    dbc->uow_open = value;
    // The connection's flag is already set at this point, so a connection without an environment
    // still counts as done.
    cli_env* env = dbc->env;
    if (env == nullptr) return 0;
    env->uow_open = value;
    if (env->connect_type == 2) return CLI_setConnTransactionFlag(value, diag);
    return 0;
}

int16_t CLI_ensureStmtTextBuffer(cli_stmt* stmt, size_t size, cli_diag_list* diag) {
    // A buffer that is large enough is kept with its text, so callers may extend what is already
    // there.
    if (stmt->text_buffer != nullptr && stmt->text_buffer_size >= size) return 0;
    if (CLI_freeMemory(&stmt->text_buffer, diag) != 0) return -1;
    // The size is cleared before the new allocation; if that fails, no later call can take the old
    // size for usable space.
    stmt->text_buffer_size = 0;
    if (CLI_allocMemory(&stmt->text_buffer, size, diag) != 0) return -1;
    stmt->text_buffer[0] = '\0';
    stmt->text_buffer_size = static_cast<uint32_t>(size);
    return 0;
}

bool CLI_callOutputSetOpen(const cli_stmt* stmt) {
    // Result sets are counted from 0 here: with three sets, index 2 is the last, as 2 + 1 equals
    // 3.
    return stmt->stmt_kind == CLI_STMT_CALL && stmt->current_result_set + 1 == stmt->result_sets &&
           stmt->dbc->patch_call_output_set != 0;
}

int16_t CLI_closeCursorBeforeText(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    int16_t result = 0;
    const bool cursor_kind = stmt->stmt_kind == CLI_STMT_SELECT || stmt->stmt_kind == CLI_STMT_CALL;
    if (stmt->cursor_open && stmt->options.close_open == 2 && cursor_kind &&
        stmt->dbc->state == CLI_DBC_CONNECTED) {
        const int16_t rc = stmt->stmt_kind == CLI_STMT_SELECT
                               ? CLI_closeSection(stmt, sqlca, diag)
                               : CLI_closeProcResultSet(stmt, 1, sqlca, diag);
        // A close with a warning still counts as closed, and the warning becomes the result unless
        // the check below fails.
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        result = rc;
        stmt->cursor_open = 0;
    }
    // Also reached when the automatic close did not apply, for instance because SQL_CLOSE_OPEN has
    // another value or the connection is not connected.
    if (stmt->cursor_open && !CLI_callOutputSetOpen(stmt)) {
        CLI_recordDriverError(CLI_ERR_CURSOR_STATE, diag);
        return -1;
    }
    return result;
}

void CLI_dropStatisticsCacheFor(cli_stmt* stmt) {
    if (stmt->stmt_kind != CLI_STMT_DROP_INDEX && stmt->stmt_kind != CLI_STMT_CREATE_INDEX) return;
    stmt->dbc->statistics_scratch.valid = 0;
    stmt->dbc->statistics_scratch.owner_stmt = 0;
}

void CLI_markColumnsForRebind(cli_stmt* stmt) {
    if (stmt->highest_bound_col >= 1) stmt->rebind_cols = 1;
    else stmt->rebind_all = 1;
    cli_handle_table& table = stmt->col_table;
    // Slots may be empty, and the table itself may not exist when no column was bound.
    for (int32_t i = 0; table.slots != nullptr && i < table.capacity; ++i) {
        auto* col = static_cast<cli_bound_col*>(table.slots[i]);
        if (col != nullptr) col->changed = 1;
    }
}
