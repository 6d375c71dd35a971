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

    const std::string& bindFile() const { return bind_file_; }

private:
    int prepare(const std::string& sql, cli_sqlda* out, SQLCA* sqlca);
    int simple(uint16_t call_type, uint16_t section, cli_sqlda* sqlda, uint16_t in, uint16_t out,
               SQLCA* sqlca);
    bool bound_once_ = false;
    cli_program_id program_{};
    cli_runtime_info info_{};
    std::string bind_file_;
};

// Splits a script at semicolons outside literals, delimited names and
// comments; blank statements are dropped.
std::vector<std::string> splitStatements(const std::string& script);

// The path of a bind file shipped with the runtime: the instance's bnd/
// folder first, then the lib/bnd folder beside the tool's bin folder.
std::string findBindFile(const std::string& name);

}  // namespace vyrdb
