// The entry and exit protocol of the exported API functions and the handle
// validation with its latch exchange.
//
// Lock order, on every path: runtime semaphore, handle-table latch (look-up
// only), connection entry latch, (semaphore released), statement latch,
// (entry latch released unless kept), connection call latch, connection
// cancel latch (released at once). The call latch is released first at
// exit, then the semaphore when a latch is held, then the latch itself.

#include "frame/api_frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/svc_trace.h"
#include "frame/cli_trace.h"
#include "frame/config_file.h"
#include "frame/runtime_contexts.h"
#include "frame/timer.h"
#include "vyrsys.h"

namespace {

constexpr uint32_t TRC_VALIDATE = 70;

// What validation leaves held besides its outputs.
struct cli_validate_state {
    // Set once the runtime semaphore has been given back. It stays set when a later step of the
    // validation fails, so the exit does not release the semaphore a second time.
    uint8_t semaphore_released;
    // Set while the connection's call latch is held. The failure paths that release that latch
    // clear it again, so a set flag means exactly one release is still owed.
    uint8_t call_latch_taken;
};

// A latch failure inside validation: 119 (58004) on the list when given.
int latchFailure(cli_diag_list* diag, int result) {
    CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
    return result;
}

// Used on failure paths: the result of the release is dropped so that the first failure remains
// the one reported.
void releaseQuietly(cli_latch* latch) {
    if (latch != nullptr) CLI_releaseLatch(latch);
}

// Takes a connection's entry latch and, when asked, gives the runtime
// semaphore back; on a failure nothing stays held.
int takeEntryLatch(cli_latch* entry, uint8_t release_semaphore, cli_diag_list* diag,
                   cli_validate_state* state) {
    // The entry latch is taken before the semaphore is given back, so with a latch present the
    // thread is never without both. A failure here (-1) leaves the semaphore held and
    // semaphore_released 0; a null latch is skipped, but the semaphore is still released when
    // asked.
    if (entry != nullptr && CLI_acquireLatch(entry) != 0) return latchFailure(diag, -1);
    if (release_semaphore) {
        if (CLI_releaseRuntimeSemaphore() != 0) {
            releaseQuietly(entry);
            return latchFailure(diag, -2);
        }
        state->semaphore_released = 1;
    }
    return 0;
}

// Takes the latches hand over hand: entry, statement, call, then cancel for a moment. The output
// pointers are written only on the success paths, so after a failure the caller sees null latches
// and owes no latch release. At least one of entry_out and latch_out must be non-null;
// validateImpl checks this before the call.
int validateStatementLatches(cli_stmt* stmt, uint8_t release_semaphore, cli_latch** entry_out,
                             cli_latch** latch_out, cli_diag_list* diag,
                             cli_validate_state* state) {
    cli_dbc* dbc = stmt->dbc;
    cli_latch* entry = dbc->entry_latch;
    if (int rc = takeEntryLatch(entry, release_semaphore, diag, state); rc != 0) return rc;
    // The statement may have been dropped while this thread waited.
    if (stmt->in_use == 0) {
        // No error is recorded here. The -2 equals SQL_INVALID_HANDLE, so the caller sees a
        // dropped statement as a bad handle. The semaphore may already be released by now, which
        // only `state` tells.
        releaseQuietly(entry);
        return -2;
    }
    if (latch_out == nullptr) {
        *entry_out = entry;  // SQLCancel: the entry latch only
        return 0;
    }
    // The statement latch is requested while the entry latch is still held, so the in_use check
    // above still holds when the wait begins.
    cli_latch* own = stmt->stmt_latch;
    if (own != nullptr && CLI_acquireLatch(own) != 0) {
        releaseQuietly(entry);
        return latchFailure(diag, -1);
    }
    // A caller that does not ask for the entry latch gives it up once the statement latch is held.
    // Setting `entry` to null afterwards keeps the later failure paths from releasing it twice.
    if (entry_out == nullptr) {
        if (entry != nullptr && CLI_releaseLatch(entry) != 0) {
            releaseQuietly(own);
            return latchFailure(diag, -2);
        }
        entry = nullptr;
    }
    if (dbc->call_latch != nullptr) {
        if (CLI_acquireLatch(dbc->call_latch) != 0) {
            releaseQuietly(own);
            releaseQuietly(entry);
            return latchFailure(diag, -1);
        }
        state->call_latch_taken = 1;
    }
    // From here a failure must undo the call latch, the statement latch and, if kept, the entry
    // latch. Clearing call_latch_taken along with the release keeps CLI_apiLeave from releasing
    // the call latch again.
    if (dbc->cancel_latch != nullptr && CLI_acquireLatch(dbc->cancel_latch) != 0) {
        if (state->call_latch_taken) CLI_releaseLatch(dbc->call_latch);
        state->call_latch_taken = 0;
        releaseQuietly(own);
        releaseQuietly(entry);
        return latchFailure(diag, -1);
    }
    // The cancel latch covers just this store and is released at once, unlike the call latch,
    // which stays held until CLI_apiLeave.
    dbc->current_stmt = stmt->handle;
    if (dbc->cancel_latch != nullptr && CLI_releaseLatch(dbc->cancel_latch) != 0) {
        if (state->call_latch_taken) CLI_releaseLatch(dbc->call_latch);
        state->call_latch_taken = 0;
        releaseQuietly(own);
        releaseQuietly(entry);
        return latchFailure(diag, -2);
    }
    *latch_out = own;
    if (entry_out != nullptr) *entry_out = entry;
    return 0;
}

// Looks the handle up, then exchanges the semaphore for latches according to the handle type.
// `*out` is set only at the very end, so a non-zero return always leaves it null. `state` must
// come in zeroed, since it is only partly written.
int validateImpl(int16_t type, uint32_t handle, void** out, cli_handle_table* table,
                 uint8_t release_semaphore, cli_latch** entry_out, cli_latch** latch_out,
                 cli_diag_list* diag, cli_validate_state* state) {
    *out = nullptr;
    if (entry_out != nullptr) *entry_out = nullptr;
    if (latch_out != nullptr) *latch_out = nullptr;
    void* block = nullptr;
    // A look-up result of -1 is recorded as a system error; other non-zero codes pass through
    // unchanged. Success with a null block is turned into SQL_INVALID_HANDLE.
    int rc = CLI_lookupSlotHandle(type, handle, &block, table, CLI_contextModeOn());
    if (rc == -1) return latchFailure(diag, -1);
    if (rc != 0 || block == nullptr) return rc != 0 ? rc : SQL_INVALID_HANDLE;

    if (type == CLI_HANDLE_ENV) {
        // An environment has no latch exchange here, so the semaphore is released whatever its
        // latching mode. For connections and statements release_semaphore takes effect only with
        // multithread support and a requested latch; otherwise the semaphore stays held.
        if (release_semaphore) {
            if (CLI_releaseRuntimeSemaphore() != 0) return latchFailure(diag, -2);
            state->semaphore_released = 1;
        }
    } else if (type == CLI_HANDLE_DBC) {
        cli_dbc* dbc = static_cast<cli_dbc*>(block);
        bool multithread = dbc->env != nullptr && dbc->env->no_latching == 0;
        if (latch_out != nullptr && multithread) {
            cli_latch* entry = dbc->entry_latch;
            if (int rc = takeEntryLatch(entry, release_semaphore, diag, state); rc != 0) return rc;
            *latch_out = entry;
        }
    } else if (type == CLI_HANDLE_STMT) {
        cli_stmt* stmt = static_cast<cli_stmt*>(block);
        if (stmt->dbc == nullptr) return SQL_INVALID_HANDLE;
        cli_env* env = stmt->dbc->env;
        bool multithread = env != nullptr && env->no_latching == 0;
        // With neither output requested, or with latching off, the statement is returned without
        // taking a latch and without the in_use check made after the wait.
        if (multithread && (latch_out != nullptr || entry_out != nullptr)) {
            rc = validateStatementLatches(stmt, release_semaphore, entry_out, latch_out, diag,
                                          state);
            if (rc != 0) return rc;
        }
    }
    *out = block;
    return 0;
}

// SQLAllocEnv's part of the entry: contexts, then (after the semaphore) the
// "Common" settings that start the trace and the timer and ask for
// multithread support.
int allocEnvContexts() {
    char* disable = nullptr;
    osGetEnvVar("VYRCLI_DISABLEMULTITHREAD", &disable);
    // Only the first character counts, so "1" and "10" both turn context mode off. No default
    // context is made in that case, and the entry goes on as a success.
    if (disable != nullptr && disable[0] == '1') {
        CLI_setContextMode(0);
        return 0;
    }
    CLI_checkProcessChange();
    return CLI_ensureDefaultContext() == -1 ? -1 : 0;
}

uint8_t allocEnvSettings() {
    int32_t disable =
        CLI_iniReadLong(CLI_INI_FILE_NAME, CLI_INI_COMMON, "DisableMultiThread", 1, nullptr);
    // Only the low byte is kept: 1 stays 1 and -1 becomes 255, both meaning no latching, while 256
    // becomes 0. The probe runs only for 0, and its own non-zero answer also turns latching off.
    uint8_t no_latching = static_cast<uint8_t>(disable & 0xFF);
    if (no_latching == 0) no_latching = CLI_probeMultithread();
    cli_trace_settings settings;
    std::memset(&settings, 0, sizeof settings);
    CLI_readTraceSettings(&settings);
    CLI_startTraceAndTimer(&settings);
    return no_latching;
}

}  // namespace

