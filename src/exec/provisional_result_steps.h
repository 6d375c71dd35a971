// Steps of statement execution that the result-set functions call, in the
// least form until procedure result sets are built: each answers S1000
// naming the step. The definitions are weak, so that the built steps take
// their place. None of them is reached before the step that sets up its
// case exists (a CALL with result sets).
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// FETCH from the statement's current procedure result-set cursor.
int16_t CLI_fetchProcResultSet(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
