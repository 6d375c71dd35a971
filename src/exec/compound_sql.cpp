// Compound SQL.

#include "exec/compound_sql.h"

#include "frame/api_frame.h"

// Records the refusal in diag, returns -1 and never reads stmt.
int16_t CLI_compoundStatementWorker(cli_stmt* stmt, cli_diag_list* diag) {
    (void)stmt;
    CLI_recordNotYetAvailable("Compound SQL", diag);
    return -1;
}
