// Generated catalog SQL: growable text, quoting, predicates, name lists.

#include "catalog/dialects/catalog_text.h"

#include <cstdio>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/server_class.h"

namespace {

// Builds SQL in a buffer that grows on demand; appends go through reserve, which refuses them once
// the text has failed. The predicate builders share the caller's where_written flag, which decides
// between WHERE and the later connector. Name lists go through one parser, run first as a check
// and again to write the names. CLI_catalogTextInit must come before any append, and
// CLI_catalogTextFree releases the buffer.
constexpr size_t FIRST_CAPACITY = 512;

// Classes whose LIKE predicates take no ESCAPE clause: the earlier
// workstations and the early midrange.
constexpr uint32_t NO_ESCAPE_CLASSES = CLI_SC_MASK_WSV1 | CLI_SC_MIDRANGE;

// Ensures room for `more` bytes and the terminator. With length 500, capacity 512 and 600 more
// bytes, 1101 are needed and the capacity doubles to 1024, then 2048.
bool reserve(cli_catalog_text* text, size_t more) {
    if (text->failed) return false;
    const size_t need = text->length + more + 1;
    if (need <= text->capacity) return true;
    // Starting from at least 512 also keeps the doubling from looping forever on a capacity of 0.
    size_t capacity = text->capacity < FIRST_CAPACITY ? FIRST_CAPACITY : text->capacity;
    while (capacity < need) capacity *= 2;
    // The old buffer is released only after the new one exists, so a failed allocation leaves the
    // text gathered so far intact.
    char* grown = nullptr;
    if (CLI_allocMemory(&grown, capacity, text->diag) != 0) {
        text->failed = 1;
        return false;
    }
    if (text->data != nullptr) std::memcpy(grown, text->data, text->length);
    // Terminates a brand-new buffer as well, where nothing was copied.
    grown[text->length] = '\0';
    CLI_freeMemory(&text->data, nullptr);
    text->data = grown;
    text->capacity = capacity;
    return true;
}

// The terminator is written again after each byte, so the data is a valid C string between
// appends.
void appendByte(cli_catalog_text* text, char c) {
    if (!reserve(text, 1)) return;
    text->data[text->length++] = c;
    text->data[text->length] = '\0';
}

// `value` between `quote` characters, each `quote` inside written twice.
void appendQuoted(cli_catalog_text* text, const char* value, char quote) {
    appendByte(text, quote);
    for (const char* p = value != nullptr ? value : ""; *p != '\0'; ++p) {
        // With a single quote as `quote`, A'B becomes 'A''B'.
        if (*p == quote) appendByte(text, quote);
        appendByte(text, *p);
    }
    appendByte(text, quote);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// One name of a list as it stands in the list: its bytes between the
// quotes (doubled quotes still doubled) or, bare, its trimmed bytes.
struct list_name {
    // Points into the caller's list and is not terminated there, so it is valid only as long as
    // the list and must be read with `length`.
    const char* begin;
    size_t length;
    char quote;  // 0 for a bare name
};

// Reads a list of names, optionally in parentheses, calling sink(name) for
// each. False when the list does not read.
template <typename Sink>
bool readNameList(const char* list, const uint8_t* map, Sink&& sink) {
    if (list == nullptr) return false;
    const char* p = skipBlanks(list);
    const bool parenthesised = *p == '(';
    if (parenthesised) p = skipBlanks(p + 1);
    for (;;) {
        list_name name{p, 0, 0};
        if (*p == '\'' || *p == '"') {
            const char quote = *p;
            const char* cursor = p + 1;
            name.begin = cursor;
            name.quote = quote;
            for (;;) {
                // CLI_nextChar moves the cursor past the character, so its start is kept to end
                // the name before the closing quote.
                const char* at = cursor;
                uint8_t first = 0;
                int16_t length = 1;
                if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length))
                    return false;  // no closing quote
                // The length test keeps a byte of a multi-byte character that equals the quote
                // from closing the name.
                if (length == 1 && static_cast<char>(first) == quote) {
                    // The cursor already stands after the first quote, so this looks at the next
                    // byte. In 'A''B' the name becomes the four bytes A''B, still doubled.
                    if (*cursor == quote) {
                        ++cursor;  // a doubled quote stands for one
                        continue;
                    }
                    name.length = static_cast<size_t>(at - name.begin);
                    break;
                }
            }
            p = cursor;
        } else {
            const char* cursor = p;
            const char* end = p;  // after the last byte that is not a blank
            for (;;) {
                const char* at = cursor;
                uint8_t first = 0;
                int16_t length = 1;
                if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) {
                    // The end of the text closes a bare name; the cursor goes back to it so that
                    // the checks after the name see the NUL.
                    cursor = at;
                    break;
                }
                const char c = static_cast<char>(first);
                if (length == 1 && (c == ',' || c == ')')) {
                    cursor = at;
                    break;
                }
                if (length == 1 && (c == '\'' || c == '"' || c == '(')) return false;
                // Blanks inside a name are kept and trailing ones dropped: "A B  ,C" gives "A B"
                // and "C".
                if (!(length == 1 && isBlank(c))) end = cursor;
            }
            name.length = static_cast<size_t>(end - p);
            p = cursor;
        }
        // Refuses "A,,B", a trailing comma as in "A,", an empty list and an empty quoted name.
        // Names before the bad one have already gone to the sink, so a caller that writes must
        // check the list first.
        if (name.length == 0) return false;
        sink(name);
        p = skipBlanks(p);
        if (*p == ',') {
            p = skipBlanks(p + 1);
            continue;
        }
        // The closing parenthesis is required exactly when one was opened. In "A)" the name stops
        // at the parenthesis and the final test for the end of the text fails.
        if (parenthesised) {
            if (*p != ')') return false;
            p = skipBlanks(p + 1);
        }
        return *p == '\0';
    }
}

