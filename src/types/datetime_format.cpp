// The application's dates, times and timestamps, as structures or as
// character values, into the server's text.
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/upper_steps.h"
#include "types/converter_results.h"
#include "types/date_clock.h"
#include "types/datetime_values.h"

namespace {

// Turns date, time and timestamp structures, or an application's text, into the fixed-layout text
// that goes to the server. The structure workers check the target's size and the fields, build the
// text in a local buffer and hand it to place, so a refused value leaves the target untouched.
// Character input takes another path: escape translation, then editing in place, with no check of
// its fields. The exported functions at the end only add tracing around one worker each.
constexpr uint32_t TRC_FORMAT_DATE = 167;
constexpr uint32_t TRC_FORMAT_TIME = 168;
constexpr uint32_t TRC_FORMAT_TIMESTAMP = 169;
constexpr uint32_t TRC_CHAR_TO_DATETIME = 174;
constexpr uint32_t TRC_DATE_AS_TIMESTAMP = 176;
constexpr uint32_t TRC_TIME_AS_TIMESTAMP = 177;

constexpr int32_t DATE_LENGTH = 10;
constexpr int32_t TIME_LENGTH = 8;
constexpr int32_t TIMESTAMP_LENGTH = 26;
// The first nanosecond value that is refused: 999999000, the largest accepted, divided by 1000
// gives 999999, which still fits six digits.
constexpr uint32_t FRACTION_LIMIT = 999999001;

// The day is compared with 31 whatever the month, so 30 February passes here, while parsing checks
// the month's real length.
bool dateFieldsValid(const DATE_STRUCT& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= 31;
}

// The fields are unsigned, so only the upper bounds need a test.
bool timeFieldsValid(const TIME_STRUCT& t) {
    return t.hour <= 24 && t.minute <= 59 && t.second <= 59;
}

// "yyyy-mm-dd" and "hh.mm.ss" of valid fields into `out` (no NUL).
void dateText(const DATE_STRUCT& d, char* out) {
    // snprintf adds a NUL that `out` may have no room for, so it writes to a larger buffer and
    // exactly 10 characters are copied. The fields must be checked first: a five-digit year would
    // push the day's last digit out of the copy.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", d.year, d.month, d.day);
    std::memcpy(out, text, DATE_LENGTH);
}
void timeText(const TIME_STRUCT& t, char* out) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u.%02u.%02u", t.hour, t.minute, t.second);
    std::memcpy(out, text, TIME_LENGTH);
}

// Copies `n` characters, and a NUL when the target has room for one.
void place(char* target, int32_t target_length, const char* text, int32_t n,
           uint32_t* out_length_word) {
    // The caller must have made sure that `n` does not exceed target_length. The reported length
    // leaves the NUL out.
    std::memcpy(target, text, static_cast<size_t>(n));
    if (target_length > n) target[n] = '\0';
    if (out_length_word != nullptr) *out_length_word = static_cast<uint32_t>(n);
}

bool isCharacterType(int16_t t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR;
}

int16_t formatDate(char* target, int32_t target_length, uint32_t* out_length_word,
                   const DATE_STRUCT* date, cli_diag_list* diag) {
    // Size is judged before content: a short target reports CLI_ERR_OUT_OF_RANGE even when the
    // date is bad too.
    if (target_length < DATE_LENGTH) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    if (!dateFieldsValid(*date)) return CLI_conversionError(CLI_ERR_BAD_DATE, diag);
    char text[DATE_LENGTH + 1];
    dateText(*date, text);
    place(target, target_length, text, DATE_LENGTH, out_length_word);
    return 0;
}

int16_t formatTime(char* target, int32_t target_length, uint32_t* out_length_word,
                   const TIME_STRUCT* time, cli_diag_list* diag) {
    if (target_length < TIME_LENGTH) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    if (!timeFieldsValid(*time)) return CLI_conversionError(CLI_ERR_BAD_TIME, diag);
    char text[TIME_LENGTH + 1];
    timeText(*time, text);
    place(target, target_length, text, TIME_LENGTH, out_length_word);
    return 0;
}

