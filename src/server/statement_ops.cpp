// Statement operations and their outcome handling.
#include "server/statement_ops.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "frame/allocation.h"
#include "server/auto_bind.h"
#include "server/dynamic_modules.h"
#include "server/handle_release.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"
#include "server/static_module.h"

// Runs OPEN, CLOSE, EXECUTE, FETCH, PREPARE, DESCRIBE, COMMIT and ROLLBACK through the runtime
// calls and turns each SQLCA into a CLI return code. An exported function adds trace entry and
// exit around a worker. The worker makes the connection current, issues the call, tries the
// repeats that fit the sqlcode (another graphic prefix, described parameters, an automatic bind),
// and then maps the code or posts warnings. The variable below is shared by all connections: it
// holds the handle last made current, so a switch is skipped when nothing changed, and it must be
// updated only after a switch succeeded.
std::atomic<uint32_t> cli_current_connection{0};

namespace {

// Function numbers for the trace. The entry and exit calls of one function must pass the same
// number, or the trace pairs do not match.
constexpr uint32_t kTraceOpen = 44;
constexpr uint32_t kTraceClose = 45;
constexpr uint32_t kTraceExecute = 78;
constexpr uint32_t kTraceArray = 129;
constexpr uint32_t kTraceFetch = 79;
constexpr uint32_t kTracePrepare = 80;
constexpr uint32_t kTraceExecImmediate = 81;
constexpr uint32_t kTraceDescribe = 75;
constexpr uint32_t kTraceSetCurrent = 221;
constexpr uint32_t kTraceCommit = 41;
constexpr uint32_t kTraceRollback = 42;
constexpr uint32_t kTraceTransactionFlag = 46;

using cli_stmt_op = int16_t (*)(cli_stmt*, SQLCA*, cli_diag_list*);

// The module follows the statement's isolation option, so PREPARE, OPEN, FETCH and CLOSE of one
// statement reach the same module only while that option stays unchanged.
const cli_dyn_module* moduleOf(const cli_stmt* stmt) {
    return CLI_dynModuleFor(stmt->options.isolation);
}

// A section of zero or below becomes 0; a bare cast would turn -1 into 65535.
uint16_t sectionOf(const cli_stmt* stmt) {
    return stmt->section > 0 ? static_cast<uint16_t>(stmt->section) : 0;
}

// The input SQLDA of the current parameter row, when the statement passes one.
cli_sqlda* rowInput(const cli_stmt* stmt) {
    // Null means the call runs without input. current_row counts from 0, so with three SQLDAs in
    // use rows 0 to 2 have one and row 3 gets null.
    if (stmt->markers <= 0 || stmt->markers_copy != 0) return nullptr;
    if (stmt->row_sqldas.slots == nullptr ||
        stmt->current_row >= static_cast<uint32_t>(stmt->row_sqldas.used))
        return nullptr;
    return static_cast<cli_sqlda*>(stmt->row_sqldas.slots[stmt->current_row]);
}

// Passes the statement's cancel flag, which lets -952 be reported as S1008, together with the
// connection's own WarningList and IgnoreWarnings settings.
int16_t mapOutcome(cli_stmt* stmt, SQLCA* sqlca, int16_t context, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    return CLI_mapSqlcode(sqlca, context, stmt->cancel_requested, dbc->ignore_warnings,
                          dbc->warning_list, dbc->warning_count, diag);
}

// The 1 or 0 that comes back serves directly as SQL_SUCCESS_WITH_INFO or SQL_SUCCESS.
int16_t postWarnings(cli_dbc* dbc, SQLCA* sqlca, int16_t context, cli_diag_list* diag) {
    return static_cast<int16_t>(CLI_postSqlcaWarnings(sqlca, context, dbc->ignore_warnings, diag));
}

// Holds for a -301 while the server is still asked to describe parameters and this statement's
// input has not been described. The last test is what limits the repeat to one.
bool paramRetryApplies(const cli_stmt* stmt, int32_t code) {
    return code == -301 && stmt->dbc->describe_param != 0 && stmt->input_described == 0;
}

// DESCRIBE of the input, parameter descriptors built again, then the
// operation once more.
int16_t paramDescribeRetry(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag, cli_stmt_op op) {
    int16_t rc = CLI_sectionDescribe(stmt, 1, sqlca, diag);
    if (rc < 0 || rc == SQL_STILL_EXECUTING) return rc;
    // Set before the operation runs again: a second -301 then fails paramRetryApplies and is
    // mapped as an ordinary error instead of looping.
    stmt->input_described = 1;
    // The row SQLDAs were built from the earlier parameter types, so they are released before new
    // ones are set up from the described types.
    if (CLI_freeParamSqldas(stmt, diag) != 0) return -1;
    rc = CLI_upperSteps().setup_input_sqlda(stmt, sqlca, diag);
    // SQL_NEED_DATA goes back to the caller without running the operation, because parameter
    // values are still to come.
    if (rc < 0 || rc == SQL_NEED_DATA) return rc;
    return op(stmt, sqlca, diag);
}

// After -502: no statement of the connection closes an open cursor first.
void disableCloseOpen(cli_stmt* stmt) {
    cli_dbc* dbc = stmt->dbc;
    stmt->options.close_open = 0;
    dbc->stmt_defaults.close_open = 0;
    // The scan runs over the table's capacity, not a count of entries, so empty slots can lie
    // between used ones and are skipped.
    for (int32_t i = 0; dbc->stmt_list.slots != nullptr && i < dbc->stmt_list.capacity; ++i) {
        cli_stmt* other = static_cast<cli_stmt*>(dbc->stmt_list.slots[i]);
        if (other != nullptr && other->dbc == dbc) other->options.close_open = 0;
    }
}

// pirow is the application's optional row-number variable; null means it asked for none.
void setRowNumber(cli_stmt* stmt, SQLULEN value) {
    if (stmt->pirow != nullptr) *stmt->pirow = value;
}

// Row count after EXECUTE or EXECUTE IMMEDIATE.
void setExecuteRowCount(cli_stmt* stmt, const SQLCA* sqlca) {
    if (CLI_isDataChangeKind(stmt->stmt_kind))
        stmt->row_count = sqlca->sqlcode >= 0 ? sqlca->sqlerrd[2] : -1;
    else if (sqlca->sqlcode >= 0) stmt->row_count = -1;
}

// The output and input SQLDAs that PREPARE and DESCRIBE pass.
cli_sqlda* describeOutput(cli_stmt* stmt) {
    if (stmt->stmt_kind != CLI_STMT_SELECT) return nullptr;
    cli_dbc* dbc = stmt->dbc;
    // This SQLDA belongs to the connection, not the statement, so the next PREPARE or DESCRIBE of
    // another statement on the connection overwrites it.
    if (stmt->options.nodescribe_output == 0) return dbc->conn_sqlda;
    // With no describe requested, the column count of an earlier statement would remain in the
    // shared SQLDA; zeroing it keeps it from being taken for this one's. Predescribed columns are
    // left alone.
    if (stmt->cols_predescribed == 0 && dbc->conn_sqlda != nullptr) dbc->conn_sqlda->sqld = 0;
    return nullptr;
}

cli_sqlda* describeInput(cli_stmt* stmt) {
    if (stmt->markers <= 0 || stmt->dbc->describe_param == 0 || stmt->markers_copy != 0 ||
        stmt->input_sqlda == nullptr)
        return nullptr;
    // Clears what an earlier describe left behind. After the call, sqld still being 0 is how
    // prepareWork and describeWork see that no parameter was described.
    stmt->input_sqlda->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = ' ';
    stmt->input_sqlda->sqld = 0;
    return stmt->input_sqlda;
}

// Changes text in place. False means there are no graphic literals, no text, or no combination
// left, and that ends the callers' loops.
bool tryNextGraphicCombination(cli_stmt* stmt, char* text) {
    return stmt->graphic_count > 0 && text != nullptr &&
           CLI_nextGraphicMarkerCombination(stmt, text) == 0;
}

// ---- OPEN ------------------------------------------------------------------------------

int16_t openWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    const cli_dyn_module* m = moduleOf(stmt);
    for (;;) {
        cli_sqlda* input = rowInput(stmt);
        // The application counts rows from 1 while current_row counts from 0.
        setRowNumber(stmt, stmt->current_row + 1);
        stmt->fetch_used = 0;
        stmt->rowset_fetch_used = 0;
        int32_t code =
            CLI_dynOpen(m, sectionOf(stmt), stmt->options.async_enable, stmt->cursor_open,
                        stmt->options.alt_runtime_calls, input, sqlca);
        // The repeat enters openWork from the top, so rowInput picks up the rebuilt SQLDA.
        if (paramRetryApplies(stmt, code)) return paramDescribeRetry(stmt, sqlca, diag, openWork);
        CLI_fixWarningSqlcode(sqlca);
        // Read again because the line above may have replaced the sqlcode: +965 with first token
        // 464 is now 464.
        code = sqlca->sqlcode;
        if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
        if (code == RT_SQLCODE_CURSOR_OPEN) disableCloseOpen(stmt);
        // With deferred prepare, an error in the statement text shows up only at OPEN. The text
        // kept in the connection's buffer is therefore changed and prepared again before the next
        // OPEN; any nonzero result of that PREPARE ends the attempt.
        if (dbc->deferred_prepare != 0 && CLI_isGraphicRetryCode(code) &&
            tryNextGraphicCombination(stmt, dbc->text_buffer)) {
            int16_t prc = CLI_sectionPrepare(stmt, dbc->text_buffer, sqlca, diag);
            if (prc != 0) return prc;
            continue;
        }
        if (code >= 0) {
            // The cursor counts as open for warnings and for 100 too, so a later CLOSE is still
            // needed. The number of rows of a query is not known here, hence -1.
            stmt->cursor_open = 1;
            stmt->row_count = -1;
            if (code == RT_SQLCODE_NOT_FOUND) return SQL_NO_DATA_FOUND;
        }
        // Must come before the mapping: when a bind asks for a repeat the diagnostics are emptied,
        // and the failed first attempt leaves no record. The request is consumed, so a further
        // repeat needs a new one.
        if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
            return openWork(stmt, sqlca, diag);
        if (code != 0) {
            int16_t mapped = mapOutcome(stmt, sqlca, CLI_CTX_ANY, diag);
            if (mapped != 0) return mapped;
        }
        // A cancel that arrived while the OPEN succeeded still has to win. The cursor just opened
        // is closed again, with a separate SQLCA so that the caller's keeps the outcome of the
        // OPEN.
        if (stmt->cancel_requested == 1) {
            SQLCA close_sqlca;
            CLI_closeSection(stmt, &close_sqlca, diag);
            CLI_recordDriverError(CLI_ERR_CANCELLED, diag);
            return -1;
        }
        return postWarnings(dbc, sqlca, CLI_CTX_ANY, diag);
    }
}

