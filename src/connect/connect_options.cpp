// Connection options.

#include "connect/connect_options.h"

#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/env_attributes.h"
#include "connect/option_class_rules.h"
#include "connect/stmt_options.h"
#include "connect/transact.h"
#include "frame/cli_trace_api.h"
#include "server/dynamic_modules.h"
#include "server/static_module.h"

namespace {

// Sets and reads connection options through one table, whose rows say which values an option
// accepts, how it is read back and, as flags, in which states it may be used. A set runs through
// setOption, which checks the connection and its statements, then the value, then the server
// class; store writes the connection or environment field, and options marked as passed on go to
// the existing statements as well. The API and the connect share this path, and from_api decides
// whether an isolation or atomic value the class does not take is refused or coerced. A get looks
// up the same row and copies the answer out.
constexpr uint32_t TRC_SET_CONNECT_OPTION = 208;  // component 42
constexpr SQLULEN U32_MAX = 0xFFFFFFFFu;

using accept = cli_option_accept;
using get = cli_option_get;

constexpr uint8_t STMT = CLI_OPT_PASSED_ON;
// Passed on as well, but setOption refuses the option while some statement of the connection is in
// a state other than CLI_STATE_UNPREPARED.
constexpr uint8_t STMT_IDLE = CLI_OPT_PASSED_ON | CLI_OPT_IDLE_STMTS;
constexpr uint8_t UOW = CLI_OPT_NOT_IN_UOW;
constexpr uint8_t CONN = CLI_OPT_CONNECTED_ONLY;
constexpr uint8_t GET_CONN = CLI_OPT_GET_CONNECTED;

}  // namespace

