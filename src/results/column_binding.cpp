/*
 * Binds result columns of a statement to application buffers or to file references, and unbinds
 * them. Each bound column has a record in the statement's column table, stored at the column
 * number less one. Both workers check the connection and the arguments first, then find or create
 * the record, overwrite it whole, raise the highest bound column and flag the statement for
 * rebinding. A null buffer passed to the buffer worker removes the record instead. The caller's
 * pointers are stored, not the data behind them, so they must stay valid for as long as the
 * binding is used.
 */
#include "results/column_binding.h"

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"

namespace {

constexpr uint32_t TRC_BIND_COL_WORKER = 121;          // component 42
constexpr uint32_t TRC_BIND_FILE_TO_COL_WORKER = 151;  // component 42

// Wraps the return value so that each way out of a worker also writes the exit record matching its
// entry record.
int16_t traced(uint32_t function, int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, function, rc));
}

// The C types for which the caller's buffer length matters and is checked. SQL_C_DEFAULT belongs
// here because it can resolve to a character or binary type.
bool isCountedCType(int16_t c_type) {
    return c_type == SQL_C_CHAR || c_type == SQL_C_BINARY || c_type == SQL_C_DBCHAR ||
           c_type == SQL_C_DEFAULT;
}

// The checks both binding workers make before their own.
int16_t checkBindable(cli_stmt* stmt, cli_diag_list* diag) {
    // Bindings must not change while the statement waits for data-at-execution values or its
    // connection is inside a compound statement. The error is recorded here, so callers just
    // return -1.
    if (stmt->data_at_exec || stmt->dbc->in_compound) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return -1;
    }
    return 0;
}

// The record of `column`, made when it has none.
cli_bound_col* recordFor(cli_stmt* stmt, int16_t column, cli_diag_list* diag) {
    // Column 3 lives in slot 2. An existing record is reused, so binding a column again replaces
    // its old binding.
    cli_bound_col* record = CLI_boundColumn(stmt, column - 1);
    if (record != nullptr) return record;
    void* made = nullptr;
    if (CLI_growHandleTableLocked(stmt, CLI_HANDLE_COL, static_cast<uint32_t>(column), &made,
                                  &stmt->col_table, diag) != 0)
        return nullptr;
    return static_cast<cli_bound_col*>(made);
}

void raiseHighest(cli_stmt* stmt, int16_t column) {
    if (column > stmt->highest_bound_col) stmt->highest_bound_col = column;
}

// The highest column that still has a record, scanning down from the top.
void lowerHighest(cli_stmt* stmt) {
    int16_t highest = 0;
    const cli_handle_table& table = stmt->col_table;
    // With records in slots 0 and 4 the scan stops at 4 and gives 5; with no record, no slots or
    // capacity 0 it gives 0.
    for (int32_t i = table.capacity - 1; table.slots != nullptr && i >= 0; --i) {
        if (table.slots[i] != nullptr) {
            highest = static_cast<int16_t>(i + 1);
            break;
        }
    }
    stmt->highest_bound_col = highest;
}

}  // namespace

cli_bound_col* CLI_boundColumn(const cli_stmt* stmt, int32_t index) {
    const cli_handle_table& table = stmt->col_table;
    // Covers a table not yet allocated as well as columns beyond its current capacity, so callers
    // may ask for any index and take null as "not bound".
    if (table.slots == nullptr || index < 0 || index >= table.capacity) return nullptr;
    return static_cast<cli_bound_col*>(table.slots[index]);
}

