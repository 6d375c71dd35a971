/*
 * Hands the columns of a fetched row to the application's bound buffers, length cells or files.
 * CLI_rowElement works out where one row of a binding lies, and CLI_deliverColumn then takes one
 * of four paths: file-bound, null, already written into the application's buffer, or converted
 * from a driver buffer. The paths share the output SQLDA, the column descriptions and the
 * bound-column records. CLI_noteInPlaceLengths has to run after the data arrives and before a
 * length cell is written, because the later steps read the noted lengths instead of the prefixes.
 */
#include "results/column_delivery.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/sqlda.h"
#include "base/type_codes.h"
#include "exec/output_setup.h"
#include "types/conversion_matrix.h"
#include "types/type_maps.h"
#include "types/type_metrics.h"

namespace {

// Lengths of these types count double-byte characters, so a caller that needs bytes has to double
// them.
bool isGraphicSqlType(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC || t == SQL_DBCLOB;
}

bool isVaryingSqlType(int16_t t) {
    return t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_CLOB || t == SQL_DBCLOB ||
           t == SQL_VARBINARY || t == SQL_LONGVARBINARY || t == SQL_BLOB || t == SQL_VARGRAPHIC ||
           t == SQL_LONGVARGRAPHIC;
}

// Reads the 2-byte length in front of a varying value. The copy avoids any demand on the alignment
// of sqldata, and a variable without data counts as length 0.
uint16_t prefixOf(const cli_sqlvar& v) {
    uint16_t n = 0;
    if (v.sqldata != nullptr) std::memcpy(&n, v.sqldata, sizeof n);
    return n;
}

// Derives the SQL type from the SQLDA variable as it was set up for the fetch, not from the type
// presented to the application. The result stays 0 if the mapping stores nothing.
int16_t varSqlType(const cli_stmt* stmt, int32_t index) {
    const cli_sqlvar& v = stmt->output_sqlda->sqlvar[index];
    const cli_col_desc& d = stmt->col_desc[index];
    int16_t sql_type = 0;
    CLI_mapSqldaTypeToSqlType(v.sqltype, &sql_type, v.sqllen, stmt->dbc->server_class, d.ccsid,
                              nullptr);
    return sql_type;
}

// The length cell of a value the server wrote straight into the
// application's buffer, and its terminating zero.
int16_t finishInApplication(cli_stmt* stmt, int32_t index, const cli_bound_col& b,
                            const cli_row_element& e) {
    const cli_sqlvar& v = stmt->output_sqlda->sqlvar[index];
    const cli_col_desc& d = stmt->col_desc[index];
    const int16_t sql_type = varSqlType(stmt, index);
    // The branches below find two lengths: actual says where the terminating zero goes, reported
    // is what the length cell gets. They differ when the value was cut.
    const bool in_place = CLI_isVaryingCharType(v.sqltype);
    // A cut value: the server left its full length in the indicator.
    const SQLLEN full = d.indicator > 0 ? d.indicator : -1;
    SQLLEN actual = 0;  // bytes the buffer holds
    SQLLEN reported = 0;
    // For example, 20 characters fetched of a value of 50 give actual 20 and reported 50. For a
    // graphic type both are then doubled to bytes, 40 and 100.
    if (in_place) {
        actual = b.in_place_length < 0 ? 0 : b.in_place_length;
        reported = full > actual ? full : actual;
        if (isGraphicSqlType(sql_type)) {
            actual *= 2;
            reported *= 2;
        }
    } else if (CLI_isLobSqldaType(v.sqltype)) {
        // A large object has no prefix to read; its length is in the cell that the extended
        // variable points to, counted in characters for a DBCLOB.
        const cli_sqlvar_ext* ext = CLI_sqldaExtVar(stmt->output_sqlda, index);
        actual = ext != nullptr && ext->data_length != nullptr ? *ext->data_length : 0;
        reported = full > actual ? full : actual;
        if (sql_type == SQL_DBCLOB) {
            actual *= 2;
            reported *= 2;
        }
    } else if (sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC) {
        // Packed decimal holds two digits per byte plus a sign nibble, so precision 5 takes 5 / 2
        // + 1 = 3 bytes, and precision 6 takes 4.
        actual = reported = CLI_decimalPrecision(v.sqllen) / 2 + 1;
    } else if ((b.c_type == SQL_C_CHAR && sql_type == SQL_CHAR) ||
               (b.c_type == SQL_C_BINARY && sql_type == SQL_BINARY)) {
        // Fixed data: the column's whole length, however much the buffer took.
        actual = static_cast<uint16_t>(v.sqllen);
        reported = d.length;
    } else {
        actual = reported = static_cast<uint16_t>(v.sqllen);
        if (isGraphicSqlType(sql_type)) actual = reported = 2 * actual;
    }
    // For a varying value fetched in place this store overwrites the prefix, which is why the
    // length above comes from in_place_length.
    if (e.length != nullptr) *e.length = reported;
    const bool nts = stmt->dbc->output_nts != 0;
    if (nts && e.value != nullptr && (b.c_type == SQL_C_CHAR || b.c_type == SQL_C_DBCHAR)) {
        SQLLEN at = actual;
        const SQLLEN zeros = b.c_type == SQL_C_DBCHAR ? 2 : 1;
        // Fixed data may fill the whole buffer, so the zero is pulled back onto its last position:
        // CHAR(10) in a 10-byte buffer gets it at offset 9 and loses its last character. With no
        // room even for the zero, the offset turns negative and nothing is written.
        if (!isVaryingSqlType(sql_type) && at > b.buffer_length - zeros)
            at = b.buffer_length - zeros;
        if (at >= 0) std::memset(static_cast<char*>(e.value) + at, 0, static_cast<size_t>(zeros));
    }
    return 0;
}

}  // namespace

