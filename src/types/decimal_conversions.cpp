// Packed decimals from text and numbers, and to text, numbers and bytes, on
// the exact packed-decimal services of the runtime.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/converter_results.h"
#include "types/numeric_conversions.h"
#include "types/numeric_forms.h"
#include "vyrsys.h"

namespace {

// Moves decimals between packed form, text, numbers and raw bytes, with text as the common middle
// step. A number is first written out as text and then takes the same path as character input. A
// packed decimal on its way to a number is first turned into text, whose digits are counted
// against the target type. Precision and scale travel together in one packed word, which is
// checked before packed data is read with it. The exported functions add tracing, and some workers
// call them, so their traces nest.
constexpr uint32_t TRC_CHAR_TO_DECIMAL = 182;
constexpr uint32_t TRC_NUMERIC_TO_DECIMAL = 13;
constexpr uint32_t TRC_DECIMAL_TO_CHAR = 183;
constexpr uint32_t TRC_DECIMAL_TO_NUMERIC = 186;
constexpr uint32_t TRC_DECIMAL_AS_BINARY = 87;

// Room for the longest decimal text: sign, "0.", 31 digits and the NUL.
constexpr size_t DECIMAL_TEXT_SIZE = 48;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The scale may equal the precision, which means a value with no whole digits.
bool validPackedWord(uint32_t precision, uint32_t scale) {
    return precision >= 1 && precision <= CLI_DECIMAL_MAX_PRECISION && scale <= precision;
}

// The decimal's text in the driver's form: no '+', no leading zeros, one
// '0' before a point unless scale equals precision, "0" for a zero of
// scale 0. 0, or the service's non-zero result.
int decimalText(const uint8_t* packed, uint32_t precision, uint32_t scale, char* out) {
    char raw[DECIMAL_TEXT_SIZE];
    const int rc = osDecimalToText(packed, static_cast<uint16_t>(precision),
                                   static_cast<uint16_t>(scale), raw, sizeof raw);
    if (rc != 0) return rc;
    const char* p = raw;
    size_t k = 0;
    // The sign is taken off first, so that the zeros behind it can be skipped.
    if (*p == '-' || *p == '+') {
        if (*p == '-') out[k++] = '-';
        ++p;
    }
    while (*p == '0') ++p;
    // After the zeros are skipped, "-000.50" stands at ".50": with precision 5 and scale 2 it
    // becomes "-0.50", while with scale equal to precision no '0' is put back. Reaching the end
    // means that all digits were zeros, and one is restored.
    if ((*p == '.' && scale != precision) || *p == '\0') out[k++] = '0';
    const size_t rest = std::strlen(p);
    // The + 1 copies the NUL too. `out` needs DECIMAL_TEXT_SIZE bytes, as there is no size
    // parameter.
    std::memcpy(out + k, p, rest + 1);
    return 0;
}

// Shortest text of a numeric C value that reads back as the same value, in
// plain decimal form; fraction digits beyond 31 digits in all are cut
// (*cut := whether a non-zero one was). False for infinity and NaN.
bool exactNumberText(const cli_numeric_form& form, const void* source, char* out, size_t size,
                     bool* cut) {
    *cut = false;
    const double value = CLI_readNumericForm(form, source);
    std::to_chars_result r{};
    if (form.kind == cli_form_kind::FLOATING) {
        if (!std::isfinite(value)) return false;
        // A 4-byte value must be formatted as a float. As a double, 0.1f would come out as
        // 0.10000000149011612 instead of 0.1. The size less one keeps a byte for the NUL, which
        // to_chars does not write.
        r = form.size == 4 ? std::to_chars(out, out + size - 1, static_cast<float>(value),
                                           std::chars_format::fixed)
                           : std::to_chars(out, out + size - 1, value, std::chars_format::fixed);
    } else if (form.kind == cli_form_kind::SIGNED) {
        r = std::to_chars(out, out + size - 1, static_cast<long long>(value));
    } else {
        r = std::to_chars(out, out + size - 1, static_cast<unsigned long long>(value));
    }
    // Too little room is also reported as false, and the caller then treats it as out of range.
    if (r.ec != std::errc()) return false;
    *r.ptr = '\0';
    char* point = std::strchr(out, '.');
    if (point == nullptr) return true;
    // The sign and leading zeros do not count as digits. For "0.00123" the scan stops on the point
    // itself, so there are no whole digits.
    const char* digits = out[0] == '-' ? out + 1 : out;
    while (*digits == '0') ++digits;
    const size_t whole = digits < point ? static_cast<size_t>(point - digits) : 0;
    if (whole >= CLI_DECIMAL_MAX_PRECISION) return true;  // the decimal service refuses it
    // Whole and fraction digits share the limit: with 3 whole digits, 28 fraction digits stay.
    // Zeros right after the point use up places as well.
    const size_t keep = CLI_DECIMAL_MAX_PRECISION - whole;
    if (std::strlen(point + 1) > keep) {
        // Cutting only zeros changes nothing, so it does not set *cut.
        for (const char* c = point + 1 + keep; *c != '\0'; ++c)
            if (*c != '0') *cut = true;
        // The text is cut here, not rounded.
        point[1 + keep] = '\0';
    }
    return true;
}

int16_t charToDecimal(cli_stmt* stmt, uint8_t* target, int16_t packed_word,
                      uint32_t* out_length_word, const char* text, const SQLLEN* text_length,
                      uint8_t decimal_point, cli_diag_list* diag) {
    // A null length pointer means that the text ends at its NUL.
    SQLLEN n = CLI_strLenNts(text, text_length != nullptr ? *text_length : SQL_NTS);
    if (n < 0) return CLI_conversionError(CLI_ERR_LENGTH, diag);
    // A NUL inside the given length ends the text early, so a caller may pass the size of a whole
    // buffer: "12" and a NUL in a 10-byte field count as 2 characters.
    const void* nul = text != nullptr ? std::memchr(text, '\0', static_cast<size_t>(n)) : nullptr;
    if (nul != nullptr) n = static_cast<const char*>(nul) - text;
    // Only the characters between the blanks go to the service.
    const char* begin = text;
    const char* end = text + n;
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    // Text made only of blanks gives length 0 and is passed on like that; the service's result
    // decides.
    const size_t length = static_cast<size_t>(end - begin);
    // The service takes a 32-bit length, so a longer text is refused before the cast could shorten
    // it.
    if (length > UINT32_MAX) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);

