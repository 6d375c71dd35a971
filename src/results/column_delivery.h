// The hand-over of one fetched column to its binding, shared by SQLFetch and
// SQLExtendedFetch: where row r of a binding lies (row-wise or column-wise),
// null values, values fetched straight into the application's buffer, values
// converted from a driver buffer, and file-bound values.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/bound_col.h"
#include "base/handle_blocks.h"

// Where row r of a binding lies.
struct cli_row_element {
    void* value;
    SQLLEN* length;
    // file bindings
    char* file_name;
    int16_t* file_name_length;
    uint32_t* file_options;
    SQLLEN* string_length;
    SQLLEN* indicator;
};

// Size of one value of a C type in a column-wise array.
SQLLEN CLI_cTypeElementSize(int16_t c_type, SQLLEN buffer_length);

// Row r of the binding: row-wise by SQL_BIND_TYPE bytes per row, else
// column-wise by the element size (length and indicator cells SQLLEN apart).
cli_row_element CLI_rowElement(const cli_stmt* stmt, const cli_bound_col& b, uint32_t row);

// Fills the file reference of a file-bound column from row r's file name,
// name length and options; a name given as NUL-terminated is not read past
// the maximum name length.
void CLI_fillFileReference(cli_stmt* stmt, int32_t index, const cli_bound_col& b,
                           const cli_row_element& e);

// Whether column `index` holds a null value after the fetch.
bool CLI_isNullColumn(const cli_stmt* stmt, int32_t index);

// Records the lengths of the varying values fetched in place, before their
// length cells are written (each prefix shares its cell's bytes).
void CLI_noteInPlaceLengths(cli_stmt* stmt);

// Hands column `index` of the fetched row to row element `e` of its binding:
// 0, 1 (a value cut, 01004 posted) or -1 (22002 for a null value without a
// length or indicator cell, or the conversion's error).
int16_t CLI_deliverColumn(cli_stmt* stmt, int32_t index, cli_bound_col& b, const cli_row_element& e,
                          SQLCA* sqlca, cli_diag_list* diag);

// After a failed row: the binding's length cell takes the column's transfer
// length for the bound C type, a file binding's string length -4.
void CLI_resetBoundLength(cli_stmt* stmt, int32_t index, const cli_bound_col& b,
                          const cli_row_element& e);

// The source of a non-null value of column `index` for a conversion: data and
// length (double-byte characters for graphic types, the packed word for
// decimals) and its SQL type.
struct cli_column_source {
    const char* data;
    int32_t length;
    int16_t sql_type;
};
cli_column_source CLI_columnSource(const cli_stmt* stmt, int32_t index);
