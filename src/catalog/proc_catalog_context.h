// The fetch context of the procedure catalog on a statement.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Frees a statement's procedure-catalog fetch context. No context exists
// until the procedure catalog is built: 0.
int16_t CLI_freeProcCatalogContext(cli_stmt* stmt, cli_diag_list* diag);
