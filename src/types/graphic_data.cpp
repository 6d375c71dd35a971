// Graphic data fetched into application buffers and application values
// into graphic parameter variables.
#include "types/graphic_data.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/converter_results.h"

namespace {

// Moves double-byte text both ways between values counted in characters and application buffers
// counted in bytes. The exported functions trace their entry, hand the work to one of two local
// helpers and pass its result through CLI_conversionExit. The outbound helper cuts a value that is
// too long and may warn, while the inbound one fails it. Both inbound entry points share one
// helper and differ in their trace number and in the flag that chooses how a value's length is
// measured.
constexpr uint32_t TRC_COPY_GRAPHIC_DATA = 175;
constexpr uint32_t TRC_COPY_GRAPHIC_VALUE = 187;
constexpr uint32_t TRC_COPY_GRAPHIC_VALUE2 = 188;

int16_t copyGraphicData(char* target, SQLLEN target_length, SQLLEN* out_length, const char* source,
                        uint32_t source_chars, uint8_t patch_dbchar_nts, SQLULEN max_length,
                        uint8_t output_nts, int16_t c_type, cli_diag_list* diag) {
    // One flag decides both the room reserved for the two zero bytes and whether they are written,
    // so the two steps below cannot disagree.
    const bool nul = (c_type == SQL_C_DBCHAR ? output_nts : patch_dbchar_nts) != 0;
    if (CLI_checkPointerArg(target, diag) != 0) return -1;
    // A null source is accepted for an empty value, because the copy is then skipped.
    if (source_chars != 0 && CLI_checkPointerArg(source, diag) != 0) return -1;
    if (target_length < 0) return CLI_conversionError(CLI_ERR_LENGTH, diag);
    // The cast comes before the doubling: in uint32_t a count of 2^31 would wrap to 0.
    const SQLLEN full = 2 * static_cast<SQLLEN>(source_chars);
    const SQLLEN terminator = nul ? 2 : 0;
    const bool fits = full <= target_length - terminator;
    SQLLEN copied = full;
    if (!fits) {
        // Whole characters only, and room for both zero bytes.
        copied = target_length - terminator;
        if (copied < 0) copied = 0;
        // Clearing the low bit drops half a character. With 7 bytes and a terminator, 7 - 2 = 5
        // becomes 4, so two characters are copied and the zeros go to bytes 4 and 5.
        copied &= ~static_cast<SQLLEN>(1);
    }
    if (copied > 0) std::memcpy(target, source, static_cast<size_t>(copied));
    if (nul) {
        // A buffer of one byte gets a single zero and an empty one gets none, so nothing is
        // written past target_length.
        const SQLLEN zeros = target_length - copied < 2 ? target_length - copied : 2;
        if (zeros > 0) std::memset(target + copied, 0, static_cast<size_t>(zeros));
    }
    // Set for a cut value too, and without the terminator, so the caller can work out how much was
    // lost.
    if (out_length != nullptr) *out_length = full;
    if (fits) return 0;
    // For 10 bytes with a terminator, a max_length of 8 leaves 6, less than 10, so the cut passes
    // silently. With 12 it leaves 10, so the buffer is what cut the value and the warning is
    // raised.
    const bool cut_by_max_length =
        max_length != 0 && static_cast<SQLLEN>(max_length) - terminator < full;
    return cut_by_max_length ? 0 : CLI_conversionWarning(CLI_ERR_TRUNCATED, diag);
}

// `character_source`: an SQL_C_CHAR value, which one NUL ends; an
// SQL_C_DBCHAR value ends with a double-byte NUL.
int16_t copyGraphicValue(int16_t sql_type, char* target, SQLLEN target_chars,
                         uint32_t* out_length_word, const char* source, const SQLLEN* source_length,
                         bool character_source, cli_diag_list* diag) {
    const SQLLEN given = source_length != nullptr ? *source_length : SQL_NTS;
    // Measured by pairs, a NUL-terminated character value with a single-byte
    // character at its end would lose that byte without a word.
    const SQLLEN n =
        character_source ? CLI_strLenNts(source, given) : CLI_dbcsLenNts(source, given);
    // The limit on n lets it be narrowed into the 32-bit length word. The limit on target_chars
    // keeps the doubling below from overflowing.
    if (n < 0 || target_chars < 0 || n > UINT32_MAX || target_chars > INT64_MAX / 2)
        return CLI_conversionError(CLI_ERR_LENGTH, diag);
    // Half a double-byte character is no character.
    if (n % 2 != 0) return CLI_conversionError(CLI_ERR_ASSIGNMENT, diag);
    // The capacity is passed in bytes and no terminator is asked for. Any non-zero result counts
    // as failure here, so a shortened value is never accepted.
    if (CLI_copyStringOut(target, 2 * target_chars, nullptr, source, n, 0, CLI_ERR_RIGHT_TRUNC, 0,
                          diag) != 0)
        return -1;
    // Written only after a successful copy. Ten bytes give 10 for SQL_DBCLOB and 5 for the other
    // types.
    if (out_length_word != nullptr)
        *out_length_word = static_cast<uint32_t>(sql_type == SQL_DBCLOB ? n : n / 2);
    return 0;
}

}  // namespace

int16_t CLI_copyGraphicData(char* target, SQLLEN target_length, SQLLEN* out_length,
                            const char* source, uint32_t source_chars, uint8_t patch_dbchar_nts,
                            SQLULEN max_length, uint8_t /*wchartype*/, uint8_t output_nts,
                            int16_t c_type, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_GRAPHIC_DATA);
    return CLI_conversionExit(
        CLI_TRC_FRAME, TRC_COPY_GRAPHIC_DATA,
        copyGraphicData(target, target_length, out_length, source, source_chars, patch_dbchar_nts,
                        max_length, output_nts, c_type, diag));
}

int16_t CLI_copyGraphicValue(int16_t sql_type, char* target, SQLLEN target_chars,
                             uint32_t* out_length_word, const char* source,
                             const SQLLEN* source_length, uint8_t /*wchartype*/,
                             cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_GRAPHIC_VALUE);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_COPY_GRAPHIC_VALUE,
                              copyGraphicValue(sql_type, target, target_chars, out_length_word,
                                               source, source_length, true, diag));
}

int16_t CLI_copyGraphicValue2(int16_t sql_type, char* target, SQLLEN target_chars,
                              uint32_t* out_length_word, const char* source,
                              const SQLLEN* source_length, uint8_t /*wchartype*/,
                              cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_COPY_GRAPHIC_VALUE2);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_COPY_GRAPHIC_VALUE2,
                              copyGraphicValue(sql_type, target, target_chars, out_length_word,
                                               source, source_length, false, diag));
}
