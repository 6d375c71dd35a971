// Release of statements, connections and the environment.

#include "frame/release.h"

#include <cstring>

#include "connect/catalog_close.h"
#include "connect/datasource_settings.h"
#include "connect/server_class.h"
#include "connect/server_connection.h"
#include "connect/transact.h"
#include "exec/codepage_scan.h"
#include "exec/sqlda.h"
#include "frame/api_frame.h"
#include "frame/cli_trace_api.h"
#include "frame/diagnostics.h"
#include "frame/handle_tables.h"
#include "frame/memory.h"
#include "frame/runtime_contexts.h"
#include "frame/svc_trace.h"
#include "frame/timer.h"
#include "server/provisional_workers.h"
#include "server/sections.h"
#include "server/statement_ops.h"
#include "vyrapp.h"

namespace {

constexpr uint32_t TRC_FREE_ENV = 234;    // component 42
constexpr uint32_t TRC_FREE_CONNECT = 5;  // component 86
constexpr uint32_t TRC_FREE_STMT = 86;    // component 42

// Statement kinds and result sources the release looks at.
constexpr int16_t KIND_QUERY = 18;
constexpr int16_t KIND_DRIVER_RESULT = 21;
constexpr int16_t KIND_CALL = 24;
constexpr int16_t RESULT_TYPE_INFO = 3;
constexpr uint32_t CLOSE_OPEN_AT_DROP = 2;

// The outcome of several steps: the first failure wins, else a warning.
struct outcome {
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

void lockEnv(cli_env* env) {
    if (env != nullptr && env->latch != nullptr) CLI_acquireLatch(env->latch);
}
void unlockEnv(cli_env* env) {
    if (env != nullptr && env->latch != nullptr) CLI_releaseLatch(env->latch);
}

bool isConnected(const cli_dbc* dbc) { return dbc != nullptr && dbc->state == CLI_DBC_CONNECTED; }

bool isCursorKind(const cli_stmt* stmt) {
    return stmt->stmt_kind == KIND_QUERY || stmt->stmt_kind == KIND_CALL;
}

// Frees every entry of a counted array of heap blocks, then the array.
int freeBlockArray(cli_handle_table* table, cli_diag_list* diag) {
    int rc = 0;
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i)
        if (CLI_freeMemory(&table->slots[i], diag) != 0) rc = -1;
    if (CLI_freeMemory(&table->slots, diag) != 0) rc = -1;
    table->capacity = 0;
    table->used = 0;
    return rc;
}

// Clears every slot of a column or parameter table; the records stay in
// their pool and the slot array stays.
void clearRecordSlots(cli_handle_table* table) {
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i)
        table->slots[i] = nullptr;
    table->used = 0;
}

int freeRecordTable(cli_handle_table* table, cli_diag_list* diag) {
    int rc = CLI_freeMemory(&table->slots, diag);
    table->capacity = 0;
    table->used = 0;
    return rc;
}

uint8_t smallMemory(const cli_stmt* stmt) {
    return stmt->dbc != nullptr && stmt->dbc->env != nullptr ? stmt->dbc->env->small_memory : 0;
}

// ---- Statement steps -------------------------------------------------------------

