// Exact decimal numbers of the local server: parsing, text, comparison,
// arithmetic and the packed form of the SQLDA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyrsrv {

struct Decimal {
    bool negative = false;
    std::string digits = "0";  // no leading zeros, at least one digit
    int scale = 0;             // digits after the decimal point

    bool isZero() const { return digits == "0"; }
    int integerDigits() const {
        int n = static_cast<int>(digits.size()) - scale;
        return n > 0 ? n : 0;
    }
};

// Accepts [blanks][+|-]digits[.digits][E[+|-]digits][blanks]; false for any
// other text.
bool parseDecimal(std::string_view text, Decimal& out);
Decimal decimalFromInt(int64_t v);
bool decimalFromDouble(double v, Decimal& out);

std::string decimalToText(const Decimal& d);  // "-12.340"
int compareDecimal(const Decimal& a, const Decimal& b);
Decimal addDecimal(const Decimal& a, const Decimal& b);
Decimal subDecimal(const Decimal& a, const Decimal& b);
Decimal mulDecimal(const Decimal& a, const Decimal& b);
// Quotient truncated to `scale` digits; false on division by zero.
bool divDecimal(const Decimal& a, const Decimal& b, int scale, Decimal& out);
// Truncates or extends the fraction to `scale` digits.
Decimal rescaleDecimal(const Decimal& d, int scale);
// Total significant digits needed at the given scale fit `precision`.
bool fitsPrecision(const Decimal& d, int precision, int scale);
bool decimalToInt64(const Decimal& d, int64_t& out);  // truncates; false when out of range
double decimalToDouble(const Decimal& d);

// Packed decimal: precision/2+1 bytes, sign nibble 0xC or 0xD. False when
// the value does not fit the precision (after truncation to the scale).
bool packDecimal(const Decimal& d, int precision, int scale, uint8_t* out);
bool unpackDecimal(const uint8_t* in, int precision, int scale, Decimal& out);

// Fast forms for the common case, without building a Decimal.
//
// A plain decimal text: [blanks][+|-]digits[.digits][blanks], at least one
// digit, no exponent. `integer` has no leading zeros (empty for 0.xx).
struct PlainDecimal {
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
};
// False when the text is not plain (parseDecimal may still accept it).
bool scanPlainDecimal(std::string_view text, PlainDecimal& out);
// True when the value truncated to `scale` fits `precision` digits.
bool plainFitsPrecision(const PlainDecimal& d, int precision, int scale);
// packDecimal of a plain decimal: the same bytes, the same refusal.
bool packPlainDecimal(const PlainDecimal& d, int precision, int scale, uint8_t* out);
// The text decimalToText gives for the unpacked value, into `buf` (room for
// kPackedTextMax bytes); false when the packed bytes are not valid.
constexpr size_t kPackedTextMax = 300;
bool packedDecimalText(const uint8_t* in, int precision, int scale, char* buf, size_t* length);

}  // namespace vyrsrv
