// Cursor names of statements.

#include "exec/cursor_names.h"

#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "exec/stmt_checks.h"
#include "frame/api_functions.h"
#include "vyrsys.h"

namespace {

// Stores, checks and returns the cursor names of statements. A new name is built in a private copy
// that is trimmed, unquoted or upper-cased, tested for a reserved prefix, cut, checked and
// compared with the connection's other statements, in that order; only then does it replace the
// statement's old name. A failed check therefore frees the copy and leaves the old name in place.
// The statement owns the stored string.
constexpr uint32_t TRC_CHECK_CURSOR_NAME = 62;

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

const uint8_t* mapOf(const cli_stmt* stmt) {
    return stmt->dbc != nullptr && stmt->dbc->env != nullptr ? stmt->dbc->env->codepage_map
                                                             : nullptr;
}
uint32_t codePageOf(const cli_stmt* stmt) {
    return stmt->dbc != nullptr && stmt->dbc->env != nullptr ? stmt->dbc->env->client_codepage : 0;
}

// Cuts the name to at most `max` bytes at a character boundary, so that no
// character of a double-byte or UTF-8 name is split.
void cutName(char* name, size_t max, const uint8_t* map) {
    const char* cursor = name;
    for (;;) {
        const char* start = cursor;
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) return;
        // With max 18, 17 single bytes and then a double-byte character bring cursor to 19, so the
        // cut falls at byte 17, before that character.
        if (static_cast<size_t>(cursor - name) > max) {
            name[start - name] = '\0';
            return;
        }
    }
}

// Another statement of the connection already carries the name.
bool nameInUse(const cli_stmt* stmt, const char* name) {
    const cli_dbc* dbc = stmt->dbc;
    if (dbc == nullptr) return false;
    const cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        const auto* other = static_cast<const cli_stmt*>(list.slots[i]);
        if (other == nullptr || other == stmt || other->dbc != dbc || other->cursor_name == nullptr)
            continue;
        // Compared byte for byte. Unquoted names are stored upper-cased, so abc and a quoted "ABC"
        // count as the same name.
        if (std::strcmp(other->cursor_name, name) == 0) return true;
    }
    return false;
}

// Frees the caller's copy through its pointer, so the caller must return at once and not use the
// copy again.
int16_t refuse(char** name, cli_diag_list* diag) {
    CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
    CLI_freeMemory(name, nullptr);
    return -1;
}

}  // namespace

int16_t CLI_checkCursorName(const char* name, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME);
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    if (p == nullptr || !isAsciiLetter(p[0])) {
        CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME, 1,
                      name != nullptr ? static_cast<uint32_t>(std::strlen(name)) : 0, name);
        CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME, -1));
    }
    for (++p; *p != '\0'; ++p) {
        // Fixed ASCII ranges, not the C library's character classes, so the result does not depend
        // on the locale.
        if (!isAsciiLetter(*p) && !isAsciiDigit(*p) && *p != '_') {
            CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME, 2,
                          static_cast<uint32_t>(std::strlen(name)), name);
            CLI_recordDriverError(CLI_ERR_CURSOR_NAME, diag);
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME, -1));
        }
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_CHECK_CURSOR_NAME, 0));
}

