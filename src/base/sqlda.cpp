// SQL descriptor areas of statements and connections.
#include "base/sqlda.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/svc_trace.h"

namespace {

constexpr uint32_t TRC_ALLOC_SQLDA = 57;
constexpr uint32_t TRC_FREE_SQLDA = 58;
constexpr uint32_t TRC_RELEASE_OUTPUT = 59;
constexpr uint32_t TRC_FREE_PARAM_SQLDAS = 60;
constexpr uint32_t TRC_ALLOC_RESULT_DESC = 99;
constexpr uint32_t TRC_FREE_SQLVAR_DATA = 32;
constexpr uint32_t TRC_FREE_INPUT = 34;
constexpr uint32_t TRC_ALLOC_INPUT = 35;
constexpr uint32_t TRC_FREE_CONN = 88;
constexpr uint32_t TRC_ALLOC_CONN = 89;

int16_t traceExit(uint32_t component, uint32_t function, int rc) {
    return static_cast<int16_t>(CLI_traceExit(component, function, rc));
}

// A statement without a connection or environment counts as not small, so it gets the default
// number of variables.
bool smallMemory(const cli_stmt* stmt) {
    return stmt->dbc != nullptr && stmt->dbc->env != nullptr && stmt->dbc->env->small_memory;
}

int16_t defaultVars(const cli_stmt* stmt) {
    return smallMemory(stmt) ? CLI_SQLDA_SMALL_VARS : CLI_SQLDA_DEFAULT_VARS;
}

// Frees the column-descriptor array; its count becomes 0.
int16_t freeColumnDescriptors(cli_stmt* stmt, cli_diag_list* diag) {
    // The count drops to 0 even when the free fails, because the pointer is null by then and the
    // count must not promise entries that are gone.
    int rc = CLI_freeMemory(&stmt->col_desc, diag);
    stmt->col_desc_count = 0;
    return rc == 0 ? 0 : -1;
}

// A cleared array of `count` column descriptors.
int16_t allocColumnDescriptors(cli_stmt* stmt, int32_t count, cli_diag_list* diag) {
    cli_col_desc* desc = nullptr;
    // A count of 0 gives size 0, for which the allocator hands out one byte; that byte is cleared
    // and col_desc is non-null with no entries.
    size_t size = sizeof(cli_col_desc) * static_cast<size_t>(count > 0 ? count : 0);
    if (CLI_allocMemory(&desc, size, diag) != 0) return -1;
    std::memset(desc, 0, size > 0 ? size : 1);
    stmt->col_desc = desc;
    stmt->col_desc_count = count;
    return 0;
}

// A fresh area of `n` variables with none in use.
int16_t allocEmptySqlda(cli_sqlda** out, int16_t n, cli_diag_list* diag) {
    // CLI_allocSqlda sets sqld to n; here n is capacity only, so sqld goes back to 0 while sqln
    // stays n.
    if (CLI_allocSqlda(out, n, 0, diag) != 0) return -1;
    (*out)->sqld = 0;
    return 0;
}

}  // namespace

// ---- Area helpers --------------------------------------------------------------

cli_sqlvar_ext* CLI_sqldaExtVar(cli_sqlda* area, int32_t i) {
    if (area == nullptr || i < 0) return nullptr;
    // Extended entries follow the sqld base entries: with sqld 3 and sqln 6, i = 1 gives slot 4
    // and i = 3 gives 6, which is out of range. The result thus depends on sqld, which must not
    // change between filling an extended entry and reading it. Whether the area is doubled is left
    // to the caller.
    int32_t slot = area->sqld + i;
    if (slot < 0 || slot >= area->sqln) return nullptr;
    return reinterpret_cast<cli_sqlvar_ext*>(&area->sqlvar[slot]);
}

void CLI_copyLobLength(const cli_sqlvar_ext* ext, SQLLEN* out) {
    if (ext == nullptr || ext->data_length == nullptr || out == nullptr) return;
    *out = static_cast<SQLLEN>(*ext->data_length);
}

bool CLI_isVaryingCharType(int16_t sqlda_type) {
    int16_t base = CLI_sqldaBaseType(sqlda_type);
    return base == CLI_SQLDA_VARCHAR || base == CLI_SQLDA_LONGVARCHAR ||
           base == CLI_SQLDA_VARGRAPHIC || base == CLI_SQLDA_LONGVARGRAPHIC;
}

