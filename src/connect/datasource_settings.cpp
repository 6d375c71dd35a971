// Data-source settings of vyrcli.ini and the connection's Patch switches.

#include "connect/datasource_settings.h"

#include <cstdio>
#include <cstring>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/server_class_detect.h"
#include "frame/block_defaults.h"
#include "frame/config_file.h"

namespace {

// These ids name the traced functions; a function passes the same id to CLI_traceEntry and to
// CLI_traceExit, so its early returns go through CLI_traceExit too.
constexpr uint32_t TRC_READ_SETTINGS = 7;
constexpr uint32_t TRC_STATIC_PROCS = 8;
constexpr uint32_t TRC_RESET_SETTINGS = 9;

// Size in bytes of the whole flag array, so a memset of this length sets or clears every catalog
// query flag at once.
constexpr size_t CATALOG_QUERY_FLAGS = sizeof(cli_dbc::cli_section_in_use);

// The data source's section of the configuration file.
struct SectionReader {
    // Both pointers are borrowed. The reader is built on the stack for one call and must not
    // outlive the data source name it points to; map may be null when the connection has no
    // environment.
    const char* section;
    const uint8_t* map;

    int32_t readLong(const char* key, int32_t def) const {
        return CLI_iniReadLong(CLI_INI_FILE_NAME, section, key, def, map);
    }
    int16_t readShort(const char* key, int16_t def) const {
        return CLI_iniReadShort(CLI_INI_FILE_NAME, section, key, def, map);
    }

    // A fixed field of `size` bytes; the current value is the default. A
    // longer value is cut to the field.
    void readFixed(const char* key, char* field, size_t size) const {
        // The field is both the default and the target of the read, so its current text is copied
        // out first. The precision from strnlen keeps the copy inside the field even when the
        // field holds no terminator.
        char def[1024];
        std::snprintf(def, sizeof def, "%.*s", static_cast<int>(strnlen(field, size)), field);
        CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, field, static_cast<SQLUINTEGER>(size), def,
                       map);
        // Ends the field whatever the read left in its last byte, so a field of 9 bytes holds at
        // most 8 characters of text.
        field[size - 1] = '\0';
    }

    // The whole value (or default) as a fresh heap string in *out; null when
    // it is empty. 0, or -1 with 120 on `diag`.
    int readText(const char* key, const char* def, char** out, cli_diag_list* diag) const {
        *out = nullptr;
        // Most values are expected to fit here, which saves a second read. The returned length n
        // decides: 255 still fits with its terminator and is copied, 256 or more takes the second
        // read into a block of n + 1 bytes.
        char small[256];
        uint32_t n = CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, small, sizeof small, def, map);
        if (n == 0) return 0;
        char* text = nullptr;
        if (CLI_allocMemory(&text, static_cast<size_t>(n) + 1, diag) != 0) return -1;
        if (n < sizeof small) {
            std::memcpy(text, small, static_cast<size_t>(n) + 1);
        } else {
            // Too long for the first buffer: read it again whole (served from
            // the cache). A value that changed meanwhile is cut to n.
            CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, text, n + 1, def, map);
            text[n] = '\0';
        }
        // The second read can come back empty although the first did not. The block is dropped
        // then, so callers can rely on a non-null result having at least one character.
        if (text[0] == '\0') {
            CLI_freeMemory(&text, nullptr);
            return 0;
        }
        *out = text;
        return 0;
    }
};

// Replaces a heap field with a new value (null: none).
void replaceField(char** field, char* value) {
    if (*field != nullptr) CLI_freeMemory(field, nullptr);
    *field = value;
}

// Reads a list key into its heap field, the current value as the default.
int readListField(const SectionReader& reader, const char* key, char** field, cli_diag_list* diag) {
    // The new value is built as a separate string before the old one is released, because the old
    // one serves as the default during the read. On failure the field keeps its old value; an
    // empty result leaves it null.
    char* value = nullptr;
    if (reader.readText(key, *field, &value, diag) != 0) return -1;
    replaceField(field, value);
    return 0;
}