int16_t closeStmt(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                  cli_diag_list* diag) {
    outcome out;
    cli_dbc* dbc = stmt->dbc;
    cli_env* env = dbc != nullptr ? dbc->env : nullptr;
    const bool connected = isConnected(dbc);
    bool counted_closed = false;
    bool close_deferred = false;

    // 1. The query or CALL cursor, unless CloseOpen leaves it to the drop.
    if (option == SQL_CLOSE && stmt->cursor_open && isCursorKind(stmt) && connected) {
        counted_closed = true;
        if (stmt->options.close_open == CLOSE_OPEN_AT_DROP && !stmt->internal) {
            close_deferred = true;
        } else {
            out.note(CLI_releaseServerCursor(stmt, sqlca, diag));
            stmt->cursor_open = 0;
        }
    }
    // 2. The index keys of the catalog functions.
    out.note(CLI_freeMemory(&stmt->index_keys, diag));
    stmt->index_key_count = 0;
    // 3. A catalog cursor.
    if (stmt->stmt_kind == KIND_DRIVER_RESULT && stmt->cli_catalog_kind != RESULT_TYPE_INFO &&
        !stmt->text_query_ran && connected) {
        counted_closed = true;
        if (stmt->cursor_open && stmt->hidden_stmt == 0)
            out.note(CLI_releaseCatalogCursor(stmt, sqlca, diag));
    }
    // 4. Commit after the close.
    if (dbc != nullptr && dbc->autocommit && connected && !stmt->internal && env != nullptr &&
        env->syncpoint_refused == 0 && option == SQL_CLOSE && counted_closed &&
        dbc->commit_on_close == 1 && dbc->uow_open == 1)
        out.note(CLI_releaseCommitAfterClose(env, dbc, diag));
    // 5. No cursor, no result.
    if (!close_deferred) stmt->cursor_open = 0;
    stmt->state &= ~(CLI_STATE_RESULT | CLI_STATE_ON_ROW);
    if (dbc != nullptr && dbc->autocommit && !stmt->internal) dbc->uow_open = 0;
    // 6. The hidden catalog statement goes with the cursor.
    if (stmt->hidden_stmt != 0) {
        void* block = nullptr;
        if (CLI_validateHandle(CLI_HANDLE_STMT, stmt->hidden_stmt, &block, nullptr, 0, nullptr,
                               nullptr, nullptr) == 0) {
            cli_stmt* hidden = static_cast<cli_stmt*>(block);
            out.note(CLI_freeStmtWorker(hidden, SQL_DROP, free_flag, &hidden->sqlca, diag));
        }
        stmt->hidden_stmt = 0;
    }
    // 7. Catalog fetch state.
    out.note(CLI_releaseProcCatalogContext(stmt, diag));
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

int16_t unbindStmt(cli_stmt* stmt, cli_diag_list* diag) {
    outcome out;
    clearRecordSlots(&stmt->col_table);
    const uint8_t small = smallMemory(stmt);
    if (small) out.note(CLI_freeRecordPool(&stmt->col_pool, diag));
    stmt->highest_bound_col = 0;
    stmt->rebind_cols = 0;
    stmt->getdata_column = 0;
    stmt->getdata_total = 0;
    stmt->getdata_returned = 0;
    stmt->getdata_locator_length = 0;
    stmt->file_bound_cols = 0;
    stmt->rebind_all = 1;
    if (small) out.note(CLI_releaseOutputData(stmt, 1, diag));
    return out.result();
}

int16_t resetParams(cli_stmt* stmt, cli_diag_list* diag) {
    // Per-row indicator arrays and input areas of a parameter array.
    if (freeBlockArray(&stmt->row_indicators, diag) != 0) return SQL_ERROR;
    if (CLI_freeParamSqldas(stmt, diag) != 0) return SQL_ERROR;
    cli_handle_table& params = stmt->param_table;
    for (int32_t i = 0; params.slots != nullptr && i < params.capacity; ++i) {
        auto* param = static_cast<cli_param*>(params.slots[i]);
        if (param == nullptr) continue;
        if (CLI_releasePutDataStates(stmt, param, diag) < 0) return SQL_ERROR;
        if (CLI_freeMemory(&param->copy, diag) != 0) return SQL_ERROR;
        param->driver_copy = 0;
    }
    clearRecordSlots(&params);
    stmt->highest_bound_param = 0;
    return SQL_SUCCESS;
}

int16_t dropStmt(cli_stmt* stmt, int16_t option, uint8_t free_flag, SQLCA* sqlca,
                 cli_diag_list* diag, uint8_t latch_held) {
    outcome out;
    cli_dbc* dbc = stmt->dbc;
    cli_env* env = dbc != nullptr ? dbc->env : nullptr;
    const bool was_in_use = stmt->in_use != 0;

    // 1. Kept within KeepStatement, else freed.
    bool keep = false;
    if (free_flag == 0 && env != nullptr) {
        lockEnv(env);
        keep = was_in_use && env->keep_statement > static_cast<uint32_t>(env->kept_statements);
        unlockEnv(env);
    }
    if (!keep) free_flag = 1;

    // 2, 3. The cursor.
    out.note(
        closeStmt(stmt, option == SQL_DROP ? SQL_CLOSE : CLI_CLOSE_LOCAL, free_flag, sqlca, diag));
    if (option == SQL_DROP && stmt->cursor_open && stmt->options.close_open == CLOSE_OPEN_AT_DROP &&
        isCursorKind(stmt) && isConnected(dbc)) {
        out.note(CLI_releaseServerCursor(stmt, sqlca, diag));
        stmt->cursor_open = 0;
    }
    // 4. Names and the section.
    char** names[] = {&stmt->arg_schema,     &stmt->arg_table,          &stmt->arg_third,
                      &stmt->arg_schema2,    &stmt->arg_table2,         &stmt->alias_names[0],
                      &stmt->alias_names[1], &stmt->alias_names[2],     &stmt->alias_names[3],
                      &stmt->alias_location, &stmt->graphic_retry_text, &stmt->cursor_name};
    for (char** name : names) out.note(CLI_freeMemory(name, diag));
    out.note(CLI_releaseCursorSection(stmt, diag));
    // 5. Result areas.
    if (free_flag) {
        out.note(CLI_releaseOutputData(stmt, 1, diag));
        out.note(CLI_freeInputSqlda(stmt, diag));
    }
    // 6. Column bindings.
    out.note(unbindStmt(stmt, diag));
    if (free_flag) {
        out.note(freeRecordTable(&stmt->col_table, diag));
        out.note(CLI_freeRecordPool(&stmt->col_pool, diag));
    }
    // 7. Parameters.
    out.note(resetParams(stmt, diag));
    if (free_flag) {
        out.note(freeRecordTable(&stmt->param_table, diag));
        out.note(CLI_freeRecordPool(&stmt->param_pool, diag));
        out.note(CLI_freeMemory(&stmt->text_buffer, diag));
        out.note(CLI_freeMemory(&stmt->caller_text, diag));
    }
    // 8. SQLTables rows and CALL literals.
    out.note(freeBlockArray(&stmt->tables_rows, diag));
    out.note(freeBlockArray(&stmt->call_literals, diag));
    // 9. Procedure result sets.
    if (free_flag) {
        out.note(CLI_freeMemory(&stmt->result_set_records, diag));
        out.note(CLI_freeMemory(&stmt->result_set_ids, diag));
        stmt->result_set_capacity = 0;
        stmt->result_sets = 0;
        if (stmt->result_set_handle != 0) {
            if (rtResultSetsEnd(stmt->result_set_handle, 1) != 0) {
                CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
                out.note(SQL_ERROR);
            } else {
                stmt->result_set_handle = 0;
            }
        }
    }
    if (out.failed) return SQL_ERROR;

    // 10, 11. The block leaves its connection, then is kept or freed.
    if (diag == &stmt->diag) diag = nullptr;
    if (free_flag) {
        CLI_freeDiagList(&stmt->diag);
        CLI_freeMemory(&stmt->async_args, nullptr);
    } else {
        CLI_clearDiagList(&stmt->diag);
    }
    if (dbc != nullptr) {
        if (was_in_use) {
            lockEnv(env);
            if (dbc->statements > 0) dbc->statements -= 1;
            if (keep) env->kept_statements += 1;
            unlockEnv(env);
            CLI_removeFromStatementList(&dbc->stmt_list, stmt);
        } else if (env != nullptr && env->kept_statements > 0) {
            // A kept block freed for good.
            lockEnv(env);
            env->kept_statements -= 1;
            unlockEnv(env);
        }
    }
    stmt->state = CLI_STATE_UNPREPARED;
    if (stmt->stmt_latch != nullptr && latch_held) CLI_releaseLatch(stmt->stmt_latch);
    if (stmt->stmt_latch != nullptr) CLI_destroyLatch(&stmt->stmt_latch);
    if (stmt->spare_latch != nullptr) CLI_destroyLatch(&stmt->spare_latch);
    stmt->internal = 0;
    if (free_flag) {
        if (CLI_freeHandle(CLI_HANDLE_STMT, stmt, nullptr, diag) != 0) return SQL_ERROR;
    } else {
        stmt->in_use = 0;
    }
    return out.result();
}

// ---- Connection steps ------------------------------------------------------------

// Drops every statement still listed on the connection.
int16_t dropListedStatements(cli_dbc* dbc, cli_diag_list* diag) {
    outcome out;
    cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(list.slots[i]);
        if (stmt == nullptr) continue;
        int16_t rc = CLI_freeStmtWorker(stmt, SQL_DROP, 0, &stmt->sqlca, diag);
        if (rc < 0) return SQL_ERROR;
        out.note(rc);
        list.slots[i] = nullptr;  // the drop has taken it off the list
    }
    return out.result();
}