// ---- CLOSE -----------------------------------------------------------------------------

int16_t closeWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    int32_t code =
        CLI_dynClose(moduleOf(stmt), sectionOf(stmt), stmt->options.alt_runtime_calls, sqlca);
    // A cursor that is not open, or a section that is not prepared, already is what CLOSE wants to
    // reach, so these negative codes count as success.
    if (code == 0 || code == RT_SQLCODE_CURSOR_NOT_OPEN || code == RT_SQLCODE_NOT_PREPARED) {
        stmt->cursor_open = 0;
        return postWarnings(dbc, sqlca, CLI_CTX_ANY, diag);
    }
    if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
        return closeWork(stmt, sqlca, diag);
    // When the mapping gives a nonzero result, cursor_open keeps its value; only an outcome mapped
    // to 0 marks the cursor closed.
    int16_t mapped = mapOutcome(stmt, sqlca, CLI_CTX_ANY, diag);
    if (mapped != 0) return mapped;
    stmt->cursor_open = 0;
    return postWarnings(dbc, sqlca, CLI_CTX_ANY, diag);
}

// ---- EXECUTE ---------------------------------------------------------------------------

int16_t executeWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    cli_sqlda* input = rowInput(stmt);
    setRowNumber(stmt, stmt->current_row + 1);
    CLI_dynExecute(moduleOf(stmt), sectionOf(stmt), stmt->options.async_enable, input, sqlca);
    CLI_fixWarningSqlcode(sqlca);
    int32_t code = sqlca->sqlcode;
    if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
    if (paramRetryApplies(stmt, code)) return paramDescribeRetry(stmt, sqlca, diag, executeWork);
    setExecuteRowCount(stmt, sqlca);
    // With patch_no_data_as_success set, 100 is not returned here but goes through the mapping
    // like other positive codes.
    if (code == RT_SQLCODE_NOT_FOUND && dbc->patch_no_data_as_success == 0)
        return SQL_NO_DATA_FOUND;
    if (code != 0) {
        if (code < 0) {
            if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
                return executeWork(stmt, sqlca, diag);
        } else {
            // A successful call reports one row. After a negative code the number set before the
            // call stays, so a failure with current_row 2 leaves 3 for the application to read.
            setRowNumber(stmt, 1);
        }
        int16_t mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
        if (mapped != 0) return mapped;
    } else {
        setRowNumber(stmt, 1);
    }
    return postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
}

