// The record of one bound result column, kept in a statement's column table
// (handle type 5, slot = column number - 1) with its storage in the
// statement's column record pool. The statement allocator sizes the pool by
// it; the column-binding worker writes every field.
#pragma once

#include <cstdint>

#include <sql.h>

struct cli_bound_col {
    uint16_t column;             // column number, 1-based: the record's handle
    int16_t c_type;              // bound C type; 0 for a file binding
    void* buffer;                // rgbValue (first row's element); null for a file binding
    SQLLEN buffer_length;        // cbValueMax; for a file binding the maximum name length
    SQLLEN* length;              // pcbValue (first row's element)
    SQLLEN in_place_length;      // length prefix of a value fetched in place, -1 without indicator
    uint8_t changed;             // bound or rebound since the output SQLDA was set up for it
    uint8_t file_bound;          // made by SQLBindFileToCol
    char* file_names;            // one element per row, each of the maximum name length
    int16_t* file_name_lengths;  // one per row (SQL_NTS allowed)
    uint32_t* file_options;      // one per row
    SQLLEN* file_indicators;     // null indicators of the file binding, one per row
};
