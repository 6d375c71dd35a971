// The steps of the catalogs that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "catalog/catalog_row_builders.h"
#include "catalog/dialects/catalog_close.h"
#include "catalog/dialects/catalog_fetch.h"
#include "catalog/proc_catalog_context.h"
#include "server/statement_ops.h"

namespace {

int16_t closeCatalogCursor(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_catalog_close_fn close = CLI_catalogCloseFor(stmt->dbc->server_class);
    return close != nullptr ? close(stmt, sqlca, diag) : SQL_SUCCESS;
}

int16_t fetchCatalogRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    cli_catalog_fetch_fn fetch = CLI_catalogFetchFor(stmt->dbc->server_class);
    return fetch != nullptr ? fetch(stmt, sqlca, diag) : CLI_sectionFetch(stmt, sqlca, diag);
}

[[gnu::constructor]] void fillCatalogSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.close_catalog_cursor = closeCatalogCursor;
    steps.free_proc_catalog_context = CLI_freeProcCatalogContext;
    steps.fetch_catalog_row = fetchCatalogRow;
    steps.build_catalog_row = CLI_fetchCatalogResultRow;
}

}  // namespace
