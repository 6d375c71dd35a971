/*
 * Answers the application's questions about a result set: how many columns it has, and the name,
 * type, size and other attributes of each. The three workers follow one pattern: check the
 * statement's state, run any postponed PREPARE and DESCRIBE through runPostponedSteps, then check
 * the column number and read the answer from the output SQLDA and the column descriptions. The
 * steps have to come before the range check, because they refresh the deferred column count it
 * uses. CLI_presentColumnType turns a column's type into the one the application is shown under
 * the connection's compatibility settings.
 */
#include "results/column_description.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/type_codes.h"
#include "exec/describe_columns.h"
#include "exec/exec_steps.h"
#include "exec/statement_prepare.h"
#include "results/column_binding.h"
#include "results/result_checks.h"
#include "results/type_info.h"
#include "server/statement_ops.h"
#include "types/type_maps.h"
#include "types/type_metrics.h"

namespace {

constexpr uint32_t DESCRIBE_OUTPUT_AND_INPUT = 3;

// String attributes of SQLColAttributes.
bool isStringAttribute(SQLUSMALLINT attribute) {
    // The answer decides which output pointer SQLColAttributes uses: the text buffer for these
    // attributes, the number cell for the others.
    switch (attribute) {
        case SQL_COLUMN_NAME:
        case SQL_COLUMN_TYPE_NAME:
        case SQL_COLUMN_TABLE_NAME:
        case SQL_COLUMN_OWNER_NAME:
        case SQL_COLUMN_QUALIFIER_NAME:
        case SQL_COLUMN_LABEL:
        case SQL_COLUMN_DISTINCT_TYPE: return true;
        default: return false;
    }
}

// A connection without an environment counts as not being in small-memory mode.
uint8_t smallMemory(const cli_stmt* stmt) {
    return stmt->dbc->env != nullptr ? stmt->dbc->env->small_memory : 0;
}

// Posts the error and gives back SQL_ERROR, so a check can refuse and return in one statement.
int16_t refuse(cli_api_call* call, int16_t error) {
    CLI_recordDriverError(error, call->diag);
    return SQL_ERROR;
}

// Refreshes the deferred column count from the output SQLDA (not in
// small-memory mode, where the count is kept for an area that may be gone).
void refreshColumnCount(cli_stmt* stmt) {
    if (!smallMemory(stmt) && stmt->output_sqlda != nullptr)
        stmt->deferred_col_count = stmt->output_sqlda->sqld;
}

// Under SQL_NODESCRIBE_OUTPUT the columns must have been described by
// SQLSetColAttributes.
int16_t checkPredescribed(cli_api_call* call, SQLUSMALLINT column) {
    cli_stmt* stmt = call->stmt;
    // With no output SQLDA, not a single column can have been described, which is a sequence error
    // and not a bad column number.
    if (stmt->output_sqlda == nullptr) return refuse(call, CLI_ERR_SEQUENCE);
    // The range check below needs the current count, and runPostponedSteps, which also refreshes
    // it, has not run yet at this point.
    refreshColumnCount(stmt);
    if (column < 1 || column > stmt->deferred_col_count) return refuse(call, CLI_ERR_COLUMN_NUMBER);
    // A type of 0 marks a column that is in range but has not been described.
    if (stmt->output_sqlda->sqlvar[column - 1].sqltype == 0) return refuse(call, CLI_ERR_SEQUENCE);
    return 0;
}

// The postponed PREPARE and the deferred DESCRIBE. 0, 1 (a warning posted),
// 2 (still executing) or -1.
int16_t runPostponedSteps(cli_api_call* call) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = stmt->dbc;
    // Holds the warning of any step. A later step that succeeds does not reset it, so a warning
    // from the PREPARE still reaches the caller after a smooth DESCRIBE.
    int16_t result = 0;
    const bool nodescribe = stmt->options.nodescribe_output != 0;
    // The PREPARE goes first, since the DESCRIBE below works on the prepared statement. An error
    // or a call still executing ends the sequence at once, and the column count is then not
    // refreshed.
    if (!nodescribe && stmt->stmt_kind == CLI_STMT_SELECT && stmt->prepare_postponed) {
        int16_t rc = CLI_prepareWorker(stmt, nullptr, 0, 0, call->sqlca, call->diag);
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
        if (rc == SQL_SUCCESS_WITH_INFO) result = rc;
    }
    // Skipped once the output is described or the cursor is open, so repeated calls for one column
    // after another do not go to the server each time.
    if (dbc->deferred_prepare_on && stmt->stmt_kind == CLI_STMT_SELECT && !stmt->output_described &&
        !stmt->cursor_open) {
        int16_t rc = CLI_sectionDescribe(stmt, DESCRIBE_OUTPUT_AND_INPUT, call->sqlca, call->diag);
        if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
        if (rc == SQL_SUCCESS_WITH_INFO) result = rc;
        CLI_markColumnsForRebind(stmt);
        // Under SQL_NODESCRIBE_OUTPUT the descriptions set by the application stay in force, so
        // they are not replaced with the server's.
        if (!nodescribe) {
            rc = CLI_describeResultColumns(stmt, call->sqlca, call->diag);
            if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
            if (rc == SQL_SUCCESS_WITH_INFO) result = rc;
        }
    }
    // Comes last because the steps above may have changed the output SQLDA; the callers compare
    // their column number with this count.
    refreshColumnCount(stmt);
    return result;
}

