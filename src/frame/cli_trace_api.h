// The CLI trace records of every API function: one call for the entry record
// (input arguments in the order of the signature) and one for the exit record
// (the output arguments, written for results 0 and 1 only, then the
// return-code name and the time spent in the driver). The frame calls them
// while CLI_traceIsOn(); each also checks it, so calling them with the trace
// off costs one load.
//
// Conventions: handles are written as their numbers, input strings with their
// lengths, output buffers and pointers at entry as addresses, enumerated
// arguments by their names. Output strings are read within their buffers
// only. Passwords (szAuthStr, the PWD of connection strings) are written as
// one "*" per character.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

// Kinds of a value that the worker reports for an output whose type depends on
// the request (SQLGetInfo, the option getters, SQLGetEnvAttr).
enum : uint8_t {
    // The three integer kinds equal the width of the value in bytes, 2, 4 and 8, which leaves 0
    // free to mark text. The kind must match what was really stored, since the output pointer
    // itself is untyped and says nothing about how many bytes behind it are meaningful.
    CLI_TRACE_VALUE_STRING = 0,  // a NUL-terminated text in the buffer
    // An answer such as SQL_ACTIVE_CONNECTIONS fills just two bytes of the caller's buffer.
    // Reporting it as CLI_TRACE_VALUE_INT32 would mix in two bytes that the call did not set.
    CLI_TRACE_VALUE_INT16 = 2,
    CLI_TRACE_VALUE_INT32 = 4,
    CLI_TRACE_VALUE_INT64 = 8,  // SQLLEN / SQLULEN / pointer-sized
};

// ---- Environment and connection functions --------------------------------
void CLI_traceEnterSQLAllocEnv(const SQLHENV* phenv);
// The new handle is read through phenv, so this belongs after the driver has stored it. The entry
// record can give no more than the address of the cell, because its content is not yet set at that
// time.
void CLI_traceLeaveSQLAllocEnv(SQLRETURN rc, const SQLHENV* phenv);
void CLI_traceEnterSQLAllocConnect(SQLHENV henv, const SQLHDBC* phdbc);
// Same pattern as the environment handle: the pointer is passed again at exit because the entry
// call keeps nothing for the exit call to find in this interface.
void CLI_traceLeaveSQLAllocConnect(SQLRETURN rc, const SQLHDBC* phdbc);
void CLI_traceEnterSQLFreeEnv(SQLHENV henv);
// Takes no handle. After a successful free the number no longer names an environment, and the
// entry record has already written it.
void CLI_traceLeaveSQLFreeEnv(SQLRETURN rc);
void CLI_traceEnterSQLFreeConnect(SQLHDBC hdbc);
void CLI_traceLeaveSQLFreeConnect(SQLRETURN rc);
// Each of the three strings is followed by its own length, which may be SQL_NTS for a
// NUL-terminated string. szUID and szAuthStr have the same type, so the compiler accepts them in
// swapped order, and the masking would then fall on the user name instead of the password. With a
// six-character password the record shows six "*".
void CLI_traceEnterSQLConnect(SQLHDBC hdbc, const SQLCHAR* szDSN, SQLSMALLINT cbDSN,
                              const SQLCHAR* szUID, SQLSMALLINT cbUID, const SQLCHAR* szAuthStr,
                              SQLSMALLINT cbAuthStr);
void CLI_traceLeaveSQLConnect(SQLRETURN rc);
// Input and output buffers have the same type here. szConnStrIn is text to be written with its
// password masked, while szConnStrOut is still unset and is recorded as an address, so the two
// must not be exchanged when the call is edited.
void CLI_traceEnterSQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, const SQLCHAR* szConnStrIn,
                                    SQLSMALLINT cbConnStrIn, const SQLCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, const SQLSMALLINT* pcbConnStrOut,
                                    SQLUSMALLINT fDriverCompletion);
// The exit record also names each keyword the call was given with its value
// (`count` pairs; the value of PWD as one "*" per character).
void CLI_traceLeaveSQLDriverConnect(SQLRETURN rc, const SQLCHAR* szConnStrOut,
                                    SQLSMALLINT cbConnStrOutMax, const SQLSMALLINT* pcbConnStrOut,
                                    const char* const* keywords = nullptr,
                                    const char* const* values = nullptr, int count = 0);
