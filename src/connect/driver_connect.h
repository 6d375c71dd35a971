// SQLDriverConnect: a connect from a connection string, with the connect
// dialogs when the completion mode asks for them, the data source's section
// of vyrcli.ini for what the string leaves out, and the output connection
// string.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "connect/connect_keywords.h"
#include "frame/api_frame.h"
#include "vyrui.h"

// Connects the connection from `in` (length by the string rules). With a
// window and a completion other than SQL_DRIVER_NOPROMPT, the connect
// dialog is shown when the data-source name, the user id or the password is
// missing, and always for SQL_DRIVER_PROMPT; the box 1001 is then shown
// until the connect has returned. Rows the string (or the dialog) leaves
// out are read from the data source's section. The output string (every
// given row, KEYWORD=value;) goes to `out` by the string-out rules;
// *out_length (may be null) receives its full length. `values` holds the
// call's keyword values afterwards (the trace writes them).
// 0, 1 (with information: 01S00 for an unknown keyword or value, 01004 for
// a cut output string, or the connect's warning), 100 when the user
// cancelled the dialog (nothing connected), -1 with the diagnostic on
// `diag`.
int16_t CLI_driverConnectWorker(cli_dbc* dbc, UI_HWND window, const char* in, int16_t in_length,
                                char* out, int16_t out_max, int16_t* out_length,
                                uint16_t completion, cli_diag_list* diag,
                                cli_connect_values* values);

// SQLDriverConnect after the frame.
int16_t CLI_driverConnectApiWorker(cli_api_call* call, SQLHWND hwnd, const SQLCHAR* in,
                                   SQLSMALLINT in_length, SQLCHAR* out, SQLSMALLINT out_max,
                                   SQLSMALLINT* out_length, SQLUSMALLINT completion,
                                   cli_connect_values* values);

// The call's given keywords for the trace's exit record: at most `max`
// pairs of keyword and value into the arrays; their number.
int CLI_driverConnectTraceKeywords(const cli_connect_values* values, const char** keywords,
                                   const char** texts, int max);
