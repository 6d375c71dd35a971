// Maps between C types, SQL types and SQLDA types, and the character-type
// tables that decide, per server-class group, which character, graphic or
// binary type a value of a given length travels as.
//
// Every map has one argument order: code, out, length, server class (the
// connection's class bit), code-page flag (non-zero = character data with a
// code page, 0 = bit data), diagnostic list. A map ignores the arguments it
// does not use. The result is 0, or -1 after posting driver error 102
// (07006) on the list; on failure the out value is not written.
#pragma once

#include <cstdint>

#include "base/frame_types.h"
#include "base/type_codes.h"

// One row of a character-type table; a row whose C type is 0 ends it.
struct cli_char_type_map {
    int16_t c_type;  // SQL_C_CHAR, SQL_C_DBCHAR or SQL_C_BINARY
    int16_t sql_type;
    int16_t sqlda_type;  // not nullable
    uint8_t bounded;     // the length bounds apply to lookups by C type
    int32_t min_length;  // bytes; double-byte characters for graphic rows
    int32_t max_length;
    uint8_t varying;
    uint8_t bit_data_rule;  // for bit data a lookup by SQLDA type takes only the binary row
};

// Workstation classes and the default class.
extern const cli_char_type_map cli_char_types_ws[];
// Mainframe and SYSTEM-catalog host classes.
extern const cli_char_type_map cli_char_types_host[];
// Midrange classes.
extern const cli_char_type_map cli_char_types_midrange[];

// The character-type table of a server class: host for the classes of
// CLI_SC_MASK_HOST, midrange for those of CLI_SC_MASK_MIDRANGE, else the
// workstation table.
const cli_char_type_map* CLI_charTypeTableFor(uint32_t server_class);

// C type to SQLDA type; character C types by the character table and length.
int16_t CLI_mapCTypeToSqldaType(int16_t c_type, int16_t* out, int32_t length, uint32_t server_class,
                                uint32_t codepage_flag, cli_diag_list* diag);

// SQL type to SQLDA type; character-family types by the table, no length bound.
int16_t CLI_mapSqlTypeToSqldaType(int16_t sql_type, int16_t* out, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag);

// SQLDA type (either parity) to SQL type; 448, 452 and 456 by the table with
// the bit-data rule (code-page flag 0 = FOR BIT DATA).
int16_t CLI_mapSqldaTypeToSqlType(int16_t sqlda_type, int16_t* out, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag);

// C type to the SQL type it stands for; character C types by the table and length.
int16_t CLI_getSqlTypeOfCType(int16_t c_type, int16_t* out, int32_t length, uint32_t server_class,
                              uint32_t codepage_flag, cli_diag_list* diag);

// SQL type to its default C type; only code, out and the list are used.
int16_t CLI_getDefaultCType(int16_t sql_type, int16_t* out, int32_t length, uint32_t server_class,
                            uint32_t codepage_flag, cli_diag_list* diag);

// The character-type lookup of kind CLI_CHAR_LOOKUP_*: the first row of the
// class's table that matches answers (SQL type for kinds 1 and 4, SQLDA type
// for kinds 3 and 5).
int16_t CLI_lookupCharTypeMapping(int16_t code, int16_t* out, int16_t kind, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag);

// Keeps a character-family SQL type when `length` fits its row's maximum,
// else widens it to the first type of the same C type whose maximum holds
// the length.
int16_t CLI_fitCharTypeToLength(int16_t sql_type, int16_t* out, int32_t length,
                                uint32_t server_class, cli_diag_list* diag);
