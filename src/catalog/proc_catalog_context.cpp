/*
 * No fetch context exists yet, so freeing one trivially succeeds.
 */
#include "catalog/proc_catalog_context.h"

int16_t CLI_freeProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag) { return 0; }
