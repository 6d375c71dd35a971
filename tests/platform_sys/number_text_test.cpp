/*
 * Checks conversions between text and packed decimals, 32-bit integers and doubles. Decimal values
 * are taken through both directions, from text to packed bytes and back, with precision and scale
 * derived from the text itself. Bad text and values out of range have separate return codes, and
 * the tests also check buffer limits and what a failure leaves in the output.
 */
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct decimal {
    int rc;
    // Sixteen bytes hold 32 half-bytes: the 31 digits of the longest value and its sign.
    uint8_t packed[16];
    uint16_t precision;
    uint16_t scale;
};

// Passes the size separately, so the text needs no NUL. The 0xEE fill lets the caller see whether
// bytes after the packed value were touched.
decimal to_decimal(const std::string& text) {
    decimal d{};
    std::memset(d.packed, 0xEE, sizeof(d.packed));
    d.rc = osTextToDecimal(text.data(), static_cast<uint32_t>(text.size()), d.packed,
                           sizeof(d.packed), &d.precision, &d.scale);
    return d;
}

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof(two), "%02X", bytes[i]);
        out += two;
    }
    return out;
}

std::string to_text(const uint8_t* packed, uint16_t precision, uint16_t scale) {
    // Forty bytes are enough for the longest result: a sign, a leading zero, the point, 31 digits
    // and the NUL make 35.
    char out[40];
    EXPECT_EQ(osDecimalToText(packed, precision, scale, out, sizeof(out)), 0);
    return out;
}

}  // namespace

TEST(DecimalText, PacksWithTheTextsOwnPrecisionAndScale) {
    struct row {
        const char* text;
        uint16_t precision;
        uint16_t scale;
        const char* packed_hex;
        const char* back;  // osDecimalToText of the result
    };
    // Zeros in front of the integer part do not count, so "007.25" has precision 3, but fraction
    // zeros do: "0.05" has precision 2 and scale 2. An even precision needs a leading zero digit
    // to fill whole bytes, so "12" packs as 012C. A negative zero takes the positive sign C.
    const row rows[] = {
        {"123.45", 5, 2, "12345C", "123.45"},
        {"-123.45", 5, 2, "12345D", "-123.45"},
        {"  +7 ", 1, 0, "7C", "7"},
        {"12", 2, 0, "012C", "12"},
        {"0.05", 2, 2, "005C", "0.05"},
        {"-0.50", 2, 2, "050D", "-0.50"},
        {".5", 1, 1, "5C", "0.5"},
        {"5.", 1, 0, "5C", "5"},
        {"007.25", 3, 2, "725C", "7.25"},
        {"0", 1, 0, "0C", "0"},
        {"-0.00", 2, 2, "000C", "0.00"},
        // 31 digits, exactly.
        {"1234567890123456789012345678901", 31, 0, "1234567890123456789012345678901C",
         "1234567890123456789012345678901"},
        {"-9999999999999999999999999999999", 31, 0, "9999999999999999999999999999999D",
         "-9999999999999999999999999999999"},
        {"123456789012345678901.2345678901", 31, 10, "1234567890123456789012345678901C",
         "123456789012345678901.2345678901"},
        {"-0.1234567890123456789012345678901", 31, 31, "1234567890123456789012345678901D",
         "-0.1234567890123456789012345678901"},
        // Fraction zeros are dropped only to fit 31 digits.
        {"1.000000000000000000000000000000000", 31, 30, "1000000000000000000000000000000C",
         "1.000000000000000000000000000000"},
    };
    for (const row& r : rows) {
        decimal d = to_decimal(r.text);
        ASSERT_EQ(d.rc, 0) << r.text;
        EXPECT_EQ(d.precision, r.precision) << r.text;
        EXPECT_EQ(d.scale, r.scale) << r.text;
        // Digits and sign share the bytes two to each, which gives precision / 2 + 1: 5 digits
        // need 3 bytes, 2 digits need 2.
        EXPECT_EQ(hex(d.packed, d.precision / 2 + 1), r.packed_hex) << r.text;
        size_t bytes = d.precision / 2u + 1u;
        // A value of 31 digits uses all 16 bytes and leaves no filler byte to check.
        if (bytes < sizeof(d.packed)) {
            EXPECT_EQ(d.packed[bytes], 0xEE) << "wrote past the value of " << r.text;
        }
        EXPECT_EQ(to_text(d.packed, d.precision, d.scale), r.back) << r.text;
    }
}

