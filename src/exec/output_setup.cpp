// Output descriptor set-up for fetch (see output_setup.h).
#include "exec/output_setup.h"

#include <cstring>

#include "base/bound_col.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/conversion_matrix.h"
#include "types/type_maps.h"
#include "types/type_table.h"

namespace {

// Prepares the output SQLDA for a fetch by deciding where each column's data goes: straight into
// the application's buffer, into a driver buffer, through a locator or into a file.
// CLI_setupOutputSqlda walks the columns and hands new or changed bindings to setupBound and
// columns without one to setupUnbound. Ownership is kept in data_in_app_memory and
// driver_owns_lob_length, which releaseVariable trusts, so code that changes a data or length
// pointer must keep them in step. For a CALL's last result set, a connection switch makes
// CLI_setupCallOutputSqlda point the variables at the procedure's parameters instead.
constexpr uint32_t TRC_SETUP_OUTPUT = 55;       // component 42
constexpr uint32_t TRC_SETUP_CALL_OUTPUT = 33;  // component 86

constexpr int16_t LOCATOR_LENGTH = 4;
constexpr int16_t PARAM_OUTPUT = 4;
constexpr int16_t PARAM_INPUT_OUTPUT = 2;

// Closes the trace entry of CLI_setupOutputSqlda, whose returns go through here so that entries
// and exits stay paired.
int16_t done(int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SETUP_OUTPUT, rc));
}

bool isLobSqlType(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }
bool isLocatorCType(int16_t c) {
    return c == SQL_C_BLOB_LOCATOR || c == SQL_C_CLOB_LOCATOR || c == SQL_C_DBCLOB_LOCATOR;
}
bool isGraphicSqlType(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC;
}

// SQLDA types a file binding may take (either parity).
bool isFileBindable(int16_t sqlda_type) {
    switch (CLI_sqldaBaseType(sqlda_type)) {
        case CLI_SQLDA_BLOB_FILE:
        case CLI_SQLDA_CLOB_FILE:
        case CLI_SQLDA_DBCLOB_FILE:
        case CLI_SQLDA_BLOB:
        case CLI_SQLDA_CLOB:
        case CLI_SQLDA_DBCLOB:
        case CLI_SQLDA_BLOB_LOCATOR:
        case CLI_SQLDA_CLOB_LOCATOR:
        case CLI_SQLDA_DBCLOB_LOCATOR: return true;
        default: return false;
    }
}

// The locator SQLDA type and SQL type of a large-object SQL type.
int16_t locatorSqldaType(int16_t lob_sql_type) {
    return lob_sql_type == SQL_DBCLOB ? CLI_SQLDA_DBCLOB_LOCATOR
           : lob_sql_type == SQL_CLOB ? CLI_SQLDA_CLOB_LOCATOR
                                      : CLI_SQLDA_BLOB_LOCATOR;
}
int16_t locatorSqlType(int16_t lob_sql_type) {
    return lob_sql_type == SQL_DBCLOB ? SQL_DBCLOB_LOCATOR
           : lob_sql_type == SQL_CLOB ? SQL_CLOB_LOCATOR
                                      : SQL_BLOB_LOCATOR;
}

// The file-reference type of a large-object or locator SQLDA type.
int16_t fileSqldaType(int16_t sqlda_type) {
    // A file type maps to itself. What is neither CLOB nor DBCLOB falls to the BLOB file type, so
    // setupBound tests isFileBindable first.
    switch (CLI_sqldaBaseType(sqlda_type)) {
        case CLI_SQLDA_CLOB:
        case CLI_SQLDA_CLOB_LOCATOR:
        case CLI_SQLDA_CLOB_FILE: return CLI_SQLDA_CLOB_FILE;
        case CLI_SQLDA_DBCLOB:
        case CLI_SQLDA_DBCLOB_LOCATOR:
        case CLI_SQLDA_DBCLOB_FILE: return CLI_SQLDA_DBCLOB_FILE;
        default: return CLI_SQLDA_BLOB_FILE;
    }
}

struct setup_ctx {
    cli_stmt* stmt;
    cli_sqlda* area;
    cli_diag_list* diag;
    uint8_t output_nts;
    // 0 for a column-wise rowset, see rowsetColumnWise.
    uint8_t in_place_allowed;
};