// A name of a list written as a literal.
void appendListName(cli_catalog_text* text, const list_name& name) {
    appendByte(text, '\'');
    for (size_t i = 0; i < name.length; ++i) {
        const char c = name.begin[i];
        // Only one of the pair is copied, then a single quote is doubled afresh for the literal:
        // "A""B" becomes 'A"B', and 'A''B' becomes 'A''B' again.
        if (name.quote != 0 && c == name.quote) ++i;  // the second of a doubled quote
        if (c == '\'') appendByte(text, '\'');
        appendByte(text, c);
    }
    appendByte(text, '\'');
}

// "(" the names as literals ")"; false (nothing appended) when the list
// does not read.
bool appendNameList(cli_catalog_text* text, const char* list) {
    // A dry run with an empty sink, so that a list failing halfway leaves no fragment in the text.
    if (!readNameList(list, text->map, [](const list_name&) {})) return false;
    appendByte(text, '(');
    bool first = true;
    // The result needs no check, since the same list has just been read in full.
    readNameList(list, text->map, [&](const list_name& name) {
        if (!first) appendByte(text, ',');
        first = false;
        appendListName(text, name);
    });
    appendByte(text, ')');
    return true;
}

void listRefused(cli_catalog_text* text, const char* setting) {
    // A text that has already failed keeps its first diagnostic and gets no second one.
    if (text->failed) return;
    char message[200];
    std::snprintf(message, sizeof message,
                  "The value of %s is not a list of names separated by commas.", setting);
    CLI_recordCatalogError(CLI_ERR_GENERAL, message, text->diag);
    text->failed = 1;
}

// Writes " WHERE" for the first condition and `later` from then on. The flag belongs to the caller
// and must be 0 at the start of each statement's WHERE clause.
void connector(cli_catalog_text* text, uint8_t* where_written, const char* later) {
    if (*where_written == 0) {
        CLI_catalogTextAppend(text, " WHERE");
        *where_written = 1;
    } else {
        CLI_catalogTextAppend(text, later);
    }
}

void predicate(cli_catalog_text* text, uint8_t* where_written, int16_t kind, const char* column,
               const char* value, uint32_t server_class, uint8_t no_escape, const char* later,
               bool open_group) {
    // Nothing restricts an absent name, nor a name left out.
    if (kind == CLI_PATTERN_ALL || value == nullptr) return;
    const bool list = kind == CLI_PREDICATE_IN || kind == CLI_PREDICATE_NOT_IN;
    // The list is checked before the connector is written, so a refused one neither leaves half a
    // predicate nor sets the flag.
    if (list && !CLI_isNameList(value, text->map)) {
        listRefused(text, "a catalog predicate");
        return;
    }
    connector(text, where_written, later);
    if (open_group) CLI_catalogTextAppend(text, " (");
    CLI_catalogTextAppend(text, column);
    switch (kind) {
        case CLI_PATTERN_LIKE: CLI_catalogTextAppend(text, " LIKE "); break;
        case CLI_PATTERN_EXACT: CLI_catalogTextAppend(text, "="); break;
        case CLI_PREDICATE_NOT_EQUAL: CLI_catalogTextAppend(text, "<>"); break;
        case CLI_PREDICATE_IN: CLI_catalogTextAppend(text, " IN "); break;
        case CLI_PREDICATE_NOT_IN: CLI_catalogTextAppend(text, " NOT IN "); break;
        default: break;
    }
    if (list) appendNameList(text, value);
    else CLI_catalogTextAppendLiteral(text, value);
    // The C++ literal holds one backslash, so the SQL reads ESCAPE '\'.
    if (kind == CLI_PATTERN_LIKE && no_escape == 0 &&
        !CLI_classInMask(server_class, NO_ESCAPE_CLASSES))
        CLI_catalogTextAppend(text, " ESCAPE '\\'");
}

}  // namespace

