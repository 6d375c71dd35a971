// Release of statements, connections and the environment: the steps that
// reach the server, then the local release of the frame.

#include "server/handle_release.h"

#include <cassert>
#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "frame/api_frame.h"
#include "frame/cli_trace_api.h"
#include "frame/release.h"
#include "frame/timer.h"
#include "server/sections.h"
#include "server/statement_ops.h"
#include "vyrapp.h"

namespace {

// These numbers are paired with a component at the trace calls: TRC_FREE_CONNECT goes with
// CLI_TRC_WORKER, the other two with CLI_TRC_FRAME. Entry and exit of one worker must use the same
// pair.
constexpr uint32_t TRC_FREE_ENV = 234;    // component 42
constexpr uint32_t TRC_FREE_CONNECT = 5;  // component 86
constexpr uint32_t TRC_FREE_STMT = 86;    // component 42

// CloseOpen 2: a query cursor closes at the drop, not at SQL_CLOSE.
constexpr uint32_t CLOSE_OPEN_AT_DROP = 2;

// Accepts null because a kept statement can outlive its connection. CLI_DBC_KEPT_LINK and
// CLI_DBC_LOST both count as not connected, so the steps guarded by this test are skipped for
// them.
bool isConnected(const cli_dbc* dbc) { return dbc != nullptr && dbc->state == CLI_DBC_CONNECTED; }

// Catalog result sets (CLI_STMT_RESULT_SET) are left out on purpose: closeStmt closes them in a
// separate branch, through CLI_releaseCatalogCursor.
bool isCursorKind(const cli_stmt* stmt) {
    return stmt->stmt_kind == CLI_STMT_SELECT || stmt->stmt_kind == CLI_STMT_CALL;
}

// The commit belongs to an upper layer that registers it in CLI_upperSteps. When none is
// registered the step counts as done, so the close itself still succeeds.
int16_t commitAfterClose(cli_env* env, cli_dbc* dbc, cli_diag_list* diag) {
    const auto commit = CLI_upperSteps().commit_after_close;
    return commit != nullptr ? commit(env, dbc, diag) : SQL_SUCCESS;
}

int16_t releaseProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag) {
    const auto release = CLI_upperSteps().free_proc_catalog_context;
    return release != nullptr ? release(stmt, diag) : SQL_SUCCESS;
}

// ---- Statement steps -------------------------------------------------------------

int16_t closeStmt(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                  cli_diag_list* diag) {
    // Each step's code is noted here and the work goes on after a failure, so a cursor that could
    // not be closed does not keep the local state below from being cleared.
    cli_step_outcome out;
    cli_dbc* dbc = stmt->dbc;
    cli_env* env = dbc != nullptr ? dbc->env : nullptr;
    const bool connected = isConnected(dbc);
    bool counted_closed = false;
    bool close_deferred = false;

    // The query or CALL cursor, unless CloseOpen leaves it to the drop.
    if (option == SQL_CLOSE && stmt->cursor_open && isCursorKind(stmt) && connected) {
        // Set before the deferral is decided, so a close put off to the drop still meets this part
        // of the commit condition further down.
        counted_closed = true;
        if (stmt->options.close_open == CLOSE_OPEN_AT_DROP && !stmt->internal) {
            // Leaves cursor_open set. dropStmt tests that flag after calling closeStmt and closes
            // the cursor then; clearing it here would leave the server cursor open.
            close_deferred = true;
        } else {
            out.note(CLI_releaseServerCursor(stmt, sqlca, diag));
            stmt->cursor_open = 0;
        }
    }
    // The index keys of the catalog functions.
    out.note(CLI_freeMemory(&stmt->index_keys, diag));
    stmt->index_key_count = 0;
    // A catalog cursor.
    if (stmt->stmt_kind == CLI_STMT_RESULT_SET && stmt->cli_catalog_kind != CLI_RESULT_TYPE_INFO &&
        !stmt->text_query_ran && connected) {
        // Counts as closed even if the catalog cursor is no longer open or the rows came through a
        // hidden statement. In the latter case the drop of the hidden statement below ends the
        // cursor instead.
        counted_closed = true;
        if (stmt->cursor_open && stmt->hidden_stmt == 0)
            out.note(CLI_releaseCatalogCursor(stmt, sqlca, diag));
    }
    // Commit after the close.
    if (dbc != nullptr && dbc->autocommit && connected && !stmt->internal && env != nullptr &&
        CLI_envLoad(env->syncpoint_refused) == 0 && option == SQL_CLOSE && counted_closed &&
        dbc->commit_on_close == 1 && dbc->uow_open == 1)
        out.note(commitAfterClose(env, dbc, diag));
    // No cursor, no result.
    if (!close_deferred) stmt->cursor_open = 0;
    stmt->state &= ~(CLI_STATE_RESULT | CLI_STATE_ON_ROW);
    if (dbc != nullptr && dbc->autocommit && !stmt->internal) dbc->uow_open = 0;
    // The hidden catalog statement goes with the cursor.
    if (stmt->hidden_stmt != 0) {
        // The hidden statement is held as a handle, not a pointer, so it is looked up first and
        // dropped only if the handle still resolves.
        void* block = nullptr;
        if (CLI_validateHandle(CLI_HANDLE_STMT, stmt->hidden_stmt, &block, nullptr, 0, nullptr,
                               nullptr, nullptr) == 0) {
            cli_stmt* hidden = static_cast<cli_stmt*>(block);
            // Re-enters the worker for the hidden statement with SQL_DROP whatever option the
            // owner got, and with that statement's own SQLCA so that the caller's is not passed
            // down. The owner's free_flag decides whether the hidden block may be kept.
            out.note(CLI_freeStmtWorker(hidden, SQL_DROP, free_flag, &hidden->sqlca, diag));
        }
        // Cleared even when the lookup or the drop failed, so a later close does not try the same
        // handle again.
        stmt->hidden_stmt = 0;
    }
    // Catalog fetch state.
    out.note(releaseProcCatalogContext(stmt, diag));
    out.note(CLI_freeMemory(&stmt->row_buffer, diag));
    stmt->row_buffer_size = 0;
    stmt->row_counter = 0;
    stmt->rows_fetched = 0;
    stmt->cli_catalog_query_id = 0;
    stmt->catalog_query_copy = 0;
    stmt->fetch_used = 0;
    stmt->rowset_fetch_used = 0;
    out.note(CLI_freeMemory(&stmt->result_set_program_id, diag));
    return out.result();
}

