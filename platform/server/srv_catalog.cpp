/*
 * Keeps a relational catalog inside the SQLite database itself: SYSVYR_ tables that record
 * objects, columns, keys, indexes, privileges and types. catalogInstall creates or upgrades them
 * in one transaction, and catalogApply sends a parsed statement to the handler for its operation.
 * The handlers look names up through findObject, findBase and columnsOf, write through the Query
 * wrapper, and return 0, a positive warning or a negative SQLCODE that is also in the SQLCA. They
 * open no transaction of their own, so rows written before a failure are for the caller to roll
 * back.
 */
#include "srv_catalog.h"

#include <cstdio>
#include <ctime>
#include <set>

#include "srv_catalog_views.h"
#include "srv_outcome.h"
#include "srv_procedures.h"

namespace vyrsrv {
namespace {

// The form of the catalog's tables and views; a database whose catalog has
// another is brought up to this one when a link connects.
constexpr const char* kCatalogVersion = "1";

// The script must be repeatable, since catalogInstall runs all of it again on a database of
// another version. IF NOT EXISTS leaves an existing table as it is, so a column added here does
// not by itself reach a database that has the table. Some inserts, such as those into
// SYSVYR_TABAUTH, SYSVYR_COLAUTH and SYSVYR_INDEXCOLS, give their values by position and depend on
// the column order.
const char* const kCatalogSchema =
    "CREATE TABLE IF NOT EXISTS SYSVYR_CATALOG (ITEM TEXT PRIMARY KEY, VALUE TEXT);"
    // tables, views, aliases and synonyms; FAMILY marks a family's own
    // catalog tables
    "CREATE TABLE IF NOT EXISTS SYSVYR_OBJECTS (ID INTEGER PRIMARY KEY, SCHEMA TEXT NOT NULL,"
    " NAME TEXT NOT NULL, KIND TEXT NOT NULL, FAMILY TEXT, BASE_SCHEMA TEXT, BASE_NAME TEXT,"
    " LOCATION TEXT, STATUS TEXT NOT NULL DEFAULT 'N', DBNAME TEXT, REMARKS TEXT, DEFINER TEXT,"
    " CREATED TEXT, CARD INTEGER NOT NULL DEFAULT -1, NPAGES INTEGER NOT NULL DEFAULT -1);"
    "CREATE INDEX IF NOT EXISTS SYSVYR_OBJECTS_BY_NAME ON SYSVYR_OBJECTS (NAME COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS SYSVYR_COLUMNS (OBJECT_ID INTEGER NOT NULL, COLNO INTEGER NOT NULL,"
    " NAME TEXT NOT NULL, TYPE INTEGER NOT NULL, LENGTH INTEGER NOT NULL, SCALE INTEGER NOT NULL,"
    " BITDATA INTEGER NOT NULL, NULLABLE INTEGER NOT NULL, DEFAULT_KIND TEXT NOT NULL,"
    " DEFAULT_TEXT TEXT, TYPESCHEMA TEXT, TYPENAME TEXT, KEYSEQ INTEGER NOT NULL DEFAULT 0,"
    " REMARKS TEXT, PRIMARY KEY (OBJECT_ID, COLNO));"
    "CREATE TABLE IF NOT EXISTS SYSVYR_INDEXES (ID INTEGER PRIMARY KEY, SCHEMA TEXT NOT NULL,"
    " NAME TEXT NOT NULL, TABLE_ID INTEGER NOT NULL, UNIQUERULE TEXT NOT NULL,"
    " CLUSTERED INTEGER NOT NULL DEFAULT 0, CONSTRAINT_ID INTEGER, IID INTEGER NOT NULL,"
    " REMARKS TEXT, FIRSTKEYCARD INTEGER NOT NULL DEFAULT -1,"
    " FULLKEYCARD INTEGER NOT NULL DEFAULT -1, NLEAF INTEGER NOT NULL DEFAULT -1,"
    " NLEVELS INTEGER NOT NULL DEFAULT -1);"
    "CREATE TABLE IF NOT EXISTS SYSVYR_INDEXCOLS (INDEX_ID INTEGER NOT NULL,"
    " COLSEQ INTEGER NOT NULL, COLNAME TEXT NOT NULL, COLNO INTEGER NOT NULL,"
    " ORDERING TEXT NOT NULL, PRIMARY KEY (INDEX_ID, COLSEQ));"
    "CREATE TABLE IF NOT EXISTS SYSVYR_CONSTRAINTS (ID INTEGER PRIMARY KEY, SCHEMA TEXT NOT NULL,"
    " NAME TEXT NOT NULL, TABLE_ID INTEGER NOT NULL, TYPE TEXT NOT NULL, PARENT_ID INTEGER,"
    " PARENT_KEY_ID INTEGER, DELETERULE TEXT, UPDATERULE TEXT, REMARKS TEXT);"
    "CREATE TABLE IF NOT EXISTS SYSVYR_CONSTCOLS (CONSTRAINT_ID INTEGER NOT NULL,"
    " COLSEQ INTEGER NOT NULL, COLNAME TEXT NOT NULL, COLNO INTEGER NOT NULL,"
    " PARENT_COLNAME TEXT, PARENT_COLNO INTEGER, PRIMARY KEY (CONSTRAINT_ID, COLSEQ));"
    // privileges: a null GRANTOR is the system (the creator's privileges);
    // letters 'N' not held, 'Y' held, 'G' held with the grant option
    "CREATE TABLE IF NOT EXISTS SYSVYR_TABAUTH (GRANTOR TEXT, GRANTEE TEXT NOT NULL,"
    " GRANTEETYPE TEXT NOT NULL, TABLE_ID INTEGER NOT NULL,"
    " CONTROLAUTH TEXT NOT NULL DEFAULT 'N', ALTERAUTH TEXT NOT NULL DEFAULT 'N',"
    " DELETEAUTH TEXT NOT NULL DEFAULT 'N', INDEXAUTH TEXT NOT NULL DEFAULT 'N',"
    " INSERTAUTH TEXT NOT NULL DEFAULT 'N', SELECTAUTH TEXT NOT NULL DEFAULT 'N',"
    " UPDATEAUTH TEXT NOT NULL DEFAULT 'N', REFAUTH TEXT NOT NULL DEFAULT 'N');"
    "CREATE TABLE IF NOT EXISTS SYSVYR_COLAUTH (GRANTOR TEXT, GRANTEE TEXT NOT NULL,"
    " GRANTEETYPE TEXT NOT NULL, TABLE_ID INTEGER NOT NULL, COLNAME TEXT NOT NULL,"
    " COLNO INTEGER NOT NULL, PRIVTYPE TEXT NOT NULL, GRANTABLE TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS SYSVYR_DATATYPES (ID INTEGER PRIMARY KEY, SCHEMA TEXT NOT NULL,"
    " NAME TEXT NOT NULL, SOURCE INTEGER NOT NULL, LENGTH INTEGER NOT NULL,"
    " SCALE INTEGER NOT NULL, BITDATA INTEGER NOT NULL, REMARKS TEXT, DEFINER TEXT,"
    " CREATED TEXT);"
    "CREATE TABLE IF NOT EXISTS SYSVYR_DATABASES (NAME TEXT PRIMARY KEY, DBID INTEGER NOT NULL,"
    " CREATOR TEXT);"
    "INSERT OR IGNORE INTO SYSVYR_DATABASES VALUES ('USERDB', 4, 'SYSTEM'),"
    " ('SYSCATDB', 6, 'SYSTEM');";

// A prepared statement with values bound in order; finalized when it goes.
class Query {
public:
    // The result of the prepare is kept, not reported: after a failure step() returns the stored
    // code, so a caller can bind its values and test once at the end.
    Query(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Query() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // Needed where a missing table is an expected case, as in comment and catalogDistinctType.
    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    // SQLite counts parameters from 1, hence the increment before the bind. SQLITE_TRANSIENT makes
    // SQLite copy the bytes, so temporaries such as the result of now() may be passed.
    Query& text(const std::string& v) {
        sqlite3_bind_text(stmt_, ++n_, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Empty text becomes NULL here, where text() would store an empty string.
    Query& textOrNull(const std::string& v) {
        if (v.empty()) sqlite3_bind_null(stmt_, ++n_);
        else text(v);
        return *this;
    }
    Query& integer(int64_t v) {
        sqlite3_bind_int64(stmt_, ++n_, v);
        return *this;
    }
    Query& null() {
        sqlite3_bind_null(stmt_, ++n_);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error
    int step() { return rc_ == SQLITE_OK ? sqlite3_step(stmt_) : rc_; }
    // A loop over row() ends on an error just as it does after the last row.
    bool row() { return step() == SQLITE_ROW; }
    // The test for a statement that returns no rows, such as an INSERT, UPDATE or DELETE.
    bool done() { return step() == SQLITE_DONE; }
    // The text is copied because SQLite's pointer is valid only until the next step or the
    // finalize. NULL reads as an empty string; isNull tells the two apart.
    std::string column(int i) const {
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        return p ? reinterpret_cast<const char*>(p) : "";
    }
    int64_t number(int i) const { return sqlite3_column_int64(stmt_, i); }
    bool isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
    int n_ = 0;
};

// Returns the code it stores, so that a handler can report and leave in one statement.
int fail(SQLCA* ca, int code, const char* state, const std::vector<std::string>& tokens) {
    sqlcaSet(ca, code, state, tokens);
    return code;
}

// The result is always negative: when the mapping of SQLite's code gives 0 or a warning, -902 with
// SQLite's message replaces it. Otherwise a caller could take the failed write for a success.
int sqliteFailed(sqlite3* db, SQLCA* ca) {
    sqlcaFromSqlite(ca, db, sqlite3_errcode(db), {});
    if (ca->sqlcode >= 0) sqlcaSet(ca, -902, "58005", {sqlite3_errmsg(db)});
    return ca->sqlcode;
}

// Names for message tokens: S and T give S.T, an empty schema gives T alone.
std::string qualified(const std::string& schema, const std::string& name) {
    return schema.empty() ? name : schema + "." + name;
}

std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Local time with the fraction fixed at zero, for example 1999-12-31-23.59.59.000000. That is 26
// characters, which fits the buffer.
std::string now() {
    char text[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d-%H.%M.%S.000000", &tm);
    return text;
}

// For names that go into SQL text, where they cannot be bound as parameters. Inner quotes are
// doubled: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// A catalog row of kind T (table), V (view), A (alias) or S (synonym). The base fields and the
// location are empty unless the kind is A or S.
struct ObjectRow {
    int64_t id = 0;
    std::string schema, name, kind, base_schema, base_name, location;
};

// A user object of that name (SQLite's name space: one per name, letter
// case aside) whose kind is one of `kinds`.
bool findObject(sqlite3* db, const std::string& name, const std::string& kinds, ObjectRow* out) {
    // The schema takes no part in the search, so callers add it to their messages themselves.
    // kinds is a set of letters: "TVAS" accepts all four kinds, "AS" only aliases and synonyms.
    Query q(db,
            "SELECT ID, SCHEMA, NAME, KIND, BASE_SCHEMA, BASE_NAME, LOCATION FROM SYSVYR_OBJECTS"
            " WHERE NAME = ? COLLATE NOCASE AND FAMILY IS NULL ORDER BY ID");
    q.text(name);
    while (q.row()) {
        std::string kind = q.column(3);
        if (kinds.find(kind) == std::string::npos) continue;
        out->id = q.number(0);
        out->schema = q.column(1);
        out->name = q.column(2);
        out->kind = kind;
        out->base_schema = q.column(4);
        out->base_name = q.column(5);
        out->location = q.column(6);
        return true;
    }
    return false;
}

// The table or view an object stands for, through aliases and synonyms.
bool findBase(sqlite3* db, const std::string& name, ObjectRow* out) {
    // Aliases may run in a circle: with A for B and B for A, the third lookup finds A's id already
    // in the set and the search fails. The hop limit bounds a long chain that has no circle.
    std::set<int64_t> seen;
    std::string next = name;
    for (int hops = 0; hops < 64; ++hops) {
        ObjectRow o;
        if (!findObject(db, next, "TVAS", &o) || !seen.insert(o.id).second) return false;
        if (o.kind == "T" || o.kind == "V") {
            *out = o;
            return true;
        }
        // An alias with a location is not followed, so its base is not looked for in this catalog.
        if (!o.location.empty()) return false;
        next = o.base_name;
    }
    return false;
}

struct ColumnRow {
    int64_t colno = 0;
    std::string name;
};

// Sorted by number, so addColumn can take the last entry as the highest.
std::vector<ColumnRow> columnsOf(sqlite3* db, int64_t object) {
    std::vector<ColumnRow> cols;
    Query q(db, "SELECT COLNO, NAME FROM SYSVYR_COLUMNS WHERE OBJECT_ID = ? ORDER BY COLNO");
    q.integer(object);
    while (q.row()) cols.push_back({q.number(0), q.column(1)});
    return cols;
}

// 0 means not found, which is free because columns are numbered from 1. The comparison respects
// letter case, unlike the lookup of objects.
int64_t columnNumber(const std::vector<ColumnRow>& cols, const std::string& name) {
    for (const ColumnRow& c : cols)
        if (c.name == name) return c.colno;
    return 0;
}

// The name the server gives a constraint the statement did not name:
// SQL, the time and a sequence number.
std::string generatedName(sqlite3* db) {
    // The counter is kept in the catalog, so names made within the same second differ. With the
    // counter at 7, at 23:59:59 on 31 December 1999, the name is SQL991231235959007; the last
    // three digits start again after 999.
    int64_t seq = 0;
    {
        // The inner block finalizes this read before the same table is written.
        Query q(db, "SELECT VALUE FROM SYSVYR_CATALOG WHERE ITEM = 'NAMESEQ'");
        if (q.row()) seq = q.number(0);
    }
    ++seq;
    Query u(db, "INSERT OR REPLACE INTO SYSVYR_CATALOG VALUES ('NAMESEQ', ?)");
    u.integer(seq);
    u.done();
    char stamp[16];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &tm);
    char name[40];
    std::snprintf(name, sizeof name, "SQL%s%03d", stamp, static_cast<int>(seq % 1000));
    return name;
}

// Adds the name unless it is known, so CREATE TABLE may name a new database. The inner MAX is the
// aggregate over the rows, the outer one the two-argument form: with the built-in ids 4 and 6 the
// first new database gets 7 and the next one 8.
int ensureDatabase(sqlite3* db, const std::string& name, const std::string& creator) {
    Query probe(db, "SELECT 1 FROM SYSVYR_DATABASES WHERE NAME = ?");
    probe.text(name);
    if (probe.row()) return SQLITE_OK;
    Query add(db,
              "INSERT INTO SYSVYR_DATABASES SELECT ?, MAX(7, COALESCE(MAX(DBID), 0) + 1), ?"
              " FROM SYSVYR_DATABASES");
    add.text(name).text(creator);
    return add.done() ? SQLITE_OK : sqlite3_errcode(db);
}

// Returns the new id, or 0 on failure, a value the automatic ids do not take because they start at
// 1. Empty optional arguments are stored as NULL. STATUS and the statistics are left to their
// defaults, 'N' and -1.
int64_t insertObject(sqlite3* db, const std::string& schema, const std::string& name,
                     const char* kind, CatalogHost& host, const std::string& dbname = "",
                     const std::string& base_schema = "", const std::string& base_name = "",
                     const std::string& location = "") {
    Query q(db,
            "INSERT INTO SYSVYR_OBJECTS (SCHEMA, NAME, KIND, BASE_SCHEMA, BASE_NAME, LOCATION,"
            " DBNAME, DEFINER, CREATED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.text(schema).text(name).text(kind).textOrNull(base_schema).textOrNull(base_name);
    q.textOrNull(location).textOrNull(dbname).text(host.catalogUser()).text(now());
    return q.done() ? sqlite3_last_insert_rowid(db) : 0;
}

int insertColumn(sqlite3* db, int64_t object, int64_t colno, const CatalogColumn& c) {
    Query q(db,
            "INSERT INTO SYSVYR_COLUMNS (OBJECT_ID, COLNO, NAME, TYPE, LENGTH, SCALE, BITDATA,"
            " NULLABLE, DEFAULT_KIND, DEFAULT_TEXT, TYPESCHEMA, TYPENAME)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A DECIMAL keeps its precision in LENGTH, as there is no column for it: DECIMAL(9,2) is
    // stored with length 9 and scale 2.
    const int64_t length = c.type.id == TypeId::Decimal ? c.type.precision : c.type.length;
    q.integer(object).integer(colno).text(c.name).integer(static_cast<int>(c.type.id));
    q.integer(length).integer(c.type.scale).integer(c.type.bit_data ? 1 : 0);
    q.integer(c.not_null ? 0 : 1).text(std::string(1, c.default_kind));
    // Default kind 'N' stores NULL as the text. With another kind even an empty text is kept, so a
    // default of an empty string differs from no default.
    if (c.default_kind == 'N') q.null();
    else q.text(c.default_text);
    q.textOrNull(c.type_schema).textOrNull(c.type_name);
    return q.done() ? SQLITE_OK : sqlite3_errcode(db);
}

// The creator's privileges on a table or view it made.
int creatorPrivileges(sqlite3* db, int64_t object, bool view, CatalogHost& host) {
    // The view form names its columns, so ALTERAUTH, INDEXAUTH and REFAUTH fall to their default
    // 'N'. The table form goes by position: 'Y' for CONTROLAUTH, then 'G' for the seven others.
    Query q(db, view ? "INSERT INTO SYSVYR_TABAUTH (GRANTOR, GRANTEE, GRANTEETYPE, TABLE_ID,"
                       " CONTROLAUTH, DELETEAUTH, INSERTAUTH, SELECTAUTH, UPDATEAUTH)"
                       " VALUES (NULL, ?, 'U', ?, 'Y', 'G', 'G', 'G', 'G')"
                     : "INSERT INTO SYSVYR_TABAUTH VALUES (NULL, ?, 'U', ?, 'Y', 'G', 'G', 'G',"
                       " 'G', 'G', 'G', 'G')");
    q.text(host.catalogUser()).integer(object);
    return q.done() ? SQLITE_OK : sqlite3_errcode(db);
}

// Index numbers count from 1 within each table. For a table without indexes COALESCE turns the
// missing maximum into 0.
int64_t nextIndexId(sqlite3* db, int64_t table) {
    Query q(db, "SELECT COALESCE(MAX(IID), 0) + 1 FROM SYSVYR_INDEXES WHERE TABLE_ID = ?");
    q.integer(table);
    return q.row() ? q.number(0) : 1;
}

// constraint is the id of the key the index belongs to, or 0 for one made by CREATE INDEX. DROP
// INDEX selects on the NULL stored for 0, so the index of a key keeps its rows there.
int64_t insertIndex(sqlite3* db, const std::string& schema, const std::string& name, int64_t table,
                    char rule, bool cluster, int64_t constraint) {
    Query q(db,
            "INSERT INTO SYSVYR_INDEXES (SCHEMA, NAME, TABLE_ID, UNIQUERULE, CLUSTERED,"
            " CONSTRAINT_ID, IID) VALUES (?, ?, ?, ?, ?, ?, ?)");
    q.text(schema).text(name).integer(table).text(std::string(1, rule)).integer(cluster ? 1 : 0);
    if (constraint != 0) q.integer(constraint);
    else q.null();
    q.integer(nextIndexId(db, table));
    return q.done() ? sqlite3_last_insert_rowid(db) : 0;
}

// seq is the column's place in the key, counted from 1; runstats takes the lowest as the leading
// column.
int insertIndexColumn(sqlite3* db, int64_t index, int64_t seq, const std::string& name,
                      int64_t colno, bool descending) {
    Query q(db, "INSERT INTO SYSVYR_INDEXCOLS VALUES (?, ?, ?, ?, ?)");
    q.integer(index).integer(seq).text(name).integer(colno).text(descending ? "D" : "A");
    return q.done() ? SQLITE_OK : sqlite3_errcode(db);
}

struct KeyRow {
    int64_t id = 0;
    std::vector<std::string> columns;
};

// The primary key of a table, or the unique key on exactly these columns.
bool findParentKey(sqlite3* db, int64_t table, const std::vector<std::string>& columns,
                   KeyRow* out) {
    Query q(db,
            "SELECT ID, TYPE FROM SYSVYR_CONSTRAINTS WHERE TABLE_ID = ? AND TYPE IN ('P', 'U')"
            " ORDER BY TYPE, ID");
    q.integer(table);
    // The keys are read completely before their columns are queried. Sorting by TYPE puts 'P'
    // ahead of 'U', so a primary key on the columns wins over a unique one.
    std::vector<std::pair<int64_t, std::string>> keys;
    while (q.row()) keys.emplace_back(q.number(0), q.column(1));
    for (const auto& [id, type] : keys) {
        KeyRow k;
        k.id = id;
        Query c(db, "SELECT COLNAME FROM SYSVYR_CONSTCOLS WHERE CONSTRAINT_ID = ? ORDER BY COLSEQ");
        c.integer(id);
        while (c.row()) k.columns.push_back(c.column(0));
        // Without columns only the primary key will do. Otherwise names and order must both agree:
        // a key on (A, B) does not serve a reference to (B, A).
        if (columns.empty() ? type == "P" : k.columns == columns) {
            *out = k;
            return true;
        }
    }
    return false;
}

// Zeros stand for absent values: parent 0 stores NULL for the parent and its key, delete_rule 0
// stores NULL for both rules. *id is set only on success.
int insertConstraint(sqlite3* db, const std::string& schema, const std::string& name, int64_t table,
                     char type, int64_t* id, int64_t parent = 0, int64_t parent_key = 0,
                     char delete_rule = 0, char update_rule = 0) {
    Query q(db,
            "INSERT INTO SYSVYR_CONSTRAINTS (SCHEMA, NAME, TABLE_ID, TYPE, PARENT_ID,"
            " PARENT_KEY_ID, DELETERULE, UPDATERULE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    q.text(schema).text(name).integer(table).text(std::string(1, type));
    if (parent != 0) q.integer(parent).integer(parent_key);
    else q.null().null();
    if (delete_rule != 0) q.text(std::string(1, delete_rule)).text(std::string(1, update_rule));
    else q.null().null();
    if (!q.done()) return sqlite3_errcode(db);
    *id = sqlite3_last_insert_rowid(db);
    return SQLITE_OK;
}

// The table's columns must already be in the catalog, because the key columns are resolved against
// them. Returns 0 or the SQLCODE placed in ca.
int createKeys(sqlite3* db, const CatalogStatement& st, int64_t table, const std::string& schema,
               CatalogHost& host, SQLCA* ca) {
    const std::vector<ColumnRow> cols = columnsOf(db, table);
    std::set<std::string> names;
    bool primary = false;
    // primary and unique keys first: a foreign key may refer to the table itself
    for (int pass = 0; pass < 2; ++pass) {
        for (const CatalogKey& k : st.keys) {
            const bool foreign = k.type == 'F';
            // In pass 0 the left side is true, so foreign keys are skipped; in pass 1 it is false
            // and the others are.
            if ((pass == 0) == foreign) continue;
            std::string name = k.name.empty() ? generatedName(db) : k.name;
            // Duplicates are looked for among the names of this statement, generated ones
            // included, not among those of other tables.
            if (!names.insert(name).second) return fail(ca, -601, "42710", {name, "CONSTRAINT"});
            // All names are resolved before the key's first insert, and numbers[i] belongs to
            // k.columns[i].
            std::vector<int64_t> numbers;
            for (const std::string& c : k.columns) {
                int64_t n = columnNumber(cols, c);
                if (n == 0) return fail(ca, -205, "42703", {c, qualified(schema, st.name.name)});
                numbers.push_back(n);
            }
            int64_t id = 0;
            if (k.type == 'P' || k.type == 'U') {
                if (k.type == 'P') {
                    if (primary) return fail(ca, -624, "42889", {st.name.name, "PRIMARY KEY"});
                    primary = true;
                }
                if (insertConstraint(db, schema, name, table, k.type, &id) != SQLITE_OK)
                    return sqliteFailed(db, ca);
                // A primary or unique key brings an index of the same name, tied to it by the
                // constraint id.
                int64_t index = insertIndex(db, schema, name, table, k.type, false, id);
                if (index == 0) return sqliteFailed(db, ca);
                for (size_t i = 0; i < k.columns.size(); ++i) {
                    Query c(db, "INSERT INTO SYSVYR_CONSTCOLS VALUES (?, ?, ?, ?, NULL, NULL)");
                    c.integer(id).integer(static_cast<int64_t>(i + 1)).text(k.columns[i]);
                    c.integer(numbers[i]);
                    if (!c.done() ||
                        insertIndexColumn(db, index, static_cast<int64_t>(i + 1), k.columns[i],
                                          numbers[i], false) != SQLITE_OK)
                        return sqliteFailed(db, ca);
                    // KEYSEQ holds the column's place in the primary key, 1 for the first.
                    // NULLABLE is cleared because the column definition itself need not have said
                    // NOT NULL.
                    if (k.type == 'P') {
                        Query s(db,
                                "UPDATE SYSVYR_COLUMNS SET KEYSEQ = ?, NULLABLE = 0"
                                " WHERE OBJECT_ID = ? AND COLNO = ?");
                        s.integer(static_cast<int64_t>(i + 1)).integer(table).integer(numbers[i]);
                        if (!s.done()) return sqliteFailed(db, ca);
                    }
                }
                continue;
            }
            // A 'K' constraint is recorded by its own row alone, with neither an index nor column
            // rows.
            if (k.type == 'K') {
                if (insertConstraint(db, schema, name, table, 'K', &id) != SQLITE_OK)
                    return sqliteFailed(db, ca);
                continue;
            }
            // foreign key: the parent and the key of it that the columns refer to
            ObjectRow parent;
            // Aliases are followed to the parent, but a view cannot be one. A table that refers to
            // itself is found too, since createTable has inserted its row by now.
            if (!findBase(db, k.parent.name, &parent) || parent.kind != "T")
                return fail(
                    ca, -204, "42704",
                    {qualified(k.parent.schema.empty() ? host.catalogSchema() : k.parent.schema,
                               k.parent.name)});
            KeyRow parent_key;
            // The count is compared because a reference without parent columns takes the primary
            // key as it is: two columns referring to a one-column primary key end in -573. The
            // check also keeps parent_key.columns[i] in range below.
            if (!findParentKey(db, parent.id, k.parent_columns, &parent_key) ||
                parent_key.columns.size() != k.columns.size())
                return fail(ca, -573, "42890", {qualified(parent.schema, parent.name)});
            const std::vector<ColumnRow> parent_cols = columnsOf(db, parent.id);
            if (insertConstraint(db, schema, name, table, 'F', &id, parent.id, parent_key.id,
                                 k.delete_rule, k.update_rule) != SQLITE_OK)
                return sqliteFailed(db, ca);
            for (size_t i = 0; i < k.columns.size(); ++i) {
                // Each row pairs the i-th referring column with the i-th column of the parent key.
                Query c(db, "INSERT INTO SYSVYR_CONSTCOLS VALUES (?, ?, ?, ?, ?, ?)");
                c.integer(id).integer(static_cast<int64_t>(i + 1)).text(k.columns[i]);
                c.integer(numbers[i]).text(parent_key.columns[i]);
                c.integer(columnNumber(parent_cols, parent_key.columns[i]));
                if (!c.done()) return sqliteFailed(db, ca);
            }
        }
    }
    return 0;
}

// Views that no longer read: their tables, views or aliases went.
void markInoperativeViews(sqlite3* db) {
    // Preparing a SELECT makes SQLite resolve the names under a view without reading a row, so a
    // failure shows that something is gone. For that, SQLite's own DROP must have run before this.
    // Views already marked 'X' are not tried again.
    std::vector<std::pair<int64_t, std::string>> views;
    {
        Query q(db,
                "SELECT ID, NAME FROM SYSVYR_OBJECTS WHERE KIND = 'V' AND FAMILY IS NULL"
                " AND STATUS <> 'X'");
        while (q.row()) views.emplace_back(q.number(0), q.column(1));
    }
    for (const auto& [id, name] : views) {
        std::string probe = "SELECT * FROM " + quotedIdentifier(name);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, probe.c_str(), -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK) continue;
        Query u(db, "UPDATE SYSVYR_OBJECTS SET STATUS = 'X' WHERE ID = ?");
        u.integer(id);
        u.done();
    }
}

// Removes the object and the rows that hang on it. Aliases that name it keep their rows and just
// no longer resolve in findBase.
int dropObject(sqlite3* db, const std::string& name, const std::string& kinds, SQLCA* ca,
               bool must_exist) {
    ObjectRow o;
    if (!findObject(db, name, kinds, &o)) {
        // SQLite dropped what the catalog never recorded
        return must_exist ? fail(ca, -204, "42704", {name}) : 0;
    }
    // The order counts: index and constraint columns go first, while the subqueries can still find
    // the rows they belong to. PARENT_ID also catches foreign keys of other tables that refer to
    // this one. ?1 lets one bound id serve a statement that uses it twice.
    static const char* const kDrops[] = {
        "DELETE FROM SYSVYR_COLUMNS WHERE OBJECT_ID = ?1",
        "DELETE FROM SYSVYR_INDEXCOLS WHERE INDEX_ID IN"
        " (SELECT ID FROM SYSVYR_INDEXES WHERE TABLE_ID = ?1)",
        "DELETE FROM SYSVYR_INDEXES WHERE TABLE_ID = ?1",
        "DELETE FROM SYSVYR_CONSTCOLS WHERE CONSTRAINT_ID IN"
        " (SELECT ID FROM SYSVYR_CONSTRAINTS WHERE TABLE_ID = ?1 OR PARENT_ID = ?1)",
        "DELETE FROM SYSVYR_CONSTRAINTS WHERE TABLE_ID = ?1 OR PARENT_ID = ?1",
        "DELETE FROM SYSVYR_TABAUTH WHERE TABLE_ID = ?1",
        "DELETE FROM SYSVYR_COLAUTH WHERE TABLE_ID = ?1",
        "DELETE FROM SYSVYR_OBJECTS WHERE ID = ?1",
    };
    for (const char* sql : kDrops) {
        Query q(db, sql);
        q.integer(o.id);
        if (!q.done()) return sqliteFailed(db, ca);
    }
    markInoperativeViews(db);
    return 0;
}

// The object row comes before everything that carries its id, and the columns before the keys that
// are resolved against them.
int createTable(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    ObjectRow other;
    // Tables, views, aliases and synonyms share one name space whatever their schema, as the
    // search ignores it: S1.T and S2.T cannot both exist.
    if (findObject(db, st.name.name, "TVAS", &other))
        return fail(ca, -601, "42710", {qualified(schema, st.name.name), "TABLE"});
    // USERDB is in the catalog from the start; any other name is added by ensureDatabase on first
    // use.
    const std::string dbname = st.database.empty() ? "USERDB" : st.database;
    if (ensureDatabase(db, dbname, host.catalogUser()) != SQLITE_OK) return sqliteFailed(db, ca);
    int64_t id = insertObject(db, schema, st.name.name, "T", host, dbname);
    if (id == 0) return sqliteFailed(db, ca);
    std::set<std::string> seen;
    int64_t colno = 0;
    for (const CatalogColumn& c : st.columns) {
        if (!seen.insert(c.name).second) return fail(ca, -612, "42711", {c.name});
        if (insertColumn(db, id, ++colno, c) != SQLITE_OK) return sqliteFailed(db, ca);
    }
    if (int rc = createKeys(db, st, id, schema, host, ca)) return rc;
    if (creatorPrivileges(db, id, false, host) != SQLITE_OK) return sqliteFailed(db, ca);
    return 0;
}

int createView(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    ObjectRow other;
    if (findObject(db, st.name.name, "TVAS", &other))
        return fail(ca, -601, "42710", {qualified(schema, st.name.name), "VIEW"});
    std::vector<CatalogColumn> cols;
    // The host describes the query and so supplies the type and nullability of the columns; a
    // column list in the statement then replaces just the names.
    if (int rc = host.describeQuery(st.view_query, &cols, ca)) return rc;
    if (!st.view_columns.empty()) {
        // The list must cover all columns or be absent: three names for a query of two columns
        // give -158.
        if (st.view_columns.size() != cols.size())
            return fail(ca, -158, "42811", {qualified(schema, st.name.name)});
        for (size_t i = 0; i < cols.size(); ++i) cols[i].name = st.view_columns[i];
    }
    int64_t id = insertObject(db, schema, st.name.name, "V", host);
    if (id == 0) return sqliteFailed(db, ca);
    for (size_t i = 0; i < cols.size(); ++i)
        if (insertColumn(db, id, static_cast<int64_t>(i + 1), cols[i]) != SQLITE_OK)
            return sqliteFailed(db, ca);
    if (creatorPrivileges(db, id, true, host) != SQLITE_OK) return sqliteFailed(db, ca);
    return 0;
}

// The table is looked up as a table proper, so an alias is not followed here.
int createIndex(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    ObjectRow table;
    if (!findObject(db, st.table.name, "T", &table)) {
        // a table older than the catalog: its index is SQLite's alone
        return 0;
    }
    const std::vector<ColumnRow> cols = columnsOf(db, table.id);
    // Rule 'U' marks a unique index and 'D' any other; the final 0 says that no constraint owns
    // it.
    int64_t index =
        insertIndex(db, schema, st.name.name, table.id, st.unique ? 'U' : 'D', st.cluster, 0);
    if (index == 0) return sqliteFailed(db, ca);
    for (size_t i = 0; i < st.key_columns.size(); ++i) {
        const CatalogKeyColumn& k = st.key_columns[i];
        int64_t n = columnNumber(cols, k.name);
        if (n == 0) return fail(ca, -205, "42703", {k.name, qualified(table.schema, table.name)});
        if (insertIndexColumn(db, index, static_cast<int64_t>(i + 1), k.name, n, k.descending) !=
            SQLITE_OK)
            return sqliteFailed(db, ca);
    }
    return 0;
}

int createAlias(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca,
                bool synonym) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    ObjectRow other;
    if (findObject(db, st.name.name, "TVAS", &other))
        return fail(ca, -601, "42710",
                    {qualified(schema, st.name.name), synonym ? "SYNONYM" : "ALIAS"});
    const std::string target_schema =
        st.table.schema.empty() ? host.catalogSchema() : st.table.schema;
    // An alias for itself would lead to no base. With a location the same name is accepted, as it
    // is not taken for this object.
    if (target_schema == schema && st.table.name == st.name.name && st.table.location.empty())
        return fail(ca, -601, "42710", {qualified(schema, st.name.name), "ALIAS"});
    if (insertObject(db, schema, st.name.name, synonym ? "S" : "A", host, "", target_schema,
                     st.table.name, st.table.location) == 0)
        return sqliteFailed(db, ca);
    ObjectRow base;
    // Checked after the insert, and the row stays: the positive 403 tells the caller that this is
    // a warning. A target with a location is not checked at all.
    if (st.table.location.empty() && !findBase(db, st.table.name, &base)) {
        // an alias may precede its table: a warning, not an error
        sqlcaSet(ca, 403, "01522",
                 {qualified(schema, st.name.name), qualified(target_schema, st.table.name)});
        return 403;
    }
    return 0;
}

int createDistinctType(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    DeclType existing;
    // Types are told apart by schema, so unlike a table the same type name may exist in two
    // schemas.
    if (catalogDistinctType(db, schema, st.name.name, schema, &existing))
        return fail(ca, -601, "42710", {qualified(schema, st.name.name), "TYPE"});
    Query q(db,
            "INSERT INTO SYSVYR_DATATYPES (SCHEMA, NAME, SOURCE, LENGTH, SCALE, BITDATA,"
            " DEFINER, CREATED) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const DeclType& t = st.source;
    q.text(schema).text(st.name.name).integer(static_cast<int>(t.id));
    // Packed as in insertColumn, with a DECIMAL's precision in LENGTH; catalogDistinctType unpacks
    // it.
    q.integer(t.id == TypeId::Decimal ? t.precision : t.length).integer(t.scale);
    q.integer(t.bit_data ? 1 : 0).text(host.catalogUser()).text(now());
    return q.done() ? 0 : sqliteFailed(db, ca);
}

int dropDistinctType(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    // SYSVYR_COLUMNS refers to a type by schema and name, so one that a recorded column still uses
    // must stay.
    Query in_use(db, "SELECT 1 FROM SYSVYR_COLUMNS WHERE TYPESCHEMA = ? AND TYPENAME = ?");
    in_use.text(schema).text(st.name.name);
    if (in_use.row()) return fail(ca, -478, "42893", {"TYPE", qualified(schema, st.name.name)});
    Query q(db, "DELETE FROM SYSVYR_DATATYPES WHERE SCHEMA = ? AND NAME = ?");
    q.text(schema).text(st.name.name);
    if (!q.done()) return sqliteFailed(db, ca);
    // A DELETE that finds no row succeeds too, so the count of changes shows whether the type
    // existed.
    if (sqlite3_changes(db) == 0) return fail(ca, -204, "42704", {qualified(schema, st.name.name)});
    return 0;
}

int addColumn(sqlite3* db, const CatalogStatement& st, SQLCA* ca) {
    ObjectRow table;
    // Only the first column of the statement is taken. A table the catalog does not know is passed
    // over with result 0.
    if (st.columns.empty() || !findObject(db, st.name.name, "T", &table)) return 0;
    const std::vector<ColumnRow> cols = columnsOf(db, table.id);
    // One past the highest number: after columns 1 to 3 the new one is 4.
    int64_t colno = cols.empty() ? 1 : cols.back().colno + 1;
    return insertColumn(db, table.id, colno, st.columns.front()) == SQLITE_OK
               ? 0
               : sqliteFailed(db, ca);
}

// Indexed by the privilege value, so the order must follow the PRIV_ constants. The names are put
// into the SQL text, because a column name cannot be a bound parameter.
const char* const kAuthColumns[PRIV_COUNT] = {"CONTROLAUTH", "ALTERAUTH",  "DELETEAUTH",
                                              "INDEXAUTH",   "INSERTAUTH", "SELECTAUTH",
                                              "UPDATEAUTH",  "REFAUTH"};

int grant(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    ObjectRow table;
    // A grant on an alias or synonym lands on the table or view behind it.
    if (!findBase(db, st.name.name, &table))
        return fail(ca, -204, "42704",
                    {qualified(st.name.schema.empty() ? host.catalogSchema() : st.name.schema,
                               st.name.name)});
    const std::string grantor = host.catalogUser();
    const char letter = st.with_grant_option ? 'G' : 'Y';
    const std::vector<ColumnRow> cols = columnsOf(db, table.id);
    for (const CatalogGrantee& g : st.grantees) {
        // PUBLIC is recorded as type 'G' whatever type the statement gave.
        const char type = g.name == "PUBLIC" ? 'G' : g.type;
        bool table_level = false;
        // A SYSVYR_TABAUTH row is made only when some privilege covers the whole table, so a grant
        // on columns alone leaves no row full of 'N'.
        for (const CatalogGrant& p : st.privileges) table_level |= p.columns.empty();
        if (table_level) {
            // A new row starts with its letters at the default 'N', and the UPDATE below raises
            // them. The creator's own row has a null GRANTOR, which = does not match, so it is not
            // changed here.
            Query probe(db,
                        "SELECT 1 FROM SYSVYR_TABAUTH WHERE GRANTOR = ? AND GRANTEE = ?"
                        " AND TABLE_ID = ?");
            probe.text(grantor).text(g.name).integer(table.id);
            if (!probe.row()) {
                Query add(db,
                          "INSERT INTO SYSVYR_TABAUTH (GRANTOR, GRANTEE, GRANTEETYPE, TABLE_ID)"
                          " VALUES (?, ?, ?, ?)");
                add.text(grantor).text(g.name).text(std::string(1, type)).integer(table.id);
                if (!add.done()) return sqliteFailed(db, ca);
            }
        }
        for (const CatalogGrant& p : st.privileges) {
            if (p.columns.empty()) {
                // 'G' stays 'G'; 'N' or 'Y' take the new letter
                std::string sql = std::string("UPDATE SYSVYR_TABAUTH SET ") +
                                  kAuthColumns[p.privilege] + " = CASE " +
                                  kAuthColumns[p.privilege] +
                                  " WHEN 'G' THEN 'G' ELSE ? END WHERE GRANTOR = ? AND GRANTEE = ?"
                                  " AND TABLE_ID = ?";
                Query u(db, sql.c_str());
                u.text(std::string(1, letter)).text(grantor).text(g.name).integer(table.id);
                if (!u.done()) return sqliteFailed(db, ca);
                continue;
            }
            // These letters must agree with those in revoke, which deletes by them.
            const char* privtype = p.privilege == PRIV_UPDATE ? "U" : "R";
            for (const std::string& c : p.columns) {
                int64_t n = columnNumber(cols, c);
                if (n == 0)
                    return fail(ca, -205, "42703", {c, qualified(table.schema, table.name)});
                Query del(db,
                          "DELETE FROM SYSVYR_COLAUTH WHERE GRANTOR = ? AND GRANTEE = ?"
                          " AND TABLE_ID = ? AND COLNAME = ? AND PRIVTYPE = ? AND GRANTABLE <> ?");
                del.text(grantor).text(g.name).integer(table.id).text(c).text(privtype);
                del.text(letter == 'G' ? "G" : "-");
                if (!del.done()) return sqliteFailed(db, ca);
                Query probe(db,
                            "SELECT 1 FROM SYSVYR_COLAUTH WHERE GRANTOR = ? AND GRANTEE = ?"
                            " AND TABLE_ID = ? AND COLNAME = ? AND PRIVTYPE = ?");
                probe.text(grantor).text(g.name).integer(table.id).text(c).text(privtype);
                if (probe.row()) continue;
                Query add(db, "INSERT INTO SYSVYR_COLAUTH VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
                add.text(grantor).text(g.name).text(std::string(1, type)).integer(table.id);
                add.text(c).integer(n).text(privtype).text(letter == 'G' ? "G" : "N");
                if (!add.done()) return sqliteFailed(db, ca);
            }
        }
    }
    return 0;
}

int revoke(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    ObjectRow table;
    if (!findBase(db, st.name.name, &table))
        return fail(ca, -204, "42704",
                    {qualified(st.name.schema.empty() ? host.catalogSchema() : st.name.schema,
                               st.name.name)});
    for (const CatalogGrantee& g : st.grantees) {
        // Counted per grantee over all privileges, so one that was really held is enough to avoid
        // the error below.
        int changed = 0;
        for (const CatalogGrant& p : st.privileges) {
            if (p.columns.empty()) {
                // Rows are matched by grantee and table, whoever granted them, including the
                // system's row for the creator. The test for <> 'N' keeps rows without the
                // privilege out of sqlite3_changes, which counts matched rows even when the value
                // stays the same.
                std::string sql = std::string("UPDATE SYSVYR_TABAUTH SET ") +
                                  kAuthColumns[p.privilege] + " = 'N' WHERE GRANTEE = ? AND " +
                                  "TABLE_ID = ? AND " + kAuthColumns[p.privilege] + " <> 'N'";
                Query u(db, sql.c_str());
                u.text(g.name).integer(table.id);
                if (!u.done()) return sqliteFailed(db, ca);
                changed += sqlite3_changes(db);
            }
            if (p.privilege == PRIV_UPDATE || p.privilege == PRIV_REFERENCES) {
                // the column privileges of the kind go too
                const char* privtype = p.privilege == PRIV_UPDATE ? "U" : "R";
                // Without a column list the grants on all columns go, and the loop below has
                // nothing left to do.
                if (p.columns.empty()) {
                    Query d(db,
                            "DELETE FROM SYSVYR_COLAUTH WHERE GRANTEE = ? AND TABLE_ID = ?"
                            " AND PRIVTYPE = ?");
                    d.text(g.name).integer(table.id).text(privtype);
                    if (!d.done()) return sqliteFailed(db, ca);
                    changed += sqlite3_changes(db);
                }
                for (const std::string& c : p.columns) {
                    Query d(db,
                            "DELETE FROM SYSVYR_COLAUTH WHERE GRANTEE = ? AND TABLE_ID = ?"
                            " AND PRIVTYPE = ? AND COLNAME = ?");
                    d.text(g.name).integer(table.id).text(privtype).text(c);
                    if (!d.done()) return sqliteFailed(db, ca);
                    changed += sqlite3_changes(db);
                }
            }
        }
        // Revoking what the grantee does not hold is an error, and it ends the statement at this
        // grantee.
        if (changed == 0)
            return fail(ca, -556, "42504", {g.name, qualified(table.schema, table.name)});
    }
    // A row whose letters are all 'N' grants nothing and goes. The DELETE covers all tables, not
    // just the one revoked on.
    Query tidy(db,
               "DELETE FROM SYSVYR_TABAUTH WHERE CONTROLAUTH = 'N' AND ALTERAUTH = 'N'"
               " AND DELETEAUTH = 'N' AND INDEXAUTH = 'N' AND INSERTAUTH = 'N'"
               " AND SELECTAUTH = 'N' AND UPDATEAUTH = 'N' AND REFAUTH = 'N'");
    return tidy.done() ? 0 : sqliteFailed(db, ca);
}

int comment(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    const std::string schema = st.name.schema.empty() ? host.catalogSchema() : st.name.schema;
    const std::string shown = qualified(schema, st.name.name);
    // Shared by the cases below. A prepare that fails counts as an unknown object, which covers
    // the procedures' table before it exists; so does an update that changes no row.
    auto update = [&](const char* sql, auto bind) -> int {
        Query q(db, sql);
        if (!q.ok()) return fail(ca, -204, "42704", {shown});
        bind(q);
        if (!q.done()) return sqliteFailed(db, ca);
        return sqlite3_changes(db) == 0 ? fail(ca, -204, "42704", {shown}) : 0;
    };
    // One statement may carry several comments, as for a list of columns; the first failure ends
    // it.
    for (const CatalogComment& c : st.comments) {
        int rc = 0;
        switch (st.comment_on) {
            case 'T': {
                ObjectRow o;
                if (!findObject(db, st.name.name, "TVAS", &o))
                    return fail(ca, -204, "42704", {shown});
                // An empty column name means the object itself. An unknown column gives -205, an
                // unknown object -204.
                if (c.column.empty()) {
                    rc = update("UPDATE SYSVYR_OBJECTS SET REMARKS = ? WHERE ID = ?",
                                [&](Query& q) { q.text(c.text).integer(o.id); });
                } else {
                    Query u(db,
                            "UPDATE SYSVYR_COLUMNS SET REMARKS = ? WHERE OBJECT_ID = ?"
                            " AND NAME = ?");
                    u.text(c.text).integer(o.id).text(c.column);
                    if (!u.done()) return sqliteFailed(db, ca);
                    if (sqlite3_changes(db) == 0) return fail(ca, -205, "42703", {c.column, shown});
                }
                break;
            }
            case 'I':
                // Indexes are matched by name alone and in any letter case; types and procedures
                // below need the schema and the exact name.
                rc = update("UPDATE SYSVYR_INDEXES SET REMARKS = ? WHERE NAME = ? COLLATE NOCASE",
                            [&](Query& q) { q.text(c.text).text(st.name.name); });
                break;
            case 'D':
                rc = update("UPDATE SYSVYR_DATATYPES SET REMARKS = ? WHERE SCHEMA = ? AND NAME = ?",
                            [&](Query& q) { q.text(c.text).text(schema).text(st.name.name); });
                break;
            case 'P':
                // the procedures' catalog is made with the first procedure
                rc = update(
                    "UPDATE SYSVYR_PROCEDURES SET REMARKS = ? WHERE PROCSCHEMA = ? AND PROCNAME = "
                    "?",
                    [&](Query& q) { q.text(c.text).text(schema).text(st.name.name); });
                break;
            case 'K': {
                // CONSTRAINT table.constraint: the table arrives as the schema part
                ObjectRow o;
                if (st.name.schema.empty() || !findObject(db, st.name.schema, "T", &o))
                    return fail(ca, -204, "42704", {shown});
                rc = update(
                    "UPDATE SYSVYR_CONSTRAINTS SET REMARKS = ? WHERE TABLE_ID = ? AND NAME = ?",
                    [&](Query& q) { q.text(c.text).integer(o.id).text(st.name.name); });
                break;
            }
            default: break;
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// The -1 for a failed count is also the value the statistics columns hold by default.
int64_t countOf(sqlite3* db, const std::string& sql) {
    Query q(db, sql.c_str());
    return q.row() ? q.number(0) : -1;
}

int runstats(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    ObjectRow table;
    if (!findObject(db, st.name.name, "T", &table))
        return fail(ca, -204, "42704",
                    {qualified(st.name.schema.empty() ? host.catalogSchema() : st.name.schema,
                               st.name.name)});
    // The recorded name is quoted into the text, since a table name cannot be bound.
    const std::string from = " FROM " + quotedIdentifier(table.name);
    const int64_t card = countOf(db, "SELECT COUNT(*)" + from);
    // dbstat is an optional part of SQLite. Where it is missing the prepare fails, row() is false,
    // and the pages are estimated at 100 rows each: 250 rows give (250 + 99) / 100 = 3.
    Query pages_q(db, "SELECT COUNT(*) FROM dbstat WHERE name = ? COLLATE NOCASE");
    pages_q.text(table.name);
    const int64_t pages = pages_q.row() ? pages_q.number(0) : (card + 99) / 100;
    Query u(db, "UPDATE SYSVYR_OBJECTS SET CARD = ?, NPAGES = ? WHERE ID = ?");
    // At least one page is reported, even for an empty table.
    u.integer(card).integer(pages < 1 ? 1 : pages).integer(table.id);
    if (!u.done()) return sqliteFailed(db, ca);
    std::vector<int64_t> indexes;
    {
        // The ids are collected first, so no read of SYSVYR_INDEXES is open while the loop updates
        // it.
        Query q(db, "SELECT ID FROM SYSVYR_INDEXES WHERE TABLE_ID = ?");
        q.integer(table.id);
        while (q.row()) indexes.push_back(q.number(0));
    }
    for (int64_t index : indexes) {
        std::vector<std::string> keys;
        Query k(db, "SELECT COLNAME FROM SYSVYR_INDEXCOLS WHERE INDEX_ID = ? ORDER BY COLSEQ");
        k.integer(index);
        while (k.row()) keys.push_back(quotedIdentifier(k.column(0)));
        // Without key columns the SELECT DISTINCT below would have an empty list.
        if (keys.empty()) continue;
        std::string list;
        for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + key;
        // Combinations are counted through a subquery, because COUNT(DISTINCT ...) takes a single
        // expression in SQLite. It also counts a null as a value, which COUNT(DISTINCT ...) would
        // leave out.
        const int64_t full =
            countOf(db, "SELECT COUNT(*) FROM (SELECT DISTINCT " + list + from + ")");
        const int64_t first =
            countOf(db, "SELECT COUNT(*) FROM (SELECT DISTINCT " + keys.front() + from + ")");
        // An estimate, not a measurement: 250 rows give 250 / 100 + 1 = 3 leaves and so two
        // levels, 99 rows give one leaf and one level.
        const int64_t leaves = card / 100 + 1;
        Query s(db,
                "UPDATE SYSVYR_INDEXES SET FIRSTKEYCARD = ?, FULLKEYCARD = ?, NLEAF = ?,"
                " NLEVELS = ? WHERE ID = ?");
        s.integer(first).integer(full).integer(leaves).integer(leaves > 1 ? 2 : 1).integer(index);
        if (!s.done()) return sqliteFailed(db, ca);
    }
    return 0;
}

// Tables and views made before the database had a catalog: recorded as
// SQLite declares them, under the installing link's schema.
int importUnrecorded(sqlite3* db, const std::string& schema) {
    // The list is complete before the first insert, because the query reads the very table the
    // loop fills. Only objects and columns are recorded; the indexes, constraints and privileges
    // of these tables get no rows.
    std::vector<std::pair<std::string, std::string>> objects;
    {
        Query q(db,
                "SELECT type, name FROM sqlite_schema WHERE type IN ('table', 'view')"
                " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT GLOB 'SYSVYR_*'"
                " AND name NOT IN (SELECT NAME FROM SYSVYR_OBJECTS) ORDER BY rowid");
        while (q.row()) objects.emplace_back(q.column(0), q.column(1));
    }
    for (const auto& [type, name] : objects) {
        Query add(db,
                  "INSERT INTO SYSVYR_OBJECTS (SCHEMA, NAME, KIND, DBNAME, DEFINER)"
                  " VALUES (?, ?, ?, ?, ?)");
        add.text(schema).text(name).text(type == "view" ? "V" : "T");
        // A view belongs to no database, so its DBNAME is null, as it is after CREATE VIEW.
        if (type == "view") add.null();
        else add.text("USERDB");
        add.text(schema);
        if (!add.done()) return sqlite3_errcode(db);
        const int64_t id = sqlite3_last_insert_rowid(db);
        std::string info =
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)";
        Query cols(db, info.c_str());
        cols.text(name);
        int64_t colno = 0;
        while (cols.row()) {
            CatalogColumn c;
            c.name = cols.column(0);
            c.type = decodeSqliteType(cols.column(1).c_str());
            // A declared type that cannot be decoded is recorded as VARCHAR(254), so that the
            // column still has a type.
            if (c.type.id == TypeId::Unknown) {
                c.type.id = TypeId::VarChar;
                c.type.length = 254;
            }
            c.not_null = cols.number(2) != 0;
            // SQLite gives the default as the text written in the declaration, and null when there
            // is none; default_kind then keeps its initial value.
            if (!cols.isNull(3)) {
                c.default_kind = 'U';
                c.default_text = cols.column(3);
            }
            if (insertColumn(db, id, ++colno, c) != SQLITE_OK) return sqlite3_errcode(db);
            // pk is 0 for a column outside the primary key, otherwise its place in the key from 1,
            // the same count KEYSEQ uses.
            if (cols.number(4) > 0) {
                Query k(db,
                        "UPDATE SYSVYR_COLUMNS SET KEYSEQ = ? WHERE OBJECT_ID = ? AND COLNO = ?");
                k.integer(cols.number(4)).integer(id).integer(colno);
                if (!k.done()) return sqlite3_errcode(db);
            }
        }
    }
    return SQLITE_OK;
}

// The value of an item of SYSVYR_CATALOG; empty when there is none (or no
// catalog yet).
std::string catalogItem(sqlite3* db, const std::string& item) {
    // A failed prepare, as on a database without the table, leaves the value empty. catalogInstall
    // uses that to tell a database without a catalog from one with another version.
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, "SELECT VALUE FROM SYSVYR_CATALOG WHERE ITEM = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, item.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* v = sqlite3_column_text(st, 0);
            if (v != nullptr) value = reinterpret_cast<const char*>(v);
        }
    }
    sqlite3_finalize(st);
    return value;
}

int setCatalogItem(sqlite3* db, const std::string& item, const std::string& value) {
    // ITEM is the primary key, so REPLACE swaps the existing value instead of adding a second row.
    Query q(db, "INSERT OR REPLACE INTO SYSVYR_CATALOG VALUES (?, ?)");
    q.text(item).text(value);
    return q.done() ? SQLITE_OK : sqlite3_errcode(db);
}

}  // namespace

// Must be called outside a transaction, since SQLite does not nest BEGIN. The base tables and the
// views of each family have their own version item, so a current database may still lack the views
// of one family.
int catalogInstall(sqlite3* db, CatalogFamily family, const std::string& schema) {
    const std::string views = std::string("VIEWS_") + catalogCodeOf(family);
    // The usual case ends here without taking the write lock.
    if (catalogItem(db, "VERSION") == kCatalogVersion && catalogItem(db, views) == kCatalogVersion)
        return SQLITE_OK;
    // IMMEDIATE takes the write lock at once, so only one connection at a time gets past this
    // point.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Read again under the lock: another connection may have finished the installation since the
    // first check.
    const std::string version = catalogItem(db, "VERSION");
    if (version != kCatalogVersion) {
        rc = sqlite3_exec(db, kCatalogSchema, nullptr, nullptr, nullptr);
        // the family tables of an older catalog are made anew when asked for
        if (rc == SQLITE_OK && !version.empty()) rc = dropFamilyViews(db);
        // Objects are imported only where no version was recorded at all, not when a catalog is
        // upgraded.
        if (rc == SQLITE_OK && version.empty()) rc = importUnrecorded(db, schema);
        if (rc == SQLITE_OK) rc = ensureProcedureCatalog(db);
        // The version is written after the other steps, so that it is recorded only when all of
        // them have succeeded.
        if (rc == SQLITE_OK) rc = setCatalogItem(db, "VERSION", kCatalogVersion);
    }
    // Also reached when the base tables are current and only this family's views are missing.
    // Other families are not installed here; each gets its views from a call of its own.
    if (rc == SQLITE_OK && catalogItem(db, views) != kCatalogVersion) {
        rc = installFamilyViews(db, family);
        if (rc == SQLITE_OK) rc = setCatalogItem(db, views, kCatalogVersion);
    }
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open, so it is ended here.
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// Changes catalog rows only: no handler creates or drops the SQLite object itself. The drops of
// tables, views and aliases count on SQLite having run the statement already, because
// markInoperativeViews probes what is left.
int catalogApply(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca) {
    using Op = CatalogStatement::Op;
    switch (st.op) {
        case Op::None: return 0;
        case Op::CreateTable: return createTable(db, st, host, ca);
        case Op::CreateView: return createView(db, st, host, ca);
        case Op::CreateIndex: return createIndex(db, st, host, ca);
        case Op::CreateAlias: return createAlias(db, st, host, ca, false);
        case Op::CreateSynonym: return createAlias(db, st, host, ca, true);
        case Op::CreateDistinctType: return createDistinctType(db, st, host, ca);
        case Op::CreateDatabase: {
            Query probe(db, "SELECT 1 FROM SYSVYR_DATABASES WHERE NAME = ?");
            probe.text(st.name.name);
            // ensureDatabase accepts a known name silently, so the duplicate has to be caught
            // before it is called.
            if (probe.row()) return fail(ca, -601, "42710", {st.name.name, "DATABASE"});
            return ensureDatabase(db, st.name.name, host.catalogUser()) == SQLITE_OK
                       ? 0
                       : sqliteFailed(db, ca);
        }
        case Op::DropTable: return dropObject(db, st.name.name, "T", ca, false);
        case Op::DropView: return dropObject(db, st.name.name, "V", ca, false);
        // Both this and the synonym case below accept A and S, so either statement removes either
        // kind.
        case Op::DropAlias: return dropObject(db, st.name.name, "AS", ca, false);
        case Op::DropSynonym: return dropObject(db, st.name.name, "SA", ca, false);
        case Op::DropIndex: {
            // The columns must go first, as their subquery needs the index rows. Indexes with a
            // constraint id belong to a key and are kept; an unknown index name ends with 0.
            Query q(db,
                    "DELETE FROM SYSVYR_INDEXCOLS WHERE INDEX_ID IN (SELECT ID FROM SYSVYR_INDEXES"
                    " WHERE NAME = ?1 COLLATE NOCASE AND CONSTRAINT_ID IS NULL)");
            q.text(st.name.name);
            Query d(db,
                    "DELETE FROM SYSVYR_INDEXES WHERE NAME = ? COLLATE NOCASE"
                    " AND CONSTRAINT_ID IS NULL");
            d.text(st.name.name);
            return q.done() && d.done() ? 0 : sqliteFailed(db, ca);
        }
        case Op::DropDistinctType: return dropDistinctType(db, st, host, ca);
        case Op::DropDatabase: {
            // USERDB is the default database of new tables and is excluded, so an attempt to drop
            // it removes no row and ends in -204.
            Query d(db, "DELETE FROM SYSVYR_DATABASES WHERE NAME = ? AND NAME <> 'USERDB'");
            d.text(st.name.name);
            if (!d.done()) return sqliteFailed(db, ca);
            return sqlite3_changes(db) == 0 ? fail(ca, -204, "42704", {st.name.name}) : 0;
        }
        case Op::AddColumn: return addColumn(db, st, ca);
        case Op::Grant: return grant(db, st, host, ca);
        case Op::Revoke: return revoke(db, st, host, ca);
        case Op::Comment: return comment(db, st, host, ca);
        case Op::Runstats: return runstats(db, st, host, ca);
    }
    return 0;
}

bool catalogDistinctType(sqlite3* db, const std::string& schema, const std::string& name,
                         const std::string& default_schema, DeclType* source) {
    Query q(db,
            "SELECT SOURCE, LENGTH, SCALE, BITDATA FROM SYSVYR_DATATYPES WHERE SCHEMA = ?"
            " AND NAME = ?");
    // A database without the catalog has no table to prepare against, which counts as type not
    // found.
    if (!q.ok()) return false;
    q.text(schema.empty() ? default_schema : schema).text(name);
    if (!q.row()) return false;
    DeclType t;
    // Reverses the packing in createDistinctType: for a DECIMAL the LENGTH column is the
    // precision, otherwise the length. *source is written only when a row was found.
    t.id = static_cast<TypeId>(q.number(0));
    if (t.id == TypeId::Decimal) t.precision = static_cast<uint8_t>(q.number(1));
    else t.length = static_cast<uint32_t>(q.number(1));
    t.scale = static_cast<uint8_t>(q.number(2));
    t.bit_data = q.number(3) != 0;
    *source = t;
    return true;
}

std::string catalogAliasLocation(sqlite3* db, const std::string& name) {
    // Looks at this one alias and follows no chain. A name that is no alias and an alias without a
    // location both give an empty string.
    ObjectRow o;
    return findObject(db, name, "AS", &o) ? o.location : std::string();
}

void catalogResolveAlias(sqlite3* db, const std::string& schema, const std::string& name,
                         std::string* base_schema, std::string* base_name) {
    // Trailing blanks are cut because the comparison below is exact. Unlike findBase this matches
    // the schema as well, and letter case counts.
    std::string s = rtrimmed(schema), n = rtrimmed(name);
    std::set<std::pair<std::string, std::string>> seen;
    // A pair seen before ends a circle: with A for B and B for A, a search that starts at A comes
    // back with A.
    for (int hops = 0; hops < 64 && seen.insert({s, n}).second; ++hops) {
        Query q(db,
                "SELECT BASE_SCHEMA, BASE_NAME FROM SYSVYR_OBJECTS WHERE SCHEMA = ? AND NAME = ?"
                " AND KIND IN ('A', 'S') AND FAMILY IS NULL");
        if (!q.ok()) break;
        q.text(s).text(n);
        // No alias row means the end of the chain. The last pair is the answer whether or not such
        // an object exists, so a name that is no alias comes back unchanged apart from its
        // trailing blanks.
        if (!q.row()) break;
        s = q.column(0);
        n = q.column(1);
    }
    *base_schema = s;
    *base_name = n;
}

}  // namespace vyrsrv
