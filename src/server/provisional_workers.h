// Workers that later parts of the driver own, in the least form server
// access needs until they exist. Each is defined weak in
// provisional_workers.cpp: the owner's definition replaces it at link time.
#pragma once

#include <cstdint>

#include "frame/handle_blocks.h"

// Runs statement text directly. Provisional form: EXECUTE IMMEDIATE of the
// text in the statement's isolation package.
int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                             cli_diag_list* diag);

// Builds the per-row input SQLDAs from the bound parameters.
int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Closes procedure result sets (mode 1 current, 2 all remaining, 3 unit of
// work ended). No result sets exist before CALL execution does: 0.
int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag);

// Frees a procedure-catalog fetch context. None exists before the procedure
// catalog does: 0.
int16_t CLI_freeProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag);
