// SQL functions, aggregates and collations the server registers on every
// SQLite connection: exact arithmetic, declared-type checks, casts,
// special registers, positioned-update row ids and the scalar functions of
// the dialect.
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

namespace vyrsrv {

// What the functions need from the link that owns the connection.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    virtual std::string specialRegister(const std::string& name) = 0;
    // Row id of the cursor's current row; false with code and state set.
    virtual bool cursorRowid(const std::string& cursor, int64_t& rowid, int& sqlcode,
                             const char*& sqlstate) = 0;
};

// `server_class` is the class of the link's personality: functions whose
// meaning differs by server family take the meaning of its family.
int registerServerFunctions(sqlite3* db, FunctionHost* host, uint32_t server_class);

}  // namespace vyrsrv
