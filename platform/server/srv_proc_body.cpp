/*
 * Turns the tokens of a procedure body into a tree of BodyStmt without running or translating SQL.
 * parseProcedureBody() makes one BodyParser for one body; block() and statement() call each other
 * for nested text and share a single position, i_. Scopes are pushed and popped along the way, so
 * a name is checked against what was declared before it. The first error fills the SQLCA, and its
 * code is handed up through the callers, which stop at once. joinTokens() is the way back from
 * tokens to text.
 */
#include "srv_proc_body.h"

#include "srv_outcome.h"

namespace vyrsrv {
namespace {

// Deepest nesting of blocks, IF and WHILE a body may have: deeper text is
// refused, so no body can exhaust the stack of the parser or the runner.
constexpr int kMaxNesting = 64;

// The names one block declares. A cursor is kept with its number, which is how the runner finds it
// later.
struct Scope {
    std::vector<std::string> variables;
    std::vector<std::pair<std::string, uint16_t>> cursors;
};

// Recursive descent without backtracking. The int methods return 0 or the sqlcode already set in
// the SQLCA. syntax() reports the token at the current position, so a method must leave i_ on the
// offending token before calling it. One object serves one parse: depth_ and scopes_ are not
// restored after an error.
class BodyParser {
public:
    BodyParser(const std::vector<Token>& t, SQLCA* ca) : t_(t), ca_(ca) {}

    int parse(size_t begin, const std::vector<ProcParam>& params, std::vector<BodyStmt>* out) {
        // Trailing semicolons are cut off by moving end_, so that the check after END can ask for
        // the exact end of the text.
        end_ = t_.size();
        while (end_ > 0 && t_[end_ - 1].kind == TokKind::Semicolon) --end_;
        // Parameters get a scope outside the body's own block, so a variable of the body may bear
        // a parameter's name and then hides it.
        Scope outer;
        for (const ProcParam& p : params) outer.variables.push_back(p.name);
        scopes_.push_back(outer);
        i_ = begin;
        if (!word(0, "BEGIN")) return syntax();
        ++i_;
        if (block(out, "END") != 0) return ca_->sqlcode;
        ++i_;  // END
        if (i_ != end_) return syntax();
        return 0;
    }

private:
    // Held by reference: the caller's tokens must outlive the parser.
    const std::vector<Token>& t_;
    SQLCA* ca_;
    size_t i_ = 0;
    size_t end_ = 0;
    int depth_ = 0;
    // The last cursor number given. Numbers are not reused when a block ends, so cursors of the
    // same name in two blocks stay apart.
    uint16_t cursors_ = 0;
    std::vector<Scope> scopes_;

    // Null past the end, which lets word(), op() and isName() look ahead without checking how many
    // tokens are left.
    const Token* at(size_t k = 0) const { return i_ + k < end_ ? &t_[i_ + k] : nullptr; }
    bool word(size_t k, const char* w) const {
        const Token* p = at(k);
        return p != nullptr && isWord(*p, w);
    }
    bool op(size_t k, const char* o) const {
        const Token* p = at(k);
        return p != nullptr && p->kind == TokKind::Op && p->text == o;
    }
    bool semicolon() const {
        const Token* p = at();
        return p != nullptr && p->kind == TokKind::Semicolon;
    }
    bool isName(size_t k = 0) const {
        const Token* p = at(k);
        return p != nullptr && (p->kind == TokKind::Ident || p->kind == TokKind::Delimited);
    }
    int syntax() {
        const Token* p = at();
        sqlcaSet(ca_, -104, "42601", {p ? p->text : "END OF STATEMENT", ""});
        return ca_->sqlcode;
    }
    int fail(int code, const char* state, const std::string& token) {
        sqlcaSet(ca_, code, state, {token});
        return code;
    }

    bool declared(const std::string& name) const {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (const std::string& v : s->variables)
                if (v == name) return true;
        return false;
    }
    // The innermost scope is searched first, so an inner cursor hides an outer one of the same
    // name. 0 can mean "not declared" because numbers start at 1.
    uint16_t cursorNumber(const std::string& name) const {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (const auto& c : s->cursors)
                if (c.first == name) return c.second;
        return 0;
    }
    int target(std::string* name) {
        if (!isName()) return syntax();
        *name = tokenName(*at());
        if (!declared(*name)) return fail(-206, "42703", *name);
        ++i_;
        return 0;
    }
    // The statement's end: a semicolon.
    int terminator() {
        if (!semicolon()) return syntax();
        ++i_;
        return 0;
    }

