// The SQLCA mapping table and the recovery from severe codes.
#include "server/sqlca_mapping.h"

#include <cstring>

#include "base/catalog_section_flags.h"
#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "server/auto_bind.h"

namespace {

// Turns the SQLCA of a runtime call into a return code, diagnostics and a matching connection
// state. CLI_checkModuleResult shows the usual path: a negative code first goes through
// CLI_handleSevereSqlcode, which may mark the connection lost and reset its statements, then
// CLI_mapSqlcode looks it up in cli_sqlcode_map by code and context, and finally
// CLI_postSqlcaWarnings reports warnings that remain. Some codes are mere carriers of another code
// in their first message token, which CLI_firstSqlcaToken extracts. The last two functions serve
// the repeat of a statement with other graphic literal marks.
constexpr uint32_t kTraceMap = 220;
constexpr uint32_t kTracePost = 244;
constexpr uint32_t kTraceReset = 32;
constexpr uint32_t kTraceCheck = 43;

}  // namespace

// Eleven link-failure codes that share one outcome in a given context. The list ends without a
// comma, so each use in the table supplies its own.
#define CLI_LINK_FAMILY(ctx, rc, err)                                                           \
    {-1024, ctx, rc, err}, {-1224, ctx, rc, err}, {-30020, ctx, rc, err}, {-900, ctx, rc, err}, \
        {-30080, ctx, rc, err}, {-30081, ctx, rc, err}, {-30070, ctx, rc, err},                 \
        {-30071, ctx, rc, err}, {-30072, ctx, rc, err}, {-30073, ctx, rc, err}, {               \
        -30074, ctx, rc, err                                                                    \
    }

