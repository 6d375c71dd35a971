// Result-set functions: the exported entry points. Each runs through the
// frame; the large-object locator functions, whose workers are not built
// yet, answer with S1000 "not available yet" after the frame has validated
// their handle.

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace_api.h"
#include "results/column_binding.h"
#include "results/column_description.h"
#include "results/fetch.h"
#include "results/fetch_trace.h"
#include "results/get_data.h"
#include "results/row_count.h"
#include "results/rowset_fetch.h"
#include "results/scroll_options.h"
#include "results/set_col_attributes.h"
#include "results/type_info.h"
#include "vyrcli.h"

// Sets the pattern of the entry points below: one lambda traces, the other calls the worker, and
// CLI_runApi decides when each runs. Both capture the arguments by reference, so they are valid
// only while this call is on the stack.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
    return CLI_runApi(
        CLI_API_NUMRESULTCOLS, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // The same lambda serves entry and exit. rc has a meaning only on exit, and only then
            // can the output cell hold the worker's answer, so the leave trace gets the pointer
            // again.
            if (!is_exit) CLI_traceEnterSQLNumResultCols(StatementHandle, ColumnCount);
            else CLI_traceLeaveSQLNumResultCols(rc, ColumnCount);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_numResultColsWorker(&call, ColumnCount); });
}

// Name, length, type, size, digits and nullability all come back through caller pointers in one
// call, which is why the leave trace takes nearly the whole argument list again.
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                 SQLCHAR* ColumnName, SQLSMALLINT BufferLength,
                                 SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits,
                                 SQLSMALLINT* Nullable) {
    return CLI_runApi(
        CLI_API_DESCRIBECOL, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // BufferLength goes to the leave trace beside NameLength because the two can differ:
            // for a cut name NameLength reports the full length, which is more than the buffer
            // holds.
            if (!is_exit)
                CLI_traceEnterSQLDescribeCol(StatementHandle, ColumnNumber, ColumnName,
                                             BufferLength, NameLength, DataType, ColumnSize,
                                             DecimalDigits, Nullable);
            else
                CLI_traceLeaveSQLDescribeCol(rc, ColumnName, BufferLength, NameLength, DataType,
                                             ColumnSize, DecimalDigits, Nullable);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_describeColWorker(&call, ColumnNumber, ColumnName, BufferLength, NameLength,
                                         DataType, ColumnSize, DecimalDigits, Nullable);
        });
}

// One entry point returns two shapes of answer: text goes to rgbDesc with its length in pcbDesc, a
// number goes to pfDesc. fDescType selects which, so a caller must read the cell that belongs to
// the attribute it asked for.
SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                   SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                   SQLLEN* pfDesc) {
    return CLI_runApi(
        CLI_API_COLATTRIBUTES, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // The leave trace cannot tell from the pointers whether rgbDesc was filled as text, so
            // CLI_traceColAttrIsString works it out from fDescType. A new string attribute has to
            // be known there too, or its text is traced as a number.
            if (!is_exit)
                CLI_traceEnterSQLColAttributes(hstmt, icol, fDescType, rgbDesc, cbDescMax, pcbDesc,
                                               pfDesc);
            else
                CLI_traceLeaveSQLColAttributes(rc, rgbDesc, cbDescMax, pcbDesc, pfDesc,
                                               CLI_traceColAttrIsString(fDescType));
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_colAttributesWorker(&call, icol, fDescType, rgbDesc, cbDescMax, pcbDesc,
                                           pfDesc);
        });
}

// Here the application describes a column to the driver instead of asking about it. All arguments
// are inputs, so the leave trace has only the return code to show.
SQLRETURN SQL_API SQLSetColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                      SQLSMALLINT cbColName, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                      SQLSMALLINT ibScale, SQLSMALLINT fNullable) {
    return CLI_runApi(
        CLI_API_SETCOLATTRIBUTES, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLSetColAttributes(hstmt, icol, szColName, cbColName, fSqlType,
                                                  cbColDef, ibScale, fNullable);
            else CLI_traceLeaveSQLSetColAttributes(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_setColAttributesWorker(&call, icol, szColName, cbColName, fSqlType, cbColDef,
                                              ibScale, fNullable);
        });
}

