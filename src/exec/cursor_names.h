// Cursor names an application gives its statements (SQLSetCursorName,
// SQLGetCursorName) and the syntax they must have. The server knows only
// the names of the driver's sections; positioned statements that name an
// application's cursor are rewritten (exec/cursor_name_replace.h).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// Longest cursor name a statement keeps, in bytes.
constexpr size_t CLI_MAX_CURSOR_NAME = 18;

// A letter (A-Z, a-z) first, then letters, digits or "_" up to the NUL;
// else 117 (34000) and -1.
int16_t CLI_checkCursorName(const char* name, cli_diag_list* diag);

// SQLSetCursorName after the frame: the name trimmed, unquoted or
// upper-cased, checked, cut to 18 bytes, unique among the connection's
// statements; then it replaces the statement's name.
int16_t CLI_setCursorNameWorker(cli_stmt* stmt, SQLCHAR* name, SQLSMALLINT length,
                                cli_diag_list* diag);

// SQLGetCursorName after the frame.
int16_t CLI_getCursorNameWorker(cli_stmt* stmt, SQLCHAR* out, SQLSMALLINT out_max,
                                SQLSMALLINT* out_length, cli_diag_list* diag);
