// Connection, option and attribute functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include <cstdio>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "connect/connect_options.h"
#include "connect/connect_worker.h"
#include "connect/data_sources.h"
#include "connect/disconnect.h"
#include "connect/driver_connect.h"
#include "connect/env_attributes.h"
#include "connect/get_functions.h"
#include "connect/get_info.h"
#include "connect/stmt_options.h"
#include "connect/transact.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace_api.h"
#include "vyrcli.h"

namespace {

// A handle counts as live when it converts to a slot and that slot's lookup returns 0 with a
// block. The && stops at the first failure, so a slot number that was not filled in is not looked
// up.
bool isLiveEnvironment(SQLHENV handle) {
    uint32_t slot = 0;
    void* block = nullptr;
    return CLI_handleFromOdbc(handle, &slot) &&
           CLI_lookupSlotHandle(CLI_HANDLE_ENV, slot, &block, nullptr, 1) == 0 && block != nullptr;
}

// The configuration write needs no environment. Its failure goes to the
// diagnostics kept for SQLError without a handle.
SQLRETURN writeIniWithoutEnvironment(SQLHENV handle, SQLPOINTER value, SQLINTEGER length) {
    // This path bypasses CLI_runApi, so it writes the entry and leave trace records itself. The
    // length is only traced; the write below gets the value without it.
    CLI_traceEnterSQLSetEnvAttr(handle, SQL_ATTR_WRITE_INI, value, length);
    // Cleared before the write, so that a failure saved below is not mixed with errors left by an
    // earlier call.
    CLI_resetEnvlessErrors();
    // With no handle there is no diagnostic list to borrow, so one on the stack, zeroed first,
    // collects what the write reports.
    cli_diag_list local = {};
    std::snprintf(local.api_name, sizeof local.api_name, "%s", CLI_API_SETENVATTR.name);
    CLI_initDiagList(&local, nullptr);
    const int16_t rc = CLI_writeIniAttribute(static_cast<const char*>(value), &local);
    // Saving must come before the free below, because the list ends with this call. A successful
    // write saves nothing.
    if (rc != SQL_SUCCESS) CLI_saveEnvlessError(&local);
    CLI_freeDiagList(&local);
    CLI_traceLeaveSQLSetEnvAttr(rc);
    return rc;
}

}  // namespace

// The frame receives two callbacks: one for the trace, called with is_exit 0 on entry and nonzero
// on exit, and one that runs the worker. The rc argument has a use only at exit. Both capture this
// function's parameters by reference, so they must not be kept beyond the call. The other entry
// points below follow the same pattern.
SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                             SQLSMALLINT NameLength3) {
    return CLI_runApi(
        CLI_API_CONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLConnect(ConnectionHandle, ServerName, NameLength1, UserName,
                                         NameLength2, Authentication, NameLength3);
            else CLI_traceLeaveSQLConnect(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The worker gets the handle through the call block, not as an argument of its own;
            // the name, user and authentication go on with their lengths unchanged.
            return CLI_connectApiWorker(&call, ServerName, NameLength1, UserName, NameLength2,
                                        Authentication, NameLength3);
        });
}

// Unlike SQLConnect, this entry point shares a value set between its two callbacks: the worker
// fills it from the connection string and the exit trace reports from it.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
                                   SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                   SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                                   SQLUSMALLINT fDriverCompletion) {
    // Declared outside both lambdas so that it outlives the worker and is still there for the exit
    // trace. Its destructor wipes the password and frees the values once the frame has returned.
    cli_connect_values values;
    return CLI_runApi(
        CLI_API_DRIVERCONNECT, hdbc, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) {
                CLI_traceEnterSQLDriverConnect(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut,
                                               cbConnStrOutMax, pcbConnStrOut, fDriverCompletion);
                // Returning here keeps the keyword arrays out of the entry trace, when no value
                // has been parsed yet.
                return;
            }
            // Both arrays start uninitialised. Only the count returned below tells how many
            // entries may be read, so it travels with them to the trace.
            const char* keywords[CLI_KW_COUNT];
            const char* texts[CLI_KW_COUNT];
            const int given =
                CLI_driverConnectTraceKeywords(&values, keywords, texts, CLI_KW_COUNT);
            CLI_traceLeaveSQLDriverConnect(rc, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                                           keywords, texts, given);
        },
        [&](cli_api_call& call) -> int16_t {
            // Besides the caller's buffers the worker gets the address of the shared value set,
            // which is how its result reaches the trace lambda.
            return CLI_driverConnectApiWorker(&call, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut,
                                              cbConnStrOutMax, pcbConnStrOut, fDriverCompletion,
                                              &values);
        });
}

