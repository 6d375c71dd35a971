// Parameter binding.

#include "exec/param_binding.h"

#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "exec/put_data.h"
#include "exec/stmt_checks.h"
#include "types/conversion_matrix.h"
#include "types/type_maps.h"
#include "types/type_table.h"

namespace {

// Turns bind calls into cli_param records in the statement's param_table, where marker n sits in
// slot n - 1. CLI_bindParameterWorker settles the SQL and C types, checks sizes, maps the pair to
// an SQLDA type and takes the driver's copy before it touches the table; CLI_bindFileToParamWorker
// checks and records a file name with its options. Both get the record from makeRecord, release
// what an older binding held and raise highest_bound_param. CLI_rebindParam picks one of the two
// from a saved record. A record borrows the application's buffers unless driver_copy is set, when
// it owns the copy.
constexpr uint32_t TRC_BIND_PARAMETER = 119;
constexpr uint32_t TRC_BIND_FILE = 152;

// Server classes whose VARCHAR parameters take values longer than the
// type's column size.
constexpr uint32_t LONG_VARCHAR_CLASSES =
    CLI_SC_HOSTSYS | CLI_SC_MAINFRAME | CLI_SC_MAINFRAME_V4 | CLI_SC_HOSTSYS_V5;

bool isLob(int16_t t) { return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB; }
bool isGraphic(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC;
}
// Character, binary and graphic types other than large objects.
bool isCharFamily(int16_t t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_BINARY ||
           t == SQL_VARBINARY || t == SQL_LONGVARBINARY || isGraphic(t);
}
// DECIMAL and NUMERIC are left out on purpose of the zero rule: a precision of 0 becomes the
// type's maximum for the types listed here, but is refused for decimals.
bool hasColumnSize(int16_t t) { return isCharFamily(t) || isLob(t) || t == SQL_DBCLOB; }

int16_t fail(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return -1;
}

// The record slot of marker `number` (from 1) when the table holds one.
cli_param* recordAt(const cli_stmt* stmt, int32_t number) {
    // An index within capacity may still be an empty slot, so null can come back for a number that
    // is in range; callers take null to mean "not bound".
    const cli_handle_table& table = stmt->param_table;
    if (number < 1 || table.slots == nullptr || number > table.capacity) return nullptr;
    return static_cast<cli_param*>(table.slots[number - 1]);
}

// A record for marker `number`, made when missing: every field cleared
// (records live in pool chunks that may hold an earlier record's bytes).
int16_t makeRecord(cli_stmt* stmt, int32_t number, cli_param** out, cli_diag_list* diag) {
    *out = recordAt(stmt, number);
    // A record that already exists is handed back with its old contents, so the caller must
    // release its put-data states and its copy before overwriting it.
    if (*out != nullptr) return 0;
    void* block = nullptr;
    if (CLI_growHandleTable(stmt, CLI_HANDLE_PARAM, static_cast<uint32_t>(number), &block,
                            &stmt->param_table, diag) != 0)
        return -1;
    auto* param = static_cast<cli_param*>(block);
    std::memset(param, 0, sizeof *param);
    param->number = static_cast<uint16_t>(number);
    *out = param;
    return 0;
}

// The mark only moves up. shiftRecordsUp reads it once as its starting point, so raising it inside
// that loop does not lengthen the loop.
void raiseHighest(cli_stmt* stmt, int32_t number) {
    if (number > stmt->highest_bound_param)
        stmt->highest_bound_param = static_cast<int16_t>(number);
}

// Moves the record contents of markers `from` .. highest one number up, the
// highest first, and empties `from`'s slot: the driver's own parameter then
// takes that number. A moved driver copy keeps pointing at its own length.
int16_t shiftRecordsUp(cli_stmt* stmt, int32_t from, cli_diag_list* diag) {
    // Going from the top down keeps a record from being overwritten before it has moved. With
    // markers 2 and 3 bound and `from` 2, record 3 goes to slot 4 first, then record 2 to slot 3,
    // and slot 2 is left empty. Unbound numbers in between are skipped.
    for (int32_t k = stmt->highest_bound_param; k >= from; --k) {
        cli_param* source = recordAt(stmt, k);
        if (source == nullptr) continue;
        cli_param* target = nullptr;
        if (makeRecord(stmt, k + 1, &target, diag) != 0) return -1;
        // Anything the target slot still holds is released first, because the structure copy below
        // would lose the pointers to it.
        if (CLI_releasePutDataStates(stmt, target, diag) != 0) return -1;
        if (target->driver_copy && CLI_freeMemory(&target->copy, diag) != 0) return -1;
        *target = *source;
        // The structure copy brought the old number along, and for a driver copy a length pointer
        // into the source record, which is about to be cleared; both are set anew.
        target->number = static_cast<uint16_t>(k + 1);
        if (target->driver_copy) target->length = &target->copy_length;
        // The source is cleared without freeing its copy, since the target now owns that memory.
        // Freeing it here would leave the target's value pointer dangling.
        std::memset(source, 0, sizeof *source);
        source->number = static_cast<uint16_t>(k);
        // The slot index counts from 0, hence k - 1 for marker k.
        CLI_freeHandleSlot(CLI_HANDLE_PARAM, k - 1, source, &stmt->param_table, nullptr);
        raiseHighest(stmt, k + 1);
    }
    return 0;
}

}  // namespace

