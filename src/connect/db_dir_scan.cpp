// Scans of the local database directory.

#include "connect/db_dir_scan.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "server/sqlca_mapping.h"
#include "vyrapp.h"

namespace {

// Walks the local database directory in the order open, next, close, with the caller's
// cli_db_dir_scan carrying the runtime handle and the open flag from one call to the next. Each
// runtime call gets a cleared SQLCA, and one shared helper turns its sqlcode into the return value
// and the diagnostics. A separate text helper trims the padded fields of an entry.
constexpr uint32_t TRC_OPEN_SCAN = 61;   // component 42
constexpr uint32_t TRC_NEXT_ENTRY = 62;  // component 42
constexpr uint32_t TRC_CLOSE_SCAN = 63;  // component 42

int16_t traced(uint32_t function, int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, function, rc));
}

// A zero sqlcode posts its warnings; any other goes through the mapping.
int16_t outcome(SQLCA* sqlca, cli_diag_list* diag) {
    if (sqlca->sqlcode != 0) return CLI_mapSqlcode(sqlca, CLI_CTX_ANY, 0, 0, nullptr, 0, diag);
    return static_cast<int16_t>(CLI_postSqlcaWarnings(sqlca, CLI_CTX_ANY, 0, diag));
}

}  // namespace

int16_t CLI_openDbDirScan(cli_db_dir_scan* scan, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_OPEN_SCAN);
    scan->open = 0;
    scan->handle = 0;
    scan->count = 0;
    uint16_t handle = 0, count = 0;
    std::memset(sqlca, 0, sizeof *sqlca);
    rtOpenDbDirScan("", &handle, &count, sqlca);
    // An empty directory is a success and leaves before the mapping, so nothing is posted. The
    // zeros set above stay, which makes a later close a no-op.
    if (sqlca->sqlcode == RT_SQLCODE_DIR_EMPTY) return traced(TRC_OPEN_SCAN, 0);
    if (sqlca->sqlcode == 0) {
        scan->open = 1;
        scan->handle = handle;
        scan->count = static_cast<int16_t>(count);
    }
    return traced(TRC_OPEN_SCAN, outcome(sqlca, diag));
}

int16_t CLI_getNextDbDirEntry(cli_db_dir_scan* scan, rt_db_dir_entry** entry, SQLCA* sqlca,
                              cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_NEXT_ENTRY);
    *entry = nullptr;
    std::memset(sqlca, 0, sizeof *sqlca);
    rtGetNextDbDirEntry(scan->handle, entry, sqlca);
    int16_t rc = outcome(sqlca, diag);
    // A runtime success without an entry becomes an error, so a caller that sees 0 or 1 can use
    // *entry without a null test.
    if (rc >= 0 && *entry == nullptr) {
        CLI_recordDriverError(CLI_ERR_GENERAL, diag);
        rc = -1;
    }
    if (rc < 0) *entry = nullptr;
    return traced(TRC_NEXT_ENTRY, rc);
}

int16_t CLI_closeDbDirScan(cli_db_dir_scan* scan, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CLOSE_SCAN);
    if (!scan->open) return traced(TRC_CLOSE_SCAN, 0);
    std::memset(sqlca, 0, sizeof *sqlca);
    rtCloseDbDirScan(scan->handle, sqlca);
    // A failed close keeps the flag and the handle, so the scan still counts as open and another
    // close calls the runtime again.
    if (sqlca->sqlcode == 0) {
        scan->open = 0;
        scan->handle = 0;
    }
    return traced(TRC_CLOSE_SCAN, outcome(sqlca, diag));
}

// Blanks and NULs both count as padding at either end. For the 5 bytes " AB  " first stops at 1
// and end at 3, so 2 bytes are copied; a field of padding alone gives an empty string.
void CLI_dbDirFieldText(const char* field, size_t size, char* out) {
    size_t first = 0, end = size;
    while (first < end && (field[first] == ' ' || field[first] == '\0')) ++first;
    while (end > first && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
    std::memcpy(out, field + first, end - first);
    out[end - first] = '\0';
}
