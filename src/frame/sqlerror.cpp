// SQLError and SQLGetSQLCA.
//
// Both read what an earlier call left on the handle, so their frame is the
// API entry and exit protocol without the step that stores the API name and
// empties the handle's diagnostic list and SQLCA.

#include "frame/sqlerror.h"

#include <cstdio>
#include <cstring>

#include "connect/server_class.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/cli_trace_api.h"
#include "frame/diagnostics.h"
#include "frame/handle_tables.h"
#include "frame/memory.h"
#include "frame/runtime_contexts.h"
#include "frame/svc_trace.h"
#include "frame/timer.h"

namespace {

constexpr char NO_DATA_STATE[] = "00000";
constexpr size_t MAX_SHORT_LENGTH = 32767;

bool inConnectionLessState(const cli_dbc* dbc) {
    return dbc->state == CLI_DBC_ALLOCATED || dbc->state == CLI_DBC_KEPT_LINK;
}

// Entry: trace, context, semaphore, timer and CLI trace records, handle
// validation with the latch exchange, the connection's context, the refusal
// of internal statements. True: the worker runs.
template <typename TraceEnter>
bool enterKeepingDiagnostics(cli_api_call* call, SQLHANDLE handle, TraceEnter&& trace_enter) {
    const cli_api_desc* desc = call->desc;
    CLI_traceEntry(CLI_TRC_FRAME, desc->trace_number);
    uint32_t current = 0;
    if (CLI_getCurrentContext(&current) != 0) {
        current = 0;
        if (CLI_ensureDefaultContext() < 0) {
            call->result = SQL_ERROR;
            return false;
        }
    }
    call->context = current;
    int rc = CLI_acquireRuntimeSemaphore();
    if (rc != 0) {
        call->result = static_cast<int16_t>(rc);
        return false;
    }
    call->semaphore_held = 1;
    CLI_timerRecord(desc->function_id, CLI_TIMER_ENTRY, 0, nullptr);
    call->entered = 1;
    if (CLI_traceIsOn()) {
        trace_enter();
        call->trace_entered = 1;
    }

    uint32_t slot = 0;
    if (!CLI_handleFromOdbc(handle, &slot)) {
        call->result = SQL_INVALID_HANDLE;
        return false;
    }
    void* block = nullptr;
    cli_latch* latch = nullptr;
    rc = CLI_validateHandle(desc->handle_type, slot, &block, nullptr, desc->release_semaphore,
                            nullptr, desc->want_latch ? &latch : nullptr, nullptr);
    if (rc != 0) {
        // A statement refused after the latch exchange has already given the
        // semaphore back; the runtime refuses the release of a semaphore
        // this thread does not hold, so one release is right either way.
        if (desc->handle_type == CLI_HANDLE_STMT && desc->release_semaphore) {
            CLI_releaseRuntimeSemaphore();
            call->semaphore_held = 0;
        }
        call->result = static_cast<int16_t>(rc);
        return false;
    }
    call->latch = latch;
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
    // With multithread support a connection or statement look-up with a
    // latch gives the semaphore back when asked; a statement's also takes
    // the connection's call latch.
    const bool multithread = call->env != nullptr && call->env->no_latching == 0;
    if (multithread && desc->handle_type != CLI_HANDLE_ENV && desc->want_latch &&
        desc->release_semaphore)
        call->semaphore_held = 0;
    if (multithread && call->stmt != nullptr && call->dbc->call_latch != nullptr)
        call->call_latch_held = 1;

    if (call->dbc != nullptr && multithread && call->dbc->context != call->context &&
        call->dbc->null_connect == 0) {
        rc = CLI_attachThreadContext(&call->dbc->context, 0);
        if (rc != 0) {
            call->result = static_cast<int16_t>(rc);
            return false;
        }
    }
    if (call->stmt != nullptr && call->stmt->internal) {
        call->result = SQL_INVALID_HANDLE;
        return false;
    }
    return true;
}

// Exit: the call latch, the semaphore, trace exit, the latch (or the
// semaphore), timer and CLI trace records.
template <typename TraceLeave>
SQLRETURN leaveKeepingDiagnostics(cli_api_call* call, TraceLeave&& trace_leave) {
    const cli_api_desc* desc = call->desc;
    int16_t result = call->result;
    if (call->call_latch_held && call->dbc != nullptr) {
        if (call->stmt != nullptr) call->stmt->cancel_issued = 0;
        CLI_releaseLatch(call->dbc->call_latch);
        call->call_latch_held = 0;
    }
    if (call->semaphore_held && call->latch != nullptr) {
        CLI_releaseRuntimeSemaphore();
        call->semaphore_held = 0;
    }
    CLI_traceExit(CLI_TRC_FRAME, desc->trace_number, result);
    int release = 0;
    if (call->latch != nullptr)
        release = CLI_releaseLatch(call->latch);
    else if (call->semaphore_held)
        release = CLI_releaseLatch(nullptr);
    call->latch = nullptr;
    call->semaphore_held = 0;
    if (release != 0) result = static_cast<int16_t>(release);
    if (call->entered) CLI_timerRecord(desc->function_id, CLI_TIMER_EXIT, 0, nullptr);
    // The exit record only after an entry record.
    if (call->trace_entered && CLI_traceIsOn()) trace_leave(result);
    call->result = result;
    return result;
}

template <typename TraceEnter, typename TraceLeave, typename Worker>
SQLRETURN runKeepingDiagnostics(const cli_api_desc& desc, SQLHANDLE handle, TraceEnter&& enter,
                                TraceLeave&& leave, Worker&& worker) {
    cli_api_call call;
    CLI_initApiCall(&call, &desc);
    if (enterKeepingDiagnostics(&call, handle, enter)) {
        try {
            call.result = static_cast<int16_t>(worker(call));
        } catch (...) {
            call.result = SQL_ERROR;
        }
    }
    return leaveKeepingDiagnostics(&call, leave);
}

// The server product for the bracket of the handle's server records, or
// null when its records get none: a connection without a server link (its
// state 1 or 8), an environment, a class that is no server class.
const char* bracketProduct(const cli_api_call& call) {
    if (call.dbc == nullptr) return nullptr;
    const cli_dbc* dbc = call.dbc;
    uint32_t server_class = dbc->server_class;
    if (call.stmt == nullptr && dbc->disconnect_failed) server_class = dbc->saved_class;
    if (inConnectionLessState(dbc)) server_class = 0;
    if (!CLI_isServerClass(server_class)) return nullptr;
    return dbc->server_product != nullptr ? dbc->server_product : "";
}

}  // namespace