void CLI_traceEnterSQLDisconnect(SQLHDBC hdbc);
void CLI_traceLeaveSQLDisconnect(SQLRETURN rc);
void CLI_traceEnterSQLSetConnection(SQLHDBC hdbc);
void CLI_traceLeaveSQLSetConnection(SQLRETURN rc);
// fDirection is the one argument besides the handle that carries a value at entry. Both name
// buffers and both length cells are outputs, and so are recorded as addresses.
void CLI_traceEnterSQLDataSources(SQLHENV henv, SQLUSMALLINT fDirection, const SQLCHAR* szDSN,
                                  SQLSMALLINT cbDSNMax, const SQLSMALLINT* pcbDSN,
                                  const SQLCHAR* szDescription, SQLSMALLINT cbDescriptionMax,
                                  const SQLSMALLINT* pcbDescription);
// The buffer sizes come along again because the reported length can exceed them. If a 25-character
// name is returned into a 10-byte buffer, the result is 1 and *pcbDSN is 25, but just 9 characters
// and the NUL are there to read.
void CLI_traceLeaveSQLDataSources(SQLRETURN rc, const SQLCHAR* szDSN, SQLSMALLINT cbDSNMax,
                                  const SQLSMALLINT* pcbDSN, const SQLCHAR* szDescription,
                                  SQLSMALLINT cbDescriptionMax, const SQLSMALLINT* pcbDescription);
// rgbInfoValue is untyped because fInfoType decides between text and a number. At entry that does
// not matter, as the address alone is recorded; the kind is needed at exit.
void CLI_traceEnterSQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, const void* rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, const SQLSMALLINT* pcbInfoValue);
// value_kind: the kind of answer the worker gave (CLI_TRACE_VALUE_*).
void CLI_traceLeaveSQLGetInfo(SQLRETURN rc, const void* rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                              const SQLSMALLINT* pcbInfoValue, uint8_t value_kind);
// pfExists points to one flag for a single function id, but to an array when fFunction is 0. That
// is why the exit call gets fFunction again: without it the record could not tell how many
// elements may be read.
void CLI_traceEnterSQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction,
                                   const SQLUSMALLINT* pfExists);
// For fFunction 0 (SQL_API_ALL_FUNCTIONS) one more record per function id 1
// to 71 follows with "fFunction" and "Supported".
void CLI_traceLeaveSQLGetFunctions(SQLRETURN rc, SQLUSMALLINT fFunction,
                                   const SQLUSMALLINT* pfExists);
// Both handles are recorded because either may be the null handle. With a valid henv and no hdbc
// the request concerns the connections of that environment, so the pair is needed to see what was
// to be committed or rolled back.
void CLI_traceEnterSQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT fType);
void CLI_traceLeaveSQLTransact(SQLRETURN rc);

// ---- Options and attributes ----------------------------------------------
void CLI_traceEnterSQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam);
// The setters have no outputs, so the return code is all that the exit record adds to the entry
// record.
void CLI_traceLeaveSQLSetConnectOption(SQLRETURN rc);
// The API function has no buffer-size argument, unlike SQLGetInfo, so there is no size to record
// here.
void CLI_traceEnterSQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, const void* pvParam);
// value_kind is the one clue to the content of pvParam. SQL_AUTOCOMMIT answers with a number and
// SQL_CURRENT_QUALIFIER with text, through the same untyped pointer.
void CLI_traceLeaveSQLGetConnectOption(SQLRETURN rc, const void* pvParam, uint8_t value_kind);
// vParam is an integer wide enough to hold a pointer, because some options of this API family take
// a number and others the address of a string. Narrowing it to 32 bits would cut such an address
// on a 64-bit platform.
void CLI_traceEnterSQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLULEN vParam);
void CLI_traceLeaveSQLSetStmtOption(SQLRETURN rc);
void CLI_traceEnterSQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, const void* pvParam);
void CLI_traceLeaveSQLGetStmtOption(SQLRETURN rc, const void* pvParam, uint8_t value_kind);
// vParam has pointer type, yet integer attributes are passed as the value of the pointer itself.
// It must therefore not be dereferenced without regard to fAttribute.
void CLI_traceEnterSQLSetEnvAttr(SQLHENV henv, SQLINTEGER fAttribute, const void* vParam,
                                 SQLINTEGER cbParam);