// Every statement block that still points to the connection forgets it.
void forgetConnection(cli_dbc* dbc) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_STMT, &table);
    CLI_lockHandleTables();
    for (int32_t i = 0; table != nullptr && table->slots != nullptr && i < table->capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(table->slots[i]);
        if (stmt != nullptr && stmt->dbc == dbc) stmt->dbc = nullptr;
    }
    CLI_unlockHandleTables();
}

void endLatches(cli_dbc* dbc, uint8_t entry_latch_held) {
    if (entry_latch_held && dbc->entry_latch != nullptr) CLI_releaseLatch(dbc->entry_latch);
    cli_latch** latches[] = {&dbc->call_latch, &dbc->cancel_latch, &dbc->entry_latch};
    for (cli_latch** latch : latches)
        if (*latch != nullptr) CLI_destroyLatch(latch);
}

// Wipes a password before its buffer goes back.
void wipeAndFree(char** text) {
    if (*text == nullptr) return;
    volatile char* p = *text;
    while (*p != '\0') *p++ = '\0';
    CLI_freeMemory(text, nullptr);
}

int freeOwnedFields(cli_dbc* dbc, cli_diag_list* diag) {
    outcome out;
    wipeAndFree(&dbc->pwd);
    char** texts[] = {&dbc->data_source,    &dbc->db_alias,           &dbc->uid,
                      &dbc->server_product, &dbc->current_schema,     &dbc->schema_list,
                      &dbc->grantor_list,   &dbc->grantee_list,       &dbc->default_proc_library,
                      &dbc->table_type,     &dbc->temp_dir,           &dbc->text_buffer,
                      &dbc->escape_buffer,  &dbc->internal_sql_buffer};
    for (char** text : texts) out.note(CLI_freeMemory(text, diag));
    out.note(CLI_freeMemory(&dbc->warning_list, diag));
    dbc->warning_count = 0;
    for (uint8_t*& map : dbc->section_maps.maps) out.note(CLI_freeMemory(&map, diag));
    out.note(CLI_freeConnSqlda(dbc, diag));
    return out.failed ? -1 : 0;
}

}  // namespace

