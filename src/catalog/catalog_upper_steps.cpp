// The steps of the catalogs that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "catalog/catalog_frame.h"
#include "catalog/dialects/catalog_families.h"
#include "catalog/proc_catalog_context.h"

namespace {

[[gnu::constructor]] void fillCatalogSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.close_catalog_cursor = CLI_catalogClose;
    steps.free_proc_catalog_context = CLI_freeProcCatalogContext;
    steps.fetch_catalog_row = CLI_catalogFetch;
    steps.build_catalog_row = CLI_buildCatalogRow;
}

}  // namespace
