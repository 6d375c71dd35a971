// Precision, scale, lengths and display sizes of the SQL types, and the sizes
// of values in C types and parameter variables.
#include "types/type_metrics.h"

#include "base/string_rules.h"
#include "base/type_codes.h"
#include "types/numeric_conversions.h"
#include "types/type_families.h"

namespace {

// The product is formed in 64 bits so the clamp can see an overflow. A length of 2147483647 gives
// 4294967294, which still fits, while 2147483648 would wrap to 0 in 32 bits and is held at
// 4294967295 instead.
uint32_t twice(uint32_t length) {
    const uint64_t doubled = 2ull * length;
    return doubled > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(doubled);
}

// The family tests come first and the switch handles the remaining fixed types and locators. A
// type that neither part knows yields 0, with no error reported.
uint32_t transferLength(int16_t sql_type, uint32_t length) {
    if (CLI_isCharacterSqlType(sql_type) || CLI_isBinarySqlType(sql_type)) return length;
    if (CLI_isGraphicSqlType(sql_type)) return twice(length);
    // For a decimal the length is the packed word, so only its precision counts, plus a sign and a
    // decimal point. DECIMAL(5,2) arrives as 0x0205 and gives 7, enough for -123.45.
    if (CLI_isDecimalSqlType(sql_type))
        return CLI_decimalPrecision(static_cast<int32_t>(length)) + 2u;
    switch (sql_type) {
        case SQL_SMALLINT: return 2;
        case SQL_INTEGER:
        case SQL_REAL: return 4;
        case SQL_FLOAT:
        case SQL_DOUBLE: return 8;
        case SQL_BIT:
        case SQL_TINYINT: return 1;
        // These are the sizes of the C date, time and timestamp structures, not of their text:
        // three 2-byte fields make 6, and six of them plus a 4-byte fraction make 16.
        case SQL_DATE:
        case SQL_TIME: return 6;
        case SQL_TIMESTAMP: return 16;
        // A locator type reports the length it was handed, not the 4 bytes that fixedCTypeSize
        // gives for a locator's C type.
        case SQL_BLOB_LOCATOR:
        case SQL_CLOB_LOCATOR: return length;
        case SQL_DBCLOB_LOCATOR: return twice(length);
        default: return 0;
    }
}

uint32_t displaySize(int16_t sql_type, uint32_t length) {
    if (CLI_isCharacterSqlType(sql_type)) return length;
    // Each byte of binary data is shown as two hexadecimal digits, and each graphic character
    // takes two bytes, so both double.
    if (CLI_isBinarySqlType(sql_type) || CLI_isGraphicSqlType(sql_type)) return twice(length);
    if (CLI_isDecimalSqlType(sql_type))
        return CLI_decimalPrecision(static_cast<int32_t>(length)) + 2u;
    switch (sql_type) {
        // Signs are counted here, unlike in CLI_getColumnPrecision: -32768 needs 6 characters
        // though the precision is 5, and -2147483648 needs 11 though the precision is 10.
        case SQL_SMALLINT: return 6;
        case SQL_INTEGER: return 11;
        case SQL_REAL: return 13;
        case SQL_FLOAT:
        case SQL_DOUBLE: return 22;
        case SQL_BIT: return 1;
        case SQL_TINYINT: return 4;
        case SQL_DATE: return 10;
        case SQL_TIME: return 8;
        case SQL_TIMESTAMP: return 26;
        case SQL_BLOB_LOCATOR:
        case SQL_DBCLOB_LOCATOR: return twice(length);
        case SQL_CLOB_LOCATOR: return length;
        default: return 0;
    }
}

// Size of a fixed C type's value; -1 for the character C types, 0 for any
// other code.
SQLLEN fixedCTypeSize(int16_t c_type) {
    switch (c_type) {
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
        case SQL_C_BIT: return 1;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT: return 2;
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_FLOAT:
        case SQL_C_BLOB_LOCATOR:
        case SQL_C_CLOB_LOCATOR:
        case SQL_C_DBCLOB_LOCATOR: return 4;
        case SQL_C_DOUBLE: return 8;
        case SQL_C_DATE:
        case SQL_C_TIME: return 6;
        case SQL_C_TIMESTAMP: return 16;
        // The negative result tells callers that the size depends on the data. They test for >= 0,
        // so an unknown code's 0 is taken as a final size and never reaches their character
        // handling.
        case SQL_C_CHAR:
        case SQL_C_BINARY:
        case SQL_C_DBCHAR: return -1;
        default: return 0;
    }
}

// Size of the server form of a driver-converted parameter value.
SQLLEN serverFormSize(const cli_param& param) {
    const int16_t t = param.sql_type;
    // The precision is passed on undoubled for graphic types too, so their result counts
    // double-byte characters, not bytes.
    if (CLI_isCharacterSqlType(t) || CLI_isBinarySqlType(t) || CLI_isGraphicSqlType(t))
        return param.precision;
    // The cast through uint16_t keeps the result between 0 and 65535, so it cannot be taken for
    // one of the negative length codes.
    if (CLI_isDecimalSqlType(t))
        return static_cast<uint16_t>(CLI_packDecimalLength(static_cast<uint8_t>(param.precision),
                                                           static_cast<uint8_t>(param.scale)));
    switch (t) {
        case SQL_BIT: return 1;
        case SQL_TINYINT:
        case SQL_SMALLINT: return 2;
        case SQL_INTEGER:
        case SQL_BLOB_LOCATOR:
        case SQL_CLOB_LOCATOR:
        case SQL_DBCLOB_LOCATOR: return 4;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        // Time shares the 8 of the doubles only because its text, hh:mm:ss, has that length; date
        // and timestamp are likewise measured as text.
        case SQL_TIME: return 8;
        case SQL_DATE: return 10;
        case SQL_TIMESTAMP: return 26;
        default: return 0;
    }
}

// Null means that the row has no put-data state, either because the slot array is absent or too
// short or because the slot itself is empty. Callers must test for it.
const cli_put_data_state* rowState(const cli_param& param, uint32_t row) {
    if (param.put_data.slots == nullptr || static_cast<int64_t>(row) >= param.put_data.capacity)
        return nullptr;
    return static_cast<const cli_put_data_state*>(param.put_data.slots[row]);
}

}  // namespace

