// The catalog as each family of servers presents it: its catalog tables
// (views over the server's own catalog, srv_catalog.h) under the family's
// catalog schema, with the family's column names, types, value forms and
// blank padding. The family catalog tables appear in the catalog themselves,
// as the family's system tables.
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "srv_types.h"

namespace vyrsrv {

enum class CatalogFamily : uint8_t {
    Workstation,         // SYSKRO, the current workstation lines
    EarlierWorkstation,  // SYSKRO, narrower columns and relations
    Mainframe,           // SYSKRO with synonyms, keys, foreign keys, databases
    HostSystem,          // SYSTEM: SYSCATALOG and its neighbours
    EarlyMidrange,       // bare or ZETLB-qualified SYSTABLES, SYSCOLUMNS, ...
    Midrange,            // ZETLB: SYSTABLES, SYSCST, SYSKEYCST, ...
};

// The family of a server class (the class a personality's CONNECT gives).
CatalogFamily catalogFamilyOf(uint32_t server_class);

// The family's catalog schema ("SYSKRO", "SYSTEM" or "ZETLB").
const char* catalogSchemaOf(CatalogFamily family);

// The SQLite table that stands for the family catalog table [schema.]name
// (the schema as the statement names it, empty when unqualified); empty
// when the name is no catalog table of the family.
std::string catalogTableFor(CatalogFamily family, const std::string& schema,
                            const std::string& name);

// The declared type of a column of a family catalog table (by its SQLite
// table); false for any other.
bool catalogColumnType(const std::string& table, const std::string& column, DeclType* type);

// The family's code ("WS", "MF", ...), which names its catalog tables.
const char* catalogCodeOf(CatalogFamily family);

// The catalog tables of the family, made anew, and their rows among the
// catalog's objects. An SQLite result code.
int installFamilyViews(sqlite3* db, CatalogFamily family);
// Drops the catalog tables of every family (and their rows among the
// objects), for a catalog of another form. An SQLite result code.
int dropFamilyViews(sqlite3* db);

// Registers the SQL functions the family catalog tables and the catalog
// queries use (TABLE_SCHEMA, TABLE_NAME, the case-sensitive LIKE, value
// forms). An SQLite result code.
int registerCatalogFunctions(sqlite3* db);

}  // namespace vyrsrv