// A row with get::value also needs a case in CLI_getConnectOptionApiWorker, or must be an option
// that CLI_envSettingValue answers. The row with the null name has to stay last, because the
// lookup runs until it meets it.
const cli_option_rule cli_option_rules[] = {
    {SQL_QUERY_TIMEOUT, "SQL_QUERY_TIMEOUT", accept::zero_only, get::refused, 0},
    {SQL_MAX_ROWS, "SQL_MAX_ROWS", accept::any, get::refused, STMT},
    {SQL_NOSCAN, "SQL_NOSCAN", accept::zero_one, get::refused, STMT},
    {SQL_MAX_LENGTH, "SQL_MAX_LENGTH", accept::any, get::refused, STMT},
    {SQL_ASYNC_ENABLE, "SQL_ASYNC_ENABLE", accept::zero_one, get::refused, STMT},
    {SQL_BIND_TYPE, "SQL_BIND_TYPE", accept::any, get::refused, STMT},
    {SQL_CURSOR_TYPE, "SQL_CURSOR_TYPE", accept::cursor_type, get::refused, UOW | STMT_IDLE},
    {SQL_CONCURRENCY, "SQL_CONCURRENCY", accept::concurrency, get::refused, UOW | STMT_IDLE},
    {SQL_KEYSET_SIZE, "SQL_KEYSET_SIZE", accept::unsupported, get::unsupported, 0},
    {SQL_ROWSET_SIZE, "SQL_ROWSET_SIZE", accept::any, get::refused, STMT},
    {SQL_SIMULATE_CURSOR, "SQL_SIMULATE_CURSOR", accept::unsupported, get::unsupported, 0},
    {SQL_RETRIEVE_DATA, "SQL_RETRIEVE_DATA", accept::zero_one, get::refused, STMT},
    {SQL_USE_BOOKMARKS, "SQL_USE_BOOKMARKS", accept::unsupported, get::unsupported, 0},
    {SQL_ACCESS_MODE, "SQL_ACCESS_MODE", accept::zero_one, get::value, 0},
    {SQL_AUTOCOMMIT, "SQL_AUTOCOMMIT", accept::zero_one, get::value, 0},
    {SQL_LOGIN_TIMEOUT, "SQL_LOGIN_TIMEOUT", accept::zero_only, get::zero, 0},
    {SQL_OPT_TRACE, "SQL_OPT_TRACE", accept::unsupported, get::unsupported, 0},
    {SQL_OPT_TRACEFILE, "SQL_OPT_TRACEFILE", accept::unsupported, get::unsupported, 0},
    {SQL_TRANSLATE_DLL, "SQL_TRANSLATE_DLL", accept::unsupported, get::unsupported, 0},
    {SQL_TRANSLATE_OPTION, "SQL_TRANSLATE_OPTION", accept::unsupported, get::unsupported, 0},
    {SQL_TXN_ISOLATION, "SQL_TXN_ISOLATION", accept::isolation, get::value,
     CONN | UOW | STMT_IDLE | GET_CONN},
    {SQL_CURRENT_QUALIFIER, "SQL_CURRENT_QUALIFIER", accept::unsupported, get::unsupported, 0},
    {SQL_ODBC_CURSORS, "SQL_ODBC_CURSORS", accept::unsupported, get::unsupported, 0},
    {SQL_QUIET_MODE, "SQL_QUIET_MODE", accept::window, get::window, 0},
    {SQL_PACKET_SIZE, "SQL_PACKET_SIZE", accept::unsupported, get::unsupported, 0},
    {SQL_CURSOR_HOLD, "SQL_CURSOR_HOLD", accept::zero_one, get::refused, UOW | STMT_IDLE},
    {SQL_NODESCRIBE_OUTPUT, "SQL_NODESCRIBE_OUTPUT", accept::zero_one, get::refused, STMT},
    {SQL_WCHARTYPE, "SQL_WCHARTYPE", accept::zero_one, get::value, UOW},
    {SQL_LONGDATA_COMPAT, "SQL_LONGDATA_COMPAT", accept::zero_one, get::value, 0},
    {SQL_CURRENT_SCHEMA, "SQL_CURRENT_SCHEMA", accept::text, get::text, 0},
    {SQL_CONNECTTYPE, "SQL_CONNECTTYPE", accept::one_two, get::value, 0},
    {SQL_SYNC_POINT, "SQL_SYNC_POINT", accept::one_two, get::value, 0},
    {SQL_ALT_RUNTIME_CALLS, "SQL_ALT_RUNTIME_CALLS", accept::zero_one, get::refused,
     CONN | UOW | STMT_IDLE},
    {SQL_VYREXPLAIN, "SQL_VYREXPLAIN", accept::zero_to_three, get::value, CONN | GET_CONN},
    {SQL_VYRESTIMATE, "SQL_VYRESTIMATE", accept::any, get::value, CONN | GET_CONN},
    {SQL_PARAMOPT_ATOMIC, "SQL_PARAMOPT_ATOMIC", accept::atomic, get::refused, CONN | STMT},
    {SQL_STMTTXN_ISOLATION, "SQL_STMTTXN_ISOLATION", accept::isolation, get::refused,
     CONN | UOW | STMT_IDLE},
    {SQL_MAXCONN, "SQL_MAXCONN", accept::any, get::value, 0},
    {SQL_REPLACE_PARAM_VALUE, "SQL_REPLACE_PARAM_VALUE", accept::zero_one, get::refused, STMT},
    {SQL_NODESCRIBE_INPUT, "SQL_NODESCRIBE_INPUT", accept::zero_one, get::refused, STMT},
    {SQL_CLOSE_OPEN, "SQL_CLOSE_OPEN", accept::zero_to_two, get::refused, CONN | STMT},
    {0, nullptr, accept::unsupported, get::refused, 0},
};

const cli_option_rule* CLI_findOptionRule(int16_t option) {
    // The end is told by the null name and not by the number, since 0 is also the number of
    // SQL_QUERY_TIMEOUT in the first row.
    for (const cli_option_rule* row = cli_option_rules; row->name != nullptr; ++row)
        if (row->number == option) return row;
    return nullptr;
}

