// Statement options.

#include "connect/stmt_options.h"

#include <cstring>

#include <sqlext.h>

#include "base/bound_col.h"
#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/svc_trace.h"
#include "connect/option_class_rules.h"
#include "frame/cli_trace_api.h"
#include "frame/runtime_contexts.h"
#include "server/handle_release.h"
#include "server/sections.h"
#include "vyrcli.h"

namespace {

// Checks, stores and reads back the options of a statement. A set call passes apiRefusal, then
// CLI_setStmtOptionWorker, where refusal turns the option and value into an error number before
// store may change anything. Most accepted values end as one field of stmt->options through
// CLI_storeOptionField; the asynchronous option also manages its argument area, and the two move
// options hand a whole parameter or result side to another statement and rebuild the giver. The
// get call passes the same apiRefusal and answers from the same record, in a width that depends on
// the option number.
constexpr uint32_t TRC_SET_STMT_OPTION = 209;  // component 42
// Where SQLULEN has 64 bits, a value is checked against this bound before it is narrowed to a
// 32-bit field; unchecked, 0x100000005 would be kept as 5.
constexpr uint32_t U32_MAX = 0xFFFFFFFFu;

// A statement that has prepared nothing and holds no result.
bool isAllocated(const cli_stmt* stmt) { return stmt->state == CLI_STATE_UNPREPARED; }

// The statement a move option names: another idle, non-internal statement of
// the same connection, or null.
cli_stmt* moveTarget(cli_stmt* stmt, SQLULEN value) {
    uint32_t handle = 0;
    // The option value carries the handle itself as an integer, so it is turned back into a handle
    // and looked up instead of being used as a pointer.
    if (!CLI_handleFromOdbc(reinterpret_cast<SQLHANDLE>(value), &handle)) return nullptr;
    void* block = nullptr;
    if (CLI_lookupSlotHandle(CLI_HANDLE_STMT, handle, &block, nullptr, CLI_contextModeOn()) != 0)
        return nullptr;
    auto* target = static_cast<cli_stmt*>(block);
    const cli_dbc* dbc = stmt->dbc;
    // The statement itself is ruled out because a move begins by resetting the target, which would
    // discard the very side to be handed over.
    if (target == nullptr || target == stmt || target->internal || target->dbc != dbc)
        return nullptr;
    // The connection records a single pending statement by its handle, so a call pending on some
    // third statement does not rule this target out.
    const bool pending = dbc->async_pending && dbc->pending_stmt == target->handle;
    if (target->cursor_open || target->data_at_exec || pending) return nullptr;
    return target;
}

uint8_t smallMemory(const cli_stmt* stmt) {
    return stmt->dbc->env != nullptr ? stmt->dbc->env->small_memory : 0;
}

// A statement that handed its parameters or its result side over gets an
// empty record pool and area of its own again, as at its allocation, so it
// can be bound, prepared and executed as before (its tables grow again from
// nothing).
int16_t renewParamSide(cli_stmt* stmt, cli_diag_list* diag) {
    if (CLI_initRecordPool(&stmt->param_pool, CLI_HANDLE_PARAM, smallMemory(stmt),
                           sizeof(cli_param), diag) != 0)
        return -1;
    return CLI_allocInputSqlda(stmt, diag);
}

int16_t renewResultSide(cli_stmt* stmt, cli_diag_list* diag) {
    if (CLI_initRecordPool(&stmt->col_pool, CLI_HANDLE_COL, smallMemory(stmt),
                           sizeof(cli_bound_col), diag) != 0)
        return -1;
    return CLI_allocResultDescriptors(stmt, diag);
}

int16_t moveParams(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag) {
    // The target drops its own parameters before it receives new ones. The outcome is reported
    // through the SQLCA and diagnostics of the calling statement, not those of the target.
    int16_t rc = CLI_freeStmtWorker(target, SQL_RESET_PARAMS, 0, &stmt->sqlca, diag);
    if (rc < 0) return rc;
    if (CLI_detachParamSet(stmt, target, diag) != 0) return -1;
    if (renewParamSide(stmt, diag) != 0) return -1;
    // Runs only after the renewal, so the reset meets the fresh pool and area and not the records
    // just handed over.
    rc = CLI_freeStmtWorker(stmt, SQL_RESET_PARAMS, 0, &stmt->sqlca, diag);
    return rc < 0 ? rc : 0;
}

int16_t moveResult(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag) {
    // Same order as moveParams, with the bound columns and result descriptors in place of the
    // parameters: clear the target, hand over, renew, then reset the giver.
    int16_t rc = CLI_freeStmtWorker(target, SQL_UNBIND, 0, &stmt->sqlca, diag);
    if (rc < 0) return rc;
    if (CLI_detachResultSet(stmt, target, diag) != 0) return -1;
    if (renewResultSide(stmt, diag) != 0) return -1;
    rc = CLI_freeStmtWorker(stmt, SQL_UNBIND, 0, &stmt->sqlca, diag);
    return rc < 0 ? rc : 0;
}

// The asynchronous argument area comes first: without it asynchronous
// execution stays off.
int16_t setAsyncEnable(cli_stmt* stmt, SQLULEN value, cli_diag_list* diag) {
    if (value == 0) {
        // The flag goes off before the area is freed, so it does not outlast the area it relies
        // on.
        stmt->options.async_enable = 0;
        CLI_freeMemory(&stmt->async_args, nullptr);
        return 0;
    }
    if (stmt->async_args == nullptr &&
        CLI_allocMemory(&stmt->async_args, sizeof(cli_async_args), diag) != 0)
        return -1;
    // An area left from an earlier enable is reused and may hold old arguments, so it is cleared
    // on each enable.
    std::memset(stmt->async_args, 0, sizeof(cli_async_args));
    stmt->options.async_enable = 1;
    return 0;
}

// The refusal of a value by the rules of the statement level: a driver
// error number, or 0 when the value is accepted. *target receives the
// statement a move option names.
int16_t refusal(cli_stmt* stmt, int16_t option, SQLULEN value, cli_stmt** target) {
    const cli_dbc* dbc = stmt->dbc;
    const uint32_t c = dbc->server_class;
    switch (option) {
        case SQL_QUERY_TIMEOUT: return value == 0 ? 0 : CLI_ERR_NOT_CAPABLE;
        case SQL_MAX_ROWS:
        case SQL_MAX_LENGTH:
        case SQL_BIND_TYPE: return value <= U32_MAX ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_NOSCAN:
        case SQL_RETRIEVE_DATA:
        case SQL_REPLACE_PARAM_VALUE:
        case SQL_NODESCRIBE_INPUT: return value <= 1 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_ASYNC_ENABLE:
            return value == 0 || (value == 1 && dbc->async_allowed) ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_CURSOR_TYPE:
            // Tested ahead of the cursor state, so types 1 to 3 earn the option-changed warning
            // even while a cursor is open; only other values can meet the cursor error.
            if (value >= 1 && value <= 3) return CLI_ERR_OPTION_CHANGED;
            if (stmt->cursor_open) return CLI_ERR_CURSOR_STATE;
            return value == 0 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_CONCURRENCY:
            // As with the cursor type, these values are answered first. After that an open cursor
            // outranks a prepared statement: with both, the cursor error is the one reported.
            if (value == 3 || value == 4) return CLI_ERR_OPTION_CHANGED;
            if (stmt->cursor_open) return CLI_ERR_CURSOR_STATE;
            if (!isAllocated(stmt)) return CLI_ERR_NOT_NOW;
            return value == 1 || value == 2 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_KEYSET_SIZE:
        case SQL_SIMULATE_CURSOR:
        case SQL_USE_BOOKMARKS: return CLI_ERR_NOT_CAPABLE;
        // Unlike the other 32-bit options, 0 is refused here: a rowset has at least one row.
        case SQL_ROWSET_SIZE: return value >= 1 && value <= U32_MAX ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_TXN_ISOLATION:
        case SQL_STMTTXN_ISOLATION:
            if (!isAllocated(stmt)) return CLI_ERR_SEQUENCE;
            return CLI_isolationAccepted(value, c) ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_CURSOR_HOLD:
            if (!isAllocated(stmt)) return CLI_ERR_SEQUENCE;
            if (value > 1) return CLI_ERR_ARG_VALUE;
            // Turning hold off is accepted for every class; only turning it on is refused for
            // these two.
            return value == 1 && (c == CLI_SC_HOSTSYS || c == CLI_SC_HOSTSYS_V5)
                       ? CLI_ERR_NOT_CAPABLE
                       : 0;
        case SQL_NODESCRIBE_OUTPUT:
            if (stmt->cursor_open) return CLI_ERR_SEQUENCE;
            return value <= 1 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_ALT_RUNTIME_CALLS:
            if (!isAllocated(stmt)) return CLI_ERR_NOT_NOW;
            if (!CLI_classHasAltRuntimeCalls(c)) return CLI_ERR_NOT_CAPABLE;
            return value <= 1 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_PARAMOPT_ATOMIC: return 0;  // coerced by class, never refused
        case SQL_CLOSE_OPEN: return value <= 2 ? 0 : CLI_ERR_ARG_VALUE;
        case SQL_MOVE_PARAMS_TO:
        case SQL_MOVE_RESULT_TO:
            *target = moveTarget(stmt, value);
            return *target != nullptr ? 0 : CLI_ERR_ARG_VALUE;
        default: return CLI_ERR_OPTION_TYPE;
    }
}

int16_t store(cli_stmt* stmt, int16_t option, SQLULEN value, cli_stmt* target,
              cli_diag_list* diag) {
    switch (option) {
        case SQL_ASYNC_ENABLE: return setAsyncEnable(stmt, value, diag);
        case SQL_PARAMOPT_ATOMIC: {
            uint8_t taken = 0;
            // The request is replaced by what the server class takes, so the stored value, and the
            // one a later get reports, may differ from the value asked for.
            CLI_atomicAccepted(value, stmt->dbc->server_class, &taken);
            value = taken;
            break;
        }
        // The section belongs to an isolation package and to the hold or
        // no-hold range: it goes back before either changes.
        case SQL_TXN_ISOLATION:
        case SQL_STMTTXN_ISOLATION:
        case SQL_CURSOR_HOLD:
            if (CLI_freeCursorSection(stmt, diag) != 0) return -1;
            break;
        case SQL_MOVE_PARAMS_TO: return moveParams(stmt, target, diag);
        case SQL_MOVE_RESULT_TO: return moveResult(stmt, target, diag);
        default: break;
    }
    CLI_storeOptionField(&stmt->options, option, value);
    return 0;
}

// Compared as unsigned: an option number whose signed 16-bit form is negative counts as one of the
// driver's own.
bool isStandardOption(uint16_t option) { return option <= SQL_ROW_NUMBER; }

// The refusals of both API functions before the worker.
int16_t apiRefusal(cli_api_call* call) {
    const cli_dbc* dbc = call->dbc;
    const cli_stmt* stmt = call->stmt;
    if (dbc->state == CLI_DBC_LOST) return CLI_ERR_COMM_LINK;
    // A pending call of this statement and function could only be this
    // function's own, which never runs asynchronously.
    if (dbc->async_pending || stmt->data_at_exec || dbc->in_compound) return CLI_ERR_SEQUENCE;
    return 0;
}

template <typename T>
void writeAnswer(void* out, T value) {
    // Copies bytes, so out needs no particular alignment, but it must have room for the full width
    // of T.
    std::memcpy(out, &value, sizeof value);
}

}  // namespace

