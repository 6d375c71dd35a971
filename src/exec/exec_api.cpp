// Statement functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "exec/cursor_names.h"
#include "exec/more_results.h"
#include "exec/native_sql.h"
#include "exec/param_binding.h"
#include "exec/statement_execute.h"
#include "exec/statement_prepare.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace_api.h"
#include "vyrcli.h"

namespace {

// The last record of SQLExecute and SQLExecDirect: the parameter-array row
// the call ended at.
void traceDeferredParamOptions(int16_t rc, const SQLULEN* pirow) {
    // A row counter exists for the trace when the worker was reached and the statement had one
    // set. A failed call, or one ending with any code other than the two success codes, writes no
    // such record.
    if ((rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && pirow != nullptr)
        CLI_traceDeferredParamOptions(pirow);
}

}  // namespace

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                             SQLINTEGER TextLength) {
    // The first lambda writes the trace, with is_exit 0 on entry and nonzero on return, and the
    // second does the work. Both capture the arguments by reference, so they hold good just while
    // this function is still running and must not be kept beyond the call.
    return CLI_runApi(
        CLI_API_PREPARE, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // The statement text goes into the entry record; the exit record needs nothing but the
            // return code, since this function gives no output through its arguments.
            if (!is_exit) CLI_traceEnterSQLPrepare(StatementHandle, StatementText, TextLength);
            else CLI_traceLeaveSQLPrepare(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The text and its length are handed on as the application gave them, so SQL_NTS or a
            // null pointer is left for the worker to deal with. The SQLCA and the diagnostic list
            // come from the frame's call block.
            return CLI_prepareApiWorker(call.stmt, StatementText, TextLength, call.reentry,
                                        call.sqlca, call.diag);
        });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
    // Shared by the two lambdas: the worker lambda fills it and the exit trace reads it. It must
    // start as null, because the exit trace can be reached without the worker having run, for
    // instance after a refused handle.
    const SQLULEN* pirow = nullptr;
    return CLI_runApi(
        CLI_API_EXECUTE, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) {
                CLI_traceEnterSQLExecute(StatementHandle);
                return;
            }
            // The exit record goes first and the row record after it, which keeps the row record
            // the last one of the call.
            CLI_traceLeaveSQLExecute(rc);
            traceDeferredParamOptions(rc, pirow);
        },
        [&](cli_api_call& call) -> int16_t {
            // Taken before the worker runs, because the trace lambda has no access to the call
            // block. What is kept is the pointer and not the row number, so the trace is given the
            // cell as it stands after execution.
            pirow = call.stmt->pirow;
            return CLI_executeApiWorker(call.stmt, call.reentry, call.sqlca, call.diag);
        });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText,
                                SQLINTEGER TextLength) {
    // Same hand-over as in SQLExecute: null until the worker lambda has run, then the statement's
    // row counter for the exit trace.
    const SQLULEN* pirow = nullptr;
    return CLI_runApi(
        CLI_API_EXECDIRECT, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) {
                CLI_traceEnterSQLExecDirect(StatementHandle, StatementText, TextLength);
                return;
            }
            CLI_traceLeaveSQLExecDirect(rc);
            traceDeferredParamOptions(rc, pirow);
        },
        [&](cli_api_call& call) -> int16_t {
            // Must stay in front of the worker call, whose result is returned directly; there is
            // no later point in this lambda at which the pointer could be picked up.
            pirow = call.stmt->pirow;
            return CLI_execDirectApiWorker(call.stmt, StatementText, TextLength, call.reentry,
                                           call.sqlca, call.diag);
        });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
                               SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    // This function works on a connection, so the frame gets the connection handle and the worker
    // takes call.dbc. There is no statement to take from the call block here.
    return CLI_runApi(
        CLI_API_NATIVESQL, hdbc, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // On entry the output buffer and length cell are traced as arguments. On exit they are
            // passed again with the return code, because by then the worker may have filled them.
            if (!is_exit)
                CLI_traceEnterSQLNativeSql(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax,
                                           pcbSqlStr);
            else CLI_traceLeaveSQLNativeSql(rc, szSqlStr, cbSqlStrMax, pcbSqlStr);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_nativeSqlWorker(call.dbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax,
                                       pcbSqlStr);
        });
}

SQLRETURN SQL_API SQLSetParam(SQLHSTMT StatementHandle, SQLUSMALLINT ParameterNumber,
                              SQLSMALLINT ValueType, SQLSMALLINT ParameterType,
                              SQLULEN LengthPrecision, SQLSMALLINT ParameterScale,
                              SQLPOINTER ParameterValue, SQLLEN* StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_SETPARAM, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLSetParam(StatementHandle, ParameterNumber, ValueType,
                                          ParameterType, LengthPrecision, ParameterScale,
                                          ParameterValue, StrLen_or_Ind);
            else CLI_traceLeaveSQLSetParam(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The older binding call is carried out by the worker of SQLBindParameter. It has no
            // argument for the direction or for the buffer length, so the direction is fixed as
            // SQL_PARAM_INPUT and -1 stands where SQLBindParameter passes cbValueMax.
            return CLI_bindParameterWorker(call.stmt, static_cast<int16_t>(ParameterNumber),
                                           SQL_PARAM_INPUT, ValueType, ParameterType,
                                           LengthPrecision, ParameterScale, ParameterValue, -1,
                                           StrLen_or_Ind, 0, call.diag);
        });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                   SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                   SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                   SQLLEN* pcbValue) {
    return CLI_runApi(
        CLI_API_BINDPARAMETER, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLBindParameter(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef,
                                               ibScale, rgbValue, cbValueMax, pcbValue);
            else CLI_traceLeaveSQLBindParameter(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The direction is checked here because the shared worker is also called with a fixed
            // direction by SQLSetParam. Any other value, such as SQL_RESULT_COL, is refused before
            // the worker sees it, so this call then binds nothing.
            if (fParamType != SQL_PARAM_INPUT && fParamType != SQL_PARAM_INPUT_OUTPUT &&
                fParamType != SQL_PARAM_OUTPUT) {
                // The error goes into the call's diagnostic list before SQL_ERROR is returned, so
                // that the application can find the reason for it.
                CLI_recordDriverError(CLI_ERR_PARAM_TYPE, call.diag);
                return SQL_ERROR;
            }
            return CLI_bindParameterWorker(call.stmt, static_cast<int16_t>(ipar), fParamType,
                                           fCType, fSqlType, cbColDef, ibScale, rgbValue,
                                           cbValueMax, pcbValue, 0, call.diag);
        });
}

