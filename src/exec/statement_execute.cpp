// Statement execution.

#include "exec/statement_execute.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "connect/transact.h"
#include "exec/call_execution.h"
#include "exec/compound_sql.h"
#include "exec/describe_columns.h"
#include "exec/exec_steps.h"
#include "exec/input_descriptors.h"
#include "exec/param_literals.h"
#include "exec/put_data.h"
#include "exec/statement_prepare.h"
#include "exec/stmt_checks.h"
#include "server/statement_ops.h"
#include "server/static_module.h"
#include "vyrsys.h"

namespace {

constexpr uint32_t TRC_EXEC_DIRECT = 120;  // component 42
constexpr uint32_t TRC_EXECUTE = 88;       // component 42
constexpr uint32_t TRC_EXEC_DIRECT_API = 14;
constexpr uint32_t TRC_PROBE_IGNORED = 2;
constexpr uint32_t TRC_PROBE_WITH_INFO = 100;

bool isCompoundBegin(int16_t kind) {
    return kind == CLI_STMT_BEGIN_COMPOUND || kind == CLI_STMT_BEGIN_COMPOUND_ATOMIC;
}
bool isCompoundKind(int16_t kind) {
    return isCompoundBegin(kind) || kind == CLI_STMT_END_COMPOUND_COMMIT ||
           kind == CLI_STMT_END_COMPOUND;
}

int16_t fail(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return -1;
}

// The driver's own statements (catalog and similar queries) mark the unit
// of work as holding work of the driver, which a disconnect must not end
// behind the application's back; an application's own work does not.
void noteDriverQuery(cli_stmt* stmt) {
    if (stmt->internal) stmt->dbc->driver_query_open = 1;
}

// With autocommit on, an environment whose syncpoint_refused is set still holds the commit back;
// without an environment the connection's setting alone decides.
bool autocommitApplies(const cli_dbc* dbc) {
    return dbc->autocommit && (dbc->env == nullptr || dbc->env->syncpoint_refused == 0);
}

// COMMIT or ROLLBACK through the transaction worker: one path for every
// end of a unit of work.
int16_t endUnitOfWork(cli_stmt* stmt, int16_t type, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    return CLI_transactWorker(dbc->env, dbc, type, sqlca, diag);
}

// A COMMIT or ROLLBACK text.
int16_t endUnitOfWorkAsText(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return endUnitOfWork(
        stmt, stmt->stmt_kind == CLI_STMT_COMMIT ? CLI_TXN_COMMIT : CLI_TXN_ROLLBACK, sqlca, diag);
}

// After an execution that ended: every parameter's collected values are
// given up, so that the next execution asks for them again, and the spill
// files are deleted. 159 (S1509) when a spill file cannot be deleted.
int16_t releaseCollectedValues(cli_stmt* stmt, cli_diag_list* diag) {
    // The states and their tables stay, unlike in CLI_releasePutDataStates: only the request
    // flags, the length and the spill file are reset, and the buffer is left allocated.
    int16_t rc = 0;
    cli_handle_table& params = stmt->param_table;
    for (int32_t i = 0; params.slots != nullptr && i < params.capacity; ++i) {
        auto* param = static_cast<cli_param*>(params.slots[i]);
        if (param == nullptr) continue;
        for (int32_t r = 0; param->put_data.slots != nullptr && r < param->put_data.capacity; ++r) {
            auto* state = static_cast<cli_put_data_state*>(param->put_data.slots[r]);
            if (state == nullptr) continue;
            state->data_requested = 0;
            state->data_arrived = 0;
            state->length = 0;
            if (state->spill_file != 0) {
                osCloseFile(state->spill_file);
                state->spill_file = 0;
            }
            if (state->spill_file_name != nullptr) {
                // Only the first failed delete is recorded, and the loops go on: with two such
                // files among five, one diagnostic is left and the other three files are still
                // deleted.
                if (osDeleteFile(state->spill_file_name) != 0 && rc == 0)
                    rc = fail(CLI_ERR_FILE_DELETE, diag);
                CLI_freeMemory(&state->spill_file_name, nullptr);
            }
        }
    }
    return rc;
}

// The execute step's work, without the release of collected values.
int16_t executeStep(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    cli_step_result steps;
    // Read once: the steps below follow the kind and marker count found on entry, even after a
    // prepare in between.
    const int16_t kind = stmt->stmt_kind;
    const int16_t markers = static_cast<int16_t>(stmt->markers);
    // Only the highest bound number is compared: three markers with parameters 1 and 2 bound fail
    // here, but 1 and 3 bound pass this test.
    if (markers > 0 && stmt->highest_bound_param < markers) return fail(CLI_ERR_PARAM_COUNT, diag);
    if (isCompoundBegin(kind)) {
        if (dbc->in_compound) return fail(CLI_ERR_SEQUENCE, diag);
        return CLI_compoundStatementWorker(stmt, diag);
    }
    // Skipped while an asynchronous call is pending, so that the input SQLDAs made for it are not
    // built again.
    if (markers > 0 && !dbc->async_pending) {
        const int16_t rc = CLI_setupInputSqlda(stmt, sqlca, diag);
        if (rc == SQL_NEED_DATA) {
            // SQL_NEED_DATA goes up with nothing run yet; CLI_executeWorker then keeps the values
            // collected so far, which a later call needs.
            stmt->param_data_allowed = 1;
            return rc;
        }
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        steps.note(rc);
    }
    // Inside a compound statement a substatement comes this far only for its input SQLDAs; the
    // compound worker takes it from here, and the unit-of-work handling below is not reached.
    if (dbc->in_compound) return CLI_compoundStatementWorker(stmt, diag);

    // Values written into the text as literals: the text to run is a copy,
    // so that the statement's own text keeps its markers.
    const char* literal_text = nullptr;
    // Three ways lead out of this block: the statement was prepared earlier and nothing happens,
    // it is prepared now in full and prepare_postponed drops to 0, or it stays postponed and the
    // literal text in the connection's internal buffer is what runs.
    if (stmt->prepare_postponed) {
        const int16_t rc = CLI_inlineCallParamLiterals(stmt, 0, sqlca, diag);
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
        steps.note(rc);
        if (!stmt->prepare_postponed && markers > 0) {
            // Prepared after all: the values travel in input SQLDAs, which
            // the prepare step gave up.
            const int16_t src = CLI_setupInputSqlda(stmt, sqlca, diag);
            if (src != 0 && src != SQL_SUCCESS_WITH_INFO) return src;
            steps.note(src);
        }
        if (stmt->prepare_postponed) {
            literal_text = dbc->internal_sql_buffer;
            // A query runs through CLI_executeSection, which takes no text, so its literal text is
            // prepared here; other kinds can hand theirs to CLI_sectionExecImmediate below.
            if (kind == CLI_STMT_SELECT) {
                const int16_t prc =
                    CLI_prepareWorker(stmt, dbc->internal_sql_buffer, 0, 0, sqlca, diag);
                // Every execution writes its own values again.
                stmt->prepare_postponed = 1;
                // Tested only after the flag is back at 1, so a failed prepare leaves the
                // statement postponed too.
                if (prc == SQL_ERROR || prc == SQL_STILL_EXECUTING) return prc;
                steps.note(prc);
            }
        }
    }

    uint8_t transaction = 1;
    if (kind == CLI_STMT_COMMIT || kind == CLI_STMT_ROLLBACK) {
        const int16_t rc = endUnitOfWorkAsText(stmt, sqlca, diag);
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        steps.note(rc);
        return steps.result();
    }

    if (kind == CLI_STMT_SELECT) {
        const int16_t rc = CLI_executeSection(stmt, sqlca, diag);
        // The columns are described even after the failure when the connection's SQLDA has some;
        // no diagnostic list is passed and the result is dropped, so the execution's own error is
        // what the caller gets.
        if (rc == SQL_ERROR) {
            if (dbc->conn_sqlda != nullptr && dbc->conn_sqlda->sqld >= 1 && !stmt->output_described)
                CLI_describeResultColumns(stmt, sqlca, nullptr);
            return rc;
        }
        if (rc == SQL_STILL_EXECUTING) return rc;
        steps.note(rc);
        stmt->state |= CLI_STATE_RESULT;
        noteDriverQuery(stmt);
        stmt->param_data_allowed = 1;
        stmt->rows_fetched = 0;
        // Passed 1 even under autocommit: the query's rows are still to be fetched, so no commit
        // follows here.
        if (CLI_setUnitOfWorkFlags(dbc, 1, diag) != 0) return -1;
        // With deferred prepare the columns are described only after the execution, so they are
        // marked for rebinding and the description is read now, unless nodescribe_output turns it
        // off.
        if (dbc->deferred_prepare_on) {
            CLI_markColumnsForRebind(stmt);
            if (!stmt->options.nodescribe_output) {
                const int16_t drc = CLI_describeResultColumns(stmt, sqlca, diag);
                if (drc == SQL_ERROR || drc == SQL_STILL_EXECUTING) return drc;
                steps.note(drc);
            }
        }
        return steps.result();
    }

    int16_t rc;
    // The array form needs more than one row and a marker: crow 10 without markers runs the
    // statement once. Literal text is made for a single row only, so it does not meet the array
    // branch.
    if (kind == CLI_STMT_FREE_LOCATOR_PARAM) rc = CLI_esqlFreeLocator(stmt, sqlca, diag);
    else if (kind == CLI_STMT_CALL) rc = CLI_executeCall(stmt, sqlca, diag);
    else if (stmt->crow <= 1 || markers == 0)
        rc = literal_text != nullptr
                 ? CLI_sectionExecImmediate(stmt, dbc->internal_sql_buffer, sqlca, diag)
                 : CLI_sectionExecute(stmt, sqlca, diag);
    else rc = CLI_sectionExecuteArray(stmt, 0, sqlca, diag);
    if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
    steps.note(rc);

    stmt->state |= CLI_STATE_RESULT;
    noteDriverQuery(stmt);
    stmt->param_data_allowed = 1;
    stmt->rows_fetched = 0;
    // An open cursor holds back the commit, since ending the unit of work can close it; the unit
    // then stays marked open.
    if (autocommitApplies(dbc) && !stmt->cursor_open) {
        const int16_t crc = endUnitOfWork(stmt, CLI_TXN_COMMIT, sqlca, diag);
        if (crc != 0 && crc != SQL_SUCCESS_WITH_INFO) return crc;
        steps.note(crc);
        transaction = 0;
    }
    if (CLI_setUnitOfWorkFlags(dbc, transaction, diag) != 0) return -1;
    return steps.result();
}

// The exec-direct work. `*taken` := true once the text has replaced the
// statement's previous one.
int16_t execDirect(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, uint8_t reentry, SQLCA* sqlca,
                   cli_diag_list* diag, bool* taken) {
    cli_dbc* dbc = stmt->dbc;
    *taken = reentry != 0;
    // Both tests come before the cursor is closed or the text replaced, so a call refused here
    // leaves the previous text in place.
    if (CLI_checkConnectionLost(stmt, diag) != 0 || CLI_checkDataAtExec(stmt, diag) != 0) return -1;
    cli_step_result steps;
    const int16_t closed = CLI_closeCursorBeforeText(stmt, sqlca, diag);
    if (closed < 0) return -1;
    steps.note(closed);

    // On re-entry the first call's text is still in text_buffer, so the one passed again is not
    // read and the fields reset below keep their values.
    if (reentry) {
        CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_FRAME, TRC_EXEC_DIRECT_API, TRC_PROBE_IGNORED,
                      sizeof "Ignoring string passed in!" - 1, "Ignoring string passed in!");
    } else {
        if (CLI_takeStatementText(stmt, text, length, taken, diag) != 0) return -1;
        stmt->state = CLI_STATE_UNPREPARED;
        stmt->cancel_requested = 0;
        stmt->row_count = -2;
        stmt->cursor_name_replaced = 0;
        if (CLI_keepPreparedText(stmt, diag) != 0) return -1;
        const int16_t kind = stmt->stmt_kind;
        if (kind == CLI_STMT_CONNECT || kind == CLI_STMT_FREE_LOCATOR ||
            (kind == CLI_STMT_FREE_LOCATOR_PARAM && stmt->markers >= 2))
            return fail(CLI_ERR_SYNTAX, diag);
        if (isCompoundKind(kind)) return CLI_compoundStatementWorker(stmt, diag);
        CLI_dropStatisticsCacheFor(stmt);
        // Done on text_buffer before it is run or prepared below, since that is the text both
        // paths use.
        if (CLI_replaceAppCursorName(stmt, stmt->text_buffer, diag) != 0) return -1;
    }

