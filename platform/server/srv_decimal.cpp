/*
 * Does exact decimal arithmetic on strings of digits, and converts such numbers to and from text,
 * integers, doubles and packed decimal fields. A number is its digit string divided by ten to the
 * power of its scale, with the sign kept apart. Results pass through normalize, which the
 * comparisons and precision checks rely on. Where digits must go, they are cut off, not rounded.
 * Beside this a second path, scanPlainDecimal with packPlainDecimal, goes from text to packed form
 * without building a Decimal, and packedDecimalText goes straight back to text.
 */
#include "srv_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vyrsrv {
namespace {

// Brings digits to the one form the rest expects: no leading zeros, a single "0" for zero or an
// empty string, and no negative zero. The scale is left alone, so the digits may be fewer than the
// scale: 0.05 is "5" with scale 2.
void normalize(Decimal& d) {
    size_t nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) d.digits = "0";
    else if (nz > 0) d.digits.erase(0, nz);
    if (d.digits.size() < static_cast<size_t>(d.scale) + 1 && d.digits != "0") {
        // keep digits; the scale says where the point is
    }
    if (d.digits == "0") d.negative = false;
}

// Magnitudes as digit strings at equal scale.
std::string padded(const Decimal& d, int scale, size_t width) {
    // `scale` must not be below d.scale, or the count of zeros would wrap to a huge size. Zeros on
    // the right raise the scale, zeros on the left fill the width: 1.5 at scale 3 and width 5
    // becomes "1500", then "01500".
    std::string s = d.digits + std::string(static_cast<size_t>(scale - d.scale), '0');
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// With equal widths the alphabetical order of digit strings is also their numeric order; with
// unequal ones "9" would come after "10".
int compareMagnitude(const std::string& a, const std::string& b) {  // same width
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The result is one digit wider to hold a last carry: "95" and "17" give 2 carry 1, then 1 carry
// 1, so "112".
std::string addMagnitude(const std::string& a, const std::string& b) {  // same width
    std::string r(a.size() + 1, '0');
    int carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        int s = (a[i] - '0') + (b[i] - '0') + carry;
        r[i + 1] = static_cast<char>('0' + s % 10);
        carry = s / 10;
    }
    r[0] = static_cast<char>('0' + carry);
    return r;
}

// If a were smaller than b the last borrow would be lost and the result wrong, so addSigned
// compares first. "52" less "17" gives 5 with a borrow, then 3, so "35".
std::string subMagnitude(const std::string& a, const std::string& b) {  // a >= b, same width
    std::string r(a.size(), '0');
    int borrow = 0;
    for (size_t i = a.size(); i-- > 0;) {
        int s = (a[i] - '0') - (b[i] - '0') - borrow;
        borrow = s < 0;
        if (s < 0) s += 10;
        r[i] = static_cast<char>('0' + s);
    }
    return r;
}

// The sign of b is passed separately so that a subtraction can flip it without copying b. Equal
// signs add; otherwise the smaller magnitude is taken from the larger, whose sign the result gets.
// For 1.5 and -2.25 the strings are "150" and "225", giving "075" and the value -0.75.
Decimal addSigned(const Decimal& a, bool bneg, const Decimal& b) {
    int scale = a.scale > b.scale ? a.scale : b.scale;
    size_t width =
        std::max(a.digits.size() + (scale - a.scale), b.digits.size() + (scale - b.scale));
    std::string x = padded(a, scale, width), y = padded(b, scale, width);
    Decimal r;
    r.scale = scale;
    if (a.negative == bneg) {
        r.digits = addMagnitude(x, y);
        r.negative = a.negative;
    } else if (compareMagnitude(x, y) >= 0) {
        r.digits = subMagnitude(x, y);
        r.negative = a.negative;
    } else {
        r.digits = subMagnitude(y, x);
        r.negative = bneg;
    }
    normalize(r);
    return r;
}

}  // namespace

