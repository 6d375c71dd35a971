// Numbers from text, to text and between numeric types: ranges, fractions,
// the exponent form of floating text and the decimal point, each target
// followed by guard bytes.
#include "types/numeric_conversions.h"

#include <cmath>
#include <limits>

#include "base/type_codes.h"
#include "conversion_fixture.h"

namespace {

// NaN compares unequal to everything, itself included, so check() has to detect this marker with
// std::isnan; an EXPECT_EQ against it would fail whatever was read back.
constexpr double NONE = std::numeric_limits<double>::quiet_NaN();  // no value expected

// One row of the text tables: the input and the target C type, then the answer expected. The rows
// pair rc 0 with no state, 1 with 01004 for a lost fraction and -1 with an error state. Rows are
// filled by position, so the field order must not change.
struct text_case {
    const char* text;
    SQLLEN length;  // SQL_NTS or a byte count
    int16_t c_type;
    int16_t rc;
    const char* state;
    // A double holds every 32-bit integer exactly, so one field can serve the integer and the
    // floating targets without rounding the expected value.
    double value;
};

class CharToNumber : public ConversionTest {
protected:
    // Converts one row into a fresh guarded target and checks the return code, the posted state,
    // the guard bytes, the value read back and the extent of the write. The decimal point is a
    // parameter so that the comma test can run the same steps.
    void check(const text_case& c, uint8_t decimal_point = '.') {
        // The length goes into the trace because a text may hold a NUL: the row "12\0xyz" with
        // length 6 would otherwise show up as "12". SQL_NTS is a marker and not a count, hence the
        // strlen for it.
        SCOPED_TRACE(
            std::string("text '") +
            std::string(c.text, c.length == SQL_NTS ? std::strlen(c.text) : size_t(c.length)) +
            "' to C type " + std::to_string(c.c_type));
        // The diagnostic list outlives the row, so a state left by the row before would be
        // compared with this row's expectation.
        clearStates();
        // Eight bytes hold the widest form read back here, a double. Narrower forms leave a tail
        // that the last check examines.
        GuardedBuffer target(8);
        // -1 is no valid byte count, so a size that the conversion fails to set is not mistaken
        // for a real one.
        SQLLEN size = -1;
        // The call takes the length by address, and a pointer to SQL_NTS is how a NUL-terminated
        // text is announced here. Other tests below pass a null pointer for the same kind of text.
        const SQLLEN length = c.length;
        // The 1 after the direction asks for validation of the whole text; the test without
        // validation passes 0 in that place.
        int16_t rc = CLI_convertCharToNumber(c.c_type, target.data(), &size, c.text, &length,
                                             CLI_CONV_TO_C, 1, nullptr, decimal_point, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        if (!std::isnan(c.value)) {
            // The comparison is exact and made as double. A float target therefore needs an
            // expected value that was itself rounded to float, as static_cast<double>(0.1f) does
            // for "0.1".
            EXPECT_EQ(readCValue(c.c_type, target.data()), c.value);
        }
        if (rc >= 0) {
            // Only the form's bytes are written.
            EXPECT_TRUE(target.untouchedFrom(static_cast<size_t>(size)));
        }
    }
};

// The range is tested on the exact value before the fraction is cut. 127.9 is refused for a signed
// tiny although 127 would fit, and -0.5 is refused for an unsigned one although it would be cut to
// 0; -0 equals zero and passes.
TEST_F(CharToNumber, IntegerFormsTakeTheExactValueTruncatedWithinTheirRange) {
    // The long row of nines shows that the digits must be kept exactly: the nearest double is
    // 2147483647, which would lose the fraction and give the wrong integer. Likewise 1.55e1 is
    // 15.5 and gives 15 with 01004, while 1.5e2 is the whole number 150 and gives no warning. A
    // zero stays zero however large its exponent.
    const text_case cases[] = {
        {" 42 ", SQL_NTS, SQL_C_SHORT, 0, "", 42},
        {"\t7\t", SQL_NTS, SQL_C_SSHORT, 0, "", 7},
        {"+5", SQL_NTS, SQL_C_SHORT, 0, "", 5},
        {"12.7", SQL_NTS, SQL_C_LONG, 1, "01004", 12},
        {"-12.7", SQL_NTS, SQL_C_LONG, 1, "01004", -12},
        {"127.9", SQL_NTS, SQL_C_TINYINT, -1, "22003", NONE},
        {"-128", SQL_NTS, SQL_C_STINYINT, 0, "", -128},
        {"-128.5", SQL_NTS, SQL_C_TINYINT, -1, "22003", NONE},
        {"255", SQL_NTS, SQL_C_UTINYINT, 0, "", 255},
        {"256", SQL_NTS, SQL_C_UTINYINT, -1, "22003", NONE},
        {"-0.5", SQL_NTS, SQL_C_UTINYINT, -1, "22003", NONE},
        {"-0", SQL_NTS, SQL_C_UTINYINT, 0, "", 0},
        {"65535", SQL_NTS, SQL_C_USHORT, 0, "", 65535},
        {"-32768", SQL_NTS, SQL_C_SHORT, 0, "", -32768},
        {"32768", SQL_NTS, SQL_C_SHORT, -1, "22003", NONE},
        {"4294967295", SQL_NTS, SQL_C_ULONG, 0, "", 4294967295.0},
        {"4294967296", SQL_NTS, SQL_C_ULONG, -1, "22003", NONE},
        {"2147483647.5", SQL_NTS, SQL_C_LONG, -1, "22003", NONE},
        {"2147483646.999999999999999999999999", SQL_NTS, SQL_C_SLONG, 1, "01004", 2147483646},
        {"-2147483648", SQL_NTS, SQL_C_LONG, 0, "", -2147483648.0},
        {"12345678901234567890123", SQL_NTS, SQL_C_LONG, -1, "22003", NONE},
        // Exponent forms keep their value.
        {"1e3", SQL_NTS, SQL_C_LONG, 0, "", 1000},
        {"1.5e2", SQL_NTS, SQL_C_LONG, 0, "", 150},
        {"1.55e1", SQL_NTS, SQL_C_LONG, 1, "01004", 15},
        {"25E-1", SQL_NTS, SQL_C_SHORT, 1, "01004", 2},
        {"1e10", SQL_NTS, SQL_C_LONG, -1, "22003", NONE},
        {"0e999999999999", SQL_NTS, SQL_C_LONG, 0, "", 0},
        // A NUL within the given length ends the text.
        {"12\0xyz", 6, SQL_C_LONG, 0, "", 12},
        {"123", 2, SQL_C_LONG, 0, "", 12},
        // SQL_C_BIT: 0 or 1, anything else left over is out of range.
        {"1", SQL_NTS, SQL_C_BIT, 0, "", 1},
        {"0.4", SQL_NTS, SQL_C_BIT, 1, "01004", 0},
        {"1.5", SQL_NTS, SQL_C_BIT, -1, "22003", NONE},
        {"42x", SQL_NTS, SQL_C_BIT, -1, "22003", NONE},
    };
    // A failed EXPECT does not stop the test, so the remaining rows still run and the trace names
    // the row that failed.
    for (const text_case& c : cases) check(c);
}

// Rounding to the nearest value is not reported: "0.1" answers 0 without a state. Magnitudes
// beyond the form's limits are 22003 at both ends. 1e-40 and 1e-310 lie under the smallest normal
// float and double, and are refused rather than stored as subnormals, while a zero passes with any
// exponent.
TEST_F(CharToNumber, FloatingFormsTakeTheCorrectlyRoundedValueWithinTheirMagnitudes) {
    const text_case cases[] = {
        {"3.5", SQL_NTS, SQL_C_DOUBLE, 0, "", 3.5},
        {".5", SQL_NTS, SQL_C_DOUBLE, 0, "", 0.5},
        {"5.", SQL_NTS, SQL_C_DOUBLE, 0, "", 5},
        {"-2.5e-3", SQL_NTS, SQL_C_DOUBLE, 0, "", -0.0025},
        {"0.1", SQL_NTS, SQL_C_DOUBLE, 0, "", 0.1},
        {"0.1", SQL_NTS, SQL_C_FLOAT, 0, "", static_cast<double>(0.1f)},
        {"0", SQL_NTS, SQL_C_FLOAT, 0, "", 0},
        {"0e-999", SQL_NTS, SQL_C_DOUBLE, 0, "", 0},
        {"1e-40", SQL_NTS, SQL_C_FLOAT, -1, "22003", NONE},
        {"3.5e38", SQL_NTS, SQL_C_FLOAT, -1, "22003", NONE},
        {"1e-310", SQL_NTS, SQL_C_DOUBLE, -1, "22003", NONE},
        {"1e309", SQL_NTS, SQL_C_DOUBLE, -1, "22003", NONE},
        {"1.7976931348623157e308", SQL_NTS, SQL_C_DOUBLE, 0, "", 1.7976931348623157e308},
    };
    for (const text_case& c : cases) check(c);
}

// These texts get 22005, which separates "not a number" from the 22003 of a number that does not
// fit. The whole text must be consumed: "42x" and "1 2" begin with a number and still fail, and
// "1e" fails because no digit follows the exponent sign.
TEST_F(CharToNumber, TextThatIsNotAPlainNumberIsRefused) {
    // The C library's extra forms and white space other than blanks and
    // tabs are not numbers.
    const text_case cases[] = {
        {"", SQL_NTS, SQL_C_SHORT, -1, "22005", NONE},
        {"   ", SQL_NTS, SQL_C_SHORT, -1, "22005", NONE},
        {"42x", SQL_NTS, SQL_C_SHORT, -1, "22005", NONE},
        {"1e", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {"-", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {".", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"inf", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"-infinity", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"nan", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"0x1p3", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"0x10", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {"\n5", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {"5\r\n", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {"\v5", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
        {"1 2", SQL_NTS, SQL_C_LONG, -1, "22005", NONE},
        {"3,5", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
    };
    for (const text_case& c : cases) check(c);
}

// With a comma as decimal point both "3,5" and "3.5" read as 3.5. In "1.234,5" the period already
// counts as the decimal point, so the comma is one too many and the text is refused; a period is
// not taken as a thousands separator.
TEST_F(CharToNumber, ACommaDecimalPointReadsTheTextsFirstPeriodToo) {
    const text_case cases[] = {
        {"3.5", SQL_NTS, SQL_C_DOUBLE, 0, "", 3.5},
        {"3,5", SQL_NTS, SQL_C_DOUBLE, 0, "", 3.5},
        {"-12,7", SQL_NTS, SQL_C_LONG, 1, "01004", -12},
        {"1.234,5", SQL_NTS, SQL_C_DOUBLE, -1, "22005", NONE},
    };
    for (const text_case& c : cases) check(c, ',');
}

// With CLI_CONV_TO_SQL the first argument is an SQL type, and the conversion chooses the layout
// itself. The size it reports tells how many bytes of the target are in use.
TEST_F(CharToNumber, ParametersAreHeldInTheDefaultFormOfTheirSqlType) {
    uint8_t target[8] = {};
    SQLLEN size = 0;
    EXPECT_EQ(CLI_convertCharToNumber(SQL_INTEGER, target, &size, "-42", nullptr, CLI_CONV_TO_SQL,
                                      1, nullptr, '.', &list_),
              0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(readCValue(SQL_C_LONG, target), -42);
    EXPECT_EQ(CLI_convertCharToNumber(SQL_REAL, target, &size, "1.5", nullptr, CLI_CONV_TO_SQL, 1,
                                      nullptr, '.', &list_),
              0);
    EXPECT_EQ(size, 8);  // REAL travels as a double
    EXPECT_EQ(readCValue(SQL_C_DOUBLE, target), 1.5);
    EXPECT_EQ(states(), "");
    // BIT and TINYINT have no server form.
    EXPECT_EQ(CLI_convertCharToNumber(SQL_BIT, target, &size, "1", nullptr, CLI_CONV_TO_SQL, 1,
                                      nullptr, '.', &list_),
              -1);
    // Nothing is cleared within this test, so this state can come from the BIT call alone; the
    // list was found empty just before it.
    EXPECT_EQ(states(), "07006");
}

// With validation off, "12abc" gives 12 and the rest is ignored. A text without a leading number
// still fails, as there is nothing to store. The size pointer may be null here.
TEST_F(CharToNumber, WithoutValidationTheTextIsReadAsFarAsItIsANumber) {
    uint8_t target[4] = {};
    EXPECT_EQ(CLI_convertCharToNumber(SQL_C_LONG, target, nullptr, "12abc", nullptr, CLI_CONV_TO_C,
                                      0, nullptr, '.', &list_),
              0);
    EXPECT_EQ(readCValue(SQL_C_LONG, target), 12);
    EXPECT_EQ(CLI_convertCharToNumber(SQL_C_LONG, target, nullptr, "abc", nullptr, CLI_CONV_TO_C, 0,
                                      nullptr, '.', &list_),
              -1);
    // This covers both calls, since the list is not cleared between them: reading "12abc" must not
    // have posted a warning about the ignored letters.
    EXPECT_EQ(states(), "22005");
}

// ---- Number to text -----------------------------------------------------------

struct to_text_case {
    const char* name;
    int16_t type;  // SQL type for CLI_CONV_TO_C, C type for CLI_CONV_TO_SQL
    int16_t direction;
    double value;
    int16_t value_c_type;  // how the source is laid out
    // Counts the place for the NUL when one is asked for: "-12345" has 6 characters and needs 7
    // bytes with a NUL, 6 without.
    SQLLEN target_length;
    uint8_t nul;
    int16_t rc;
    const char* state;
    const char* text;  // bytes written (without the NUL)
};

// Runs numbers to text in both directions, with the source bytes laid out from a double by the
// row's own C type.
class NumericToChar : public ConversionTest {
protected:
    void check(const to_text_case& c) {
        SCOPED_TRACE(c.name);
        clearStates();
        // Eight bytes take the widest source, a double. storeCValue fills as much of them as the C
        // type needs.
        uint8_t source[8] = {};
        storeCValue(c.value_c_type, c.value, source);
        // The target is exactly as long as the row allows, so the guard bytes start right behind
        // it and a text one byte too long is caught.
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        SQLLEN length = -99;
        int16_t rc = CLI_numericToChar(c.type, target.chars(), target.size(), &length, source,
                                       c.direction, c.nul, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        if (rc >= 0) {
            // A terminator is expected for fetched data with nul set, but not for parameters: the
            // float rows of the parameter test pass nul as 1 and still expect bare text.
            expectWrittenText(target, c.text, c.direction == CLI_CONV_TO_C && c.nul);
            // The reported length leaves out the NUL, so "-12345" answers 6 whether or not a
            // terminator was written.
            EXPECT_EQ(length, static_cast<SQLLEN>(std::strlen(c.text)));
        }
    }
};

// A number that does not fit is refused with 22003 and not shortened, because a text with digits
// missing would read as a different number.
TEST_F(NumericToChar, FetchedNumbersFitWholeOrAreOutOfRange) {
    const int16_t C = CLI_CONV_TO_C;
    // A double prints with 14 decimals and three exponent digits: 1 + 1 + 14 + 5 = 21 characters,
    // so 22 bytes with the NUL and 23 with a minus sign. That is why the REAL row fails with 15
    // bytes.
    const to_text_case cases[] = {
        {"integer with NUL", SQL_INTEGER, C, -12345, SQL_C_LONG, 7, 1, 0, "", "-12345"},
        {"integer one short of its NUL", SQL_INTEGER, C, -12345, SQL_C_LONG, 6, 1, -1, "22003", ""},
        {"integer exactly without NUL", SQL_INTEGER, C, -12345, SQL_C_LONG, 6, 0, 0, "", "-12345"},
        // A negative number one byte too long is never cut to another number.
        {"negative one byte short", SQL_INTEGER, C, -12345, SQL_C_LONG, 5, 0, -1, "22003", ""},
        {"zero needs its digit", SQL_INTEGER, C, 0, SQL_C_LONG, 1, 1, -1, "22003", ""},
        {"zero", SQL_INTEGER, C, 0, SQL_C_LONG, 2, 1, 0, "", "0"},
        {"smallint", SQL_SMALLINT, C, -32768, SQL_C_SHORT, 7, 1, 0, "", "-32768"},
        {"double", SQL_DOUBLE, C, 100.0, SQL_C_DOUBLE, 22, 1, 0, "", "1.00000000000000e+002"},
        {"negative double", SQL_FLOAT, C, -1e-300, SQL_C_DOUBLE, 23, 1, 0, "",
         "-1.00000000000000e-300"},
        // REAL travels as a double and prints as one: its display size is
        // no measure of the text.
        {"real as double", SQL_REAL, C, 2.5, SQL_C_DOUBLE, 22, 1, 0, "", "2.50000000000000e+000"},
        {"real in a display-size buffer", SQL_REAL, C, 2.5, SQL_C_DOUBLE, 15, 1, -1, "22003", ""},
        {"BIT has no server form", SQL_BIT, C, 1, SQL_C_BIT, 4, 1, -1, "07006", ""},
    };
    for (const to_text_case& c : cases) check(c);
}

// The C type picks the format: a float prints six decimals and two exponent digits, a double 14
// decimals and three. NaN and infinity have no number text and answer 22003 even though the buffer
// is large enough.
TEST_F(NumericToChar, ParameterNumbersBecomeTextWithTheirExponentDigits) {
    const int16_t S = CLI_CONV_TO_SQL;
    const to_text_case cases[] = {
        {"float", SQL_C_FLOAT, S, 150000.0, SQL_C_FLOAT, 20, 1, 0, "", "1.500000e+05"},
        {"negative float", SQL_C_FLOAT, S, -1.5e-5, SQL_C_FLOAT, 20, 1, 0, "", "-1.500000e-05"},
        {"double", SQL_C_DOUBLE, S, 100.0, SQL_C_DOUBLE, 30, 1, 0, "", "1.00000000000000e+002"},
        {"BIT byte above 9", SQL_C_BIT, S, 200, SQL_C_BIT, 3, 0, 0, "", "200"},
        {"unsigned tiny", SQL_C_UTINYINT, S, 255, SQL_C_UTINYINT, 3, 0, 0, "", "255"},
        {"signed tiny", SQL_C_STINYINT, S, -128, SQL_C_STINYINT, 4, 0, 0, "", "-128"},
        {"unsigned short", SQL_C_USHORT, S, 65535, SQL_C_USHORT, 5, 0, 0, "", "65535"},
        {"unsigned long", SQL_C_ULONG, S, 4294967295.0, SQL_C_ULONG, 10, 0, 0, "", "4294967295"},
        {"long too long", SQL_C_LONG, S, -12345, SQL_C_LONG, 5, 0, -1, "22003", ""},
        {"NaN", SQL_C_DOUBLE, S, std::nan(""), SQL_C_DOUBLE, 30, 0, -1, "22003", ""},
        {"infinity", SQL_C_DOUBLE, S, HUGE_VAL, SQL_C_DOUBLE, 30, 0, -1, "22003", ""},
    };
    for (const to_text_case& c : cases) check(c);
}

// ---- Number to number -----------------------------------------------------------

struct number_case {
    const char* name;
    // With CLI_CONV_TO_C the target is a C type and the source an SQL type; with CLI_CONV_TO_SQL
    // it is the other way round.
    int16_t target_type;
    int16_t source_type;
    int16_t direction;
    double value;
    // Layouts are given apart from the type codes because an SQL type does not name its own
    // layout: a REAL target, for example, is read back as SQL_C_DOUBLE.
    int16_t source_c_type;  // layout of the source
    int16_t target_c_type;  // layout of the target
    int16_t rc;
    const char* state;
    // Read when the conversion succeeds, with or without a warning; failing rows put NONE here and
    // it is not compared.
    double expected;
};

// Adds nothing to the fixture, but TEST_F takes the suite name from a class, so the tests need one
// of their own.
class NumericToNumeric : public ConversionTest {};

// A value outside the target's range fails with 22003, a lost fraction succeeds with 01004, and a
// type without a server form fails with 07006 whatever the value.
TEST_F(NumericToNumeric, RangesFractionsAndTheDigitsOfAFloat) {
    const int16_t C = CLI_CONV_TO_C;
    const int16_t S = CLI_CONV_TO_SQL;
    // The float limit for integers counts decimal digits, not representability: 12345678 is below
    // 2^24 and a float could hold it exactly, yet its 8 digits are refused while the 7 of 1234567
    // pass. A negative value is not wrapped into an unsigned target, so -1 does not become 65535.
    // NaN is refused even from double to double.
    const number_case cases[] = {
        {"12345678 has 8 digits", SQL_C_FLOAT, SQL_INTEGER, C, 12345678, SQL_C_LONG, SQL_C_FLOAT,
         -1, "22003", NONE},
        {"-12345678 too", SQL_C_FLOAT, SQL_INTEGER, C, -12345678, SQL_C_LONG, SQL_C_FLOAT, -1,
         "22003", NONE},
        {"7 digits fit", SQL_C_FLOAT, SQL_INTEGER, C, 1234567, SQL_C_LONG, SQL_C_FLOAT, 0, "",
         1234567},
        {"fraction cut", SQL_C_SHORT, SQL_DOUBLE, C, 2.5, SQL_C_DOUBLE, SQL_C_SHORT, 1, "01004", 2},
        {"negative fraction", SQL_C_SSHORT, SQL_DOUBLE, C, -2.5, SQL_C_DOUBLE, SQL_C_SHORT, 1,
         "01004", -2},
        {"beyond long", SQL_C_LONG, SQL_DOUBLE, C, 1e10, SQL_C_DOUBLE, SQL_C_LONG, -1, "22003",
         NONE},
        {"largest unsigned", SQL_C_ULONG, SQL_DOUBLE, C, 4294967295.0, SQL_C_DOUBLE, SQL_C_ULONG, 0,
         "", 4294967295.0},
        {"negative to unsigned", SQL_C_USHORT, SQL_SMALLINT, C, -1, SQL_C_SHORT, SQL_C_USHORT, -1,
         "22003", NONE},
        {"beyond short", SQL_C_SHORT, SQL_INTEGER, C, 70000, SQL_C_LONG, SQL_C_SHORT, -1, "22003",
         NONE},
        {"unsigned tiny", SQL_C_UTINYINT, SQL_INTEGER, C, 255, SQL_C_LONG, SQL_C_UTINYINT, 0, "",
         255},
        {"beyond float", SQL_C_FLOAT, SQL_DOUBLE, C, 1e39, SQL_C_DOUBLE, SQL_C_FLOAT, -1, "22003",
         NONE},
        {"below float", SQL_C_FLOAT, SQL_DOUBLE, C, 1e-39, SQL_C_DOUBLE, SQL_C_FLOAT, -1, "22003",
         NONE},
        {"zero", SQL_C_FLOAT, SQL_DOUBLE, C, 0, SQL_C_DOUBLE, SQL_C_FLOAT, 0, "", 0},
        {"NaN", SQL_C_DOUBLE, SQL_DOUBLE, C, std::nan(""), SQL_C_DOUBLE, SQL_C_DOUBLE, -1, "22003",
         NONE},
        {"BIT column", SQL_C_LONG, SQL_BIT, C, 1, SQL_C_BIT, SQL_C_LONG, -1, "07006", NONE},
        {"unsigned short to smallint", SQL_SMALLINT, SQL_C_USHORT, S, 65535, SQL_C_USHORT,
         SQL_C_SHORT, -1, "22003", NONE},
        {"unsigned long to integer", SQL_INTEGER, SQL_C_ULONG, S, 4294967295.0, SQL_C_ULONG,
         SQL_C_LONG, -1, "22003", NONE},
        {"float to real as double", SQL_REAL, SQL_C_FLOAT, S, 1.5, SQL_C_FLOAT, SQL_C_DOUBLE, 0, "",
         1.5},
        {"double to integer", SQL_INTEGER, SQL_C_DOUBLE, S, 2.7, SQL_C_DOUBLE, SQL_C_LONG, 1,
         "01004", 2},
        {"tiny to smallint", SQL_SMALLINT, SQL_C_UTINYINT, S, 200, SQL_C_UTINYINT, SQL_C_SHORT, 0,
         "", 200},
        {"no TINYINT server form", SQL_TINYINT, SQL_C_TINYINT, S, 1, SQL_C_TINYINT, SQL_C_TINYINT,
         -1, "07006", NONE},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        uint8_t source[8] = {};
        storeCValue(c.source_c_type, c.value, source);
        GuardedBuffer target(8);
        SQLLEN size = -1;
        int16_t rc = CLI_numericToNumeric(c.target_type, c.source_type, target.data(), &size,
                                          source, c.direction, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        if (rc >= 0) {
            EXPECT_EQ(readCValue(c.target_c_type, target.data()), c.expected);
            // The reported size marks the end of the written bytes, and the rest of the 8-byte
            // target must be as it was before the call.
            EXPECT_TRUE(target.untouchedFrom(static_cast<size_t>(size)));
        }
    }
}

}  // namespace
