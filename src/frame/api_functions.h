// The frame of every exported function: its name, function id, trace
// number, the handle it validates, the latches it takes, its part in the
// asynchronous-call rule. Functions that accept several handle types have
// one description per type (suffix _ENV, _DBC; none for the statement).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "vyrcli.h"

// Fields a row leaves out are 0: no semaphore release inside validation, no
// latch, no part in the asynchronous-call rule, no flags.
inline constexpr cli_api_desc CLI_API_ALLOCCONNECT = {
    .name = "SQLAllocConnect",
    .function_id = SQL_API_SQLALLOCCONNECT,
    .trace_number = 2,
    .handle_type = CLI_HANDLE_ENV,
    .flags = CLI_API_REFUSE_INIT_FAILED | CLI_API_CLEAR_NOHANDLE};
// With CLI_API_NO_HANDLE set, handle validation is skipped, since no environment exists yet;
// handle_type still names the kind of handle the function deals in. CLI_initApiCall keeps a
// pointer to the description in call->desc, so these objects need static storage, which a
// namespace-scope inline constexpr variable has. The designators must stay in the member order of
// cli_api_desc, as C++20 rejects any other order.
inline constexpr cli_api_desc CLI_API_ALLOCENV = {.name = "SQLAllocEnv",
                                                  .function_id = SQL_API_SQLALLOCENV,
                                                  .trace_number = 1,
                                                  .handle_type = CLI_HANDLE_ENV,
                                                  .flags = CLI_API_NO_HANDLE};
// Validates the parent connection, because the statement does not exist until the worker has made
// it. release_semaphore is left 0, so the runtime semaphore stays held along with the connection's
// latch while the worker runs, and other calls wait at their own semaphore step. The new statement
// plays no part in the asynchronous-call rule here, as the call has no statement of its own.
inline constexpr cli_api_desc CLI_API_ALLOCSTMT = {.name = "SQLAllocStmt",
                                                   .function_id = SQL_API_SQLALLOCSTMT,
                                                   .trace_number = 3,
                                                   .handle_type = CLI_HANDLE_DBC,
                                                   .want_latch = 1};
// This is the usual shape of a statement function. With multithread support, validation trades the
// runtime semaphore for the statement latch, so calls on other statements need not wait for this
// worker; without it the semaphore is held to the exit. CLI_ASYNC_FRAME makes the frame test for a
// pending call before the worker starts, so a column is not rebound under an execute that is still
// pending on the statement.
inline constexpr cli_api_desc CLI_API_BINDCOL = {.name = "SQLBindCol",
                                                 .function_id = SQL_API_SQLBINDCOL,
                                                 .trace_number = 19,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_FRAME};