// The handle is the only argument, so the worker needs nothing but the call block.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
    return CLI_runApi(
        CLI_API_DISCONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLDisconnect(ConnectionHandle);
            else CLI_traceLeaveSQLDisconnect(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_disconnectApiWorker(&call); });
}

// As with SQLDisconnect, the connection travels in the call block alone.
SQLRETURN SQL_API SQLSetConnection(SQLHDBC hdbc) {
    return CLI_runApi(
        CLI_API_SETCONNECTION, hdbc, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLSetConnection(hdbc);
            else CLI_traceLeaveSQLSetConnection(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_setConnectionApiWorker(&call); });
}

// This runs on an environment handle, since data sources are listed before a connection exists.
// The output buffers are traced twice: on entry as the caller's pointers, on exit together with
// rc, when the worker has had its chance to fill them.
SQLRETURN SQL_API SQLDataSources(SQLHENV EnvironmentHandle, SQLUSMALLINT Direction,
                                 SQLCHAR* ServerName, SQLSMALLINT BufferLength1,
                                 SQLSMALLINT* NameLength1, SQLCHAR* Description,
                                 SQLSMALLINT BufferLength2, SQLSMALLINT* NameLength2) {
    return CLI_runApi(
        CLI_API_DATASOURCES, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLDataSources(EnvironmentHandle, Direction, ServerName,
                                             BufferLength1, NameLength1, Description, BufferLength2,
                                             NameLength2);
            else
                CLI_traceLeaveSQLDataSources(rc, ServerName, BufferLength1, NameLength1,
                                             Description, BufferLength2, NameLength2);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_dataSourcesApiWorker(&call, Direction, ServerName, BufferLength1,
                                            NameLength1, Description, BufferLength2, NameLength2);
        });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
    // Tells the exit trace how to read InfoValue, which may hold a text or a number depending on
    // InfoType. The worker can change it through the pointer; if the worker does not run or sets
    // nothing, the string kind stands.
    uint8_t kind = CLI_TRACE_VALUE_STRING;
    return CLI_runApi(
        CLI_API_GETINFO, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLGetInfo(ConnectionHandle, InfoType, InfoValue, BufferLength,
                                         StringLength);
            else CLI_traceLeaveSQLGetInfo(rc, InfoValue, BufferLength, StringLength, kind);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getInfoApiWorker(&call, InfoType, InfoValue, BufferLength, StringLength,
                                        &kind);
        });
}

// The exit trace needs FunctionId as well as the result, because in ODBC Supported can be a single
// value or, for SQL_API_ALL_FUNCTIONS, an array.
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT* Supported) {
    return CLI_runApi(
        CLI_API_GETFUNCTIONS, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLGetFunctions(ConnectionHandle, FunctionId, Supported);
            else CLI_traceLeaveSQLGetFunctions(rc, FunctionId, Supported);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getFunctionsApiWorker(&call, FunctionId, Supported);
        });
}

// One entry point serves two scopes: with a connection handle the call concerns that connection,
// without one the environment. If both handles are given, the connection wins and the environment
// handle is only traced. If both are null, the frame gets a null environment handle to validate.
SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle,
                              SQLUSMALLINT CompletionType) {
    // The descriptor and the handle below are chosen by the same test and must stay in step, or
    // the frame would validate a handle as the wrong type.
    const cli_api_desc& desc =
        ConnectionHandle != SQL_NULL_HDBC ? CLI_API_TRANSACT : CLI_API_TRANSACT_ENV;
    SQLHANDLE handle = ConnectionHandle != SQL_NULL_HDBC ? ConnectionHandle : EnvironmentHandle;
    return CLI_runApi(
        desc, handle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLTransact(EnvironmentHandle, ConnectionHandle, CompletionType);
            else CLI_traceLeaveSQLTransact(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // Only the completion type is passed on. The worker has to learn the scope from the
            // call block, which the frame set up from the chosen descriptor and handle.
            return CLI_transactApiWorker(&call, CompletionType);
        });
}