// Narrows the value without any check, so callers must have validated it; an unvalidated 256 for a
// one-byte option would be stored as 0.
void CLI_storeOptionField(cli_stmt_options* o, int16_t option, SQLULEN value) {
    const auto u32 = static_cast<uint32_t>(value);
    const auto u8 = static_cast<uint8_t>(value);
    switch (option) {
        case SQL_MAX_ROWS: o->max_rows = u32; break;
        case SQL_MAX_LENGTH: o->max_length = u32; break;
        case SQL_BIND_TYPE: o->bind_type = u32; break;
        case SQL_CONCURRENCY: o->concurrency = u32; break;
        case SQL_ROWSET_SIZE: o->rowset_size = u32; break;
        case SQL_CLOSE_OPEN: o->close_open = u32; break;
        case SQL_TXN_ISOLATION:
        // Both isolation options share one field, so the last one set wins and either one reads it
        // back.
        case SQL_STMTTXN_ISOLATION: o->isolation = u32; break;
        case SQL_NOSCAN: o->noscan = u8; break;
        case SQL_RETRIEVE_DATA: o->retrieve_data = u8; break;
        case SQL_REPLACE_PARAM_VALUE: o->replace_param_value = u8; break;
        case SQL_NODESCRIBE_INPUT: o->nodescribe_input = u8; break;
        case SQL_NODESCRIBE_OUTPUT: o->nodescribe_output = u8; break;
        case SQL_ASYNC_ENABLE: o->async_enable = u8; break;
        case SQL_ALT_RUNTIME_CALLS: o->alt_runtime_calls = u8; break;
        case SQL_PARAMOPT_ATOMIC: o->paramopt_atomic = u8; break;
        case SQL_CURSOR_HOLD: o->cursor_hold = value == 1 ? 1 : 0; break;
        default: break;  // SQL_QUERY_TIMEOUT, SQL_CURSOR_TYPE: nothing kept
    }
}