// The column's name as the application sees it: the SQLVAR's name, or the
// column number when it has none.
struct column_name {
    // Has to stay larger than the name field of the SQLVAR, so that the terminating zero fits
    // behind a name of full length.
    char text[32];
    SQLSMALLINT length;
};

column_name nameOf(const cli_stmt* stmt, SQLUSMALLINT column) {
    column_name out{};
    const cli_sqlda* area = stmt->output_sqlda;
    if (area != nullptr && column >= 1 && column <= area->sqld) {
        const cli_sqlvar& v = area->sqlvar[column - 1];
        int16_t n = v.namelen;
        // The stored length is cut to the size of the field, so a bad length cannot make the copy
        // run past it.
        if (n > static_cast<int16_t>(sizeof v.name)) n = sizeof v.name;
        if (n > 0) {
            std::memcpy(out.text, v.name, static_cast<size_t>(n));
            out.text[n] = '\0';
            out.length = n;
            return out;
        }
    }
    // An unnamed third column is called "3". The highest possible number, 65535, has five digits
    // and fits easily.
    out.length = static_cast<SQLSMALLINT>(std::snprintf(out.text, sizeof out.text, "%u", column));
    return out;
}

// A string answer: copied by the output-NTS rule, the full length in
// *length; 1 with 01004 when cut.
int16_t copyText(cli_api_call* call, SQLCHAR* out, SQLSMALLINT out_max, SQLSMALLINT* length,
                 const char* text, SQLSMALLINT text_length) {
    // Without a usable buffer the length alone is reported, and this is a success without a
    // truncation warning. An application can ask for the length this way before it allocates.
    if (out == nullptr || out_max < 1) {
        if (length != nullptr) *length = text_length;
        return 0;
    }
    int rc =
        CLI_copyStringOutShort(reinterpret_cast<char*>(out), out_max, length, text, text_length,
                               call->dbc->output_nts, CLI_ERR_TRUNCATED, 0, call->diag);
    return static_cast<int16_t>(rc);
}

bool isLongType(int16_t t) {
    return t == SQL_LONGVARCHAR || t == SQL_LONGVARBINARY || t == SQL_LONGVARGRAPHIC;
}