// Frees what the driver owns of variable i: its data unless it lies in the
// application's memory, and the large-object length cell of its extended
// variable when that is the driver's. Done by the descriptor's flags, whatever
// type the variable has now.
int16_t releaseVariable(setup_ctx& c, int32_t i) {
    cli_sqlvar& v = c.area->sqlvar[i];
    cli_col_desc& d = c.stmt->col_desc[i];
    // Application memory is just forgotten, not freed. This must run before the flags change for
    // the new binding, as they still describe the old pointer.
    if (v.sqldata != nullptr && !d.data_in_app_memory && CLI_freeMemory(&v.sqldata, c.diag) != 0)
        return -1;
    v.sqldata = nullptr;
    cli_sqlvar_ext* ext = CLI_sqldaExtVar(c.area, i);
    if (ext != nullptr && ext->data_length != nullptr) {
        if (d.driver_owns_lob_length && CLI_freeMemory(&ext->data_length, c.diag) != 0) return -1;
        ext->data_length = nullptr;
    }
    // The neutral state: both pointers are null and whatever is attached next counts as the
    // driver's until the code attaching it says otherwise.
    d.data_in_app_memory = 0;
    d.driver_owns_lob_length = 1;
    return 0;
}

// The variable takes the descriptor's type and length (large objects: the
// extended variable's length).
void resetToDescribed(setup_ctx& c, int32_t i) {
    cli_sqlvar& v = c.area->sqlvar[i];
    const cli_col_desc& d = c.stmt->col_desc[i];
    // Undoes a locator, file or C-type mapping that an earlier binding left in the variable, so
    // the new set-up starts from the column itself.
    v.sqltype = d.presented_type;
    if (CLI_isLobSqldaType(d.presented_type)) {
        cli_sqlvar_ext* ext = CLI_sqldaExtVar(c.area, i);
        if (ext != nullptr) ext->length = static_cast<uint32_t>(d.length);
        // The 16-bit sqllen cannot hold a large object's length, which is why it goes to the
        // extended variable.
        v.sqllen = 0;
    } else {
        v.sqllen = static_cast<int16_t>(d.length);
    }
}

// A 4-byte actual-length cell for a large-object variable.
int16_t allocLengthCell(setup_ctx& c, int32_t i) {
    cli_sqlvar_ext* ext = CLI_sqldaExtVar(c.area, i);
    if (ext == nullptr) {
        CLI_recordDriverError(CLI_ERR_NOT_CAPABLE, c.diag);
        return -1;
    }
    if (CLI_allocMemory(&ext->data_length, sizeof(uint32_t), c.diag) != 0) return -1;
    *ext->data_length = 0;
    // The cell is the driver's even when the data goes to the application's buffer; the flag lets
    // releaseVariable free the one without the other.
    c.stmt->col_desc[i].driver_owns_lob_length = 1;
    return 0;
}

// Falls back to the descriptor when the area has no extended variables.
uint32_t lobLength(setup_ctx& c, int32_t i) {
    const cli_sqlvar_ext* ext = CLI_sqldaExtVar(c.area, i);
    return ext != nullptr ? ext->length : static_cast<uint32_t>(c.stmt->col_desc[i].length);
}

// A driver buffer for variable i, sized for `sql_type`; the length prefix of a
// varying type is set to the variable's length.
int16_t allocDriverBuffer(setup_ctx& c, int32_t i, int16_t sql_type) {
    cli_sqlvar& v = c.area->sqlvar[i];
    // Read as unsigned so that lengths above 32767 survive the 16-bit word: 40000 is stored as
    // -25536 and comes back as 40000.
    const uint16_t length = static_cast<uint16_t>(v.sqllen);
    size_t size;
    switch (sql_type) {
        case SQL_DECIMAL:
        // Packed decimal holds two digits a byte with a half byte for the sign: precision 5 gives
        // 5 / 2 + 1 = 3 bytes.
        case SQL_NUMERIC: size = CLI_decimalPrecision(length) / 2 + 1; break;
        case SQL_BLOB_LOCATOR:
        case SQL_CLOB_LOCATOR:
        case SQL_DBCLOB_LOCATOR: size = LOCATOR_LENGTH; break;
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        // Graphic lengths count double-byte characters. A VARGRAPHIC of length 10 needs 20 bytes,
        // and the prefix added below makes 22.
        case SQL_LONGVARGRAPHIC: size = 2 * static_cast<size_t>(length); break;
        case SQL_DBCLOB: size = 2 * static_cast<size_t>(lobLength(c, i)); break;
        case SQL_CLOB:
        case SQL_BLOB: size = lobLength(c, i); break;
        default: size = length; break;
    }
    // Goes by the variable's SQLDA type, not by sql_type: setupBound may have mapped the variable
    // to a varying type although the column is not one.
    const bool varying = CLI_isVaryingCharType(v.sqltype);
    if (varying) size += 2;
    if (CLI_allocMemory(&v.sqldata, size, c.diag) != 0) return -1;
    std::memset(v.sqldata, 0, size);
    if (varying) std::memcpy(v.sqldata, &length, 2);
    c.stmt->col_desc[i].data_in_app_memory = 0;
    return 0;
}