// ---- Steps that come with later parts: nothing yet --------------------------------

int16_t CLI_releaseServerCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    if (stmt->stmt_kind == KIND_CALL) return CLI_closeProcResultSet(stmt, 2, sqlca, diag);
    return CLI_closeSection(stmt, sqlca, diag);
}

int16_t CLI_releaseCatalogCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    if (stmt->dbc == nullptr) return SQL_SUCCESS;
    cli_catalog_close_fn close = CLI_catalogCloseFor(stmt->dbc->server_class);
    return close != nullptr ? close(stmt, sqlca, diag) : SQL_SUCCESS;
}

int16_t CLI_releaseCommitAfterClose(cli_env* env, cli_dbc* dbc, cli_diag_list* diag) {
    return CLI_transactWorker(env, dbc, CLI_TXN_COMMIT, &dbc->sqlca, diag);
}

int16_t CLI_releaseCursorSection(cli_stmt* stmt, cli_diag_list* diag) {
    // A kept statement whose connection is gone holds no section.
    if (stmt->dbc == nullptr) {
        stmt->section = 0;
        return SQL_SUCCESS;
    }
    return CLI_freeCursorSection(stmt, diag);
}

int16_t CLI_releaseProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag) {
    return CLI_freeProcCatalogContext(stmt, diag);
}

int16_t CLI_releasePutDataStates(cli_stmt*, void*, cli_diag_list*) { return SQL_SUCCESS; }

