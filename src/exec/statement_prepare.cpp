// Statement preparation.

#include "exec/statement_prepare.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "exec/cursor_name_replace.h"
#include "exec/describe_columns.h"
#include "exec/exec_steps.h"
#include "exec/param_literals.h"
#include "exec/sql_text_prepare.h"
#include "exec/stmt_checks.h"
#include "server/handle_release.h"
#include "server/sections.h"
#include "server/statement_ops.h"

namespace {

// Takes in an application's statement text, rewrites and classifies it, and prepares it on a
// server section. The rewritten text first lands in the connection's text_buffer, where
// SQLPrepare's worker can still compare it with the statement's old text, and is then copied to
// the statement. The prepare step works on that copy: it replaces an application's cursor name,
// takes a section, sends PREPARE unless that is unneeded or postponed, and describes the columns.
// An asynchronous call returns SQL_STILL_EXECUTING and comes in again; async_pending and
// describe_pending steer the step past the work already done.
constexpr uint32_t TRC_PREPARE_API = 13;     // component 42
constexpr uint32_t TRC_PREPARE_WORKER = 76;  // component 42
constexpr uint32_t TRC_PROBE_TEXT = 1;
constexpr uint32_t TRC_PROBE_IGNORED = 2;

// A prepared text may grow by a cursor-name replacement ("SQLCUR", a tag
// and a section number in place of a name of one byte).
constexpr size_t CURSOR_NAME_ROOM = 16;

constexpr char MSYSCONF_QUERY[] = "SELECT Config, nValue FROM MSysConf";
constexpr char MSYSCONF_QUERY_FOR_FETCH[] = "SELECT Config, nValue FROM MSysConf FOR FETCH ONLY";

int16_t fail(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return -1;
}

const uint8_t* mapOf(const cli_dbc* dbc) {
    return dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
}

bool smallMemory(const cli_dbc* dbc) { return dbc->env != nullptr && dbc->env->small_memory; }

// Frees the CALL literals of the previous text: each entry is one block.
int16_t freeCallLiterals(cli_stmt* stmt, cli_diag_list* diag) {
    cli_ptr_array& list = stmt->call_literals;
    int16_t rc = 0;
    // Runs to capacity rather than used and goes on after a failed free, so one failure does not
    // keep the other entries allocated.
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i)
        if (CLI_freeMemory(&list.slots[i], diag) != 0) rc = -1;
    // The entries are reached through this array, so it goes last. The counts drop to 0 even after
    // a failure.
    if (CLI_freeMemory(&list.slots, diag) != 0) rc = -1;
    list.capacity = 0;
    list.used = 0;
    return rc;
}

// Compared byte for byte, so a text that differs in case or spacing is not recognised.
bool isMsysConfQuery(const char* text) {
    return std::strcmp(text, MSYSCONF_QUERY) == 0 ||
           std::strcmp(text, MSYSCONF_QUERY_FOR_FETCH) == 0;
}

// The statement's per-row input areas and indicator arrays go, and no
// variable points into an application's buffer any more.
int16_t dropRowInputs(cli_stmt* stmt, cli_diag_list* diag) {
    if (stmt->row_sqldas.slots == nullptr) return 0;
    if (CLI_freeParamSqldas(stmt, diag) != 0) return -1;
    if (CLI_freeRowIndicators(&stmt->row_indicators, diag) != 0) return -1;
    cli_handle_table& table = stmt->param_table;
    for (int32_t i = 0; table.slots != nullptr && i < table.capacity; ++i) {
        auto* param = static_cast<cli_param*>(table.slots[i]);
        if (param != nullptr) param->data_in_app_memory = 0;
    }
    return 0;
}

}  // namespace

