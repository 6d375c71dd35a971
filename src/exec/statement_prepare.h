// Statement preparation: the intake of an application's statement text
// (shared by SQLPrepare and SQLExecDirect), SQLPrepare's worker, and the
// prepare step that takes a section, sends PREPARE and describes the result
// columns.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// The longest statement text an application may give, in bytes.
constexpr int32_t CLI_MAX_SQL_TEXT = 32765;

// The text intake: the text checked (S1009 for a null text or a zero
// length, S1090 for a bad length, 37000 beyond 32765 bytes), the
// statement-text buffer sized for it, the CALL literals freed, the
// parameter bindings reset under the graphic-literal switch, the text
// rewritten and classified into the connection's statement-text buffer
// (kind, cursor-name offset, marker counts), and the input SQLDA sized for
// a DESCRIBE of its markers. `*taken` := true once the statement's previous
// text and state have been given up (nothing before that changed them).
// 0 or -1.
int16_t CLI_takeStatementText(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, bool* taken,
                              cli_diag_list* diag);

// Copies the prepared text from the connection's statement-text buffer
// into the statement's (grown to hold it whole, with room for a cursor-name
// replacement) and empties the connection's. 0 or -1.
int16_t CLI_keepPreparedText(cli_stmt* stmt, cli_diag_list* diag);

// The cursor-name replacement of a positioned UPDATE or DELETE, when the
// application named cursors on the connection and it has not been done
// for this text. 0 or -1.
int16_t CLI_replaceAppCursorName(cli_stmt* stmt, char* text, cli_diag_list* diag);

// SQLPrepare after the frame (`reentry`: this call resumes the pending
// asynchronous SQLPrepare of the statement).
int16_t CLI_prepareApiWorker(cli_stmt* stmt, SQLCHAR* text, SQLINTEGER length, uint8_t reentry,
                             SQLCA* sqlca, cli_diag_list* diag);

// The prepare step. `text` null: the statement-text buffer. 0, 1, 2, 100
// or -1.
int16_t CLI_prepareWorker(cli_stmt* stmt, char* text, uint8_t same_text, uint8_t replace_markers,
                          SQLCA* sqlca, cli_diag_list* diag);
