// Local release of statement, connection and environment blocks.

#include "frame/release.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/sqlda.h"
#include "base/upper_steps.h"
#include "frame/runtime_contexts.h"
#include "vyrapp.h"

namespace {

// Frees every entry of a counted array of heap blocks, then the array.
int freeBlockArray(cli_handle_table* table, cli_diag_list* diag) {
    int rc = 0;
    // The walk covers the capacity and not the used count, so an entry beyond a gap is still
    // reached. A failed free is remembered and the walk goes on.
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i)
        if (CLI_freeMemory(&table->slots[i], diag) != 0) rc = -1;
    // The array goes last, since the entries are reached through it.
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

// Frees the slot array alone. The records belong to the table's pool, which the caller frees
// separately with CLI_freeRecordPool.
int freeRecordTable(cli_handle_table* table, cli_diag_list* diag) {
    int rc = CLI_freeMemory(&table->slots, diag);
    table->capacity = 0;
    table->used = 0;
    return rc;
}

// Either link can be null: forgetConnection clears a statement's connection, and CLI_freeEnvBlock
// clears a connection's environment. Such a statement counts as not short of memory.
uint8_t smallMemory(const cli_stmt* stmt) {
    return stmt->dbc != nullptr && stmt->dbc->env != nullptr ? stmt->dbc->env->small_memory : 0;
}

// Every statement block that still points to the connection forgets it.
void forgetConnection(cli_dbc* dbc) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_STMT, &table);
    // The table is shared by the statements of all connections, so the lock is held for the whole
    // walk while pointers to this connection are cleared.
    CLI_lockHandleTables();
    for (int32_t i = 0; table != nullptr && table->slots != nullptr && i < table->capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(table->slots[i]);
        if (stmt != nullptr && stmt->dbc == dbc) stmt->dbc = nullptr;
    }
    CLI_unlockHandleTables();
}

int freeOwnedFields(cli_dbc* dbc, cli_diag_list* diag) {
    cli_step_outcome out;
    CLI_wipeAndFree(&dbc->pwd);
    char** texts[] = {&dbc->data_source,    &dbc->db_alias,           &dbc->uid,
                      &dbc->server_product, &dbc->current_schema,     &dbc->schema_list,
                      &dbc->grantor_list,   &dbc->grantee_list,       &dbc->default_proc_library,
                      &dbc->table_type,     &dbc->temp_dir,           &dbc->text_buffer,
                      &dbc->escape_buffer,  &dbc->internal_sql_buffer};
    // Failures are collected instead of ending the loop, so one bad free does not leave the
    // remaining texts allocated.
    for (char** text : texts) out.note(CLI_freeMemory(text, diag));
    out.note(CLI_freeMemory(&dbc->warning_list, diag));
    dbc->warning_count = 0;
    for (uint8_t*& map : dbc->section_maps.maps) out.note(CLI_freeMemory(&map, diag));
    out.note(CLI_freeConnSqlda(dbc, diag));
    // The caller treats any nonzero value as failure, so a step that merely warned must come out
    // as 0.
    return out.failed ? -1 : 0;
}

}  // namespace