    // Tokens up to the semicolon that ends the statement. Parameter markers
    // have no value in a body; ":name" references must name a variable.
    int statementTokens(std::vector<Token>* out) {
        // The loop also stops when the text runs out; terminator() then finds no semicolon and
        // reports END OF STATEMENT.
        while (at() && !semicolon()) {
            const Token& tk = *at();
            if (tk.kind == TokKind::Param) {
                if (tk.text == "?") return syntax();
                if (!declared(tokenName(tk))) return fail(-206, "42703", tokenName(tk));
            }
            out->push_back(tk);
            ++i_;
        }
        return out->empty() ? syntax() : terminator();
    }

    // An expression or condition: tokens up to one of the stop words (or a
    // comma, with `comma`) outside parentheses and CASE ... END.
    int expression(std::vector<Token>* out, std::initializer_list<const char*> stops,
                   bool comma = false) {
        // In SET a = f(x, y), b = 1 the first comma stands at parens 1 and is kept, the second at
        // 0 and ends the expression. In IF CASE WHEN x = 1 THEN 2 END = 2 THEN the first THEN is
        // met while cases is 1, so it belongs to the condition.
        int parens = 0, cases = 0;
        while (at()) {
            const Token& tk = *at();
            // A semicolon ends the expression even inside parentheses; the count left open then
            // makes the return below a syntax error.
            if (tk.kind == TokKind::Semicolon) break;
            if (parens == 0 && cases == 0) {
                bool stop = comma && tk.kind == TokKind::Op && tk.text == ",";
                for (const char* w : stops)
                    if (isWord(tk, w)) stop = true;
                if (stop) break;
            }
            if (tk.kind == TokKind::Op && tk.text == "(") ++parens;
            else if (tk.kind == TokKind::Op && tk.text == ")") {
                if (--parens < 0) return syntax();
            } else if (isWord(tk, "CASE")) ++cases;
            else if (isWord(tk, "END") && cases > 0) --cases;
            if (tk.kind == TokKind::Param) {
                if (tk.text == "?") return syntax();
                if (!declared(tokenName(tk))) return fail(-206, "42703", tokenName(tk));
            }
            out->push_back(tk);
            ++i_;
        }
        // The stop word is not consumed, and a semicolon or the end of the text also gives 0, so a
        // caller that needs THEN or DO must check for it.
        return out->empty() || parens != 0 ? syntax() : 0;
    }

    // Statements up to (not including) one of the closing words.
    int block(std::vector<BodyStmt>* out, const char* close1, const char* close2 = nullptr,
              const char* close3 = nullptr) {
        // The body's own BEGIN counts as level 1: 64 levels pass, the 65th is refused.
        if (++depth_ > kMaxNesting) return fail(-101, "54001", "");
        scopes_.emplace_back();
        while (at() && !word(0, close1) && !(close2 && word(0, close2)) &&
               !(close3 && word(0, close3))) {
            BodyStmt st;
            if (statement(&st) != 0) return ca_->sqlcode;
            out->push_back(std::move(st));
        }
        scopes_.pop_back();
        --depth_;
        // On success the position stands on the closing word, which the caller consumes. Running
        // out of tokens means that word is missing.
        return at() ? 0 : syntax();
    }

    int statement(BodyStmt* st) {
        if (word(0, "DECLARE")) return declare(st);
        if (word(0, "SET")) return assignment(st);
        if (word(0, "SELECT") || word(0, "VALUES")) return selectInto(st);
        if (word(0, "INSERT") || word(0, "UPDATE") || word(0, "DELETE")) {
            st->kind = BodyKind::Change;
            return statementTokens(&st->sql);
        }
        if (word(0, "OPEN") || word(0, "CLOSE")) {
            st->kind = word(0, "OPEN") ? BodyKind::Open : BodyKind::Close;
            ++i_;
            if (!isName()) return syntax();
            std::string name = tokenName(*at());
            // The name is resolved to a number here, by the scopes at this point of the text, so
            // the runner need not repeat the name lookup.
            st->cursor = cursorNumber(name);
            if (st->cursor == 0) return fail(-504, "34000", name);
            st->names.push_back(name);
            ++i_;
            return terminator();
        }
        if (word(0, "IF")) return ifStatement(st);
        if (word(0, "WHILE")) {
            st->kind = BodyKind::While;
            ++i_;
            st->exprs.emplace_back();
            if (expression(&st->exprs[0], {"DO"}) != 0) return ca_->sqlcode;
            if (!word(0, "DO")) return syntax();
            ++i_;
            st->blocks.emplace_back();
            if (block(&st->blocks[0], "END") != 0) return ca_->sqlcode;
            // block() stopped on END, so the word that must follow it is one token ahead.
            if (!word(1, "WHILE")) return syntax();
            i_ += 2;
            return terminator();
        }
        if (word(0, "BEGIN")) {
            st->kind = BodyKind::Block;
            ++i_;
            st->blocks.emplace_back();
            if (block(&st->blocks[0], "END") != 0) return ca_->sqlcode;
            ++i_;
            return terminator();
        }
        if (word(0, "SIGNAL")) return signal(st);
        return syntax();
    }

