// Exact number text: scanning, integer parts and ranges, correctly rounded
// doubles, and the fixed exponent form of written floating values.
#include "types/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads a number by hand into a sign, kept digits and a power of ten, answers integer, range and
// double questions from that record, and separately writes doubles in exponent form.
// CLI_scanNumberText has to succeed first, since the questions are asked of the record it fills.
// Integer answers come from the digits alone, so no rounding enters them. CLI_numberToDouble goes
// back to the scanned characters instead, so that text must still exist unchanged when it is
// called.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this bound give an overflow or a zero whatever follows.
constexpr int64_t EXPONENT_CAP = 1000000000;

// A digit dropped here still counts towards the decimal exponent, because the scanner counts whole
// digits itself. Only a non-zero one matters later, as proof of a fraction.
void keepDigit(cli_number_text* n, char c) {
    if (n->digit_count < CLI_NUMBER_KEPT_DIGITS) n->digits[n->digit_count++] = c;
    else if (c != '0') n->more_nonzero = true;
}

}  // namespace

size_t CLI_scanNumberText(const char* text, size_t length, char point, size_t also_point,
                          cli_number_text* out) {
    *out = cli_number_text{};
    // Zero would be a valid index, so clearing the record is not enough to say that no point was
    // found.
    out->point_at = CLI_NO_POINT;
    size_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        out->negative = text[i] == '-';
        ++i;
    }
    bool mantissa_digit = false;
    bool significant = false;
    int64_t whole_digits = 0;  // significant digits before the point
    for (; i < length && isDigit(text[i]); ++i) {
        mantissa_digit = true;
        // Leading zeros are neither kept nor counted: "007.5" gives the digits 75 and one whole
        // digit.
        if (!significant && text[i] == '0') continue;
        significant = true;
        ++whole_digits;
        keepDigit(out, text[i]);
    }
    int64_t leading_fraction_zeros = 0;
    if (i < length && (text[i] == point || i == also_point)) {
        size_t after = i + 1;
        size_t j = after;
        for (; j < length && isDigit(text[j]); ++j) {
            mantissa_digit = true;
            if (!significant && text[j] == '0') {
                // These zeros move the exponent down: "0.005" keeps the digit 5 with point -2,
                // which is 0.5 x 10^-2.
                ++leading_fraction_zeros;
                continue;
            }
            significant = true;
            keepDigit(out, text[j]);
        }
        // A point takes part only when a digit stands on one side of it.
        if (mantissa_digit) {
            out->point_at = i;
            i = j;
        }
    }
    if (!mantissa_digit) return 0;
    int64_t exponent = 0;
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negative_exponent = false;
        if (j < length && (text[j] == '+' || text[j] == '-')) {
            negative_exponent = text[j] == '-';
            ++j;
        }
        // Without a digit after it the 'e' is left unread, so "12e+" yields 12 and takes two
        // characters.
        if (j < length && isDigit(text[j])) {
            for (; j < length && isDigit(text[j]); ++j) {
                // The test before multiplying keeps the exponent below 10^10, far from overflow,
                // while the loop still consumes every remaining digit.
                if (exponent < EXPONENT_CAP) exponent = exponent * 10 + (text[j] - '0');
            }
            if (negative_exponent) exponent = -exponent;
            i = j;
        }
    }
    // A zero drops its exponent, so "0e5" and "0.00" give the same digits and point.
    if (!significant) {
        out->digit_count = 0;
        out->point = 0;
    } else {
        // For "12.5e3" the digits are 125 and the point is 2 + 3 = 5, that is 0.125 x 10^5 =
        // 12500.
        out->point = (whole_digits > 0 ? whole_digits : -leading_fraction_zeros) + exponent;
    }
    out->begin = text;
    out->length = i;
    return i;
}