// Takes the same latches as SQLBindCol but leaves async_rule at 0. The frame therefore neither
// refuses this call because of a pending one nor clears the pending record, and the exit records
// no outcome for it.
inline constexpr cli_api_desc CLI_API_BINDFILETOCOL = {.name = "SQLBindFileToCol",
                                                       .function_id = SQL_API_SQLBINDFILETOCOL,
                                                       .trace_number = 149,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// The parameter counterpart of SQLBindFileToCol, with the same latching and likewise no part in
// the asynchronous-call rule.
inline constexpr cli_api_desc CLI_API_BINDFILETOPARAM = {.name = "SQLBindFileToParam",
                                                         .function_id = SQL_API_SQLBINDFILETOPARAM,
                                                         .trace_number = 150,
                                                         .handle_type = CLI_HANDLE_STMT,
                                                         .release_semaphore = 1,
                                                         .want_latch = 1};
// Parameters are read by a later or pending execute, so the rule runs before the worker. For
// example, while SQLExecute is pending on this statement, this call is another function and ends
// with -1 and S1010; the pending record stays, and SQLExecute can still be called again to resume.
inline constexpr cli_api_desc CLI_API_BINDPARAMETER = {.name = "SQLBindParameter",
                                                       .function_id = SQL_API_SQLBINDPARAMETER,
                                                       .trace_number = 153,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1,
                                                       .async_rule = CLI_ASYNC_FRAME};
// Must be able to run while another function is pending, so async_rule stays 0; under the rule,
// cancelling a pending SQLExecute would be a call of another function and get S1010. want_latch is
// also 0: the call keeps the connection's entry latch and does not ask for the statement latch,
// which a running call on the same statement may be holding. Setting want_latch would make the
// cancel wait for the very call it is meant to stop.
inline constexpr cli_api_desc CLI_API_CANCEL = {.name = "SQLCancel",
                                                .function_id = SQL_API_SQLCANCEL,
                                                .trace_number = 29,
                                                .handle_type = CLI_HANDLE_STMT,
                                                .want_entry_latch = 1};
// CLI_ASYNC_WORKER means the frame makes no check, so the worker has to call CLI_applyAsyncRule
// itself and return its -1 when refused. Work done before that call runs even while another call
// is pending. If the worker returns before applying the rule, async_checked is not set, so the
// exit records no outcome and an existing pending record is left alone.
inline constexpr cli_api_desc CLI_API_COLATTRIBUTES = {.name = "SQLColAttributes",
                                                       .function_id = SQL_API_SQLCOLATTRIBUTES,
                                                       .trace_number = 18,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1,
                                                       .async_rule = CLI_ASYNC_WORKER};
// A catalog function produces a result set on the statement, so it can be pending like an execute.
// Its worker applies the rule, and a repeated call on the same statement arrives with
// call->reentry set instead of being refused.
inline constexpr cli_api_desc CLI_API_COLUMNPRIVILEGES = {
    .name = "SQLColumnPrivileges",
    .function_id = SQL_API_SQLCOLUMNPRIVILEGES,
    .trace_number = 134,
    .handle_type = CLI_HANDLE_STMT,
    .release_semaphore = 1,
    .want_latch = 1,
    .async_rule = CLI_ASYNC_WORKER};
// Follows the same scheme as the other catalog functions. Changing async_rule to CLI_ASYNC_FRAME
// without removing the worker's own CLI_applyAsyncRule call would run the rule twice, and the
// second run would find the pending record already cleared and lose the re-entry.
inline constexpr cli_api_desc CLI_API_COLUMNS = {.name = "SQLColumns",
                                                 .function_id = SQL_API_SQLCOLUMNS,
                                                 .trace_number = 95,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_WORKER};
// Giving the semaphore back matters here because a connect may wait on the server for a long time.
// Under multithread support only the connection's latch is then held, so work on other connections
// goes on. There is no statement, hence no asynchronous rule.
inline constexpr cli_api_desc CLI_API_CONNECT = {.name = "SQLConnect",
                                                 .function_id = SQL_API_SQLCONNECT,
                                                 .trace_number = 7,
                                                 .handle_type = CLI_HANDLE_DBC,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1};
// Works on an environment before any connection need exist. An environment whose set-up failed is
// answered with -2, and the no-handle diagnostic stack is emptied as well as the environment's own
// list, so old entries there are not mistaken for errors of this call. The semaphore is kept until
// the exit.
inline constexpr cli_api_desc CLI_API_DATASOURCES = {
    .name = "SQLDataSources",
    .function_id = SQL_API_SQLDATASOURCES,
    .trace_number = 24,
    .handle_type = CLI_HANDLE_ENV,
    .flags = CLI_API_REFUSE_INIT_FAILED | CLI_API_CLEAR_NOHANDLE};
// The worker applies the asynchronous rule. Describing a column while another function is pending
// on the connection is therefore refused from inside the worker, not by the frame.
inline constexpr cli_api_desc CLI_API_DESCRIBECOL = {.name = "SQLDescribeCol",
                                                     .function_id = SQL_API_SQLDESCRIBECOL,
                                                     .trace_number = 17,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1,
                                                     .async_rule = CLI_ASYNC_WORKER};
// Unlike SQLDescribeCol, the frame applies the rule, so the worker starts with the pending record
// already cleared and reads call->reentry to learn whether it is resuming itself.
inline constexpr cli_api_desc CLI_API_DESCRIBEPARAM = {.name = "SQLDescribeParam",
                                                       .function_id = SQL_API_SQLDESCRIBEPARAM,
                                                       .trace_number = 160,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1,
                                                       .async_rule = CLI_ASYNC_FRAME};
// Holds the runtime semaphore as well as the connection's latch while the worker runs. Other calls
// stop at their semaphore step, before validating a handle, so none can enter a statement of this
// connection halfway through the teardown. SQLConnect, by contrast, gives the semaphore back.
inline constexpr cli_api_desc CLI_API_DISCONNECT = {.name = "SQLDisconnect",
                                                    .function_id = SQL_API_SQLDISCONNECT,
                                                    .trace_number = 8,
                                                    .handle_type = CLI_HANDLE_DBC,
                                                    .want_latch = 1};
// Latched like SQLConnect: the semaphore is given back during validation, which matters all the
// more if the connect waits on a user's input as well as on the server.
inline constexpr cli_api_desc CLI_API_DRIVERCONNECT = {.name = "SQLDriverConnect",
                                                       .function_id = SQL_API_SQLDRIVERCONNECT,
                                                       .trace_number = 123,
                                                       .handle_type = CLI_HANDLE_DBC,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// SQLError has one description for each kind of handle; the three share name, function_id and
// trace_number, so timer and trace show a single function. CLI_API_KEEP_DIAG is essential: without
// it the entry steps would clear the diagnostic list before the worker could read it.
// CLI_API_REFUSE_INIT_FAILED is absent, so the reason for a failed environment set-up can still be
// fetched.
inline constexpr cli_api_desc CLI_API_ERROR_ENV = {.name = "SQLError",
                                                   .function_id = SQL_API_SQLERROR,
                                                   .trace_number = 30,
                                                   .handle_type = CLI_HANDLE_ENV,
                                                   .flags = CLI_API_KEEP_DIAG};
// The connection form gives back the semaphore and takes the connection's latch, so the list is
// not changed by another call under that latch while it is read.
inline constexpr cli_api_desc CLI_API_ERROR_DBC = {.name = "SQLError",
                                                   .function_id = SQL_API_SQLERROR,
                                                   .trace_number = 30,
                                                   .handle_type = CLI_HANDLE_DBC,
                                                   .release_semaphore = 1,
                                                   .want_latch = 1,
                                                   .flags = CLI_API_KEEP_DIAG};
// Takes no part in the asynchronous rule, so errors can be read while a call is pending. Under the
// rule, a read after an S1010 refusal would itself be refused, and that refusal would add to the
// list being read. CLI_API_KEEP_DIAG also leaves the stored API name as the function that failed,
// not SQLError.
inline constexpr cli_api_desc CLI_API_ERROR = {.name = "SQLError",
                                               .function_id = SQL_API_SQLERROR,
                                               .trace_number = 30,
                                               .handle_type = CLI_HANDLE_STMT,
                                               .release_semaphore = 1,
                                               .want_latch = 1,
                                               .flags = CLI_API_KEEP_DIAG};
// Prepares and executes in one call, and is a function of its own to the asynchronous rule. A
// pending SQLExecDirect is resumed by calling SQLExecDirect again on the same statement;
// SQLExecute there would be refused with S1010.
inline constexpr cli_api_desc CLI_API_EXECDIRECT = {.name = "SQLExecDirect",
                                                    .function_id = SQL_API_SQLEXECDIRECT,
                                                    .trace_number = 14,
                                                    .handle_type = CLI_HANDLE_STMT,
                                                    .release_semaphore = 1,
                                                    .want_latch = 1,
                                                    .async_rule = CLI_ASYNC_FRAME};
// The pending record belongs to the connection, not the statement. If SQLExecute is pending on
// statement A, then SQLExecute on statement B of the same connection gets -1 and S1010. Calling it
// again on A passes: the record is cleared, call->reentry is set, the worker resumes, and the exit
// records the outcome anew.
inline constexpr cli_api_desc CLI_API_EXECUTE = {.name = "SQLExecute",
                                                 .function_id = SQL_API_SQLEXECUTE,
                                                 .trace_number = 12,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_FRAME};
// Differs from SQLFetch in that its worker applies the rule. As the function ids also differ, a
// pending SQLExtendedFetch cannot be resumed by SQLFetch, nor the reverse.
inline constexpr cli_api_desc CLI_API_EXTENDEDFETCH = {.name = "SQLExtendedFetch",
                                                       .function_id = SQL_API_SQLEXTENDEDFETCH,
                                                       .trace_number = 141,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1,
                                                       .async_rule = CLI_ASYNC_WORKER};
// The frame applies the rule, so a fetch during a pending execute ends before the worker can touch
// a cursor that may not be open yet.
inline constexpr cli_api_desc CLI_API_FETCH = {.name = "SQLFetch",
                                               .function_id = SQL_API_SQLFETCH,
                                               .trace_number = 21,
                                               .handle_type = CLI_HANDLE_STMT,
                                               .release_semaphore = 1,
                                               .want_latch = 1,
                                               .async_rule = CLI_ASYNC_FRAME};
// Relates two tables but needs one statement, so it latches and applies the rule as the other
// catalog functions do.
inline constexpr cli_api_desc CLI_API_FOREIGNKEYS = {.name = "SQLForeignKeys",
                                                     .function_id = SQL_API_SQLFOREIGNKEYS,
                                                     .trace_number = 136,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1,
                                                     .async_rule = CLI_ASYNC_WORKER};
// The worker frees the connection, and with it the latch the frame would release at the exit; a
// worker that destroys that latch has to set call->latch to null, or the exit would release freed
// memory. Keeping the semaphore holds other threads back before validation, so they cannot look up
// the handle while the block is going away.
inline constexpr cli_api_desc CLI_API_FREECONNECT = {.name = "SQLFreeConnect",
                                                     .function_id = SQL_API_SQLFREECONNECT,
                                                     .trace_number = 5,
                                                     .handle_type = CLI_HANDLE_DBC,
                                                     .want_latch = 1};
// CLI_API_REFUSE_INIT_FAILED is left out, since an environment whose set-up failed must still be
// freed; with the flag it would be answered with -2 and stay allocated. The no-handle diagnostic
// stack is emptied too. The semaphore stays held through the worker, so no other call validates a
// handle in the meantime.
inline constexpr cli_api_desc CLI_API_FREEENV = {.name = "SQLFreeEnv",
                                                 .function_id = SQL_API_SQLFREEENV,
                                                 .trace_number = 4,
                                                 .handle_type = CLI_HANDLE_ENV,
                                                 .flags = CLI_API_CLEAR_NOHANDLE};
// Holds two latches: the statement's in call->latch and the connection's in call->entry_latch.
// When the option drops the statement, its block and latch disappear, so the worker sets
// call->stmt and call->latch to null, while the entry latch still guards the connection and is
// released at the exit. CLI_API_NO_ASYNC_RECORD keeps the rule, so a free is refused while another
// function is pending, but the free itself is not recorded as pending.
inline constexpr cli_api_desc CLI_API_FREESTMT = {.name = "SQLFreeStmt",
                                                  .function_id = SQL_API_SQLFREESTMT,
                                                  .trace_number = 6,
                                                  .handle_type = CLI_HANDLE_STMT,
                                                  .release_semaphore = 1,
                                                  .want_entry_latch = 1,
                                                  .want_latch = 1,
                                                  .async_rule = CLI_ASYNC_WORKER,
                                                  .flags = CLI_API_NO_ASYNC_RECORD};
// Reads under the connection's latch alone once the semaphore is given back. SQLSetConnectOption
// keeps the semaphore as well, so the two descriptions are not interchangeable.
inline constexpr cli_api_desc CLI_API_GETCONNECTOPTION = {
    .name = "SQLGetConnectOption",
    .function_id = SQL_API_SQLGETCONNECTOPTION,
    .trace_number = 93,
    .handle_type = CLI_HANDLE_DBC,
    .release_semaphore = 1,
    .want_latch = 1};
// Leaves async_rule at 0, so the name can be read while another call is pending on the statement
// without disturbing the pending record.
inline constexpr cli_api_desc CLI_API_GETCURSORNAME = {.name = "SQLGetCursorName",
                                                       .function_id = SQL_API_SQLGETCURSORNAME,
                                                       .trace_number = 11,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// A long value may be fetched in pieces by repeated calls. Such a repeat is an ordinary new call
// unless the previous one was recorded as pending; call->reentry, set when the worker applies the
// rule, tells the two apart.
inline constexpr cli_api_desc CLI_API_GETDATA = {.name = "SQLGetData",
                                                 .function_id = SQL_API_SQLGETDATA,
                                                 .trace_number = 22,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_WORKER};
// A failed environment gives -2 here, so the worker can count on a completed set-up. Unlike
// SQLDataSources, it leaves the no-handle diagnostic stack as it was.
inline constexpr cli_api_desc CLI_API_GETENVATTR = {.name = "SQLGetEnvAttr",
                                                    .function_id = SQL_API_SQLGETENVATTR,
                                                    .trace_number = 156,
                                                    .handle_type = CLI_HANDLE_ENV,
                                                    .flags = CLI_API_REFUSE_INIT_FAILED};
// Validates a connection, as the answer may depend on the server it is connected to; the semaphore
// is exchanged for that connection's latch.
inline constexpr cli_api_desc CLI_API_GETFUNCTIONS = {.name = "SQLGetFunctions",
                                                      .function_id = SQL_API_SQLGETFUNCTIONS,
                                                      .trace_number = 25,
                                                      .handle_type = CLI_HANDLE_DBC,
                                                      .release_semaphore = 1,
                                                      .want_latch = 1};
// Needs a connection but no statement, so it can be called while an asynchronous call is pending
// on one of the connection's statements: nothing in the frame refuses it.
inline constexpr cli_api_desc CLI_API_GETINFO = {.name = "SQLGetInfo",
                                                 .function_id = SQL_API_SQLGETINFO,
                                                 .trace_number = 23,
                                                 .handle_type = CLI_HANDLE_DBC,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1};
// The large-object functions SQLGetLength, SQLGetPosition and SQLGetSubString share one scheme:
// statement latch, semaphore given back, and no asynchronous rule. A call of theirs is never
// recorded as pending by the frame.
inline constexpr cli_api_desc CLI_API_GETLENGTH = {.name = "SQLGetLength",
                                                   .function_id = SQL_API_SQLGETLENGTH,
                                                   .trace_number = 146,
                                                   .handle_type = CLI_HANDLE_STMT,
                                                   .release_semaphore = 1,
                                                   .want_latch = 1};
// May search a value on the server, so giving back the semaphore keeps a long search from holding
// up other connections.
inline constexpr cli_api_desc CLI_API_GETPOSITION = {.name = "SQLGetPosition",
                                                     .function_id = SQL_API_SQLGETPOSITION,
                                                     .trace_number = 147,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1};
// Carries CLI_API_KEEP_DIAG for the same reason as SQLError: the entry steps would otherwise empty
// the SQLCA that the caller is asking for. It too accepts a failed environment, since
// CLI_API_REFUSE_INIT_FAILED is not set.
inline constexpr cli_api_desc CLI_API_GETSQLCA_ENV = {.name = "SQLGetSQLCA",
                                                      .function_id = SQL_API_SQLGETSQLCA,
                                                      .trace_number = 22,
                                                      .handle_type = CLI_HANDLE_ENV,
                                                      .want_latch = 1,
                                                      .flags = CLI_API_KEEP_DIAG};
// Reads the connection's SQLCA; here call->sqlca is the one of the validated connection, not of
// any of its statements.
inline constexpr cli_api_desc CLI_API_GETSQLCA_DBC = {.name = "SQLGetSQLCA",
                                                      .function_id = SQL_API_SQLGETSQLCA,
                                                      .trace_number = 22,
                                                      .handle_type = CLI_HANDLE_DBC,
                                                      .release_semaphore = 1,
                                                      .want_latch = 1,
                                                      .flags = CLI_API_KEEP_DIAG};
// Reads the SQLCA left by the last call on the statement. With no asynchronous rule, reading it
// neither fails nor clears the record while a call is pending.
inline constexpr cli_api_desc CLI_API_GETSQLCA = {.name = "SQLGetSQLCA",
                                                  .function_id = SQL_API_SQLGETSQLCA,
                                                  .trace_number = 22,
                                                  .handle_type = CLI_HANDLE_STMT,
                                                  .release_semaphore = 1,
                                                  .want_latch = 1,
                                                  .flags = CLI_API_KEEP_DIAG};
// Can be called during a pending call, as it has no part in the rule; the statement latch still
// keeps it from overlapping a worker that is running under that latch.
inline constexpr cli_api_desc CLI_API_GETSTMTOPTION = {.name = "SQLGetStmtOption",
                                                       .function_id = SQL_API_SQLGETSTMTOPTION,
                                                       .trace_number = 92,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// Latched as SQLGetLength and SQLGetPosition are; the part of the value is returned through the
// caller's buffer or file by the worker, outside the frame's concern.
inline constexpr cli_api_desc CLI_API_GETSUBSTRING = {.name = "SQLGetSubString",
                                                      .function_id = SQL_API_SQLGETSUBSTRING,
                                                      .trace_number = 148,
                                                      .handle_type = CLI_HANDLE_STMT,
                                                      .release_semaphore = 1,
                                                      .want_latch = 1};
// Returns a result set describing data types, which is why it follows the catalog functions and
// applies the rule in its worker.
inline constexpr cli_api_desc CLI_API_GETTYPEINFO = {.name = "SQLGetTypeInfo",
                                                     .function_id = SQL_API_SQLGETTYPEINFO,
                                                     .trace_number = 26,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1,
                                                     .async_rule = CLI_ASYNC_WORKER};
// Moving on to the next result set closes the current one, so the frame tests for a pending call
// first; a refused call leaves the current results as they are.
inline constexpr cli_api_desc CLI_API_MORERESULTS = {.name = "SQLMoreResults",
                                                     .function_id = SQL_API_SQLMORERESULTS,
                                                     .trace_number = 124,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1,
                                                     .async_rule = CLI_ASYNC_FRAME};
// Translates SQL text without a statement, so validation ends at the connection and the
// asynchronous rule, which works on the call's statement, does not apply.
inline constexpr cli_api_desc CLI_API_NATIVESQL = {.name = "SQLNativeSql",
                                                   .function_id = SQL_API_SQLNATIVESQL,
                                                   .trace_number = 125,
                                                   .handle_type = CLI_HANDLE_DBC,
                                                   .release_semaphore = 1,
                                                   .want_latch = 1};
// The number of markers is known once the statement is prepared; with the frame's check, asking
// while SQLPrepare is pending gives S1010 instead of an early answer.
inline constexpr cli_api_desc CLI_API_NUMPARAMS = {.name = "SQLNumParams",
                                                   .function_id = SQL_API_SQLNUMPARAMS,
                                                   .trace_number = 126,
                                                   .handle_type = CLI_HANDLE_STMT,
                                                   .release_semaphore = 1,
                                                   .want_latch = 1,
                                                   .async_rule = CLI_ASYNC_FRAME};
// The rule is applied by the worker here, whereas SQLNumParams leaves it to the frame, so the two
// workers cannot be given each other's async_rule unchanged.
inline constexpr cli_api_desc CLI_API_NUMRESULTCOLS = {.name = "SQLNumResultCols",
                                                       .function_id = SQL_API_SQLNUMRESULTCOLS,
                                                       .trace_number = 16,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1,
                                                       .async_rule = CLI_ASYNC_WORKER};
// Continues an execute that asked for parameter data. An execute that returned for lack of data is
// not a pending asynchronous call, so the rule lets SQLParamData through; one that is still
// executing blocks it.
inline constexpr cli_api_desc CLI_API_PARAMDATA = {.name = "SQLParamData",
                                                   .function_id = SQL_API_SQLPARAMDATA,
                                                   .trace_number = 89,
                                                   .handle_type = CLI_HANDLE_STMT,
                                                   .release_semaphore = 1,
                                                   .want_latch = 1,
                                                   .async_rule = CLI_ASYNC_FRAME};
// Sets the number of parameter rows for later executes and takes no part in the rule, so the frame
// does not stop it while an execute is pending.
inline constexpr cli_api_desc CLI_API_PARAMOPTIONS = {.name = "SQLParamOptions",
                                                      .function_id = SQL_API_SQLPARAMOPTIONS,
                                                      .trace_number = 128,
                                                      .handle_type = CLI_HANDLE_STMT,
                                                      .release_semaphore = 1,
                                                      .want_latch = 1};
// Once pending, it has to be called again until it completes before SQLExecute on the same
// statement is let through, since SQLExecute is another function to the rule.
inline constexpr cli_api_desc CLI_API_PREPARE = {.name = "SQLPrepare",
                                                 .function_id = SQL_API_SQLPREPARE,
                                                 .trace_number = 13,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_FRAME};
// A catalog function with one statement and a result set; the rule is left to the worker.
inline constexpr cli_api_desc CLI_API_PRIMARYKEYS = {.name = "SQLPrimaryKeys",
                                                     .function_id = SQL_API_SQLPRIMARYKEYS,
                                                     .trace_number = 130,
                                                     .handle_type = CLI_HANDLE_STMT,
                                                     .release_semaphore = 1,
                                                     .want_latch = 1,
                                                     .async_rule = CLI_ASYNC_WORKER};
// Shares its scheme with SQLProcedures but has its own function_id, so neither call can resume the
// other when pending.
inline constexpr cli_api_desc CLI_API_PROCEDURECOLUMNS = {
    .name = "SQLProcedureColumns",
    .function_id = SQL_API_SQLPROCEDURECOLUMNS,
    .trace_number = 143,
    .handle_type = CLI_HANDLE_STMT,
    .release_semaphore = 1,
    .want_latch = 1,
    .async_rule = CLI_ASYNC_WORKER};
// Its worker must apply the rule before it replaces the statement's results, because the frame has
// not checked for a pending call.
inline constexpr cli_api_desc CLI_API_PROCEDURES = {.name = "SQLProcedures",
                                                    .function_id = SQL_API_SQLPROCEDURES,
                                                    .trace_number = 142,
                                                    .handle_type = CLI_HANDLE_STMT,
                                                    .release_semaphore = 1,
                                                    .want_latch = 1,
                                                    .async_rule = CLI_ASYNC_WORKER};
// Sends one piece of a parameter value. If a piece is pending, the caller repeats SQLPutData, and
// call->reentry lets the worker tell that repeat from the next piece, which would otherwise be
// sent twice. SQLParamData is refused until the pending piece is done.
inline constexpr cli_api_desc CLI_API_PUTDATA = {.name = "SQLPutData",
                                                 .function_id = SQL_API_SQLPUTDATA,
                                                 .trace_number = 90,
                                                 .handle_type = CLI_HANDLE_STMT,
                                                 .release_semaphore = 1,
                                                 .want_latch = 1,
                                                 .async_rule = CLI_ASYNC_FRAME};
// Answers from the outcome of an execute, so it takes part in the rule, through its worker: while
// the execute is pending there is no final count to return.
inline constexpr cli_api_desc CLI_API_ROWCOUNT = {.name = "SQLRowCount",
                                                  .function_id = SQL_API_SQLROWCOUNT,
                                                  .trace_number = 20,
                                                  .handle_type = CLI_HANDLE_STMT,
                                                  .release_semaphore = 1,
                                                  .want_latch = 1,
                                                  .async_rule = CLI_ASYNC_WORKER};
// Supplies column descriptions from the application and is not checked against pending calls by
// the frame.
inline constexpr cli_api_desc CLI_API_SETCOLATTRIBUTES = {
    .name = "SQLSetColAttributes",
    .function_id = SQL_API_SQLSETCOLATTRIBUTES,
    .trace_number = 127,
    .handle_type = CLI_HANDLE_STMT,
    .release_semaphore = 1,
    .want_latch = 1};
// Keeps the semaphore throughout, in addition to the connection's latch, so a change of option
// does not overlap the validation of other calls. The work done here should stay short, as calls
// on other connections wait for it too.
inline constexpr cli_api_desc CLI_API_SETCONNECTOPTION = {
    .name = "SQLSetConnectOption",
    .function_id = SQL_API_SQLSETCONNECTOPTION,
    .trace_number = 94,
    .handle_type = CLI_HANDLE_DBC,
    .want_latch = 1};
// Unlike SQLSetConnectOption, it gives the semaphore back during validation and works under the
// connection's latch.
inline constexpr cli_api_desc CLI_API_SETCONNECTION = {.name = "SQLSetConnection",
                                                       .function_id = SQL_API_SQLSETCONNECTION,
                                                       .trace_number = 158,
                                                       .handle_type = CLI_HANDLE_DBC,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// Takes the statement latch as SQLGetCursorName does, so a name is not read by that function while
// it is being replaced.
inline constexpr cli_api_desc CLI_API_SETCURSORNAME = {.name = "SQLSetCursorName",
                                                       .function_id = SQL_API_SQLSETCURSORNAME,
                                                       .trace_number = 10,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// Changes settings of the environment with the semaphore held to the exit, which keeps other calls
// from passing entry while a setting changes. A failed environment is refused with -2.
inline constexpr cli_api_desc CLI_API_SETENVATTR = {.name = "SQLSetEnvAttr",
                                                    .function_id = SQL_API_SQLSETENVATTR,
                                                    .trace_number = 157,
                                                    .handle_type = CLI_HANDLE_ENV,
                                                    .flags = CLI_API_REFUSE_INIT_FAILED};
// The older way to bind a parameter. It leaves async_rule at 0, where SQLBindParameter has the
// frame apply the rule, so sharing a worker between them does not make their frames equal.
inline constexpr cli_api_desc CLI_API_SETPARAM = {.name = "SQLSetParam",
                                                  .function_id = SQL_API_SQLSETPARAM,
                                                  .trace_number = 9,
                                                  .handle_type = CLI_HANDLE_STMT,
                                                  .release_semaphore = 1,
                                                  .want_latch = 1};
// Differs from SQLSetStmtOption in taking part in the rule, which its worker must apply before
// changing the cursor settings.
inline constexpr cli_api_desc CLI_API_SETSCROLLOPTIONS = {
    .name = "SQLSetScrollOptions",
    .function_id = SQL_API_SQLSETSCROLLOPTIONS,
    .trace_number = 139,
    .handle_type = CLI_HANDLE_STMT,
    .release_semaphore = 1,
    .want_latch = 1,
    .async_rule = CLI_ASYNC_WORKER};
// Has no asynchronous rule, so an option can be set while a call is pending; the statement latch
// alone orders it against calls that are running.
inline constexpr cli_api_desc CLI_API_SETSTMTOPTION = {.name = "SQLSetStmtOption",
                                                       .function_id = SQL_API_SQLSETSTMTOPTION,
                                                       .trace_number = 91,
                                                       .handle_type = CLI_HANDLE_STMT,
                                                       .release_semaphore = 1,
                                                       .want_latch = 1};
// Finds the columns that identify a row. As a catalog function it may be pending, and the rule is
// applied in its worker.
inline constexpr cli_api_desc CLI_API_SPECIALCOLUMNS = {.name = "SQLSpecialColumns",
                                                        .function_id = SQL_API_SQLSPECIALCOLUMNS,
                                                        .trace_number = 98,
                                                        .handle_type = CLI_HANDLE_STMT,
                                                        .release_semaphore = 1,
                                                        .want_latch = 1,
                                                        .async_rule = CLI_ASYNC_WORKER};
// If the worker throws before it has applied the rule, CLI_runApi still turns the exception into
// -1 and the pending record of another call is not touched.
inline constexpr cli_api_desc CLI_API_STATISTICS = {.name = "SQLStatistics",
                                                    .function_id = SQL_API_SQLSTATISTICS,
                                                    .trace_number = 97,
                                                    .handle_type = CLI_HANDLE_STMT,
                                                    .release_semaphore = 1,
                                                    .want_latch = 1,
                                                    .async_rule = CLI_ASYNC_WORKER};
// Scheme of SQLColumnPrivileges, with its own function_id, so a pending call of one is not resumed
// by the other.
inline constexpr cli_api_desc CLI_API_TABLEPRIVILEGES = {.name = "SQLTablePrivileges",
                                                         .function_id = SQL_API_SQLTABLEPRIVILEGES,
                                                         .trace_number = 132,
                                                         .handle_type = CLI_HANDLE_STMT,
                                                         .release_semaphore = 1,
                                                         .want_latch = 1,
                                                         .async_rule = CLI_ASYNC_WORKER};
// A worker that is refused by CLI_applyAsyncRule returns at once with -1; going on would replace
// the results that the pending call is still producing.
inline constexpr cli_api_desc CLI_API_TABLES = {.name = "SQLTables",
                                                .function_id = SQL_API_SQLTABLES,
                                                .trace_number = 96,
                                                .handle_type = CLI_HANDLE_STMT,
                                                .release_semaphore = 1,
                                                .want_latch = 1,
                                                .async_rule = CLI_ASYNC_WORKER};
// Used when the transaction ends for the environment and not for a single connection. The
// semaphore is kept while the worker runs, so other threads do not start new work through the
// frame in the middle of it. A failed environment gives -2.
inline constexpr cli_api_desc CLI_API_TRANSACT_ENV = {.name = "SQLTransact",
                                                      .function_id = SQL_API_SQLTRANSACT,
                                                      .trace_number = 31,
                                                      .handle_type = CLI_HANDLE_ENV,
                                                      .want_latch = 1,
                                                      .flags = CLI_API_REFUSE_INIT_FAILED};
// Ends the transaction of one connection. The semaphore is given back, so a commit waiting on its
// server holds up that connection and not the others. CLI_API_REFUSE_INIT_FAILED is set on the
// environment form alone, as the flag concerns an environment handle.
inline constexpr cli_api_desc CLI_API_TRANSACT = {.name = "SQLTransact",
                                                  .function_id = SQL_API_SQLTRANSACT,
                                                  .trace_number = 31,
                                                  .handle_type = CLI_HANDLE_DBC,
                                                  .release_semaphore = 1,
                                                  .want_latch = 1};
