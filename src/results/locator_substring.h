// Reading part of a large object through its locator on an internal
// statement of the caller's connection (a VALUES SUBSTR query).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// Reads `length` units of the value behind `locator` (of locator C type
// `locator_c_type`) from the 1-based `start` into the target in
// `target_c_type`; *fetched := the piece's length, *indicator := -1 for a
// null value (22002 without an indicator cell). `no_warnings` keeps the
// fetch from posting 01004. 0, 1 (cut) or -1.
int16_t CLI_getSubStringWorker(cli_stmt* stmt, int16_t locator_c_type, uint32_t locator,
                               uint32_t start, uint32_t length, int16_t target_c_type, void* target,
                               SQLLEN target_length, SQLLEN* fetched, SQLLEN* indicator,
                               uint8_t no_warnings, SQLCA* sqlca, cli_diag_list* diag);