int16_t CLI_takeStatementText(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, bool* taken,
                              cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    *taken = false;
    // The pointer is checked before strlen reads through it, and the size limit is applied before
    // the copy, which needs up to 32766 bytes in internal_sql_buffer.
    if (CLI_checkPointerArg(text, diag) != 0) return -1;
    if (length < 0 && length != SQL_NTS) return fail(CLI_ERR_LENGTH, diag);
    if (length == 0) return fail(CLI_ERR_ARG_VALUE, diag);
    const char* source = reinterpret_cast<const char*>(text);
    const size_t size = length == SQL_NTS ? std::strlen(source) : static_cast<size_t>(length);
    if (size > static_cast<size_t>(CLI_MAX_SQL_TEXT)) return fail(CLI_ERR_SYNTAX, diag);
    // A counted text need not end in a zero byte, but the rewriting below is told SQL_NTS, so it
    // gets a terminated copy. A null-terminated text is read straight from the application's
    // memory.
    if (length != SQL_NTS) {
        std::memmove(dbc->internal_sql_buffer, source, size);
        dbc->internal_sql_buffer[size] = '\0';
        source = dbc->internal_sql_buffer;
    }

    // From here on the statement's previous text is given up.
    *taken = true;
    const bool short_form = smallMemory(dbc) || stmt->options.noscan;
    // Only a first estimate: 1000 bytes ask for 2100, or 1100 in the short form, and 20000 bytes
    // would ask for 40100 and are capped at 32765. CLI_keepPreparedText asks again once the
    // rewritten length is known.
    size_t capacity = short_form ? size + 100 : 2 * size + 100;
    if (capacity > static_cast<size_t>(CLI_MAX_SQL_TEXT)) capacity = CLI_MAX_SQL_TEXT;
    if (stmt->text_buffer_size < capacity && CLI_ensureStmtTextBuffer(stmt, capacity, diag) != 0)
        return -1;
    CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_FRAME, TRC_PREPARE_API, TRC_PROBE_TEXT,
                  static_cast<uint32_t>(size), source);
    if (freeCallLiterals(stmt, diag) != 0) return -1;
    // Graphic literals may become parameters of the driver's own.
    if (dbc->patch_reset_params &&
        CLI_freeStmtWorker(stmt, SQL_RESET_PARAMS, 0, &stmt->sqlca, diag) < 0)
        return -1;
    stmt->prepare_postponed = 0;
    stmt->return_value_marker = 0;

    int32_t markers = 0;
    int32_t numbered = 0;
    int16_t kind = 0;
    uint32_t cursor_offset = 0;
    uint8_t data_stmt = 0;
    // The result goes to the connection's buffer because stmt->text_buffer must keep the previous
    // text for the comparison in CLI_prepareApiWorker. The parameter reset has to come before this
    // call, or it would drop parameters made here from graphic literals.
    const int16_t rc = CLI_prepareSqlText(
        stmt, source, SQL_NTS, &kind, mapOf(dbc), &cursor_offset, dbc->text_buffer,
        CLI_MAX_SQL_TEXT, dbc->server_class, stmt->options.noscan, &markers, &numbered,
        dbc->patch_escape_twice, dbc->patch_ts_to_date, dbc->patch_ts_to_time,
        dbc->patch_plain_double_quotes, stmt->options.replace_param_value,
        &stmt->return_value_marker, &stmt->call_literals, dbc->escape_buffer, &data_stmt,
        dbc->optimize_for_n_rows, dbc->wchartype, dbc->patch_blank_period, dbc->dbname,
        dbc->patch_reset_params, diag);
    stmt->stmt_kind = kind;
    stmt->cursor_name_offset = cursor_offset;
    stmt->markers = markers;
    stmt->markers_copy = numbered;
    stmt->data_stmt = data_stmt;
    if (rc != 0) {
        dbc->text_buffer[0] = '\0';
        return -1;
    }

    // The input SQLDA a DESCRIBE of the markers fills.
    if (dbc->describe_param) {
        // Two entries per marker, so 3 markers need 6. A larger SQLDA from an earlier text is
        // kept.
        const int32_t wanted = 2 * markers;
        if (stmt->input_sqlda != nullptr && stmt->input_sqlda->sqln < wanted &&
            CLI_freeInputSqlda(stmt, diag) != 0)
            return -1;
        if (stmt->input_sqlda == nullptr) {
            // The entry count must fit an int16_t: 16383 markers give 32766 and pass, 16384 give
            // 32768 and are refused.
            if (wanted > INT16_MAX) return fail(CLI_ERR_SYNTAX, diag);
            if (CLI_allocSqlda(&stmt->input_sqlda, static_cast<int16_t>(wanted), 0, diag) != 0)
                return -1;
        }
        // A kept SQLDA would otherwise still show the variable count of an earlier statement.
        stmt->input_sqlda->sqld = 0;
    }
    return 0;
}

int16_t CLI_keepPreparedText(cli_stmt* stmt, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    const size_t length = std::strlen(dbc->text_buffer);
    // The buffer must be large enough before the copy. On failure the connection's buffer is
    // emptied too, so the new text is held nowhere.
    if (CLI_ensureStmtTextBuffer(stmt, length + 1 + CURSOR_NAME_ROOM, diag) != 0) {
        dbc->text_buffer[0] = '\0';
        return -1;
    }
    std::memcpy(stmt->text_buffer, dbc->text_buffer, length + 1);
    dbc->text_buffer[0] = '\0';
    return 0;
}

