// Binding of parameter markers: the record of what is bound to each marker
// of a statement.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"

// Creates or replaces the parameter record of marker `number` (from 1):
// kind 1 input, 2 input and output, 4 output; with `driver_copy` the record
// keeps its own copy of the value and its length.
// So far only its interface stands: it answers S1000 "Binding a parameter
// is not available yet" and -1, binding nothing.
int16_t CLI_bindParameterWorker(cli_stmt* stmt, int16_t number, int16_t kind, int16_t c_type,
                                int16_t sql_type, SQLULEN precision, int16_t scale, void* value,
                                SQLLEN buffer_length, SQLLEN* length, uint8_t driver_copy,
                                cli_diag_list* diag);
