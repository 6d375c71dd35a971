// The least form until the large-object locator functions are built: the
// read answers S1000 naming it, so a large object fetched as a locator is
// not yet read in pieces.
#include "results/locator_substring.h"

#include "frame/api_frame.h"

int16_t CLI_getSubStringWorker(cli_stmt* stmt, int16_t locator_c_type, uint32_t locator,
                               uint32_t start, uint32_t length, int16_t target_c_type, void* target,
                               SQLLEN target_length, SQLLEN* fetched, SQLLEN* indicator,
                               uint8_t no_warnings, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_recordNotYetAvailable("Reading a large object through its locator", diag);
    return -1;
}