// Fixed-size C types ignore the buffer length the application gave; character, binary and other
// types use it as the distance between rows. A negative length counts as 0.
SQLLEN CLI_cTypeElementSize(int16_t c_type, SQLLEN buffer_length) {
    switch (c_type) {
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT: return 1;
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
        default: return buffer_length < 0 ? 0 : buffer_length;
    }
}

cli_row_element CLI_rowElement(const cli_stmt* stmt, const cli_bound_col& b, uint32_t row) {
    cli_row_element e{};
    const SQLULEN row_size = stmt->options.bind_type;
    // A null base stays null for every row, so callers can still test for a missing buffer or cell
    // after the step.
    auto step = [row](void* base, SQLLEN size) -> char* {
        return base == nullptr ? nullptr : static_cast<char*>(base) + size * row;
    };
    // Row-wise, value and length cell advance by the same number of bytes: with a row size of 40,
    // row 2 lies 80 bytes past both bound addresses. Rows count from 0.
    if (row_size > 0) {
        const SQLLEN size = static_cast<SQLLEN>(row_size);
        e.value = step(b.buffer, size);
        e.length = reinterpret_cast<SQLLEN*>(step(b.length, size));
    } else {
        // Column-wise, the two arrays advance separately: row 3 of a SQL_C_LONG column lies 12
        // bytes into the buffer, its length 3 cells into the length array.
        e.value = step(b.buffer, CLI_cTypeElementSize(b.c_type, b.buffer_length));
        e.length = b.length != nullptr ? b.length + row : nullptr;
    }
    // File bindings are arrays stepped by element whatever the row size is. buffer_length holds
    // the maximum name length here, so with 64 the name of row 2 starts at offset 128. Value and
    // length are cleared because the data goes to the file.
    if (b.file_bound) {
        const SQLLEN name_max = b.buffer_length < 0 ? 0 : b.buffer_length;
        e.file_name = b.file_names != nullptr ? b.file_names + name_max * row : nullptr;
        e.file_name_length = b.file_name_lengths != nullptr ? b.file_name_lengths + row : nullptr;
        e.file_options = b.file_options != nullptr ? b.file_options + row : nullptr;
        e.string_length = b.length != nullptr ? b.length + row : nullptr;
        e.indicator = b.file_indicators != nullptr ? b.file_indicators + row : nullptr;
        e.value = nullptr;
        e.length = nullptr;
    }
    return e;
}

void CLI_fillFileReference(cli_stmt* stmt, int32_t index, const cli_bound_col& b,
                           const cli_row_element& e) {
    cli_sqlvar& v = stmt->output_sqlda->sqlvar[index];
    if (v.sqldata == nullptr || e.file_name == nullptr) return;
    int16_t length = 0;
    // The name need not end in a zero when it fills its slot, so the scan stops at the maximum
    // name length. The cap is applied before the narrowing to 16 bits.
    if (e.file_name_length == nullptr || *e.file_name_length == SQL_NTS) {
        const size_t max = b.buffer_length > 0 ? static_cast<size_t>(b.buffer_length) : 0;
        const size_t n = strnlen(e.file_name, max);
        length = static_cast<int16_t>(n > CLI_FILE_NAME_MAX ? CLI_FILE_NAME_MAX : n);
    } else {
        length = *e.file_name_length;
    }
    CLI_setFileReference(e.file_name, &length, e.file_options,
                         static_cast<cli_file_ref*>(v.sqldata));
}

// The indicator counts only for a nullable type that has an indicator cell; any negative value
// means null. A positive one is the full length of a cut value.
bool CLI_isNullColumn(const cli_stmt* stmt, int32_t index) {
    const cli_sqlvar& v = stmt->output_sqlda->sqlvar[index];
    return CLI_isNullableSqldaType(v.sqltype) && v.sqlind != nullptr && *v.sqlind < 0;
}

void CLI_noteInPlaceLengths(cli_stmt* stmt) {
    const cli_sqlda* area = stmt->output_sqlda;
    for (int32_t i = 0; area != nullptr && i < area->sqld; ++i) {
        // Columns not fetched in place keep a usable prefix in the driver's buffer, so there is
        // nothing to save for them.
        if (!CLI_isFetchedInPlaceVarying(stmt, i)) continue;
        auto* b = static_cast<cli_bound_col*>(stmt->col_table.slots[i]);
        const cli_sqlvar& v = area->sqlvar[i];
        // -1 marks a variable without an indicator cell; the readers of in_place_length turn it
        // into 0.
        b->in_place_length = v.sqlind != nullptr ? prefixOf(v) : -1;
    }
}