namespace {

bool isConnected(const cli_dbc* dbc) { return dbc->state == CLI_DBC_CONNECTED; }

// Calls visit for each statement in the slot array, skipping empty slots, until visit returns
// false. A connection without a slot array has no statements to visit.
template <typename Visit>
void forEachStatement(cli_dbc* dbc, Visit visit) {
    cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(list.slots[i]);
        if (stmt != nullptr && !visit(stmt)) return;
    }
}

// Stops at the first statement that passes the test; a connection without statements gives false.
bool anyStatement(cli_dbc* dbc, bool (*test)(const cli_stmt*)) {
    bool found = false;
    forEachStatement(dbc, [&](cli_stmt* stmt) {
        found = test(stmt);
        return !found;
    });
    return found;
}

// The refusal of the value by the option's row and the server class: a
// driver error number, or 0. Isolation and atomic values are decided by
// `classValue`.
int16_t valueRefusal(const cli_dbc* dbc, const cli_option_rule& rule, SQLULEN value) {
    const uint32_t c = dbc->server_class;
    switch (rule.accept) {
        // The options of this kind are kept in 32 bits, so a wider value is refused here rather
        // than cut by the cast in store.
        case accept::any: return value <= U32_MAX ? 0 : CLI_ERR_ARG_VALUE;
        case accept::zero_only: return value == 0 ? 0 : CLI_ERR_NOT_CAPABLE;
        case accept::unsupported: return CLI_ERR_NOT_CAPABLE;
        case accept::cursor_type:
            // CLI_ERR_OPTION_CHANGED is not a failure to the caller: setOption records it and
            // returns success with info before store runs, so the connection's default stays as it
            // was.
            if (value >= 1 && value <= 3) return CLI_ERR_OPTION_CHANGED;
            return value == 0 ? 0 : CLI_ERR_ARG_VALUE;
        case accept::concurrency:
            // Values 3 and 4 take the same warning path as the cursor types above; 1 and 2 are
            // stored, and 0 is an argument error.
            if (value == 3 || value == 4) return CLI_ERR_OPTION_CHANGED;
            return value == 1 || value == 2 ? 0 : CLI_ERR_ARG_VALUE;
        case accept::one_two: return value == 1 || value == 2 ? 0 : CLI_ERR_ARG_VALUE;
        case accept::zero_to_two: return value <= 2 ? 0 : CLI_ERR_ARG_VALUE;
        case accept::zero_to_three:
            // The class is tested before the range, so a value of 9 gives CLI_ERR_NOT_CAPABLE on a
            // class without explain and CLI_ERR_ARG_VALUE on one with it.
            if (!CLI_classHasExplain(c)) return CLI_ERR_NOT_CAPABLE;
            return value <= 3 ? 0 : CLI_ERR_ARG_VALUE;
        case accept::zero_one:
            if (rule.number == SQL_ALT_RUNTIME_CALLS && !CLI_classHasAltRuntimeCalls(c))
                return CLI_ERR_NOT_CAPABLE;
            // From here on the value is 0 or 1, which the tests below and the narrowing to uint8_t
            // in store rely on.
            if (value > 1) return CLI_ERR_ARG_VALUE;
            // Turning asynchronous execution on needs async_allowed on the connection; turning it
            // off is accepted either way.
            if (rule.number == SQL_ASYNC_ENABLE && value == 1 && !dbc->async_allowed)
                return CLI_ERR_ARG_VALUE;
            if (rule.number == SQL_CURSOR_HOLD && value == 1 &&
                (c == CLI_SC_HOSTSYS || c == CLI_SC_HOSTSYS_V5))
                return CLI_ERR_NOT_CAPABLE;
            return 0;
        // A 0 for these kinds only means that nothing is refused at this stage. Text and window
        // values carry a pointer or handle in the integer, so no range applies to them.
        case accept::isolation:
        case accept::atomic:
        case accept::text:
        case accept::window: return 0;
    }
    return 0;
}

