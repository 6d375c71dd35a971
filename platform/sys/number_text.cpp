// Number-text conversions: packed decimal (exact, digit by digit), double
// and 32-bit integer. Text may have leading and trailing blanks and a sign.
#include "vyrsys.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Converts numbers between text and their binary forms, answering with an OS_CONV_ code. The three
// parsers share their first steps: text_length stops at a NUL, trim removes the blanks, and the
// syntax is then checked up to the last character, so trailing junk is an error. They store a
// result only on success. Packed decimals hold at most 31 digits, which with the sign fill 16
// bytes, and osDecimalToText reads back the layout that osTextToDecimal writes.
constexpr uint16_t kMaxDecimalPrecision = 31;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text without leading and trailing blanks, as [begin, end).
void trim(const char* text, uint32_t length, const char** begin, const char** end) {
    const char* b = text;
    const char* e = text + length;
    while (b < e && is_blank(*b)) ++b;
    while (e > b && is_blank(e[-1])) --e;
    *begin = b;
    *end = e;
}

uint32_t text_length(const char* text, uint32_t length) {
    // A NUL inside the given length ends the text.
    const void* nul = std::memchr(text, '\0', length);
    return nul != nullptr ? static_cast<uint32_t>(static_cast<const char*>(nul) - text) : length;
}

}  // namespace

// "-12.50" becomes precision 4, scale 2 and the bytes 01 25 0D. The caller receives precision and
// scale separately because the packed bytes do not record them.
extern "C" int osTextToDecimal(const char* text, uint32_t length, uint8_t* packed,
                               uint32_t packed_size, uint16_t* precision, uint16_t* scale) {
    if (text == nullptr || packed == nullptr) {
        return OS_CONV_BAD_TEXT;
    }
    length = text_length(text, length);
    const char* p;
    const char* end;
    trim(text, length, &p, &end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::string whole;
    std::string fraction;
    bool any_digit = false;
    while (p < end && is_digit(*p)) {
        any_digit = true;
        // Leading zeros are not counted as digits, so "007" has precision 1. Zeros after the point
        // are kept, since they fix the scale.
        if (!(whole.empty() && *p == '0')) {
            whole.push_back(*p);
        }
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p)) {
            any_digit = true;
            fraction.push_back(*p);
            ++p;
        }
    }
    // Rejects text without a digit, such as "+" or ".", and anything left after the number. "5."
    // and ".5" are both accepted.
    if (!any_digit || p != end) {
        return OS_CONV_BAD_TEXT;
    }
    // Trailing fraction zeros carry no value: drop them only when needed to fit.
    while (whole.size() + fraction.size() > kMaxDecimalPrecision && !fraction.empty() &&
           fraction.back() == '0') {
        fraction.pop_back();
    }
    size_t digits = whole.size() + fraction.size();
    // What is left cannot be shortened without changing the value, so it is refused rather than
    // rounded.
    if (digits > kMaxDecimalPrecision) {
        return OS_CONV_OVERFLOW;
    }
    // Zero written as "0" leaves no digits at all, yet it needs one, so it is stored as precision
    // 1 and byte 0C.
    uint16_t prec = static_cast<uint16_t>(digits == 0 ? 1 : digits);
    // One nibble per digit plus one for the sign, in whole bytes: precision 4 and precision 5 both
    // take 3 bytes.
    uint32_t bytes = prec / 2u + 1u;
    if (packed_size < bytes) {
        return OS_CONV_OVERFLOW;
    }
    std::string all = whole + fraction;
    all.insert(0, prec - all.size(), '0');
    // Nibbles: an even precision starts with one zero nibble, then the
    // digits, then the sign.
    std::memset(packed, 0, bytes);
    size_t nibble = (prec % 2 == 0) ? 1 : 0;
    for (char c : all) {
        uint8_t d = static_cast<uint8_t>(c - '0');
        // The high nibble comes first and is assigned; the low nibble is then merged into the same
        // byte.
        if (nibble % 2 == 0) {
            packed[nibble / 2] = static_cast<uint8_t>(d << 4);
        } else {
            packed[nibble / 2] |= d;
        }
        ++nibble;
    }
    bool is_zero = all.find_first_not_of('0') == std::string::npos;
    // A negative zero such as "-0.0" gets the plus sign 0x0C.
    packed[bytes - 1] |= (negative && !is_zero) ? 0x0D : 0x0C;
    if (precision != nullptr) *precision = prec;
    if (scale != nullptr) *scale = static_cast<uint16_t>(fraction.size());
    return OS_CONV_OK;
}

