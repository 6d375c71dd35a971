// The escape-clause translator.
//
// The text is read one character at a time with the code-page scanner; only
// single-byte characters outside quoted text are taken for delimiters. An
// escape clause is translated into its own piece of text first and then
// appended, so that nothing is written to the caller's buffer unless the
// whole text fits.

#include "exec/escape_translate.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "exec/call_literals.h"
#include "exec/escape_tables.h"
#include "exec/sql_text_chars.h"
#include "exec/substitute_arg.h"
#include "types/numeric_conversions.h"

namespace {

// CLI_translateEscapes and CLI_rewriteCountArguments both trace under this id, so the id alone
// does not tell their entries apart.
constexpr uint32_t TRC_TRANSLATE = 215;
constexpr uint32_t TRC_VENDOR = 214;

enum class Form { Brace, Vendor };
// Both spellings of a vendor delimiter map to one value, so a clause opened with `--(*` may be
// closed with `)*--`.
enum class Delim { None, OpenBrace, CloseBrace, OpenVendor, CloseVendor };

void skipBlanks(const char*& p) {
    while (CLI_isSqlBlank(*p)) ++p;
}

// The first n bytes of p read `word` (upper case) in any case.
bool matchesNoCase(const char* p, const char* word, size_t n) {
    // The NUL test ends the comparison at the end of the text, so p may hold fewer than n bytes.
    // `word` itself must be upper case, since only p is folded.
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '\0' || CLI_upperAscii(p[i]) != word[i]) return false;
    return true;
}

// The delimiter that begins at p, a character boundary. Delimiters are
// ASCII, so each of their bytes is a character of its own.
Delim delimiterAt(const char* p) {
    // The && chains stop at the first byte that differs, so a delimiter cut short by the
    // terminating NUL is never read past that NUL.
    switch (p[0]) {
        case '{': return Delim::OpenBrace;
        case '}': return Delim::CloseBrace;
        case '-':
            if (p[1] == '-' && ((p[2] == '(' && p[3] == '*') || (p[2] == '*' && p[3] == '(')))
                return Delim::OpenVendor;
            return Delim::None;
        case '*':
            return p[1] == ')' && p[2] == '-' && p[3] == '-' ? Delim::CloseVendor : Delim::None;
        case ')':
            return p[1] == '*' && p[2] == '-' && p[3] == '-' ? Delim::CloseVendor : Delim::None;
        default: return Delim::None;
    }
}

// Meaningful for a real delimiter only: None would also give 4.
size_t delimiterSize(Delim d) { return d == Delim::OpenBrace || d == Delim::CloseBrace ? 1 : 4; }

bool isOpener(Delim d) { return d == Delim::OpenBrace || d == Delim::OpenVendor; }
bool isCloser(Delim d) { return d == Delim::CloseBrace || d == Delim::CloseVendor; }
Form formOf(Delim d) {
    return d == Delim::OpenBrace || d == Delim::CloseBrace ? Form::Brace : Form::Vendor;
}

