// Provisional forms of the workers of statement execution (see
// provisional_workers.h).
#include "exec/provisional_workers.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "server/statement_ops.h"

int16_t CLI_execDirectWorker(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                             cli_diag_list* diag) {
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

int16_t CLI_setupInputSqlda(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    // Parameter descriptor set-up is not part of this build yet.
    CLI_recordDriverError(CLI_ERR_GENERAL, diag);
    return -1;
}

int16_t CLI_closeProcResultSet(cli_stmt* stmt, int16_t mode, SQLCA* sqlca, cli_diag_list* diag) {
    return 0;
}
