/*
 * Turns the text of one SQL statement into a CatalogStatement record without running the
 * statement. The text is scanned into tokens, then a reader that chooses a routine by the leading
 * keywords fills the record as it consumes them. The first error goes into the SQLCA and raises a
 * flag that the routines test between steps, so later steps do not overwrite its message. A
 * statement that is not recorded can still return 0, with the operation left at its default or set
 * to None, so a caller must look at the operation too. The query of a view is cut from the
 * original text afterwards, not rebuilt from tokens.
 */
#include "srv_catalog_ddl.h"

#include "srv_outcome.h"
#include "srv_scanner.h"

namespace vyrsrv {
namespace {

// The name a token names: upper case for ordinary identifiers, the inner
// text of a delimited one.
std::string identifier(const Token& t) {
    if (t.kind != TokKind::Delimited) return t.upper;
    std::string s;
    // The bounds leave out the outer quotes. A quote inside the name is written twice, so one is
    // kept and the loop steps over its twin: "a""b" gives a"b.
    for (size_t i = 1; i + 1 < t.text.size(); ++i) {
        s += t.text[i];
        if (t.text[i] == '"') ++i;
    }
    return s;
}

// The value of a character literal (quotes undone).
std::string literal(const Token& t) {
    std::string v;
    // Starts at the first quote rather than at index 0, so a prefix before the quote is not taken
    // into the value. Doubled quotes collapse to one: 'it''s' gives it's.
    size_t q = t.text.find('\'');
    for (size_t k = q + 1; k + 1 < t.text.size(); ++k) {
        v += t.text[k];
        if (t.text[k] == '\'') ++k;
    }
    return v;
}

// Recursive-descent reader over one statement. i_ is the current token and normally moves forward;
// columnType alone puts it back after a failed lookup. Routines that return void report errors
// through failed_, so callers must test it before they trust what was filled in.
class Reader {
public:
    Reader(const std::vector<Token>& tokens, const DistinctTypeLookup& distinct, SQLCA* ca)
        : t_(tokens), distinct_(distinct), ca_(ca) {
        // Trailing semicolons are cut off here, so the checks for leftover tokens treat "DROP
        // TABLE T;" and "DROP TABLE T" alike.
        end_ = t_.size();
        while (end_ > 0 && t_[end_ - 1].kind == TokKind::Semicolon) --end_;
    }

    int read(CatalogStatement* st);

private:
    // The tokens and the lookup are held by reference, so both must outlive the reader.
    const std::vector<Token>& t_;
    const DistinctTypeLookup& distinct_;
    SQLCA* ca_;
    size_t i_ = 0;
    size_t end_ = 0;
    // Once set, the SQLCA already holds the error to report. columnType sets it by hand because it
    // writes codes other than the -104 of fail().
    bool failed_ = false;

