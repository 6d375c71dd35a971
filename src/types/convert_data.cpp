// The conversion dispatcher: one converter per direction, SQL type and C
// type, given the fields of the conversion record it needs.
#include <cstring>

#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/conversion_matrix.h"
#include "types/converter_results.h"
#include "types/datetime_values.h"
#include "types/graphic_data.h"
#include "types/locator_data.h"
#include "types/numeric_conversions.h"
#include "types/numeric_forms.h"
#include "types/type_families.h"
#include "types/type_maps.h"

namespace {

// Converts one value between an application buffer and server data by choosing a converter from
// the direction, the SQL type and the C type. CLI_convertData gathers the connection's settings,
// copies the caller's record and hands both to convertToC or convertToSql. Those branch by type
// family and pass on only the fields that a converter needs. The pair is not checked against the
// conversion matrix here: one without a converter falls through to 0 with nothing written or
// posted, so callers should have asked CLI_checkConversion first. Converter results travel back
// unchanged as 0, 1 or -1.
constexpr uint32_t TRC_CONVERT_DATA = 54;

// Decimal and numeric types are absent because their data is packed and their length is a
// precision and scale word; they take the CLI_isDecimalSqlType branches instead.
bool isNumericSqlType(int16_t t) {
    return t == SQL_BIT || t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER ||
           t == SQL_REAL || t == SQL_FLOAT || t == SQL_DOUBLE;
}
// A C type counts as numeric exactly when CLI_numericForm has an entry for it, so the entries
// there decide which branch a type takes here.
bool isNumericCType(int16_t t) { return CLI_numericForm(t) != nullptr; }

// Data FOR BIT DATA delivered as characters when BitData is 0.
int16_t characterTypeOfBinary(int16_t t) {
    // SQL_VARBINARY becomes SQL_VARCHAR, so convertToC copies its bytes to an SQL_C_CHAR buffer as
    // they are instead of writing them as hex. Types not listed, the locators among them, keep
    // their value.
    switch (t) {
        case SQL_BINARY: return SQL_CHAR;
        case SQL_VARBINARY: return SQL_VARCHAR;
        case SQL_LONGVARBINARY: return SQL_LONGVARCHAR;
        case SQL_BLOB: return SQL_CLOB;
        default: return t;
    }
}

// What the statement's connection supplies.
struct stmt_settings {
    // The initial values apply when there is no statement or no connection to ask.
    uint8_t decimal_point = '.';
    uint8_t wchartype = 0;
    uint8_t patch_dbchar_nts = 0;
};

// Each link from statement to connection to environment may be null. The defaults stay for
// whatever cannot be reached, so a connection without an environment still supplies its two own
// settings.
stmt_settings settingsOf(const cli_stmt* stmt) {
    stmt_settings out;
    const cli_dbc* dbc = stmt != nullptr ? stmt->dbc : nullptr;
    if (dbc == nullptr) return out;
    out.wchartype = dbc->wchartype;
    out.patch_dbchar_nts = dbc->patch_dbchar_nts;
    // A NUL decimal point means none was set, and '.' stays in force.
    if (dbc->env != nullptr && dbc->env->decimal_point != '\0')
        out.decimal_point = static_cast<uint8_t>(dbc->env->decimal_point);
    return out;
}

// Copies server bytes to the application unchanged, limited by the buffer length and by
// max_length. `nul` asks for a terminator; callers pass 0 for binary targets, where an extra byte
// would not belong to the data.
int16_t copyOut(const cli_conv_args& a, uint8_t nul) {
    return static_cast<int16_t>(
        CLI_copyStringOut(static_cast<char*>(a.app_buffer), a.app_length, a.app_length_cell,
                          static_cast<const char*>(a.server_data), a.server_length, nul,
                          CLI_ERR_TRUNCATED, a.max_length, a.diag));
}

// A number into a numeric C type, or as bytes of the SQL type's default C
// form into an SQL_C_BINARY buffer large enough for it.
int16_t numberToC(const cli_conv_args& a) {
    // A local copy, because a binary target is replaced below by the C type whose form is really
    // written.
    int16_t c_type = a.c_type;
    if (c_type == SQL_C_BINARY) {
        if (CLI_getDefaultCType(a.sql_type, &c_type, 0, 0, 0, a.diag) != 0) return -1;
        // The bytes are only useful whole, so a short buffer is an error rather than a truncation:
        // an 8-byte form with app_length 4 fails before anything is written. Other numeric targets
        // have their size fixed by the type, and app_length is not consulted for them.
        const cli_numeric_form* form = CLI_numericForm(c_type);
        if (form != nullptr && a.app_length < form->size)
            return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, a.diag);
    }
    // The target type and buffer come first and the source after them; numberToSql passes the two
    // sides the other way round.
    return CLI_numericToNumeric(c_type, a.sql_type, a.app_buffer, a.app_length_cell, a.server_data,
                                CLI_CONV_TO_C, a.diag);
}

