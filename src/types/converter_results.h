// The results of a converter: an error or a warning posted on the list the
// converter was given, and the traced exit that hands the result back.
#pragma once

#include <cstdint>

#include "base/diagnostics.h"
#include "base/svc_trace.h"

// Posts the driver error and gives -1.
inline int16_t CLI_conversionError(int16_t error, cli_diag_list* diag) {
    CLI_recordDriverError(error, diag);
    return -1;
}

// Posts the driver warning and gives 1.
inline int16_t CLI_conversionWarning(int16_t warning, cli_diag_list* diag) {
    CLI_recordDriverError(warning, diag);
    return 1;
}

// Traces the exit of a converter and gives its result back.
inline int16_t CLI_conversionExit(uint32_t component, uint32_t function, int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(component, function, rc));
}
