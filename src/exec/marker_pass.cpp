// The marker pass. The text is read from its buffer and the result built
// apart, so that no insertion can write past the buffer: a result that does
// not fit is refused whole.

#include "exec/marker_pass.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "exec/param_binding.h"
#include "exec/sql_text_chars.h"

namespace {

constexpr int16_t MAX_GRAPHIC_MARKS =
    static_cast<int16_t>(sizeof(cli_stmt::graphic_offsets) / sizeof(cli_stmt::graphic_offsets[0]));

struct cli_literal_char {
    const char* at;
    size_t bytes;
    int16_t length;
    uint8_t first;
};

class MarkerPass {
public:
    MarkerPass(const uint8_t* map, const cli_marker_pass_switches& switches, cli_stmt* stmt,
               int32_t* markers, int32_t* numbered, cli_diag_list* diag)
        : map_(map),
          switches_(switches),
          stmt_(stmt),
          markers_(markers),
          numbered_(numbered),
          diag_(diag) {}

    bool run(const char* text, std::string& out);

private:
    const uint8_t* map_;
    cli_marker_pass_switches switches_;
    cli_stmt* stmt_;
    int32_t* markers_;
    int32_t* numbered_;
    cli_diag_list* diag_;

    cli_literal_char read(const char*& p) const {
        cli_literal_char c{p, 0, 0, 0};
        CLI_nextChar(map_, &p, &c.first, nullptr, nullptr, nullptr, &c.length);
        c.bytes = static_cast<size_t>(p - c.at);
        return c;
    }
    // A new marker: counted, and numbered when asked.
    std::string marker() {
        ++*markers_;
        if (!switches_.number_markers) return "?";
        *numbered_ = *markers_;
        char number[24];
        std::snprintf(number, sizeof number, "?%ld", static_cast<long>(*markers_));
        return number;
    }
    // The characters of the literal after its opening quote up to its
    // closing one (a doubled quote inside is part of it); *end := past the
    // closing quote. False when the literal is not closed.
    bool literal(const char* p, std::vector<cli_literal_char>& chars, const char** end) const;
    bool boundLiteral(const std::vector<cli_literal_char>& chars, size_t literal_bytes,
                      std::string& out);
    void graphicLiteral(const char* open, const std::vector<cli_literal_char>& chars,
                        const char* end, std::string& out);
};

bool MarkerPass::literal(const char* p, std::vector<cli_literal_char>& chars,
                         const char** end) const {
    for (;;) {
        const cli_literal_char c = read(p);
        if (c.first == 0 && c.length == 1) return false;
        if (c.length == 1 && c.first == '\'') {
            if (*p != '\'') {
                *end = p;
                return true;
            }
            chars.push_back(c);
            chars.push_back(read(p));
            continue;
        }
        chars.push_back(c);
    }
}

// DescribeParam on: the literal becomes a marker bound to its value (a
// doubled quote is one quote of the value); blanks keep the text's length.
bool MarkerPass::boundLiteral(const std::vector<cli_literal_char>& chars, size_t literal_bytes,
                              std::string& out) {
    std::string value;
    for (size_t i = 0; i < chars.size(); ++i) {
        value.append(chars[i].at, chars[i].bytes);
        if (chars[i].length == 1 && chars[i].first == '\'') ++i;
    }
    const std::string mark = marker();
    SQLLEN length = static_cast<SQLLEN>(value.size());
    if (CLI_bindParameterWorker(stmt_, static_cast<int16_t>(*markers_), SQL_PARAM_INPUT, SQL_C_CHAR,
                                SQL_VARCHAR, static_cast<SQLULEN>(value.size()), 0, value.data(),
                                -1, &length, 1, diag_) != 0)
        return false;
    out += mark;
    if (mark.size() < literal_bytes) out.append(literal_bytes - mark.size(), ' ');
    return true;
}

// DescribeParam off: a literal of double-byte characters (and single-byte
// "%" and "_", which need the code page's double-byte forms) gets the mark
// "G"; any other literal, or one past the 32nd, stays as it is.
void MarkerPass::graphicLiteral(const char* open, const std::vector<cli_literal_char>& chars,
                                const char* end, std::string& out) {
    const uint32_t code_page = stmt_->dbc->env != nullptr ? stmt_->dbc->env->client_codepage : 0;
    uint8_t percent[2], underscore[2];
    CLI_getDbcsPercent(percent, code_page);
    CLI_getDbcsUnderscore(underscore, code_page);
    const bool has_percent = percent[0] != 0 || percent[1] != 0;
    const bool has_underscore = underscore[0] != 0 || underscore[1] != 0;
    bool markable = stmt_->graphic_count < MAX_GRAPHIC_MARKS;
    for (const cli_literal_char& c : chars) {
        if (c.length == 2) continue;
        if (c.length == 1 && c.first == '%' && has_percent) continue;
        if (c.length == 1 && c.first == '_' && has_underscore) continue;
        markable = false;
    }
    if (!markable) {
        out.append(open, static_cast<size_t>(end - open));
        return;
    }
    out += 'G';
    stmt_->graphic_offsets[stmt_->graphic_count++] = static_cast<uint32_t>(out.size() - 1);
    out += '\'';
    for (const cli_literal_char& c : chars) {
        if (c.length == 1 && c.first == '%') out.append(reinterpret_cast<char*>(percent), 2);
        else if (c.length == 1 && c.first == '_')
            out.append(reinterpret_cast<char*>(underscore), 2);
        else out.append(c.at, c.bytes);
    }
    out += '\'';
}

bool MarkerPass::run(const char* text, std::string& out) {
    const char* p = text;
    char previous = 'X';
    bool converting = false;  // inside a double-quoted string read as a string
    for (;;) {
        const cli_literal_char c = read(p);
        if (c.first == 0 && c.length == 1) return true;
        if (c.length > 1) {
            out.append(c.at, c.bytes);
            previous = static_cast<char>(0x80);
            continue;
        }
        const char b = static_cast<char>(c.first);
        const bool opens_string =
            !converting && (b == '\'' || (b == '"' && !switches_.double_quote_strings));
        if (opens_string) {
            std::vector<cli_literal_char> chars;
            const char* end = nullptr;
            const bool closed = b == '\'' && literal(p, chars, &end);
            const bool eligible = closed && switches_.graphic_literals && stmt_ != nullptr &&
                                  !CLI_isIdentifierByte(previous);
            if (eligible && stmt_->dbc->describe_param) {
                if (!boundLiteral(chars, static_cast<size_t>(end - c.at), out)) return false;
                p = end;
            } else if (eligible) {
                graphicLiteral(c.at, chars, end, out);
                p = end;
            } else {
                // Copied as it is up to the same quote (or the end).
                out += b;
                for (;;) {
                    const cli_literal_char q = read(p);
                    if (q.first == 0 && q.length == 1) return true;
                    out.append(q.at, q.bytes);
                    if (q.length == 1 && q.first == c.first) break;
                }
            }
            previous = b;
            continue;
        }
        char written = b;
        switch (b) {
            case '\t':
            case '\n':
            case '\r':
                if (!converting) written = ' ';
                out += written;
                break;
            case '"':  // a string delimiter
                out += '\'';
                converting = !converting;
                break;
            case '\'':  // inside a double-quoted string: one quote of it
                out += "''";
                break;
            case '.':
                if (switches_.period_after_blank && previous == ' ') written = ' ';
                out += written;
                break;
            case ';':
                if (*p == '\0' && !converting) written = ' ';
                out += written;
                break;
            case '?':
                if (converting) out += '?';
                else out += marker();
                break;
            default: out += b; break;
        }
        previous = written;
    }
}

}  // namespace

int16_t CLI_rewriteMarkers(char* text, int32_t capacity, const uint8_t* map,
                           const cli_marker_pass_switches& switches, cli_stmt* stmt,
                           int32_t* markers, int32_t* numbered, cli_diag_list* diag) {
    CLI_trimTrailingBlanks(text, map);
    int32_t ignored = 0;
    if (numbered == nullptr) numbered = &ignored;
    try {
        std::string out;
        out.reserve(std::strlen(text) + 16);
        MarkerPass pass(map, switches, stmt, markers, numbered, diag);
        if (!pass.run(text, out)) return -1;
        if (out.size() + 1 > static_cast<size_t>(capacity)) {
            CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
            return -1;
        }
        std::memcpy(text, out.c_str(), out.size() + 1);
        return 0;
    } catch (const std::bad_alloc&) {
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return -1;
    }
}
