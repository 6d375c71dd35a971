/*
 * Turns one SQL statement into text that SQLite can run, or into a statement kind with its parts.
 * translateSql scans the text, hands procedure definitions back whole, refuses a second statement
 * and runs one Translator over the tokens. run picks the kind by the first word; sequence then
 * walks clauses and operands, and compare, additive, multiplicative, unary and primary rewrite
 * each expression from the inside out, noting type hints, parameter markers and tables on the way.
 * These methods share the cursor i_, the limit end_ and the Translation, where the first failure
 * stays and ends the loops.
 */
#include "srv_translate.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "srv_lob_functions.h"

namespace vyrsrv {
namespace {

// Words that never start an operand in a statement sequence.
const std::set<std::string>& structuralWords() {
    // isOperandStart and the alias tests rely on this list. A clause word missing from it would be
    // read as a column or as an alias: without WHERE here, FROM T WHERE would give T the alias
    // WHERE.
    static const std::set<std::string> words = {
        "SELECT",   "FROM",      "WHERE",      "AND",       "OR",         "NOT",       "IN",
        "IS",       "LIKE",      "BETWEEN",    "AS",        "ON",         "JOIN",      "INNER",
        "LEFT",     "RIGHT",     "FULL",       "OUTER",     "CROSS",      "GROUP",     "BY",
        "ORDER",    "HAVING",    "UNION",      "INTERSECT", "EXCEPT",     "ALL",       "DISTINCT",
        "VALUES",   "SET",       "INTO",       "INSERT",    "UPDATE",     "DELETE",    "CREATE",
        "DROP",     "ALTER",     "TABLE",      "VIEW",      "INDEX",      "UNIQUE",    "PRIMARY",
        "KEY",      "FOREIGN",   "REFERENCES", "CHECK",     "CONSTRAINT", "DEFAULT",   "WITH",
        "ASC",      "DESC",      "FOR",        "FETCH",     "FIRST",      "ROWS",      "ROW",
        "ONLY",     "LIMIT",     "OFFSET",     "WHEN",      "THEN",       "ELSE",      "END",
        "ESCAPE",   "EXISTS",    "ANY",        "SOME",      "ADD",        "COLUMN",    "CASCADE",
        "RESTRICT", "NO",        "ACTION",     "OF",        "TO",         "SAVEPOINT", "RELEASE",
        "IF",       "RECURSIVE", "OVER",       "PARTITION", "NULLS",      "LAST",      "USING",
        "NATURAL",  "COLLATE",   "GLOB",       "MATCH",     "RETURNING",  "OPTIMIZE",  "QUERYNO",
        "EXCEPT",   "NEXT",
    };
    return words;
}

// Words that make a preceding CURRENT a special register. Registers of two words are listed by
// their first, such as LOCK; primary adds the second, TIMEOUT.
const std::set<std::string>& registerWords() {
    static const std::set<std::string> words = {
        "DATE",     "TIME",     "TIMESTAMP",  "SERVER",    "SCHEMA",  "SQLID",
        "PATH",     "FUNCTION", "DEGREE",     "ISOLATION", "EXPLAIN", "QUERY",
        "TIMEZONE", "USER",     "PACKAGESET", "REFRESH",   "NODE",    "LOCK",
    };
    return words;
}

// Units that turn the operand before them into a labeled duration. Singular and plural are both
// listed; primary passes on the plural.
const std::set<std::string>& durationWords() {
    static const std::set<std::string> words = {
        "YEAR",  "YEARS",  "MONTH",   "MONTHS", "DAY",     "DAYS",        "HOUR",
        "HOURS", "MINUTE", "MINUTES", "SECOND", "SECONDS", "MICROSECOND", "MICROSECONDS",
    };
    return words;
}

// Deepest nesting the translator follows: parentheses, CASE, CAST,
// function arguments and signs each open a level, and a chain of operators
// deepens the expression by one per operator. Deeper text is refused as too
// complex, so no statement can exhaust the stack of the calling thread.
constexpr int kMaxNesting = 64;

// A translated expression: its SQLite text with what the enclosing level needs to type it, compare
// it and limit its depth.
struct Expr {
    std::string text;
    // The text is the result of an arithmetic or duration function, so compare must go through
    // vyr_cmp.
    bool arith = false;
    TypeHint hint;
    int height = 0;  // operators and functions stacked in the expression
    int param = -1;  // a parameter marker alone: its index
};

// What sequence read. Operands count as expressions; copied keywords, commas and operators count
// as others; clauses taken by handleClause count as neither. One expression and no others means
// the text was a single plain expression, whose type and marker may be passed on. The list A, B
// gives 2 and 1.
struct SeqResult {
    std::string text;
    int expressions = 0;
    int others = 0;
    Expr last;
    std::vector<TypeHint> hints;    // one per expression, in order
    std::vector<TypeHint> results;  // the expressions after THEN and ELSE
};

TypeHint known(const DeclType& t) {
    TypeHint h;
    h.kind = TypeHint::Kind::Known;
    h.type = t;
    return h;
}
// Sets the id and length alone; a caller that needs precision and scale fills them in afterwards,
// as primary does for long integers.
TypeHint knownId(TypeId id, uint32_t len = 0) {
    DeclType t;
    t.id = id;
    t.length = len;
    return known(t);
}

// Inner quotes are doubled so that they cannot end the literal: O'X becomes 'O''X'.
std::string quoteLiteral(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// The name a token names: upper case for ordinary identifiers, the inner
// text for delimited ones.
std::string nameOf(const Token& t) { return t.kind == TokKind::Param ? t.upper : tokenName(t); }

// The text of a string literal's value (quotes undone).
std::string literalValue(const Token& t) {
    std::string v;
    // Starting at the first quote skips a prefix such as X or G. Hex digits come back as digits,
    // not decoded.
    size_t q = t.text.find('\'');
    for (size_t k = q + 1; k + 1 < t.text.size(); ++k) {
        v += t.text[k];
        if (t.text[k] == '\'') ++k;
    }
    return v;
}

// A recursive descent over tokens [i_, end_). A parsing method expects i_ on its first token and
// leaves it behind the last one it took. Errors are not thrown: fail records them, and callers
// test failed() before going on.
class Translator {
public:
    // Keeps references, so the tokens and the Translation must outlive it. `end` is exclusive and
    // leaves out trailing semicolons. A null context means no catalog tables and no distinct
    // types.
    Translator(const std::vector<Token>& tokens, size_t end, Translation& r,
               const TranslateContext* context)
        : t_(tokens), end_(end), r_(r), ctx_(context) {}

    void run();

private:
    const std::vector<Token>& t_;
    size_t i_ = 0;
    // Lowered for a while to confine the walk to one column or constraint, and cut for good behind
    // the key list of CREATE INDEX.
    size_t end_;
    Translation& r_;
    const TranslateContext* ctx_;
    // Open parentheses, argument lists and CASE bodies. Clauses that concern the whole statement,
    // such as FOR UPDATE, count at depth 0.
    int depth_ = 0;
    int nesting_ = 0;  // expression levels being translated
    // One entry per open level, pushed and popped together with depth_. True while that level is
    // in its table list, where a comma brings another table.
    std::vector<bool> in_from_{false};
    // The next name is a table. nameOrCall clears it, and while it is set a following parenthesis
    // is not an argument list.
    bool table_next_ = false;
    // True from an UPDATE's SET to its WHERE: there "=" assigns and must not be rewritten as a
    // comparison.
    bool set_list_ = false;
    // Set after INDEX, so that the ON that follows names a table instead of starting a join
    // condition.
    bool create_index_ = false;
    // The outer query said FOR FETCH ONLY or FOR READ ONLY, so run adds no hidden row id.
    bool read_only_ = false;
    // Where the outer FROM begins in the output: the place to insert the hidden row id. npos when
    // no outer select list was read up to a FROM.
    size_t outer_from_pos_ = std::string::npos;
    // Cleared by DISTINCT, joins, grouping, set operations and aggregates, after which a result
    // row no longer stands for one table row.
    bool outer_simple_ = true;
    // Columns in the row check being written (see columnDefinition).
    static constexpr int kRowCheckGroup = 60;
    int row_checks_in_group_ = 0;
    // Parameter typing from context: the column a SET item assigns to (for
    // the value that follows its "="), and the row of an INSERT's VALUES
    // being read (its depth, -1 outside one, and the item's position).
    TypeHint set_target_;
    bool have_set_target_ = false;
    bool insert_values_ = false;
    int values_row_depth_ = -1;
    size_t values_item_ = 0;

    // A marker alone takes the type its context gives it.
    void typeParam(const Expr& e, const TypeHint& hint) {
        // A negative index means that the expression is more than a bare marker: ? + 1 gives its
        // marker nothing here. The first known type stays; later uses do not replace it.
        if (e.param < 0 || hint.kind == TypeHint::Kind::Unknown) return;
        TypeHint& slot = r_.param_hints[static_cast<size_t>(e.param)];
        if (slot.kind == TypeHint::Kind::Unknown) slot = hint;
    }
    // The type of the INSERT column that VALUES item `item` fills.
    TypeHint insertColumn(size_t item) const {
        // With the column list (A, B), item 1 gets the name B and item 2 stays Unknown. Without a
        // list the item's position, from 0, stands for the column.
        TypeHint h;
        h.kind = TypeHint::Kind::Column;
        if (item < r_.insert_columns.size()) h.name = r_.insert_columns[item];
        else if (r_.insert_columns.empty()) h.position = static_cast<int>(item);
        else h.kind = TypeHint::Kind::Unknown;
        return h;
    }

    bool failed() const { return !r_.ok; }
    void fail(int code, const char* state, const std::string& token) {
        // The first error is the one reported; those that follow as the callers unwind are
        // dropped.
        if (!r_.ok) return;
        r_.ok = false;
        r_.sqlcode = code;
        r_.sqlstate = state;
        r_.token = token;
    }
    void tooComplex() { fail(-101, "54001", ""); }
    // The expression built over `below` levels; false (and the statement
    // refused) when that is beyond the limit.
    bool stack(Expr& e, int below) {
        // For A + B + C the inner sum has height 1 and the outer 2. A chain of 64 operators
        // passes, the 65th is refused.
        e.height = below + 1;
        if (e.height <= kMaxNesting) return true;
        tooComplex();
        return false;
    }
    // Null past end_, so word and op can look ahead by any k and are just false beyond the
    // statement.
    const Token* at(size_t k = 0) const { return i_ + k < end_ ? &t_[i_ + k] : nullptr; }
    bool word(size_t k, const char* w) const {
        const Token* p = at(k);
        return p && isWord(*p, w);
    }
    bool op(size_t k, const char* o) const {
        const Token* p = at(k);
        return p && p->kind == TokKind::Op && p->text == o;
    }
    bool isCompare(size_t k) const {
        const Token* p = at(k);
        if (!p || p->kind != TokKind::Op) return false;
        const std::string& s = p->text;
        return s == "=" || s == "<>" || s == "!=" || s == "<" || s == ">" || s == "<=" ||
               s == ">=" || s == "^=" || s == "==";
    }
    // Puts one blank between pieces, but none after an opening parenthesis or before a closing one
    // or a comma: SELECT, A, a comma and B give "SELECT A, B".
    static void append(std::string& out, const std::string& piece) {
        if (!out.empty() && out.back() != ' ' && out.back() != '(' && !piece.empty() &&
            piece[0] != ')' && piece[0] != ',')
            out += ' ';
        out += piece;
    }

    std::string tokenText(const Token& t) const {
        if (t.kind == TokKind::Ident) return t.upper;
        if (t.kind == TokKind::Param) return "?";
        // G'AB' becomes 'AB', since SQLite has no such prefix; x'0a' becomes X'0a', which it reads
        // as a blob.
        if (t.kind == TokKind::String) {
            char c = t.text[0];
            if (c == 'G' || c == 'g' || c == 'N' || c == 'n')
                return t.text.substr(t.text.find('\''));
            if ((c == 'X' || c == 'x')) return "X" + t.text.substr(1);
        }
        return t.text;
    }

    bool isOperandStart() const;
    bool handleClause(std::string& out);
    // The flags name what ends the walk: stop_close a closing parenthesis, stop_end the word END,
    // stop_select_item a comma, FROM, AS, INTO or a bare alias. The ending token is left for the
    // caller.
    SeqResult sequence(bool stop_close, bool stop_end, bool stop_select_item);
    Expr compare();
    Expr additive();
    Expr multiplicative();
    Expr unary();
    Expr primary();
    Expr nameOrCall();
    Expr castExpr();
    // The arguments of STRIP, whose second one may be the keyword B, L, T,
    // BOTH, LEADING or TRAILING (given to SQLite as a string).
    SeqResult stripArguments();
    // One column definition. With `row_check`, the column's declared-type
    // check joins the arguments of the table's one row check (each column
    // and the form of its check) instead of standing as its own CHECK.
    std::string columnDefinition(size_t stop, std::vector<std::string>* row_check = nullptr);
    // A distinct type's name at the current token: its source type, and
    // the name passed.
    bool distinctType(DeclType& out);
    void createTable();
    void selectStatement(std::string& out);
    void setStatement();
    // VALUES (e1, e2, ...) typed by its expressions; false (nothing taken)
    // when the row is not a plain list of expressions.
    bool valuesRow(std::string& out);
};

bool Translator::isOperandStart() const {
    const Token* p = at();
    if (!p) return false;
    switch (p->kind) {
        case TokKind::Number:
        case TokKind::String:
        case TokKind::Param:
        case TokKind::Delimited: return true;
        // A sign seen here is unary, because additive has already taken those that follow an
        // operand. The star is absent, so sequence copies the one in COUNT(*).
        case TokKind::Op: return p->text == "(" || p->text == "-" || p->text == "+";
        case TokKind::Ident:
            // CURRENT is an operand just before a register word; in WHERE CURRENT OF it belongs to
            // the clause.
            if (p->upper == "CURRENT")
                return at(1) && at(1)->kind == TokKind::Ident &&
                       registerWords().count(at(1)->upper);
            // INSERT, LEFT and RIGHT are scalar functions too.
            if ((p->upper == "INSERT" || p->upper == "LEFT" || p->upper == "RIGHT") && op(1, "("))
                return true;
            // Words outside the list start an operand, so CASE, CAST and NULL reach primary this
            // way, as column names do.
            return structuralWords().count(p->upper) == 0;
        default: return false;
    }
}

// Takes a clause that SQLite lacks or spells otherwise, and writes its replacement if it has one.
// False means that nothing was taken and sequence goes on with the same token.
bool Translator::handleClause(std::string& out) {
    const Token* p = at();
    if (!p || p->kind != TokKind::Ident) return false;
    const std::string& w = p->upper;
    if (w == "FOR") {
        if ((word(1, "FETCH") || word(1, "READ")) && word(2, "ONLY")) {
            i_ += 3;
            // Inside a subselect the clause is dropped without a mark, as it says nothing about
            // the outer cursor.
            if (depth_ == 0) read_only_ = true;
            return true;
        }
        if (word(1, "UPDATE")) {
            i_ += 2;
            if (depth_ == 0) r_.for_update = true;
            if (word(0, "OF")) {
                ++i_;
                // The column list is stepped over, neither checked nor kept.
                while (at() && (at()->kind == TokKind::Ident || at()->kind == TokKind::Delimited)) {
                    ++i_;
                    if (op(0, ",")) ++i_;
                    else break;
                }
            }
            return true;
        }
        return false;
    }
    if (w == "OPTIMIZE" && word(1, "FOR") && at(2) && at(2)->kind == TokKind::Number &&
        (word(3, "ROWS") || word(3, "ROW"))) {
        i_ += 4;
        return true;
    }
    if (w == "FETCH" && (word(1, "FIRST") || word(1, "NEXT"))) {
        // FETCH FIRST 10 ROWS ONLY becomes LIMIT 10: k is 3 after the number, and k + 2 = 5 tokens
        // are taken. Without a number the limit is 1.
        size_t k = 2;
        std::string n = "1";
        if (at(k) && at(k)->kind == TokKind::Number) {
            n = at(k)->text;
            ++k;
        }
        if ((word(k, "ROWS") || word(k, "ROW")) && word(k + 1, "ONLY")) {
            i_ += k + 2;
            append(out, "LIMIT " + n);
            return true;
        }
        return false;
    }
    // Only the four isolation names match, so the WITH of a common table expression passes on to
    // sequence.
    if (w == "WITH" && (word(1, "UR") || word(1, "CS") || word(1, "RS") || word(1, "RR"))) {
        i_ += 2;
        // Five more tokens: the word at index 3 names the kind of lock and is accepted whatever it
        // is.
        if (word(0, "USE") && word(1, "AND") && word(2, "KEEP") && word(4, "LOCKS")) i_ += 5;
        return true;
    }
    if (w == "QUERYNO" && at(1) && at(1)->kind == TokKind::Number) {
        i_ += 2;
        return true;
    }
    // The placement clause of CREATE TABLE and the like; the predicate IN is not followed by
    // DATABASE and passes on.
    if (w == "IN" && word(1, "DATABASE") && at(2)) {
        i_ += 3;
        return true;
    }
    if (w == "WHERE" && word(1, "CURRENT") && word(2, "OF") && at(3)) {
        std::string name = nameOf(*at(3));
        i_ += 4;
        // Marks the statement as positioned, so run leaves `searched` false. The SET list has to
        // end here because sequence does not get to see this WHERE.
        r_.current_of = name;
        set_list_ = false;
        append(out, "WHERE rowid = vyr_cursor_rowid(" + quoteLiteral(name) + ")");
        return true;
    }
    return false;
}

// Reads the list of the outermost SELECT up to FROM, which is left for run's closing sequence
// call. Every item adds one entry to select_hints and one to select_aliases, so both stay in step;
// a star counts as one item. Subselects do not come here.
void Translator::selectStatement(std::string& out) {
    append(out, "SELECT");
    ++i_;
    if (word(0, "DISTINCT")) {
        append(out, "DISTINCT");
        ++i_;
        // With the row id added, no two rows would be equal any more and DISTINCT would lose its
        // effect.
        outer_simple_ = false;
    } else if (word(0, "ALL")) {
        append(out, "ALL");
        ++i_;
    }
    while (at() && !failed()) {
        TypeHint hint;
        std::string alias;
        if (op(0, "*")) {
            append(out, "*");
            ++i_;
            r_.select_star = true;
        } else if ((word(0, "DEFAULT") || word(0, "NULLS")) &&
                   (!at(1) || op(1, ",") || word(1, "FROM"))) {
            // a column named like a keyword (the catalogs have DEFAULT and NULLS)
            hint.kind = TypeHint::Kind::Column;
            hint.name = at()->upper;
            append(out, "\"" + hint.name + "\"");
            ++i_;
        } else {
            // Stops before a comma, FROM, AS or a bare alias, so the alias does not become part of
            // the expression.
            SeqResult s = sequence(false, false, true);
            append(out, s.text);
            if (s.expressions == 1 && s.others == 0) hint = s.last.hint;
            else if (s.expressions >= 1 && s.others == 1 &&
                     s.last.hint.kind == TypeHint::Kind::Column) {
                // expression followed by its alias (AS alias or a bare name)
            }
            if (word(0, "AS") && at(1)) {
                append(out, "AS");
                ++i_;
            }
            // The alias may stand without AS; a structural word here is the next clause instead.
            if (at() && (at()->kind == TokKind::Delimited ||
                         (at()->kind == TokKind::Ident && !structuralWords().count(at()->upper)))) {
                alias = nameOf(*at());
                append(out, at()->kind == TokKind::Delimited ? at()->text : at()->upper);
                ++i_;
            }
            if (s.expressions > 1 || s.others > 0) hint = TypeHint{};
            if (hint.kind == TypeHint::Kind::Aggregate) outer_simple_ = false;
            // COUNT has a Known type, not the Aggregate kind, so the test above misses it. The
            // text is searched, which also finds it inside vyr_add(COUNT(*),1).
            if (s.text.find("COUNT(") != std::string::npos ||
                s.text.find("COUNT (") != std::string::npos)
                outer_simple_ = false;
        }
        r_.select_hints.push_back(hint);
        r_.select_aliases.push_back(alias);
        if (op(0, ",")) {
            append(out, ",");
            ++i_;
            continue;
        }
        break;
    }
    // Taken before FROM is written, so the position lies directly behind the last item.
    if (word(0, "FROM")) outer_from_pos_ = out.size();
}

SeqResult Translator::sequence(bool stop_close, bool stop_end, bool stop_item) {
    // The general walker: operands go to compare, other tokens are copied in order, and keywords
    // on the way set the flags that tell tables from columns. It calls itself through primary for
    // parentheses and CASE, and through nameOrCall for arguments.
    SeqResult res;
    std::string& out = res.text;
    while (at() && !failed()) {
        const Token& tk = *at();
        if (stop_close && tk.kind == TokKind::Op && tk.text == ")") break;
        if (stop_end && isWord(tk, "END")) break;
        if (stop_item && ((tk.kind == TokKind::Op && tk.text == ",") || isWord(tk, "FROM") ||
                          isWord(tk, "AS") || isWord(tk, "INTO")))
            break;
        // After a complete expression another name cannot continue it, so it is the item's alias:
        // in A B the walk ends before B.
        if (stop_item && res.expressions > 0 &&
            (tk.kind == TokKind::Delimited ||
             (tk.kind == TokKind::Ident && !structuralWords().count(tk.upper))))
            break;
        // Comes before the copying below, which would pass FOR, FETCH or WITH UR to SQLite
        // unchanged.
        if (handleClause(out)) continue;
        // SQLite wants parentheses around each row: VALUES A, B becomes VALUES (A), (B).
        if (isWord(tk, "VALUES") && at(1) && !op(1, "(")) {
            // VALUES a, b: one row per expression
            ++res.others;
            append(out, "VALUES");
            ++i_;
            while (at() && !failed()) {
                Expr e = compare();
                append(out, "(" + e.text + ")");
                if (!op(0, ",")) break;
                append(out, ",");
                ++i_;
            }
            continue;
        }
        if (isOperandStart()) {
            // Has to be looked up before compare moves the cursor. These values give a CASE its
            // type; its WHEN conditions do not.
            const bool result =
                i_ > 0 && (isWord(t_[i_ - 1], "THEN") || isWord(t_[i_ - 1], "ELSE"));
            Expr e = compare();
            // Applies at the depth of the row itself: in VALUES (ABS(?), ?) the first marker lies
            // deeper and does not take the first column's type.
            if (values_row_depth_ >= 0 && depth_ == values_row_depth_)
                typeParam(e, insertColumn(values_item_));
            append(out, e.text);
            ++res.expressions;
            res.hints.push_back(e.hint);
            if (result) res.results.push_back(e.hint);
            res.last = e;
            continue;
        }
        // A comma of the row moves on to the next column; one between function arguments lies
        // deeper and does not.
        if (values_row_depth_ >= 0 && depth_ == values_row_depth_ && tk.kind == TokKind::Op &&
            tk.text == ",")
            ++values_item_;
        if (r_.kind == StmtKind::Insert && depth_ == 0 && isWord(tk, "VALUES"))
            insert_values_ = true;
        ++res.others;
        const std::string& w = tk.upper;
        if (tk.kind == TokKind::Ident) {
            if (w == "FROM" || w == "JOIN") {
                if (w == "FROM" && depth_ == 0 &&
                    r_.kind == StmtKind::Query) { /* position kept by selectStatement */
                }
                // Opens the table list of this level, so that later commas announce tables as
                // well.
                in_from_.back() = true;
                table_next_ = true;
                if (w == "JOIN" && depth_ == 0) outer_simple_ = false;
            } else if (w == "INTO" || w == "UPDATE" || w == "TABLE" || w == "VIEW" ||
                       w == "INDEX" || w == "REFERENCES") {
                // These words name one table without opening a list: a comma after it does not
                // bring another.
                table_next_ = true;
                if (w == "INDEX") create_index_ = true;
            } else if (w == "ON" && create_index_) {
                table_next_ = true;
                create_index_ = false;
            } else if (w == "WHERE" || w == "GROUP" || w == "ORDER" || w == "HAVING" ||
                       w == "UNION" || w == "INTERSECT" || w == "EXCEPT" || w == "LIMIT") {
                // Ends the table list of this level alone; a subselect has an entry of its own,
                // and the outer list goes on after it.
                in_from_.back() = false;
                if (w == "WHERE") set_list_ = false;
                if (depth_ == 0 && (w == "GROUP" || w == "HAVING" || w == "UNION" ||
                                    w == "INTERSECT" || w == "EXCEPT"))
                    outer_simple_ = false;
            } else if (w == "SET" && r_.kind == StmtKind::Update && depth_ == 0) {
                set_list_ = true;
            }
            append(out, w);
            ++i_;
            continue;
        }
        if (tk.kind == TokKind::Op && tk.text == ",") {
            // A comma between tables is a join too, so the outer query loses the hidden row id.
            if (in_from_.back()) {
                table_next_ = true;
                if (depth_ == 0) outer_simple_ = false;
            }
        }
        if (tk.kind == TokKind::Op && tk.text == ")") {
            // unbalanced close parenthesis
            fail(-104, "42601", ")");
            break;
        }
        append(out, tokenText(tk));
        ++i_;
    }
    return res;
}

Expr Translator::compare() {
    // Taken into a local and cleared before the value is parsed, or a comparison nested in the
    // value would find it and type its own markers by the assigned column.
    TypeHint target;
    const bool assigned = have_set_target_;
    if (assigned) {
        target = std::move(set_target_);
        set_target_ = TypeHint{};
        have_set_target_ = false;
    }
    Expr l = additive();
    if (assigned) typeParam(l, target);
    if (failed() || !isCompare(0)) return l;
    if (set_list_ && depth_ == 0) {
        // SET column = value: the value that follows takes the column's type
        if (at()->text == "=" && l.hint.kind == TypeHint::Kind::Column) {
            set_target_ = l.hint;
            have_set_target_ = true;
        }
        return l;
    }
    std::string o = at()->text;
    // SQLite has no ^= operator.
    if (o == "^=") o = "<>";
    if (word(1, "ANY") || word(1, "SOME") || word(1, "ALL")) return l;
    ++i_;
    Expr r = additive();
    // Each side types a bare marker on the other: in A = ? the marker takes the type of A. With
    // markers on both sides both stay Unknown.
    typeParam(l, r.hint);
    typeParam(r, l.hint);
    Expr e;
    if (!stack(e, std::max(l.height, r.height))) return e;
    // Computed values are compared by function, and the sign of its result is tested: A + 1 > B
    // becomes vyr_cmp(vyr_add(A,1),B) > 0. AND and OR are not handled here; sequence copies them.
    if (l.arith || r.arith) e.text = "vyr_cmp(" + l.text + "," + r.text + ") " + o + " 0";
    else e.text = l.text + " " + o + " " + r.text;
    return e;
}

Expr Translator::additive() {
    // The loop groups from the left: A - B - C becomes vyr_sub(vyr_sub(A,B),C).
    Expr l = multiplicative();
    while (!failed() && at()) {
        // CONCAT counts as an operator because it stands behind an operand; CONCAT(A, B) at the
        // start of one is a function call.
        bool concat = op(0, "||") || word(0, "CONCAT");
        if (!(op(0, "+") || op(0, "-") || concat)) break;
        char o = at()->text[0];
        ++i_;
        Expr r = multiplicative();
        Expr e;
        if (!stack(e, std::max(l.height, r.height))) return e;
        if (concat) {
            e.text = l.text + " || " + r.text;
            // A concatenation is typed VARCHAR(254), whatever the lengths of its operands.
            e.hint = knownId(TypeId::VarChar, 254);
        } else {
            e.text = std::string(o == '+' ? "vyr_add(" : "vyr_sub(") + l.text + "," + r.text + ")";
            e.arith = true;
            // Column types are not known here, so the hint keeps the operator and both operands'
            // hints in place of a finished type.
            e.hint.kind = TypeHint::Kind::Binary;
            e.hint.op = o;
            e.hint.args = {l.hint, r.hint};
        }
        l = std::move(e);
    }
    return l;
}

Expr Translator::multiplicative() {
    // Binds tighter than additive, which calls it for both operands: A + B * C becomes
    // vyr_add(A,vyr_mul(B,C)).
    Expr l = unary();
    while (!failed() && (op(0, "*") || op(0, "/"))) {
        char o = at()->text[0];
        ++i_;
        Expr r = unary();
        Expr e;
        if (!stack(e, std::max(l.height, r.height))) return e;
        e.text = std::string(o == '*' ? "vyr_mul(" : "vyr_div(") + l.text + "," + r.text + ")";
        e.arith = true;
        e.hint.kind = TypeHint::Kind::Binary;
        e.hint.op = o;
        e.hint.args = {l.hint, r.hint};
        l = std::move(e);
    }
    return l;
}

Expr Translator::unary() {
    // Every level of nesting passes here: count it, and refuse it beyond
    // the limit before going deeper.
    struct Level {
        // The destructor takes the level back on every return path. nesting_ counts the calls open
        // now, whereas an expression's height measures what has been built.
        int& n;
        ~Level() { --n; }
    } level{++nesting_};
    if (nesting_ > kMaxNesting) {
        tooComplex();
        return Expr{};
    }
    if (op(0, "+")) {
        // A plus sign changes nothing and is dropped.
        ++i_;
        return unary();
    }
    if (op(0, "-")) {
        ++i_;
        // The sign goes into the literal: 5 becomes -5, and 1.50, which primary has quoted,
        // becomes '-1.50'. Other operands are wrapped in vyr_neg.
        if (at() && at()->kind == TokKind::Number) {
            Expr e = primary();
            e.text = e.text[0] == '\'' ? "'-" + e.text.substr(1) : "-" + e.text;
            return e;
        }
        Expr inner = unary();
        Expr e;
        if (!stack(e, inner.height)) return e;
        e.text = "vyr_neg(" + inner.text + ")";
        e.arith = true;
        e.hint = inner.hint;
        return e;
    }
    return primary();
}

Expr Translator::castExpr() {
    // CAST ( expr AS type )
    i_ += 2;
    ++depth_;
    in_from_.push_back(false);
    // Ends by itself before AS, which is no operator.
    Expr inner = compare();
    --depth_;
    in_from_.pop_back();
    Expr e;
    const int inner_param = inner.param;
    if (!word(0, "AS")) {
        fail(-104, "42601", at() ? at()->text : "CAST");
        return e;
    }
    ++i_;
    DeclType dt;
    bool bad = false;
    if (!parseSqlType(t_, i_, dt, &bad) || !op(0, ")")) {
        // Two different refusals: a known type with bad attributes gives -604, a name that is no
        // type gives -204.
        if (bad) fail(-604, "42611", at() ? at()->text : "CAST");
        else fail(-204, "42704", at() ? at()->text : "CAST");
        return e;
    }
    ++i_;
    char buf[96];
    // The type's attributes become arguments: DECIMAL(5,2) gives vyr_cast_dec(A,5,2) and CHAR(10)
    // gives vyr_cast_char(A,10,1), whose last argument is 1 for fixed length and 0 for varying.
    switch (dt.id) {
        case TypeId::Decimal:
            std::snprintf(buf, sizeof buf, ",%u,%u)", unsigned(dt.precision), unsigned(dt.scale));
            e.text = "vyr_cast_dec(" + inner.text + buf;
            break;
        case TypeId::Char:
            std::snprintf(buf, sizeof buf, ",%u,1)", dt.length);
            e.text = "vyr_cast_char(" + inner.text + buf;
            break;
        case TypeId::VarChar:
        case TypeId::LongVarChar:
        case TypeId::Clob:
            std::snprintf(buf, sizeof buf, ",%u,0)", dt.length);
            e.text = "vyr_cast_char(" + inner.text + buf;
            break;
        case TypeId::Graphic:
        case TypeId::VarGraphic:
        case TypeId::LongVarGraphic:
        case TypeId::DbClob:
            // lengths in double-byte characters
            std::snprintf(buf, sizeof buf, ",%u,%d)", dt.length, dt.id == TypeId::Graphic ? 1 : 0);
            e.text = "vyr_cast_graphic(" + inner.text + buf;
            break;
        case TypeId::SmallInt: e.text = "vyr_cast_int(" + inner.text + ",16)"; break;
        case TypeId::Integer: e.text = "vyr_cast_int(" + inner.text + ",32)"; break;
        case TypeId::BigInt: e.text = "vyr_cast_int(" + inner.text + ",64)"; break;
        case TypeId::Real:
        case TypeId::Double: e.text = "vyr_cast_double(" + inner.text + ")"; break;
        case TypeId::Date: e.text = "DATE(" + inner.text + ")"; break;
        case TypeId::Time: e.text = "TIME(" + inner.text + ")"; break;
        case TypeId::Timestamp: e.text = "TIMESTAMP(" + inner.text + ")"; break;
        // Types without a conversion pass the value through; just the type hint changes.
        default: e.text = inner.text; break;
    }
    e.hint = known(dt);
    // The cast states the marker's type outright, so it is written directly rather than through
    // typeParam, which would keep an earlier one.
    if (inner_param >= 0) r_.param_hints[static_cast<size_t>(inner_param)] = e.hint;
    return e;
}

SeqResult Translator::stripArguments() {
    SeqResult res;
    res.last = compare();
    res.text = res.last.text;
    res.expressions = 1;
    // The word must be followed by a comma or the closing parenthesis, so L || X stays an
    // expression. STRIP(A, LEADING, '0') becomes STRIP(A,'L','0').
    if (op(0, ",") && at(1) && at(1)->kind == TokKind::Ident && (op(2, ",") || op(2, ")"))) {
        static const std::set<std::string> kinds = {"B", "L", "T", "BOTH", "LEADING", "TRAILING"};
        if (kinds.count(at(1)->upper)) {
            res.text += ",'" + at(1)->upper.substr(0, 1) + "'";
            ++res.expressions;
            i_ += 2;
        }
    }
    if (!failed() && op(0, ",")) {
        ++i_;
        // What is left, such as the character to strip, is read as ordinary arguments up to the
        // closing parenthesis.
        SeqResult rest = sequence(true, false, false);
        res.text += "," + rest.text;
        res.expressions += rest.expressions;
        res.others += rest.others;
        if (rest.expressions > 0) res.last = rest.last;
    }
    return res;
}

Expr Translator::nameOrCall() {
    // Reads a dotted name and decides what it is: a function call when a parenthesis follows and
    // no table is due, a table when table_next_ is set, otherwise a column.
    std::vector<const Token*> parts;
    bool star = false;
    parts.push_back(at());
    ++i_;
    while (op(0, ".") && at(1)) {
        if (at(1)->kind == TokKind::Ident || at(1)->kind == TokKind::Delimited) {
            parts.push_back(at(1));
            i_ += 2;
        } else if (at(1)->kind == TokKind::Op && at(1)->text == "*") {
            star = true;
            i_ += 2;
            break;
        } else break;
    }
    auto partText = [&](const Token* p) {
        return p->kind == TokKind::Delimited ? p->text : p->upper;
    };
    Expr e;
    // The test of table_next_ keeps INSERT INTO T (A, B) from being read as a call of T.
    if (!star && op(0, "(") && !table_next_) {
        // function call; schema qualifiers of functions are dropped
        std::string fname = parts.back()->upper;
        ++i_;
        ++depth_;
        // A new level without a table list: commas between arguments must not announce tables,
        // even when the call stands in a join condition.
        in_from_.push_back(false);
        bool saved_table = table_next_;
        table_next_ = false;
        SeqResult args = fname == "STRIP" ? stripArguments() : sequence(true, false, false);
        table_next_ = saved_table;
        --depth_;
        in_from_.pop_back();
        if (!op(0, ")")) {
            fail(-104, "42601", fname);
            return e;
        }
        ++i_;
        if (!stack(e, args.last.height)) return e;
        // Functions whose names SQLite reads as keywords run under names of
        // their own.
        std::string called = partText(parts.back());
        if (parts.back()->kind == TokKind::Ident &&
            (fname == "INSERT" || fname == "LEFT" || fname == "RIGHT"))
            called = "vyr_" + fname;
        e.text = called + "(" + args.text + ")";
        // A lone argument passes its type on; with several, the functions below get an Unknown
        // one.
        TypeHint arg = (args.expressions == 1) ? args.last.hint : TypeHint{};
        if (fname == "COUNT" || fname == "COUNT_BIG")
            e.hint = knownId(fname == "COUNT" ? TypeId::Integer : TypeId::BigInt);
        else if (fname == "SUM" || fname == "AVG") {
            // The result type depends on the argument, which may be a column of unknown type, so
            // the function and the argument's hint are kept together.
            e.hint.kind = TypeHint::Kind::Aggregate;
            e.hint.func = fname;
            e.hint.args = {arg};
        } else if (fname == "MIN" || fname == "MAX") {
            e.hint.kind = TypeHint::Kind::Aggregate;
            e.hint.func = fname;
            e.hint.args = {arg};
        } else if (fname == "VALUE" || fname == "COALESCE" || fname == "ABS" || fname == "ABSVAL" ||
                   fname == "NULLIF" || fname == "ROUND" || fname == "TRUNCATE" ||
                   fname == "TRUNC" || fname == "UCASE" || fname == "LCASE" || fname == "UPPER" ||
                   fname == "LOWER" || fname == "RTRIM" || fname == "LTRIM" || fname == "STRIP" ||
                   fname == "TRANSLATE") {
            // The result has the argument's type, but this is claimed for a single argument alone:
            // ABS(A) follows A, ROUND(A, 2) stays Unknown.
            e.hint.kind = TypeHint::Kind::SameAs;
            std::vector<TypeHint> a;
            a.push_back(args.expressions >= 1 ? args.last.hint : TypeHint{});
            e.hint.args = a;
            if (args.expressions != 1) e.hint = TypeHint{};
        } else if (fname == "LENGTH" || fname == "YEAR" || fname == "MONTH" || fname == "DAY" ||
                   fname == "HOUR" || fname == "MINUTE" || fname == "SECOND" ||
                   fname == "DAYOFWEEK" || fname == "DAYOFYEAR" || fname == "WEEK" ||
                   fname == "QUARTER" || fname == "LOCATE" || fname == "POSSTR" ||
                   fname == "INTEGER" || fname == "INT" || fname == "JULIAN_DAY" ||
                   fname == "MIDNIGHT_SECONDS" || fname == "SIGN" || fname == "MOD" ||
                   fname == "ASCII")
            e.hint = knownId(TypeId::Integer);
        else if (fname == "SMALLINT") e.hint = knownId(TypeId::SmallInt);
        else if (fname == "DOUBLE" || fname == "FLOAT" || fname == "SQRT" || fname == "EXP" ||
                 fname == "LOG" || fname == "LN" || fname == "LOG10" || fname == "POWER" ||
                 fname == "SIN" || fname == "COS" || fname == "TAN" || fname == "ASIN" ||
                 fname == "ACOS" || fname == "ATAN" || fname == "ATAN2" || fname == "COT" ||
                 fname == "RAND" || fname == "DEGREES" || fname == "RADIANS")
            e.hint = knownId(TypeId::Double);
        else if (fname == "DATE") e.hint = knownId(TypeId::Date);
        else if (fname == "TIME") e.hint = knownId(TypeId::Time);
        else if (fname == "TIMESTAMP" || fname == "TIMESTAMP_ISO")
            e.hint = knownId(TypeId::Timestamp);
        else if (fname == "CHAR" || fname == "VARCHAR" || fname == "SUBSTR" || fname == "LEFT" ||
                 fname == "RIGHT" || fname == "CONCAT" || fname == "REPEAT" || fname == "SPACE" ||
                 fname == "REPLACE" || fname == "INSERT" || fname == "DAYNAME" ||
                 fname == "MONTHNAME" || fname == "SOUNDEX" || fname == "CHR" ||
                 fname == "DIGITS" || fname == "HEX")
            e.hint = knownId(TypeId::VarChar, 254);
        else if (fname == "TABLE_SCHEMA" || fname == "TABLE_NAME")
            e.hint = knownId(TypeId::VarChar, 128);
        // large-object and graphic operands count in their own units
        if (const char* lob = lobFunctionName(fname, args.hints, &e.hint))
            e.text = std::string(lob) + "(" + args.text + ")";
        return e;
    }
    if (table_next_) {
        // [location.][schema.]table: one name space of tables, so only the
        // table's own name is SQLite's; catalog tables of the family have
        // tables of their own
        table_next_ = false;
        // At most location, schema and table; a star cannot name a table.
        if (star || parts.size() > 3) {
            fail(-104, "42601", parts.back()->text);
            return e;
        }
        if (parts.size() == 3) r_.locations.push_back(nameOf(*parts[0]));
        TableRef ref;
        ref.table = nameOf(*parts.back());
        // The alias is peeked at and not taken: i_ stays, and sequence copies it with the rest of
        // the clause.
        size_t k = 0;
        if (word(0, "AS")) k = 1;
        if (at(k) && (at(k)->kind == TokKind::Delimited ||
                      (at(k)->kind == TokKind::Ident && !structuralWords().count(at(k)->upper) &&
                       at(k)->upper != "SET")))
            ref.alias = nameOf(*at(k));
        e.text = partText(parts.back());
        const std::string schema = parts.size() >= 2 ? nameOf(*parts[parts.size() - 2]) : "";
        // An empty answer means an ordinary table, whose own name is used without its schema.
        std::string catalog =
            ctx_ && ctx_->catalog_table ? ctx_->catalog_table(schema, ref.table) : std::string();
        if (!catalog.empty()) {
            // The first table of a statement that is not a query is its target, and a catalog
            // table is refused there. Later ones, as in INSERT INTO T SELECT from the catalog, are
            // read and may pass.
            if (r_.kind != StmtKind::Query && r_.target_table.empty()) {
                // the catalog changes only with the statements that it records
                fail(-607, "42832", ref.table);
                return e;
            }
            e.text = catalog;
            // The table runs under another name, so its given name is added as alias; columns
            // qualified with it still resolve.
            if (ref.alias.empty()) {
                e.text += " AS " + partText(parts.back());
                ref.alias = ref.table;
            }
            ref.table = catalog;
        }
        r_.from_tables.push_back(ref);
        if (r_.target_table.empty() && r_.kind != StmtKind::Query) {
            r_.target_table = ref.table;
            // Peeked at without moving the cursor, so that sequence still copies the list. Names
            // stand at 1, 3, 5 and so on, with commas between them.
            if (r_.kind == StmtKind::Insert && op(0, "(")) {
                // the column list that the VALUES markers follow
                for (size_t k = 1;
                     at(k) && (at(k)->kind == TokKind::Ident || at(k)->kind == TokKind::Delimited);
                     k += 2) {
                    r_.insert_columns.push_back(nameOf(*at(k)));
                    if (!op(k + 1, ",")) break;
                }
            }
        }
        return e;
    }
    // table.column, with schema and location qualifiers dropped
    size_t first = parts.size() >= 3 ? parts.size() - 2 : 0;
    // S.T.C starts at the second part and gives T.C; a name of one or two parts is kept whole.
    std::string text;
    for (size_t k = first; k < parts.size(); ++k) {
        if (!text.empty()) text += ".";
        text += partText(parts[k]);
    }
    if (star) text += ".*";
    e.text = text;
    if (star) {
        r_.select_star = true;
        return e;
    }
    // Records name and qualifier in place of a type, because no table definitions are at hand
    // here.
    e.hint.kind = TypeHint::Kind::Column;
    e.hint.name = nameOf(*parts.back());
    if (parts.size() >= 2) e.hint.qualifier = nameOf(*parts[parts.size() - 2]);
    return e;
}

Expr Translator::primary() {
    // Reads one operand: literal, marker, parenthesis, CASE, CAST, register, NULL or name. A
    // duration unit right behind it is then folded in.
    Expr e;
    const Token* p = at();
    if (!p) {
        fail(-104, "42601", "END OF STATEMENT");
        return e;
    }
    switch (p->kind) {
        case TokKind::Number: {
            e.text = p->text;
            ++i_;
            const std::string& n = p->text;
            // An exponent makes the literal DOUBLE, even with a decimal point: the test for the
            // point comes second.
            if (n.find_first_of("eE") != std::string::npos) e.hint = knownId(TypeId::Double);
            else if (n.find('.') != std::string::npos) {
                // decimal literals travel as text so that no digit is lost to a float
                e.text = "'" + n + "'";
                DeclType d;
                d.id = TypeId::Decimal;
                size_t dot = n.find('.');
                // Leading zeros do not count: 12.50 has 2 digits before the point and 2 after,
                // giving DECIMAL(4,2). In 0.05 the first character that is not 0 is the point
                // itself, so there are none before it and the type is DECIMAL(2,2). Precision is
                // kept within 1 to 31.
                size_t intd = n.find_first_not_of('0');
                int ip =
                    (intd == std::string::npos || intd >= dot) ? 0 : static_cast<int>(dot - intd);
                int sc = static_cast<int>(n.size() - dot - 1);
                d.precision = static_cast<uint8_t>(std::min(31, std::max(1, ip + sc)));
                d.scale = static_cast<uint8_t>(std::min(sc, 31));
                e.hint = known(d);
            } else {
                // Up to 9 digits give INTEGER and up to 18 BIGINT. Longer ones may not fit 64
                // bits, so they travel as text and are typed DECIMAL(31,0).
                if (n.size() > 18) e.text = "'" + n + "'";
                e.hint = knownId(n.size() > 9 ? (n.size() > 18 ? TypeId::Decimal : TypeId::BigInt)
                                              : TypeId::Integer);
                if (e.hint.type.id == TypeId::Decimal) {
                    e.hint.type.precision = 31;
                    e.hint.type.scale = 0;
                }
            }
            break;
        }
        case TokKind::String: {
            e.text = tokenText(*p);
            // In a hex literal two digits make one byte: X'0AFF' has 4 digits and gets length 2,
            // marked as bit data.
            const bool hex = p->text[0] == 'X' || p->text[0] == 'x';
            const bool plain = p->text[0] == '\'';
            const size_t chars = literalValue(*p).size();
            // a character literal is CHAR of its length; hex and graphic
            // literals and the empty string vary
            e.hint = knownId(plain && chars > 0 && chars <= 254 ? TypeId::Char : TypeId::VarChar,
                             static_cast<uint32_t>(std::max<size_t>(1, hex ? chars / 2 : chars)));
            if (hex) e.hint.type.bit_data = true;
            ++i_;
            break;
        }
        case TokKind::Param:
            e.text = "?";
            // The index is the marker's place in reading order, which is also its place among the
            // question marks of the output. A name used twice makes two markers.
            e.param = static_cast<int>(r_.param_hints.size());
            r_.param_hints.emplace_back();
            ++i_;
            break;
        case TokKind::Delimited: return nameOrCall();
        case TokKind::Op:
            if (p->text == "(") {
                ++i_;
                // a row of an INSERT's VALUES: its items fill the columns in order
                const bool values_row = insert_values_ && depth_ == 0;
                ++depth_;
                in_from_.push_back(false);
                bool sub = word(0, "SELECT") || word(0, "WITH") || word(0, "VALUES");
                if (values_row) {
                    // Set after depth_ went up, so it matches the items of this row. The item
                    // count starts again for every row, and -1 afterwards makes sequence ignore
                    // commas outside rows.
                    values_row_depth_ = depth_;
                    values_item_ = 0;
                }
                SeqResult s = sequence(true, false, false);
                if (values_row) values_row_depth_ = -1;
                --depth_;
                in_from_.pop_back();
                if (!op(0, ")")) {
                    fail(-104, "42601", at() ? at()->text : "END OF STATEMENT");
                    return e;
                }
                ++i_;
                e.text = "(" + s.text + ")";
                e.height = s.last.height;
                // Parentheses around one plain expression change nothing: (A) keeps the type of A
                // and (?) can still be typed as a marker. A subselect or a list passes on neither.
                if (!sub && s.expressions == 1 && s.others == 0) {
                    e.arith = s.last.arith;
                    e.hint = s.last.hint;
                    e.param = s.last.param;
                }
                break;
            }
            fail(-104, "42601", p->text);
            return e;
        case TokKind::Ident: {
            const std::string& w = p->upper;
            if (w == "CASE") {
                // The walk stops at END. An inner CASE takes its own END on the way, so the one
                // found here belongs to this CASE.
                ++i_;
                ++depth_;
                in_from_.push_back(false);
                SeqResult s = sequence(false, true, false);
                --depth_;
                in_from_.pop_back();
                if (!word(0, "END")) {
                    fail(-104, "42601", "END OF STATEMENT");
                    return e;
                }
                ++i_;
                e.text = "CASE " + s.text + " END";
                if (!s.results.empty()) {
                    // The values after THEN and ELSE are kept together, as the result type depends
                    // on them all.
                    e.hint.kind = TypeHint::Kind::Choice;
                    e.hint.args = s.results;
                }
                break;
            }
            if (w == "CAST" && op(1, "(")) return castExpr();
            if (w == "CURRENT" && at(1) && registerWords().count(at(1)->upper)) {
                std::string reg = at(1)->upper;
                // The second word of a register name is taken if present: CURRENT LOCK TIMEOUT
                // becomes vyr_reg('LOCK TIMEOUT').
                i_ += 2;
                if ((reg == "FUNCTION" && word(0, "PATH")) ||
                    (reg == "EXPLAIN" && (word(0, "MODE") || word(0, "SNAPSHOT"))) ||
                    (reg == "QUERY" && word(0, "OPTIMIZATION")) ||
                    (reg == "REFRESH" && word(0, "AGE")) || (reg == "LOCK" && word(0, "TIMEOUT"))) {
                    reg += " " + at()->upper;
                    ++i_;
                }
                e.text = "vyr_reg(" + quoteLiteral(reg) + ")";
                if (reg == "DATE") e.hint = knownId(TypeId::Date);
                else if (reg == "TIME") e.hint = knownId(TypeId::Time);
                else if (reg == "TIMESTAMP") e.hint = knownId(TypeId::Timestamp);
                else if (reg == "TIMEZONE" || reg == "QUERY OPTIMIZATION" || reg == "LOCK TIMEOUT")
                    e.hint = knownId(w == "TIMEZONE" ? TypeId::Decimal : TypeId::Integer);
                else e.hint = knownId(TypeId::VarChar, 128);
                break;
            }
            if ((w == "CURRENT_DATE" || w == "CURRENT_TIME" || w == "CURRENT_TIMESTAMP") ||
                ((w == "USER" || w == "SESSION_USER" || w == "SYSTEM_USER") && !op(1, "(") &&
                 !op(1, "."))) {
                // CURRENT_ is 8 characters long, so CURRENT_DATE leaves DATE and runs as the same
                // call as CURRENT DATE. The three user words share the register USER.
                std::string reg = w.rfind("CURRENT_", 0) == 0 ? w.substr(8) : "USER";
                ++i_;
                e.text = "vyr_reg(" + quoteLiteral(reg) + ")";
                e.hint = reg == "DATE"        ? knownId(TypeId::Date)
                         : reg == "TIME"      ? knownId(TypeId::Time)
                         : reg == "TIMESTAMP" ? knownId(TypeId::Timestamp)
                                              : knownId(TypeId::VarChar, 128);
                break;
            }
            if (w == "NULL") {
                e.text = "NULL";
                ++i_;
                break;
            }
            e = nameOrCall();
            break;
        }
        default: fail(-104, "42601", p->text); return e;
    }
    // labeled duration: 3 DAYS
    if (at() && at()->kind == TokKind::Ident && durationWords().count(at()->upper) && !op(1, "(")) {
        // 1 DAY becomes vyr_dur(1,'DAYS'), so that the function sees the plural alone. A
        // parenthesis behind the word would make it a function such as DAY(X). The result counts
        // as arithmetic and has no type of its own.
        std::string unit = at()->upper;
        if (unit.back() != 'S') unit += 'S';
        ++i_;
        e.text = "vyr_dur(" + e.text + "," + quoteLiteral(unit) + ")";
        e.arith = true;
        e.hint = TypeHint{};
    }
    return e;
}

bool Translator::distinctType(DeclType& out) {
    // Without a context, or when it does not know the name, the cursor stays put and the caller
    // reports the type as undefined.
    if (!ctx_ || !ctx_->distinct_type) return false;
    const Token* a = at();
    if (!a || (a->kind != TokKind::Ident && a->kind != TokKind::Delimited)) return false;
    std::string schema, name = nameOf(*a);
    // Tokens to take: one for a plain name, three for schema, dot and name.
    size_t used = 1;
    if (op(1, ".") && at(2) &&
        (at(2)->kind == TokKind::Ident || at(2)->kind == TokKind::Delimited)) {
        schema = name;
        name = nameOf(*at(2));
        used = 3;
    }
    if (!ctx_->distinct_type(schema, name, &out)) return false;
    i_ += used;
    return true;
}

// One column definition of CREATE TABLE or ALTER TABLE ADD, tokens [i_, stop).
std::string Translator::columnDefinition(size_t stop, std::vector<std::string>* row_check) {
    std::string out;
    const Token* name = at();
    if (!name || (name->kind != TokKind::Ident && name->kind != TokKind::Delimited)) {
        fail(-104, "42601", name ? name->text : "END OF STATEMENT");
        return out;
    }
    std::string col = name->kind == TokKind::Delimited ? name->text : name->upper;
    ++i_;
    DeclType dt;
    bool bad = false;
    // Built-in types go first; the name is tried as a distinct type just when it was not a
    // malformed built-in one.
    if (!parseSqlType(t_, i_, dt, &bad) && (bad || !distinctType(dt))) {
        if (bad) fail(-604, "42611", at() ? at()->text : col);
        else fail(-204, "42704", at() ? at()->text : col);
        return out;
    }
    out = col + " " + encodeSqliteType(dt);
    const char* coll = collationFor(dt);
    if (*coll) out += std::string(" COLLATE ") + coll;
    size_t saved_end = end_;
    // Keeps the option loop and the calls of sequence from running into the next column. Restored
    // after the loop.
    end_ = stop;
    while (at() && !failed()) {
        // Takes NOT NULL alone and leaves WITH DEFAULT to the next round. Otherwise sequence would
        // copy the whole text, and SQLite does not know WITH DEFAULT.
        if (word(0, "NOT") && word(1, "NULL") && word(2, "WITH") && word(3, "DEFAULT")) {
            i_ += 2;
            out += " NOT NULL";
            continue;
        }
        if ((word(0, "WITH") && word(1, "DEFAULT")) || word(0, "DEFAULT")) {
            i_ += word(0, "WITH") ? 2 : 1;
            out += " DEFAULT ";
            if (at() && (at()->kind == TokKind::Number || at()->kind == TokKind::String ||
                         word(0, "NULL") || op(0, "-") || word(0, "CURRENT") || word(0, "USER") ||
                         op(0, "("))) {
                Expr v = unary();
                // SQLite demands parentheses around a default that is an expression: 5 stays bare,
                // CURRENT DATE becomes (vyr_reg('DATE')).
                bool simple = v.text.find('(') == std::string::npos;
                out += simple ? v.text : "(" + v.text + ")";
            } else {
                // DEFAULT without a value takes one by type: 0 for numbers, the current date or
                // time for those types, an empty value for the rest.
                switch (dt.id) {
                    case TypeId::Date: out += "(vyr_reg('DATE'))"; break;
                    case TypeId::Time: out += "(vyr_reg('TIME'))"; break;
                    case TypeId::Timestamp: out += "(vyr_reg('TIMESTAMP'))"; break;
                    case TypeId::Blob: out += "X''"; break;
                    default: out += dt.isNumeric() ? "0" : "''"; break;
                }
            }
            continue;
        }
        if (word(0, "GENERATED")) {
            // identity columns: the row id gives the values
            while (at() && !op(0, ",")) {
                // A parenthesized option list is skipped as a balanced whole, so commas inside it
                // do not end the skipping.
                if (op(0, "(")) {
                    int d = 0;
                    do {
                        if (op(0, "(")) ++d;
                        else if (op(0, ")")) --d;
                        ++i_;
                    } while (at() && d > 0);
                } else ++i_;
            }
            continue;
        }
        // Options that need no change, such as NOT NULL, PRIMARY KEY or REFERENCES, pass through
        // the general walker.
        SeqResult s = sequence(false, false, false);
        if (!s.text.empty()) out += " " + s.text;
    }
    end_ = saved_end;
    // the check of the declared type: its form, then as the column's
    // own CHECK or as part of the table's row check
    char form[48] = "";
    // The form is a short code of the type and its limits: DECIMAL(5,2) gives d5,2, VARCHAR(20)
    // gives l20,0 and a graphic type of 20 gives l20,1. Types not named here, such as BIGINT and
    // DOUBLE, leave it empty and get no check.
    switch (dt.id) {
        case TypeId::Decimal:
            std::snprintf(form, sizeof form, "d%u,%u", unsigned(dt.precision), unsigned(dt.scale));
            break;
        case TypeId::SmallInt: std::snprintf(form, sizeof form, "i16"); break;
        case TypeId::Integer: std::snprintf(form, sizeof form, "i32"); break;
        case TypeId::Char:
        case TypeId::VarChar:
        case TypeId::LongVarChar:
        case TypeId::Clob:
        case TypeId::Blob: std::snprintf(form, sizeof form, "l%u,0", dt.length); break;
        case TypeId::Graphic:
        case TypeId::VarGraphic:
        case TypeId::LongVarGraphic:
        case TypeId::DbClob: std::snprintf(form, sizeof form, "l%u,1", dt.length); break;
        case TypeId::Date: std::snprintf(form, sizeof form, "t1"); break;
        case TypeId::Time: std::snprintf(form, sizeof form, "t2"); break;
        case TypeId::Timestamp: std::snprintf(form, sizeof form, "t3"); break;
        default: break;
    }
    if (form[0] == '\0') return out;
    const std::string argument = col + ",'" + form + "'";
    if (row_check != nullptr) {
        // A function takes at most 127 arguments: a wide table's columns
        // are checked in groups, each group one row check.
        if (row_check->empty() || row_checks_in_group_ == kRowCheckGroup) {
            // A column brings two arguments, so a full group of 60 has 120. A table with 130
            // checked columns gets groups of 60, 60 and 10.
            row_check->emplace_back();
            row_checks_in_group_ = 0;
        }
        std::string& group = row_check->back();
        if (!group.empty()) group += ',';
        group += argument;
        ++row_checks_in_group_;
        return out;
    }
    // Reached from ALTER TABLE ADD, and from CREATE TABLE for a column that follows a constraint.
    out += " CHECK (vyr_chk_row(" + argument + "))";
    return out;
}

void Translator::createTable() {
    // CREATE TABLE name ( element, ... ) [options]
    i_ += 2;
    std::string out = "CREATE TABLE";
    if (!at()) {
        fail(-104, "42601", "END OF STATEMENT");
        return;
    }
    // Without it the parenthesis after the name would make nameOrCall read a function call.
    table_next_ = true;
    Expr name = nameOrCall();
    out += " " + name.text;
    if (!op(0, "(")) {
        // CREATE TABLE x LIKE y / AS (...): not supported as such
        fail(-104, "42601", at() ? at()->text : "END OF STATEMENT");
        return;
    }
    ++i_;
    out += " (";
    bool first = true;
    std::vector<std::string> row_check;
    bool row_done = false;
    // the row checks stand where the column checks stood: after the last
    // column, before the table's own constraints
    auto emitRowCheck = [&]() {
        // Runs once, either before the first constraint that follows a column or at the end of the
        // list. Columns that come later get a null row_check and carry their own CHECK.
        if (row_done) return;
        row_done = true;
        for (const std::string& group : row_check) out += ", CHECK (vyr_chk_row(" + group + "))";
    };
    while (at() && !failed()) {
        // find the end of this element
        size_t k = i_;
        // Depth inside this element: the comma of DECIMAL(5,2) stands at 1 and does not end it, a
        // comma or closing parenthesis at 0 does.
        int d = 0;
        while (k < end_) {
            const Token& tk = t_[k];
            if (tk.kind == TokKind::Op && tk.text == "(") ++d;
            else if (tk.kind == TokKind::Op && tk.text == ")") {
                if (d == 0) break;
                --d;
            } else if (tk.kind == TokKind::Op && tk.text == "," && d == 0) break;
            ++k;
        }
        if (k >= end_) {
            fail(-104, "42601", "END OF STATEMENT");
            return;
        }
        // The first word tells a table constraint from a column.
        const bool constraint = word(0, "CONSTRAINT") || word(0, "PRIMARY") || word(0, "UNIQUE") ||
                                word(0, "FOREIGN") || word(0, "CHECK");
        if (constraint && !first) emitRowCheck();
        if (!first) out += ", ";
        first = false;
        if (constraint) {
            // end_ confines the walk to this constraint; the added level keeps its words from
            // counting as clauses of the whole statement.
            size_t saved = end_;
            end_ = k;
            ++depth_;
            in_from_.push_back(false);
            SeqResult s = sequence(false, false, false);
            --depth_;
            in_from_.pop_back();
            end_ = saved;
            out += s.text;
        } else {
            out += columnDefinition(k, row_done ? nullptr : &row_check);
        }
        // Goes on from the element's end found above, not from where the parsing stopped.
        i_ = k;
        if (op(0, ")")) {
            ++i_;
            break;
        }
        ++i_;  // the comma
    }
    emitRowCheck();
    out += ")";
    // table options (tablespaces, capture, logging) have no meaning here
    i_ = end_;
    r_.sql = out;
}

void Translator::setStatement() {
    // SET CURRENT <name> [=] value | SET SCHEMA | SET PATH
    ++i_;
    std::string name;
    // CURRENT is optional and not part of the register's name.
    if (word(0, "CURRENT")) ++i_;
    while (at() && at()->kind == TokKind::Ident && !op(0, "=")) {
        if (!name.empty() && (at(1) == nullptr)) break;
        // the value may be a bare word: stop before the last word when no '=' follows
        bool more = false;
        // With an "=" ahead the words before it form the name: SET CURRENT QUERY OPTIMIZATION = 5
        // gives QUERY OPTIMIZATION. Without one the first word is the name and the rest the value,
        // as in SET SCHEMA X.
        for (size_t k = 1; at(k); ++k)
            if (at(k)->kind == TokKind::Op && at(k)->text == "=") {
                more = true;
                break;
            }
        if (!more && !name.empty()) break;
        if (!name.empty()) name += " ";
        name += at()->upper;
        ++i_;
        if (!more) break;
    }
    if (op(0, "=")) ++i_;
    std::string value;
    // The remaining tokens are joined without blanks and without their quotes, so the list "A",
    // "B" gives A,B.
    while (at()) {
        const Token& tk = *at();
        if (tk.kind == TokKind::String) {
            std::string v = tk.text.substr(1, tk.text.size() - 2);
            std::string u;
            for (size_t k = 0; k < v.size(); ++k) {
                u += v[k];
                if (v[k] == '\'') ++k;
            }
            value += u;
        } else if (tk.kind == TokKind::Delimited) value += nameOf(tk);
        else value += tk.kind == TokKind::Ident ? tk.upper : tk.text;
        ++i_;
    }
    // Two spellings of one register are brought to a single name.
    if (name == "PATH") name = "FUNCTION PATH";
    if (name == "SQLID") name = "SCHEMA";
    r_.kind = StmtKind::SetRegister;
    r_.register_name = name;
    r_.register_value = value;
}

bool Translator::valuesRow(std::string& out) {
    // A subselect in the parentheses is no list of plain values; sequence handles it.
    if (word(2, "SELECT") || word(2, "WITH") || word(2, "VALUES")) return false;
    const size_t start = i_;
    // The attempt adds markers, hints and perhaps an error to the result, so giving up needs the
    // whole of it back together with the cursor.
    const Translation saved = r_;
    i_ += 2;
    ++depth_;
    in_from_.push_back(false);
    std::string row;
    while (at() && !failed()) {
        Expr e = compare();
        if (failed()) break;
        if (!row.empty()) row += ",";
        row += e.text;
        // One hint and one unnamed alias per value, in step with the result columns.
        r_.select_hints.push_back(e.hint);
        r_.select_aliases.emplace_back();
        if (!op(0, ",")) break;
        ++i_;
    }
    --depth_;
    in_from_.pop_back();
    if (failed() || !op(0, ")")) {
        // not a plain row: the general path takes it from the start
        r_ = saved;
        i_ = start;
        return false;
    }
    // Further rows are left to run's closing sequence call, so the first row alone types the
    // columns.
    ++i_;
    append(out, "VALUES (" + row + ")");
    return true;
}

void Translator::run() {
    // Picks the kind by the first word. Kinds that need no SQLite text return at once; CREATE
    // TABLE, ALTER TABLE, aliases and savepoints build their text here or in a helper; what
    // remains goes through sequence.
    std::string out;
    const Token* first = at();
    if (!first) {
        fail(-198, "42617", "");
        return;
    }
    // Opening parentheses are looked through, so (SELECT ...) UNION ... counts as a query.
    size_t k = 0;
    while (at(k) && at(k)->kind == TokKind::Op && at(k)->text == "(") ++k;
    std::string w = at(k) && at(k)->kind == TokKind::Ident ? at(k)->upper : "";
    if (w == "SELECT" || w == "WITH" || w == "VALUES") r_.kind = StmtKind::Query;
    else if (w == "INSERT") r_.kind = StmtKind::Insert;
    else if (w == "UPDATE") r_.kind = StmtKind::Update;
    else if (w == "DELETE") r_.kind = StmtKind::Delete;
    else if (w == "COMMIT") {
        r_.kind = StmtKind::Commit;
        return;
    } else if (w == "ROLLBACK" && !word(1, "TO") && !(word(1, "WORK") && word(2, "TO"))) {
        // ROLLBACK TO a savepoint is not the end of the unit of work; it goes to the savepoint
        // branch below.
        r_.kind = StmtKind::Rollback;
        return;
    } else if (w == "SET") {
        if (word(1, "CONNECTION") || word(1, "INTEGRITY")) {
            // SET INTEGRITY is accepted without effect, SET CONNECTION is refused.
            r_.kind = word(1, "INTEGRITY") ? StmtKind::NoOp : StmtKind::Other;
            if (r_.kind == StmtKind::Other) fail(-104, "42601", "CONNECTION");
            return;
        }
        setStatement();
        return;
    } else if (w == "CALL") {
        r_.kind = StmtKind::Call;
        r_.token = at(1) ? nameOf(*at(1)) : "";
        return;
    } else if (w == "GRANT" || w == "REVOKE" || w == "COMMENT" || w == "RUNSTATS") {
        r_.kind = StmtKind::CatalogDdl;
        return;
    } else if (w == "LOCK" || w == "LABEL") {
        r_.kind = StmtKind::NoOp;
        return;
    } else if ((w == "CREATE" && word(1, "DISTINCT") && word(2, "TYPE")) ||
               (w == "DROP" && (word(1, "TYPE") || (word(1, "DISTINCT") && word(2, "TYPE"))))) {
        r_.kind = StmtKind::CatalogDdl;
        return;
    } else if (w == "CREATE" || w == "DROP" || w == "ALTER") {
        r_.kind = StmtKind::Ddl;
        if (w == "CREATE" && (word(1, "TABLESPACE") || word(1, "DATABASE") || word(1, "SCHEMA") ||
                              word(1, "BUFFERPOOL") || word(1, "STOGROUP"))) {
            // Storage and schema objects have no counterpart in SQLite, so these are accepted and
            // do nothing.
            r_.kind = StmtKind::NoOp;
            return;
        }
        if (w == "DROP" && (word(1, "TABLESPACE") || word(1, "DATABASE") || word(1, "SCHEMA"))) {
            r_.kind = StmtKind::NoOp;
            return;
        }
        if (w == "CREATE" && word(1, "TABLE")) {
            createTable();
            return;
        }
        if (w == "CREATE" && (word(1, "INDEX") || (word(1, "UNIQUE") && word(2, "INDEX")))) {
            // the key list ends what SQLite reads: CLUSTER, PCTFREE and the
            // other options of the index have no meaning here
            size_t k = 0;
            while (at(k) && !word(k, "ON")) ++k;
            while (at(k) && !op(k, "(")) ++k;
            // Counts from the key list's opening parenthesis to its match and cuts the statement
            // there: in ON T (A, B) CLUSTER the last word is no longer seen.
            int d = 0;
            for (; at(k); ++k) {
                if (op(k, "(")) ++d;
                else if (op(k, ")") && --d == 0) break;
            }
            if (at(k)) end_ = i_ + k + 1;
        }
        if (w == "CREATE" && (word(1, "ALIAS") || word(1, "SYNONYM"))) {
            // an alias reads its table through a view
            i_ += 2;
            // nameOrCall clears the flag, so it is set again before the second name.
            table_next_ = true;
            Expr alias = nameOrCall();
            if (!word(0, "FOR")) {
                fail(-104, "42601", at() ? at()->text : "END OF STATEMENT");
                return;
            }
            ++i_;
            table_next_ = true;
            Expr target = nameOrCall();
            r_.sql = "CREATE VIEW " + alias.text + " AS SELECT * FROM " + target.text;
            return;
        }
        if (w == "DROP" && (word(1, "ALIAS") || word(1, "SYNONYM"))) {
            i_ += 2;
            table_next_ = true;
            Expr alias = nameOrCall();
            r_.sql = "DROP VIEW " + alias.text;
            return;
        }
        if (w == "ALTER" && word(1, "TABLE")) {
            i_ += 2;
            table_next_ = true;
            Expr name = nameOrCall();
            // Adding a column is the one change handled; the other forms of ALTER TABLE end in the
            // refusal below.
            if (word(0, "ADD") && !word(1, "CONSTRAINT") && !word(1, "PRIMARY") &&
                !word(1, "UNIQUE") && !word(1, "FOREIGN") && !word(1, "CHECK")) {
                ++i_;
                if (word(0, "COLUMN")) ++i_;
                std::string def = columnDefinition(end_);
                r_.sql = "ALTER TABLE " + name.text + " ADD COLUMN " + def;
                return;
            }
            fail(-104, "42601", at() ? at()->text : "END OF STATEMENT");
            return;
        }
    } else if (w == "SAVEPOINT" || w == "RELEASE" || w == "ROLLBACK") {
        r_.kind = StmtKind::Other;
        // SAVEPOINT x ON ROLLBACK RETAIN CURSORS / RELEASE [TO] SAVEPOINT x / ROLLBACK [WORK] TO SAVEPOINT x
        std::string name;
        // The name is the token behind the word SAVEPOINT, wherever that stands: ROLLBACK WORK TO
        // SAVEPOINT S gives S.
        for (size_t j = 0; at(j); ++j)
            if (isWord(*at(j), "SAVEPOINT") && at(j + 1)) {
                name = at(j + 1)->kind == TokKind::Delimited ? at(j + 1)->text : at(j + 1)->upper;
                break;
            }
        if (w == "SAVEPOINT" && at(1))
            name = at(1)->kind == TokKind::Delimited ? at(1)->text : at(1)->upper;
        if (name.empty()) {
            fail(-104, "42601", w);
            return;
        }
        // Built anew from the name, so ON ROLLBACK RETAIN CURSORS is left out.
        r_.sql = (w == "SAVEPOINT" ? "SAVEPOINT "
                  : w == "RELEASE" ? "RELEASE SAVEPOINT "
                                   : "ROLLBACK TO SAVEPOINT ") +
                 name;
        return;
    } else {
        r_.kind = StmtKind::Other;
    }
    // Handles just a SELECT that is the first token. A query that opens with WITH or a parenthesis
    // goes to sequence whole; it records no item hints, and outer_from_pos_ stays npos, so it gets
    // no hidden row id.
    if (r_.kind == StmtKind::Query && word(0, "SELECT")) selectStatement(out);
    else if (r_.kind == StmtKind::Query && word(0, "VALUES") && op(1, "(")) valuesRow(out);
    SeqResult s = sequence(false, false, false);
    append(out, s.text);
    if (failed()) return;
    if (at()) {
        fail(-104, "42601", at()->text);
        return;
    }
    // A searched statement chooses its rows itself; a positioned one has its cursor's name in
    // current_of.
    if (r_.kind == StmtKind::Update || r_.kind == StmtKind::Delete)
        r_.searched = r_.current_of.empty();
    r_.sql = out;
    // The text without the hidden column; for other statements and queries that get none, it
    // equals sql.
    r_.sql_plain = out;
    // Queries over one table carry the row id as a hidden last column, so
    // that positioned UPDATE and DELETE can find the cursor's row.
    if (r_.kind == StmtKind::Query && outer_from_pos_ != std::string::npos && outer_simple_ &&
        !read_only_ && r_.from_tables.size() >= 1) {
        const TableRef& ref = r_.from_tables.front();
        // Once a table has an alias, SQLite no longer accepts its own name as qualifier.
        std::string q = ref.alias.empty() ? ref.table : ref.alias;
        std::string quoted = "\"";
        for (char c : q) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        quoted += "\"";
        // SELECT A FROM T becomes SELECT A, "T".rowid FROM T. hidden_rowid tells that the last
        // column is not one the statement asked for.
        r_.sql =
            out.substr(0, outer_from_pos_) + ", " + quoted + ".rowid" + out.substr(outer_from_pos_);
        r_.hidden_rowid = true;
    }
}

}  // namespace

bool isProcedureDdl(const std::vector<Token>& tokens) {
    // The size test comes first, so an empty or one-word text is not read past its end.
    return tokens.size() >= 2 && (isWord(tokens[0], "CREATE") || isWord(tokens[0], "DROP")) &&
           isWord(tokens[1], "PROCEDURE");
}

Translation translateSql(const std::string& text, const TranslateContext* context) {
    Translation r;
    // The tokens live here for the whole translation, since the Translator keeps a reference to
    // them. A failure comes back in the result with its sqlcode, sqlstate and token.
    ScanResult sc = scanSql(text);
    if (!sc.ok) {
        r.ok = false;
        // The scanner's error token tells the cases apart: one that starts with a quote is a
        // broken literal or name (-10), anything else a character or comment that does not scan
        // (-7).
        if (!sc.error_token.empty() && (sc.error_token[0] == '\'' || sc.error_token[0] == '"')) {
            r.sqlcode = -10;
            r.sqlstate = "42603";
        } else {
            r.sqlcode = -7;
            r.sqlstate = "42601";
        }
        r.token = sc.error_token.substr(0, 40);
        return r;
    }
    // procedure definitions hold statements of their own: their text is
    // the procedure layer's to read
    if (isProcedureDdl(sc.tokens)) {
        r.kind = StmtKind::ProcedureDdl;
        // Semicolons at the end are left out, those inside the body stay. The loop cannot run past
        // the front, as the first two tokens are words.
        size_t last = sc.tokens.size();
        while (sc.tokens[last - 1].kind == TokKind::Semicolon) --last;
        const Token& t = sc.tokens[last - 1];
        r.definition = text.substr(0, t.offset + t.text.size());
        return r;
    }
    // one statement per text: a trailing semicolon is allowed
    size_t end = sc.tokens.size();
    while (end > 0 && sc.tokens[end - 1].kind == TokKind::Semicolon) --end;
    // Tokens are searched, not characters, so a semicolon inside a literal does no harm; one
    // between two statements is refused.
    for (size_t k = 0; k < end; ++k) {
        if (sc.tokens[k].kind == TokKind::Semicolon) {
            r.ok = false;
            r.sqlcode = -104;
            r.sqlstate = "42601";
            r.token = ";";
            return r;
        }
    }
    Translator tr(sc.tokens, end, r, context);
    tr.run();
    if (r.ok && (r.kind == StmtKind::Ddl || r.kind == StmtKind::CatalogDdl)) {
        // There is a last token: an empty statement has already failed in run. The definition is
        // cut from the original text, so its case and spacing are kept.
        const Token& last = sc.tokens[end - 1];
        r.definition = text.substr(0, last.offset + last.text.size());
    }
    return r;
}

}  // namespace vyrsrv
