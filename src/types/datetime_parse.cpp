// Server date, time and timestamp text into the application's structures
// and text, and the crossings between the three kinds.
#include <cstring>

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "types/converter_results.h"
#include "types/date_clock.h"
#include "types/datetime_values.h"

namespace {

// Reads the server's date, time and timestamp text into structures, or copies it to character
// targets with the application's separators. The read helpers check shape and ranges and hand back
// 0 or a driver error without posting it; failWith turns that error into a diagnostic. Structures
// are filled only after the checks have passed, while the reported length is set before them. The
// text-to-text workers check lengths alone and copy the characters unjudged. Where a crossing
// lacks a part, midnight or today's date from the date clock fills it.
constexpr uint32_t TRC_PARSE_DATE = 170;
constexpr uint32_t TRC_PARSE_TIME = 171;
constexpr uint32_t TRC_PARSE_TIMESTAMP = 172;
constexpr uint32_t TRC_TIME_TO_CHAR = 179;
constexpr uint32_t TRC_DATE_TO_CHAR = 180;
constexpr uint32_t TRC_TIMESTAMP_TO_CHAR = 181;
constexpr uint32_t TRC_DATE_TO_TIMESTAMP = 11;
constexpr uint32_t TRC_TIME_TO_TIMESTAMP = 12;
constexpr uint32_t TRC_TIMESTAMP_TO_DATE = 236;
constexpr uint32_t TRC_TIMESTAMP_TO_TIME = 237;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Both characters must already be known to be digits; "07" gives 7.
int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// A start at or past `length` counts as blank, which readTimestamp relies on when the text ends at
// the seconds and its scan starts at index 20.
bool blanksFrom(const char* text, int32_t from, int32_t length) {
    for (int32_t i = from; i < length; ++i)
        if (text[i] != ' ') return false;
    return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table directly.
int monthLength(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The date of text[0, 10) with blanks after it up to `length`; 0 or the
// driver error.
int16_t readDate(const char* text, int32_t length, DATE_STRUCT* out) {
    // The length test must come first, because the fixed positions below are read without another
    // check.
    if (length < 10) return CLI_ERR_BAD_DATE;
    // The digit positions of "yyyy-mm-dd"; 4 and 7 are the separators, tested on their own.
    static const int digits[] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i : digits)
        if (!isDigit(text[i])) return CLI_ERR_BAD_DATE;
    if (text[4] != '-' || text[7] != '-' || !blanksFrom(text, 10, length)) return CLI_ERR_BAD_DATE;
    const int year = twoDigits(text) * 100 + twoDigits(text + 2);
    const int month = twoDigits(text + 5);
    const int day = twoDigits(text + 8);
    // The order matters: the month's range is settled before monthLength uses it as an index. Four
    // digits cannot exceed 9999, so the year needs only a lower bound.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthLength(year, month))
        return CLI_ERR_BAD_DATE;
    // Nothing is stored before this point, so callers may pass the application's own structure and
    // a failure leaves it as it was.
    out->year = static_cast<SQLSMALLINT>(year);
    out->month = static_cast<SQLUSMALLINT>(month);
    out->day = static_cast<SQLUSMALLINT>(day);
    return 0;
}

// The time of text[0, 8) ('.' or ':' separators, the same twice) with
// blanks after it up to `length`; 0 or the driver error.
int16_t readTime(const char* text, int32_t length, TIME_STRUCT* out) {
    if (length < 8) return CLI_ERR_BAD_TIME;
    static const int digits[] = {0, 1, 3, 4, 6, 7};
    for (int i : digits)
        if (!isDigit(text[i])) return CLI_ERR_BAD_TIME;
    // The second separator is compared with the first, so "14:07.09" is refused although both
    // characters are allowed.
    const bool separator = text[2] == '.' || text[2] == ':';
    if (!separator || text[5] != text[2] || !blanksFrom(text, 8, length)) return CLI_ERR_BAD_TIME;
    const int hour = twoDigits(text);
    const int minute = twoDigits(text + 3);
    const int second = twoDigits(text + 6);
    // Hour 24 stands only for the end of the day: 24.00.00 passes, 24.00.01 does not.
    if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute != 0 || second != 0)))
        return CLI_ERR_BAD_TIME;
    out->hour = static_cast<SQLUSMALLINT>(hour);
    out->minute = static_cast<SQLUSMALLINT>(minute);
    out->second = static_cast<SQLUSMALLINT>(second);
    return 0;
}