    // With ',' as the decimal point the first ',' is the point: the service
    // reads a copy with '.' in its place.
    char small[64];
    char* copy = nullptr;
    const char* input = begin;
    // Only the first ',' is looked for; other separators stay in the text as they are.
    const void* comma =
        decimal_point == ',' && length > 0 ? std::memchr(begin, ',', length) : nullptr;
    if (comma != nullptr) {
        // Up to 64 characters fit the stack buffer, and only longer text is allocated. The copy
        // has no NUL, because the length is passed along with it.
        if (length <= sizeof small) copy = small;
        else if (CLI_allocMemory(&copy, length, diag) != 0) return -1;
        std::memcpy(copy, begin, length);
        copy[static_cast<const char*>(comma) - begin] = '.';
        input = copy;
    }
    uint8_t packed[CLI_DECIMAL_PACKED_MAX];
    uint16_t precision = 0;
    uint16_t scale = 0;
    const int rc = osTextToDecimal(input, static_cast<uint32_t>(length), packed, sizeof packed,
                                   &precision, &scale);
    // The copy is released before rc is looked at, so a refused text does not leak it. The stack
    // buffer must not be freed, hence the comparison with `small`.
    if (copy != nullptr && copy != small && CLI_freeMemory(&copy, diag) != 0) return -1;
    if (rc != 0) {
        // Overflow is told apart from every other failure, which is reported as
        // CLI_ERR_ASSIGNMENT.
        const int16_t error = static_cast<int16_t>(rc) == OS_CONV_OVERFLOW ? CLI_ERR_OUT_OF_RANGE
                                                                           : CLI_ERR_ASSIGNMENT;
        return CLI_conversionError(error, diag);
    }
    // Only for a CALL is the value compared with the parameter's declared type. A parameter of
    // precision 5 and scale 2 allows 3 whole digits, so a value of precision 5 and scale 1, with 4
    // of them, is refused. Surplus fraction digits are not tested.
    if (stmt != nullptr && stmt->stmt_kind == CLI_STMT_CALL) {
        const int whole = precision - scale;
        const int allowed = CLI_decimalPrecision(packed_word) - CLI_decimalScale(packed_word);
        if (whole > allowed) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    }
    // The number of bytes written follows the value's own precision, not packed_word, so the
    // target must have room for the widest value it can receive.
    std::memcpy(target, packed, CLI_packedDecimalSize(precision));
    // This word receives the value's precision and scale in packed form, not a byte count. The
    // cast to 16 bits keeps the upper half of the 32-bit word zero.
    if (out_length_word != nullptr)
        *out_length_word = static_cast<uint16_t>(
            CLI_packDecimalLength(static_cast<uint8_t>(precision), static_cast<uint8_t>(scale)));
    return 0;
}

