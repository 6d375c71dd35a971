// Connection, option and attribute functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/diagnostics.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1, SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication, SQLSMALLINT NameLength3) {
    return CLI_runApi(
        CLI_API_CONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceStringArg("ServerName", reinterpret_cast<const char*>(ServerName), NameLength1);
                CLI_traceLongArg("NameLength1", static_cast<long>(NameLength1));
                CLI_traceStringArg("UserName", reinterpret_cast<const char*>(UserName), NameLength2);
                CLI_traceLongArg("NameLength2", static_cast<long>(NameLength2));
                CLI_traceMaskedStringArg("Authentication", reinterpret_cast<const char*>(Authentication), NameLength3);
                CLI_traceLongArg("NameLength3", static_cast<long>(NameLength3));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
    return CLI_runApi(
        CLI_API_DRIVERCONNECT, hdbc, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hdbc", hdbc);
                CLI_tracePtrArg("hwnd", hwnd);
                CLI_traceStringArg("szConnStrIn", reinterpret_cast<const char*>(szConnStrIn), cbConnStrIn);
                CLI_traceLongArg("cbConnStrIn", static_cast<long>(cbConnStrIn));
                CLI_tracePtrArg("szConnStrOut", szConnStrOut);
                CLI_traceLongArg("cbConnStrOutMax", static_cast<long>(cbConnStrOutMax));
                CLI_tracePtrArg("pcbConnStrOut", pcbConnStrOut);
                CLI_traceULongArg("fDriverCompletion", static_cast<unsigned long>(fDriverCompletion));
            } else {
                CLI_traceOutStringArg("szConnStrOut", reinterpret_cast<const char*>(szConnStrOut), cbConnStrOutMax);
                if (pcbConnStrOut != nullptr) CLI_traceLongArg("pcbConnStrOut", static_cast<long>(*pcbConnStrOut));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
    return CLI_runApi(
        CLI_API_DISCONNECT, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetConnection(SQLHDBC hdbc) {
    return CLI_runApi(
        CLI_API_SETCONNECTION, hdbc, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hdbc", hdbc);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLDataSources(SQLHENV EnvironmentHandle, SQLUSMALLINT Direction, SQLCHAR* ServerName, SQLSMALLINT BufferLength1, SQLSMALLINT* NameLength1, SQLCHAR* Description, SQLSMALLINT BufferLength2, SQLSMALLINT* NameLength2) {
    return CLI_runApi(
        CLI_API_DATASOURCES, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_traceULongArg("Direction", static_cast<unsigned long>(Direction));
                CLI_tracePtrArg("ServerName", ServerName);
                CLI_traceLongArg("BufferLength1", static_cast<long>(BufferLength1));
                CLI_tracePtrArg("NameLength1", NameLength1);
                CLI_tracePtrArg("Description", Description);
                CLI_traceLongArg("BufferLength2", static_cast<long>(BufferLength2));
                CLI_tracePtrArg("NameLength2", NameLength2);
            } else {
                CLI_traceOutStringArg("ServerName", reinterpret_cast<const char*>(ServerName), BufferLength1);
                if (NameLength1 != nullptr) CLI_traceLongArg("NameLength1", static_cast<long>(*NameLength1));
                CLI_traceOutStringArg("Description", reinterpret_cast<const char*>(Description), BufferLength2);
                if (NameLength2 != nullptr) CLI_traceLongArg("NameLength2", static_cast<long>(*NameLength2));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue, SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
    return CLI_runApi(
        CLI_API_GETINFO, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceULongArg("InfoType", static_cast<unsigned long>(InfoType));
                CLI_tracePtrArg("InfoValue", InfoValue);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("StringLength", StringLength);
            } else {
                if (StringLength != nullptr) CLI_traceLongArg("StringLength", static_cast<long>(*StringLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId, SQLUSMALLINT* Supported) {
    return CLI_runApi(
        CLI_API_GETFUNCTIONS, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceULongArg("FunctionId", static_cast<unsigned long>(FunctionId));
                CLI_tracePtrArg("Supported", Supported);
            } else {
                if (Supported != nullptr) CLI_traceLongArg("Supported", static_cast<long>(*Supported));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle, SQLHDBC ConnectionHandle, SQLUSMALLINT CompletionType) {
    const cli_api_desc& desc =
        ConnectionHandle != SQL_NULL_HDBC ? CLI_API_TRANSACT : CLI_API_TRANSACT_ENV;
    SQLHANDLE handle = ConnectionHandle != SQL_NULL_HDBC ? ConnectionHandle : EnvironmentHandle;
    return CLI_runApi(
        desc, handle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceULongArg("CompletionType", static_cast<unsigned long>(CompletionType));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option, SQLULEN Value) {
    return CLI_runApi(
        CLI_API_SETCONNECTOPTION, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceULongArg("Option", static_cast<unsigned long>(Option));
                CLI_traceULongArg("Value", static_cast<unsigned long>(Value));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC ConnectionHandle, SQLUSMALLINT Option, SQLPOINTER Value) {
    return CLI_runApi(
        CLI_API_GETCONNECTOPTION, ConnectionHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("ConnectionHandle", ConnectionHandle);
                CLI_traceULongArg("Option", static_cast<unsigned long>(Option));
                CLI_tracePtrArg("Value", Value);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLULEN Value) {
    return CLI_runApi(
        CLI_API_SETSTMTOPTION, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("Option", static_cast<unsigned long>(Option));
                CLI_traceULongArg("Value", static_cast<unsigned long>(Value));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle, SQLUSMALLINT Option, SQLPOINTER Value) {
    return CLI_runApi(
        CLI_API_GETSTMTOPTION, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("Option", static_cast<unsigned long>(Option));
                CLI_tracePtrArg("Value", Value);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) {
    return CLI_runApi(
        CLI_API_SETENVATTR, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_traceLongArg("Attribute", static_cast<long>(Attribute));
                CLI_tracePtrArg("Value", Value);
                CLI_traceLongArg("StringLength", static_cast<long>(StringLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return CLI_runApi(
        CLI_API_GETENVATTR, EnvironmentHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("EnvironmentHandle", EnvironmentHandle);
                CLI_traceLongArg("Attribute", static_cast<long>(Attribute));
                CLI_tracePtrArg("Value", Value);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("StringLength", StringLength);
            } else {
                if (StringLength != nullptr) CLI_traceLongArg("StringLength", static_cast<long>(*StringLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}
