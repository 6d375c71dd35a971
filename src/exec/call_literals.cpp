// The CALL literal list.

#include "exec/call_literals.h"

#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "vyrsys.h"

namespace {

// Turns the text of one CALL argument into a descriptor entry with its own data and appends it to
// a growing list. CLI_parseCallLiterals trims a copy of the text, valuePart drops a leading name
// and equals sign, and entryOf picks the type from the form of what is left, leaving numbers to
// numberEntry. An entry is a single block of descriptor, indicator and data, so one free of its
// address releases it all. A null entry means that the diagnostic is already recorded, except in
// numberEntry, which reports a malformed number through its bad flag.
constexpr uint32_t TRC_CALL_LITERALS = 218;
constexpr uint32_t LONG_LITERAL_BYTES = 4000;
constexpr size_t DECIMAL_BYTES = 16;

// Offsets inside an entry's block.
constexpr size_t INDICATOR_OFFSET = sizeof(cli_sqlvar);
// Rounds up to a multiple of 8 so that a double in the data area is aligned: a descriptor of 152
// bytes, for example, puts the indicator at 152 and the data at (152 + 2 + 7) / 8 * 8 = 160.
constexpr size_t DATA_OFFSET = (INDICATOR_OFFSET + sizeof(int16_t) + 7) / 8 * 8;

int16_t syntaxError(cli_diag_list* diag) {
    CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
    return -1;
}

// A new cleared entry with `data_size` bytes of data.
cli_sqlvar* newEntry(size_t data_size, cli_diag_list* diag) {
    void* block = nullptr;
    const size_t size = DATA_OFFSET + data_size;
    if (CLI_allocMemory(&block, size, diag) != 0) return nullptr;
    // The clearing matters beyond the data: it leaves sqlind null and the name and its length zero
    // for entries that do not set them.
    std::memset(block, 0, size);
    auto* var = static_cast<cli_sqlvar*>(block);
    var->sqldata = static_cast<char*>(block) + DATA_OFFSET;
    return var;
}

int16_t* indicatorOf(cli_sqlvar* var) {
    return reinterpret_cast<int16_t*>(reinterpret_cast<char*>(var) + INDICATOR_OFFSET);
}

// A varying-length entry: the 2-byte length `prefix`, then `n` bytes.
cli_sqlvar* varyingEntry(int16_t type, int16_t sqllen, uint16_t prefix, const char* bytes, size_t n,
                         cli_diag_list* diag) {
    cli_sqlvar* var = newEntry(sizeof(uint16_t) + n, diag);
    if (var == nullptr) return nullptr;
    var->sqltype = type;
    var->sqllen = sqllen;
    auto* data = static_cast<char*>(var->sqldata);
    std::memcpy(data, &prefix, sizeof prefix);
    if (n > 0) std::memcpy(data + sizeof prefix, bytes, n);
    return var;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isNullWord(const char* s) {
    if (std::strlen(s) != 4) return false;
    const char* word = "NULL";
    for (int i = 0; i < 4; ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

// The text after an "=" outside quotes, its leading blanks removed; the
// whole text when it has none.
const char* valuePart(const char* text, const uint8_t* map) {
    const char* cursor = text;
    char quote = 0;
    for (;;) {
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) return text;
        // Multibyte characters are passed over whole; one of their bytes may look like a quote or
        // an equals sign.
        if (length != 1) continue;
        if (quote != 0) {
            // A doubled quote inside a literal closes and at once reopens it, so 'it''s=1' is
            // still read as quoted throughout.
            if (first == static_cast<uint8_t>(quote)) quote = 0;
        } else if (first == '\'' || first == '"') {
            quote = static_cast<char>(first);
        } else if (first == '=') {
            while (*cursor == ' ' || *cursor == '\t') ++cursor;
            // The scan ends at the first such sign, so p = 'a=b' yields 'a=b'. For a bare p= the
            // result is empty.
            return cursor;
        }
    }
}

cli_sqlvar* numberEntry(const char* s, size_t n, cli_diag_list* diag, bool* bad) {
    *bad = false;
    const auto length = static_cast<uint32_t>(n);
    const bool exponent = std::strpbrk(s, "eE") != nullptr;
    const bool point = std::strchr(s, '.') != nullptr;
    auto asDouble = [&]() -> cli_sqlvar* {
        double value = 0;
        // The bad flag separates malformed text, for which the caller records a syntax error, from
        // a failed allocation, which has its diagnostic already.
        if (osTextToDouble(s, length, &value) != OS_CONV_OK) {
            *bad = true;
            return nullptr;
        }
        cli_sqlvar* var = newEntry(sizeof value, diag);
        if (var == nullptr) return nullptr;
        var->sqltype = 480;
        var->sqllen = sizeof value;
        std::memcpy(var->sqldata, &value, sizeof value);
        return var;
    };
    auto asDecimal = [&](bool fall_back) -> cli_sqlvar* {
        uint8_t packed[DECIMAL_BYTES] = {};
        uint16_t precision = 0, scale = 0;
        if (osTextToDecimal(s, length, packed, sizeof packed, &precision, &scale) != OS_CONV_OK) {
            if (fall_back) return asDouble();
            *bad = true;
            return nullptr;
        }
        cli_sqlvar* var = newEntry(DECIMAL_BYTES, diag);
        if (var == nullptr) return nullptr;
        var->sqltype = 484;
        // Precision sits in the low byte and scale in the high byte: 12.34 has precision 4 and
        // scale 2, giving 4 | 2 << 8 = 516.
        var->sqllen = static_cast<int16_t>(precision | (scale << 8));
        std::memcpy(var->sqldata, packed, sizeof packed);
        return var;
    };
    if (exponent) return asDouble();
    if (point) return asDecimal(true);
    int32_t value = 0;
    // 2147483648 no longer fits 32 bits and goes on as a decimal; a failure there has no second
    // fallback and makes the literal malformed.
    if (osTextToLong(s, length, &value) != OS_CONV_OK) return asDecimal(false);
    cli_sqlvar* var = newEntry(sizeof value, diag);
    if (var == nullptr) return nullptr;
    var->sqltype = 496;
    var->sqllen = sizeof value;
    std::memcpy(var->sqldata, &value, sizeof value);
    return var;
}

// The entry of one literal text (trimmed, not empty). Null with the
// diagnostic recorded.
cli_sqlvar* entryOf(const char* s, cli_diag_list* diag) {
    const size_t n = std::strlen(s);
    const char c = s[0];
    // The quote must follow the letter directly, so NULL is not mistaken for a literal with the
    // prefix N.
    const bool prefixed = (c == 'G' || c == 'g' || c == 'N' || c == 'n' || c == 'X' || c == 'x') &&
                          n >= 2 && s[1] == '\'';
    if (c == '\'' || prefixed) {
        const size_t open = prefixed ? 1 : 0;
        // The length test keeps a lone quote from serving as both the opening and the closing one.
        if (n < open + 2 || s[n - 1] != '\'') {
            syntaxError(diag);
            return nullptr;
        }
        const char* inner = s + open + 1;
        // X'4A4B' has n = 7 and open = 1, so 4 digits remain and decode to 2 bytes.
        const size_t bytes = n - open - 2;
        if (c == 'X' || c == 'x') {
            if (bytes % 2 != 0) {
                syntaxError(diag);
                return nullptr;
            }
            const size_t decoded = bytes / 2;
            cli_sqlvar* var = newEntry(sizeof(uint16_t) + decoded, diag);
            if (var == nullptr) return nullptr;
            auto* data = static_cast<uint8_t*>(var->sqldata);
            for (size_t i = 0; i < decoded; ++i) {
                const int high = hexValue(inner[2 * i]), low = hexValue(inner[2 * i + 1]);
                if (high < 0 || low < 0) {
                    CLI_freeMemory(&var, nullptr);
                    syntaxError(diag);
                    return nullptr;
                }
                data[sizeof(uint16_t) + i] = static_cast<uint8_t>(high << 4 | low);
            }
            const auto prefix = static_cast<uint16_t>(decoded);
            std::memcpy(data, &prefix, sizeof prefix);
            var->sqltype = decoded > LONG_LITERAL_BYTES ? 456 : 448;
            var->sqllen = static_cast<int16_t>(decoded);
            var->namelen = 8;  // eight zero bytes of name
            return var;
        }
        if (prefixed) {  // graphic: two bytes per character
            if (bytes % 2 != 0) {
                syntaxError(diag);
                return nullptr;
            }
            // The prefix counts characters while the type choice goes by bytes: G'ABCD' has 4
            // bytes and a prefix of 2.
            const auto chars = static_cast<uint16_t>(bytes / 2);
            return varyingEntry(bytes > LONG_LITERAL_BYTES ? 472 : 464, static_cast<int16_t>(chars),
                                chars, inner, bytes, diag);
        }
        return varyingEntry(bytes > LONG_LITERAL_BYTES ? 456 : 448, static_cast<int16_t>(bytes),
                            static_cast<uint16_t>(bytes), inner, bytes, diag);
    }
    if (isNullWord(s)) {
        cli_sqlvar* var = newEntry(4, diag);
        if (var == nullptr) return nullptr;
        // 453 is the nullable form of the fixed character type; the indicator of -1 carries the
        // null, not the copied word.
        var->sqltype = 453;
        var->sqllen = 4;
        std::memcpy(var->sqldata, s, 4);
        var->sqlind = indicatorOf(var);
        *var->sqlind = -1;
        return var;
    }
    if (n == 1 && c == '?') {
        cli_sqlvar* var = newEntry(1, diag);
        if (var == nullptr) return nullptr;
        var->sqltype = 453;
        var->sqllen = 1;
        static_cast<char*>(var->sqldata)[0] = '?';
        // Tells a parameter marker from data; a quoted '?' gets type 448 and no such byte.
        var->name[CLI_CALL_LITERAL_MARKER_BYTE] = 1;
        return var;
    }
    bool bad = false;
    cli_sqlvar* var = numberEntry(s, n, diag, &bad);
    if (bad) syntaxError(diag);
    return var;
}

// Room for one more slot.
int16_t reserveSlot(cli_ptr_array* list, cli_diag_list* diag) {
    if (list->used < list->capacity) return 0;
    const int32_t capacity = list->capacity + CLI_CALL_LITERALS_STEP;
    void** slots = nullptr;
    if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(capacity), diag) != 0)
        return -1;
    for (int32_t i = 0; i < capacity; ++i) slots[i] = i < list->used ? list->slots[i] : nullptr;
    CLI_freeMemory(&list->slots, nullptr);
    list->slots = slots;
    list->capacity = capacity;
    return 0;
}

}  // namespace

