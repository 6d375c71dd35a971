// Code-page map, the character scanner and the double-byte wildcard tables.

#include "base/codepage_scan.h"

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/svc_trace.h"
#include "vyrabind.h"

namespace {

// Loads code-page maps and uses them to step through text one whole character at a time, and finds
// a code page's double-byte wildcards. A loaded map gives the length announced by each lead byte;
// CLI_nextChar accepts that length only after checking the trail bytes. The keyword match and the
// wildcard lookups need no map. The caller owns a loaded map and frees it, also after a load that
// failed in the code-page service.
constexpr uint32_t TRC_LOAD_MAP = 212;

// Entries are two bytes wide with the length second: for b = 0x81 it is at map[259].
uint8_t byteLength(const uint8_t* map, uint8_t b) { return map[2 * b + 1]; }

// A UTF-8 map gives its three- and four-byte lead bytes those lengths; a
// double-byte map has no such entries.
bool isUtf8Map(const uint8_t* map) {
    return byteLength(map, 0xE0) == 3 && byteLength(map, 0xF0) == 4;
}

// The double-byte ranges leave out everything below 0x40, so NUL, blank and the quote characters
// are not accepted as trail bytes.
bool validTrail(bool utf8, uint8_t t) {
    if (utf8) return t >= 0x80 && t <= 0xBF;
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

struct dbcs_wildcards {
    uint32_t code_page;
    uint8_t percent[2];
    uint8_t underscore[2];
};

// Pages are compared by exact number, so each related page needs a row of its own.
constexpr dbcs_wildcards WILDCARDS[] = {
    {301, {0x81, 0x93}, {0x81, 0x51}},   {927, {0x81, 0x93}, {0x81, 0x51}},
    {932, {0x81, 0x93}, {0x81, 0x51}},   {938, {0x81, 0x93}, {0x81, 0x51}},
    {941, {0x81, 0x93}, {0x81, 0x51}},   {942, {0x81, 0x93}, {0x81, 0x51}},
    {943, {0x81, 0x93}, {0x81, 0x51}},   {948, {0x81, 0x93}, {0x81, 0x51}},
    {1351, {0x81, 0x93}, {0x81, 0x51}},  {5039, {0x81, 0x93}, {0x81, 0x51}},
    {926, {0x81, 0xA3}, {0x81, 0xDD}},   {934, {0x81, 0xA3}, {0x81, 0xDD}},
    {944, {0x81, 0xA3}, {0x81, 0xDD}},   {928, {0x82, 0x44}, {0x82, 0x7E}},
    {936, {0x82, 0x44}, {0x82, 0x7E}},   {946, {0x82, 0x44}, {0x82, 0x7E}},
    {947, {0xA2, 0x48}, {0xA1, 0xC4}},   {950, {0xA2, 0x48}, {0xA1, 0xC4}},
    {949, {0xA3, 0xA5}, {0xA3, 0xDF}},   {951, {0xA3, 0xA5}, {0xA3, 0xDF}},
    {970, {0xA3, 0xA5}, {0xA3, 0xDF}},   {971, {0xA3, 0xA5}, {0xA3, 0xDF}},
    {1362, {0xA3, 0xA5}, {0xA3, 0xDF}},  {1363, {0xA3, 0xA5}, {0xA3, 0xDF}},
    {1380, {0xA3, 0xA5}, {0xA3, 0xDF}},  {1381, {0xA3, 0xA5}, {0xA3, 0xDF}},
    {1382, {0xA3, 0xA5}, {0xA3, 0xDF}},  {1383, {0xA3, 0xA5}, {0xA3, 0xDF}},
    {954, {0xA1, 0xF3}, {0xA1, 0xB2}},   {964, {0xA2, 0xE8}, {0xA2, 0xA5}},
    {13488, {0xFF, 0x05}, {0xFF, 0x3F}},
};

const dbcs_wildcards* wildcardsOf(uint32_t code_page) {
    for (const dbcs_wildcards& row : WILDCARDS)
        if (row.code_page == code_page) return &row;
    return nullptr;
}

}  // namespace

int CLI_loadCodePageMap(cli_codepage_holder* holder, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_LOAD_MAP);
    if (CLI_allocMemory(&holder->map, CLI_CODEPAGE_MAP_SIZE, diag) != 0)
        return CLI_traceExit(CLI_TRC_FRAME, TRC_LOAD_MAP, -1);
    // The service wants somewhere to put this value; it is not used afterwards.
    uint16_t scratch = 0;
    int rc = bindGetCodePageMap(holder->code_page, &scratch, holder->map);
    if (rc != 0) {
        CLI_traceServiceError(CLI_TRC_FRAME, TRC_LOAD_MAP, 1, rc);
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return CLI_traceExit(CLI_TRC_FRAME, TRC_LOAD_MAP, -1);
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_LOAD_MAP, 0);
}