// Order matters: findRow takes the first row that fits, and a CLI_CTX_ANY row fits every context,
// so rows for a specific context must stand before the general row of the same code. For example
// -30081 gives CLI_ERR_CONNECT_FAILED under CLI_CTX_CONNECT, but CLI_ERR_COMM_LINK under a
// statement context, which only the later general family matches. The row with code 0 ends the
// search and must stay last.
const cli_sqlcode_entry cli_sqlcode_map[] = {
    {-612, CLI_STMT_ALTER, SQL_ERROR, CLI_ERR_COLUMN_EXISTS},
    {-405, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_OUT_OF_RANGE},
    {802, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_OUT_OF_RANGE},
    {605, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_INDEX_EXISTS},
    {-601, CLI_STMT_CREATE_INDEX, SQL_ERROR, CLI_ERR_INDEX_EXISTS},
    {-601, CLI_STMT_CREATE_TABLE, SQL_ERROR, CLI_ERR_TABLE_EXISTS},
    {-601, CLI_STMT_CREATE_VIEW, SQL_ERROR, CLI_ERR_TABLE_EXISTS},
    {-161, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_CHECK_OPTION},
    {-1001, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_BAD_DATABASE},
    {-1046, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_AUTHORIZATION},
    {-1003, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_AUTHORIZATION},
    {-10002, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_AUTHORIZATION},
    {-1403, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONN_REJECTED},
    {-1060, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONN_REJECTED},
    {-1092, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONN_REJECTED},
    // Link failures by context: connect, disconnect, commit and rollback,
    // then anywhere else.
    {-1336, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1340, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1337, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1338, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1013, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    CLI_LINK_FAMILY(CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED),
    {-1032, CLI_CTX_CONNECT, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1246, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_CONNECT_FAILED},
    {-1060, CLI_CTX_DISCONNECT, SQL_ERROR, CLI_ERR_DISCONNECT},
    {-1402, CLI_CTX_DISCONNECT, SQL_ERROR, CLI_ERR_DISCONNECT},
    {-1013, CLI_CTX_DISCONNECT, SQL_ERROR, CLI_ERR_DISCONNECT},
    CLI_LINK_FAMILY(CLI_CTX_DISCONNECT, SQL_ERROR, CLI_ERR_DISCONNECT),
    {-1032, CLI_CTX_DISCONNECT, SQL_ERROR, CLI_ERR_DISCONNECT},
    CLI_LINK_FAMILY(CLI_CTX_COMMIT, SQL_ERROR, CLI_ERR_CONN_FAILED_TXN),
    {-984, CLI_CTX_COMMIT, SQL_ERROR, CLI_ERR_CONN_FAILED_TXN},
    CLI_LINK_FAMILY(CLI_CTX_ROLLBACK, SQL_ERROR, CLI_ERR_CONN_FAILED_TXN),
    {-984, CLI_CTX_ROLLBACK, SQL_ERROR, CLI_ERR_CONN_FAILED_TXN},
    CLI_LINK_FAMILY(CLI_CTX_ANY, SQL_ERROR, CLI_ERR_COMM_LINK),
    {-408, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_ASSIGNMENT},
    {-204, CLI_STMT_ALTER, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_CREATE_INDEX, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_DELETE, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_DELETE_POSITIONED, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_DROP_TABLE, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_DROP_VIEW, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_GRANT, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_INSERT, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_REVOKE, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_SELECT, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_UPDATE, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_UPDATE_POSITIONED, SQL_ERROR, CLI_ERR_TABLE_NOT_FOUND},
    {-204, CLI_STMT_DROP_INDEX, SQL_ERROR, CLI_ERR_INDEX_NOT_FOUND},
    {-205, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_COLUMN_NOT_FOUND},
    {-206, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_COLUMN_NOT_FOUND},
    {-313, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_PARAM_COUNT},
    {-1022, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_NO_MEMORY},
    {-10003, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_NO_MEMORY},
    {-1002, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1051, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1056, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {1057, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1039, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-10004, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1042, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1058, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-1059, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {1014, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_GENERAL},
    {-117, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_INSERT_LIST},
    {-158, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_DERIVED_LIST},
    {-504, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_CURSOR_NAME},
    {-952, CLI_CTX_ANY, SQL_ERROR, CLI_ERR_TIMEOUT},
    {236, CLI_CTX_ANY, SQL_SUCCESS, CLI_ERR_NONE},
    {237, CLI_CTX_ANY, SQL_SUCCESS, CLI_ERR_NONE},
    {238, CLI_CTX_ANY, SQL_SUCCESS, CLI_ERR_NONE},
    {239, CLI_CTX_ANY, SQL_SUCCESS, CLI_ERR_NONE},
    {0, CLI_CTX_ANY, SQL_SUCCESS, CLI_ERR_NONE},
};

namespace {

struct cli_warning_state_entry {
    char sqlstate[6];
    int sqlwarn_index;
    int32_t sqlcode;
};
// An SQLCA with state 01504 and 'W' in sqlwarn[4] is given code 513.
const cli_warning_state_entry cli_warning_state_map[] = {{"01504", 4, 513}};

// Returns null for a code without a fitting row, and also for code 0, because the loop stops at
// the closing row before comparing it.
const cli_sqlcode_entry* findRow(int32_t code, int16_t context) {
    for (const cli_sqlcode_entry* row = cli_sqlcode_map; row->sqlcode != 0; ++row) {
        if (row->sqlcode == code && (row->context == CLI_CTX_ANY || row->context == context))
            return row;
    }
    return nullptr;
}

// The list stores codes as unsigned words, so a negative code is found only after the cast:
// 4294967092 in the list stands for -204.
bool holdsCode(const uint32_t* list, uint32_t count, int32_t code) {
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<int32_t>(list[i]) == code) return true;
    return false;
}

}  // namespace

// Reads the first message token as a decimal number. Tokens are separated by the byte 0xFF, so
// "-204" followed by 0xFF and more text yields -204. An empty token, a lone sign, or any other
// character makes it return false, and `out` is then left unchanged.
bool CLI_firstSqlcaToken(const SQLCA* sqlca, int32_t* out) {
    int length = sqlca->sqlerrml;
    if (length <= 0) return false;
    // Keeps the loop inside the message field even if the stated length is larger.
    if (length > static_cast<int>(sizeof sqlca->sqlerrmc)) length = sizeof sqlca->sqlerrmc;
    int64_t value = 0;
    bool negative = false;
    int digits = 0;
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(sqlca->sqlerrmc[i]);
        if (c == 0xFF) break;
        if (i == 0 && (c == '-' || c == '+')) {
            negative = c == '-';
            continue;
        }
        // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum; an
        // eleventh is refused. Values such as 2147483648 pass here and are turned down by the
        // range test at the end.
        if (c < '0' || c > '9' || digits >= 10) return false;
        value = value * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0) return false;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Returns 0, 1 or -1 by the sign of the code, unless a table row says otherwise. A positive code
// can thus become an error (802 gives SQL_ERROR), and 236 to 239 give success with no diagnostic.
// With ignore_warnings set, non-negative and tolerated codes return 0 before anything is looked up
// or recorded.
int16_t CLI_mapSqlcode(SQLCA* sqlca, int16_t context, uint8_t cancel_flag, uint8_t ignore_warnings,
                       const uint32_t* tolerated, uint32_t count, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceMap);
    int32_t code = sqlca->sqlcode;
    int16_t result;
    bool tolerated_code = false;
    if (code >= 0) {
        if (ignore_warnings != 0) return CLI_traceExit(CLI_TRC_FRAME, kTraceMap, 0);
        result = 1;
    } else if (tolerated != nullptr && count > 0 && holdsCode(tolerated, count, code)) {
        if (ignore_warnings != 0) return CLI_traceExit(CLI_TRC_FRAME, kTraceMap, 0);
        tolerated_code = true;
        result = 1;
    } else {
        result = -1;
    }
    // -969 and 965 carry the actual code in their first token. With -969 and token "-204" under
    // CLI_STMT_SELECT, the row for -204 is used and the result is CLI_ERR_TABLE_NOT_FOUND. If the
    // token is not a number, the carrier code itself is looked up.
    int32_t lookup = code;
    if (code == -969 || code == 965) {
        int32_t carried = 0;
        if (CLI_firstSqlcaToken(sqlca, &carried)) lookup = carried;
    }
    const cli_sqlcode_entry* row = findRow(lookup, context);
    if (row != nullptr) {
        int16_t error = row->driver_error;
        // Applies only when the lookup found a row, so the interrupted code needs one in the table
        // to be reported as cancelled.
        if (lookup == RT_SQLCODE_INTERRUPTED && cancel_flag == 1) error = CLI_ERR_CANCELLED;
        if (error != CLI_ERR_NONE) {
            char state[6] = {0};
            CLI_lookupSqlstate(error, state, 5);
            CLI_recordSqlcaError(sqlca, state, diag);
        }
        // A tolerated code keeps its result of 1 even where the row says SQL_ERROR, though its
        // diagnostic is still recorded.
        if (!tolerated_code) result = row->return_code;
    } else {
        char state[6] = {0};
        // The SQLCA holds the state as five characters without a terminator; the zero-filled sixth
        // byte ends the copy.
        std::memcpy(state, sqlca->sqlstate, 5);
        CLI_recordSqlcaError(sqlca, state, diag);
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceMap, result));
}

