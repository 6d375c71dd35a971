// CALL execution.

#include "exec/call_execution.h"

#include "frame/api_frame.h"

// Answers with a not-yet-available diagnostic and -1, using neither statement nor SQLCA.
int16_t CLI_executeCall(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    (void)stmt;
    (void)sqlca;
    CLI_recordNotYetAvailable("CALL execution", diag);
    return -1;
}
