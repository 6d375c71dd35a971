/*
 * Fetches a rowset for SQLExtendedFetch, one row at a time, into the application's arrays. The
 * worker checks the statement, sets up the columns and hands over to rowset_run, which moves the
 * SQLDA pointers to each row's elements, fetches, converts and records the row's status.
 * Diagnostics of different rows share one list and are told apart by 01S01 records placed ahead of
 * them. At the end the statement stands on the last row fetched, or on no row after an error or
 * the end of data.
 */
#include "results/rowset_fetch.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/bound_col.h"
#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/sqlda.h"
#include "base/svc_trace.h"
#include "exec/output_setup.h"
#include "results/column_binding.h"
#include "results/column_delivery.h"
#include "results/fetch.h"
#include "results/result_checks.h"

namespace {

constexpr uint32_t TRC_EXTENDED_FETCH = 141;  // component 42

constexpr SQLUSMALLINT STATUS_SUCCESS = SQL_ROW_SUCCESS;
constexpr SQLUSMALLINT STATUS_ERROR = SQL_ROW_ERROR;
constexpr SQLUSMALLINT STATUS_NO_ROW = SQL_ROW_NOROW;

enum : uint32_t {
    PROBE_SERVER_TRUNCATION = 1,
    PROBE_SERVER_ERROR = 2,
    PROBE_CONVERSION_WARNING = 3,
    PROBE_CONVERSION_ERROR = 4,
};

// A labelled data point of the row (and column slot) concerned.
void traceRow(uint32_t probe, const char* label, uint32_t row, int32_t column = -1) {
    // Leaves before any formatting when the trace is off. The longest text, a 16-character label
    // with two 10-digit numbers and a comma, takes 37 characters, so it fits the buffer and n is
    // the length really written.
    if (trcMask[0] == 0) return;
    char text[48];
    const int n = column < 0 ? std::snprintf(text, sizeof text, "%s%u", label, row)
                             : std::snprintf(text, sizeof text, "%s%u,%d", label, row, column);
    CLI_traceData(CLI_TRC_KIND_LATCH, CLI_TRC_FRAME, TRC_EXTENDED_FETCH, probe,
                  static_cast<uint32_t>(n), text);
}

int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

// The known scrolling types get CLI_ERR_NOT_CAPABLE and an unknown number gets CLI_ERR_FETCH_TYPE,
// so the application can tell an unsupported request from a wrong one.
int16_t checkFetchType(cli_api_call* call, SQLUSMALLINT fetch_type) {
    switch (fetch_type) {
        case SQL_FETCH_NEXT: return 0;
        case SQL_FETCH_FIRST:
        case SQL_FETCH_LAST:
        case SQL_FETCH_PRIOR:
        case SQL_FETCH_ABSOLUTE:
        case SQL_FETCH_RELATIVE:
        case SQL_FETCH_BOOKMARK: return refuse(call, CLI_ERR_NOT_CAPABLE);
        default: return refuse(call, CLI_ERR_FETCH_TYPE);
    }
}

// The rowset loop and what follows it; the checks have passed.
struct rowset_run {
    cli_api_call* call;
    cli_stmt* stmt;
    SQLULEN* row_count;
    SQLUSMALLINT* row_status;
    std::vector<uint32_t> separators;  // 01S01 records posted, in order
    bool in_place_known = false;
    std::vector<uint8_t> in_place;  // per column: fetched in place with its length prefix

    // A 01S01 record ahead of the next row's diagnostics.
    void separate() {
        // The record's number is kept so that exactly this record can be freed later. Without a
        // record there is nothing to remember.
        cli_diag_rec* rec = CLI_recordDriverError(CLI_ERR_ROW_ERROR, call->diag);
        if (rec != nullptr) separators.push_back(rec->number);
    }
    void dropLastSeparator() {
        if (separators.empty()) return;
        CLI_freeSubHandle(separators.back(), call->diag);
        separators.pop_back();
    }
    void dropSeparators() {
        for (uint32_t number : separators) CLI_freeSubHandle(number, call->diag);
        separators.clear();
    }

    // Columns fetched into the application's buffer take row r's element.
    void pointAt(uint32_t r) {
        cli_sqlda* area = stmt->output_sqlda;
        for (int32_t i = 0; i < area->sqld; ++i) {
            const cli_bound_col* b = CLI_boundColumn(stmt, i);
            if (b == nullptr || b->file_bound || !stmt->col_desc[i].data_in_app_memory) continue;
            char* value = static_cast<char*>(CLI_rowElement(stmt, *b, r).value);
            // A varying value fetched in place arrives with a two-byte length in front. Starting
            // two bytes early puts its first character exactly at the application's element.
            area->sqlvar[i].sqldata = in_place[static_cast<size_t>(i)] ? value - 2 : value;
        }
    }

