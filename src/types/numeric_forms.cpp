// The numeric C forms and their ranges.
#include "types/numeric_forms.h"

#include <cmath>
#include <cstring>

#include "base/type_codes.h"

namespace {

// Both minimums are the smallest normal magnitudes, so a non-zero subnormal value fails
// CLI_numericFormHolds instead of being stored with fewer digits.
constexpr double FLOAT_MIN = 1.1754943508222875e-38;
constexpr double FLOAT_MAX = 3.4028234663852886e+38;
constexpr double DOUBLE_MIN = 2.2250738585072014e-308;
constexpr double DOUBLE_MAX = 1.7976931348623157e+308;

using K = cli_form_kind;

// Integer rows leave the magnitude bounds at 0 and floating rows the integer bounds, so kind must
// be tested before a bound is used. Integer sizes must be 1, 2 or 4, as the read and store
// switches treat any other size as 4 bytes.
const cli_numeric_form forms[] = {
    {SQL_C_UTINYINT, 1, K::UNSIGNED, 0, 255, 0, 0, 3},
    {SQL_C_STINYINT, 1, K::SIGNED, -128, 127, 0, 0, 3},
    {SQL_C_TINYINT, 1, K::SIGNED, -128, 127, 0, 0, 3},
    {SQL_C_BIT, 1, K::UNSIGNED, 0, 1, 0, 0, 1},
    {SQL_C_USHORT, 2, K::UNSIGNED, 0, 65535, 0, 0, 5},
    {SQL_C_SSHORT, 2, K::SIGNED, -32768, 32767, 0, 0, 5},
    {SQL_C_SHORT, 2, K::SIGNED, -32768, 32767, 0, 0, 5},
    {SQL_C_ULONG, 4, K::UNSIGNED, 0, 4294967295u, 0, 0, 10},
    {SQL_C_SLONG, 4, K::SIGNED, INT32_MIN, INT32_MAX, 0, 0, 10},
    {SQL_C_LONG, 4, K::SIGNED, INT32_MIN, INT32_MAX, 0, 0, 10},
    {SQL_C_FLOAT, 4, K::FLOATING, 0, 0, FLOAT_MIN, FLOAT_MAX, 7},
    {SQL_C_DOUBLE, 8, K::FLOATING, 0, 0, DOUBLE_MIN, DOUBLE_MAX, 15},
};

}  // namespace

const cli_numeric_form* CLI_numericForm(int16_t c_type) {
    for (const cli_numeric_form& form : forms)
        if (form.c_type == c_type) return &form;
    return nullptr;
}

// Bytes are copied into a typed local because source may have any alignment; a direct load through
// a cast pointer would need an aligned one.
double CLI_readNumericForm(const cli_numeric_form& form, const void* source) {
    if (form.kind == K::FLOATING) {
        if (form.size == 4) {
            float f;
            std::memcpy(&f, source, sizeof f);
            return f;
        }
        double d;
        std::memcpy(&d, source, sizeof d);
        return d;
    }
    // The bits are loaded unsigned and reinterpreted for signed forms: the byte 0xFF reads as 255
    // in SQL_C_UTINYINT and as -1 in SQL_C_STINYINT.
    const bool is_signed = form.kind == K::SIGNED;
    switch (form.size) {
        case 1: {
            uint8_t b;
            std::memcpy(&b, source, 1);
            return is_signed ? static_cast<double>(static_cast<int8_t>(b)) : b;
        }
        case 2: {
            uint16_t v;
            std::memcpy(&v, source, 2);
            return is_signed ? static_cast<double>(static_cast<int16_t>(v)) : v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, source, 4);
            return is_signed ? static_cast<double>(static_cast<int32_t>(v)) : v;
        }
    }
}

bool CLI_numericFormHolds(const cli_numeric_form& form, double value) {
    if (std::isnan(value)) return false;
    // Zero must pass before the magnitude test, because it lies below magnitude_min.
    if (value == 0) return true;
    if (form.kind == K::FLOATING) {
        const double magnitude = std::fabs(value);
        return magnitude >= form.magnitude_min && magnitude <= form.magnitude_max;
    }
    // The fraction counts at both ends: -0.5 does not fit an unsigned form, although it would
    // truncate to 0. Infinities fail here and in the floating test.
    return value >= static_cast<double>(form.minimum) && value <= static_cast<double>(form.maximum);
}

void CLI_storeNumericForm(const cli_numeric_form& form, double value, void* target) {
    if (form.kind == K::FLOATING) {
        if (form.size == 4) {
            const float f = static_cast<float>(value);
            std::memcpy(target, &f, sizeof f);
        } else {
            std::memcpy(target, &value, sizeof value);
        }
        return;
    }
    // The caller has checked the range with CLI_numericFormHolds or an equal test; converting a
    // double beyond uint64_t would be undefined. For -12.7, whole is -12, passed on as negative
    // with magnitude 12.
    const double whole = std::trunc(value);
    CLI_storeIntegerForm(form, whole < 0, static_cast<uint64_t>(std::fabs(whole)), target);
}

void CLI_storeIntegerForm(const cli_numeric_form& form, bool negative, uint64_t magnitude,
                          void* target) {
    // Two's complement of the magnitude in the form's width.
    const uint64_t bits = negative ? ~magnitude + 1 : magnitude;
    // Narrowing keeps the low bytes, which hold the right pattern for a fitting value: -128 has
    // magnitude 128 and stores 0x80 in one byte.
    switch (form.size) {
        case 1: {
            const uint8_t v = static_cast<uint8_t>(bits);
            std::memcpy(target, &v, 1);
            break;
        }
        case 2: {
            const uint16_t v = static_cast<uint16_t>(bits);
            std::memcpy(target, &v, 2);
            break;
        }
        default: {
            const uint32_t v = static_cast<uint32_t>(bits);
            std::memcpy(target, &v, 4);
            break;
        }
    }
}

// Each division drops one digit, so 1000 gives 4.
uint32_t CLI_decimalDigitCount(uint64_t magnitude) {
    uint32_t digits = 0;
    while (magnitude != 0) {
        ++digits;
        magnitude /= 10;
    }
    return digits;
}