std::string trimmed(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && CLI_isSqlBlank(s[begin])) ++begin;
    while (end > begin && CLI_isSqlBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

bool hasId(uint16_t id, std::initializer_list<uint16_t> ids) {
    for (uint16_t x : ids)
        if (x == id) return true;
    return false;
}

// The count of a REPEAT written as concatenations: an integer literal.
// Anything else (a column, a marker, a fraction) is 118.
bool repeatCount(const std::string& text, const uint8_t* map, int32_t* count, cli_diag_list* diag) {
    // The conversion reports into a scratch list, so the caller's list receives the syntax error
    // recorded below and not the conversion's own diagnostics.
    cli_diag_list scratch{};
    if (CLI_initDiagList(&scratch, diag) != 0) return false;
    const SQLLEN length = static_cast<SQLLEN>(text.size());
    const int16_t rc = CLI_convertCharToNumber(SQL_C_SLONG, count, nullptr, text.c_str(), &length,
                                               CLI_CONV_TO_C, 1, map, '.', &scratch);
    CLI_freeDiagList(&scratch);
    // Only a return of exactly 0 is accepted; a warning is refused just like an error.
    if (rc == 0) return true;
    CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
    return false;
}

// One character read by the scanner.
struct cli_text_char {
    const char* at;  // its first byte
    size_t bytes;
    uint8_t first;
    bool single;  // one byte
    bool end;     // the terminating NUL
};

// A recursive-descent translator over one NUL-terminated text. text() runs the outer level, and
// step() reads one character for text(), readThrough() and collectArguments(), entering clause()
// at each opener. clause() finds the table row, gathers the arguments as already translated
// strings and hands them to emit(), which fills in the template. Inner clauses are therefore
// finished before the outer one is written. Functions returning bool give false on failure, and
// the failure travels straight up to translateInto().
class EscapeTranslator {
public:
    EscapeTranslator(const uint8_t* map, uint32_t server_class, uint8_t count_mode,
                     uint8_t midnight, uint8_t zero_date, uint8_t* return_value_flag,
                     cli_ptr_array* call_literals, uint8_t wchartype, size_t limit,
                     cli_diag_list* diag)
        : map_(map),
          class_(server_class),
          count_mode_(count_mode),
          midnight_(midnight),
          zero_date_(zero_date),
          return_value_flag_(return_value_flag),
          call_literals_(call_literals),
          wchartype_(wchartype),
          limit_(limit),
          diag_(diag) {}

    // Translates from p to the end of the text, or through one escape
    // clause when nested.
    bool text(const char*& p, std::string& out, bool nested);

    // The COUNT rewrites made: source offset of each rewritten argument and
    // the change of length there.
    struct edit {
        // Offset in the source text, not in the output. Rewriting `count( Name )` at the start of
        // the text gives at = 7, and delta = -4 because the 6 bytes `Name )` become `*)`.
        size_t at;
        long delta;
    };
    // Must be called before text(), with the start of the same buffer that text() reads. While the
    // base is null, COUNT is still rewritten but no edit is recorded.
    void countBase(const char* base) { base_ = base; }
    const std::vector<edit>& edits() const { return edits_; }

private:
    const uint8_t* map_;
    uint32_t class_;
    uint8_t count_mode_;
    uint8_t midnight_;
    uint8_t zero_date_;
    // May be null. It is set to 1 for a call with a return value and is not cleared here, so the
    // caller gives it its starting value.
    uint8_t* return_value_flag_;
    cli_ptr_array* call_literals_;
    uint8_t wchartype_;
    // Applied by put() to whichever string is being built, so an argument or a tail is stopped at
    // the same bound as the final text.
    size_t limit_;  // bytes any piece of output may reach
    cli_diag_list* diag_;
    const char* base_ = nullptr;
    std::vector<edit> edits_;

    // Records the syntax error and returns false, so that a caller can write `return fail()`.
    bool fail() {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag_);
        return false;
    }
    // Advances p by one whole character of the code page. This keeps the second byte of a
    // double-byte character from being taken for a quote, a parenthesis or a delimiter.
    cli_text_char read(const char*& p) const {
        cli_text_char c{p, 0, 0, true, false};
        int16_t length = 0;
        c.end = CLI_nextChar(map_, &p, &c.first, nullptr, nullptr, nullptr, &length);
        c.bytes = static_cast<size_t>(p - c.at);
        c.single = length == 1;
        return c;
    }
    // Checks before it appends, so a refused piece leaves `out` unchanged.
    bool put(std::string& out, const char* bytes, size_t n) {
        if (out.size() + n > limit_) return fail();
        out.append(bytes, n);
        return true;
    }
    bool put(std::string& out, const std::string& s) { return put(out, s.data(), s.size()); }

    // One character of text that may hold escape clauses: copied when it is
    // quoted text or of more than one byte; an opener has its clause
    // translated into `out`; a closer is left at p for the caller; any other
    // character (Plain) is read but not copied.
    enum class Step { Copied, Clause, Closer, Plain, End, Failed };
    // `quote` holds the open quote character, or 0 outside quotes. It belongs to the calling loop
    // and must live across its calls, while c and d are filled afresh each time.
    Step step(const char*& p, uint8_t& quote, std::string& out, int depth, cli_text_char& c,
              Delim& d);
    bool clause(const char*& p, Form form, std::string& out, int depth);
    bool readThrough(const char*& p, Form form, std::string& out, int depth);
    bool dropVendor(const char*& p);
    bool collectArguments(const char*& p, Form form, std::vector<std::string>& args,
                          std::string& tail, int depth);
    bool emit(const cli_escape_entry* row, uint16_t id, const std::string& procedure,
              bool no_arguments, const std::vector<std::string>& raw, const std::string& tail,
              std::string& out);
    bool dateTimeLiteral(uint16_t id, const std::string& value, std::string& out);
    bool repeatByConcat(const std::vector<std::string>& values, std::string& result);
    bool countCall(const char*& p, const char* at, std::string& out);
};

