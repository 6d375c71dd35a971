// Argument checks and string rules.

#include "base/string_rules.h"

#include <climits>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sql_type_codes.h"
#include "base/svc_trace.h"

namespace {

// Checks arguments of driver calls and applies the string rules they share: measuring, copying
// out, trimming, comparing and reading numbers. A check that fails records one driver error on the
// caller's diagnostic list and returns -1; the copy-out functions also return 1 with a warning
// when the buffer is too small. Both copy-out forms run the same body and differ in the width of
// their length cells. Lengths follow the ODBC convention that SQL_NTS means "measure up to the
// terminator". No state is kept between calls, so the functions need no particular order.
constexpr uint32_t TRC_BUFFER_LENGTH = 224;
constexpr uint32_t TRC_POINTER = 225;
constexpr uint32_t TRC_COPY_OUT = 242;
constexpr uint32_t TRC_COPY_OUT_SHORT = 243;
constexpr uint32_t TRC_CODE_PAGE = 84;
constexpr uint32_t TRC_ARG_VALUE = 228;
constexpr uint32_t TRC_TYPE_SUPPORTED = 229;

// The common body of both copy-out forms. *length_out receives the value's
// length (after the maximum-length cut).
int copyOut(char* out, SQLLEN buffer_length, SQLLEN* length_out, const char* source,
            SQLLEN source_length, uint8_t nul_terminate, int16_t warning, SQLULEN max_length,
            cli_diag_list* diag) {
    // A null source is accepted only with length 0, which copies an empty value; SQL_NTS is not
    // zero, so a null source with SQL_NTS is refused here, before strlen could see it.
    if (out == nullptr || (source_length != 0 && source == nullptr)) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
        return -1;
    }
    if (buffer_length < 0) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return -1;
    }
    // A negative source length other than SQL_NTS leaves this at 0, so the value is treated as
    // empty.
    SQLLEN full = 0;
    if (source != nullptr) {
        if (source_length == SQL_NTS) full = static_cast<SQLLEN>(std::strlen(source));
        else if (source_length > 0) full = source_length;
    }
    SQLLEN value = full;
    // A maximum of 0 means no limit. With a terminator the maximum includes it: a maximum of 5
    // lets 4 bytes through. This cut shortens the value itself, so it causes no warning and the
    // reported length is the shortened one.
    if (max_length > 0) {
        const SQLULEN limit = nul_terminate != 0 ? max_length - 1 : max_length;
        if (static_cast<SQLULEN>(value) > limit) value = static_cast<SQLLEN>(limit);
    }
    // With a terminator and a buffer of 0 this becomes -1. The two guards below then write
    // nothing, and even an empty value ends in the warning, since its terminator did not fit.
    SQLLEN copied = nul_terminate != 0 ? buffer_length - 1 : buffer_length;
    if (copied > value) copied = value;
    if (copied > 0) std::memcpy(out, source, static_cast<size_t>(copied));
    if (copied >= 0 && nul_terminate != 0) out[copied] = '\0';
    // Reports the length available, not the length copied. For "ABCDEF", a buffer of 4 and a
    // terminator, the output is "ABC", the length is 6 and the result is 1, so the caller can tell
    // how much room is needed.
    if (length_out != nullptr) *length_out = value;
    if (copied < value) {
        CLI_recordDriverError(warning, diag);
        return 1;
    }
    return 0;
}

bool inList(int16_t value, const int16_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (values[i] == value) return true;
    return false;
}

}  // namespace

// A null pointer passes with whatever length, because the length then describes nothing. Otherwise
// negative lengths are refused, except SQL_NTS where the caller allows it.
int CLI_checkBufferLength(SQLLEN length, const void* pointer, uint8_t nts_allowed,
                          cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BUFFER_LENGTH);
    int rc = 0;
    if (pointer != nullptr && length < 0 && !(length == SQL_NTS && nts_allowed != 0)) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        rc = -1;
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_BUFFER_LENGTH, rc);
}

