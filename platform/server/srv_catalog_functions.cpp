// SQL functions of the catalog: the value forms of the family catalog
// tables, alias resolution (TABLE_SCHEMA, TABLE_NAME) and LIKE as the
// server compares: case-sensitive, with ESCAPE.
#include <cstring>
#include <string>
#include <vector>

#include "srv_catalog.h"
#include "srv_catalog_views.h"
#include "srv_outcome.h"

namespace vyrsrv {
namespace {

std::string textArg(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

TypeId typeArg(sqlite3_value* v) { return static_cast<TypeId>(sqlite3_value_int(v)); }

void resultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// vyr_pad(text, n): blank-padded to n characters, never cut.
void fnPad(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    std::string s = textArg(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars < static_cast<size_t>(n)) s.append(static_cast<size_t>(n) - chars, ' ');
    resultText(ctx, s);
}

// vyr_coltype(family, type, distinct type name): the family's 8-character
// name of a column type.
void fnColType(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string family = textArg(argv[0]);
    if (family == "WS" && sqlite3_value_type(argv[2]) != SQLITE_NULL)
        return resultText(ctx, "DISTINCT");
    // the host families name floating point FLOAT whatever its length, and
    // graphic strings by shorter names
    const bool host = family == "MF" || family == "MR" || family == "MD";
    const char* name = "";
    switch (typeArg(argv[1])) {
        case TypeId::SmallInt: name = "SMALLINT"; break;
        case TypeId::Integer: name = "INTEGER "; break;
        case TypeId::BigInt: name = "BIGINT  "; break;
        case TypeId::Real: name = host ? "FLOAT   " : "REAL    "; break;
        case TypeId::Double: name = host ? "FLOAT   " : "DOUBLE  "; break;
        case TypeId::Decimal: name = "DECIMAL "; break;
        case TypeId::Char: name = "CHAR    "; break;
        case TypeId::VarChar: name = "VARCHAR "; break;
        case TypeId::LongVarChar: name = "LONGVAR "; break;
        case TypeId::Graphic: name = "GRAPHIC "; break;
        case TypeId::VarGraphic: name = host ? "VARG    " : "VARGRAPH"; break;
        case TypeId::LongVarGraphic: name = "LONGVARG"; break;
        case TypeId::Date: name = "DATE    "; break;
        case TypeId::Time: name = "TIME    "; break;
        case TypeId::Timestamp: name = "TIMESTMP"; break;
        case TypeId::Blob: name = "BLOB    "; break;
        case TypeId::Clob: name = "CLOB    "; break;
        case TypeId::DbClob: name = "DBCLOB  "; break;
        case TypeId::Unknown: name = "UNKNOWN "; break;
    }
    resultText(ctx, name);
}

// The length a catalog shows for a column: bytes of the stored form of
// numbers and datetime values, characters of strings, precision of decimals.
int64_t shownLength(TypeId id, int64_t length) {
    switch (id) {
        case TypeId::SmallInt: return 2;
        case TypeId::Integer: return 4;
        case TypeId::BigInt: return 8;
        case TypeId::Real: return 4;
        case TypeId::Double: return 8;
        case TypeId::Date: return 4;
        case TypeId::Time: return 3;
        case TypeId::Timestamp: return 10;
        default: return length;
    }
}

// vyr_collen(type, stored length, cap): the length column, at most `cap`.
void fnColLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int64_t n = shownLength(typeArg(argv[0]), sqlite3_value_int64(argv[1]));
    const int64_t cap = sqlite3_value_int64(argv[2]);
    sqlite3_result_int64(ctx, n > cap ? cap : n);
}

DeclType declOf(sqlite3_value** argv) {
    DeclType t;
    t.id = typeArg(argv[0]);
    t.bit_data = sqlite3_value_int(argv[1]) != 0;
    return t;
}

// vyr_codepage(type, bit data): the code page of a character or graphic
// column as the server describes it; 0 for bit data and other types.
void fnCodePage(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DeclType t = declOf(argv);
    if (!t.isCharacter() && !t.isGraphic()) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, describeType(t, 1208).code_page);
}

// vyr_ccsid(type, bit data): the midrange CCSID: 65535 for bit data, null
// for types that are not strings.
void fnCcsid(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DeclType t = declOf(argv);
    if (!t.isCharacter() && !t.isGraphic()) return sqlite3_result_null(ctx);
    if (t.bit_data) return sqlite3_result_int(ctx, 65535);
    sqlite3_result_int64(ctx, describeType(t, 1208).code_page);
}

// vyr_subtype(type, bit data): 'B' bit data, 'S' single-byte text, blank
// for anything else.
void fnSubtype(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DeclType t = declOf(argv);
    resultText(ctx, !t.isCharacter() || t.id == TypeId::Clob ? " " : t.bit_data ? "B" : "S");
}

// vyr_typename(type): the built-in type's name.
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    static const char* const kNames[] = {
        "UNKNOWN",         "SMALLINT",  "INTEGER", "BIGINT",       "REAL",    "DOUBLE",
        "DECIMAL",         "CHARACTER", "VARCHAR", "LONG VARCHAR", "GRAPHIC", "VARGRAPHIC",
        "LONG VARGRAPHIC", "DATE",      "TIME",    "TIMESTAMP",    "BLOB",    "CLOB",
        "DBCLOB"};
    const int id = sqlite3_value_int(argv[0]);
    resultText(ctx, id >= 0 && id < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[id]
                                                                                       : "UNKNOWN");
}