EscapeTranslator::Step EscapeTranslator::step(const char*& p, uint8_t& quote, std::string& out,
                                              int depth, cli_text_char& c, Delim& d) {
    const char* at = p;
    c = read(p);
    if (c.end) return Step::End;
    // This test comes before the delimiter test, so a brace inside quotes stays plain text. A
    // doubled quote needs no case of its own: in `'it''s'` the first of the pair closes the quote
    // and the second opens it again.
    if (!c.single || quote != 0) {
        if (c.single && c.first == quote) quote = 0;
        return put(out, at, c.bytes) ? Step::Copied : Step::Failed;
    }
    if (c.first == '\'' || c.first == '"') {
        quote = c.first;
        return put(out, at, 1) ? Step::Copied : Step::Failed;
    }
    d = delimiterAt(at);
    if (isCloser(d)) {
        // Puts p back on the closer, because the caller must first check its form and then skip it
        // by its own size.
        p = at;
        return Step::Closer;
    }
    if (isOpener(d)) {
        // clause() expects p just behind the opener. On success it leaves p just behind the
        // matching closer.
        p = at + delimiterSize(d);
        return clause(p, formOf(d), out, depth + 1) ? Step::Clause : Step::Failed;
    }
    return Step::Plain;
}

bool EscapeTranslator::text(const char*& p, std::string& out, bool nested) {
    // Each loop starts with no quote open, which holds because step() looks for openers only
    // outside quotes.
    uint8_t quote = 0;
    for (;;) {
        cli_text_char c;
        Delim d = Delim::None;
        switch (step(p, quote, out, 0, c, d)) {
            case Step::End: return true;
            case Step::Failed: return false;
            case Step::Closer: return fail();  // no escape clause is open
            case Step::Clause:
                // In nested mode the text before the clause has been copied too, and p now stands
                // right behind the clause.
                if (nested) return true;
                break;
            case Step::Copied: break;
            case Step::Plain:
                // COUNT is looked for at this level only; readThrough() and collectArguments()
                // copy plain characters without the test.
                if (count_mode_ && (c.first == 'C' || c.first == 'c') && countCall(p, c.at, out))
                    break;
                if (!put(out, c.at, 1)) return false;
                break;
        }
    }
}

// COUNT at `at` (already read up to p) calling the aggregate: the keyword
// upper-cased, and a plain argument replaced by *. False when it is no such
// call; the caller then copies the character.
bool EscapeTranslator::countCall(const char*& p, const char* at, std::string& out) {
    // The byte after the word must not continue an identifier, so `COUNTER(` is left alone.
    if (!matchesNoCase(at, "COUNT", 5) || CLI_isIdentifierByte(at[5])) return false;
    // The preceding character is taken from the output, where it has just been copied. In
    // `ACCOUNT(` the match at the second C is refused because `out` ends in C.
    if (!out.empty() && CLI_isIdentifierByte(out.back())) return false;
    const char* q = at + 5;
    skipBlanks(q);
    if (*q != '(') return false;
    ++q;
    skipBlanks(q);
    // The scan ahead uses its own cursor. p moves only once the call is accepted, so an ordinary
    // word beginning with C is simply copied by the caller.
    const char* arg = q;
    // The argument runs to its closing parenthesis.
    const char* cursor = q;
    uint8_t quote = 0;
    int depth = 0;
    // `keep` means that the argument stays as written. It holds for `*`, quoted text, a parameter
    // marker, an inner parenthesis, DISTINCT and an empty argument; what is left is replaced by
    // `*`.
    bool keep = *arg == '*';
    const char* close = nullptr;
    while (close == nullptr) {
        const char* here = cursor;
        const cli_text_char c = read(cursor);
        // No closing parenthesis before the end of the text, so this is not treated as a call.
        if (c.end) return false;
        if (!c.single) continue;
        if (quote != 0) {
            if (c.first == quote) quote = 0;
            continue;
        }
        switch (c.first) {
            case '\'':
            case '"':
                quote = c.first;
                keep = true;
                break;
            // Replacing an argument that holds a marker would remove the marker and change the
            // number of parameters in the statement.
            case '?': keep = true; break;
            case '(':
                ++depth;
                keep = true;
                break;
            case ')':
                // Only a parenthesis at depth 0 ends the argument: in `COUNT(f(a))` the first `)`
                // takes depth back from 1 to 0 and the second one closes.
                if (depth == 0) close = here;
                else --depth;
                break;
            default: break;
        }
    }
    if (matchesNoCase(arg, "DISTINCT", 8) && !CLI_isIdentifierByte(arg[8])) keep = true;
    if (arg == close) keep = true;  // COUNT() is the server's to refuse
    std::string head = "COUNT";
    // Copies what lies between the keyword and the argument, parenthesis and blanks included, so
    // `count( Name )` begins as `COUNT( `.
    head.append(at + 5, static_cast<size_t>(arg - (at + 5)));
    if (!put(out, head)) return false;
    if (keep) {
        // Resumes at the argument, not behind it, so that text() goes on to translate escape
        // clauses and further COUNT calls inside it.
        p = arg;
        return true;
    }
    if (!put(out, "*)", 2)) return false;
    // Counts the argument, the blanks behind it and the closing parenthesis, which are the bytes
    // that the two characters `*)` stand in for.
    const size_t removed = static_cast<size_t>(close + 1 - arg);
    if (base_ != nullptr)
        edits_.push_back({static_cast<size_t>(arg - base_), 2 - static_cast<long>(removed)});
    p = close + 1;
    return true;
}

