/*
 * Parses CREATE PROCEDURE and DROP PROCEDURE statements and keeps the definitions in two SQLite
 * catalog tables. Statement text is scanned into tokens, a small cursor class walks them, and the
 * resulting ProcDef is what storeProcedure writes as one procedure row plus one row per parameter.
 * The parsing functions for statements return 0 or an SQLCODE with the SQLCA filled, while the
 * catalog functions return SQLite result codes and report presence or absence through a separate
 * flag. Callers therefore have to look at both the code and the flag.
 */
#include "srv_procedures.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "srv_outcome.h"
#include "srv_proc_body.h"

namespace vyrsrv {
namespace {

// Counted in bytes, not characters.
constexpr size_t kMaxNameLength = 128;
constexpr int kMaxResultSets = 32767;

// A cursor over a token list: i_ is the next token and end_ is one past the last one to read. The
// list is held by reference, so it must outlive the parser and stay unchanged. Since end_ starts
// at 0, the parser sees an empty statement until trimEnd has run.
class DefinitionParser {
public:
    DefinitionParser(const std::vector<Token>& t, SQLCA* ca) : t_(t), ca_(ca) {}

    // Looks k tokens ahead without moving the cursor. Beyond the end it simply doesn't match, so
    // callers can test several words in a row without checking the length first.
    bool word(size_t k, const char* w) const { return i_ + k < end_ && isWord(t_[i_ + k], w); }
    bool op(size_t k, const char* o) const {
        return i_ + k < end_ && t_[i_ + k].kind == TokKind::Op && t_[i_ + k].text == o;
    }
    bool atEnd() const { return i_ >= end_; }
    const std::string& here() const {
        static const std::string end = "END OF STATEMENT";
        return i_ < end_ ? t_[i_].text : end;
    }
    // Reports the token under the cursor, so a caller that wants another token named has to move
    // the cursor first.
    int syntax() {
        sqlcaSet(ca_, -104, "42601", {here(), ""});
        return ca_->sqlcode;
    }
    // One name part, ordinary or delimited.
    int namePart(std::string* out) {
        if (atEnd() || (t_[i_].kind != TokKind::Ident && t_[i_].kind != TokKind::Delimited))
            return syntax();
        *out = tokenName(t_[i_]);
        if (out->size() > kMaxNameLength) {
            sqlcaSet(ca_, -107, "42622", {*out, std::to_string(kMaxNameLength)});
            return ca_->sqlcode;
        }
        // The cursor moves only after the name is accepted.
        ++i_;
        return 0;
    }
    // [schema.]name
    int qualifiedName(const std::string& default_schema, std::string* schema, std::string* name) {
        // Whether the first part is a schema or the name is known only once the next token is
        // seen: A.B gives schema A and name B, while B alone takes the default schema.
        std::string first;
        if (namePart(&first) != 0) return ca_->sqlcode;
        if (op(0, ".")) {
            ++i_;
            *schema = first;
            return namePart(name);
        }
        *schema = default_schema;
        *name = first;
        return 0;
    }
    // The end of the text: only semicolons may follow.
    void trimEnd() {
        // Only the trailing run of semicolons is cut off; those between the statements of a body
        // stay in reach of the cursor.
        end_ = t_.size();
        while (end_ > 0 && t_[end_ - 1].kind == TokKind::Semicolon) --end_;
    }