uint32_t CLI_getColumnPrecision(uint8_t graphic_in_bytes, uint8_t /*wchartype*/, int16_t sql_type,
                                uint32_t* out, uint32_t length) {
    uint32_t precision = 0;
    if (CLI_isCharacterSqlType(sql_type) || CLI_isBinarySqlType(sql_type)) precision = length;
    else if (CLI_isGraphicSqlType(sql_type))
        precision = graphic_in_bytes != 0 ? twice(length) : length;
    else if (CLI_isDecimalSqlType(sql_type))
        precision = CLI_decimalPrecision(static_cast<int32_t>(length));
    else {
        switch (sql_type) {
            // Integer precisions count digits without a sign, while date, time and timestamp use
            // the length of their text.
            case SQL_SMALLINT: precision = 5; break;
            case SQL_INTEGER:
            case SQL_DATE: precision = 10; break;
            case SQL_REAL: precision = 7; break;
            case SQL_FLOAT:
            case SQL_DOUBLE: precision = 15; break;
            case SQL_BIT: precision = 1; break;
            case SQL_TINYINT: precision = 3; break;
            case SQL_TIME: precision = 8; break;
            case SQL_TIMESTAMP: precision = 26; break;
            default: precision = 0; break;
        }
    }
    if (out != nullptr) *out = precision;
    return precision;
}

void CLI_getColumnScale(int16_t sql_type, uint16_t* out, int32_t length) {
    if (out == nullptr) return;
    if (CLI_isDecimalSqlType(sql_type)) *out = CLI_decimalScale(length);
    else *out = sql_type == SQL_TIMESTAMP ? 6 : 0;
}

void CLI_getColumnLength(uint8_t /*wchartype*/, int16_t sql_type, uint32_t* out, uint32_t length) {
    if (out != nullptr) *out = transferLength(sql_type, length);
}

void CLI_getColumnDisplaySize(uint32_t /*graphic_in_bytes*/, uint8_t /*wchartype*/,
                              int16_t sql_type, uint32_t* out, uint32_t length) {
    if (out != nullptr) *out = displaySize(sql_type, length);
}

