// SQLConnect's work: the connect worker (also SQLDriverConnect's), which
// takes a connection block from allocated (1), lost (4) or kept-link (8) to
// connected (2).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Connects by data-source name, user id and password (lengths by the
// string rules: SQL_NTS, a null pointer = not given). The data-source name
// and user id are trimmed and lose enclosing double quotes, the name is
// upper-cased; the password is kept as given ("" when not given). A kept
// link is re-used when name, user id and password all equal the previous
// ones; it then takes the data source's settings again. `read_settings` 1
// reads the data-source section (phase 1 before, phase 2 after the server
// connect); `apply_class_schema` 1 gives the catalog schema its class
// default. 0, 1 (with information) or -1 with the diagnostic on the
// connection. A failure after the link was opened closes a link of the
// connection's own, gives back the connected count and leaves the
// connection unconnected (state 1).
int16_t CLI_connectWorker(cli_dbc* dbc, const char* dsn, int16_t dsn_length, const char* uid,
                          int16_t uid_length, const char* pwd, int16_t pwd_length,
                          uint8_t apply_class_schema, uint8_t read_settings);

// For a connect that gives the data source's settings itself
// (SQLDriverConnect) on a block in state 8, before it applies them: the kept
// link serves names (NUL-terminated, null = not given) that equal the
// previous ones, and the settings of its previous use go back to their
// defaults; for other names the kept link is closed (unless another
// connection shares it) and the block returns to its allocation settings
// (state 1). Nothing for other states. 0, or -1 with the diagnostic on the
// connection.
int16_t CLI_prepareKeptLink(cli_dbc* dbc, const char* dsn, const char* uid, const char* pwd);

// SQLConnect after the frame: marks a connect with no names at all as a null
// connect, then runs the connect worker with both switches on.
int16_t CLI_connectApiWorker(cli_api_call* call, const SQLCHAR* dsn, SQLSMALLINT dsn_length,
                             const SQLCHAR* uid, SQLSMALLINT uid_length, const SQLCHAR* pwd,
                             SQLSMALLINT pwd_length);