// Large objects that are not taken whole become locators.
void makeLocator(setup_ctx& c, int32_t i, int16_t* sql_type) {
    // Changes the variable and the caller's sql_type together, so that the allocDriverBuffer call
    // that follows reserves 4 bytes and not the whole object.
    cli_sqlvar& v = c.area->sqlvar[i];
    v.sqltype = locatorSqldaType(*sql_type);
    v.sqllen = LOCATOR_LENGTH;
    *sql_type = locatorSqlType(*sql_type);
}

// The pairs a value fetched with its length prefix right before the bound
// buffer can be left as it is.
bool inPlacePair(int16_t c_type, int16_t sql_type, uint8_t wchartype) {
    // For these pairs the bytes the server delivers are already what the application asked for;
    // graphic data qualifies when wchartype is 0.
    if (c_type == SQL_C_CHAR && (sql_type == SQL_VARCHAR || sql_type == SQL_LONGVARCHAR))
        return true;
    if (c_type == SQL_C_BINARY && (sql_type == SQL_VARBINARY || sql_type == SQL_LONGVARBINARY))
        return true;
    return (c_type == SQL_C_CHAR || c_type == SQL_C_DBCHAR) &&
           (sql_type == SQL_VARGRAPHIC || sql_type == SQL_LONGVARGRAPHIC) && wchartype == 0;
}

// The bound buffer begins right after its SQLLEN length cell.
bool followsLengthCell(const cli_bound_col& b) {
    // With an 8-byte SQLLEN at address 1000 the buffer must begin at 1008. setupBound then sets
    // sqldata to 1006, so the 2-byte length prefix falls into the end of the length cell and the
    // data begins exactly at the buffer.
    return b.buffer != nullptr && b.length != nullptr &&
           static_cast<const char*>(b.buffer) ==
               reinterpret_cast<const char*>(b.length) + sizeof(SQLLEN);
}