// Every parameter row by its own EXECUTE. A row that changes nothing (100)
// does not end the loop: every row runs and the counts add up; the result is
// 100 only when every row gave 100.
int16_t executeRowByRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    uint32_t rows = stmt->crow;
    // -1 means that no row has given a count yet. Row counts of 2, -1 and 3 take the total from -1
    // to 2, 2 and then 5.
    int32_t total = -1;
    bool with_info = false;
    // Starting from rows > 0 makes a run over zero rows end as success rather than as no data.
    bool all_no_data = rows > 0;
    // Each row must finish before the next one starts; a still-executing result would end the
    // loop. CLI_sectionExecuteArray puts the option back afterwards.
    stmt->options.async_enable = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        stmt->current_row = row;
        int16_t rc = executeWork(stmt, sqlca, diag);
        if (stmt->row_count >= 0) total = (total < 0 ? 0 : total) + stmt->row_count;
        if (rc == SQL_NO_DATA_FOUND) continue;
        all_no_data = false;
        if (rc == SQL_SUCCESS_WITH_INFO) {
            with_info = true;
        } else if (rc != 0) {
            // The first failing row ends the run. The count then covers the rows before it, and
            // the row number stays at the failing row.
            stmt->row_count = total;
            return rc;
        }
    }
    stmt->row_count = total;
    setRowNumber(stmt, rows);
    if (all_no_data) return SQL_NO_DATA_FOUND;
    return with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Declared ahead because the compound form goes back through it for a repeat, which makes the