void copyText(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

// The two converters differ for numbers other than 0 and 1: a setting of 2 counts as off here but
// as on in nonZeroIsOne. Which one a key uses is therefore part of its behaviour.
uint8_t oneOrZero(int32_t value) { return value == 1 ? 1 : 0; }
uint8_t nonZeroIsOne(int32_t value) { return value != 0 ? 1 : 0; }

// A decimal item as a 32-bit number, saturated at the 32-bit range.
int32_t readNumber(const char* s) {
    // The value is parsed in 64 bits so that the range can be tested before narrowing: 3000000000
    // becomes 2147483647 instead of wrapping to a negative number.
    const int64_t value = CLI_readDecimal(s);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Frees every procedure entry (unloading loaded modules) and the list.
int freeStaticProcList(cli_dbc* dbc, cli_diag_list* diag) {
    cli_handle_table& list = dbc->static_procs;
    for (int32_t i = 0; i < list.used; ++i) {
        auto* entry = static_cast<cli_static_proc_entry*>(list.slots[i]);
        // Slots emptied by an earlier call that stopped halfway are passed over.
        if (entry == nullptr) continue;
        if (entry->loaded) {
            if (osUnloadModule(&entry->module) != 0) {
                CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
                return -1;
            }
            // Cleared right after the unload so that the entry never claims a module that is gone.
            entry->loaded = 0;
        }
        if (entry->name != nullptr) CLI_freeMemory(&entry->name, nullptr);
        if (entry->location != nullptr) CLI_freeMemory(&entry->location, nullptr);
        CLI_freeMemory(&entry, nullptr);
        // The slot must not keep pointing at the freed entry, because the list survives if a later
        // entry fails.
        list.slots[i] = nullptr;
    }
    // The slot array goes last, once every entry has been released through it. Later null tests on
    // list.slots count on CLI_freeMemory clearing the pointer whose address it gets.
    if (list.slots != nullptr) CLI_freeMemory(&list.slots, nullptr);
    list.capacity = 0;
    list.used = 0;
    return 0;
}

// Adds an entry at the end of the list and takes ownership of name on success. On -1 the list is
// unchanged and name still belongs to the caller, who has to free it.
int appendStaticProc(cli_dbc* dbc, char* name, cli_diag_list* diag) {
    cli_handle_table& list = dbc->static_procs;
    cli_static_proc_entry* entry = nullptr;
    if (CLI_allocMemory(&entry, sizeof *entry, diag) != 0) return -1;
    // A zeroed entry has no location and no loaded module, which is the state freeStaticProcList
    // and the location pass of CLI_setStaticProcList expect of a new entry.
    std::memset(entry, 0, sizeof *entry);
    entry->name = name;
    // The array grows by one slot at a time. The larger array is filled before the old one is
    // freed, so a failed allocation leaves the list usable.
    if (list.used == list.capacity) {
        void** slots = nullptr;
        if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(list.capacity + 1), diag) !=
            0) {
            CLI_freeMemory(&entry, nullptr);
            return -1;
        }
        // An empty list may have no array yet, and memcpy must not be given a null source even for
        // zero bytes.
        if (list.used > 0)
            std::memcpy(slots, list.slots, sizeof(void*) * static_cast<size_t>(list.used));
        if (list.slots != nullptr) CLI_freeMemory(&list.slots, nullptr);
        list.slots = slots;
        list.capacity += 1;
    }
    list.slots[list.used++] = entry;
    return 0;
}

bool isProcDelimiter(char c) { return c == ',' || c == '"'; }

// Calls `take` with each item of a list split at commas and double quotes.
template <typename Take>
int forEachProcItem(const char* text, Take take) {
    if (*text == '"') ++text;
    const char* start = text;
    for (const char* p = text;; ++p) {
        // The terminator is handled like a delimiter so that the last item is delivered before the
        // walk returns.
        if (*p == '\0' || isProcDelimiter(*p)) {
            if (take(start, static_cast<size_t>(p - start)) != 0) return -1;
            if (*p == '\0') return 0;
            start = p + 1;
        }
    }
}

// Needed before Patch settings are applied again: CLI_applyPatchOptions turns switches on but does
// not turn off those whose bits are missing from the new value.
void clearPatchSwitches(cli_dbc* dbc) {
    dbc->patch_escape_twice = 0;
    dbc->patch_no_literal_affixes = 0;
    dbc->patch_ts_to_date = 0;
    dbc->patch_ts_to_time = 0;
    dbc->patch_hide_long_types = 0;
    dbc->patch_dbchar_nts = 0;
    dbc->patch_allow_msysconf = 0;
    dbc->patch_ws_catalog_alt = 0;
    dbc->patch_hide_privileges = 0;
    dbc->patch_no_data_as_success = 0;
    dbc->patch_plain_double_quotes = 0;
    // The one switch here whose resting value is 1, because its Patch1 bit turns it off.
    dbc->commit_on_close = 1;
    dbc->patch_call_output_set = 0;
    dbc->patch_blank_period = 0;
    dbc->patch_reset_params = 0;
    dbc->patch_graphic_default_char = 0;
    dbc->patch_timestamp_as_char = 0;
    dbc->patch_mid_catalog_text = 0;
    dbc->patch_empty_put_as_null = 0;
    dbc->graphic_as_char = 0;
    dbc->ignore_qualifier = 0;
}

