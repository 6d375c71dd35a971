// Procedure result sets.

#include "exec/proc_result_sets.h"

#include "frame/api_frame.h"

int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag) {
    (void)stmt;
    (void)mode;
    (void)sqlca;
    (void)diag;
    // Each mode gets this answer, even one outside 1 to 3, and neither sqlca nor diag is written.
    return 0;
}

int16_t CLI_describeProcResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    (void)stmt;
    (void)sqlca;
    CLI_recordNotYetAvailable("Procedure result sets", diag);
    return -1;
}