// choice by server class again.
int16_t executeArrayWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Sends all parameter rows in one compound call of a single statement, so one SQLCA stands for the
// whole array and per-row results come from the runtime's diagnostics.
int16_t executeArrayCompound(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    uint32_t rows = stmt->crow;
    // One input SQLDA pointer per row; rows the table does not hold run
    // without input.
    cli_sqlda** row_inputs = nullptr;
    bool with_inputs =
        stmt->markers > 0 && stmt->markers_copy == 0 && stmt->row_sqldas.slots != nullptr;
    if (with_inputs) {
        // At least one pointer is allocated, so zero rows do not lead to a request for zero bytes.
        if (CLI_allocMemory(&row_inputs, sizeof(cli_sqlda*) * (rows > 0 ? rows : 1), diag) != 0)
            return SQL_ERROR;
        for (uint32_t j = 0; j < rows; ++j)
            row_inputs[j] = j < static_cast<uint32_t>(stmt->row_sqldas.used)
                                ? static_cast<cli_sqlda*>(stmt->row_sqldas.slots[j])
                                : nullptr;
    }
    // The compound call takes parallel arrays with one element per statement. There is one
    // statement here, so each has length 1 and the number of rows goes into counts.
    cli_sqlda* const* lists[1] = {row_inputs};
    uint16_t sections[1] = {sectionOf(stmt)};
    uint32_t counts[1] = {rows};
    uint8_t atomic = stmt->options.paramopt_atomic;
    CLI_dynCompound(moduleOf(stmt), sections, stmt->options.async_enable, dbc->array_input, lists,
                    counts, 1, atomic, sqlca);
    // Frees the pointer table alone; the SQLDAs it points to stay owned by the statement's
    // row_sqldas.
    CLI_freeMemory(&row_inputs, nullptr);
    CLI_fixWarningSqlcode(sqlca);
    int32_t code = sqlca->sqlcode;
    // The compound form has no describe step of its own. Running the rows one at a time leads
    // through executeWork, which can describe the parameters and repeat; the records so far are
    // dropped first.
    if (code == RT_SQLCODE_HOST_VAR_INVALID) {
        if (diag != nullptr) CLI_clearDiagList(diag);
        return executeRowByRow(stmt, sqlca, diag);
    }
    if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
    bool with_info = false;
    bool row_diagnostics = false;
    // For a non-atomic array the runtime holds a record for each row in trouble. A 100 only says
    // that some row changed nothing: with three rows and sqlerrd[2] of 2, the result becomes
    // success with info and a row count of 2.
    if ((code == RT_SQLCODE_ARRAY_ROWS_FAILED || code == RT_SQLCODE_NOT_FOUND) && atomic == 0 &&
        dbc->array_input != 0) {
        CLI_recordRuntimeDiagnostics(diag);
        row_diagnostics = true;
        if (code == RT_SQLCODE_NOT_FOUND && sqlca->sqlerrd[2] >= 1) {
            code = 0;
            with_info = true;
        }
    }
    // The code for failed rows is negative, yet sqlerrd[2] still counts the rows that did change,
    // so it is kept instead of -1.
    if (CLI_isDataChangeKind(stmt->stmt_kind))
        stmt->row_count =
            (code >= 0 || code == RT_SQLCODE_ARRAY_ROWS_FAILED) ? sqlca->sqlerrd[2] : -1;
    else if (code >= 0) stmt->row_count = -1;
    if (code == RT_SQLCODE_NOT_FOUND) {
        // Every row ran and none changed anything.
        setRowNumber(stmt, rows);
        return SQL_NO_DATA_FOUND;
    }
    if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
        return executeArrayWork(stmt, sqlca, diag);
    if (code != 0) {
        // The rows' own records are already in the list, so the general mapping is skipped and
        // adds no further record for the same failure.
        if (row_diagnostics) {
            setRowNumber(stmt, rows);
            return -1;
        }
        int16_t mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
        if (mapped != 0) {
            setRowNumber(stmt, rows);
            return mapped;
        }
    }
    setRowNumber(stmt, rows);
    // sqlca->sqlcode is still 100 in the with-info case, although code was set to 0; posting
    // warnings would record it on top of the row records.
    int16_t result = with_info ? 0 : postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
    return (result == 0 && with_info) ? SQL_SUCCESS_WITH_INFO : result;
}

