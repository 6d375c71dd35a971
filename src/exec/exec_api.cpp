// Statement functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/diagnostics.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
    return CLI_runApi(
        CLI_API_PREPARE, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("StatementText", reinterpret_cast<const char*>(StatementText), TextLength);
                CLI_traceLongArg("TextLength", static_cast<long>(TextLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
    return CLI_runApi(
        CLI_API_EXECUTE, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
    return CLI_runApi(
        CLI_API_EXECDIRECT, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("StatementText", reinterpret_cast<const char*>(StatementText), TextLength);
                CLI_traceLongArg("TextLength", static_cast<long>(TextLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    return CLI_runApi(
        CLI_API_NATIVESQL, hdbc, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hdbc", hdbc);
                CLI_traceStringArg("szSqlStrIn", reinterpret_cast<const char*>(szSqlStrIn), cbSqlStrIn);
                CLI_traceLongArg("cbSqlStrIn", static_cast<long>(cbSqlStrIn));
                CLI_tracePtrArg("szSqlStr", szSqlStr);
                CLI_traceLongArg("cbSqlStrMax", static_cast<long>(cbSqlStrMax));
                CLI_tracePtrArg("pcbSqlStr", pcbSqlStr);
            } else {
                CLI_traceOutStringArg("szSqlStr", reinterpret_cast<const char*>(szSqlStr), cbSqlStrMax);
                if (pcbSqlStr != nullptr) CLI_traceLongArg("pcbSqlStr", static_cast<long>(*pcbSqlStr));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetParam(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber, SQLSMALLINT ValueType, SQLSMALLINT ParameterType, SQLULEN LengthPrecision, SQLSMALLINT ParameterScale, SQLPOINTER ParameterValue, SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_SETPARAM, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("ParameterNumber", static_cast<unsigned long>(ParameterNumber));
                CLI_traceLongArg("ValueType", static_cast<long>(ValueType));
                CLI_traceLongArg("ParameterType", static_cast<long>(ParameterType));
                CLI_traceULongArg("LengthPrecision", static_cast<unsigned long>(LengthPrecision));
                CLI_traceLongArg("ParameterScale", static_cast<long>(ParameterScale));
                CLI_tracePtrArg("ParameterValue", ParameterValue);
                CLI_tracePtrArg("StrLen_or_Ind", StrLen_or_Ind);
            } else {
                if (StrLen_or_Ind != nullptr) CLI_traceLongArg("StrLen_or_Ind", static_cast<long>(*StrLen_or_Ind));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
    return CLI_runApi(
        CLI_API_BINDPARAMETER, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("ipar", static_cast<unsigned long>(ipar));
                CLI_traceLongArg("fParamType", static_cast<long>(fParamType));
                CLI_traceLongArg("fCType", static_cast<long>(fCType));
                CLI_traceLongArg("fSqlType", static_cast<long>(fSqlType));
                CLI_traceULongArg("cbColDef", static_cast<unsigned long>(cbColDef));
                CLI_traceLongArg("ibScale", static_cast<long>(ibScale));
                CLI_tracePtrArg("rgbValue", rgbValue);
                CLI_traceLongArg("cbValueMax", static_cast<long>(cbValueMax));
                CLI_tracePtrArg("pcbValue", pcbValue);
            } else {
                if (pcbValue != nullptr) CLI_traceLongArg("pcbValue", static_cast<long>(*pcbValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLBindFileToParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fSqlType, SQLCHAR* FileName, SQLSMALLINT* FileNameLength, SQLUINTEGER* FileOptions, SQLSMALLINT MaxFileNameLength, SQLLEN* IndicatorValue) {
    return CLI_runApi(
        CLI_API_BINDFILETOPARAM, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("ipar", static_cast<unsigned long>(ipar));
                CLI_traceLongArg("fSqlType", static_cast<long>(fSqlType));
                CLI_tracePtrArg("FileName", FileName);
                CLI_tracePtrArg("FileNameLength", FileNameLength);
                CLI_tracePtrArg("FileOptions", FileOptions);
                CLI_traceLongArg("MaxFileNameLength", static_cast<long>(MaxFileNameLength));
                CLI_tracePtrArg("IndicatorValue", IndicatorValue);
            } else {
                if (FileNameLength != nullptr) CLI_traceLongArg("FileNameLength", static_cast<long>(*FileNameLength));
                if (FileOptions != nullptr) CLI_traceLongArg("FileOptions", static_cast<long>(*FileOptions));
                if (IndicatorValue != nullptr) CLI_traceLongArg("IndicatorValue", static_cast<long>(*IndicatorValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbParamDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    return CLI_runApi(
        CLI_API_DESCRIBEPARAM, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("ipar", static_cast<unsigned long>(ipar));
                CLI_tracePtrArg("pfSqlType", pfSqlType);
                CLI_tracePtrArg("pcbParamDef", pcbParamDef);
                CLI_tracePtrArg("pibScale", pibScale);
                CLI_tracePtrArg("pfNullable", pfNullable);
            } else {
                if (pfSqlType != nullptr) CLI_traceLongArg("pfSqlType", static_cast<long>(*pfSqlType));
                if (pcbParamDef != nullptr) CLI_traceLongArg("pcbParamDef", static_cast<long>(*pcbParamDef));
                if (pibScale != nullptr) CLI_traceLongArg("pibScale", static_cast<long>(*pibScale));
                if (pfNullable != nullptr) CLI_traceLongArg("pfNullable", static_cast<long>(*pfNullable));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
    return CLI_runApi(
        CLI_API_NUMPARAMS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_tracePtrArg("pcpar", pcpar);
            } else {
                if (pcpar != nullptr) CLI_traceLongArg("pcpar", static_cast<long>(*pcpar));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
    return CLI_runApi(
        CLI_API_PARAMOPTIONS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("crow", static_cast<unsigned long>(crow));
                CLI_tracePtrArg("pirow", pirow);
            } else {
                if (pirow != nullptr) CLI_traceLongArg("pirow", static_cast<long>(*pirow));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER* Value) {
    return CLI_runApi(
        CLI_API_PARAMDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("Value", Value);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_PUTDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("Data", Data);
                CLI_traceLongArg("StrLen_or_Ind", static_cast<long>(StrLen_or_Ind));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength) {
    return CLI_runApi(
        CLI_API_SETCURSORNAME, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("CursorName", reinterpret_cast<const char*>(CursorName), NameLength);
                CLI_traceLongArg("NameLength", static_cast<long>(NameLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength) {
    return CLI_runApi(
        CLI_API_GETCURSORNAME, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("CursorName", CursorName);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("NameLength", NameLength);
            } else {
                CLI_traceOutStringArg("CursorName", reinterpret_cast<const char*>(CursorName), BufferLength);
                if (NameLength != nullptr) CLI_traceLongArg("NameLength", static_cast<long>(*NameLength));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
    return CLI_runApi(
        CLI_API_CANCEL, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    return CLI_runApi(
        CLI_API_MORERESULTS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}