TEST(DecimalText, BadTextAndOverflow) {
    for (const char* bad :
         {"", "   ", "-", "+.", ".", "1.2.3", "12a", "1e5", "--1", "1 2", "0x10", "1,5"}) {
        EXPECT_EQ(to_decimal(bad).rc, OS_CONV_BAD_TEXT) << "'" << bad << "'";
    }
    // The first two have 32 digits that matter. The third has 31 in front of the point and a 5
    // behind it, which cannot be dropped as a zero could.
    for (const char* big :
         {"12345678901234567890123456789012", "-0.12345678901234567890123456789012",
          "1234567890123456789012345678901.5"}) {
        decimal d = to_decimal(big);
        EXPECT_EQ(d.rc, OS_CONV_OVERFLOW) << big;
        // The code must also keep this value when it is narrowed to 16 signed bits.
        EXPECT_EQ(static_cast<int16_t>(d.rc), -29881);
    }
    // The packed buffer bounds the result.
    uint8_t packed[3];
    uint16_t precision = 0;
    uint16_t scale = 0;
    EXPECT_EQ(osTextToDecimal("12345", 5, packed, sizeof(packed), &precision, &scale), 0);
    EXPECT_EQ(osTextToDecimal("123456", 6, packed, sizeof(packed), &precision, &scale),
              OS_CONV_OVERFLOW);
    // Only `length` characters are read.
    EXPECT_EQ(osTextToDecimal("12.5xyz", 4, packed, sizeof(packed), &precision, &scale), 0);
    EXPECT_EQ(precision, 3);
    EXPECT_EQ(scale, 1);
}

TEST(DecimalText, TextOfPackedValuesAndBadInput) {
    const uint8_t value[] = {0x01, 0x25, 0x0D};  // precision 5: 01250, negative
    // The stored digits 01250 stay the same and the scale places the point: scale 2 gives 012.50,
    // shown as 12.50. With scale 5 there are no integer digits, so a single 0 is put before the
    // point.
    EXPECT_EQ(to_text(value, 5, 2), "-12.50");
    EXPECT_EQ(to_text(value, 5, 5), "-0.01250");
    EXPECT_EQ(to_text(value, 5, 0), "-1250");
    const uint8_t positive_f[] = {0x12, 0x3F};  // F is a positive sign too
    EXPECT_EQ(to_text(positive_f, 3, 1), "12.3");

    char out[40];
    // The half-byte A stands where a digit belongs; in bad_sign below, a 5 stands where the sign
    // belongs.
    const uint8_t bad_digit[] = {0x1A, 0x3C};
    EXPECT_EQ(osDecimalToText(bad_digit, 3, 0, out, sizeof(out)), OS_CONV_BAD_TEXT);
    const uint8_t bad_sign[] = {0x12, 0x35};
    EXPECT_EQ(osDecimalToText(bad_sign, 3, 0, out, sizeof(out)), OS_CONV_BAD_TEXT);
    EXPECT_NE(osDecimalToText(value, 5, 6, out, sizeof(out)), 0);   // scale above precision
    EXPECT_NE(osDecimalToText(value, 32, 0, out, sizeof(out)), 0);  // too many digits
    // One byte short: "-12.50" has 6 characters and needs 7 bytes with its NUL.
    char small[6];
    EXPECT_EQ(osDecimalToText(value, 5, 2, small, sizeof(small)), OS_CONV_OVERFLOW);
    EXPECT_EQ(osDecimalToText(value, 5, 2, out, 7), 0);  // "-12.50" and its NUL fit exactly
}

