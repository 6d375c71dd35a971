// Numbers from text, to text and to other numbers.
#include "types/numeric_conversions.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/converter_results.h"
#include "types/number_text.h"
#include "types/numeric_forms.h"
#include "types/type_maps.h"

namespace {

// Converts numbers from text, to text and between numeric types; the exported functions only add
// tracing around local helpers. The direction tells which side is an application C type and which
// an SQL type, and formOf turns a type into the form that drives reading, range checks and
// storing. Text bound for an integer is handled digit by digit and never becomes a double, whereas
// values that start as numbers are carried as doubles. Range checks come before the store, so a
// value out of range leaves the target untouched, though the reported size or length may already
// be set.
constexpr uint32_t TRC_CHAR_TO_NUMBER = 166;
constexpr uint32_t TRC_NUMERIC_TO_CHAR = 178;
constexpr uint32_t TRC_NUMERIC_TO_NUMERIC = 185;

// The form a value of `type` is held in: the C type itself for
// CLI_CONV_TO_C, the SQL type's default C type otherwise (07006 when it
// has none or it is not numeric).
const cli_numeric_form* formOf(int16_t type, bool type_is_sql, cli_diag_list* diag) {
    int16_t c_type = type;
    // A failed lookup returns without recording anything here, unlike a C type with no numeric
    // form below. Callers add no diagnostic of their own and just return -1 on null.
    if (type_is_sql && CLI_getDefaultCType(type, &c_type, 0, 0, 0, diag) != 0) return nullptr;
    const cli_numeric_form* form = CLI_numericForm(c_type);
    if (form == nullptr) CLI_recordDriverError(CLI_ERR_RESTRICTED_TYPE, diag);
    return form;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text's length by the length-cell rules, ended by a NUL within it.
// -1 for a negative length other than SQL_NTS.
SQLLEN textLength(const char* text, const SQLLEN* length_cell) {
    // Null text counts as empty whatever the length cell holds, so charToNumber rejects it like
    // blank text and never reads through the pointer.
    if (text == nullptr) return 0;
    if (length_cell == nullptr || *length_cell == SQL_NTS)
        return static_cast<SQLLEN>(std::strlen(text));
    if (*length_cell < 0) return -1;
    // The cell is an upper limit: a cell of 10 over "12" and a NUL gives 2, and without a NUL all
    // 10 bytes count. The search never goes beyond the cell.
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(*length_cell));
    return nul != nullptr ? static_cast<const char*>(nul) - text : *length_cell;
}

// The text of a number held in `form` at `source`; its length, or 0 for a
// value that has no text (infinity, NaN).
size_t formatNumber(const cli_numeric_form& form, const void* source, char* out) {
    if (form.kind == cli_form_kind::FLOATING) {
        const double value = CLI_readNumericForm(form, source);
        // The form's size picks the precision: 1.5 becomes 1.500000e+00 from a 4-byte form and
        // 1.50000000000000e+000 from a larger one.
        return form.size == 4 ? CLI_formatExponent(value, 6, 2, out)
                              : CLI_formatExponent(value, 14, 3, out);
    }
    const double value = CLI_readNumericForm(form, source);
    // Signed and unsigned values need separate casts, as one above 2^63 - 1 does not fit long
    // long. A 64-bit integer takes at most 20 characters, well within the 32 bytes allowed.
    const int n = form.kind == cli_form_kind::UNSIGNED
                      ? std::snprintf(out, 32, "%llu", static_cast<unsigned long long>(value))
                      : std::snprintf(out, 32, "%lld", static_cast<long long>(value));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

int16_t charToNumber(int16_t type, void* target, SQLLEN* out_size, const char* text,
                     const SQLLEN* text_length, int16_t direction, uint8_t validate,
                     const uint8_t* /*codepage_map*/, uint8_t decimal_point, cli_diag_list* diag) {
    const SQLLEN length = textLength(text, text_length);
    if (length < 0) return CLI_conversionError(CLI_ERR_LENGTH, diag);
    // Here the type describes the target. Towards SQL it is an SQL type, and the number is stored
    // in that type's default C form.
    const cli_numeric_form* form = formOf(type, direction == CLI_CONV_TO_SQL, diag);
    if (form == nullptr) return -1;
    // Set before the text is looked at, so the caller gets the size even when the conversion then
    // fails.
    if (out_size != nullptr) *out_size = form->size;

    size_t begin = 0;
    const size_t end = static_cast<size_t>(length);
    while (begin < end && isBlank(text[begin])) ++begin;
    // Empty and all-blank text is an error, not zero.
    if (begin == end) return CLI_conversionError(CLI_ERR_ASSIGNMENT, diag);

    // With ',' as the decimal point the text's first '.' reads as one too.
    const char point = decimal_point == ',' ? ',' : '.';
    // Counted from the first non-blank, because that is where the scan starts. With ',' as the
    // point, "1.234,5" has its '.' at index 1 and is read as 1.234; the ",5" remains as trailing
    // text.
    size_t also_point = CLI_NO_POINT;
    if (point == ',') {
        const void* dot = std::memchr(text + begin, '.', end - begin);
        if (dot != nullptr)
            also_point = static_cast<size_t>(static_cast<const char*>(dot) - (text + begin));
    }
    cli_number_text number;
    const size_t used = CLI_scanNumberText(text + begin, end - begin, point, also_point, &number);
    if (used == 0) return CLI_conversionError(CLI_ERR_ASSIGNMENT, diag);
    // Without validation whatever follows the number is ignored, so "12abc" gives 12. With it only
    // spaces and tabs may follow.
    if (validate != 0) {
        size_t rest = begin + used;
        while (rest < end && isBlank(text[rest])) ++rest;
        if (rest != end)
            return CLI_conversionError(
                form->c_type == SQL_C_BIT ? CLI_ERR_OUT_OF_RANGE : CLI_ERR_ASSIGNMENT, diag);
    }

    if (form->kind == cli_form_kind::FLOATING) {
        double value = 0;
        // Two limits apply: the text must fit a double at all, and that double must then fit this
        // form.
        if (!CLI_numberToDouble(number, &value) || !CLI_numericFormHolds(*form, value))
            return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
        CLI_storeNumericForm(*form, value, target);
        return 0;
    }
    uint64_t magnitude = 0;
    bool fraction = false;
    // The range test sees the fraction, so with a maximum of 127 the text "127.5" is an error and
    // is not cut to 127. The second call then fetches the magnitude to store.
    if (!CLI_numberInIntegerRange(number, form->minimum, form->maximum) ||
        !CLI_numberIntegerPart(number, &magnitude, &fraction))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // Sign and magnitude travel separately, so -128 goes as a negative 128 and needs no wider
    // signed type.
    CLI_storeIntegerForm(*form, number.negative, magnitude, target);
    // The integer is already stored at this point: "12.7" delivers 12 together with the warning.
    if (fraction) {
        return CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    }
    return 0;
}

int16_t numericToChar(int16_t type, char* target, SQLLEN target_length, SQLLEN* out_length,
                      const void* source, int16_t direction, uint8_t nul_terminate,
                      cli_diag_list* diag) {
    const bool to_c = direction == CLI_CONV_TO_C;
    // The type describes the source here, so it is an SQL type when the text goes to the
    // application, the reverse of charToNumber.
    const cli_numeric_form* form = formOf(type, to_c, diag);
    if (form == nullptr) return -1;
    char text[40];
    const size_t n = formatNumber(*form, source, text);
    if (n == 0) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // Reported before the fit test and without the NUL, so a caller whose buffer is too small
    // still learns the text length.
    if (out_length != nullptr) *out_length = static_cast<SQLLEN>(n);
    // The whole text must fit: a number cut short would be another number.
    const bool terminate = to_c && nul_terminate != 0;
    // Only text going to the application can be terminated. "123" then needs 4 bytes, and a 3-byte
    // buffer is an error.
    const SQLLEN need = static_cast<SQLLEN>(n) + (terminate ? 1 : 0);
    if (target_length < need) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    SQLLEN copied = 0;
    // The fit is already assured, so no cut is expected. The copied count stays local because
    // out_length was set above.
    const int rc = CLI_copyStringOut(target, target_length, &copied, text, static_cast<SQLLEN>(n),
                                     terminate ? 1 : 0, CLI_ERR_TRUNCATED, 0, diag);
    return static_cast<int16_t>(rc);
}

int16_t numericToNumeric(int16_t target_type, int16_t source_type, void* target, SQLLEN* out_size,
                         const void* source, int16_t direction, cli_diag_list* diag) {
    const bool to_c = direction == CLI_CONV_TO_C;
    // The two lookups take opposite flags, so exactly one side is treated as an SQL type. The
    // target is resolved first, and its error is the one reported when both types are unusable.
    const cli_numeric_form* target_form = formOf(target_type, !to_c, diag);
    if (target_form == nullptr) return -1;
    const cli_numeric_form* source_form = formOf(source_type, to_c, diag);
    if (source_form == nullptr) return -1;
    const double value = CLI_readNumericForm(*source_form, source);
    if (out_size != nullptr) *out_size = target_form->size;
    if (!CLI_numericFormHolds(*target_form, value))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // A 32-bit integer keeps its digits in a float only up to REAL's 7.
    const bool long_source = source_form->size == 4 && source_form->kind != cli_form_kind::FLOATING;
    // Applies even when the value is within range: 1234567 has 7 digits and passes, 12345678 has 8
    // and is refused. The sign is removed first, since the count takes an unsigned number.
    if (target_form->c_type == SQL_C_FLOAT && long_source &&
        CLI_decimalDigitCount(static_cast<uint64_t>(value < 0 ? -value : value)) > 7)
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    CLI_storeNumericForm(*target_form, value, target);
    // Only a floating source can bring a fraction into an integer. For 3.7, trunc gives 3, so the
    // call warns after storing; 3.0 passes without a warning.
    if (target_form->kind != cli_form_kind::FLOATING &&
        source_form->kind == cli_form_kind::FLOATING && std::trunc(value) != value) {
        return CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    }
    return 0;
}

}  // namespace

// The type names the target, while the text is the source in both directions. The helper's result,
// warning or error included, leaves through CLI_conversionExit under the same trace number as the
// entry.
int16_t CLI_convertCharToNumber(int16_t type, void* target, SQLLEN* out_size, const char* text,
                                const SQLLEN* text_length, int16_t direction, uint8_t validate,
                                const uint8_t* codepage_map, uint8_t decimal_point,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHAR_TO_NUMBER);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_CHAR_TO_NUMBER,
                              charToNumber(type, target, out_size, text, text_length, direction,
                                           validate, codepage_map, decimal_point, diag));
}

int16_t CLI_numericToChar(int16_t type, char* target, SQLLEN target_length, SQLLEN* out_length,
                          const void* source, int16_t direction, uint8_t nul_terminate,
                          cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_NUMERIC_TO_CHAR);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_NUMERIC_TO_CHAR,
                              numericToChar(type, target, target_length, out_length, source,
                                            direction, nul_terminate, diag));
}

// The direction applies to both types at once: towards C the target is a C type and the source an
// SQL type, and otherwise the roles swap.
int16_t CLI_numericToNumeric(int16_t target_type, int16_t source_type, void* target,
                             SQLLEN* out_size, const void* source, int16_t direction,
                             cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_NUMERIC_TO_NUMERIC);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_NUMERIC_TO_NUMERIC,
        numericToNumeric(target_type, source_type, target, out_size, source, direction, diag));
}
