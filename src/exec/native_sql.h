// SQLNativeSql: the text the driver would send to the server for a
// statement text, without running it.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// The longest statement text an application may give.
constexpr int32_t CLI_MAX_STATEMENT_TEXT = 32765;

// On a connected connection: the input checked (S1090, S1009, 37000 beyond
// 32765 bytes), prepared as a statement would be for the connection's
// server class and settings, and copied out (NUL-terminated when the
// environment's output-NTS setting is on; a cut answers 01004 with the full
// length in *out_length). A CALL statement is given back as the
// application wrote it. 08003 without a connection.
int16_t CLI_nativeSqlWorker(cli_dbc* dbc, SQLCHAR* in_text, SQLINTEGER in_length, SQLCHAR* out_text,
                            SQLINTEGER out_max, SQLINTEGER* out_length);