void CLI_recordNotYetAvailable(const char* name, cli_diag_list* list) {
    cli_diag_rec* rec = CLI_recordDriverError(CLI_ERR_GENERAL, list);
    if (rec == nullptr) return;
    char state[6] = {0};
    // The state is copied as five characters into a six-byte zeroed buffer, so it is terminated
    // for the "%s" below. The record is made first because its SQLSTATE is repeated in the text
    // that replaces the standard one.
    std::memcpy(state, rec->sqlstate, 5);
    std::snprintf(rec->text, sizeof rec->text, "%s %s is not available yet. SQLSTATE=%s",
                  CLI_MSG_PREFIX, name, state);
}

// `state` is local here, so the caller is not told separately that the semaphore was released or
// the call latch taken. CLI_apiEnter needs both facts and therefore calls validateImpl directly.
int CLI_validateHandle(int16_t type, uint32_t handle, void** out, cli_handle_table* table,
                       uint8_t release_semaphore, cli_latch** entry_latch_out,
                       cli_latch** latch_out, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_VALIDATE);
    cli_validate_state state = {0, 0};
    int rc = validateImpl(type, handle, out, table, release_semaphore, entry_latch_out, latch_out,
                          diag, &state);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_VALIDATE, rc);
}

// Must run before the other call fields are set, since it wipes them. CLI_apiLeave relies on the
// zeros to tell which steps of the entry were reached.
void CLI_initApiCall(cli_api_call* call, const cli_api_desc* desc) {
    std::memset(call, 0, sizeof *call);
    call->desc = desc;
}

