// Sections of the dynamic packages: handed out to statements, taken back,
// recorded per package in byte maps, and the default cursor names
// ("SQLCUR" + cursor tag + section number). The in-use counts follow the
// range each section lies in, so a package's map is freed exactly when its
// last section comes back.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Bytes of a statement's cursor-name buffer.
constexpr uint32_t CLI_CURSOR_NAME_SIZE = 19;

// The set of section maps a statement draws from: its connection's when the
// environment's connect type is 1 with MultiConnect 1, else the
// environment's (shared by every connection).
cli_section_maps* CLI_sectionMapsOf(cli_stmt* stmt);

// Takes a free section of the statement's package (hold range by its
// SQL_CURSOR_HOLD option; top down through both ranges under connect form
// 1) and gives the statement its default cursor name unless it has one.
// 0; -1 with S1014 when none is free, or S1001.
int16_t CLI_allocCursorSection(cli_stmt* stmt, cli_diag_list* diag);

// Marks a section of the package of `isolation` in use (procedure result-set
// cursors). 0, or -1 with S1001.
int16_t CLI_markSectionInUse(cli_stmt* stmt, uint32_t isolation, int16_t section,
                             cli_diag_list* diag);

// Gives the statement's section back, frees its cursor name, frees the map
// when its package has no section left in use, and empties both text
// buffers. 0, or the free error.
int16_t CLI_freeCursorSection(cli_stmt* stmt, cli_diag_list* diag);

// SQL_CURSOR_HOLD := whether the statement's section lies in the hold range.
void CLI_setSectionHoldFlag(cli_stmt* stmt);
