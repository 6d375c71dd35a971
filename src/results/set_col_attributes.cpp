/*
 * Builds a statement's output SQLDA and column descriptors from what the application says about
 * its columns, one column per call. The worker validates the arguments, cuts the name to size,
 * makes sure the area has room for the column, and then fills the descriptor and lets
 * writeVariable carry its type and length into the matching SQLVAR. When the area is too small, or
 * a large object needs a doubled one, rebuild moves the description into a new area. Columns may
 * arrive in any order: sqld holds the highest number described so far, and gaps stay cleared.
 */
#include "results/set_col_attributes.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/string_rules.h"
#include "base/type_codes.h"
#include "connect/get_info.h"
#include "types/type_maps.h"
#include "vyrsys.h"

namespace {

constexpr int16_t kDefaultCapacity = CLI_SQLDA_DEFAULT_VARS;

bool isLob(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }

int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

// Variables an area holds: half its slots when doubled.
int32_t variableCapacity(const cli_sqlda* area) {
    return CLI_isDoubledSqlda(area) ? area->sqln / 2 : area->sqln;
}

// A column descriptor's length and code page for an SQL type and precision.
void describeLength(cli_col_desc& d, int16_t sql_type, SQLULEN precision, int16_t scale) {
    // Going through uint16_t keeps the low 16 bits only, so 32700 stays 32700 while 65537 becomes
    // 1. The large objects below use the full precision instead.
    const auto precision16 = static_cast<int32_t>(static_cast<uint16_t>(precision));
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        case SQL_LONGVARGRAPHIC:
            d.length = precision16;
            d.ccsid = 1;
            break;
        // The limit is applied before the narrowing cast, so a precision of 3000000000 is held as
        // 2147483647 and does not turn negative.
        case SQL_BLOB:
        case SQL_CLOB:
        case SQL_DBCLOB:
            // A large object keeps its 32-bit length.
            d.length = static_cast<int32_t>(precision > INT32_MAX ? INT32_MAX : precision);
            d.ccsid = 1;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            d.length = precision16;
            d.ccsid = 0;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            // A decimal's length carries precision and scale together, each narrowed to one byte
            // first.
            d.length =
                CLI_packDecimalLength(static_cast<uint8_t>(precision), static_cast<uint8_t>(scale));
            break;
        case SQL_INTEGER: d.length = 4; break;
        case SQL_SMALLINT: d.length = 2; break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_TIME: d.length = 8; break;
        case SQL_DATE: d.length = 10; break;
        case SQL_TIMESTAMP: d.length = 26; break;
        default: break;
    }
}

// Variable i takes descriptor i's type and length, no data and no indicator.
void writeVariable(cli_sqlda* area, int32_t i, const cli_col_desc& d) {
    cli_sqlvar& v = area->sqlvar[i];
    v.sqltype = d.presented_type;
    v.sqldata = nullptr;
    v.sqlind = nullptr;
    // A large object's 32-bit length does not fit the 16-bit sqllen, so it goes into the extension
    // variable and sqllen is set to 0.
    if (CLI_isLobSqldaType(d.presented_type)) {
        cli_sqlvar_ext* ext = CLI_sqldaExtVar(area, i);
        if (ext != nullptr) {
            ext->length = static_cast<uint32_t>(d.length);
            ext->data_length = nullptr;
        }
        v.sqllen = 0;
    } else {
        v.sqllen = static_cast<int16_t>(d.length);
    }
}

// A type of 0 marks a variable as not yet described, which rebuild tests for. The name bytes stay,
// but a namelen of 0 makes them count for nothing.
void clearVariable(cli_sqlvar& v) {
    v.sqltype = 0;
    v.sqllen = 0;
    v.sqldata = nullptr;
    v.sqlind = nullptr;
    v.namelen = 0;
}

