// The preparation of every statement text before it reaches the server:
// escape clauses translated, markers counted and rewritten, the statement
// classified, COUNT arguments rewritten on request, the clauses the server
// class needs appended, and the transient kinds folded.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Prepares `source` (SQL_NTS or its length; at most the connection's work
// buffer less its NUL) into `output`, a buffer of `capacity` bytes, NUL
// included. `stmt` may be null (SQLNativeSql): then no graphic literal is
// rewritten. `escape_buffer` (a connection work buffer) holds the copy the
// translator reads. Outputs: the statement kind, the cursor-name offset of
// a positioned UPDATE or DELETE, the marker count and numbered-marker count
// (both may be null: no marker pass), the return-value-marker flag of a
// {?=call}, the CALL literals (may be null), the data-statement flag.
// Switches, as the connection's settings give them: COUNT rewrite,
// midnight timestamp as date, 1899-12-30 timestamp as time, double quotes
// as string delimiters, numbered markers, period after blank, graphic
// literals. `dbname` (may be empty) follows CREATE TABLE as IN DATABASE;
// `optimize_rows` above 0 appends OPTIMIZE FOR n ROWS to queries.
// 0, or -1 with the diagnostic recorded (118, 37000, for a bad escape or a
// text that does not fit; 120 for memory; a binding's diagnostic). A text
// that would not fit is refused whole, never cut.
int16_t CLI_prepareSqlText(cli_stmt* stmt, const char* source, int32_t source_length, int16_t* kind,
                           const uint8_t* map, uint32_t* cursor_name_offset, char* output,
                           int32_t capacity, uint32_t server_class, uint8_t noscan,
                           int32_t* markers, int32_t* numbered, uint8_t count_rewrite,
                           uint8_t midnight, uint8_t zero_date, uint8_t double_quote_strings,
                           uint8_t number_markers, uint8_t* return_value_flag,
                           cli_ptr_array* call_literals, char* escape_buffer, uint8_t* data_stmt,
                           int32_t optimize_rows, uint8_t wchartype, uint8_t period_after_blank,
                           const char* dbname, uint8_t graphic_literals, cli_diag_list* diag);
