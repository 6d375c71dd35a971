// Scans of the client's local database directory through the runtime: the
// environment's scan behind SQLDataSources, the connect dialog's list and the
// database name of SQLGetInfo.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// The state of one scan: open between a successful open and its close.
struct cli_db_dir_scan {
    uint8_t open;
    uint16_t handle;  // the runtime's scan handle
    int16_t count;    // entries the open reported
};

// Opens a scan of the instance's directory. An empty directory gives 0 and
// leaves the scan closed (count 0); otherwise 0 or 1 (a warning posted) with
// the scan open, or -1 from the SQLCA mapping. Diagnostics on `diag` (may
// be null).
int16_t CLI_openDbDirScan(cli_db_dir_scan* scan, SQLCA* sqlca, cli_diag_list* diag);
// The next entry of an open scan: 0 or 1 with *entry set (valid until the
// scan is closed), or -1 (the end of the directory included).
int16_t CLI_getNextDbDirEntry(cli_db_dir_scan* scan, rt_db_dir_entry** entry, SQLCA* sqlca,
                              cli_diag_list* diag);
// Closes an open scan (nothing for a closed one): 0, 1 or -1.
int16_t CLI_closeDbDirScan(cli_db_dir_scan* scan, SQLCA* sqlca, cli_diag_list* diag);

// Copies a blank-padded directory field of `size` bytes into `out` (at least
// size + 1 bytes) without its leading and trailing blanks, NUL-terminated.
void CLI_dbDirFieldText(const char* field, size_t size, char* out);