    int16_t run();
};

int16_t rowset_run::run() {
    cli_sqlda* area = stmt->output_sqlda;
    const int16_t n = area != nullptr ? area->sqld : int16_t{0};
    in_place.assign(static_cast<size_t>(n), 0);
    // Determined once, before pointAt first moves the variables, and then used for each row.
    for (int32_t i = 0; i < n; ++i)
        in_place[static_cast<size_t>(i)] = CLI_isFetchedInPlaceVarying(stmt, i);
    const uint32_t rowset = stmt->options.rowset_size == 0 ? 1 : stmt->options.rowset_size;
    const bool row_wise = stmt->options.bind_type > 0;
    bool with_info = false;
    bool end_at_first = false;
    bool last_row_clean = true;
    uint32_t fetched = 0;  // rows of this call (pcrow)

    // File bindings hold one array per argument: no row-wise form.
    if (row_wise && stmt->file_bound_cols)
        for (int32_t i = 0; i < n; ++i) {
            const cli_bound_col* b = CLI_boundColumn(stmt, i);
            if (b != nullptr && b->file_bound) return refuse(call, CLI_ERR_NOT_CAPABLE);
        }
    // The first separator is posted before any row. A clean row leaves it standing for the next
    // one, and a new one is posted only after a row with diagnostics. With three rows of which
    // only the second warns, the first separator ends up ahead of that warning, a second is posted
    // for row three, and it is dropped at the end because row three is clean.
    separate();
    const int64_t max_rows = stmt->options.max_rows;
    for (uint32_t r = 0; r < rowset; ++r) {
        // SQL_MAX_ROWS reached: no further row is fetched into the arrays.
        if (max_rows != 0 && stmt->rows_fetched >= max_rows) {
            // Only a limit met before the first row means end of data. With max_rows 25 and 20
            // rows already fetched, a rowset of 10 stops at r = 5 and returns those five rows
            // normally.
            end_at_first = r == 0;
            break;
        }
        if (r > 0 && !last_row_clean) separate();
        if (stmt->file_bound_cols) {
            for (int32_t i = 0; i < n; ++i) {
                const cli_bound_col* b = CLI_boundColumn(stmt, i);
                if (b == nullptr || !b->file_bound) continue;
                CLI_fillFileReference(stmt, i, *b, CLI_rowElement(stmt, *b, r));
            }
        }
        pointAt(r);
        const int16_t rc = CLI_fetchFromRowSource(stmt, call->sqlca, call->diag);
        bool failed = false;
        bool warned = false;
        if (rc == SQL_SUCCESS_WITH_INFO) {
            warned = true;
            with_info = true;
            traceRow(PROBE_SERVER_TRUNCATION, "SrvTrunc-Row:", r);
        } else if (rc == SQL_ERROR) {
            failed = true;
            with_info = true;
            traceRow(PROBE_SERVER_ERROR, "SrvErr-Row:", r);
            const int32_t code = call->sqlca->sqlcode;
            // These two codes end the whole call, and the separators go so that the error stands
            // without row markers. After other errors the row is marked as failed and the loop
            // goes on to the next one.
            if (code == -501 || code == -514) {
                dropSeparators();
                return SQL_ERROR;
            }
            // The failed row's length cells are reset, so they do not keep values from an earlier
            // use of the arrays.
            for (int32_t i = 0; i < n; ++i) {
                const cli_bound_col* b = CLI_boundColumn(stmt, i);
                if (b == nullptr) continue;
                const cli_row_element e = CLI_rowElement(stmt, *b, r);
                if (b->file_bound) {
                    if (e.string_length != nullptr) *e.string_length = 0;
                } else {
                    CLI_resetBoundLength(stmt, i, *b, e);
                }
            }
            // With the connection gone no further row can be fetched, so the call ends here
            // instead of failing row by row.
            if (stmt->dbc->state != CLI_DBC_CONNECTED) return SQL_ERROR;
        } else if (rc != SQL_SUCCESS) {
            // No more rows: at r = 0 the call reports the end of data, later it returns a partly
            // filled rowset.
            if (r == 0) end_at_first = true;
            break;
        }
        if (!failed) {
            CLI_noteInPlaceLengths(stmt);
            for (int32_t i = 0; i < n; ++i) {
                cli_bound_col* b = CLI_boundColumn(stmt, i);
                if (b == nullptr) continue;
                const cli_row_element e = CLI_rowElement(stmt, *b, r);
                // A null has no place to be reported without an indicator. This ends the call
                // before the row is counted or given a status, unlike a conversion error, which
                // fails only its row.
                if (b->file_bound && CLI_isNullColumn(stmt, i) && e.indicator == nullptr) {
                    CLI_recordDriverError(CLI_ERR_NO_INDICATOR, call->diag);
                    return SQL_ERROR;
                }
                // An error in one column does not stop the others: the remaining columns of the
                // row are still delivered.
                const int16_t delivered =
                    CLI_deliverColumn(stmt, i, *b, e, call->sqlca, call->diag);
                if (delivered == SQL_SUCCESS_WITH_INFO) {
                    warned = true;
                    with_info = true;
                    traceRow(PROBE_CONVERSION_WARNING, "CLIWarn-Row,Col:", r, i);
                } else if (delivered == SQL_ERROR) {
                    failed = true;
                    with_info = true;
                    traceRow(PROBE_CONVERSION_ERROR, "CLIErr-Row,Col:", r, i);
                }
            }
        }
        // Failed rows count too, both against SQL_MAX_ROWS and in the caller's row count, so the
        // count always matches the array positions used.
        stmt->rows_fetched += 1;
        last_row_clean = !failed && !warned;
        // A row with warnings only is reported as SQL_ROW_SUCCESS. The warning shows in the return
        // code and the diagnostics.
        if (row_status != nullptr) row_status[r] = failed ? STATUS_ERROR : STATUS_SUCCESS;
        fetched = r + 1;
        if (row_count != nullptr) *row_count = fetched;
    }

    // With a rowset of 5 and 3 rows fetched, entries 3 and 4 become SQL_ROW_NOROW. When not even
    // the first row came, the status array is left untouched.
    if (row_status != nullptr && !end_at_first)
        for (uint32_t r = fetched; r < rowset; ++r) row_status[r] = STATUS_NO_ROW;
    // Reads of the current row (SQLGetData) see the rowset's last row, inside
    // the application's arrays.
    if (fetched > 0) pointAt(fetched - 1);
    // A clean last row has left its separator with nothing behind it. If every row was clean, this
    // removes the only one and no 01S01 remains.
    if (last_row_clean) dropLastSeparator();
    if (end_at_first) {
        dropSeparators();
        return SQL_NO_DATA_FOUND;
    }
    stmt->state |= CLI_STATE_ON_ROW;
    // SQLGetData starts afresh on the new row instead of continuing a value of the previous one.
    stmt->getdata_column = 0;
    return with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

int16_t CLI_extendedFetchWorker(cli_api_call* call, SQLUSMALLINT fetch_type, SQLLEN row,
                                SQLULEN* row_count, SQLUSMALLINT* row_status) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_EXTENDED_FETCH);
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    // Each return of the worker goes through here, so the exit trace matches the entry trace on
    // refusals as well.
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_EXTENDED_FETCH, rc));
    };
    if (dbc->state == CLI_DBC_LOST) return done(refuse(call, CLI_ERR_COMM_LINK));
    if (CLI_applyAsyncRule(call) != 0) return done(SQL_ERROR);
    if (stmt->data_at_exec || dbc->in_compound || !(stmt->state & CLI_STATE_RESULT) ||
        stmt->fetch_used)
        return done(refuse(call, CLI_ERR_SEQUENCE));
    if (!stmt->cursor_open) return done(refuse(call, CLI_ERR_CURSOR_STATE));
    // Tested after the open cursor, so a scrolling type on a statement without one reports the
    // cursor state.
    if (checkFetchType(call, fetch_type) != 0) return done(SQL_ERROR);
    if (!CLI_hasResultColumns(stmt)) return done(refuse(call, CLI_ERR_CURSOR_STATE));
    if (stmt->options.nodescribe_output && !CLI_outputFullyDescribed(stmt))
        return done(refuse(call, CLI_ERR_NO_COLUMN_DESC));

    // Synchronous whatever SQL_ASYNC_ENABLE says.
    const uint8_t async = stmt->options.async_enable;
    // Put back after the fetch. A return added between here and that line would leave the option
    // switched off for the application.
    stmt->options.async_enable = 0;
    // Every binding is set up anew: this loop moves the variables of columns
    // fetched into the application's buffer from element to element.
    stmt->rowset_fetch_used = 1;
    stmt->rebind_all = 1;
    int16_t rc = CLI_setupFetchColumns(stmt, true, call->diag);
    if (rc == 0) {
        if (row_count != nullptr) *row_count = 0;
        // Records must stay in the order they are posted while the loop runs, because a separator
        // has its meaning only from standing ahead of its row's diagnostics.
        call->diag->keep_order = 1;
        rowset_run run{call, stmt, row_count, row_status, {}, false, {}};
        rc = run.run();
        call->diag->keep_order = 0;
    }
    // The variables point into the last rowset; the next fetch sets them up
    // again.
    stmt->rebind_all = 1;
    stmt->rebind_cols = 1;
    stmt->options.async_enable = async;
    // The end of data also takes the statement off its row, so a later SQLGetData cannot read the
    // previous rowset.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_INVALID_HANDLE)
        stmt->state &= ~CLI_STATE_ON_ROW;
    (void)row;
    return done(rc);
}
