// Sizes and precisions of SQL and C types: the precision, scale, transfer
// length and display size of an SQL type with a column length, the size of a
// column value in a C type, the length of one parameter row's value for its
// input variable, and the width of one row's element in a parameter array.
// The column size of a type at a server class is CLI_getTypeColumnSize
// (type_table.h).
//
// Column length: bytes for character and binary types, double-byte
// characters for graphic types; for SQL_NUMERIC and SQL_DECIMAL the packed
// word, precision in the low byte and scale in the next. Sizes that would
// exceed 32 bits (twice the largest large object) are held at UINT32_MAX.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "base/sqlda.h"

// Precision, stored in *out and returned. Graphic types count bytes (twice
// the length) with the connection's graphic-in-bytes switch.
uint32_t CLI_getColumnPrecision(uint8_t graphic_in_bytes, uint8_t wchartype, int16_t sql_type,
                                uint32_t* out, uint32_t length);

// Scale: the decimal's scale byte, 6 for SQL_TIMESTAMP, else 0. Nothing is
// written when out is null.
void CLI_getColumnScale(int16_t sql_type, uint16_t* out, int32_t length);

// Transfer length in bytes (the value's length in its default C type), when
// out is given.
void CLI_getColumnLength(uint8_t wchartype, int16_t sql_type, uint32_t* out, uint32_t length);

// Display size (characters that show the value as text), when out is given.
void CLI_getColumnDisplaySize(uint32_t graphic_in_bytes, uint8_t wchartype, int16_t sql_type,
                              uint32_t* out, uint32_t length);

// Full size in bytes of the column's value in `c_type`; `stmt` (may be
// null) supplies its connection's graphic and WCHARTYPE settings. In
// SQL_C_BINARY a number takes the size of its default C form (8 for
// SQL_REAL), a decimal its packed size, a date or time the length of the
// server's text (10, 8, 26).
uint32_t CLI_getColumnCTypeSize(const cli_stmt* stmt, uint16_t sql_type, int16_t c_type,
                                uint32_t length);

// Width of one row's value in the parameter's value array (row r's value is
// at value + r x width) for a statement of `rows` parameter rows.
SQLLEN CLI_getParamElementSize(const cli_param* param, uint32_t rows);

// Length in bytes that the parameter's input variable gets for row `row`:
// the server form's size of a driver-converted value, the C type's size of a
// fixed C type, else the measured value (the arrived data-at-execution
// piece, or the row's own value and length cell; the precision for a null
// value and for large objects). A measured negative length is returned as
// it is, for the caller's checks.
SQLLEN CLI_getParamCTypeSize(const cli_param* param, uint8_t wchartype, uint32_t row);
