// Translation of the escape clauses of a statement text ({d ...}, {fn ...},
// {oj ...}, {call ...}, {escape ...} and the vendor form --(* ... *)--) into
// the SQL of the connection's server class, and the COUNT rewrite.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Deepest nesting of escape clauses inside one another.
constexpr int CLI_ESCAPE_MAX_NESTING = 64;

// Translates the text at *source into `output` from *output_length on.
// `capacity` is the size of `output`, its NUL included. With `nested` one
// escape clause is translated (the text before it copied) and the call
// ends after it. `count_mode` rewrites COUNT(argument) as COUNT(*) instead
// (see CLI_rewriteCountArguments). `midnight` makes a timestamp literal at
// 00:00:00 a date, `zero_date` one on 1899-12-30 a time. A CALL escape sets
// *return_value_flag (may be null) for {?=call ...} and records its literal
// arguments in `call_literals` (may be null).
// 0: the output is NUL-terminated at the new *output_length and *source
// points after what was read. -1 with 118 (37000) for a malformed or
// unsupported escape or an output that does not fit, 120 (S1001) for
// memory; output, length and cursor are then left as they were.
int16_t CLI_translateEscapes(const char** source, char* output, int32_t capacity,
                             int32_t* output_length, const uint8_t* map, uint32_t server_class,
                             uint8_t nested, uint8_t count_mode, uint8_t midnight,
                             uint8_t zero_date, uint8_t* return_value_flag,
                             cli_ptr_array* call_literals, uint8_t wchartype, cli_diag_list* diag);

// The COUNT rewrite: `source` copied into `output` (size `capacity`) with
// the word COUNT upper-cased where it calls the aggregate, and its argument
// replaced by * when it is a plain expression: neither DISTINCT nor one
// holding a parenthesis, a quoted string or a parameter marker (those keep
// their argument). Quoted text is never changed. Each of the `count`
// offsets into `source` is moved by what the rewrites in front of it
// removed. 0, or -1 as CLI_translateEscapes.
int16_t CLI_rewriteCountArguments(const char* source, char* output, int32_t capacity,
                                  const uint8_t* map, uint32_t* offsets, int32_t count,
                                  cli_diag_list* diag);

// Reads the vendor and product of a vendor clause after its opener:
// "vendor(name), product(name)" in any case. *vendor_kind := 1 for this
// driver's vendor and product (KRO, VYR), 2 for MICROSOFT and ODBC, 3 for
// any other; *source moves past the product's ")". A piece missing: -1
// with 118.
int16_t CLI_parseVendorClause(const char** source, int16_t* vendor_kind, const uint8_t* map,
                              cli_diag_list* diag);