// Returns true when the function may do its work, false with call->result set when it may not.
// Each thing taken is noted in `call` as soon as it is held, so CLI_apiLeave can undo an entry
// that stopped halfway.
bool CLI_apiEnter(cli_api_call* call, SQLHANDLE handle, SQLHANDLE* output_handle) {
    const cli_api_desc* desc = call->desc;
    CLI_traceEntry(CLI_TRC_FRAME, desc->trace_number);

    // The thread's runtime context.
    if (desc->flags & CLI_API_NO_HANDLE) {
        if (allocEnvContexts() != 0) {
            call->result = SQL_ERROR;
            return false;
        }
    } else {
        uint32_t current = 0;
        if (CLI_getCurrentContext(&current) != 0) {
            // A thread without a current context is noted as context 0, so a connection with a
            // non-zero context is attached further down.
            current = 0;
            if (CLI_ensureDefaultContext() < 0) {
                call->result = SQL_ERROR;
                return false;
            }
        }
        call->context = current;
    }

    int rc = CLI_acquireRuntimeSemaphore();
    if (rc != 0) {
        call->result = static_cast<int16_t>(rc);
        return false;
    }
    call->semaphore_held = 1;

    // Timer and CLI trace entry records.
    if (desc->flags & CLI_API_NO_HANDLE) {
        call->env_no_latching = allocEnvSettings();  // the timer start is its entry
    } else {
        CLI_timerRecord(desc->function_id, CLI_TIMER_ENTRY, 0, nullptr);
    }
    // From here on CLI_apiLeave writes the timer's exit record, also for calls refused below.
    call->entered = 1;
    if (call->trace_record != nullptr && CLI_traceIsOn()) {
        call->trace_record(call, 0, 0);
        call->trace_entered = 1;
    }

    // Output handles are cleared; a null pointer is the function's S1009.
    if (output_handle != nullptr) *output_handle = SQL_NULL_HANDLE;
    // Functions without an input handle stop here with the semaphore held and env, dbc, stmt and
    // diag still null. CLI_notYetAvailable has a separate path for that null list.
    if (desc->flags & CLI_API_NO_HANDLE) return true;

    uint32_t slot = 0;
    if (!CLI_handleFromOdbc(handle, &slot)) {
        call->result = SQL_INVALID_HANDLE;
        return false;
    }
    void* block = nullptr;
    cli_latch* entry = nullptr;
    cli_latch* latch = nullptr;
    cli_validate_state state = {0, 0};
    CLI_traceEntry(CLI_TRC_FRAME, TRC_VALIDATE);
    // No list is passed because the block that owns it is not known yet; a latch failure shows
    // only in the return code.
    rc = validateImpl(desc->handle_type, slot, &block, nullptr, desc->release_semaphore,
                      desc->want_entry_latch ? &entry : nullptr,
                      desc->want_latch ? &latch : nullptr, nullptr, &state);
    CLI_traceExit(CLI_TRC_FRAME, TRC_VALIDATE, rc);
    // Copied before rc is tested: a validation can fail after the semaphore was released, for
    // example when the statement was dropped during the wait.
    if (state.semaphore_released) call->semaphore_held = 0;
    call->call_latch_held = state.call_latch_taken;
    if (desc->want_latch) {
        call->latch = latch;
        call->entry_latch = entry;  // SQLFreeStmt keeps both
    } else {
        call->latch = entry;  // SQLCancel: the entry latch is the one to release
    }
    if (rc != 0) {
        call->result = static_cast<int16_t>(rc);
        return false;
    }

    switch (desc->handle_type) {
        case CLI_HANDLE_ENV:
            call->env = static_cast<cli_env*>(block);
            call->diag = &call->env->diag;
            call->sqlca = &call->env->sqlca;
            break;
        case CLI_HANDLE_DBC:
            call->dbc = static_cast<cli_dbc*>(block);
            call->env = call->dbc->env;
            call->diag = &call->dbc->diag;
            call->sqlca = &call->dbc->sqlca;
            break;
        default:
            call->stmt = static_cast<cli_stmt*>(block);
            call->stmt_handle = call->stmt->handle;
            call->dbc = call->stmt->dbc;
            call->env = call->dbc->env;
            call->diag = &call->stmt->diag;
            call->sqlca = &call->stmt->sqlca;
            break;
    }

    // With multithread support the thread works in the connection's context.
    if (call->dbc != nullptr && call->env != nullptr && call->env->no_latching == 0 &&
        call->dbc->context != call->context && call->dbc->null_connect == 0) {
        // A failure leaves the latches in `call`, so they are released on exit like those of a
        // call that ran.
        rc = CLI_attachThreadContext(&call->dbc->context, 0);
        if (rc != 0) {
            call->result = static_cast<int16_t>(rc);
            return false;
        }
    }

    // Statements the driver made for itself; environments that failed.
    if (call->stmt != nullptr && call->stmt->internal) {
        // To the application a driver-made statement looks like a handle that does not exist. Its
        // diagnostics are left as they were, because the clearing comes after these refusals.
        call->result = SQL_INVALID_HANDLE;
        return false;
    }
    if ((desc->flags & CLI_API_REFUSE_INIT_FAILED) && call->env != nullptr &&
        call->env->init_failed) {
        call->result = SQL_INVALID_HANDLE;
        return false;
    }

    // Functions with this flag find the records and SQLCA of the previous call intact; for the
    // others both start empty.
    if (!(desc->flags & CLI_API_KEEP_DIAG)) {
        std::snprintf(call->diag->api_name, sizeof call->diag->api_name, "%s", desc->name);
        CLI_clearDiagList(call->diag);
        std::memset(call->sqlca, 0, sizeof *call->sqlca);
    }
    if (desc->flags & CLI_API_CLEAR_NOHANDLE) CLI_resetEnvlessErrors();

    // Must follow the clearing above, or the sequence error the rule records would be wiped at
    // once.
    if (desc->async_rule == CLI_ASYNC_FRAME && call->stmt != nullptr &&
        CLI_applyAsyncRule(call) != 0) {
        call->result = SQL_ERROR;
        return false;
    }
    return true;
}