// Isolation and atomic values by class: *value becomes the value stored. A
// refusal from the API is an error number; from the connect the value is
// coerced instead.
int16_t classValue(const cli_dbc* dbc, const cli_option_rule& rule, uint8_t from_api,
                   SQLULEN* value) {
    const uint32_t c = dbc->server_class;
    if (rule.accept == accept::isolation) {
        // On a read-only connection to a midrange class the connect's value is replaced before it
        // is tested: a 2 coming in is stored as 32. A value from the API is left alone.
        if (!from_api && dbc->access_mode == 1 && CLI_classInMask(c, CLI_SC_MASK_MIDRANGE))
            *value = 32;
        if (CLI_isolationAccepted(*value, c)) return 0;
        if (from_api) return CLI_ERR_ARG_VALUE;
        *value = SQL_TXN_READ_COMMITTED;
        return 0;
    }
    if (rule.accept == accept::atomic) {
        uint8_t taken = 0;
        // The class test fills taken on refusal too, and that is what the connect stores; the API
        // gets the error instead and *value stays unchanged.
        const bool accepted = CLI_atomicAccepted(*value, c, &taken);
        if (!accepted && from_api) return CLI_ERR_NOT_CAPABLE;
        *value = taken;
    }
    return 0;
}

// The isolation default that SQL_ACCESS_MODE chooses while the isolation
// was not set explicitly.
uint32_t accessModeIsolation(const cli_dbc* dbc, SQLULEN mode) {
    // Mode 0 gives read committed for any class, connected or not. The other mode depends on the
    // class.
    if (mode == 0) return SQL_TXN_READ_COMMITTED;
    // Before the connect there is no server to judge by, so read uncommitted is chosen without
    // looking at server_class.
    if (!isConnected(dbc)) return SQL_TXN_READ_UNCOMMITTED;
    const uint32_t c = dbc->server_class;
    if (CLI_classInMask(c, CLI_SC_MASK_MIDRANGE)) return 32;
    // These classes get read committed even in read-only mode; those left after this test get read
    // uncommitted.
    if (CLI_classInMask(
            c, CLI_SC_HOSTSYS | CLI_SC_MAINFRAME | CLI_SC_MAINFRAME_V4 | CLI_SC_HOSTSYS_V5))
        return SQL_TXN_READ_COMMITTED;
    return SQL_TXN_READ_UNCOMMITTED;
}

// Turning autocommit on commits the open work first, and so does turning it
// off while executions wait for their commit. 0, 1 or the commit's failure.
int16_t commitForAutocommit(cli_dbc* dbc, SQLULEN value, SQLCA* sqlca, cli_diag_list* diag) {
    // Without a connection there is no work to commit, and the caller just stores the new mode.
    if (!isConnected(dbc)) return 0;
    // A value of 1 commits even if autocommit is already on. A value of 0 commits only if
    // autocommit is on, executions have been counted and a unit of work is open; with executions
    // at 0 it returns at once.
    const bool due = value == 1 || (dbc->autocommit == 1 && dbc->executions > 0 && dbc->uow_open);
    if (!due) return 0;
    // The counter is reset ahead of the commit and is not put back if the commit fails.
    dbc->executions = dbc->commit_count;
    return CLI_transactWorker(nullptr, dbc, CLI_TXN_COMMIT, sqlca, diag);
}

// The value carries a pointer to a null-terminated string, which is copied, so the caller's buffer
// need not outlive the call. A null or empty string clears the schema to null.
int16_t setSchema(cli_dbc* dbc, SQLULEN value, cli_diag_list* diag) {
    const char* text = reinterpret_cast<const char*>(value);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = nullptr;
    if (length > 0) {
        // The copy is made before the old schema is freed, so a failed allocation leaves the
        // connection's schema as it was. For "ABC" it takes 4 bytes, the terminator included.
        if (CLI_allocMemory(&copy, length + 1, diag) != 0) return -1;
        std::memcpy(copy, text, length + 1);
    }
    CLI_freeMemory(&dbc->current_schema, nullptr);
    dbc->current_schema = copy;
    return 0;
}