// SQL_COLUMN_SEARCHABLE: 0 none, 1 LIKE only, 2 all but LIKE, 3 all.
SQLLEN searchable(const cli_stmt* stmt, int16_t sql_type, int32_t length) {
    // Columns of a generated result set or a procedure call do not belong to a query the
    // application could add a predicate to.
    if (stmt->stmt_kind == CLI_STMT_RESULT_SET || stmt->stmt_kind == CLI_STMT_CALL) return 0;
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC: return SQL_SEARCHABLE;
        case SQL_CLOB:
        case SQL_BLOB:
        case SQL_DBCLOB: return SQL_LIKE_ONLY;
        default: break;
    }
    // What is left after the switch is either a long type, judged by server class below, or a type
    // such as a number or date, which allows comparisons but not LIKE.
    if (!isLongType(sql_type)) return SQL_ALL_EXCEPT_LIKE;
    const uint32_t server_class = stmt->dbc->server_class;
    if (CLI_classInMask(server_class, CLI_SC_MASK_HOSTSYS)) return SQL_LIKE_ONLY;
    if (CLI_classInMask(server_class, CLI_SC_MASK_MAINFRAME)) {
        // On these servers the length decides: a LONGVARCHAR of 254 is fully searchable, one of
        // 255 allows LIKE only. The graphic limit counts double-byte characters, so 126 is the
        // last searchable length.
        const int32_t limit = sql_type == SQL_LONGVARGRAPHIC ? 127 : 255;
        return length < limit ? SQL_SEARCHABLE : SQL_LIKE_ONLY;
    }
    // Workstation classes, and the midrange ones, whose long types have no
    // row of their own: not searchable.
    return SQL_UNSEARCHABLE;
}

bool isCharacterOrBinary(int16_t t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_BINARY ||
           t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}
bool isLob(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }

// The distinct type's name kept in a doubled area's extended variable: a
// 2-byte length and the name after the length cell.
struct distinct_type_name {
    int16_t length;
    char name[27];
};
static_assert(sizeof(distinct_type_name) <= sizeof(cli_sqlvar_ext::unused), "fits the slot");

}  // namespace

cli_presented_type CLI_presentColumnType(const cli_stmt* stmt, int32_t index, bool describe_col) {
    const cli_dbc* dbc = stmt->dbc;
    const cli_col_desc& d = stmt->col_desc[index];
    cli_presented_type out{};
    CLI_mapSqldaTypeToSqlType(d.presented_type, &out.raw_type, d.length, dbc->server_class, d.ccsid,
                              nullptr);
    // The three settings below apply in this order, each to the result of the one before. With
    // graphic_as_char and longdata_compat both on, a DBCLOB becomes first a CLOB and then a
    // LONGVARCHAR, and it is marked as doubled. raw_type keeps the unmapped type for the type
    // name.
    int16_t t = out.raw_type;
    if (!dbc->bit_data) {
        switch (t) {
            case SQL_BINARY: t = SQL_CHAR; break;
            case SQL_VARBINARY: t = SQL_VARCHAR; break;
            case SQL_LONGVARBINARY: t = SQL_LONGVARCHAR; break;
            case SQL_BLOB:
                // The two callers differ here: SQLDescribeCol shows a BLOB as a CLOB when bit data
                // is off, while SQLColAttributes leaves it a BLOB.
                if (describe_col) t = SQL_CLOB;
                break;
            default: break;
        }
    }
    if (dbc->graphic_as_char) {
        switch (t) {
            case SQL_GRAPHIC: t = SQL_CHAR; break;
            case SQL_VARGRAPHIC: t = SQL_VARCHAR; break;
            case SQL_LONGVARGRAPHIC: t = SQL_LONGVARCHAR; break;
            case SQL_DBCLOB: t = SQL_CLOB; break;
            default: break;
        }
        out.doubled = t != out.raw_type;
    }
    // Comes after the doubled flag is set, so replacing a large-object type with a long type does
    // not by itself double any length.
    if (dbc->longdata_compat) {
        switch (t) {
            case SQL_DBCLOB: t = SQL_LONGVARGRAPHIC; break;
            case SQL_CLOB: t = SQL_LONGVARCHAR; break;
            case SQL_BLOB: t = SQL_LONGVARBINARY; break;
            default: break;
        }
    }
    out.sql_type = t;
    return out;
}