// Runs closeStmt first, then any deferred cursor close, then the section, then the block. Both
// cursor steps need the section, so it is given back only after them.
int16_t dropStmt(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                 cli_diag_list* diag, uint8_t latch_held) {
    cli_step_outcome out;
    // Kept within KeepStatement, else freed.
    const bool keep = CLI_keepStmtBlock(stmt, free_flag);
    // A block that will not be kept is freed for good, and the raised flag travels through
    // closeStmt to the hidden statement, which is then freed as well.
    if (!keep) free_flag = 1;

    // The cursor.
    out.note(
        closeStmt(stmt, option == SQL_DROP ? SQL_CLOSE : CLI_CLOSE_LOCAL, free_flag, sqlca, diag));
    // True only when closeStmt deferred the close, since it clears cursor_open otherwise.
    // CLI_DROP_LOCAL never gets here with the server: it closes with CLI_CLOSE_LOCAL.
    if (option == SQL_DROP && stmt->cursor_open && stmt->options.close_open == CLOSE_OPEN_AT_DROP &&
        isCursorKind(stmt) && isConnected(stmt->dbc)) {
        out.note(CLI_releaseServerCursor(stmt, sqlca, diag));
        stmt->cursor_open = 0;
    }
    // The section, then the block's own memory (frame/release.h).
    out.note(CLI_releaseCursorSection(stmt, diag));
    // The block may be gone after this call, so nothing below reads stmt. Only the local return
    // code and the collected outcome are used.
    const int16_t dropped = CLI_dropStmtBlock(stmt, keep, diag, latch_held);
    if (dropped < 0) return SQL_ERROR;
    out.note(dropped);
    return out.result();
}

// SQL_RESET_PARAMS. Under the graphic-literal switch a reset that does not
// free the statement keeps the application's own bindings: the parameters
// the driver bound for literals of the old text go, and each of the
// application's is bound again under the number it had among them.
int16_t resetParams(cli_stmt* stmt, uint8_t free_flag, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    const auto rebind = CLI_upperSteps().rebind_param;
    cli_handle_table& table = stmt->param_table;
    if (free_flag != 0 || dbc == nullptr || !dbc->patch_reset_params || rebind == nullptr ||
        stmt->highest_bound_param == 0 || table.slots == nullptr)
        return CLI_resetParamsLocal(stmt, diag);
    cli_param* kept = nullptr;
    int16_t* numbers = nullptr;
    const size_t slots = static_cast<size_t>(table.capacity);
    // Both arrays are sized by the table's capacity, the upper limit of bindings, so the loop
    // below needs no bounds check. They are allocated before anything is reset, so running out of
    // memory leaves the bindings as they were.
    if (CLI_allocMemory(&kept, sizeof(cli_param) * slots, diag) != 0 ||
        CLI_allocMemory(&numbers, sizeof(int16_t) * slots, diag) != 0) {
        CLI_freeMemory(&kept, nullptr);
        return SQL_ERROR;
    }
    int32_t count = 0;
    int16_t driver_before = 0;
    for (int32_t i = 0; i < table.capacity; ++i) {
        const auto* param = static_cast<const cli_param*>(table.slots[i]);
        if (param == nullptr) continue;
        if (param->driver_copy) {
            ++driver_before;
            continue;
        }
        kept[count] = *param;
        // The copy must not share the put-data table with the original, whose bindings the reset
        // below releases.
        kept[count].put_data = cli_handle_table{};
        // Example: parameters 1 and 3 come from the application and 2 from the driver. Parameter 1
        // keeps number 1; at parameter 3 driver_before is 1, so it is bound again as 2. This
        // relies on the slots being in parameter order.
        numbers[count] = static_cast<int16_t>(param->number - driver_before);
        ++count;
    }
    // Must come after the copies are taken and before the rebinding, or the new bindings would be
    // reset too. If it fails, the loop does not run and both arrays are still freed.
    int16_t result = CLI_resetParamsLocal(stmt, diag);
    for (int32_t k = 0; result >= 0 && k < count; ++k)
        if (rebind(stmt, &kept[k], numbers[k], diag) != 0) result = SQL_ERROR;
    CLI_freeMemory(&kept, nullptr);
    CLI_freeMemory(&numbers, nullptr);
    return result;
}

