// SQLGetFunctions.

#include "connect/get_functions.h"

#include <cstring>

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/svc_trace.h"
#include "vyrcli.h"

namespace {

// Tells which API functions a connection supports, for one id or for all at once. The API worker
// checks the connection's state and the answer pointer, then hands over to CLI_getFunctionsWorker.
// Each answer comes from `supported`, so the single, array and bit-map forms agree. The array form
// gets there by calling the worker again for each id, the bit map by asking directly.
constexpr uint32_t TRC_GET_FUNCTIONS = 24;  // component 86
constexpr int16_t ALL_FUNCTIONS = 0;
constexpr int16_t ODBC3_ALL_FUNCTIONS = 999;
// Entries of the array SQL_API_ALL_FUNCTIONS answers: every one is written.
constexpr int16_t ODBC2_FUNCTION_ENTRIES = 100;

uint16_t supported(const cli_dbc* dbc, int16_t id) {
    // The ranges hold on every connection and are tested first, so a case in the switch matters
    // only for an id outside them. An id named nowhere is unsupported.
    if (id >= 1 && id <= 23) return 1;
    if (id >= 40 && id <= 54) return 1;
    if (id >= 59 && id <= 67) return 1;
    switch (id) {
        case SQL_API_SQLCOLUMNPRIVILEGES:
        case SQL_API_SQLTABLEPRIVILEGES: return dbc->patch_hide_privileges ? 0 : 1;
        case SQL_API_SQLDATASOURCES: return 1;
        case SQL_API_SQLDESCRIBEPARAM: return dbc->describe_param ? 1 : 0;
        case SQL_API_SQLSETSCROLLOPTIONS:
        case SQL_API_SQLBINDPARAMETER:
        case SQL_API_SQLGETENVATTR:
        case SQL_API_SQLSETENVATTR:
        case SQL_API_SQLSETCOLATTRIBUTES:
        case SQL_API_SQLGETSQLCA:
        case SQL_API_SQLSETCONNECTION: return 1;
        case SQL_API_SQLGETLENGTH:
        case SQL_API_SQLGETPOSITION:
        case SQL_API_SQLGETSUBSTRING:
        case SQL_API_SQLBINDFILETOCOL:
        case SQL_API_SQLBINDFILETOPARAM:
            return CLI_classInMask(dbc->server_class, CLI_SC_MASK_WS2) ? 1 : 0;
        default: return 0;
    }
}

}  // namespace

int16_t CLI_getFunctionsWorker(cli_dbc* dbc, int16_t function, uint16_t* out, uint8_t nested) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_GET_FUNCTIONS);
    // With `nested` set the call writes exactly one entry, even for the two ids that otherwise
    // fill a whole array. The caller's array needs 100 entries here and 250 in the next branch.
    if (function == ALL_FUNCTIONS && !nested) {
        out[0] = 0;
        for (int16_t id = 1; id < ODBC2_FUNCTION_ENTRIES; ++id)
            CLI_getFunctionsWorker(dbc, id, &out[id], 1);
    } else if (function == ODBC3_ALL_FUNCTIONS && !nested) {
        // A driver manager asks for the bit map first: every id the table
        // answers, one bit each, so none of its words is left unwritten.
        std::memset(out, 0, CLI_ODBC3_FUNCTION_WORDS * sizeof *out);
        // The high bits of the id choose the word and the low four the bit: id 58 is bit 10 of
        // word 3, since 58 = 3 * 16 + 10. The last id is 3999, which still fits int16_t.
        for (int32_t id = 1; id < CLI_ODBC3_FUNCTION_WORDS * 16; ++id)
            if (supported(dbc, static_cast<int16_t>(id)))
                out[id >> 4] = static_cast<uint16_t>(out[id >> 4] | (1u << (id & 0xF)));
    } else {
        *out = supported(dbc, function);
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_GET_FUNCTIONS, 0));
}

int16_t CLI_getFunctionsApiWorker(cli_api_call* call, uint16_t function, uint16_t* supported_out) {
    cli_dbc* dbc = call->dbc;
    // A lost link must be tested first, because the next test would also catch it and report a
    // sequence error instead.
    if (dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, call->diag);
        return SQL_ERROR;
    }
    if (dbc->state != CLI_DBC_CONNECTED) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, call->diag);
        return SQL_ERROR;
    }
    if (supported_out == nullptr) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, call->diag);
        return SQL_ERROR;
    }
    // An id above 32767 turns negative in this cast, for example 40000 into -25536, and is
    // answered as unsupported.
    return CLI_getFunctionsWorker(dbc, static_cast<int16_t>(function), supported_out, 0);
}
