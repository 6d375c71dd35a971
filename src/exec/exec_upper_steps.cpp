// The steps of statement execution that lower layers run (base/upper_steps.h).

#include <cstring>

#include "base/upper_steps.h"
#include "exec/escape_translate.h"
#include "exec/input_descriptors.h"
#include "exec/param_binding.h"
#include "exec/proc_result_sets.h"
#include "exec/put_data.h"
#include "exec/statement_execute.h"

namespace {

// The escape clauses of a date, time or timestamp parameter's text, for the
// statement's connection. Without a connection the text stays as it is.
int16_t translateEscapes(cli_stmt* stmt, const char* text, char* output, int32_t capacity,
                         int32_t* output_length, cli_diag_list* diag) {
    const cli_dbc* dbc = stmt != nullptr ? stmt->dbc : nullptr;
    if (dbc == nullptr) {
        const size_t n = std::strlen(text);
        if (static_cast<int64_t>(n) >= capacity) return -1;
        std::memcpy(output, text, n + 1);
        *output_length = static_cast<int32_t>(n);
        return 0;
    }
    const uint8_t* map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    const char* source = text;
    uint8_t return_value = 0;
    return CLI_translateEscapes(&source, output, capacity, output_length, map, dbc->server_class, 0,
                                0, dbc->patch_ts_to_date, dbc->patch_ts_to_time, &return_value,
                                nullptr, dbc->wchartype, diag);
}

[[gnu::constructor]] void fillExecSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.exec_direct = CLI_execDirectWorker;
    steps.setup_input_sqlda = CLI_setupInputSqlda;
    steps.close_proc_result_set = CLI_closeProcResultSet;
    steps.translate_escapes = translateEscapes;
    steps.release_put_data_states = CLI_releasePutDataStates;
    steps.rebind_param = CLI_rebindParam;
}

}  // namespace
