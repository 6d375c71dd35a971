// Graphic (double-byte) values between the server, which counts them in
// characters, and application buffers, which count bytes and end them with
// two zero bytes when NUL termination applies.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"

// Fetched graphic data of `source_chars` double-byte characters into an
// SQL_C_DBCHAR buffer (NUL-terminated by the output-NTS setting) or an
// SQL_C_CHAR one (by the Patch1 0x40 switch). A cut keeps whole characters
// and the two zero bytes, and is 01004 unless SQL_MAX_LENGTH (`max_length`,
// 0 = none) cuts the value anyway. *out_length := the full length in bytes.
// S1009 for a missing target or source, S1090 for a negative length.
int16_t CLI_copyGraphicData(char* target, SQLLEN target_length, SQLLEN* out_length,
                            const char* source, uint32_t source_chars, uint8_t patch_dbchar_nts,
                            SQLULEN max_length, uint8_t wchartype, uint8_t output_nts,
                            int16_t c_type, cli_diag_list* diag);

// An application's SQL_C_CHAR (first) or SQL_C_DBCHAR (second) value into a
// graphic or SQL_DBCLOB parameter variable of `target_chars` characters: a
// longer value is 22001, an odd byte count 22005. An SQL_NTS or missing
// length cell means one NUL ends an SQL_C_CHAR value, two zero bytes an
// SQL_C_DBCHAR one. *out_length_word := the length in characters, in bytes
// for SQL_DBCLOB.
int16_t CLI_copyGraphicValue(int16_t sql_type, char* target, SQLLEN target_chars,
                             uint32_t* out_length_word, const char* source,
                             const SQLLEN* source_length, uint8_t wchartype, cli_diag_list* diag);
int16_t CLI_copyGraphicValue2(int16_t sql_type, char* target, SQLLEN target_chars,
                              uint32_t* out_length_word, const char* source,
                              const SQLLEN* source_length, uint8_t wchartype, cli_diag_list* diag);
