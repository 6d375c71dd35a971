// Numbered-marker replacement.

#include "exec/substitute_arg.h"

#include <sql.h>

#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/svc_trace.h"

namespace {

// Replaces numbered markers in a statement text by the values given for them. The same pass runs
// twice, first to measure the result and then to write it to separate memory, which is copied over
// the text at the end. A failure therefore leaves the text as it was. CLI_substituteArg handles a
// single marker by passing an array in which only that marker has a value.
constexpr uint32_t TRC_SUBSTITUTE = 213;

// A marker at p: "?" and its decimal number. *number := the number (0 when
// no digit follows or it is out of range), *width := the marker's bytes.
void readMarker(const char* p, int64_t* number, size_t* width) {
    size_t k = 1;
    int64_t n = 0;
    while (p[k] >= '0' && p[k] <= '9') {
        // Growth stops above 1000000, so a long run of digits cannot overflow, while k still
        // counts each digit.
        if (n <= 1000000) n = n * 10 + (p[k] - '0');
        ++k;
    }
    *number = k > 1 ? n : 0;
    *width = k;
}

// One pass over the text: with `out` null only the result's length is
// counted, else the result is written to `out`.
size_t substitutePass(const cli_marker_value* values, int32_t count, const char* text,
                      uint8_t skip_quoted, const uint8_t* map, char* out) {
    size_t length = 0;
    auto put = [&](const char* bytes, size_t n) {
        if (out != nullptr && n > 0) std::memcpy(out + length, bytes, n);
        length += n;
    };
    char quote = 0;
    const char* cursor = text;
    for (;;) {
        const char* start = cursor;
        uint8_t first = 0;
        int16_t char_length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &char_length)) break;
        const size_t bytes = static_cast<size_t>(cursor - start);
        if (char_length == 1 && skip_quoted) {
            // Only the quote that opened a string closes it. A doubled quote closes and reopens
            // it, so 'it''s ?1' keeps its marker.
            if (quote != 0) {
                if (first == static_cast<uint8_t>(quote)) quote = 0;
            } else if (first == '\'' || first == '"') {
                quote = static_cast<char>(first);
            }
        }
        if (char_length == 1 && first == '?' && quote == 0) {
            int64_t number = 0;
            size_t width = 0;
            readMarker(start, &number, &width);
            // A marker without a value keeps its "?" here, and its digits follow as ordinary
            // characters.
            if (number >= 1 && number <= count && values[number - 1].text != nullptr) {
                const cli_marker_value& v = values[number - 1];
                put(v.text, static_cast<size_t>(v.length));
                // Goes on behind the marker in the source, so a "?" inside a value is not replaced
                // in turn.
                cursor = start + width;
                continue;
            }
        }
        put(start, bytes);
    }
    if (out != nullptr) out[length] = '\0';
    return length;
}

}  // namespace

int16_t CLI_substituteArgs(const cli_marker_value* values, int32_t count, char* text, int32_t room,
                           uint8_t skip_quoted, const uint8_t* map, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SUBSTITUTE);
    const size_t length = substitutePass(values, count, text, skip_quoted, map, nullptr);
    // One byte of room is for the terminator: "C = ?1" with a value of 5 bytes gives 9 and needs a
    // room of 10.
    if (room <= 0 || length > static_cast<size_t>(room) - 1) {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SUBSTITUTE, -1));
    }
    char* result = nullptr;
    if (CLI_allocMemory(&result, length + 1, diag) != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SUBSTITUTE, -1));
    substitutePass(values, count, text, skip_quoted, map, result);
    std::memcpy(text, result, length + 1);
    CLI_freeMemory(&result, nullptr);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SUBSTITUTE, 0));
}

int16_t CLI_substituteArg(int16_t n, const char* argument, int32_t length, char* text, int32_t room,
                          const uint8_t* map, cli_diag_list* diag) {
    if (n < 1 || argument == nullptr) return 0;
    // A negative length other than SQL_NTS counts as empty, and the marker is then replaced by
    // nothing.
    size_t size =
        length == SQL_NTS ? std::strlen(argument) : static_cast<size_t>(length < 0 ? 0 : length);
    const char* begin = argument;
    // Blanks and tabs go at the front but only blanks at the end: "  42 " becomes "42".
    while (size > 0 && (*begin == ' ' || *begin == '\t')) {
        ++begin;
        --size;
    }
    while (size > 0 && begin[size - 1] == ' ') --size;
    // Only marker n has a value; the others stay.
    cli_marker_value* values = nullptr;
    if (CLI_allocMemory(&values, sizeof(cli_marker_value) * static_cast<size_t>(n), diag) != 0)
        return -1;
    for (int16_t i = 0; i < n; ++i) values[i] = {nullptr, 0};
    // Points into the argument without copying it, which is enough because the array is freed
    // before returning.
    values[n - 1] = {begin, static_cast<int32_t>(size)};
    int16_t rc = CLI_substituteArgs(values, n, text, room, 1, map, diag);
    CLI_freeMemory(&values, nullptr);
    return rc;
}
