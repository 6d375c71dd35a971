// Input descriptor set-up for parameter markers.

#include "exec/input_descriptors.h"

#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "exec/param_binding.h"
#include "exec/put_data.h"
#include "frame/api_frame.h"
#include "frame/cli_trace.h"
#include "frame/cli_trace_api.h"
#include "types/conversion_matrix.h"
#include "types/type_maps.h"
#include "types/type_metrics.h"
#include "vyrsys.h"

namespace {

constexpr uint32_t TRC_SETUP_INPUT = 56;     // component 42
constexpr uint32_t TRC_DESCRIBE_PARAM = 36;  // component 86
constexpr uint32_t TRC_PROBE_FILL_BLANK = 1;

// File option of a spill file: the server reads it.
constexpr uint32_t SPILL_FILE_OPTIONS = 2;

bool isLobSql(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }
bool isGraphicSql(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC || t == SQL_DBCLOB;
}
bool isBinarySql(int16_t t) {
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}
bool isDecimalSql(int16_t t) { return t == SQL_DECIMAL || t == SQL_NUMERIC; }
bool isLocatorSql(int16_t t) {
    return t == SQL_BLOB_LOCATOR || t == SQL_CLOB_LOCATOR || t == SQL_DBCLOB_LOCATOR;
}
// Works on a type with or without the nullable flag. The flag has to be stripped first because
// buildVariable adds it to every type it stores in an area.
bool isFileSqlda(int16_t sqlda_type) {
    const int16_t b = CLI_sqldaBaseType(sqlda_type);
    return b == CLI_SQLDA_BLOB_FILE || b == CLI_SQLDA_CLOB_FILE || b == CLI_SQLDA_DBCLOB_FILE;
}
// Large-object, locator and file variables are set up for every execution.
bool rebuiltEveryTime(int16_t sqlda_type) {
    const int16_t b = CLI_sqldaBaseType(sqlda_type);
    return CLI_isLobSqldaType(b) || isFileSqlda(b) || b == CLI_SQLDA_BLOB_LOCATOR ||
           b == CLI_SQLDA_CLOB_LOCATOR || b == CLI_SQLDA_DBCLOB_LOCATOR;
}
int16_t fileSqldaOf(int16_t sql_type) {
    // Any type other than SQL_DBCLOB and SQL_CLOB gives the BLOB file type, so callers must pass a
    // large-object type.
    return sql_type == SQL_DBCLOB ? CLI_SQLDA_DBCLOB_FILE
           : sql_type == SQL_CLOB ? CLI_SQLDA_CLOB_FILE
                                  : CLI_SQLDA_BLOB_FILE;
}
bool isDataAtExecLength(SQLLEN n) {
    // ODBC encodes an announced length as -100 minus the length: 500 bytes arrive as -600, which
    // the second test catches. SQL_NTS and SQL_NULL_DATA lie above -100 and are not matched.
    return n == SQL_DATA_AT_EXEC || n <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

int16_t fail(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return -1;
}

// Every parameter record of the statement, with its marker number.
template <typename F>
void forEachParam(cli_stmt* stmt, F&& f) {
    cli_handle_table& table = stmt->param_table;
    // The walk covers the capacity and skips empty slots. The callback cannot end it early, so
    // callers that may fail keep their own rc and do nothing once it is set.
    for (int32_t i = 0; table.slots != nullptr && i < table.capacity; ++i) {
        auto* param = static_cast<cli_param*>(table.slots[i]);
        if (param != nullptr) f(param);
    }
}

cli_sqlda* rowArea(const cli_stmt* stmt, uint32_t row) {
    // A null result past the last built row is what ends the row loops below, so `used` must count
    // just the rows whose area is in place.
    if (stmt->row_sqldas.slots == nullptr || row >= static_cast<uint32_t>(stmt->row_sqldas.used))
        return nullptr;
    return static_cast<cli_sqlda*>(stmt->row_sqldas.slots[row]);
}
int16_t* rowIndicators(const cli_stmt* stmt, uint32_t row) {
    if (stmt->row_indicators.slots == nullptr ||
        row >= static_cast<uint32_t>(stmt->row_indicators.used))
        return nullptr;
    return static_cast<int16_t*>(stmt->row_indicators.slots[row]);
}

// The per-row areas and indicator arrays go; no variable points into an
// application's buffer any more.
int16_t dropRowAreas(cli_stmt* stmt, cli_diag_list* diag) {
    if (CLI_freeParamSqldas(stmt, diag) != 0) return -1;
    if (CLI_freeRowIndicators(&stmt->row_indicators, diag) != 0) return -1;
    // The flag describes the variables of the areas just freed, so it is cleared after they are
    // gone and not before.
    forEachParam(stmt, [](cli_param* p) { p->data_in_app_memory = 0; });
    return 0;
}

// A table of `rows` null slots.
int16_t allocTable(cli_handle_table* table, uint32_t rows, cli_diag_list* diag) {
    // At least one slot is allocated even for no rows, which keeps the size from being zero.
    // `used` stays 0 until rows are filled in.
    if (CLI_allocMemory(&table->slots, sizeof(void*) * (rows > 0 ? rows : 1), diag) != 0) return -1;
    std::memset(table->slots, 0, sizeof(void*) * (rows > 0 ? rows : 1));
    table->capacity = static_cast<int32_t>(rows);
    table->used = 0;
    return 0;
}

int16_t buildRowAreas(cli_stmt* stmt, int16_t markers, uint32_t rows, bool doubled,
                      cli_diag_list* diag) {
    int16_t rc = 0;
    // The states of the old row count go first; new ones for `rows` rows are made below, once both
    // row tables exist.
    forEachParam(stmt, [&](cli_param* p) {
        if (rc == 0 && CLI_releasePutDataStates(stmt, p, diag) != 0) rc = -1;
    });
    if (rc != 0) return -1;
    if (allocTable(&stmt->row_sqldas, rows, diag) != 0 ||
        allocTable(&stmt->row_indicators, rows, diag) != 0)
        return -1;
    forEachParam(stmt, [&](cli_param* p) {
        if (rc == 0 && CLI_makePutDataStates(stmt, p, rows, diag) != 0) rc = -1;
    });
    if (rc != 0) return -1;
    for (uint32_t r = 0; r < rows; ++r) {
        cli_sqlda* area = nullptr;
        if (CLI_allocSqlda(&area, markers, doubled ? 1 : 0, diag) != 0) return -1;
        stmt->row_sqldas.slots[r] = area;
        // Counted as soon as the slot is filled. If a later allocation fails, the table names
        // exactly the rows that were built, and dropRowAreas can clear them on the next attempt.
        stmt->row_sqldas.used = static_cast<int32_t>(r + 1);
        int16_t* indicators = nullptr;
        if (CLI_allocMemory(&indicators, sizeof(int16_t) * static_cast<size_t>(markers), diag) != 0)
            return -1;
        // Zero means "not null", which is the right start for variables that have not been set up
        // yet.
        std::memset(indicators, 0, sizeof(int16_t) * static_cast<size_t>(markers));
        stmt->row_indicators.slots[r] = indicators;
        stmt->row_indicators.used = static_cast<int32_t>(r + 1);
    }
    return 0;
}

// Keep or rebuild the per-row areas and the parameters' states.
int16_t prepareAreas(cli_stmt* stmt, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    const bool small = dbc->env != nullptr && dbc->env->small_memory;
    const int16_t markers = static_cast<int16_t>(stmt->markers);
    const uint32_t rows = stmt->crow > 0 ? stmt->crow : 1;

    // With small_memory, extra bound parameters are tolerated: five bound against three markers
    // keeps the areas, while otherwise any difference rebuilds them.
    const bool count_changed =
        small ? stmt->highest_bound_param < markers : stmt->highest_bound_param != markers;
    // A changed number of rows also rebuilds everything, since the loops over rows stop at the
    // last area and not at the row count.
    if (count_changed || static_cast<uint32_t>(stmt->row_sqldas.used) != rows) {
        if (dropRowAreas(stmt, diag) != 0) return -1;
    }
    if (cli_sqlda* first = rowArea(stmt, 0); first != nullptr) {
        // With small_memory an area may be larger than needed: one with sqld 5 serves three
        // markers by setting sqld to 3. A later statement with five markers then finds 3, fails
        // this test and gets new areas.
        const bool keep = small ? markers <= first->sqld : first->sqld == markers;
        if (!keep) {
            if (dropRowAreas(stmt, diag) != 0) return -1;
        } else if (small) {
            for (uint32_t r = 0; r < rows; ++r)
                if (cli_sqlda* area = rowArea(stmt, r); area != nullptr) area->sqld = markers;
        }
    }

    // The described types, and whether any variable is a large object.
    bool doubled = false;
    for (int16_t j = 0; j < markers; ++j) {
        cli_param* p = CLI_findParam(stmt, j + 1);
        // A marker without a record is passed over here; checkDataAtExec, which runs next, reports
        // it as CLI_ERR_PARAM_COUNT.
        if (p == nullptr) continue;
        // The server's description replaces the bound types except inside a compound statement,
        // with small_memory, or for several rows when the parameter has buffer length -1.
        if (!dbc->in_compound && !small && (rows == 1 || p->buffer_length != -1) &&
            CLI_describeParamFromSqlda(dbc->server_class, p, stmt->input_sqlda, diag) != 0)
            return -1;
        if (isLobSql(p->sql_type) && !p->file_bound) doubled = true;
        // The server may describe a marker as a large object although the application bound it as
        // something else, so both sources are looked at after a new description.
        if (stmt->redescribed && stmt->input_sqlda != nullptr && j < stmt->input_sqlda->sqld &&
            CLI_isLobSqldaType(stmt->input_sqlda->sqlvar[j].sqltype))
            doubled = true;
    }
    // Areas built without extended variables cannot carry a large object.
    if (cli_sqlda* first = rowArea(stmt, 0);
        first != nullptr && doubled && first->sqln < 2 * static_cast<int32_t>(markers)) {
        if (dropRowAreas(stmt, diag) != 0) return -1;
    }
    // True on first use and after any of the drops above. With no markers nothing is built, and
    // the set-up then succeeds without visiting a row.
    if (rowArea(stmt, 0) == nullptr && markers > 0) {
        if (buildRowAreas(stmt, markers, rows, doubled, diag) != 0) return -1;
    }
    int16_t rc = 0;
    forEachParam(stmt, [&](cli_param* p) {
        // Areas that were kept can meet a parameter whose states were made for another row count,
        // or not yet made; those are brought in line here.
        if (rc == 0 && p->put_data.capacity != static_cast<int32_t>(rows) &&
            CLI_makePutDataStates(stmt, p, rows, diag) != 0)
            rc = -1;
    });
    return rc;
}

// A parameter whose value is to come at execution time: this build has no
// SQLParamData and SQLPutData, so the statement is refused before anything
// is sent rather than left waiting for data it can never receive.
int16_t checkDataAtExec(cli_stmt* stmt, cli_diag_list* diag) {
    const int16_t markers = static_cast<int16_t>(stmt->markers);
    for (uint32_t r = 0; rowArea(stmt, r) != nullptr; ++r) {
        for (int16_t j = 0; j < markers; ++j) {
            cli_param* p = CLI_findParam(stmt, j + 1);
            if (p == nullptr) return fail(CLI_ERR_PARAM_COUNT, diag);
            cli_put_data_state* s = CLI_putDataState(p, r);
            // Without a length array a parameter cannot announce data at execution, so leftovers
            // of an earlier execution are cleared from its state.
            if (p->length == nullptr) {
                stmt->data_at_exec = 0;
                stmt->param_handed_out = 0;
                if (s != nullptr) {
                    s->data_requested = 0;
                    s->data_arrived = 0;
                    s->length = 0;
                }
                continue;
            }
            // Output parameters are not tested, as their length cells are results. A state already
            // marked as requested is let through, since its data has been asked for.
            if ((p->kind == SQL_PARAM_INPUT || p->kind == SQL_PARAM_INPUT_OUTPUT) &&
                isDataAtExecLength(p->length[r]) && (s == nullptr || !s->data_requested)) {
                CLI_recordNotYetAvailable("Data at execution", diag);
                return -1;
            }
        }
        stmt->data_at_exec = 0;
    }
    return 0;
}

// Whether a length cell's value is one the parameter's C and SQL types
// allow (SQL_NTS, SQL_NULL_DATA, data at execution, or a byte count).
int16_t checkLengthCell(const cli_param& p, const void* data, const SQLLEN* cell,
                        cli_diag_list* diag) {
    const bool at_exec_or_null =
        cell != nullptr && (*cell == SQL_NULL_DATA || isDataAtExecLength(*cell));
    // Double-byte characters given in another C type are counted in bytes, so the count must be
    // even: 6 bytes are three characters, 5 are refused. The length cell itself is mandatory.
    if (isGraphicSql(p.sql_type) && p.c_type != SQL_C_DBCHAR) {
        if (cell == nullptr) return fail(CLI_ERR_ASSIGNMENT, diag);
        const SQLLEN n = *cell;
        if (!(at_exec_or_null || n == SQL_NTS || n == 0 || (n > 0 && n % 2 == 0)))
            return fail(CLI_ERR_ASSIGNMENT, diag);
    }
    // Binary data has no terminator to search for, so a length cell is required and SQL_NTS is
    // refused.
    if (p.c_type == SQL_C_BINARY) {
        if (cell == nullptr) return fail(CLI_ERR_ASSIGNMENT, diag);
        if (!(at_exec_or_null || *cell >= 0)) return fail(CLI_ERR_ASSIGNMENT, diag);
    }
    // A null value pointer is accepted when nothing will be read from it: for SQL_NULL_DATA, for
    // data at execution, or for length 0 with a character or binary C type.
    if (cell != nullptr && data == nullptr) {
        const bool empty_ok = *cell == 0 && (p.c_type == SQL_C_CHAR || p.c_type == SQL_C_BINARY);
        if (!(at_exec_or_null || empty_ok)) return fail(CLI_ERR_ASSIGNMENT, diag);
    }
    if (p.c_type == SQL_C_CHAR && data != nullptr && cell != nullptr) {
        const SQLLEN n = *cell;
        if (!(at_exec_or_null || n == SQL_NTS || n >= 0)) return fail(CLI_ERR_ASSIGNMENT, diag);
    }
    return 0;
}

// The server form's size of a value given as binary in that form.
SQLLEN binaryFormSize(const cli_param& p) {
    // -1 means that the type has no fixed size to check against. Packed decimals hold two digits
    // to a byte plus a sign half-byte: precision 5 gives 5 / 2 + 1 = 3 bytes, precision 6 gives 4.
    switch (p.sql_type) {
        case SQL_DECIMAL:
        case SQL_NUMERIC: return static_cast<SQLLEN>(p.precision / 2 + 1);
        case SQL_INTEGER:
        case SQL_REAL: return 4;
        case SQL_SMALLINT: return 2;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_TIME: return 8;
        case SQL_DATE: return 10;
        case SQL_TIMESTAMP: return 26;
        default: return -1;
    }
}

// The context of one statement's set-up.
struct Setup {
    cli_stmt* stmt;
    cli_dbc* dbc;
    SQLCA* sqlca;
    cli_diag_list* diag;
    uint32_t rows;
    bool warned = false;
};

// Frees variable j's driver data (by the parameter's in-application flag)
// and forgets its data pointer.
int16_t releaseVariable(cli_sqlda* area, int16_t j, cli_param* p, cli_diag_list* diag) {
    const uint8_t doubled = CLI_isDoubledSqlda(area) ? 1 : 0;
    if (CLI_freeSqlvarData(area, j, p->data_in_app_memory, 1, doubled, diag) != 0) return -1;
    // Cleared so that the freed or application-owned address cannot be used or released again if
    // the set-up fails before a new one is stored.
    area->sqlvar[j].sqldata = nullptr;
    return 0;
}

// A 4-byte actual-length cell for a large-object variable.
int16_t ensureLengthCell(cli_sqlvar_ext* ext, cli_diag_list* diag) {
    if (ext == nullptr) return fail(CLI_ERR_NO_MEMORY, diag);
    // An existing cell is used again from one execution to the next; the caller overwrites its
    // value.
    if (ext->data_length != nullptr) return 0;
    uint32_t* cell = nullptr;
    if (CLI_allocMemory(&cell, sizeof *cell, diag) != 0) return -1;
    *cell = 0;
    ext->data_length = cell;
    return 0;
}

// Variable j of row r's area from parameter p and its state s.
int16_t buildVariable(Setup& cx, uint32_t r, int16_t j, cli_sqlda* area, int16_t* indicators,
                      cli_param* p, cli_put_data_state* s) {
    cli_stmt* stmt = cx.stmt;
    cli_dbc* dbc = cx.dbc;
    cli_diag_list* diag = cx.diag;
    cli_sqlvar& v = area->sqlvar[j];
    const bool call = stmt->stmt_kind == CLI_STMT_CALL;

    // The types of this execution; the record keeps what was bound.
    cli_param eff = *p;
    // Directions have a meaning for CALL alone; in any other statement the parameter is treated as
    // input, whatever it was bound as.
    eff.kind = call ? p->kind : static_cast<int16_t>(SQL_PARAM_INPUT);
    const bool input = eff.kind == SQL_PARAM_INPUT || eff.kind == SQL_PARAM_INPUT_OUTPUT;
    const bool output_capable = eff.kind == SQL_PARAM_OUTPUT || eff.kind == SQL_PARAM_INPUT_OUTPUT;
    const SQLLEN element = CLI_getParamElementSize(p, cx.rows);
    // Rows lie `element` bytes apart: with 4-byte integers, row 2 starts 8 bytes into the array. A
    // null array stays null and is not turned into a small offset.
    char* row_value = p->value != nullptr
                          ? static_cast<char*>(p->value) + static_cast<SQLLEN>(r) * element
                          : nullptr;
    SQLLEN* row_cell = p->length != nullptr ? &p->length[r] : nullptr;

    // A timestamp at midnight, or on 1899-12-30, may travel as a date or a
    // time: for this execution and this row only.
    bool retype_switch = false;
    if (p->c_type == SQL_C_TIMESTAMP && p->sql_type == SQL_TIMESTAMP &&
        (dbc->patch_ts_to_date || dbc->patch_ts_to_time)) {
        // Set even if this row keeps its timestamp type, because the variable may still hold the
        // date or time form of an earlier execution and has to be built again.
        retype_switch = true;
        if (row_value != nullptr && (row_cell == nullptr || *row_cell != SQL_NULL_DATA)) {
            TIMESTAMP_STRUCT ts;
            // Copied out so that an application buffer without the structure's alignment can be
            // read.
            std::memcpy(&ts, row_value, sizeof ts);
            // The date test comes first: with both switches on, 1899-12-30 00:00:00 becomes a
            // date, and 1899-12-30 08:15:00 becomes a time. A nonzero fraction rules out the date.
            if (dbc->patch_ts_to_date && ts.hour == 0 && ts.minute == 0 && ts.second == 0 &&
                ts.fraction == 0) {
                eff.sql_type = SQL_DATE;
                eff.sqlda_type = CLI_SQLDA_DATE;
            } else if (dbc->patch_ts_to_time && ts.year == 1899 && ts.month == 12 && ts.day == 30) {
                eff.sql_type = SQL_TIME;
                eff.sqlda_type = CLI_SQLDA_TIME;
            }
        }
    }

    const bool arrived = s != nullptr && s->data_arrived;
    const bool spill = arrived && s->spill_file != 0;
    const char* data = nullptr;
    SQLLEN* cell = nullptr;
    SQLLEN arrived_length = 0;
    bool is_null = false;
    // Data collected piece by piece takes the place of the bound buffer. Its length is copied to a
    // local cell, so the code below can treat both sources alike without touching the
    // application's cell.
    if (arrived && !spill) {
        data = static_cast<const char*>(s->buffer);
        arrived_length = s->length;
        cell = &arrived_length;
        is_null = s->length == SQL_NULL_DATA;
    } else if (!p->file_bound && !spill) {
        data = row_value;
        cell = row_cell;
        is_null = cell != nullptr && *cell == SQL_NULL_DATA;
    } else if (p->file_bound) {
        if (!isFileSqlda(v.sqltype) && releaseVariable(area, j, p, diag) != 0) return -1;
        // A file reference from an earlier execution is filled in again; a new one is allocated
        // just when the variable held something else or nothing.
        if (v.sqldata == nullptr || !isFileSqlda(v.sqltype)) {
            cli_file_ref* ref = nullptr;
            if (CLI_allocMemory(&ref, sizeof *ref, diag) != 0) return -1;
            std::memset(ref, 0, sizeof *ref);
            v.sqldata = ref;
            p->data_in_app_memory = 0;
        }
        // The maximum name length is also the distance between names: with 256, the name for row 2
        // starts at byte 512. Without a positive length, every row reads the first name.
        const SQLLEN stride = p->buffer_length > 0 ? p->buffer_length : 0;
        CLI_setFileReference(p->file_name + static_cast<SQLLEN>(r) * stride,
                             p->file_name_length != nullptr ? &p->file_name_length[r] : nullptr,
                             p->file_options != nullptr ? &p->file_options[r] : nullptr,
                             static_cast<cli_file_ref*>(v.sqldata));
        v.sqllen = static_cast<int16_t>(sizeof(cli_file_ref));
        is_null = p->file_indicator != nullptr && p->file_indicator[r] == SQL_NULL_DATA;
    } else {
        // The collected value of a large object lies in its spill file.
        if (releaseVariable(area, j, p, diag) != 0) return -1;
        cli_file_ref* ref = nullptr;
        if (CLI_allocMemory(&ref, sizeof *ref, diag) != 0) return -1;
        const uint32_t options = SPILL_FILE_OPTIONS;
        CLI_setFileReference(s->spill_file_name, nullptr, &options, ref);
        v.sqldata = ref;
        p->data_in_app_memory = 0;
        v.sqllen = static_cast<int16_t>(sizeof(cli_file_ref));
        const int closed = osCloseFile(s->spill_file);
        // Forgotten even if the close failed, so that the handle cannot be closed a second time.
        s->spill_file = 0;
        if (closed != 0) return fail(CLI_ERR_FILE_CLOSE, diag);
    }

    if (CLI_traceIsOn() && !stmt->internal && input) {
        // Rows are traced from 1 upwards in an array; 0 marks a call with a single row.
        const uint32_t row = cx.rows > 1 ? r + 1 : 0;
        if (p->file_bound)
            CLI_traceInputFileParam(row, p->number, p->file_name, p->file_name_length,
                                    p->file_options, p->file_indicator);
        else CLI_traceInputParam(row, p->number, p->c_type, data, cell, p->buffer_length);
    }

    uint8_t convert = eff.sqlda_type_from_sql;
    if (eff.sql_type == SQL_CHAR && dbc->expansion_out != 1) convert = 1;
    // For CALL the value goes through a driver buffer even if its C form would fit, and the
    // variable gets the type derived from the SQL type to match. Large objects and decimals given
    // as binary are left out.
    if (call && !convert && !isLobSql(eff.sql_type) &&
        !(p->c_type == SQL_C_BINARY && isDecimalSql(eff.sql_type))) {
        convert = 1;
        if (CLI_mapSqlTypeToSqldaType(eff.sql_type, &eff.sqlda_type,
                                      static_cast<int32_t>(eff.precision), dbc->server_class, 1,
                                      diag) != 0)
            return -1;
    }
    // Written back before the size is worked out, because CLI_getParamCTypeSize reads the copy and
    // not the bound record.
    eff.sqlda_type_from_sql = convert;
    eff.varying = CLI_isVaryingCharType(eff.sqlda_type) ? 1 : 0;

    // Binary values are marked by '+' in the header and an eight-byte zero name. The other branch
    // resets namelen because areas are kept between executions and the same variable may have been
    // binary before.
    if (isBinarySql(eff.sql_type)) {
        area->sqldaid[5] = '+';
        v.namelen = 8;
        std::memset(v.name, 0, 8);
    } else {
        v.namelen = 0;
    }

    // Values that travel as file references are excluded: they need no extended entry and no
    // length cell.
    const bool lob = isLobSql(eff.sql_type) && !p->file_bound && !spill;
    cli_sqlvar_ext* ext = lob ? CLI_sqldaExtVar(area, j) : nullptr;
    if (lob && ext == nullptr) return fail(CLI_ERR_NO_MEMORY, diag);
    // Bytes of the value's buffer that the variable may claim: a large
    // object never claims more than its buffer holds.
    const uint32_t unit = eff.sql_type == SQL_DBCLOB ? 2 : 1;
    SQLLEN size = 0;
    if (!p->file_bound && !spill) {
        size = CLI_getParamCTypeSize(&eff, dbc->wchartype, r);
        if (size < 0) size = 0;
        if (lob) {
            if (!convert) {
                SQLLEN held = data == nullptr                 ? 0
                              : cell != nullptr && *cell >= 0 ? *cell
                                                              : CLI_strLenNts(data, SQL_NTS);
                // The length cell is not taken at its word: with a buffer of 100 bytes and a cell
                // of 250, `held` becomes 100, and a double-byte object then claims at most 100 / 2
                // = 50 characters.
                if (p->buffer_length >= 0 && held > p->buffer_length) held = p->buffer_length;
                if (held / unit < size) size = held / unit;
            } else {
                // A converted value takes at most twice its bytes.
                SQLLEN given = data == nullptr                 ? 0
                               : cell != nullptr && *cell >= 0 ? *cell
                                                               : CLI_strLenNts(data, SQL_NTS);
                if (given < 0) given = 0;
                // Ten given bytes limit the buffer to 2 * 10 + 2 = 22, so a small value in a
                // column of huge declared size does not cause a huge allocation.
                if (2 * given + 2 < size) size = 2 * given + 2;
            }
            ext->length = static_cast<uint32_t>(size);
        } else {
            // sqllen has 16 bits, so a size above 32767 is reported here and not cut off by the
            // cast. Large objects keep their length in the extended entry.
            if (size > INT16_MAX) return fail(CLI_ERR_RIGHT_TRUNC, diag);
            v.sqllen = static_cast<int16_t>(size);
        }
    }

    // Has to come before the conversion and the length scans below, which read from `data` by the
    // value of this cell. It checks `eff`, so a retyped timestamp is judged by its new type.
    if (input && !spill && !p->file_bound && checkLengthCell(eff, data, cell, diag) != 0) return -1;

    // The variable's type and data pointer, unless they still hold.
    const bool rebuild = s == nullptr || s->rebuild_variable || arrived || retype_switch;
    if (rebuild) {
        if (!p->file_bound && !spill) {
            if (releaseVariable(area, j, p, diag) != 0) return -1;
            v.sqltype = eff.sqlda_type;
            if (convert) {
                SQLLEN bytes = lob ? static_cast<SQLLEN>(ext->length) : v.sqllen;
                // A decimal's sqllen packs precision and scale and is no byte count, so a fixed 16
                // bytes are taken. For a varying double-byte type of 10 characters the steps below
                // give 10 * 2 + 2 = 22.
                if (isDecimalSql(eff.sql_type)) bytes = 16;
                if (isGraphicSql(eff.sql_type)) bytes *= 2;
                if (eff.varying) bytes += 2;
                void* buffer = nullptr;
                if (CLI_allocMemory(&buffer, static_cast<size_t>(bytes > 0 ? bytes : 1), diag) != 0)
                    return -1;
                v.sqldata = buffer;
                p->data_in_app_memory = 0;
            } else {
                // Nothing is copied: the variable points at the value itself, so that memory must
                // stay valid until the statement has been sent. The flag tells releaseVariable
                // that the driver does not own it.
                v.sqldata = const_cast<char*>(data);
                p->data_in_app_memory = 1;
            }
        } else {
            v.sqltype = spill ? fileSqldaOf(eff.sql_type) : eff.sqlda_type;
            // The variable already holds a file reference, which is sent as it is.
            convert = 0;
        }
        // Cleared for plain types, so the next execution may keep the variable; large objects and
        // files set it again each time.
        if (s != nullptr) s->rebuild_variable = rebuiltEveryTime(v.sqltype) ? 1 : 0;
    }

    v.sqlind = &indicators[j];
    // Added after the type is settled and harmless if already there. Without it the indicator
    // would not apply to the variable.
    v.sqltype = static_cast<int16_t>(v.sqltype | CLI_SQLDA_NULLABLE);
    indicators[j] = is_null ? -1 : 0;
    // A null value has nothing to convert, and file contents are read from the file, so the
    // remaining steps concern values held in memory.
    if (is_null || p->file_bound || spill) return 0;

    char* target = static_cast<char*>(v.sqldata);
    // Varying types begin with a two-byte length, which is written further down when the actual
    // length is known.
    if (target != nullptr && eff.varying) target += 2;
    uint32_t actual = 0;
    bool have_actual = false;
    if (convert) {
        const int32_t target_length = lob ? static_cast<int32_t>(ext->length) : v.sqllen;
        if (input) {
            cli_conv_args args{};
            args.c_type = p->c_type;
            args.sql_type = eff.sql_type;
            args.app_buffer = const_cast<char*>(data);
            args.app_length = static_cast<SQLLEN>(eff.precision);
            args.scale = eff.scale;
            args.app_length_cell = cell;
            args.server_data = target;
            args.server_length = target_length;
            args.server_length_out = &actual;
            args.codepage_map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
            args.bit_data = dbc->bit_data;
            args.output_nts = dbc->output_nts;
            args.sqlca = cx.sqlca;
            args.diag = diag;
            // Starts as the full room, so the length is still defined if the conversion leaves it
            // alone.
            actual = static_cast<uint32_t>(target_length);
            const int16_t rc = CLI_convertData(stmt, CLI_CONV_TO_SQL, &args);
            if (rc < 0) return -1;
            // A warning does not stop the set-up; it is noted, and the value is still sent.
            if (rc == 1) cx.warned = true;
            // Blank padding fills the declared length: 4 converted bytes in CHAR(10) get 6 blanks
            // and count as 10. An output-capable variable keeps its full sqllen below, so the
            // unused tail must not hold stray bytes.
            if (eff.sql_type == SQL_CHAR && actual < static_cast<uint32_t>(target_length) &&
                (output_capable || dbc->expansion_out != 1)) {
                std::memset(target + actual, ' ', static_cast<size_t>(target_length) - actual);
                actual = static_cast<uint32_t>(target_length);
            }
        } else {
            // A pure output parameter has no value to convert; its whole room is offered for the
            // answer.
            actual = static_cast<uint32_t>(target_length);
        }
        have_actual = true;
        // Double-byte large objects count characters.
        if (eff.sql_type == SQL_DBCLOB) actual /= 2;
    } else {
        SQLLEN n = 0;
        const SQLLEN given = cell != nullptr ? *cell : SQL_NTS;
        // The length is obtained in bytes, as the application counts it, and halved below because
        // the variable counts characters: 8 bytes become 4.
        if (isGraphicSql(eff.sql_type)) n = CLI_dbcsLenNts(data, given);
        else if (p->c_type == SQL_C_CHAR || p->c_type == SQL_C_BINARY)
            n = CLI_strLenNts(data, given);
        else n = size;  // a fixed C type's own size
        if (n < 0) n = 0;
        if (isGraphicSql(eff.sql_type)) n /= 2;
        if (lob && n > static_cast<SQLLEN>(ext->length)) n = ext->length;
        actual = static_cast<uint32_t>(n);
        have_actual = true;

        // A value used in place is not shortened: six characters for CHAR(5) are an error and are
        // not cut.
        if (p->c_type == SQL_C_CHAR && eff.sql_type == SQL_CHAR && actual > eff.precision)
            return fail(CLI_ERR_RIGHT_TRUNC, diag);
        if (p->c_type == SQL_C_BINARY && (eff.sql_type == SQL_BINARY || eff.sql_type == SQL_CHAR) &&
            actual > eff.precision)
            return fail(CLI_ERR_RIGHT_TRUNC, diag);
        // Binary data must already have the server's form, so its length has to match exactly:
        // DECIMAL(5) accepts 3 bytes and nothing else.
        if (p->c_type == SQL_C_BINARY && input && binaryFormSize(eff) >= 0 &&
            given != binaryFormSize(eff))
            return fail(CLI_ERR_OUT_OF_RANGE, diag);
    }
    // Types left out, such as integers, have a size fixed by their type, and the sqllen set
    // earlier already says it.
    const bool stores_actual =
        eff.varying || CLI_isFixedCharType(eff.sqlda_type) || lob || eff.sql_type == SQL_GRAPHIC ||
        eff.sql_type == SQL_DATE || eff.sql_type == SQL_TIME || eff.sql_type == SQL_TIMESTAMP ||
        (isDecimalSql(eff.sql_type) &&
         (p->c_type == SQL_C_CHAR || p->c_type == SQL_C_BIT || p->c_type == SQL_C_TINYINT ||
          (convert && p->c_type != SQL_C_BINARY)));
    if (have_actual && stores_actual) {
        if (eff.varying) {
            // For a varying type sqllen stays the maximum and the prefix carries the actual
            // length. The comparison keeps the prefix from claiming more than the declared room.
            if (actual > static_cast<uint32_t>(v.sqllen)) return fail(CLI_ERR_RIGHT_TRUNC, diag);
            const int16_t prefix = static_cast<int16_t>(actual);
            std::memcpy(v.sqldata, &prefix, sizeof prefix);
        } else if (lob) {
            if (ensureLengthCell(ext, diag) != 0) return -1;
            *ext->data_length = actual;
        } else if (!output_capable || isDecimalSql(eff.sql_type)) {
            if (actual > static_cast<uint32_t>(INT16_MAX)) return fail(CLI_ERR_RIGHT_TRUNC, diag);
            v.sqllen = static_cast<int16_t>(actual);
        }
    }

    // Servers outside the workstation families take no empty fixed string:
    // one blank stands for it. A converted value's own buffer takes the
    // blank; a value used in place points at the statement's blanks for
    // this execution (the owner of every row's variable stays the same).
    const int16_t base = CLI_sqldaBaseType(v.sqltype);
    if (CLI_classInMask(dbc->server_class, CLI_SC_MASK_NONWS) &&
        (base == CLI_SQLDA_CHAR || base == CLI_SQLDA_GRAPHIC) && v.sqllen == 0) {
        const size_t blank_bytes = base == CLI_SQLDA_GRAPHIC ? 2 : 1;
        if (convert && v.sqldata != nullptr) std::memset(v.sqldata, ' ', blank_bytes);
        else v.sqldata = stmt->fill_chars;
        v.sqllen = 1;
        // The next execution must build the variable again; otherwise it would keep pointing at
        // the blanks and miss the application's new value.
        if (s != nullptr) s->rebuild_variable = 1;
        CLI_traceData(CLI_TRC_KIND_TEXT, CLI_TRC_FRAME, TRC_SETUP_INPUT, TRC_PROBE_FILL_BLANK,
                      static_cast<uint32_t>(blank_bytes), stmt->fill_chars);
    }
    return 0;
}

}  // namespace

int16_t CLI_describeParamFromSqlda(uint32_t server_class, cli_param* param,
                                   const cli_sqlda* described, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DESCRIBE_PARAM);
    // Each return goes through this helper, so the entry record above always gets its exit record
    // with the code.
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_DESCRIBE_PARAM, rc));
    };
    // A missing or shorter description is no error: the parameter keeps the types it was bound
    // with.
    if (described == nullptr || described->sqld <= 0) return done(0);
    const int32_t index = static_cast<int32_t>(param->number) - 1;
    if (index < 0 || index >= described->sqld) return done(0);
    if (isLocatorSql(param->sql_type) || isDecimalSql(param->sql_type) || param->file_bound)
        return done(0);
    const cli_sqlvar& var = described->sqlvar[index];
    const int16_t type = CLI_sqldaBaseType(var.sqltype);
    int32_t length = var.sqllen;
    if (CLI_isLobSqldaType(type)) {
        // Extended entries follow the plain ones: with sqld 3, the entry for index 1 is sqlvar[4].
        // A large object's length is kept there, because the 16-bit sqllen cannot hold it; without
        // that entry it counts as 0.
        const cli_sqlvar_ext* ext =
            CLI_isDoubledSqlda(described) && described->sqld + index < described->sqln
                ? reinterpret_cast<const cli_sqlvar_ext*>(
                      &described->sqlvar[described->sqld + index])
                : nullptr;
        length = ext != nullptr ? static_cast<int32_t>(ext->length) : 0;
    }
    // In a described descriptor this pointer field carries the code page number and not an
    // address, so it must not be dereferenced.
    const uint32_t ccsid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(var.sqldata));
    int16_t sql_type = 0;
    if (CLI_mapSqldaTypeToSqlType(type, &sql_type, length, server_class, ccsid, diag) != 0)
        return done(-1);
    uint8_t convert = 0;
    // Both the type mapping and this check run before the first write to the record, so an
    // unsupported pair of types leaves the binding as it was.
    if (CLI_checkConversion(CLI_CONV_TO_SQL, param->c_type, sql_type, &convert, diag) != 0)
        return done(-1);
    param->sqlda_type = type;
    param->sql_type = sql_type;
    // The server's length for a decimal packs precision and scale, and they are taken apart here.
    // Parameters bound as decimal have already left above, so this concerns other bindings to a
    // decimal column.
    if (sql_type == SQL_DECIMAL) {
        param->precision = CLI_decimalPrecision(length);
        param->scale = static_cast<int16_t>(CLI_decimalScale(length));
    } else {
        param->precision = static_cast<uint32_t>(length > 0 ? length : 0);
    }
    param->sqlda_type_from_sql = convert;
    // When no conversion is needed the value is sent from the application's buffer, so the
    // variable must describe its C layout. Character, binary and large-object values take the
    // server's type instead.
    const bool from_c = !convert && param->c_type != SQL_C_CHAR && param->c_type != SQL_C_BINARY &&
                        !isLobSql(sql_type);
    int16_t sqlda_type = type;
    const int16_t rc = from_c ? CLI_mapCTypeToSqldaType(param->c_type, &sqlda_type,
                                                        static_cast<int32_t>(param->precision),
                                                        server_class, 1, diag)
                              : CLI_mapSqlTypeToSqldaType(sql_type, &sqlda_type,
                                                          static_cast<int32_t>(param->precision),
                                                          server_class, ccsid, diag);
    if (rc != 0) return done(-1);
    // Replaces the type stored above; the two flags below follow from this final type and have to
    // be set after it.
    param->sqlda_type = sqlda_type;
    param->varying = CLI_isVaryingCharType(sqlda_type) ? 1 : 0;
    param->fixed_char = CLI_isFixedCharType(sqlda_type) ? 1 : 0;
    return done(0);
}

