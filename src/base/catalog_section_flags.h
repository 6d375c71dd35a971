// The connection's cli_section_in_use bytes: which static sections of its
// family's catalog package are open, and whether it may use them at all.
//
// Byte n (1 to 199) is 1 while section n of the catalog package is open on
// some statement of the connection; a second query of that section then runs
// as text, so one server cursor is never opened twice. Byte 0 (no section
// has number 0) is 1 when the connection runs every catalog query as text
// (the Dynamic setting, the early midrange, a catalog schema other than the
// class's system schema). Connect sets all 200 bytes to 1 for those cases;
// allocation and the reset of the settings clear them all; a rollback, which
// closes every cursor, clears the sections and keeps byte 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/handle_blocks.h"

constexpr uint16_t CLI_CATALOG_TEXT_ONLY = 0;
constexpr uint16_t CLI_CATALOG_SECTION_LIMIT = sizeof(cli_dbc::cli_section_in_use);

// True when section n of the catalog package may be opened: the connection
// allows static sections, n is a section the bytes cover and it is not open.
inline bool CLI_catalogSectionFree(const cli_dbc* dbc, uint16_t section) {
    return section > 0 && section < CLI_CATALOG_SECTION_LIMIT &&
           dbc->cli_section_in_use[CLI_CATALOG_TEXT_ONLY] == 0 &&
           dbc->cli_section_in_use[section] == 0;
}

inline void CLI_markCatalogSection(cli_dbc* dbc, uint16_t section) {
    if (section > 0 && section < CLI_CATALOG_SECTION_LIMIT) dbc->cli_section_in_use[section] = 1;
}

inline void CLI_releaseCatalogSection(cli_dbc* dbc, uint16_t section) {
    if (section > 0 && section < CLI_CATALOG_SECTION_LIMIT) dbc->cli_section_in_use[section] = 0;
}

// Every section closed (a rollback); the text-only byte stays.
inline void CLI_clearCatalogSections(cli_dbc* dbc) {
    std::memset(dbc->cli_section_in_use + 1, 0, CLI_CATALOG_SECTION_LIMIT - 1);
}