int16_t CLI_errorWorker(cli_diag_list* list, uint8_t from_envless, const char* product,
                        SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                        SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    if (szErrorMsg != nullptr && cbErrorMsgMax < 1) return SQL_ERROR;

    cli_diag_rec* rec = CLI_firstDiagRecord(list);
    cli_diag_rec envless;
    bool from_stack = false;
    if (rec == nullptr && from_envless) {
        uint8_t found = 0;
        CLI_popEnvlessError(&found, &envless);
        if (found) {
            rec = &envless;
            from_stack = true;
        }
    }
    if (rec == nullptr) {
        if (szSqlState != nullptr) std::memcpy(szSqlState, NO_DATA_STATE, sizeof NO_DATA_STATE);
        if (pcbErrorMsg != nullptr) *pcbErrorMsg = 0;
        if (szErrorMsg != nullptr && cbErrorMsgMax != 0) szErrorMsg[0] = '\0';
        return SQL_NO_DATA_FOUND;
    }

    if (pfNativeError != nullptr) *pfNativeError = rec->native_error;
    if (szSqlState != nullptr) {
        std::memcpy(szSqlState, rec->sqlstate, 5);
        szSqlState[5] = '\0';
    }
    char* out = reinterpret_cast<char*>(szErrorMsg);
    const size_t out_size = out != nullptr ? static_cast<size_t>(cbErrorMsgMax) : 0;
    size_t full = 0;
    if (rec->text[0] == '\0') {
        // A record without text reads as its SQLSTATE.
        cli_diag_rec shown = *rec;
        std::snprintf(shown.text, sizeof shown.text, "%s SQLSTATE=%.5s", CLI_MSG_PREFIX,
                      rec->sqlstate);
        full = CLI_composeErrorText(&shown, product, out, out_size);
    } else {
        full = CLI_composeErrorText(rec, product, out, out_size);
    }
    if (pcbErrorMsg != nullptr)
        *pcbErrorMsg = static_cast<SQLSMALLINT>(full > MAX_SHORT_LENGTH ? MAX_SHORT_LENGTH : full);

    if (!from_stack) {
        rec->text[0] = '\0';
        CLI_freeHandle(CLI_HANDLE_DIAG, rec, &list->records, nullptr);
    }
    return SQL_SUCCESS;
}

SQLRETURN CLI_errorApi(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                       SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                       SQLSMALLINT* pcbErrorMsg) {
    const cli_api_desc& desc = hstmt != SQL_NULL_HSTMT ? CLI_API_ERROR
                               : hdbc != SQL_NULL_HDBC ? CLI_API_ERROR_DBC
                                                       : CLI_API_ERROR_ENV;
    SQLHANDLE handle = hstmt != SQL_NULL_HSTMT ? hstmt : hdbc != SQL_NULL_HDBC ? hdbc : henv;
    return runKeepingDiagnostics(
        desc, handle,
        [&] {
            CLI_traceEnterSQLError(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg,
                                   cbErrorMsgMax, pcbErrorMsg);
        },
        [&](SQLRETURN rc) {
            CLI_traceLeaveSQLError(rc, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                                   pcbErrorMsg);
        },
        [&](cli_api_call& call) -> int16_t {
            const uint8_t environment = call.dbc == nullptr ? 1 : 0;
            return CLI_errorWorker(call.diag, environment, bracketProduct(call), szSqlState,
                                   pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
        });
}

SQLRETURN CLI_getSqlcaApi(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCA* out) {
    const cli_api_desc& desc = hstmt != SQL_NULL_HSTMT ? CLI_API_GETSQLCA
                               : hdbc != SQL_NULL_HDBC ? CLI_API_GETSQLCA_DBC
                                                       : CLI_API_GETSQLCA_ENV;
    SQLHANDLE handle = hstmt != SQL_NULL_HSTMT ? hstmt : hdbc != SQL_NULL_HDBC ? hdbc : henv;
    // No CLI trace records for this function.
    return runKeepingDiagnostics(
        desc, handle, [] {}, [](SQLRETURN) {},
        [&](cli_api_call& call) -> int16_t {
            if (out != nullptr) std::memcpy(out, call.sqlca, sizeof *out);
            return SQL_SUCCESS;
        });
}
