// Put-data states of parameters.

#include "exec/put_data.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "vyrsys.h"

int16_t CLI_releasePutDataStates(cli_stmt* stmt, cli_param* param, cli_diag_list* diag) {
    cli_handle_table& table = param->put_data;
    int16_t rc = 0;
    // The lesser of the two counts bounds the loop, so a table whose making stopped early is
    // walked only as far as it was filled: with capacity 5 and the third allocation failed, used
    // is 2 and rows 0 and 1 are freed.
    const int32_t count = table.used < table.capacity ? table.used : table.capacity;
    for (int32_t r = 0; table.slots != nullptr && r < count; ++r) {
        auto* state = static_cast<cli_put_data_state*>(table.slots[r]);
        if (state == nullptr) continue;
        if (CLI_freeMemory(&state->buffer, diag) != 0) rc = -1;
        if (state->spill_file != 0) {
            if (osCloseFile(state->spill_file) != 0) {
                CLI_recordDriverError(CLI_ERR_FILE_CLOSE, diag);
                rc = -1;
            }
            state->spill_file = 0;
        }
        if (state->spill_file_name != nullptr) {
            osDeleteFile(state->spill_file_name);
            if (CLI_freeMemory(&state->spill_file_name, diag) != 0) rc = -1;
        }
        // The state goes last, since its buffer, file handle and name are reached through it.
        if (CLI_freeMemory(&table.slots[r], diag) != 0) rc = -1;
    }
    if (CLI_freeMemory(&table.slots, diag) != 0) rc = -1;
    table.capacity = 0;
    table.used = 0;
    (void)stmt;
    return rc;
}

int16_t CLI_makePutDataStates(cli_stmt* stmt, cli_param* param, uint32_t rows,
                              cli_diag_list* diag) {
    if (CLI_releasePutDataStates(stmt, param, diag) != 0) return -1;
    cli_handle_table& table = param->put_data;
    if (rows == 0) return 0;
    if (CLI_allocMemory(&table.slots, sizeof(void*) * rows, diag) != 0) return -1;
    std::memset(table.slots, 0, sizeof(void*) * rows);
    // Set only once the zeroed slots exist: CLI_putDataState then finds null, not garbage, for a
    // row whose state is not made yet.
    table.capacity = static_cast<int32_t>(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        cli_put_data_state* state = nullptr;
        if (CLI_allocMemory(&state, sizeof *state, diag) != 0) return -1;
        std::memset(state, 0, sizeof *state);
        state->rebuild_variable = 1;
        table.slots[r] = state;
        // Counted row by row, so that after a failed allocation the next release frees the states
        // already made.
        table.used = static_cast<int32_t>(r + 1);
    }
    return 0;
}
