// Section maps and default cursor names.
#include "server/sections.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/svc_trace.h"
#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"

namespace {

// Hands sections of the dynamic packages to statements and takes them back. A package's map has
// one byte per section, the sections without hold first and the hold sections after them, with
// section n at byte n - 1. ensureMap creates a map on first need, allocation and marking set a
// byte and raise the count of its range, and freeing undoes both and drops the map once the two
// counts are 0. Isolation and connect settings choose the map, so they must be the same when a
// section is freed as when it was taken.
constexpr uint32_t kTraceAlloc = 43;
constexpr uint32_t kTraceMark = 10;
constexpr uint32_t kTraceFree = 46;

int mapBytes(const cli_dyn_module* m) { return m->no_hold_sections + m->hold_sections; }

// The package's map, made zero-filled when it does not exist yet.
int16_t ensureMap(cli_section_maps* maps, int index, cli_diag_list* diag) {
    if (maps->maps[index] != nullptr) return 0;
    const cli_dyn_module* m = &cli_dyn_modules[index];
    uint8_t* map = nullptr;
    if (CLI_allocMemory(&map, static_cast<size_t>(mapBytes(m)), diag) != 0) return -1;
    std::memset(map, 0, static_cast<size_t>(mapBytes(m)));
    maps->maps[index] = map;
    return 0;
}

// Two counts per package lie side by side: package index 3 uses in_use[6] for sections without
// hold and in_use[7] for hold sections.
int16_t& countOf(cli_section_maps* maps, int index, bool hold) {
    return maps->in_use[index * 2 + (hold ? 1 : 0)];
}

}  // namespace

cli_section_maps* CLI_sectionMapsOf(cli_stmt* stmt) {
    cli_dbc* dbc = stmt->dbc;
    cli_env* env = dbc->env;
    if (CLI_envLoad(env->connect_type) == 1 && CLI_envLoad(env->multi_connect) == 1)
        return &dbc->section_maps;
    return &env->section_maps;
}

int16_t CLI_allocCursorSection(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceAlloc);
    cli_section_maps* maps = CLI_sectionMapsOf(stmt);
    int index = CLI_dynModuleIndex(stmt->options.isolation);
    const cli_dyn_module* m = &cli_dyn_modules[index];
    if (ensureMap(maps, index, diag) != 0) return CLI_traceExit(CLI_TRC_FRAME, kTraceAlloc, -1);
    uint8_t* map = maps->maps[index];
    bool hold = stmt->options.cursor_hold != 0;
    int first = hold ? m->no_hold_sections : 0;
    int last = hold ? mapBytes(m) - 1 : m->no_hold_sections - 1;
    int found = -1;
    // Connect form 1 searches from the top of the statement's range down to 0. With 3 sections
    // without hold and 2 with hold, a hold statement tries sections 5, 4, 3, 2, 1, while one
    // without hold tries 3, 2, 1 and so cannot reach a hold section.
    if (stmt->dbc->connect_form == CLI_CONNECT_FORM_CURRENT) {
        for (int i = last; i >= 0 && found < 0; --i)
            if (map[i] == 0) found = i;
    } else {
        for (int i = first; i <= last && found < 0; ++i)
            if (map[i] == 0) found = i;
    }
    if (found < 0) {
        CLI_recordDriverError(CLI_ERR_NO_HANDLES, diag);
        return CLI_traceExit(CLI_TRC_FRAME, kTraceAlloc, -1);
    }
    map[found] = 1;
    // Map positions start at 0 and sections at 1, which leaves section 0 free to mean that the
    // statement has none.
    stmt->section = static_cast<int16_t>(found + 1);
    // Counted in the range the section lies in (a hold statement may end in
    // a section without hold under connect form 1), so that the counts reach
    // 0 together with the map.
    ++countOf(maps, index, found >= m->no_hold_sections);
    if (stmt->cursor_name == nullptr) {
        char* name = nullptr;
        if (CLI_allocMemory(&name, CLI_CURSOR_NAME_SIZE, diag) != 0)
            return CLI_traceExit(CLI_TRC_FRAME, kTraceAlloc, -1);
        std::snprintf(name, CLI_CURSOR_NAME_SIZE, "SQLCUR%s%d", m->cursor_tag,
                      static_cast<int>(stmt->section));
        stmt->cursor_name = name;
    }
    return CLI_traceExit(CLI_TRC_FRAME, kTraceAlloc, 0);
}

int16_t CLI_markSectionInUse(cli_stmt* stmt, uint32_t isolation, int16_t section,
                             cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceMark);
    cli_section_maps* maps = CLI_sectionMapsOf(stmt);
    int index = CLI_dynModuleIndex(isolation);
    if (ensureMap(maps, index, diag) != 0) return CLI_traceExit(CLI_TRC_WORKER, kTraceMark, -1);
    // A section outside the package's range is passed over without an error, and the call still
    // returns 0.
    if (section >= 1 && section <= mapBytes(&cli_dyn_modules[index])) {
        maps->maps[index][section - 1] = 1;
        ++countOf(maps, index, section > cli_dyn_modules[index].no_hold_sections);
    }
    return CLI_traceExit(CLI_TRC_WORKER, kTraceMark, 0);
}

int16_t CLI_freeCursorSection(cli_stmt* stmt, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceFree);
    // Makes a second call harmless: the section is set to 0 below, so nothing is counted down
    // twice.
    if (stmt->section == 0) return CLI_traceExit(CLI_TRC_FRAME, kTraceFree, 0);
    cli_section_maps* maps = CLI_sectionMapsOf(stmt);
    int index = CLI_dynModuleIndex(stmt->options.isolation);
    const cli_dyn_module* m = &cli_dyn_modules[index];
    if (maps->maps[index] != nullptr && stmt->section >= 1 && stmt->section <= mapBytes(m))
        maps->maps[index][stmt->section - 1] = 0;
    // Must pick the same range as the allocation did. With 3 sections without hold, section 3
    // (position 2) counts as without hold and section 4 (position 3) as hold in both places.
    int16_t& count = countOf(maps, index, stmt->section > m->no_hold_sections);
    if (count > 0) --count;
    stmt->section = 0;
    int16_t rc = 0;
    if (stmt->cursor_name != nullptr && CLI_freeMemory(&stmt->cursor_name, diag) != 0) rc = -1;
    // The name goes with the section, since a default name contains the section number; the next
    // allocation then builds a fitting one.
    stmt->cursor_name = nullptr;
    if (countOf(maps, index, false) == 0 && countOf(maps, index, true) == 0 &&
        maps->maps[index] != nullptr) {
        if (CLI_freeMemory(&maps->maps[index], diag) != 0) rc = -1;
        maps->maps[index] = nullptr;
    }
    // Only the first byte is cleared, so the buffers stay allocated with empty text.
    if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = 0;
    if (stmt->caller_text != nullptr) stmt->caller_text[0] = 0;
    return CLI_traceExit(CLI_TRC_FRAME, kTraceFree, rc);
}

void CLI_setSectionHoldFlag(cli_stmt* stmt) {
    const cli_dyn_module* m = CLI_dynModuleFor(stmt->options.isolation);
    stmt->options.cursor_hold = stmt->section > m->no_hold_sections ? 1 : 0;
}
