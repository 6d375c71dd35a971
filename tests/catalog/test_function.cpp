// The catalog tests' own function part.

#include "test_function.h"

#include <cstring>

#include "catalog/catalog_names.h"
#include "frame/api_functions.h"
#include "results/column_binding.h"
#include "results/fetch.h"
#include "test_family.h"

// Supplies the steps of a catalog function that returns three columns. The prepare step copies the
// name arguments and picks the query, bind points the hidden statement's columns into the row
// buffer after the open, and buildRow fetches one hidden row and moves it to the caller's
// statement. The row buffer ties the steps together, so its layout, the bindings and the column
// order have to change together.
test_function_log test_function_calls;

namespace {

constexpr cli_col_template kColumns[] = {
    {"TABLE_SCHEM", 449, 128, 0},
    {"TABLE_NAME", 449, 128, 0},
    {"TABLE_TYPE", 449, 128, 0},
};

int16_t prepare(cli_catalog_call* call, cli_diag_list* diag) {
    ++test_function_calls.prepares;
    call->open_query = 1;
    call->row_buffer = 1;
    // A recall leaves before any name is copied or a query id set, but after both flags are set;
    // it counts as a prepare too.
    if (call->recall) {
        ++test_function_calls.recalls;
        return 0;
    }
    const uint32_t c = call->dbc->server_class;
    const uint8_t* map = call->dbc->env->codepage_map;
    const cli_catalog_args& a = call->args;
    // Keep is 1 for both names, so a null becomes %. Only the schema has the quote flag, so a
    // lowercase table name stays unquoted even on midrange classes.
    if (CLI_copyCatalogPattern(&call->copies[CLI_COPY_SCHEMA], a.names[1], a.lengths[1], 1, 1, c,
                               map, diag) != 0 ||
        CLI_copyCatalogPattern(&call->copies[CLI_COPY_TABLE], a.names[2], a.lengths[2], 1, 0, c,
                               map, diag) != 0)
        return -1;
    // The column argument UNKNOWN lets a test reach the family's error for a query without text.
    call->query_id = a.column != nullptr && std::strcmp(a.column, "UNKNOWN") == 0
                         ? TEST_QUERY_UNKNOWN
                         : TEST_QUERY_OBJECTS;
    return 0;
}

// Hands over addresses inside the row buffer, so the buffer must not move or be freed while the
// hidden statement is still being fetched.
int16_t bind(cli_catalog_call* call, cli_diag_list* diag) {
    auto* row = static_cast<test_objects_row*>(call->stmt->row_buffer);
    cli_stmt* hidden = call->hidden;
    if (CLI_bindColWorker(hidden, 1, SQL_C_CHAR, row->owner, sizeof row->owner, &row->owner_length,
                          diag) != 0 ||
        CLI_bindColWorker(hidden, 2, SQL_C_CHAR, row->name, sizeof row->name, &row->name_length,
                          diag) != 0 ||
        CLI_bindColWorker(hidden, 3, SQL_C_CHAR, row->kind, sizeof row->kind, &row->kind_length,
                          diag) != 0)
        return -1;
    return 0;
}

int16_t buildRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_stmt* hidden = CLI_hiddenCatalogStatement(stmt);
    if (hidden == nullptr) return SQL_INVALID_HANDLE;
    if (hidden->empty_result) return SQL_NO_DATA_FOUND;
    const int16_t rc = CLI_fetchWorker(hidden, sqlca, diag);
    // End of data and errors go back unchanged, before stale buffer contents could be copied out
    // as a row.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return rc;
    auto* row = static_cast<test_objects_row*>(stmt->row_buffer);
    const char* cells[] = {row->owner, row->name, row->kind};
    const SQLLEN lengths[] = {row->owner_length, row->name_length, row->kind_length};
    for (int i = 0; i < 3; ++i) {
        cli_sqlvar* var = &stmt->output_sqlda->sqlvar[i];
        // The length decides first: a cell that isn't held becomes null, and its buffer is not
        // read.
        if (!CLI_catalogCellHeld(lengths[i])) CLI_setNullResultColumn(var);
        else if (CLI_setCharResultColumn(var, cells[i], diag) < 0) return -1;
    }
    // Returns the fetch's own code, so success with info isn't reduced to plain success.
    return rc;
}

}  // namespace

const cli_catalog_function test_objects_function = {
    .api = &CLI_API_TABLES,
    .result_kind = CLI_RESULT_TABLES,
    .columns = kColumns,
    .column_count = 3,
    .row_size = sizeof(test_objects_row),
    .second_name_set = 0,
    .describe_on_recall = 0,
    .no_data_is_empty = 0,
    .check_names = nullptr,
    .check_options = nullptr,
    .prepare = prepare,
    .after_open = bind,
    .build_row = buildRow,
};
