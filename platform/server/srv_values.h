// Values between SQLDA variables and SQLite: input binding, output storing
// into whatever type and length the caller set, date and time rules, and
// the per-link table of large-object locators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

#include "srv_types.h"
#include "vyrapp.h"

namespace vyrsrv {

enum class DtKind { Date = 1, Time = 2, Timestamp = 3 };

// Canonical forms: yyyy-mm-dd, hh.mm.ss, yyyy-mm-dd-hh.mm.ss.ffffff.
// Result 0, -180 (bad syntax) or -181 (a field out of range).
int normalizeDateTime(std::string_view in, DtKind kind, std::string& out);

struct LocatorValue {
    int16_t type;  // 960, 964 or 968
    std::string bytes;
    bool null = false;  // the locator stands for a null value
};

class LocatorTable {
public:
    uint32_t create(int16_t type, std::string bytes, bool null = false);
    const LocatorValue* find(uint32_t id) const;
    bool release(uint32_t id);
    void clear() { values_.clear(); }
    size_t size() const { return values_.size(); }

private:
    std::unordered_map<uint32_t, LocatorValue> values_;
    uint32_t next_ = 1;
};

// Binds variable `index` of `da` as parameter index + 1. False with the
// SQLCA set on a bad value. With `keep`, the statement runs (and its
// bindings are cleared) before the caller's buffers may change: values are
// bound where they lie, and converted ones are kept in *keep; without it
// SQLite takes a copy of every value.
bool bindSqlvar(sqlite3_stmt* stmt, const cli_sqlda* da, int index, LocatorTable& locators,
                SQLCA* ca, std::string* keep = nullptr);

// Stores result column `col` into variable `index` of `da`. False with the
// SQLCA set on an error; truncation sets sqlwarn[1].
bool storeColumn(sqlite3_stmt* stmt, int col, const DeclType& decl, cli_sqlda* da, int index,
                 LocatorTable& locators, SQLCA* ca);

// The value as text in the server's form for its declared type.
std::string valueText(sqlite3_value* v, const DeclType& decl);

bool isLobSqlType(int16_t t);

}  // namespace vyrsrv