// Server dates and times arrive as text. Character targets get reformatted text, while struct
// targets are parsed with the environment's character map. max_length plays no part here.
int16_t datetimeToC(const cli_conv_args& a, const char* text) {
    const int16_t c = a.c_type;
    const int32_t n = a.server_length;
    const uint8_t* map = a.codepage_map;
    char* buffer = static_cast<char*>(a.app_buffer);
    // A binary buffer takes the server's text whole, as a column bound that
    // way gets it from the server itself.
    if (c == SQL_C_BINARY) {
        // Refusing a short buffer here means the copy below never truncates. A 10-byte date needs
        // app_length of at least 10; with 8 it fails and nothing is copied.
        if (a.app_length < n) return CLI_conversionError(CLI_ERR_OUT_OF_RANGE, a.diag);
        return static_cast<int16_t>(CLI_copyStringOut(buffer, a.app_length, a.app_length_cell, text,
                                                      n, 0, CLI_ERR_TRUNCATED, 0, a.diag));
    }
    // Pairs with no meaning, such as SQL_DATE into SQL_C_TIME, reach the final return of their
    // case and give 0 with the buffer untouched.
    switch (a.sql_type) {
        case SQL_DATE:
            if (c == SQL_C_CHAR)
                return CLI_dateTextToChar(buffer, a.app_length, a.app_length_cell, text, n,
                                          a.output_nts, a.diag);
            if (c == SQL_C_DATE)
                return CLI_parseDate(static_cast<DATE_STRUCT*>(a.app_buffer), a.app_length_cell,
                                     text, n, map, a.diag);
            if (c == SQL_C_TIMESTAMP)
                return CLI_dateTextToTimestamp(static_cast<TIMESTAMP_STRUCT*>(a.app_buffer),
                                               a.app_length_cell, text, n, map, a.diag);
            return 0;
        case SQL_TIME:
            if (c == SQL_C_CHAR)
                return CLI_timeTextToChar(buffer, a.app_length, a.app_length_cell, text, n,
                                          a.output_nts, a.diag);
            if (c == SQL_C_TIME)
                return CLI_parseTime(static_cast<TIME_STRUCT*>(a.app_buffer), a.app_length_cell,
                                     text, n, map, a.diag);
            if (c == SQL_C_TIMESTAMP)
                return CLI_timeTextToTimestamp(static_cast<TIMESTAMP_STRUCT*>(a.app_buffer),
                                               a.app_length_cell, text, n, map, a.diag);
            return 0;
        // convertToC calls this method only for the three datetime types, so what remains here is
        // the timestamp. Another type let in by that test would be parsed as one.
        default:  // SQL_TIMESTAMP
            if (c == SQL_C_CHAR)
                return CLI_timestampTextToChar(buffer, a.app_length, a.app_length_cell, text, n,
                                               a.output_nts, a.diag);
            if (c == SQL_C_DATE)
                return CLI_timestampTextToDate(static_cast<DATE_STRUCT*>(a.app_buffer),
                                               a.app_length_cell, text, n, map, a.diag);
            if (c == SQL_C_TIME)
                return CLI_timestampTextToTime(static_cast<TIME_STRUCT*>(a.app_buffer),
                                               a.app_length_cell, text, n, map, a.diag);
            if (c == SQL_C_TIMESTAMP)
                return CLI_parseTimestamp(static_cast<TIMESTAMP_STRUCT*>(a.app_buffer),
                                          a.app_length_cell, text, n, map, a.diag);
            return 0;
    }
}