    // Gives null past the end, so look-ahead such as word(2, ...) needs no bounds check of its
    // own.
    const Token* at(size_t k = 0) const { return i_ + k < end_ ? &t_[i_ + k] : nullptr; }
    bool word(size_t k, const char* w) const {
        const Token* p = at(k);
        return p && isWord(*p, w);
    }
    bool op(size_t k, const char* o) const {
        const Token* p = at(k);
        return p && p->kind == TokKind::Op && p->text == o;
    }
    bool isName(size_t k = 0) const {
        const Token* p = at(k);
        return p && (p->kind == TokKind::Ident || p->kind == TokKind::Delimited);
    }
    bool take(const char* w) {
        // Nothing is consumed on a mismatch, which lets callers try one keyword after another with
        // chains of take().
        if (!word(0, w)) return false;
        ++i_;
        return true;
    }
    bool takeOp(const char* o) {
        if (!op(0, o)) return false;
        ++i_;
        return true;
    }
    int fail() {
        // Only the first failure writes the SQLCA. The message names the current token, so a
        // caller should fail before it steps past the offending one. The result is the sqlcode
        // already held, which lets routines end with "return fail()".
        if (!failed_) {
            failed_ = true;
            sqlcaSet(ca_, -104, "42601", {at() ? at()->text : "END OF STATEMENT", ""});
        }
        return ca_->sqlcode;
    }
    bool expect(const char* w) {
        if (take(w)) return true;
        fail();
        return false;
    }
    bool expectOp(const char* o) {
        if (takeOp(o)) return true;
        fail();
        return false;
    }
    std::string simpleName() {
        // Accepts an ordinary or a delimited identifier by token kind alone, with no check against
        // reserved words. On failure it returns an empty string and consumes nothing.
        if (!isName()) {
            fail();
            return std::string();
        }
        return identifier(t_[i_++]);
    }
    // [location.][schema.]name
    CatalogName name() {
        std::vector<std::string> parts;
        parts.push_back(simpleName());
        // A dot is consumed only when a name follows it and fewer than three parts are held.
        // Otherwise it stays the current token for the caller to judge.
        while (!failed_ && op(0, ".") && isName(1) && parts.size() < 3) {
            ++i_;
            parts.push_back(simpleName());
        }
        CatalogName n;
        // Parts are assigned from the right, since the leading ones are optional: A.B.C gives
        // location A, schema B and name C, while B.C leaves the location empty.
        n.name = parts.back();
        if (parts.size() >= 2) n.schema = parts[parts.size() - 2];
        if (parts.size() == 3) n.location = parts[0];
        return n;
    }
    // ( a, b, ... )
    std::vector<std::string> nameList() {
        std::vector<std::string> names;
        if (!expectOp("(")) return names;
        // Reads at least one name, so an empty "()" is a syntax error.
        do names.push_back(simpleName());
        while (!failed_ && takeOp(","));
        expectOp(")");
        return names;
    }
    // Skips a parenthesised group whose "(" is the current token.
    void skipGroup() {
        int depth = 0;
        // The body runs before the test because depth is still 0 on entry. It stops just past the
        // matching ")", or at the end of the statement if the group is not closed.
        do {
            if (op(0, "(")) ++depth;
            else if (op(0, ")")) --depth;
            ++i_;
        } while (at() && depth > 0);
    }
    // Skips to the next "," or ")" at this level.
    void skipElement() {
        // Nested groups are jumped whole, so the comma in CHECK (A IN (1, 2)) does not end the
        // element. The closing "," or ")" is left for the caller.
        while (at() && !op(0, ",") && !op(0, ")")) {
            if (op(0, "(")) skipGroup();
            else ++i_;
        }
    }

