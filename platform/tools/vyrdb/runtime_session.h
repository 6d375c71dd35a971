// vyrdb's session with the server: runtime calls through the tool's own
// package, bound when the server does not know it (-805).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vyrapp.h"

namespace vyrdb {

// One fetched row: each value as text, or absent for NULL.
struct Cell {
    bool null = false;
    std::string text;
};

struct QueryResult {
    bool is_query = false;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    int32_t rows_affected = 0;
};

// The outcome of a CALL: the values of the arguments written "?" (position
// from 1) and the rows of each result set.
struct CallResult {
    std::vector<std::pair<size_t, Cell>> outputs;
    std::vector<QueryResult> sets;
};

class Session {
public:
    // Reads the tool's package identity from its bind file.
    bool init(std::string* error);
    // CONNECT (share mode; with a user when given).
    int connect(const std::string& alias, const std::string& user, const std::string& password,
                SQLCA* sqlca);
    int reset(SQLCA* sqlca);
    int commit(SQLCA* sqlca);
    int rollback(SQLCA* sqlca);
    // Runs one statement; a query's rows come back in *result.
    int run(const std::string& sql, QueryResult* result, SQLCA* sqlca);
    // Binds a bind file on the connected database.
    int bind(const std::string& path, SQLCA* sqlca);
    // CALL name[(argument, ...)] through the CALL sections of the static
    // package (bound when the server does not know it). Arguments are
    // literals, NULL, or "?" for an OUT or INOUT parameter, whose value
    // comes back in *result with the rows of every result set.
    int call(const std::string& sql, CallResult* result, SQLCA* sqlca, std::string* error);

    const std::string& bindFile() const { return bind_file_; }

private:
    int prepare(const std::string& sql, cli_sqlda* out, SQLCA* sqlca);
    int simple(uint16_t call_type, uint16_t section, cli_sqlda* sqlda, uint16_t in, uint16_t out,
               SQLCA* sqlca);
    // FETCH of every row of a described result into *result, then CLOSE.
    int fetchRows(const cli_program_id& program, uint16_t section, QueryResult* result,
                  SQLCA* sqlca);
    bool bound_once_ = false;
    cli_program_id program_{};
    cli_runtime_info info_{};
    std::string bind_file_;
    bool static_read_ = false;  // the static package's identity, once read
    bool static_bound_once_ = false;
    cli_program_id static_program_{};
    std::string static_bind_file_;
};

// Splits a script at semicolons outside literals, delimited names and
// comments, and outside the BEGIN ... END body of a CREATE PROCEDURE;
// blank statements are dropped.
std::vector<std::string> splitStatements(const std::string& script);

// The path of a bind file shipped with the runtime: the instance's bnd/
// folder first, then the lib/bnd folder beside the tool's bin folder.
std::string findBindFile(const std::string& name);

}  // namespace vyrdb