void CLI_traceLeaveSQLSetEnvAttr(SQLRETURN rc);
void CLI_traceEnterSQLGetEnvAttr(SQLHENV henv, SQLINTEGER fAttribute, const void* pvParam,
                                 SQLINTEGER cbParamMax, const SQLINTEGER* pcbParam);
// Has both a buffer size and a length cell, which the two option getters lack, so a text answer
// can be limited to cbParamMax here. For numbers value_kind gives the width.
void CLI_traceLeaveSQLGetEnvAttr(SQLRETURN rc, const void* pvParam, SQLINTEGER cbParamMax,
                                 const SQLINTEGER* pcbParam, uint8_t value_kind);
// crowKeyset is signed because the negative values have meanings of their own, such as
// SQL_SCROLL_KEYSET_DRIVEN (-1) and SQL_SCROLL_DYNAMIC (-2). Recorded as an unsigned number they
// would appear as huge row counts.
void CLI_traceEnterSQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT fConcurrency, SQLLEN crowKeyset,
                                       SQLUSMALLINT crowRowset);
void CLI_traceLeaveSQLSetScrollOptions(SQLRETURN rc);

// ---- Statement functions -------------------------------------------------
void CLI_traceEnterSQLAllocStmt(SQLHDBC hdbc, const SQLHSTMT* phstmt);
void CLI_traceLeaveSQLAllocStmt(SQLRETURN rc, const SQLHSTMT* phstmt);
// fOption decides whether the handle survives: SQL_DROP frees the statement, while SQL_CLOSE,
// SQL_UNBIND and SQL_RESET_PARAMS leave it usable. In the trace a later use of the same number
// after SQL_DROP therefore belongs to a new statement.
void CLI_traceEnterSQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT fOption);
void CLI_traceLeaveSQLFreeStmt(SQLRETURN rc);
// cbSqlStr is a 32-bit length, wider than the SQLSMALLINT used for names, since a statement text
// can exceed 32767 characters. It may also be SQL_NTS (-3), so it cannot be used as a byte count
// without a check.
void CLI_traceEnterSQLPrepare(SQLHSTMT hstmt, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
void CLI_traceLeaveSQLPrepare(SQLRETURN rc);
void CLI_traceEnterSQLExecute(SQLHSTMT hstmt);
// A result of SQL_NEED_DATA (99) means that execution is not finished and that SQLParamData and
// SQLPutData calls follow. Their records then belong to this same execution.
void CLI_traceLeaveSQLExecute(SQLRETURN rc);
void CLI_traceEnterSQLExecDirect(SQLHSTMT hstmt, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr);
void CLI_traceLeaveSQLExecDirect(SQLRETURN rc);
// After the exit record of SQLExecute or SQLExecDirect (results 0 and 1, a
// statement with a parameter-array row pointer): "Deferred SQLParamOptions".
void CLI_traceDeferredParamOptions(const SQLULEN* pirow);
// The value of one input parameter as it is sent ("Row" only for a
// parameter array, rows from 1): the bound value and its length cell, or
// the file binding's name, name length, options and indicator.
void CLI_traceInputParam(uint32_t row, uint16_t ipar, int16_t c_type, const void* value,
                         const SQLLEN* length, SQLLEN buffer_length);
// The counterpart of CLI_traceInputParam for parameters bound with SQLBindFileToParam. The name,
// options and indicator are read at execution time, since the application may change the cells
// between binding and executing, and the binding's entry record has their addresses only.
void CLI_traceInputFileParam(uint32_t row, uint16_t ipar, const char* file_name,
                             const SQLSMALLINT* name_length, const SQLUINTEGER* options,
                             const SQLLEN* indicator);
// The input text has a 32-bit length and so do the output size and length cell, unlike the 16-bit
// ones of the connection functions. A shared helper for output strings has to cope with both
// widths of the length cell.
void CLI_traceEnterSQLNativeSql(SQLHDBC hdbc, const SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
                                const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                                const SQLINTEGER* pcbSqlStr);
// With result 1 the translated text may be cut: *pcbSqlStr then gives the full length, and
// cbSqlStrMax the limit of what can be read.
void CLI_traceLeaveSQLNativeSql(SQLRETURN rc, const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                                const SQLINTEGER* pcbSqlStr);
// The older form of SQLBindParameter, without a parameter direction and without a buffer size.
// Values missing from this record are thus absent from the call itself, not left out of the trace.
void CLI_traceEnterSQLSetParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fCType,
                               SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale,
                               const void* rgbValue, const SQLLEN* pcbValue);
