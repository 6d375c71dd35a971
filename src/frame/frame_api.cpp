// Allocation, release and diagnostics: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/diagnostics.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLAllocEnv(SQLHENV* EnvironmentHandle) {
    return CLI_runApi(
        CLI_API_ALLOCENV, SQL_NULL_HANDLE, static_cast<SQLHANDLE*>(EnvironmentHandle),
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_tracePtrArg("EnvironmentHandle", EnvironmentHandle);
            } else {
                if (EnvironmentHandle != nullptr) CLI_traceHandleArg("EnvironmentHandle", *EnvironmentHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            if (EnvironmentHandle == nullptr) {
                return SQL_ERROR;
            }
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLAllocConnect(SQLHENV EnvironmentHandle, SQLHDBC* ConnectionHandle) {
    return CLI_runApi(
        CLI_API_ALLOCCONNECT, EnvironmentHandle, static_cast<SQLHANDLE*>(ConnectionHandle),
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_tracePtrArg("ConnectionHandle", ConnectionHandle);
            } else {
                if (ConnectionHandle != nullptr) CLI_traceHandleArg("ConnectionHandle", *ConnectionHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            if (ConnectionHandle == nullptr) {
                CLI_recordDriverError(CLI_ERR_ARG_VALUE, call.diag);
                return SQL_ERROR;
            }
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle, SQLHSTMT* StatementHandle) {
    return CLI_runApi(
        CLI_API_ALLOCSTMT, ConnectionHandle, static_cast<SQLHANDLE*>(StatementHandle),
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_tracePtrArg("StatementHandle", StatementHandle);
            } else {
                if (StatementHandle != nullptr) CLI_traceHandleArg("StatementHandle", *StatementHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            if (StatementHandle == nullptr) {
                CLI_recordDriverError(CLI_ERR_ARG_VALUE, call.diag);
                return SQL_ERROR;
            }
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    return CLI_runApi(
        CLI_API_FREESTMT, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("Option", static_cast<unsigned long>(Option));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC ConnectionHandle) {
    return CLI_runApi(
        CLI_API_FREECONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLFreeEnv(SQLHENV EnvironmentHandle) {
    return CLI_runApi(
        CLI_API_FREEENV, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLError(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLHSTMT StatementHandle, SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText, SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
    const cli_api_desc& desc = StatementHandle != SQL_NULL_HSTMT ? CLI_API_ERROR
                               : ConnectionHandle != SQL_NULL_HDBC ? CLI_API_ERROR_DBC
                                                                   : CLI_API_ERROR_ENV;
    SQLHANDLE handle = StatementHandle != SQL_NULL_HSTMT ? StatementHandle
                       : ConnectionHandle != SQL_NULL_HDBC ? ConnectionHandle
                                                           : EnvironmentHandle;
    return CLI_runApi(
        desc, handle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("Sqlstate", Sqlstate);
                CLI_tracePtrArg("NativeError", NativeError);
                CLI_tracePtrArg("MessageText", MessageText);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("TextLength", TextLength);
            } else {
                if (NativeError != nullptr) CLI_traceLongArg("NativeError", static_cast<long>(*NativeError));
                CLI_traceOutStringArg("MessageText", reinterpret_cast<const char*>(MessageText), BufferLength);
                if (TextLength != nullptr) CLI_traceLongArg("TextLength", static_cast<long>(*TextLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetSQLCA(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, struct SQLCA* pSqlca) {
    const cli_api_desc& desc = hstmt != SQL_NULL_HSTMT ? CLI_API_GETSQLCA
                               : hdbc != SQL_NULL_HDBC ? CLI_API_GETSQLCA_DBC
                                                       : CLI_API_GETSQLCA_ENV;
    SQLHANDLE handle = hstmt != SQL_NULL_HSTMT ? hstmt : hdbc != SQL_NULL_HDBC ? hdbc : henv;
    return CLI_runApi(
        desc, handle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("henv", henv);
                CLI_traceHandleArg("hdbc", hdbc);
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_tracePtrArg("pSqlca", pSqlca);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}
