// The link's part in the catalog: setting it up at CONNECT, running DDL and
// the catalog's own statements so that the catalog records them in the same
// unit of work, and describing a view's query for it.
#include <strings.h>

#include "srv_link.h"
#include "srv_outcome.h"
#include "srv_scanner.h"

namespace vyrsrv {

// Both callbacks capture this Link, so translate_ must not be used after the Link is gone. They
// read family_ and the current schema when called, not now. The catalog is installed only once its
// functions are registered, and the first failing SQLite code is returned.
int Link::setUpCatalog() {
    family_ = catalogFamilyOf(personality_->server_class);
    translate_.catalog_table = [this](const std::string& schema, const std::string& name) {
        return catalogTableFor(family_, schema, name);
    };
    translate_.distinct_type = [this](const std::string& schema, const std::string& name,
                                      DeclType* source) {
        return catalogDistinctType(db_, schema, name, catalogSchema(), source);
    };
    int rc = registerCatalogFunctions(db_);
    if (rc == SQLITE_OK) rc = catalogInstall(db_, family_, user_);
    return rc;
}

// A SCHEMA register that is absent or empty falls back to the user name.
std::string Link::catalogSchema() {
    auto it = registers_.find("SCHEMA");
    return it == registers_.end() || it->second.empty() ? user_ : it->second;
}

bool Link::isThisServer(const std::string& location) const {
    // Case is ignored. The empty check keeps an empty location from matching a server that has no
    // database name.
    return strcasecmp(location.c_str(), entry_.alias.c_str()) == 0 ||
           (!entry_.database.empty() && strcasecmp(location.c_str(), entry_.database.c_str()) == 0);
}

// The SQLCA is written only when the answer is false; a statement that names no location passes
// untouched.
bool Link::locationsKnown(const Translation& tr, SQLCA* ca) const {
    for (const std::string& location : tr.locations) {
        if (isThisServer(location)) continue;
        // an alias may stand for a table of another server
        if (tr.kind == StmtKind::Ddl) {
            // The text is scanned again because the statement kind says only that this is DDL.
            // CREATE ALIAS or CREATE SYNONYM passes with a foreign location, while any other
            // statement naming one gets -950.
            ScanResult sc = scanSql(tr.definition);
            if (sc.tokens.size() >= 2 && isWord(sc.tokens[0], "CREATE") &&
                (isWord(sc.tokens[1], "ALIAS") || isWord(sc.tokens[1], "SYNONYM")))
                continue;
        }
        sqlcaSet(ca, -950, "42705", {location});
        return false;
    }
    return true;
}

bool Link::catalogHintType(const TypeHint& h, const Translation& tr, DeclType* type) const {
    if (h.kind != TypeHint::Kind::Column) return false;
    // Tables are tried in FROM order and the first that has the column wins, so an unqualified
    // name found in two tables takes the type from the earlier one.
    for (const TableRef& ref : tr.from_tables) {
        if (!h.qualifier.empty() && h.qualifier != ref.alias && h.qualifier != ref.table) continue;
        if (catalogColumnType(ref.table, h.name, type)) return true;
    }
    return false;
}

bool Link::catalogReadable(const Translation& tr, bool* alone, SQLCA* ca) {
    CatalogStatement st;
    if (parseCatalogStatement(tr.definition, translate_.distinct_type, &st, ca) != 0) return false;
    using Op = CatalogStatement::Op;
    *alone = false;
    if (st.op == Op::CreateAlias || st.op == Op::CreateSynonym)
        *alone = !st.table.location.empty() && !isThisServer(st.table.location);
    if (st.op == Op::DropAlias || st.op == Op::DropSynonym) {
        // A DROP gives only the alias name, so the location is looked up in the catalog, whereas a
        // CREATE carries it in its own text.
        const std::string location = catalogAliasLocation(db_, st.name.name);
        *alone = !location.empty() && !isThisServer(location);
    }
    return true;
}

// Returns 0 or the sqlcode put in the SQLCA. Columns are appended, so whatever the caller's vector
// already holds stays in front.
int Link::describeQuery(const std::string& sql, std::vector<CatalogColumn>* columns, SQLCA* ca) {
    Section s;
    s.tr = translateSql(sql, &translate_);
    if (!s.tr.ok) {
        sqlcaSet(ca, s.tr.sqlcode, s.tr.sqlstate.c_str(), {s.tr.token, ""});
        return ca->sqlcode;
    }
    int rc = sqlite3_prepare_v2(db_, s.tr.sql_plain.c_str(), -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, rc, {});
        sqlite3_finalize(s.stmt);
        return ca->sqlcode;
    }
    s.tr.hidden_rowid = false;  // the plain text was prepared
    describeColumns(s);
    sqlite3_finalize(s.stmt);
    s.stmt = nullptr;
    for (const Column& c : s.columns) {
        CatalogColumn col;
        col.name = c.name;
        col.type = c.decl;
        // The low bit of the type code marks a nullable column: an even code gives not_null true,
        // an odd one false.
        col.not_null = (c.sqltype & 1) == 0;
        columns->push_back(std::move(col));
    }
    return 0;
}

int Link::runCatalogStatement(Section& s, SQLCA* ca) {
    CatalogStatement st;
    if (parseCatalogStatement(s.tr.definition, translate_.distinct_type, &st, ca) != 0)
        return ca->sqlcode;
    // The unit of work must be open before the savepoint. In SQLite an outermost SAVEPOINT starts
    // a transaction of its own, and its RELEASE would commit it.
    if (!beginWork(ca)) return ca->sqlcode;
    if (sqlite3_exec(db_, "SAVEPOINT vyr_catalog", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlcaFromSqlite(ca, db_, sqlite3_errcode(db_), {});
        return ca->sqlcode;
    }
    // the statement and its record go together or not at all
    auto undo = [this]() {
        // Autocommit being on means SQLite has already rolled back the whole transaction, and the
        // savepoint with it. Otherwise ROLLBACK TO leaves the savepoint on the stack, so RELEASE
        // has to follow.
        if (sqlite3_get_autocommit(db_)) return;
        sqlite3_exec(db_, "ROLLBACK TO vyr_catalog", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE vyr_catalog", nullptr, nullptr, nullptr);
    };
    // the SQLite statement, unless the catalog alone keeps this one
    const bool in_sqlite = s.tr.kind == StmtKind::Ddl && s.stmt != nullptr;
    if (in_sqlite) {
        sqlite3_reset(s.stmt);
        int rc;
        do rc = sqlite3_step(s.stmt);
        while (rc == SQLITE_ROW);
        sqlite3_reset(s.stmt);
        if (rc != SQLITE_DONE) {
            // The error is recorded before undo(), which runs SQL on the same connection and would
            // replace its last error.
            stepFailed(rc, ca, {});
            undo();
            return ca->sqlcode;
        }
    }
    if (catalogApply(db_, st, *this, ca) < 0) {
        undo();
        return ca->sqlcode;
    }
    sqlite3_exec(db_, "RELEASE vyr_catalog", nullptr, nullptr, nullptr);
    return ca->sqlcode;
}

}  // namespace vyrsrv