bool CLI_isFixedCharType(int16_t sqlda_type) {
    return CLI_sqldaBaseType(sqlda_type) == CLI_SQLDA_CHAR;
}

// ---- Areas ---------------------------------------------------------------------

int16_t CLI_allocSqlda(cli_sqlda** out, int16_t n, uint8_t doubled, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ALLOC_SQLDA);
    *out = nullptr;
    // Worked out in 32 bits so that doubling cannot overflow: n = 20000 doubled gives 40000, more
    // than the 16-bit sqln can hold, and is refused as a memory error.
    int32_t capacity = doubled ? 2 * static_cast<int32_t>(n) : n;
    if (n < 0 || capacity > INT16_MAX) {
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_SQLDA, -1);
    }
    size_t size = CLI_SQLDA_SIZE(capacity);
    cli_sqlda* area = nullptr;
    if (CLI_allocMemory(&area, size, diag) != 0)
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_SQLDA, -1);
    // Every slot is cleared, the reserved words and names included.
    std::memset(area, 0, size);
    std::memcpy(area->sqldaid, CLI_SQLDA_EYE, sizeof area->sqldaid);
    if (doubled) area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = CLI_SQLDA_DOUBLED;
    area->sqldabc = static_cast<int32_t>(size);
    area->sqln = static_cast<int16_t>(capacity);
    // sqld counts the base entries alone: n = 5 doubled makes sqln 10 and sqld 5, with the
    // extended entries in slots 5 to 9.
    area->sqld = n;
    *out = area;
    return traceExit(CLI_TRC_FRAME, TRC_ALLOC_SQLDA, 0);
}

// Frees the area alone. Buffers its variables own have to be released first, as
// CLI_releaseOutputData and CLI_freeParamSqldas do, or handed on, as CLI_growSqlda does.
int16_t CLI_freeSqlda(cli_sqlda** area, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_SQLDA);
    int rc = 0;
    if (*area != nullptr) rc = CLI_freeMemory(area, diag) == 0 ? 0 : -1;
    return traceExit(CLI_TRC_FRAME, TRC_FREE_SQLDA, rc);
}

int16_t CLI_growSqlda(cli_sqlda** area, int16_t n, uint8_t doubled, cli_diag_list* diag) {
    cli_sqlda* old = *area;
    int32_t needed = doubled ? 2 * static_cast<int32_t>(n) : n;
    if (old != nullptr && old->sqln >= needed) return 0;
    cli_sqlda* grown = nullptr;
    if (CLI_allocSqlda(&grown, n, doubled, diag) != 0) return -1;
    if (old != nullptr) {
        // Copies no more entries than were in use, than are asked for, and than the old area
        // holds. The entries are copied with their pointers, so the new area takes over the old
        // one's buffers.
        int32_t count = old->sqld < n ? old->sqld : n;
        if (count > old->sqln) count = old->sqln;
        if (count > 0)
            std::memcpy(grown->sqlvar, old->sqlvar,
                        sizeof(cli_sqlvar) * static_cast<size_t>(count));
        // Extended entries change place, so the block copy above does not bring them: growing from
        // sqld 3 to n = 5 moves the first from slot 3 to slot 5. Each area's own sqld finds the
        // right slot.
        if (doubled && CLI_isDoubledSqlda(old)) {
            for (int32_t i = 0; i < count; ++i) {
                cli_sqlvar_ext* from = CLI_sqldaExtVar(old, i);
                cli_sqlvar_ext* to = CLI_sqldaExtVar(grown, i);
                if (from != nullptr && to != nullptr) *to = *from;
            }
        }
        // A failed free has cleared the pointer all the same: the new area
        // takes its place and the failure is reported.
        if (CLI_freeSqlda(area, diag) != 0) {
            *area = grown;
            return -1;
        }
    }
    *area = grown;
    return 0;
}