int CLI_checkPointerArg(const void* pointer, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_POINTER);
    int rc = 0;
    if (pointer == nullptr) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
        rc = -1;
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_POINTER, rc);
}

int CLI_copyStringOut(char* out, SQLLEN buffer_length, SQLLEN* length_out, const char* source,
                      SQLLEN source_length, uint8_t nul_terminate, int16_t warning,
                      SQLULEN max_length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_OUT);
    int rc = copyOut(out, buffer_length, length_out, source, source_length, nul_terminate, warning,
                     max_length, diag);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_COPY_OUT, rc);
}

int CLI_copyStringOutShort(char* out, SQLSMALLINT buffer_length, SQLSMALLINT* length_out,
                           const char* source, SQLSMALLINT source_length, uint8_t nul_terminate,
                           int16_t warning, SQLULEN max_length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_OUT_SHORT);
    // The shared body writes an SQLLEN, which is wider than the caller's cell, so the length is
    // taken in a local first.
    SQLLEN length = 0;
    int rc = copyOut(out, buffer_length, &length, source, source_length, nul_terminate, warning,
                     max_length, diag);
    // The length is delivered on truncation too (1), but the cell stays untouched on an error.
    // Values above 32767 are reported as 32767 instead of wrapping to a negative number.
    if (rc >= 0 && length_out != nullptr)
        *length_out = static_cast<SQLSMALLINT>(length > SHRT_MAX ? SHRT_MAX : length);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_COPY_OUT_SHORT, rc);
}

// Negative lengths other than SQL_NTS come back unchanged, so callers must handle them;
// CLI_strEqualN does.
SQLLEN CLI_strLenNts(const char* s, SQLLEN length) {
    if (s == nullptr) return 0;
    if (length == SQL_NTS) return static_cast<SQLLEN>(std::strlen(s));
    return length;
}

// Counts bytes, not characters, in steps of two, and stops at the first pair that holds a zero
// byte. The second byte is read only when the first is not zero, so a lone zero byte at an even
// offset ends the scan without reading past it.
SQLLEN CLI_dbcsStrLen(const char* s) {
    if (s == nullptr) return 0;
    SQLLEN n = 0;
    while (s[n] != '\0' && s[n + 1] != '\0') n += 2;
    return n;
}

SQLLEN CLI_dbcsLenNts(const char* s, SQLLEN length) {
    if (s == nullptr) return 0;
    if (length == SQL_NTS) return CLI_dbcsStrLen(s);
    return length;
}

int CLI_getClientCodePage(uint32_t* out, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CODE_PAGE);
    os_codepage_info info{};
    int rc = osGetCodePage(&info);
    if (rc != 0) {
        // The service's own return code goes to the trace only; the diagnostic list receives the
        // general system error, and the output stays unset.
        CLI_traceServiceError(CLI_TRC_FRAME, TRC_CODE_PAGE, 1, rc);
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return CLI_traceExit(CLI_TRC_FRAME, TRC_CODE_PAGE, -1);
    }
    *out = info.code_page;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_CODE_PAGE, 0);
}

void CLI_trimLeadingBlanks(char* s) {
    if (s == nullptr || *s == '\0') return;
    size_t skip = 0;
    while (s[skip] == ' ' || s[skip] == '\t') ++skip;
    // The regions overlap, hence memmove; the extra byte carries the terminator along. For "  AB",
    // 3 bytes move down by 2.
    if (skip > 0) std::memmove(s, s + skip, std::strlen(s + skip) + 1);
}

