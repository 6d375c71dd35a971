// Procedure result sets.

#include "exec/proc_result_sets.h"

int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag) {
    (void)stmt;
    (void)mode;
    (void)sqlca;
    (void)diag;
    return 0;
}