int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SETUP_INPUT);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SETUP_INPUT, rc));
    };
    // The order matters: the areas and states must exist before the data-at-execution check can
    // walk them, and that check must pass before any variable is built.
    if (prepareAreas(stmt, diag) != 0) return done(-1);
    if (checkDataAtExec(stmt, diag) != 0) return done(-1);

    Setup cx{stmt, stmt->dbc, sqlca, diag, stmt->crow > 0 ? stmt->crow : 1};
    const int16_t markers = static_cast<int16_t>(stmt->markers);
    int16_t rc = 0;
    for (uint32_t r = 0; rc == 0; ++r) {
        cli_sqlda* area = rowArea(stmt, r);
        int16_t* indicators = rowIndicators(stmt, r);
        // The normal end of the loop: the first row without an area lies behind the last one. With
        // no markers this happens at once.
        if (area == nullptr || indicators == nullptr) break;
        // Names the row being built for the code called from here; it returns to 0 after the loop
        // on success and on failure.
        stmt->current_row = r;
        for (int16_t j = 0; j < markers && rc == 0; ++j) {
            cli_param* p = CLI_findParam(stmt, j + 1);
            if (p == nullptr) {
                rc = fail(CLI_ERR_PARAM_COUNT, diag);
                break;
            }
            rc = buildVariable(cx, r, j, area, indicators, p, CLI_putDataState(p, r));
        }
        if (rc != 0) break;
        bool lob = false;
        for (int16_t j = 0; j < area->sqld; ++j)
            if (CLI_isLobSqldaType(area->sqlvar[j].sqltype)) lob = true;
        // Decided anew for each row from the final types. An area with room for extended entries
        // but no large object this time is marked as plain; three variables need sqln of at least
        // 6 to be marked as doubled.
        area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] =
            lob && area->sqln >= 2 * static_cast<int32_t>(area->sqld) ? CLI_SQLDA_DOUBLED : ' ';
    }
    stmt->current_row = 0;
    if (rc != 0) return done(-1);
    return done(cx.warned ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
}
