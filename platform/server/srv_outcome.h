// Outcomes of the local server: SQLCA construction and the one table that
// turns SQLite's error classes and the server's own conditions into
// sqlcodes, tokens and SQLSTATEs.
#pragma once

#include <string>
#include <vector>

#include <sqlite3.h>

#include "vyrapp.h"

namespace vyrsrv {

// sqlcode 0, SQLSTATE 00000, blank warnings, empty tokens.
void sqlcaReset(SQLCA* ca);
// Sets the code, SQLSTATE and tokens (each ended by 0xFF, cut to 70 bytes).
void sqlcaSet(SQLCA* ca, int sqlcode, const char* sqlstate,
              const std::vector<std::string>& tokens = {});
void sqlcaWarn(SQLCA* ca, int index);  // sqlwarn[index] = 'W' and sqlwarn[0]

// What the failing statement was doing, for codes that depend on it.
struct ErrorContext {
    bool with_host_vars = false;  // values came from host variables
    bool is_delete = false;
};

// Maps an SQLite result (rc, with the connection's message) to the SQLCA.
void sqlcaFromSqlite(SQLCA* ca, sqlite3* db, int rc, const ErrorContext& ctx);
// Same for a message already taken from the connection.
void sqlcaFromMessage(SQLCA* ca, int rc, const std::string& message, const ErrorContext& ctx);

// Error raised by the server's SQL functions, carried in the SQLite message:
// "VYR:<sqlcode>:<sqlstate>:<token>".
std::string functionError(int sqlcode, const char* sqlstate, const std::string& token);

}  // namespace vyrsrv
