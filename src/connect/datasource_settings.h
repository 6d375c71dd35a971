// Data-source settings: the keys of a data source's section of vyrcli.ini
// copied into the connection block (and, for a few, into the environment),
// the Patch switches, the client-side procedure list, the WarningList, the
// spill-file directory, and the reset of a connection to its allocation
// defaults.
//
// The connect worker reads phase 1 before the server connect (what the
// connect itself needs) and phase 2 after it, once the server class is
// known. A kept server link that is re-used takes the data source's phase-2
// settings again through CLI_reapplyDataSourceSettings, so nothing an
// earlier use of the connection changed survives into the new one.
//
// Values that end up in SQL text (schema, grantor, grantee and table-type
// lists, catalog schema, CurrentSqlid, CurrentFunctionPath, DBNAME) are
// stored as given; the code that writes SQL quotes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/handle_blocks.h"
#include "vyrsys.h"

constexpr int16_t CLI_SETTINGS_PHASE_1 = 1;
constexpr int16_t CLI_SETTINGS_PHASE_2 = 2;
constexpr int16_t CLI_SETTINGS_BOTH = 3;

// One client-side procedure of the connection's static_procs list (entries
// are heap blocks; CALL loads the module on first use and sets `loaded`).
// Names and locations are stored as given: CALL loads only plain file names
// from the procedure directory.
struct cli_static_proc_entry {
    char* location;  // null until VyrProcLocation names one
    char* name;
    uint8_t loaded;
    os_module module;
};

// Reads the settings of the section named by the connection's data-source
// name: phase 1, phase 2, or both (3: phase 2 first, then phase 1, then the
// Patch switches). An absent key leaves its field as it is (its current
// value is the default) unless a key says otherwise. No data-source name:
// nothing is read. 0, or -1 with 120 (S1001) on the connection when memory
// fails, or 119 (58004) when a loaded procedure module cannot be unloaded.
int16_t CLI_readDataSourceSettings(cli_dbc* dbc, int16_t phase);

// Sets the switches of a Patch1 bit mask and a Patch2 list (comma-separated
// numbers, cut at its commas in place; null = none). Switches are only ever
// set, except bit 0x1000, which clears commit_on_close.
void CLI_applyPatchOptions(cli_dbc* dbc, uint32_t patch1, char* patch2);

// Rebuilds the client-side procedure list: the old entries are freed (their
// modules unloaded), then one entry per name of `procedures` (split at
// commas and double quotes, blank-trimmed) and the locations of `locations`
// (name=location items) given to the entries they name. 0 or -1 (119 when a
// module cannot be unloaded, 120 when memory fails) on the connection.
int16_t CLI_setStaticProcList(cli_dbc* dbc, const char* procedures, const char* locations);

// Replaces the WarningList with the comma-separated sqlcodes of `text` (an
// item without digits gives 0). 0, or -1 with 120 on `diag`.
int16_t CLI_parseWarningList(cli_dbc* dbc, const char* text, cli_diag_list* diag);

// Appends '/' to the directory in `directory` (a buffer of `size` bytes)
// unless its last character is a single-byte '/'. Reads the text character
// by character with the code-page map, so a trail byte never counts. Nothing
// is appended when the buffer has no room.
void CLI_appendPathSeparator(char* directory, size_t size, const uint8_t* map);

// Decimal number rules of the settings: leading blanks and tabs skipped, an
// optional sign, digits; text without digits gives 0; saturates at the
// 32-bit range.
int32_t CLI_readSettingNumber(const char* text);

// The whole value of a key of a section as a fresh heap string in *out
// (null when absent or empty). 0, or -1 with 120 on `diag`.
int CLI_readSettingText(const char* section, const char* key, const uint8_t* map, char** out,
                        cli_diag_list* diag);

// The isolation default a TxnIsolation value gives on a server class.
uint32_t CLI_validTxnIsolation(uint32_t value, uint32_t server_class);

// Returns the connection to its allocation defaults (server description,
// settings, Patch switches, names, lists, procedure list, alias list,
// section maps). The password is wiped before it is freed. 0, or the first
// failure (a module that cannot be unloaded: 119 on `diag`); what was reset
// before it stays reset.
int16_t CLI_resetConnectionSettings(cli_dbc* dbc, cli_diag_list* diag);

// The first half of CLI_reapplyDataSourceSettings, for a connect that
// gives the settings itself: the phase-2 fields back at their defaults, the
// server-level bytes and (with `apply_class_schema` 1) the catalog schema
// derived again. 0 or -1 as above.
int16_t CLI_resetKeptLinkSettings(cli_dbc* dbc, uint8_t apply_class_schema);

// For a re-used kept server link: every phase-2 field goes back to its
// allocation default, the server-level bytes are derived again from the
// link's class and level, the catalog schema takes the class default
// (when `apply_class_schema` is 1, as for a new link) and phase 2 with the
// Patch switches is read again. The connect worker then brings the link
// into the configured state as after a new connect. 0 or -1 as above.
int16_t CLI_reapplyDataSourceSettings(cli_dbc* dbc, uint8_t apply_class_schema);

// After a new link: the catalog schema takes the class default ("ZETLB",
// "SYSTEM", "" for the early midrange, which also marks every catalog query
// dynamic; other classes keep theirs); for the SYSTEM-catalog hosts and the
// midrange classes SysOwner, then SysSchema, of the data source's section
// replace it.
void CLI_applyClassCatalogSchema(cli_dbc* dbc);

// Marks every catalog query dynamic (all 200 busy flags) when the catalog
// schema differs from the one the class's pre-bound sections name.
void CLI_markDynamicCatalogQueries(cli_dbc* dbc);