// A length for a 16-bit SQLDA length word.
int16_t lengthWord(SQLLEN n) {
    // Clamps at both ends: -1 becomes 0 and 70000 becomes 32767, where a plain cast would wrap.
    if (n < 0) return 0;
    return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

int16_t resolveDefaultCType(setup_ctx& c, cli_bound_col& b, int16_t sql_type) {
    // The resolved type is written into the binding itself, so later passes find a concrete C type
    // there and no longer SQL_C_DEFAULT.
    if (b.c_type != SQL_C_DEFAULT) return 0;
    cli_dbc* dbc = c.stmt->dbc;
    if (isGraphicSqlType(sql_type) && dbc->patch_graphic_default_char) {
        b.c_type = SQL_C_CHAR;
        return 0;
    }
    int16_t resolved = 0;
    if (CLI_getDefaultCType(sql_type, &resolved, 0, 0, 0, c.diag) != 0) return -1;
    b.c_type = resolved;
    return 0;
}

// The length of a variable fetched into the application's buffer, by the
// bound C type. -1 with 22003 when a fixed value cannot fit a binary buffer.
int16_t applicationLength(setup_ctx& c, int32_t i, const cli_bound_col& b, int16_t sql_type,
                          bool in_place) {
    cli_sqlvar& v = c.area->sqlvar[i];
    const cli_col_desc& d = c.stmt->col_desc[i];
    const SQLLEN cap = b.buffer_length;
    cli_sqlvar_ext* ext = CLI_sqldaExtVar(c.area, i);
    switch (b.c_type) {
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_BLOB_LOCATOR:
        case SQL_C_CLOB_LOCATOR:
        case SQL_C_DBCLOB_LOCATOR: v.sqllen = 4; break;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT: v.sqllen = 2; break;
        case SQL_C_DOUBLE: v.sqllen = 8; break;
        case SQL_C_DBCHAR: {
            // Counted in double-byte characters, with one kept for the terminator: 21 bytes give
            // 21 / 2 - 1 = 9 characters with output_nts on, 10 with it off.
            SQLLEN chars = cap / 2 - (c.output_nts ? 1 : 0);
            if (chars < 0) chars = 0;
            if (sql_type == SQL_DBCLOB && ext != nullptr)
                ext->length = static_cast<uint32_t>(chars);
            else v.sqllen = lengthWord(chars < d.length ? chars : d.length);
            break;
        }
        case SQL_C_CHAR: {
            // An 11-byte buffer with output_nts on has room for 10 bytes: a column of length 20 is
            // then fetched with length 10, one of length 5 with 5.
            SQLLEN room = cap - (c.output_nts ? 1 : 0);
            if (room < 0) room = 0;
            if (sql_type == SQL_CLOB && ext != nullptr) ext->length = static_cast<uint32_t>(room);
            // The column's own length bounds what the server writes.
            else v.sqllen = lengthWord(room < d.length ? room : d.length);
            break;
        }
        case SQL_C_BINARY:
            // Binary targets get no terminator, so the whole buffer counts.
            if (sql_type == SQL_BLOB || sql_type == SQL_CLOB) {
                if (ext != nullptr) ext->length = static_cast<uint32_t>(cap < 0 ? 0 : cap);
            } else if (sql_type == SQL_BINARY || sql_type == SQL_VARBINARY ||
                       sql_type == SQL_LONGVARBINARY) {
                // Fixed binary data keeps its own length: the server pads
                // nothing beyond the column.
                v.sqllen = lengthWord(cap < d.length ? cap : d.length);
            } else {
                // A number cut short would be worthless, so the buffer has to hold the full value:
                // a DECIMAL of precision 15 needs 15 / 2 + 1 = 8 bytes. sqllen keeps the described
                // length set by resetToDescribed.
                const SQLLEN need = sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC
                                        ? CLI_decimalPrecision(v.sqllen) / 2 + 1
                                        : v.sqllen;
                if (cap < need) {
                    CLI_recordDriverError(CLI_ERR_OUT_OF_RANGE, c.diag);
                    return -1;
                }
            }
            break;
        default: v.sqllen = 0; break;
    }
    (void)in_place;
    return 0;
}

// A bound column whose binding is new or changed.
int16_t setupBound(setup_ctx& c, int32_t i, cli_bound_col& b, int16_t sql_type) {
    cli_stmt* stmt = c.stmt;
    cli_dbc* dbc = stmt->dbc;
    cli_sqlvar& v = c.area->sqlvar[i];
    cli_col_desc& d = stmt->col_desc[i];

    // The release reads the flags of the old binding and the reset restores the described type,
    // which the file test and the conversion choice below depend on.
    if (releaseVariable(c, i) != 0) return -1;
    resetToDescribed(c, i);
    if (b.file_bound && !isFileBindable(v.sqltype)) {
        CLI_recordDriverError(CLI_ERR_RESTRICTED_TYPE, c.diag);
        return -1;
    }
    // convert means the data goes through a driver buffer; in_place means the variable keeps its
    // varying type and the prefix lands in the length cell. With neither set, the server writes
    // directly to the application's buffer or to a file.
    bool convert = false;
    bool in_place = false;
    if (!b.file_bound) {
        if (resolveDefaultCType(c, b, sql_type) != 0) return -1;
        uint8_t driver_converts = 0;
        if (CLI_checkConversion(CLI_CONV_TO_C, b.c_type, sql_type, &driver_converts, c.diag) != 0)
            return -1;
        convert = driver_converts != 0;
        // Saves the driver buffer for pairs whose one obstacle is the length prefix, given that
        // the binding has room for it in front of the buffer.
        if (convert && c.in_place_allowed && followsLengthCell(b) &&
            inPlacePair(b.c_type, sql_type, dbc->wchartype)) {
            convert = false;
            in_place = true;
        }
        // A large object that may not fit is fetched through a locator instead of being cut in the
        // application's buffer. With output_nts on, a 1000-byte character buffer has room for 999,
        // so a CLOB of length 1000 goes this way. Columns described as LONGVARCHAR are exempt.
        if (!convert && stmt->suppress_warnings == 0 &&
            ((sql_type == SQL_CLOB && (b.c_type == SQL_C_CHAR || b.c_type == SQL_C_BINARY)) ||
             (sql_type == SQL_BLOB && b.c_type == SQL_C_BINARY))) {
            const SQLLEN room = b.buffer_length - (b.c_type == SQL_C_CHAR && c.output_nts ? 1 : 0);
            if (room < static_cast<SQLLEN>(lobLength(c, i)) &&
                d.described_type != CLI_SQLDA_LONGVARCHAR)
                convert = true;
        }
        // Asks the server for the type the application bound. Binary targets, large objects and
        // in-place values keep the described type, but a locator C type is mapped even for a
        // large-object column.
        if (!convert && ((b.c_type != SQL_C_BINARY && !isLobSqlType(sql_type) && !in_place) ||
                         isLocatorCType(b.c_type))) {
            uint32_t size = 0;
            if (b.c_type == SQL_C_CHAR) {
                size = static_cast<uint32_t>(d.length);
            } else {
                size = static_cast<uint32_t>(b.buffer_length < 0 ? 0 : b.buffer_length);
            }
            int16_t target = 0;
            if (CLI_mapCTypeToSqldaType(b.c_type, &target, static_cast<int32_t>(size),
                                        dbc->server_class, d.ccsid, c.diag) != 0)
                return -1;
            v.sqltype = target;
            // A varying target would put its 2-byte prefix at the start of the application's
            // buffer, so such a value takes the driver buffer after all.
            convert = CLI_isVaryingCharType(target);
        }
    }

    if (convert) {
        // Has to come before the allocation, which would otherwise reserve room for the whole
        // object.
        if (isLobSqlType(sql_type)) makeLocator(c, i, &sql_type);
        return allocDriverBuffer(c, i, sql_type);
    }
    if (b.file_bound) {
        // The variable holds a file reference, not data. It is the driver's own memory, zeroed
        // here, and releaseVariable frees it later.
        v.sqltype = fileSqldaType(v.sqltype);
        if (CLI_allocMemory(&v.sqldata, sizeof(cli_file_ref), c.diag) != 0) return -1;
        std::memset(v.sqldata, 0, sizeof(cli_file_ref));
        v.sqllen = static_cast<int16_t>(sizeof(cli_file_ref));
        d.data_in_app_memory = 0;
        return 0;
    }
    // Straight into the application's buffer.
    d.data_in_app_memory = 1;
    // In place, the pointer starts 2 bytes early, inside the length cell that followsLengthCell
    // found right before the buffer.
    v.sqldata = in_place ? static_cast<char*>(b.buffer) - 2 : b.buffer;
    if (applicationLength(c, i, b, sql_type, in_place) != 0) {
        // Pointer and flag go back together: with the flag at 0 and the pointer left, the next
        // releaseVariable would free the application's buffer.
        v.sqldata = nullptr;
        d.data_in_app_memory = 0;
        return -1;
    }
    // Large objects carry no length prefix in front of the data, so the length actually delivered
    // needs a cell of its own.
    if (CLI_isLobSqldaType(v.sqltype)) return allocLengthCell(c, i);
    return 0;
}

// A column without a binding: a driver buffer of the described type, large
// objects as locators. One that already has its driver buffer keeps it.
int16_t setupUnbound(setup_ctx& c, int32_t i, int16_t sql_type) {
    cli_sqlvar& v = c.area->sqlvar[i];
    cli_col_desc& d = c.stmt->col_desc[i];
    const bool lob = isLobSqlType(sql_type);
    // Clears what a former binding left behind: a pointer into application memory, or a
    // large-object, locator or file type. Large-object columns are released on each pass and set
    // up anew.
    if (lob || d.data_in_app_memory || CLI_isLobSqldaType(v.sqltype) ||
        CLI_sqldaBaseType(v.sqltype) >= CLI_SQLDA_BLOB_FILE) {
        if (releaseVariable(c, i) != 0) return -1;
    }
    // Reached with data when nothing was released, so an ordinary column keeps its buffer and type
    // from the earlier pass.
    if (v.sqldata != nullptr) return 0;
    resetToDescribed(c, i);
    if (lob) {
        const int16_t described = d.described_type;
        // A column whose SQL type is a large object but which is described as a long varying type
        // is taken whole, with a length cell, instead of through a locator.
        const bool keep = (sql_type == SQL_DBCLOB && described == CLI_SQLDA_LONGVARGRAPHIC) ||
                          (sql_type != SQL_DBCLOB && described == CLI_SQLDA_LONGVARCHAR);
        if (!keep) {
            makeLocator(c, i, &sql_type);
            return allocDriverBuffer(c, i, sql_type);
        }
        if (allocDriverBuffer(c, i, sql_type) != 0) return -1;
        return allocLengthCell(c, i);
    }
    return allocDriverBuffer(c, i, sql_type);
}

bool rowsetColumnWise(const cli_stmt* stmt) {
    // In a column-wise array the elements lie side by side, so the 2 bytes before the second row's
    // buffer are the end of the first row's data. In-place prefixes would overwrite them, which is
    // why in_place_allowed is off here.
    return stmt->rowset_fetch_used && stmt->options.bind_type == 0 && stmt->options.rowset_size > 1;
}

cli_sqlda* currentInputArea(cli_stmt* stmt) {
    // A parameter array may have an area for the current row; without one the statement's own
    // input area serves.
    const cli_handle_table& rows = stmt->row_sqldas;
    if (rows.slots != nullptr && stmt->current_row < static_cast<uint32_t>(rows.used) &&
        rows.slots[stmt->current_row] != nullptr)
        return static_cast<cli_sqlda*>(rows.slots[stmt->current_row]);
    return stmt->input_sqlda;
}

}  // namespace

