// CALL of SQL procedures on a link: the procedure found in the catalog, its
// arguments read from the caller's SQLDA, its body run statement by
// statement with parameters and variables bound as values (never written
// into SQL text), its OUT and INOUT values written back, and the cursors it
// returns left open as result sets, fetched and closed under the package
// of the procedure. Also CREATE and DROP PROCEDURE, and the result-set
// information of the last CALL.
#include <algorithm>
#include <cstring>

#include "srv_link.h"
#include "srv_proc_body.h"
#include "srv_proc_values.h"
#include "srv_procedures.h"

namespace vyrsrv {
namespace {

// Server classes of the host and midrange personalities.
constexpr uint32_t kHostClasses = 0x1 | 0x2 | 0x10 | 0x400 | 0x800 | 0x4000 | 0x200000;

// Cuts or pads to exactly 8 bytes: "ABC" gets five blanks. The fixed width lets package keys and
// ids be built by plain joining and taken apart by offset.
std::string padded8(const std::string& s) {
    std::string out = s.substr(0, 8);
    out.resize(8, ' ');
    return out;
}

// Changes a to z only and leaves other bytes alone, so the result does not depend on the locale.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The schemas of a CURRENT FUNCTION PATH value: "A","B",C.
std::vector<std::string> pathSchemas(const std::string& path) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    // Runs one step past the end with a comma made up there, so the last schema is flushed like
    // the others. The path "A""B", C gives A"B and C: the doubled quote stands for one, and blanks
    // around an entry are trimmed. An entry that is empty is skipped, so an empty path gives no
    // schemas.
    for (size_t i = 0; i <= path.size(); ++i) {
        char c = i < path.size() ? path[i] : ',';
        if (c == '"') {
            if (quoted && i + 1 < path.size() && path[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            size_t b = current.find_first_not_of(' ');
            size_t e = current.find_last_not_of(' ');
            if (b != std::string::npos) out.push_back(current.substr(b, e - b + 1));
            current.clear();
        } else {
            current += c;
        }
    }
    return out;
}

bool isCallText(const std::string& text) {
    ScanResult sc = scanSql(text);
    return sc.ok && !sc.tokens.empty() && isWord(sc.tokens[0], "CALL");
}

bool isOp(const Token& t, const char* o) { return t.kind == TokKind::Op && t.text == o; }

// A word after which a name is a table, an alias or a correlation name,
// never a value.
bool namesNoValue(const Token& t) {
    return isWord(t, "AS") || isWord(t, "FROM") || isWord(t, "JOIN") || isWord(t, "INTO") ||
           isWord(t, "UPDATE") || isWord(t, "TABLE");
}

}  // namespace

// One CALL: the procedure's variables and cursors while its body runs.
class ProcedureRun {
public:
    // Keeps references to the link and the definition, so both must outlive the run. Link::call()
    // holds the definition in a local variable declared before the run.
    ProcedureRun(Link& link, const ProcDef& def, Link::PackageState* pkg, SQLCA* ca)
        : link_(link), def_(def), pkg_(pkg), ca_(ca) {}
    ~ProcedureRun() {
        if (column_probe_ != nullptr) sqlite3_finalize(column_probe_);
    }
    ProcedureRun(const ProcedureRun&) = delete;
    ProcedureRun& operator=(const ProcedureRun&) = delete;

    // Arguments in, body, arguments out, result sets: the CALL's sqlcode.
    int call(cli_sqlda* args, const std::string& shown_name);

private:
    struct Variable {
        std::string name;
        DeclType type;
        ProcValue value;
    };
    // A statement prepared for one run, finalized when it goes.
    struct Temp {
        // Used for statements that end with the method that prepared them. Cursors are prepared in
        // sections of the package instead, because a returned one must outlive the CALL.
        Link::Section section;
        ~Temp() {
            if (section.stmt != nullptr) sqlite3_finalize(section.stmt);
        }
    };

    Link& link_;
    const ProcDef& def_;
    Link::PackageState* pkg_;
    SQLCA* ca_;
    // The parameters come first, in order, so vars_[k] is parameter k; argumentRow() depends on
    // that. The vector only grows during a run, which keeps the indexes in scopes_ valid, while a
    // pointer from variable() lasts only until the next variable is added.
    std::vector<Variable> vars_;
    std::vector<std::vector<size_t>> scopes_;  // indexes into vars_
    // Declarations in the blocks now running; the pointers lead into the body that call() holds.
    std::vector<const BodyStmt*> cursor_decls_;
    std::vector<uint16_t> opened_;  // cursors opened by this CALL, in order
    sqlite3_stmt* column_probe_ = nullptr;