    const int16_t kind = stmt->stmt_kind;
    // Markers, numbered or not, take their values at execution: only a text
    // without markers runs at once.
    const bool prepare_and_execute =
        kind == CLI_STMT_SELECT || kind == CLI_STMT_CALL || stmt->markers > 0 || dbc->in_compound;
    uint8_t transaction = 1;
    if (kind == CLI_STMT_COMMIT || kind == CLI_STMT_ROLLBACK) {
        const int16_t rc = endUnitOfWorkAsText(stmt, sqlca, diag);
        if (rc != 0 && rc != SQL_SUCCESS_WITH_INFO) return rc;
        steps.note(rc);
        transaction = 0;
    } else if (!prepare_and_execute) {
        // Marked open before the text runs, so that a failure or SQL_STILL_EXECUTING, which return
        // early, also leave the unit of work marked.
        if (CLI_setUnitOfWorkFlags(dbc, 1, diag) != 0) return -1;
        const int16_t rc = CLI_sectionExecImmediate(stmt, stmt->text_buffer, sqlca, diag);
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
        steps.note(rc);
        stmt->state &= ~CLI_STATE_PREPARED;
        if (autocommitApplies(dbc)) {
            const int16_t crc = endUnitOfWork(stmt, CLI_TXN_COMMIT, sqlca, diag);
            if (crc != 0 && crc != SQL_SUCCESS_WITH_INFO) return crc;
            steps.note(crc);
            transaction = 0;
        }
    } else {
        if ((stmt->state & CLI_STATE_PREPARED) == 0) {
            const int16_t rc = CLI_prepareWorker(stmt, stmt->text_buffer, 0,
                                                 stmt->options.replace_param_value, sqlca, diag);
            if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
            steps.note(rc);
        }
        const int16_t rc = CLI_executeWorker(stmt, sqlca, diag);
        // SQL_STILL_EXECUTING alone keeps the flag, so that the re-entry skips the prepare above
        // and goes on with the execution.
        if (rc != SQL_STILL_EXECUTING) stmt->state &= ~CLI_STATE_PREPARED;
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING || rc == SQL_NEED_DATA) return rc;
        steps.note(rc);
        if (dbc->in_compound) return steps.result();
        // The execute step has settled the unit of work already, so its present state is passed
        // back: an INSERT with one marker that autocommit has committed must not be marked open
        // again.
        transaction = dbc->uow_open;
    }
    stmt->state |= CLI_STATE_RESULT;
    noteDriverQuery(stmt);
    stmt->rows_fetched = 0;
    if (CLI_setUnitOfWorkFlags(dbc, transaction, diag) != 0) return -1;
    return steps.result();
}

}  // namespace