// A timestamp "yyyy-mm-dd hh:mm:ss[.ffffff]" with '-' or ' ' between date
// and time; 0 or the driver error.
int16_t readTimestamp(const char* text, int32_t length, TIMESTAMP_STRUCT* out) {
    // The length is tested before text[10] is read.
    if (length < 19 || (text[10] != ' ' && text[10] != '-')) return CLI_ERR_BAD_TIME;
    DATE_STRUCT date{};
    TIME_STRUCT time{};
    // Each reader gets exactly its own 10 or 8 characters, so neither looks for trailing blanks;
    // what follows the seconds is judged further down. A bad date part keeps its own error,
    // CLI_ERR_BAD_DATE.
    if (int16_t error = readDate(text, 10, &date); error != 0) return error;
    if (int16_t error = readTime(text + 11, 8, &time); error != 0) return error;
    // A point counts as the start of a fraction when it ends the text or when a non-blank follows
    // it. A point followed by a blank is treated as a lone point, and the rest must then be blank.
    const bool fraction = length > 19 && text[19] == '.' && (length == 20 || text[20] != ' ');
    // Without a fraction only blanks (or a lone point) may follow the time.
    if (length > 19 && !fraction && text[19] != ' ' && text[19] != '.') return CLI_ERR_BAD_TIME;
    // Up to six fraction digits, then blanks only: a shorter fraction may be
    // padded, as a CHAR column pads it.
    uint32_t micro = 0;
    // The weight of the first fraction digit in microseconds, so short fractions need no padding:
    // ".25" gives 2 * 100000 + 5 * 10000 = 250000.
    int32_t scale = 100000;
    int32_t i = 20;
    for (; fraction && i < length && i < 26 && isDigit(text[i]); ++i) {
        micro += static_cast<uint32_t>(text[i] - '0') * static_cast<uint32_t>(scale);
        scale /= 10;
    }
    // The scan stops at index 26 or at the first non-digit, so a seventh digit or a stray letter
    // is caught here.
    if (!blanksFrom(text, i, length)) return CLI_ERR_BAD_TIME;
    // readTime has already limited hour 24 to zero minutes and seconds; this closes the same rule
    // for the fraction.
    if (time.hour == 24 && micro != 0) return CLI_ERR_BAD_TIME;
    out->year = date.year;
    out->month = date.month;
    out->day = date.day;
    out->hour = time.hour;
    out->minute = time.minute;
    out->second = time.second;
    // The structure counts nanoseconds: 250000 microseconds become 250000000.
    out->fraction = micro * 1000;
    return 0;
}

// The read helpers only name the error; it is posted here, so success leaves the diagnostics
// alone.
int16_t failWith(int16_t error, cli_diag_list* diag) {
    return error == 0 ? 0 : CLI_conversionError(error, diag);
}

void setLength(SQLLEN* out_length, SQLLEN value) {
    if (out_length != nullptr) *out_length = value;
}

// Room for `need` characters (and the NUL when asked) and a text of at least
// `need` characters.
bool fits(SQLLEN target_length, uint8_t nul_terminate, int32_t text_length, int32_t need) {
    // A source text that is too short fails the same test as a small target, so callers report
    // both as CLI_ERR_OUT_OF_RANGE. For a date with a NUL, the target needs 11 bytes.
    return target_length >= need + (nul_terminate != 0 ? 1 : 0) && text_length >= need;
}

int16_t dateTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                       int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag) {
    // Set before the size test, so a caller whose target is too small still learns the length. The
    // NUL is not counted.
    setLength(out_length, 10);
    if (!fits(target_length, nul_terminate, text_length, 10))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    std::memcpy(target, text, 10);
    if (nul_terminate != 0) target[10] = '\0';
    return 0;
}

int16_t timeTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                       int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag) {
    setLength(out_length, 8);
    if (!fits(target_length, nul_terminate, text_length, 8))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    std::memcpy(target, text, 8);
    // Both separators are overwritten whatever the source holds: 14.07.09 becomes 14:07:09.
    target[2] = ':';
    target[5] = ':';
    if (nul_terminate != 0) target[8] = '\0';
    return 0;
}

int16_t timestampTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length,
                            const char* text, int32_t text_length, uint8_t nul_terminate,
                            cli_diag_list* diag) {
    // This is the source text's full length, not the number of characters that end up in the
    // target, so a caller can see how much was cut.
    setLength(out_length, text_length);
    if (!fits(target_length, nul_terminate, text_length, 19))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    std::memcpy(target, text, 19);
    // The server's '-' and '.' at these places become the application's ' ' and ':'. The point
    // before the fraction, at index 19, is the same in both forms and is copied as it stands.
    target[10] = ' ';
    target[13] = ':';
    target[16] = ':';
    // One byte is set aside for the NUL. A 22-byte target with a NUL has room for 21 characters,
    // so a 26-character text is copied up to its first fraction digit, the NUL goes to index 21
    // and the result is a warning.
    const SQLLEN room = nul_terminate != 0 ? target_length - 1 : target_length;
    const int32_t whole = text_length < 26 ? text_length : 26;
    int32_t n = 19;
    while (n < whole && n < room) {
        target[n] = text[n];
        ++n;
    }
    if (nul_terminate != 0) target[n] = '\0';
    // Only fraction characters can be lost here, because fits has already insisted on the first
    // 19.
    return n < whole ? CLI_conversionWarning(CLI_ERR_TRUNCATED, diag) : 0;
}

}  // namespace

