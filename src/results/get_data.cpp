/*
 * Hands out one column of the current row, whole or in pieces over repeated calls.
 * CLI_getDataWorker checks the call, fixes the C type and, on the first call for a column, works
 * out the total to deliver; one of the piece routines then copies, converts or reads through a
 * locator. Progress lives in the statement's getdata_ fields: column, C type, total and bytes
 * returned. Later pieces depend on them, and a successful fetch or a call for another column
 * starts over. Successive calls for a column must therefore ask for the same C type.
 */
#include "results/get_data.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/sqlda.h"
#include "base/string_rules.h"
#include "base/type_codes.h"
#include "results/column_delivery.h"
#include "results/locator_substring.h"
#include "results/result_checks.h"
#include "server/static_module.h"
#include "types/conversion_matrix.h"
#include "types/type_maps.h"
#include "types/type_metrics.h"

namespace {

bool isLocatorSqlType(int16_t t) {
    return t == SQL_BLOB_LOCATOR || t == SQL_CLOB_LOCATOR || t == SQL_DBCLOB_LOCATOR;
}
bool isLocatorCType(int16_t c) {
    return c == SQL_C_BLOB_LOCATOR || c == SQL_C_CLOB_LOCATOR || c == SQL_C_DBCLOB_LOCATOR;
}
// The types whose lengths are counted in double-byte characters, so byte counts are twice the
// length.
bool isGraphicSqlType(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC || t == SQL_DBCLOB;
}
bool isBinarySqlType(int16_t t) {
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY || t == SQL_BLOB;
}
bool isCharacterSqlType(int16_t t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_CLOB;
}
bool isCountedCType(int16_t c) { return c == SQL_C_CHAR || c == SQL_C_BINARY || c == SQL_C_DBCHAR; }
bool isFileSqldaType(int16_t t) {
    const int16_t base = CLI_sqldaBaseType(t);
    return base == CLI_SQLDA_BLOB_FILE || base == CLI_SQLDA_CLOB_FILE ||
           base == CLI_SQLDA_DBCLOB_FILE;
}
// The C types whose value goes in one piece.
bool isWholeValueCType(int16_t c) {
    // The exact opposite of isCountedCType. The two lists must change together, as the worker uses
    // one to check buffer lengths and the other to choose between pieces and a single conversion.
    switch (c) {
        case SQL_C_CHAR:
        case SQL_C_BINARY:
        case SQL_C_DBCHAR: return false;
        default: return true;
    }
}

// The locator C type asking for a large object's own locator.
int16_t ownLocatorCType(int16_t sql_type) {
    switch (sql_type) {
        case SQL_BLOB: return SQL_C_BLOB_LOCATOR;
        case SQL_CLOB: return SQL_C_CLOB_LOCATOR;
        case SQL_DBCLOB: return SQL_C_DBCLOB_LOCATOR;
        default: return 0;
    }
}

// The arguments of one SQLGetData call with the source they read. It is built anew on each call:
// c_type is replaced when the default is resolved, and a graphic column's source_length arrives in
// characters and is doubled by the worker.
struct get_data_call {
    cli_api_call* call;
    cli_stmt* stmt;
    int32_t index;
    int16_t c_type;
    int16_t sql_type;
    void* value;
    SQLLEN value_max;
    SQLLEN* length;
    const char* source;    // the value's bytes
    SQLLEN source_length;  // bytes
};

int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

cli_conv_args conversionArgs(const get_data_call& g, const void* data, int32_t server_length) {
    const cli_dbc* dbc = g.stmt->dbc;
    cli_conv_args a{};
    a.c_type = g.c_type;
    a.sql_type = g.sql_type;
    a.app_buffer = g.value;
    a.app_length = g.value_max;
    a.app_length_cell = g.length;
    a.server_data = const_cast<void*>(data);
    a.server_length = server_length;
    // Callers that have already applied the maximum length to the total set this back to 0.
    a.max_length = g.stmt->options.max_length;
    a.codepage_map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    a.bit_data = dbc->bit_data;
    a.output_nts = dbc->output_nts;
    a.lob_start = 1;
    a.sqlca = g.call->sqlca;
    a.diag = g.call->diag;
    return a;
}

// What one piece can deliver: `remaining` bytes into the buffer, less the
// terminator of `zeros` bytes, in whole units of `unit` bytes.
SQLLEN pieceSize(SQLLEN remaining, SQLLEN value_max, SQLLEN zeros, SQLLEN unit) {
    // With 100 bytes remaining, a 21-byte buffer, a 2-byte terminator and 2-byte units, the room
    // is 19, rounded down to 18, so 18 is returned. A buffer smaller than the terminator gives 0.
    SQLLEN room = value_max - zeros;
    if (room < 0) room = 0;
    room -= room % unit;
    return remaining < room ? remaining : room;
}

// Character data from the position reached, NUL-terminated by the
// output-NTS rule; *length := what remains.
int16_t copyCharacters(get_data_call& g, const char* text, SQLLEN total) {
    cli_stmt* stmt = g.stmt;
    const SQLLEN returned = stmt->getdata_returned;
    const SQLLEN remaining = total - returned;
    const uint8_t nts = stmt->dbc->output_nts;
    const int rc =
        CLI_copyStringOut(static_cast<char*>(g.value), g.value_max, g.length, text + returned,
                          remaining, nts, CLI_ERR_TRUNCATED, 0, g.call->diag);
    if (rc < 0) return SQL_ERROR;
    // Advances by the text delivered, without the terminator. Ten characters read through a 5-byte
    // buffer with NTS on come as 4, 4 and 2, and the length cell shows 10, 6 and 2. An error
    // returns earlier and leaves the position where it was.
    stmt->getdata_returned =
        static_cast<uint32_t>(returned + pieceSize(remaining, g.value_max, nts ? 1 : 0, 1));
    return static_cast<int16_t>(rc);
}

// Binary data as hexadecimal text, two digits per byte, from the digit
// reached: a piece ends wherever the buffer does, mid-byte included.
int16_t copyHexDigits(get_data_call& g, SQLLEN total) {
    static const char digits[] = "0123456789ABCDEF";
    cli_stmt* stmt = g.stmt;
    const SQLLEN returned = stmt->getdata_returned;
    const SQLLEN remaining = total - returned;
    const uint8_t nts = stmt->dbc->output_nts;
    const SQLLEN k = pieceSize(remaining, g.value_max, nts ? 1 : 0, 1);
    auto* out = static_cast<char*>(g.value);
    const auto* bytes = reinterpret_cast<const unsigned char*>(g.source);
    for (SQLLEN j = 0; j < k; ++j) {
        // total and the position count digits here, not bytes: digit 5 is the low half of byte 2.
        const SQLLEN digit = returned + j;
        const unsigned char b = bytes[digit / 2];
        out[j] = digits[digit % 2 == 0 ? b >> 4 : b & 0x0F];
    }
    // With a terminator wanted, pieceSize has kept one byte back, so k is inside the buffer
    // whenever value_max is above 0.
    if (nts && g.value_max > 0) out[k] = '\0';
    // What remained before this piece, including the digits just written.
    if (g.length != nullptr) *g.length = remaining;
    stmt->getdata_returned = static_cast<uint32_t>(returned + k);
    if (k < remaining) {
        CLI_recordDriverError(CLI_ERR_TRUNCATED, g.call->diag);
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

// A piece through the conversion: the source from the position reached.
int16_t convertPiece(get_data_call& g, SQLLEN total, SQLLEN zeros, SQLLEN unit) {
    cli_stmt* stmt = g.stmt;
    const SQLLEN returned = stmt->getdata_returned;
    const SQLLEN remaining = total - returned;
    // Graphic sources count double-byte characters.
    const SQLLEN server_length = isGraphicSqlType(g.sql_type) ? remaining / 2 : remaining;
    cli_conv_args a = conversionArgs(g, g.source + returned, static_cast<int32_t>(server_length));
    // The maximum length was already taken into the total on the first call; applying it again
    // would measure it against the remainder.
    a.max_length = 0;
    const int16_t rc = CLI_convertData(stmt, CLI_CONV_TO_C, &a);
    if (rc < 0) return rc;
    // Moves on only after a successful conversion, by the same room rule the piece was limited by:
    // the terminator is left out and a double-byte character is not split.
    stmt->getdata_returned =
        static_cast<uint32_t>(returned + pieceSize(remaining, g.value_max, zeros, unit));
    return rc;
}

// The locator read of a piece, from the position reached.
int16_t locatorPiece(get_data_call& g, int16_t locator_c_type, uint32_t start, SQLLEN zeros) {
    cli_stmt* stmt = g.stmt;
    uint32_t locator = 0;
    // Copied out because the row data need not be aligned for a 32-bit read.
    std::memcpy(&locator, g.source, sizeof locator);
    const SQLLEN returned = stmt->getdata_returned;
    // Based on the length the server gave on the first call. It is held at 0 or above when passed
    // on, since a negative value would turn into a huge unsigned one.
    const SQLLEN remaining = static_cast<SQLLEN>(stmt->getdata_locator_length) - returned;
    SQLLEN indicator = 0;
    const int16_t rc = CLI_getSubStringWorker(
        stmt, locator_c_type, locator, start, static_cast<uint32_t>(remaining < 0 ? 0 : remaining),
        g.c_type, g.value, g.value_max, g.length, &indicator, 0, g.call->sqlca, g.call->diag);
    if (rc < 0) return rc;
    stmt->getdata_returned =
        static_cast<uint32_t>(returned + pieceSize(remaining, g.value_max, zeros, 1));
    return rc;
}

int16_t resolveDefault(get_data_call& g) {
    // Must run before the C type is compared with the previous call's, so that repeated calls with
    // SQL_C_DEFAULT match the resolved type stored. A locator column defaults to the large
    // object's data, not to the locator.
    if (g.c_type != SQL_C_DEFAULT) return 0;
    switch (g.sql_type) {
        case SQL_BLOB_LOCATOR: g.c_type = SQL_C_BINARY; return 0;
        case SQL_CLOB_LOCATOR: g.c_type = SQL_C_CHAR; return 0;
        case SQL_DBCLOB_LOCATOR: g.c_type = SQL_C_DBCHAR; return 0;
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        case SQL_LONGVARGRAPHIC:
            if (g.stmt->dbc->patch_graphic_default_char) {
                g.c_type = SQL_C_CHAR;
                return 0;
            }
            break;
        default: break;
    }
    return CLI_getDefaultCType(g.sql_type, &g.c_type, 0, 0, 0, g.call->diag) == 0 ? 0 : -1;
}

}  // namespace

int16_t CLI_getDataWorker(cli_api_call* call, SQLUSMALLINT column, SQLSMALLINT c_type,
                          SQLPOINTER value, SQLLEN value_max, SQLLEN* length) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    if (dbc->state == CLI_DBC_LOST) return refuse(call, CLI_ERR_COMM_LINK);
    // Applied by this worker itself, after the lost-connection check and before the statement
    // state is examined.
    if (CLI_applyAsyncRule(call) != 0) return SQL_ERROR;
    if (stmt->data_at_exec || dbc->in_compound || !stmt->cursor_open)
        return refuse(call, CLI_ERR_SEQUENCE);
    if (!CLI_hasResultColumns(stmt) || !(stmt->state & CLI_STATE_ON_ROW))
        return refuse(call, CLI_ERR_CURSOR_STATE);
    const cli_sqlda* area = stmt->output_sqlda;
    // Column 0 is refused too, so the index below cannot be negative.
    if (area == nullptr || stmt->col_desc == nullptr || column < 1 || column > area->sqld)
        return refuse(call, CLI_ERR_COLUMN_NUMBER);
    const int32_t i = column - 1;
    const cli_sqlvar& v = area->sqlvar[i];
    if (stmt->col_desc[i].unsupported || isFileSqldaType(v.sqltype))
        return refuse(call, CLI_ERR_NOT_CAPABLE);

    const cli_column_source source = CLI_columnSource(stmt, i);
    get_data_call g{call,  stmt,      i,      c_type,      source.sql_type,
                    value, value_max, length, source.data, source.length};
    if (CLI_validateArgValue(c_type, CLI_ARG_C_TYPE, call->diag) != 0) return SQL_ERROR;
    if (resolveDefault(g) != 0) return SQL_ERROR;
    // A successful fetch sets getdata_column to 0, so any column is new after it. Reading column
    // 2, then 3, then 2 again starts column 2 from the beginning.
    const bool first = stmt->getdata_column != static_cast<int16_t>(column);
    // The position reached is counted in the units of the earlier C type, so it would mean
    // something else under another one.
    if (!first && g.c_type != stmt->getdata_c_type) return refuse(call, CLI_ERR_RESTRICTED_TYPE);
    if (first) stmt->getdata_returned = 0;
    // A null buffer is accepted with a length of 0, which lets the application ask for the size
    // alone.
    if (value_max != 0 && value == nullptr) return refuse(call, CLI_ERR_ARG_VALUE);
    if (isCountedCType(g.c_type) && value_max < 0) return refuse(call, CLI_ERR_LENGTH);
    uint8_t driver_converts = 0;  // every piece converts from the fetched row
    if (CLI_checkConversion(CLI_CONV_TO_C, g.c_type, g.sql_type, &driver_converts, call->diag) != 0)
        return SQL_ERROR;
    // A large object fetched as data has no locator of its own to give back.
    if (isLocatorCType(g.c_type) && g.c_type == ownLocatorCType(g.sql_type))
        return refuse(call, CLI_ERR_RESTRICTED_TYPE);
    // Stored once the argument and conversion checks have passed, so a first call refused by them
    // is still a first call when repeated.
    stmt->getdata_column = static_cast<int16_t>(column);
    stmt->getdata_c_type = g.c_type;

    if (CLI_isNullColumn(stmt, i)) {
        // A second call on the column answers that nothing is left.
        if (!first) return SQL_NO_DATA_FOUND;
        if (length == nullptr) {
            stmt->getdata_column = 0;  // the value can still be asked with a length cell
            return refuse(call, CLI_ERR_NO_INDICATOR);
        }
        *length = SQL_NULL_DATA;
        stmt->getdata_total = 0;
        stmt->getdata_returned = 0;
        return SQL_SUCCESS;
    }

    // The row holds a locator, but the application wants the data behind it, so the length must
    // come from the server and the pieces are read through the locator.
    const bool locator_as_data = isLocatorSqlType(g.sql_type) && !isLocatorCType(g.c_type);
    const bool text_of_value = g.c_type == SQL_C_CHAR && !isCharacterSqlType(g.sql_type) &&
                               !isGraphicSqlType(g.sql_type) && !isLocatorSqlType(g.sql_type) &&
                               !(isBinarySqlType(g.sql_type) && dbc->bit_data);
    // With BitData 0 the bytes go out as they are, as characters; otherwise SQL_C_CHAR gets
    // hexadecimal digits.
    const bool binary_as_characters = isBinarySqlType(g.sql_type) && !dbc->bit_data;
    if (first) {
        // Asked once per column: later pieces use the stored length and cost no further length
        // request. A missing source gives locator 0, and a negative length counts as 0.
        if (locator_as_data) {
            uint32_t locator = 0;
            if (g.source != nullptr) std::memcpy(&locator, g.source, sizeof locator);
            int32_t lob_length = 0;
            if (CLI_esqlLocatorLength(stmt, locator, &lob_length, v.sqltype, call->sqlca,
                                      call->diag) < 0)
                return SQL_ERROR;
            stmt->getdata_locator_length = lob_length < 0 ? 0 : static_cast<uint32_t>(lob_length);
            g.source_length = stmt->getdata_locator_length;
        }
        // The size for the C type is the starting value; for pieces of character or binary data
        // the source's own byte count replaces it below.
        SQLLEN total = CLI_getColumnCTypeSize(stmt, static_cast<uint16_t>(g.sql_type), g.c_type,
                                              static_cast<uint32_t>(g.source_length));
        if (isGraphicSqlType(g.sql_type) && !locator_as_data) {
            // Counted in bytes, whichever C type takes them.
            g.source_length *= 2;
            if (!isWholeValueCType(g.c_type)) total = g.source_length;
        } else if (!isWholeValueCType(g.c_type) &&
                   (isCharacterSqlType(g.sql_type) || binary_as_characters ||
                    (g.c_type == SQL_C_BINARY && isBinarySqlType(g.sql_type)))) {
            total = g.source_length;
        }
        if (text_of_value) {
            // A number, date or time as text, handed out from the statement's
            // text buffer.
            SQLLEN text_length = 0;
            // The copy redirects the conversion into the statement's buffer, so the application's
            // buffer and length cell are not touched yet. Later pieces read the same text without
            // converting again.
            get_data_call t = g;
            t.value = stmt->getdata_hex_text;
            t.value_max = sizeof stmt->getdata_hex_text;
            t.length = &text_length;
            cli_conv_args a = conversionArgs(t, g.source, static_cast<int32_t>(g.source_length));
            a.output_nts = 1;
            a.max_length = 0;
            const int16_t rc = CLI_convertData(stmt, CLI_CONV_TO_C, &a);
            if (rc < 0) return rc;
            // Text that would fill the buffer is counted as one byte less, leaving out the
            // terminator's place.
            total = text_length < static_cast<SQLLEN>(sizeof stmt->getdata_hex_text)
                        ? text_length
                        : static_cast<SQLLEN>(sizeof stmt->getdata_hex_text) - 1;
        }
        // The limit cuts the total, not each piece: 500 bytes under a limit of 100 give a total of
        // 100, and once 100 have been returned the next call answers 100 (no more data). A limit
        // of 0 means none.
        const SQLULEN max_length = stmt->options.max_length;
        if (!isWholeValueCType(g.c_type) && max_length > 0 &&
            static_cast<SQLULEN>(total) > max_length)
            total = static_cast<SQLLEN>(max_length);
        stmt->getdata_total = static_cast<uint32_t>(total < 0 ? 0 : total);
    } else if (isGraphicSqlType(g.sql_type) && !locator_as_data) {
        // The source length is fetched again on each call in characters, so later calls must
        // double it as the first did.
        g.source_length *= 2;
    }

    const SQLLEN total = stmt->getdata_total;
    const SQLLEN returned = stmt->getdata_returned;
    // The test on `first` matters for an empty value: its total is 0, yet the first call must
    // succeed with length 0, and the second reports no more data.
    if (!first && returned >= total) return SQL_NO_DATA_FOUND;
    // A size request: the position does not move, so the next call with a real buffer gets the
    // same bytes. When nothing remains, the call goes on to the ordinary delivery.
    if (isCountedCType(g.c_type) && value_max == 0 && length != nullptr) {
        *length = total - returned;
        if (*length > 0) {
            CLI_recordDriverError(CLI_ERR_TRUNCATED, call->diag);
            return SQL_SUCCESS_WITH_INFO;
        }
    }

    // Uses source.length, which has not been doubled, because the conversion counts graphic data
    // in characters. Setting returned to the total makes the next call report no more data; after
    // an error the value can be asked for again.
    if (isWholeValueCType(g.c_type)) {
        cli_conv_args a = conversionArgs(g, g.source, static_cast<int32_t>(source.length));
        const int16_t rc = CLI_convertData(stmt, CLI_CONV_TO_C, &a);
        if (rc >= 0) stmt->getdata_returned = stmt->getdata_total;
        return rc;
    }
    const uint8_t nts = dbc->output_nts;
    switch (g.c_type) {
        case SQL_C_BINARY:
            // Locator positions start at 1: with 100 bytes returned the next piece begins at 101.
            if (g.sql_type == SQL_BLOB_LOCATOR || g.sql_type == SQL_CLOB_LOCATOR)
                return locatorPiece(
                    g, g.sql_type == SQL_BLOB_LOCATOR ? SQL_C_BLOB_LOCATOR : SQL_C_CLOB_LOCATOR,
                    static_cast<uint32_t>(returned + 1), 0);
            if (isCharacterSqlType(g.sql_type) || isBinarySqlType(g.sql_type))
                return convertPiece(g, total, 0, 1);
            {
                // Other source types are converted in one go and marked as wholly returned.
                cli_conv_args a = conversionArgs(g, g.source, static_cast<int32_t>(source.length));
                const int16_t rc = CLI_convertData(stmt, CLI_CONV_TO_C, &a);
                if (rc >= 0) stmt->getdata_returned = stmt->getdata_total;
                return rc;
            }
        case SQL_C_CHAR:
            if (g.sql_type == SQL_CLOB_LOCATOR)
                return locatorPiece(g, SQL_C_CLOB_LOCATOR, static_cast<uint32_t>(returned + 1),
                                    nts ? 1 : 0);
            if (g.sql_type == SQL_DBCLOB_LOCATOR)
                return locatorPiece(g, SQL_C_DBCLOB_LOCATOR, static_cast<uint32_t>(returned + 1),
                                    nts ? 1 : 0);
            // Two hexadecimal digits stand for one byte, so the byte position is half the digits
            // returned: after 8 digits the read starts at byte 5.
            if (g.sql_type == SQL_BLOB_LOCATOR)
                return locatorPiece(g, SQL_C_BLOB_LOCATOR, static_cast<uint32_t>(returned / 2 + 1),
                                    nts ? 1 : 0);
            // These go out as the row's own bytes; for a graphic column both the total and the
            // position are in bytes.
            if (isCharacterSqlType(g.sql_type) || isGraphicSqlType(g.sql_type) ||
                binary_as_characters)
                return copyCharacters(g, g.source, total);
            if (isBinarySqlType(g.sql_type)) return copyHexDigits(g, total);
            // The remaining types are numbers, dates and times, whose text the first call left in
            // the statement's buffer.
            return copyCharacters(g, stmt->getdata_hex_text, total);
        case SQL_C_DBCHAR:
            // The position is in bytes but the locator read counts double-byte characters: after
            // 20 bytes it starts at character 11. The terminator takes 2 bytes.
            if (g.sql_type == SQL_DBCLOB_LOCATOR)
                return locatorPiece(g, SQL_C_DBCLOB_LOCATOR,
                                    static_cast<uint32_t>(returned / 2 + 1), nts ? 2 : 0);
            return convertPiece(g, total, nts ? 2 : 0, 2);
        // The whole-value branch above has already returned for the C types not listed here, so
        // this stands only as a guard should the lists drift apart.
        default: return refuse(call, CLI_ERR_C_TYPE);
    }
}