int16_t CLI_numResultColsWorker(cli_api_call* call, SQLSMALLINT* count) {
    if (CLI_checkResultStatement(call, CLI_CHECK_ASYNC | CLI_CHECK_PREPARED | CLI_CHECK_COMPOUND) !=
        0)
        return SQL_ERROR;
    // Refused before the postponed steps, so a call that has nowhere to put its answer causes no
    // work at the server.
    if (count == nullptr) return refuse(call, CLI_ERR_ARG_VALUE);
    const int16_t rc = runPostponedSteps(call);
    if (rc == SQL_ERROR || rc == SQL_STILL_EXECUTING) return rc;
    const cli_stmt* stmt = call->stmt;
    SQLSMALLINT n = 0;
    // A statement without result columns answers 0 and not an error. An existing SQLDA is the
    // first source; the kept count serves only in small-memory mode, where the area may be gone.
    if (CLI_hasResultColumns(stmt)) {
        if (stmt->output_sqlda != nullptr) n = stmt->output_sqlda->sqld;
        else if (smallMemory(stmt)) n = stmt->deferred_col_count;
    }
    *count = n;
    return rc;
}

int16_t CLI_describeColWorker(cli_api_call* call, SQLUSMALLINT column, SQLCHAR* name,
                              SQLSMALLINT name_max, SQLSMALLINT* name_length, SQLSMALLINT* sql_type,
                              SQLULEN* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
    if (CLI_checkResultStatement(
            call, CLI_CHECK_ASYNC | CLI_CHECK_PREPARED | CLI_CHECK_COMPOUND | CLI_CHECK_QUERY) != 0)
        return SQL_ERROR;
    cli_stmt* stmt = call->stmt;
    // The predescribed check has to run ahead of the postponed steps, so that a column the
    // application has not described is refused before anything is sent.
    if (stmt->options.nodescribe_output && checkPredescribed(call, column) != 0) return SQL_ERROR;
    int16_t result = runPostponedSteps(call);
    if (result == SQL_ERROR || result == SQL_STILL_EXECUTING) return result;
    // Only now is the count up to date. Column 0 is refused as well, which keeps the index below
    // from becoming negative.
    if (column < 1 || column > stmt->deferred_col_count || stmt->col_desc == nullptr)
        return refuse(call, CLI_ERR_COLUMN_NUMBER);
    const int32_t i = column - 1;
    const cli_col_desc& d = stmt->col_desc[i];
    if (d.unsupported) return refuse(call, CLI_ERR_NOT_CAPABLE);
    if (CLI_checkBufferLength(name_max, name, 0, call->diag) != 0) return SQL_ERROR;

    const column_name n = nameOf(stmt, column);
    const int16_t copied = copyText(call, name, name_max, name_length, n.text, n.length);
    if (copied == SQL_ERROR) return SQL_ERROR;
    // A cut name turns the result into a warning but does not end the call; type, precision, scale
    // and nullability are still filled in.
    if (copied == SQL_SUCCESS_WITH_INFO) result = copied;

    const cli_dbc* dbc = stmt->dbc;
    const cli_presented_type t = CLI_presentColumnType(stmt, i, true);
    // Each of the remaining outputs is optional, and a null pointer skips it.
    if (sql_type != nullptr) *sql_type = t.sql_type;
    if (precision != nullptr) {
        uint32_t p = 0;
        // For a doubled type the length counts double-byte characters while the application sees
        // single-byte ones, so a precision of 10 is reported as 20.
        CLI_getColumnPrecision(dbc->graphic_2, dbc->wchartype, t.sql_type, &p,
                               static_cast<uint32_t>(d.length));
        *precision = t.doubled ? 2 * static_cast<SQLULEN>(p) : p;
    }
    if (scale != nullptr) {
        uint16_t s = 0;
        CLI_getColumnScale(t.sql_type, &s, d.length);
        *scale = static_cast<SQLSMALLINT>(s);
    }
    // Nullability is read from the SQLDA type of the column, as the SQL type it maps to no longer
    // carries it.
    if (nullable != nullptr)
        *nullable = CLI_isNullableSqldaType(d.presented_type) ? SQL_NULLABLE : SQL_NO_NULLS;
    return result;
}

