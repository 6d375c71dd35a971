// Allocation of environments, connections and statements.

#include "frame/allocation.h"

#include <cstdio>
#include <cstring>

#include "base/bound_col.h"
#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "frame/block_defaults.h"
#include "frame/release.h"
#include "frame/runtime_contexts.h"
#include "vyrapp.h"

namespace {

constexpr uint32_t TRC_ALLOC_ENV = 2;
constexpr uint32_t TRC_ALLOC_CONNECT = 3;
constexpr uint32_t TRC_ALLOC_STMT = 4;

constexpr uint16_t CLIENT_SETTING_COUNT = 6;
constexpr uint16_t CONNECTION_LIMIT_VALUE = 5;
constexpr uint32_t RESULT_SET_SLOTS = 5;

int16_t traceExit(uint32_t function, int16_t result) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, function, result));
}

// A failed set-up step of the environment: the environment stays in its
// slot, refused by the functions that need it, and the newest record of
// the local list goes to the no-handle stack for SQLError.
int16_t envSetUpFailed(cli_env* env, cli_diag_list* local) {
    env->init_failed = 1;
    CLI_saveEnvlessError(local);
    return SQL_ERROR;
}

// A new latch in *latch. A latch that cannot be made leaves none, with
// S1001 recorded when its memory could not be had and 58004 when the latch
// service refused it.
int createLatch(cli_latch** latch, cli_latch_rank rank, cli_diag_list* diag) {
    if (CLI_createLatch(latch, rank) == 0) return 0;
    const bool no_memory = *latch == nullptr;
    CLI_freeMemory(latch, nullptr);
    CLI_recordDriverError(no_memory ? CLI_ERR_NO_MEMORY : CLI_ERR_SYSTEM, diag);
    return -1;
}

// Client settings, code page and its map, latch.
int16_t setUpEnvironment(cli_env* env, cli_diag_list* local) {
    int rc = rtQueryClientSettings(env->client_settings, CLIENT_SETTING_COUNT, &env->sqlca);
    if (rc < 0 || env->sqlca.sqlcode < 0) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, local);
        return envSetUpFailed(env, local);
    }
    for (rt_client_setting& setting : env->client_settings)
        if (setting.setting == RT_SETTING_CONNECTION_LIMIT) setting.value = CONNECTION_LIMIT_VALUE;

    if (CLI_getClientCodePage(&env->client_codepage, local) != 0) return envSetUpFailed(env, local);
    CLI_freeMemory(&env->codepage_map, nullptr);
    if (CLI_loadCodePageMap(&env->codepage_map, env->client_codepage, local) != 0)
        return envSetUpFailed(env, local);

    if (env->no_latching == 0 && env->latch == nullptr &&
        createLatch(&env->latch, CLI_LATCH_ENV, local) != 0)
        return envSetUpFailed(env, local);
    return SQL_SUCCESS;
}

// A latch to make and its rank.
struct cli_latch_slot {
    cli_latch** latch;
    cli_latch_rank rank;
};

// Creates each missing latch; -1 (recorded) when one cannot be made.
int createLatches(const cli_latch_slot* latches, size_t count, cli_diag_list* diag) {
    for (size_t i = 0; i < count; ++i)
        if (*latches[i].latch == nullptr &&
            createLatch(latches[i].latch, latches[i].rank, diag) != 0)
            return -1;
    return 0;
}

void destroyLatches(cli_latch** const* latches, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (*latches[i] != nullptr) CLI_destroyLatch(latches[i]);
}

int allocBuffer(char** out, size_t size, cli_diag_list* diag) {
    if (*out != nullptr) return 0;
    if (CLI_allocMemory(out, size, diag) != 0) return -1;
    (*out)[0] = '\0';
    return 0;
}

// A slot array of `capacity` empty slots unless the table has one.
int allocSlots(cli_handle_table* table, int32_t capacity, cli_diag_list* diag) {
    if (table->slots != nullptr) return 0;
    void** slots = nullptr;
    if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(capacity), diag) != 0)
        return -1;
    std::memset(slots, 0, sizeof(void*) * static_cast<size_t>(capacity));
    table->slots = slots;
    table->capacity = capacity;
    table->used = 0;
    return 0;
}

// What only a fresh connection block gets.
int setUpFreshConnection(cli_dbc* dbc, cli_env* env, cli_diag_list* diag) {
    CLI_setDbcFreshDefaults(dbc, env);
    if (env->no_latching == 0 && CLI_beginContext(&dbc->context) != 0) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return -1;
    }
    if (allocBuffer(&dbc->text_buffer, CLI_DBC_WORK_BUFFER_SIZE, diag) != 0 ||
        allocBuffer(&dbc->escape_buffer, CLI_DBC_WORK_BUFFER_SIZE, diag) != 0 ||
        allocBuffer(&dbc->internal_sql_buffer, CLI_DBC_WORK_BUFFER_SIZE, diag) != 0)
        return -1;
    if (CLI_allocConnSqlda(dbc, diag) != 0) return -1;
    // The block is zero-filled: empty API name, no pop-up, empty filter, no
    // API-name suffix, order kept 0.
    return CLI_initDiagList(&dbc->diag, diag);
}

