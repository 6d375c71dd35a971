// The catalog module of each server family, as the catalog functions, the
// fetch of a catalog cursor and the close of a statement reach it.
//
// The table holds one entry per family: its server classes and its open,
// fetch and close. A family whose module is not built has no functions; the
// catalog functions then answer with a diagnostic that says so. The entries
// are not constant: a test puts a small family of its own in place of one.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

enum cli_catalog_family_id : uint8_t {
    CLI_FAMILY_WS = 0,         // workstation
    CLI_FAMILY_WSV1 = 1,       // earlier workstation
    CLI_FAMILY_MAINFRAME = 2,  // mainframe
    CLI_FAMILY_HOSTSYS = 3,    // SYSTEM-catalog host
    CLI_FAMILY_MIDDYN = 4,     // early midrange (text only)
    CLI_FAMILY_MID = 5,        // ZETLB midrange
    CLI_FAMILY_COUNT = 6,
};

using cli_catalog_open_fn = int16_t (*)(cli_stmt* stmt, const char* schema, const char* table,
                                        const char* third, SQLCA* sqlca, cli_diag_list* diag);
using cli_catalog_cursor_fn = int16_t (*)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

struct cli_catalog_module {
    const char* name;  // "workstation"
    uint32_t classes;
    cli_catalog_open_fn open;
    cli_catalog_cursor_fn fetch;
    cli_catalog_cursor_fn close;
};

extern cli_catalog_module cli_catalog_modules[CLI_FAMILY_COUNT];

// The family of a server class; CLI_FAMILY_COUNT for a class of none.
cli_catalog_family_id CLI_catalogFamilyOf(uint32_t server_class);
// The module of the connection's family, or null.
const cli_catalog_module* CLI_catalogModuleOf(const cli_dbc* dbc);

// The next row of the statement's catalog cursor through its family's
// fetch: 0, 1, 2, 100 or -1. A family without a fetch fetches a cursor of
// generated text as an ordinary cursor (S1000 for a static one).
int16_t CLI_catalogFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// Closes the statement's catalog cursor through its family's close; a
// family without one closes it as an ordinary cursor. 0, 1 or -1.
int16_t CLI_catalogClose(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
