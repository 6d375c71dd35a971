// Date, time and timestamp text both ways: the parsers' acceptance rules,
// the application's text forms, the formatters' cuts, the crossings and
// today's date, with guard bytes after every target.
#include "types/datetime_values.h"

#include <cstdlib>
#include <ctime>

#include "base/upper_steps.h"
#include "conversion_fixture.h"
#include "types/date_clock.h"

namespace {

// The parse tables use this name for a return code of 0. The later tables write 0 directly, with 1
// for a result that loses something under state 01004 and -1 for a refusal.
constexpr int16_t OK = 0;

// Shared by the date and the timestamp tests. A row may give just the leading fields, because
// aggregate initialization sets the rest to zero. Refused rows leave expected empty, since the
// tests then compare with the values the target held before the call.
struct parse_case {
    const char* text;
    int16_t rc;
    const char* state;
    TIMESTAMP_STRUCT expected;  // the fields the parser fills
};

// Gives these tests their own suite name and serves as the base of TodayTest and DatetimeExprTest,
// which add set-up of their own. The diagnostic list and its helpers come from the shared fixture.
class DatetimeTest : public ConversionTest {};

TEST_F(DatetimeTest, DatesParseOnlyWhenEveryFieldIsValid) {
    // The leap-year rows cover both century rules: 2000 is divisible by 400 and has a 29 February,
    // while 1900 and 2100 are divisible by 100 alone and do not. Blanks after the date are
    // accepted, but another character there is not, and neither is a one-digit month.
    const parse_case cases[] = {
        {"2000-02-29", OK, "", {2000, 2, 29}},  {"2004-02-29", OK, "", {2004, 2, 29}},
        {"9999-12-31", OK, "", {9999, 12, 31}}, {"2000-01-01  ", OK, "", {2000, 1, 1}},
        {"1900-02-29", -1, "22007", {}},        {"2100-02-29", -1, "22007", {}},
        {"2001-04-31", -1, "22007", {}},        {"2000-13-01", -1, "22007", {}},
        {"0000-01-01", -1, "22007", {}},        {"2000-01-00", -1, "22007", {}},
        {"2000-01-01X", -1, "22007", {}},       {"2000/01/01", -1, "22007", {}},
        {"2000-1-01", -1, "22007", {}},         {"2000-01-0a", -1, "22007", {}},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The diagnostic list collects states from call to call, so without this a row would also
        // see the states of the rows before it.
        clearStates();
        // No accepted row contains a 7, so sevens left after a refusal show that the parser wrote
        // no field.
        DATE_STRUCT date{7, 7, 7};
        SQLLEN length = 0;
        int16_t rc = CLI_parseDate(&date, &length, c.text,
                                   static_cast<int32_t>(std::strlen(c.text)), nullptr, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        // The length is expected for refused rows too: it is the size of the structure, three
        // 16-bit fields, and not a count of characters read.
        EXPECT_EQ(length, 6);
        const DATE_STRUCT want =
            rc == 0 ? DATE_STRUCT{c.expected.year, c.expected.month, c.expected.day}
                    : DATE_STRUCT{7, 7, 7};
        EXPECT_EQ(date.year, want.year);
        EXPECT_EQ(date.month, want.month);
        EXPECT_EQ(date.day, want.day);
    }
}

TEST_F(DatetimeTest, TimesParseWithOneKindOfSeparator) {
    struct time_case {
        const char* text;
        int16_t rc;
        TIME_STRUCT expected;
    };
    // Colons or periods may separate the fields, but not one of each. Hour 24 passes with zero
    // minutes and seconds, so 24.00.00 is accepted while 24.00.01 and 24:01:00 are refused.
    const time_case cases[] = {
        {"10:20:30", OK, {10, 20, 30}}, {"10.20.30", OK, {10, 20, 30}},
        {"24.00.00", OK, {24, 0, 0}},   {"00:00:00 ", OK, {0, 0, 0}},
        {"10:20.30", -1, {}},           {"24.00.01", -1, {}},
        {"24:01:00", -1, {}},           {"23:60:00", -1, {}},
        {"25:00:00", -1, {}},           {"10:20:3", -1, {}},
        {"1a:20:30", -1, {}},           {"10-20-30", -1, {}},
        {"10:20:30x", -1, {}},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStates();
        TIME_STRUCT time{7, 7, 7};
        SQLLEN length = 0;
        int16_t rc = CLI_parseTime(&time, &length, c.text,
                                   static_cast<int32_t>(std::strlen(c.text)), nullptr, &list_);
        EXPECT_EQ(rc, c.rc);
        // Refused times share one state, so the table has no state column and the expectation
        // follows from rc.
        EXPECT_EQ(states(), rc == 0 ? "" : "22007");
        EXPECT_EQ(length, 6);
        // As with dates, a refusal must leave the sevens in place, even where the hour was valid
        // and a later field was not, as in 23:60:00.
        const TIME_STRUCT want = rc == 0 ? c.expected : TIME_STRUCT{7, 7, 7};
        EXPECT_EQ(time.hour, want.hour);
        EXPECT_EQ(time.minute, want.minute);
        EXPECT_EQ(time.second, want.second);
    }
}

TEST_F(DatetimeTest, TimestampsParseWithZeroToSixFractionDigits) {
    // The fraction field counts billionths of a second, so .5 becomes 500000000 and .123456
    // becomes 123456000. Six digits are the limit and a seventh is refused, not rounded. Blanks
    // may follow the last digit or a bare point, but a digit after a blank, as in .12 4, is an
    // error.
    const parse_case cases[] = {
        {"2000-01-01 10:20:30", OK, "", {2000, 1, 1, 10, 20, 30, 0}},
        {"2000-01-01 10:20:30.5", OK, "", {2000, 1, 1, 10, 20, 30, 500000000}},
        {"2000-01-01 10:20:30.123", OK, "", {2000, 1, 1, 10, 20, 30, 123000000}},
        {"2000-01-01-10.20.30.123456", OK, "", {2000, 1, 1, 10, 20, 30, 123456000}},
        {"2000-01-01 10:20:30.123456  ", OK, "", {2000, 1, 1, 10, 20, 30, 123456000}},
        // A shorter fraction may be padded with blanks, as in a CHAR column.
        {"2000-01-01 10:20:30.5     ", OK, "", {2000, 1, 1, 10, 20, 30, 500000000}},
        {"2000-01-01-10.20.30.123 ", OK, "", {2000, 1, 1, 10, 20, 30, 123000000}},
        {"2000-01-01 10:20:30. ", OK, "", {2000, 1, 1, 10, 20, 30, 0}},
        {"2000-01-01 10:20:30 ", OK, "", {2000, 1, 1, 10, 20, 30, 0}},
        {"2000-01-01 24:00:00.0", OK, "", {2000, 1, 1, 24, 0, 0, 0}},
        {"2000-01-01 10:20:30.1234567", -1, "22007", {}},
        {"2000-01-01 24:00:00.000001", -1, "22007", {}},
        {"2000-01-01 10:20:30.12 4", -1, "22007", {}},
        {"2000-01-01 10:20:30X", -1, "22007", {}},
        {"2000-01-01X10:20:30", -1, "22007", {}},
        {"2000-02-30 10:20:30", -1, "22007", {}},
        {"2000-01-01 10:20", -1, "22007", {}},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStates();
        // All seven fields start at 7, including the fraction, so a partly filled structure after
        // a refusal would show up in the comparison below.
        TIMESTAMP_STRUCT ts{7, 7, 7, 7, 7, 7, 7};
        SQLLEN length = 0;
        int16_t rc = CLI_parseTimestamp(&ts, &length, c.text,
                                        static_cast<int32_t>(std::strlen(c.text)), nullptr, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_EQ(length, 16);
        const TIMESTAMP_STRUCT want = rc == 0 ? c.expected : TIMESTAMP_STRUCT{7, 7, 7, 7, 7, 7, 7};
        // Comparing raw bytes works because the structure has no padding: six 16-bit fields take
        // 12 bytes and the 32-bit fraction the last 4, which gives the 16 expected as length.
        EXPECT_EQ(std::memcmp(&ts, &want, sizeof ts), 0);
    }
}

// For a cut value, written holds the shortened text while length stays that of the whole text, so
// the caller can tell how much room was needed. Neither counts the NUL.
struct text_out_case {
    const char* name;
    int kind;  // 0 date, 1 time, 2 timestamp
    const char* text;
    SQLLEN target_length;
    uint8_t nul;
    int16_t rc;
    const char* state;
    const char* written;
    SQLLEN length;
};

TEST_F(DatetimeTest, ServerTextBecomesTheApplicationsTextOrIsOutOfRange) {
    const char* ts = "2000-01-01-10.20.30.123456";
    // A date or time must fit whole, but a timestamp may lose fraction digits. With a NUL, 23
    // bytes leave 22 characters: 19 up to the seconds, the point and two digits. Twenty bytes
    // leave just the 19, and 19 bytes leave 18, which would cut the seconds and is refused. Text
    // without a fraction loses nothing at 20 bytes, so it gives no warning.
    const text_out_case cases[] = {
        {"date", 0, "2000-01-01", 11, 1, 0, "", "2000-01-01", 10},
        {"date without NUL", 0, "2000-01-01", 10, 0, 0, "", "2000-01-01", 10},
        {"date one short", 0, "2000-01-01", 10, 1, -1, "22003", "", 10},
        {"time", 1, "10.20.30", 9, 1, 0, "", "10:20:30", 8},
        {"time one short", 1, "10.20.30", 8, 1, -1, "22003", "", 8},
        {"time without NUL", 1, "10.20.30", 8, 0, 0, "", "10:20:30", 8},
        {"timestamp", 2, ts, 27, 1, 0, "", "2000-01-01 10:20:30.123456", 26},
        {"timestamp without NUL", 2, ts, 26, 0, 0, "", "2000-01-01 10:20:30.123456", 26},
        {"fraction cut", 2, ts, 23, 1, 1, "01004", "2000-01-01 10:20:30.12", 26},
        {"seconds only", 2, ts, 20, 1, 1, "01004", "2000-01-01 10:20:30", 26},
        {"seconds without NUL", 2, ts, 19, 0, 1, "01004", "2000-01-01 10:20:30", 26},
        {"no room for seconds", 2, ts, 19, 1, -1, "22003", "", 26},
        {"no fraction to cut", 2, "2000-01-01-10.20.30", 20, 1, 0, "", "2000-01-01 10:20:30", 19},
    };
    for (const text_out_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        // No row expects -99, so the check below also proves that the length is set when the text
        // is refused.
        SQLLEN length = -99;
        const auto n = static_cast<int32_t>(std::strlen(c.text));
        // The three converters take the same arguments, so one table can drive them all, with kind
        // choosing the function.
        int16_t rc = c.kind == 0   ? CLI_dateTextToChar(target.chars(), target.size(), &length,
                                                        c.text, n, c.nul, &list_)
                     : c.kind == 1 ? CLI_timeTextToChar(target.chars(), target.size(), &length,
                                                        c.text, n, c.nul, &list_)
                                   : CLI_timestampTextToChar(target.chars(), target.size(), &length,
                                                             c.text, n, c.nul, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_EQ(length, c.length);
        // A return code of 1 belongs here as well, because a cut text is still written and ended
        // as usual.
        if (rc >= 0) {
            expectWrittenText(target, c.written, c.nul != 0);
        } else {
            // A refused conversion must not leave a partial text: even the first byte of the
            // target has to keep its fill.
            EXPECT_TRUE(target.untouchedFrom(0));
        }
    }
}

// One row is a call with a parameter type, a scale and a room in bytes. The room need not include
// a NUL, so 26 bytes hold a complete timestamp.
struct format_case {
    const char* name;
    int16_t sql_type;
    TIMESTAMP_STRUCT value;
    int16_t scale;
    int32_t target_length;
    int16_t rc;
    const char* state;
    const char* written;
};

TEST_F(DatetimeTest, TimestampsFormatToTheParametersTypeAndRoom) {
    // The last three digits, 789, lie below a microsecond. At scale 6 they are dropped and the
    // call still returns 0.
    const TIMESTAMP_STRUCT v{2000, 1, 1, 10, 20, 30, 123456789};
    const TIMESTAMP_STRUCT midnight{2000, 1, 1, 0, 0, 0, 0};
    // Digits dropped because of the scale give no warning, while digits dropped for lack of room
    // give 01004: compare scale 0 with 26 bytes and scale 6 with 19 bytes. A date or time
    // parameter warns when the part it leaves out is not zero. For a date, hour 25 counts as such
    // a lost part and is not checked as an hour, whereas month 13 is refused for a timestamp.
    const format_case cases[] = {
        {"char of 26", SQL_CHAR, v, 6, 26, 0, "", "2000-01-01-10.20.30.123456"},
        {"char of 22", SQL_CHAR, v, 6, 22, 1, "01004", "2000-01-01-10.20.30.12"},
        {"char, scale 0", SQL_CHAR, v, 0, 26, 0, "", "2000-01-01-10.20.30"},
        {"char of 19", SQL_VARCHAR, v, 6, 19, 1, "01004", "2000-01-01-10.20.30"},
        {"char of 18", SQL_CHAR, v, 6, 18, -1, "22003", ""},
        {"timestamp exactly", SQL_TIMESTAMP, v, 6, 26, 0, "", "2000-01-01-10.20.30.123456"},
        {"timestamp, scale 3", SQL_TIMESTAMP, v, 3, 30, 0, "", "2000-01-01-10.20.30.123"},
        {"date at midnight", SQL_DATE, midnight, 6, 10, 0, "", "2000-01-01"},
        {"date loses its time", SQL_DATE, v, 6, 10, 1, "01004", "2000-01-01"},
        {"time loses its fraction", SQL_TIME, v, 6, 8, 1, "01004", "10.20.30"},
        {"time without fraction", SQL_TIME, midnight, 6, 9, 0, "", "00.00.00"},
        {"fraction too large",
         SQL_TIMESTAMP,
         {2000, 1, 1, 10, 20, 30, 999999001},
         6,
         26,
         -1,
         "22007",
         ""},
        {"24 with a fraction", SQL_TIMESTAMP, {2000, 1, 1, 24, 0, 0, 1000}, 6, 26, -1, "22007", ""},
        {"bad month", SQL_TIMESTAMP, {2000, 13, 1, 10, 20, 30, 0}, 6, 26, -1, "22007", ""},
        {"bad hour", SQL_DATE, {2000, 1, 1, 25, 0, 0, 0}, 0, 10, 1, "01004", "2000-01-01"},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        uint32_t length_word = 0;
        int16_t rc =
            CLI_formatTimestamp(c.sql_type, target.chars(), static_cast<int32_t>(target.size()),
                                &length_word, &c.value, c.scale, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        if (rc >= 0) {
            const size_t n = std::strlen(c.written);
            // A NUL is expected when the text is shorter than the variable. Ten characters in a
            // 10-byte date get none, while 00.00.00 in 9 bytes does.
            expectWrittenText(target, c.written, static_cast<int32_t>(n) < c.target_length);
            EXPECT_EQ(length_word, n);
        }
        // Checked for refusals too, although what a refusal leaves inside the target is not tested
        // here.
        EXPECT_TRUE(target.guardIntact());
    }
}

TEST_F(DatetimeTest, DatesAndTimesFormatIntoExactlySizedVariables) {
    uint32_t length_word = 0;
    GuardedBuffer date(10);
    const DATE_STRUCT feb31{2000, 2, 31};  // only checked against 31 days
    // Ten bytes are exactly the text, so success here means that the formatter asks for no extra
    // byte for a NUL.
    EXPECT_EQ(CLI_formatDate(date.chars(), 10, &length_word, &feb31, &list_), 0);
    expectWrittenText(date, "2000-02-31", false);
    EXPECT_EQ(length_word, 10u);
    GuardedBuffer roomy(12);
    // With two bytes to spare the same text is followed by a NUL, but the length word still counts
    // just the text.
    EXPECT_EQ(CLI_formatDate(roomy.chars(), 12, &length_word, &feb31, &list_), 0);
    expectWrittenText(roomy, "2000-02-31", true);
    GuardedBuffer time(8);
    const TIME_STRUCT t{24, 0, 0};
    EXPECT_EQ(CLI_formatTime(time.chars(), 8, &length_word, &t, &list_), 0);
    expectWrittenText(time, "24.00.00", false);
    GuardedBuffer stamp(26);
    // A date becomes midnight of that day with six fraction digits. The 31 February passes here as
    // well, so this path is no stricter about days than CLI_formatDate.
    EXPECT_EQ(CLI_formatDateAsTimestamp(stamp.chars(), 26, &length_word, &feb31, &list_), 0);
    expectWrittenText(stamp, "2000-02-31-00.00.00.000000", false);
    EXPECT_EQ(length_word, 26u);
    EXPECT_EQ(states(), "");

    const DATE_STRUCT month13{2000, 13, 1};
    const DATE_STRUCT year0{0, 1, 1};
    const TIME_STRUCT minute60{10, 60, 0};
    const TIME_STRUCT hour100{100, 0, 0};
    // One byte too few gives 22003, and a field out of range gives 22007. The buffers still hold
    // the results from above, so just the guards are checked after these calls.
    EXPECT_EQ(CLI_formatDate(date.chars(), 9, &length_word, &feb31, &list_), -1);
    EXPECT_EQ(CLI_formatDate(date.chars(), 10, &length_word, &month13, &list_), -1);
    EXPECT_EQ(CLI_formatTime(time.chars(), 7, &length_word, &t, &list_), -1);
    EXPECT_EQ(CLI_formatTime(time.chars(), 8, &length_word, &minute60, &list_), -1);
    EXPECT_EQ(CLI_formatDateAsTimestamp(stamp.chars(), 25, &length_word, &feb31, &list_), -1);
    EXPECT_EQ(CLI_formatDateAsTimestamp(stamp.chars(), 26, &length_word, &year0, &list_), -1);
    EXPECT_EQ(CLI_formatTimeAsTimestamp(stamp.chars(), 26, &length_word, &hour100, &list_), -1);
    // The states appear in call order, one for each of the seven refusals, so moving a call above
    // means moving its state here.
    EXPECT_EQ(states(), "22003 22007 22003 22007 22003 22007 22007");
    EXPECT_TRUE(date.guardIntact());
    EXPECT_TRUE(time.guardIntact());
    EXPECT_TRUE(stamp.guardIntact());
}

// 2000-01-01 20:00:00 UTC.
time_t eveningOfNewYear() { return 946756800; }

// Fixes the clock and lets each test choose a time zone, so that today's date is known. Both are
// process-wide settings, which is why TearDown puts them back.
class TodayTest : public DatetimeTest {
protected:
    void SetUp() override {
        DatetimeTest::SetUp();
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one mean different things, so whether it existed is remembered
        // apart from its value.
        had_tz_ = tz != nullptr;
        // Copied into a string because a later setenv may change or invalidate the text that
        // getenv returned.
        if (had_tz_) saved_tz_ = tz;
        CLI_setDateClock(eveningOfNewYear);
    }
    void TearDown() override {
        // Takes out the clock installed by SetUp, which would otherwise stay in force for later
        // tests in the same process.
        CLI_setDateClock(nullptr);
        if (had_tz_) setenv("TZ", saved_tz_.c_str(), 1);
        else unsetenv("TZ");
        // The C library keeps the zone it has already read, so restoring the variable is not
        // enough until this makes it read TZ again.
        tzset();
        DatetimeTest::TearDown();
    }
    // Both steps are needed for each change of zone: setenv alone does not oblige every local time
    // function to notice the new value.
    static void zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool had_tz_ = false;
    std::string saved_tz_;
};

TEST_F(TodayTest, ATimeBecomesATimestampOnTodaysLocalDateOnBothPaths) {
    struct zone_case {
        const char* tz;
        const char* date;
        SQLUSMALLINT day;
    };
    // In a POSIX zone the number is what must be added to local time to reach UTC, so JST-9 lies
    // nine hours ahead. At 20:00 UTC it is already 05:00 on 2 January there, while EST5 shows
    // 15:00 on 1 January. A converter that used the UTC date would fail the second row.
    const zone_case zones[] = {
        {"UTC0", "2000-01-01", 1}, {"JST-9", "2000-01-02", 2}, {"EST5", "2000-01-01", 1}};
    for (const zone_case& z : zones) {
        SCOPED_TRACE(z.tz);
        zone(z.tz);
        GuardedBuffer text(26);
        uint32_t length_word = 0;
        const TIME_STRUCT t{10, 20, 30};
        ASSERT_EQ(CLI_formatTimeAsTimestamp(text.chars(), 26, &length_word, &t, &list_), 0);
        // The first path formats a structure into server text. The fraction is six zeros, since a
        // time structure has no fraction.
        expectWrittenText(text, std::string(z.date) + "-10.20.30.000000", false);

        TIMESTAMP_STRUCT ts{};
        SQLLEN length = 0;
        // The second path starts from server text and fills a structure. It has to arrive at the
        // same local date as the formatter above.
        ASSERT_EQ(CLI_timeTextToTimestamp(&ts, &length, "10.20.30", 8, nullptr, &list_), 0);
        EXPECT_EQ(length, 16);
        EXPECT_EQ(ts.year, 2000);
        EXPECT_EQ(ts.month, 1);
        EXPECT_EQ(ts.day, z.day);
        EXPECT_EQ(ts.hour, 10);
        EXPECT_EQ(ts.fraction, 0u);
    }
}

TEST_F(DatetimeTest, CrossingsTakeTheirPartAndSayWhatWasLeftOut) {
    // Filled with sevens so that the comparison with midnight proves that the time fields and the
    // fraction are set to zero and not left alone.
    TIMESTAMP_STRUCT ts{7, 7, 7, 7, 7, 7, 7};
    SQLLEN length = 0;
    EXPECT_EQ(CLI_dateTextToTimestamp(&ts, &length, "2000-02-29", 10, nullptr, &list_), 0);
    const TIMESTAMP_STRUCT midnight{2000, 2, 29, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&ts, &midnight, sizeof ts), 0);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(states(), "");

    DATE_STRUCT date{};
    // Taking the date alone drops 10.20.30, so the call returns 1 with 01004 although the fraction
    // is zero. Taking the time below always loses a date here and warns in the same way.
    EXPECT_EQ(
        CLI_timestampTextToDate(&date, &length, "2000-01-02-10.20.30.000000", 26, nullptr, &list_),
        1);
    EXPECT_EQ(date.day, 2);
    EXPECT_EQ(length, 6);
    TIME_STRUCT time{};
    EXPECT_EQ(
        CLI_timestampTextToTime(&time, &length, "2000-01-02-10.20.30.000000", 26, nullptr, &list_),
        1);
    EXPECT_EQ(time.hour, 10);
    EXPECT_EQ(time.second, 30);
    EXPECT_EQ(states(), "01004 01004");
    clearStates();
    // Fifteen characters end in the middle of the minutes. The whole timestamp must be valid even
    // when one part of it is wanted.
    EXPECT_EQ(CLI_timestampTextToTime(&time, &length, "2000-01-02-10.2", 15, nullptr, &list_), -1);
    EXPECT_EQ(CLI_dateTextToTimestamp(&ts, &length, "2000-02-30", 10, nullptr, &list_), -1);
    EXPECT_EQ(states(), "22007 22007");
}

// ---- Character values for date, time and timestamp parameters -------------------

struct expr_case {
    const char* name;
    int16_t sql_type;
    const char* text;
    int32_t target_length;
    int16_t rc;
    // Compared when rc is 0, so rows that are refused leave it empty.
    const char* written;
};

class DatetimeExprTest : public DatetimeTest {
protected:
    // The translator of the build is put back after each test.
    void SetUp() override {
        DatetimeTest::SetUp();
        // The step table is shared by the whole process, so a test that replaces the translator
        // would otherwise affect those that follow.
        saved_translator_ = CLI_upperSteps().translate_escapes;
    }
    void TearDown() override {
        CLI_upperStepsToFill().translate_escapes = saved_translator_;
        DatetimeTest::TearDown();
    }
    decltype(cli_upper_steps::translate_escapes) saved_translator_ = nullptr;
    // Clears the states before the conversion and leaves them afterwards, so a caller that runs
    // several rows can read just those of the last one.
    void check(const expr_case& c) {
        SCOPED_TRACE(c.name);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        uint32_t length_word = 0;
        int16_t rc =
            CLI_convertCharToDatetimeExpr(nullptr, target.chars(), c.target_length, &length_word,
                                          c.sql_type, c.text, nullptr, &list_);
        EXPECT_EQ(rc, c.rc);
        if (rc == 0) {
            const size_t n = std::strlen(c.written);
            expectWrittenText(target, c.written, static_cast<int32_t>(n) < c.target_length);
            EXPECT_EQ(length_word, n);
        }
        EXPECT_TRUE(target.guardIntact());
    }
};

TEST_F(DatetimeExprTest, TextReachesTheServerInItsOwnForm) {
    // Quotes and an upper-case function name are stripped, and the time separators become periods.
    // A lower-case name is not recognized: date('2000-01-01') is treated as text, loses its quotes
    // and is cut to ten characters, date(2000-, with a return code of 0. A date text for a
    // timestamp parameter is passed on as it is, without a time being added.
    const expr_case cases[] = {
        {"time with colons", SQL_TIME, "10:20:30", 8, 0, "10.20.30"},
        {"blanks and a function", SQL_DATE, "  DATE('2000-01-01') ", 10, 0, "2000-01-01"},
        {"timestamp function", SQL_TIMESTAMP, "TIMESTAMP('2000-01-01 10:20:30.123456')", 26, 0,
         "2000-01-01-10.20.30.123456"},
        {"seconds only", SQL_TIMESTAMP, "'2000-01-01 10:20:30'", 26, 0, "2000-01-01-10.20.30"},
        {"date of a timestamp", SQL_DATE, "TIMESTAMP('2000-01-01-10.20.30.000000')", 10, 0,
         "2000-01-01"},
        {"shorter text", SQL_TIMESTAMP, "2000-01-01", 26, 0, "2000-01-01"},
        {"lower-case function is text", SQL_DATE, "date('2000-01-01')", 10, 0, "date(2000-"},
        {"variable too small", SQL_DATE, "2000-01-01", 9, -1, ""},
    };
    for (const expr_case& c : cases) check(c);
    // These are the states of the last row, the variable that is too small, because check clears
    // the list each time. A row added at the end would change what is tested here.
    EXPECT_EQ(states(), "22003");
}

// Stands in for the escape translator: a date clause "{d 'x'}" becomes 'x'.
int16_t translateDateClause(cli_stmt*, const char* text, char* output, int32_t capacity,
                            int32_t* output_length, cli_diag_list* diag) {
    std::string s(text);
    // Drops the three leading characters and the closing brace. For {d '2000-01-01'} that is 16 -
    // 4 = 12 characters from position 3, the date with its quotes still on.
    if (s.rfind("{d ", 0) == 0 && s.back() == '}') s = s.substr(3, s.size() - 4);
    if (s == "{bad}") {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return -1;
    }
    // A text as long as the capacity is refused too, because the copy below includes the NUL.
    if (static_cast<int32_t>(s.size()) >= capacity) return -1;
    std::memcpy(output, s.c_str(), s.size() + 1);
    *output_length = static_cast<int32_t>(s.size());
    return 0;
}

TEST_F(DatetimeExprTest, EscapeClausesGoThroughTheTranslator) {
    // The replacement lasts until TearDown, so both checks below use it.
    CLI_upperStepsToFill().translate_escapes = translateDateClause;
    check({"date clause", SQL_DATE, "{d '2000-01-01'}", 10, 0, "2000-01-01"});
    EXPECT_EQ(states(), "");
    check({"translator failure", SQL_DATE, "{bad}", 10, -1, ""});
    // The first state is recorded by the translator and the second by the conversion that called
    // it, so a translator failure is reported on both levels.
    EXPECT_EQ(states(), "37000 22007");
}

}  // namespace
