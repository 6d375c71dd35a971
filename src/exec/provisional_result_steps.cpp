#include "exec/provisional_result_steps.h"

#include "frame/api_frame.h"

[[gnu::weak]] int16_t CLI_prepareWorker(cli_stmt* stmt, char* text, uint8_t same_text,
                                        uint8_t replace_markers, SQLCA* sqlca,
                                        cli_diag_list* diag) {
    CLI_recordNotYetAvailable("The postponed prepare", diag);
    return -1;
}

[[gnu::weak]] int16_t CLI_describeResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_recordNotYetAvailable("The description of result columns", diag);
    return -1;
}

[[gnu::weak]] int16_t CLI_fetchProcResultSet(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_recordNotYetAvailable("Fetching procedure result sets", diag);
    return -1;
}