// Three server classes get one EXECUTE per row; the others get the compound call.
int16_t executeArrayWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    uint32_t server_class = stmt->dbc->server_class;
    if (server_class == CLI_SC_WS_A1 || server_class == CLI_SC_WS_C ||
        server_class == CLI_SC_WS_A12)
        return executeRowByRow(stmt, sqlca, diag);
    return executeArrayCompound(stmt, sqlca, diag);
}

// ---- FETCH -----------------------------------------------------------------------------

int16_t fetchWork(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    int32_t code = CLI_dynFetch(moduleOf(stmt), sectionOf(stmt), stmt->options.async_enable,
                                stmt->output_sqlda, sqlca);
    // The normal end of a result set, so it returns ahead of rewriting and mapping and leaves no
    // record. cursor_open stays as it is, and the cursor still has to be closed.
    if (code == RT_SQLCODE_NOT_FOUND) return SQL_NO_DATA_FOUND;
    CLI_fixWarningSqlcode(sqlca);
    code = sqlca->sqlcode;
    if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
    if (code < 0) {
        if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag)) return fetchWork(stmt, sqlca, diag);
        // The runtime no longer has this cursor, so the flag is cleared to agree with it.
        if (code == RT_SQLCODE_CURSOR_NOT_OPEN || code == RT_SQLCODE_NOT_PREPARED)
            stmt->cursor_open = 0;
        int16_t mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
        // The close comes after the mapping and gets its own SQLCA and no diagnostic list, so the
        // interrupt remains what the caller finds in both.
        if (code == RT_SQLCODE_INTERRUPTED) {
            SQLCA close_sqlca;
            CLI_freeStmtWorker(stmt, SQL_CLOSE, 0, &close_sqlca, nullptr);
        }
        if (mapped != 0) return mapped;
    }
    // Skips the truncation record below as well as the general warnings.
    if (stmt->suppress_warnings != 0) return 0;
    // 'W' in sqlwarn[1] means a character value was cut to fit its output area. It is tested on
    // its own, so it is recorded even with IgnoreWarnings set.
    if (sqlca->sqlwarn[1] == 'W') {
        CLI_recordDriverError(CLI_ERR_TRUNCATED, diag);
        return SQL_SUCCESS_WITH_INFO;
    }
    return postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
}