int16_t CLI_releaseServerLink(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    // A link that other connections still use stays open for them.
    const int16_t closed =
        CLI_linkSharedByOthers(dbc) ? 0 : CLI_closeServerConnection(dbc, sqlca, diag);
    // A link found lost is gone anyway: the block is still released.
    if (closed < 0 && dbc->state != CLI_DBC_LOST) return SQL_ERROR;
    if (CLI_resetConnectionSettings(dbc, diag) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

int16_t CLI_releaseDirScan(cli_env* env, cli_diag_list* diag) {
    if (!env->dir_scan_open) return SQL_SUCCESS;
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
    cli_dbc* dbc = stmt->dbc;
    int16_t result = SQL_SUCCESS;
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
            case SQL_UNBIND: result = unbindStmt(stmt, diag); break;
            case SQL_RESET_PARAMS: result = resetParams(stmt, diag); break;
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
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_FREE_CONNECT, rc));
    };
    std::memcpy(dbc->diag.api_name, "SQLFreeConnect", sizeof "SQLFreeConnect");
    CLI_clearDiagList(diag);
    if (sqlca != nullptr) std::memset(sqlca, 0, sizeof *sqlca);
    if (dbc->state != CLI_DBC_ALLOCATED && dbc->state != CLI_DBC_KEPT_LINK) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return done(SQL_ERROR);
    }
    cli_env* env = dbc->env;
    const bool was_in_use = dbc->in_use != 0;

    // Statements left on the connection would point to a block that is
    // gone or kept: they are dropped first.
    if (dropListedStatements(dbc, diag) < 0) return done(SQL_ERROR);

    lockEnv(env);
    if (was_in_use && env != nullptr && env->connections > 0) env->connections -= 1;
    // A block already kept stays kept while it is within the limit.
    const int32_t others = env == nullptr ? 0 : env->kept_connections - (was_in_use ? 0 : 1);
    const bool keep =
        env != nullptr && env->keep_connect > static_cast<uint32_t>(others < 0 ? 0 : others);
    if (keep && was_in_use) env->kept_connections += 1;
    if (!keep && !was_in_use && env != nullptr && env->kept_connections > 0)
        env->kept_connections -= 1;
    unlockEnv(env);

    if (keep) {
        endLatches(dbc, entry_latch_held);
        dbc->in_use = 0;
        return done(SQL_SUCCESS);
    }

    if (dbc->state == CLI_DBC_KEPT_LINK && CLI_releaseServerLink(dbc, sqlca, diag) < 0)
        return done(SQL_ERROR);
    if (freeOwnedFields(dbc, diag) != 0) return done(SQL_ERROR);
    forgetConnection(dbc);
    CLI_freeStatementList(&dbc->stmt_list, nullptr);
    if (diag == &dbc->diag) diag = nullptr;
    CLI_freeDiagList(&dbc->diag);
    if (dbc->context != 0) {
        CLI_endContext(&dbc->context);
        if (CLI_contextModeOn() && CLI_ensureDefaultContext() == -1) return done(SQL_ERROR);
    }
    endLatches(dbc, entry_latch_held);
    if (CLI_freeHandle(CLI_HANDLE_DBC, dbc, nullptr, diag) != 0) return done(SQL_ERROR);
    return done(SQL_SUCCESS);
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
    outcome out;
    out.note(CLI_releaseDirScan(env, &env->diag));

    // Blocks kept beyond the environment take the next one as theirs.
    for (int32_t i = 0; dbcs->slots != nullptr && i < dbcs->capacity; ++i)
        if (auto* dbc = static_cast<cli_dbc*>(dbcs->slots[i]); dbc != nullptr) dbc->env = nullptr;

    for (uint8_t*& map : env->section_maps.maps) CLI_freeMemory(&map, nullptr);
    CLI_freeMemory(&env->codepage_map, nullptr);
    CLI_freeDiagList(&env->diag);
    if (env->latch != nullptr) CLI_destroyLatch(&env->latch);
    if (CLI_freeHandle(CLI_HANDLE_ENV, env, nullptr, nullptr) != 0) return done(SQL_ERROR);
    if (freed != nullptr) *freed = 1;

    const int16_t result = out.result();
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    CLI_traceLeaveSQLFreeEnv(result);
    return done(result);
}