// Copies the text up to the closer of `form` (consumed), translating the
// escape clauses inside it. A closer of the other form, or the end of the
// text, is 118.
bool EscapeTranslator::readThrough(const char*& p, Form form, std::string& out, int depth) {
    uint8_t quote = 0;
    for (;;) {
        cli_text_char c;
        Delim d = Delim::None;
        switch (step(p, quote, out, depth, c, d)) {
            case Step::End: return fail();
            case Step::Failed: return false;
            case Step::Closer:
                // The two closing vendor spellings count as one form, but a brace cannot close a
                // vendor clause, nor the other way round.
                if (formOf(d) != form) return fail();
                p += delimiterSize(d);
                return true;
            case Step::Clause:
            case Step::Copied: break;
            case Step::Plain:
                if (!put(out, c.at, 1)) return false;
                break;
        }
    }
}

// Skips a vendor clause of another vendor up to its matching closer; vendor
// clauses inside it nest, braces are not looked at.
bool EscapeTranslator::dropVendor(const char*& p) {
    // Counts the vendor clauses opened inside the skipped one; the clause being skipped is not
    // counted.
    int depth = 0;
    for (;;) {
        const char* at = p;
        const cli_text_char c = read(p);
        if (c.end) return fail();
        if (!c.single) continue;
        const Delim d = delimiterAt(at);
        if (d == Delim::OpenVendor) {
            ++depth;
            p = at + 4;
        } else if (d == Delim::CloseVendor) {
            p = at + 4;
            // The test uses the value before the decrement. With one inner clause its closer sees
            // 1 and goes on, and the next closer sees 0 and ends the skip.
            if (depth-- == 0) return true;
        }
    }
}

// The arguments after the function's "(" up to its ")" at parenthesis depth
// 0, then the text from there to the closer.
bool EscapeTranslator::collectArguments(const char*& p, Form form, std::vector<std::string>& args,
                                        std::string& tail, int depth) {
    // An inner clause is translated straight into the current argument. Commas in its result
    // arrive as Step::Clause, not as Plain, and so do not split the argument.
    std::string current;
    uint8_t quote = 0;
    int parens = 0;
    for (;;) {
        cli_text_char c;
        Delim d = Delim::None;
        switch (step(p, quote, current, depth, c, d)) {
            case Step::End:
            case Step::Closer: return fail();  // the argument list is not closed
            case Step::Failed: return false;
            case Step::Clause:
            case Step::Copied: continue;
            case Step::Plain: break;
        }
        if (c.first == ')' && parens == 0) {
            // The last argument is always pushed, even when empty, so `()` yields one empty string
            // and not an empty list. emit() decides what that means for each function.
            args.push_back(current);
            return readThrough(p, form, tail, depth);
        }
        // Commas inside parentheses belong to the argument: `a, f(b,c))` gives `a` and ` f(b,c)`.
        // The blanks are trimmed later, in emit().
        if (c.first == ',' && parens == 0) {
            args.push_back(current);
            current.clear();
            continue;
        }
        if (c.first == '(') ++parens;
        else if (c.first == ')') --parens;
        if (!put(current, c.at, 1)) return false;
    }
}

