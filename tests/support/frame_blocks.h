// Test helper: environment, connection and statement blocks made the way
// the allocators make them (a slot of the handle tables, the block
// defaults, a diagnostic list; with multithread support the latches and a
// runtime context), for tests that need handles before the allocation
// functions exist. Not an allocator: no settings, no counts, no kept pool.
#pragma once

#include <cstring>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "frame/block_defaults.h"
#include "frame/runtime_contexts.h"
#include "server/sections.h"

// The process's environment block (made on first use). `multithread` sets
// its multithread support and creates its latch when needed.
inline cli_env* CLI_testMakeEnv(bool multithread) {
    // As SQLAllocEnv: the default context first (it also creates the
    // handle-table latch).
    if (CLI_ensureDefaultContext() != 0 || CLI_initHandleTables() != 0) return nullptr;
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t existed = 0;
    if (CLI_allocHandleSlot(CLI_HANDLE_ENV, &handle, &block, nullptr, &existed, nullptr) != 0)
        return nullptr;
    cli_env* env = static_cast<cli_env*>(block);
    if (!existed) {
        env->handle = handle;
        CLI_setEnvDefaults(env);
        if (CLI_initDiagList(&env->diag, nullptr) != 0) return nullptr;
    }
    env->no_latching = multithread ? 0 : 1;
    if (multithread && env->latch == nullptr && CLI_createLatch(&env->latch, CLI_LATCH_ENV) != 0)
        return nullptr;
    return env;
}

// A connection of the environment, in state `state`.
inline cli_dbc* CLI_testMakeDbc(cli_env* env, uint32_t state = CLI_DBC_CONNECTED) {
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t fresh = 0;
    if (CLI_allocHandleSlot(CLI_HANDLE_DBC, &handle, &block, env, &fresh, &env->diag) != 0)
        return nullptr;
    cli_dbc* dbc = static_cast<cli_dbc*>(block);
    dbc->handle = handle;
    if (fresh) {
        CLI_setDbcFreshDefaults(dbc, env);
        if (CLI_initDiagList(&dbc->diag, nullptr) != 0) return nullptr;
        // The work buffers statement execution writes its texts into.
        for (char** buffer : {&dbc->text_buffer, &dbc->escape_buffer, &dbc->internal_sql_buffer}) {
            if (CLI_allocMemory(buffer, CLI_DBC_WORK_BUFFER_SIZE, nullptr) != 0) return nullptr;
            (*buffer)[0] = '\0';
        }
        if (env->no_latching == 0 && CLI_beginContext(&dbc->context) != 0) return nullptr;
    }
    CLI_setDbcAllocDefaults(dbc, env);
    if (CLI_initStatementList(&dbc->stmt_list, nullptr) != 0) return nullptr;
    if (env->no_latching == 0) {
        if (CLI_createLatch(&dbc->entry_latch, CLI_LATCH_ENTRY) != 0 ||
            CLI_createLatch(&dbc->call_latch, CLI_LATCH_CALL) != 0 ||
            CLI_createLatch(&dbc->cancel_latch, CLI_LATCH_CANCEL) != 0)
            return nullptr;
    }
    dbc->state = state;
    return dbc;
}

// A statement of the connection (`internal` as the driver's own statements).
inline cli_stmt* CLI_testMakeStmt(cli_dbc* dbc, uint8_t internal = 0) {
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t fresh = 0;
    if (CLI_allocHandleSlot(CLI_HANDLE_STMT, &handle, &block, dbc->env, &fresh, &dbc->diag) != 0)
        return nullptr;
    cli_stmt* stmt = static_cast<cli_stmt*>(block);
    stmt->handle = handle;
    if (fresh) {
        CLI_setStmtFreshDefaults(stmt);
        if (CLI_initDiagList(&stmt->diag, nullptr) != 0) return nullptr;
    }
    CLI_setStmtAllocDefaults(stmt, dbc, internal);
    if (CLI_addToStatementList(&dbc->stmt_list, stmt, nullptr) != 0) return nullptr;
    if (dbc->env->no_latching == 0) {
        if (CLI_createLatch(&stmt->stmt_latch, CLI_LATCH_STMT) != 0 ||
            CLI_createLatch(&stmt->spare_latch) != 0)
            return nullptr;
    }
    return stmt;
}

inline void CLI_testFreeStmt(cli_stmt* stmt) {
    if (stmt == nullptr) return;
    // What running a statement gave it: a section with its cursor name, the
    // result and input areas, the statement text.
    if (stmt->dbc != nullptr && stmt->cursor_name != nullptr) CLI_freeCursorSection(stmt, nullptr);
    CLI_releaseOutputData(stmt, 1, nullptr);
    CLI_freeInputSqlda(stmt, nullptr);
    CLI_freeMemory(&stmt->text_buffer, nullptr);
    CLI_freeMemory(&stmt->cursor_name, nullptr);
    if (stmt->dbc != nullptr) CLI_removeFromStatementList(&stmt->dbc->stmt_list, stmt);
    if (stmt->stmt_latch != nullptr) CLI_destroyLatch(&stmt->stmt_latch);
    if (stmt->spare_latch != nullptr) CLI_destroyLatch(&stmt->spare_latch);
    CLI_freeDiagList(&stmt->diag);
    CLI_freeHandle(CLI_HANDLE_STMT, stmt, nullptr, nullptr);
}

inline void CLI_testFreeDbc(cli_dbc* dbc) {
    if (dbc == nullptr) return;
    if (dbc->context != 0) CLI_endContext(&dbc->context);
    cli_latch** latches[] = {&dbc->entry_latch, &dbc->call_latch, &dbc->cancel_latch};
    for (cli_latch** latch : latches)
        if (*latch != nullptr) CLI_destroyLatch(latch);
    CLI_freeStatementList(&dbc->stmt_list, nullptr);
    CLI_freeDiagList(&dbc->diag);
    for (char** buffer : {&dbc->text_buffer, &dbc->escape_buffer, &dbc->internal_sql_buffer})
        CLI_freeMemory(buffer, nullptr);
    CLI_freeConnSqlda(dbc, nullptr);
    CLI_freeHandle(CLI_HANDLE_DBC, dbc, nullptr, nullptr);
}

// The ODBC handle value of a block.
template <typename Block>
inline SQLHANDLE CLI_testOdbc(const Block* block) {
    return CLI_handleToOdbc(block->handle);
}
