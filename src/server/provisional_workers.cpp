// Provisional forms of workers owned by later parts of the driver (see
// provisional_workers.h). Every definition here is weak, so the owner's
// definition takes its place without a change to any caller.
#include "server/provisional_workers.h"

#include <cstring>

#include "frame/diagnostics.h"
#include "frame/memory.h"
#include "server/statement_ops.h"

#define CLI_PROVISIONAL __attribute__((weak))

CLI_PROVISIONAL int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length,
                                             SQLCA* sqlca, cli_diag_list* diag) {
    // The text as one NUL-terminated statement in the statement's own buffer
    // or a buffer of its own.
    size_t size = length >= 0 ? static_cast<size_t>(length) : std::strlen(text);
    char* copy = nullptr;
    if (CLI_allocMemory(&copy, size + 1, diag) != 0) return -1;
    std::memcpy(copy, text, size);
    copy[size] = 0;
    int16_t rc = CLI_sectionExecImmediate(stmt, copy, sqlca, diag);
    CLI_freeMemory(&copy, nullptr);
    return rc;
}

CLI_PROVISIONAL int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    // Parameter descriptor set-up is not part of this build yet.
    CLI_recordDriverError(CLI_ERR_GENERAL, diag);
    return -1;
}

CLI_PROVISIONAL int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca,
                                               cli_diag_list* diag) {
    return 0;
}

CLI_PROVISIONAL int16_t CLI_freeProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag) {
    return 0;
}
