// Values of procedure parameters and variables: each held in its declared
// type, converted on assignment by the rules of that type, and bound to
// statements as values.
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "srv_types.h"
#include "vyrapp.h"

namespace vyrsrv {

struct ProcValue {
    int storage = SQLITE_NULL;  // SQLITE_NULL, _INTEGER, _FLOAT, _TEXT or _BLOB
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text or blob
};

// `v` assigned to a value of type `type`: numbers in range, decimals cut to
// their scale, strings within their length (trailing blanks beyond it are
// dropped; CHAR and GRAPHIC padded), dates and times in their canonical
// form. False with the SQLCA set: -420 (22018) a string that is no number,
// -413 (22003) out of range, -433 (22001) too long, -180/-181 (22007).
bool assignValue(const DeclType& type, sqlite3_value* v, ProcValue* out, SQLCA* ca);

// Binds the value as parameter `index` (1-based); SQLite takes a copy.
void bindValue(sqlite3_stmt* stmt, int index, const ProcValue& value);

}  // namespace vyrsrv