    const std::vector<Token>& t_;
    SQLCA* ca_;
    size_t i_ = 0;
    size_t end_ = 0;
};

// Scans the text; false with the SQLCA set as the translator sets it for
// text that cannot be scanned.
bool scanned(const std::string& text, std::vector<Token>* tokens, SQLCA* ca) {
    ScanResult sc = scanSql(text);
    if (!sc.ok) {
        // The first character of the offending token decides the error: a quote of either kind
        // gives -10, anything else -7.
        bool quote =
            !sc.error_token.empty() && (sc.error_token[0] == '\'' || sc.error_token[0] == '"');
        sqlcaSet(ca, quote ? -10 : -7, quote ? "42603" : "42601", {sc.error_token.substr(0, 40)});
        return false;
    }
    *tokens = std::move(sc.tokens);
    return true;
}

// A consistency token for a new procedure's package: 8 letters and digits,
// different for every definition.
std::string newToken() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Shared by all threads, so two calls within the same clock tick still mix different counter
    // values into their seeds.
    static std::atomic<uint64_t> counter{0};
    std::random_device device;
    uint64_t seed =
        (static_cast<uint64_t>(device()) << 32) ^ device() ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    std::mt19937_64 gen(seed);
    std::string token;
    // sizeof counts the terminating zero of the alphabet; taking 1 off leaves the 62 usable
    // characters.
    for (int i = 0; i < 8; ++i) token += kAlphabet[gen() % (sizeof kAlphabet - 1)];
    return token;
}

// The largest unit is tried first: 1048576 gives 1M and not 1024K, 2048 gives 2K and 1536 stays
// 1536. A size of 5 becomes 05, and 0, which divides by everything, becomes 0G.
std::string lobSize(uint32_t n) {
    // a size the catalogs' readers take: a K, M or G unit where it divides,
    // and never a single character
    if (n % (1024u * 1024 * 1024) == 0) return std::to_string(n / (1024u * 1024 * 1024)) + "G";
    if (n % (1024u * 1024) == 0) return std::to_string(n / (1024u * 1024)) + "M";
    if (n % 1024 == 0) return std::to_string(n / 1024) + "K";
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// The type of a parameter as the parameter list writes it.
std::string parameterType(const DeclType& t) {
    switch (t.id) {
        case TypeId::Blob: return "BLOB(" + lobSize(t.length) + ")";
        case TypeId::Clob: return "CLOB(" + lobSize(t.length) + ")";
        case TypeId::DbClob: return "DBCLOB(" + lobSize(t.length) + ")";
        default: return typeName(t);
    }
}

// Any mode other than OUT and INOUT reads as IN.
const char* modeName(int16_t mode) {
    return mode == PARAM_OUT ? "OUT" : mode == PARAM_INOUT ? "INOUT" : "IN";
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The catalog tables, made when the first procedure is.
int ensureCatalog(sqlite3* db) {
    // Both tables are created in one call, and running it again changes nothing. PROCID is an
    // INTEGER PRIMARY KEY, hence an alias of the rowid, which is how storeProcedure learns the id
    // of a new row.
    return exec(db,
                "CREATE TABLE IF NOT EXISTS SYSVYR_PROCEDURES ("
                "PROCID INTEGER PRIMARY KEY, PROCSCHEMA TEXT NOT NULL, PROCNAME TEXT NOT NULL, "
                "PACKAGE TEXT NOT NULL, TOKEN TEXT NOT NULL, LANGUAGE TEXT NOT NULL, "
                "PARM_COUNT INTEGER NOT NULL, RESULT_SETS INTEGER NOT NULL, PARM_LIST TEXT, "
                "REMARKS TEXT, CREATE_TIME TEXT, TEXT TEXT NOT NULL, "
                "UNIQUE (PROCSCHEMA, PROCNAME));"
                "CREATE TABLE IF NOT EXISTS SYSVYR_PROCPARMS ("
                "PROCSCHEMA TEXT NOT NULL, PROCNAME TEXT NOT NULL, ORDINAL INTEGER NOT NULL, "
                "PARMNAME TEXT NOT NULL, PARM_MODE TEXT NOT NULL, TYPENAME TEXT NOT NULL, "
                "LENGTH INTEGER NOT NULL, SCALE INTEGER NOT NULL, CODEPAGE INTEGER NOT NULL, "
                "NULLS TEXT NOT NULL, PRIMARY KEY (PROCSCHEMA, PROCNAME, ORDINAL));");
}

// Asks for the metadata of one column, which reads no rows. Lookups and drops call this first, so
// a database in which no procedure was ever stored answers "not found" and not with an error from
// preparing the statement.
bool catalogExists(sqlite3* db) {
    const char* decl = nullptr;
    return sqlite3_table_column_metadata(db, nullptr, "SYSVYR_PROCEDURES", "PROCID", &decl, nullptr,
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A statement with text values bound in order; finalized when it goes.
class Statement {
public:
    // A failed prepare is kept in rc_ and leaves stmt_ null, so callers check rc() before they
    // bind or step. Finalizing a null statement does nothing, so the destructor needs no test.
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    void text(int i, const std::string& s) {
        // SQLite must copy the bytes because callers pass temporaries, such as the result of
        // newToken(), that are gone before the statement is stepped.
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    // Columns count from 0, although parameters are bound from 1. A NULL column comes back as an
    // empty string, so the two can't be told apart here.
    std::string column(int i) const {
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
                 : std::string();
    }
    int step() { return sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// The base type name, length and scale of a parameter's row in the catalog.
void parameterShape(const DeclType& t, std::string* base, int64_t* length, int64_t* scale) {
    std::string full = typeName(t);
    // The catalog has separate columns for length and scale, so whatever typeName writes from the
    // first parenthesis on is cut off.
    size_t paren = full.find('(');
    *base = paren == std::string::npos ? full : full.substr(0, paren);
    if (t.bit_data) *base += " FOR BIT DATA";
    *scale = 0;
    SqldaDescription d = describeType(t, 1208);
    switch (t.id) {
        case TypeId::Decimal:
            *length = t.precision;
            *scale = t.scale;
            break;
        // LOB lengths are taken from the declared type because the 16-bit length used in the
        // default case can't hold them: 1048576 would be cut to 0.
        case TypeId::Blob:
        case TypeId::Clob:
        case TypeId::DbClob: *length = t.length; break;
        case TypeId::BigInt: *length = 8; break;
        default: *length = static_cast<uint16_t>(d.sqllen); break;
    }
}

}  // namespace

// Works from left to right: name, parameter list, options, body. The first error ends it, with def
// then only partly filled, so def is usable only after a result of 0.
int parseCreateProcedure(const std::string& text, const std::string& default_schema, ProcDef* def,
                         SQLCA* ca) {
    *def = ProcDef();
    def->text = text;
    if (!scanned(text, &def->tokens, ca)) return ca->sqlcode;
    // The parser refers to the tokens inside def, so def->tokens must not be replaced while p is
    // in use.
    DefinitionParser p(def->tokens, ca);
    p.trimEnd();
    if (!p.word(0, "CREATE") || !p.word(1, "PROCEDURE")) return p.syntax();
    p.i_ += 2;
    if (p.qualifiedName(default_schema, &def->schema, &def->name) != 0) return ca->sqlcode;
    // The list may be left out, and an empty pair of parentheses ends the loop at once.
    if (p.op(0, "(")) {
        ++p.i_;
        while (!p.op(0, ")")) {
            ProcParam param;
            // The mode word is optional; without one the parameter keeps the default mode of
            // ProcParam.
            if (p.word(0, "IN") || p.word(0, "OUT") || p.word(0, "INOUT")) {
                param.mode = p.word(0, "OUT")     ? PARAM_OUT
                             : p.word(0, "INOUT") ? PARAM_INOUT
                                                  : PARAM_IN;
                ++p.i_;
            }
            // This also ends the loop when the closing parenthesis is absent: at the end of the
            // statement no name can be read, which is a syntax error.
            if (p.namePart(&param.name) != 0) return ca->sqlcode;
            for (const ProcParam& other : def->params) {
                if (other.name == param.name) {
                    sqlcaSet(ca, -590, "42734", {param.name, def->name});
                    return ca->sqlcode;
                }
            }
            // Tells two failures apart: with bad set the error is -604, otherwise the type name
            // counts as unknown and gives -204. The parser's own index is passed in, so the cursor
            // stands behind the type after a success.
            bool bad = false;
            if (!parseSqlType(def->tokens, p.i_, param.type, &bad)) {
                if (bad) sqlcaSet(ca, -604, "42611", {p.here()});
                else sqlcaSet(ca, -204, "42704", {p.here()});
                return ca->sqlcode;
            }
            def->params.push_back(param);
            if (p.op(0, ",")) {
                ++p.i_;
                continue;
            }
            if (!p.op(0, ")")) return p.syntax();
        }
        ++p.i_;
    }
    // options, in any order, up to the body
    while (!p.atEnd() && !p.word(0, "BEGIN")) {
        // Of all the options only the number of result sets is kept in def; the others are
        // recognized and stepped over. If it is given twice, the last number holds.
        if ((p.word(0, "DYNAMIC") && p.word(1, "RESULT") && p.word(2, "SETS")) ||
            (p.word(0, "RESULT") && p.word(1, "SETS"))) {
            p.i_ += p.word(0, "DYNAMIC") ? 3 : 2;
            // The digit test refuses forms such as 2.5, and the limit of five digits keeps
            // std::stoi from overflowing. Only then is the number compared: 99999 passes the
            // length test and fails against 32767. std::stoi throws on text it can't convert, so
            // these tests have to stay in front of it.
            if (p.atEnd() || def->tokens[p.i_].kind != TokKind::Number ||
                def->tokens[p.i_].text.find_first_not_of("0123456789") != std::string::npos ||
                def->tokens[p.i_].text.size() > 5 ||
                std::stoi(def->tokens[p.i_].text) > kMaxResultSets)
                return p.syntax();
            def->result_sets = std::stoi(def->tokens[p.i_].text);
            ++p.i_;
        } else if (p.word(0, "LANGUAGE")) {
            if (!p.word(1, "SQL")) {
                // Steps onto the word after LANGUAGE so that the error names that word: LANGUAGE C
                // reports C.
                ++p.i_;
                return p.syntax();
            }
            p.i_ += 2;
        } else if (p.word(0, "SPECIFIC")) {
            ++p.i_;
            std::string specific;
            // The name must be well formed, but it is not stored.
            if (p.namePart(&specific) != 0) return ca->sqlcode;
        } else if ((p.word(0, "MODIFIES") || p.word(0, "READS")) && p.word(1, "SQL") &&
                   p.word(2, "DATA")) {
            p.i_ += 3;
        } else if (p.word(0, "CONTAINS") && p.word(1, "SQL")) {
            p.i_ += 2;
        } else if (p.word(0, "NOT") && p.word(1, "DETERMINISTIC")) {
            p.i_ += 2;
        } else if (p.word(0, "DETERMINISTIC")) {
            ++p.i_;
        } else if (p.word(0, "CALLED") && p.word(1, "ON") && p.word(2, "NULL") &&
                   p.word(3, "INPUT")) {
            p.i_ += 4;
        } else {
            return p.syntax();
        }
    }
    if (p.atEnd()) return p.syntax();
    // The index of the BEGIN token within def->tokens, so it has a meaning only together with that
    // list.
    def->body = p.i_;
    std::vector<BodyStmt> body;
    // The body is parsed here for its result code alone, so that a faulty one is refused when the
    // procedure is defined. The statement list is dropped on return; what def keeps is the text,
    // the tokens and the start of the body.
    return parseProcedureBody(def->tokens, def->body, def->params, &body, ca);
}

int parseDropProcedure(const std::string& text, const std::string& default_schema,
                       std::string* schema, std::string* name, SQLCA* ca) {
    std::vector<Token> tokens;
    if (!scanned(text, &tokens, ca)) return ca->sqlcode;
    DefinitionParser p(tokens, ca);
    p.trimEnd();
    if (!p.word(0, "DROP") || !p.word(1, "PROCEDURE")) return p.syntax();
    p.i_ += 2;
    if (p.qualifiedName(default_schema, schema, name) != 0) return ca->sqlcode;
    // RESTRICT is optional and changes nothing in the result; any other token after the name is a
    // syntax error.
    if (p.word(0, "RESTRICT")) ++p.i_;
    if (!p.atEnd()) return p.syntax();
    return 0;
}

// Reads a name from plain characters, not from tokens, as one part or as two parts joined by a
// period or an exclamation mark. On false, out may already hold a name and must be ignored.
bool parseProcName(const std::string& text, ProcName* out) {
    *out = ProcName();
    // one part: delimited (quotes doubled inside) or a run without blanks
    // and separators
    auto part = [&](size_t& i, std::string* value, bool* delimited) {
        *delimited = false;
        value->clear();
        if (i < text.size() && text[i] == '"') {
            *delimited = true;
            for (++i; i < text.size(); ++i) {
                // Two quotes in a row stand for one quote in the name, so "a""b" yields a"b. A
                // single quote closes the part and leaves i just behind it.
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        *value += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    return !value->empty() && value->size() <= kMaxNameLength;
                }
                *value += text[i];
            }
            // The text ended before the closing quote.
            return false;
        }
        // Stops at a blank without skipping it, so "A B" ends the first part at the blank and is
        // then refused for lack of a separator.
        while (i < text.size() && text[i] != '.' && text[i] != '!' && text[i] != '"' &&
               text[i] != ' ' && text[i] != '\t')
            *value += text[i++];
        return !value->empty() && value->size() <= kMaxNameLength;
    };
    size_t i = 0;
    std::string first;
    bool first_delimited = false;
    if (!part(i, &first, &first_delimited)) return false;
    // With a single part the schema stays empty. The name keeps its case, and the delimited flag
    // tells the caller whether it was quoted.
    if (i == text.size()) {
        out->name = first;
        out->delimited = first_delimited;
        return true;
    }
    if (text[i] != '.' && text[i] != '!') return false;
    ++i;
    // The second part has to reach the end of the text, so a third part, as in a.b.c, is refused.
    if (!part(i, &out->name, &out->delimited) || i != text.size()) return false;
    out->schema = first;
    // Only the schema is folded: sales.Proc1 gives schema SALES but name Proc1. The letters a to z
    // are changed and other bytes are left as they are.
    if (!first_delimited) {
        // an ordinary schema name is an identifier: upper case
        for (char& c : out->schema)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return true;
}

// Writes name, type and mode in that order, for example "DOC CLOB(1M) OUT, PIC BLOB(2K) IN". No
// parameters give an empty string.
std::string parameterListText(const std::vector<ProcParam>& params) {
    std::string out;
    for (const ProcParam& p : params) {
        if (!out.empty()) out += ", ";
        out += p.name + " " + parameterType(p.type) + " " + modeName(p.mode);
    }
    return out;
}

int ensureProcedureCatalog(sqlite3* db) { return ensureCatalog(db); }

// An existing procedure is never overwritten: existed becomes true, the result is SQLITE_OK and no
// row is written. A caller has to test existed before it takes SQLITE_OK for a stored definition.
int storeProcedure(sqlite3* db, const ProcDef& def, bool* existed) {
    *existed = false;
    int rc = ensureCatalog(db);
    if (rc != SQLITE_OK) return rc;
    {
        // The inner block finalizes the probe before the inserts begin.
        Statement probe(db,
                        "SELECT 1 FROM SYSVYR_PROCEDURES WHERE PROCSCHEMA = ? AND PROCNAME = ?");
        if (probe.rc() != SQLITE_OK) return probe.rc();
        probe.text(1, def.schema);
        probe.text(2, def.name);
        rc = probe.step();
        if (rc == SQLITE_ROW) {
            *existed = true;
            return SQLITE_OK;
        }
        if (rc != SQLITE_DONE) return rc;
    }
    char now[32];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Local time to the second; the six digits of the fraction are fixed zeros.
    std::strftime(now, sizeof now, "%Y-%m-%d-%H.%M.%S.000000", &tm);
    // PACKAGE starts out empty because its name is derived from the row's id, which exists only
    // after this insert.
    Statement insert(db,
                     "INSERT INTO SYSVYR_PROCEDURES (PROCSCHEMA, PROCNAME, PACKAGE, TOKEN, "
                     "LANGUAGE, PARM_COUNT, RESULT_SETS, PARM_LIST, REMARKS, CREATE_TIME, TEXT) "
                     "VALUES (?, ?, '', ?, 'SQL', ?, ?, ?, NULL, ?, ?)");
    if (insert.rc() != SQLITE_OK) return insert.rc();
    insert.text(1, def.schema);
    insert.text(2, def.name);
    insert.text(3, newToken());
    insert.integer(4, static_cast<int64_t>(def.params.size()));
    insert.integer(5, def.result_sets);
    insert.text(6, parameterListText(def.params));
    insert.text(7, now);
    insert.text(8, def.text);
    rc = insert.step();
    if (rc != SQLITE_DONE) return rc;
    // the package that holds the procedure's cursors is named by its id
    int64_t id = sqlite3_last_insert_rowid(db);
    char package[16];
    // Id 42 gives P0000042. The remainder keeps the number to seven digits, so the name is always
    // 8 characters: 12345678 gives P2345678. The id was read right after the insert because the
    // parameter rows below change the connection's last rowid.
    std::snprintf(package, sizeof package, "P%07lld", static_cast<long long>(id % 10000000));
    Statement named(db, "UPDATE SYSVYR_PROCEDURES SET PACKAGE = ? WHERE PROCID = ?");
    if (named.rc() != SQLITE_OK) return named.rc();
    named.text(1, package);
    named.integer(2, id);
    rc = named.step();
    if (rc != SQLITE_DONE) return rc;
    for (size_t k = 0; k < def.params.size(); ++k) {
        const ProcParam& p = def.params[k];
        // Each parameter gets a statement of its own, so no bindings carry over from the one
        // before. NULLS is 'Y' for all of them, in line with assignValue, which accepts NULL for
        // every type.
        Statement parm(db,
                       "INSERT INTO SYSVYR_PROCPARMS (PROCSCHEMA, PROCNAME, ORDINAL, PARMNAME, "
                       "PARM_MODE, TYPENAME, LENGTH, SCALE, CODEPAGE, NULLS) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Y')");
        if (parm.rc() != SQLITE_OK) return parm.rc();
        std::string base;
        int64_t length = 0, scale = 0;
        parameterShape(p.type, &base, &length, &scale);
        // Dates and times count as text here because their values are held as strings. Types
        // outside this group, and bit data, are stored with code page 0.
        const bool text = p.type.isCharacter() || p.type.isGraphic() || p.type.id == TypeId::Date ||
                          p.type.id == TypeId::Time || p.type.id == TypeId::Timestamp;
        parm.text(1, def.schema);
        parm.text(2, def.name);
        // Ordinals start at 1.
        parm.integer(3, static_cast<int64_t>(k + 1));
        parm.text(4, p.name);
        parm.text(5, modeName(p.mode));
        parm.text(6, base);
        parm.integer(7, length);
        parm.integer(8, scale);
        parm.integer(9, text && !p.type.bit_data ? describeType(p.type, 1208).code_page : 0);
        rc = parm.step();
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

int dropProcedure(sqlite3* db, const std::string& schema, const std::string& name, bool* found) {
    *found = false;
    // Without a catalog there is nothing to drop: found stays false and the result is SQLITE_OK.
    if (!catalogExists(db)) return SQLITE_OK;
    Statement drop(db, "DELETE FROM SYSVYR_PROCEDURES WHERE PROCSCHEMA = ? AND PROCNAME = ?");
    if (drop.rc() != SQLITE_OK) return drop.rc();
    drop.text(1, schema);
    drop.text(2, name);
    int rc = drop.step();
    if (rc != SQLITE_DONE) return rc;
    *found = sqlite3_changes(db) > 0;
    // The count of changes was read before this statement because sqlite3_changes reports on the
    // latest one only; afterwards it would count parameter rows, and a procedure without
    // parameters would seem not to exist.
    Statement parms(db, "DELETE FROM SYSVYR_PROCPARMS WHERE PROCSCHEMA = ? AND PROCNAME = ?");
    if (parms.rc() != SQLITE_OK) return parms.rc();
    parms.text(1, schema);
    parms.text(2, name);
    rc = parms.step();
    // A finished step returns SQLITE_DONE, which is turned into the SQLITE_OK that callers test
    // for.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A procedure that doesn't exist is no error: the result is SQLITE_OK with found false, and out is
// left untouched.
int findProcedure(sqlite3* db, const std::string& schema, const std::string& name,
                  StoredProcedure* out, bool* found) {
    *found = false;
    if (!catalogExists(db)) return SQLITE_OK;
    Statement find(db,
                   "SELECT PROCID, PACKAGE, TOKEN, TEXT FROM SYSVYR_PROCEDURES "
                   "WHERE PROCSCHEMA = ? AND PROCNAME = ?");
    if (find.rc() != SQLITE_OK) return find.rc();
    find.text(1, schema);
    find.text(2, name);
    int rc = find.step();
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc != SQLITE_ROW) return rc;
    // The column numbers follow the order of the SELECT list and must change with it. TEXT is the
    // complete statement as it was stored, not only the body.
    out->id = sqlite3_column_int64(find.get(), 0);
    out->schema = schema;
    out->name = name;
    out->package = find.column(1);
    out->token = find.column(2);
    out->text = find.column(3);
    *found = true;
    return SQLITE_OK;
}

}  // namespace vyrsrv