int16_t formatTimestamp(int16_t sql_type, char* target, int32_t target_length,
                        uint32_t* out_length_word, const TIMESTAMP_STRUCT* ts, int16_t scale,
                        cli_diag_list* diag) {
    const bool date_only = sql_type == SQL_DATE;
    const bool time_only = sql_type == SQL_TIME;
    // 19 is a timestamp down to the seconds: 10 for the date, 1 for the '-' and 8 for the time.
    // Fraction digits are optional and use the room that is left.
    const int32_t need = date_only ? DATE_LENGTH : time_only ? TIME_LENGTH : 19;
    if (target_length < need) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // Date and time targets carry no fraction, so it is not judged for them. At hour 24 a fraction
    // would lie past the end of the day.
    if (!date_only && !time_only &&
        (ts->fraction >= FRACTION_LIMIT || (ts->hour == 24 && ts->fraction != 0)))
        return CLI_conversionError(CLI_ERR_BAD_TIME, diag);
    bool cut = false;
    // The loss is only noted here and reported once the text is placed. For character types the
    // target's size alone decides: below 26 bytes the result is a warning even if the scale asks
    // for no fraction.
    if (isCharacterType(sql_type)) cut = target_length < TIMESTAMP_LENGTH;
    else if (date_only) cut = ts->hour != 0 || ts->minute != 0 || ts->second != 0;
    else if (time_only) cut = ts->fraction != 0;

    const TIME_STRUCT time{ts->hour, ts->minute, ts->second};
    const DATE_STRUCT date{ts->year, ts->month, ts->day};
    // Only the parts that will be written are checked: a SQL_TIME target ignores a bad month. When
    // both parts of a timestamp are bad, the time error is the one reported.
    if (!date_only && !timeFieldsValid(time)) return CLI_conversionError(CLI_ERR_BAD_TIME, diag);
    if (!time_only && !dateFieldsValid(date)) return CLI_conversionError(CLI_ERR_BAD_DATE, diag);
    // The longest text is 10 + 1 + 8 + 1 + 6 = 26 characters.
    char text[TIMESTAMP_LENGTH + 1];
    int32_t n = 0;
    if (!time_only) {
        dateText(date, text);
        n = DATE_LENGTH;
    }
    if (!date_only && !time_only) text[n++] = '-';
    if (!date_only) {
        timeText(time, text + n);
        n += TIME_LENGTH;
    }
    if ((isCharacterType(sql_type) || sql_type == SQL_TIMESTAMP) && scale >= 1) {
        char micro[16];
        // Leading zeros must stay, because digits are taken from the left: 5000000 ns gives 5000
        // and then "005000".
        std::snprintf(micro, sizeof micro, "%06u", static_cast<unsigned>(ts->fraction / 1000));
        const int32_t digits = scale < 6 ? scale : 6;
        // Room is tested before each character. With 120000000 ns, scale 3 and a 22-byte target,
        // the point brings the text from 19 to 20, '1' and '2' bring it to 22, and the third digit
        // is left out.
        if (target_length > n) text[n++] = '.';
        for (int32_t i = 0; i < digits && target_length > n; ++i) text[n++] = micro[i];
    }
    place(target, target_length, text, n, out_length_word);
    return cut ? CLI_conversionWarning(CLI_ERR_TRUNCATED, diag) : 0;
}

// The 26-character timestamp of valid date and time fields.
int16_t placeTimestamp(char* target, int32_t target_length, uint32_t* out_length_word,
                       const DATE_STRUCT& date, const TIME_STRUCT& time, cli_diag_list* diag) {
    if (target_length < TIMESTAMP_LENGTH) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    if (!dateFieldsValid(date)) return CLI_conversionError(CLI_ERR_BAD_DATE, diag);
    if (!timeFieldsValid(time)) return CLI_conversionError(CLI_ERR_BAD_TIME, diag);
    char text[TIMESTAMP_LENGTH + 1];
    dateText(date, text);
    text[DATE_LENGTH] = '-';
    timeText(time, text + DATE_LENGTH + 1);
    // Offset 19 is 10 + 1 + 8, and these seven characters complete the 26. The literal's NUL is
    // not copied; place adds one when the target has room.
    std::memcpy(text + 19, ".000000", 7);
    place(target, target_length, text, TIMESTAMP_LENGTH, out_length_word);
    return 0;
}

