// The entry and exit protocol shared by every exported API function.
//
// Entry, in order: trace entry (component 42); the thread placed in a
// runtime context; the runtime semaphore taken; timer and CLI trace entry
// records; output handles cleared; the handle validated (with multithread
// support the semaphore is exchanged for the connection's and statement's
// latches); the thread attached to the connection's context; internal
// statements and failed environments refused; the API name stored and the
// handle's diagnostic list and SQLCA cleared (except for functions that read
// them, CLI_API_KEEP_DIAG); the asynchronous-call rule.
// Then the worker runs. Exit, in order: the asynchronous record; the call
// latch; the semaphore; trace exit; the latch (or the semaphore); timer and
// CLI trace exit records. Only what the call holds is released.
//
// Every exported function runs through CLI_runApi:
//
//   SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
//       return CLI_runApi(CLI_API_EXECUTE, hstmt, nullptr,
//           [&](uint8_t is_exit, int16_t rc) {
//               if (!is_exit) CLI_traceEnterSQLExecute(hstmt);
//               else CLI_traceLeaveSQLExecute(rc);
//           },
//           [&](cli_api_call& call) { return CLI_executeWorker(call.stmt); });
//   }
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/cli_trace.h"

// How a function takes part in the asynchronous-call rule.
enum : uint8_t {
    CLI_ASYNC_NONE = 0,    // never
    CLI_ASYNC_FRAME = 1,   // the frame applies it right before the worker
    CLI_ASYNC_WORKER = 2,  // the function applies it itself (CLI_applyAsyncRule)
};

// Flags of a function's frame.
enum : uint8_t {
    CLI_API_REFUSE_INIT_FAILED = 0x01,  // an environment whose set-up failed gives -2
    CLI_API_CLEAR_NOHANDLE = 0x02,      // also empties the no-handle diagnostic stack
    CLI_API_NO_ASYNC_RECORD = 0x04,     // applies the rule but records no pending call
    CLI_API_NO_HANDLE = 0x08,           // no handle to validate (SQLAllocEnv)
    CLI_API_KEEP_DIAG = 0x10,           // keeps the API name, the diagnostic list and the
                                        // SQLCA (SQLError, SQLGetSQLCA read them)
};

// The fixed description of one exported function's frame.
struct cli_api_desc {
    const char* name;           // "SQLExecute": API name and trace name
    int16_t function_id;        // SQL_API_ number: timer and asynchronous record
    uint16_t trace_number;      // component-42 trace number
    int16_t handle_type;        // CLI_HANDLE_ENV, _DBC or _STMT
    uint8_t release_semaphore;  // give the semaphore back inside validation
    uint8_t want_entry_latch;   // keep the connection's entry latch (SQLFreeStmt, SQLCancel)
    uint8_t want_latch;         // take the connection's entry or the statement latch
    uint8_t async_rule;         // CLI_ASYNC_*
    uint8_t flags;              // CLI_API_*
};

// The state of one call, handed to the worker.
struct cli_api_call {
    const cli_api_desc* desc;
    int16_t result;
    cli_env* env;            // the environment of the handle
    cli_dbc* dbc;            // the connection (also of a statement)
    cli_stmt* stmt;          // the statement; a worker that frees it sets this null
    cli_diag_list* diag;     // the validated handle's list
    SQLCA* sqlca;            // the validated handle's SQLCA
    cli_latch* latch;        // latch released at exit (statement or entry latch);
                             // a worker that destroys it sets this null
    cli_latch* entry_latch;  // entry latch held besides the statement latch
    uint8_t call_latch_held;
    uint8_t semaphore_held;
    uint8_t async_checked;    // the rule passed: the exit records the outcome
    uint8_t async_refused;    // refused with S1010: the pending record stays
    uint8_t reentry;          // the pending call of this statement and function
    uint8_t entered;          // the timer entry was recorded
    uint8_t trace_entered;    // the CLI trace entry record was written
    uint32_t context;         // the thread's context at entry
    uint32_t stmt_handle;     // the validated statement's handle
    uint8_t env_no_latching;  // SQLAllocEnv: 0 when multithread support was granted
    // Writes the function's whole CLI trace record: the entry record
    // (is_exit 0, rc 0) or the exit record (is_exit 1, rc the result). Null:
    // the function writes no records.
    void (*trace_record)(const cli_api_call* call, uint8_t is_exit, int16_t rc);
    void* trace_ctx;  // the function's tracer
};