int16_t CLI_setCursorNameWorker(cli_stmt* stmt, SQLCHAR* name, SQLSMALLINT length,
                                cli_diag_list* diag) {
    if (CLI_checkConnectionLost(stmt, diag) != 0 ||
        CLI_checkOtherCallPending(stmt, SQL_API_SQLSETCURSORNAME, diag) != 0)
        return SQL_ERROR;
    // The name cannot change while the cursor is open.
    if (stmt->cursor_open) {
        CLI_recordDriverError(CLI_ERR_CURSOR_STATE, diag);
        return SQL_ERROR;
    }
    if (CLI_checkDataAtExec(stmt, diag) != 0) return SQL_ERROR;
    if (CLI_checkPointerArg(name, diag) != 0 || CLI_checkBufferLength(length, name, 1, diag) != 0)
        return SQL_ERROR;

    const char* text = reinterpret_cast<const char*>(name);
    const size_t size = static_cast<size_t>(CLI_strLenNts(text, length));
    char* copy = nullptr;
    if (CLI_allocMemory(&copy, size + 1, diag) != 0) return SQL_ERROR;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    const uint8_t* map = mapOf(stmt);
    CLI_trimBlanks(copy, map);

    // A quoted name keeps its case and skips the syntax check.
    bool quoted = false;
    size_t n = std::strlen(copy);
    if (n > 0 && copy[0] == '"') {
        // A lone quote must stop here: with n of 1, the n - 2 below would wrap around.
        if (n < 2 || copy[n - 1] != '"') return refuse(&copy, diag);
        std::memmove(copy, copy + 1, n - 2);
        copy[n - 2] = '\0';
        quoted = true;
    } else {
        osToUpper(static_cast<uint32_t>(n), codePageOf(stmt), copy);
    }
    // Keeps application names apart from the internal section names, which begin with SQLCUR. The
    // test is case-sensitive and covers quoted names too: sqlcur1 has been upper-cased and is
    // refused, while "sqlcur1" in quotes passes.
    if (std::strncmp(copy, "SQLCUR", 6) == 0 || std::strncmp(copy, "SQL_CUR", 7) == 0)
        return refuse(&copy, diag);
    // The cut comes before the uniqueness test because two names that differ only after byte 18
    // are stored alike.
    cutName(copy, CLI_MAX_CURSOR_NAME, map);
    if (!quoted && CLI_checkCursorName(copy, diag) != 0) {
        // CLI_checkCursorName has already recorded its diagnostic; refuse would add a second one.
        CLI_freeMemory(&copy, nullptr);
        return SQL_ERROR;
    }
    // The statement itself is skipped in the comparison, so giving it its current name again
    // succeeds.
    if (nameInUse(stmt, copy)) return refuse(&copy, diag);

    if (CLI_freeMemory(&stmt->cursor_name, diag) != 0) {
        CLI_freeMemory(&copy, nullptr);
        return SQL_ERROR;
    }
    // The statement owns copy from here on, so it must not be freed on this path.
    stmt->cursor_name = copy;
    if (stmt->dbc != nullptr) stmt->dbc->app_cursor_names = 1;
    return SQL_SUCCESS;
}

int16_t CLI_getCursorNameWorker(cli_stmt* stmt, SQLCHAR* out, SQLSMALLINT out_max,
                                SQLSMALLINT* out_length, cli_diag_list* diag) {
    if (CLI_checkConnectionLost(stmt, diag) != 0 ||
        CLI_checkOtherCallPending(stmt, SQL_API_SQLGETCURSORNAME, diag) != 0 ||
        CLI_checkDataAtExec(stmt, diag) != 0)
        return SQL_ERROR;
    // A CALL is refused even when a name was set for it. The state picks the error: with a result
    // present the name is what is missing, without one the call came out of sequence.
    if (stmt->cursor_name == nullptr || stmt->stmt_kind == CLI_STMT_CALL) {
        CLI_recordDriverError(
            (stmt->state & CLI_STATE_RESULT) != 0 ? CLI_ERR_NO_CURSOR_NAME : CLI_ERR_SEQUENCE,
            diag);
        return SQL_ERROR;
    }
    // Without a buffer the call succeeds, and out_length is not written either.
    if (out == nullptr) return SQL_SUCCESS;
    if (CLI_checkBufferLength(out_max, out, 0, diag) != 0) return SQL_ERROR;
    const uint8_t nts = stmt->dbc != nullptr ? stmt->dbc->output_nts : 1;
    const int rc =
        CLI_copyStringOutShort(reinterpret_cast<char*>(out), out_max, out_length, stmt->cursor_name,
                               SQL_NTS, nts, CLI_ERR_TRUNCATED, 0, diag);
    return rc < 0 ? SQL_ERROR : rc == 1 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}
