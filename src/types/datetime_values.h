// Dates, times and timestamps between the application's structures and text
// and the server's text: a date "yyyy-mm-dd", a time "hh.mm.ss", a timestamp
// "yyyy-mm-dd-hh.mm.ss.nnnnnn" (microseconds). Applications see times with
// ':' and timestamps as "yyyy-mm-dd hh:mm:ss.ffffff".
//
// Valid fields: year 1-9999, month 1-12, day 1-31 when formatting and 1 to
// the month's length when parsing, hour 0-24, minute and second 0-59, hour
// 24 only at 24.00.00 (with a zero fraction), fraction below 999999001 ns.
// Bad dates are 22007 by driver error 113, bad times and timestamps 22007 by
// 114; a target too small is 22003. A target is never written past its
// length: a NUL follows a fixed-size value only when the target has room
// for it. Results are 0, 1 (a warning posted) or -1.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"

// ---- Structures to server text (parameters) -------------------------------------
// *out_length_word receives the text's length.

int16_t CLI_formatDate(char* target, int32_t target_length, uint32_t* out_length_word,
                       const DATE_STRUCT* date, cli_diag_list* diag);
int16_t CLI_formatTime(char* target, int32_t target_length, uint32_t* out_length_word,
                       const TIME_STRUCT* time, cli_diag_list* diag);
// By the parameter's SQL type: SQL_DATE the date part (01004 when a time
// part is lost), SQL_TIME the time part (01004 when a fraction is lost),
// SQL_TIMESTAMP and the character types "yyyy-mm-dd-hh.mm.ss" and, for a
// scale of 1 to 6, a point and that many fraction digits while the target
// has room (for the character types 01004 below 26 bytes).
int16_t CLI_formatTimestamp(int16_t sql_type, char* target, int32_t target_length,
                            uint32_t* out_length_word, const TIMESTAMP_STRUCT* timestamp,
                            int16_t scale, cli_diag_list* diag);
// The 26-character timestamp of a date at midnight, or of a time on today's
// local date.
int16_t CLI_formatDateAsTimestamp(char* target, int32_t target_length, uint32_t* out_length_word,
                                  const DATE_STRUCT* date, cli_diag_list* diag);
int16_t CLI_formatTimeAsTimestamp(char* target, int32_t target_length, uint32_t* out_length_word,
                                  const TIME_STRUCT* time, cli_diag_list* diag);

// An application's character value for a date, time or timestamp
// parameter: escape clauses translated for the statement's connection,
// blanks trimmed, a DATE(, TIME( or TIMESTAMP( function and its quotes
// removed, ':' and ' ' separators turned into the server's; the first 10, 8
// or 26 bytes go to the target. The server judges the text.
int16_t CLI_convertCharToDatetimeExpr(cli_stmt* stmt, char* target, int32_t target_length,
                                      uint32_t* out_length_word, int16_t sql_type, const char* text,
                                      const SQLLEN* text_length, cli_diag_list* diag);

// ---- Server text to structures and text (fetch) ----------------------------------
// *out_length receives the structure's size first, whatever follows; a
// failure leaves the structure unchanged.

int16_t CLI_parseDate(DATE_STRUCT* target, SQLLEN* out_length, const char* text,
                      int32_t text_length, const uint8_t* codepage_map, cli_diag_list* diag);
int16_t CLI_parseTime(TIME_STRUCT* target, SQLLEN* out_length, const char* text,
                      int32_t text_length, const uint8_t* codepage_map, cli_diag_list* diag);
int16_t CLI_parseTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                           int32_t text_length, const uint8_t* codepage_map, cli_diag_list* diag);

int16_t CLI_dateTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                           int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag);
int16_t CLI_timeTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                           int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag);
int16_t CLI_timestampTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length,
                                const char* text, int32_t text_length, uint8_t nul_terminate,
                                cli_diag_list* diag);

// Crossings: a date at midnight, a time on today's local date, and the date
// or time part of a timestamp (always 01004).
int16_t CLI_dateTextToTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* codepage_map,
                                cli_diag_list* diag);
int16_t CLI_timeTextToTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* codepage_map,
                                cli_diag_list* diag);
int16_t CLI_timestampTextToDate(DATE_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* codepage_map,
                                cli_diag_list* diag);
int16_t CLI_timestampTextToTime(TIME_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* codepage_map,
                                cli_diag_list* diag);
