// Large-object values read through their locators.
#include "types/locator_data.h"

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "types/converter_results.h"

namespace {

constexpr uint32_t TRC_LOCATOR_DATA = 173;

}  // namespace

int16_t CLI_getLocatorData(cli_stmt* /*stmt*/, void* /*target*/, SQLLEN /*target_length*/,
                           SQLLEN* /*out_length*/, int16_t /*c_type*/, uint32_t /*locator*/,
                           int16_t /*locator_sql_type*/, uint32_t /*start*/, SQLCA* /*sqlca*/,
                           cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_LOCATOR_DATA);
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_LOCATOR_DATA,
                              CLI_conversionError(CLI_ERR_NOT_CAPABLE, diag));
}