int16_t CLI_replaceAppCursorName(cli_stmt* stmt, char* text, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    // Having nothing to replace counts as success, so callers need not test the kind themselves.
    if ((stmt->stmt_kind != CLI_STMT_DELETE_POSITIONED &&
         stmt->stmt_kind != CLI_STMT_UPDATE_POSITIONED) ||
        dbc->app_cursor_names == 0 || stmt->cursor_name_replaced)
        return 0;
    // The text is the statement's own unless a caller gave another.
    const int32_t capacity = text == stmt->text_buffer
                                 ? static_cast<int32_t>(stmt->text_buffer_size)
                                 : static_cast<int32_t>(std::strlen(text) + 1);
    // For a caller's own text no spare room is known, so the capacity is just its present length
    // and terminator. cursor_name_offset must belong to this same text.
    if (CLI_replaceCursorName(dbc->handle, stmt->handle, text, capacity, stmt->cursor_name_offset,
                              dbc->env != nullptr ? dbc->env->client_codepage : 0, mapOf(dbc),
                              diag) != 0)
        return -1;
    // Set only after success. It stops a second call from replacing the name again, until
    // CLI_prepareApiWorker clears it for a new text.
    stmt->cursor_name_replaced = 1;
    return 0;
}

// Runs in stages that a resumed asynchronous call can re-enter: set-up on the first call only,
// then PREPARE, then the column description. The statement is marked prepared only after the
// stages that apply have succeeded.
int16_t CLI_prepareWorker(cli_stmt* stmt, char* text, uint8_t same_text, uint8_t replace_markers,
                          SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_PREPARE_WORKER);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_PREPARE_WORKER, rc));
    };
    cli_dbc* dbc = stmt->dbc;
    cli_step_result steps;
    const int16_t kind = stmt->stmt_kind;
    // A pending call means the set-up was done the first time round; the resumed call ignores
    // `text` and uses the statement's buffer.
    const bool resumed = dbc->async_pending != 0;
    if (!resumed) {
        stmt->describe_pending = 0;
        if (text != nullptr && !dbc->patch_allow_msysconf && isMsysConfQuery(text))
            return done(fail(CLI_ERR_TABLE_NOT_FOUND, diag));
        if (text == nullptr) text = stmt->text_buffer;
        // Has to precede PREPARE, which sends this text to the server.
        if (CLI_replaceAppCursorName(stmt, text, diag) != 0) return done(-1);
        // A section the statement already holds is used again for the new text.
        if (stmt->section == 0) {
            const int16_t rc = CLI_allocCursorSection(stmt, diag);
            if (rc < 0) return done(-1);
            steps.note(rc);
        }
        if ((kind == CLI_STMT_SELECT || kind == CLI_STMT_CALL) && !same_text &&
            !stmt->options.nodescribe_output && CLI_allocResultDescriptors(stmt, diag) != 0)
            return done(-1);
        CLI_setSectionHoldFlag(stmt);
        // Numbered markers are to be replaced by values, which are not at hand yet, so PREPARE
        // waits.
        if (replace_markers && stmt->markers_copy > 0) stmt->prepare_postponed = 1;
    } else {
        text = stmt->text_buffer;
    }

    stmt->output_described = 0;
    stmt->input_described = 0;
    if (CLI_setUnitOfWorkFlags(dbc, 1, diag) != 0) return done(-1);

    // The same text is still prepared on its section, so it needs no new PREPARE. describe_pending
    // was cleared above on a first call; when a resumed call finds it set, PREPARE is behind it
    // and only the description remains.
    const bool no_prepare = kind == CLI_STMT_FREE_LOCATOR_PARAM || kind == CLI_STMT_CALL ||
                            kind == CLI_STMT_COMMIT || kind == CLI_STMT_ROLLBACK || same_text ||
                            stmt->describe_pending || (stmt->prepare_postponed && replace_markers);
    if (!no_prepare) {
        // Set before the call, so it also holds when PREPARE fails or is still executing.
        dbc->uow_open = 1;
        // A postponed prepare of the statement's own text that runs after
        // all (to describe it early) sends plain markers: the values then go
        // in input SQLDAs.
        if (stmt->prepare_postponed && text == stmt->text_buffer &&
            CLI_unnumberMarkers(stmt, diag) != 0)
            return done(-1);
        // Cleared before the send: the description below requires it to be 0, and a resumed call
        // must not unnumber the markers again.
        stmt->prepare_postponed = 0;
        const int16_t rc = CLI_sectionPrepare(stmt, text, sqlca, diag);
        // Leaving here skips the state change at the end, so a failed or unfinished PREPARE does
        // not mark the statement prepared.
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return done(rc);
        steps.note(rc);
    }

    const bool cursor_kind = kind == CLI_STMT_SELECT || kind == CLI_STMT_CALL;
    // Without a pending description, only a SELECT or CALL is described here, and not when its
    // text is unchanged, its markers take values, or its PREPARE is deferred or postponed.
    const bool describe =
        stmt->describe_pending || (cursor_kind && !same_text && !replace_markers &&
                                   !dbc->deferred_prepare_on && !stmt->prepare_postponed);
    if (describe) {
        CLI_markColumnsForRebind(stmt);
        if (!stmt->options.nodescribe_output) {
            const int16_t rc = CLI_describeResultColumns(stmt, sqlca, diag);
            if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return done(rc);
            steps.note(rc);
        }
    }

    // Row inputs built for the previous statement do not fit the new one's markers.
    if (dropRowInputs(stmt, diag) != 0) return done(-1);
    stmt->state |= CLI_STATE_PREPARED;
    stmt->state &= ~(CLI_STATE_RESULT | CLI_STATE_ON_ROW);
    stmt->rows_fetched = 0;
    return done(steps.result());
}