    bool columnType(CatalogColumn& c);
    void columnDefault(CatalogColumn& c);
    void references(CatalogKey& k);
    void tableElement(CatalogStatement* st);
    int createTable(CatalogStatement* st);
    int createView(CatalogStatement* st);
    int createIndex(CatalogStatement* st);
    int grantOrRevoke(CatalogStatement* st, bool grant);
    int comment(CatalogStatement* st);
    int runstats(CatalogStatement* st);
};

// Tries the built-in types first, then the distinct types through the lookup. For a distinct type,
// c.type receives the source type from the lookup, while the type names keep what was written, so
// the schema stays empty if the name was unqualified.
bool Reader::columnType(CatalogColumn& c) {
    bool bad = false;
    if (parseSqlType(t_, i_, c.type, &bad)) return true;
    // bad separates a type that is recognized but wrongly specified (-604) from a word that is not
    // a built-in type, which may still name a distinct type.
    if (bad) {
        sqlcaSet(ca_, -604, "42611", {at() ? at()->text : c.name});
        failed_ = true;
        return false;
    }
    if (isName()) {
        size_t save = i_;
        CatalogName n = name();
        if (!failed_ && distinct_ && distinct_(n.schema, n.name, &c.type)) {
            c.type_schema = n.schema;
            c.type_name = n.name;
            return true;
        }
        failed_ = false;
        // Going back to the start of the name makes the -204 message show the first token of the
        // type rather than whatever follows it.
        i_ = save;
    }
    sqlcaSet(ca_, -204, "42704", {at() ? at()->text : c.name});
    failed_ = true;
    return false;
}

// Must run after the column's type is known, because a bare DEFAULT takes its value from the type.
// The kind recorded is U for a constant, N for NULL, S for a register naming a user or schema, and
// Y for the type's own default or another register.
void Reader::columnDefault(CatalogColumn& c) {
    // DEFAULT [value]: a constant, a register, NULL, or nothing (the type's)
    auto typeDefault = [&]() {
        c.default_kind = 'Y';
        switch (c.type.id) {
            case TypeId::Date: c.default_text = "CURRENT DATE"; break;
            case TypeId::Time: c.default_text = "CURRENT TIME"; break;
            case TypeId::Timestamp: c.default_text = "CURRENT TIMESTAMP"; break;
            default: c.default_text = c.type.isNumeric() ? "0" : "''"; break;
        }
    };
    const Token* v = at();
    // These tokens begin the next option or end the element, so DEFAULT stood without a value.
    // They are not consumed: in "A INTEGER DEFAULT NOT NULL" the default becomes 0 and the caller
    // then reads NOT NULL.
    if (!v || op(0, ",") || op(0, ")") || word(0, "NOT") || word(0, "CONSTRAINT") ||
        word(0, "PRIMARY") || word(0, "UNIQUE") || word(0, "REFERENCES") || word(0, "CHECK")) {
        typeDefault();
        return;
    }
    if (v->kind == TokKind::String) {
        c.default_kind = 'U';
        // The token text is kept with its quotes, so the stored default is still a literal in SQL
        // form.
        c.default_text = v->text;
        ++i_;
        return;
    }
    if (v->kind == TokKind::Number || op(0, "-") || op(0, "+")) {
        std::string text;
        // The sign is a token of its own. A minus is joined to the number and a plus is dropped:
        // "- 5" is stored as -5 and "+ 5" as 5.
        if (op(0, "-") || op(0, "+")) {
            if (op(0, "-")) text = "-";
            ++i_;
        }
        if (!at() || at()->kind != TokKind::Number) {
            fail();
            return;
        }
        text += at()->text;
        ++i_;
        c.default_kind = 'U';
        c.default_text = text;
        return;
    }
    if (take("NULL")) {
        c.default_kind = 'N';
        c.default_text = "NULL";
        return;
    }
    if (word(0, "CURRENT") && at(1) && at(1)->kind == TokKind::Ident) {
        std::string reg = at(1)->upper;
        i_ += 2;
        if (reg == "SQLID" || reg == "SCHEMA" || reg == "USER") {
            c.default_kind = 'S';
            c.default_text = "CURRENT " + reg;
        } else {
            c.default_kind = 'Y';
            c.default_text = "CURRENT " + reg;
        }
        return;
    }
    if (word(0, "CURRENT_DATE") || word(0, "CURRENT_TIME") || word(0, "CURRENT_TIMESTAMP")) {
        c.default_kind = 'Y';
        // Drops the eight characters of CURRENT_ so both spellings store the same text:
        // CURRENT_DATE becomes CURRENT DATE.
        c.default_text = "CURRENT " + at()->upper.substr(8);
        ++i_;
        return;
    }
    if (take("USER")) {
        c.default_kind = 'S';
        c.default_text = "USER";
        return;
    }
    if (op(0, "(")) {
        size_t from = i_;
        skipGroup();
        std::string text;
        for (size_t k = from; k < i_; ++k) text += t_[k].text;
        c.default_kind = 'U';
        c.default_text = text;
        return;
    }
    // The token was not recognized as a value, so the type's default is used and the token stays
    // for the option loop of the caller.
    typeDefault();
}

void Reader::references(CatalogKey& k) {
    // REFERENCES parent [(cols)] [ON DELETE rule] [ON UPDATE rule]
    k.type = 'F';
    // Without a column list parent_columns stays empty. The referencing columns are not read here;
    // both callers fill k.columns beforehand.
    k.parent = name();
    if (op(0, "(")) k.parent_columns = nameList();
    while (!failed_ && word(0, "ON") && (word(1, "DELETE") || word(1, "UPDATE"))) {
        bool del = word(1, "DELETE");
        i_ += 2;
        char rule = 0;
        if (take("CASCADE")) rule = 'C';
        else if (take("RESTRICT")) rule = 'R';
        else if (word(0, "NO") && word(1, "ACTION")) {
            i_ += 2;
            rule = 'A';
        } else if (word(0, "SET") && word(1, "NULL")) {
            i_ += 2;
            rule = 'N';
        } else {
            fail();
            return;
        }
        // A delete may carry any of the four rules, an update only NO ACTION (A) or RESTRICT (R);
        // ON UPDATE CASCADE is an error. If a clause is repeated, the last one wins.
        if (del) k.delete_rule = rule;
        else if (rule == 'A' || rule == 'R') k.update_rule = rule;
        else {
            fail();
            return;
        }
    }
}

// Reads one element of a table definition, either a table-level constraint or a column with its
// options, and stops at the "," or ")" that ends it. ALTER TABLE ADD uses it too, where the end of
// the statement ends the element.
void Reader::tableElement(CatalogStatement* st) {
    std::string constraint;
    if (take("CONSTRAINT")) constraint = simpleName();
    if (failed_) return;
    if (word(0, "PRIMARY") || word(0, "UNIQUE") || word(0, "FOREIGN") || word(0, "CHECK")) {
        CatalogKey k;
        k.name = constraint;
        if (take("PRIMARY")) {
            if (!expect("KEY")) return;
            k.type = 'P';
            k.columns = nameList();
        } else if (take("UNIQUE")) {
            k.type = 'U';
            k.columns = nameList();
        } else if (take("FOREIGN")) {
            if (!expect("KEY")) return;
            k.columns = nameList();
            if (!expect("REFERENCES")) return;
            references(k);
        } else {
            ++i_;
            k.type = 'K';
            skipElement();
        }
        st->keys.push_back(std::move(k));
        return;
    }
    // A name given by CONSTRAINT must be followed by a key or check. A column definition after it
    // is refused.
    if (!constraint.empty()) {
        fail();
        return;
    }
    CatalogColumn c;
    c.name = simpleName();
    if (failed_ || !columnType(c)) return;
    // Options may come in any order. Keys written on the column go into the same list as
    // table-level keys, with this column as their single member, so later code need not tell the
    // two forms apart.
    while (!failed_ && at() && !op(0, ",") && !op(0, ")")) {
        std::string named;
        if (take("CONSTRAINT")) named = simpleName();
        if (word(0, "NOT") && word(1, "NULL")) {
            i_ += 2;
            // An explicit NULL is consumed and changes nothing, since a column accepts nulls
            // unless told otherwise.
            c.not_null = true;
        } else if (take("NULL")) {
        } else if (word(0, "WITH") && word(1, "DEFAULT")) {
            i_ += 2;
            columnDefault(c);
        } else if (take("DEFAULT")) {
            columnDefault(c);
        } else if (word(0, "PRIMARY") && word(1, "KEY")) {
            i_ += 2;
            CatalogKey k;
            k.name = named;
            k.type = 'P';
            k.columns = {c.name};
            st->keys.push_back(std::move(k));
        } else if (take("UNIQUE")) {
            CatalogKey k;
            k.name = named;
            k.type = 'U';
            k.columns = {c.name};
            st->keys.push_back(std::move(k));
        } else if (take("REFERENCES")) {
            CatalogKey k;
            k.name = named;
            k.columns = {c.name};
            references(k);
            st->keys.push_back(std::move(k));
        } else if (take("CHECK")) {
            CatalogKey k;
            k.name = named;
            // Only the presence and name of the check are recorded; its condition is skipped.
            k.type = 'K';
            if (op(0, "(")) skipGroup();
            st->keys.push_back(std::move(k));
        } else if (op(0, "(")) {
            skipGroup();
        } else {
            ++i_;  // GENERATED, CCSID and other options the catalog does not keep
        }
    }
    // a column declared NOT NULL WITH DEFAULT, or of a primary key, holds no null
    st->columns.push_back(std::move(c));
}

int Reader::createTable(CatalogStatement* st) {
    st->op = CatalogStatement::Op::CreateTable;
    st->name = name();
    if (failed_ || !expectOp("(")) return ca_->sqlcode;
    while (!failed_ && at()) {
        tableElement(st);
        if (failed_) break;
        if (takeOp(",")) continue;
        expectOp(")");
        break;
    }
    if (failed_) return ca_->sqlcode;
    // IN [DATABASE] db[.space] and other options
    while (at()) {
        // The keyword form is tested first. In the other form only a qualified name gives a
        // database: IN DB1.TS1 records DB1, while IN TS1 records nothing.
        if (word(0, "IN") && word(1, "DATABASE") && isName(2)) {
            i_ += 2;
            st->database = simpleName();
        } else if (word(0, "IN") && isName(1) && op(2, ".")) {
            ++i_;
            st->database = simpleName();
        } else ++i_;
    }
    // Counted after the whole column list is read, because a primary key may come from a column
    // option or from a table constraint. Two of them, in whatever form, give -624.
    int primary = 0;
    for (const CatalogKey& k : st->keys) primary += k.type == 'P';
    if (primary > 1) {
        sqlcaSet(ca_, -624, "42889", {st->name.name, "PRIMARY KEY"});
        return ca_->sqlcode;
    }
    // Primary key columns hold no nulls even when NOT NULL was not written. This waits until here
    // because PRIMARY KEY (ID) may stand before the definition of ID.
    for (const CatalogKey& k : st->keys) {
        if (k.type != 'P') continue;
        for (CatalogColumn& c : st->columns)
            for (const std::string& n : k.columns)
                if (c.name == n) c.not_null = true;
    }
    return 0;
}

int Reader::createView(CatalogStatement* st) {
    // the query after AS is taken from the text (parseCatalogStatement)
    st->op = CatalogStatement::Op::CreateView;
    st->name = name();
    if (failed_) return ca_->sqlcode;
    if (op(0, "(")) st->view_columns = nameList();
    // Stops after AS and leaves the rest of the tokens unread, so success here says nothing about
    // the query.
    if (!expect("AS")) return ca_->sqlcode;
    return 0;
}

int Reader::createIndex(CatalogStatement* st) {
    st->op = CatalogStatement::Op::CreateIndex;
    st->name = name();
    if (failed_ || !expect("ON")) return ca_->sqlcode;
    st->table = name();
    if (failed_ || !expectOp("(")) return ca_->sqlcode;
    do {
        CatalogKeyColumn k;
        k.name = simpleName();
        // Ascending is the default, so ASC is consumed without being recorded.
        if (take("DESC")) k.descending = true;
        else take("ASC");
        st->key_columns.push_back(k);
    } while (!failed_ && takeOp(","));
    if (failed_ || !expectOp(")")) return ca_->sqlcode;
    // Of the index options only CLUSTER is kept; other tokens are passed over without an error.
    while (at()) {
        if (take("CLUSTER")) st->cluster = true;
        else ++i_;
    }
    return 0;
}

// Reads the privileges, the object and then the grantees. Grants on things other than tables end
// early with the operation None and result 0; privileges read so far may remain in the record, so
// the operation decides whether they count.
int Reader::grantOrRevoke(CatalogStatement* st, bool grant) {
    st->op = grant ? CatalogStatement::Op::Grant : CatalogStatement::Op::Revoke;
    // privileges
    if (take("ALL")) {
        take("PRIVILEGES");
        // Depends on the order of the enum: ALL expands to the values from PRIV_ALTER up to
        // PRIV_COUNT, and a value placed before PRIV_ALTER is left out.
        for (int p = PRIV_ALTER; p < PRIV_COUNT; ++p)
            st->privileges.push_back({static_cast<CatalogPrivilege>(p), {}});
    } else {
        do {
            static const struct {
                const char* word;
                CatalogPrivilege privilege;
            } kWords[] = {{"CONTROL", PRIV_CONTROL}, {"ALTER", PRIV_ALTER},
                          {"DELETE", PRIV_DELETE},   {"INDEX", PRIV_INDEX},
                          {"INSERT", PRIV_INSERT},   {"SELECT", PRIV_SELECT},
                          {"UPDATE", PRIV_UPDATE},   {"REFERENCES", PRIV_REFERENCES}};
            bool known = false;
            for (const auto& w : kWords) {
                if (!take(w.word)) continue;
                CatalogGrant g{w.privilege, {}};
                // Only UPDATE and REFERENCES take a column list. For the others a "(" is left in
                // place and fails the later test for ON.
                if ((w.privilege == PRIV_UPDATE || w.privilege == PRIV_REFERENCES) && op(0, "("))
                    g.columns = nameList();
                st->privileges.push_back(std::move(g));
                known = true;
                break;
            }
            if (!known) {
                // privileges of other objects (databases, packages, procedures):
                // not kept in the catalog
                st->op = CatalogStatement::Op::None;
                return 0;
            }
        } while (!failed_ && takeOp(","));
    }
    if (failed_ || !expect("ON")) return ca_->sqlcode;
    if (word(0, "DATABASE") || word(0, "PACKAGE") || word(0, "PROCEDURE") || word(0, "SCHEMA") ||
        word(0, "INDEX") || word(0, "TABLESPACE") || word(0, "PLAN") || word(0, "FUNCTION")) {
        st->op = CatalogStatement::Op::None;
        return 0;
    }
    take("TABLE");
    st->name = name();
    if (failed_ || !expect(grant ? "TO" : "FROM")) return ca_->sqlcode;
    do {
        CatalogGrantee g;
        // Without GROUP the type keeps its default. The word USER is optional and is not recorded.
        if (take("GROUP")) g.type = 'G';
        else take("USER");
        g.name = simpleName();
        st->grantees.push_back(g);
    } while (!failed_ && takeOp(","));
    if (failed_) return ca_->sqlcode;
    if (grant && word(0, "WITH") && word(1, "GRANT") && word(2, "OPTION")) {
        i_ += 3;
        st->with_grant_option = true;
    }
    if (!grant && word(0, "BY") && word(1, "ALL")) i_ += 2;
    // Nothing may follow here: leftover tokens are an error, unlike in CREATE TABLE or CREATE
    // INDEX, where unknown options are skipped.
    if (at()) return fail();
    return 0;
}

// Fills comments with pairs of column name and text. An empty column name means that the text
// belongs to the object itself. Tables, views and aliases share the kind T, and so do comments on
// columns.
int Reader::comment(CatalogStatement* st) {
    st->op = CatalogStatement::Op::Comment;
    if (take("TABLE") || take("ALIAS") || take("VIEW")) {
        st->comment_on = 'T';
    } else if (take("INDEX")) {
        st->comment_on = 'I';
    } else if (take("DISTINCT") || word(0, "TYPE")) {
        take("TYPE");
        st->comment_on = 'D';
    } else if (take("PROCEDURE")) {
        st->comment_on = 'P';
    } else if (take("CONSTRAINT")) {
        st->comment_on = 'K';
    } else if (take("COLUMN")) {
        // [schema.]table.column
        std::vector<std::string> parts;
        // The parts are read one by one because name() would take the column for the object name.
        // S.T.C gives schema S, table T and a comment for column C; a single part is refused, as
        // there is no table.
        parts.push_back(simpleName());
        while (!failed_ && takeOp(".")) parts.push_back(simpleName());
        if (failed_ || parts.size() < 2 || parts.size() > 3) return fail();
        st->comment_on = 'T';
        st->name.name = parts[parts.size() - 2];
        if (parts.size() == 3) st->name.schema = parts[0];
        if (!expect("IS")) return ca_->sqlcode;
        if (!at() || at()->kind != TokKind::String) return fail();
        st->comments.push_back({parts.back(), literal(t_[i_++])});
        return at() ? fail() : 0;
    } else {
        // COMMENT ON table ( column IS 'text', ... )
        st->comment_on = 'T';
        st->name = name();
        if (failed_) return ca_->sqlcode;
        if (!expectOp("(")) return ca_->sqlcode;
        // One statement may carry several texts: COMMENT ON T (A IS 'x', B IS 'y') yields two
        // entries for the same table.
        do {
            std::string column = simpleName();
            if (failed_ || !expect("IS")) return ca_->sqlcode;
            if (!at() || at()->kind != TokKind::String) return fail();
            st->comments.push_back({column, literal(t_[i_++])});
        } while (takeOp(","));
        if (!expectOp(")")) return ca_->sqlcode;
        return at() ? fail() : 0;
    }
    st->name = name();
    if (failed_ || !expect("IS")) return ca_->sqlcode;
    if (!at() || at()->kind != TokKind::String) return fail();
    st->comments.push_back({"", literal(t_[i_++])});
    return at() ? fail() : 0;
}

int Reader::runstats(CatalogStatement* st) {
    // RUNSTATS ON TABLE name [...]
    if (!(word(0, "ON") && word(1, "TABLE"))) {
        st->op = CatalogStatement::Op::None;
        return 0;
    }
    i_ += 2;
    st->op = CatalogStatement::Op::Runstats;
    st->name = name();
    // Options after the table name are neither read nor checked.
    return failed_ ? ca_->sqlcode : 0;
}

// Dispatches on the leading keywords. Statements it does not know return 0 with the operation
// untouched, which is not an error: the catalog has nothing to record for them.
int Reader::read(CatalogStatement* st) {
    if (take("CREATE")) {
        bool unique = take("UNIQUE");
        if (unique && !word(0, "INDEX")) return fail();
        if (take("TABLE")) return createTable(st);
        if (take("VIEW")) return createView(st);
        if (take("INDEX")) {
            st->unique = unique;
            return createIndex(st);
        }
        if (take("ALIAS") || take("SYNONYM")) {
            // take() has already moved on, so the token just behind the current one tells which of
            // the two words matched.
            st->op = isWord(t_[i_ - 1], "ALIAS") ? CatalogStatement::Op::CreateAlias
                                                 : CatalogStatement::Op::CreateSynonym;
            st->name = name();
            if (failed_ || !expect("FOR")) return ca_->sqlcode;
            st->table = name();
            return failed_ ? ca_->sqlcode : (at() ? fail() : 0);
        }
        if (take("DISTINCT")) {
            if (!expect("TYPE")) return ca_->sqlcode;
            st->op = CatalogStatement::Op::CreateDistinctType;
            st->name = name();
            if (failed_ || !expect("AS")) return ca_->sqlcode;
            bool bad = false;
            // The distinct type lookup is not used here, so the source of a distinct type must be
            // a built-in type.
            if (!parseSqlType(t_, i_, st->source, &bad)) {
                if (bad) sqlcaSet(ca_, -604, "42611", {at() ? at()->text : st->name.name});
                else sqlcaSet(ca_, -204, "42704", {at() ? at()->text : st->name.name});
                return ca_->sqlcode;
            }
            if (word(0, "WITH") && word(1, "COMPARISONS")) i_ += 2;
            return at() ? fail() : 0;
        }
        if (take("DATABASE")) {
            st->op = CatalogStatement::Op::CreateDatabase;
            st->name.name = simpleName();
            return failed_ ? ca_->sqlcode : 0;
        }
        return 0;
    }
    if (take("DROP")) {
        using Op = CatalogStatement::Op;
        if (take("TABLE")) st->op = Op::DropTable;
        else if (take("VIEW")) st->op = Op::DropView;
        else if (take("INDEX")) st->op = Op::DropIndex;
        else if (take("ALIAS")) st->op = Op::DropAlias;
        else if (take("SYNONYM")) st->op = Op::DropSynonym;
        else if (take("DATABASE")) st->op = Op::DropDatabase;
        else if (take("DISTINCT") || word(0, "TYPE")) {
            take("TYPE");
            st->op = Op::DropDistinctType;
        } else return 0;
        st->name = name();
        // Words after the name are not examined.
        return failed_ ? ca_->sqlcode : 0;
    }
    if (take("ALTER")) {
        if (!take("TABLE")) return 0;
        st->name = name();
        if (failed_) return ca_->sqlcode;
        // Other forms of ALTER TABLE leave the operation at its default, although the table name
        // is already filled in.
        if (!take("ADD")) return 0;
        // Added constraints are turned away before tableElement is called; it would accept them
        // and file a key under an AddColumn operation.
        if (word(0, "CONSTRAINT") || word(0, "PRIMARY") || word(0, "UNIQUE") ||
            word(0, "FOREIGN") || word(0, "CHECK"))
            return 0;
        take("COLUMN");
        st->op = CatalogStatement::Op::AddColumn;
        tableElement(st);
        return failed_ ? ca_->sqlcode : 0;
    }
    if (take("GRANT")) return grantOrRevoke(st, true);
    if (take("REVOKE")) return grantOrRevoke(st, false);
    if (take("COMMENT")) {
        if (!expect("ON")) return ca_->sqlcode;
        return comment(st);
    }
    if (take("RUNSTATS")) return runstats(st);
    return 0;
}

}  // namespace

int parseCatalogStatement(const std::string& text, const DistinctTypeLookup& distinct,
                          CatalogStatement* out, SQLCA* ca) {
    *out = CatalogStatement();
    // The reader keeps a reference to these tokens and the view code below uses them again, so the
    // scan result has to live until the end of the function.
    ScanResult sc = scanSql(text);
    if (!sc.ok) {
        sqlcaSet(ca, -104, "42601", {sc.error_token, ""});
        return ca->sqlcode;
    }
    Reader reader(sc.tokens, distinct, ca);
    int rc = reader.read(out);
    if (rc != 0) return rc;
    if (out->op == CatalogStatement::Op::CreateView) {
        // the query is the text after AS, up to WITH ... CHECK OPTION
        size_t as = 0;
        int depth = 0;
        size_t last = sc.tokens.size();
        while (last > 0 && sc.tokens[last - 1].kind == TokKind::Semicolon) --last;
        // The first AS outside parentheses introduces the query. Later ones, such as those of
        // column aliases, are not reached because the loop stops there.
        for (size_t k = 0; k < last; ++k) {
            const Token& t = sc.tokens[k];
            if (t.kind == TokKind::Op && t.text == "(") ++depth;
            else if (t.kind == TokKind::Op && t.text == ")") --depth;
            else if (depth == 0 && isWord(t, "AS")) {
                as = k + 1;
                break;
            }
        }
        size_t to = last;
        // The loop does not stop at a match, so the last such WITH marks the end of the query. A
        // WITH followed by another word is left as part of the query.
        for (size_t k = as; k + 1 < last; ++k)
            if (isWord(sc.tokens[k], "WITH") &&
                (isWord(sc.tokens[k + 1], "CHECK") || isWord(sc.tokens[k + 1], "CASCADED") ||
                 isWord(sc.tokens[k + 1], "LOCAL")))
                to = k;
        // Catches a view with no query text, as in "CREATE VIEW V AS", where the start index
        // equals the end.
        if (as == 0 || as >= to) {
            sqlcaSet(ca, -104, "42601", {"AS", ""});
            return ca->sqlcode;
        }
        const Token& first = sc.tokens[as];
        const Token& end = sc.tokens[to - 1];
        // Cutting from the source keeps the spacing and spelling of the query. In "CREATE VIEW V
        // AS SELECT A FROM T" the first token is at offset 17 and the last, one character long, at
        // 31, so the length is 31 + 1 - 17 = 15. This needs token texts as long as their source,
        // quotes included.
        out->view_query = text.substr(first.offset, end.offset + end.text.size() - first.offset);
    }
    return 0;
}

}  // namespace vyrsrv
