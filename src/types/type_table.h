// The type table: one row per SQL type and set of server classes, as
// SQLGetTypeInfo lists them, as SQL_COLUMN_TYPE_NAME names them and as the
// metrics look up the largest column size of a type at a server class.
// Readers take the first row, in table order, whose SQL type fits and whose
// class mask holds the connection's class bit.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

// Value of an i16 column that stands for SQL NULL.
constexpr int16_t CLI_TYPE_INFO_NULL = -1;

struct cli_type_info {
    int16_t sql_type;  // 0 ends the table
    uint32_t class_mask;
    const char* type_name;
    int16_t data_type;
    int32_t column_size;
    const char* literal_prefix;  // null = SQL NULL
    const char* literal_suffix;
    const char* create_params;
    int16_t nullable;
    int16_t case_sensitive;
    int16_t searchable;
    int16_t unsigned_attribute;  // -1 = SQL NULL
    int16_t fixed_prec_scale;
    int16_t auto_increment;  // -1 = SQL NULL
    const char* local_type_name;
    int16_t minimum_scale;  // -1 = SQL NULL
    int16_t maximum_scale;  // -1 = SQL NULL
};

// The 46 rows and the end row.
extern const cli_type_info cli_type_info_table[];
constexpr int32_t CLI_TYPE_INFO_ROWS = 46;

// Index of the first row at or after `start` whose SQL type is `sql_type`
// and whose mask holds `server_class`; -1 when none.
int32_t CLI_findTypeInfoRow(int16_t sql_type, uint32_t server_class, int32_t start);

// The row of CLI_findTypeInfoRow from the start, or null.
const cli_type_info* CLI_lookupTypeInfo(int16_t sql_type, uint32_t server_class);

// True for the long types (-1, -4, -97) that LongDataCompat and the
// hide-long-types switch leave out.
bool CLI_isLongTypeInfoType(int16_t sql_type);
// True for the double-byte types (-95, -96, -97, -350) that the Graphic
// setting hides or shows.
bool CLI_isGraphicTypeInfoType(int16_t sql_type);

// *out := COLUMN_SIZE of the first row of the type for the class. None: driver
// error 150 (S1C00) on `diag` (nothing posted when `diag` is null) and -1.
int16_t CLI_getTypeColumnSize(uint32_t* out, int16_t sql_type, uint32_t server_class,
                              cli_diag_list* diag);