// Frees what a fresh connection block got before its allocation failed.
void discardFreshConnection(cli_dbc* dbc) {
    cli_latch** latches[] = {&dbc->entry_latch, &dbc->call_latch, &dbc->cancel_latch};
    destroyLatches(latches, 3);
    if (dbc->context != 0) CLI_endContext(&dbc->context);
    CLI_freeMemory(&dbc->text_buffer, nullptr);
    CLI_freeMemory(&dbc->escape_buffer, nullptr);
    CLI_freeMemory(&dbc->internal_sql_buffer, nullptr);
    CLI_freeConnSqlda(dbc, nullptr);
    CLI_freeStatementList(&dbc->stmt_list, nullptr);
    CLI_freeDiagList(&dbc->diag);
    CLI_freeHandle(CLI_HANDLE_DBC, dbc, nullptr, nullptr);
}

// What only a fresh statement block gets.
int setUpFreshStatement(cli_stmt* stmt, cli_dbc* dbc, cli_diag_list* diag) {
    const uint8_t small = dbc->env != nullptr ? dbc->env->small_memory : 0;
    CLI_setStmtFreshDefaults(stmt);

    cli_diag_list& list = stmt->diag;
    list.pop_up_message = dbc->diag.pop_up_message;
    std::memcpy(list.sqlstate_filter, dbc->diag.sqlstate_filter, sizeof list.sqlstate_filter);
    list.sqlstate_filter[sizeof list.sqlstate_filter - 1] = '\0';
    list.append_api_name = dbc->diag.append_api_name;
    // In small-memory mode the list gets its slots and spare with its first record.
    if (!small && CLI_initDiagList(&list, diag) != 0) return -1;

    if (allocSlots(&stmt->col_table, small ? CLI_SMALL_TABLE_FIRST : CLI_COL_TABLE_FIRST, diag) !=
            0 ||
        allocSlots(&stmt->param_table, small ? CLI_SMALL_TABLE_FIRST : CLI_PARAM_TABLE_FIRST,
                   diag) != 0)
        return -1;
    if (CLI_initRecordPool(&stmt->col_pool, CLI_HANDLE_COL, small, sizeof(cli_bound_col), diag) !=
            0 ||
        CLI_initRecordPool(&stmt->param_pool, CLI_HANDLE_PARAM, small, sizeof(cli_param), diag) !=
            0)
        return -1;
    if (!small) {
        if (allocBuffer(&stmt->text_buffer, CLI_STMT_TEXT_BUFFER_SIZE, diag) != 0 ||
            allocBuffer(&stmt->caller_text, CLI_STMT_TEXT_BUFFER_SIZE, diag) != 0)
            return -1;
        const bool result_sets =
            dbc->server_extended == 1 || (dbc->mainframe_v5 == 1 && dbc->connect_version == 5);
        if (result_sets && stmt->result_set_records == nullptr) {
            const size_t bytes = sizeof(rt_result_set_info) * RESULT_SET_SLOTS;
            if (CLI_allocMemory(&stmt->result_set_records, bytes, diag) != 0) return -1;
            std::memset(stmt->result_set_records, 0, bytes);
            if (CLI_allocMemory(&stmt->result_set_ids, sizeof(void*) * RESULT_SET_SLOTS, diag) != 0)
                return -1;
            std::memset(stmt->result_set_ids, 0, sizeof(void*) * RESULT_SET_SLOTS);
            stmt->result_set_capacity = RESULT_SET_SLOTS;
        }
    } else {
        stmt->text_buffer_size = 0;
        stmt->caller_text_size = 0;
    }
    return 0;
}

// The asynchronous-call record follows the copied ASYNC_ENABLE.
int setUpAsyncArgs(cli_stmt* stmt, cli_diag_list* diag) {
    if (stmt->options.async_enable != 1) return CLI_freeMemory(&stmt->async_args, diag);
    if (stmt->async_args == nullptr &&
        CLI_allocMemory(&stmt->async_args, sizeof(cli_async_args), diag) != 0)
        return -1;
    std::memset(stmt->async_args, 0, sizeof(cli_async_args));
    return 0;
}

}  // namespace

