// The steps of the catalogs that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "catalog/dialects/catalog_close.h"
#include "catalog/proc_catalog_context.h"

namespace {

int16_t closeCatalogCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_catalog_close_fn close = CLI_catalogCloseFor(stmt->dbc->server_class);
    return close != nullptr ? close(stmt, sqlca, diag) : SQL_SUCCESS;
}

[[gnu::constructor]] void fillCatalogSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.close_catalog_cursor = closeCatalogCursor;
    steps.free_proc_catalog_context = CLI_freeProcCatalogContext;
}

}  // namespace