// Walks forward one character at a time instead of backward by bytes, because only the code page
// map tells whether a byte equal to a blank is a character or part of a longer one. Tabs at the
// end are kept.
void CLI_trimTrailingBlanks(char* s, const uint8_t* map) {
    if (s == nullptr) return;
    const char* cursor = s;
    char* run = nullptr;  // first blank of the current run of blanks
    for (;;) {
        const char* start = cursor;
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) break;
        if (length == 1 && first == ' ') {
            if (run == nullptr) run = const_cast<char*>(start);
        } else {
            // A non-blank character shows that the run was inside the text. In "A B  " the first
            // run is dropped at B and the cut falls on the second.
            run = nullptr;
        }
    }
    if (run != nullptr) *run = '\0';
}

void CLI_trimBlanks(char* s, const uint8_t* map) {
    CLI_trimLeadingBlanks(s);
    CLI_trimTrailingBlanks(s, map);
}

// Takes a counted text that needs no terminator and hands the caller a newly allocated, terminated
// copy. A blank or empty text returns 0 with a null output, so success does not imply a string.
// Tabs are removed at the front but not at the end.
int CLI_copyTrimmed(const char* text, size_t length, char** out, cli_diag_list* diag) {
    *out = nullptr;
    size_t start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (length > start && text[length - 1] == ' ') --length;
    if (length == start) return 0;
    char* copy = nullptr;
    if (CLI_allocMemory(&copy, length - start + 1, diag) != 0) return -1;
    std::memcpy(copy, text + start, length - start);
    copy[length - start] = '\0';
    *out = copy;
    return 0;
}

// Stops at the first character that is not a digit, without reporting it; null or text without
// digits gives 0.
int64_t CLI_readDecimal(const char* s) {
    if (s == nullptr) return 0;
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t value = 0;
    while (*s >= '0' && *s <= '9') {
        // Keeps the value from overflowing: once it reaches 10000000000, further digits are
        // consumed but dropped. "123456789012" gives 12345678901, which is still too large for 32
        // bits, so a range check by the caller still sees it as too big.
        if (value < 10000000000LL) value = value * 10 + (*s - '0');
        ++s;
    }
    return negative ? -value : value;
}

int CLI_strEqualN(const char* s1, SQLLEN length1, const char* s2, SQLLEN length2) {
    const SQLLEN n1 = CLI_strLenNts(s1, length1);
    const SQLLEN n2 = CLI_strLenNts(s2, length2);
    // Negative lengths that are not SQL_NTS never compare equal, even to each other.
    if (n1 != n2 || n1 < 0) return 0;
    // Must come before the comparisons, as either pointer may be null here: a null string has
    // length 0 and so equals an empty one.
    if (n1 == 0) return 1;
    if (length1 == SQL_NTS && length2 == SQL_NTS) return std::strcmp(s1, s2) == 0 ? 1 : 0;
    // At least one side is counted and may lack a terminator, so the comparison is bounded by the
    // common length.
    return std::strncmp(s1, s2, static_cast<size_t>(n1)) == 0 ? 1 : 0;
}

