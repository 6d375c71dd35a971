/*
 * Splits SQL text into tokens in one pass from left to right, and gives the name that an
 * identifier token stands for. At each position scanSql tries the forms in a fixed order, and the
 * first that fits takes its bytes. Blanks and comments yield no token, just the space_before flag
 * of the token after them. Scanning stops at the first text that fits no form; its offset and text
 * go into the result beside the tokens found before it. Token text keeps its quotes, which
 * tokenName undoes.
 */
#include "srv_scanner.h"

#include <cctype>

namespace vyrsrv {
namespace {

// Bytes from 0x80 up count as letters, so a name in a multi-byte encoding stays one token.
bool isIdentStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == '@' || c == '#' || c == '$' || c >= 0x80;
}
// Digits may continue a name but not start it: A1 is one token, 1A is the number 1 and the name A.
bool isIdentPart(unsigned char c) { return isIdentStart(c) || std::isdigit(c); }

std::string upperAscii(std::string_view s) {
    // Changes a to z alone, whatever the locale, so multi-byte characters survive and the length
    // stays the same.
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Length of the quoted run starting at `pos` (which holds `quote`), doubled
// quotes included; 0 when the quote is never closed.
size_t quotedLength(std::string_view s, size_t pos, char quote) {
    // For 'it''s' starting at 0 the doubled quote at 3 and 4 is stepped over and the result is 7.
    size_t i = pos + 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1 - pos;
        }
        ++i;
    }
    return 0;
}

}  // namespace

// The delimited name "a""b" gives a"b, with its case kept; :abc gives ABC, and a plain ? gives
// itself.
std::string tokenName(const Token& t) {
    if (t.kind == TokKind::Delimited) {
        std::string s;
        for (size_t i = 1; i + 1 < t.text.size(); ++i) {
            s += t.text[i];
            if (t.text[i] == '"') ++i;
        }
        return s;
    }
    if (t.kind == TokKind::Param && !t.text.empty() && t.text[0] == ':')
        return upperAscii(t.text.substr(1));
    return t.upper;
}

ScanResult scanSql(std::string_view s) {
    ScanResult r;
    size_t i = 0;
    // Set by blanks and comments, cleared by push, so it describes the gap before the next token.
    bool space = false;
    auto push = [&](TokKind kind, size_t start, size_t len) {
        Token t{kind, std::string(s.substr(start, len)), {}, start, space};
        t.upper = (kind == TokKind::Ident) ? upperAscii(t.text) : t.text;
        r.tokens.push_back(std::move(t));
        space = false;
    };
    auto fail = [&](size_t at, size_t len) {
        r.ok = false;
        r.error_offset = at;
        r.error_token = std::string(s.substr(at, len));
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            space = true;
            continue;
        }
        // Tested before the operators, or -- would scan as two minus signs.
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) {
                fail(i, 2);
                return r;
            }
            i = end + 2;
            space = true;
            continue;
        }
        if (c == '\'') {
            size_t len = quotedLength(s, i, '\'');
            if (len == 0) {
                fail(i, s.size() - i);
                return r;
            }
            push(TokKind::String, i, len);
            i += len;
            continue;
        }
        if (c == '"') {
            size_t len = quotedLength(s, i, '"');
            // A delimited name needs at least one character, so a bare pair of quotes (length 2)
            // is refused.
            if (len == 0 || len == 2) {
                fail(i, len ? len : s.size() - i);
                return r;
            }
            push(TokKind::Delimited, i, len);
            i += len;
            continue;
        }
        // Prefixed literals: X'..', G'..', N'..', GX'..'
        if ((c == 'X' || c == 'x' || c == 'G' || c == 'g' || c == 'N' || c == 'n') &&
            i + 1 < s.size()) {
            // Must come before the identifier test, or X'0A' would become the name X and a string.
            // Without a quote at q, i has not moved and the word is scanned as a name.
            size_t q = i + 1;
            if ((c == 'G' || c == 'g') && q < s.size() && (s[q] == 'X' || s[q] == 'x') &&
                q + 1 < s.size() && s[q + 1] == '\'')
                ++q;
            if (s[q] == '\'') {
                size_t len = quotedLength(s, q, '\'');
                if (len == 0) {
                    fail(i, s.size() - i);
                    return r;
                }
                push(TokKind::String, i, q - i + len);
                i = q + len;
                continue;
            }
        }
        // A dot starts a number just when a digit follows, so the dot of T.C stays an operator.
        if (std::isdigit(c) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t st = i;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
                // The exponent is taken when a digit follows: 1E3 is one token, 1EX is 1 and the
                // name EX.
                size_t e = i + 1;
                if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
                    i = e;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            push(TokKind::Number, st, i - st);
            continue;
        }
        if (isIdentStart(c)) {
            size_t st = i;
            while (i < s.size() && isIdentPart(static_cast<unsigned char>(s[i]))) ++i;
            push(TokKind::Ident, st, i - st);
            continue;
        }
        if (c == '?') {
            push(TokKind::Param, i, 1);
            ++i;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && isIdentStart(static_cast<unsigned char>(s[i + 1]))) {
            size_t st = i++;
            while (i < s.size() && isIdentPart(static_cast<unsigned char>(s[i]))) ++i;
            push(TokKind::Param, st, i - st);
            continue;
        }
        if (c == ';') {
            push(TokKind::Semicolon, i, 1);
            ++i;
            continue;
        }
        // Pairs go first, or <= would scan as < and =.
        static const char* const two[] = {"<=", ">=", "<>", "!=", "||", "==", "^=", "!<", "!>"};
        bool matched = false;
        if (i + 1 < s.size()) {
            for (const char* op : two) {
                if (s[i] == op[0] && s[i + 1] == op[1]) {
                    push(TokKind::Op, i, 2);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        if (std::string_view("()+-*/%,.=<>|&~").find(static_cast<char>(c)) !=
            std::string_view::npos) {
            push(TokKind::Op, i, 1);
            ++i;
            continue;
        }
        fail(i, 1);
        return r;
    }
    return r;
}

}  // namespace vyrsrv