int16_t CLI_freeSqlvarData(cli_sqlda* area, int16_t index, uint8_t data_in_app_memory,
                           uint8_t driver_owns_length_cell, uint8_t doubled, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA);
    if (area == nullptr || index < 0 || index >= area->sqln)
        return traceExit(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA, 0);
    cli_sqlvar& var = area->sqlvar[index];
    if (var.sqldata == nullptr) return traceExit(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA, 0);
    // Memory of the application is left alone and its pointer stays in the variable.
    if (!data_in_app_memory && CLI_freeMemory(&var.sqldata, diag) != 0)
        return traceExit(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA, -1);
    if (doubled && CLI_isLobSqldaType(var.sqltype)) {
        cli_sqlvar_ext* ext = CLI_sqldaExtVar(area, index);
        if (ext != nullptr) {
            // The length cell is freed only when it is the driver's, but the pointer is dropped
            // either way.
            if (ext->data_length != nullptr && driver_owns_length_cell &&
                CLI_freeMemory(&ext->data_length, diag) != 0)
                return traceExit(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA, -1);
            ext->data_length = nullptr;
        }
    }
    return traceExit(CLI_TRC_WORKER, TRC_FREE_SQLVAR_DATA, 0);
}

// ---- Statement and connection areas -------------------------------------------

int16_t CLI_releaseOutputData(cli_stmt* stmt, uint8_t mode, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_RELEASE_OUTPUT);
    // Mode 1 frees the area and the column descriptors; any other mode keeps both for the next
    // statement and only empties the area.
    cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr) {
        int16_t rc = mode == 1 ? freeColumnDescriptors(stmt, diag) : 0;
        return traceExit(CLI_TRC_FRAME, TRC_RELEASE_OUTPUT, rc);
    }
    uint8_t doubled = CLI_isDoubledSqlda(area) ? 1 : 0;
    // sqld may be larger than sqln when more variables are described than the area holds; only the
    // slots that exist are visited.
    int32_t in_use = area->sqld < area->sqln ? area->sqld : area->sqln;
    for (int32_t i = 0; i < in_use; ++i) {
        // Without a descriptor the data is taken as the driver's own.
        uint8_t in_app = 0;
        uint8_t owns_cell = 1;
        if (stmt->col_desc != nullptr && i < stmt->col_desc_count) {
            in_app = stmt->col_desc[i].data_in_app_memory;
            owns_cell = stmt->col_desc[i].driver_owns_lob_length;
        }
        if (CLI_freeSqlvarData(area, static_cast<int16_t>(i), in_app, owns_cell, doubled, diag) !=
            0)
            return traceExit(CLI_TRC_FRAME, TRC_RELEASE_OUTPUT, -1);
        // Needed for application memory, whose pointer CLI_freeSqlvarData leaves in place. A call
        // repeated after a failure passes over the slots emptied here.
        area->sqlvar[i].sqldata = nullptr;
    }
    int16_t rc = 0;
    if (mode == 1) {
        rc = CLI_freeSqlda(&stmt->output_sqlda, diag);
        // If freeing the area failed, the descriptors stay; output_sqlda is null by then, so the
        // next mode 1 call frees them through the branch for a missing area.
        if (rc == 0) rc = freeColumnDescriptors(stmt, diag);
    } else {
        // The mark and sqld are reset only after the loop, which needs both to find the extended
        // entries.
        area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = ' ';
        area->sqld = 0;
    }
    return traceExit(CLI_TRC_FRAME, TRC_RELEASE_OUTPUT, rc);
}

int16_t CLI_allocResultDescriptors(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC);
    // A statement that already has an area keeps its capacity; only the data goes.
    if (stmt->output_sqlda != nullptr)
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC,
                         CLI_releaseOutputData(stmt, 0, diag));
    // Descriptors kept without an area (small-memory mode) are made again.
    if (freeColumnDescriptors(stmt, diag) != 0)
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC, -1);
    int16_t n = defaultVars(stmt);
    cli_sqlda* area = nullptr;
    if (allocEmptySqlda(&area, n, diag) != 0)
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC, -1);
    if (allocColumnDescriptors(stmt, n, diag) != 0) {
        // The allocation has already recorded its error on diag; this clean-up passes null and
        // adds nothing to it.
        CLI_freeSqlda(&area, nullptr);
        return traceExit(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC, -1);
    }
    stmt->output_sqlda = area;
    return traceExit(CLI_TRC_FRAME, TRC_ALLOC_RESULT_DESC, 0);
}