bool EscapeTranslator::clause(const char*& p, Form form, std::string& out, int depth) {
    // Bounds the recursion through step() and clause(). The outermost clause has depth 1.
    if (depth > CLI_ESCAPE_MAX_NESTING) return fail();
    if (form == Form::Vendor) {
        int16_t kind = 0;
        // Moves p behind the PRODUCT name. Kind 3 is then skipped without output, kind 1 has its
        // body copied with inner clauses translated, and kind 2 goes on below as if it were a
        // brace clause.
        if (CLI_parseVendorClause(&p, &kind, map_, diag_) != 0) return false;
        if (kind == 3) return dropVendor(p);
        if (kind == 1) return readThrough(p, form, out, depth);
    }
    skipBlanks(p);
    // The keyword also ends at a quote, so that `{d'2024-01-15'}` needs no blank, and at `=`,
    // which the return-value form looks for next.
    const char* keyword = p;
    while (*p != '\0' && !CLI_isSqlBlank(*p) && *p != '\'' && *p != '=') ++p;
    const cli_escape_entry* row = nullptr;
    if (!CLI_findEscapeKeyword(keyword, static_cast<int32_t>(p - keyword), class_, 1,
                               cli_escape_keywords, &row))
        return fail();
    uint16_t id = CLI_escapeId(row);
    // The table also holds scalar functions and delimiters. A function is accepted only behind the
    // FN keyword, so a clause that starts with a function name is refused here.
    if (!hasId(id, {CLI_ESC_DATE, CLI_ESC_TIME, CLI_ESC_TIMESTAMP, CLI_ESC_CALL,
                    CLI_ESC_RETURN_CALL, CLI_ESC_OJ, CLI_ESC_ESCAPE, CLI_ESC_FN}))
        return fail();
    // Only the keyword is dropped; the join text is copied with its inner clauses translated.
    if (id == CLI_ESC_OJ) return readThrough(p, form, out, depth);

    if (id == CLI_ESC_RETURN_CALL) {
        skipBlanks(p);
        if (*p != '=') return fail();
        ++p;
        skipBlanks(p);
        const char after = p[0] != '\0' && p[1] != '\0' && p[2] != '\0' && p[3] != '\0' ? p[4] : 1;
        if (!matchesNoCase(p, "CALL", 4) ||
            !(after == '\0' || CLI_isSqlBlank(after) || after == '(' || after == '}' ||
              after == ')' || delimiterAt(p + 4) == Delim::CloseVendor))
            return fail();
        p += 4;
        if (return_value_flag_ != nullptr) *return_value_flag_ = 1;
        // From here on the clause follows the CALL path, but `row` still points to the
        // return-value row, so emit() takes the template and argument count from that row.
        id = CLI_ESC_CALL;
    }

    std::string procedure;
    bool no_arguments = false;
    if (id == CLI_ESC_FN || id == CLI_ESC_CALL) {
        skipBlanks(p);
        const char* name = p;
        // The name is read by whole characters, so the second byte of a double-byte character
        // cannot end it by looking like a parenthesis.
        for (;;) {
            const char* at = p;
            const char c = *at;
            if (c == '\0' || CLI_isSqlBlank(c) || c == '(') break;
            // A procedure may be called without parentheses, so a closer has to end its name as
            // well. For a function the parenthesis is required and is checked further down.
            if (id == CLI_ESC_CALL && (c == '}' || c == ')' || isCloser(delimiterAt(at)))) break;
            const cli_text_char ch = read(p);
            if (ch.end) break;
        }
        if (p == name) return fail();
        if (id == CLI_ESC_CALL) {
            const char* end = p;
            skipBlanks(end);
            // The slice runs to `end`, so blanks between the name and its parenthesis are kept: `p
            // (1)` is written as ` p (1)` behind the template.
            procedure = " " + std::string(name, static_cast<size_t>(end - name));
            p = end;
            // Without a parenthesized list, the rest up to the closer becomes the tail and emit()
            // writes no parentheses.
            no_arguments = *p == '}' || *p == ')' || isCloser(delimiterAt(p));
        } else {
            if (!CLI_findEscapeKeyword(name, static_cast<int32_t>(p - name), class_, 1,
                                       cli_escape_keywords, &row))
                return fail();
            id = CLI_escapeId(row);
            // Clause keywords share the table with the functions, so FN followed by one of them is
            // found and has to be refused here.
            if (hasId(id,
                      {CLI_ESC_OPEN, CLI_ESC_CLOSE, CLI_ESC_DATE, CLI_ESC_TIME, CLI_ESC_TIMESTAMP,
                       CLI_ESC_ESCAPE, CLI_ESC_CALL, CLI_ESC_RETURN_CALL, CLI_ESC_FN, CLI_ESC_OJ}))
                return fail();
        }
    }

    std::vector<std::string> args;
    std::string tail;
    // These four have no parentheses: their single argument is everything up to the closer, so
    // `tail` stays empty.
    const bool whole = hasId(id, {CLI_ESC_DATE, CLI_ESC_TIME, CLI_ESC_TIMESTAMP, CLI_ESC_ESCAPE});
    if (whole) {
        skipBlanks(p);
        args.emplace_back();
        if (!readThrough(p, form, args.back(), depth)) return false;
    } else if (no_arguments) {
        if (!readThrough(p, form, tail, depth)) return false;
    } else {
        skipBlanks(p);
        if (*p != '(') return fail();
        ++p;
        if (!collectArguments(p, form, args, tail, depth)) return false;
    }
    return emit(row, id, procedure, no_arguments, args, tail, out);
}

