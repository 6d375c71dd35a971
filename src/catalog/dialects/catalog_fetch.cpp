// The catalog fetch of each server family. Until the family modules open
// catalog cursors of their own, every catalog cursor comes from built text
// and fetches as an ordinary cursor.

#include "catalog/dialects/catalog_fetch.h"

#include "catalog/dialects/catalog_family.h"
#include "server/statement_ops.h"

// Passes the fetch of a catalog row to CLI_sectionFetch, whichever of the six family functions is
// called, and returns its result as it is. CLI_catalogFetchFor picks the function for a server
// class by way of CLI_catalogFamilyOf. The functions add no state of their own, so the position in
// the rows is not tracked here.
int16_t CLI_catalogFetchWs(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}
int16_t CLI_catalogFetchWsV1(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}
int16_t CLI_catalogFetchMainframe(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}
int16_t CLI_catalogFetchHostSys(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}
int16_t CLI_catalogFetchMidDyn(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}
int16_t CLI_catalogFetchMid(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_sectionFetch(stmt, sqlca, diag);
}

// The families are the same as those of CLI_catalogCloseFor, so a class that gets a fetch here
// also gets a close there. A class of no family gives null, which the caller must test for.
cli_catalog_fetch_fn CLI_catalogFetchFor(uint32_t server_class) {
    switch (CLI_catalogFamilyOf(server_class)) {
        case cli_catalog_family::workstation: return CLI_catalogFetchWs;
        case cli_catalog_family::earlier_workstation: return CLI_catalogFetchWsV1;
        case cli_catalog_family::mainframe: return CLI_catalogFetchMainframe;
        case cli_catalog_family::host_sys: return CLI_catalogFetchHostSys;
        case cli_catalog_family::midrange_dynamic: return CLI_catalogFetchMidDyn;
        case cli_catalog_family::midrange: return CLI_catalogFetchMid;
        default: return nullptr;
    }
}
