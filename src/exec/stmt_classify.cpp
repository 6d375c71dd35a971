// Statement classification.

#include "exec/stmt_classify.h"

#include <cstddef>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/stmt_kinds.h"

// Finds the kind of a statement by comparing its tokens with rows of keywords, the first matching
// row winning. TokenReader walks the text once, and the tokens it finds stay in slots that later
// rows reuse, so no row rereads the text. Order therefore matters: a longer row such as DELETE
// FROM WHERE CURRENT OF must stand before DELETE FROM, which would otherwise match first. A row
// that searches ahead leaves its slot at the token where it stopped, and the rows after it start
// from there.
const cli_stmt_kind_entry cli_stmt_kind_table[] = {
    {{"ALTER"}, {0}, CLI_STMT_ALTER, 0},
    {{"COMMIT"}, {0}, CLI_STMT_COMMIT, 0},
    {{"CONNECT"}, {0}, CLI_STMT_CONNECT, 0},
    {{"CREATE", "UNIQUE"}, {1}, CLI_STMT_CREATE_INDEX, 0},
    {{"CREATE", "INDEX"}, {1}, CLI_STMT_CREATE_INDEX, 0},
    {{"CREATE", "TABLE", "IN", "DATABASE"}, {1, 0, 1}, CLI_STMT_CREATE_TABLE_IN_DB, 0},
    {{"CREATE", "TABLE"}, {1}, CLI_STMT_CREATE_TABLE, 0},
    {{"CREATE", "VIEW"}, {1}, CLI_STMT_CREATE_VIEW, 0},
    {{"DELETE", "FROM", "WHERE", "CURRENT", "OF"}, {1, 0, 1, 1}, CLI_STMT_DELETE_POSITIONED, 1},
    {{"DELETE", "FROM"}, {1}, CLI_STMT_DELETE, 1},
    {{"DROP", "PACKAGE"}, {1}, CLI_STMT_DROP_PACKAGE, 0},
    {{"DROP", "PROGRAM"}, {1}, CLI_STMT_DROP_PACKAGE, 0},
    {{"DROP", "INDEX"}, {1}, CLI_STMT_DROP_INDEX, 0},
    {{"DROP", "TABLE"}, {1}, CLI_STMT_DROP_TABLE, 0},
    {{"DROP", "VIEW"}, {1}, CLI_STMT_DROP_VIEW, 0},
    {{"GRANT"}, {0}, CLI_STMT_GRANT, 0},
    {{"INSERT", "INTO"}, {1}, CLI_STMT_INSERT, 1},
    {{"REVOKE"}, {0}, CLI_STMT_REVOKE, 0},
    {{"ROLLBACK"}, {0}, CLI_STMT_ROLLBACK, 0},
    {{"SELECT", "FOR", "UPDATE"}, {0, 1}, CLI_STMT_SELECT_FOR_UPDATE, 1},
    {{"SELECT", "FOR", "FETCH"}, {0, 1}, CLI_STMT_SELECT_FOR_FETCH, 1},
    {{"SELECT", "FOR", "READ"}, {0, 1}, CLI_STMT_SELECT_FOR_FETCH, 1},
    {{"SELECT"}, {0}, CLI_STMT_SELECT, 1},
    {{"UPDATE", "WHERE", "CURRENT", "OF"}, {0, 1, 1}, CLI_STMT_UPDATE_POSITIONED, 1},
    {{"UPDATE"}, {0}, CLI_STMT_UPDATE, 1},
    {{"VALUES"}, {0}, CLI_STMT_VALUES, 1},
    {{"WITH"}, {0}, CLI_STMT_WITH, 1},
    {{"FREE", "LOCATOR", "?"}, {1, 1}, CLI_STMT_FREE_LOCATOR_PARAM, 0},
    {{"FREE", "LOCATOR"}, {1}, CLI_STMT_FREE_LOCATOR, 0},
    {{"CALL"}, {0}, CLI_STMT_CALL, 0},
    {{"?=CALL"}, {0}, CLI_STMT_CALL, 0},
    {{"BEGIN", "COMPOUND", "NOT", "ATOMIC"}, {1, 1, 1}, CLI_STMT_BEGIN_COMPOUND, 0},
    {{"BEGIN", "COMPOUND", "ATOMIC"}, {1, 1}, CLI_STMT_BEGIN_COMPOUND_ATOMIC, 0},
    {{"END", "COMPOUND", "COMMIT"}, {1, 1}, CLI_STMT_END_COMPOUND_COMMIT, 0},
    {{"END", "COMPOUND"}, {1}, CLI_STMT_END_COMPOUND, 0},
    {{nullptr}, {0}, 0, 0},
};

namespace {

// Points into the text without copying, so the text must outlive it and `length` bounds it, not a
// zero byte. `valid` is false while a slot has not been read.
struct cli_token {
    const char* at = nullptr;
    size_t length = 0;
    bool valid = false;
};

// Reads the tokens of a text one after the other.
class TokenReader {
public:
    TokenReader(const char* text, const uint8_t* map) : p_(text), map_(map) {}
    bool atEnd() const { return end_; }