// Returns 1 when there was a warning to post and 0 otherwise, whatever CLI_mapSqlcode makes of it.
uint16_t CLI_postSqlcaWarnings(SQLCA* sqlca, int16_t context, uint8_t ignore_warnings,
                               cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTracePost);
    if (ignore_warnings != 0)
        return static_cast<uint16_t>(CLI_traceExit(CLI_TRC_FRAME, kTracePost, 0));
    bool warn = sqlca->sqlcode >= 1;
    // With code 0 a warning can still show in the flags alone; blank and NUL both mean that a flag
    // is not set.
    if (!warn) {
        for (char flag : sqlca->sqlwarn)
            if (flag != ' ' && flag != '\0') warn = true;
    }
    if (!warn) return static_cast<uint16_t>(CLI_traceExit(CLI_TRC_FRAME, kTracePost, 0));
    // Has to run before the mapping, because it may replace code 0 by the one the diagnostic
    // should carry.
    CLI_mapWarningSqlstate(sqlca);
    CLI_mapSqlcode(sqlca, context, 0, 0, nullptr, 0, diag);
    return static_cast<uint16_t>(CLI_traceExit(CLI_TRC_FRAME, kTracePost, 1));
}

void CLI_mapWarningSqlstate(SQLCA* sqlca) {
    for (const cli_warning_state_entry& row : cli_warning_state_map) {
        if (sqlca->sqlwarn[row.sqlwarn_index] == 'W' &&
            std::memcmp(sqlca->sqlstate, row.sqlstate, 5) == 0) {
            sqlca->sqlcode = row.sqlcode;
            return;
        }
    }
}

// Replaces 965 by the code it carries, but just for the three codes tested below, so that later
// checks of sqlcode see them directly. Any other carried code leaves 965 in place, and
// CLI_mapSqlcode unwraps it at its own lookup.
void CLI_fixWarningSqlcode(SQLCA* sqlca) {
    if (sqlca->sqlcode != 965 || sqlca->sqlerrml <= 0) return;
    int32_t carried = 0;
    if (!CLI_firstSqlcaToken(sqlca, &carried)) return;
    if (carried == RT_SQLCODE_STILL_EXECUTING || carried == 464 || carried == 466)
        sqlca->sqlcode = carried;
}