bool CLI_numberIntegerPart(const cli_number_text& n, uint64_t* magnitude, bool* has_fraction) {
    *magnitude = 0;
    *has_fraction = false;
    if (n.digit_count == 0) return true;
    // The first kept digit is not zero, so a value below 1 surely has a fraction.
    if (n.point <= 0) {
        *has_fraction = true;
        return true;
    }
    if (n.point > 20) return false;
    // Twenty digits can exceed 64 bits but not 128, so one comparison after the loop is enough.
    unsigned __int128 value = 0;
    for (int64_t k = 0; k < n.point; ++k) {
        // Places past the kept digits are zeros from the exponent: "12e2" has two digits and point
        // 4, giving 1200. No dropped digit can fall here, since 40 are kept and at most 20 are
        // read.
        const int digit = k < static_cast<int64_t>(n.digit_count) ? n.digits[k] - '0' : 0;
        value = value * 10 + static_cast<unsigned>(digit);
    }
    if (value > UINT64_MAX) return false;
    *magnitude = static_cast<uint64_t>(value);
    bool fraction = n.more_nonzero;
    for (uint32_t k = static_cast<uint32_t>(n.point); k < n.digit_count && !fraction; ++k)
        fraction = n.digits[k] != '0';
    *has_fraction = fraction;
    return true;
}

bool CLI_numberInIntegerRange(const cli_number_text& n, int64_t minimum, uint64_t maximum) {
    // Relies on the range containing zero, and lets "-0" into an unsigned range.
    if (CLI_numberIsZero(n)) return true;
    uint64_t magnitude = 0;
    bool fraction = false;
    if (!CLI_numberIntegerPart(n, &magnitude, &fraction)) return false;
    uint64_t bound = maximum;
    if (n.negative) {
        // Reached only by non-zero values, so even -0.5 is outside a range that starts at 0.
        if (minimum == 0) return false;
        bound = static_cast<uint64_t>(-(minimum + 1)) + 1;  // |minimum| without overflow
    }
    // The fraction decides at the edge: with a maximum of 127, 126.5 is inside and 127.5 is
    // outside.
    return magnitude < bound || (magnitude == bound && !fraction);
}

bool CLI_numberToDouble(const cli_number_text& n, double* out) {
    // from_chars takes no '+' and only '.' as the point: give it a copy.
    char small[64];
    std::string large;
    char* copy = small;
    if (n.length + 1 > sizeof small) {
        large.resize(n.length + 1);
        copy = large.data();
    }
    size_t k = 0;
    for (size_t i = 0; i < n.length; ++i) {
        const char c = n.begin[i];
        if (i == 0 && c == '+') continue;
        // The point is matched by its index in the source, not in the copy, which runs one behind
        // after a dropped '+'.
        copy[k++] = i == n.point_at ? '.' : c;
    }
    double value = 0;
    const auto result = std::from_chars(copy, copy + k, value);
    if (result.ec != std::errc() || result.ptr != copy + k) return false;
    if (std::isinf(value)) return false;
    // Non-zero digits that became 0 have underflowed, which is reported as failure, not as zero.
    if (value == 0 && !CLI_numberIsZero(n)) return false;
    *out = value;
    return true;
}

size_t CLI_formatExponent(double value, int decimals, int exponent_digits, char* out) {
    out[0] = '\0';
    if (!std::isfinite(value)) return 0;
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%1.*e", decimals, value);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof text) return 0;
    const char* e = std::strchr(text, 'e');
    if (e == nullptr) return 0;
    const size_t mantissa = static_cast<size_t>(e - text);
    const char sign = e[1];
    // The C library's exponent is reduced to its bare digits and then padded again, so its own
    // width does not matter. For 1.5e+05 and three digits, "05" becomes "5" and then "005".
    const char* digits = e + 2;
    while (*digits == '0' && digits[1] != '\0') ++digits;
    const int have = static_cast<int>(std::strlen(digits));
    const int pad = have < exponent_digits ? exponent_digits - have : 0;
    size_t k = 0;
    std::memcpy(out, text, mantissa);
    k = mantissa;
    out[k++] = 'e';
    out[k++] = sign;
    for (int i = 0; i < pad; ++i) out[k++] = '0';
    std::memcpy(out + k, digits, static_cast<size_t>(have));
    k += static_cast<size_t>(have);
    out[k] = '\0';
    return k;
}
