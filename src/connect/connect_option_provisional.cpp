// Provisional connection-option worker: the isolation and the atomic
// parameter-array default, with the class rules the connect relies on. The
// full worker of the connection options replaces this weak definition.

#include "connect/connect_option_worker.h"

#include "base/diagnostics.h"
#include "base/server_class.h"

namespace {

// Sets either of two statement defaults on a connection, the transaction isolation or the atomic
// parameter-array value, after testing the value against the server class. The worker refuses a
// lost link first, then any other option, then a connection that is not open, and reads
// server_class only after those tests. A value the class does not take is an error when from_api
// is nonzero; when it is zero, a value the class does take is stored in its place.
bool isolationAccepted(uint32_t value, uint32_t c) {
    switch (value) {
        case 1: return c != CLI_SC_HOSTSYS && c != CLI_SC_MAINFRAME;
        case 2:
        case 8: return true;
        case 4:
            return CLI_classInMask(c, CLI_SC_MIDRANGE | CLI_SC_MIDRANGE_V31 | CLI_SC_MIDRANGE_V36 |
                                          CLI_SC_MAINFRAME_V4 | CLI_SC_WS_B2 | CLI_SC_WS_A2 |
                                          CLI_SC_WS_F | CLI_SC_WS_E2 | CLI_SC_WS_G | CLI_SC_WS_D2 |
                                          CLI_SC_WS_B12);
        case 32: return CLI_classInMask(c, CLI_SC_MASK_MIDRANGE);
        default: return false;
    }
}

// Classes that refuse atomic arrays, and those that refuse non-atomic ones.
constexpr uint32_t ATOMIC_REFUSED = CLI_SC_HOSTSYS | CLI_SC_MAINFRAME | CLI_SC_WS_A1 |
                                    CLI_SC_MIDRANGE | CLI_SC_WS_C | CLI_SC_WS_A12 |
                                    CLI_SC_MIDRANGE_V31 | CLI_SC_MAINFRAME_V4 |
                                    CLI_SC_MIDRANGE_V36 | CLI_SC_HOSTSYS_V5;
constexpr uint32_t ATOMIC_REQUIRED =
    CLI_SC_WS_B1 | CLI_SC_WS_D1 | CLI_SC_WS_E1 | CLI_SC_WS_H | CLI_SC_WS_B12;

// The atomic value the class takes for `value`; false when it refuses it.
bool atomicAccepted(uint32_t value, uint32_t c, uint8_t* taken) {
    // *taken is written even when the answer is false, so the connect can store it: a value of 1
    // for a class in this mask gives false with *taken 0.
    if (CLI_classInMask(c, ATOMIC_REFUSED)) {
        *taken = 0;
        return value == 0;
    }
    if (CLI_classInMask(c, ATOMIC_REQUIRED)) {
        *taken = 1;
        return value == 1;
    }
    *taken = value == 0 ? 0 : 1;
    return value == 0 || value == 1;
}

}  // namespace

__attribute__((weak)) int16_t CLI_setConnectOptionWorker(cli_dbc* dbc, int16_t option,
                                                         uint32_t value, uint8_t from_api,
                                                         SQLCA* sqlca, cli_diag_list* diag) {
    if (dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, diag);
        return -1;
    }
    if (option != CLI_OPT_TXN_ISOLATION && option != CLI_OPT_PARAMOPT_ATOMIC) {
        CLI_recordDriverError(CLI_ERR_OPTION_TYPE, diag);
        return -1;
    }
    if (dbc->state != CLI_DBC_CONNECTED) {
        CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, diag);
        return -1;
    }
    const uint32_t c = dbc->server_class;
    if (option == CLI_OPT_TXN_ISOLATION) {
        // From the connect, a read-only connection to a midrange class gets 32 whatever was asked
        // for, and isolationAccepted then takes 32 for that mask.
        if (from_api == 0 && dbc->access_mode == 1 && CLI_classInMask(c, CLI_SC_MASK_MIDRANGE))
            value = 32;
        if (!isolationAccepted(value, c)) {
            if (from_api) {
                CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
                return -1;
            }
            value = 2;
        }
        dbc->stmt_defaults.isolation = value;
        // A plain 2 from the connect does not count as an explicit choice, but 2 from the API
        // does.
        if (from_api || value != 2) dbc->stmt_defaults.isolation_set = 1;
        return 0;
    }
    uint8_t taken = 0;
    // With from_api zero a refusal falls through, and the class's own value in taken is stored.
    if (!atomicAccepted(value, c, &taken) && from_api) {
        CLI_recordDriverError(CLI_ERR_NOT_CAPABLE, diag);
        return -1;
    }
    dbc->stmt_defaults.paramopt_atomic = taken;
    return 0;
}