int16_t CLI_columnSqlType(const cli_stmt* stmt, int32_t index) {
    // Derived from the descriptor's presented type and not from the variable, whose sqltype may by
    // now be a locator, a file reference or a mapped C type.
    const cli_col_desc& d = stmt->col_desc[index];
    int16_t sql_type = 0;
    CLI_mapSqldaTypeToSqlType(d.presented_type, &sql_type, d.length, stmt->dbc->server_class,
                              d.ccsid, nullptr);
    return sql_type;
}

bool CLI_isFetchedInPlaceVarying(const cli_stmt* stmt, int32_t index) {
    // A varying variable in the application's memory is always one whose
    // length prefix lies in the bound length cell.
    const cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr || index < 0 || index >= area->sqld || stmt->col_desc == nullptr ||
        index >= stmt->col_desc_count || !stmt->col_desc[index].data_in_app_memory)
        return false;
    const cli_handle_table& cols = stmt->col_table;
    // The slot test matters for a column unbound after the last set-up, whose flag still says
    // application memory until the next pass.
    return CLI_isVaryingCharType(area->sqlvar[index].sqltype) && cols.slots != nullptr &&
           index < cols.capacity && cols.slots[index] != nullptr;
}

// Variable 0 is the procedure's return value; the later ones take the output and input-output
// parameters in order. With parameters of kind output, input and input-output, variable 1 gets
// parameter 0 and variable 2 gets parameter 2. Data is shared with the input area, not copied.
int16_t CLI_setupCallOutputSqlda(cli_stmt* stmt) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_SETUP_CALL_OUTPUT);
    cli_sqlda* area = stmt->output_sqlda;
    if (area != nullptr && area->sqld > 0 && stmt->col_desc != nullptr) {
        stmt->call_return_value = 0;
        area->sqlvar[0].sqldata = &stmt->call_return_value;
        cli_sqlda* input = currentInputArea(stmt);
        // Lives across the columns, so the search for variable i resumes behind the parameter that
        // variable i - 1 took.
        int32_t next = 0;
        const cli_handle_table& params = stmt->param_table;
        for (int32_t i = 0; i < area->sqld; ++i) {
            cli_sqlvar& v = area->sqlvar[i];
            cli_col_desc& d = stmt->col_desc[i];
            d.indicator = 0;
            v.sqlind = &d.indicator;
            // Here the flag covers memory of the statement and its input area as well: it keeps
            // releaseVariable from freeing what this area does not own.
            d.data_in_app_memory = 1;
            if (i == 0) continue;
            // The next output or input-output parameter.
            const cli_param* param = nullptr;
            while (params.slots != nullptr && next < params.capacity && param == nullptr) {
                const auto* p = static_cast<const cli_param*>(params.slots[next++]);
                if (p != nullptr && (p->kind == PARAM_OUTPUT || p->kind == PARAM_INPUT_OUTPUT))
                    param = p;
            }
            if (param == nullptr || input == nullptr || next - 1 >= input->sqld) continue;
            // next has already moved past the parameter found; parameter and input variable share
            // the same index.
            const int32_t j = next - 1;
            v.sqldata = input->sqlvar[j].sqldata;
            if (isLobSqlType(param->sql_type)) {
                // The copy below brings the input area's length pointer along, and that cell stays
                // the input area's to free. Left at 1, the flag would lead to a second free.
                d.driver_owns_lob_length = 0;
                cli_sqlvar_ext* from = CLI_sqldaExtVar(input, j);
                cli_sqlvar_ext* to = CLI_sqldaExtVar(area, i);
                if (from != nullptr && to != nullptr) std::memcpy(to, from, sizeof *to);
            }
        }
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_SETUP_CALL_OUTPUT, 0));
}