// Drops every statement still listed on the connection.
int16_t dropListedStatements(cli_dbc* dbc, cli_diag_list* diag) {
    cli_step_outcome out;
    cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(list.slots[i]);
        if (stmt == nullptr) continue;
        // Free flag 0 lets the block be kept for reuse. A failure stops the walk, leaving this
        // statement and the later ones on the list.
        int16_t rc = CLI_freeStmtWorker(stmt, SQL_DROP, 0, &stmt->sqlca, diag);
        if (rc < 0) return SQL_ERROR;
        out.note(rc);
        list.slots[i] = nullptr;  // the drop has taken it off the list
    }
    return out.result();
}

}  // namespace

// ---- Steps that reach the server or an upper layer ---------------------------------

int16_t CLI_releaseServerCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    // A CALL's cursor belongs to a procedure result set and is closed by an upper step; any other
    // kind is closed through its section.
    if (stmt->stmt_kind == CLI_STMT_CALL) {
        const auto close = CLI_upperSteps().close_proc_result_set;
        return close != nullptr ? close(stmt, 2, sqlca, diag) : SQL_SUCCESS;
    }
    return CLI_closeSection(stmt, sqlca, diag);
}

int16_t CLI_releaseCatalogCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    if (stmt->dbc == nullptr) return SQL_SUCCESS;
    const auto close = CLI_upperSteps().close_catalog_cursor;
    return close != nullptr ? close(stmt, sqlca, diag) : SQL_SUCCESS;
}

int16_t CLI_releaseCursorSection(cli_stmt* stmt, cli_diag_list* diag) {
    // A kept statement whose connection is gone holds no section.
    if (stmt->dbc == nullptr) {
        stmt->section = 0;
        return SQL_SUCCESS;
    }
    return CLI_freeCursorSection(stmt, diag);
}

int16_t CLI_releaseDirScan(cli_env* env, cli_diag_list* diag) {
    if (!env->dir_scan_open) return SQL_SUCCESS;
    // The return code only chooses between plain success and success with info, so this step never
    // makes the release of the environment fail. The scan's fields are cleared in either case.
    const int rc = rtCloseDbDirScan(env->dir_scan_handle, &env->sqlca);
    env->dir_scan_open = 0;
    env->dir_scan_handle = 0;
    env->dir_scan_count = 0;
    env->dir_scan_returned = 0;
    return rc > 0 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// ---- Workers ----------------------------------------------------------------------

int16_t CLI_freeStmtLatchedWorker(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                                  cli_diag_list* diag, uint8_t latch_held) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_STMT);
    assert(CLI_latchHeldByThisThread(stmt->stmt_latch) == (latch_held != 0 && stmt->stmt_latch) &&
           "the statement latch is held exactly when the caller says so");
    cli_dbc* dbc = stmt->dbc;
    int16_t result = SQL_SUCCESS;
    // Only SQL_CLOSE is refused on a lost connection. Drops and CLI_CLOSE_LOCAL go through, and
    // since isConnected is false for them their server steps are skipped.
    if (option == SQL_CLOSE && dbc != nullptr && dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, diag);
        result = SQL_ERROR;
    } else if (stmt->data_at_exec) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        result = SQL_ERROR;
    } else {
        switch (option) {
            case SQL_CLOSE:
            case CLI_CLOSE_LOCAL: result = closeStmt(stmt, option, free_flag, sqlca, diag); break;
            case SQL_DROP:
            case CLI_DROP_LOCAL:
                result = dropStmt(stmt, option, free_flag, sqlca, diag, latch_held);
                break;
            case SQL_UNBIND: result = CLI_unbindStmtLocal(stmt, diag); break;
            case SQL_RESET_PARAMS: result = resetParams(stmt, free_flag, diag); break;
            default:
                CLI_recordDriverError(CLI_ERR_OPTION_TYPE, diag);
                result = SQL_ERROR;
                break;
        }
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_STMT, result));
}