// vyr_lentext(type, length, scale): the length as the SYSTEM catalog keeps
// it, as text: "(p,s)" for decimals.
void fnLenText(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const TypeId id = typeArg(argv[0]);
    const int64_t length = sqlite3_value_int64(argv[1]);
    std::string s;
    if (id == TypeId::Decimal)
        s = "(" + std::to_string(length) + "," + std::to_string(sqlite3_value_int64(argv[2])) + ")";
    else s = std::to_string(shownLength(id, length));
    resultText(ctx, s);
}

// Runs `sql` with one integer bound and hands each row to `row`.
template <class Row>
bool eachRow(sqlite3_context* ctx, const char* sql, sqlite3_int64 key, Row row) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_int64(st, 1, key);
    while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    return true;
}

std::string columnText(sqlite3_stmt* st, int i) {
    const unsigned char* p = sqlite3_column_text(st, i);
    return p ? reinterpret_cast<const char*>(p) : "";
}

// vyr_keycols(index id): the key columns, each after '+' (ascending) or
// '-' (descending).
void fnKeyCols(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string s;
    if (!eachRow(
            ctx,
            "SELECT ORDERING, COLNAME FROM SYSVYR_INDEXCOLS WHERE INDEX_ID = ? ORDER BY COLSEQ",
            sqlite3_value_int64(argv[0]), [&](sqlite3_stmt* st) {
                s += columnText(st, 0) == "D" ? "-" : "+";
                s += columnText(st, 1);
            }))
        return;
    resultText(ctx, s);
}

// vyr_relcols(constraint id, parent): the columns of a foreign key (or of
// the parent key it refers to) in slots of 20 characters.
void fnRelCols(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const bool parent = sqlite3_value_int(argv[1]) != 0;
    std::string s;
    if (!eachRow(ctx,
                 parent ? "SELECT PARENT_COLNAME FROM SYSVYR_CONSTCOLS WHERE CONSTRAINT_ID = ?"
                          " ORDER BY COLSEQ"
                        : "SELECT COLNAME FROM SYSVYR_CONSTCOLS WHERE CONSTRAINT_ID = ?"
                          " ORDER BY COLSEQ",
                 sqlite3_value_int64(argv[0]), [&](sqlite3_stmt* st) {
                     std::string name = columnText(st, 0).substr(0, 20);
                     name.resize(20, ' ');
                     s += name;
                 }))
        return;
    resultText(ctx, s);
}

// vyr_colnumbers(index id): the 34 bytes of the SYSTEM catalog's key: the
// key-column count, then 16 column numbers, each a big-endian 16-bit
// number, negative for a descending column, 0 beyond the count.
void fnColNumbers(sqlite3_context* ctx, int, sqlite3_value** argv) {
    unsigned char bytes[34] = {};
    int count = 0;
    if (!eachRow(ctx,
                 "SELECT COLNO, ORDERING FROM SYSVYR_INDEXCOLS WHERE INDEX_ID = ? ORDER BY COLSEQ",
                 sqlite3_value_int64(argv[0]), [&](sqlite3_stmt* st) {
                     if (count >= 16) return;
                     int n = sqlite3_column_int(st, 0);
                     if (columnText(st, 1) == "D") n = -n;
                     const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(n));
                     bytes[2 + 2 * count] = static_cast<unsigned char>(u >> 8);
                     bytes[3 + 2 * count] = static_cast<unsigned char>(u & 0xFF);
                     ++count;
                 }))
        return;
    bytes[0] = 0;
    bytes[1] = static_cast<unsigned char>(count);
    sqlite3_result_blob(ctx, bytes, sizeof bytes, SQLITE_TRANSIENT);
}

// vyr_sysname(name): the midrange's system form of a name: delimited when
// it holds a lower-case letter.
void fnSysName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string s = textArg(argv[0]);
    bool lower = false;
    for (char c : s) lower |= c >= 'a' && c <= 'z';
    if (!lower) return resultText(ctx, s);
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') out += '"';
    }
    resultText(ctx, out + "\"");
}

// vyr_held(letter, none): a privilege letter, with `none` for one not held.
void fnHeld(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string letter = textArg(argv[0]);
    resultText(ctx, letter.empty() || letter == "N" ? textArg(argv[1]) : letter);
}

