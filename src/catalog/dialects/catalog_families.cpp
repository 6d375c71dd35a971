// The per-family table of catalog modules and the dispatch by server class.

#include "catalog/dialects/catalog_families.h"

#include <cstdio>

#include "base/server_class.h"
#include "frame/api_frame.h"
#include "server/statement_ops.h"

// Routes fetch and close of a catalog cursor to the functions of the connection's server family,
// through a table indexed by family id. As filled here the entries hold only names and class
// masks, so both calls take their fallbacks until function pointers are put in. The table is
// shared and writable, and its rows must stay in the order of cli_catalog_family_id, because a
// row's index becomes the id.
cli_catalog_module cli_catalog_modules[CLI_FAMILY_COUNT] = {
    {"workstation", CLI_SC_MASK_WS, nullptr, nullptr, nullptr},
    {"earlier-workstation", CLI_SC_MASK_WSV1, nullptr, nullptr, nullptr},
    {"mainframe", CLI_SC_MASK_MAINFRAME, nullptr, nullptr, nullptr},
    {"SYSTEM-catalog host", CLI_SC_MASK_HOSTSYS, nullptr, nullptr, nullptr},
    {"early midrange", CLI_SC_MIDRANGE, nullptr, nullptr, nullptr},
    {"ZETLB midrange", CLI_SC_MASK_MID, nullptr, nullptr, nullptr},
};

// The first row whose mask holds the class wins, so row order would decide between overlapping
// masks.
cli_catalog_family_id CLI_catalogFamilyOf(uint32_t server_class) {
    for (uint8_t i = 0; i < CLI_FAMILY_COUNT; ++i)
        if (CLI_isServerClass(server_class) &&
            CLI_classInMask(server_class, cli_catalog_modules[i].classes))
            return static_cast<cli_catalog_family_id>(i);
    // One past the last row: not a valid index, so callers compare before they look up.
    return CLI_FAMILY_COUNT;
}

const cli_catalog_module* CLI_catalogModuleOf(const cli_dbc* dbc) {
    const cli_catalog_family_id family = CLI_catalogFamilyOf(dbc->server_class);
    return family < CLI_FAMILY_COUNT ? &cli_catalog_modules[family] : nullptr;
}

int16_t CLI_catalogFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    const cli_catalog_module* module = CLI_catalogModuleOf(stmt->dbc);
    if (module != nullptr && module->fetch != nullptr) return module->fetch(stmt, sqlca, diag);
    // A cursor of generated text fetches as an ordinary cursor.
    if (!stmt->static_section) return CLI_sectionFetch(stmt, sqlca, diag);
    // Reached only for a static cursor whose family has no fetch. Without a module the text reads
    // "the connection's server family".
    char what[160];
    std::snprintf(what, sizeof what, "The catalog fetch of the %s server family",
                  module != nullptr ? module->name : "connection's");
    CLI_recordNotYetAvailable(what, diag);
    return -1;
}

int16_t CLI_catalogClose(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    const cli_catalog_module* module = CLI_catalogModuleOf(stmt->dbc);
    if (module != nullptr && module->close != nullptr) return module->close(stmt, sqlca, diag);
    return CLI_closeSection(stmt, sqlca, diag);
}
