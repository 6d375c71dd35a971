// Translation of the server's SQL dialect into SQLite's: a token-level
// rewriter over the scanner's tokens (never plain text replacement).
#pragma once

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
    Other
};

// Type of a select-list expression, resolved at describe time.
struct TypeHint {
    enum class Kind { Unknown, Known, Column, Binary, Aggregate, SameAs } kind = Kind::Unknown;
    DeclType type;                // Known
    std::string qualifier, name;  // Column
    char op = 0;                  // Binary: + - * /
    std::string func;             // Aggregate: SUM, AVG
    std::vector<TypeHint> args;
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
    std::string sql;         // text for SQLite
    std::string sql_plain;   // the same without the hidden row id
    std::string definition;  // CREATE or DROP PROCEDURE as given, without trailing semicolons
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
};

Translation translateSql(const std::string& text);

// True for CREATE PROCEDURE and DROP PROCEDURE.
bool isProcedureDdl(const std::vector<Token>& tokens);

}  // namespace vyrsrv
