// Number text read exactly and numbers written as text, without the C
// library's locale-dependent or extended forms: a number is
// [+|-]digits[.digits][(e|E)[+|-]digits], with at least one mantissa digit;
// infinity, NaN, hexadecimal floats and other white space are never numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// Significant digits kept exactly; any further non-zero digit is remembered.
constexpr size_t CLI_NUMBER_KEPT_DIGITS = 40;

// A scanned number: value = (-1 if negative) x 0.d1 d2 ... x 10^point, with
// d1 the first non-zero digit (no digits: the value is zero).
struct cli_number_text {
    bool negative;
    bool more_nonzero;     // a non-zero digit beyond the kept ones
    uint32_t digit_count;  // kept digits, at most CLI_NUMBER_KEPT_DIGITS
    int64_t point;
    char digits[CLI_NUMBER_KEPT_DIGITS];
    const char* begin;  // the number's characters in the scanned text
    size_t length;
    size_t point_at;  // index of the decimal point taken, or CLI_NO_POINT
};

constexpr size_t CLI_NO_POINT = static_cast<size_t>(-1);

// Scans the longest number at the start of text[0, length), with `point` as
// the decimal-point character; the character at index `also_point`
// (CLI_NO_POINT: none) reads as the point too. Returns the characters it
// takes; 0 when the text does not begin with a number (*out is then
// undefined).
size_t CLI_scanNumberText(const char* text, size_t length, char point, size_t also_point,
                          cli_number_text* out);

inline bool CLI_numberIsZero(const cli_number_text& n) { return n.digit_count == 0; }

// The magnitude's integer part (truncated toward zero) and whether a
// non-zero fraction follows it. False when the integer part has more than 20
// digits or exceeds 2^64 - 1.
bool CLI_numberIntegerPart(const cli_number_text& n, uint64_t* magnitude, bool* has_fraction);

// Whether the exact value lies in [minimum, maximum] (minimum <= 0 <= maximum).
bool CLI_numberInIntegerRange(const cli_number_text& n, int64_t minimum, uint64_t maximum);

// The correctly rounded double of a scanned number. False when its magnitude
// overflows, or underflows to zero or below the smallest subnormal.
bool CLI_numberToDouble(const cli_number_text& n, double* out);

// "%1.<decimals>e" of the value with exactly `exponent_digits` exponent
// digits (more only when the exponent needs them) and the C library's
// decimal point; a NUL follows. Returns the text length. `out` holds at
// least 32 bytes. Infinity and NaN are not formatted (0 returned).
size_t CLI_formatExponent(double value, int decimals, int exponent_digits, char* out);