// Accepts blanks around an optional sign, digits with at most one point, and an optional exponent;
// anything left over makes it fail. `out` is written only on success.
bool parseDecimal(std::string_view s, Decimal& out) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    if (i >= n) return false;
    Decimal d;
    if (s[i] == '+' || s[i] == '-') {
        d.negative = s[i] == '-';
        ++i;
    }
    std::string digits;
    int scale = 0;
    bool any = false, point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
            if (point) ++scale;
        } else if (c == '.' && !point) point = true;
        else break;
    }
    // At least one digit must stand before the exponent: "5." and ".5" pass, "." and "E5" do not.
    if (!any) return false;
    long exp = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        if (i >= n) return false;
        for (; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            exp = exp * 10 + (s[i] - '0');
            // Tested after each digit, so a long exponent can neither overflow `exp` nor ask for
            // an enormous string of zeros.
            if (exp > 400) return false;
        }
        if (eneg) exp = -exp;
    }
    if (i != n) return false;
    // The exponent moves the point by changing the scale: "1.25E1" has scale 2 less 1, so "125" at
    // scale 1, or 12.5. A negative result is turned into zeros: "12E3" becomes "12000" at scale 0.
    long sc = scale - exp;
    if (sc < 0) {
        digits.append(static_cast<size_t>(-sc), '0');
        sc = 0;
    }
    if (sc > 400) return false;
    d.digits = digits;
    d.scale = static_cast<int>(sc);
    normalize(d);
    out = d;
    return true;
}

Decimal decimalFromInt(int64_t v) {
    Decimal d;
    d.negative = v < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    d.digits = std::to_string(m);
    normalize(d);
    return d;
}

bool decimalFromDouble(double v, Decimal& out) {
    if (!std::isfinite(v)) return false;
    char buf[64];
    // Fifteen significant digits are as many as a double holds reliably, so 0.1 comes out as 0.1
    // without its binary tail. Exponent forms such as 1e-07 are understood by parseDecimal.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return parseDecimal(buf, out);
}

// The scale decides how many fraction digits appear, trailing zeros included. Digits "5" at scale
// 3 are first filled to "0005", so that one digit stands before the point, and become "0.005".
std::string decimalToText(const Decimal& d) {
    std::string s = d.digits;
    if (d.scale > 0) {
        if (s.size() <= static_cast<size_t>(d.scale))
            s.insert(0, static_cast<size_t>(d.scale) + 1 - s.size(), '0');
        s.insert(s.size() - static_cast<size_t>(d.scale), ".");
    }
    if (d.negative && !d.isZero()) s.insert(0, "-");
    return s;
}

int compareDecimal(const Decimal& a, const Decimal& b) {
    // Differing signs settle the order at once. This relies on zero never being negative;
    // otherwise -0 would sort below 0.
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int scale = a.scale > b.scale ? a.scale : b.scale;
    size_t width =
        std::max(a.digits.size() + (scale - a.scale), b.digits.size() + (scale - b.scale));
    int c = compareMagnitude(padded(a, scale, width), padded(b, scale, width));
    // Between two negative numbers the larger magnitude is the smaller value, hence the reversed
    // sign.
    return a.negative ? -c : c;
}

Decimal addDecimal(const Decimal& a, const Decimal& b) { return addSigned(a, b.negative, b); }
Decimal subDecimal(const Decimal& a, const Decimal& b) {
    // Adds b with its sign turned round; a zero b stays non-negative.
    return addSigned(a, !b.negative && !b.isZero(), b);
}