// Stores the value. *info := true when the autocommit commit gave a warning.
int16_t store(cli_dbc* dbc, int16_t option, SQLULEN value, SQLCA* sqlca, cli_diag_list* diag,
              bool* info) {
    cli_stmt_options& d = dbc->stmt_defaults;
    cli_env* env = dbc->env;
    const auto u32 = static_cast<uint32_t>(value);
    const auto u8 = static_cast<uint8_t>(value);
    switch (option) {
        case SQL_ACCESS_MODE:
            dbc->access_mode = u32;
            // Changing the access mode also moves the isolation default, unless isolation_set says
            // that it was chosen explicitly.
            if (!d.isolation_set) d.isolation = accessModeIsolation(dbc, value);
            break;
        case SQL_AUTOCOMMIT: {
            // The commit comes before the assignment below: if it fails, the function returns with
            // the old autocommit mode still in force. A warning (1) lets the change go on and is
            // reported at the end through *info.
            const int16_t rc = commitForAutocommit(dbc, value, sqlca, diag);
            if (rc == 1) *info = true;
            else if (rc != 0) return rc;
            dbc->autocommit = u8;
            break;
        }
        case SQL_QUIET_MODE: dbc->quiet_window = reinterpret_cast<UI_HWND>(value); break;
        case SQL_WCHARTYPE:
            // The packages' information blocks are process-wide: the last
            // connection that sets the option decides for all.
            dbc->wchartype = u8;
            for (const cli_dyn_module& m : cli_dyn_modules) CLI_dynSetWcharType(&m, u8);
            break;
        case SQL_LONGDATA_COMPAT: dbc->longdata_compat = u8; break;
        case SQL_CURRENT_SCHEMA: return setSchema(dbc, value, diag);
        case SQL_CONNECTTYPE:
        case SQL_SYNC_POINT: {
            // The settings belong to the environment, which other connections may share, so they
            // are written under its latch; the braces of the case end the latch's scope before the
            // function returns.
            CliEnvLatchScope latch(env);
            CLI_envStore(option == SQL_CONNECTTYPE ? env->connect_type : env->sync_point, value);
            break;
        }
        case SQL_VYREXPLAIN:
            // CLI_setExplainMode is called only when the mode really changes. If it fails,
            // dbc->explain keeps the old mode, so a later attempt with the same value calls it
            // again.
            if (u32 != dbc->explain) {
                const int16_t rc = CLI_setExplainMode(dbc, u32, sqlca, diag);
                if (rc < 0) return rc;
                if (rc == 1) *info = true;
            }
            dbc->explain = u32;
            break;
        case SQL_VYRESTIMATE: dbc->estimate = u32; break;
        case SQL_MAXCONN: {
            // The runtime's connection-limit setting is made from the limit
            // at the first connect; once it was given the limit stays.
            CliEnvLatchScope latch(env);
            if (!CLI_envLoad(env->settings_applied)) CLI_envStore(env->max_conn, u32);
            break;
        }
        // The statement options keep their defaults; the rowset size only
        // reaches the statements that exist.
        case SQL_ROWSET_SIZE: break;
        // Options without a case of their own land here, among them both isolation options, cursor
        // hold and the atomic value; they become fields of the connection's statement defaults.
        default: CLI_storeOptionField(&d, option, value); break;
    }
    return 0;
}

// True for a statement in any state other than CLI_STATE_UNPREPARED; one such statement is enough
// to bar the options flagged CLI_OPT_IDLE_STMTS.
bool notAllocated(const cli_stmt* stmt) { return stmt->state != CLI_STATE_UNPREPARED; }
bool waitsForData(const cli_stmt* stmt) { return stmt->data_at_exec != 0; }

int16_t failed(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return SQL_ERROR;
}

