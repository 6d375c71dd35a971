// The server's own catalog: tables, views, aliases and synonyms, columns,
// indexes, keys, privileges, distinct types and databases, kept in tables of
// the database file (SYSVYR_...) so that they change with the unit of work
// that changes them. Every family of servers sees it through catalog tables
// of its own (srv_catalog_views.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "srv_catalog_ddl.h"
#include "srv_catalog_views.h"
#include "srv_types.h"
#include "vyrapp.h"

namespace vyrsrv {

// What the catalog asks of the link whose statement it records.
class CatalogHost {
public:
    virtual ~CatalogHost() = default;
    // The authorization id: definer and grantor.
    virtual std::string catalogUser() = 0;
    // The default qualifier of unqualified names (CURRENT SCHEMA, which SET
    // CURRENT SQLID sets too).
    virtual std::string catalogSchema() = 0;
    // The result columns of a query as the server describes them (name,
    // type, nullability). The sqlcode of a query that does not prepare.
    virtual int describeQuery(const std::string& sql, std::vector<CatalogColumn>* columns,
                              SQLCA* ca) = 0;
};

// Makes the catalog's tables, and the catalog tables of the family, in a
// database that has none or an older form of them; tables and views made
// before the database had a catalog are recorded under `schema`. An SQLite
// result code.
int catalogInstall(sqlite3* db, CatalogFamily family, const std::string& schema);

// Records a statement that has run (DDL) or that only the catalog runs
// (GRANT, REVOKE, COMMENT, RUNSTATS, distinct types, databases). 0 or a
// warning (+403 for an alias of an undefined object), or the sqlcode of a
// statement the catalog refuses, with the SQLCA set.
int catalogApply(sqlite3* db, const CatalogStatement& st, CatalogHost& host, SQLCA* ca);

// The source type of a distinct type; an unqualified name takes
// `default_schema`.
bool catalogDistinctType(sqlite3* db, const std::string& schema, const std::string& name,
                         const std::string& default_schema, DeclType* source);

// The location an alias or synonym of that name was made for (empty: this
// server, or no such alias).
std::string catalogAliasLocation(sqlite3* db, const std::string& name);

// The base of an alias or synonym, followed through aliases of aliases (a
// chain that comes back to a name it passed ends there). Not an alias: the
// names themselves. Trailing blanks of the names are not significant.
void catalogResolveAlias(sqlite3* db, const std::string& schema, const std::string& name,
                         std::string* base_schema, std::string* base_name);

}  // namespace vyrsrv
