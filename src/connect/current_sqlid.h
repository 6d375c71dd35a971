// SET CURRENT SQLID at connect, for the mainframe classes.
#pragma once

#include <cstdint>
#include <string>

#include "base/handle_blocks.h"

// The statement for a CurrentSqlid value: the value as one string literal,
// each single quote inside it doubled, so the value can never end the
// literal or add a statement.
std::string CLI_currentSqlidStatement(const char* sqlid);

// Runs the statement for the connection's CurrentSqlid on an internal
// statement (asynchronous execution off) with the connection's SQLCA and
// list; after a failure that ran the automatic bind, once more. The
// internal statement is dropped; a failed drop becomes the result. 0 or
// the failure.
int16_t CLI_setCurrentSqlid(cli_dbc* dbc);