    int declare(BodyStmt* st) {
        ++i_;
        if (isName() && word(1, "CURSOR")) {
            st->kind = BodyKind::DeclareCursor;
            std::string name = tokenName(*at());
            // Only the current block is searched: an inner block may declare a cursor with the
            // name of an outer one.
            for (const auto& c : scopes_.back().cursors)
                if (c.first == name) {
                    sqlcaSet(ca_, -601, "42710", {name, "CURSOR"});
                    return ca_->sqlcode;
                }
            i_ += 2;
            // WITH HOLD and WITH RETURN [TO CALLER | TO CLIENT] in any order
            for (;;) {
                // Options are taken as pairs of words; anything else ends the loop and is left for
                // the FOR check. TO CALLER and TO CLIENT are accepted but lead to the same flag.
                if (word(0, "WITH") && word(1, "HOLD")) {
                    st->hold = true;
                    i_ += 2;
                } else if (word(0, "WITH") && word(1, "RETURN")) {
                    st->with_return = true;
                    i_ += 2;
                    if (word(0, "TO") && (word(1, "CALLER") || word(1, "CLIENT"))) i_ += 2;
                } else if (word(0, "WITHOUT") && (word(1, "HOLD") || word(1, "RETURN"))) {
                    i_ += 2;
                } else {
                    break;
                }
            }
            // WITH after FOR starts a query with common table expressions, unlike the WITH of the
            // options above.
            if (!word(0, "FOR") || !(word(1, "SELECT") || word(1, "WITH") || word(1, "VALUES")))
                return syntax();
            ++i_;
            if (statementTokens(&st->sql) != 0) return ca_->sqlcode;
            st->names.push_back(name);
            st->cursor = ++cursors_;
            scopes_.back().cursors.emplace_back(name, st->cursor);
            return 0;
        }
        st->kind = BodyKind::Declare;
        for (;;) {
            if (!isName()) return syntax();
            std::string name = tokenName(*at());
            for (const std::string& v : scopes_.back().variables)
                if (v == name) return fail(-590, "42734", name);
            // The names join the scope only at the end of the statement, so DECLARE a, a INTEGER
            // has to be caught in the statement's own list.
            for (const std::string& v : st->names)
                if (v == name) return fail(-590, "42734", name);
            st->names.push_back(name);
            ++i_;
            if (!op(0, ",")) break;
            ++i_;
        }
        bool bad = false;
        size_t pos = i_;
        // parseSqlType() is given the whole token vector and knows nothing of end_, so the
        // position it reaches is checked against end_ here.
        if (!parseSqlType(t_, pos, st->type, &bad) || pos > end_) {
            if (bad) return fail(-604, "42611", at() ? at()->text : "");
            return syntax();
        }
        i_ = pos;
        if (word(0, "DEFAULT")) {
            ++i_;
            st->exprs.emplace_back();
            if (expression(&st->exprs[0], {}) != 0) return ca_->sqlcode;
        }
        if (terminator() != 0) return ca_->sqlcode;
        // in scope from the next statement on
        for (const std::string& v : st->names) scopes_.back().variables.push_back(v);
        return 0;
    }

    int assignment(BodyStmt* st) {
        st->kind = BodyKind::Set;
        ++i_;
        for (;;) {
            std::string name;
            if (target(&name) != 0) return ca_->sqlcode;
            if (!op(0, "=")) return syntax();
            ++i_;
            st->names.push_back(name);
            st->exprs.emplace_back();
            if (expression(&st->exprs.back(), {}, true) != 0) return ca_->sqlcode;
            if (!op(0, ",")) break;
            ++i_;
        }
        return terminator();
    }