// In ODBC, Value carries either a number or a pointer cast to an integer, depending on Option. It
// is passed through uninterpreted, so telling the two apart is left to the worker.
SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option,
                                      SQLULEN Value) {
    return CLI_runApi(
        CLI_API_SETCONNECTOPTION, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLSetConnectOption(ConnectionHandle, Option, Value);
            else CLI_traceLeaveSQLSetConnectOption(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_setConnectOptionApiWorker(&call, Option, Value);
        });
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option,
                                      SQLPOINTER Value) {
    // Options are traced as 32-bit numbers unless the worker reports another kind. The variable
    // sits outside the lambdas because one writes it and the other reads it afterwards.
    uint8_t kind = CLI_TRACE_VALUE_INT32;
    return CLI_runApi(
        CLI_API_GETCONNECTOPTION, ConnectionHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLGetConnectOption(ConnectionHandle, Option, Value);
            else CLI_traceLeaveSQLGetConnectOption(rc, Value, kind);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getConnectOptionApiWorker(&call, Option, Value, &kind);
        });
}

// The statement counterpart of SQLSetConnectOption; the frame validates a statement handle here.
SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLULEN Value) {
    return CLI_runApi(
        CLI_API_SETSTMTOPTION, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLSetStmtOption(StatementHandle, Option, Value);
            else CLI_traceLeaveSQLSetStmtOption(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_setStmtOptionApiWorker(&call, Option, Value);
        });
}

SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option,
                                   SQLPOINTER Value) {
    // Plays the same part as in SQLGetConnectOption: the worker states the kind of the value and
    // the exit trace relies on it.
    uint8_t kind = CLI_TRACE_VALUE_INT32;
    return CLI_runApi(
        CLI_API_GETSTMTOPTION, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLGetStmtOption(StatementHandle, Option, Value);
            else CLI_traceLeaveSQLGetStmtOption(rc, Value, kind);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getStmtOptionApiWorker(&call, Option, Value, &kind);
        });
}

// Two routes lead from here. Writing the configuration file works without an environment, so that
// attribute with a handle that is not live skips the frame, which would refuse the handle. Any
// other call, and the same attribute on a live environment, takes the usual path.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER StringLength) {
    // The attribute is compared first, so the extra handle lookup is paid for only by this one
    // attribute.
    if (Attribute == SQL_ATTR_WRITE_INI && !isLiveEnvironment(EnvironmentHandle))
        return writeIniWithoutEnvironment(EnvironmentHandle, Value, StringLength);
    return CLI_runApi(
        CLI_API_SETENVATTR, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLSetEnvAttr(EnvironmentHandle, Attribute, Value, StringLength);
            else CLI_traceLeaveSQLSetEnvAttr(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // StringLength stops at the trace; the worker receives just the attribute and its
            // value.
            return CLI_setEnvAttrApiWorker(&call, Attribute, Value);
        });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    // Environment attributes may be numbers or texts. The 32-bit kind is the starting assumption,
    // which the worker can replace before the exit trace reads the value.
    uint8_t kind = CLI_TRACE_VALUE_INT32;
    return CLI_runApi(
        CLI_API_GETENVATTR, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLGetEnvAttr(EnvironmentHandle, Attribute, Value, BufferLength,
                                            StringLength);
            else CLI_traceLeaveSQLGetEnvAttr(rc, Value, BufferLength, StringLength, kind);
        },
        [&](cli_api_call& call) -> int16_t {
            // BufferLength and StringLength matter for text results; the worker gets both along
            // with the kind it has to report.
            return CLI_getEnvAttrApiWorker(&call, Attribute, Value, BufferLength, StringLength,
                                           &kind);
        });
}