int16_t CLI_setStmtOptionWorker(cli_stmt* stmt, int16_t option, SQLULEN value,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SET_STMT_OPTION);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SET_STMT_OPTION, rc));
    };
    cli_stmt* target = nullptr;
    const int16_t error = refusal(stmt, option, value, &target);
    // The caller gets a warning rather than an error, yet store is not reached: the requested
    // cursor type or concurrency is dropped and the current one stays.
    if (error == CLI_ERR_OPTION_CHANGED) {
        CLI_recordDriverError(error, diag);
        return done(SQL_SUCCESS_WITH_INFO);
    }
    if (error != 0) {
        CLI_recordDriverError(error, diag);
        return done(SQL_ERROR);
    }
    return done(store(stmt, option, value, target, diag));
}

int16_t CLI_setStmtOptionApiWorker(cli_api_call* call, uint16_t option, SQLULEN value) {
    if (const int16_t error = apiRefusal(call); error != 0) {
        CLI_recordDriverError(error, call->diag);
        return SQL_ERROR;
    }
    return CLI_setStmtOptionWorker(call->stmt, static_cast<int16_t>(option), value, call->diag);
}

int16_t CLI_getStmtOptionApiWorker(cli_api_call* call, uint16_t option, void* out, uint8_t* kind) {
    *kind = isStandardOption(option) ? CLI_TRACE_VALUE_INT64 : CLI_TRACE_VALUE_INT32;
    // The kind is already set at this point, so the trace learns the width of a refused call as
    // well.
    int16_t error = apiRefusal(call);
    if (error == 0 && out == nullptr) error = CLI_ERR_ARG_VALUE;
    if (error != 0) {
        CLI_recordDriverError(error, call->diag);
        return SQL_ERROR;
    }
    const cli_stmt* stmt = call->stmt;
    const cli_stmt_options& o = stmt->options;
    SQLULEN standard = 0;
    uint32_t own = 0;
    switch (static_cast<int16_t>(option)) {
        case SQL_QUERY_TIMEOUT:
        // Neither option has a field; the set path accepts no value but 0 for them, so 0 is the
        // current setting.
        case SQL_CURSOR_TYPE: standard = 0; break;
        case SQL_MAX_ROWS: standard = o.max_rows; break;
        case SQL_NOSCAN: standard = o.noscan; break;
        case SQL_MAX_LENGTH: standard = o.max_length; break;
        case SQL_ASYNC_ENABLE: standard = o.async_enable; break;
        case SQL_BIND_TYPE: standard = o.bind_type; break;
        case SQL_CONCURRENCY: standard = o.concurrency; break;
        case SQL_ROWSET_SIZE: standard = o.rowset_size; break;
        case SQL_RETRIEVE_DATA: standard = o.retrieve_data; break;
        case SQL_ROW_NUMBER: standard = static_cast<uint32_t>(stmt->rows_fetched); break;
        case SQL_KEYSET_SIZE:
        case SQL_SIMULATE_CURSOR:
        case SQL_USE_BOOKMARKS:
        case SQL_GET_BOOKMARK: error = CLI_ERR_NOT_CAPABLE; break;
        case SQL_TXN_ISOLATION:
        case SQL_STMTTXN_ISOLATION: own = o.isolation; break;
        case SQL_CURSOR_HOLD: own = o.cursor_hold; break;
        case SQL_NODESCRIBE_OUTPUT: own = o.nodescribe_output; break;
        case SQL_PARAMOPT_ATOMIC: own = o.paramopt_atomic; break;
        case SQL_REPLACE_PARAM_VALUE: own = o.replace_param_value; break;
        case SQL_NODESCRIBE_INPUT: own = o.nodescribe_input; break;
        case SQL_CLOSE_OPEN: own = o.close_open; break;
        case SQL_ALT_RUNTIME_CALLS:
            if (!CLI_classHasAltRuntimeCalls(stmt->dbc->server_class)) error = CLI_ERR_NOT_CAPABLE;
            own = o.alt_runtime_calls;
            break;
        case SQL_STMT_FUNCTION_KIND:
            // Passes through a signed 32-bit value so that a negative kind keeps its sign: -1
            // becomes 0xFFFFFFFF, which reads as -1 in a signed 32-bit variable.
            own = static_cast<uint32_t>(static_cast<int32_t>(stmt->stmt_kind));
            break;
        default: error = CLI_ERR_OPTION_TYPE; break;
    }
    if (error != 0) {
        CLI_recordDriverError(error, call->diag);
        return SQL_ERROR;
    }
    // The width follows the option number, not the caller's variable: with a 64-bit SQLULEN a
    // standard option writes 8 bytes and a driver option 4, so a 4-byte variable is too small for
    // the former.
    if (isStandardOption(option)) writeAnswer(out, standard);
    else writeAnswer(out, own);
    return SQL_SUCCESS;
}