// The whole text_length is passed on, so anything but blanks after the date is an error, unlike in
// the crossings below, which look at a fixed part of the text.
int16_t CLI_parseDate(DATE_STRUCT* target, SQLLEN* out_length, const char* text,
                      int32_t text_length, const uint8_t* /*codepage_map*/, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_PARSE_DATE);
    setLength(out_length, sizeof(DATE_STRUCT));
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_PARSE_DATE,
                              failWith(readDate(text, text_length, target), diag));
}

int16_t CLI_parseTime(TIME_STRUCT* target, SQLLEN* out_length, const char* text,
                      int32_t text_length, const uint8_t* /*codepage_map*/, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_PARSE_TIME);
    setLength(out_length, sizeof(TIME_STRUCT));
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_PARSE_TIME,
                              failWith(readTime(text, text_length, target), diag));
}

int16_t CLI_parseTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                           int32_t text_length, const uint8_t* /*codepage_map*/,
                           cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_PARSE_TIMESTAMP);
    setLength(out_length, sizeof(TIMESTAMP_STRUCT));
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_PARSE_TIMESTAMP,
                              failWith(readTimestamp(text, text_length, target), diag));
}

int16_t CLI_dateTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                           int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DATE_TO_CHAR);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_DATE_TO_CHAR,
        dateTextToChar(target, target_length, out_length, text, text_length, nul_terminate, diag));
}

int16_t CLI_timeTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const char* text,
                           int32_t text_length, uint8_t nul_terminate, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TIME_TO_CHAR);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_TIME_TO_CHAR,
        timeTextToChar(target, target_length, out_length, text, text_length, nul_terminate, diag));
}

int16_t CLI_timestampTextToChar(char* target, SQLLEN target_length, SQLLEN* out_length,
                                const char* text, int32_t text_length, uint8_t nul_terminate,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_CHAR);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_CHAR,
                              timestampTextToChar(target, target_length, out_length, text,
                                                  text_length, nul_terminate, diag));
}

int16_t CLI_dateTextToTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* /*codepage_map*/,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DATE_TO_TIMESTAMP);
    setLength(out_length, sizeof(TIMESTAMP_STRUCT));
    DATE_STRUCT date{};
    // The length is capped at 10, so whatever follows the date is ignored; a shorter text keeps
    // its length and fails in readDate. The local structure keeps the target unchanged on failure.
    const int16_t error = readDate(text, text_length < 10 ? text_length : 10, &date);
    if (error == 0) *target = TIMESTAMP_STRUCT{date.year, date.month, date.day, 0, 0, 0, 0};
    return CLI_conversionExit(CLI_TRC_WORKER, TRC_DATE_TO_TIMESTAMP, failWith(error, diag));
}

int16_t CLI_timeTextToTimestamp(TIMESTAMP_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* /*codepage_map*/,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_TIME_TO_TIMESTAMP);
    setLength(out_length, sizeof(TIMESTAMP_STRUCT));
    TIME_STRUCT time{};
    const int16_t error = readTime(text, text_length < 8 ? text_length : 8, &time);
    // The clock is read only for a valid time. An hour of 24 is carried over as it is, on today's
    // date.
    if (error == 0) {
        DATE_STRUCT today{};
        CLI_todayLocalDate(&today);
        *target = TIMESTAMP_STRUCT{today.year,  today.month, today.day, time.hour,
                                   time.minute, time.second, 0};
    }
    return CLI_conversionExit(CLI_TRC_WORKER, TRC_TIME_TO_TIMESTAMP, failWith(error, diag));
}

int16_t CLI_timestampTextToDate(DATE_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* /*codepage_map*/,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_DATE);
    setLength(out_length, sizeof(DATE_STRUCT));
    // readDate may write straight to the target because it stores only on success.
    int16_t rc = failWith(readDate(text, text_length < 10 ? text_length : 10, target), diag);
    // The time part is dropped by design, so every success is reported as a truncation, even when
    // that time was midnight.
    if (rc == 0) rc = CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_DATE, rc);
}

int16_t CLI_timestampTextToTime(TIME_STRUCT* target, SQLLEN* out_length, const char* text,
                                int32_t text_length, const uint8_t* /*codepage_map*/,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_TIME);
    setLength(out_length, sizeof(TIME_STRUCT));
    // The time starts at index 11, after the date and one separator: a length of 19 leaves 8
    // characters, 18 leaves 7 and fails. The test also keeps `text + 11` from being read in a
    // short text.
    const int32_t available = text_length - 11;
    int16_t rc = failWith(available < 8 ? CLI_ERR_BAD_TIME : readTime(text + 11, 8, target), diag);
    if (rc == 0) rc = CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_TIMESTAMP_TO_TIME, rc);
}