// While a call is pending, only the same function on the same statement may continue it. With
// statement 7 and function 11 pending, function 12 on statement 7 is refused with a sequence
// error, while 7 with 11 passes and sets reentry. The pending pair is then zeroed, and
// CLI_apiLeave writes it again if the call is still executing.
int16_t CLI_applyAsyncRule(cli_api_call* call) {
    cli_dbc* dbc = call->dbc;
    if (dbc == nullptr || call->stmt == nullptr) return 0;
    if (dbc->async_pending && (dbc->pending_stmt != call->stmt->handle ||
                               dbc->pending_function != call->desc->function_id)) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, call->diag);
        call->async_refused = 1;
        return SQL_ERROR;
    }
    call->reentry = dbc->async_pending;
    dbc->pending_stmt = 0;
    dbc->pending_function = 0;
    call->async_checked = 1;
    return 0;
}

// Undoes what CLI_apiEnter noted in `call` and returns the final result. The asynchronous record
// is written first, while the call latch is still held, so the next statement call on the
// connection finds it up to date.
SQLRETURN CLI_apiLeave(cli_api_call* call) {
    const cli_api_desc* desc = call->desc;
    int16_t result = call->result;
    cli_dbc* dbc = call->dbc;

    // The asynchronous record. A call refused because another call is
    // pending never passed the rule and leaves the record alone.
    if (call->async_checked && !call->async_refused && !(desc->flags & CLI_API_NO_ASYNC_RECORD) &&
        dbc != nullptr) {
        if (result == SQL_STILL_EXECUTING) {
            dbc->async_pending = 1;
            dbc->pending_stmt = call->stmt_handle;
            dbc->pending_function = desc->function_id;
        } else if (result != SQL_INVALID_HANDLE) {
            // Success and error alike end the pending state; only an invalid handle leaves it
            // unchanged.
            dbc->async_pending = 0;
        }
    }

    // The call latch, held for the whole statement call.
    if (call->call_latch_held && dbc != nullptr) {
        // Reset before the call latch is released, so the reset falls within this call and not
        // within the next one.
        if (call->stmt != nullptr) call->stmt->cancel_issued = 0;
        CLI_releaseLatch(dbc->call_latch);
        call->call_latch_held = 0;
    }

    // Applies when a latch was taken but validation was not asked to release the semaphore.
    if (call->semaphore_held && (call->latch != nullptr || call->entry_latch != nullptr)) {
        CLI_releaseRuntimeSemaphore();
        call->semaphore_held = 0;
    }

    CLI_traceExit(CLI_TRC_FRAME, desc->trace_number, result);

    int release = 0;
    if (call->latch != nullptr) release = CLI_releaseLatch(call->latch);
    // The second latch is released even if the first release failed, and the first failure is the
    // one kept: -1 then -2 gives -1, 0 then -2 gives -2.
    if (call->entry_latch != nullptr) {
        int second = CLI_releaseLatch(call->entry_latch);
        if (release == 0) release = second;
    }
    // Reached with the semaphore still marked held only when neither latch was; its code then
    // counts as the release result.
    if (call->latch == nullptr && call->entry_latch == nullptr && call->semaphore_held)
        release = CLI_releaseLatch(nullptr);
    call->latch = nullptr;
    call->entry_latch = nullptr;
    call->semaphore_held = 0;
    // A failed release replaces even a successful result. The asynchronous record and the service
    // trace above have already used the function's own result, while the CLI trace record below
    // gets the replaced one.
    if (release != 0) result = static_cast<int16_t>(release);

    if (call->entered) CLI_timerRecord(desc->function_id, CLI_TIMER_EXIT, 0, nullptr);
    // The exit record only after an entry record, and only while the trace is on.
    if (call->trace_entered && CLI_traceIsOn()) call->trace_record(call, 1, result);
    call->result = result;
    return result;
}

// Records the error and returns SQL_ERROR without storing it; the value must reach call->result
// before CLI_apiLeave, which reads it from there.
int16_t CLI_apiWorkerFailed(cli_api_call* call, bool out_of_memory) {
    CLI_recordDriverError(out_of_memory ? CLI_ERR_NO_MEMORY : CLI_ERR_GENERAL, call->diag);
    return SQL_ERROR;
}

int16_t CLI_notYetAvailable(cli_api_call* call) {
    if (call->diag != nullptr) {
        CLI_recordNotYetAvailable(call->desc->name, call->diag);
        return SQL_ERROR;
    }
    // The list lives only in this function, so its newest record is saved to the no-handle stack
    // before the list is freed. If the list cannot be initialised, nothing is recorded but the
    // result is still SQL_ERROR.
    cli_diag_list local;
    std::memset(&local, 0, sizeof local);
    if (CLI_initDiagList(&local, nullptr) == 0) {
        std::snprintf(local.api_name, sizeof local.api_name, "%s", call->desc->name);
        CLI_recordNotYetAvailable(call->desc->name, &local);
        CLI_saveEnvlessError(&local);
    }
    CLI_freeDiagList(&local);
    return SQL_ERROR;
}