void CLI_traceLeaveSQLSetParam(SQLRETURN rc);
// rgbValue and pcbValue are deferred arguments: the application may fill them after this call and
// before execution. Reading them here could show stale or unset data, so the addresses are
// recorded and the values appear later through CLI_traceInputParam.
void CLI_traceEnterSQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                    SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                    SQLSMALLINT ibScale, const void* rgbValue, SQLLEN cbValueMax,
                                    const SQLLEN* pcbValue);
void CLI_traceLeaveSQLBindParameter(SQLRETURN rc);
// The file arguments are untyped pointers at this stage, which fits their use as plain addresses.
// Their typed form is found in CLI_traceInputFileParam, where the content is read.
void CLI_traceEnterSQLBindFileToParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fSqlType,
                                      const void* pszFileRefName, const void* pcbFileRefNameLength,
                                      const void* piFileRefOptions, SQLLEN cbFileNameMax,
                                      const void* piIndicatorValue);
void CLI_traceLeaveSQLBindFileToParam(SQLRETURN rc);
void CLI_traceEnterSQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, const SQLSMALLINT* pfSqlType,
                                    const SQLULEN* pcbParamDef, const SQLSMALLINT* pibScale,
                                    const SQLSMALLINT* pfNullable);
// The application may pass a null pointer for an output it does not want, so the four pointers
// have to be looked at one by one. A null in one says nothing about the others.
void CLI_traceLeaveSQLDescribeParam(SQLRETURN rc, const SQLSMALLINT* pfSqlType,
                                    const SQLULEN* pcbParamDef, const SQLSMALLINT* pibScale,
                                    const SQLSMALLINT* pfNullable);
void CLI_traceEnterSQLNumParams(SQLHSTMT hstmt, const SQLSMALLINT* pcpar);
void CLI_traceLeaveSQLNumParams(SQLRETURN rc, const SQLSMALLINT* pcpar);
// pirow is the address of a row counter that is filled during execution. This call merely
// registers it, so its exit record has no output and CLI_traceDeferredParamOptions shows the value
// once there is one.
void CLI_traceEnterSQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, const SQLULEN* pirow);
void CLI_traceLeaveSQLParamOptions(SQLRETURN rc);
// prgbValue is the address of a pointer cell that the call fills with the token given as rgbValue
// in SQLBindParameter. The token need not be a valid address, so it is to be written as a number
// and not followed.
void CLI_traceEnterSQLParamData(SQLHSTMT hstmt, const SQLPOINTER* prgbValue);
void CLI_traceLeaveSQLParamData(SQLRETURN rc, const SQLPOINTER* prgbValue);
// The piece's bytes by the parameter's C type (SQL_C_BINARY when unknown).
void CLI_traceEnterSQLPutData(SQLHSTMT hstmt, const void* rgbValue, SQLLEN cbValue,
                              SQLSMALLINT fCType);