// There is no bounds test: the caller picks indexes below the length it has measured.
void replaceAt(char* s, size_t i, char from, char to) {
    if (s[i] == from) s[i] = to;
}

// Removes `prefix` from the start of `s` when it is there.
void stripPrefix(char* s, const char* prefix) {
    // The match is case-sensitive and only at the very start. Source and destination overlap,
    // hence memmove, and the + 1 brings the NUL along.
    const size_t n = std::strlen(prefix);
    if (std::strncmp(s, prefix, n) == 0) std::memmove(s, s + n, std::strlen(s + n) + 1);
}

// The server's form of an application's date, time or timestamp text,
// edited in place.
void datetimeExpression(char* s, int16_t sql_type, const uint8_t* codepage_map) {
    // Trimming comes first because prefixes are matched at offset 0 and separators are located by
    // total length. For example, TIMESTAMP('2024-03-05 14:07:09') loses its prefix, the ')' and
    // both quotes, which leaves 19 characters, and ends as 2024-03-05-14.07.09.
    CLI_trimBlanks(s, codepage_map);
    if (sql_type == SQL_DATE) {
        stripPrefix(s, "DATE(");
    } else if (sql_type == SQL_TIME) {
        stripPrefix(s, "TIME(");
    } else {
        // "TIME(" does not match the start of "TIMESTAMP(", so the longer name is still whole for
        // the strip that follows.
        stripPrefix(s, "DATE(");
        stripPrefix(s, "TIME(");
    }
    stripPrefix(s, "TIMESTAMP(");
    if (char* paren = std::strrchr(s, ')')) *paren = '\0';
    // strlen(quote) equals the characters after the quote plus the NUL, so the text stays
    // terminated. A lone quote is removed here, and the next line then finds none.
    if (char* quote = std::strchr(s, '\'')) std::memmove(quote, quote + 1, std::strlen(quote));
    if (char* quote = std::strrchr(s, '\'')) *quote = '\0';
    // The layout is told from the length, not from sql_type: 8 is a time, 19 a timestamp without a
    // fraction and 26 one with six digits. Text of another length passes unchanged.
    const size_t n = std::strlen(s);
    if (n == 8) {
        replaceAt(s, 2, ':', '.');
        replaceAt(s, 5, ':', '.');
    } else if (n == 19 || n == 26) {
        replaceAt(s, 10, ' ', '-');
        replaceAt(s, 13, ':', '.');
        replaceAt(s, 16, ':', '.');
    }
}