int16_t numericToDecimal(cli_stmt* stmt, int16_t c_type, uint8_t* target, int16_t packed_word,
                         uint32_t* out_length_word, const void* source, cli_diag_list* diag) {
    // A null form means that the C type is not one of the numeric ones.
    const cli_numeric_form* form = CLI_numericForm(c_type);
    if (form == nullptr) return CLI_conversionError(CLI_ERR_RESTRICTED_TYPE, diag);
    // A double's fixed form has at most 309 whole or 343 fraction characters.
    char text[512];
    bool cut = false;
    if (!exactNumberText(*form, source, text, sizeof text, &cut)) {
        // The value is read again to name the reason: NaN has no decimal meaning and is an
        // assignment error, while infinity is out of range.
        const double value = CLI_readNumericForm(*form, source);
        return CLI_conversionError(std::isnan(value) ? CLI_ERR_ASSIGNMENT : CLI_ERR_OUT_OF_RANGE,
                                   diag);
    }
    const SQLLEN nts = SQL_NTS;
    // The text was written with '.', so that is passed as the decimal point whatever the
    // application uses.
    int16_t rc =
        CLI_charToDecimal(stmt, target, packed_word, out_length_word, text, &nts, '.', diag);
    // The warning is added only to a clean result, so an error from the conversion is returned
    // unchanged.
    if (rc == 0 && cut) {
        rc = CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    }
    return rc;
}

int16_t decimalToChar(char* target, SQLLEN target_length, SQLLEN* out_length, const uint8_t* packed,
                      int16_t packed_word, uint8_t nul_terminate, cli_diag_list* diag) {
    const uint32_t precision = CLI_decimalPrecision(packed_word);
    const uint32_t scale = CLI_decimalScale(packed_word);
    char text[DECIMAL_TEXT_SIZE];
    // The word is checked first, so the packed bytes are not read with an impossible precision or
    // scale.
    if (!validPackedWord(precision, scale) || decimalText(packed, precision, scale, text) != 0)
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    const size_t length = std::strlen(text);
    const char* point = std::strchr(text, '.');
    // The integer part, its sign included, must fit with the NUL; only
    // fraction digits may be cut.
    const SQLLEN whole = point != nullptr ? point - text : static_cast<SQLLEN>(length);
    // For "-123.45" the whole part is 4 characters, so 5 bytes are needed with a NUL. Fewer is an
    // error, since losing a whole digit would give a different number.
    if (target_length < whole + (nul_terminate != 0 ? 1 : 0))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // The full length goes in, so a target that lacks room for the fraction is cut there under
    // CLI_ERR_TRUNCATED.
    const int rc =
        CLI_copyStringOut(target, target_length, out_length, text, static_cast<SQLLEN>(length),
                          nul_terminate, CLI_ERR_TRUNCATED, 0, diag);
    return static_cast<int16_t>(rc);
}

int16_t decimalToNumeric(int16_t c_type, void* target, SQLLEN* out_size, const uint8_t* packed,
                         int16_t packed_word, const uint8_t* codepage_map,
                         uint8_t /*nul_terminate*/, uint8_t decimal_point, cli_diag_list* diag) {
    const cli_numeric_form* form = CLI_numericForm(c_type);
    if (form == nullptr) return CLI_conversionError(CLI_ERR_RESTRICTED_TYPE, diag);
    // Set once the type is known and before the value is examined, so it holds even if the
    // conversion then fails.
    if (out_size != nullptr) *out_size = form->size;
    char text[DECIMAL_TEXT_SIZE];
    SQLLEN text_length = 0;
    // The local buffer has room for the longest text, so this call should not cut; the 1 asks for
    // the NUL that the scans below rely on.
    int16_t rc = CLI_decimalToChar(text, sizeof text, &text_length, packed, packed_word, 1, diag);
    if (rc < 0) return rc;
    // Integer digits (after leading zeros) and fraction digits, without sign.
    const char* p = text[0] == '-' ? text + 1 : text;
    while (*p == '0') ++p;
    // A value such as "0.05" counts as no whole digits and 2 fraction digits.
    uint32_t whole = 0;
    while (*p >= '0' && *p <= '9') {
        ++whole;
        ++p;
    }
    const uint32_t fraction = *p == '.' ? static_cast<uint32_t>(std::strlen(p + 1)) : 0;
    // Too many whole digits is an error for integer and floating targets alike, and it is found
    // before the target is written.
    if (whole > form->precision) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // A floating target can hold the size of the value but not all of its digits: if the form's
    // precision were 7, "12345.678" with 5 + 3 digits would bring a warning and still be
    // converted.
    if (form->kind == cli_form_kind::FLOATING && whole + fraction > form->precision) {
        rc = CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
    }
    // The length argument is null because *out_size is already set.
    const int16_t number =
        CLI_convertCharToNumber(c_type, target, nullptr, text, &text_length, CLI_CONV_TO_C, 0,
                                codepage_map, decimal_point, diag);
    // The conversion's error or warning comes first; otherwise the earlier precision warning, if
    // there was one, is returned.
    if (number < 0) return number;
    return number == 1 ? 1 : rc;
}

