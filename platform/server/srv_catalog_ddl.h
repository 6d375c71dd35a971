// The statements the server's catalog records, read from their text: what
// DDL, GRANT, REVOKE, COMMENT and RUNSTATS name and declare. SQLite runs the
// DDL itself (srv_translate.h); this reading is what the catalog keeps of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "srv_types.h"
#include "vyrapp.h"

namespace vyrsrv {

// A name as written: [location.][schema.]name (parts absent: empty).
struct CatalogName {
    std::string location;
    std::string schema;
    std::string name;
};

struct CatalogColumn {
    std::string name;
    DeclType type;
    std::string type_schema, type_name;  // a distinct type's name; empty for built-in types
    bool not_null = false;
    // 'N' no default, 'Y' the type's default, 'U' a constant, 'S' a register
    // of the authorization (USER, CURRENT SQLID)
    char default_kind = 'N';
    std::string default_text;  // the default as the catalog shows it
};

// A constraint of CREATE TABLE.
struct CatalogKey {
    std::string name;  // empty: the server names it
    char type = 'P';   // 'P' primary key, 'U' unique, 'F' foreign key, 'K' check
    std::vector<std::string> columns;
    CatalogName parent;                       // foreign keys: the parent table
    std::vector<std::string> parent_columns;  // empty: the parent's primary key
    char delete_rule = 'A';  // 'A' no action, 'C' cascade, 'N' set null, 'R' restrict
    char update_rule = 'A';  // 'A' no action, 'R' restrict
};

struct CatalogKeyColumn {
    std::string name;
    bool descending = false;
};

// Privileges of GRANT and REVOKE.
enum CatalogPrivilege : uint8_t {
    PRIV_CONTROL,
    PRIV_ALTER,
    PRIV_DELETE,
    PRIV_INDEX,
    PRIV_INSERT,
    PRIV_SELECT,
    PRIV_UPDATE,
    PRIV_REFERENCES,
    PRIV_COUNT
};

struct CatalogGrant {
    CatalogPrivilege privilege;
    std::vector<std::string> columns;  // UPDATE and REFERENCES on some columns
};

struct CatalogGrantee {
    std::string name;  // PUBLIC for everyone
    char type = 'U';   // 'U' user, 'G' group
};

struct CatalogComment {
    std::string column;  // empty: the object itself
    std::string text;
};

struct CatalogStatement {
    enum class Op {
        None,  // nothing the catalog keeps
        CreateTable,
        CreateView,
        CreateIndex,
        CreateAlias,
        CreateSynonym,
        CreateDistinctType,
        CreateDatabase,
        DropTable,
        DropView,
        DropIndex,
        DropAlias,
        DropSynonym,
        DropDistinctType,
        DropDatabase,
        AddColumn,
        Grant,
        Revoke,
        Comment,
        Runstats,
    } op = Op::None;
    CatalogName name;  // the object made, dropped, granted or commented
    // CREATE TABLE and ALTER TABLE ADD
    std::vector<CatalogColumn> columns;
    std::vector<CatalogKey> keys;
    std::string database;  // IN DATABASE / IN db.space
    // CREATE VIEW: its column names when listed, and the query
    std::vector<std::string> view_columns;
    std::string view_query;
    // CREATE INDEX
    CatalogName table;
    bool unique = false;
    bool cluster = false;
    std::vector<CatalogKeyColumn> key_columns;
    // CREATE ALIAS / SYNONYM: the object it stands for (in `table`)
    // CREATE DISTINCT TYPE: the source type
    DeclType source;
    // GRANT and REVOKE
    std::vector<CatalogGrant> privileges;  // ALL: every one but CONTROL
    std::vector<CatalogGrantee> grantees;
    bool with_grant_option = false;
    // COMMENT ON: 'T' table, view or alias, 'I' index, 'D' distinct type,
    // 'P' procedure, 'K' constraint
    char comment_on = 'T';
    std::vector<CatalogComment> comments;
};

// The source type of a distinct type named [schema.]name (schema empty when
// unqualified); false when there is none.
using DistinctTypeLookup =
    std::function<bool(const std::string& schema, const std::string& name, DeclType* source)>;

// Reads a statement the translator classed as DDL or CatalogDdl. 0, or the
// sqlcode of a statement it cannot read (-104 with the token, -204 for an
// unknown type) with the SQLCA set.
int parseCatalogStatement(const std::string& text, const DistinctTypeLookup& distinct,
                          CatalogStatement* out, SQLCA* ca);

}  // namespace vyrsrv