    int fail(int code, const char* state, const std::string& token) {
        sqlcaSet(ca_, code, state, {token});
        return code;
    }
    Variable* variable(const std::string& name) {
        // Innermost scope first, so a variable of a block hides an outer variable or a parameter
        // of the same name.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (size_t k : *s)
                if (vars_[k].name == name) return &vars_[k];
        return nullptr;
    }
    bool isColumn(const std::string& name, const std::vector<std::string>& tables);
    int prepare(const std::string& prefix, const std::vector<Token>& tokens, Link::Section& s);
    int stepFailed(int rc, const Link::Section& s);
    int assign(Variable& v, sqlite3_value* value) {
        return assignValue(v.type, value, &v.value, ca_) ? 0 : ca_->sqlcode;
    }
    int evaluate(const std::vector<Token>& expr, Variable& target);
    int condition(const std::vector<Token>& cond, bool* holds);
    int block(const std::vector<BodyStmt>& statements);
    int statement(const BodyStmt& st);
    int selectInto(const BodyStmt& st);
    int change(const BodyStmt& st);
    int open(const BodyStmt& st);
    void closeCursor(uint16_t number);
    int argumentRow(cli_sqlda* args, bool from_caller, Temp& t);
    int readArguments(cli_sqlda* args);
    int writeArguments(cli_sqlda* args);
    int finish(const std::string& shown_name);
};

bool ProcedureRun::isColumn(const std::string& name, const std::vector<std::string>& tables) {
    if (tables.empty()) return false;
    // The probe is prepared on first use and kept for the rest of the run; the destructor
    // finalizes it. If it cannot be prepared, the name counts as no column and stays a variable.
    if (column_probe_ == nullptr &&
        sqlite3_prepare_v2(link_.db_, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", -1,
                           &column_probe_, nullptr) != SQLITE_OK)
        return false;
    for (const std::string& table : tables) {
        sqlite3_reset(column_probe_);
        sqlite3_bind_text(column_probe_, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(column_probe_, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        bool found = sqlite3_step(column_probe_) == SQLITE_ROW;
        // Reset at once, also after a hit, since a statement left on a row would keep its read on
        // the database open.
        sqlite3_reset(column_probe_);
        if (found) return true;
    }
    return false;
}

// The statement `prefix` + tokens prepared in `s`, each name of a variable
// or parameter replaced by a marker bound to its value. A name that is a
// column of a table the statement reads or changes stays the column, as it
// does in SQL; the column list of an INSERT names columns only.
int ProcedureRun::prepare(const std::string& prefix, const std::vector<Token>& tokens,
                          Link::Section& s) {
    // The first translation, with the names still in the text, serves to learn the kind of
    // statement and its tables. The text that is run is built further down, when it is known which
    // names are variables.
    Translation probe = translateSql(prefix + joinTokens(tokens));
    if (!probe.ok) {
        sqlcaSet(ca_, probe.sqlcode, probe.sqlstate.c_str(), {probe.token, ""});
        return ca_->sqlcode;
    }
    std::vector<std::string> tables;
    // The target of an INSERT is left out: in INSERT INTO T (A) VALUES (A) the second A must be
    // the variable, although T has a column A.
    for (const TableRef& ref : probe.from_tables)
        if (probe.kind != StmtKind::Insert || ref.table != probe.target_table)
            tables.push_back(ref.table);
    // the INSERT column list: the parentheses right after the target
    size_t list_begin = 0, list_end = 0;
    if (probe.kind == StmtKind::Insert) {
        // For INSERT INTO S . T ( A , B ) the word INTO is token 1. j starts at 2, steps over the
        // qualifier to 4, and the list runs from token 5 to token 9, so tokens 6 to 8 stay column
        // names. A parenthesis followed by SELECT or VALUES opens a query, not a column list.
        for (size_t k = 0; k + 1 < tokens.size(); ++k) {
            if (!isWord(tokens[k], "INTO")) continue;
            size_t j = k + 1;
            while (j + 2 < tokens.size() && isOp(tokens[j + 1], ".")) j += 2;
            if (j + 1 < tokens.size() && isOp(tokens[j + 1], "(") && j + 2 < tokens.size() &&
                !isWord(tokens[j + 2], "SELECT") && !isWord(tokens[j + 2], "VALUES")) {
                list_begin = j + 1;
                list_end = j + 1;
                while (list_end < tokens.size() && !isOp(tokens[list_end], ")")) ++list_end;
            }
            break;
        }
    }
    std::string text = prefix;
    std::vector<const Variable*> bound;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& tk = tokens[k];
        const Variable* v = nullptr;
        // A name written with a colon is the variable even where a column has the same name, as
        // isColumn() is not asked.
        if (tk.kind == TokKind::Param) {
            v = variable(tokenName(tk));
            // Plain names pass several tests before they are looked up: one next to a period is
            // part of a qualified name, and one before a parenthesis is a function.
            if (v == nullptr) return fail(-206, "42703", tk.text);
        } else if ((tk.kind == TokKind::Ident || tk.kind == TokKind::Delimited) &&
                   !(k > 0 && (isOp(tokens[k - 1], ".") || namesNoValue(tokens[k - 1]))) &&
                   !(k + 1 < tokens.size() &&
                     (isOp(tokens[k + 1], ".") || isOp(tokens[k + 1], "("))) &&
                   !(k > list_begin && k < list_end)) {
            v = variable(tokenName(tk));
            if (v != nullptr && isColumn(tokenName(tk), tables)) v = nullptr;
        }
        if (!text.empty()) text += ' ';
        // Markers are added in the order of `bound`, so marker k + 1 takes bound[k]. With prefix
        // SELECT, the expression total + price over two variables becomes SELECT ? + ? with total
        // and price bound. A variable used twice gets two markers.
        if (v != nullptr) {
            text += '?';
            bound.push_back(v);
        } else {
            text += tk.text;
        }
    }
    if (link_.prepareSection(pkg_, s, text.c_str(), ca_) != 0) return ca_->sqlcode;
    // The markers in the prepared statement must match those written here one for one; otherwise
    // values would land on the wrong markers or be left out. The message carries at most the first
    // 40 characters of the statement.
    if (s.stmt == nullptr || sqlite3_bind_parameter_count(s.stmt) != static_cast<int>(bound.size()))
        return fail(-104, "42601", joinTokens(tokens).substr(0, 40));
    for (size_t k = 0; k < bound.size(); ++k)
        bindValue(s.stmt, static_cast<int>(k + 1), bound[k]->value);
    return 0;
}

int ProcedureRun::stepFailed(int rc, const Link::Section& s) {
    ErrorContext ctx;
    // The context is taken from the statement itself, whether it has markers and whether it is a
    // DELETE, and handed to the link, which fills the SQLCA.
    ctx.with_host_vars = sqlite3_bind_parameter_count(s.stmt) > 0;
    ctx.is_delete = s.tr.kind == StmtKind::Delete;
    link_.stepFailed(rc, ca_, ctx);
    return ca_->sqlcode;
}

int ProcedureRun::evaluate(const std::vector<Token>& expr, Variable& target) {
    // The expression is run as a SELECT of one column without a table, which yields one row.
    Temp t;
    if (prepare("SELECT", expr, t.section) != 0) return ca_->sqlcode;
    int rc = sqlite3_step(t.section.stmt);
    if (rc != SQLITE_ROW) return stepFailed(rc, t.section);
    // The column value belongs to the statement, so it is converted into the target before t goes
    // out of scope and finalizes it.
    return assign(target, sqlite3_column_value(t.section.stmt, 0));
}

int ProcedureRun::condition(const std::vector<Token>& cond, bool* holds) {
    Temp t;
    // The condition becomes a WHERE clause, so a row means true. False and unknown both give no
    // row: a comparison with null does not hold, and IF goes on to its next branch while WHILE
    // ends.
    if (prepare("SELECT 1 WHERE", cond, t.section) != 0) return ca_->sqlcode;
    int rc = sqlite3_step(t.section.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return stepFailed(rc, t.section);
    *holds = rc == SQLITE_ROW;
    return 0;
}

int ProcedureRun::block(const std::vector<BodyStmt>& statements) {
    scopes_.emplace_back();
    // Remembers how many cursor declarations were in force, so that those made inside the block
    // can be dropped at its end. The cursors themselves are not closed here; finish() decides on
    // those still open.
    const size_t cursors = cursor_decls_.size();
    int rc = 0;
    for (const BodyStmt& st : statements) {
        rc = statement(st);
        // Only negative codes stop the block; a warning lets the next statement run.
        if (rc < 0) break;
    }
    scopes_.pop_back();
    cursor_decls_.resize(cursors);
    return rc < 0 ? rc : 0;
}

int ProcedureRun::statement(const BodyStmt& st) {
    // an interrupt ends the CALL between any two statements
    if (link_.interrupt_requested_.load(std::memory_order_relaxed))
        return fail(RT_SQLCODE_INTERRUPTED, "57014", "");
    switch (st.kind) {
        case BodyKind::Declare:
            for (const std::string& name : st.names) {
                Variable v;
                v.name = name;
                v.type = st.type;
                vars_.push_back(std::move(v));
                // The index joins the scope after DEFAULT has been evaluated, so a default that
                // uses the variable's own name finds an outer variable.
                const size_t index = vars_.size() - 1;
                if (!st.exprs.empty() && evaluate(st.exprs[0], vars_[index]) != 0)
                    return ca_->sqlcode;
                scopes_.back().push_back(index);
            }
            return 0;
        case BodyKind::DeclareCursor: cursor_decls_.push_back(&st); return 0;
        case BodyKind::Set:
            for (size_t k = 0; k < st.names.size(); ++k) {
                Variable* v = variable(st.names[k]);
                if (v == nullptr) return fail(-206, "42703", st.names[k]);
                if (evaluate(st.exprs[k], *v) != 0) return ca_->sqlcode;
            }
            return 0;
        case BodyKind::SelectInto: return selectInto(st);
        case BodyKind::Change: return change(st);
        case BodyKind::Open: return open(st);
        case BodyKind::Close: {
            Link::Section* s = link_.section(pkg_, st.cursor, false);
            if (s == nullptr || !s->open) return fail(RT_SQLCODE_CURSOR_NOT_OPEN, "24501", "");
            closeCursor(st.cursor);
            return 0;
        }
        case BodyKind::If:
            for (size_t k = 0; k < st.blocks.size(); ++k) {
                // Starts as true for the ELSE block, which has no condition. With 2 exprs and 3
                // blocks, k = 2 skips the condition and runs the last block. If nothing holds and
                // there is no ELSE, the statement does nothing.
                bool holds = true;
                if (k < st.exprs.size() && condition(st.exprs[k], &holds) != 0) return ca_->sqlcode;
                if (holds) return block(st.blocks[k]);
            }
            return 0;
        case BodyKind::While:
            for (;;) {
                // Checked on each pass as well, because a loop with an empty body runs no
                // statement that would check it.
                if (link_.interrupt_requested_.load(std::memory_order_relaxed))
                    return fail(RT_SQLCODE_INTERRUPTED, "57014", "");
                bool holds = false;
                if (condition(st.exprs[0], &holds) != 0) return ca_->sqlcode;
                if (!holds) return 0;
                if (block(st.blocks[0]) < 0) return ca_->sqlcode;
            }
        case BodyKind::Block: return block(st.blocks[0]);
        case BodyKind::Signal: {
            // The message is evaluated into a temporary VARCHAR(70) variable that has no name and
            // belongs to no scope. The negative code then ends the enclosing blocks one after the
            // other and becomes the result of the CALL.
            Variable message;
            message.type.id = TypeId::VarChar;
            message.type.length = 70;
            if (!st.exprs.empty() && evaluate(st.exprs[0], message) != 0) return ca_->sqlcode;
            sqlcaSet(ca_, -438, st.sqlstate.c_str(), {message.value.bytes});
            return ca_->sqlcode;
        }
    }
    return 0;
}

int ProcedureRun::selectInto(const BodyStmt& st) {
    Temp t;
    if (prepare("", st.sql, t.section) != 0) return ca_->sqlcode;
    if (t.section.tr.kind != StmtKind::Query) return fail(-104, "42601", "INTO");
    // The number of columns is compared before the first step, so a mismatch is reported even when
    // the query has no row.
    if (t.section.visible != static_cast<int>(st.names.size())) return fail(-117, "42802", "");
    int rc = sqlite3_step(t.section.stmt);
    if (rc == SQLITE_DONE) return 0;  // no row: the variables keep their values (+100)
    if (rc != SQLITE_ROW) return stepFailed(rc, t.section);
    // Values are collected aside first: if a conversion fails or a second row turns up, none of
    // the targets has changed.
    std::vector<ProcValue> values(st.names.size());
    for (size_t k = 0; k < st.names.size(); ++k) {
        Variable* v = variable(st.names[k]);
        if (v == nullptr) return fail(-206, "42703", st.names[k]);
        if (!assignValue(v->type, sqlite3_column_value(t.section.stmt, static_cast<int>(k)),
                         &values[k], ca_))
            return ca_->sqlcode;
    }
    // A second step tells whether there is more than one row. It comes after the columns have been
    // read, since stepping makes the values of the current row invalid.
    rc = sqlite3_step(t.section.stmt);
    if (rc == SQLITE_ROW) return fail(-811, "21000", "");
    if (rc != SQLITE_DONE) return stepFailed(rc, t.section);
    for (size_t k = 0; k < st.names.size(); ++k) variable(st.names[k])->value = values[k];
    return 0;
}

int ProcedureRun::change(const BodyStmt& st) {
    Temp t;
    if (prepare("", st.sql, t.section) != 0) return ca_->sqlcode;
    int rc;
    // Stepped until done, passing over rows the statement may return, because a change is complete
    // only then.
    do rc = sqlite3_step(t.section.stmt);
    while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) return stepFailed(rc, t.section);
    return 0;
}

int ProcedureRun::open(const BodyStmt& st) {
    const BodyStmt* decl = nullptr;
    // Finds the declaration by its number, among the blocks now running.
    for (const BodyStmt* d : cursor_decls_)
        if (d->cursor == st.cursor) decl = d;
    if (decl == nullptr) return fail(-504, "34000", st.names[0]);
    Link::Section* s = link_.section(pkg_, st.cursor, true);
    if (s == nullptr) return fail(-504, "34000", st.names[0]);
    // a cursor of an earlier CALL that is still open
    if (s->open) return fail(RT_SQLCODE_CURSOR_OPEN, "24502", st.names[0]);
    // Prepared into the package's section, not a Temp, so the cursor can stay open after the CALL.
    // Variables are bound here, with the values they have at OPEN rather than at DECLARE. The open
    // flag is set only after the checks, so a failed OPEN leaves the cursor closed.
    if (prepare("", decl->sql, *s) != 0) return ca_->sqlcode;
    if (s->tr.kind != StmtKind::Query) return fail(-104, "42601", st.names[0]);
    s->hold = decl->hold;
    s->open = true;
    s->at_end = false;
    s->positioned = false;
    opened_.push_back(st.cursor);
    return 0;
}

void ProcedureRun::closeCursor(uint16_t number) {
    Link::Section* s = link_.section(pkg_, number, false);
    // Does nothing for a cursor already closed, so the clean-up in call() and finish() can go
    // through opened_ without asking. The statement stays prepared and is only reset and unbound.
    if (s == nullptr || !s->open) return;
    sqlite3_reset(s->stmt);
    sqlite3_clear_bindings(s->stmt);
    s->open = false;
    s->at_end = false;
    s->positioned = false;
}

// One row of a marker per parameter, bound from the caller's variables
// (`from_caller`: the IN and INOUT ones, read as any input variable is) or
// from the parameters' values, stepped to its row.
int ProcedureRun::argumentRow(cli_sqlda* args, bool from_caller, Temp& t) {
    const size_t n = def_.params.size();
    // Needs at least one parameter, since the text starts with one marker: three parameters give
    // SELECT ?,?,?. Both callers return early when there are none. Passing values through a row
    // lets arguments use the same conversions as input variables and fetched columns.
    std::string text = "SELECT ?";
    for (size_t k = 1; k < n; ++k) text += ",?";
    if (sqlite3_prepare_v2(link_.db_, text.c_str(), -1, &t.section.stmt, nullptr) != SQLITE_OK) {
        sqlcaFromSqlite(ca_, link_.db_, sqlite3_errcode(link_.db_), {});
        return ca_->sqlcode;
    }
    for (size_t k = 0; k < n; ++k) {
        // OUT parameters are left unbound on the way in, which SQLite reads as null;
        // readArguments() skips them as well.
        if (!from_caller) bindValue(t.section.stmt, static_cast<int>(k + 1), vars_[k].value);
        else if (def_.params[k].mode != PARAM_OUT &&
                 !bindSqlvar(t.section.stmt, args, static_cast<int>(k), link_.locators_, ca_))
            return ca_->sqlcode;
    }
    if (sqlite3_step(t.section.stmt) != SQLITE_ROW) {
        sqlcaFromSqlite(ca_, link_.db_, sqlite3_errcode(link_.db_), {});
        return ca_->sqlcode;
    }
    return 0;
}

// IN and INOUT values from the caller's variables, converted to the
// parameters' types; OUT parameters start null.
int ProcedureRun::readArguments(cli_sqlda* args) {
    const size_t n = def_.params.size();
    // The outermost scope, which lasts for the whole run. It must be made before the body runs,
    // while vars_ is still empty, so that index k is parameter k.
    scopes_.emplace_back();
    for (size_t k = 0; k < n; ++k) {
        Variable v;
        v.name = def_.params[k].name;
        v.type = def_.params[k].type;
        vars_.push_back(std::move(v));
        scopes_.back().push_back(k);
    }
    if (n == 0) return 0;
    Temp t;
    if (argumentRow(args, true, t) != 0) return ca_->sqlcode;
    for (size_t k = 0; k < n; ++k) {
        if (def_.params[k].mode == PARAM_OUT) continue;
        if (assign(vars_[k], sqlite3_column_value(t.section.stmt, static_cast<int>(k))) != 0)
            return ca_->sqlcode;
    }
    return 0;
}

// OUT and INOUT values into the caller's variables, by the rules of a
// fetch: length prefixes, large-object lengths, indicator -1 for null.
int ProcedureRun::writeArguments(cli_sqlda* args) {
    const size_t n = def_.params.size();
    if (n == 0) return 0;
    Temp t;
    if (argumentRow(args, false, t) != 0) return ca_->sqlcode;
    for (size_t k = 0; k < n; ++k) {
        // The caller's variable of an IN parameter is not touched, even if the body assigned to
        // the parameter.
        if (def_.params[k].mode == PARAM_IN) continue;
        if (!storeColumn(t.section.stmt, static_cast<int>(k), def_.params[k].type, args,
                         static_cast<int>(k), link_.locators_, ca_))
            return ca_->sqlcode;
    }
    return 0;
}

// The returned cursors become the CALL's result sets, up to the
// procedure's DYNAMIC RESULT SETS; the others are closed.
int ProcedureRun::finish(const std::string& shown_name) {
    std::vector<uint16_t> returned;
    for (uint16_t number : opened_) {
        const Link::Section* s = link_.section(pkg_, number, false);
        bool with_return = false;
        // Relies on the list call() has rebuilt from the whole body, as the blocks that declared
        // these cursors have ended. An open cursor declared without WITH RETURN is closed here.
        for (const BodyStmt* d : cursor_decls_)
            if (d->cursor == number) with_return = d->with_return;
        if (s != nullptr && s->open && with_return) returned.push_back(number);
        else closeCursor(number);
    }
    const size_t found = returned.size();
    // With DYNAMIC RESULT SETS 2 and three cursors to return, found is 3 and kept is 2: the third
    // is closed and the code is 464. With two cursors both are kept and the code is 466.
    const size_t kept = std::min(found, static_cast<size_t>(def_.result_sets));
    for (size_t k = kept; k < found; ++k) closeCursor(returned[k]);
    returned.resize(kept);
    for (uint16_t number : returned) {
        Link::Section* s = link_.section(pkg_, number, false);
        Link::ReturnedSet set;
        std::string id =
            padded8(pkg_->def.creator) + padded8(pkg_->def.name) + padded8(pkg_->def.token);
        std::memcpy(set.package, id.data(), sizeof set.package);
        // The high bit marks a cursor WITH HOLD: number 5 becomes 0x8005.
        set.section = static_cast<uint16_t>(number | (s->hold ? 0x8000 : 0));
        s->result_names.clear();
        for (const auto& c : s->columns) {
            rt_result_set_column col{};
            col.sqltype = static_cast<uint16_t>(c.sqltype);
            if (c.decl.bit_data || c.decl.id == TypeId::Blob) col.sqltype |= 0x8000;
            col.length = isLobSqlType(c.sqltype) ? c.lob_length : static_cast<uint16_t>(c.sqllen);
            set.columns.push_back(col);
            uint32_t length = static_cast<uint32_t>(c.name.size());
            // Each name is preceded by its length as 4 bytes in the machine's own byte order, with
            // no terminator: ID takes 6 bytes.
            s->result_names.append(reinterpret_cast<const char*>(&length), 4);
            s->result_names += c.name;
        }
        // A pointer into the section, not a copy, so the set is good only while that section
        // exists.
        set.names = &s->result_names;
        link_.last_sets_.push_back(std::move(set));
    }
    if (found == 0) return ca_->sqlcode;
    const bool exceeded = found > kept;
    const int code = exceeded ? 464 : 466;
    std::vector<std::string> tokens = {shown_name, std::to_string(found)};
    if (exceeded) tokens.push_back(std::to_string(def_.result_sets));
    // For these server classes the warning travels inside code 965, with the real code put first:
    // 466 for S.P with two sets gives the tokens 466, S.P and 2. The SQLSTATE is the same either
    // way.
    if (link_.wrapsCallWarnings()) {
        tokens.insert(tokens.begin(), std::to_string(code));
        sqlcaSet(ca_, 965, exceeded ? "0100E" : "0100C", tokens);
    } else {
        sqlcaSet(ca_, code, exceeded ? "0100E" : "0100C", tokens);
    }
    return ca_->sqlcode;
}

int ProcedureRun::call(cli_sqlda* args, const std::string& shown_name) {
    std::vector<BodyStmt> body;
    int rc = parseProcedureBody(def_.tokens, def_.body, def_.params, &body, ca_);
    if (rc == 0) rc = readArguments(args);
    if (rc == 0) rc = block(body);
    // the cursors' return flags are read once the body is done
    std::vector<const BodyStmt*> decls;
    // block() has dropped the declarations by now, so they are gathered again from all nesting
    // levels with a work list. Without this finish() would find no WITH RETURN flag and close
    // every cursor. Their order does not matter, since cursors are looked up by number.
    std::vector<std::vector<BodyStmt>*> pending = {&body};
    while (!pending.empty()) {
        std::vector<BodyStmt>* list = pending.back();
        pending.pop_back();
        for (BodyStmt& st : *list) {
            if (st.kind == BodyKind::DeclareCursor) decls.push_back(&st);
            for (auto& b : st.blocks) pending.push_back(&b);
        }
    }
    cursor_decls_ = decls;
    // OUT and INOUT values are written only after the body has succeeded; on an error the caller's
    // variables are left as they were. An error here still closes the cursors below.
    if (rc == 0) rc = writeArguments(args);
    if (rc < 0) {
        for (uint16_t number : opened_) closeCursor(number);
        return rc;
    }
    return finish(shown_name);
}

// --- the link's side ---------------------------------------------------------------

Link::PackageState* Link::procedurePackage(const std::string& creator, const std::string& name,
                                           const std::string& token) {
    // One package state per creator and name, each made 8 bytes wide, created at the first CALL.
    // With an unchanged token the sections are kept, so a cursor left open by an earlier CALL is
    // still open and open() refuses to open it again.
    std::unique_ptr<PackageState>& slot = packages_[padded8(creator) + padded8(name)];
    if (!slot) slot = std::make_unique<PackageState>();
    if (slot->bound && slot->def.token != token) {
        // the procedure was made again: the cursors of its old package go
        for (auto& s : slot->sections)
            if (s) {
                if (s->stmt) sqlite3_finalize(s->stmt);
                s.reset();
            }
    }
    if (last_package_ == slot.get()) last_package_ = nullptr;
    slot->bound = true;
    slot->reread = false;
    slot->def.creator = creator.substr(0, 8);
    slot->def.name = name;
    slot->def.token = token;
    slot->def.isolation = 2;
    slot->def.sections_without_hold = 32767;
    return slot.get();
}

int Link::call(const cli_program_id& pgm, uint16_t number, const std::string& name, cli_sqlda* args,
               SQLCA* ca) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    // Cleared before anything else: the old sets point into sections that procedurePackage() may
    // delete, and a CALL that fails should not show the sets of the one before.
    last_sets_.clear();
    PackageState* pkg = beginCall(pgm, ca);
    if (pkg == nullptr) return ca->sqlcode;
    bool call_section = false;
    // The caller's package must have a section of this number whose text is a CALL; another
    // statement's section is refused with -518.
    for (const StaticSection& st : pkg->def.sections)
        if (st.number == number && isCallText(st.text)) call_section = true;
    if (!call_section) {
        sqlcaSet(ca, -518, "07003", {std::to_string(number)});
        return ca->sqlcode;
    }
    ProcName wanted;
    if (!parseProcName(name, &wanted)) {
        sqlcaSet(ca, -440, "42884", {name, "PROCEDURE"});
        return ca->sqlcode;
    }
    // an unqualified name is looked for along the function path, then in
    // the current schema; a name not delimited matches as given or in upper
    // case
    std::vector<std::string> schemas;
    if (!wanted.schema.empty()) schemas.push_back(wanted.schema);
    else {
        schemas = pathSchemas(registers_["FUNCTION PATH"]);
        if (std::find(schemas.begin(), schemas.end(), registers_["SCHEMA"]) == schemas.end())
            schemas.push_back(registers_["SCHEMA"]);
    }
    std::vector<std::string> names = {wanted.name};
    if (!wanted.delimited && upperAscii(wanted.name) != wanted.name)
        names.push_back(upperAscii(wanted.name));
    StoredProcedure stored;
    bool found = false;
    // The first match wins, and both spellings are tried in one schema before the next. For
    // addItem with path A and current schema S the order is A.addItem, A.ADDITEM, S.addItem,
    // S.ADDITEM.
    for (size_t k = 0; k < schemas.size() && !found; ++k) {
        for (size_t j = 0; j < names.size() && !found; ++j) {
            int rc = findProcedure(db_, schemas[k], names[j], &stored, &found);
            if (rc != SQLITE_OK) {
                stepFailed(rc, ca, {});
                return ca->sqlcode;
            }
        }
    }
    // sqld counts the entries in use and sqln those allocated, so a larger sqld would lead to
    // reading past the array.
    if (args != nullptr && (args->sqld < 0 || args->sqld > args->sqln)) {
        sqlcaSet(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", {"SQLDA"});
        return ca->sqlcode;
    }
    ProcDef def;
    const int nargs = args != nullptr ? args->sqld : 0;
    // The stored text is parsed only if a procedure was found, and no SQLDA counts as zero
    // arguments. An error set by that parse is replaced by -440.
    if (!found || parseCreateProcedure(stored.text, stored.schema, &def, ca) != 0 ||
        static_cast<size_t>(nargs) != def.params.size()) {
        // unknown, or not one that takes this many arguments
        sqlcaSet(ca, -440, "42884", {name, "PROCEDURE"});
        return ca->sqlcode;
    }
    // Work begins only after the checks above, so a CALL refused by them does not get this far.
    if (!beginWork(ca)) return ca->sqlcode;
    PackageState* own = procedurePackage(def.schema, stored.package, stored.token);
    ProcedureRun run(*this, def, own, ca);
    return run.call(args, def.schema + "." + def.name);
}

bool Link::wrapsCallWarnings() const { return (personality_->server_class & kHostClasses) != 0; }

int Link::resultSetInfo(rt_result_set_info* info, rt_result_set_column** columns, int32_t count,
                        int32_t* out_count) {
    std::lock_guard<std::recursive_mutex> g(op_mutex_);
    const int32_t total = static_cast<int32_t>(last_sets_.size());
    const int32_t n = std::min(count, total);
    // With both arrays null this only asks how many sets there are, so that the caller can size
    // its arrays. Otherwise at most `count` sets are filled in.
    if (info == nullptr && columns == nullptr) {
        if (out_count != nullptr) *out_count = total;
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        const ReturnedSet& set = last_sets_[static_cast<size_t>(i)];
        if (info != nullptr) {
            rt_result_set_info& r = info[i];
            std::memset(&r, 0, sizeof r);
            std::memcpy(r.creator, set.package, 8);
            std::memcpy(r.package, set.package + 8, 8);
            std::memcpy(r.token, set.package + 16, 8);
            r.section = set.section;
            r.columns = static_cast<uint16_t>(set.columns.size() & 0x7fff);
            // Points at the section's own string in the layout finish() built; the caller must not
            // free it or keep it longer than the section.
            r.names = set.names != nullptr && !set.names->empty()
                          ? const_cast<char*>(set.names->data())
                          : nullptr;
            r.names2 = nullptr;
        }
        // The caller's array must have room for all columns of the set, as no size is passed in;
        // info[i].columns from an earlier call tells how many there are.
        if (columns != nullptr && columns[i] != nullptr && !set.columns.empty())
            std::memcpy(columns[i], set.columns.data(),
                        set.columns.size() * sizeof(rt_result_set_column));
    }
    if (info != nullptr && out_count != nullptr) *out_count = n;
    return 0;
}

int Link::procedureDdl(const std::string& text, SQLCA* ca) {
    if (!beginWork(ca)) return ca->sqlcode;
    const std::string schema = registers_["SCHEMA"];
    ScanResult sc = scanSql(text);
    // Text that does not start with CREATE, or does not scan, goes on to parseDropProcedure(),
    // which accepts or refuses it.
    bool create = sc.ok && !sc.tokens.empty() && isWord(sc.tokens[0], "CREATE");
    if (create) {
        ProcDef def;
        if (parseCreateProcedure(text, schema, &def, ca) != 0) return ca->sqlcode;
        bool existed = false;
        int rc = storeProcedure(db_, def, &existed);
        if (rc != SQLITE_OK) {
            stepFailed(rc, ca, {});
            return ca->sqlcode;
        }
        // An existing procedure is reported through its own flag, not as an SQLite error, so it is
        // tested after rc.
        if (existed) sqlcaSet(ca, -454, "42723", {def.schema + "." + def.name, "PROCEDURE"});
        return ca->sqlcode;
    }
    std::string target_schema, target;
    if (parseDropProcedure(text, schema, &target_schema, &target, ca) != 0) return ca->sqlcode;
    bool found = false;
    int rc = dropProcedure(db_, target_schema, target, &found);
    if (rc != SQLITE_OK) {
        stepFailed(rc, ca, {});
        return ca->sqlcode;
    }
    // As with CREATE, a missing procedure is no SQLite error: rc is SQLITE_OK and the flag leads
    // to -204.
    if (!found) sqlcaSet(ca, -204, "42704", {target_schema + "." + target});
    return ca->sqlcode;
}

}  // namespace vyrsrv