int16_t CLI_allocEnvWorker(SQLHENV* phEnv, uint8_t no_latching) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ALLOC_ENV);
    if (phEnv == nullptr) return traceExit(TRC_ALLOC_ENV, SQL_ERROR);

    // The environment has no list yet: its errors are recorded here and the
    // newest goes to the no-handle stack.
    cli_diag_list local;
    std::memset(&local, 0, sizeof local);
    std::snprintf(local.api_name, sizeof local.api_name, "%s", "SQLAllocEnv");
    CLI_initDiagList(&local, nullptr);

    CLI_resetEnvlessErrors();
    *phEnv = SQL_NULL_HENV;

    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t existed = 0;
    int16_t result = SQL_SUCCESS;
    if (CLI_allocHandleSlot(CLI_HANDLE_ENV, &handle, &block, nullptr, &existed, &local) != 0) {
        if (CLI_diagRecordCount(&local) == 0) CLI_recordDriverError(CLI_ERR_NO_MEMORY, &local);
        CLI_saveEnvlessError(&local);
        CLI_freeDiagList(&local);
        return traceExit(TRC_ALLOC_ENV, SQL_ERROR);
    }
    cli_env* env = static_cast<cli_env*>(block);
    *phEnv = CLI_handleToOdbc(handle);

    if (existed && env->init_failed == 0) {
        env->ref_count += 1;
    } else if (existed) {
        // An environment whose set-up failed is never handed out as usable:
        // its set-up runs again.
        env->init_failed = 0;
        if (env->latch == nullptr) env->no_latching = no_latching;
        result = setUpEnvironment(env, &local);
    } else {
        env->handle = handle;
        CLI_setEnvDefaults(env);
        env->no_latching = no_latching;
        if (CLI_initDiagList(&env->diag, &local) != 0) result = envSetUpFailed(env, &local);
        else result = setUpEnvironment(env, &local);
    }
    CLI_freeDiagList(&local);
    return traceExit(TRC_ALLOC_ENV, result);
}

int16_t CLI_allocConnectWorker(cli_env* env, cli_dbc** out, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ALLOC_CONNECT);
    *out = nullptr;
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t fresh = 0;
    if (CLI_allocHandleSlot(CLI_HANDLE_DBC, &handle, &block, env, &fresh, diag) != 0)
        return traceExit(TRC_ALLOC_CONNECT, SQL_ERROR);
    cli_dbc* dbc = static_cast<cli_dbc*>(block);
    dbc->handle = handle;

    int rc = CLI_initStatementList(&dbc->stmt_list, diag);
    if (rc == 0) {
        {
            CliEnvLatchScope latch(env);
            env->connections += 1;
            if (!fresh && env->kept_connections > 0) env->kept_connections -= 1;
        }

        if (fresh) rc = setUpFreshConnection(dbc, env, diag);
        CLI_setDbcAllocDefaults(dbc, env);
        if (rc == 0 && env->no_latching == 0) {
            const cli_latch_slot latches[] = {{&dbc->entry_latch, CLI_LATCH_ENTRY},
                                              {&dbc->call_latch, CLI_LATCH_CALL},
                                              {&dbc->cancel_latch, CLI_LATCH_CANCEL}};
            rc = createLatches(latches, 3, diag);
        }
        if (rc != 0) {
            CliEnvLatchScope latch(env);
            env->connections -= 1;
            if (!fresh) env->kept_connections += 1;
        }
    }
    if (rc != 0) {
        // A fresh block is freed; a kept one goes back to the kept pool.
        if (fresh) {
            discardFreshConnection(dbc);
        } else {
            cli_latch** latches[] = {&dbc->entry_latch, &dbc->call_latch, &dbc->cancel_latch};
            destroyLatches(latches, 3);
            dbc->in_use = 0;
        }
        return traceExit(TRC_ALLOC_CONNECT, SQL_ERROR);
    }
    *out = dbc;
    return traceExit(TRC_ALLOC_CONNECT, SQL_SUCCESS);
}

int16_t CLI_allocStmtWorker(cli_dbc* dbc, cli_stmt** out, uint8_t internal, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ALLOC_STMT);
    *out = nullptr;
    cli_env* env = dbc->env;
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t fresh = 0;
    if (CLI_allocHandleSlot(CLI_HANDLE_STMT, &handle, &block, env, &fresh, diag) != 0)
        return traceExit(TRC_ALLOC_STMT, SQL_ERROR);
    cli_stmt* stmt = static_cast<cli_stmt*>(block);
    stmt->handle = handle;

    // Counted and listed at once, so that the drop of a failed block
    // undoes exactly this.
    {
        CliEnvLatchScope latch(env);
        dbc->statements += 1;
        if (!fresh && env != nullptr && env->kept_statements > 0) env->kept_statements -= 1;
    }
    CLI_setStmtAllocDefaults(stmt, dbc, internal);

    int rc = CLI_addToStatementList(&dbc->stmt_list, stmt, diag);
    if (rc == 0) rc = setUpAsyncArgs(stmt, diag);
    if (rc == 0 && env != nullptr && env->no_latching == 0) {
        const cli_latch_slot latches[] = {{&stmt->stmt_latch, CLI_LATCH_STMT},
                                          {&stmt->spare_latch, CLI_LATCH_UNORDERED}};
        rc = createLatches(latches, 2, diag);
    }
    if (rc == 0 && fresh) rc = setUpFreshStatement(stmt, dbc, diag);
    // A fresh block gets its areas; a kept one has them emptied.
    if (rc == 0) rc = CLI_allocResultDescriptors(stmt, diag);
    if (rc == 0) rc = CLI_allocInputSqlda(stmt, diag);

    if (rc != 0) {
        // The statement latch is not held here; internal 0 keeps the drop
        // from releasing it.
        CLI_dropStmtBlock(stmt, false, nullptr, 0);
        return traceExit(TRC_ALLOC_STMT, SQL_ERROR);
    }
    *out = stmt;
    return traceExit(TRC_ALLOC_STMT, SQL_SUCCESS);
}