int16_t CLI_executeWorker(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_EXECUTE);
    int16_t rc = executeStep(stmt, sqlca, diag);
    // Values are kept while the execution is unfinished, because the call that continues it still
    // needs them. When the release fails, a statement that did run still ends as SQL_ERROR.
    if (rc != SQL_STILL_EXECUTING && rc != SQL_NEED_DATA && releaseCollectedValues(stmt, diag) != 0)
        rc = SQL_ERROR;
    if (rc == SQL_SUCCESS_WITH_INFO)
        CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_FRAME, TRC_EXECUTE, TRC_PROBE_WITH_INFO, 0,
                      nullptr);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_EXECUTE, rc));
}

int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                             cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_EXEC_DIRECT);
    bool taken = false;
    // Re-entry is fixed at 0 and `taken` is not looked at: unlike CLI_execDirectApiWorker, this
    // worker leaves the text in text_buffer afterwards.
    const int16_t rc = execDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), length,
                                  0, sqlca, diag, &taken);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_EXEC_DIRECT, rc));
}

int16_t CLI_executeApiWorker(cli_stmt* stmt, uint8_t reentry, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    if (CLI_checkConnectionLost(stmt, diag) != 0 || CLI_checkDataAtExec(stmt, diag) != 0)
        return SQL_ERROR;
    if (stmt->cursor_open && stmt->options.close_open == 0 && !CLI_callOutputSetOpen(stmt))
        return fail(CLI_ERR_CURSOR_STATE, diag);
    // A re-entry keeps the request, so a cancel made between two calls of an asynchronous
    // execution is not lost.
    if (!reentry) stmt->cancel_requested = 0;
    cli_step_result steps;
    // CLI_execDirectApiWorker empties text_buffer after its run, so an execute that follows it
    // finds no text and fails with the sequence error instead of running that text again.
    if ((stmt->state & CLI_STATE_PREPARED) == 0) {
        if (stmt->text_buffer == nullptr || stmt->text_buffer[0] == '\0')
            return fail(CLI_ERR_SEQUENCE, diag);
        const int16_t rc = CLI_prepareWorker(stmt, stmt->text_buffer, 0,
                                             stmt->options.replace_param_value, sqlca, diag);
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
        steps.note(rc);
    }
    if (stmt->stmt_kind == CLI_STMT_SELECT && stmt->options.nodescribe_output &&
        (stmt->output_sqlda == nullptr || stmt->output_sqlda->sqld < 1))
        return fail(CLI_ERR_SEQUENCE, diag);
    if ((stmt->state & CLI_STATE_ON_ROW) != 0 && stmt->options.close_open == 0)
        return fail(CLI_ERR_CURSOR_STATE, diag);
    // Counts only calls that passed the tests above, whereas CLI_execDirectApiWorker counts on
    // entry.
    ++dbc->executions;
    const int16_t rc = CLI_executeWorker(stmt, sqlca, diag);
    if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING || rc == SQL_NEED_DATA) return rc;
    steps.note(rc);
    return steps.result();
}

int16_t CLI_execDirectApiWorker(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, uint8_t reentry,
                                SQLCA* sqlca, cli_diag_list* diag) {
    ++stmt->dbc->executions;
    stmt->cols_predescribed = 0;
    bool taken = false;
    const int16_t rc = execDirect(stmt, text, length, reentry, sqlca, diag, &taken);
    // `taken` is false when a first call fails before its text was taken over; the earlier text
    // and its prepared flag are then not cleared here. SQL_STILL_EXECUTING keeps both for the
    // re-entry, which starts with `taken` true and so clears them at its end.
    if (rc != SQL_STILL_EXECUTING && taken) {
        // The text was run once: nothing is left prepared to run again.
        if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
        stmt->state &= ~CLI_STATE_PREPARED;
    }
    return rc;
}