// Current field values are the defaults for most keys, so an absent key leaves what is there. A
// failure returns -1 at once and keeps the settings applied up to that point.
int readPhase2(cli_dbc* dbc, const SectionReader& reader) {
    cli_diag_list* diag = &dbc->diag;

    // OwnerList is read first and its result becomes the default for SchemaList. With both keys in
    // the section SchemaList wins; with OwnerList alone its value ends up in schema_list.
    char* owner_list = nullptr;
    if (reader.readText("OwnerList", dbc->schema_list, &owner_list, diag) != 0) return -1;
    char* schema_list = nullptr;
    int rc = reader.readText("SchemaList", owner_list, &schema_list, diag);
    // Freed before the result is tested, so neither outcome leaks it.
    if (owner_list != nullptr) CLI_freeMemory(&owner_list, nullptr);
    if (rc != 0) return -1;
    replaceField(&dbc->schema_list, schema_list);

    char* temp_dir = nullptr;
    if (reader.readText("TempDir", dbc->temp_dir, &temp_dir, diag) != 0) return -1;
    if (temp_dir != nullptr) {
        // Room for the text, one separator and the terminator: "/tmp" has 4 characters, so 6 bytes
        // are allocated, 5 are copied with the terminator, and the separator makes it "/tmp/".
        const size_t size = std::strlen(temp_dir) + 2;
        char* with_separator = nullptr;
        if (CLI_allocMemory(&with_separator, size, diag) != 0) {
            CLI_freeMemory(&temp_dir, nullptr);
            return -1;
        }
        std::memcpy(with_separator, temp_dir, size - 1);
        CLI_freeMemory(&temp_dir, nullptr);
        CLI_appendPathSeparator(with_separator, size, reader.map);
        temp_dir = with_separator;
    }
    replaceField(&dbc->temp_dir, temp_dir);

    // Unlike the other lists, this one has no current-value default. When the key yields nothing,
    // the parsed list already on the connection stays.
    char* warning_text = nullptr;
    if (reader.readText("WarningList", "", &warning_text, diag) != 0) return -1;
    if (warning_text != nullptr) {
        rc = CLI_parseWarningList(dbc, warning_text, diag);
        CLI_freeMemory(&warning_text, nullptr);
        if (rc != 0) return -1;
    }

    if (readListField(reader, "GrantorList", &dbc->grantor_list, diag) != 0 ||
        readListField(reader, "GranteeList", &dbc->grantee_list, diag) != 0 ||
        readListField(reader, "DefaultProcLibrary", &dbc->default_proc_library, diag) != 0 ||
        readListField(reader, "TableType", &dbc->table_type, diag) != 0)
        return -1;

    // The procedure list is replaced when both keys have a value; with either one missing the
    // existing list is kept. CLI_setStaticProcList copies what it needs, so both texts are freed
    // here whether it succeeds or not.
    char* procedures = nullptr;
    char* locations = nullptr;
    if (reader.readText("VyrStaticProc", "", &procedures, diag) != 0) return -1;
    rc = reader.readText("VyrProcLocation", "", &locations, diag);
    if (rc == 0 && procedures != nullptr && locations != nullptr)
        rc = CLI_setStaticProcList(dbc, procedures, locations);
    if (procedures != nullptr) CLI_freeMemory(&procedures, nullptr);
    if (locations != nullptr) CLI_freeMemory(&locations, nullptr);
    if (rc != 0) return -1;

    dbc->stmt_defaults.cursor_hold =
        nonZeroIsOne(reader.readLong("CursorHold", dbc->stmt_defaults.cursor_hold));
    dbc->stmt_defaults.replace_param_value =
        oneOrZero(reader.readLong("ReplaceParamValue", dbc->stmt_defaults.replace_param_value));
    dbc->bit_data = nonZeroIsOne(reader.readLong("BitData", dbc->bit_data));
    dbc->async_allowed = nonZeroIsOne(reader.readLong("AsyncEnable", dbc->async_allowed));
    reader.readFixed("DBNAME", dbc->dbname, sizeof dbc->dbname);
    // Both keys write the same field. The result of SysOwner is the default for SysSchema, so
    // SysSchema takes precedence and the order of these two reads matters.
    reader.readFixed("SysOwner", dbc->catalog_schema, sizeof dbc->catalog_schema);
    reader.readFixed("SysSchema", dbc->catalog_schema, sizeof dbc->catalog_schema);
    reader.readFixed("CLISchemaOwner", dbc->cli_schema_owner, sizeof dbc->cli_schema_owner);
    reader.readFixed("ProgramId", dbc->program_id, sizeof dbc->program_id);
    reader.readFixed("CurrentSqlid", dbc->current_sqlid, sizeof dbc->current_sqlid);
    reader.readFixed("CurrentFunctionPath", dbc->current_function_path,
                     sizeof dbc->current_function_path);

    // The two flags are packed into one number for the default and unpacked after the read: 1 sets
    // graphic_flags, 2 sets graphic_2, 3 sets both. Any other number, such as 4, clears both.
    const int32_t graphic_now = (dbc->graphic_flags ? 1 : 0) | (dbc->graphic_2 ? 2 : 0);
    const int32_t graphic = reader.readLong("Graphic", graphic_now);
    dbc->graphic_flags = graphic == 1 || graphic == 3 ? 1 : 0;
    dbc->graphic_2 = graphic == 2 || graphic == 3 ? 1 : 0;

    dbc->connect_version = reader.readShort("VyrConnectVersion", dbc->connect_version);
    dbc->commit_count = static_cast<uint32_t>(
        reader.readLong("CommitCount", static_cast<int32_t>(dbc->commit_count)));
    uint32_t explain =
        static_cast<uint32_t>(reader.readLong("VyrExplain", static_cast<int32_t>(dbc->explain)));
    // The comparison is unsigned, so a negative setting is capped as well: -1 turns into
    // 4294967295 and ends as 3.
    dbc->explain = explain > 3 ? 3 : explain;
    dbc->estimate =
        static_cast<uint32_t>(reader.readLong("VyrEstimate", static_cast<int32_t>(dbc->estimate)));
    dbc->optimization = reader.readLong("VyrOptimization", dbc->optimization);
    dbc->lob_max_column_size = static_cast<uint32_t>(
        reader.readLong("LOBMaxColumnSize", static_cast<int32_t>(dbc->lob_max_column_size)));
    dbc->underscore = nonZeroIsOne(reader.readLong("UnderScore", dbc->underscore));
    dbc->ignore_warnings = oneOrZero(reader.readLong("IgnoreWarnings", dbc->ignore_warnings));
    const uint32_t isolation = static_cast<uint32_t>(
        reader.readLong("TxnIsolation", static_cast<int32_t>(dbc->stmt_defaults.isolation)));
    // The level is checked against server_class as it is now, so the class has to be settled
    // before phase 2 runs for the class-dependent levels to be judged correctly.
    dbc->stmt_defaults.isolation = CLI_validTxnIsolation(isolation, dbc->server_class);
    return 0;
}

