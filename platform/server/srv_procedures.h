// Stored procedures of the local server: CREATE and DROP PROCEDURE, the
// procedure names a CALL gives, and the database's own catalog of
// procedures and their parameters (tables SYSVYR_PROCEDURES and
// SYSVYR_PROCPARMS, kept in the database file so that they change with the
// unit of work that changes them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "srv_scanner.h"
#include "srv_types.h"
#include "vyrapp.h"

namespace vyrsrv {

// Parameter modes, numbered as the catalogs' parameter kinds.
enum ParamMode : int16_t { PARAM_IN = 1, PARAM_INOUT = 2, PARAM_OUT = 4 };

struct ProcParam {
    std::string name;  // as declared: ordinary names in upper case
    int16_t mode = PARAM_IN;
    DeclType type;
};

struct ProcDef {
    std::string schema;
    std::string name;
    std::vector<ProcParam> params;
    int result_sets = 0;        // DYNAMIC RESULT SETS
    std::vector<Token> tokens;  // the whole definition, scanned
    size_t body = 0;            // index of the body's BEGIN in `tokens`
    std::string text;           // the definition as given
};

// Parses CREATE PROCEDURE text (the body too, so that a definition that
// cannot run is refused when it is made). An unqualified name takes
// `default_schema`. 0, or the sqlcode with the SQLCA set.
int parseCreateProcedure(const std::string& text, const std::string& default_schema, ProcDef* def,
                         SQLCA* ca);

// DROP PROCEDURE [schema.]name [RESTRICT]: 0, or the sqlcode of a malformed
// statement.
int parseDropProcedure(const std::string& text, const std::string& default_schema,
                       std::string* schema, std::string* name, SQLCA* ca);

// A procedure name as a CALL passes it: name, schema.name, or library!name
// (schema `library`); each part ordinary (its case kept as given) or
// delimited. False when the text is no such name.
struct ProcName {
    std::string schema;  // empty: none given
    std::string name;
    bool delimited = false;  // the name part was delimited: matched exactly
};
bool parseProcName(const std::string& text, ProcName* out);

// The parameter list as the family catalogs present it, such as
// "A INTEGER IN, B CHAR(10) OUT, C DECIMAL(5,2) INOUT".
std::string parameterListText(const std::vector<ProcParam>& params);

// The catalog. Each returns an SQLite result code.
struct StoredProcedure {
    int64_t id = 0;
    std::string schema, name;
    std::string text;     // CREATE PROCEDURE text
    std::string package;  // 8 characters: the package that holds its cursors
    std::string token;    // 8 characters: that package's consistency token
};
// The procedures' catalog tables, made when missing.
int ensureProcedureCatalog(sqlite3* db);
// *existed: a procedure of that schema and name is there already (nothing
// stored).
int storeProcedure(sqlite3* db, const ProcDef& def, bool* existed);
// *found: there was one to drop.
int dropProcedure(sqlite3* db, const std::string& schema, const std::string& name, bool* found);
// Exact schema and name; *found false when there is none.
int findProcedure(sqlite3* db, const std::string& schema, const std::string& name,
                  StoredProcedure* out, bool* found);

}  // namespace vyrsrv