    // The next token into `slot`, false (the end reached, the slot left as
    // it was) when there is none.
    bool next(cli_token& slot) {
        // Once the end is reached, further calls fail at once. The slot is written only on
        // success, so a failed search leaves its last token there.
        if (end_) return false;
        cli_token token;
        // Before a token: blanks, tabs, "(", characters of more than one
        // byte and whole quoted strings.
        for (;;) {
            const char* at = p_;
            uint8_t first = 0;
            int16_t length = 0;
            if (CLI_nextChar(map_, &p_, &first, nullptr, nullptr, nullptr, &length)) {
                end_ = true;
                return false;
            }
            // Skipping "(" lets "(SELECT ..." start with the token SELECT.
            if (length > 1 || first == ' ' || first == '\t' || first == '(') continue;
            if (first == '\'' || first == '"') {
                if (!skipQuoted(first)) return false;
                continue;
            }
            // The character just read belongs to the token, so the reader steps back to it.
            p_ = at;
            break;
        }
        token.at = p_;
        for (;;) {
            const char* at = p_;
            uint8_t first = 0;
            int16_t length = 0;
            if (CLI_nextChar(map_, &p_, &first, nullptr, nullptr, nullptr, &length)) {
                end_ = true;
                break;
            }
            // The delimiter is put back and skipped by the next call. "CALL P(1)" gives the tokens
            // CALL, P and "1)".
            if (length > 1 || first == ' ' || first == '\t' || first == '(') {
                p_ = at;
                break;
            }
            // A quoted string inside a token belongs to it, blanks included. Without a closing
            // quote the token runs to the end of the text and is still valid.
            if ((first == '\'' || first == '"') && !skipQuoted(first)) break;
        }
        token.length = static_cast<size_t>(p_ - token.at);
        token.valid = true;
        slot = token;
        return true;
    }

private:
    const char* p_;
    const uint8_t* map_;
    bool end_ = false;

    // Past the closing quote; false (the end reached) when there is none.
    bool skipQuoted(uint8_t quote) {
        for (;;) {
            uint8_t first = 0;
            int16_t length = 0;
            if (CLI_nextChar(map_, &p_, &first, nullptr, nullptr, nullptr, &length)) {
                end_ = true;
                return false;
            }
            if (length == 1 && first == quote) return true;
        }
    }
};

// The keyword of a row against a token: the whole token in any case. A
// numbered marker stands for the marker.
bool matches(const char* keyword, const cli_token& token) {
    if (!token.valid) return false;
    const auto n = static_cast<SQLLEN>(token.length);
    if (CLI_matchKeyword(keyword, token.at, n)) return true;
    // Only keywords that begin with "?" go on, and the token needs at least one digit after its
    // own "?".
    if (keyword[0] != '?' || token.length < 2 || token.at[0] != '?') return false;
    size_t digits = 1;
    while (digits < token.length && token.at[digits] >= '0' && token.at[digits] <= '9') ++digits;
    // For "?3=CALL" against "?=CALL", digits ends at 2 and "=CALL" is compared with the 5 bytes
    // that remain.
    if (digits == 1) return false;
    // What follows the marker's number: nothing, or "=CALL".
    return CLI_matchKeyword(keyword + 1, token.at + digits, n - static_cast<SQLLEN>(digits)) != 0;
}

}  // namespace

// Tries the rows from the top, matching word i against slot i. *cursor_name_offset is written only
// for the positioned kinds, so the caller must preset it.
void CLI_classifyStatement(const char* text, const uint8_t* map, int16_t* kind, uint8_t* data_stmt,
                           uint32_t* cursor_name_offset) {
    *kind = CLI_STMT_OTHER;
    *data_stmt = 0;
    TokenReader reader(text, map);
    cli_token slots[5];
    for (const cli_stmt_kind_entry* row = cli_stmt_kind_table; row->words[0] != nullptr; ++row) {
        int i = 0;
        // The first word has to be the first token; there is no search for it.
        uint8_t follow = 1;
        if (!slots[0].valid && !reader.atEnd()) reader.next(slots[0]);
        for (;;) {
            if (matches(row->words[i], slots[i])) {
                // The test for i == 4 comes first because words[5] does not exist.
                if (i == 4 || row->words[i + 1] == nullptr) {
                    *kind = static_cast<int16_t>(row->kind);
                    *data_stmt = row->data_stmt;
                    // For "DELETE FROM T WHERE CURRENT OF C1", OF takes bytes 28 and 29, so the
                    // offset is 30.
                    if (row->kind == CLI_STMT_DELETE_POSITIONED ||
                        row->kind == CLI_STMT_UPDATE_POSITIONED)
                        *cursor_name_offset =
                            static_cast<uint32_t>(slots[i].at + slots[i].length - text);
                    return;
                }
                follow = row->follow[i];
                ++i;
                // A slot filled by an earlier row is used as it is; only an empty one takes a new
                // token.
                if (!slots[i].valid && !reader.next(slots[i])) break;
                continue;
            }
            // When word i may come later, the slot is overwritten with token after token until it
            // matches or the text ends. For "SELECT A FROM T FOR UPDATE", slot 1 goes through A,
            // FROM and T to FOR.
            if (follow == 1 || !reader.next(slots[i])) break;
        }
    }
}
