// The frame that the ten catalog functions share: argument checks, the
// hidden catalog statement, the catalog row buffer, the query id, the
// dispatch to the catalog module of the connection's server family, the
// set-up of the caller's statement as a driver-built result, and the
// asynchronous re-call.
//
// Each function's own rules (its argument checks, listings and name copies,
// its query ids, its column template, its row buffer, the binding of the
// hidden statement's columns and its row builder) come from its entry in
// cli_catalog_functions. A function whose own part is not built, a family
// without a module and the pseudo-catalog are answered with a diagnostic
// that says so.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/stmt_kinds.h"
#include "catalog/dialects/catalog_families.h"
#include "frame/api_frame.h"
#include "results/generated_results.h"

// The arguments of one catalog call, as the application passed them (or, on
// a re-call, as the first call did).
struct cli_catalog_args {
    // Qualifier, schema and table name; for SQLForeignKeys 0-2 the
    // primary-key table's and 3-5 the foreign-key table's.
    const char* names[6];
    int16_t lengths[6];
    // The column pattern, or the table-type list of SQLTables.
    const char* column;
    int16_t column_length;
    uint16_t col_type;  // SQLSpecialColumns
    uint16_t scope;
    uint16_t nullable;
    uint16_t unique;  // SQLStatistics
    uint16_t accuracy;
};

// Names of the copies on the hidden statement.
enum : uint8_t {
    CLI_COPY_SCHEMA = 0,
    CLI_COPY_TABLE = 1,
    CLI_COPY_THIRD = 2,
    CLI_COPY_SCHEMA2 = 3,
    CLI_COPY_TABLE2 = 4,
    CLI_COPIES = 5,
};

struct cli_catalog_function;

// One catalog call as the frame and the function's own steps share it.
struct cli_catalog_call {
    cli_api_call* api;
    cli_stmt* stmt;  // the caller's statement
    cli_dbc* dbc;
    const cli_catalog_function* function;
    cli_catalog_args args;
    cli_catalog_family_id family;
    uint8_t recall;  // the re-call of a call that answered still executing
    // Set by the function's prepare step.
    char* copies[CLI_COPIES];  // heap copies, handed to the hidden statement
    int16_t query_id;
    uint8_t empty_result;   // known empty before any server call
    uint8_t open_query;     // 1: the family's open runs
    uint8_t row_buffer;     // 1: the caller's catalog row buffer is made ready
    uint8_t rows_buffered;  // 1: the rows are read at call time into tables_rows
    // Set by the frame.
    cli_stmt* hidden;
    uint8_t with_info;
};

// A catalog function's own part.
struct cli_catalog_function {
    const cli_api_desc* api;
    int16_t result_kind;
    const cli_col_template* columns;
    int16_t column_count;
    uint32_t row_size;           // bytes of its catalog row buffer
    uint8_t second_name_set;     // SQLForeignKeys: names 3-5 are a second table's
    uint8_t describe_on_recall;  // SQLTables describes its result again on a re-call
    uint8_t no_data_is_empty;    // SQLStatistics: an open without rows is an empty result
    // Checks after the buffer lengths and before the qualifier (name
    // lengths against the server's maxima). 0 or -1. May be null.
    int16_t (*check_names)(cli_catalog_call* call, cli_diag_list* diag);
    // Checks after the qualifier (option values). 0 or -1. May be null.
    int16_t (*check_options)(cli_catalog_call* call, cli_diag_list* diag);
    // Listings, name copies and the query id; on a re-call only what the
    // hidden statement does not keep. 0 or -1. Null: the function's own part
    // is not built yet.
    int16_t (*prepare)(cli_catalog_call* call, cli_diag_list* diag);
    // After the open (or, without a query, in its place): binds the hidden
    // statement's columns into the row buffer, or reads the rows. 0, 1 or
    // -1. May be null.
    int16_t (*after_open)(cli_catalog_call* call, cli_diag_list* diag);
    // The row builder: the next ODBC row from the hidden statement. 0, 1,
    // 100, 2 or -1.
    int16_t (*build_row)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
};

// By result-source kind, CLI_RESULT_TABLES first. Not constant: a test puts a
// function part of its own in place of one.
constexpr int CLI_CATALOG_FUNCTIONS = 10;
extern cli_catalog_function cli_catalog_functions[CLI_CATALOG_FUNCTIONS];

// The entry of a result-source kind, or null.
cli_catalog_function* CLI_catalogFunctionOf(int16_t result_kind);

// The whole catalog call after the API frame's entry steps (the function's
// API descriptor applies the asynchronous-call rule in the worker).
int16_t CLI_catalogCallFrame(cli_api_call* call, int16_t result_kind, const cli_catalog_args& args);

// Drops the statement's earlier hidden catalog statement and allocates a
// new one on its connection (internal; isolation read committed on the
// host and mainframe classes, else read uncommitted; the caller's
// SQL_ASYNC_ENABLE), with the statement's SQLCA and diagnostics. 0, 1 (the
// drop warned) or -1.
int16_t CLI_allocCatalogStatement(cli_stmt* stmt, cli_stmt** hidden);

// The hidden catalog statement of a caller's statement, or null.
cli_stmt* CLI_hiddenCatalogStatement(const cli_stmt* stmt);

// The next row of a catalog function's result from the row builder of the
// statement's result-source kind.
int16_t CLI_buildCatalogRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// A cell of a catalog row buffer whose length is SQL_NULL_DATA (-1) holds
// no value.
inline bool CLI_catalogCellHeld(SQLLEN length) { return length != SQL_NULL_DATA; }
