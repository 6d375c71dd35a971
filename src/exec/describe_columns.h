// Description of a statement's result columns: the server's description in
// the connection's shared SQLDA becomes the statement's own output SQLDA and
// one column descriptor per column, with the columns widened for a client
// code page whose characters take more bytes than the server's, timestamps
// presented as characters where the connection asks for it, and types the
// driver cannot present marked.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// 0, 1, 2 (the DESCRIBE goes on asynchronously: describe pending), 100 or
// -1. Does nothing once the statement is described (until the next
// prepare). Only a query has result columns of its own here: every other
// statement kind is described with none, whatever another statement's
// PREPARE left in the shared SQLDA.
int16_t CLI_describeResultColumns(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