// Handles character columns, and binary ones that convertToC has renamed to character types.
int16_t textToC(const cli_conv_args& a, const stmt_settings& s) {
    const char* text = static_cast<const char*>(a.server_data);
    const int16_t c = a.c_type;
    if (isNumericCType(c)) {
        // The converter takes its length through an SQLLEN pointer, whereas server_length is an
        // int32_t. A pointer to the field itself would have the wrong type.
        const SQLLEN length = a.server_length;
        return CLI_convertCharToNumber(c, a.app_buffer, a.app_length_cell, text, &length,
                                       CLI_CONV_TO_C, 1, a.codepage_map, s.decimal_point, a.diag);
    }
    // Both targets get the same bytes; only the character one may get a terminator.
    if (c == SQL_C_CHAR || c == SQL_C_BINARY) return copyOut(a, c == SQL_C_CHAR ? a.output_nts : 0);
    if (c == SQL_C_DATE)
        return CLI_parseDate(static_cast<DATE_STRUCT*>(a.app_buffer), a.app_length_cell, text,
                             a.server_length, a.codepage_map, a.diag);
    if (c == SQL_C_TIME)
        return CLI_parseTime(static_cast<TIME_STRUCT*>(a.app_buffer), a.app_length_cell, text,
                             a.server_length, a.codepage_map, a.diag);
    if (c == SQL_C_TIMESTAMP)
        return CLI_parseTimestamp(static_cast<TIMESTAMP_STRUCT*>(a.app_buffer), a.app_length_cell,
                                  text, a.server_length, a.codepage_map, a.diag);
    return 0;
}

int16_t decimalToC(const cli_conv_args& a, const stmt_settings& s) {
    const auto* packed = static_cast<const uint8_t*>(a.server_data);
    // For decimals server_length is no byte count but precision in the low byte and scale in the
    // next: DECIMAL(7,2) is 0x0207, or 519. The word fits in 16 bits, so the narrowing keeps both
    // parts.
    const auto word = static_cast<int16_t>(a.server_length);
    if (isNumericCType(a.c_type))
        return CLI_decimalToNumeric(a.c_type, a.app_buffer, a.app_length_cell, packed, word,
                                    a.codepage_map, a.output_nts, s.decimal_point, a.diag);
    if (a.c_type == SQL_C_BINARY)
        return CLI_copyDecimalAsBinary(static_cast<uint8_t*>(a.app_buffer), a.app_length,
                                       a.app_length_cell, packed, word, a.diag);
    if (a.c_type == SQL_C_CHAR)
        return CLI_decimalToChar(static_cast<char*>(a.app_buffer), a.app_length, a.app_length_cell,
                                 packed, word, a.output_nts, a.diag);
    return 0;
}

// Works on the private copy made by CLI_convertData and changes its sql_type and server_data,
// which is why the record is not const here. The C type is used unfolded, so converters still see
// the unsigned variants.
int16_t convertToC(cli_stmt* stmt, cli_conv_args& a, const stmt_settings& s) {
    // Must come before the type is read into `t`, or the binary branch would take the value and
    // produce hex.
    if (a.bit_data == 0) a.sql_type = characterTypeOfBinary(a.sql_type);
    const int16_t t = a.sql_type;
    const int16_t c = a.c_type;
    if (CLI_isBinarySqlType(t)) {
        if (c == SQL_C_BINARY) return copyOut(a, 0);
        if (c == SQL_C_CHAR)
            return CLI_binaryToHex(static_cast<char*>(a.app_buffer), a.app_length,
                                   a.app_length_cell, static_cast<const uint8_t*>(a.server_data),
                                   a.server_length, a.output_nts, a.diag);
        return 0;
    }
    // server_length counts double-byte characters here, so 10 stands for 20 bytes. One converter
    // serves both C types, which is why `c` is passed along.
    if (CLI_isGraphicSqlType(t)) {
        if (c != SQL_C_CHAR && c != SQL_C_DBCHAR) return 0;
        return CLI_copyGraphicData(static_cast<char*>(a.app_buffer), a.app_length,
                                   a.app_length_cell, static_cast<const char*>(a.server_data),
                                   static_cast<uint32_t>(a.server_length), s.patch_dbchar_nts,
                                   a.max_length, s.wchartype, a.output_nts, c, a.diag);
    }
    if (isNumericSqlType(t)) {
        // A floating value fetched in 4 bytes is a float (a REAL column keeps
        // its length); the converters read the double of the default form.
        double widened = 0;
        // The type test is needed besides the length: an SQL_INTEGER is also 4 bytes long, and its
        // bits must not be read as a float.
        if ((t == SQL_REAL || t == SQL_FLOAT || t == SQL_DOUBLE) &&
            a.server_length == static_cast<int32_t>(sizeof(float))) {
            float value = 0;
            // Copying the bytes avoids relying on the alignment of the server data.
            std::memcpy(&value, a.server_data, sizeof value);
            widened = value;
            // From here the record points at a local of this block. That holds because every path
            // below returns before the block ends, and the caller's own record keeps its pointer.
            a.server_data = &widened;
        }
        if (isNumericCType(c) || c == SQL_C_BINARY) return numberToC(a);
        if (c == SQL_C_CHAR)
            return CLI_numericToChar(t, static_cast<char*>(a.app_buffer), a.app_length,
                                     a.app_length_cell, a.server_data, CLI_CONV_TO_C, a.output_nts,
                                     a.diag);
        return 0;
    }
    if (CLI_isCharacterSqlType(t)) return textToC(a, s);
    if (CLI_isDecimalSqlType(t)) return decimalToC(a, s);
    if (t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP)
        return datetimeToC(a, static_cast<const char*>(a.server_data));
    if (CLI_isLocatorSqlType(t)) {
        // A locator asked for as a locator is only a 4-byte number, so it is copied as an integer
        // and no large-object data is read.
        if (CLI_isLocatorCType(c))
            return CLI_numericToNumeric(SQL_C_LONG, SQL_INTEGER, a.app_buffer, a.app_length_cell,
                                        a.server_data, CLI_CONV_TO_C, a.diag);
        // For other targets the locator stands for data still to be fetched, beginning at
        // lob_start. This is the one branch toward C that needs the statement and its SQLCA.
        uint32_t locator = 0;
        std::memcpy(&locator, a.server_data, sizeof locator);
        return CLI_getLocatorData(stmt, a.app_buffer, a.app_length, a.app_length_cell, c, locator,
                                  t, a.lob_start, a.sqlca, a.diag);
    }
    return 0;
}

