// The per-row states of a parameter's value while it is collected at
// execution time (cli_put_data_state, one per parameter-array row in the
// parameter record's put-data table): their making and their release.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/sqlda.h"

// Frees every state of the parameter: buffers freed, spill files closed
// (156, S1506 when that fails) and deleted, names freed; then the table
// (capacity and count 0). 0 or -1.
int16_t CLI_releasePutDataStates(cli_stmt* stmt, cli_param* param, cli_diag_list* diag);

// The parameter's table holds exactly `rows` fresh states (all fields 0,
// rebuild 1), its old ones released first. 0 or -1 (S1001).
int16_t CLI_makePutDataStates(cli_stmt* stmt, cli_param* param, uint32_t rows, cli_diag_list* diag);

// The state of `row`, or null.
inline cli_put_data_state* CLI_putDataState(const cli_param* param, uint32_t row) {
    if (param->put_data.slots == nullptr || row >= static_cast<uint32_t>(param->put_data.capacity))
        return nullptr;
    return static_cast<cli_put_data_state*>(param->put_data.slots[row]);
}