int16_t CLI_growResultDescriptors(cli_stmt* stmt, int16_t n, uint8_t doubled, cli_diag_list* diag) {
    int32_t needed = doubled ? 2 * static_cast<int32_t>(n) : n;
    cli_sqlda* area = stmt->output_sqlda;
    // Reuse asks for a descriptor per slot, not per column. Four doubled columns make 8 slots and
    // 8 descriptors, so 7 plain columns later fit without allocation. Variables keep their
    // contents on this path.
    if (area != nullptr && area->sqln >= needed && stmt->col_desc != nullptr &&
        stmt->col_desc_count >= area->sqln) {
        area->sqld = n;
        area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] = doubled ? CLI_SQLDA_DOUBLED : ' ';
        return 0;
    }
    // Unlike CLI_growSqlda nothing is carried over: buffers, area and descriptors go first, so a
    // failure below leaves the statement with neither area nor descriptors.
    if (CLI_releaseOutputData(stmt, 1, diag) != 0) return -1;
    cli_sqlda* grown = nullptr;
    if (CLI_allocSqlda(&grown, n, doubled, diag) != 0) return -1;
    // One descriptor per slot, so a later statement that reuses the
    // capacity without doubling still finds a descriptor for every column.
    if (allocColumnDescriptors(stmt, grown->sqln, diag) != 0) {
        CLI_freeSqlda(&grown, nullptr);
        return -1;
    }
    stmt->output_sqlda = grown;
    return 0;
}

int16_t CLI_allocInputSqlda(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ALLOC_INPUT);
    int16_t rc = 0;
    if (stmt->input_sqlda == nullptr)
        rc = allocEmptySqlda(&stmt->input_sqlda, defaultVars(stmt), diag);
    return traceExit(CLI_TRC_WORKER, TRC_ALLOC_INPUT, rc);
}

int16_t CLI_freeInputSqlda(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_FREE_INPUT);
    return traceExit(CLI_TRC_WORKER, TRC_FREE_INPUT, CLI_freeSqlda(&stmt->input_sqlda, diag));
}

int16_t CLI_allocConnSqlda(cli_dbc* dbc, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ALLOC_CONN);
    int16_t rc = 0;
    if (dbc->conn_sqlda == nullptr)
        rc = allocEmptySqlda(&dbc->conn_sqlda, CLI_SQLDA_DEFAULT_VARS, diag);
    return traceExit(CLI_TRC_WORKER, TRC_ALLOC_CONN, rc);
}

int16_t CLI_freeConnSqlda(cli_dbc* dbc, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_FREE_CONN);
    return traceExit(CLI_TRC_WORKER, TRC_FREE_CONN, CLI_freeSqlda(&dbc->conn_sqlda, diag));
}

int16_t CLI_freeParamSqldas(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_PARAM_SQLDAS);
    cli_handle_table& rows = stmt->row_sqldas;
    const cli_handle_table& params = stmt->param_table;
    int32_t areas = rows.used < rows.capacity ? rows.used : rows.capacity;
    for (int32_t r = 0; rows.slots != nullptr && r < areas; ++r) {
        cli_sqlda* area = static_cast<cli_sqlda*>(rows.slots[r]);
        if (area == nullptr) continue;
        uint8_t doubled = CLI_isDoubledSqlda(area) ? 1 : 0;
        // The parameter table tells who owns each buffer, so this has to run before that table is
        // freed or moved. With room for 50 parameters and sqld 3, only three are visited.
        int32_t limit = params.capacity < area->sqld ? params.capacity : area->sqld;
        for (int32_t j = 0; params.slots != nullptr && j < limit; ++j) {
            const cli_param* param = static_cast<const cli_param*>(params.slots[j]);
            if (param == nullptr) continue;
            if (CLI_freeSqlvarData(area, static_cast<int16_t>(j), param->data_in_app_memory, 1,
                                   doubled, diag) != 0)
                return traceExit(CLI_TRC_FRAME, TRC_FREE_PARAM_SQLDAS, -1);
        }
        cli_sqlda* slot = area;
        if (CLI_freeSqlda(&slot, diag) != 0)
            return traceExit(CLI_TRC_FRAME, TRC_FREE_PARAM_SQLDAS, -1);
        rows.slots[r] = nullptr;
    }
    if (rows.slots != nullptr && CLI_freeMemory(&rows.slots, diag) != 0)
        return traceExit(CLI_TRC_FRAME, TRC_FREE_PARAM_SQLDAS, -1);
    rows.capacity = 0;
    rows.used = 0;
    return traceExit(CLI_TRC_FRAME, TRC_FREE_PARAM_SQLDAS, 0);
}