// Binding only records where later fetches deliver: TargetValue and StrLen_or_Ind are written at
// fetch time, not here. Both must therefore stay valid until the column is bound anew or unbound,
// and the leave trace shows no data.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_BINDCOL, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLBindCol(StatementHandle, ColumnNumber, TargetType, TargetValue,
                                         BufferLength, StrLen_or_Ind);
            else CLI_traceLeaveSQLBindCol(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_bindColApiWorker(&call, ColumnNumber, TargetType, TargetValue, BufferLength,
                                        StrLen_or_Ind);
        });
}

// Binds a column to files named by the application instead of to a buffer. As with SQLBindCol the
// addresses are used later: the rowset fetch fills the file reference of each such column from the
// row's element before it fetches that row.
SQLRETURN SQL_API SQLBindFileToCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* FileName,
                                   SQLSMALLINT* FileNameLength, SQLUINTEGER* FileOptions,
                                   SQLSMALLINT MaxFileNameLength, SQLLEN* StringLength,
                                   SQLLEN* IndicatorValue) {
    return CLI_runApi(
        CLI_API_BINDFILETOCOL, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLBindFileToCol(hstmt, icol, FileName, FileNameLength, FileOptions,
                                               MaxFileNameLength, StringLength, IndicatorValue);
            else CLI_traceLeaveSQLBindFileToCol(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // This worker takes a signed column number, and a plain cast would turn 40000 into
            // -25536. Anything above INT16_MAX is passed as 0 instead, so a large number cannot
            // arrive as a negative one. The worker also takes the statement and the diagnostic
            // list separately, not the call.
            return CLI_bindFileToColWorker(
                call.stmt, icol > INT16_MAX ? int16_t{0} : static_cast<int16_t>(icol), FileName,
                FileNameLength, FileOptions, MaxFileNameLength, StringLength, IndicatorValue,
                call.diag);
        });
}

// Has no output arguments of its own, since the row goes to the bound columns. To trace those
// values on exit, the statement is carried from the worker lambda to the trace lambda in a local.
SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
    // Stays null when the worker lambda is not run, for example after a handle the frame refuses,
    // so the exit trace must accept a null statement.
    const cli_stmt* fetched = nullptr;
    return CLI_runApi(
        CLI_API_FETCH, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) {
                CLI_traceEnterSQLFetch(StatementHandle);
                return;
            }
            // The return code is traced ahead of the column values, and rc goes along with the
            // statement so that the column trace can tell whether a row was delivered.
            CLI_traceLeaveSQLFetch(rc);
            CLI_traceFetchedColumns(fetched, rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // Set before the fetch starts, so the exit trace has the statement whatever the fetch
            // returns.
            fetched = call.stmt;
            return CLI_fetchApiWorker(&call);
        });
}

// Fetches up to a rowset of rows in one call. The worker accepts only SQL_FETCH_NEXT and makes no
// use of irow. When one of its checks refuses the call, pcrow and rgfRowStatus keep what the
// caller had in them, and the leave trace is handed those same cells.
SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow,
                                   SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus) {
    return CLI_runApi(
        CLI_API_EXTENDEDFETCH, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLExtendedFetch(hstmt, fFetchType, irow, pcrow, rgfRowStatus);
            else CLI_traceLeaveSQLExtendedFetch(rc, pcrow, rgfRowStatus);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_extendedFetchWorker(&call, fFetchType, irow, pcrow, rgfRowStatus);
        });
}

