// Argument checks and string rules shared by every exported function:
// argument pointers, buffer lengths, SQL_NTS input lengths, output strings
// with truncation, the client code page, blank trimming, length-aware
// comparison, ranges of enumerated arguments and SQL types per server class.
// Each check records its own diagnostic on the list it is given (null: none)
// and returns 0 or -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"

// Buffer lengths: -1 and driver error 131 (S1090) when the pointer is not
// null and the length is negative, unless it is SQL_NTS and NTS is allowed.
int CLI_checkBufferLength(SQLLEN length, const void* pointer, uint8_t nts_allowed,
                          cli_diag_list* diag);

// -1 and driver error 124 (S1009) for a null pointer.
int CLI_checkPointerArg(const void* pointer, cli_diag_list* diag);

// Copies a string to an application buffer.
//   Refused before anything is written: null buffer or a non-empty null
//   source (124, S1009), negative buffer length (131, S1090).
//   The value's length V is the source's length (SQL_NTS: strlen), cut to the
//   maximum length M when M > 0 (M - 1 when NUL-terminating). At most V bytes
//   are copied, and a NUL after them when NUL-terminating (nothing at all
//   for a buffer length of 0). *length_out := V.
//   A value the buffer cuts records `warning` (2 = 01004) and gives 1; a
//   value cut only by M gives 0.
int CLI_copyStringOut(char* out, SQLLEN buffer_length, SQLLEN* length_out, const char* source,
                      SQLLEN source_length, uint8_t nul_terminate, int16_t warning,
                      SQLULEN max_length, cli_diag_list* diag);
// The same with 16-bit lengths; a length out above 32767 is stored as 32767.
int CLI_copyStringOutShort(char* out, SQLSMALLINT buffer_length, SQLSMALLINT* length_out,
                           const char* source, SQLSMALLINT source_length, uint8_t nul_terminate,
                           int16_t warning, SQLULEN max_length, cli_diag_list* diag);

// 0 for a null string; strlen for SQL_NTS; else the length unchanged (also
// another negative value).
SQLLEN CLI_strLenNts(const char* s, SQLLEN length);
// As CLI_strLenNts with CLI_dbcsStrLen in place of strlen; a byte count.
SQLLEN CLI_dbcsLenNts(const char* s, SQLLEN length);
// Bytes of a double-byte string: pairs up to the first pair with a zero byte.
SQLLEN CLI_dbcsStrLen(const char* s);

// The process code page (second word of the code-page block). Failure:
// driver error 119 (58004), -1, *out untouched.
int CLI_getClientCodePage(uint32_t* out, cli_diag_list* diag);

// Leading blanks and tabs, then trailing blanks (not tabs), in place; only
// single-byte blanks count (the map decides what a character is; null: every
// byte is one).
void CLI_trimBlanks(char* s, const uint8_t* map);
void CLI_trimLeadingBlanks(char* s);
void CLI_trimTrailingBlanks(char* s, const uint8_t* map);

// True for a null or empty string.
inline bool CLI_isEmpty(const char* s) { return s == nullptr || s[0] == '\0'; }

// *out := a NUL-terminated heap copy of text[0, length) without its leading
// blanks and tabs and its trailing blanks, or null when nothing is left.
// 0, or -1 with S1001 on `diag` (may be null).
int CLI_copyTrimmed(const char* text, size_t length, char** out, cli_diag_list* diag);

// The decimal number at the start of a text: leading blanks and tabs
// skipped, an optional sign, the digits up to the first other character.
// Null, or a text without digits, gives 0. Saturates (past 10^10) instead
// of overflowing.
int64_t CLI_readDecimal(const char* s);

// 1 when both strings have the same length (CLI_strLenNts) and the same bytes
// over it (a NUL in both ends the comparison), else 0. Case-sensitive; a
// null string has length 0.
int CLI_strEqualN(const char* s1, SQLLEN length1, const char* s2, SQLLEN length2);

// Argument kinds of CLI_validateArgValue.
constexpr int16_t CLI_ARG_C_TYPE = 1;
constexpr int16_t CLI_ARG_COLUMN_ATTR = 2;
constexpr int16_t CLI_ARG_FREE_OPTION = 3;
constexpr int16_t CLI_ARG_TXN_TYPE = 4;
constexpr int16_t CLI_ARG_DIRECTION = 5;
constexpr int16_t CLI_ARG_INFO_TYPE = 6;
constexpr int16_t CLI_ARG_SQLDA_TYPE = 7;
constexpr int16_t CLI_ARG_COMPLETION = 8;

// 0, or -1 with the kind's driver error; kinds outside 1-8 are not checked.
int CLI_validateArgValue(int16_t value, int16_t kind, cli_diag_list* diag);

// Whether a connection of `server_class` supports an SQL type: 0, or -1
// with 150 (S1C00) for a known type the class lacks, 123 (S1004) for an
// unknown type.
int CLI_checkTypeSupported(int16_t sql_type, uint32_t server_class, cli_diag_list* diag);
