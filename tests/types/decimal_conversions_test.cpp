// Packed decimals from text and numbers and to text, numbers and bytes:
// exact to 31 digits both ways, with guard bytes after every target.
#include <cmath>

#include "base/handle_blocks.h"
#include "base/stmt_kinds.h"
#include "base/type_codes.h"
#include "conversion_fixture.h"
#include "types/numeric_conversions.h"

namespace {

// Turns two hex digits into one byte, so 12345C becomes 12, 34 and 5C. An odd digit at the end
// fails the expectation and is then ignored.
std::vector<uint8_t> bytesOf(const std::string& hex) {
    // ASSERT_EQ would not compile here, since it returns without a value and this function has a
    // result.
    EXPECT_EQ(hex.size() % 2, 0u) << hex;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Precision and scale travel together in one 16-bit word. The tests build expected words with the
// library's own packer, so they do not depend on how the two bytes are arranged.
int16_t word(int precision, int scale) {
    return CLI_packDecimalLength(static_cast<uint8_t>(precision), static_cast<uint8_t>(scale));
}

// Adds a way back from packed bytes to text, so a test can compare decimals by value without
// spelling out their bytes.
class Decimals : public ConversionTest {
protected:
    // The text of a packed value, read back through the text converter.
    std::string textOf(const uint8_t* packed, uint32_t length_word) {
        // The converter reports the full length even when it cuts the text, so the buffer must
        // hold the longest result or n would reach past it. Thirty-one digits with a sign, a point
        // and a NUL fit easily.
        char out[64];
        SQLLEN n = 0;
        EXPECT_GE(CLI_decimalToChar(out, sizeof out, &n, packed, static_cast<int16_t>(length_word),
                                    1, &list_),
                  0);
        return std::string(out, static_cast<size_t>(n));
    }
};

// The precision and scale here are those expected from the text itself, not those of the
// parameter.
struct to_decimal_case {
    const char* text;
    uint8_t decimal_point;
    int16_t rc;
    const char* state;
    const char* packed_hex;
    int precision;
    int scale;
};

TEST_F(Decimals, TextBecomesAPackedValueOfItsOwnPrecisionAndScale) {
    // Each digit takes half a byte and the last half holds the sign, C for plus and D for minus.
    // An even number of digits gets a leading zero to fill the first byte: -0.50 keeps the digits
    // 50, with precision 2 and scale 2, and becomes 050D. A comma as decimal point still lets a
    // period through, but not the other way round. The limit is 31 digits, so a 32nd gives 22003
    // and not a cut.
    const to_decimal_case cases[] = {
        {"123.45", '.', 0, "", "12345C", 5, 2},
        {" -0.50 ", '.', 0, "", "050D", 2, 2},
        {"+7", '.', 0, "", "7C", 1, 0},
        {"1,5", ',', 0, "", "015C", 2, 1},
        {"1.5", ',', 0, "", "015C", 2, 1},
        {"1234567890123456789012345678901", '.', 0, "", "1234567890123456789012345678901C", 31, 0},
        {"-.1234567890123456789012345678901", '.', 0, "", "1234567890123456789012345678901D", 31,
         31},
        {"12345678901234567890123456789012", '.', -1, "22003", "", 0, 0},
        {"1e3", '.', -1, "22005", "", 0, 0},
        {"12a", '.', -1, "22005", "", 0, 0},
        {"", '.', -1, "22005", "", 0, 0},
        {"1,5", '.', -1, "22005", "", 0, 0},
    };
    for (const to_decimal_case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStates();
        GuardedBuffer target(CLI_DECIMAL_PACKED_MAX);
        uint32_t length_word = 0xFFFF;
        // The parameter is declared with 10 digits and scale 2, but the length word must describe
        // the value: 123.45 comes back as precision 5 and scale 2.
        int16_t rc = CLI_charToDecimal(nullptr, target.data(), word(10, 2), &length_word, c.text,
                                       nullptr, c.decimal_point, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        if (rc == 0) {
            const size_t n = std::strlen(c.packed_hex) / 2;
            EXPECT_EQ(hexOf(target.data(), n), c.packed_hex);
            // Just the bytes of the value may be written, even though the target has room for the
            // largest packed decimal.
            EXPECT_TRUE(target.untouchedFrom(n));
            EXPECT_EQ(length_word, static_cast<uint32_t>(word(c.precision, c.scale)));
        }
    }
}

TEST_F(Decimals, OnlyACallChecksTheIntegerDigitsOfItsParameter) {
    // A zeroed statement is enough, as the test sets nothing but its kind.
    cli_stmt stmt{};
    stmt.stmt_kind = CLI_STMT_CALL;
    uint8_t packed[CLI_DECIMAL_PACKED_MAX];
    EXPECT_EQ(
        CLI_charToDecimal(&stmt, packed, word(5, 2), nullptr, "12345.6", nullptr, '.', &list_), -1);
    EXPECT_EQ(states(), "22003");
    EXPECT_EQ(
        CLI_charToDecimal(&stmt, packed, word(5, 2), nullptr, "123.456", nullptr, '.', &list_), 0);
    // The same text that the call refused now passes, so the check depends on the statement kind.
    // The length word pointer is null throughout, which the converter accepts.
    stmt.stmt_kind = CLI_STMT_INSERT;
    clearStates();
    EXPECT_EQ(
        CLI_charToDecimal(&stmt, packed, word(5, 2), nullptr, "12345.6", nullptr, '.', &list_), 0);
    EXPECT_EQ(states(), "");
}

// The value is held as a double for every C type and is turned into that type by storeCValue. The
// 32-bit integers in the table are exact in a double.
struct from_number_case {
    const char* name;
    int16_t c_type;
    double value;
    int16_t rc;
    const char* state;
    const char* text;  // the decimal read back as text
    int precision;
    int scale;
};

TEST_F(Decimals, NumbersKeepTheirValueOnTheWayToADecimal) {
    // A floating value is taken with the fewest digits that identify it, so 0.1 gives .1 as a
    // float and as a double, while 0.1 + 0.2 needs 17 digits. The large double ends in 80 for the
    // same reason. Beyond 31 fraction digits the rest is cut with 01004: 1.2345e-30 keeps 12 in
    // places 30 and 31, and 1e-40 becomes zero. An integer part that is too long is refused.
    const from_number_case cases[] = {
        {"double", SQL_C_DOUBLE, 123456.789, 0, "", "123456.789", 9, 3},
        {"shortest double", SQL_C_DOUBLE, 0.1, 0, "", ".1", 1, 1},
        {"sum with its last digit", SQL_C_DOUBLE, 0.1 + 0.2, 0, "", ".30000000000000004", 17, 17},
        {"shortest float", SQL_C_FLOAT, 0.1, 0, "", ".1", 1, 1},
        {"float of 7 digits", SQL_C_FLOAT, 1234.567, 0, "", "1234.567", 7, 3},
        {"negative", SQL_C_DOUBLE, -2.5, 0, "", "-2.5", 2, 1},
        {"no exponent form", SQL_C_DOUBLE, 1e20, 0, "", "100000000000000000000", 21, 0},
        {"large double", SQL_C_DOUBLE, 123456789012345678.0, 0, "", "123456789012345680", 18, 0},
        {"too small for 31 digits", SQL_C_DOUBLE, 1e-40, 1, "01004",
         ".0000000000000000000000000000000", 31, 31},
        {"fraction cut at 31 digits", SQL_C_DOUBLE, 1.2345e-30, 1, "01004",
         ".0000000000000000000000000000012", 31, 31},
        {"too many digits", SQL_C_DOUBLE, 1e32, -1, "22003", "", 0, 0},
        {"infinity", SQL_C_DOUBLE, HUGE_VAL, -1, "22003", "", 0, 0},
        {"NaN", SQL_C_DOUBLE, std::nan(""), -1, "22005", "", 0, 0},
        {"smallest long", SQL_C_LONG, -2147483648.0, 0, "", "-2147483648", 10, 0},
        {"largest unsigned long", SQL_C_ULONG, 4294967295.0, 0, "", "4294967295", 10, 0},
        {"bit", SQL_C_BIT, 1, 0, "", "1", 1, 0},
        {"signed tiny", SQL_C_STINYINT, -7, 0, "", "-7", 1, 0},
    };
    for (const from_number_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        // Eight bytes hold the widest type in the table, a double.
        uint8_t source[8] = {};
        storeCValue(c.c_type, c.value, source);
        GuardedBuffer target(CLI_DECIMAL_PACKED_MAX);
        uint32_t length_word = 0;
        int16_t rc = CLI_numericToDecimal(nullptr, c.c_type, target.data(), word(31, 0),
                                          &length_word, source, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        // A cut value returns 1 and is still a complete decimal, so it is read back as well.
        if (rc >= 0) {
            EXPECT_EQ(length_word, static_cast<uint32_t>(word(c.precision, c.scale)));
            clearStates();
            EXPECT_EQ(textOf(target.data(), length_word), c.text);
        }
    }
}

struct to_text_case {
    const char* name;
    const char* packed_hex;
    int precision;
    int scale;
    SQLLEN target_length;
    uint8_t nul;
    int16_t rc;
    const char* state;
    const char* text;  // bytes written, without the NUL
    SQLLEN length;     // the full length
};

TEST_F(Decimals, DecimalTextHasNoLeadingZerosAndFitsItsIntegerPart) {
    // The sign and the integer part must fit, with the NUL if one is asked for, while fraction
    // digits may be cut. For 12.50, four bytes with a NUL give 12. with its point, two bytes
    // without a NUL give 12, and two with a NUL are refused. A zero stands before the point when
    // the precision is larger than the scale, so 050C with 2 and 2 reads .50 but 050D with 3 and 2
    // reads -0.50.
    const to_text_case cases[] = {
        {"fraction", "01250C", 5, 2, 6, 1, 0, "", "12.50", 5},
        {"zero before a fraction", "00050C", 5, 2, 8, 1, 0, "", "0.50", 4},
        {"scale equal to precision", "050C", 2, 2, 8, 1, 0, "", ".50", 3},
        {"negative fraction", "050D", 3, 2, 8, 1, 0, "", "-0.50", 5},
        {"small fraction", "005C", 3, 2, 8, 1, 0, "", "0.05", 4},
        {"negative exactly with NUL", "5D", 1, 0, 3, 1, 0, "", "-5", 2},
        {"negative exactly without NUL", "5D", 1, 0, 2, 0, 0, "", "-5", 2},
        {"negative one short", "5D", 1, 0, 2, 1, -1, "22003", "", 0},
        {"zero of scale 0", "000C", 3, 0, 2, 1, 0, "", "0", 1},
        {"zero with scale", "00000C", 5, 2, 8, 1, 0, "", "0.00", 4},
        {"fraction cut", "01250C", 5, 2, 4, 1, 1, "01004", "12.", 5},
        {"fraction cut without NUL", "01250C", 5, 2, 2, 0, 1, "01004", "12", 5},
        {"integer part too long", "01250C", 5, 2, 2, 1, -1, "22003", "", 0},
        {"31 digits", "1234567890123456789012345678901D", 31, 12, 40, 1, 0, "",
         "-1234567890123456789.012345678901", 33},
        {"31 digits, all fraction", "9999999999999999999999999999999C", 31, 31, 40, 1, 0, "",
         ".9999999999999999999999999999999", 32},
        {"bad digit", "1A5C", 3, 0, 8, 1, -1, "22003", "", 0},
        {"bad precision", "5C", 0, 0, 8, 1, -1, "22003", "", 0},
    };
    for (const to_text_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        const std::vector<uint8_t> packed = bytesOf(c.packed_hex);
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        SQLLEN length = -99;
        int16_t rc = CLI_decimalToChar(target.chars(), target.size(), &length, packed.data(),
                                       word(c.precision, c.scale), c.nul, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        // For refused rows just the return code, the state and the guards count, and the length
        // column has no meaning.
        if (rc >= 0) {
            expectWrittenText(target, c.text, c.nul != 0);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST_F(Decimals, ThirtyOneDigitsTravelExactlyBothWays) {
    // Each text has 31 digits and is already in the form the converter writes, without a zero
    // before a value that is all fraction. That is why the result can be compared with the input
    // itself.
    const char* texts[] = {
        "1234567890123456789012345678901",   "-9999999999999999999999999999999",
        "-1234567890123456789.012345678901", "1.000000000000000000000000000001",
        "-.0000000000000000000000000000001",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        uint8_t packed[CLI_DECIMAL_PACKED_MAX];
        uint32_t length_word = 0;
        ASSERT_EQ(CLI_charToDecimal(nullptr, packed, word(31, 0), &length_word, text, nullptr, '.',
                                    &list_),
                  0);
        // Leading zeros after the point count as digits here: the last text has a single nonzero
        // digit, yet its precision is 31.
        EXPECT_EQ(CLI_decimalPrecision(static_cast<int32_t>(length_word)), 31);
        EXPECT_EQ(textOf(packed, length_word), text);
    }
    EXPECT_EQ(states(), "");
}

struct to_number_case {
    const char* name;
    const char* packed_hex;
    int precision;
    int scale;
    int16_t c_type;
    int16_t rc;
    const char* state;
    double value;
};

TEST_F(Decimals, DecimalsIntoNumbersKeepTheFormsPrecision) {
    // The digits decide as well as the value. The first row is 200.5, above the 127 of a signed
    // tiny integer. Sixteen integer digits are refused for a double, and eight digits in a float
    // warn with 01004 although the nearest float is delivered. A value of -0.5 becomes 0 in a
    // short, with the same warning.
    const to_number_case cases[] = {
        {"three integer digits, out of range", "02005C", 4, 1, SQL_C_TINYINT, -1, "22003", 0},
        {"fraction cut", "0123456C", 6, 1, SQL_C_SHORT, 1, "01004", 12345},
        {"six digits into a short", "0123456C", 6, 0, SQL_C_SHORT, -1, "22003", 0},
        {"exact double", "015C", 2, 1, SQL_C_DOUBLE, 0, "", 1.5},
        {"16 integer digits into a double", "01234567890123456C", 16, 0, SQL_C_DOUBLE, -1, "22003",
         0},
        {"8 digits into a float", "012345678C", 8, 4, SQL_C_FLOAT, 1, "01004",
         static_cast<double>(1234.5678f)},
        {"negative into unsigned", "5D", 1, 0, SQL_C_ULONG, -1, "22003", 0},
        {"largest unsigned long", "04294967295C", 10, 0, SQL_C_ULONG, 0, "", 4294967295.0},
        {"negative fraction alone", "5D", 1, 1, SQL_C_SHORT, 1, "01004", 0},
        {"31 digits", "1234567890123456789012345678901C", 31, 0, SQL_C_DOUBLE, -1, "22003", 0},
    };
    for (const to_number_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        const std::vector<uint8_t> packed = bytesOf(c.packed_hex);
        // Checks the table itself: four digits and a sign are five half bytes, so the row needs
        // three bytes. A row that is too short would let the converter read past the vector.
        ASSERT_EQ(packed.size(), CLI_packedDecimalSize(static_cast<uint32_t>(c.precision)));
        GuardedBuffer target(8);
        SQLLEN size = -1;
        int16_t rc = CLI_decimalToNumeric(c.c_type, target.data(), &size, packed.data(),
                                          word(c.precision, c.scale), nullptr, 1, '.', &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        if (rc >= 0) {
            // Exact equality is meant. The float row states its value as a float constant widened
            // to double, so both sides have had the same rounding.
            EXPECT_EQ(readCValue(c.c_type, target.data()), c.value);
            // The converter reports the size of the C type it wrote, and the bytes of the 8-byte
            // target after it must keep their fill.
            EXPECT_TRUE(target.untouchedFrom(static_cast<size_t>(size)));
        }
    }
}

TEST_F(Decimals, PackedBytesAreCopiedAsTheyAre) {
    // The last half byte is 5, where the other tests have C or D as the sign, so a copy that
    // decoded the value could not be relied on to pass. Fifteen digits and a sign make eight
    // bytes.
    const std::vector<uint8_t> packed = bytesOf("0123456789012345");  // DECIMAL(15,2)
    GuardedBuffer whole(8);
    SQLLEN length = 0;
    EXPECT_EQ(CLI_copyDecimalAsBinary(whole.data(), whole.size(), &length, packed.data(),
                                      word(15, 2), &list_),
              0);
    EXPECT_EQ(hexOf(whole.data(), 8), "0123456789012345");
    EXPECT_EQ(length, 8);
    GuardedBuffer cut(4);
    // Unlike the text form, bytes may be cut at any place. The call returns 1 and still reports
    // all eight bytes as the length.
    EXPECT_EQ(CLI_copyDecimalAsBinary(cut.data(), cut.size(), &length, packed.data(), word(15, 2),
                                      &list_),
              1);
    EXPECT_EQ(hexOf(cut.data(), 4), "01234567");
    EXPECT_EQ(length, 8);
    EXPECT_TRUE(whole.guardIntact());
    EXPECT_TRUE(cut.guardIntact());
    EXPECT_EQ(states(), "01004");
}

}  // namespace
