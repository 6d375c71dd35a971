/*
 * Answers a request for type information from the driver's own type table instead of running a
 * query. CLI_getTypeInfoWorker folds and checks the requested type, describes a fixed set of
 * result columns and stores the type and a start position on the statement. CLI_fetchTypeInfoRow
 * then continues from that position, skips table rows that qualifies rejects and fills the output
 * SQLDA with one row per call. Connection settings take effect in both steps: they decide which
 * types are accepted and also how a row is shown. CLI_getLocalTypeName reads the same table for a
 * single name.
 */
#include "results/type_info.h"

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "results/generated_results.h"
#include "results/result_checks.h"
#include "server/statement_ops.h"
#include "types/type_table.h"

namespace {

constexpr uint32_t TRC_FETCH_TYPE_INFO_ROW = 240;  // component 42
constexpr uint32_t TRC_LOCAL_TYPE_NAME = 27;       // component 42

constexpr int16_t kTypeInfoColumns = 15;
// The order is fixed by CLI_fetchTypeInfoRow, which fills these columns by position, v[0] to
// v[14]. The odd types 449 and 501 mark columns that can be null; a column the fetch may set to
// null needs one of them.
const cli_col_template type_info_template[kTypeInfoColumns] = {
    {"TYPE_NAME", 448, 128, 0},       {"DATA_TYPE", 500, 2, 0},
    {"COLUMN_SIZE", 497, 4, 0},       {"LITERAL_PREFIX", 449, 128, 0},
    {"LITERAL_SUFFIX", 449, 128, 0},  {"CREATE_PARAMS", 449, 128, 0},
    {"NULLABLE", 500, 2, 0},          {"CASE_SENSITIVE", 500, 2, 0},
    {"SEARCHABLE", 500, 2, 0},        {"UNSIGNED_ATTRIBUTE", 501, 2, 0},
    {"FIXED_PREC_SCALE", 500, 2, 0},  {"AUTO_INCREMENT", 501, 2, 0},
    {"LOCAL_TYPE_NAME", 449, 128, 0}, {"MINIMUM_SCALE", 501, 2, 0},
    {"MAXIMUM_SCALE", 501, 2, 0},
};

constexpr int16_t kAllTypes = SQL_ALL_TYPES;

bool isLobType(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }

// A type's row shown with LongDataCompat: the large objects as long types.
int16_t longDataCompatType(int16_t t) {
    // This reverses the mapping in acceptType. A request for SQL_LONGVARCHAR is looked up as
    // SQL_CLOB, and the row found is reported as SQL_LONGVARCHAR again.
    switch (t) {
        case SQL_DBCLOB: return SQL_LONGVARGRAPHIC;
        case SQL_CLOB: return SQL_LONGVARCHAR;
        case SQL_BLOB: return SQL_LONGVARBINARY;
        default: return t;
    }
}

int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

// The requested type after folding into *out; false with the refusal posted.
bool acceptType(cli_api_call* call, int16_t type, int16_t* out, uint8_t* empty) {
    cli_dbc* dbc = call->dbc;
    type = CLI_foldOldSqlType(type);
    // Under this setting qualifies hides the table's own long types, so a long type has to be
    // looked up under its large-object type to find a row.
    if (dbc->longdata_compat) {
        if (type == SQL_LONGVARGRAPHIC) type = SQL_DBCLOB;
        else if (type == SQL_LONGVARBINARY) type = SQL_BLOB;
        else if (type == SQL_LONGVARCHAR) type = SQL_CLOB;
    }
    *out = type;
    *empty = 0;
    switch (type) {
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        case SQL_LONGVARGRAPHIC:
            if (dbc->graphic_flags) return true;
            CLI_recordDriverError(CLI_ERR_SQL_TYPE, call->diag);
            return false;
        case SQL_BIT:
        case SQL_TINYINT:
        // These types are valid to ask about but get a result without rows, which is why they set
        // *empty instead of posting an error.
        case SQL_BIGINT: *empty = 1; return true;
        case SQL_BLOB_LOCATOR:
        case SQL_CLOB_LOCATOR:
        case SQL_DBCLOB_LOCATOR: CLI_recordDriverError(CLI_ERR_SQL_TYPE, call->diag); return false;
        // These skip the server-class check. If the server lacks such a type, the class mask in
        // qualifies leaves the result without rows and no error is raised.
        case kAllTypes:
        case SQL_LONGVARBINARY:
        case SQL_LONGVARCHAR:
        case SQL_REAL:
        case SQL_BLOB:
        case SQL_CLOB:
        case SQL_DBCLOB: return true;
        default: return CLI_checkTypeSupported(type, dbc->server_class, call->diag) == 0;
    }
}

// Whether row i of the table belongs to the statement's result.
bool qualifies(const cli_stmt* stmt, const cli_type_info& row) {
    const cli_dbc* dbc = stmt->dbc;
    if (!CLI_classInMask(dbc->server_class, row.class_mask)) return false;
    const bool hide_long = dbc->longdata_compat || dbc->patch_hide_long_types;
    if (hide_long && CLI_isLongTypeInfoType(row.sql_type)) return false;
    // For a request for all types, graphic rows appear only when graphic_flags is set; a single
    // type must match the row exactly.
    if (stmt->type_info_type == kAllTypes)
        return dbc->graphic_flags || !CLI_isGraphicTypeInfoType(row.sql_type);
    return row.sql_type == stmt->type_info_type;
}

// CLI_TYPE_INFO_NULL is the table's marker for a value that does not apply, and must not reach the
// application as a number.
void setNullableShort(cli_sqlvar* var, int16_t value) {
    if (value == CLI_TYPE_INFO_NULL) CLI_setNullResultColumn(var);
    else CLI_setShortResultColumn(var, value);
}

// A text column: null for a null text.
int16_t setText(cli_sqlvar* var, const char* text, cli_diag_list* diag) {
    if (text == nullptr) {
        CLI_setNullResultColumn(var);
        return 0;
    }
    return CLI_setCharResultColumn(var, text, diag);
}

}  // namespace

