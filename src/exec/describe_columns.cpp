// Result-column description.

#include "exec/describe_columns.h"

#include <cstring>
#include <vector>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "exec/exec_steps.h"
#include "server/statement_ops.h"
#include "server/static_module.h"
#include "types/type_maps.h"
#include "types/type_table.h"

namespace {

constexpr uint32_t TRC_DESCRIBE_COLUMNS = 239;
constexpr uint32_t CCSID_TIMESTAMP_AS_CHAR = 1;

int16_t traceExit(int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_DESCRIBE_COLUMNS, rc));
}

uint32_t ccsidOf(const cli_sqlvar& var) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(var.sqldata));
}

// How one column is presented.
struct Presented {
    int16_t type;
    int32_t length;  // the 16-bit length, or the long length of a large object
    uint32_t ccsid;
};

// Widening of a character column for an expansion factor above 1: the
// smallest of VARCHAR, LONG VARCHAR and CLOB whose maximum at the server
// class holds length x factor (cut to the largest of them).
void widen(Presented* p, int16_t factor, uint32_t server_class) {
    int16_t sql_type = 0;
    if (CLI_mapSqldaTypeToSqlType(p->type, &sql_type, p->length, server_class, p->ccsid, nullptr) !=
        0)
        return;
    if (sql_type != SQL_CHAR && sql_type != SQL_VARCHAR && sql_type != SQL_LONGVARCHAR &&
        sql_type != SQL_CLOB)
        return;
    uint32_t varchar_max = 0, long_max = 0, clob_max = 0;
    CLI_getTypeColumnSize(&varchar_max, SQL_VARCHAR, server_class, nullptr);
    CLI_getTypeColumnSize(&long_max, SQL_LONGVARCHAR, server_class, nullptr);
    CLI_getTypeColumnSize(&clob_max, SQL_CLOB, server_class, nullptr);
    uint64_t largest = varchar_max;
    if (long_max > largest) largest = long_max;
    if (clob_max > largest) largest = clob_max;
    uint64_t needed =
        static_cast<uint64_t>(p->length > 0 ? p->length : 0) * static_cast<uint64_t>(factor);
    if (needed > largest) needed = largest;
    const int16_t nullable = static_cast<int16_t>(p->type & CLI_SQLDA_NULLABLE);
    int16_t base;
    // The 16-bit length of a varying column holds at most 32767 bytes.
    if (needed <= varchar_max && needed <= INT16_MAX) base = CLI_SQLDA_VARCHAR;
    else if (needed <= long_max && needed <= INT16_MAX) base = CLI_SQLDA_LONGVARCHAR;
    else if (needed <= clob_max) base = CLI_SQLDA_CLOB;
    else return;
    p->type = static_cast<int16_t>(base | nullable);
    p->length = static_cast<int32_t>(needed);
}

}  // namespace