int16_t numberToSql(cli_stmt* stmt, const cli_conv_args& a) {
    const int16_t t = a.sql_type;
    // Fixed-size targets have no length to report, so server_length_out is left unwritten.
    if (isNumericSqlType(t))
        return CLI_numericToNumeric(t, a.c_type, a.server_data, nullptr, a.app_buffer,
                                    CLI_CONV_TO_SQL, a.diag);
    if (t == SQL_CHAR || t == SQL_VARCHAR) {
        // The converter reports an SQLLEN but the caller's cell is a uint32_t, so the length
        // passes through a local.
        SQLLEN length = 0;
        const int16_t rc =
            CLI_numericToChar(a.c_type, static_cast<char*>(a.server_data), a.server_length, &length,
                              a.app_buffer, CLI_CONV_TO_SQL, a.output_nts, a.diag);
        // A warning (1) still produced a value, so its length is stored as well. After an error
        // the caller's cell keeps what it had.
        if (rc >= 0 && a.server_length_out != nullptr)
            *a.server_length_out = static_cast<uint32_t>(length);
        return rc;
    }
    // server_length is the target's precision and scale word here, not a capacity in bytes.
    if (CLI_isDecimalSqlType(t))
        return CLI_numericToDecimal(stmt, a.c_type, static_cast<uint8_t*>(a.server_data),
                                    static_cast<int16_t>(a.server_length), a.server_length_out,
                                    a.app_buffer, a.diag);
    return 0;
}

// The text's length is read through app_length_cell, which may hold SQL_NTS; app_length is not
// used. bit_data has no effect in this direction.
int16_t textToSql(cli_stmt* stmt, const cli_conv_args& a, const stmt_settings& s) {
    const int16_t t = a.sql_type;
    const char* text = static_cast<const char*>(a.app_buffer);
    char* data = static_cast<char*>(a.server_data);
    // Character input for a binary column goes through CLI_hexToBinary, the counterpart of
    // CLI_binaryToHex in convertToC. Raw bytes have to be bound as SQL_C_BINARY instead.
    if (CLI_isBinarySqlType(t))
        return CLI_hexToBinary(reinterpret_cast<uint8_t*>(data), a.server_length,
                               a.server_length_out, text, a.app_length_cell, a.diag);
    if (CLI_isGraphicSqlType(t))
        return CLI_copyGraphicValue(t, data, a.server_length, a.server_length_out, text,
                                    a.app_length_cell, s.wchartype, a.diag);
    // As in numberToSql, a fixed-size number reports no length.
    if (isNumericSqlType(t))
        return CLI_convertCharToNumber(t, data, nullptr, text, a.app_length_cell, CLI_CONV_TO_SQL,
                                       1, a.codepage_map, s.decimal_point, a.diag);
    if (CLI_isCharacterSqlType(t))
        return CLI_copyCharValue(data, a.server_length, a.server_length_out, text,
                                 a.app_length_cell, a.diag);
    if (CLI_isDecimalSqlType(t))
        return CLI_charToDecimal(stmt, reinterpret_cast<uint8_t*>(data),
                                 static_cast<int16_t>(a.server_length), a.server_length_out, text,
                                 a.app_length_cell, s.decimal_point, a.diag);
    if (t == SQL_DATE || t == SQL_TIME || t == SQL_TIMESTAMP)
        return CLI_convertCharToDatetimeExpr(stmt, data, a.server_length, a.server_length_out, t,
                                             text, a.app_length_cell, a.diag);
    return 0;
}