// The environment's fields are read from the file first and written under
// the environment latch, so the latch is never held across a file read.
int readPhase1(cli_dbc* dbc, const SectionReader& reader) {
    cli_env* env = dbc->env;
    if (env != nullptr) {
        const int32_t max_conn =
            reader.readLong("MaxConn", static_cast<int32_t>(CLI_envLoad(env->max_conn)));
        CliEnvLatchScope latch(env);
        CLI_envStore(env->max_conn, static_cast<uint32_t>(max_conn));
    }
    dbc->describe_param = oneOrZero(reader.readLong("DescribeParam", dbc->describe_param));
    dbc->deferred_prepare = oneOrZero(reader.readLong("DeferredPrepare", dbc->deferred_prepare));
    if (env != nullptr) {
        const int32_t multi = reader.readLong("MultiConnect", CLI_envLoad(env->multi_connect));
        // KeepConnection is another name of the same key.
        const int32_t keep_connect = reader.readLong(
            "KeepConnect", reader.readLong("KeepConnection",
                                           static_cast<int32_t>(CLI_envLoad(env->keep_connect))));
        const int32_t keep_statement = reader.readLong(
            "KeepStatement", static_cast<int32_t>(CLI_envLoad(env->keep_statement)));
        CliEnvLatchScope latch(env);
        CLI_envStore(env->multi_connect, nonZeroIsOne(multi));
        CLI_envStore(env->keep_connect, static_cast<uint32_t>(keep_connect));
        CLI_envStore(env->keep_statement, static_cast<uint32_t>(keep_statement));
    }
    const int32_t rows = reader.readLong("OptimizeForNRows", dbc->optimize_for_n_rows);
    // A negative row count is treated as 0, the value the field has after a reset.
    dbc->optimize_for_n_rows = rows < 0 ? 0 : rows;
    dbc->autocommit = nonZeroIsOne(reader.readLong("AutoCommit", dbc->autocommit));
    // Just the low byte is kept, so 257 is stored as 1 and -1 as 255.
    dbc->stmt_defaults.close_open = static_cast<uint32_t>(
        reader.readLong("CloseOpen", static_cast<int32_t>(dbc->stmt_defaults.close_open)) & 0xFF);

    // The three diagnostic settings are gathered in locals and then written to both the
    // connection's and the environment's diagnostics, so one read gives the two lists identical
    // values.
    const uint8_t pop_up = oneOrZero(reader.readLong("PopUpMessage", dbc->diag.pop_up_message));
    char filter[sizeof dbc->diag.sqlstate_filter];
    std::memcpy(filter, dbc->diag.sqlstate_filter, sizeof filter);
    // readFixed takes the copied filter as its default, so the copy is terminated first.
    filter[sizeof filter - 1] = '\0';
    reader.readFixed("SQLStateFilter", filter, sizeof filter);
    const uint8_t append_name =
        oneOrZero(reader.readLong("AppendAPIName", dbc->diag.append_api_name));
    dbc->diag.pop_up_message = pop_up;
    std::memcpy(dbc->diag.sqlstate_filter, filter, sizeof filter);
    dbc->diag.append_api_name = append_name;
    if (env != nullptr) {
        CliEnvLatchScope latch(env);
        env->diag.pop_up_message = pop_up;
        std::memcpy(env->diag.sqlstate_filter, filter, sizeof filter);
        env->diag.append_api_name = append_name;
    }

    // This key can turn the catalog query flags on but not off: any value other than 1 leaves them
    // as they are.
    if (reader.readLong("Dynamic", 0) == 1)
        std::memset(dbc->cli_section_in_use, 1, CATALOG_QUERY_FLAGS);
    dbc->longdata_compat = oneOrZero(reader.readLong("LongDataCompat", dbc->longdata_compat));

    if (env != nullptr) {
        // The state is copied under the latch, which is released before the file is read and taken
        // again to store the results.
        uint8_t applied;
        int16_t type_now;
        int16_t sync_now;
        {
            CliEnvLatchScope latch(env);
            applied = CLI_envLoad(env->settings_applied);
            type_now = CLI_envLoad(env->connect_type);
            sync_now = CLI_envLoad(env->sync_point);
        }
        // Once a connection of the environment is connected the client
        // settings are frozen: neither key is read again.
        if (applied == 0) {
            // A type other than 1 or 2 becomes 1. SyncPoint is consulted for type 2 alone, where
            // an invalid number becomes 2; for type 1 the present sync point is stored back
            // unchanged. So ConnectType 2 with SyncPoint 0 gives 2 and 2.
            int32_t type = reader.readLong("ConnectType", type_now);
            type = type == 1 || type == 2 ? type : 1;
            int32_t sync = sync_now;
            if (type == 2) {
                sync = reader.readLong("SyncPoint", sync_now);
                sync = sync == 1 || sync == 2 ? sync : 2;
            }
            // Type and sync point are stored in one latch scope, so whoever reads them under the
            // latch gets a matching pair.
            CliEnvLatchScope latch(env);
            CLI_envStore(env->connect_type, type);
            CLI_envStore(env->sync_point, sync);
        }
    }

    if (readListField(reader, "DBAlias", &dbc->db_alias, &dbc->diag) != 0) return -1;
    // The class a server of no known product gets; detection takes only a
    // value that is one class bit.
    dbc->default_server = static_cast<uint32_t>(
        reader.readLong("DefaultServer", static_cast<int32_t>(dbc->default_server)));
    return 0;
}

