// The static-statement module (package SQLL96N3): locator length and FREE
// LOCATOR, the explain registers, the optimization level, SET CONNECTION
// and RELEASE; the explain mode and function path as dynamic text on an
// internal statement; the repair of the runtime's section records after
// the connection's shared SQLDA moved.
#pragma once

#include <cstdint>
#include <string>

#include "base/handle_blocks.h"

// Length of the large object behind a locator of type 960, 964 or 968
// (nullable forms too); -1 for a null value. 0, 1 or -1.
int16_t CLI_esqlLocatorLength(cli_stmt* stmt, uint32_t locator, int32_t* length,
                              int16_t locator_type, SQLCA* sqlca, cli_diag_list* diag);

// FREE LOCATOR of the locator bound as the first parameter of the current
// parameter row. 07006 without a call when it is not a locator.
int16_t CLI_esqlFreeLocator(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Explain snapshot (mode bit 0) by static section, and on servers with the
// capability the explain mode register (bit 1) by text.
int16_t CLI_setExplainMode(cli_dbc* dbc, uint32_t mode, SQLCA* sqlca, cli_diag_list* diag);

int16_t CLI_setOptimizationLevel(cli_dbc* dbc, int32_t level, SQLCA* sqlca, cli_diag_list* diag);

// SET CONNECTION and RELEASE of an alias of at most 18 characters (a longer
// one is refused with -843 and nothing sent). The sqlcode; no mapping.
int32_t CLI_esqlSetConnection(const char* alias, SQLCA* sqlca);
int32_t CLI_esqlReleaseConnection(const char* alias, SQLCA* sqlca);
// The name the connection's CONNECT named, which SET CONNECTION and RELEASE
// name again: the database alias when one is set, else the data-source
// name ("" for none).
const char* CLI_connectionAlias(const cli_dbc* dbc);

// The SET CURRENT FUNCTION PATH statement for a path setting: a
// comma-separated list whose unquoted names are upper-cased and written as
// delimited identifiers, whose delimited names stay as they are, and whose
// keywords SYSTEM PATH, USER and CURRENT PATH pass as keywords. False for
// anything else (an empty item, a stray quote, other characters).
bool CLI_buildFunctionPathStatement(const char* path, std::string* out);

// Runs the statement for the connection's CurrentFunctionPath on an
// internal statement; a path that cannot be read as a list of schema names
// is refused with S1009 and nothing is sent.
int16_t CLI_setFunctionPath(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);

// Points every runtime section record that names `replaced` at the
// connection's current shared SQLDA.
int16_t CLI_reassignSections(cli_stmt* stmt, cli_sqlda* replaced, cli_diag_list* diag);