int16_t CLI_getLocalTypeName(char* out, SQLSMALLINT capacity, SQLSMALLINT* length, int16_t sql_type,
                             uint32_t server_class, uint8_t output_nts, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_LOCAL_TYPE_NAME);
    const cli_type_info* row = CLI_lookupTypeInfo(sql_type, server_class);
    const char* name = "";
    if (row != nullptr) name = row->type_name;
    else if (sql_type == SQL_BLOB_LOCATOR) name = "BLOB LOCATOR";
    else if (sql_type == SQL_CLOB_LOCATOR) name = "CLOB LOCATOR";
    else if (sql_type == SQL_DBCLOB_LOCATOR) name = "DBCLOB LOCATOR";
    const int rc = CLI_copyStringOutShort(out, capacity, length, name, SQL_NTS, output_nts,
                                          CLI_ERR_TRUNCATED, 0, diag);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_LOCAL_TYPE_NAME, rc));
}

int16_t CLI_getTypeInfoWorker(cli_api_call* call, SQLSMALLINT sql_type) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    if (CLI_checkResultStatement(call, CLI_CHECK_ASYNC) != 0) return SQL_ERROR;
    uint8_t empty = 0;
    int16_t type = 0;
    if (!acceptType(call, sql_type, &type, &empty)) return SQL_ERROR;
    // An open cursor normally refuses the call. The exception is a CALL statement standing on its
    // last result set while the patch is on: with 3 result sets, current_result_set must be 2.
    const bool last_call_result_set = stmt->stmt_kind == CLI_STMT_CALL &&
                                      stmt->current_result_set + 1 == stmt->result_sets &&
                                      dbc->patch_call_output_set;
    if (stmt->cursor_open && !last_call_result_set) return refuse(call, CLI_ERR_CURSOR_STATE);

    auto clearTexts = [stmt] {
        if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
        if (stmt->caller_text != nullptr) stmt->caller_text[0] = '\0';
    };
    clearTexts();
    // The description comes before any change to state or cursor, so a failure leaves those fields
    // as they were.
    if (CLI_describeGeneratedResult(stmt, kTypeInfoColumns, type_info_template, call->diag) != 0) {
        clearTexts();
        return SQL_ERROR;
    }
    // The prepared and on-row bits go, the result bit is added and the remaining bits are kept.
    stmt->state = (stmt->state & ~(CLI_STATE_PREPARED | CLI_STATE_ON_ROW)) | CLI_STATE_RESULT;
    stmt->cursor_open = 1;
    stmt->stmt_kind = CLI_STMT_RESULT_SET;
    stmt->cli_catalog_kind = CLI_RESULT_TYPE_INFO;
    // CLI_fetchTypeInfoRow depends on these three fields: the type to match, the next table row to
    // try and whether to return no rows at all.
    stmt->type_info_type = type;
    stmt->type_info_row = 0;
    stmt->empty_result = empty;
    stmt->rows_fetched = 0;
    // A result set: SQLRowCount answers -1 rather than "never executed".
    stmt->row_count = -1;
    stmt->fetch_used = 0;
    stmt->rowset_fetch_used = 0;
    // On a reentered call a cancel request that is already pending stays in force.
    if (!call->reentry) stmt->cancel_requested = 0;

    dbc->uow_open = 1;
    dbc->driver_query_open = 1;
    if (dbc->env != nullptr) {
        CLI_envStore(dbc->env->uow_open, 1);
        if (CLI_envLoad(dbc->env->connect_type) == 2) CLI_setConnTransactionFlag(1, call->diag);
    }
    clearTexts();
    return SQL_SUCCESS;
}