int16_t CLI_unbindStmtLocal(cli_stmt* stmt, cli_diag_list* diag) {
    cli_step_outcome out;
    clearRecordSlots(&stmt->col_table);
    const uint8_t small = smallMemory(stmt);
    // With small_memory set, the record pool and output data are given back at each unbind;
    // otherwise they stay allocated with the statement.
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

// Unlike the unbind, this stops at the first failure. The slots are cleared at the very end, so
// after an early return the table still leads to the parameters not yet released.
int16_t CLI_resetParamsLocal(cli_stmt* stmt, cli_diag_list* diag) {
    // Per-row indicator arrays and input areas of a parameter array.
    if (CLI_freeRowIndicators(&stmt->row_indicators, diag) != 0) return SQL_ERROR;
    if (CLI_freeParamSqldas(stmt, diag) != 0) return SQL_ERROR;
    // The step is looked up once for the whole loop; a null pointer means that there are no
    // put-data states to release through it.
    const auto release_states = CLI_upperSteps().release_put_data_states;
    cli_handle_table& params = stmt->param_table;
    for (int32_t i = 0; params.slots != nullptr && i < params.capacity; ++i) {
        auto* param = static_cast<cli_param*>(params.slots[i]);
        if (param == nullptr) continue;
        if (release_states != nullptr && release_states(stmt, param, diag) < 0) return SQL_ERROR;
        // The copy must go before clearRecordSlots, which removes the table's pointer to this
        // parameter.
        if (CLI_freeMemory(&param->copy, diag) != 0) return SQL_ERROR;
        param->driver_copy = 0;
    }
    clearRecordSlots(&params);
    stmt->highest_bound_param = 0;
    return SQL_SUCCESS;
}

bool CLI_keepStmtBlock(const cli_stmt* stmt, uint8_t free_flag) {
    cli_env* env = stmt->dbc != nullptr ? stmt->dbc->env : nullptr;
    if (free_flag != 0 || env == nullptr) return false;
    CliEnvLatchScope latch(env);
    // With keep_statement 5, a block is kept while kept_statements is 4 and freed once it is 5. A
    // block with in_use 0 was kept earlier, so dropping it again frees it for good.
    return stmt->in_use != 0 &&
           CLI_envLoad(env->keep_statement) > static_cast<uint32_t>(env->kept_statements);
}

// The work has two halves. Up to the out.failed test the contents are released and failures
// gathered, with the block still on its connection's list and its latches in place. After it, the
// block leaves the list, the counts change and the latches end.
int16_t CLI_dropStmtBlock(cli_stmt* stmt, bool keep, cli_diag_list* diag, uint8_t latch_held) {
    cli_step_outcome out;
    cli_dbc* dbc = stmt->dbc;
    cli_env* env = dbc != nullptr ? dbc->env : nullptr;
    // Read now because in_use is cleared further down; it decides which of the environment's and
    // connection's counts change.
    const bool was_in_use = stmt->in_use != 0;
    const bool free_block = !keep;

    // Names.
    char** names[] = {&stmt->arg_schema,       &stmt->arg_table,          &stmt->arg_third,
                      &stmt->arg_schema2,      &stmt->arg_table2,         &stmt->alias_names[0],
                      &stmt->alias_names[1],   &stmt->alias_names[2],     &stmt->alias_names[3],
                      &stmt->alias_location,   &stmt->graphic_retry_text, &stmt->cursor_name,
                      &stmt->catalog_host_data};
    for (char** name : names) out.note(CLI_freeMemory(name, diag));
    // Result areas.
    if (free_block) {
        out.note(CLI_releaseOutputData(stmt, 1, diag));
        out.note(CLI_freeInputSqlda(stmt, diag));
    }
    // Column bindings.
    out.note(CLI_unbindStmtLocal(stmt, diag));
    if (free_block) {
        out.note(freeRecordTable(&stmt->col_table, diag));
        out.note(CLI_freeRecordPool(&stmt->col_pool, diag));
    }
    // Parameters.
    out.note(CLI_resetParamsLocal(stmt, diag));
    if (free_block) {
        out.note(freeRecordTable(&stmt->param_table, diag));
        out.note(CLI_freeRecordPool(&stmt->param_pool, diag));
        out.note(CLI_freeMemory(&stmt->text_buffer, diag));
        out.note(CLI_freeMemory(&stmt->caller_text, diag));
    }
    // SQLTables rows and CALL literals.
    out.note(freeBlockArray(&stmt->tables_rows, diag));
    out.note(freeBlockArray(&stmt->call_literals, diag));
    // Procedure result sets.
    if (free_block) {
        out.note(CLI_freeMemory(&stmt->result_set_records, diag));
        out.note(CLI_freeMemory(&stmt->result_set_ids, diag));
        stmt->result_set_capacity = 0;
        stmt->result_sets = 0;
        if (stmt->result_set_handle != 0) {
            // The handle is zeroed only when the runtime has ended the result sets, so after a
            // failure it is still there to be ended.
            if (rtResultSetsEnd(stmt->result_set_handle, 1) != 0) {
                CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
                out.note(SQL_ERROR);
            } else {
                stmt->result_set_handle = 0;
            }
        }
    }
    // Past this point the drop is committed, so a gathered failure has to turn back here.
    if (out.failed) return SQL_ERROR;

    // The block leaves its connection, then is kept or freed.
    if (diag == &stmt->diag) diag = nullptr;
    if (free_block) {
        CLI_freeDiagList(&stmt->diag);
        CLI_freeMemory(&stmt->async_args, nullptr);
    } else {
        CLI_clearDiagList(&stmt->diag);
    }
    if (dbc != nullptr) {
        // With statements 3 and kept_statements 1, keeping an in-use block gives 2 and 2, and
        // freeing it gives 2 and 1. Freeing a block kept earlier gives 3 and 0, as it left the
        // connection's count when it was kept.
        if (was_in_use) {
            {
                CliEnvLatchScope latch(env);
                if (dbc->statements > 0) dbc->statements -= 1;
                if (keep) env->kept_statements += 1;
            }
            CLI_removeFromStatementList(&dbc->stmt_list, stmt);
        } else if (env != nullptr && env->kept_statements > 0) {
            // A kept block freed for good.
            CliEnvLatchScope latch(env);
            env->kept_statements -= 1;
        }
    }
    stmt->state = CLI_STATE_UNPREPARED;
    // A held latch is released before it is destroyed, and both happen before the block that holds
    // the pointer is freed.
    if (stmt->stmt_latch != nullptr && latch_held) CLI_releaseLatch(stmt->stmt_latch);
    if (stmt->stmt_latch != nullptr) CLI_destroyLatch(&stmt->stmt_latch);
    if (stmt->spare_latch != nullptr) CLI_destroyLatch(&stmt->spare_latch);
    stmt->internal = 0;
    if (free_block) {
        if (CLI_freeHandle(CLI_HANDLE_STMT, stmt, nullptr, diag) != 0) return SQL_ERROR;
    } else {
        stmt->in_use = 0;
    }
    return out.result();
}

bool CLI_keepConnectBlock(cli_dbc* dbc) {
    cli_env* env = dbc->env;
    const bool was_in_use = dbc->in_use != 0;
    CliEnvLatchScope latch(env);
    // A block already kept was taken off this count when it went out of use, so it is not counted
    // down twice.
    if (was_in_use && env != nullptr && env->connections > 0) env->connections -= 1;
    // A block already kept stays kept while it is within the limit.
    const int32_t others = env == nullptr ? 0 : env->kept_connections - (was_in_use ? 0 : 1);
    // With keep_connect 2 and kept_connections 2, an in-use block sees two others and is freed. A
    // block already kept does not count itself, sees one other and stays. If the limit is now 1,
    // that block is freed and the count drops to 1.
    const bool keep = env != nullptr && CLI_envLoad(env->keep_connect) >
                                            static_cast<uint32_t>(others < 0 ? 0 : others);
    if (keep && was_in_use) env->kept_connections += 1;
    if (!keep && !was_in_use && env != nullptr && env->kept_connections > 0)
        env->kept_connections -= 1;
    return keep;
}

void CLI_endConnectLatches(cli_dbc* dbc, uint8_t entry_latch_held) {
    // The entry latch may be held by the calling thread, so it is released before the loop
    // destroys it with the others.
    if (entry_latch_held && dbc->entry_latch != nullptr) CLI_releaseLatch(dbc->entry_latch);
    cli_latch** latches[] = {&dbc->call_latch, &dbc->cancel_latch, &dbc->entry_latch};
    for (cli_latch** latch : latches)
        if (*latch != nullptr) CLI_destroyLatch(latch);
}

// The order matters: owned fields first, then the pointers other blocks hold to this one, then
// context and latches, and the block itself last. A failure on the way returns with the block
// still allocated.
int16_t CLI_freeConnectBlock(cli_dbc* dbc, cli_diag_list* diag, uint8_t entry_latch_held) {
    if (freeOwnedFields(dbc, diag) != 0) return SQL_ERROR;
    forgetConnection(dbc);
    CLI_freeStatementList(&dbc->stmt_list, nullptr);
    if (diag == &dbc->diag) diag = nullptr;
    CLI_freeDiagList(&dbc->diag);
    if (dbc->context != 0) {
        CLI_endContext(&dbc->context);
        // In context mode a default context must exist once this connection's own has ended; if it
        // cannot be had, the call fails before the latches and the block go.
        if (CLI_contextModeOn() && CLI_ensureDefaultContext() == -1) return SQL_ERROR;
    }
    CLI_endConnectLatches(dbc, entry_latch_held);
    if (CLI_freeHandle(CLI_HANDLE_DBC, dbc, nullptr, diag) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

int16_t CLI_freeEnvBlock(cli_env* env) {
    // Blocks kept beyond the environment take the next one as theirs.
    cli_handle_table* dbcs = nullptr;
    CLI_getHandleTable(CLI_HANDLE_DBC, &dbcs);
    // The lock keeps the connection table steady while the blocks in it lose their pointer to this
    // environment, which would otherwise dangle once it is freed.
    CLI_lockHandleTables();
    for (int32_t i = 0; dbcs->slots != nullptr && i < dbcs->capacity; ++i)
        if (auto* dbc = static_cast<cli_dbc*>(dbcs->slots[i]); dbc != nullptr) dbc->env = nullptr;
    CLI_unlockHandleTables();

    // These frees get no diagnostics list, because the environment's own list goes with the block.
    // Their results are ignored; the return code reflects the release of the handle alone.
    for (uint8_t*& map : env->section_maps.maps) CLI_freeMemory(&map, nullptr);
    CLI_freeMemory(&env->codepage_map, nullptr);
    CLI_forgetLinkNames(&env->shared_link);
    CLI_freeDiagList(&env->diag);
    if (env->latch != nullptr) CLI_destroyLatch(&env->latch);
    if (CLI_freeHandle(CLI_HANDLE_ENV, env, nullptr, nullptr) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}