int16_t CLI_setupOutputSqlda(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SETUP_OUTPUT);
    cli_dbc* dbc = stmt->dbc;
    // Indexes count from 0: of 3 result sets, the one with index 2 is the last.
    if (stmt->stmt_kind == CLI_STMT_CALL && stmt->result_sets > 0 &&
        stmt->current_result_set + 1 == stmt->result_sets && dbc->patch_call_output_set)
        return done(CLI_setupCallOutputSqlda(stmt));

    // Small-memory mode: the area is made again from the descriptors.
    if (stmt->output_sqlda == nullptr && dbc->env != nullptr && dbc->env->small_memory &&
        stmt->col_desc != nullptr && stmt->deferred_col_count > 0) {
        const int16_t n = stmt->deferred_col_count;
        if (stmt->col_desc_count < n) {
            CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
            return done(-1);
        }
        if (CLI_allocSqlda(&stmt->output_sqlda, n, stmt->doubled_sqlvars, diag) != 0)
            return done(-1);
        setup_ctx first{stmt, stmt->output_sqlda, diag, 0, 0};
        for (int32_t i = 0; i < n; ++i) {
            // The area is new and holds no data, so a flag kept from the previous area would be
            // stale.
            stmt->col_desc[i].data_in_app_memory = 0;
            resetToDescribed(first, i);
        }
    }
    cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr || stmt->col_desc == nullptr) return done(0);
    // The loops below index col_desc by the area's column number, so a descriptor must exist for
    // each variable.
    if (area->sqld > stmt->col_desc_count) {
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return done(-1);
    }

    setup_ctx c{stmt, area, diag, dbc->output_nts, static_cast<uint8_t>(!rowsetColumnWise(stmt))};
    const cli_handle_table& cols = stmt->col_table;
    for (int32_t i = 0; i < area->sqld; ++i) {
        cli_col_desc& d = stmt->col_desc[i];
        cli_bound_col* b = nullptr;
        if (cols.slots != nullptr && i < cols.capacity)
            b = static_cast<cli_bound_col*>(cols.slots[i]);
        const int16_t sql_type = CLI_columnSqlType(stmt, i);
        // An unsupported column is an error once the application binds it; left unbound it is
        // passed over, so the other columns can still be fetched.
        if (d.unsupported && b != nullptr) {
            CLI_recordDriverError(CLI_ERR_NOT_CAPABLE, diag);
            return done(-1);
        }
        // A binding that has not changed matches neither branch and keeps its earlier set-up,
        // unless rebind_all forces a new one.
        if (b != nullptr && (b->changed || stmt->rebind_all)) {
            if (setupBound(c, i, *b, sql_type) != 0) return done(-1);
            // Cleared after success, so a binding whose set-up failed is tried again on the next
            // call.
            b->changed = 0;
        } else if (b == nullptr) {
            if (!d.unsupported && setupUnbound(c, i, sql_type) != 0) return done(-1);
        }
        cli_sqlvar& v = area->sqlvar[i];
        d.indicator = 0;
        v.sqlind = &d.indicator;
        // Resets and type mappings above may have written a type without this bit, and without it
        // the server takes the column as having no indicator to write a NULL to.
        v.sqltype = static_cast<int16_t>(v.sqltype | CLI_SQLDA_NULLABLE);
    }
    // Has to follow the column loop, which settles the final types. The mark tells the server
    // whether the extended variables count, and it is taken back to a blank when no large object
    // is left.
    bool lob = false;
    for (int32_t i = 0; i < area->sqld && !lob; ++i)
        lob = CLI_isLobSqldaType(area->sqlvar[i].sqltype);
    area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = lob ? CLI_SQLDA_DOUBLED : ' ';
    return done(0);
}