// Works on a temporary holder and hands its map pointer back whatever the result, so the caller
// can still free a map whose filling failed.
int CLI_loadCodePageMap(uint8_t** map, uint32_t code_page, cli_diag_list* diag) {
    cli_codepage_holder holder{nullptr, code_page};
    int rc = CLI_loadCodePageMap(&holder, diag);
    *map = holder.map;
    return rc;
}

void CLI_freeCodePageMap(cli_codepage_holder* holder) { CLI_freeMemory(&holder->map, nullptr); }

bool CLI_nextChar(const uint8_t* map, const char** cursor, uint8_t* first, uint8_t* second,
                  uint8_t* third, uint8_t* fourth, int16_t* length) {
    const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
    const uint8_t b = p[0];
    *first = b;
    // Cleared up front, so bytes the character does not have read as 0, also when the lead byte is
    // taken alone.
    if (second != nullptr) *second = 0;
    if (third != nullptr) *third = 0;
    if (fourth != nullptr) *fourth = 0;
    *length = 1;

    // Bytes below 0x80 are single without asking the map, and a null map makes every byte single.
    const uint8_t n = (b >= 0x80 && map != nullptr) ? byteLength(map, b) : 1;
    if (n >= 2 && n <= 4) {
        const bool utf8 = isUtf8Map(map);
        // With a double-byte map, 0x81 followed by a quote (0x27) fails here: 0x81 is returned
        // alone with length 1, and the next call returns the quote.
        bool valid = true;
        // Stops at the first invalid byte, so a NUL is never read past.
        for (uint8_t k = 1; k < n && valid; ++k) valid = validTrail(utf8, p[k]);
        if (valid) {
            if (second != nullptr) *second = p[1];
            if (n > 2 && third != nullptr) *third = p[2];
            if (n > 3 && fourth != nullptr) *fourth = p[3];
            *cursor += n;
            *length = n;
            return false;
        }
    }
    // Since the cursor stays put, further calls keep returning true.
    if (b == 0) return true;  // the cursor stays on the terminator
    *cursor += 1;
    return false;
}

int CLI_matchKeyword(const char* keyword, const char* text, SQLLEN n) {
    if (keyword == nullptr || text == nullptr) return 0;
    // Both ends must be reached together: "LIKE" against n = 5 stops at i = 4 and gives 0, even if
    // the first four characters agree. A NUL in the text ends the comparison as a mismatch.
    SQLLEN i = 0;
    for (; keyword[i] != '\0' && i < n; ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        } else {
            // Bytes outside ASCII are folded by the system service, one byte at a time.
            osToUpper(1, 0, &c);
        }
        if (c != keyword[i]) return 0;
    }
    return keyword[i] == '\0' && i == n ? 1 : 0;
}

void CLI_getDbcsPercent(uint8_t out[2], uint32_t code_page) {
    const dbcs_wildcards* row = wildcardsOf(code_page);
    // Two zero bytes mean the page has no such character, so callers must test for them before
    // searching.
    out[0] = row != nullptr ? row->percent[0] : 0;
    out[1] = row != nullptr ? row->percent[1] : 0;
}

void CLI_getDbcsUnderscore(uint8_t out[2], uint32_t code_page) {
    const dbcs_wildcards* row = wildcardsOf(code_page);
    out[0] = row != nullptr ? row->underscore[0] : 0;
    out[1] = row != nullptr ? row->underscore[1] : 0;
}