void CLI_traceLeaveSQLPutData(SQLRETURN rc);
void CLI_traceEnterSQLSetCursorName(SQLHSTMT hstmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor);
void CLI_traceLeaveSQLSetCursorName(SQLRETURN rc);
// Goes with SQLSetCursorName but has the opposite direction: szCursor is an output here, recorded
// as an address, while the setter's szCursor is text to be read at entry.
void CLI_traceEnterSQLGetCursorName(SQLHSTMT hstmt, const SQLCHAR* szCursor,
                                    SQLSMALLINT cbCursorMax, const SQLSMALLINT* pcbCursor);
void CLI_traceLeaveSQLGetCursorName(SQLRETURN rc, const SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                    const SQLSMALLINT* pcbCursor);
void CLI_traceEnterSQLCancel(SQLHSTMT hstmt);
void CLI_traceLeaveSQLCancel(SQLRETURN rc);
// Moves the statement on to its next result. A result of 100 means there is none left, which is a
// normal end and not an error.
void CLI_traceEnterSQLMoreResults(SQLHSTMT hstmt);
void CLI_traceLeaveSQLMoreResults(SQLRETURN rc);

// ---- Result functions ----------------------------------------------------
void CLI_traceEnterSQLNumResultCols(SQLHSTMT hstmt, const SQLSMALLINT* pccol);
void CLI_traceLeaveSQLNumResultCols(SQLRETURN rc, const SQLSMALLINT* pccol);
void CLI_traceEnterSQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, const SQLCHAR* szColName,
                                  SQLSMALLINT cbColNameMax, const SQLSMALLINT* pcbColName,
                                  const SQLSMALLINT* pfSqlType, const SQLULEN* pcbColDef,
                                  const SQLSMALLINT* pibScale, const SQLSMALLINT* pfNullable);
// Of the five outputs just the name needs a size. The remaining cells are fixed-width, with
// *pcbColDef being pointer-sized and the others 16 bits, so their pointer types must be kept.
void CLI_traceLeaveSQLDescribeCol(SQLRETURN rc, const SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                                  const SQLSMALLINT* pcbColName, const SQLSMALLINT* pfSqlType,
                                  const SQLULEN* pcbColDef, const SQLSMALLINT* pibScale,
                                  const SQLSMALLINT* pfNullable);
// Text goes to rgbDesc and numbers to pfDesc, but at entry both are recorded as addresses
// regardless of fDescType. The choice between them is made at exit.
void CLI_traceEnterSQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                    const void* rgbDesc, SQLSMALLINT cbDescMax,
                                    const SQLSMALLINT* pcbDesc, const SQLLEN* pfDesc);
// is_string: the attribute answered a string (rgbDesc, pcbDesc), else a
// number (pcbDesc, pfDesc); CLI_traceColAttrIsString tells it by fDescType.
void CLI_traceLeaveSQLColAttributes(SQLRETURN rc, const void* rgbDesc, SQLSMALLINT cbDescMax,
                                    const SQLSMALLINT* pcbDesc, const SQLLEN* pfDesc,
                                    uint8_t is_string);
// The attributes that answer a string: SQL_COLUMN_NAME, SQL_COLUMN_TYPE_NAME
// to SQL_COLUMN_LABEL and SQL_COLUMN_DISTINCT_TYPE.
uint8_t CLI_traceColAttrIsString(SQLUSMALLINT fDescType);
// All arguments are inputs, although the names match those of SQLDescribeCol. Here the application
// tells the driver about the column, so szColName is read with cbColName at entry and nothing is
// left for the exit record.
void CLI_traceEnterSQLSetColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, const SQLCHAR* szColName,
                                       SQLSMALLINT cbColName, SQLSMALLINT fSqlType,
                                       SQLULEN cbColDef, SQLSMALLINT ibScale,
                                       SQLSMALLINT fNullable);
void CLI_traceLeaveSQLSetColAttributes(SQLRETURN rc);
// The buffers are filled by later fetches, so nothing can be read from them here. A null rgbValue
// is meaningful, since it removes the binding of the column, and must show up as such in the
// record.
void CLI_traceEnterSQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                              const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue);
void CLI_traceLeaveSQLBindCol(SQLRETURN rc);
void CLI_traceEnterSQLBindFileToCol(SQLHSTMT hstmt, SQLUSMALLINT icol, const void* pszFileRefName,
                                    const void* pcbFileRefNameLength, const void* piFileRefOptions,
                                    SQLLEN cbFileNameMax, const void* piStringLength,
                                    const void* piIndicatorValue);
