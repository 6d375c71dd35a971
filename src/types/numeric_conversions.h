// Converters between numbers, text, packed decimals and bytes.
//
// Each takes a target, a source and a diagnostic list and returns 0
// (converted), 1 (converted, a warning posted, mostly 01004) or -1 (an error
// posted; the target is undefined). Every numeric target has a fixed range
// and overflow is 22003, never a wrap; a lost fraction is 01004; text that is
// not a number is 22005. Hexadecimal text is the form of binary data in
// character buffers.
//
// Lengths: a text length cell holding SQL_NTS, or no cell, means the text is
// NUL-terminated; a NUL inside a given length ends the text. Application
// lengths are SQLLEN. Length words of server variables are u32 (a varying
// value's 2-byte prefix, a variable's length, a large object's 4-byte
// length, or for decimals the precision in the low byte and the scale in
// the next); the caller stores them where its variable keeps them.
//
// Number text: [+|-]digits[.digits][(e|E)[+|-]digits] after leading blanks
// and tabs; infinity, NaN, hexadecimal floats and other white space are not
// numbers. The decimal-point argument is the environment's character: with
// ',' a '.' of the text is read as the point too.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"

// Packed decimals: at most 31 digits in 16 bytes.
constexpr uint32_t CLI_DECIMAL_MAX_PRECISION = 31;
constexpr uint32_t CLI_DECIMAL_PACKED_MAX = 16;
// Bytes of a packed decimal of the given precision.
constexpr uint32_t CLI_packedDecimalSize(uint32_t precision) { return precision / 2 + 1; }

// Text to a number. `type` is the C type for CLI_CONV_TO_C, the SQL type
// for CLI_CONV_TO_SQL (held in its default C type; SQL_BIT and SQL_TINYINT
// have none: 07006). *out_size (may be null) := the form's size. With
// `validate` only blanks and tabs may follow the number (else 22005, 22003
// for SQL_C_BIT); without, the text is read as far as it is a number. The
// value is exact: an integer form takes it truncated toward zero (01004
// when a fraction is lost, 22003 when the full value is out of range, so
// 1e3 is 1000 and 127.9 is too large for a tiny integer); a floating form
// takes the correctly rounded value (22003 beyond the form's magnitudes).
int16_t CLI_convertCharToNumber(int16_t type, void* target, SQLLEN* out_size, const char* text,
                                const SQLLEN* text_length, int16_t direction, uint8_t validate,
                                const uint8_t* codepage_map, uint8_t decimal_point,
                                cli_diag_list* diag);

// A number to text. `type` is the SQL type for CLI_CONV_TO_C (the source in
// its default C type), the C type for CLI_CONV_TO_SQL. Integers "%d"/"%u";
// SQL_C_FLOAT "%1.6e" with two exponent digits, SQL_C_DOUBLE "%1.14e" with
// three. *out_length (may be null) := the text's length. A text that does
// not fit whole (with its NUL for CLI_CONV_TO_C with `nul_terminate`) is
// 22003; the target is never written past `target_length`.
int16_t CLI_numericToChar(int16_t type, char* target, SQLLEN target_length, SQLLEN* out_length,
                          const void* source, int16_t direction, uint8_t nul_terminate,
                          cli_diag_list* diag);

// A number to a number. CLI_CONV_TO_C: target C type, source SQL type (its
// default C form); CLI_CONV_TO_SQL: target SQL type (its default C form),
// source C type. 22003 out of range (and an integer of more than 7 digits
// into SQL_C_FLOAT); 01004 for a fraction an integer target loses.
int16_t CLI_numericToNumeric(int16_t target_type, int16_t source_type, void* target,
                             SQLLEN* out_size, const void* source, int16_t direction,
                             cli_diag_list* diag);

// Text to a packed decimal with the text's own precision and scale, which
// *out_length_word (may be null) receives; the server converts it to the
// column's. The target holds CLI_DECIMAL_PACKED_MAX bytes. 22003 beyond 31
// digits (and, for a CALL statement, more integer digits than `packed_word`
// allows); 22005 for text that is not a plain decimal. `stmt` may be null.
int16_t CLI_charToDecimal(cli_stmt* stmt, uint8_t* target, int16_t packed_word,
                          uint32_t* out_length_word, const char* text, const SQLLEN* text_length,
                          uint8_t decimal_point, cli_diag_list* diag);

// A number of a numeric C type to a packed decimal through its shortest
// exact text (a float or double keeps its value; fraction digits beyond 31
// digits are cut with 01004).
int16_t CLI_numericToDecimal(cli_stmt* stmt, int16_t c_type, uint8_t* target, int16_t packed_word,
                             uint32_t* out_length_word, const void* source, cli_diag_list* diag);

// A packed decimal to text: no leading zeros but one before a fraction
// (12.50, -0.50, 0.05, 0), ".50" when scale equals precision. The integer
// part (with its sign) and the NUL when `nul_terminate` must fit (22003); a
// cut fraction is 01004. *out_length (may be null) := the full length.
int16_t CLI_decimalToChar(char* target, SQLLEN target_length, SQLLEN* out_length,
                          const uint8_t* packed, int16_t packed_word, uint8_t nul_terminate,
                          cli_diag_list* diag);

// A packed decimal to a numeric C type. More integer digits than the
// form's precision is 22003; for SQL_C_FLOAT and SQL_C_DOUBLE more digits in
// all than the precision is 01004.
int16_t CLI_decimalToNumeric(int16_t c_type, void* target, SQLLEN* out_size, const uint8_t* packed,
                             int16_t packed_word, const uint8_t* codepage_map,
                             uint8_t nul_terminate, uint8_t decimal_point, cli_diag_list* diag);

// The packed bytes as they are (01004 when the buffer cuts them).
int16_t CLI_copyDecimalAsBinary(uint8_t* target, SQLLEN target_length, SQLLEN* out_length,
                                const uint8_t* packed, int16_t packed_word, cli_diag_list* diag);

// Character or binary value into a parameter variable of `target_length`
// bytes; a longer value is 22001. *out_length_word := the length.
int16_t CLI_copyCharValue(char* target, SQLLEN target_length, uint32_t* out_length_word,
                          const char* source, const SQLLEN* source_length, cli_diag_list* diag);

// Hexadecimal text to bytes: pairs of digits, the high half first; an odd
// last digit is dropped. *out_length_word := bytes written. A value cut to
// the target is 22001 with result 1; a non-hexadecimal character 22005.
int16_t CLI_hexToBinary(uint8_t* target, SQLLEN target_length, uint32_t* out_length_word,
                        const char* text, const SQLLEN* text_length, cli_diag_list* diag);

// '0'-'9', 'A'-'F', 'a'-'f' to 0-15; anything else 22005.
int16_t CLI_hexDigitValue(uint8_t character, uint8_t* out, cli_diag_list* diag);

// Bytes to upper-case hexadecimal text. *out_length (may be null) := twice
// the byte count. Whole bytes only; a cut is 01004.
int16_t CLI_binaryToHex(char* target, SQLLEN target_length, SQLLEN* out_length,
                        const uint8_t* bytes, SQLLEN byte_count, uint8_t nul_terminate,
                        cli_diag_list* diag);