// The order of the tests decides which diagnostic the caller sees when several apply: lost link,
// connection not open, statement waiting for data, wrong moment, unknown option, then the value.
// Nothing is stored until all of them have passed.
int16_t setOption(cli_dbc* dbc, int16_t option, SQLULEN value, uint8_t from_api, SQLCA* sqlca,
                  cli_diag_list* diag) {
    if (dbc->state == CLI_DBC_LOST) return failed(CLI_ERR_COMM_LINK, diag);
    const cli_option_rule* rule = CLI_findOptionRule(option);
    // An unknown option counts as having no flags, so it passes the flag tests and is refused only
    // after the state tests; on a lost connection it reports the link error.
    const uint8_t flags = rule != nullptr ? rule->flags : 0;
    if ((flags & CLI_OPT_CONNECTED_ONLY) && !isConnected(dbc))
        return failed(CLI_ERR_CONN_NOT_OPEN, diag);
    if (anyStatement(dbc, waitsForData)) return failed(CLI_ERR_SEQUENCE, diag);
    // Both settings are fixed once this connection is open or the environment's settings have been
    // applied, even if that happened through another connection.
    if ((option == SQL_CONNECTTYPE || option == SQL_SYNC_POINT) &&
        (isConnected(dbc) || (dbc->env != nullptr && CLI_envLoad(dbc->env->settings_applied))))
        return failed(CLI_ERR_NOT_NOW, diag);
    if ((flags & CLI_OPT_NOT_IN_UOW) && dbc->uow_open) return failed(CLI_ERR_NOT_NOW, diag);
    if (rule == nullptr) return failed(CLI_ERR_OPTION_TYPE, diag);

    int16_t error = valueRefusal(dbc, *rule, value);
    if (error == CLI_ERR_OPTION_CHANGED) {
        CLI_recordDriverError(error, diag);
        return SQL_SUCCESS_WITH_INFO;
    }
    // May replace value, so everything below, including the statements' workers, sees the coerced
    // value and not the one passed in.
    if (error == 0) error = classValue(dbc, *rule, from_api, &value);
    if (error != 0) return failed(error, diag);

    // Saved before store overwrites them, because the test for idle statements comes only after
    // the new value is in place.
    const uint32_t previous_isolation = dbc->stmt_defaults.isolation;
    const uint8_t previous_isolation_set = dbc->stmt_defaults.isolation_set;
    bool info = false;
    if (int16_t rc = store(dbc, option, value, sqlca, diag, &info); rc != 0) return rc;
    if (option == SQL_TXN_ISOLATION || option == SQL_STMTTXN_ISOLATION) {
        // Read committed from the connect leaves the flag alone, so a later SQL_ACCESS_MODE may
        // still choose the isolation. The same value from the API sets the flag and ends that.
        if (from_api || value != SQL_TXN_READ_COMMITTED) dbc->stmt_defaults.isolation_set = 1;
    }

    if (flags & CLI_OPT_PASSED_ON) {
        // All statements are tested before the first one is changed, so this refusal leaves each
        // of them untouched.
        if ((flags & CLI_OPT_IDLE_STMTS) && anyStatement(dbc, notAllocated)) {
            // A refused isolation leaves the connection as it was; the other
            // options keep the connection's new default.
            if (option == SQL_TXN_ISOLATION) {
                dbc->stmt_defaults.isolation = previous_isolation;
                dbc->stmt_defaults.isolation_set = previous_isolation_set;
            }
            return failed(CLI_ERR_NOT_NOW, diag);
        }
        int16_t rc = 0;
        // The walk stops at the first statement whose worker returns something other than 0, and
        // that code becomes the result. Statements already visited and the connection's default
        // keep the new value.
        forEachStatement(dbc, [&](cli_stmt* stmt) {
            rc = CLI_setStmtOptionWorker(stmt, option, value, diag);
            return rc == 0;
        });
        if (rc != 0) return rc;
    }
    return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

int16_t CLI_setConnectOptionWorker(cli_dbc* dbc, int16_t option, SQLULEN value, uint8_t from_api,
                                   SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SET_CONNECT_OPTION);
    // setOption runs as an argument of the exit trace, so its result is traced whichever of its
    // returns it takes.
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, TRC_SET_CONNECT_OPTION,
                      setOption(dbc, option, value, from_api, sqlca, diag)));
}

