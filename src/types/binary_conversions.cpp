// Character and binary values for parameters, and the hexadecimal text of
// binary data both ways.
#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "types/converter_results.h"
#include "types/numeric_conversions.h"

namespace {

// Copies character values and converts between binary data and hexadecimal text, with bounds
// checks and truncation reported through the diagnostic list. Each exported function at the end
// writes a trace entry, runs its worker from the unnamed namespace and sends the result out
// through CLI_conversionExit. The functions keep no state between calls.
constexpr uint32_t TRC_COPY_CHAR_VALUE = 184;
constexpr uint32_t TRC_HEX_TO_BINARY = 189;
constexpr uint32_t TRC_HEX_DIGIT = 190;
constexpr uint32_t TRC_BINARY_TO_HEX = 238;

// Most bytes whose hexadecimal length an SQLLEN holds.
constexpr SQLLEN SQLLEN_MAX_BYTES = INT64_MAX / 2;

// A null `source_length` means NUL-terminated text. Any non-zero outcome of the copy is returned
// as -1, and the length word is then left as it was.
int16_t copyCharValue(char* target, SQLLEN target_length, uint32_t* out_length_word,
                      const char* source, const SQLLEN* source_length, cli_diag_list* diag) {
    const SQLLEN n = CLI_strLenNts(source, source_length != nullptr ? *source_length : SQL_NTS);
    // The length word is 32 bits: a longer value is no valid length.
    if (n < 0 || n > UINT32_MAX) return CLI_conversionError(CLI_ERR_LENGTH, diag);
    const int rc = CLI_copyStringOut(target, target_length, nullptr, source, n, 0,
                                     CLI_ERR_RIGHT_TRUNC, 0, diag);
    if (rc != 0) return -1;
    if (out_length_word != nullptr) *out_length_word = static_cast<uint32_t>(n);
    return 0;
}

// Gives 0 to 15 for a digit in either case, so 'b' and 'B' both give 11. `*out` is not written for
// any other character.
int16_t hexDigitValue(uint8_t character, uint8_t* out, cli_diag_list* diag) {
    if (character >= '0' && character <= '9') *out = static_cast<uint8_t>(character - '0');
    else if (character >= 'A' && character <= 'F')
        *out = static_cast<uint8_t>(character - 'A' + 10);
    else if (character >= 'a' && character <= 'f')
        *out = static_cast<uint8_t>(character - 'a' + 10);
    else return CLI_conversionError(CLI_ERR_ASSIGNMENT, diag);
    return 0;
}

// Turns each pair of digits into one byte and reports the number of bytes written, not the number
// needed. A null `text_length` means NUL-terminated text.
int16_t hexToBinary(uint8_t* target, SQLLEN target_length, uint32_t* out_length_word,
                    const char* text, const SQLLEN* text_length, cli_diag_list* diag) {
    SQLLEN n = CLI_strLenNts(text, text_length != nullptr ? *text_length : SQL_NTS);
    // Limiting n / 2 keeps the byte count within the 32-bit length word and also keeps n + 1 below
    // from overflowing.
    if (n < 0 || target_length < 0 || n / 2 > UINT32_MAX)
        return CLI_conversionError(CLI_ERR_LENGTH, diag);
    if (n > 0 && CLI_checkPointerArg(target, diag) != 0) return -1;
    bool cut = false;
    // The needed size is rounded up, so an odd last digit counts as a byte here. Five digits into
    // 2 bytes convert four digits and report truncation; five digits into 3 bytes also convert
    // four, but without a warning.
    if (target_length < (n + 1) / 2) {
        n = 2 * target_length;
        cut = true;
    } else {
        n &= ~static_cast<SQLLEN>(1);  // an odd last digit is dropped
    }
    SQLLEN written = 0;
    int16_t rc = 0;
    for (SQLLEN i = 0; i < n; i += 2) {
        uint8_t high = 0;
        uint8_t low = 0;
        // A bad digit stops the loop but keeps what was converted: "12G4" stores 0x12, sets the
        // length word to 1 and returns -1.
        if (CLI_hexDigitValue(static_cast<uint8_t>(text[i]), &high, diag) != 0 ||
            CLI_hexDigitValue(static_cast<uint8_t>(text[i + 1]), &low, diag) != 0) {
            rc = -1;
            break;
        }
        target[written++] = static_cast<uint8_t>(high << 4 | low);
    }
    if (out_length_word != nullptr) *out_length_word = static_cast<uint32_t>(written);
    // The truncation warning is posted only if all converted digits were good, so it never
    // replaces an error.
    if (rc == 0 && cut) {
        rc = CLI_conversionWarning(CLI_ERR_RIGHT_TRUNC, diag);
    }
    return rc;
}

// Writes two upper-case digits per byte, and a NUL when asked for and there is room for one.
int16_t binaryToHex(char* target, SQLLEN target_length, SQLLEN* out_length, const uint8_t* bytes,
                    SQLLEN byte_count, uint8_t nul_terminate, cli_diag_list* diag) {
    static const char digits[] = "0123456789ABCDEF";
    // The upper bound on `byte_count` keeps the doubling below from overflowing.
    if (target_length < 0 || byte_count < 0 || byte_count > SQLLEN_MAX_BYTES)
        return CLI_conversionError(CLI_ERR_LENGTH, diag);
    const SQLLEN need = 2 * byte_count;
    SQLLEN room = need;
    int16_t rc = 0;
    // With a NUL wanted and a target length of 0 this is -1, so even zero bytes give the
    // truncation warning and the room is set to 0.
    const SQLLEN limit = nul_terminate != 0 ? target_length - 1 : target_length;
    if (need > limit) {
        rc = CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
        room = limit < 0 ? 0 : limit;
    }
    // The full length in digits, without the NUL, is reported even when the text is cut, so the
    // caller can tell what size to provide.
    if (out_length != nullptr) *out_length = need;
    // Only whole pairs are written. Three bytes into 6 characters with a NUL leave room for 5, so
    // two bytes become four digits, the NUL goes to index 4 and the reported length is 6.
    const SQLLEN whole = room / 2;
    for (SQLLEN i = 0; i < whole; ++i) {
        target[2 * i] = digits[bytes[i] >> 4];
        target[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    if (nul_terminate != 0 && target_length > 0) target[2 * whole] = '\0';
    return rc;
}

}  // namespace

int16_t CLI_copyCharValue(char* target, SQLLEN target_length, uint32_t* out_length_word,
                          const char* source, const SQLLEN* source_length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_CHAR_VALUE);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_COPY_CHAR_VALUE,
        copyCharValue(target, target_length, out_length_word, source, source_length, diag));
}

// Also called by hexToBinary for each digit, so a traced conversion shows an entry and exit per
// digit.
int16_t CLI_hexDigitValue(uint8_t character, uint8_t* out, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_HEX_DIGIT);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_HEX_DIGIT, hexDigitValue(character, out, diag));
}

int16_t CLI_hexToBinary(uint8_t* target, SQLLEN target_length, uint32_t* out_length_word,
                        const char* text, const SQLLEN* text_length, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_HEX_TO_BINARY);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_HEX_TO_BINARY,
        hexToBinary(target, target_length, out_length_word, text, text_length, diag));
}

int16_t CLI_binaryToHex(char* target, SQLLEN target_length, SQLLEN* out_length,
                        const uint8_t* bytes, SQLLEN byte_count, uint8_t nul_terminate,
                        cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BINARY_TO_HEX);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_BINARY_TO_HEX,
        binaryToHex(target, target_length, out_length, bytes, byte_count, nul_terminate, diag));
}