int16_t CLI_parseCallLiterals(cli_ptr_array* list, int32_t argument_number, const char* argument,
                              int32_t length, const uint8_t* map, uint8_t wchartype,
                              cli_diag_list* diag) {
    if (list == nullptr || argument == nullptr || length <= 0) return 0;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CALL_LITERALS);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CALL_LITERALS, rc));
    };
    char* copy = nullptr;
    // The copy can be trimmed and terminated without touching the caller's text, which need not
    // end in a zero byte.
    if (CLI_allocMemory(&copy, static_cast<size_t>(length) + 1, diag) != 0) return done(-1);
    std::memcpy(copy, argument, static_cast<size_t>(length));
    copy[length] = '\0';
    CLI_trimBlanks(copy, map);
    int16_t rc = 0;
    const char* value = valuePart(copy, map);
    // Text that is empty after trimming, or after its equals sign, adds no entry and still counts
    // as success.
    if (*value != '\0') {
        // The slot is secured before the entry exists, so a failure to grow leaves no entry to
        // free.
        rc = reserveSlot(list, diag);
        cli_sqlvar* var = rc == 0 ? entryOf(value, diag) : nullptr;
        if (var == nullptr) rc = -1;
        else list->slots[list->used++] = var;
    }
    // The value points into the copy, which is therefore released only now; the entry holds its
    // own bytes.
    CLI_freeMemory(&copy, nullptr);
    return done(rc);
}