int16_t CLI_setConnectOptionApiWorker(cli_api_call* call, uint16_t option, SQLULEN value) {
    // Only the API entry tests for a pending asynchronous call; a direct call of
    // CLI_setConnectOptionWorker does not pass through here.
    if (call->dbc->async_pending) return failed(CLI_ERR_SEQUENCE, call->diag);
    return CLI_setConnectOptionWorker(call->dbc, static_cast<int16_t>(option), value, 1,
                                      call->sqlca, call->diag);
}

// On success the number of bytes written to out depends on the option: four for a number, the size
// of a handle for the quiet window, and a string for the schema. *kind tells the caller which, and
// is set before the first refusal.
int16_t CLI_getConnectOptionApiWorker(cli_api_call* call, uint16_t option, void* out,
                                      uint8_t* kind) {
    cli_dbc* dbc = call->dbc;
    *kind = CLI_TRACE_VALUE_INT32;
    if (dbc->state == CLI_DBC_LOST) return failed(CLI_ERR_COMM_LINK, call->diag);
    const cli_option_rule* rule = CLI_findOptionRule(static_cast<int16_t>(option));
    // Options whose value has meaning only on an open connection are refused here, ahead of the
    // test for a null out.
    if (rule != nullptr && (rule->flags & CLI_OPT_GET_CONNECTED) && !isConnected(dbc))
        return failed(CLI_ERR_CONN_NOT_OPEN, call->diag);
    if (out == nullptr) return failed(CLI_ERR_ARG_VALUE, call->diag);
    if (rule == nullptr) return failed(CLI_ERR_OPTION_TYPE, call->diag);

    const cli_env* env = dbc->env;
    uint32_t answer = 0;
    switch (rule->get) {
        case get::refused: return failed(CLI_ERR_OPTION_TYPE, call->diag);
        case get::unsupported: return failed(CLI_ERR_NOT_CAPABLE, call->diag);
        case get::zero: break;
        case get::window: {
            *kind = CLI_TRACE_VALUE_INT64;
            const UI_HWND window = dbc->quiet_window;
            // Writes a whole window handle, so a caller that provides only a 32-bit integer for
            // this option would be overrun on a 64-bit platform.
            std::memcpy(out, &window, sizeof window);
            return SQL_SUCCESS;
        }
        case get::text: {
            *kind = CLI_TRACE_VALUE_STRING;
            const char* text = dbc->current_schema != nullptr ? dbc->current_schema : "";
            // No buffer length comes in from the caller, so out must have room for
            // SQL_MAX_OPTION_STRING_LENGTH characters. A schema that was never set, or was
            // cleared, reads as an empty string.
            return static_cast<int16_t>(
                CLI_copyStringOut(static_cast<char*>(out), SQL_MAX_OPTION_STRING_LENGTH, nullptr,
                                  text, SQL_NTS, 1, CLI_ERR_TRUNCATED, 0, call->diag));
        }
        case get::value:
            switch (rule->number) {
                case SQL_ACCESS_MODE: answer = dbc->access_mode; break;
                case SQL_AUTOCOMMIT: answer = dbc->autocommit; break;
                case SQL_TXN_ISOLATION: answer = dbc->stmt_defaults.isolation; break;
                case SQL_WCHARTYPE: answer = dbc->wchartype; break;
                case SQL_LONGDATA_COMPAT: answer = dbc->longdata_compat; break;
                case SQL_VYREXPLAIN: answer = dbc->explain; break;
                case SQL_VYRESTIMATE: answer = dbc->estimate; break;
                // Reached by SQL_CONNECTTYPE, SQL_SYNC_POINT and SQL_MAXCONN, whose values are
                // kept in the environment and not in the connection.
                default: CLI_envSettingValue(env, rule->number, &answer); break;
            }
            break;
    }
    // Copies exactly four bytes, also for fields narrower than that, such as autocommit; memcpy
    // makes no demand on the alignment of out.
    std::memcpy(out, &answer, sizeof answer);
    return SQL_SUCCESS;
}