// Long multiplication: the product of digits i and j belongs to column i + j + 1. Columns are
// summed first and the carries settled afterwards in one pass from the right. For "12" by "34" the
// columns 0, 3, 10, 8 become "0408". The scales add, so 1.2 by 3.4 is 4.08.
Decimal mulDecimal(const Decimal& a, const Decimal& b) {
    std::string r(a.digits.size() + b.digits.size(), '0');
    std::vector<int> acc(r.size(), 0);
    for (size_t i = a.digits.size(); i-- > 0;)
        for (size_t j = b.digits.size(); j-- > 0;)
            acc[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
    for (size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    for (size_t k = 0; k < acc.size(); ++k) r[k] = static_cast<char>('0' + acc[k]);
    Decimal d;
    d.digits = r;
    d.scale = a.scale + b.scale;
    d.negative = a.negative != b.negative;
    normalize(d);
    return d;
}

// The quotient is cut off at `scale`, towards zero: 1 by 3 at scale 2 divides "100" by "3" and
// gives 0.33. A zero divisor returns false and leaves `out` alone.
bool divDecimal(const Decimal& a, const Decimal& b, int scale, Decimal& out) {
    if (b.isZero()) return false;
    // q = a / b at `scale`: (a.digits * 10^(scale + b.scale - a.scale)) / b.digits
    int shift = scale + b.scale - a.scale;
    std::string num = a.digits;
    // Only the digits of the divisor are used here; its scale is already part of `shift`, and its
    // sign is applied to the result at the end.
    Decimal bb;
    bb.digits = b.digits;
    if (shift >= 0) num.append(static_cast<size_t>(shift), '0');
    else
        num = num.size() > static_cast<size_t>(-shift)
                  ? num.substr(0, num.size() - static_cast<size_t>(-shift))
                  : "0";
    // Long division on digit strings.
    std::string q;
    Decimal rem;
    // Before each step the remainder is less than the divisor, so after one more digit is brought
    // down at most nine subtractions fit and `digit` stays a single character.
    for (char c : num) {
        rem.digits += c;
        normalize(rem);
        int digit = 0;
        while (compareDecimal(rem, bb) >= 0) {
            rem = subDecimal(rem, bb);
            ++digit;
        }
        q += static_cast<char>('0' + digit);
    }
    Decimal r;
    r.digits = q.empty() ? "0" : q;
    r.scale = scale;
    r.negative = a.negative != b.negative;
    normalize(r);
    out = r;
    return true;
}

// A larger scale adds zeros; a smaller one cuts digits off, so 2.79 at scale 1 is 2.7. If nothing
// remains the value is zero, and normalize then drops the minus sign, as with -0.04 at scale 1.
Decimal rescaleDecimal(const Decimal& d, int scale) {
    Decimal r = d;
    if (scale > d.scale) r.digits.append(static_cast<size_t>(scale - d.scale), '0');
    else if (scale < d.scale) {
        size_t cut = static_cast<size_t>(d.scale - scale);
        r.digits = r.digits.size() > cut ? r.digits.substr(0, r.digits.size() - cut) : "0";
    }
    r.scale = scale;
    normalize(r);
    return r;
}

bool fitsPrecision(const Decimal& d, int precision, int scale) {
    // Excess fraction digits are cut before counting, so only the integer part can make a value
    // too long: 123.456 fits precision 5, scale 2 as "12345", while 1234.5 becomes "123450" and
    // does not.
    Decimal r = rescaleDecimal(d, scale);
    return r.isZero() || static_cast<int>(r.digits.size()) <= precision;
}

bool decimalToInt64(const Decimal& d, int64_t& out) {
    Decimal t = rescaleDecimal(d, 0);
    // Any 19-digit number fits an unsigned 64-bit integer, so strtoull cannot overflow after this
    // test. The fraction has already been dropped.
    if (t.digits.size() > 19) return false;
    unsigned long long m = std::strtoull(t.digits.c_str(), nullptr, 10);
    if (t.negative) {
        // The negative side reaches one further than the positive, so the lowest int64_t is
        // accepted.
        if (m > 9223372036854775808ull) return false;
        out = static_cast<int64_t>(0 - m);
    } else {
        if (m > 9223372036854775807ull) return false;
        out = static_cast<int64_t>(m);
    }
    return true;
}

double decimalToDouble(const Decimal& d) { return std::strtod(decimalToText(d).c_str(), nullptr); }

namespace {

// Packs the digit k places from the right (0 = the last digit) into the
// field of `nbytes` bytes: it is nibble k + 1 from the right, the last
// nibble being the sign's. Digits beyond the field are dropped.
inline void putPackedDigit(uint8_t* out, int nbytes, int k, char c) {
    // Digits are merged in with OR, so the field must be zeroed beforehand. For k = 0, j is 1: the
    // high half of the last byte. For k = 1, j is 2: the low half of the byte before it.
    const int j = k + 1;
    if (j >= nbytes * 2) return;
    uint8_t& byte = out[nbytes - 1 - j / 2];
    const int digit = c - '0';
    byte = static_cast<uint8_t>(byte | ((j & 1) ? digit << 4 : digit));
}

}  // namespace

bool packDecimal(const Decimal& d, int precision, int scale, uint8_t* out) {
    if (precision < 0 || precision > 255) return false;
    // Excess fraction digits are cut, not refused; a value with too many digits returns false
    // before anything is written to `out`.
    Decimal r = rescaleDecimal(d, scale);
    if (!r.isZero() && static_cast<int>(r.digits.size()) > precision) return false;
    // Room for the digits and a sign nibble, in whole bytes: precision 4 and precision 5 both take
    // 3 bytes. -123.4 at precision 5, scale 2 is "12340" and packs as 12 34 0D.
    const int nbytes = precision / 2 + 1;
    std::memset(out, 0, static_cast<size_t>(nbytes));
    const int n = static_cast<int>(r.digits.size());
    for (int k = 0; k < n; ++k)
        putPackedDigit(out, nbytes, k, r.digits[static_cast<size_t>(n - 1 - k)]);
    out[nbytes - 1] = static_cast<uint8_t>(out[nbytes - 1] | (r.negative ? 0xD : 0xC));
    return true;
}

bool unpackDecimal(const uint8_t* in, int precision, int scale, Decimal& out) {
    int nbytes = precision / 2 + 1;
    std::string s;
    for (int i = 0; i < nbytes; ++i) {
        int hi = in[i] >> 4, lo = in[i] & 0xF;
        if (hi > 9) return false;
        s += static_cast<char>('0' + hi);
        if (i < nbytes - 1) {
            if (lo > 9) return false;
            s += static_cast<char>('0' + lo);
        } else {
            // The last nibble must be a sign, A to F; D and B mean negative, the others positive.
            // Failures return before `out` is touched.
            if (lo < 0xA) return false;
            out.negative = (lo == 0xD || lo == 0xB);
        }
    }
    out.digits = s;
    out.scale = scale;
    normalize(out);
    return true;
}

// Splits the text at the point without computing anything. An exponent is not accepted, so "1E5"
// fails. Leading zeros of the integer part go, but those of the fraction stay because they carry
// place value: "007.50" gives "7" and "50". The sign is kept even for zero, and may already be set
// when the scan fails.
bool scanPlainDecimal(std::string_view s, PlainDecimal& out) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    while (n > i && s[n - 1] == ' ') --n;
    if (i >= n) return false;
    out.negative = false;
    if (s[i] == '+' || s[i] == '-') {
        out.negative = s[i] == '-';
        ++i;
    }
    size_t int_begin = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    size_t int_end = i;
    size_t frac_begin = i, frac_end = i;
    if (i < n && s[i] == '.') {
        frac_begin = ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        frac_end = i;
    }
    if (i != n || (int_end == int_begin && frac_end == frac_begin)) return false;
    while (int_begin < int_end && s[int_begin] == '0') ++int_begin;
    out.integer = s.substr(int_begin, int_end - int_begin);
    out.fraction = s.substr(frac_begin, frac_end - frac_begin);
    return true;
}

namespace {

// Significant digits of the value truncated to `scale` (0 for zero).
size_t plainSignificantDigits(const PlainDecimal& d, int scale) {
    // With an integer part, each place of the scale counts. Without one, leading fraction zeros do
    // not: .05 at scale 3 is 0.050, two digits. A value such as .004 at scale 2 is cut to nothing
    // and gives 0.
    size_t sc = scale > 0 ? static_cast<size_t>(scale) : 0;
    if (!d.integer.empty()) return d.integer.size() + sc;
    size_t used = d.fraction.size() < sc ? d.fraction.size() : sc;
    size_t lead = 0;
    while (lead < used && d.fraction[lead] == '0') ++lead;
    return lead == used ? 0 : sc - lead;
}

}  // namespace

bool plainFitsPrecision(const PlainDecimal& d, int precision, int scale) {
    size_t digits = plainSignificantDigits(d, scale);
    return digits == 0 || static_cast<int64_t>(digits) <= precision;
}

bool packPlainDecimal(const PlainDecimal& d, int precision, int scale, uint8_t* out) {
    if (precision < 0 || precision > 255) return false;
    if (scale < 0) scale = 0;
    // Counted before the field is cleared, so a value that is too long leaves `out` unchanged. The
    // count also decides the sign below: -0.004 at scale 2 is packed as a positive zero.
    size_t significant = plainSignificantDigits(d, scale);
    if (significant != 0 && static_cast<int64_t>(significant) > precision) return false;
    const int nbytes = precision / 2 + 1;
    std::memset(out, 0, static_cast<size_t>(nbytes));
    const int fraction = static_cast<int>(d.fraction.size() < static_cast<size_t>(scale)
                                              ? d.fraction.size()
                                              : static_cast<size_t>(scale));
    // The first fraction digit sits just right of the point, at place scale - 1, and the integer
    // digits start at place `scale`. 12.5 at precision 5, scale 2 sets places 1, 2 and 3 and gives
    // 01 25 0C; places without a digit keep their zero.
    for (int i = 0; i < fraction; ++i)
        putPackedDigit(out, nbytes, scale - 1 - i, d.fraction[static_cast<size_t>(i)]);
    const int n = static_cast<int>(d.integer.size());
    for (int i = 0; i < n; ++i)
        putPackedDigit(out, nbytes, scale + i, d.integer[static_cast<size_t>(n - 1 - i)]);
    out[nbytes - 1] =
        static_cast<uint8_t>(out[nbytes - 1] | (d.negative && significant != 0 ? 0xD : 0xC));
    return true;
}

// Gives the text that unpackDecimal and decimalToText would give together, without building
// strings. No terminating zero is written; `*length` is the only end of the text.
bool packedDecimalText(const uint8_t* in, int precision, int scale, char* buf, size_t* length) {
    if (precision < 0 || precision > 255) return false;
    const int nbytes = precision / 2 + 1;
    const int sign = in[nbytes - 1] & 0xF;
    // The last byte holds one digit and the sign, so it is checked here, apart from the loop over
    // the full digit pairs.
    if (sign < 0xA || (in[nbytes - 1] >> 4) > 9) return false;
    // leading zero bytes hold no digit of the value
    int lead = 0;
    while (lead < nbytes - 1 && in[lead] == 0) ++lead;
    char digits[kPackedTextMax];
    int nd = 0;
    for (int i = lead; i < nbytes - 1; ++i) {
        const int hi = in[i] >> 4, lo = in[i] & 0xF;
        if (hi > 9 || lo > 9) return false;
        digits[nd] = static_cast<char>('0' + hi);
        digits[nd + 1] = static_cast<char>('0' + lo);
        nd += 2;
    }
    // At precision 255 the field has 128 bytes, so 127 pairs and this digit make 255 characters at
    // most.
    digits[nd++] = static_cast<char>('0' + (in[nbytes - 1] >> 4));
    int first = 0;
    while (first < nd - 1 && digits[first] == '0') ++first;
    const char* m = digits + first;
    const int mlen = nd - first;
    // A zero is written without a minus sign even if the field carries a negative one.
    const bool zero = mlen == 1 && m[0] == '0';
    if (scale < 0) scale = 0;
    // the longest text (a sign, "0." and 255 fraction digits, or a sign, a
    // point and 255 digits) always fits the buffer
    static_assert(kPackedTextMax >= 1 + 2 + 255, "text room");
    size_t at = 0;
    if ((sign == 0xD || sign == 0xB) && !zero) buf[at++] = '-';
    if (scale == 0) {
        std::memcpy(buf + at, m, static_cast<size_t>(mlen));
        *length = at + static_cast<size_t>(mlen);
        return true;
    }
    // "12340" at scale 2 has three whole digits and gives "123.40".
    if (mlen > scale) {
        // integer digits, the point, the fraction
        const size_t whole = static_cast<size_t>(mlen - scale);
        std::memcpy(buf + at, m, whole);
        at += whole;
        buf[at++] = '.';
        std::memcpy(buf + at, m + whole, static_cast<size_t>(scale));
        at += static_cast<size_t>(scale);
    } else {
        // "0." and the fraction, its leading zeros first
        buf[at++] = '0';
        buf[at++] = '.';
        // "5" at scale 3 needs two zeros after the point and gives "0.005"; a zero at scale 2
        // gives "0.00".
        const size_t pad = static_cast<size_t>(scale - mlen);
        std::memset(buf + at, '0', pad);
        at += pad;
        std::memcpy(buf + at, m, static_cast<size_t>(mlen));
        at += static_cast<size_t>(mlen);
    }
    *length = at;
    return true;
}

}  // namespace vyrsrv
