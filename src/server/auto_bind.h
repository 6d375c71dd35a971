// The two interventions beyond a request: the query-cost confirmation after
// a query is prepared, and the automatic bind of the driver's bind files
// when the server reports a missing or outdated package.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// One row of the bind-file table: a bind file and the server classes it
// applies to. Ended by a row with a null name.
struct cli_bind_file_entry {
    const char* name;
    uint32_t class_mask;
};
extern const cli_bind_file_entry cli_bind_files[];

// Options text handed to the binder with every bind file: the bound
// packages are granted to PUBLIC.
extern const char CLI_BIND_OPTIONS[];

// Shows the estimated rows and cost of the prepared query (sqlerrd[2],
// sqlerrd[3]) in a Yes/No box owned by the connection's window. 0 to run
// it; -1 with S1008 for any other answer, 58004 when a text is missing.
int16_t CLI_confirmQueryCost(cli_dbc* dbc, const SQLCA* sqlca, cli_diag_list* diag);

// Binds the bind files of the connection's server class once per
// connection, apart from the application's unit of work (which stays as it
// is), and sets the connection's bind-retry flag. 0 (also when it already
// ran), or -1 with the bind's record.
int16_t CLI_autoBindPackages(cli_dbc* dbc, cli_diag_list* diag);