int16_t CLI_describeResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DESCRIBE_COLUMNS);
    if (stmt->output_described) return traceExit(SQL_SUCCESS);
    cli_dbc* dbc = stmt->dbc;
    cli_step_result steps;

    // A statement that is no query has no result columns of its own: the
    // shared SQLDA may still hold another statement's description.
    const bool query = stmt->stmt_kind == CLI_STMT_SELECT;
    cli_sqlda* conn = dbc->conn_sqlda;
    int16_t n = query && conn != nullptr ? conn->sqld : 0;
    bool doubled = query && CLI_isDoubledSqlda(conn);

    const bool too_small =
        query && (conn == nullptr || conn->sqln < (doubled ? 2 * static_cast<int32_t>(n) : n));
    if (too_small || (query && stmt->describe_pending)) {
        if (too_small) {
            cli_sqlda* replaced = conn;
            if (CLI_freeConnSqlda(dbc, diag) != 0) return traceExit(SQL_ERROR);
            if (CLI_allocSqlda(&dbc->conn_sqlda, n, doubled ? 1 : 0, diag) != 0)
                return traceExit(SQL_ERROR);
            dbc->conn_sqlda->sqld = 0;
            if (CLI_reassignSections(stmt, replaced, diag) < 0) return traceExit(SQL_ERROR);
        }
        stmt->describe_pending = 0;
        const int16_t rc = CLI_sectionDescribe(stmt, 2, sqlca, diag);
        if (rc == SQL_ERROR) return traceExit(SQL_ERROR);
        if (rc == SQL_STILL_EXECUTING) {
            stmt->describe_pending = 1;
            return traceExit(SQL_STILL_EXECUTING);
        }
        steps.note(rc);
        conn = dbc->conn_sqlda;
        n = conn->sqld;
        doubled = CLI_isDoubledSqlda(conn);
        if (conn->sqln < (doubled ? 2 * static_cast<int32_t>(n) : n)) {
            // The server describes more columns than the area it was given
            // holds even now: nothing of its description can be trusted.
            CLI_recordDriverError(CLI_ERR_NO_COLUMN_DESC, diag);
            return traceExit(SQL_ERROR);
        }
    }

    // How each column is presented, before the statement's area is sized:
    // a column widened to a CLOB makes the area doubled.
    std::vector<Presented> columns(static_cast<size_t>(n > 0 ? n : 0));
    bool out_doubled = doubled;
    const int16_t factor = dbc->expansion_in;
    for (int16_t i = 0; i < n; ++i) {
        const cli_sqlvar& var = conn->sqlvar[i];
        Presented& p = columns[static_cast<size_t>(i)];
        p.type = var.sqltype;
        p.ccsid = ccsidOf(var);
        const cli_sqlvar_ext* ext = doubled ? CLI_sqldaExtVar(conn, i) : nullptr;
        p.length = CLI_isLobSqldaType(var.sqltype) && ext != nullptr
                       ? static_cast<int32_t>(ext->length)
                       : var.sqllen;
        if (dbc->patch_timestamp_as_char && CLI_sqldaBaseType(p.type) == CLI_SQLDA_TIMESTAMP) {
            p.type = static_cast<int16_t>(CLI_SQLDA_CHAR | (p.type & CLI_SQLDA_NULLABLE));
            p.length = 26;
            p.ccsid = CCSID_TIMESTAMP_AS_CHAR;
            continue;
        }
        if (factor > 1) widen(&p, factor, dbc->server_class);
        if (CLI_isLobSqldaType(p.type)) out_doubled = true;
    }

    // The statement's area: its old variables' data first, then room for n
    // columns (2n when doubled).
    if (stmt->output_sqlda != nullptr && CLI_releaseOutputData(stmt, 0, diag) != 0)
        return traceExit(SQL_ERROR);
    if (CLI_growResultDescriptors(stmt, n, out_doubled ? 1 : 0, diag) != 0)
        return traceExit(SQL_ERROR);
    cli_sqlda* out = stmt->output_sqlda;
    out->sqldabc = static_cast<int32_t>(CLI_SQLDA_SIZE(out->sqln));
    stmt->lob_columns = 0;
    for (int16_t i = 0; i < n; ++i) {
        cli_sqlvar& var = out->sqlvar[i];
        var = conn->sqlvar[i];
        const Presented& p = columns[static_cast<size_t>(i)];
        cli_col_desc& desc = stmt->col_desc[i];
        desc.described_type = CLI_sqldaBaseType(conn->sqlvar[i].sqltype);
        var.sqltype = p.type;
        var.sqldata = nullptr;
        var.sqlind = nullptr;
        cli_sqlvar_ext* ext = out_doubled ? CLI_sqldaExtVar(out, i) : nullptr;
        if (ext != nullptr) std::memset(ext, 0, sizeof *ext);
        if (CLI_isLobSqldaType(p.type)) {
            if (ext != nullptr) ext->length = static_cast<uint32_t>(p.length);
            stmt->lob_columns = 1;
        } else {
            var.sqllen = static_cast<int16_t>(p.length);
        }
        desc.ccsid = p.ccsid;
        desc.presented_type = p.type;
        desc.length = p.length;
        desc.data_in_app_memory = 0;
        desc.driver_owns_lob_length = 1;
        desc.indicator = 0;
        desc.unsupported = CLI_validateArgValue(p.type, CLI_ARG_SQLDA_TYPE, nullptr) != 0 ? 1 : 0;
    }
    stmt->deferred_col_count = out->sqld;
    stmt->doubled_sqlvars = CLI_isDoubledSqlda(out) ? 1 : 0;
    stmt->output_described = 1;
    return traceExit(steps.result());
}