// Brings the connection in line with a severe code. Codes of a lost link mark the connection lost
// and then share the path of the lock timeout, which ends the unit of work and resets the
// statements but leaves the connection state as it is. Codes of a missing or mismatched package
// lead to a bind instead. Without a connection nothing is done.
void CLI_handleSevereSqlcode(int32_t sqlcode, cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    if (dbc == nullptr) return;
    switch (sqlcode) {
        case -30020:
        case -30080:
        case RT_SQLCODE_LINK_LOST:
        case -1224:
        case RT_SQLCODE_SERVER_UNAVAILABLE:
        case RT_SQLCODE_NO_CONNECTION:
        case -1023:
        case -900:
            // A kept link (state 8) was given back to the connected count at
            // its disconnect, so only a connected one lowers the count.
            if (dbc->state == CLI_DBC_CONNECTED || dbc->state == CLI_DBC_KEPT_LINK) {
                // The count is shared by the environment's connections, so it changes under the
                // latch. The state becomes CLI_DBC_LOST right after, so a second severe code on
                // the same connection does not lower the count again.
                if (dbc->state == CLI_DBC_CONNECTED && dbc->env != nullptr) {
                    CliEnvLatchScope latch(dbc->env);
                    if (dbc->env->connected > 0) --dbc->env->connected;
                }
                CLI_setConnectionState(dbc, CLI_DBC_LOST);
            }
            [[fallthrough]];
        case RT_SQLCODE_LOCK_TIMEOUT:
            dbc->uow_open = 0;
            dbc->driver_query_open = 0;
            // Passes lost = 1 for a lock timeout too, so hold cursors are reset as well.
            CLI_resetConnStatements(dbc, 1, sqlca, diag);
            break;
        case RT_SQLCODE_PACKAGE_NOT_FOUND:
        case RT_SQLCODE_TOKEN_MISMATCH:
            // A connection without an environment counts as not being of connect type 2 and does
            // bind.
            if (dbc->env == nullptr || CLI_envLoad(dbc->env->connect_type) != 2)
                CLI_autoBindPackages(dbc, diag);
            break;
        case -208: dbc->sqlcode_208_seen = 1; break;
        default: break;
    }
}

// Tells the caller whether to repeat the failed call. The flag retry_after_bind is cleared as it
// is used, so one setting allows one repeat, and the diagnostics of the first attempt are dropped
// so that they do not appear beside the outcome of the second.
bool CLI_retryAfterSevereSqlcode(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    if (sqlca->sqlcode >= 0) return false;
    CLI_handleSevereSqlcode(sqlca->sqlcode, dbc, sqlca, diag);
    if (dbc->retry_after_bind == 0) return false;
    dbc->retry_after_bind = 0;
    if (diag != nullptr) CLI_clearDiagList(diag);
    return true;
}

namespace {

// Clears these two bits and keeps the rest of the state, unlike an assignment of
// CLI_STATE_UNPREPARED.
void clearResultState(cli_stmt* stmt) { stmt->state &= ~(CLI_STATE_RESULT | CLI_STATE_ON_ROW); }

void resetToUnprepared(cli_stmt* stmt, cli_dbc* dbc) {
    if (CLI_classInMask(dbc->server_class, CLI_SC_MASK_WS2) && stmt->data_stmt != 0)
        clearResultState(stmt);
    else stmt->state = CLI_STATE_UNPREPARED;
}

}  // namespace

