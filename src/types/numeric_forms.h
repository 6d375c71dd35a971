// The numeric C forms: width, range and precision of every integer and
// floating C type, and reading and storing a value of a form in a buffer of
// any alignment.
#pragma once

#include <cstddef>
#include <cstdint>

enum class cli_form_kind : uint8_t { SIGNED, UNSIGNED, FLOATING };

struct cli_numeric_form {
    int16_t c_type;
    uint8_t size;
    cli_form_kind kind;
    int64_t minimum;       // integer forms
    uint64_t maximum;      // integer forms
    double magnitude_min;  // floating forms: smallest non-zero magnitude
    double magnitude_max;
    uint8_t precision;  // digits of the form's SQL counterpart
};

// The form of a numeric C type (the tiny, short and long integers in their
// plain, signed and unsigned variants, SQL_C_BIT, SQL_C_FLOAT,
// SQL_C_DOUBLE); null for any other code.
const cli_numeric_form* CLI_numericForm(int16_t c_type);

// The value held at `source` in the form, as a double (exact for every
// integer form).
double CLI_readNumericForm(const cli_numeric_form& form, const void* source);

// Whether `value` fits the form: zero always; integers by the full value,
// floating forms by magnitude. NaN never fits.
bool CLI_numericFormHolds(const cli_numeric_form& form, double value);

// Stores `value` (fitting the form) at `target`: integers truncated toward
// zero, SQL_C_FLOAT narrowed.
void CLI_storeNumericForm(const cli_numeric_form& form, double value, void* target);
// Stores an integer given as sign and magnitude (fitting the form).
void CLI_storeIntegerForm(const cli_numeric_form& form, bool negative, uint64_t magnitude,
                          void* target);

// Decimal digits of an integer's magnitude (0 for zero).
uint32_t CLI_decimalDigitCount(uint64_t magnitude);
