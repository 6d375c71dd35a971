// Cursor-name replacement in positioned statements.

#include "exec/cursor_name_replace.h"

#include <cstdio>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/svc_trace.h"
#include "exec/cursor_names.h"
#include "server/dynamic_modules.h"
#include "vyrsys.h"

namespace {

// Finds the cursor name at the given offset of a positioned statement, looks up which other
// statement of the connection carries it, and writes that statement's internal section name over
// it. The scan goes character by character through the code page map, so that a delimiter byte
// inside a multi-byte character is not taken for a delimiter. The refusals come before the first
// write, so on -1 the text is as the caller passed it. The shared handle table is only read.
constexpr uint32_t TRC_REPLACE_CURSOR_NAME = 63;  // component 86

int16_t done(int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_REPLACE_CURSOR_NAME, rc));
}

bool endsName(uint8_t c) { return c == ' ' || c == '\t' || c == ')'; }

// The statement of the connection, other than `statement`, whose cursor
// name is `name`; null when none.
const cli_stmt* statementNamed(uint32_t connection, uint32_t statement, const char* name,
                               size_t length) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_STMT, &table);
    if (table == nullptr) return nullptr;
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i) {
        const auto* other = static_cast<const cli_stmt*>(table->slots[i]);
        // Names are unique within one connection only, so a statement of another connection must
        // not match.
        if (other == nullptr || !other->in_use || other->handle == statement ||
            other->dbc == nullptr || other->dbc->handle != connection ||
            other->cursor_name == nullptr)
            continue;
        if (std::strlen(other->cursor_name) == length &&
            std::memcmp(other->cursor_name, name, length) == 0)
            return other;
    }
    return nullptr;
}

}  // namespace

int16_t CLI_replaceCursorName(uint32_t connection, uint32_t statement, char* text, int32_t capacity,
                              uint32_t cursor_name_offset, uint32_t code_page, const uint8_t* map,
                              cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_REPLACE_CURSOR_NAME);
    const size_t text_length = std::strlen(text);
    // An offset past the text, or only blanks after it, means there is no name to replace:
    // success, text unchanged.
    if (cursor_name_offset > text_length) return done(0);

    // The name: from its first character up to a blank, ")", tab or the end.
    const char* cursor = text + cursor_name_offset;
    const char* name_start = nullptr;
    for (;;) {
        const char* at = cursor;
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) return done(0);
        if (length == 1 && (first == ' ' || first == '\t')) continue;
        name_start = at;
        cursor = at;
        break;
    }
    const bool quoted = *name_start == '"';
    const char* name_end = name_start + (quoted ? 1 : 0);
    for (;;) {
        const char* at = name_end;
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &name_end, &first, nullptr, nullptr, nullptr, &length)) {
            name_end = at;
            break;
        }
        if (length > 1) {
            CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
            return done(-1);
        }
        // A quoted name takes in its closing quote; an unquoted one stops before the delimiter,
        // which stays in the text.
        if (quoted ? first == '"' : endsName(first)) {
            name_end = quoted ? name_end : at;
            break;
        }
    }
    const size_t start = static_cast<size_t>(name_start - text);
    const size_t old_length = static_cast<size_t>(name_end - name_start);

    // The name as statements keep it: unquoted names upper-cased, quoted
    // ones without their quotes; at most 18 bytes. The text changes only
    // when the name is replaced.
    char key[CLI_MAX_CURSOR_NAME + 1];
    size_t key_length;
    if (quoted) {
        // The length test catches a lone opening quote, which would otherwise pass as its own
        // closing quote.
        if (old_length < 2 || name_start[old_length - 1] != '"') {
            CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
            return done(-1);
        }
        // For "C 1" old_length is 5 and key_length 3. Multi-byte characters were refused above, so
        // the cut cannot split one.
        key_length = old_length - 2;
        if (key_length > CLI_MAX_CURSOR_NAME) key_length = CLI_MAX_CURSOR_NAME;
        std::memcpy(key, name_start + 1, key_length);
    } else {
        key_length = old_length > CLI_MAX_CURSOR_NAME ? CLI_MAX_CURSOR_NAME : old_length;
        std::memcpy(key, name_start, key_length);
        osToUpper(static_cast<uint32_t>(key_length), code_page, key);
    }
    key[key_length] = '\0';

    const cli_stmt* named = statementNamed(connection, statement, key, key_length);
    if (named == nullptr) {
        CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
        return done(-1);
    }
    char internal[32];
    // Isolation and section come from the statement that carries the name, not from the one whose
    // text is rewritten.
    const int internal_length = std::snprintf(
        internal, sizeof internal, "SQLCUR%s%d",
        CLI_dynModuleFor(named->options.isolation)->cursor_tag, static_cast<int>(named->section));
    const size_t new_length = static_cast<size_t>(internal_length);
    if (new_length > old_length) {
        const size_t grow = new_length - old_length;
        // With the 33 bytes of DELETE FROM T WHERE CURRENT OF C1 and a 10-byte internal name, grow
        // is 8 and the buffer must have 42 bytes, NUL included.
        if (capacity < 0 || text_length + grow + 1 > static_cast<size_t>(capacity)) {
            CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
            return done(-1);
        }
        // The tail moves together with its NUL, and before the longer name is written, which would
        // overwrite its first bytes.
        std::memmove(text + start + new_length, text + start + old_length,
                     text_length - start - old_length + 1);
    } else {
        // A shorter name is padded with blanks, so the text keeps its length and nothing after the
        // name moves.
        std::memset(text + start + new_length, ' ', old_length - new_length);
    }
    std::memcpy(text + start, internal, new_length);
    return done(0);
}