// A first call takes in the text and resets the statement before the prepare step; a resumed call
// goes straight to that step with the text kept earlier.
int16_t CLI_prepareApiWorker(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, uint8_t reentry,
                             SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    // Refusals for the statement's state leave its text and prepared state.
    if (CLI_checkConnectionLost(stmt, diag) != 0 || CLI_checkDataAtExec(stmt, diag) != 0)
        return SQL_ERROR;
    cli_step_result steps;
    // The old cursor is closed before its statement's text and state are overwritten.
    const int16_t closed = CLI_closeCursorBeforeText(stmt, sqlca, diag);
    if (closed < 0) return SQL_ERROR;
    steps.note(closed);

    uint8_t same_text = 0;
    if (reentry) {
        CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_FRAME, TRC_PREPARE_API, TRC_PROBE_IGNORED,
                      sizeof "Ignoring string passed in!" - 1, "Ignoring string passed in!");
    } else {
        bool taken = false;
        // `taken` is captured by reference. A call refused for its arguments, such as a length of
        // -5, leaves it false and the previous prepared statement usable.
        auto give_up = [&]() -> int16_t {
            // A text that was not taken in leaves the statement holding none,
            // so a following SQLExecute cannot run the previous statement.
            if (taken) {
                if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
                stmt->state = CLI_STATE_UNPREPARED;
            }
            return SQL_ERROR;
        };
        if (CLI_takeStatementText(stmt, text, length, &taken, diag) != 0) return give_up();
        const int16_t kind = stmt->stmt_kind;
        // Must run before CLI_keepPreparedText overwrites the old text and before the state is
        // reset below, since it reads both.
        if (CLI_classInMask(dbc->server_class, CLI_SC_MASK_WS2) && stmt->data_stmt &&
            !dbc->async_pending && stmt->text_buffer != nullptr && stmt->text_buffer[0] != '\0' &&
            stmt->section > 0 && (stmt->state & CLI_STATE_PREPARED) != 0 &&
            std::strcmp(stmt->text_buffer, dbc->text_buffer) == 0)
            same_text = 1;
        if (CLI_keepPreparedText(stmt, diag) != 0) return give_up();
        // A FREE LOCATOR is accepted only with a single marker: "FREE LOCATOR ?" passes, while two
        // markers are a syntax error.
        if (kind == CLI_STMT_CONNECT || kind == CLI_STMT_FREE_LOCATOR ||
            (kind == CLI_STMT_FREE_LOCATOR_PARAM && stmt->markers > 1)) {
            CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
            return give_up();
        }
        // The start of a compound block takes no section and sends nothing here; it is only marked
        // prepared.
        if (kind == CLI_STMT_BEGIN_COMPOUND || kind == CLI_STMT_BEGIN_COMPOUND_ATOMIC) {
            stmt->state |= CLI_STATE_PREPARED;
            stmt->state &= ~(CLI_STATE_RESULT | CLI_STATE_ON_ROW);
            return SQL_SUCCESS;
        }
        stmt->state = CLI_STATE_UNPREPARED;
        stmt->cancel_requested = 0;
        stmt->row_count = -2;
        stmt->cursor_name_replaced = 0;
        stmt->cols_predescribed = 0;
        CLI_dropStatisticsCacheFor(stmt);
        const int16_t rc = CLI_prepareWorker(stmt, stmt->text_buffer, same_text,
                                             stmt->options.replace_param_value, sqlca, diag);
        if (rc == SQL_ERROR) return give_up();
        // The text stays in place, because the resumed call reads it from stmt->text_buffer.
        if (rc == SQL_STILL_EXECUTING) return rc;
        steps.note(rc);
        return steps.result();
    }
    const int16_t rc = CLI_prepareWorker(stmt, stmt->text_buffer, same_text,
                                         stmt->options.replace_param_value, sqlca, diag);
    // Does what give_up does, but without testing `taken`: the first call already gave up the
    // previous text.
    if (rc == SQL_ERROR) {
        if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
        stmt->state = CLI_STATE_UNPREPARED;
        return SQL_ERROR;
    }
    if (rc == SQL_STILL_EXECUTING) return rc;
    steps.note(rc);
    return steps.result();
}
