// Copies and length checks of catalog name arguments.

#include "catalog/catalog_names.h"

#include <cstring>

#include <sql.h>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/get_info.h"

namespace {

// Turns catalog name arguments into heap copies for the server query and checks their lengths
// against the limit the connection reports. The two functions do not call each other and share no
// state. Both measure text with CLI_strLenNts, so a length may be a byte count or SQL_NTS, and
// both trace entry and exit around each return.
constexpr uint32_t TRC_COPY_PATTERN = 117;  // component 42
constexpr uint32_t TRC_CHECK_LENGTH = 222;  // component 42

// Goes by whole characters in the code page of map, since a byte inside a multi-byte character can
// fall between 'a' and 'z' without being a letter. A character that CLI_nextChar cannot take ends
// the scan with false.
bool holdsLowerCase(const char* text, size_t length, const uint8_t* map) {
    const char* cursor = text;
    while (static_cast<size_t>(cursor - text) < length) {
        uint8_t first = 0;
        int16_t n = 1;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &n)) break;
        if (n == 1 && first >= 'a' && first <= 'z') return true;
    }
    return false;
}

}  // namespace

int16_t CLI_copyCatalogPattern(char** out, const char* text, int16_t length, uint8_t keep,
                               uint8_t quote, uint32_t server_class, const uint8_t* map,
                               cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_PATTERN);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_COPY_PATTERN, rc));
    };
    const char* source = text;
    size_t n = 0;
    if (text == nullptr) {
        if (!keep) {
            *out = nullptr;
            return done(0);
        }
        source = "%";
        n = 1;
    } else {
        const SQLLEN given = CLI_strLenNts(text, length);
        n = given > 0 ? static_cast<size_t>(given) : 0;
        // Empty text with keep goes on to become an empty string, not "%"; only a null pointer
        // gives the pattern.
        if (n == 0 && !keep) {
            *out = nullptr;
            return done(0);
        }
    }
    const bool delimited =
        text != nullptr && quote &&
        (server_class == CLI_SC_MIDRANGE_V31 || server_class == CLI_SC_MIDRANGE_V36) &&
        holdsLowerCase(source, n, map);
    char* copy = nullptr;
    // One byte for the NUL, or three with the two quotes: abc takes 3 + 3 = 6 bytes when delimited
    // and 4 otherwise.
    if (CLI_allocMemory(&copy, n + (delimited ? 3 : 1), diag) != 0) return done(-1);
    char* p = copy;
    if (delimited) *p++ = '"';
    std::memcpy(p, source, n);
    p += n;
    if (delimited) *p++ = '"';
    *p = '\0';
    *out = copy;
    return done(0);
}

int16_t CLI_checkCatalogNameLength(cli_dbc* dbc, const char* name, int16_t length,
                                   uint16_t info_type, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHECK_LENGTH);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CHECK_LENGTH, rc));
    };
    if (name == nullptr) return done(0);
    const SQLLEN given = CLI_strLenNts(name, length);
    if (given == 0) return done(0);
    // Starts at 0, which counts as no limit if the query leaves it untouched. With a maximum of
    // 18, a name of 18 bytes passes and one of 19 is refused.
    uint16_t maximum = 0;
    CLI_getInfoWorker(dbc, info_type, &maximum, sizeof maximum, nullptr, nullptr);
    // A maximum of 0 means the server sets none.
    if (maximum != 0 && given > maximum) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return done(-1);
    }
    return done(0);
}
