// Which pairs of C type and SQL type convert in which direction, and the one
// entry that converts a value between an application buffer and an SQLDA
// variable's data.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"
#include "vyrapp.h"

// One value to convert. The application side is the target for
// CLI_CONV_TO_C and the source for CLI_CONV_TO_SQL; the server side the
// other.
struct cli_conv_args {
    int16_t c_type;    // the application's type, never SQL_C_DEFAULT
    int16_t sql_type;  // the parameter's SQL type, or the column's described type
    void* app_buffer;
    // CLI_CONV_TO_C: the buffer's length in bytes; CLI_CONV_TO_SQL: the
    // parameter's precision (not read).
    SQLLEN app_length;
    // CLI_CONV_TO_SQL: the parameter's scale (fraction digits a timestamp
    // keeps); 0 for CLI_CONV_TO_C.
    int16_t scale;
    // CLI_CONV_TO_C: receives the value's full length; CLI_CONV_TO_SQL: the
    // value's length in bytes or SQL_NTS. May be null.
    SQLLEN* app_length_cell;
    // The variable's data: for a varying value the bytes after its 2-byte
    // length prefix.
    void* server_data;
    // CLI_CONV_TO_C: the fetched value's length (double-byte characters for
    // graphic values; the packed word for decimals, precision in the low
    // byte and scale in the next); CLI_CONV_TO_SQL: the variable's capacity
    // in the same units.
    int32_t server_length;
    // CLI_CONV_TO_SQL: receives the converted value's length (for decimals
    // the packed word), for the caller to store in the variable's length, its
    // length prefix or its large-object length. Null for CLI_CONV_TO_C.
    uint32_t* server_length_out;
    SQLULEN max_length;           // SQL_MAX_LENGTH for CLI_CONV_TO_C, 0 = none
    const uint8_t* codepage_map;  // the environment's character map
    uint8_t bit_data;             // BitData: 0 delivers binary data as characters
    uint8_t output_nts;           // 1: character output is NUL-terminated
    uint32_t lob_start;           // 1-based start of a locator read
    SQLCA* sqlca;                 // the statement's, for locator reads
    cli_diag_list* diag;          // where every converter posts
};

// 0 when the matrix allows the pair in the direction; *driver_converts
// (written only then) := 1 when every value must go through
// CLI_convertData, 0 when the server can deliver or take the application's
// own form. Else 07006 (S1C00 for SQL_LONGVARCHAR) and -1.
int16_t CLI_checkConversion(int16_t direction, int16_t c_type, int16_t sql_type,
                            uint8_t* driver_converts, cli_diag_list* diag);

// Converts one value in the direction with the converter the pair calls
// for: 0, 1 (a warning posted) or -1 (an error posted on args->diag); 0 for
// a pair that has no converter. `stmt` (may be null) supplies the decimal
// point, WCHARTYPE and Patch1 0x40 switch of its connection and takes part
// in decimal and locator conversions.
int16_t CLI_convertData(cli_stmt* stmt, int16_t direction, cli_conv_args* args);