// Looks up a handle and, with multithread support, exchanges the runtime
// semaphore for the connection's and statement's latches (see the rules in
// api_frame.cpp). *out := null first. 0; -2 for a refused handle or a
// failed latch release; -1 for a failed latch acquisition (119, 58004, on
// `diag` when given). `table`: the sub-table of types 4-6.
int CLI_validateHandle(int16_t type, uint32_t handle, void** out, cli_handle_table* table,
                       uint8_t release_semaphore, cli_latch** entry_latch_out,
                       cli_latch** latch_out, cli_diag_list* diag);

// Prepares a call record for `desc`.
void CLI_initApiCall(cli_api_call* call, const cli_api_desc* desc);

// Entry steps. `output_handle` (may be null) is cleared when not null. True:
// the worker runs; false: the call has ended with call->result, and
// CLI_apiLeave returns it.
bool CLI_apiEnter(cli_api_call* call, SQLHANDLE handle, SQLHANDLE* output_handle);

// The asynchronous rule for the call's statement: another pending call on
// the connection (another statement or another function) gives driver
// error 125 (S1010) and -1, leaving the pending record as it is; otherwise
// the pending statement and function are cleared (call->reentry tells
// whether this call resumes the pending one) and 0.
int16_t CLI_applyAsyncRule(cli_api_call* call);

// Exit steps; returns the call's result.
SQLRETURN CLI_apiLeave(cli_api_call* call);

// A worker's escaped failure: S1001 for memory, else S1000, on the call's
// list; -1.
int16_t CLI_apiWorkerFailed(cli_api_call* call, bool out_of_memory);

// Driver error -10 (S1000) on `list` with the message "<name> is not
// available yet".
void CLI_recordNotYetAvailable(const char* name, cli_diag_list* list);

// The answer of a function whose worker is not available yet: driver error
// -10 (S1000) with a message naming the function, on the call's list (or on
// the no-handle stack when the call has none); -1.
int16_t CLI_notYetAvailable(cli_api_call* call);

// One exported function's frame around its worker. While CLI_traceIsOn(),
// `tracer(is_exit, rc)` writes the function's whole trace record through its
// CLI_traceEnterSQLxxx / CLI_traceLeaveSQLxxx pair: at entry (0, 0), and at
// exit (1, result) when the entry record was written. `worker(call)` returns
// the function's result.
template <typename Tracer, typename Worker>
SQLRETURN CLI_runApi(const cli_api_desc& desc, SQLHANDLE handle, SQLHANDLE* output_handle,
                     Tracer&& tracer, Worker&& worker) {
    using tracer_type = std::remove_reference_t<Tracer>;
    static_assert(std::is_invocable_v<tracer_type&, uint8_t, int16_t>,
                  "a tracer writes a whole record: tracer(is_exit, rc)");
    cli_api_call call;
    CLI_initApiCall(&call, &desc);
    call.trace_ctx = const_cast<void*>(static_cast<const void*>(&tracer));
    call.trace_record = [](const cli_api_call* c, uint8_t is_exit, int16_t rc) {
        try {
            (*static_cast<tracer_type*>(c->trace_ctx))(is_exit, rc);
        } catch (...) {}
    };
    if (CLI_apiEnter(&call, handle, output_handle)) {
        try {
            call.result = static_cast<int16_t>(worker(call));
        } catch (const std::bad_alloc&) {
            call.result = CLI_apiWorkerFailed(&call, true);
        } catch (...) {
            call.result = CLI_apiWorkerFailed(&call, false);
        }
    }
    return CLI_apiLeave(&call);
}