// Walks the connection's statements after the unit of work has ended (lost 0) or the link or the
// work was lost (lost not 0). Hold protects a cursor only in the first case. A step that fails
// ends the walk with its return code, before the later slots and the catalog sections are touched.
int16_t CLI_resetConnStatements(cli_dbc* dbc, int16_t lost, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceReset);
    cli_env* env = dbc->env;
    // The list has holes where statements left it: every slot is looked at.
    for (int32_t i = 0; dbc->stmt_list.slots != nullptr && i < dbc->stmt_list.capacity; ++i) {
        cli_stmt* stmt = static_cast<cli_stmt*>(dbc->stmt_list.slots[i]);
        if (stmt == nullptr) continue;
        // With MultiConnect on and a connect type other than 2, a listed statement that now points
        // to another connection is left alone; in other settings it is reset too.
        if (stmt->dbc != dbc && env != nullptr && CLI_envLoad(env->multi_connect) != 0 &&
            CLI_envLoad(env->connect_type) != 2)
            continue;
        bool hold = stmt->options.cursor_hold != 0;
        if (stmt->stmt_kind == CLI_STMT_CALL && stmt->result_sets > 0) {
            if (lost != 0) {
                // Moves the position to the last result set and makes no close call, since there
                // is no link left to close them over.
                stmt->current_result_set = stmt->result_sets;
                clearResultState(stmt);
                continue;
            }
            const auto close = CLI_upperSteps().close_proc_result_set;
            // A step that no upper layer has set counts as success, and a warning (rc above 0)
            // lets the reset go on.
            int16_t rc = close != nullptr ? close(stmt, 3, sqlca, diag) : 0;
            if (rc < 0) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceReset, rc));
            // The kind was CLI_STMT_CALL on entry, so this test makes a difference only if the
            // close step has changed it to CLI_STMT_RESULT_SET.
            if (hold && stmt->stmt_kind != CLI_STMT_RESULT_SET) continue;
            stmt->cursor_open = 0;
            clearResultState(stmt);
            stmt->row_buffer_size = 0;
            stmt->row_counter = 0;
            stmt->rows_fetched = 0;
            stmt->cli_catalog_query_id = 0;
            stmt->fetch_used = 0;
            stmt->rowset_fetch_used = 0;
            continue;
        }
        // An open hold cursor outlives the end of the unit of work: a SELECT whose state is not 3
        // is left fully as it is, and other statements lose their state but keep cursor_open set.
        if (hold && lost == 0 && stmt->stmt_kind != CLI_STMT_RESULT_SET && stmt->cursor_open != 0) {
            if (stmt->stmt_kind == CLI_STMT_SELECT && stmt->state != 3) continue;
            resetToUnprepared(stmt, dbc);
            continue;
        }
        stmt->cursor_open = 0;
        const auto release = CLI_upperSteps().free_proc_catalog_context;
        int16_t rc = release != nullptr ? release(stmt, diag) : 0;
        if (rc != 0) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceReset, rc));
        resetToUnprepared(stmt, dbc);
    }
    // Every catalog section is closed now; a connection that runs its
    // catalog queries as text keeps doing so.
    CLI_clearCatalogSections(dbc);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceReset, 0));
}

// Gives the result of a module call: SQL_NO_DATA_FOUND for not found and 0 for code 2, both
// without a diagnostic, otherwise the mapped code.
int16_t CLI_checkModuleResult(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceCheck);
    int32_t code = sqlca->sqlcode;
    if (code == RT_SQLCODE_NOT_FOUND)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceCheck, SQL_NO_DATA_FOUND));
    if (code == 2) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceCheck, 0));
    cli_dbc* dbc = stmt->dbc;
    if (code != 0) {
        // Runs before the mapping, so the connection and its statements already have their new
        // state when the error is returned.
        if (code < 0) CLI_handleSevereSqlcode(code, dbc, sqlca, diag);
        int16_t mapped =
            CLI_mapSqlcode(sqlca, CLI_CTX_ANY, stmt->cancel_requested, dbc->ignore_warnings,
                           dbc->warning_list, dbc->warning_count, diag);
        if (mapped != 0)
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceCheck, mapped));
    }
    // Reached when the mapping gave 0 or the code was 0; in the second case a warning flag alone
    // turns the result into 1.
    int16_t result =
        static_cast<int16_t>(CLI_postSqlcaWarnings(sqlca, CLI_CTX_ANY, dbc->ignore_warnings, diag));
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceCheck, result));
}

// Writes the next combination of 'G' and blank into the marks of the graphic literals in `text`,
// and returns 100 when none is left. Bit i of the counter decides literal i. With two literals the
// limit is 3: calls write blank blank, then G blank, then blank G, and the fourth call returns
// 100, so the combination with every mark 'G' is not produced.
int16_t CLI_nextGraphicMarkerCombination(cli_stmt* stmt, char* text) {
    int n = stmt->graphic_count;
    if (n <= 0 || text == nullptr) return 100;
    // Limits the number of attempts, which doubles with each literal; those beyond the limit keep
    // the mark they have.
    int varied = n < CLI_GRAPHIC_RETRY_LITERALS ? n : CLI_GRAPHIC_RETRY_LITERALS;
    uint64_t last = (uint64_t{1} << varied) - 1;
    if (stmt->graphic_combination >= last) return 100;
    uint64_t combination = stmt->graphic_combination;
    size_t length = std::strlen(text);
    for (int i = 0; i < varied; ++i) {
        // An offset past the end of the text is skipped, so nothing is written beyond the
        // terminator.
        if (stmt->graphic_offsets[i] >= length) continue;
        char mark = (combination >> i) & 1 ? 'G' : ' ';
        text[stmt->graphic_offsets[i]] = mark;
    }
    stmt->graphic_combination = combination + 1;
    return 0;
}

// Compares the plain code only: -969 carrying -401 in its token gives false.
bool CLI_isGraphicRetryCode(int32_t sqlcode) {
    return sqlcode == -401 || sqlcode == -408 || sqlcode == -415 || sqlcode == -440;
}
