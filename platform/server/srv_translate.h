// Translation of the server's SQL dialect into SQLite's: a token-level
// rewriter over the scanner's tokens (never plain text replacement).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "srv_types.h"

namespace vyrsrv {

enum class StmtKind {
    Query,
    Insert,
    Update,
    Delete,
    Ddl,
    SetRegister,
    Commit,
    Rollback,
    NoOp,
    Call,
    ProcedureDdl,  // CREATE or DROP PROCEDURE: see `definition`
    CatalogDdl,    // kept by the catalog alone: GRANT, REVOKE, COMMENT, RUNSTATS, distinct types
    Other
};

// Type of a select-list expression, resolved at describe time.
struct TypeHint {
    // Choice: one of `args` (the results of a CASE), typed by all of them
    enum class Kind {
        Unknown,
        Known,
        Column,
        Binary,
        Aggregate,
        SameAs,
        Choice
    } kind = Kind::Unknown;
    DeclType type;                // Known
    std::string qualifier, name;  // Column
    char op = 0;                  // Binary: + - * /
    std::string func;             // Aggregate: SUM, AVG
    std::vector<TypeHint> args;
    int position = -1;  // Column without a name: the target table's column at that position
};

struct TableRef {
    std::string table;  // upper case unless delimited
    std::string alias;
};

struct Translation {
    bool ok = true;
    int sqlcode = 0;
    std::string sqlstate;
    std::string token;  // message token of the failure

    StmtKind kind = StmtKind::Other;
    std::string sql;        // text for SQLite
    std::string sql_plain;  // the same without the hidden row id
    // DDL, the catalog's statements and CREATE or DROP PROCEDURE as given,
    // without trailing semicolons
    std::string definition;
    bool for_update = false;
    bool hidden_rowid = false;  // the last result column is the row id
    bool searched = false;      // UPDATE/DELETE with a search condition or none
    std::string current_of;     // cursor of WHERE CURRENT OF

    // SET CURRENT <register> = value; the value is an SQL expression (empty: a word)
    std::string register_name;
    std::string register_value;

    std::vector<TypeHint> select_hints;       // one per select-list item (outer query)
    std::vector<std::string> select_aliases;  // alias or empty
    bool select_star = false;                 // hints are unreliable: a * is present
    std::vector<TableRef> from_tables;
    std::string target_table;  // INSERT/UPDATE/DELETE
    std::vector<std::string> insert_columns;
    std::vector<std::string> locations;  // location qualifiers of three-part table names
    // One per parameter marker, in text order: the type its context gives
    // it (the other side of a comparison, the column an INSERT or SET
    // assigns it to, a CAST); Unknown where the context says nothing.
    std::vector<TypeHint> param_hints;
};

// What a translation needs of the database it runs on (every part optional).
struct TranslateContext {
    // The table that stands for a catalog table of the link's family, named
    // by its schema (empty when unqualified) and name; empty for any other.
    std::function<std::string(const std::string& schema, const std::string& name)> catalog_table;
    // The source type of a distinct type (schema empty when unqualified);
    // false for a name that is none.
    std::function<bool(const std::string& schema, const std::string& name, DeclType* source)>
        distinct_type;
};

Translation translateSql(const std::string& text, const TranslateContext* context = nullptr);

// True for CREATE PROCEDURE and DROP PROCEDURE.
bool isProcedureDdl(const std::vector<Token>& tokens);

}  // namespace vyrsrv