void CLI_traceLeaveSQLBindFileToCol(SQLRETURN rc);
void CLI_traceEnterSQLFetch(SQLHSTMT hstmt);
void CLI_traceLeaveSQLFetch(SQLRETURN rc);
// irow is signed because SQL_FETCH_RELATIVE and SQL_FETCH_ABSOLUTE accept negative rows. For
// SQL_FETCH_NEXT it has no meaning, so a strange number next to that type is harmless.
void CLI_traceEnterSQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow,
                                    const SQLULEN* pcrow, const SQLUSMALLINT* rgfRowStatus);
// Writes "pcRow", then one record per fetched row ("rgfRowStatus[n]" by name).
void CLI_traceLeaveSQLExtendedFetch(SQLRETURN rc, const SQLULEN* pcrow,
                                    const SQLUSMALLINT* rgfRowStatus);
void CLI_traceEnterSQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                              const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue);
// fCType is repeated at exit because it decides how the bytes of rgbValue are to be shown. When
// *pcbValue is SQL_NULL_DATA (-1) the column was null and the buffer holds no value from this
// call; when it exceeds cbValueMax the data was cut.
void CLI_traceLeaveSQLGetData(SQLRETURN rc, SQLSMALLINT fCType, const void* rgbValue,
                              SQLLEN cbValueMax, const SQLLEN* pcbValue);
void CLI_traceEnterSQLRowCount(SQLHSTMT hstmt, const SQLLEN* pcrow);
// The count is signed: -1 tells that no row count is available, which differs from 0 affected
// rows.
void CLI_traceLeaveSQLRowCount(SQLRETURN rc, const SQLLEN* pcrow);
void CLI_traceEnterSQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType);
void CLI_traceLeaveSQLGetTypeInfo(SQLRETURN rc);
// iLocator is the number of a large-object locator and not an address, so it is recorded by value
// although it refers to data held elsewhere.
void CLI_traceEnterSQLGetLength(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                const SQLLEN* pcbValue, const SQLLEN* piIndicatorValue);
void CLI_traceLeaveSQLGetLength(SQLRETURN rc, const SQLLEN* pcbValue,
                                const SQLLEN* piIndicatorValue);
// Two C types are involved: fCType describes the locator and fCTypeTarget the buffer. The exit
// call takes the second one, as the bytes it shows are those of the target.
void CLI_traceEnterSQLGetSubString(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                   SQLULEN iFrom, SQLULEN iLength, SQLSMALLINT fCTypeTarget,
                                   const void* rgbValue, SQLLEN cbValueMax, const SQLLEN* pcbValue,
                                   const SQLLEN* piIndicatorValue);
void CLI_traceLeaveSQLGetSubString(SQLRETURN rc, SQLSMALLINT fCTypeTarget, const void* rgbValue,
                                   SQLLEN cbValueMax, const SQLLEN* pcbValue,
                                   const SQLLEN* piIndicatorValue);
// The pattern can be given as a locator or as a literal with its length. Both forms are in the
// signature, so both are recorded, and the unused one shows as a zero or null value.
void CLI_traceEnterSQLGetPosition(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                  SQLINTEGER iPatternLocator, const SQLCHAR* szPatternLiteral,
                                  SQLINTEGER cbPatternLiteral, SQLINTEGER iStartSearchAt,
                                  const SQLINTEGER* piLocatedAt, const SQLLEN* piIndicatorValue);
void CLI_traceLeaveSQLGetPosition(SQLRETURN rc, const SQLINTEGER* piLocatedAt,
                                  const SQLLEN* piIndicatorValue);

// ---- Catalog functions (exit records carry the return code only) ----------
void CLI_traceEnterSQLTables(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                             SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                             SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                             SQLSMALLINT cbTableName, const SQLCHAR* szTableType,
                             SQLSMALLINT cbTableType);