// ---- PREPARE, EXECUTE IMMEDIATE, DESCRIBE -------------------------------------------------

int16_t prepareWork(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    const cli_dyn_module* m = moduleOf(stmt);
    cli_sqlda* output = describeOutput(stmt);
    cli_sqlda* input = describeInput(stmt);
    int32_t code;
    for (;;) {
        CLI_dynPrepare(m, sectionOf(stmt), stmt->options.async_enable, output, input, text, sqlca);
        code = sqlca->sqlcode;
        // Checked before the +965 rewrite; with the patch option set, 100 goes on to the mapping
        // below instead.
        if (code == RT_SQLCODE_NOT_FOUND && dbc->patch_no_data_as_success == 0)
            return SQL_NO_DATA_FOUND;
        CLI_fixWarningSqlcode(sqlca);
        code = sqlca->sqlcode;
        if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
        if (CLI_isGraphicRetryCode(code) && tryNextGraphicCombination(stmt, text)) continue;
        break;
    }
    if (code != 0) {
        if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
            return prepareWork(stmt, text, sqlca, diag);
        int16_t mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
        if (mapped != 0) return mapped;
        // These warnings concern an SQLDA whose columns include LOB or distinct types, which use a
        // second set of entries. The mark tells later readers of the SQLDA that the entries are
        // doubled.
        if ((code == 237 || code == 238 || code == 239) && output != nullptr)
            output->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = CLI_SQLDA_DOUBLED;
    }
    if (input != nullptr && stmt->markers > 0) {
        // Markers exist but nothing was described, so the server cannot do it and the whole
        // connection stops asking. With deferred prepare a 0 proves nothing, because the server
        // has not answered yet.
        if (dbc->describe_param != 0 && dbc->deferred_prepare == 0 && input->sqld == 0)
            dbc->describe_param = 0;
        else if (input->sqld > 0) stmt->input_described = 1;
    }
    // sqlerrd[3] carries the cost estimate of the PREPARE. With a limit of 1000 and an estimate of
    // 5000 the user is asked, and a refusal fails the PREPARE; a limit of 0 turns the question
    // off.
    if (dbc->estimate != 0 && dbc->estimate < static_cast<uint32_t>(sqlca->sqlerrd[3]) &&
        dbc->quiet_window != nullptr && stmt->stmt_kind == CLI_STMT_SELECT) {
        if (CLI_confirmQueryCost(dbc, sqlca, diag) != 0) return -1;
    }
    if (code == 0) return postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
    // A nonzero code that gets this far was mapped to 0, so its warnings are not posted either.
    return 0;
}

// Passes the text straight to the runtime without a section number. Like PREPARE, it tries graphic
// prefix combinations by changing the text in place.
int16_t execImmediateWork(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    const cli_dyn_module* m = moduleOf(stmt);
    int32_t code;
    for (;;) {
        CLI_dynExecImmediate(m, text, stmt->options.async_enable, sqlca);
        CLI_fixWarningSqlcode(sqlca);
        code = sqlca->sqlcode;
        if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
        // Set in every pass, so that the count left at the end belongs to the last attempt.
        setExecuteRowCount(stmt, sqlca);
        if (CLI_isGraphicRetryCode(code) && tryNextGraphicCombination(stmt, text)) continue;
        break;
    }
    if (code == RT_SQLCODE_NOT_FOUND && dbc->patch_no_data_as_success == 0)
        return SQL_NO_DATA_FOUND;
    if (code != 0) {
        if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
            return execImmediateWork(stmt, text, sqlca, diag);
        int16_t mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
        if (mapped != 0) return mapped;
    }
    return postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
}

