// Parameter binding (its interface so far; see param_binding.h).

#include "exec/param_binding.h"

#include "frame/api_frame.h"

int16_t CLI_bindParameterWorker(cli_stmt* stmt, int16_t number, int16_t kind, int16_t c_type,
                                int16_t sql_type, SQLULEN precision, int16_t scale, void* value,
                                SQLLEN buffer_length, SQLLEN* length, uint8_t driver_copy,
                                cli_diag_list* diag) {
    CLI_recordNotYetAvailable("Binding a parameter", diag);
    return -1;
}