// The defaults are 0 and empty text, so absent keys switch nothing on. Patch2 is read into a
// private heap copy because CLI_applyPatchOptions writes into the text it splits.
int readPatchSettings(cli_dbc* dbc, const SectionReader& reader) {
    const uint32_t patch1 = static_cast<uint32_t>(reader.readLong("Patch1", 0));
    char* patch2 = nullptr;
    if (reader.readText("Patch2", "", &patch2, &dbc->diag) != 0) return -1;
    CLI_applyPatchOptions(dbc, patch1, patch2);
    if (patch2 != nullptr) CLI_freeMemory(&patch2, nullptr);
    return 0;
}

// Every field phase 2 and the Patch switches write, back at its allocation
// default.
int resetPhase2Fields(cli_dbc* dbc) {
    replaceField(&dbc->schema_list, nullptr);
    replaceField(&dbc->temp_dir, nullptr);
    // The count must drop to 0 together with the list, since it tells how many codes the list
    // holds.
    if (dbc->warning_list != nullptr) CLI_freeMemory(&dbc->warning_list, nullptr);
    dbc->warning_count = 0;
    replaceField(&dbc->grantor_list, nullptr);
    replaceField(&dbc->grantee_list, nullptr);
    replaceField(&dbc->default_proc_library, nullptr);
    replaceField(&dbc->table_type, nullptr);
    if (freeStaticProcList(dbc, &dbc->diag) != 0) return -1;
    dbc->stmt_defaults.cursor_hold = 1;
    dbc->stmt_defaults.replace_param_value = 0;
    dbc->stmt_defaults.isolation = 2;
    dbc->bit_data = 1;
    dbc->async_allowed = 1;
    CLI_setDbcTextSettingDefaults(dbc);
    dbc->graphic_flags = 0;
    dbc->graphic_2 = 0;
    dbc->connect_version = 2;
    dbc->commit_count = 0;
    dbc->explain = 0;
    dbc->estimate = 0;
    dbc->optimization = -1;
    dbc->lob_max_column_size = 0;
    dbc->underscore = 1;
    dbc->ignore_warnings = 0;
    clearPatchSwitches(dbc);
    return 0;
}

}  // namespace

int32_t CLI_readSettingNumber(const char* text) { return readNumber(text); }

// The default is empty text, so a key without a value gives a null *out and a result of 0. A
// non-null string belongs to the caller, who frees it.
int CLI_readSettingText(const char* section, const char* key, const uint8_t* map, char** out,
                        cli_diag_list* diag) {
    const SectionReader reader{section, map};
    return reader.readText(key, "", out, diag);
}

// Returns a level the class accepts and falls back to 2 for everything else. Levels 2 and 8 pass
// for every class, while 1, 4 and 32 depend on it; an unknown number such as 3 gives 2.
uint32_t CLI_validTxnIsolation(uint32_t value, uint32_t server_class) {
    switch (value) {
        // Exact comparison: these two classes are raised from 1 to 2, while a sibling such as
        // CLI_SC_MAINFRAME_V4 keeps 1.
        case 1: return server_class == CLI_SC_HOSTSYS || server_class == CLI_SC_MAINFRAME ? 2 : 1;
        case 2:
        case 8: return value;
        case 4: {
            const uint32_t repeatable = CLI_SC_MIDRANGE | CLI_SC_MIDRANGE_V31 |
                                        CLI_SC_MAINFRAME_V4 | CLI_SC_WS_B2 | CLI_SC_WS_A2 |
                                        CLI_SC_MIDRANGE_V36 | CLI_SC_WS_F | CLI_SC_WS_E2 |
                                        CLI_SC_WS_G | CLI_SC_WS_D2 | CLI_SC_WS_B12;
            return CLI_classInMask(server_class, repeatable) ? 4 : 2;
        }
        case 32:
            return server_class == CLI_SC_MIDRANGE_V31 || server_class == CLI_SC_MIDRANGE_V36 ? 32
                                                                                              : 2;
        default: return 2;
    }
}

// phase is a bit mask, so both phases can be asked for in one call. The first step that fails
// stops the rest, and settings already applied are not rolled back.
int16_t CLI_readDataSourceSettings(cli_dbc* dbc, int16_t phase) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_READ_SETTINGS);
    // Without a data source name there is no section to read; the call succeeds and changes
    // nothing.
    if (CLI_isEmpty(dbc->data_source))
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_READ_SETTINGS, 0));
    const SectionReader reader{dbc->data_source,
                               dbc->env != nullptr ? dbc->env->codepage_map : nullptr};
    int rc = 0;
    // Phase 2 runs before phase 1, and the Patch keys come last. Item 7 of Patch2 forces
    // describe_param to 1, and phase 1 writes the same field from DescribeParam, so applying the
    // patches earlier would let that key undo them.
    if (phase & CLI_SETTINGS_PHASE_2) rc = readPhase2(dbc, reader);
    if (rc == 0 && (phase & CLI_SETTINGS_PHASE_1)) rc = readPhase1(dbc, reader);
    if (rc == 0 && (phase & CLI_SETTINGS_PHASE_2)) rc = readPatchSettings(dbc, reader);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_READ_SETTINGS, rc));
}