int16_t CLI_colAttributesWorker(cli_api_call* call, SQLUSMALLINT column, SQLUSMALLINT attribute,
                                SQLPOINTER text, SQLSMALLINT text_max, SQLSMALLINT* text_length,
                                SQLLEN* number) {
    if (CLI_checkResultStatement(call, CLI_CHECK_ASYNC | CLI_CHECK_PREPARED | CLI_CHECK_QUERY |
                                           CLI_CHECK_QUERY_FIRST | CLI_CHECK_COMPOUND) != 0)
        return SQL_ERROR;
    cli_stmt* stmt = call->stmt;
    if (stmt->options.nodescribe_output && checkPredescribed(call, column) != 0) return SQL_ERROR;
    int16_t result = runPostponedSteps(call);
    if (result == SQL_ERROR || result == SQL_STILL_EXECUTING) return result;

    // The column count concerns the whole result, so the column number is not checked against the
    // range for it.
    if (attribute != SQL_COLUMN_COUNT) {
        if (column < 1 || column > stmt->deferred_col_count || stmt->col_desc == nullptr)
            return refuse(call, CLI_ERR_COLUMN_NUMBER);
        if (stmt->col_desc[column - 1].unsupported) return refuse(call, CLI_ERR_NOT_CAPABLE);
    }
    // The argument is unsigned, and a value above 32767 would turn negative in the cast. It is
    // caught before the validation, which is then skipped, so the error for this case is posted
    // separately.
    if (attribute > INT16_MAX || CLI_validateArgValue(static_cast<int16_t>(attribute),
                                                      CLI_ARG_COLUMN_ATTR, call->diag) != 0) {
        if (attribute > INT16_MAX) CLI_recordDriverError(CLI_ERR_DESC_TYPE, call->diag);
        return SQL_ERROR;
    }
    const bool string_attribute = isStringAttribute(attribute);
    // A missing target for the answer is not an error: the call ends with the result of the
    // postponed steps and writes neither text nor length.
    if (string_attribute) {
        if (text == nullptr) return result;
        if (CLI_checkBufferLength(text_max, text, 0, call->diag) != 0) return SQL_ERROR;
    } else if (number == nullptr) {
        return result;
    }
    // Answered before the column's description is read, because the column number may be 0 here
    // and there may be no descriptions at all.
    if (attribute == SQL_COLUMN_COUNT) {
        *number = CLI_hasResultColumns(stmt) ? stmt->deferred_col_count : 0;
        return result;
    }

    const cli_dbc* dbc = stmt->dbc;
    const int32_t i = column - 1;
    const cli_col_desc& d = stmt->col_desc[i];
    const cli_presented_type t = CLI_presentColumnType(stmt, i, false);
    const uint32_t length = static_cast<uint32_t>(d.length);
    // Applied to length, precision and display size, which count characters; scale and the flags
    // are not affected.
    const SQLLEN factor = t.doubled ? 2 : 1;
    auto* out = static_cast<SQLCHAR*>(text);
    int16_t copied = 0;
    switch (attribute) {
        case SQL_COLUMN_NAME:
        case SQL_COLUMN_LABEL: {
            const column_name n = nameOf(stmt, column);
            copied = copyText(call, out, text_max, text_length, n.text, n.length);
            break;
        }
        case SQL_COLUMN_TYPE: *number = t.sql_type; break;
        case SQL_COLUMN_LENGTH: {
            uint32_t n = 0;
            CLI_getColumnLength(dbc->wchartype, t.sql_type, &n, length);
            *number = factor * static_cast<SQLLEN>(n);
            break;
        }
        case SQL_COLUMN_PRECISION: {
            uint32_t n = 0;
            CLI_getColumnPrecision(dbc->graphic_2, dbc->wchartype, t.sql_type, &n, length);
            *number = factor * static_cast<SQLLEN>(n);
            break;
        }
        case SQL_COLUMN_SCALE: {
            uint16_t s = 0;
            CLI_getColumnScale(t.sql_type, &s, d.length);
            *number = s;
            break;
        }
        case SQL_COLUMN_DISPLAY_SIZE: {
            uint32_t n = 0;
            CLI_getColumnDisplaySize(dbc->graphic_2, dbc->wchartype, t.sql_type, &n, length);
            *number = factor * static_cast<SQLLEN>(n);
            break;
        }
        case SQL_COLUMN_NULLABLE:
            *number = CLI_isNullableSqldaType(d.presented_type) ? SQL_NULLABLE : SQL_NO_NULLS;
            break;
        // True for every type without a sign: character, binary, large-object, graphic and
        // datetime types. Anything else, such as a number, gives SQL_FALSE.
        case SQL_COLUMN_UNSIGNED:
            *number = isCharacterOrBinary(t.sql_type) || isLob(t.sql_type) ||
                              t.sql_type == SQL_DATE || t.sql_type == SQL_TIME ||
                              t.sql_type == SQL_TIMESTAMP || t.sql_type == SQL_GRAPHIC ||
                              t.sql_type == SQL_VARGRAPHIC || t.sql_type == SQL_LONGVARGRAPHIC
                          ? SQL_TRUE
                          : SQL_FALSE;
            break;
        case SQL_COLUMN_MONEY:
        case SQL_COLUMN_AUTO_INCREMENT: *number = SQL_FALSE; break;
        // For a query the driver does not claim to know whether the column can be updated; other
        // statements give read-only results.
        case SQL_COLUMN_UPDATABLE:
            *number =
                stmt->stmt_kind == CLI_STMT_SELECT ? SQL_ATTR_READWRITE_UNKNOWN : SQL_ATTR_READONLY;
            break;
        case SQL_COLUMN_CASE_SENSITIVE:
            *number = isCharacterOrBinary(t.sql_type) || isLob(t.sql_type) ? SQL_TRUE : SQL_FALSE;
            break;
        case SQL_COLUMN_SEARCHABLE: *number = searchable(stmt, t.sql_type, d.length); break;
        case SQL_COLUMN_TYPE_NAME: {
            // Without room for the text, the name goes into a local buffer merely to learn its
            // length. Both branches use raw_type, so the name is that of the column's own type
            // even where SQL_COLUMN_TYPE shows a mapped one.
            if (out == nullptr || text_max < 1) {
                char name[64];
                SQLSMALLINT n = 0;
                copied = CLI_getLocalTypeName(name, sizeof name, &n, t.raw_type, dbc->server_class,
                                              1, call->diag);
                if (text_length != nullptr) *text_length = n;
            } else {
                copied = CLI_getLocalTypeName(reinterpret_cast<char*>(out), text_max, text_length,
                                              t.raw_type, dbc->server_class, dbc->output_nts,
                                              call->diag);
            }
            break;
        }
        // These names are answered with an empty string and length 0, which is a success.
        case SQL_COLUMN_TABLE_NAME:
        case SQL_COLUMN_OWNER_NAME:
        case SQL_COLUMN_QUALIFIER_NAME:
            copied = copyText(call, out, text_max, text_length, "", 0);
            break;
        case SQL_COLUMN_DISTINCT_TYPE: {
            const char* name = "";
            SQLSMALLINT n = 0;
            distinct_type_name kept{};
            // Extended variables exist in a doubled SQLDA only; with a plain one the answer is an
            // empty name.
            cli_sqlvar_ext* ext = CLI_isDoubledSqlda(stmt->output_sqlda)
                                      ? CLI_sqldaExtVar(stmt->output_sqlda, i)
                                      : nullptr;
            if (ext != nullptr) {
                std::memcpy(&kept, ext->unused, sizeof kept);
                // The length is checked before use: it has to be 1 to 27 to lie within the name
                // field. A name that starts with the eight bytes compared here is answered as
                // empty too, and the length test keeps shorter names out of that comparison.
                if (kept.length > 0 && kept.length <= static_cast<int16_t>(sizeof kept.name) &&
                    !(kept.length >= 8 && std::memcmp(kept.name, "SYSKRO  ", 8) == 0)) {
                    name = kept.name;
                    n = kept.length;
                }
            }
            copied = copyText(call, out, text_max, text_length, name, n);
            break;
        }
        default: break;
    }
    // Numeric attributes leave copied at 0, so they return the result of the postponed steps. A
    // cut text raises it to a warning.
    if (copied == SQL_ERROR) return SQL_ERROR;
    if (copied == SQL_SUCCESS_WITH_INFO) result = copied;
    return result;
}
