// Result-set functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/diagnostics.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
    return CLI_runApi(
        CLI_API_NUMRESULTCOLS, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("ColumnCount", ColumnCount);
            } else {
                if (ColumnCount != nullptr) CLI_traceLongArg("ColumnCount", static_cast<long>(*ColumnCount));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName, SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType, SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
    return CLI_runApi(
        CLI_API_DESCRIBECOL, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("ColumnNumber", static_cast<unsigned long>(ColumnNumber));
                CLI_tracePtrArg("ColumnName", ColumnName);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("NameLength", NameLength);
                CLI_tracePtrArg("DataType", DataType);
                CLI_tracePtrArg("ColumnSize", ColumnSize);
                CLI_tracePtrArg("DecimalDigits", DecimalDigits);
                CLI_tracePtrArg("Nullable", Nullable);
            } else {
                CLI_traceOutStringArg("ColumnName", reinterpret_cast<const char*>(ColumnName), BufferLength);
                if (NameLength != nullptr) CLI_traceLongArg("NameLength", static_cast<long>(*NameLength));
                if (DataType != nullptr) CLI_traceLongArg("DataType", static_cast<long>(*DataType));
                if (ColumnSize != nullptr) CLI_traceLongArg("ColumnSize", static_cast<long>(*ColumnSize));
                if (DecimalDigits != nullptr) CLI_traceLongArg("DecimalDigits", static_cast<long>(*DecimalDigits));
                if (Nullable != nullptr) CLI_traceLongArg("Nullable", static_cast<long>(*Nullable));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
    return CLI_runApi(
        CLI_API_COLATTRIBUTES, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("icol", static_cast<unsigned long>(icol));
                CLI_traceULongArg("fDescType", static_cast<unsigned long>(fDescType));
                CLI_tracePtrArg("rgbDesc", rgbDesc);
                CLI_traceLongArg("cbDescMax", static_cast<long>(cbDescMax));
                CLI_tracePtrArg("pcbDesc", pcbDesc);
                CLI_tracePtrArg("pfDesc", pfDesc);
            } else {
                if (pcbDesc != nullptr) CLI_traceLongArg("pcbDesc", static_cast<long>(*pcbDesc));
                if (pfDesc != nullptr) CLI_traceLongArg("pfDesc", static_cast<long>(*pfDesc));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColName, SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLSMALLINT fNullable) {
    return CLI_runApi(
        CLI_API_SETCOLATTRIBUTES, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("icol", static_cast<unsigned long>(icol));
                CLI_traceStringArg("szColName", reinterpret_cast<const char*>(szColName), cbColName);
                CLI_traceLongArg("cbColName", static_cast<long>(cbColName));
                CLI_traceLongArg("fSqlType", static_cast<long>(fSqlType));
                CLI_traceULongArg("cbColDef", static_cast<unsigned long>(cbColDef));
                CLI_traceLongArg("ibScale", static_cast<long>(ibScale));
                CLI_traceLongArg("fNullable", static_cast<long>(fNullable));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_BINDCOL, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("ColumnNumber", static_cast<unsigned long>(ColumnNumber));
                CLI_traceLongArg("TargetType", static_cast<long>(TargetType));
                CLI_tracePtrArg("TargetValue", TargetValue);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("StrLen_or_Ind", StrLen_or_Ind);
            } else {
                if (StrLen_or_Ind != nullptr) CLI_traceLongArg("StrLen_or_Ind", static_cast<long>(*StrLen_or_Ind));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLBindFileToCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* FileName, SQLSMALLINT* FileNameLength, SQLUINTEGER* FileOptions, SQLSMALLINT MaxFileNameLength, SQLLEN* StringLength, SQLLEN* IndicatorValue) {
    return CLI_runApi(
        CLI_API_BINDFILETOCOL, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("icol", static_cast<unsigned long>(icol));
                CLI_tracePtrArg("FileName", FileName);
                CLI_tracePtrArg("FileNameLength", FileNameLength);
                CLI_tracePtrArg("FileOptions", FileOptions);
                CLI_traceLongArg("MaxFileNameLength", static_cast<long>(MaxFileNameLength));
                CLI_tracePtrArg("StringLength", StringLength);
                CLI_tracePtrArg("IndicatorValue", IndicatorValue);
            } else {
                if (FileNameLength != nullptr) CLI_traceLongArg("FileNameLength", static_cast<long>(*FileNameLength));
                if (FileOptions != nullptr) CLI_traceLongArg("FileOptions", static_cast<long>(*FileOptions));
                if (StringLength != nullptr) CLI_traceLongArg("StringLength", static_cast<long>(*StringLength));
                if (IndicatorValue != nullptr) CLI_traceLongArg("IndicatorValue", static_cast<long>(*IndicatorValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
    return CLI_runApi(
        CLI_API_FETCH, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus) {
    return CLI_runApi(
        CLI_API_EXTENDEDFETCH, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("fFetchType", static_cast<unsigned long>(fFetchType));
                CLI_traceLongArg("irow", static_cast<long>(irow));
                CLI_tracePtrArg("pcrow", pcrow);
                CLI_tracePtrArg("rgfRowStatus", rgfRowStatus);
            } else {
                if (pcrow != nullptr) CLI_traceLongArg("pcrow", static_cast<long>(*pcrow));
                if (rgfRowStatus != nullptr) CLI_traceLongArg("rgfRowStatus", static_cast<long>(*rgfRowStatus));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_GETDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("ColumnNumber", static_cast<unsigned long>(ColumnNumber));
                CLI_traceLongArg("TargetType", static_cast<long>(TargetType));
                CLI_tracePtrArg("TargetValue", TargetValue);
                CLI_traceLongArg("BufferLength", static_cast<long>(BufferLength));
                CLI_tracePtrArg("StrLen_or_Ind", StrLen_or_Ind);
            } else {
                if (StrLen_or_Ind != nullptr) CLI_traceLongArg("StrLen_or_Ind", static_cast<long>(*StrLen_or_Ind));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
    return CLI_runApi(
        CLI_API_ROWCOUNT, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_tracePtrArg("RowCount", RowCount);
            } else {
                if (RowCount != nullptr) CLI_traceLongArg("RowCount", static_cast<long>(*RowCount));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetLength(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator, SQLLEN* pcbValue, SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETLENGTH, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceLongArg("fCType", static_cast<long>(fCType));
                CLI_traceLongArg("iLocator", static_cast<long>(iLocator));
                CLI_tracePtrArg("pcbValue", pcbValue);
                CLI_tracePtrArg("piIndicatorValue", piIndicatorValue);
            } else {
                if (pcbValue != nullptr) CLI_traceLongArg("pcbValue", static_cast<long>(*pcbValue));
                if (piIndicatorValue != nullptr) CLI_traceLongArg("piIndicatorValue", static_cast<long>(*piIndicatorValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetPosition(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator, SQLINTEGER iPatternLocator, SQLCHAR* pszPatternLiteral, SQLINTEGER cbPatternLiteral, SQLINTEGER iStartSearchAt, SQLINTEGER* piLocatedAt, SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETPOSITION, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceLongArg("fCType", static_cast<long>(fCType));
                CLI_traceLongArg("iLocator", static_cast<long>(iLocator));
                CLI_traceLongArg("iPatternLocator", static_cast<long>(iPatternLocator));
                CLI_traceStringArg("pszPatternLiteral", reinterpret_cast<const char*>(pszPatternLiteral), cbPatternLiteral);
                CLI_traceLongArg("cbPatternLiteral", static_cast<long>(cbPatternLiteral));
                CLI_traceLongArg("iStartSearchAt", static_cast<long>(iStartSearchAt));
                CLI_tracePtrArg("piLocatedAt", piLocatedAt);
                CLI_tracePtrArg("piIndicatorValue", piIndicatorValue);
            } else {
                if (piLocatedAt != nullptr) CLI_traceLongArg("piLocatedAt", static_cast<long>(*piLocatedAt));
                if (piIndicatorValue != nullptr) CLI_traceLongArg("piIndicatorValue", static_cast<long>(*piIndicatorValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetSubString(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator, SQLUINTEGER iFrom, SQLUINTEGER iLength, SQLSMALLINT fCTypeTarget, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue, SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETSUBSTRING, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceLongArg("fCType", static_cast<long>(fCType));
                CLI_traceLongArg("iLocator", static_cast<long>(iLocator));
                CLI_traceULongArg("iFrom", static_cast<unsigned long>(iFrom));
                CLI_traceULongArg("iLength", static_cast<unsigned long>(iLength));
                CLI_traceLongArg("fCTypeTarget", static_cast<long>(fCTypeTarget));
                CLI_tracePtrArg("rgbValue", rgbValue);
                CLI_traceLongArg("cbValueMax", static_cast<long>(cbValueMax));
                CLI_tracePtrArg("pcbValue", pcbValue);
                CLI_tracePtrArg("piIndicatorValue", piIndicatorValue);
            } else {
                if (pcbValue != nullptr) CLI_traceLongArg("pcbValue", static_cast<long>(*pcbValue));
                if (piIndicatorValue != nullptr) CLI_traceLongArg("piIndicatorValue", static_cast<long>(*piIndicatorValue));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
    return CLI_runApi(
        CLI_API_GETTYPEINFO, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceLongArg("DataType", static_cast<long>(DataType));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset, SQLUSMALLINT crowRowset) {
    return CLI_runApi(
        CLI_API_SETSCROLLOPTIONS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceULongArg("fConcurrency", static_cast<unsigned long>(fConcurrency));
                CLI_traceLongArg("crowKeyset", static_cast<long>(crowKeyset));
                CLI_traceULongArg("crowRowset", static_cast<unsigned long>(crowRowset));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}