// Branches on the C type first, the reverse of convertToC, because the source decides how the
// application's buffer must be read.
int16_t convertToSql(cli_stmt* stmt, const cli_conv_args& a, const stmt_settings& s) {
    const int16_t c = a.c_type;
    const int16_t t = a.sql_type;
    char* data = static_cast<char*>(a.server_data);
    const int32_t room = a.server_length;
    if (isNumericCType(c)) return numberToSql(stmt, a);
    if (c == SQL_C_BINARY) {
        // The bytes are copied without interpretation. Numbers and datetimes are left out: the
        // matrix marks them as taken from a binary buffer as they are, so they need no conversion
        // by the driver.
        if (CLI_isBinarySqlType(t) || t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR)
            return CLI_copyCharValue(data, room, a.server_length_out,
                                     static_cast<const char*>(a.app_buffer), a.app_length_cell,
                                     a.diag);
        return 0;
    }
    if (c == SQL_C_CHAR) return textToSql(stmt, a, s);
    if (c == SQL_C_DATE) {
        const auto* date = static_cast<const DATE_STRUCT*>(a.app_buffer);
        // Character columns get the same text as a date column, so one formatter serves all three
        // types.
        if (t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_DATE)
            return CLI_formatDate(data, room, a.server_length_out, date, a.diag);
        if (t == SQL_TIMESTAMP)
            return CLI_formatDateAsTimestamp(data, room, a.server_length_out, date, a.diag);
        return 0;
    }
    if (c == SQL_C_TIME) {
        const auto* time = static_cast<const TIME_STRUCT*>(a.app_buffer);
        if (t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_TIME)
            return CLI_formatTime(data, room, a.server_length_out, time, a.diag);
        if (t == SQL_TIMESTAMP)
            return CLI_formatTimeAsTimestamp(data, room, a.server_length_out, time, a.diag);
        return 0;
    }
    if (c == SQL_C_TIMESTAMP) {
        // The target type goes to the formatter because one timestamp can become a date, a time or
        // a full timestamp. This is the only use of `scale`.
        if (t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_DATE || t == SQL_TIME ||
            t == SQL_TIMESTAMP)
            return CLI_formatTimestamp(t, data, room, a.server_length_out,
                                       static_cast<const TIMESTAMP_STRUCT*>(a.app_buffer), a.scale,
                                       a.diag);
        return 0;
    }
    // Double-byte input has a converter for graphic columns only; other targets give 0.
    if (c == SQL_C_DBCHAR && CLI_isGraphicSqlType(t))
        return CLI_copyGraphicValue2(t, data, room, a.server_length_out,
                                     static_cast<const char*>(a.app_buffer), a.app_length_cell,
                                     s.wchartype, a.diag);
    return 0;
}

}  // namespace

// `args` must not be null, as it is read at once; `stmt` may be. Traces entry and exit around the
// conversion whatever its result.
int16_t CLI_convertData(cli_stmt* stmt, int16_t direction, cli_conv_args* args) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CONVERT_DATA);
    const stmt_settings settings = settingsOf(stmt);
    // The record stays as the caller filled it.
    cli_conv_args record = *args;
    // The copy protects only the record's own fields. Its pointers still lead to the caller's
    // buffers, length cells and diagnostics list, and that is how results get back. Any direction
    // other than CLI_CONV_TO_C is treated as toward SQL, as in checkConversion.
    const int16_t rc = direction == CLI_CONV_TO_C ? convertToC(stmt, record, settings)
                                                  : convertToSql(stmt, record, settings);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_CONVERT_DATA, rc);
}
