/*
 * Describes driver-built results from column templates and fills their rows.
 * CLI_describeGeneratedResult shapes the output SQLDA and column descriptors and leaves the data
 * pointers null, so the next fetch has to set up the variables before a row is built.
 * CLI_fetchGeneratedRow then picks the row builder by cli_catalog_kind, and the
 * CLI_set...ResultColumn functions store single values by each variable's SQLDA type. Widening at
 * describe time may change a character column's type, which is why the text setter looks at the
 * variable and not at the template.
 */
#include "results/generated_results.h"

#include <cstring>
#include <initializer_list>

#include "base/diagnostics.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "base/upper_steps.h"
#include "connect/get_info.h"
#include "exec/exec_steps.h"
#include "frame/api_frame.h"
#include "results/column_binding.h"
#include "results/type_info.h"
#include "types/type_maps.h"
#include "types/type_table.h"

namespace {

constexpr uint32_t TRC_DESCRIBE_GENERATED = 25;  // component 86
constexpr uint32_t TRC_FETCH_GENERATED = 28;     // component 42
constexpr uint32_t TRC_SET_CHAR_COLUMN = 33;     // component 42

// The largest character column the type table gives the class: VARCHAR,
// LONG VARCHAR or CLOB, whichever of them it has; 0 when none.
uint32_t largestCharacterSize(uint32_t server_class) {
    uint32_t largest = 0;
    for (int16_t t : {int16_t{SQL_VARCHAR}, int16_t{SQL_LONGVARCHAR}, int16_t{SQL_CLOB}}) {
        uint32_t size = 0;
        // A class without a row of the type simply has no such size.
        if (CLI_getTypeColumnSize(&size, t, server_class, nullptr) == 0 && size > largest)
            largest = size;
    }
    return largest;
}

// Widens a character column by the connection's expansion factor.
void widenCharacterColumn(const cli_dbc* dbc, cli_sqlvar& v) {
    // A type the map does not know keeps its template length; no diagnostic is recorded, since the
    // list passed is null.
    int16_t sql_type = 0;
    if (CLI_mapSqldaTypeToSqlType(v.sqltype, &sql_type, v.sqllen, dbc->server_class, 1, nullptr) !=
        0)
        return;
    if (sql_type != SQL_CHAR && sql_type != SQL_VARCHAR && sql_type != SQL_LONGVARCHAR) return;
    // Worked in 32 bits because the product may not fit the 16-bit sqllen: 20000 widened by 2 is
    // 40000, which the limits below bring down to at most 32767.
    uint32_t length = static_cast<uint32_t>(v.sqllen) * static_cast<uint32_t>(dbc->expansion_in);
    const uint32_t largest = largestCharacterSize(dbc->server_class);
    if (largest != 0 && length > largest) length = largest;
    if (length > static_cast<uint32_t>(INT16_MAX)) length = INT16_MAX;
    uint32_t varchar_size = 0;
    const bool has_varchar =
        CLI_getTypeColumnSize(&varchar_size, SQL_VARCHAR, dbc->server_class, nullptr) == 0;
    // A widened CHAR also becomes varying here, so its data starts with a length prefix. Past the
    // class's VARCHAR size the column turns into LONG VARCHAR; a class without a VARCHAR row keeps
    // the VARCHAR code.
    const int16_t base =
        !has_varchar || length <= varchar_size ? CLI_SQLDA_VARCHAR : CLI_SQLDA_LONGVARCHAR;
    // The null bit is carried over, as setIndicator relies on it to decide whether the indicator
    // may be written.
    v.sqltype = static_cast<int16_t>(base | (v.sqltype & CLI_SQLDA_NULLABLE));
    v.sqllen = static_cast<int16_t>(length);
}

void setIndicator(cli_sqlvar* var, int16_t value) {
    if (CLI_isNullableSqldaType(var->sqltype) && var->sqlind != nullptr) *var->sqlind = value;
}

void storeNumber(cli_sqlvar* var, int32_t value) {
    // Without a data pointer the number is dropped, but the indicator below is still set. memcpy
    // is used so that sqldata need not be aligned for the type.
    if (var->sqldata != nullptr) {
        switch (CLI_sqldaBaseType(var->sqltype)) {
            case CLI_SQLDA_FLOAT: {
                const double d = value;
                std::memcpy(var->sqldata, &d, sizeof d);
                break;
            }
            case CLI_SQLDA_INTEGER: std::memcpy(var->sqldata, &value, sizeof value); break;
            case CLI_SQLDA_SMALLINT: {
                // Keeps the low 16 bits without a range check: 70000 is stored as 4464.
                const auto s = static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
                std::memcpy(var->sqldata, &s, sizeof s);
                break;
            }
            default: break;
        }
    }
    setIndicator(var, 0);
}

int16_t notAvailable(const char* step, cli_diag_list* diag) {
    CLI_recordNotYetAvailable(step, diag);
    return -1;
}

}  // namespace