int16_t convertCharToDatetimeExpr(cli_stmt* stmt, char* target, int32_t target_length,
                                  uint32_t* out_length_word, int16_t sql_type, const char* text,
                                  const SQLLEN* text_length, cli_diag_list* diag) {
    const SQLLEN n = CLI_strLenNts(text, text_length != nullptr ? *text_length : SQL_NTS);
    // The upper limit keeps n + 30 within int32_t.
    if (n < 0 || n > INT32_MAX - 31) return CLI_conversionError(CLI_ERR_LENGTH, diag);
    const int32_t capacity = static_cast<int32_t>(n) + 30;
    // One block holds the copy of the text and the translated output.
    void* block = nullptr;
    if (CLI_allocMemory(&block, static_cast<size_t>(n) + 1 + static_cast<size_t>(capacity), diag) !=
        0)
        return -1;
    char* copy = static_cast<char*>(block);
    // For n = 5 the copy takes bytes 0 to 5 and the output starts at byte 6, with 35 bytes of the
    // 41-byte block. The extra 30 are room for a translation longer than its source.
    char* output = copy + n + 1;
    if (n > 0) std::memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = '\0';

    int16_t rc = 0;
    // The translation step is optional; without it the text is taken over together with its NUL.
    const auto translate = CLI_upperSteps().translate_escapes;
    if (translate != nullptr) {
        int32_t output_length = 0;
        rc = translate(stmt, copy, output, capacity, &output_length, diag);
        // There is no return here, so that the block is still freed at the end; rc keeps the
        // step's own result.
        if (rc != 0) CLI_recordDriverError(CLI_ERR_BAD_DATE, diag);
    } else {
        std::memcpy(output, copy, static_cast<size_t>(n) + 1);
    }
    if (rc == 0) {
        const cli_env* env = stmt != nullptr && stmt->dbc != nullptr ? stmt->dbc->env : nullptr;
        datetimeExpression(output, sql_type, env != nullptr ? env->codepage_map : nullptr);
        const int32_t fixed = sql_type == SQL_DATE   ? DATE_LENGTH
                              : sql_type == SQL_TIME ? TIME_LENGTH
                                                     : TIMESTAMP_LENGTH;
        const int32_t length = static_cast<int32_t>(std::strlen(output));
        // Text beyond the fixed length is dropped, but a target too small for what remains is an
        // error and not a cut.
        const int32_t take = length < fixed ? length : fixed;
        if (take > target_length) rc = CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
        else place(target, target_length, output, take, out_length_word);
    }
    // Once the block is allocated, every path ends here. A failed free outweighs a successful
    // conversion.
    return CLI_freeMemory(&block, diag) != 0 ? -1 : rc;
}

}  // namespace

// The worker runs as an argument of CLI_conversionExit, so it finishes after the entry trace and
// before the exit call. The other exported functions follow the same pattern.
int16_t CLI_formatDate(char* target, int32_t target_length, uint32_t* out_length_word,
                       const DATE_STRUCT* date, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FORMAT_DATE);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_FORMAT_DATE,
                              formatDate(target, target_length, out_length_word, date, diag));
}

int16_t CLI_formatTime(char* target, int32_t target_length, uint32_t* out_length_word,
                       const TIME_STRUCT* time, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FORMAT_TIME);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_FORMAT_TIME,
                              formatTime(target, target_length, out_length_word, time, diag));
}

int16_t CLI_formatTimestamp(int16_t sql_type, char* target, int32_t target_length,
                            uint32_t* out_length_word, const TIMESTAMP_STRUCT* timestamp,
                            int16_t scale, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FORMAT_TIMESTAMP);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_FORMAT_TIMESTAMP,
        formatTimestamp(sql_type, target, target_length, out_length_word, timestamp, scale, diag));
}

int16_t CLI_formatDateAsTimestamp(char* target, int32_t target_length, uint32_t* out_length_word,
                                  const DATE_STRUCT* date, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DATE_AS_TIMESTAMP);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_DATE_AS_TIMESTAMP,
        placeTimestamp(target, target_length, out_length_word, *date, TIME_STRUCT{0, 0, 0}, diag));
}

// The clock is read before the target's size or the time is checked, so it is consulted even for a
// call that then fails.
int16_t CLI_formatTimeAsTimestamp(char* target, int32_t target_length, uint32_t* out_length_word,
                                  const TIME_STRUCT* time, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TIME_AS_TIMESTAMP);
    DATE_STRUCT today{};
    CLI_todayLocalDate(&today);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_TIME_AS_TIMESTAMP,
        placeTimestamp(target, target_length, out_length_word, today, *time, diag));
}

int16_t CLI_convertCharToDatetimeExpr(cli_stmt* stmt, char* target, int32_t target_length,
                                      uint32_t* out_length_word, int16_t sql_type, const char* text,
                                      const SQLLEN* text_length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHAR_TO_DATETIME);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_CHAR_TO_DATETIME,
        convertCharToDatetimeExpr(stmt, target, target_length, out_length_word, sql_type, text,
                                  text_length, diag));
}
