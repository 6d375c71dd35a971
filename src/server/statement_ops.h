// Statement operations through the dynamic-statement modules: each makes the
// statement's connection current, calls the copy of the statement's
// isolation with its section and options, and handles the outcome in one
// fixed order (+965 rewrite, 16 still executing, severe codes with one
// retry after an automatic bind, mapping by statement kind, warnings).
// Results: 0, 1 (with information), 2 (still executing), 100 (no data), -1.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/handle_blocks.h"

// Handle of the connection last made the runtime's current one (0 at load).
// Threads of several connections read and write it at once; with
// multithread support each connection works in a context of its own, so
// the value names a connection whose context has that link current.
extern std::atomic<uint32_t> cli_current_connection;

int16_t CLI_setCurrentConnection(cli_dbc* dbc, cli_diag_list* diag);

// OPEN of the statement's cursor.
int16_t CLI_executeSection(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// CLOSE; -501 and -514 (not open) count as closed.
int16_t CLI_closeSection(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// EXECUTE of the prepared section for the current parameter row.
int16_t CLI_sectionExecute(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// EXECUTE of every parameter row: one compound request, or row by row.
int16_t CLI_sectionExecuteArray(cli_stmt* stmt, uint8_t row_by_row, SQLCA* sqlca,
                                cli_diag_list* diag);
// FETCH of one row into the statement's output SQLDA.
int16_t CLI_sectionFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
// PREPARE of `text` into the statement's section. The text is written to
// when a graphic-literal retry varies its prefixes.
int16_t CLI_sectionPrepare(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag);
// EXECUTE IMMEDIATE of `text` (written to as for PREPARE).
int16_t CLI_sectionExecImmediate(cli_stmt* stmt, char* text, SQLCA* sqlca, cli_diag_list* diag);
// DESCRIBE of the prepared section: mode bit 1 input, bit 2 output. The
// outcome lands in the statement's own SQLCA.
int16_t CLI_sectionDescribe(cli_stmt* stmt, uint32_t mode, SQLCA* sqlca, cli_diag_list* diag);

// COMMIT (only when work is open) and ROLLBACK of the connection's unit of
// work through the CS copy.
int16_t CLI_commitWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_rollbackWork(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);

// Writes `value` into the unit-of-work flag of every connected connection.
int16_t CLI_setConnTransactionFlag(uint8_t value, cli_diag_list* diag);