cli_param* CLI_findParam(const cli_stmt* stmt, int32_t number) { return recordAt(stmt, number); }

int16_t CLI_bindParameterWorker(cli_stmt* stmt, int16_t number, int16_t kind, int16_t c_type,
                                int16_t sql_type, SQLULEN precision, int16_t scale, void* value,
                                SQLLEN buffer_length, SQLLEN* length, uint8_t driver_copy,
                                cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BIND_PARAMETER);
    // Each return after the trace entry goes through done, so that entry and exit records stay
    // paired; it hands the return code through.
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_BIND_PARAMETER, rc));
    };
    cli_dbc* dbc = stmt->dbc;
    const uint32_t server_class = dbc->server_class;
    if (CLI_checkConnectionLost(stmt, diag) != 0 || CLI_checkDataAtExec(stmt, diag) != 0)
        return done(-1);
    if (CLI_validateArgValue(c_type, CLI_ARG_C_TYPE, diag) != 0) return done(-1);

    sql_type = CLI_foldOldSqlType(sql_type);
    // With longdata_compat the long types are treated as large objects. This comes before the
    // support check, the default C type and the conversion check, so that all three judge the type
    // that will really be used.
    if (dbc->longdata_compat) {
        if (sql_type == SQL_LONGVARGRAPHIC) sql_type = SQL_DBCLOB;
        else if (sql_type == SQL_LONGVARBINARY) sql_type = SQL_BLOB;
        else if (sql_type == SQL_LONGVARCHAR) sql_type = SQL_CLOB;
    }
    if (CLI_checkTypeSupported(sql_type, server_class, diag) != 0) return done(-1);
    // The default C type follows from the SQL type, so it can only be settled once that type is
    // folded. Under patch_reset_params graphic columns take plain character data instead of the
    // table's default.
    if (c_type == SQL_C_DEFAULT) {
        if (isGraphic(sql_type) && dbc->patch_reset_params) c_type = SQL_C_CHAR;
        else if (CLI_getDefaultCType(sql_type, &c_type, 0, server_class, 1, diag) != 0)
            return done(-1);
    }
    // The conversion check fills this in: non-zero means the SQLDA type must come from the SQL
    // type and not from the C type. Later steps may still set it.
    uint8_t use_sql_type = 0;
    if (CLI_checkConversion(CLI_CONV_TO_SQL, c_type, sql_type, &use_sql_type, diag) != 0)
        return done(-1);

    // Column sizes: 0 stands for the type's maximum at the server class; a
    // size of 2^31 or more is never a length the driver can carry.
    uint32_t type_max = 0;
    if (hasColumnSize(sql_type) || sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC)
        CLI_getTypeColumnSize(&type_max, sql_type, server_class, nullptr);
    if (hasColumnSize(sql_type) && precision == 0) precision = type_max;
    // A length may call for another type of the same family. When the type changes, the conversion
    // check and type_max are both redone, since the answers for the old type no longer hold and
    // the range check below compares precision with type_max.
    if (isCharFamily(sql_type) &&
        (c_type == SQL_C_CHAR || c_type == SQL_C_BINARY || c_type == SQL_C_DBCHAR) &&
        precision > 0 && precision <= static_cast<SQLULEN>(INT32_MAX)) {
        int16_t fitted = sql_type;
        if (CLI_fitCharTypeToLength(sql_type, &fitted, static_cast<int32_t>(precision),
                                    server_class, nullptr) == 0 &&
            fitted != sql_type) {
            sql_type = fitted;
            if (CLI_checkConversion(CLI_CONV_TO_SQL, c_type, sql_type, &use_sql_type, diag) != 0)
                return done(-1);
            CLI_getTypeColumnSize(&type_max, sql_type, server_class, nullptr);
        }
    }
    // A locator C type turns the large object into its locator type. From here on isLob and
    // hasColumnSize are false for it, so the size checks are skipped and an output binding takes
    // its SQLDA type from the SQL type.
    if (c_type == SQL_C_CLOB_LOCATOR && sql_type == SQL_CLOB) sql_type = SQL_CLOB_LOCATOR;
    else if (c_type == SQL_C_BLOB_LOCATOR && sql_type == SQL_BLOB) sql_type = SQL_BLOB_LOCATOR;
    else if (c_type == SQL_C_DBCLOB_LOCATOR && sql_type == SQL_DBCLOB)
        sql_type = SQL_DBCLOB_LOCATOR;
    uint8_t real_promoted = 0;
    // A float whose pair did not already ask for the SQL type is described as a double.
    if (c_type == SQL_C_FLOAT && !use_sql_type) {
        use_sql_type = 1;
        sql_type = SQL_DOUBLE;
    }
    // REAL is sent as DOUBLE as well; real_promoted keeps the fact that the caller asked for REAL,
    // which sql_type no longer shows.
    if (sql_type == SQL_REAL) {
        sql_type = SQL_DOUBLE;
        real_promoted = 1;
    }
    // What comes back from the server has the SQL type, so an output variable is described by it
    // even when the C type could have been mapped directly.
    if ((kind == SQL_PARAM_OUTPUT || kind == SQL_PARAM_INPUT_OUTPUT) && !isLob(sql_type))
        use_sql_type = 1;

    // One of the two pointers is enough: a null value with a length cell can still say NULL
    // through the indicator, and a value without a length cell is taken at its full or terminated
    // length.
    if (value == nullptr && length == nullptr) return done(fail(CLI_ERR_ARG_VALUE, diag));
    if (number < 1) return done(fail(CLI_ERR_PARAM_NUMBER, diag));
    const bool sized =
        hasColumnSize(sql_type) || sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC;
    if (sized) {
        // For a VARCHAR on these server classes only the 2^31 - 1 limit applies; elsewhere the
        // precision must also stay within type_max.
        const bool longer_allowed =
            sql_type == SQL_VARCHAR && CLI_classInMask(server_class, LONG_VARCHAR_CLASSES);
        if (precision > static_cast<SQLULEN>(INT32_MAX) ||
            (!longer_allowed && precision > static_cast<SQLULEN>(type_max)))
            return done(fail(CLI_ERR_PRECISION, diag));
        if ((sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC) && precision < 1)
            return done(fail(CLI_ERR_PRECISION, diag));
    }
    // A length of -1 is let through, while other negative lengths are refused.
    if ((c_type == SQL_C_CHAR || c_type == SQL_C_DBCHAR || c_type == SQL_C_BINARY) &&
        buffer_length < 0 && buffer_length != -1)
        return done(fail(CLI_ERR_LENGTH, diag));
    // The scale cannot exceed the precision: 5 with scale 2 passes, 5 with scale 6 is refused.
    if ((sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC) &&
        (scale < 0 || static_cast<SQLULEN>(scale) > precision))
        return done(fail(CLI_ERR_SCALE, diag));
    if (c_type == SQL_C_TIMESTAMP &&
        (sql_type == SQL_CHAR || sql_type == SQL_LONGVARCHAR || sql_type == SQL_VARCHAR) &&
        (scale < 0 || scale > 6))
        return done(fail(CLI_ERR_SCALE, diag));
    // Whatever scale the caller gave for a timestamp is replaced, so it needs no range check of
    // its own.
    if (sql_type == SQL_TIMESTAMP) scale = 6;
    // Other types carry no size the driver reads; it is kept within 32 bits.
    const uint32_t stored_precision = precision > static_cast<SQLULEN>(INT32_MAX)
                                          ? static_cast<uint32_t>(INT32_MAX)
                                          : static_cast<uint32_t>(precision);

    int16_t sqlda_type = 0;
    // The C type decides the SQLDA type only when nothing above asked for the SQL type. An
    // SQL_C_CHAR value bound to an INTEGER column, for example, is mapped from INTEGER, not from
    // the character type.
    const bool from_c =
        !use_sql_type && c_type != SQL_C_CHAR && c_type != SQL_C_BINARY && !isLob(sql_type);
    const int16_t map_rc =
        from_c
            ? CLI_mapCTypeToSqldaType(c_type, &sqlda_type, static_cast<int32_t>(stored_precision),
                                      server_class, 1, diag)
            : CLI_mapSqlTypeToSqldaType(sql_type, &sqlda_type,
                                        static_cast<int32_t>(stored_precision), server_class, 1,
                                        diag);
    if (map_rc != 0) return done(-1);

    // The driver's own copy of its value, made before anything changes.
    void* copy = nullptr;
    SQLLEN copy_length = 0;
    // Without a length cell the value is measured as a terminated string; a negative result counts
    // as 0 bytes. Allocating here means that running out of memory leaves an existing record
    // untouched.
    if (driver_copy) {
        copy_length = length != nullptr ? CLI_strLenNts(static_cast<const char*>(value), *length)
                                        : CLI_strLenNts(static_cast<const char*>(value), SQL_NTS);
        if (copy_length < 0) copy_length = 0;
        if (CLI_allocMemory(&copy, static_cast<size_t>(copy_length), diag) != 0) return done(-1);
        if (copy_length > 0 && value != nullptr)
            std::memcpy(copy, value, static_cast<size_t>(copy_length));
    }

    int32_t slot_number = number;
    // Driver and application bindings share one number range here. A driver value for a taken
    // number pushes the records from there up by one. An application binding for marker 2, when
    // the driver holds 2, goes to 3, or further while the driver holds those too.
    if (dbc->patch_reset_params) {
        cli_param* existing = recordAt(stmt, slot_number);
        if (driver_copy && existing != nullptr) {
            if (shiftRecordsUp(stmt, slot_number, diag) != 0) {
                CLI_freeMemory(&copy, nullptr);
                return done(-1);
            }
        } else {
            // The driver's parameters keep their numbers: an application's
            // binding goes to the next number the driver does not hold.
            while (existing != nullptr && existing->driver_copy && !driver_copy)
                existing = recordAt(stmt, ++slot_number);
        }
    }
    cli_param* param = nullptr;
    // Asked before makeRecord, which returns a record in either case and so hides whether it is
    // new.
    const bool existed = recordAt(stmt, slot_number) != nullptr;
    if (makeRecord(stmt, slot_number, &param, diag) != 0) {
        CLI_freeMemory(&copy, nullptr);
        return done(-1);
    }
    // The old copy has to go before its pointer is overwritten. data_in_app_memory is reset only
    // for a new record; on an existing one it survives the new binding.
    if (existed) {
        if (CLI_releasePutDataStates(stmt, param, diag) != 0 ||
            CLI_freeMemory(&param->copy, diag) != 0) {
            CLI_freeMemory(&copy, nullptr);
            return done(-1);
        }
    } else {
        param->data_in_app_memory = 0;
    }
    param->number = static_cast<uint16_t>(slot_number);
    param->kind = kind;
    param->c_type = c_type;
    param->sql_type = sql_type;
    param->precision = stored_precision;
    param->buffer_length = buffer_length;
    param->value = value;
    param->length = length;
    param->scale = scale;
    param->sqlda_type_from_sql = from_c ? 0 : 1;
    param->sqlda_type = sqlda_type;
    param->varying = CLI_isVaryingCharType(sqlda_type) ? 1 : 0;
    param->fixed_char = CLI_isFixedCharType(sqlda_type) ? 1 : 0;
    param->real_promoted = real_promoted;
    // The record is not wiped on this path, so the file fields of an earlier file binding are
    // cleared one by one.
    param->file_bound = 0;
    param->file_name = nullptr;
    param->file_name_length = nullptr;
    param->file_options = nullptr;
    param->file_indicator = nullptr;
    param->output_nts = dbc->output_nts;
    param->driver_copy = driver_copy;
    param->copy = copy;
    param->copy_length = copy_length;
    // The length pointer now points into the record itself. Code that moves such a record must
    // point it at the new copy_length, as shiftRecordsUp does.
    if (driver_copy) {
        param->value = copy;
        param->length = &param->copy_length;
    }
    raiseHighest(stmt, slot_number);
    return done(0);
}

