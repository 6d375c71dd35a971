// SQL text scanner of the local server: splits a statement into tokens,
// respecting quotes, delimited identifiers and comments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyrsrv {

enum class TokKind {
    Ident,      // ordinary identifier or keyword
    Delimited,  // "delimited identifier" (text keeps the quotes)
    String,     // 'literal', X'..', G'..', N'..' (text keeps the quotes)
    Number,     // 12, 1.5, .5, 1E3
    Param,      // ? or :name
    Op,         // operator or punctuation
    Semicolon,
};

struct Token {
    TokKind kind;
    std::string text;   // exact source text
    std::string upper;  // upper-cased text for identifiers, else text
    size_t offset;      // byte offset in the source
    bool space_before;  // whitespace or comment in front of it
};

struct ScanResult {
    std::vector<Token> tokens;
    bool ok = true;
    size_t error_offset = 0;
    std::string error_token;  // the text that could not be scanned
};

ScanResult scanSql(std::string_view text);

// The name an identifier token stands for: upper case when ordinary, the
// inner text (doubled quotes undone) when delimited, and for a ":name"
// marker the name after the colon in upper case.
std::string tokenName(const Token& t);

// True when the token is an ordinary identifier equal to `word` (upper case).
inline bool isWord(const Token& t, const char* word) {
    return t.kind == TokKind::Ident && t.upper == word;
}

}  // namespace vyrsrv