    // SELECT ... INTO v, ... FROM ... or VALUES ... INTO v, ...: the INTO
    // clause stands outside parentheses; the rest is the query.
    int selectInto(BodyStmt* st) {
        st->kind = BodyKind::SelectInto;
        int parens = 0;
        bool into = false;
        while (at() && !semicolon()) {
            const Token& tk = *at();
            if (tk.kind == TokKind::Op && tk.text == "(") ++parens;
            if (tk.kind == TokKind::Op && tk.text == ")") --parens;
            // SELECT a, b INTO x, y FROM t becomes names x, y and sql SELECT a, b FROM t. An INTO
            // inside parentheses does not count.
            if (parens == 0 && !into && isWord(tk, "INTO")) {
                into = true;
                ++i_;
                for (;;) {
                    std::string name;
                    if (target(&name) != 0) return ca_->sqlcode;
                    st->names.push_back(name);
                    if (!op(0, ",")) break;
                    ++i_;
                }
                // tk still refers to INTO; starting the loop again looks at the token after the
                // targets.
                continue;
            }
            if (tk.kind == TokKind::Param) {
                if (tk.text == "?") return syntax();
                if (!declared(tokenName(tk))) return fail(-206, "42703", tokenName(tk));
            }
            st->sql.push_back(tk);
            ++i_;
        }
        if (!into) return syntax();
        return terminator();
    }

    int ifStatement(BodyStmt* st) {
        st->kind = BodyKind::If;
        ++i_;  // IF
        for (;;) {
            // Conditions and blocks grow in pairs, and ELSE adds a block alone. IF with one ELSEIF
            // and an ELSE gives 2 exprs and 3 blocks, which is how the runner knows the last one
            // needs no condition.
            st->exprs.emplace_back();
            if (expression(&st->exprs.back(), {"THEN"}) != 0) return ca_->sqlcode;
            if (!word(0, "THEN")) return syntax();
            ++i_;
            st->blocks.emplace_back();
            if (block(&st->blocks.back(), "ELSEIF", "ELSE", "END") != 0) return ca_->sqlcode;
            if (word(0, "ELSEIF")) {
                ++i_;
                continue;
            }
            break;
        }
        if (word(0, "ELSE")) {
            ++i_;
            st->blocks.emplace_back();
            if (block(&st->blocks.back(), "END") != 0) return ca_->sqlcode;
        }
        if (!word(0, "END") || !word(1, "IF")) return syntax();
        i_ += 2;
        return terminator();
    }

    int signal(BodyStmt* st) {
        st->kind = BodyKind::Signal;
        ++i_;
        if (!word(0, "SQLSTATE")) return syntax();
        ++i_;
        if (word(0, "VALUE")) ++i_;
        const Token* state = at();
        if (state == nullptr || state->kind != TokKind::String || state->text[0] != '\'')
            return syntax();
        // The token text keeps its quotes: '70001' is 7 characters, of which the 5 in the middle
        // are the state. Class 00 is refused because it stands for success.
        std::string value = state->text.substr(1, state->text.size() - 2);
        bool valid = value.size() == 5 && value.compare(0, 2, "00") != 0;
        for (char c : value)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) valid = false;
        if (!valid) return fail(-104, "42601", state->text);
        st->sqlstate = value;
        ++i_;
        if (word(0, "SET")) {
            if (!word(1, "MESSAGE_TEXT") || !op(2, "=")) {
                // Moves past SET so that syntax() names the word after it.
                ++i_;
                return syntax();
            }
            i_ += 3;
            st->exprs.emplace_back();
            if (expression(&st->exprs[0], {}) != 0) return ca_->sqlcode;
        }
        return terminator();
    }
};

}  // namespace

std::string joinTokens(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        // Tokens keep their own quotes, so a blank between them is enough to stop two words from
        // running together.
        if (!out.empty()) out += ' ';
        out += t.text;
    }
    return out;
}

int parseProcedureBody(const std::vector<Token>& tokens, size_t begin,
                       const std::vector<ProcParam>& params, std::vector<BodyStmt>* out,
                       SQLCA* ca) {
    // Statements are added as they are parsed, so after an error the list may hold the part before
    // it.
    out->clear();
    BodyParser parser(tokens, ca);
    return parser.parse(begin, params, out);
}

}  // namespace vyrsrv