int16_t describeWork(cli_stmt* stmt, uint32_t mode, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    SQLCA* sqlca = &stmt->sqlca;
    // Bit 2 of mode asks for the output columns and bit 1 for the parameters, so 3 asks for both.
    cli_sqlda* output = (mode & 2) != 0 ? describeOutput(stmt) : nullptr;
    cli_sqlda* input = (mode & 1) != 0 ? describeInput(stmt) : nullptr;
    CLI_dynDescribe(moduleOf(stmt), sectionOf(stmt), stmt->options.async_enable, output, input,
                    sqlca);
    CLI_fixWarningSqlcode(sqlca);
    int32_t code = sqlca->sqlcode;
    if (code == RT_SQLCODE_STILL_EXECUTING) return SQL_STILL_EXECUTING;
    if (code == RT_SQLCODE_NOT_FOUND) return SQL_NO_DATA_FOUND;
    int16_t mapped = 0;
    if (code != 0) {
        if (code < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
            return describeWork(stmt, mode, diag);
        mapped = mapOutcome(stmt, sqlca, stmt->stmt_kind, diag);
    }
    // The DESCRIBE went through and still no parameter is known, so describe_param is turned off
    // for the connection; describeInput then returns null for its other statements too.
    if (mapped == 0 && stmt->markers > 0 && dbc->describe_param != 0 &&
        (stmt->input_sqlda == nullptr || stmt->input_sqlda->sqld == 0))
        dbc->describe_param = 0;
    if (code == 0) return postWarnings(dbc, sqlca, stmt->stmt_kind, diag);
    return mapped;
}

}  // namespace

// ---- Exported operations ------------------------------------------------------------------

int16_t CLI_setCurrentConnection(cli_dbc* dbc, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceSetCurrent);
    if (dbc->handle == cli_current_connection || dbc->connect_form == CLI_CONNECT_FORM_CURRENT)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceSetCurrent, 0));
    // The runtime's note of an outstanding asynchronous call has to be that of the connection
    // being switched to, so it is set ahead of the switch.
    rtSetAsyncOutstanding(dbc->async_pending);
    // Connect type 2 switches by SET CONNECTION with the alias; the other types, and a connection
    // without an environment, switch by the runtime's connection handle.
    if (dbc->env == nullptr || CLI_envLoad(dbc->env->connect_type) != 2) {
        if (rtSetConnectionHandle(dbc->runtime_connection) != 0) {
            CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceSetCurrent, -1));
        }
        cli_current_connection = dbc->handle;
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceSetCurrent, 0));
    }
    int32_t code = CLI_esqlSetConnection(CLI_connectionAlias(dbc), &dbc->sqlca);
    if (code == 0) {
        cli_current_connection = dbc->handle;
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceSetCurrent, 0));
    }
    // This path uses the connection's own SQLCA and diagnostic list. A negative mapping becomes -1
    // and any other result 0.
    int16_t mapped = CLI_mapSqlcode(&dbc->sqlca, CLI_CTX_CONNECT, 0, dbc->ignore_warnings,
                                    dbc->warning_list, dbc->warning_count, &dbc->diag);
    if (mapped == 0) cli_current_connection = dbc->handle;
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceSetCurrent, mapped < 0 ? -1 : 0));
}

// Despite its name this performs the cursor OPEN; CLI_sectionExecute is the one that runs EXECUTE.
int16_t CLI_executeSection(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceOpen);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceOpen, openWork(stmt, sqlca, diag)));
}

int16_t CLI_closeSection(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceClose);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceClose, closeWork(stmt, sqlca, diag)));
}

int16_t CLI_sectionExecute(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceExecute);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceExecute, executeWork(stmt, sqlca, diag)));
}

int16_t CLI_sectionExecuteArray(cli_stmt* stmt, uint8_t row_by_row, SQLCA* sqlca,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceArray);
    // Saved because the row-by-row path turns the option off, and that path can also be reached
    // from inside the compound form.
    uint8_t async = stmt->options.async_enable;
    int16_t rc =
        row_by_row != 0 ? executeRowByRow(stmt, sqlca, diag) : executeArrayWork(stmt, sqlca, diag);
    stmt->options.async_enable = async;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceArray, rc));
}