// The bytes 12 34 5C with precision 5 and scale 2 give "123.45". On failure a usable buffer is
// left holding an empty string.
extern "C" int osDecimalToText(const uint8_t* packed, uint16_t precision, uint16_t scale, char* out,
                               uint32_t out_size) {
    if (out != nullptr && out_size > 0) {
        out[0] = '\0';
    }
    if (packed == nullptr || out == nullptr || precision == 0 || precision > kMaxDecimalPrecision ||
        scale > precision) {
        return OS_CONV_BAD_TEXT;
    }
    uint32_t bytes = precision / 2u + 1u;
    uint8_t sign = packed[bytes - 1] & 0x0F;
    bool negative;
    // B and D mean minus; A, C, E and F mean plus. A digit in the sign place shows that the data
    // or the precision is wrong.
    if (sign == 0x0B || sign == 0x0D) {
        negative = true;
    } else if (sign >= 0x0A) {
        negative = false;
    } else {
        return OS_CONV_BAD_TEXT;
    }
    char digits[kMaxDecimalPrecision];
    size_t nibble = (precision % 2 == 0) ? 1 : 0;
    // An even precision leaves the first nibble unused, and it must be zero.
    if (nibble == 1 && (packed[0] >> 4) != 0) {
        return OS_CONV_BAD_TEXT;
    }
    for (uint16_t i = 0; i < precision; ++i, ++nibble) {
        uint8_t byte = packed[nibble / 2];
        uint8_t d =
            (nibble % 2 == 0) ? static_cast<uint8_t>(byte >> 4) : static_cast<uint8_t>(byte & 0x0F);
        if (d > 9) {
            return OS_CONV_BAD_TEXT;
        }
        digits[i] = static_cast<char>('0' + d);
    }
    uint16_t whole_digits = static_cast<uint16_t>(precision - scale);
    uint16_t first = 0;
    // Leading zeros are skipped only in the whole part. If none of it remains, a single "0" is
    // written, so 005C with precision 3 and scale 2 gives "0.05".
    while (first < whole_digits && digits[first] == '0') {
        ++first;
    }
    bool is_zero = true;
    for (uint16_t i = 0; i < precision; ++i) {
        if (digits[i] != '0') is_zero = false;
    }
    std::string text;
    if (negative && !is_zero) {
        text.push_back('-');
    }
    if (first == whole_digits) {
        text.push_back('0');
    } else {
        text.append(digits + first, whole_digits - first);
    }
    if (scale > 0) {
        text.push_back('.');
        text.append(digits + whole_digits, scale);
    }
    if (text.size() + 1 > out_size) {
        return OS_CONV_OVERFLOW;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return OS_CONV_OK;
}

extern "C" int osTextToLong(const char* text, uint32_t length, int32_t* out) {
    if (text == nullptr || out == nullptr) {
        return OS_CONV_BAD_TEXT;
    }
    length = text_length(text, length);
    const char* p;
    const char* end;
    trim(text, length, &p, &end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) {
        return OS_CONV_BAD_TEXT;
    }
    int64_t value = 0;
    bool overflow = false;
    for (; p < end; ++p) {
        if (!is_digit(*p)) {
            return OS_CONV_BAD_TEXT;
        }
        if (!overflow) {
            value = value * 10 + (*p - '0');
            // 2147483648 is let through here because it is valid after a minus sign; without one,
            // the INT32_MAX test below refuses it. Once past the limit, digits are no longer
            // added, which keeps the 64-bit value in range, but the scan goes on so that bad text
            // is still reported as such.
            if (value > 2147483648LL) {
                overflow = true;
            }
        }
    }
    if (negative) {
        value = -value;
    }
    if (overflow || value > INT32_MAX || value < INT32_MIN) {
        return OS_CONV_OVERFLOW;
    }
    *out = static_cast<int32_t>(value);
    return OS_CONV_OK;
}

extern "C" int osTextToDouble(const char* text, uint32_t length, double* out) {
    if (text == nullptr || out == nullptr) {
        return OS_CONV_BAD_TEXT;
    }
    length = text_length(text, length);
    const char* p;
    const char* end;
    trim(text, length, &p, &end);
    // Only plain decimal syntax: [sign] digits [. digits] [e [sign] digits];
    // no hexadecimal, infinity or NaN forms.
    std::string copy(p, end);
    // This walk only checks the syntax. strtod computes the value later, but alone it would also
    // accept forms such as "0x10" and "inf".
    size_t i = 0;
    if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
    bool mantissa_digit = false;
    while (i < copy.size() && is_digit(copy[i])) {
        ++i;
        mantissa_digit = true;
    }
    if (i < copy.size() && copy[i] == '.') {
        ++i;
        while (i < copy.size() && is_digit(copy[i])) {
            ++i;
            mantissa_digit = true;
        }
    }
    if (!mantissa_digit) {
        return OS_CONV_BAD_TEXT;
    }
    if (i < copy.size() && (copy[i] == 'e' || copy[i] == 'E')) {
        ++i;
        if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
        bool exponent_digit = false;
        while (i < copy.size() && is_digit(copy[i])) {
            ++i;
            exponent_digit = true;
        }
        if (!exponent_digit) {
            return OS_CONV_BAD_TEXT;
        }
    }
    if (i != copy.size()) {
        return OS_CONV_BAD_TEXT;
    }
    errno = 0;
    char* stop = nullptr;
    double value = std::strtod(copy.c_str(), &stop);
    // strtod must have used the same characters that the check accepted.
    if (stop != copy.c_str() + copy.size()) {
        return OS_CONV_BAD_TEXT;
    }
    // The syntax check lets no infinity through, so one here means that the number was too large,
    // as with "1e400".
    if (std::isinf(value)) {
        return OS_CONV_OVERFLOW;
    }
    *out = value;  // an underflow gives the nearest representable value
    return OS_CONV_OK;
}

extern "C" int osDoubleToText(double value, char* out, uint32_t out_size, uint32_t digits) {
    if (out == nullptr || out_size == 0) {
        return OS_CONV_BAD_TEXT;
    }
    out[0] = '\0';
    if (!std::isfinite(value)) {
        return OS_CONV_BAD_TEXT;
    }
    // 17 significant digits are enough to read the same double back. At that setting 0.1 prints as
    // "0.10000000000000001"; with 3 digits, 1234.5 prints as "1.23e+03".
    if (digits == 0 || digits > 17) {
        digits = 17;
    }
    char text[64];
    int n = std::snprintf(text, sizeof(text), "%.*g", static_cast<int>(digits), value);
    // n leaves out the NUL, hence the 1. A text that does not fit is not cut, and the buffer stays
    // an empty string.
    if (n < 0 || static_cast<uint32_t>(n) + 1 > out_size) {
        return OS_CONV_OVERFLOW;
    }
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return OS_CONV_OK;
}