// A date, time or timestamp literal in the server's form.
bool EscapeTranslator::dateTimeLiteral(uint16_t id, const std::string& argument, std::string& out) {
    // The argument comes trimmed from emit(). Quotes are optional, but an opening one needs a
    // closing one, and a lone quote fails the size test.
    std::string v = argument;
    if (!v.empty() && v[0] == '\'') {
        if (v.size() < 2 || v.back() != '\'') return fail();
        v = v.substr(1, v.size() - 2);
    }
    // 19 is the length of `2024-01-15 08:30:00`. A timestamp with a fraction is longer and
    // therefore remains a timestamp, whatever the two flags say.
    if (id == CLI_ESC_TIMESTAMP && v.size() == 19) {
        const std::string clock = v.substr(11, 8);
        // With `midnight_`, `2024-01-15 00:00:00` becomes the date `2024-01-15`. With
        // `zero_date_`, `1899-12-30 08:30:00` becomes the time `08:30:00`. When both apply,
        // midnight wins and the result is a date.
        if (midnight_ && (clock == "00:00:00" || clock == "00.00.00")) {
            id = CLI_ESC_DATE;
            v = v.substr(0, 10);
        } else if (zero_date_ && v.compare(0, 10, "1899-12-30") == 0) {
            id = CLI_ESC_TIME;
            v = clock;
        }
    }
    if (id == CLI_ESC_TIMESTAMP) {
        // `2024-01-15 08:30:00` becomes `2024-01-15-08.30.00`. The size tests guard the indexes,
        // since the length of the literal has not been checked before.
        if (v.size() > 11) v[10] = '-';
        if (v.size() > 18) v[13] = v[16] = '.';
    }
    // The row is looked up again because `id` may have changed from timestamp to date or time
    // above. The keyword is already upper case, hence the 0 for `upper_first`.
    const char* keyword = id == CLI_ESC_DATE ? "D" : id == CLI_ESC_TIME ? "T" : "TS";
    const cli_escape_entry* row = nullptr;
    if (!CLI_findEscapeKeyword(keyword, static_cast<int32_t>(std::strlen(keyword)), class_, 0,
                               cli_escape_keywords, &row))
        return fail();
    const cli_marker_value value{v.c_str(), static_cast<int32_t>(v.size())};
    std::string t = row->templ;
    // The template is expanded in place, so the string first grows by the value and a terminating
    // NUL; it is cut back to the written length afterwards.
    t.resize(t.size() + v.size() + 1);
    if (CLI_substituteArgs(&value, 1, t.data(), static_cast<int32_t>(t.size()), 0, map_, diag_) !=
        0)
        return false;
    t.resize(std::strlen(t.c_str()));
    return put(out, t);
}

// REPEAT where the server has none: the argument concatenated with itself
// as many times as the count says (once for a count below 1).
bool EscapeTranslator::repeatByConcat(const std::vector<std::string>& values, std::string& result) {
    int32_t count = 0;
    if (!repeatCount(values[1], map_, &count, diag_)) return false;
    if (count < 1) count = 1;
    const size_t piece = values[0].size();
    // With `xy` and a count of 3 the size is 3 * (2 + 8) - 8 = 22 bytes, the length of `xy CONCAT
    // xy CONCAT xy`. A count above the limit can never fit and is refused before the
    // multiplication.
    const size_t joint = std::strlen(" CONCAT ");
    // Room for what is written, checked before anything is built.
    if (static_cast<size_t>(count) > limit_ ||
        static_cast<size_t>(count) * (piece + joint) - joint > limit_)
        return fail();
    result = values[0];
    for (int32_t i = 1; i < count; ++i) result += " CONCAT " + values[0];
    return true;
}