int16_t CLI_sectionFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceFetch);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceFetch, fetchWork(stmt, sqlca, diag)));
}

int16_t CLI_sectionPrepare(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTracePrepare);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTracePrepare, prepareWork(stmt, text, sqlca, diag)));
}

int16_t CLI_sectionExecImmediate(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceExecImmediate);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceExecImmediate,
                                              execImmediateWork(stmt, text, sqlca, diag)));
}

int16_t CLI_sectionDescribe(cli_stmt* stmt, uint32_t mode, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceDescribe);
    int16_t rc = describeWork(stmt, mode, diag);
    // The worker writes to the statement's own SQLCA, so another caller's SQLCA receives a copy.
    // Null is allowed, and the address test avoids copying the structure onto itself.
    if (sqlca != nullptr && sqlca != &stmt->sqlca) std::memcpy(sqlca, &stmt->sqlca, sizeof *sqlca);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceDescribe, rc));
}

namespace {

// The common end of COMMIT and ROLLBACK. again is the calling worker itself, run once more from
// the top when an automatic bind asks for it.
int16_t finishTransaction(cli_dbc* dbc, SQLCA* sqlca, int16_t context, cli_diag_list* diag,
                          int16_t (*again)(cli_dbc*, SQLCA*, cli_diag_list*)) {
    if (sqlca->sqlcode != 0) {
        if (sqlca->sqlcode < 0 && CLI_retryAfterSevereSqlcode(dbc, sqlca, diag))
            return again(dbc, sqlca, diag);
        return CLI_mapSqlcode(sqlca, context, 0, dbc->ignore_warnings, dbc->warning_list,
                              dbc->warning_count, diag);
    }
    return postWarnings(dbc, sqlca, context, diag);
}

int16_t commitWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    // Nothing is sent when neither the connection nor the runtime knows of an open unit of work.
    // On a repeat uow_open is already 0, so the runtime's answer alone decides.
    if (dbc->uow_open == 0 && rtInUnitOfWork() == 0) return 0;
    // The flags are cleared before the COMMIT is issued, so they read 0 whatever its outcome.
    if (dbc->env != nullptr) CLI_envStore(dbc->env->uow_open, 0);
    dbc->uow_open = 0;
    dbc->driver_query_open = 0;
    CLI_dynCommit(sqlca);
    return finishTransaction(dbc, sqlca, CLI_CTX_COMMIT, diag, commitWork);
}

// Unlike COMMIT there is no early return: the ROLLBACK is issued even when uow_open is 0.
int16_t rollbackWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    if (dbc->env != nullptr) CLI_envStore(dbc->env->uow_open, 0);
    dbc->uow_open = 0;
    dbc->driver_query_open = 0;
    CLI_dynRollback(sqlca);
    return finishTransaction(dbc, sqlca, CLI_CTX_ROLLBACK, diag, rollbackWork);
}

}  // namespace

int16_t CLI_commitWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceCommit);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceCommit, commitWork(dbc, sqlca, diag)));
}

int16_t CLI_rollbackWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceRollback);
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, kTraceRollback, rollbackWork(dbc, sqlca, diag)));
}

// Sets the unit-of-work flag of every connected connection in the process's handle table to value,
// holding the table lock so that no slot changes during the scan.
int16_t CLI_setConnTransactionFlag(uint8_t value, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceTransactionFlag);
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_DBC, &table);
    if (table == nullptr)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceTransactionFlag, 0));
    // If the lock cannot be had, its error is returned and no flag has been touched.
    int rc = CLI_lockHandleTables();
    if (rc != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceTransactionFlag, rc));
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i) {
        cli_dbc* dbc = static_cast<cli_dbc*>(table->slots[i]);
        if (dbc != nullptr && dbc->state == CLI_DBC_CONNECTED) dbc->uow_open = value;
    }
    rc = CLI_unlockHandleTables();
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceTransactionFlag, rc));
}