TEST(LongText, ValuesLimitsAndErrors) {
    struct row {
        const char* text;
        int rc;
        int32_t value;
    };
    // The limit depends on the sign: 2147483648 overflows, but with a minus it is the smallest
    // valid value. "1.0" is bad text and not a rounded 1, although its value is whole.
    const row rows[] = {
        {"0", 0, 0},
        {" 42 ", 0, 42},
        {"-17", 0, -17},
        {"+2147483647", 0, 2147483647},
        {"-2147483648", 0, INT32_MIN},
        {"2147483648", OS_CONV_OVERFLOW, 0},
        {"-2147483649", OS_CONV_OVERFLOW, 0},
        {"99999999999999999999999", OS_CONV_OVERFLOW, 0},
        {"1.0", OS_CONV_BAD_TEXT, 0},
        {"", OS_CONV_BAD_TEXT, 0},
        {"-", OS_CONV_BAD_TEXT, 0},
        {"12x", OS_CONV_BAD_TEXT, 0},
    };
    for (const row& r : rows) {
        // A start value that no row expects, so a failed conversion can be seen to leave the
        // output as it was.
        int32_t value = 12345;
        int rc = osTextToLong(r.text, static_cast<uint32_t>(std::strlen(r.text)), &value);
        EXPECT_EQ(rc, r.rc) << r.text;
        if (r.rc == 0) {
            EXPECT_EQ(value, r.value) << r.text;
        } else {
            EXPECT_EQ(value, 12345) << "output changed on failure: " << r.text;
        }
    }
}

TEST(DoubleText, ParsesDecimalFormsOnly) {
    double value = 0;
    EXPECT_EQ(osTextToDouble("1.5e3", 5, &value), 0);
    EXPECT_DOUBLE_EQ(value, 1500.0);
    // The length 10 includes the blank on each side, so this also checks that outer blanks are
    // skipped.
    EXPECT_EQ(osTextToDouble(" -2.25E-2 ", 10, &value), 0);
    EXPECT_DOUBLE_EQ(value, -0.0225);
    EXPECT_EQ(osTextToDouble(".5", 2, &value), 0);
    EXPECT_DOUBLE_EQ(value, 0.5);
    EXPECT_EQ(osTextToDouble("1e999", 5, &value), OS_CONV_OVERFLOW);
    // The C library's strtod would accept "inf", "nan" and "0x1p3", and would stop quietly before
    // the x of "1.5e3x". Each of these has to be refused here, as has an exponent without digits.
    for (const char* bad : {"", "e5", "1e", "1e+", "inf", "nan", "0x1p3", "1.5e3x", "."}) {
        EXPECT_EQ(osTextToDouble(bad, static_cast<uint32_t>(std::strlen(bad)), &value),
                  OS_CONV_BAD_TEXT)
            << bad;
    }
}

TEST(DoubleText, FormatsWithTheGivenSignificantDigits) {
    char out[32];
    // Seven significant digits are counted from the first non-zero one, so 0.123456789 rounds to
    // 0.1234568.
    ASSERT_EQ(osDoubleToText(0.123456789, out, sizeof(out), 7), 0);
    EXPECT_STREQ(out, "0.1234568");
    ASSERT_EQ(osDoubleToText(12.5, out, sizeof(out)), 0);
    EXPECT_STREQ(out, "12.5");
    // Seven is an upper limit and no fixed width: trailing zeros and a bare point are left out.
    ASSERT_EQ(osDoubleToText(-3.0, out, sizeof(out), 7), 0);
    EXPECT_STREQ(out, "-3");
    char small[4];
    // The text needs 10 bytes with its NUL. A number cut to 4 would look like a different valid
    // value, so the buffer is left as an empty string.
    EXPECT_EQ(osDoubleToText(0.123456789, small, sizeof(small), 7), OS_CONV_OVERFLOW);
    EXPECT_STREQ(small, "");
}