// Long values are read by repeating this call for the same column. Nothing is kept here between
// the calls, so the reading position has to live on the statement.
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType, SQLPOINTER TargetValue, SQLLEN BufferLength,
                             SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_GETDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // TargetType goes to the leave trace as well, because the bytes at TargetValue can be
            // read only with the C type they were converted to.
            if (!is_exit)
                CLI_traceEnterSQLGetData(StatementHandle, ColumnNumber, TargetType, TargetValue,
                                         BufferLength, StrLen_or_Ind);
            else CLI_traceLeaveSQLGetData(rc, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getDataWorker(&call, ColumnNumber, TargetType, TargetValue, BufferLength,
                                     StrLen_or_Ind);
        });
}

// RowCount may be null: the worker then makes its checks and returns success without storing
// anything. The trace functions receive the same pointer and have to allow for that.
SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCount) {
    return CLI_runApi(
        CLI_API_ROWCOUNT, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLRowCount(StatementHandle, RowCount);
            else CLI_traceLeaveSQLRowCount(rc, RowCount);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_rowCountWorker(&call, RowCount); });
}

// The worker lambda gets only the call, so the locator and the two output cells reach nothing but
// the trace.
SQLRETURN SQL_API SQLGetLength(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                               SQLLEN* pcbValue, SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETLENGTH, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLGetLength(hstmt, fCType, iLocator, pcbValue, piIndicatorValue);
            else CLI_traceLeaveSQLGetLength(rc, pcbValue, piIndicatorValue);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

// The search may be for a literal or for a second locator, and both forms are traced. The worker
// lambda passes none of these arguments on.
SQLRETURN SQL_API SQLGetPosition(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                 SQLINTEGER iPatternLocator, SQLCHAR* pszPatternLiteral,
                                 SQLINTEGER cbPatternLiteral, SQLINTEGER iStartSearchAt,
                                 SQLINTEGER* piLocatedAt, SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETPOSITION, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLGetPosition(hstmt, fCType, iLocator, iPatternLocator,
                                             pszPatternLiteral, cbPatternLiteral, iStartSearchAt,
                                             piLocatedAt, piIndicatorValue);
            else CLI_traceLeaveSQLGetPosition(rc, piLocatedAt, piIndicatorValue);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

// Answers from the same stub as the two functions above and does not go through
// CLI_getSubStringWorker, so a change in that worker has no effect on this entry point.
SQLRETURN SQL_API SQLGetSubString(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                  SQLUINTEGER iFrom, SQLUINTEGER iLength, SQLSMALLINT fCTypeTarget,
                                  SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue,
                                  SQLLEN* piIndicatorValue) {
    return CLI_runApi(
        CLI_API_GETSUBSTRING, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLGetSubString(hstmt, fCType, iLocator, iFrom, iLength, fCTypeTarget,
                                              rgbValue, cbValueMax, pcbValue, piIndicatorValue);
            else
                CLI_traceLeaveSQLGetSubString(rc, fCTypeTarget, rgbValue, cbValueMax, pcbValue,
                                              piIndicatorValue);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

// The type list comes back as a result set on the same statement handle, to be read with the fetch
// functions. That is why there is no output argument and the leave trace shows only the return
// code.
SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
    return CLI_runApi(
        CLI_API_GETTYPEINFO, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLGetTypeInfo(StatementHandle, DataType);
            else CLI_traceLeaveSQLGetTypeInfo(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_getTypeInfoWorker(&call, DataType); });
}

// Takes only inputs, so a refused option shows in the return code and the diagnostics and nowhere
// else.
SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset,
                                      SQLUSMALLINT crowRowset) {
    return CLI_runApi(
        CLI_API_SETSCROLLOPTIONS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLSetScrollOptions(hstmt, fConcurrency, crowKeyset, crowRowset);
            else CLI_traceLeaveSQLSetScrollOptions(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_setScrollOptionsWorker(&call, fConcurrency, crowKeyset, crowRowset);
        });
}
