// Allocation, release and diagnostics: the exported entry points, each run
// through the frame. SQLError and SQLGetSQLCA read the handle's diagnostics,
// so their frame keeps them (CLI_API_KEEP_DIAG).

#include <cstring>

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/handle_blocks.h"
#include "base/handle_tables.h"
#include "base/string_rules.h"
#include "frame/allocation.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/cli_trace_api.h"
#include "frame/config_file.h"
#include "frame/sqlerror.h"
#include "server/handle_release.h"
#include "vyrcli.h"

namespace {

// A worker has kept or freed the call's block: its latch, diagnostics and
// SQLCA are no longer the frame's to touch at exit.
void forgetFreedBlock(cli_api_call& call) {
    // These pointers lead into the block or its latches. Even a kept block has lost its latches,
    // because CLI_dropStmtBlock and CLI_endConnectLatches destroy them whether or not the block
    // stays allocated.
    call.latch = nullptr;
    call.diag = nullptr;
    call.sqlca = nullptr;
}

}  // namespace

// There is no input handle yet, so the frame starts from SQL_NULL_HANDLE. The output pointer goes
// to the worker unchecked here, together with the call's no-latching setting.
SQLRETURN SQL_API SQLAllocEnv(SQLHENV* EnvironmentHandle) {
    return CLI_runApi(
        CLI_API_ALLOCENV, SQL_NULL_HANDLE, static_cast<SQLHANDLE*>(EnvironmentHandle),
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLAllocEnv(EnvironmentHandle);
            else CLI_traceLeaveSQLAllocEnv(rc, EnvironmentHandle);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_allocEnvWorker(EnvironmentHandle, call.env_no_latching);
        });
}

// The worker fills a local block pointer, and the caller gets the ODBC form of the block's handle
// number rather than its address.
SQLRETURN SQL_API SQLAllocConnect(SQLHENV EnvironmentHandle, SQLHDBC* ConnectionHandle) {
    return CLI_runApi(
        CLI_API_ALLOCCONNECT, EnvironmentHandle, static_cast<SQLHANDLE*>(ConnectionHandle),
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLAllocConnect(EnvironmentHandle, ConnectionHandle);
            else CLI_traceLeaveSQLAllocConnect(rc, ConnectionHandle);
        },
        [&](cli_api_call& call) -> int16_t {
            // A null output pointer is refused before the worker runs; otherwise a connection
            // block would be allocated whose handle could not be given back to the application.
            if (ConnectionHandle == nullptr) {
                CLI_recordDriverError(CLI_ERR_ARG_VALUE, call.diag);
                return SQL_ERROR;
            }
            cli_dbc* dbc = nullptr;
            int16_t rc = CLI_allocConnectWorker(call.env, &dbc, call.diag);
            // On another return code dbc may still be null, so it is read after SQL_SUCCESS alone
            // and this body leaves the caller's variable as it was.
            if (rc == SQL_SUCCESS) *ConnectionHandle = CLI_handleToOdbc(dbc->handle);
            return rc;
        });
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT* StatementHandle) {
    return CLI_runApi(
        CLI_API_ALLOCSTMT, ConnectionHandle, static_cast<SQLHANDLE*>(StatementHandle),
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLAllocStmt(ConnectionHandle, StatementHandle);
            else CLI_traceLeaveSQLAllocStmt(rc, StatementHandle);
        },
        [&](cli_api_call& call) -> int16_t {
            // The connection state is tested before the output pointer, so a call with both faults
            // reports CLI_ERR_CONN_NOT_OPEN and not CLI_ERR_ARG_VALUE.
            if (call.dbc->state != CLI_DBC_CONNECTED) {
                CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, call.diag);
                return SQL_ERROR;
            }
            if (StatementHandle == nullptr) {
                CLI_recordDriverError(CLI_ERR_ARG_VALUE, call.diag);
                return SQL_ERROR;
            }
            cli_stmt* stmt = nullptr;
            int16_t rc = CLI_allocStmtWorker(call.dbc, &stmt, 0, call.diag);
            // As in SQLAllocConnect, stmt is dereferenced after SQL_SUCCESS alone.
            if (rc == SQL_SUCCESS) *StatementHandle = CLI_handleToOdbc(stmt->handle);
            return rc;
        });
}