// Binds `column` when `buffer` is given and unbinds it when `buffer` is null. The checks for a
// lost link, call sequence and column number apply to both, so unbinding column 0 is an error too.
int16_t CLI_bindColWorker(cli_stmt* stmt, int16_t column, int16_t c_type, void* buffer,
                          SQLLEN buffer_length, SQLLEN* length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BIND_COL_WORKER);
    if (stmt->dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, diag);
        return traced(TRC_BIND_COL_WORKER, -1);
    }
    if (checkBindable(stmt, diag) != 0) return traced(TRC_BIND_COL_WORKER, -1);
    if (column < 1) {
        CLI_recordDriverError(CLI_ERR_COLUMN_NUMBER, diag);
        return traced(TRC_BIND_COL_WORKER, -1);
    }
    if (buffer != nullptr) {
        // Both argument checks come before recordFor, so a refused call neither creates a record
        // nor disturbs an existing binding.
        if (CLI_validateArgValue(c_type, CLI_ARG_C_TYPE, diag) != 0)
            return traced(TRC_BIND_COL_WORKER, -1);
        if (isCountedCType(c_type) && CLI_checkBufferLength(buffer_length, buffer, 0, diag) != 0)
            return traced(TRC_BIND_COL_WORKER, -1);
        cli_bound_col* record = recordFor(stmt, column, diag);
        if (record == nullptr) return traced(TRC_BIND_COL_WORKER, -1);
        // Every field is written: records of later pool chunks are not cleared.
        *record = cli_bound_col{static_cast<uint16_t>(column),
                                c_type,
                                buffer,
                                buffer_length,
                                length,
                                0,
                                1,
                                0,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr};
        raiseHighest(stmt, column);
    } else {
        cli_bound_col* record = CLI_boundColumn(stmt, column - 1);
        // Unbinding a column that has no record is no error; it falls through to the rebind flags
        // and succeeds.
        if (record != nullptr) {
            if (CLI_freeHandle(CLI_HANDLE_COL, record, &stmt->col_table, diag) != 0)
                return traced(TRC_BIND_COL_WORKER, -1);
            // Only removing the top column can lower the mark. With columns 1, 2 and 5 bound,
            // removing 2 leaves it at 5; removing 5 after that rescans and gives 1.
            if (column >= stmt->highest_bound_col) lowerHighest(stmt);
        }
    }
    // Reached after a bind and after an unbind, but not after a refused call.
    stmt->rebind_cols = 1;
    stmt->rebind_all = 1;
    return traced(TRC_BIND_COL_WORKER, 0);
}

// Binds a column to a file reference. The record has C type 0 and no buffer, holds max_name_length
// in place of a buffer length, and carries the file name, its length and the options as pointers.
int16_t CLI_bindFileToColWorker(cli_stmt* stmt, int16_t column, SQLCHAR* file_name,
                                SQLSMALLINT* name_length, SQLUINTEGER* file_options,
                                SQLSMALLINT max_name_length, SQLLEN* string_length,
                                SQLLEN* indicator, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BIND_FILE_TO_COL_WORKER);
    // Records the error and writes the exit record in one step, for the checks that have not
    // recorded anything themselves.
    auto refuse = [&](int16_t error) {
        CLI_recordDriverError(error, diag);
        return traced(TRC_BIND_FILE_TO_COL_WORKER, -1);
    };
    cli_dbc* dbc = stmt->dbc;
    if (dbc->state == CLI_DBC_LOST) return refuse(CLI_ERR_COMM_LINK);
    if (!CLI_classInMask(dbc->server_class, CLI_SC_MASK_WS2)) return refuse(CLI_ERR_NOT_CAPABLE);
    // Does not go through `refuse`, because checkBindable has already recorded its error and a
    // second one would follow.
    if (checkBindable(stmt, diag) != 0) return traced(TRC_BIND_FILE_TO_COL_WORKER, -1);
    if (column < 1) return refuse(CLI_ERR_COLUMN_NUMBER);
    // Only these two pointers are required; name_length, string_length and indicator are stored
    // unchecked, even when null.
    if (file_name == nullptr || file_options == nullptr) return refuse(CLI_ERR_ARG_VALUE);
    if (max_name_length < 0) return refuse(CLI_ERR_LENGTH);
    cli_bound_col* record = recordFor(stmt, column, diag);
    if (record == nullptr) return traced(TRC_BIND_FILE_TO_COL_WORKER, -1);
    *record = cli_bound_col{static_cast<uint16_t>(column),
                            0,
                            nullptr,
                            max_name_length,
                            string_length,
                            0,
                            1,
                            1,
                            reinterpret_cast<char*>(file_name),
                            name_length,
                            file_options,
                            indicator};
    stmt->file_bound_cols = 1;
    stmt->rebind_cols = 1;
    raiseHighest(stmt, column);
    return traced(TRC_BIND_FILE_TO_COL_WORKER, 0);
}

// Columns above 32767 become 0, which the worker refuses with CLI_ERR_COLUMN_NUMBER. A direct cast
// of 65535 would typically give -1; mapping to 0 keeps the result independent of the conversion.
int16_t CLI_bindColApiWorker(cli_api_call* call, SQLUSMALLINT column, SQLSMALLINT c_type,
                             SQLPOINTER buffer, SQLLEN buffer_length, SQLLEN* length) {
    // The frame has applied the asynchronous-call rule. Column numbers
    // beyond 16 bits are no column.
    const int16_t number = column > INT16_MAX ? int16_t{0} : static_cast<int16_t>(column);
    return CLI_bindColWorker(call->stmt, number, c_type, buffer, buffer_length, length, call->diag);
}