// TABLE_SCHEMA(name, schema) and TABLE_NAME(name, schema): the schema and
// name of what an alias stands for, through aliases of aliases; for any
// other object the names as given, trailing blanks cut.
void resolved(sqlite3_context* ctx, sqlite3_value** argv, bool want_schema) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    std::string schema, name;
    catalogResolveAlias(sqlite3_context_db_handle(ctx), textArg(argv[1]), textArg(argv[0]), &schema,
                        &name);
    resultText(ctx, want_schema ? schema : name);
}
void fnTableSchema(sqlite3_context* ctx, int, sqlite3_value** argv) { resolved(ctx, argv, true); }
void fnTableName(sqlite3_context* ctx, int, sqlite3_value** argv) { resolved(ctx, argv, false); }

// Length of the UTF-8 character at p (1 for a malformed byte).
size_t charLength(const std::string& s, size_t p) {
    const unsigned char c = static_cast<unsigned char>(s[p]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (p + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[p + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// One element of a LIKE pattern.
struct PatternPart {
    enum Kind { Literal, One, Any } kind;
    std::string text;  // Literal: one character
};

// like(pattern, value [, escape]) for "value LIKE pattern [ESCAPE escape]":
// '_' is one character, '%' any run; the escape character makes the next
// character ordinary; letters compare with their case.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string pattern = textArg(argv[0]);
    const std::string value = textArg(argv[1]);
    std::string escape;
    if (argc == 3) {
        escape = textArg(argv[2]);
        if (escape.empty() || charLength(escape, 0) != escape.size()) {
            std::string e = functionError(-130, "22019", escape);
            return sqlite3_result_error(ctx, e.c_str(), -1);
        }
    }
    std::vector<PatternPart> parts;
    for (size_t p = 0; p < pattern.size();) {
        size_t n = charLength(pattern, p);
        std::string c = pattern.substr(p, n);
        p += n;
        if (!escape.empty() && c == escape) {
            if (p >= pattern.size()) {
                std::string e = functionError(-130, "22025", escape);
                return sqlite3_result_error(ctx, e.c_str(), -1);
            }
            size_t m = charLength(pattern, p);
            std::string next = pattern.substr(p, m);
            if (next != "%" && next != "_" && next != escape) {
                std::string e = functionError(-130, "22025", escape);
                return sqlite3_result_error(ctx, e.c_str(), -1);
            }
            parts.push_back({PatternPart::Literal, next});
            p += m;
        } else if (c == "%") {
            if (parts.empty() || parts.back().kind != PatternPart::Any)
                parts.push_back({PatternPart::Any, ""});
        } else if (c == "_") {
            parts.push_back({PatternPart::One, ""});
        } else {
            parts.push_back({PatternPart::Literal, c});
        }
    }
    // match with backtracking to the last '%'
    size_t pi = 0, vi = 0;
    size_t star = std::string::npos, star_v = 0;
    while (vi < value.size()) {
        size_t n = charLength(value, vi);
        if (pi < parts.size() && parts[pi].kind == PatternPart::Any) {
            star = pi++;
            star_v = vi;
            continue;
        }
        if (pi < parts.size() &&
            (parts[pi].kind == PatternPart::One || (parts[pi].kind == PatternPart::Literal &&
                                                    value.compare(vi, n, parts[pi].text) == 0))) {
            ++pi;
            vi += n;
            continue;
        }
        if (star == std::string::npos) return sqlite3_result_int(ctx, 0);
        pi = star + 1;
        star_v += charLength(value, star_v);
        vi = star_v;
    }
    while (pi < parts.size() && parts[pi].kind == PatternPart::Any) ++pi;
    sqlite3_result_int(ctx, pi == parts.size() ? 1 : 0);
}

struct FnDef {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

const FnDef kFunctions[] = {
    {"vyr_pad", 2, fnPad, true},
    {"vyr_coltype", 3, fnColType, true},
    {"vyr_collen", 3, fnColLen, true},
    {"vyr_codepage", 2, fnCodePage, true},
    {"vyr_ccsid", 2, fnCcsid, true},
    {"vyr_subtype", 2, fnSubtype, true},
    {"vyr_typename", 1, fnTypeName, true},
    {"vyr_lentext", 3, fnLenText, true},
    {"vyr_keycols", 1, fnKeyCols, false},
    {"vyr_relcols", 2, fnRelCols, false},
    {"vyr_colnumbers", 1, fnColNumbers, false},
    {"vyr_sysname", 1, fnSysName, true},
    {"vyr_held", 2, fnHeld, true},
    {"TABLE_SCHEMA", 2, fnTableSchema, false},
    {"TABLE_NAME", 2, fnTableName, false},
    {"like", 2, fnLike, true},
    {"like", 3, fnLike, true},
};

}  // namespace

int registerCatalogFunctions(sqlite3* db) {
    for (const FnDef& f : kFunctions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr,
                                            nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace vyrsrv