// Switches are added to what is already set, so callers wanting exactly the given options reset
// them beforehand. patch2 may be null; otherwise it must be writable, as its commas are
// overwritten.
void CLI_applyPatchOptions(cli_dbc* dbc, uint32_t patch1, char* patch2) {
    // Pairs a Patch1 bit with the member it sets. One bit may appear twice: 0x10001 sets
    // patch_escape_twice through its low bit, and both patch_reset_params and
    // patch_graphic_default_char through 0x10000.
    struct Bit {
        uint32_t bit;
        uint8_t cli_dbc::*field;
    };
    static const Bit bits[] = {
        {0x1, &cli_dbc::patch_escape_twice},
        {0x2, &cli_dbc::patch_no_literal_affixes},
        {0x4, &cli_dbc::patch_ts_to_date},
        {0x8, &cli_dbc::patch_ts_to_time},
        {0x20, &cli_dbc::patch_hide_long_types},
        {0x40, &cli_dbc::patch_dbchar_nts},
        {0x80, &cli_dbc::patch_allow_msysconf},
        {0x100, &cli_dbc::patch_ws_catalog_alt},
        {0x200, &cli_dbc::patch_hide_privileges},
        {0x400, &cli_dbc::patch_no_data_as_success},
        {0x800, &cli_dbc::patch_plain_double_quotes},
        {0x2000, &cli_dbc::patch_call_output_set},
        {0x8000, &cli_dbc::patch_blank_period},
        {0x10000, &cli_dbc::patch_reset_params},
        {0x10000, &cli_dbc::patch_graphic_default_char},
        {0x20000, &cli_dbc::patch_timestamp_as_char},
        {0x80000, &cli_dbc::patch_mid_catalog_text},
        {0x100000, &cli_dbc::patch_empty_put_as_null},
    };
    for (const Bit& b : bits)
        if (patch1 & b.bit) dbc->*b.field = 1;
    // Kept out of the table because this bit clears its field where the table's bits set theirs.
    if (patch1 & 0x1000) dbc->commit_on_close = 0;
    // The table has just set patch_dbchar_nts for this bit; it is taken back when the
    // environment's output_nts is 0. The check has to follow the loop, and it reads the
    // environment's field under its latch.
    if ((patch1 & 0x40) && dbc->env != nullptr) {
        CliEnvLatchScope latch(dbc->env);
        if (dbc->env->output_nts == 0) dbc->patch_dbchar_nts = 0;
    }

    if (patch2 == nullptr) return;
    char* item = patch2;
    for (;;) {
        char* comma = std::strchr(item, ',');
        // Ending the item here limits readNumber to it. The text "7,8" is handled as 7, which sets
        // two fields, then 8, which sets ignore_qualifier; other numbers are ignored.
        if (comma != nullptr) *comma = '\0';
        switch (readNumber(item)) {
            case 7:
                dbc->graphic_as_char = 1;
                dbc->describe_param = 1;
                break;
            case 8: dbc->ignore_qualifier = 1; break;
            default: break;
        }
        if (comma == nullptr) break;
        item = comma + 1;
    }
}

// Builds the list in two passes: the procedure names create the entries, then name=location items
// fill in their locations. The old list is freed first, so a failure later on leaves a partial new
// list, not the previous one.
int16_t CLI_setStaticProcList(cli_dbc* dbc, const char* procedures, const char* locations) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_STATIC_PROCS);
    cli_diag_list* diag = &dbc->diag;
    if (freeStaticProcList(dbc, diag) != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_STATIC_PROCS, -1));
    int rc = forEachProcItem(procedures, [&](const char* text, size_t length) -> int {
        char* name = nullptr;
        if (CLI_copyTrimmed(text, length, &name, diag) != 0) return -1;
        // An item that yields no name adds no entry, which covers the empty items forEachProcItem
        // passes on around quotes.
        if (name == nullptr) return 0;
        // appendStaticProc owns the name once it succeeds; on failure it is still this function's
        // to free.
        if (appendStaticProc(dbc, name, diag) != 0) {
            CLI_freeMemory(&name, nullptr);
            return -1;
        }
        return 0;
    });
    if (rc == 0) {
        rc = forEachProcItem(locations, [&](const char* text, size_t length) -> int {
            // The search is bounded by length because the item has no terminator of its own; an
            // unbounded one could find the equal sign of a later item. The first equal sign splits
            // the item, and an item without one is skipped.
            const char* equal = static_cast<const char*>(std::memchr(text, '=', length));
            if (equal == nullptr) return 0;
            char* name = nullptr;
            char* location = nullptr;
            if (CLI_copyTrimmed(text, static_cast<size_t>(equal - text), &name, diag) != 0)
                return -1;
            // What is left after the equal sign: in A=/x the length is 4 and the sign stands at
            // offset 1, so 2 characters remain for the location.
            if (CLI_copyTrimmed(equal + 1, length - static_cast<size_t>(equal - text) - 1,
                                &location, diag) != 0) {
                if (name != nullptr) CLI_freeMemory(&name, nullptr);
                return -1;
            }
            cli_static_proc_entry* target = nullptr;
            // The match is exact and case-sensitive, and the first entry of that name is taken. A
            // null name skips the search, leaving target null.
            for (int32_t i = 0; name != nullptr && i < dbc->static_procs.used; ++i) {
                auto* entry = static_cast<cli_static_proc_entry*>(dbc->static_procs.slots[i]);
                if (entry != nullptr && entry->name != nullptr &&
                    std::strcmp(entry->name, name) == 0) {
                    target = entry;
                    break;
                }
            }
            if (name != nullptr) CLI_freeMemory(&name, nullptr);
            // A location for a procedure that is not in the list is dropped without an error.
            if (target == nullptr) {
                if (location != nullptr) CLI_freeMemory(&location, nullptr);
                return 0;
            }
            // The entry takes ownership of the location. If a name occurs again in the locations
            // text, the later item replaces the earlier one.
            replaceField(&target->location, location);
            return 0;
        });
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_STATIC_PROCS, rc));
}