// Each name has its own length, and a null name pointer differs from an empty string in catalog
// calls: the first sets no restriction. The exit record is written by CLI_traceLeaveReturnOnly, as
// for the rest of this group.
void CLI_traceEnterSQLColumns(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                              SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                              SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                              SQLSMALLINT cbTableName, const SQLCHAR* szColumnName,
                              SQLSMALLINT cbColumnName);
// fUnique and fAccuracy share a type but not their names. The pair 1, 0 reads SQL_INDEX_ALL and
// SQL_QUICK; passed in the wrong order it would read SQL_INDEX_UNIQUE and SQL_ENSURE without any
// compiler message.
void CLI_traceEnterSQLStatistics(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                 SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                 SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                 SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
                                 SQLUSMALLINT fAccuracy);
// The same number has a different name in each of the three selectors: 1 is SQL_BEST_ROWID as
// fColType, SQL_SCOPE_TRANSACTION as fScope and SQL_NULLABLE as fNullable.
void CLI_traceEnterSQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType,
                                     const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                     const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                                     const SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                                     SQLUSMALLINT fScope, SQLUSMALLINT fNullable);
void CLI_traceEnterSQLPrimaryKeys(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                  SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                  SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                  SQLSMALLINT cbTableName);
// The primary-key table comes first and the foreign-key table second. Either may be left out by
// the application, and which one is given decides the direction of the search, so a record with
// the halves exchanged would describe another request.
void CLI_traceEnterSQLForeignKeys(SQLHSTMT hstmt, const SQLCHAR* szPkTableQualifier,
                                  SQLSMALLINT cbPkTableQualifier, const SQLCHAR* szPkTableOwner,
                                  SQLSMALLINT cbPkTableOwner, const SQLCHAR* szPkTableName,
                                  SQLSMALLINT cbPkTableName, const SQLCHAR* szFkTableQualifier,
                                  SQLSMALLINT cbFkTableQualifier, const SQLCHAR* szFkTableOwner,
                                  SQLSMALLINT cbFkTableOwner, const SQLCHAR* szFkTableName,
                                  SQLSMALLINT cbFkTableName);
void CLI_traceEnterSQLTablePrivileges(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                      SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                      SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                      SQLSMALLINT cbTableName);
void CLI_traceEnterSQLColumnPrivileges(SQLHSTMT hstmt, const SQLCHAR* szTableQualifier,
                                       SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                       SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                       SQLSMALLINT cbTableName, const SQLCHAR* szColumnName,
                                       SQLSMALLINT cbColumnName);
void CLI_traceEnterSQLProcedures(SQLHSTMT hstmt, const SQLCHAR* szProcQualifier,
                                 SQLSMALLINT cbProcQualifier, const SQLCHAR* szProcOwner,
                                 SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                 SQLSMALLINT cbProcName);
void CLI_traceEnterSQLProcedureColumns(SQLHSTMT hstmt, const SQLCHAR* szProcQualifier,
                                       SQLSMALLINT cbProcQualifier, const SQLCHAR* szProcOwner,
                                       SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                       SQLSMALLINT cbProcName, const SQLCHAR* szColumnName,
                                       SQLSMALLINT cbColumnName);
// The exit record of any function whose exit carries the return code only
// (the catalog functions and every other without outputs).
void CLI_traceLeaveReturnOnly(const char* function_name, SQLRETURN rc);

// ---- Diagnostics ---------------------------------------------------------
void CLI_traceEnterSQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, const SQLCHAR* szSqlState,
                            const SQLINTEGER* pfNativeError, const SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, const SQLSMALLINT* pcbErrorMsg);
// szSqlState comes without a size because its length is fixed by the API: five characters and a
// NUL. The message has a size, since it can be cut. With SQL_NO_DATA_FOUND (100) there was no
// further error and the outputs are not written.
void CLI_traceLeaveSQLError(SQLRETURN rc, const SQLCHAR* szSqlState,
                            const SQLINTEGER* pfNativeError, const SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, const SQLSMALLINT* pcbErrorMsg);
