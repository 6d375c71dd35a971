/*
 * Refuses every fetch from a procedure result set with a diagnostic and -1.
 */
#include "exec/provisional_result_steps.h"

#include "frame/api_frame.h"

[[gnu::weak]] int16_t CLI_fetchProcResultSet(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_recordNotYetAvailable("Fetching procedure result sets", diag);
    return -1;
}