int16_t CLI_parseWarningList(cli_dbc* dbc, const char* text, cli_diag_list* diag) {
    // One code per comma plus one, so empty items take a slot as well: "100,,200" makes three. The
    // count sizes the array and bounds the loop below.
    size_t count = 1;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == ',') ++count;
    uint32_t* codes = nullptr;
    // Allocated before the old list is touched, so when memory runs out the connection keeps its
    // previous warnings.
    if (CLI_allocMemory(&codes, sizeof(uint32_t) * count, diag) != 0) return -1;
    const char* item = text;
    for (size_t i = 0; i < count; ++i) {
        codes[i] = static_cast<uint32_t>(readNumber(item));
        const char* comma = std::strchr(item, ',');
        if (comma == nullptr) break;
        item = comma + 1;
    }
    // The old list is given up once the new one is complete; list and count change together.
    if (dbc->warning_list != nullptr) CLI_freeMemory(&dbc->warning_list, nullptr);
    dbc->warning_list = codes;
    dbc->warning_count = static_cast<uint32_t>(count);
    return 0;
}

// Leaves a directory that already ends in a separator alone and otherwise adds one in place. size
// is the full size of the buffer, terminator included. An empty directory becomes "/" if the
// buffer has at least 2 bytes.
void CLI_appendPathSeparator(char* directory, size_t size, const uint8_t* map) {
    const char* cursor = directory;
    bool last_is_separator = false;
    for (;;) {
        // The text is walked from the start because, with a code page map, characters can take
        // several bytes and the last byte by itself does not tell whether it is a whole character.
        uint8_t first = 0;
        int16_t length = 0;
        if (map != nullptr) {
            if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) break;
        } else {
            first = static_cast<uint8_t>(*cursor);
            if (first == 0) break;
            ++cursor;
            length = 1;
        }
        // Overwritten for each character, so after the loop it describes the last one. The length
        // test keeps a multi-byte character from counting as a separator.
        last_is_separator = length <= 1 && first == '/';
    }
    if (last_is_separator) return;
    const size_t used = static_cast<size_t>(cursor - directory);
    // The separator and a terminator need two bytes after the text; when they do not fit, the text
    // stays as it is. With "/tmp", used is 4, so a size of 6 is enough and 5 is not.
    if (used + 2 > size) return;
    directory[used] = '/';
    directory[used + 1] = '\0';
}

// Returns the connection to its allocated state, dropping the session's state, identity, lists and
// settings. Compare CLI_resetKeptLinkSettings, which leaves the identity and server class in
// place.
int16_t CLI_resetConnectionSettings(cli_dbc* dbc, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_RESET_SETTINGS);
    CLI_setConnectionState(dbc, CLI_DBC_ALLOCATED);
    dbc->server_class = 0;
    dbc->default_server = CLI_SC_DEFAULT;
    dbc->exclusive = 0;
    dbc->runtime_connection = 0;
    dbc->connect_token1 = 0;
    dbc->server_ccsid = 0;
    dbc->statements = 0;
    dbc->server_version = 0;
    dbc->server_release = 0;
    dbc->server_modification = 0;
    dbc->uow_open = 0;
    dbc->driver_query_open = 0;
    dbc->app_cursor_names = 0;
    dbc->connect_form = 0;
    // Both blocks are freed before the structure is zeroed; the memset would otherwise lose the
    // pointers to them.
    if (dbc->statistics_scratch.cache != nullptr)
        CLI_freeMemory(&dbc->statistics_scratch.cache, nullptr);
    if (dbc->statistics_scratch.keys != nullptr)
        CLI_freeMemory(&dbc->statistics_scratch.keys, nullptr);
    std::memset(&dbc->statistics_scratch, 0, sizeof dbc->statistics_scratch);
    copyText(dbc->catalog_schema, sizeof dbc->catalog_schema, CLI_DEFAULT_SYSTEM_SCHEMA);
    dbc->cli_schema_owner[0] = '\0';
    dbc->program_id[0] = '\0';
    dbc->current_sqlid[0] = '\0';
    dbc->current_function_path[0] = '\0';
    std::memset(dbc->cli_section_in_use, 0, CATALOG_QUERY_FLAGS);
    dbc->commit_count = 0;
    dbc->executions = 0;

    clearPatchSwitches(dbc);
    dbc->auto_bind_tried = 0;
    dbc->retry_after_bind = 0;
    dbc->cli_mixed_dbcs_host = 0;
    dbc->server_extended = 0;
    dbc->mainframe_v5 = 0;
    // The expansion factors rest at 1, not 0, unlike most of the numbers reset here.
    dbc->expansion_in = 1;
    dbc->expansion_out = 1;
    dbc->optimize_for_n_rows = 0;
    dbc->deferred_prepare_on = 0;
    dbc->pending_function = 0;
    dbc->pending_stmt = 0;
    dbc->async_pending = 0;
    dbc->async_allowed = 1;
    dbc->describe_param = 0;
    dbc->sqlcode_208_seen = 0;
    dbc->array_input = 0;
    dbc->connect_version = 2;

    replaceField(&dbc->db_alias, nullptr);
    dbc->stmt_defaults.alt_runtime_calls = 0;
    dbc->stmt_defaults.isolation = 2;
    dbc->explain = 0;
    dbc->deferred_prepare = 0;
    dbc->optimization = -1;
    dbc->lob_max_column_size = 0;
    dbc->estimate = 0;

    replaceField(&dbc->data_source, nullptr);
    replaceField(&dbc->uid, nullptr);
    replaceField(&dbc->server_product, nullptr);
    // The password goes through the wiping release instead of replaceField, which would free the
    // block without clearing its contents.
    CLI_wipeAndFree(&dbc->pwd);
    replaceField(&dbc->current_schema, nullptr);
    replaceField(&dbc->schema_list, nullptr);
    replaceField(&dbc->temp_dir, nullptr);
    replaceField(&dbc->grantor_list, nullptr);
    replaceField(&dbc->grantee_list, nullptr);
    if (dbc->warning_list != nullptr) CLI_freeMemory(&dbc->warning_list, nullptr);
    dbc->warning_count = 0;
    replaceField(&dbc->default_proc_library, nullptr);
    replaceField(&dbc->table_type, nullptr);

    // A module that cannot be unloaded ends the reset here with -1: the settings above are already
    // back at their defaults, while the alias list and the section maps have not been released.
    if (freeStaticProcList(dbc, diag) != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_RESET_SETTINGS, -1));
    // Alias entries are flat blocks.
    cli_ptr_array& aliases = dbc->alias_list;
    for (int32_t i = 0; i < aliases.used; ++i)
        if (aliases.slots != nullptr && aliases.slots[i] != nullptr)
            CLI_freeMemory(&aliases.slots[i], nullptr);
    if (aliases.slots != nullptr) CLI_freeMemory(&aliases.slots, nullptr);
    aliases.capacity = 0;
    aliases.used = 0;
    // The loop variable is a reference to the array element, so CLI_freeMemory receives the
    // address of the stored pointer and not of a copy.
    for (uint8_t*& map : dbc->section_maps.maps)
        if (map != nullptr) CLI_freeMemory(&map, nullptr);
    std::memset(dbc->section_maps.in_use, 0, sizeof dbc->section_maps.in_use);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_RESET_SETTINGS, 0));
}