SQLRETURN SQL_API SQLBindFileToParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fSqlType,
                                     SQLCHAR* FileName, SQLSMALLINT* FileNameLength,
                                     SQLUINTEGER* FileOptions, SQLSMALLINT MaxFileNameLength,
                                     SQLLEN* IndicatorValue) {
    return CLI_runApi(
        CLI_API_BINDFILETOPARAM, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLBindFileToParam(hstmt, ipar, fSqlType, FileName, FileNameLength,
                                                 FileOptions, MaxFileNameLength, IndicatorValue);
            else CLI_traceLeaveSQLBindFileToParam(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The worker takes the indicator before the maximum name length, the reverse of the
            // order in this function's own parameter list. Keep that in mind when arguments are
            // added or moved.
            return CLI_bindFileToParamWorker(call.stmt, static_cast<int16_t>(ipar), fSqlType,
                                             FileName, FileNameLength, FileOptions, IndicatorValue,
                                             MaxFileNameLength, call.diag);
        });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                   SQLULEN* pcbParamDef, SQLSMALLINT* pibScale,
                                   SQLSMALLINT* pfNullable) {
    // With no worker behind it, this function does not write the application's output cells
    // itself. The exit trace is still given their addresses together with the return code, as for
    // a function that fills them.
    return CLI_runApi(
        CLI_API_DESCRIBEPARAM, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLDescribeParam(hstmt, ipar, pfSqlType, pcbParamDef, pibScale,
                                               pfNullable);
            else CLI_traceLeaveSQLDescribeParam(rc, pfSqlType, pcbParamDef, pibScale, pfNullable);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
    // The marker count is not delivered through pcpar here; the caller gets the error of
    // CLI_notYetAvailable instead.
    return CLI_runApi(
        CLI_API_NUMPARAMS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLNumParams(hstmt, pcpar);
            else CLI_traceLeaveSQLNumParams(rc, pcpar);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
    // crow and pirow reach the entry trace and nothing else, so this call changes neither the row
    // count nor the row counter that execution reads from the statement.
    return CLI_runApi(
        CLI_API_PARAMOPTIONS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLParamOptions(hstmt, crow, pirow);
            else CLI_traceLeaveSQLParamOptions(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER* Value) {
    // As this call cannot hand out a parameter, execution does not stop to wait for one:
    // checkDataAtExec in input_descriptors.cpp refuses a data-at-execution parameter beforehand.
    return CLI_runApi(
        CLI_API_PARAMDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLParamData(StatementHandle, Value);
            else CLI_traceLeaveSQLParamData(rc, Value);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind) {
    return CLI_runApi(
        CLI_API_PUTDATA, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // The parameter's C type is the worker's to find; the piece is
            // written as bytes.
            if (!is_exit)
                CLI_traceEnterSQLPutData(StatementHandle, Data, StrLen_or_Ind, SQL_C_BINARY);
            else CLI_traceLeaveSQLPutData(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName,
                                   SQLSMALLINT NameLength) {
    // The name is passed with its length untouched, so the worker has to handle both a counted and
    // a null-terminated name.
    return CLI_runApi(
        CLI_API_SETCURSORNAME, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLSetCursorName(StatementHandle, CursorName, NameLength);
            else CLI_traceLeaveSQLSetCursorName(rc);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_setCursorNameWorker(call.stmt, CursorName, NameLength, call.diag);
        });
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName,
                                   SQLSMALLINT BufferLength, SQLSMALLINT* NameLength) {
    return CLI_runApi(
        CLI_API_GETCURSORNAME, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // The name buffer is an output: the exit trace gets it with its size, the length cell
            // and the return code, and so has what it needs to judge whether there is a name to
            // show.
            if (!is_exit)
                CLI_traceEnterSQLGetCursorName(StatementHandle, CursorName, BufferLength,
                                               NameLength);
            else CLI_traceLeaveSQLGetCursorName(rc, CursorName, BufferLength, NameLength);
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_getCursorNameWorker(call.stmt, CursorName, BufferLength, NameLength,
                                           call.diag);
        });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
    return CLI_runApi(
        CLI_API_CANCEL, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLCancel(StatementHandle);
            else CLI_traceLeaveSQLCancel(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    // The worker receives just the statement, without the call's SQLCA or diagnostic list, unlike
    // the prepare and execute workers.
    return CLI_runApi(
        CLI_API_MORERESULTS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit) CLI_traceEnterSQLMoreResults(hstmt);
            else CLI_traceLeaveSQLMoreResults(rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_moreResultsWorker(call.stmt); });
}
