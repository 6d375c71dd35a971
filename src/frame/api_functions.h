// The frame of every exported function: its name, function id, trace
// number, the handle it validates, the latches it takes, its part in the
// asynchronous-call rule. Functions that accept several handle types have
// one description per type (suffix _ENV, _DBC; none for the statement).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "vyrcli.h"

// name, function id, trace number, handle type, release semaphore,
// entry latch, latch, asynchronous rule, flags
inline constexpr cli_api_desc CLI_API_ALLOCCONNECT = {
    "SQLAllocConnect",
    SQL_API_SQLALLOCCONNECT,
    2,
    CLI_HANDLE_ENV,
    0,
    0,
    0,
    CLI_ASYNC_NONE,
    CLI_API_REFUSE_INIT_FAILED | CLI_API_CLEAR_NOHANDLE};
inline constexpr cli_api_desc CLI_API_ALLOCENV = {
    "SQLAllocEnv",  SQL_API_SQLALLOCENV, 1, CLI_HANDLE_ENV, 0, 0, 0,
    CLI_ASYNC_NONE, CLI_API_NO_HANDLE};
inline constexpr cli_api_desc CLI_API_ALLOCSTMT = {
    "SQLAllocStmt", SQL_API_SQLALLOCSTMT, 3, CLI_HANDLE_DBC, 0, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_BINDCOL = {
    "SQLBindCol", SQL_API_SQLBINDCOL, 19, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_BINDFILETOCOL = {
    "SQLBindFileToCol", SQL_API_SQLBINDFILETOCOL, 149, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_BINDFILETOPARAM = {"SQLBindFileToParam",
                                                         SQL_API_SQLBINDFILETOPARAM,
                                                         150,
                                                         CLI_HANDLE_STMT,
                                                         1,
                                                         0,
                                                         1,
                                                         CLI_ASYNC_NONE,
                                                         0};
inline constexpr cli_api_desc CLI_API_BINDPARAMETER = {"SQLBindParameter",
                                                       SQL_API_SQLBINDPARAMETER,
                                                       153,
                                                       CLI_HANDLE_STMT,
                                                       1,
                                                       0,
                                                       1,
                                                       CLI_ASYNC_FRAME,
                                                       0};
inline constexpr cli_api_desc CLI_API_CANCEL = {
    "SQLCancel", SQL_API_SQLCANCEL, 29, CLI_HANDLE_STMT, 0, 1, 0, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_COLATTRIBUTES = {
    "SQLColAttributes", SQL_API_SQLCOLATTRIBUTES, 18, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_COLUMNPRIVILEGES = {"SQLColumnPrivileges",
                                                          SQL_API_SQLCOLUMNPRIVILEGES,
                                                          134,
                                                          CLI_HANDLE_STMT,
                                                          1,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_FRAME,
                                                          0};
inline constexpr cli_api_desc CLI_API_COLUMNS = {
    "SQLColumns", SQL_API_SQLCOLUMNS, 95, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_CONNECT = {
    "SQLConnect", SQL_API_SQLCONNECT, 7, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_DATASOURCES = {
    "SQLDataSources", SQL_API_SQLDATASOURCES,    24, CLI_HANDLE_ENV, 0, 0, 0,
    CLI_ASYNC_NONE,   CLI_API_REFUSE_INIT_FAILED};
inline constexpr cli_api_desc CLI_API_DESCRIBECOL = {
    "SQLDescribeCol", SQL_API_SQLDESCRIBECOL, 17, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_DESCRIBEPARAM = {"SQLDescribeParam",
                                                       SQL_API_SQLDESCRIBEPARAM,
                                                       160,
                                                       CLI_HANDLE_STMT,
                                                       1,
                                                       0,
                                                       1,
                                                       CLI_ASYNC_FRAME,
                                                       0};
inline constexpr cli_api_desc CLI_API_DISCONNECT = {
    "SQLDisconnect", SQL_API_SQLDISCONNECT, 8, CLI_HANDLE_DBC, 0, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_DRIVERCONNECT = {
    "SQLDriverConnect", SQL_API_SQLDRIVERCONNECT, 123, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_ERROR_ENV = {
    "SQLError", SQL_API_SQLERROR, 30, CLI_HANDLE_ENV, 0, 0, 0, CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_ERROR_DBC = {
    "SQLError", SQL_API_SQLERROR, 30, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_ERROR = {
    "SQLError", SQL_API_SQLERROR, 30, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_EXECDIRECT = {
    "SQLExecDirect", SQL_API_SQLEXECDIRECT, 14, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_EXECUTE = {
    "SQLExecute", SQL_API_SQLEXECUTE, 12, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_EXTENDEDFETCH = {"SQLExtendedFetch",
                                                       SQL_API_SQLEXTENDEDFETCH,
                                                       141,
                                                       CLI_HANDLE_STMT,
                                                       1,
                                                       0,
                                                       1,
                                                       CLI_ASYNC_FRAME,
                                                       0};
inline constexpr cli_api_desc CLI_API_FETCH = {
    "SQLFetch", SQL_API_SQLFETCH, 21, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_FOREIGNKEYS = {
    "SQLForeignKeys", SQL_API_SQLFOREIGNKEYS, 136, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_FREECONNECT = {
    "SQLFreeConnect", SQL_API_SQLFREECONNECT, 5, CLI_HANDLE_DBC, 0, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_FREEENV = {
    "SQLFreeEnv",   SQL_API_SQLFREEENV,    4, CLI_HANDLE_ENV, 0, 0, 0,
    CLI_ASYNC_NONE, CLI_API_CLEAR_NOHANDLE};
inline constexpr cli_api_desc CLI_API_FREESTMT = {
    "SQLFreeStmt",    SQL_API_SQLFREESTMT,    6, CLI_HANDLE_STMT, 1, 1, 1,
    CLI_ASYNC_WORKER, CLI_API_NO_ASYNC_RECORD};
inline constexpr cli_api_desc CLI_API_GETCONNECTOPTION = {"SQLGetConnectOption",
                                                          SQL_API_SQLGETCONNECTOPTION,
                                                          93,
                                                          CLI_HANDLE_DBC,
                                                          1,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_NONE,
                                                          0};
inline constexpr cli_api_desc CLI_API_GETCURSORNAME = {
    "SQLGetCursorName", SQL_API_SQLGETCURSORNAME, 11, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETDATA = {
    "SQLGetData", SQL_API_SQLGETDATA, 22, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_GETENVATTR = {
    "SQLGetEnvAttr", SQL_API_SQLGETENVATTR,     156, CLI_HANDLE_ENV, 0, 0, 0,
    CLI_ASYNC_NONE,  CLI_API_REFUSE_INIT_FAILED};
inline constexpr cli_api_desc CLI_API_GETFUNCTIONS = {
    "SQLGetFunctions", SQL_API_SQLGETFUNCTIONS, 25, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETINFO = {
    "SQLGetInfo", SQL_API_SQLGETINFO, 23, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETLENGTH = {
    "SQLGetLength", SQL_API_SQLGETLENGTH, 146, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETPOSITION = {
    "SQLGetPosition", SQL_API_SQLGETPOSITION, 147, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETSQLCA_ENV = {
    "SQLGetSQLCA",  SQL_API_SQLGETSQLCA, 22, CLI_HANDLE_ENV, 0, 0, 1,
    CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_GETSQLCA_DBC = {
    "SQLGetSQLCA",  SQL_API_SQLGETSQLCA, 22, CLI_HANDLE_DBC, 1, 0, 1,
    CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_GETSQLCA = {
    "SQLGetSQLCA",  SQL_API_SQLGETSQLCA, 22, CLI_HANDLE_STMT, 1, 0, 1,
    CLI_ASYNC_NONE, CLI_API_KEEP_DIAG};
inline constexpr cli_api_desc CLI_API_GETSTMTOPTION = {
    "SQLGetStmtOption", SQL_API_SQLGETSTMTOPTION, 92, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETSUBSTRING = {
    "SQLGetSubString", SQL_API_SQLGETSUBSTRING, 148, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_GETTYPEINFO = {
    "SQLGetTypeInfo", SQL_API_SQLGETTYPEINFO, 26, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_MORERESULTS = {
    "SQLMoreResults", SQL_API_SQLMORERESULTS, 124, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_NATIVESQL = {
    "SQLNativeSql", SQL_API_SQLNATIVESQL, 125, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_NUMPARAMS = {
    "SQLNumParams", SQL_API_SQLNUMPARAMS, 126, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_NUMRESULTCOLS = {
    "SQLNumResultCols", SQL_API_SQLNUMRESULTCOLS, 16, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_PARAMDATA = {
    "SQLParamData", SQL_API_SQLPARAMDATA, 89, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_PARAMOPTIONS = {
    "SQLParamOptions", SQL_API_SQLPARAMOPTIONS, 128, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_PREPARE = {
    "SQLPrepare", SQL_API_SQLPREPARE, 13, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_PRIMARYKEYS = {
    "SQLPrimaryKeys", SQL_API_SQLPRIMARYKEYS, 130, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_PROCEDURECOLUMNS = {"SQLProcedureColumns",
                                                          SQL_API_SQLPROCEDURECOLUMNS,
                                                          143,
                                                          CLI_HANDLE_STMT,
                                                          1,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_FRAME,
                                                          0};
inline constexpr cli_api_desc CLI_API_PROCEDURES = {
    "SQLProcedures", SQL_API_SQLPROCEDURES, 142, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_PUTDATA = {
    "SQLPutData", SQL_API_SQLPUTDATA, 90, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_ROWCOUNT = {
    "SQLRowCount", SQL_API_SQLROWCOUNT, 20, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_SETCOLATTRIBUTES = {"SQLSetColAttributes",
                                                          SQL_API_SQLSETCOLATTRIBUTES,
                                                          127,
                                                          CLI_HANDLE_STMT,
                                                          1,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_NONE,
                                                          0};
inline constexpr cli_api_desc CLI_API_SETCONNECTOPTION = {"SQLSetConnectOption",
                                                          SQL_API_SQLSETCONNECTOPTION,
                                                          94,
                                                          CLI_HANDLE_DBC,
                                                          0,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_NONE,
                                                          0};
inline constexpr cli_api_desc CLI_API_SETCONNECTION = {
    "SQLSetConnection", SQL_API_SQLSETCONNECTION, 158, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_SETCURSORNAME = {
    "SQLSetCursorName", SQL_API_SQLSETCURSORNAME, 10, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_SETENVATTR = {
    "SQLSetEnvAttr", SQL_API_SQLSETENVATTR,     157, CLI_HANDLE_ENV, 0, 0, 0,
    CLI_ASYNC_NONE,  CLI_API_REFUSE_INIT_FAILED};
inline constexpr cli_api_desc CLI_API_SETPARAM = {
    "SQLSetParam", SQL_API_SQLSETPARAM, 9, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_SETSCROLLOPTIONS = {"SQLSetScrollOptions",
                                                          SQL_API_SQLSETSCROLLOPTIONS,
                                                          139,
                                                          CLI_HANDLE_STMT,
                                                          1,
                                                          0,
                                                          1,
                                                          CLI_ASYNC_NONE,
                                                          0};
inline constexpr cli_api_desc CLI_API_SETSTMTOPTION = {
    "SQLSetStmtOption", SQL_API_SQLSETSTMTOPTION, 91, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_NONE, 0};
inline constexpr cli_api_desc CLI_API_SPECIALCOLUMNS = {"SQLSpecialColumns",
                                                        SQL_API_SQLSPECIALCOLUMNS,
                                                        98,
                                                        CLI_HANDLE_STMT,
                                                        1,
                                                        0,
                                                        1,
                                                        CLI_ASYNC_FRAME,
                                                        0};
inline constexpr cli_api_desc CLI_API_STATISTICS = {
    "SQLStatistics", SQL_API_SQLSTATISTICS, 97, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_TABLEPRIVILEGES = {"SQLTablePrivileges",
                                                         SQL_API_SQLTABLEPRIVILEGES,
                                                         132,
                                                         CLI_HANDLE_STMT,
                                                         1,
                                                         0,
                                                         1,
                                                         CLI_ASYNC_FRAME,
                                                         0};
inline constexpr cli_api_desc CLI_API_TABLES = {
    "SQLTables", SQL_API_SQLTABLES, 96, CLI_HANDLE_STMT, 1, 0, 1, CLI_ASYNC_FRAME, 0};
inline constexpr cli_api_desc CLI_API_TRANSACT_ENV = {
    "SQLTransact",  SQL_API_SQLTRANSACT,       31, CLI_HANDLE_ENV, 0, 0, 1,
    CLI_ASYNC_NONE, CLI_API_REFUSE_INIT_FAILED};
inline constexpr cli_api_desc CLI_API_TRANSACT = {
    "SQLTransact", SQL_API_SQLTRANSACT, 31, CLI_HANDLE_DBC, 1, 0, 1, CLI_ASYNC_NONE, 0};