// The kind selects both the permitted values and the error recorded for a bad one. A kind not
// listed here accepts every value.
int CLI_validateArgValue(int16_t value, int16_t kind, cli_diag_list* diag) {
    static const int16_t c_types[] = {
        SQL_C_CHAR,           SQL_C_LONG,     SQL_C_SHORT,        SQL_C_FLOAT,
        SQL_C_DOUBLE,         SQL_C_DATE,     SQL_C_TIME,         SQL_C_TIMESTAMP,
        SQL_C_BINARY,         SQL_C_BIT,      SQL_C_TINYINT,      SQL_C_SLONG,
        SQL_C_SSHORT,         SQL_C_STINYINT, SQL_C_ULONG,        SQL_C_USHORT,
        SQL_C_UTINYINT,       SQL_C_DBCHAR,   SQL_C_BLOB_LOCATOR, SQL_C_CLOB_LOCATOR,
        SQL_C_DBCLOB_LOCATOR, SQL_C_DEFAULT};
    static const uint16_t sqlda_types[] = {384, 388, 392, 404, 408, 412, 448, 452, 456, 464, 468,
                                           472, 480, 484, 496, 500, 804, 808, 812, 960, 964, 968};
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ARG_VALUE);
    bool ok = true;
    int16_t error = 0;
    switch (kind) {
        case CLI_ARG_C_TYPE:
            ok = inList(value, c_types, sizeof c_types / sizeof c_types[0]);
            error = CLI_ERR_C_TYPE;
            break;
        case CLI_ARG_COLUMN_ATTR:
            ok = (value >= 0 && value <= 18) || value == 1250;
            error = CLI_ERR_DESC_TYPE;
            break;
        case CLI_ARG_FREE_OPTION:
            ok = value >= 0 && value <= 3;
            error = CLI_ERR_OPTION_TYPE;
            break;
        case CLI_ARG_TXN_TYPE:
            ok = value == 0 || value == 1;
            error = CLI_ERR_TXN_OPCODE;
            break;
        case CLI_ARG_DIRECTION:
            ok = value == 1 || value == 2;
            error = CLI_ERR_DIRECTION;
            break;
        case CLI_ARG_INFO_TYPE: {
            // Compared unsigned because 65003 does not fit a signed 16-bit value: it arrives as
            // -533. Other negative values become large numbers and are refused.
            const uint16_t info = static_cast<uint16_t>(value);
            ok = info <= 114 || info == 65003;
            error = CLI_ERR_INFO_TYPE;
            break;
        }
        case CLI_ARG_SQLDA_TYPE: {
            // Clears the null bit, so a nullable type passes like its base type: 449 is looked up
            // as 448.
            const uint16_t type = static_cast<uint16_t>(value) & 0xFFFE;
            ok = false;
            for (uint16_t t : sqlda_types) ok = ok || t == type;
            error = CLI_ERR_NOT_CAPABLE;
            break;
        }
        case CLI_ARG_COMPLETION:
            ok = value >= 0 && value <= 3;
            error = CLI_ERR_COMPLETION;
            break;
        default: break;
    }
    if (!ok) CLI_recordDriverError(error, diag);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_ARG_VALUE, ok ? 0 : -1);
}

// Distinguishes two refusals: a known type that the driver or this class of server cannot handle
// gives the "not capable" error, while a code outside the list gives the SQL type error.
int CLI_checkTypeSupported(int16_t sql_type, uint32_t server_class, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TYPE_SUPPORTED);
    int16_t error = 0;
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_DECIMAL:
        case SQL_NUMERIC:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC: break;
        case SQL_LONGVARCHAR:
        case SQL_LONGVARBINARY:
        case SQL_LONGVARGRAPHIC:
            if (CLI_classInMask(server_class,
                                CLI_SC_MIDRANGE | CLI_SC_MIDRANGE_V31 | CLI_SC_MIDRANGE_V36))
                error = CLI_ERR_NOT_CAPABLE;
            break;
        case SQL_REAL:
            if (CLI_classInMask(server_class, CLI_SC_MASK_WS_ANY)) error = CLI_ERR_NOT_CAPABLE;
            break;
        case SQL_BLOB:
        case SQL_CLOB:
        case SQL_DBCLOB:
        case SQL_BLOB_LOCATOR:
        case SQL_CLOB_LOCATOR:
        case SQL_DBCLOB_LOCATOR:
            // The test is the reverse of those above: large objects and their locators are refused
            // unless the server class is in the mask, whereas long types and SQL_REAL are refused
            // when it is.
            if (!CLI_classInMask(server_class, CLI_SC_MASK_WS2)) error = CLI_ERR_NOT_CAPABLE;
            break;
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_BIGINT: error = CLI_ERR_NOT_CAPABLE; break;
        default: error = CLI_ERR_SQL_TYPE; break;
    }
    if (error != 0) CLI_recordDriverError(error, diag);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_TYPE_SUPPORTED, error != 0 ? -1 : 0);
}