void CLI_catalogTextInit(cli_catalog_text* text, const uint8_t* map, cli_diag_list* diag) {
    // Clears the data pointer without freeing it, so a text that already owns a buffer must go
    // through CLI_catalogTextFree first.
    std::memset(text, 0, sizeof *text);
    text->map = map;
    text->diag = diag;
}

// The failed flag is left alone, so a failed text still answers -1 after its buffer is released.
void CLI_catalogTextFree(cli_catalog_text* text) {
    CLI_freeMemory(&text->data, nullptr);
    text->length = 0;
    text->capacity = 0;
}

const char* CLI_catalogTextData(const cli_catalog_text* text) {
    return text->data != nullptr ? text->data : "";
}

int16_t CLI_catalogTextResult(const cli_catalog_text* text) { return text->failed ? -1 : 0; }

void CLI_catalogTextAppendN(cli_catalog_text* text, const char* sql, size_t length) {
    // `sql` must not point into this text's own buffer, because growing releases that buffer
    // before the copy.
    if (sql == nullptr || length == 0 || !reserve(text, length)) return;
    std::memcpy(text->data + text->length, sql, length);
    text->length += length;
    text->data[text->length] = '\0';
}

void CLI_catalogTextAppend(cli_catalog_text* text, const char* sql) {
    if (sql != nullptr) CLI_catalogTextAppendN(text, sql, std::strlen(sql));
}

void CLI_catalogTextAppendLiteral(cli_catalog_text* text, const char* value) {
    appendQuoted(text, value, '\'');
}

void CLI_catalogTextAppendIdentifier(cli_catalog_text* text, const char* name) {
    appendQuoted(text, name, '"');
}

void CLI_appendPredicate(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                         const char* column, const char* value, uint32_t server_class,
                         uint8_t no_escape) {
    predicate(text, where_written, kind, column, value, server_class, no_escape, " AND", false);
}

void CLI_appendPredicateOpenGroup(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                                  const char* column, const char* value, uint32_t server_class,
                                  uint8_t no_escape) {
    predicate(text, where_written, kind, column, value, server_class, no_escape, " AND", true);
}

void CLI_appendPredicateOr(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                           const char* column, const char* value, uint32_t server_class,
                           uint8_t no_escape) {
    predicate(text, where_written, kind, column, value, server_class, no_escape, " OR", false);
}

void CLI_appendCondition(cli_catalog_text* text, uint8_t* where_written, const char* condition) {
    connector(text, where_written, " AND");
    CLI_catalogTextAppend(text, condition);
}

void CLI_appendNameListCondition(cli_catalog_text* text, uint8_t* where_written, const char* column,
                                 const char* list, const char* setting) {
    // Checked here as well as in appendNameList, so that the column and " IN " are not written for
    // a list that is refused.
    if (!CLI_isNameList(list, text->map)) {
        listRefused(text, setting);
        return;
    }
    connector(text, where_written, " AND");
    CLI_catalogTextAppend(text, column);
    CLI_catalogTextAppend(text, " IN ");
    appendNameList(text, list);
}

bool CLI_isNameList(const char* list, const uint8_t* map) {
    return readNameList(list, map, [](const list_name&) {});
}

void CLI_recordCatalogError(int16_t number, const char* message, cli_diag_list* diag) {
    cli_diag_rec* rec = CLI_recordDriverError(number, diag);
    if (rec == nullptr) return;
    // Five characters are copied into a zeroed buffer of six, which gives the format a terminated
    // string.
    char state[6] = {0};
    std::memcpy(state, rec->sqlstate, 5);
    // Replaces the record's text but keeps the SQLSTATE that CLI_recordDriverError chose for the
    // number.
    std::snprintf(rec->text, sizeof rec->text, "%s %s SQLSTATE=%s", CLI_MSG_PREFIX, message, state);
}