// Puts the phase 2 settings back while the link and its server class stay. A nonzero
// apply_class_schema derives the catalog schema from the class again; zero keeps the one in use.
int16_t CLI_resetKeptLinkSettings(cli_dbc* dbc, uint8_t apply_class_schema) {
    // Saved up front because the reset below also restores text settings to their defaults,
    // catalog_schema among those phase 2 can write.
    char catalog_schema[sizeof dbc->catalog_schema];
    std::memcpy(catalog_schema, dbc->catalog_schema, sizeof catalog_schema);
    if (resetPhase2Fields(dbc) != 0) return -1;
    // A server-class table match is what stores a product name.
    if (dbc->server_product != nullptr) CLI_applyServerLevelFlags(dbc);
    if (apply_class_schema) CLI_applyClassCatalogSchema(dbc);
    else std::memcpy(dbc->catalog_schema, catalog_schema, sizeof catalog_schema);
    return 0;
}

// The reset has to precede the read: phase 2 uses current values as defaults, so a key missing
// from the section would otherwise keep its old value. Phase 1 settings are not read again.
int16_t CLI_reapplyDataSourceSettings(cli_dbc* dbc, uint8_t apply_class_schema) {
    if (CLI_resetKeptLinkSettings(dbc, apply_class_schema) != 0) return -1;
    return CLI_readDataSourceSettings(dbc, CLI_SETTINGS_PHASE_2);
}

// Writes the class's schema first and then lets the data source's keys override it, since
// readFixed falls back to the field's current text. A class without a schema of its own leaves the
// field unchanged before that step.
void CLI_applyClassCatalogSchema(cli_dbc* dbc) {
    const uint32_t c = dbc->server_class;
    const char* schema = CLI_classCatalogSchema(c);
    if (schema != nullptr) copyText(dbc->catalog_schema, sizeof dbc->catalog_schema, schema);
    // Applies to this exact class; the other midrange classes do not get their flags set here.
    if (c == CLI_SC_MIDRANGE) std::memset(dbc->cli_section_in_use, 1, CATALOG_QUERY_FLAGS);
    // For the classes in this mask the section's keys are read again, because the class schema
    // just written may have replaced a value from the file. SysOwner and SysSchema keep the order
    // phase 2 uses, so SysSchema wins here too.
    const uint32_t own_schema = CLI_SC_HOSTSYS | CLI_SC_HOSTSYS_V5 | CLI_SC_MIDRANGE |
                                CLI_SC_MIDRANGE_V31 | CLI_SC_MIDRANGE_V36;
    if (CLI_classInMask(c, own_schema) && dbc->data_source != nullptr &&
        dbc->data_source[0] != '\0') {
        const SectionReader reader{dbc->data_source,
                                   dbc->env != nullptr ? dbc->env->codepage_map : nullptr};
        reader.readFixed("SysOwner", dbc->catalog_schema, sizeof dbc->catalog_schema);
        reader.readFixed("SysSchema", dbc->catalog_schema, sizeof dbc->catalog_schema);
    }
}

// Compares the catalog schema in use with the system schema of the class and sets all flags when
// they differ. It does not clear flags when they match, and it has to run after the schema and
// server_class are final.
void CLI_markDynamicCatalogQueries(cli_dbc* dbc) {
    if (std::strcmp(dbc->catalog_schema, CLI_classSystemSchema(dbc->server_class)) != 0)
        std::memset(dbc->cli_section_in_use, 1, CATALOG_QUERY_FLAGS);
}
