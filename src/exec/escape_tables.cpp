// The escape tables and their look-ups.

#include "exec/escape_tables.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/svc_trace.h"

namespace {

// Holds the tables that turn ODBC escape keywords into SQL text for the server, and the look-ups
// on them. A search walks a table from the top and returns the first row whose server-class mask
// and spelling fit, so a keyword can have different templates for different classes. In a template
// ?1, ?2 and so on stand for the arguments. The three mapping functions treat arguments that are
// names rather than values: intervals are rewritten in their own buffer, a CONVERT type adjusts
// text already in the output. The tables are constant, and no state is kept between calls.
constexpr uint32_t TRC_ADD_INTERVAL = 216;
constexpr uint32_t TRC_DIFF_INTERVAL = 217;
constexpr uint32_t TRC_CONVERT_TYPE = 219;

// The class sets of the templates.
constexpr uint32_t ANY = 0;
constexpr uint32_t ALL = CLI_SC_ALL_BITS;
constexpr uint32_t W = CLI_SC_MASK_WS2;
// X has no bit in common with W, so the W row and the X row of a keyword such as LEFT exclude each
// other by mask.
constexpr uint32_t X = ALL & ~W;
constexpr uint32_t X2 = X & ~(CLI_SC_WS_A1 | CLI_SC_WS_C);
// CONCAT and IFNULL have rows for this set only, so on the two classes taken out their look-up
// finds nothing.
constexpr uint32_t A2 = ALL & ~(CLI_SC_WS_A1 | CLI_SC_WS_C);
constexpr uint32_t M = CLI_SC_MASK_MIDRANGE;
constexpr uint32_t M6 = CLI_SC_MIDRANGE_V36;
constexpr uint32_t WM = W | M;
constexpr uint32_t HM = CLI_SC_MASK_HOSTSYS | M;
constexpr uint32_t L = CLI_SC_MASK_MAINFRAME | CLI_SC_DEFAULT | CLI_SC_MASK_WSV1;
constexpr uint32_t H1 = CLI_SC_MASK_HOSTSYS | CLI_SC_DEFAULT | CLI_SC_MASK_WSV1;
constexpr uint32_t F = ALL & ~CLI_SC_MASK_MAINFRAME;
constexpr uint32_t E = ALL & ~(CLI_SC_MASK_WSV1 | CLI_SC_MIDRANGE);
// The set for CALL and ?=CALL: on a class taken out here neither keyword is found.
constexpr uint32_t C = ALL & ~(CLI_SC_HOSTSYS | CLI_SC_HOSTSYS_V5 | CLI_SC_MAINFRAME |
                               CLI_SC_MIDRANGE | CLI_SC_DEFAULT | CLI_SC_WS_C);

// Packs the id into the upper 16 bits and the argument count into the lower 16: idArgs(7, 4) is
// 0x00070004.
constexpr uint32_t idArgs(uint16_t id, uint16_t args) {
    return (static_cast<uint32_t>(id) << 16) | args;
}
// Stands in the argument count of CALL and ?=CALL, whose number of arguments is not fixed.
constexpr uint16_t N = CLI_ESC_ANY_ARGS;

// Copies `length` bytes of `text` without the blanks around them, ASCII
// letters upper-cased, into `out` (NUL-terminated, at most out_size - 1
// bytes). False when it does not fit.
bool trimmedUpper(const char* text, uint32_t length, char* out, size_t out_size) {
    uint32_t begin = 0, end = length;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // The >= keeps one byte for the NUL: an out_size of 32 takes at most 31 characters. Nothing
    // has been written to out when this fails.
    if (end - begin >= out_size) return false;
    for (uint32_t i = begin; i < end; ++i) {
        char c = text[i];
        out[i - begin] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[end - begin] = '\0';
    return true;
}

// The interval name of a TIMESTAMPADD or TIMESTAMPDIFF argument: trimmed,
// upper-cased, its quotes removed. False for a quote left open or a text too
// long to be a name.
bool intervalName(const char* text, uint32_t length, char* name, size_t size) {
    if (!trimmedUpper(text, length, name, size)) return false;
    size_t n = std::strlen(name);
    // A name without quotes is accepted as it is. With quotes, 'SQL_TSI_DAY' has n = 13: 11
    // characters move down by one and the NUL goes to index 11.
    if (n > 0 && name[0] == '\'') {
        // A single quote alone would pass as both opening and closing quote, and n - 2 would wrap
        // around.
        if (n < 2 || name[n - 1] != '\'') return false;
        std::memmove(name, name + 1, n - 2);
        name[n - 2] = '\0';
    }
    return true;
}

// One interval name with its text for each of the two functions. add_text takes the place of ?1 in
// the TIMESTAMPADD template, which ends in "(?2 ?1" with its parenthesis open, so each add_text
// must close it. diff_code becomes the first argument of SYSFUN.TIMESTAMPDIFF, written in decimal.
struct cli_interval {
    const char* name;
    const char* add_text;
    uint16_t diff_code;
};

// Weeks and quarters are expressed in a smaller unit: adding 5 weeks gives "+ (5 * 7 ) DAYS",
// adding 2 quarters "+ (2 * 3 ) MONTHS". Names must be in upper case, since the argument is
// upper-cased before the comparison.
constexpr cli_interval INTERVALS[] = {
    {"SQL_TSI_FRAC_SECOND", ") MICROSECONDS", 1},
    {"SQL_TSI_SECOND", ") SECONDS", 2},
    {"SQL_TSI_MINUTE", ") MINUTES", 4},
    {"SQL_TSI_HOUR", ") HOURS", 8},
    {"SQL_TSI_DAY", ") DAYS", 16},
    {"SQL_TSI_WEEK", "* 7 ) DAYS", 32},
    {"SQL_TSI_MONTH", ") MONTHS", 64},
    {"SQL_TSI_QUARTER", "* 3 ) MONTHS", 128},
    {"SQL_TSI_YEAR", ") YEARS", 256},
};

// Null for an unknown name, an open quote or a text that does not fit the buffer; the callers
// report these alike as a syntax error. The longest name has 19 characters, 21 with quotes, so 32
// bytes are enough. The row returned is in the constant table and stays valid.
const cli_interval* findInterval(const char* text, uint32_t length) {
    char name[32];
    if (!intervalName(text, length, name, sizeof name)) return nullptr;
    for (const cli_interval& row : INTERVALS)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Case-insensitive: does `text` begin with `prefix`?
bool startsWithNoCase(const char* text, const char* prefix) {
    // Only text is folded, so prefix must be given in upper case. A text shorter than the prefix
    // fails at its NUL, and nothing behind it is read.
    for (; *prefix != '\0'; ++prefix, ++text) {
        char c = *text;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != *prefix) return false;
    }
    return true;
}

}  // namespace

// Shared by the two tables below, so that a search for delimiters alone and a search for keywords
// know the same opening and closing marks. Both comment-style forms and the braces map to the same
// two ids, on any server class.
#define CLI_ESCAPE_DELIMITER_ROWS                                                                 \
    {"--(*", "", idArgs(CLI_ESC_OPEN, 0), ANY}, {"--*(", "", idArgs(CLI_ESC_OPEN, 0), ANY},       \
        {"*)--", "", idArgs(CLI_ESC_CLOSE, 0), ANY}, {")*--", "", idArgs(CLI_ESC_CLOSE, 0), ANY}, \
        {"{", "", idArgs(CLI_ESC_OPEN, 0), ANY}, {                                                \
        "}", "", idArgs(CLI_ESC_CLOSE, 0), ANY                                                    \
    }

// The row with a null keyword ends the table; the search has no other bound.
const cli_escape_entry cli_escape_delimiters[] = {CLI_ESCAPE_DELIMITER_ROWS,
                                                  {nullptr, nullptr, 0, 0}};

// For a keyword with several rows the first one that fits the class wins, so order matters
// wherever their sets overlap. A template may use an argument more than once or change the order.
// INSERT of 'XY' into 'abcdef' at 2 for 3 becomes SUBSTR from 1 for 2-1, 'XY', SUBSTR from 2+3:
// 'a', 'XY', 'ef'. RIGHT of 'abcdef' for 2 starts at 6+1-(2) = 5; the parentheses keep an argument
// such as 1+1 together. Rows with an empty template give only their id and argument count.
const cli_escape_entry cli_escape_keywords[] = {
    CLI_ESCAPE_DELIMITER_ROWS,
    {"D", "'?1'", idArgs(CLI_ESC_DATE, 1), W},
    {"D", "'?1'", idArgs(CLI_ESC_DATE, 1), X},
    {"T", "'?1'", idArgs(CLI_ESC_TIME, 1), W},
    {"T", "'?1'", idArgs(CLI_ESC_TIME, 1), X},
    {"TS", "'?1'", idArgs(CLI_ESC_TIMESTAMP, 1), W},
    {"TS", "'?1'", idArgs(CLI_ESC_TIMESTAMP, 1), X},
    {"CALL", "CALL", idArgs(CLI_ESC_CALL, N), C},
    {"?", "?=CALL", idArgs(CLI_ESC_RETURN_CALL, N), C},
    {"OJ", "", idArgs(CLI_ESC_OJ, 0), ANY},
    {"ESCAPE", "ESCAPE ?1", idArgs(CLI_ESC_ESCAPE, 1), E},
    {"ASCII", "ASCII(?1)", idArgs(65, 1), W},
    {"CHAR", "CHR(?1)", idArgs(66, 1), W},
    {"DIFFERENCE", "DIFFERENCE(?1,?2)", idArgs(67, 2), W},
    {"CONCAT", "?1 CONCAT ?2", idArgs(6, 2), A2},
    {"INSERT", "SUBSTR(?1, 1, ?2-1) CONCAT ?4 CONCAT SUBSTR(?1, ?2+?3)", idArgs(7, 4), X2},
    {"INSERT", "INSERT(?1,?2,?3,?4)", idArgs(7, 4), W},
    {"CONVERT", "DOUBLE(?1)", idArgs(CLI_ESC_CONVERT, 2), W},
    {"LCASE", "TRANSLATE(?1, 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')",
     idArgs(8, 1), H1},
    {"LCASE", "LCASE(?1)", idArgs(8, 1), W},
    {"LEFT", "SUBSTR(?1, 1, ?2)", idArgs(9, 2), X},
    {"LEFT", "LEFT(?1, ?2)", idArgs(9, 2), W},
    {"LENGTH", "LENGTH(?1)", idArgs(10, 1), L},
    {"LENGTH", "LENGTH(STRIP(?1, T, ' '))", idArgs(10, 1), HM},
    {"LENGTH", "LENGTH(RTRIM(?1))", idArgs(10, 1), W},
    {"LOCATE", "LOCATE(?1,?2?3)", idArgs(CLI_ESC_LOCATE, 3), W},
    {"LTRIM", "STRIP(?1, L, ' ')", idArgs(11, 1), HM},
    {"LTRIM", "LTRIM(?1)", idArgs(11, 1), W},
    {"REPEAT", "", idArgs(CLI_ESC_REPEAT, 2), X2},
    {"REPEAT", "REPEAT(?1,?2)", idArgs(CLI_ESC_REPEAT, 2), W},
    {"REPLACE", "REPLACE(?1,?2,?3)", idArgs(69, 3), W},
    {"RIGHT", "RIGHT(?1,?2)", idArgs(13, 2), W},
    {"RIGHT", "SUBSTR(?1, LENGTH(?1)+1-(?2), ?2)", idArgs(13, 2), X},
    {"RTRIM", "STRIP(?1, T, ' ')", idArgs(14, 1), HM},
    {"RTRIM", "RTRIM(?1)", idArgs(14, 1), W},
    {"SOUNDEX", "SOUNDEX(?1)", idArgs(70, 1), W},
    {"SPACE", "SPACE(?1)", idArgs(71, 1), W},
    {"SUBSTRING", "SUBSTR(?1,?2,?3)", idArgs(15, 3), ANY},
    {"UCASE", "TRANSLATE(?1)", idArgs(16, 1), F},
    {"CURDATE", "CURRENT DATE", idArgs(CLI_ESC_CURDATE, 0), ANY},
    {"CURTIME", "CURRENT TIME", idArgs(CLI_ESC_CURTIME, 0), ANY},
    {"DAYNAME", "SYSFUN.DAYNAME(TIMESTAMP(SYSFUN.TIMESTAMP_ISO(?1)))", idArgs(57, 1), W},
    {"DAYOFMONTH", "DAY(DATE(?1))", idArgs(19, 1), ANY},
    {"DAYOFWEEK", "SYSFUN.DAYOFWEEK(TIMESTAMP(SYSFUN.TIMESTAMP_ISO(?1)))", idArgs(58, 1), W},
    {"DAYOFWEEK", "DAYOFWEEK(?1)", idArgs(58, 1), M6},
    {"DAYOFYEAR", "DAYOFYEAR(?1)", idArgs(59, 1), W},
    {"DAYOFYEAR", "DAYOFYEAR(?1)", idArgs(59, 1), M6},
    {"HOUR", "HOUR(TIME(?1))", idArgs(20, 1), ANY},
    {"JULIAN_DAY", "JULIAN_DAY(?1)", idArgs(75, 1), W},
    {"MINUTE", "MINUTE(TIME(?1))", idArgs(21, 1), ANY},
    {"MONTH", "MONTH(DATE(?1))", idArgs(22, 1), ANY},
    {"MONTHNAME", "MONTHNAME(?1)", idArgs(60, 1), W},
    {"NOW", "CURRENT TIMESTAMP", idArgs(CLI_ESC_NOW, 0), ANY},
    {"QUARTER", "QUARTER(?1)", idArgs(61, 1), W},
    {"QUARTER", "QUARTER(?1)", idArgs(61, 1), M6},
    {"SECOND", "SECOND(TIME(?1))", idArgs(24, 1), ANY},
    {"SECONDS_SINCE_MIDNIGHT", "MIDNIGHT_SECONDS(?1)", idArgs(74, 1), W},
    {"TIMESTAMPADD", "TIMESTAMP(SYSFUN.TIMESTAMP_ISO(?3)) + (?2 ?1",
     idArgs(CLI_ESC_TIMESTAMPADD, 3), W},
    {"TIMESTAMPDIFF",
     "SYSFUN.TIMESTAMPDIFF(?1,CHAR((TIMESTAMP(SYSFUN.TIMESTAMP_ISO(?3))-TIMESTAMP(SYSFUN."
     "TIMESTAMP_ISO(?2)))))",
     idArgs(CLI_ESC_TIMESTAMPDIFF, 3), W},
    {"WEEK", "WEEK(?1)", idArgs(64, 1), W},
    {"WEEK", "WEEK(?1)", idArgs(64, 1), M6},
    {"YEAR", "YEAR(DATE(?1))", idArgs(25, 1), ANY},
    {"DATABASE", "CURRENT SERVER", idArgs(CLI_ESC_DATABASE, 0), ANY},
    {"IFNULL", "VALUE(?1,?2)", idArgs(27, 2), A2},
    {"USER", "USER", idArgs(CLI_ESC_USER, 0), ANY},
    {"ABS", "ABSVAL(?1)", idArgs(29, 1), M},
    {"ABS", "ABS(?1)", idArgs(29, 1), W},
    {"ACOS", "ACOS(?1)", idArgs(30, 1), M},
    {"ACOS", "ACOS(?1)", idArgs(30, 1), W},
    {"ASIN", "ASIN(?1)", idArgs(31, 1), M},
    {"ASIN", "ASIN(?1)", idArgs(31, 1), W},
    {"ATAN", "ATAN(?1)", idArgs(32, 1), M},
    {"ATAN", "ATAN(?1)", idArgs(32, 1), W},
    {"ATAN2", "ATAN2(?1,?2)", idArgs(56, 2), W},
    {"CEILING", "CEILING(?1)", idArgs(47, 1), W},
    {"COS", "COS(?1)", idArgs(33, 1), M},
    {"COS", "COS(?1)", idArgs(33, 1), W},
    {"COT", "COT(?1)", idArgs(34, 1), M},
    {"COT", "COT(?1)", idArgs(34, 1), W},
    {"DEGREES", "DEGREES(?1)", idArgs(48, 1), W},
    {"DEGREES", "DEGREES(?1)", idArgs(48, 1), M6},
    {"EXP", "EXP(?1)", idArgs(35, 1), M},
    {"EXP", "EXP(?1)", idArgs(35, 1), W},
    {"FLOOR", "FLOOR(?1)", idArgs(49, 1), W},
    {"FLOOR", "FLOOR(?1)", idArgs(49, 1), M6},
    {"LOG", "LN(?1)", idArgs(36, 1), M},
    {"LOG", "LOG(?1)", idArgs(36, 1), W},
    {"LOG10", "LOG(?1)", idArgs(37, 1), M},
    {"LOG10", "LOG10(?1)", idArgs(37, 1), W},
    {"MOD", "MOD(?1,?2)", idArgs(38, 2), M},
    {"MOD", "MOD(?1,?2)", idArgs(38, 2), W},
    {"POWER", "POWER(?1,?2)", idArgs(50, 2), W},
    {"POWER", "POWER(?1,?2)", idArgs(50, 2), M6},
    {"RADIANS", "RADIANS(?1)", idArgs(51, 1), W},
    {"RAND", "RAND(?1)", idArgs(CLI_ESC_RAND, 1), W},
    {"ROUND", "ROUND(?1,?2)", idArgs(53, 2), W},
    {"SIGN", "SIGN(?1)", idArgs(54, 1), W},
    {"SIN", "SIN(?1)", idArgs(39, 1), M},
    {"SIN", "SIN(?1)", idArgs(39, 1), W},
    {"SQRT", "SQRT(?1)", idArgs(40, 1), M},
    {"SQRT", "SQRT(?1)", idArgs(40, 1), W},
    {"TAN", "TAN(?1)", idArgs(41, 1), M},
    {"TAN", "TAN(?1)", idArgs(41, 1), W},
    {"TRUNCATE", "TRUNCATE(?1,?2)", idArgs(55, 2), W},
    {"PI", "3.1415926535897931e0", idArgs(CLI_ESC_PI, 0), WM},
    {"FN", "", idArgs(CLI_ESC_FN, 0), ANY},
    {nullptr, nullptr, 0, 0},
};

// COUNT is kept out of the main table, so it is recognized only by a search that is given this
// one.
const cli_escape_entry cli_escape_count_keyword[] = {
    {"COUNT", "", idArgs(CLI_ESC_COUNT, 0), ANY},
    {nullptr, nullptr, 0, 0},
};

// On false *entry is null; on true it points into the table passed in, so the caller does not own
// it. The text needs no NUL, since length bounds the comparison.
bool CLI_findEscapeKeyword(const char* text, int32_t length, uint32_t server_class,
                           uint8_t upper_first, const cli_escape_entry* table,
                           const cli_escape_entry** entry) {
    *entry = nullptr;
    if (text == nullptr || length <= 0) return false;
    for (const cli_escape_entry* row = table; row->keyword != nullptr; ++row) {
        // A mask of 0 fits any class and skips the test. A row for another class is passed over,
        // and a later row with the same keyword can still match.
        if (row->class_mask != 0 && !CLI_classInMask(server_class, row->class_mask)) continue;
        // Equal lengths are required first, so T does not match TS, and the loop below cannot run
        // past the end of the keyword.
        if (std::strlen(row->keyword) != static_cast<size_t>(length)) continue;
        bool equal = true;
        for (int32_t i = 0; i < length && equal; ++i) {
            char c = text[i];
            // The table is in upper case, so without upper_first a lower-case d does not find D.
            if (upper_first && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            equal = c == row->keyword[i];
        }
        if (equal) {
            *entry = row;
            return true;
        }
    }
    return false;
}

// Replaces the interval name in buffer by its unit text and sets length to the new size; the
// result has no NUL. On -1 buffer and length are unchanged.
int16_t CLI_mapTimestampAddInterval(char* buffer, uint32_t* length, const uint8_t* map,
                                    cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ADD_INTERVAL);
    const cli_interval* row = findInterval(buffer, *length);
    if (row == nullptr) {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_ADD_INTERVAL, -1));
    }
    const size_t n = std::strlen(row->add_text);
    // Each add_text is shorter than its interval name, so the result fits where the name was: the
    // longest, ") MICROSECONDS", takes 14 bytes in place of at least 19.
    std::memcpy(buffer, row->add_text, n);
    *length = static_cast<uint32_t>(n);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_ADD_INTERVAL, 0));
}