bool EscapeTranslator::emit(const cli_escape_entry* row, uint16_t id, const std::string& procedure,
                            bool no_arguments, const std::vector<std::string>& raw,
                            const std::string& tail, std::string& out) {
    // Serves twice: as an upper bound while the values are collected, and as the exact count for
    // functions that reach the template.
    const uint16_t wanted = CLI_escapeArgCount(row);
    std::vector<std::string> values;
    for (const std::string& argument : raw) {
        std::string v = trimmed(argument);
        if (v.empty()) {
            // For these an empty argument is no argument, so `CURDATE()` ends with zero values
            // although collectArguments() delivered one empty string.
            if (hasId(id, {CLI_ESC_CURDATE, CLI_ESC_CURTIME, CLI_ESC_NOW, CLI_ESC_USER,
                           CLI_ESC_DATABASE, CLI_ESC_PI}))
                continue;
            // An empty value is kept for these three and counts as an argument. In a CALL this
            // preserves positions: in `p(a,,b)` the value `b` is still number 3.
            if (!hasId(id, {CLI_ESC_RAND, CLI_ESC_CALL, CLI_ESC_LOCATE})) return fail();
        }
        values.push_back(v);
        if (wanted != CLI_ESC_ANY_ARGS && values.size() > wanted) return fail();
    }

    if (hasId(id, {CLI_ESC_DATE, CLI_ESC_TIME, CLI_ESC_TIMESTAMP})) {
        if (values.size() != 1) return fail();
        if (!dateTimeLiteral(id, values[0], out)) return false;
        return put(out, tail);
    }

    // A call is put together by hand and not through the marker substitution, since it takes a
    // variable number of arguments.
    if (id == CLI_ESC_CALL) {
        std::string call = row->templ;
        call += procedure;
        if (!no_arguments) {
            call += "(";
            for (size_t i = 0; i < values.size(); ++i) {
                if (i > 0) call += ",";
                call += values[i];
                // Each argument is also passed on with its position, counted from 1. An earlier
                // argument has already been handed over when a later one fails.
                if (CLI_parseCallLiterals(call_literals_, static_cast<int32_t>(i + 1),
                                          values[i].c_str(), static_cast<int32_t>(values[i].size()),
                                          map_, wchartype_, diag_) != 0)
                    return false;
            }
            call += ")";
        }
        return put(out, call) && put(out, tail);
    }

    if (id == CLI_ESC_LOCATE) {
        // The optional third argument brings its own comma: `4` becomes `,4`. A call with two
        // arguments gets two blanks instead, so both forms reach the count check with three
        // values.
        if (values.size() == 3) values[2] = "," + values[2];
        else if (values.size() == 2) values.emplace_back("  ");
    }
    // The loop above refused only surplus arguments; this catches missing ones, and the code below
    // relies on it when it indexes `values`.
    if (values.size() != wanted) return fail();

    std::string result;
    // An empty template marks a server class without REPEAT.
    if (id == CLI_ESC_REPEAT && row->templ[0] == '\0') {
        if (!repeatByConcat(values, result)) return false;
        return put(out, result) && put(out, tail);
    }
    if (id == CLI_ESC_TIMESTAMPADD || id == CLI_ESC_TIMESTAMPDIFF) {
        // The name is overwritten in place and then shortened: for TIMESTAMPDIFF the 12 bytes
        // `SQL_TSI_YEAR` become the 3 bytes `256`.
        std::string& interval = values[0];
        auto length = static_cast<uint32_t>(interval.size());
        const int16_t rc =
            id == CLI_ESC_TIMESTAMPADD
                ? CLI_mapTimestampAddInterval(interval.data(), &length, map_, diag_)
                : CLI_mapTimestampDiffInterval(interval.data(), &length, map_, diag_);
        if (rc != 0) return false;
        interval.resize(length);
    }
    result = row->templ;
    if (id == CLI_ESC_CONVERT) {
        // Has to run on the copied template before substitution, while the bytes it may overwrite
        // are still at the start of `result`.
        if (CLI_mapConvertType(values[1].c_str(), result.data(), 0, diag_) != 0) return false;
        values.resize(1);  // the type is not written
    }
    // Room: every marker replaced by the longest value.
    size_t longest = 0, markers = 0;
    for (const std::string& v : values) longest = v.size() > longest ? v.size() : longest;
    for (char c : result) markers += c == '?';
    // A deliberate overestimate. For `F(?1, ?2)` with values of 3 and 5 bytes it is 9 + 2 * 5 + 1
    // = 20, although the result needs only 13 bytes and a NUL. The cap below keeps the buffer from
    // growing past what put() would accept.
    size_t room = result.size() + markers * longest + 1;
    if (room > limit_ + 1) room = limit_ + 1;
    std::vector<cli_marker_value> marker_values;
    // The entries point into `values`, which must not change until the substitution is done.
    for (const std::string& v : values)
        marker_values.push_back({v.c_str(), static_cast<int32_t>(v.size())});
    const size_t template_size = result.size();
    // The buffer must hold at least the template and its NUL, even when the cap gave a smaller
    // room.
    result.resize(room > template_size ? room : template_size + 1);
    if (CLI_substituteArgs(marker_values.data(), static_cast<int32_t>(marker_values.size()),
                           result.data(), static_cast<int32_t>(result.size()), 0, map_, diag_) != 0)
        return false;
    result.resize(std::strlen(result.c_str()));
    return put(out, result) && put(out, tail);
}

// Translates with the given translator into the caller's buffer.
int16_t translateInto(EscapeTranslator& translator, const char** source, char* output,
                      int32_t capacity, int32_t* output_length, uint8_t nested,
                      cli_diag_list* diag) {
    // The new text is appended behind what the buffer already holds. The buffer, *output_length
    // and *source are changed only after the whole translation has succeeded.
    const auto start = static_cast<size_t>(*output_length);
    try {
        std::string out;
        const char* p = *source;
        if (!translator.text(p, out, nested != 0)) return -1;
        if (start + out.size() + 1 > static_cast<size_t>(capacity)) {
            CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
            return -1;
        }
        std::memcpy(output + start, out.data(), out.size());
        output[start + out.size()] = '\0';
        *output_length = static_cast<int32_t>(start + out.size());
        *source = p;
        return 0;
    } catch (const std::bad_alloc&) {
        // Keeps the allocation failure from leaving through the int16_t interface as an exception.
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return -1;
    }
}