cli_column_source CLI_columnSource(const cli_stmt* stmt, int32_t index) {
    const cli_sqlvar& v = stmt->output_sqlda->sqlvar[index];
    cli_column_source s{static_cast<const char*>(v.sqldata), 0, varSqlType(stmt, index)};
    if (CLI_isVaryingCharType(v.sqltype)) {
        // The prefix is valid for a driver buffer. For a value fetched in place the noted length
        // replaces it, since the length cell may already have been written over those bytes.
        int32_t length = prefixOf(v);
        if (CLI_isFetchedInPlaceVarying(stmt, index)) {
            const auto* b = static_cast<const cli_bound_col*>(stmt->col_table.slots[index]);
            length = b->in_place_length < 0 ? 0 : static_cast<int32_t>(b->in_place_length);
        }
        // The data starts after the 2-byte prefix.
        s.data = s.data != nullptr ? s.data + 2 : nullptr;
        s.length = length;
    } else if (CLI_isLobSqldaType(v.sqltype)) {
        const cli_sqlvar_ext* ext = CLI_sqldaExtVar(stmt->output_sqlda, index);
        s.length = ext != nullptr && ext->data_length != nullptr
                       ? static_cast<int32_t>(*ext->data_length)
                       : 0;
    } else {
        s.length = static_cast<uint16_t>(v.sqllen);
    }
    return s;
}

int16_t CLI_deliverColumn(cli_stmt* stmt, int32_t index, cli_bound_col& b, const cli_row_element& e,
                          SQLCA* sqlca, cli_diag_list* diag) {
    const cli_col_desc& d = stmt->col_desc[index];
    const bool null_value = CLI_isNullColumn(stmt, index);
    // File bindings come first because they have no value buffer or length cell; their null goes
    // to the separate indicator array.
    if (b.file_bound) {
        if (null_value) {
            if (e.indicator == nullptr) {
                CLI_recordDriverError(CLI_ERR_NO_INDICATOR, diag);
                return -1;
            }
            *e.indicator = SQL_NULL_DATA;
            return 0;
        }
        const auto* ref =
            static_cast<const cli_file_ref*>(stmt->output_sqlda->sqlvar[index].sqldata);
        // The length of the data is taken from the file reference in sqldata, not from the SQLDA
        // variable.
        if (e.string_length != nullptr && ref != nullptr) *e.string_length = ref->data_length;
        if (e.indicator != nullptr) *e.indicator = 0;
        return 0;
    }
    if (null_value) {
        // A null needs a cell to say so; a cleared buffer would pass for a value.
        if (e.length == nullptr) {
            CLI_recordDriverError(CLI_ERR_NO_INDICATOR, diag);
            return -1;
        }
        *e.length = SQL_NULL_DATA;
        return 0;
    }
    // This has to follow the null check: the in-place path assumes a value and would report a
    // length for a null.
    if (d.data_in_app_memory) return finishInApplication(stmt, index, b, e);

    const cli_column_source s = CLI_columnSource(stmt, index);
    const cli_dbc* dbc = stmt->dbc;
    cli_conv_args a{};
    a.c_type = b.c_type;
    a.sql_type = s.sql_type;
    a.app_buffer = e.value;
    a.app_length = b.buffer_length;
    a.scale = 0;
    // The conversion gets the length cell itself, so this path stores no length of its own.
    a.app_length_cell = e.length;
    a.server_data = const_cast<char*>(s.data);
    a.server_length = s.length;
    a.server_length_out = nullptr;
    a.max_length = stmt->options.max_length;
    a.codepage_map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    a.bit_data = dbc->bit_data;
    a.output_nts = dbc->output_nts;
    a.lob_start = 1;
    a.sqlca = sqlca;
    a.diag = diag;
    return CLI_convertData(stmt, CLI_CONV_TO_C, &a);
}

void CLI_resetBoundLength(cli_stmt* stmt, int32_t index, const cli_bound_col& b,
                          const cli_row_element& e) {
    if (b.file_bound) {
        if (e.string_length != nullptr) *e.string_length = SQL_NO_TOTAL;
        return;
    }
    if (e.length == nullptr) return;
    int16_t sql_type = 0;
    // The bound C type is first turned into an SQL type, from which the length follows. If there
    // is no such mapping, the cell keeps its old content.
    if (CLI_getSqlTypeOfCType(b.c_type, &sql_type, static_cast<int32_t>(b.buffer_length),
                              stmt->dbc->server_class, 0, nullptr) != 0)
        return;
    uint32_t length = 0;
    CLI_getColumnLength(stmt->dbc->wchartype, sql_type, &length,
                        static_cast<uint32_t>(stmt->col_desc[index].length));
    *e.length = length;
}