// Hands the result set over by pointer, without copying, and clears each source field so that no
// part has two owners. The two statements must differ: for one and the same, the first release
// would free the set to be moved. If a later step fails, the parts already moved stay with the
// target and the rest with stmt.
int16_t CLI_detachResultSet(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag) {
    // The target's output variables may still hold driver buffers: they go
    // with its area.
    if (CLI_releaseOutputData(target, 1, diag) != 0) return -1;
    target->output_sqlda = stmt->output_sqlda;
    target->col_desc = stmt->col_desc;
    target->col_desc_count = stmt->col_desc_count;
    stmt->output_sqlda = nullptr;
    stmt->col_desc = nullptr;
    stmt->col_desc_count = 0;

    if (CLI_freeMemory(&target->col_table.slots, diag) != 0) return -1;
    target->col_table = stmt->col_table;
    stmt->col_table = cli_handle_table{};

    if (CLI_freeRecordPool(&target->col_pool, diag) != 0) return -1;
    target->col_pool = stmt->col_pool;
    stmt->col_pool = cli_record_pool{};
    return 0;
}

int16_t CLI_freeRowIndicators(cli_handle_table* table, cli_diag_list* diag) {
    int32_t count = table->used < table->capacity ? table->used : table->capacity;
    for (int32_t r = 0; table->slots != nullptr && r < count; ++r) {
        // Each slot is null once its block is given back, so a call repeated after a failure
        // passes over it.
        if (CLI_freeMemory(&table->slots[r], diag) != 0) return -1;
    }
    if (CLI_freeMemory(&table->slots, diag) != 0) return -1;
    table->capacity = 0;
    table->used = 0;
    return 0;
}

int16_t CLI_detachParamSet(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag) {
    // Per-row areas and indicators of the target would otherwise be lost
    // when its tables are replaced; they read its parameter table, so they
    // go first.
    if (CLI_freeParamSqldas(target, diag) != 0) return -1;
    if (CLI_freeRowIndicators(&target->row_indicators, diag) != 0) return -1;

    if (CLI_freeSqlda(&target->input_sqlda, diag) != 0) return -1;
    target->input_sqlda = stmt->input_sqlda;
    stmt->input_sqlda = nullptr;

    target->highest_bound_param = stmt->highest_bound_param;
    stmt->highest_bound_param = 0;

    if (CLI_freeMemory(&target->param_table.slots, diag) != 0) return -1;
    target->param_table = stmt->param_table;
    stmt->param_table = cli_handle_table{};

    // Plain assignment is enough: the two calls at the top have already freed and emptied these
    // tables of the target.
    target->row_sqldas = stmt->row_sqldas;
    stmt->row_sqldas = cli_handle_table{};
    target->row_indicators = stmt->row_indicators;
    stmt->row_indicators = cli_handle_table{};

    if (CLI_freeRecordPool(&target->param_pool, diag) != 0) return -1;
    target->param_pool = stmt->param_pool;
    stmt->param_pool = cli_record_pool{};
    return 0;
}

// ---- File reference --------------------------------------------------------------

int16_t CLI_setFileReference(const char* name, const int16_t* name_length,
                             const uint32_t* file_options, cli_file_ref* out) {
    int32_t length;
    // A missing length or SQL_NTS means the name is measured, at most one byte past the limit, so
    // an unterminated long name is not read further.
    if (name_length == nullptr || *name_length == SQL_NTS)
        length = name == nullptr ? 0 : static_cast<int32_t>(strnlen(name, CLI_FILE_NAME_MAX + 1));
    else length = *name_length;
    // Other negative lengths become 0, longer names are cut at the limit without an error, and a
    // null name counts as empty whatever length came with it.
    if (length < 0) length = 0;
    if (length > CLI_FILE_NAME_MAX) length = CLI_FILE_NAME_MAX;
    if (name == nullptr) length = 0;
    // No terminator is added; name_length alone tells where the name ends.
    if (length > 0) std::memcpy(out->name, name, static_cast<size_t>(length));
    out->name_length = static_cast<uint32_t>(length);
    out->data_length = 0;
    out->file_options = file_options != nullptr ? *file_options : 0;
    return 0;
}