int16_t CLI_fetchTypeInfoRow(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FETCH_TYPE_INFO_ROW);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_FETCH_TYPE_INFO_ROW, rc));
    };
    if (stmt->empty_result) return done(SQL_NO_DATA_FOUND);
    // The position is the next table row to try, not the number of rows returned. A negative value
    // starts at the top.
    int32_t i = stmt->type_info_row < 0 ? 0 : stmt->type_info_row;
    while (i < CLI_TYPE_INFO_ROWS && !qualifies(stmt, cli_type_info_table[i])) ++i;
    if (i >= CLI_TYPE_INFO_ROWS) {
        // Parking at the end makes further fetches report no data without another search.
        stmt->type_info_row = CLI_TYPE_INFO_ROWS;
        return done(SQL_NO_DATA_FOUND);
    }
    // The position moves on before the columns are filled, so a row that fails is not returned
    // again by the next fetch.
    stmt->type_info_row = static_cast<int16_t>(i + 1);
    const cli_type_info& row = cli_type_info_table[i];
    const cli_dbc* dbc = stmt->dbc;
    cli_sqlda* area = stmt->output_sqlda;
    // The code below writes up to v[14], so an area with fewer than 15 columns must not get past
    // this point.
    if (area == nullptr || area->sqld < kTypeInfoColumns) return done(SQL_NO_DATA_FOUND);
    cli_sqlvar* v = area->sqlvar;
    int16_t result = 0;
    // Combines the column codes without stopping the row: an error always wins, and a warning is
    // kept if nothing came before it. Codes 1, 0, -1 give -1, and so do -1, 0, 1.
    auto note = [&result](int16_t rc) {
        if (rc < 0) result = -1;
        else if (rc > 0 && result == 0) result = rc;
    };

    note(CLI_setCharResultColumn(&v[0], row.type_name, diag));
    CLI_setShortResultColumn(
        &v[1], dbc->longdata_compat ? longDataCompatType(row.data_type) : row.data_type);
    int32_t size = row.column_size;
    // A configured limit replaces the table's size for large objects, capped to 32 bits. For
    // SQL_DBCLOB it is halved, so a limit of 1000 shows as 500.
    if (isLobType(row.sql_type) && dbc->lob_max_column_size != 0) {
        size = static_cast<int32_t>(
            dbc->lob_max_column_size > INT32_MAX ? INT32_MAX : dbc->lob_max_column_size);
        if (row.sql_type == SQL_DBCLOB) size /= 2;
    }
    // The test comes before the multiplication so that it cannot overflow: 1073741823 still
    // doubles to 2147483646, and anything larger becomes INT32_MAX.
    if (CLI_isGraphicTypeInfoType(row.sql_type) && dbc->graphic_2)
        size = size > INT32_MAX / 2 ? INT32_MAX : 2 * size;
    CLI_setLongResultColumn(&v[2], size);
    const bool no_affixes = dbc->patch_no_literal_affixes != 0;
    note(setText(&v[3], no_affixes ? "" : row.literal_prefix, diag));
    note(setText(&v[4], no_affixes ? "" : row.literal_suffix, diag));
    note(setText(&v[5], row.create_params, diag));
    CLI_setShortResultColumn(&v[6], row.nullable);
    CLI_setShortResultColumn(&v[7], row.case_sensitive);
    // The literal-affix patch also changes this column, but only for SQL_BINARY, which is then
    // shown as unsearchable.
    CLI_setShortResultColumn(&v[8], no_affixes && row.sql_type == SQL_BINARY
                                        ? int16_t{SQL_UNSEARCHABLE}
                                        : row.searchable);
    setNullableShort(&v[9], row.unsigned_attribute);
    CLI_setShortResultColumn(&v[10], row.fixed_prec_scale);
    setNullableShort(&v[11], row.auto_increment);
    note(setText(&v[12], row.local_type_name, diag));
    setNullableShort(&v[13], row.minimum_scale);
    setNullableShort(&v[14], row.maximum_scale);
    return done(result);
}