// One entry point serves closing, dropping, unbinding and parameter reset. The option is checked
// first, then the async rule is applied, and the worker runs if both pass; SQL_DROP alone can take
// the block away from the frame.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    return CLI_runApi(
        CLI_API_FREESTMT, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLFreeStmt(StatementHandle, Option);
            else CLI_traceLeaveSQLFreeStmt(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // Options above 3 (the internal ones among them) are refused.
            const int16_t option = Option > SQL_RESET_PARAMS ? -1 : static_cast<int16_t>(Option);
            // The range test is made on the unsigned argument before narrowing, so 4 and 40000
            // both arrive here as -1 and the call ends before a worker sees them.
            if (CLI_validateArgValue(option, CLI_ARG_FREE_OPTION, call.diag) != 0) return SQL_ERROR;
            if (CLI_applyAsyncRule(&call) != 0) return SQL_ERROR;
            // SQL_DROP gets flag 0, the value with which CLI_keepStmtBlock may keep a block for
            // re-use; a nonzero flag rules keeping out.
            const uint8_t free_flag = option == SQL_RESET_PARAMS ? 1 : 0;
            // The last argument says whether the frame holds the statement latch. A drop has to
            // release a held latch before it destroys it, so this must match what the frame really
            // did.
            int16_t rc = CLI_freeStmtLatchedWorker(call.stmt, option, free_flag, call.sqlca,
                                                   call.diag, call.latch != nullptr ? 1 : 0);
            // The test is rc >= 0 because a drop that ends with SQL_SUCCESS_WITH_INFO has also
            // kept or freed the block. After SQL_ERROR the pointers stay, so the frame can still
            // work with the handle's diagnostics.
            if (option == SQL_DROP && rc >= 0) {
                // The block is kept or gone, and its latch with it.
                call.stmt = nullptr;
                forgetFreedBlock(call);
            }
            return rc;
        });
}

// The worker is told whether the frame holds a latch, for the same reason as in SQLFreeStmt: the
// latches end inside the call.
SQLRETURN SQL_API SQLFreeConnect(SQLHDBC ConnectionHandle) {
    return CLI_runApi(
        CLI_API_FREECONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLFreeConnect(ConnectionHandle);
            else CLI_traceLeaveSQLFreeConnect(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            int16_t rc = CLI_freeConnectLatchedWorker(call.dbc, call.sqlca, call.diag,
                                                      call.latch != nullptr ? 1 : 0);
            // CLI_freeConnectBlock answers with SQL_SUCCESS or SQL_ERROR and has no warning
            // result, so success is tested by equality here. On failure the frame keeps its
            // pointers.
            if (rc == SQL_SUCCESS) {
                // The block is kept or gone; its latches are.
                call.dbc = nullptr;
                forgetFreedBlock(call);
            }
            return rc;
        });
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV EnvironmentHandle) {
    return CLI_runApi(
        CLI_API_FREEENV, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLFreeEnv(EnvironmentHandle);
            else CLI_traceLeaveSQLFreeEnv(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            uint8_t freed = 0;
            int16_t rc = CLI_freeEnvWorker(call.env, &freed);
            // The decision rests on the worker's freed flag and not on rc. While it stays 0 the
            // trace files, the cached settings and the call's pointers are left alone.
            if (freed) {
                // The worker has written the timer lines and the exit record;
                // the trace files close and the settings are read afresh by
                // the next SQLAllocEnv.
                call.env = nullptr;
                call.diag = nullptr;
                call.sqlca = nullptr;
                call.entered = 0;
                call.trace_entered = 0;
                CLI_traceCloseAll();
                // Without this the cache would go on serving the old lines, and an edit to
                // vyrcli.ini made between two environments would go unnoticed.
                CLI_iniResetCache();
            }
            return rc;
        });
}

SQLRETURN SQL_API SQLError(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle,
                           SQLHSTMT StatementHandle, SQLCHAR* Sqlstate, SQLINTEGER* NativeError,
                           SQLCHAR* MessageText, SQLSMALLINT BufferLength,
                           SQLSMALLINT* TextLength) {
    // The target is worked out before the frame starts, because the frame needs both its function
    // descriptor and the one handle, out of the three given, whose diagnostics are read.
    const cli_diag_target target =
        CLI_errorTarget(EnvironmentHandle, ConnectionHandle, StatementHandle);
    return CLI_runApi(
        *target.desc, target.handle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLError(EnvironmentHandle, ConnectionHandle, StatementHandle,
                                       Sqlstate, NativeError, MessageText, BufferLength,
                                       TextLength);
            else
                CLI_traceLeaveSQLError(rc, Sqlstate, NativeError, MessageText, BufferLength,
                                       TextLength);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_errorCallWorker(&call, Sqlstate, NativeError, MessageText, BufferLength,
                                       TextLength);
        });
}

SQLRETURN SQL_API SQLGetSQLCA(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, struct SQLCA* pSqlca) {
    const cli_diag_target target = CLI_getSqlcaTarget(henv, hdbc, hstmt);
    return CLI_runApi(
        *target.desc, target.handle, nullptr,
        [](uint8_t, int16_t) {},  // this function writes no CLI trace records
        [&](cli_api_call& call) -> int16_t {
            // The caller's structure receives a copy of the whole SQLCA, so later calls on the
            // handle do not change it. A null pointer skips the copy and the call still returns
            // SQL_SUCCESS.
            if (pSqlca != nullptr) std::memcpy(pSqlca, call.sqlca, sizeof *pSqlca);
            return SQL_SUCCESS;
        });
}