int16_t CLI_freeStmtWorker(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                           cli_diag_list* diag) {
    return CLI_freeStmtLatchedWorker(stmt, option, free_flag, sqlca, diag, 0);
}

int16_t CLI_freeConnectLatchedWorker(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag,
                                     uint8_t entry_latch_held) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_FREE_CONNECT);
    assert(CLI_latchHeldByThisThread(dbc->entry_latch) ==
               (entry_latch_held != 0 && dbc->entry_latch) &&
           "the entry latch is held exactly when the caller says so");
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_FREE_CONNECT, rc));
    };
    std::memcpy(dbc->diag.api_name, "SQLFreeConnect", sizeof "SQLFreeConnect");
    CLI_clearDiagList(diag);
    if (sqlca != nullptr) std::memset(sqlca, 0, sizeof *sqlca);
    // A connection that is still connected is refused here, before any of its statements is
    // touched.
    if (dbc->state != CLI_DBC_ALLOCATED && dbc->state != CLI_DBC_KEPT_LINK) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return done(SQL_ERROR);
    }

    // Statements left on the connection would point to a block that is
    // gone or kept: they are dropped first.
    if (dropListedStatements(dbc, diag) < 0) return done(SQL_ERROR);

    // Tested before the link is released, so a kept block in state CLI_DBC_KEPT_LINK keeps its
    // server link too. The latches are ended while the block is still marked in use.
    if (CLI_keepConnectBlock(dbc)) {
        CLI_endConnectLatches(dbc, entry_latch_held);
        dbc->in_use = 0;
        return done(SQL_SUCCESS);
    }

    if (dbc->state == CLI_DBC_KEPT_LINK) {
        const auto release_link = CLI_upperSteps().release_server_link;
        if (release_link != nullptr && release_link(dbc, sqlca, diag) < 0) return done(SQL_ERROR);
    }
    // The block may be freed by this call; done captures nothing and works only on the returned
    // code.
    return done(CLI_freeConnectBlock(dbc, diag, entry_latch_held));
}

int16_t CLI_freeConnectWorker(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_freeConnectLatchedWorker(dbc, sqlca, diag, 0);
}

int16_t CLI_freeEnvWorker(cli_env* env, uint8_t* freed) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_ENV);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_ENV, rc));
    };
    if (freed != nullptr) *freed = 0;
    std::memcpy(env->diag.api_name, "SQLFreeEnv", sizeof "SQLFreeEnv");
    CLI_clearDiagList(&env->diag);
    std::memset(&env->sqlca, 0, sizeof env->sqlca);
    CLI_resetEnvlessErrors();

    // Connections block only the last release. With ref_count 2 and open connections the count
    // drops to 1 and the call succeeds; the next call fails until connections is 0.
    if (env->ref_count <= 1 && env->connections != 0) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, &env->diag);
        return done(SQL_ERROR);
    }
    if (env->ref_count > 1) {
        env->ref_count -= 1;
        return done(SQL_SUCCESS);
    }

    // Every statement block, kept ones too; then every connection block.
    cli_handle_table* stmts = nullptr;
    CLI_getHandleTable(CLI_HANDLE_STMT, &stmts);
    for (int32_t i = 0; stmts->slots != nullptr && i < stmts->capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(stmts->slots[i]);
        if (stmt == nullptr) continue;
        // Free flag 1 rules out keeping the block. Statements go before connections because
        // closing them still uses their dbc.
        if (CLI_freeStmtWorker(stmt, SQL_DROP, 1, &env->sqlca, &env->diag) < 0)
            return done(SQL_ERROR);
    }
    cli_handle_table* dbcs = nullptr;
    CLI_getHandleTable(CLI_HANDLE_DBC, &dbcs);
    for (int32_t i = 0; dbcs->slots != nullptr && i < dbcs->capacity; ++i) {
        auto* dbc = static_cast<cli_dbc*>(dbcs->slots[i]);
        if (dbc == nullptr) continue;
        if (CLI_freeConnectWorker(dbc, &env->sqlca, &env->diag) < 0) return done(SQL_ERROR);
    }
    cli_step_outcome out;
    out.note(CLI_releaseDirScan(env, &env->diag));
    // From here on env must not be used; the result comes from the local outcome, and freed tells
    // the caller that its pointer is dead.
    if (CLI_freeEnvBlock(env) != SQL_SUCCESS) return done(SQL_ERROR);
    if (freed != nullptr) *freed = 1;

    const int16_t result = out.result();
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    CLI_traceLeaveSQLFreeEnv(result);
    return done(result);
}