uint32_t CLI_getColumnCTypeSize(const cli_stmt* stmt, uint16_t sql_type_word, int16_t c_type,
                                uint32_t length) {
    // SQL type codes can be negative, so the word is turned back into a signed value before any
    // comparison: 65535 becomes -1, SQL_LONGVARCHAR.
    const int16_t sql_type = static_cast<int16_t>(sql_type_word);
    const SQLLEN fixed = fixedCTypeSize(c_type);
    if (fixed >= 0) return static_cast<uint32_t>(fixed);
    if (c_type == SQL_C_CHAR) {
        uint32_t size = 0;
        const cli_dbc* dbc = stmt != nullptr ? stmt->dbc : nullptr;
        CLI_getColumnDisplaySize(dbc != nullptr ? dbc->graphic_2 : 0,
                                 dbc != nullptr ? dbc->wchartype : 0, sql_type, &size, length);
        return size;
    }
    // This must precede the general binary case, whose switch has no decimal entry; a decimal
    // would otherwise fall through to the length of its character form.
    if (c_type == SQL_C_BINARY && CLI_isDecimalSqlType(sql_type))
        return CLI_packedDecimalSize(CLI_decimalPrecision(static_cast<int32_t>(length)));
    if (c_type == SQL_C_BINARY) {
        // A number reaches a binary buffer in its default C form, which for
        // SQL_REAL is a double, not the 4 bytes of its transfer length; a date
        // or time as the server's text, not as a structure.
        switch (sql_type) {
            case SQL_REAL: return sizeof(double);
            case SQL_DATE: return 10;
            case SQL_TIME: return 8;
            case SQL_TIMESTAMP: return 26;
            default: break;
        }
    }
    return transferLength(sql_type, length);
}

SQLLEN CLI_getParamElementSize(const cli_param* param, uint32_t rows) {
    const SQLLEN fixed = fixedCTypeSize(param->c_type);
    if (fixed >= 0) return fixed;
    // The precision measures the value when no buffer length was given, or
    // for a single row of an input-only parameter.
    const bool by_precision = param->buffer_length == -1 || (param->kind == 1 && rows == 1);
    // A graphic parameter's precision counts double-byte characters, so a width in bytes needs
    // twice that number.
    const SQLLEN graphic_factor = CLI_isGraphicSqlType(param->sql_type) ? 2 : 1;
    // A given buffer length is rounded down to an even number so that no element ends inside a
    // double-byte character: 11 becomes 10.
    if (param->c_type == SQL_C_DBCHAR)
        return by_precision ? 2 * static_cast<SQLLEN>(param->precision)
                            : param->buffer_length & ~static_cast<SQLLEN>(1);
    SQLLEN size = by_precision ? graphic_factor * static_cast<SQLLEN>(param->precision)
                               : param->buffer_length;
    if (param->c_type == SQL_C_BINARY && CLI_isDecimalSqlType(param->sql_type))
        size = (size + 1) / 2;
    return size;
}

SQLLEN CLI_getParamCTypeSize(const cli_param* param, uint8_t /*wchartype*/, uint32_t row) {
    const int16_t sql_type = param->sql_type;
    // This test has to stay ahead of the date and time exit below: a converted SQL_DATE must
    // return 10, not 0.
    if (param->sqlda_type_from_sql != 0 ||
        (param->c_type == SQL_C_BINARY && CLI_isDecimalSqlType(sql_type)))
        return serverFormSize(*param);
    // Dates and times always go through the driver; other fixed types take
    // their size.
    const int16_t c_type = param->c_type;
    if (c_type == SQL_C_DATE || c_type == SQL_C_TIME || c_type == SQL_C_TIMESTAMP) return 0;
    const SQLLEN fixed = fixedCTypeSize(c_type);
    if (fixed >= 0) return fixed;

    const cli_put_data_state* state = rowState(*param, row);
    SQLLEN length = 0;
    if (param->value != nullptr || (state != nullptr && state->buffer != nullptr)) {
        const char* data = nullptr;
        const SQLLEN* cell = nullptr;
        // Data that has arrived for the row takes precedence over the bound value, and its own
        // length replaces the row's length cell.
        if (state != nullptr && state->data_arrived != 0) {
            data = static_cast<const char*>(state->buffer);
            cell = &state->length;
        } else {
            // Rows after the first are in arrays of several rows.
            const SQLLEN width = CLI_getParamElementSize(param, row == 0 ? 1 : 2);
            if (param->value != nullptr)
                data = static_cast<const char*>(param->value) + row * width;
            if (param->length != nullptr) cell = &param->length[row];
        }
        // Without a length cell the value is taken to be null-terminated.
        const SQLLEN given = cell != nullptr ? *cell : SQL_NTS;
        // Both measures count bytes without a terminator, so the double-byte
        // length is the value's own.
        const bool double_byte = CLI_isGraphicSqlType(sql_type) || param->c_type == SQL_C_DBCHAR;
        length = double_byte ? CLI_dbcsLenNts(data, given) : CLI_strLenNts(data, given);
    }
    // Only the null indicator is replaced here; other negative lengths stay as they are.
    if (length == SQL_NULL_DATA) length = param->precision;
    // For large objects the declared precision overrides whatever was measured above.
    if (CLI_isLobSqlType(sql_type)) return param->precision;
    return length;
}