// A new area of exactly `count` variables (doubled when asked) holding the
// columns described so far, with a descriptor array to match. On failure
// the old area and descriptors stay.
int16_t rebuild(cli_stmt* stmt, int16_t count, uint8_t doubled, cli_diag_list* diag) {
    cli_sqlda* old = stmt->output_sqlda;
    cli_sqlda* area = nullptr;
    if (CLI_allocSqlda(&area, count, doubled, diag) != 0) return -1;
    cli_col_desc* desc = nullptr;
    // The descriptors are counted by SQLVAR slots, not by variables: a doubled area with 10 slots
    // holds 5 variables but gets 10 descriptors, and col_desc_count is set to match.
    const size_t size = sizeof(cli_col_desc) * static_cast<size_t>(area->sqln);
    if (CLI_allocMemory(&desc, size, diag) != 0) {
        CLI_freeSqlda(&area, nullptr);
        return -1;
    }
    std::memset(desc, 0, size);
    const int32_t described = old != nullptr ? old->sqld : 0;
    // The three bounds keep the copy inside the old description, the new area and the old
    // descriptor array.
    for (int32_t i = 0; i < described && i < count && i < stmt->col_desc_count; ++i) {
        desc[i] = stmt->col_desc[i];
        desc[i].data_in_app_memory = 0;
        desc[i].driver_owns_lob_length = 1;
        // A gap has only its descriptor carried over; its variable gets no type or name.
        if (old->sqlvar[i].sqltype == 0) continue;
        writeVariable(area, i, desc[i]);
        area->sqlvar[i].namelen = old->sqlvar[i].namelen;
        std::memcpy(area->sqlvar[i].name, old->sqlvar[i].name, sizeof area->sqlvar[i].name);
    }
    // The previous area's data buffers go with it.
    if (CLI_releaseOutputData(stmt, 1, diag) != 0) {
        CLI_freeSqlda(&area, nullptr);
        CLI_freeMemory(&desc, nullptr);
        return -1;
    }
    // Nothing from here on can fail, so area, descriptors and counts change together.
    stmt->output_sqlda = area;
    stmt->col_desc = desc;
    stmt->col_desc_count = area->sqln;
    stmt->deferred_col_count = count;
    stmt->doubled_sqlvars = doubled;
    return 0;
}

uint8_t smallMemory(const cli_stmt* stmt) {
    return stmt->dbc->env != nullptr ? stmt->dbc->env->small_memory : 0;
}

}  // namespace

