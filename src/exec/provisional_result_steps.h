// Steps of statement execution that the result-set functions call, in the
// least form until statement preparation, the deferred describe and
// procedure result sets are built: each answers S1000 naming the step. The
// definitions are weak, so that the built steps take their place. None of
// them is reached before the step that sets up its case exists (a
// postponed prepare, a deferred describe, a CALL with result sets).
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// The prepare step. `text` null: the statement-text buffer.
int16_t CLI_prepareWorker(cli_stmt* stmt, char* text, uint8_t same_text, uint8_t replace_markers,
                          SQLCA* sqlca, cli_diag_list* diag);

// Builds the statement's output SQLDA and column descriptors from the
// connection's shared SQLDA after a DESCRIBE.
int16_t CLI_describeResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// FETCH from the statement's current procedure result-set cursor.
int16_t CLI_fetchProcResultSet(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