// Works like CLI_mapTimestampAddInterval but leaves a decimal code: SQL_TSI_YEAR becomes 256 and
// length 3.
int16_t CLI_mapTimestampDiffInterval(char* buffer, uint32_t* length, const uint8_t* map,
                                     cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DIFF_INTERVAL);
    const cli_interval* row = findInterval(buffer, *length);
    if (row == nullptr) {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_DIFF_INTERVAL, -1));
    }
    char code[8];
    // The largest code has three digits, so it fits both code and the room of the name it
    // replaces.
    const int n = std::snprintf(code, sizeof code, "%u", static_cast<unsigned>(row->diff_code));
    std::memcpy(buffer, code, static_cast<size_t>(n));
    *length = static_cast<uint32_t>(n);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_DIFF_INTERVAL, 0));
}

// Expects the text of the CONVERT template in output already and changes it only for a character
// target; argument must end in a NUL.
int16_t CLI_mapConvertType(const char* argument, char* output, int32_t position,
                           cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CONVERT_TYPE);
    const char* p = argument;
    while (*p == ' ' || *p == '\t') ++p;
    // The type may be given by name, in either case, or by number: 1 is SQL_CHAR and 8 is
    // SQL_DOUBLE in ODBC.
    if (startsWithNoCase(p, "SQL_CHAR") || *p == '1') {
        // Six bytes, as many as DOUBLE in the template, so that nothing behind them has to move:
        // DOUBLE(X) becomes CHAR, two blanks and (X). No NUL is written, as the text goes on.
        std::memcpy(output + position, "CHAR  ", 6);
    } else if (!startsWithNoCase(p, "SQL_DOUBLE") && *p != '8') {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CONVERT_TYPE, -1));
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CONVERT_TYPE, 0));
}
