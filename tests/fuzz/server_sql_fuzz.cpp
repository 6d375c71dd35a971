// Fuzzer of the local server's SQL scanner and translator.
//
// Any text either scans into tokens that are exactly its own bytes, in
// order, with only blanks and comments between them, or is refused at an
// offset inside it. Any text either translates to one statement or is
// refused with a negative sqlcode and an SQLSTATE; a translation is the same
// every time, the same with a trailing semicolon, and its SQLite text scans
// into one statement (no quote or comment left open, no second statement).
// fuzz-link: vyrsrv vyrrt -lsqlite3
// fuzz-corpus: tests/fuzz/corpus/server_sql
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/srv_scanner.h"
#include "server/srv_translate.h"

using namespace vyrsrv;

namespace {

void check(bool ok, const char* what, const std::string& text) {
    if (!ok) {
        std::fprintf(stderr, "server_sql_fuzz: %s\n  text: %s\n", what, text.c_str());
        std::abort();
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// True when the gap holds only blanks and whole comments.
bool onlyBlanksAndComments(std::string_view gap) {
    size_t i = 0;
    while (i < gap.size()) {
        if (isBlank(gap[i])) {
            ++i;
        } else if (gap.substr(i, 2) == "--") {
            size_t nl = gap.find('\n', i);
            if (nl == std::string_view::npos) return true;
            i = nl + 1;
        } else if (gap.substr(i, 2) == "/*") {
            size_t end = gap.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

void checkScan(const std::string& text) {
    ScanResult r = scanSql(text);
    if (!r.ok) {
        check(r.error_offset < text.size(), "the error offset is outside the text", text);
        check(text.compare(r.error_offset, r.error_token.size(), r.error_token) == 0,
              "the error token is not the text at the offset", text);
    }
    size_t pos = 0;
    for (const Token& t : r.tokens) {
        check(t.offset >= pos && !t.text.empty(), "tokens overlap or are empty", text);
        check(text.compare(t.offset, t.text.size(), t.text) == 0, "a token is not its source text",
              text);
        std::string_view gap(text.data() + pos, t.offset - pos);
        check(onlyBlanksAndComments(gap), "text between tokens was skipped", text);
        check(t.space_before == !gap.empty(), "a token's space flag is wrong", text);
        if (t.kind == TokKind::String || t.kind == TokKind::Delimited) {
            const char q = t.text.back();
            check(q == '\'' || q == '"', "a quoted token does not end in its quote", text);
        }
        pos = t.offset + t.text.size();
    }
    if (r.ok)
        check(onlyBlanksAndComments(std::string_view(text).substr(pos)), "the tail was skipped",
              text);
}

// One SQLite statement: scans whole, no semicolon before its end.
void checkOneStatement(const std::string& sql, const std::string& text) {
    if (sql.empty()) return;
    ScanResult r = scanSql(sql);
    check(r.ok, "the translated text does not scan", text + "\n  sql: " + sql);
    size_t end = r.tokens.size();
    while (end > 0 && r.tokens[end - 1].kind == TokKind::Semicolon) --end;
    for (size_t k = 0; k < end; ++k)
        check(r.tokens[k].kind != TokKind::Semicolon, "the translation holds two statements",
              text + "\n  sql: " + sql);
}

bool sameHints(const std::vector<TypeHint>& a, const std::vector<TypeHint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TypeHint& x = a[i];
        const TypeHint& y = b[i];
        if (x.kind != y.kind || x.type.id != y.type.id || x.type.length != y.type.length ||
            x.type.precision != y.type.precision || x.type.scale != y.type.scale ||
            x.type.bit_data != y.type.bit_data || x.qualifier != y.qualifier || x.name != y.name ||
            x.op != y.op || x.func != y.func || !sameHints(x.args, y.args))
            return false;
    }
    return true;
}

bool sameOutcome(const Translation& a, const Translation& b) {
    return a.ok == b.ok && a.sqlcode == b.sqlcode && a.sqlstate == b.sqlstate && a.kind == b.kind &&
           a.sql == b.sql && a.sql_plain == b.sql_plain;
}

bool sameTranslation(const Translation& a, const Translation& b) {
    if (!sameOutcome(a, b) || a.token != b.token || a.for_update != b.for_update ||
        a.hidden_rowid != b.hidden_rowid || a.searched != b.searched ||
        a.current_of != b.current_of || a.register_name != b.register_name ||
        a.register_value != b.register_value || a.select_aliases != b.select_aliases ||
        a.select_star != b.select_star || a.target_table != b.target_table ||
        a.insert_columns != b.insert_columns || a.from_tables.size() != b.from_tables.size())
        return false;
    for (size_t i = 0; i < a.from_tables.size(); ++i)
        if (a.from_tables[i].table != b.from_tables[i].table ||
            a.from_tables[i].alias != b.from_tables[i].alias)
            return false;
    return sameHints(a.select_hints, b.select_hints);
}

void checkTranslate(const std::string& text) {
    Translation t = translateSql(text);
    if (!t.ok) {
        check(t.sqlcode < 0, "a refusal without a negative sqlcode", text);
        check(t.sqlstate.size() == 5, "a refusal without an SQLSTATE", text);
    } else {
        checkOneStatement(t.sql, text);
        checkOneStatement(t.sql_plain, text);
    }
    check(sameTranslation(t, translateSql(text)), "two translations of one text differ", text);
    check(sameOutcome(t, translateSql(text + ";")), "a trailing semicolon changes the translation",
          text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkScan(text);
    checkTranslate(text);
    return 0;
}