int16_t CLI_setColAttributesWorker(cli_api_call* call, SQLUSMALLINT column, SQLCHAR* name,
                                   SQLSMALLINT name_length, SQLSMALLINT sql_type, SQLULEN precision,
                                   SQLSMALLINT scale, SQLSMALLINT nullable) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    cli_diag_list* diag = call->diag;
    if (dbc->state == CLI_DBC_LOST) return refuse(call, CLI_ERR_COMM_LINK);
    if (stmt->data_at_exec || dbc->in_compound || !stmt->options.nodescribe_output)
        return refuse(call, CLI_ERR_SEQUENCE);
    // The upper bound makes the later narrowing to int16_t exact.
    if (column < 1 || column > INT16_MAX) return refuse(call, CLI_ERR_COLUMN_NUMBER);
    const int16_t type = CLI_foldOldSqlType(sql_type);
    if (type == SQL_BLOB_LOCATOR || type == SQL_CLOB_LOCATOR || type == SQL_DBCLOB_LOCATOR)
        return refuse(call, CLI_ERR_SQL_TYPE);
    if (CLI_checkTypeSupported(type, dbc->server_class, diag) != 0) return SQL_ERROR;
    if (name != nullptr && name_length < 0 && name_length != SQL_NTS)
        return refuse(call, CLI_ERR_LENGTH);
    // Testing for a negative scale first keeps the unsigned cast meaningful. Precision 5 with
    // scale 5 passes, with scale 6 it is refused.
    if ((type == SQL_DECIMAL || type == SQL_NUMERIC) &&
        (scale < 0 || static_cast<SQLULEN>(scale) > precision))
        return refuse(call, CLI_ERR_SCALE);
    if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE)
        return refuse(call, CLI_ERR_NULLABLE_TYPE);

    // The name, cut to the server's longest column name and the SQLVAR's 30.
    int16_t result = SQL_SUCCESS;
    SQLLEN length = name != nullptr ? CLI_strLenNts(reinterpret_cast<char*>(name), name_length) : 0;
    int16_t longest = 0;
    // The return code is not needed: if no length comes back, longest is still 0 and the size of
    // the SQLVAR name field becomes the limit.
    CLI_getInfoWorker(dbc, SQL_MAX_COLUMN_NAME_LEN, &longest, sizeof longest, nullptr, nullptr);
    SQLLEN limit = longest > 0 ? longest : static_cast<SQLLEN>(sizeof(cli_sqlvar::name));
    if (limit > static_cast<SQLLEN>(sizeof(cli_sqlvar::name))) limit = sizeof(cli_sqlvar::name);
    if (length > limit) {
        length = limit;
        CLI_recordDriverError(CLI_ERR_TRUNCATED, diag);
        result = SQL_SUCCESS_WITH_INFO;
    }

    const int16_t number = static_cast<int16_t>(column);
    const int32_t i = number - 1;
    if (stmt->output_sqlda == nullptr || stmt->col_desc == nullptr) {
        // Starting with the default capacity spares a rebuild for each further column; with
        // small_memory set the area is sized to this column alone.
        int16_t capacity = number > kDefaultCapacity ? number : kDefaultCapacity;
        if (smallMemory(stmt)) capacity = number;
        if (CLI_growResultDescriptors(stmt, capacity, 0, diag) != 0) return SQL_ERROR;
        stmt->output_sqlda->sqld = 0;
        for (int32_t k = 0; k < stmt->output_sqlda->sqln; ++k)
            clearVariable(stmt->output_sqlda->sqlvar[k]);
    }
    const bool doubled = CLI_isDoubledSqlda(stmt->output_sqlda);
    // Even a column that fits forces a rebuild when it is a large object and the area has no
    // extension variables for its length.
    if (number > variableCapacity(stmt->output_sqlda) || (isLob(type) && !doubled)) {
        // Taking the larger number keeps later columns: making column 2 a large object when 5 are
        // described must rebuild for 5, not 2.
        const int16_t count = number > stmt->output_sqlda->sqld ? number : stmt->output_sqlda->sqld;
        if (rebuild(stmt, count, doubled || isLob(type), diag) != 0) return SQL_ERROR;
    }
    // Read the area again here, because rebuild may have replaced it.
    cli_sqlda* area = stmt->output_sqlda;
    // Columns between the count so far and this one are not yet described.
    for (int32_t k = area->sqld; k < number; ++k) {
        // With 2 columns described and column 5 arriving, k takes 2, 3 and 4, so the new column's
        // own slot is cleared too.
        clearVariable(area->sqlvar[k]);
        std::memset(&stmt->col_desc[k], 0, sizeof stmt->col_desc[k]);
    }

    cli_sqlvar& v = area->sqlvar[i];
    std::memset(v.name, 0, sizeof v.name);
    if (length > 0) {
        std::memcpy(v.name, name, static_cast<size_t>(length));
        const uint32_t code_page = dbc->env != nullptr ? dbc->env->client_codepage : 0;
        osToUpper(static_cast<uint32_t>(length), code_page, v.name);
    }
    v.namelen = static_cast<int16_t>(length);

    cli_col_desc& d = stmt->col_desc[i];
    int16_t presented = 0;
    if (CLI_mapSqlTypeToSqldaType(type, &presented, static_cast<int32_t>(precision),
                                  dbc->server_class, 0, diag) != 0)
        return SQL_ERROR;
    // The low bit of an SQLDA type says that the column can be null, so 448 becomes 449.
    d.presented_type = static_cast<int16_t>(presented | (nullable == SQL_NULLABLE ? 1 : 0));
    d.described_type = CLI_sqldaBaseType(presented);
    describeLength(d, type, precision, scale);
    d.unsupported = 0;
    d.data_in_app_memory = 0;
    d.driver_owns_lob_length = 1;
    d.indicator = 0;
    writeVariable(area, i, d);
    // The count only grows: describing column 2 again when 5 are known leaves it at 5.
    if (number > area->sqld) area->sqld = number;
    stmt->deferred_col_count = area->sqld;
    stmt->cols_predescribed = 1;
    return result;
}