int16_t CLI_describeGeneratedResult(cli_stmt* stmt, int16_t count, const cli_col_template* columns,
                                    cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DESCRIBE_GENERATED);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_DESCRIBE_GENERATED, rc));
    };
    cli_dbc* dbc = stmt->dbc;
    stmt->deferred_col_count = count;
    // The previous result's buffers go; the area and descriptors grow when
    // they are too small.
    if (CLI_releaseOutputData(stmt, 0, diag) != 0) return done(-1);
    if (CLI_growResultDescriptors(stmt, count, 0, diag) != 0) return done(-1);
    // Together with the null sqlind pointers set below, this makes the next fetch run the output
    // set-up before a row is built.
    CLI_markColumnsForRebind(stmt);
    stmt->doubled_sqlvars = 0;

    cli_sqlda* area = stmt->output_sqlda;
    area->sqld = count;
    for (int16_t i = 0; i < count; ++i) {
        const cli_col_template& t = columns[i];
        cli_sqlvar& v = area->sqlvar[i];
        v.sqltype = t.sqlda_type;
        // The length depends on the connection, so it is asked for at describe time. The answer
        // starts at 0, which is the length used if the call writes nothing.
        if (t.length == -1) {
            int16_t answer = 0;
            CLI_getInfoWorker(dbc, t.info_type, &answer, sizeof answer, nullptr, nullptr);
            v.sqllen = answer;
        } else {
            v.sqllen = t.length;
        }
        const size_t name_length = std::strlen(t.name);
        // A name that fills the field has no terminator, so readers must go by namelen.
        v.namelen = static_cast<int16_t>(name_length < sizeof v.name ? name_length : sizeof v.name);
        std::memset(v.name, 0, sizeof v.name);
        std::memcpy(v.name, t.name, static_cast<size_t>(v.namelen));
        v.sqldata = nullptr;
        v.sqlind = nullptr;
        // Has to precede the descriptor, which copies the type and length from the widened
        // variable.
        if (dbc->expansion_in != 1) widenCharacterColumn(dbc, v);

        cli_col_desc& d = stmt->col_desc[i];
        d.ccsid = 1;
        // Keeps the template's base type without the null bit, while presented_type takes the
        // variable's type after widening, null bit included.
        d.described_type = CLI_sqldaBaseType(t.sqlda_type);
        d.presented_type = v.sqltype;
        d.length = v.sqllen;
        d.data_in_app_memory = 0;
        d.driver_owns_lob_length = 1;
        d.indicator = 0;
        d.unsupported = 0;
    }
    return done(0);
}

int16_t CLI_fetchGeneratedRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FETCH_GENERATED);
    cli_dbc* dbc = stmt->dbc;
    // The setting belongs to the connection, not the statement, so it must be put back on all
    // paths. The cases break and do not return, so each one reaches the restore below.
    const uint8_t saved_nts = dbc->output_nts;
    dbc->output_nts = 1;
    int16_t rc = 0;
    switch (stmt->cli_catalog_kind) {
        case CLI_RESULT_TYPE_INFO: rc = CLI_fetchTypeInfoRow(stmt, diag); break;
        case CLI_RESULT_TABLES:
        case CLI_RESULT_COLUMNS:
        case CLI_RESULT_SPECIAL_COLUMNS:
        case CLI_RESULT_STATISTICS:
        case CLI_RESULT_PRIMARY_KEYS:
        case CLI_RESULT_TABLE_PRIVILEGES:
        case CLI_RESULT_COLUMN_PRIVILEGES:
        case CLI_RESULT_FOREIGN_KEYS:
        case CLI_RESULT_PROCEDURES:
        case CLI_RESULT_PROCEDURE_COLUMNS: {
            const auto build = CLI_upperSteps().build_catalog_row;
            rc = build != nullptr ? build(stmt, sqlca, diag)
                                  : notAvailable("Catalog result rows", diag);
            break;
        }
        default: rc = 0; break;
    }
    dbc->output_nts = saved_nts;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_FETCH_GENERATED, rc));
}

int16_t CLI_setCharResultColumn(cli_sqlvar* var, const char* text, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SET_CHAR_COLUMN);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SET_CHAR_COLUMN, rc));
    };
    // A variable without a buffer takes no text, yet counts as not null.
    if (var->sqldata == nullptr) {
        setIndicator(var, 0);
        return done(0);
    }
    const bool varying = CLI_isVaryingCharType(var->sqltype);
    const bool fixed = CLI_sqldaBaseType(var->sqltype) == CLI_SQLDA_CHAR;
    if (!varying && !fixed) {
        setIndicator(var, 0);
        return done(0);
    }
    const uint16_t capacity = static_cast<uint16_t>(var->sqllen);
    // A varying variable starts with a 2-byte length, and sqllen does not include it.
    char* out = static_cast<char*>(var->sqldata) + (varying ? 2 : 0);
    SQLLEN full = 0;
    // Copied without a terminator, so the text may use the full capacity. A null text is treated
    // as an empty one.
    const int rc = CLI_copyStringOut(out, capacity, &full, text != nullptr ? text : "", SQL_NTS, 0,
                                     CLI_ERR_TRUNCATED, 0, diag);
    if (rc < 0) return done(-1);
    // `full` may exceed the capacity when the text was cut. With a capacity of 8, 11 characters
    // give 8; 5 characters give 5, and a fixed column gets 3 blanks after them.
    const uint16_t copied = static_cast<uint16_t>(full < capacity ? full : capacity);
    if (varying) std::memcpy(var->sqldata, &copied, sizeof copied);
    else if (copied < capacity) std::memset(out + copied, ' ', capacity - copied);
    setIndicator(var, 0);
    return done(static_cast<int16_t>(rc));
}

// Goes through the same store as a long, so a short value may also fill a 32-bit or double column.
void CLI_setShortResultColumn(cli_sqlvar* var, int16_t value) { storeNumber(var, value); }

void CLI_setLongResultColumn(cli_sqlvar* var, int32_t value) { storeNumber(var, value); }

// The data bytes are left alone; a variable that is not nullable or has no indicator is not
// changed at all.
void CLI_setNullResultColumn(cli_sqlvar* var) { setIndicator(var, -1); }