size_t limitOf(int32_t capacity, int32_t output_length) {
    // One byte is reserved for the NUL: a capacity of 100 with 20 bytes in use leaves 79.
    const long room = static_cast<long>(capacity) - 1 - output_length;
    return room > 0 ? static_cast<size_t>(room) : 0;
}

}  // namespace

int16_t CLI_translateEscapes(const char** source, char* output, int32_t capacity,
                             int32_t* output_length, const uint8_t* map, uint32_t server_class,
                             uint8_t nested, uint8_t count_mode, uint8_t midnight,
                             uint8_t zero_date, uint8_t* return_value_flag,
                             cli_ptr_array* call_literals, uint8_t wchartype, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TRANSLATE);
    // Guarantees room for at least the NUL behind the existing text. The return still passes
    // through CLI_traceExit, to match the entry above.
    if (*output_length < 0 || *output_length >= capacity) {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TRANSLATE, -1));
    }
    EscapeTranslator translator(map, server_class, count_mode, midnight, zero_date,
                                return_value_flag, call_literals, wchartype,
                                limitOf(capacity, *output_length), diag);
    const int16_t rc =
        translateInto(translator, source, output, capacity, output_length, nested, diag);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TRANSLATE, rc));
}

int16_t CLI_rewriteCountArguments(const char* source, char* output, int32_t capacity,
                                  const uint8_t* map, uint32_t* offsets, int32_t count,
                                  cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TRANSLATE);
    // Runs the same translator with only the COUNT mode switched on; no return-value flag and no
    // literal list are supplied.
    EscapeTranslator translator(map, 0, 1, 0, 0, nullptr, nullptr, 0, limitOf(capacity, 0), diag);
    translator.countBase(source);
    int32_t length = 0;
    const char* cursor = source;
    int16_t rc = translateInto(translator, &cursor, output, capacity, &length, 0, diag);
    // After a failure the offsets stay as they were, still matching the source text.
    if (rc == 0) {
        for (int32_t i = 0; i < count; ++i) {
            // The changes are summed before the offset is touched, because the edits hold source
            // offsets. With an edit at 7 of -4, an offset of 20 becomes 16 and an offset of 5
            // stays.
            long moved = 0;
            for (const auto& e : translator.edits())
                if (e.at < offsets[i]) moved += e.delta;
            offsets[i] = static_cast<uint32_t>(static_cast<long>(offsets[i]) + moved);
        }
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TRANSLATE, rc));
}

// Reads `VENDOR(name), PRODUCT(name)` from just behind the opener, ignoring case and allowing
// blanks between the parts. *source and *vendor_kind are set only on success, and *source then
// stands behind the second closing parenthesis.
int16_t CLI_parseVendorClause(const char** source, int16_t* vendor_kind, const uint8_t* map,
                              cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_VENDOR);
    auto failed = [&]() {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_VENDOR, -1));
    };
    // "word ( name )": the name upper-cased without the blanks around it.
    auto named = [&](const char*& p, const char* word, std::string& name) {
        skipBlanks(p);
        const size_t n = std::strlen(word);
        if (!matchesNoCase(p, word, n)) return false;
        p += n;
        skipBlanks(p);
        if (*p != '(') return false;
        ++p;
        const char* begin = p;
        for (;;) {
            const char* at = p;
            uint8_t first = 0;
            int16_t length = 0;
            // Reaching the end of the text before the closing parenthesis makes the name invalid.
            if (CLI_nextChar(map, &p, &first, nullptr, nullptr, nullptr, &length)) return false;
            if (length == 1 && first == ')') {
                name.clear();
                for (const char* q = begin; q < at; ++q) name += CLI_upperAscii(*q);
                name = trimmed(name);
                return true;
            }
        }
    };
    const char* p = *source;
    std::string vendor, product;
    if (!named(p, "VENDOR", vendor)) return failed();
    skipBlanks(p);
    if (*p != ',') return failed();
    ++p;
    if (!named(p, "PRODUCT", product)) return failed();
    int16_t kind = vendor == "KRO" ? 1 : vendor == "MICROSOFT" ? 2 : 3;
    // The vendor alone is not enough: a known vendor with any other product falls back to kind 3,
    // which clause() skips.
    if ((kind == 1 && product != "VYR") || (kind == 2 && product != "ODBC")) kind = 3;
    *vendor_kind = kind;
    *source = p;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_VENDOR, 0));
}