int16_t CLI_bindFileToParamWorker(cli_stmt* stmt, int16_t number, int16_t sql_type,
                                  SQLCHAR* file_name, SQLSMALLINT* name_length,
                                  SQLUINTEGER* options, SQLLEN* indicator, int32_t name_buffer_size,
                                  cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_BIND_FILE);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_BIND_FILE, rc));
    };
    cli_dbc* dbc = stmt->dbc;
    if (CLI_checkConnectionLost(stmt, diag) != 0) return done(-1);
    if (!CLI_classInMask(dbc->server_class, CLI_SC_MASK_WS2))
        return done(fail(CLI_ERR_NOT_CAPABLE, diag));
    if (CLI_checkDataAtExec(stmt, diag) != 0) return done(-1);
    // The name length and the indicator may be null; the name and the options may not.
    if (file_name == nullptr || options == nullptr) return done(fail(CLI_ERR_ARG_VALUE, diag));
    sql_type = CLI_foldOldSqlType(sql_type);
    if (!isLob(sql_type)) return done(fail(CLI_ERR_SQL_TYPE, diag));
    if (number < 1) return done(fail(CLI_ERR_PARAM_NUMBER, diag));
    if (name_buffer_size < 0) return done(fail(CLI_ERR_LENGTH, diag));

    cli_param* param = nullptr;
    const bool existed = recordAt(stmt, number) != nullptr;
    if (makeRecord(stmt, number, &param, diag) != 0) return done(-1);
    // This must precede the memset below, which would wipe the only pointer to the old copy.
    if (existed && (CLI_releasePutDataStates(stmt, param, diag) != 0 ||
                    CLI_freeMemory(&param->copy, diag) != 0))
        return done(-1);
    // The one flag carried over from the earlier binding, saved here because the whole record is
    // cleared next.
    const bool kept_in_app = existed && param->data_in_app_memory;
    std::memset(param, 0, sizeof *param);
    param->data_in_app_memory = kept_in_app ? 1 : 0;
    param->number = static_cast<uint16_t>(number);
    param->kind = SQL_PARAM_INPUT;
    param->sql_type = sql_type;
    // For a file binding this field holds the size of the name buffer; CLI_rebindParam passes it
    // back as name_buffer_size.
    param->buffer_length = name_buffer_size;
    param->file_bound = 1;
    param->file_name = reinterpret_cast<char*>(file_name);
    param->file_name_length = name_length;
    param->file_options = options;
    param->file_indicator = indicator;
    param->output_nts = dbc->output_nts;
    // Only the three large-object types get this far, so what is neither BLOB nor CLOB is DBCLOB.
    param->sqlda_type = sql_type == SQL_BLOB   ? CLI_SQLDA_BLOB_FILE
                        : sql_type == SQL_CLOB ? CLI_SQLDA_CLOB_FILE
                                               : CLI_SQLDA_DBCLOB_FILE;
    raiseHighest(stmt, number);
    return done(0);
}

int16_t CLI_rebindParam(cli_stmt* stmt, const cli_param* record, int16_t number,
                        cli_diag_list* diag) {
    if (record->file_bound)
        return CLI_bindFileToParamWorker(
            stmt, number, record->sql_type, reinterpret_cast<SQLCHAR*>(record->file_name),
            record->file_name_length, record->file_options, record->file_indicator,
            static_cast<int32_t>(record->buffer_length), diag);
    // driver_copy is 0, so the new record borrows the value and length pointers of `record`, and
    // they must outlive the binding. Under patch_reset_params the record may land on a higher
    // number than asked for.
    return CLI_bindParameterWorker(stmt, number, record->kind, record->c_type, record->sql_type,
                                   record->precision, record->scale, record->value,
                                   record->buffer_length, record->length, 0, diag);
}