int16_t copyDecimalAsBinary(uint8_t* target, SQLLEN target_length, SQLLEN* out_length,
                            const uint8_t* packed, int16_t packed_word, cli_diag_list* diag) {
    const uint32_t precision = CLI_decimalPrecision(packed_word);
    // The scale does not affect the byte count, but a word with an impossible scale is refused all
    // the same.
    if (!validPackedWord(precision, CLI_decimalScale(packed_word)))
        return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, diag);
    // The length is explicit and no NUL is asked for, because packed data may itself contain zero
    // bytes.
    const int rc =
        CLI_copyStringOut(reinterpret_cast<char*>(target), target_length, out_length,
                          reinterpret_cast<const char*>(packed), CLI_packedDecimalSize(precision),
                          0, CLI_ERR_TRUNCATED, 0, diag);
    return static_cast<int16_t>(rc);
}

}  // namespace

int16_t CLI_charToDecimal(cli_stmt* stmt, uint8_t* target, int16_t packed_word,
                          uint32_t* out_length_word, const char* text, const SQLLEN* text_length,
                          uint8_t decimal_point, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHAR_TO_DECIMAL);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_CHAR_TO_DECIMAL,
                              charToDecimal(stmt, target, packed_word, out_length_word, text,
                                            text_length, decimal_point, diag));
}

// The worker calls CLI_charToDecimal, so the trace shows that function's entry and exit inside
// this one's.
int16_t CLI_numericToDecimal(cli_stmt* stmt, int16_t c_type, uint8_t* target, int16_t packed_word,
                             uint32_t* out_length_word, const void* source, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_NUMERIC_TO_DECIMAL);
    return CLI_conversionExit(
        CLI_TRC_WORKER, TRC_NUMERIC_TO_DECIMAL,
        numericToDecimal(stmt, c_type, target, packed_word, out_length_word, source, diag));
}

int16_t CLI_decimalToChar(char* target, SQLLEN target_length, SQLLEN* out_length,
                          const uint8_t* packed, int16_t packed_word, uint8_t nul_terminate,
                          cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DECIMAL_TO_CHAR);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_DECIMAL_TO_CHAR,
        decimalToChar(target, target_length, out_length, packed, packed_word, nul_terminate, diag));
}

int16_t CLI_decimalToNumeric(int16_t c_type, void* target, SQLLEN* out_size, const uint8_t* packed,
                             int16_t packed_word, const uint8_t* codepage_map,
                             uint8_t nul_terminate, uint8_t decimal_point, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DECIMAL_TO_NUMERIC);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_DECIMAL_TO_NUMERIC,
                              decimalToNumeric(c_type, target, out_size, packed, packed_word,
                                               codepage_map, nul_terminate, decimal_point, diag));
}

// The application gets the packed bytes themselves, unconverted, and needs the precision and scale
// from elsewhere to read them.
int16_t CLI_copyDecimalAsBinary(uint8_t* target, SQLLEN target_length, SQLLEN* out_length,
                                const uint8_t* packed, int16_t packed_word, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DECIMAL_AS_BINARY);
    return CLI_conversionExit(
        CLI_TRC_WORKER, TRC_DECIMAL_AS_BINARY,
        copyDecimalAsBinary(target, target_length, out_length, packed, packed_word, diag));
}
