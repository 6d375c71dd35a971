// The catalog close of each server family. Until the family modules open
// catalog cursors of their own, every catalog cursor comes from built text
// and closes as an ordinary cursor.

#include "catalog/dialects/catalog_close.h"

#include "catalog/dialects/catalog_family.h"
#include "server/statement_ops.h"

// Passes the close of a catalog cursor to CLI_closeSection, whichever of the six family functions
// is called, with its arguments and result unchanged. CLI_catalogCloseFor turns a server class
// into one of these functions by way of CLI_catalogFamilyOf. Nothing is kept between calls, so a
// caller may hold on to the pointer it gets.
int16_t CLI_catalogCloseWs(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}
int16_t CLI_catalogCloseWsV1(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}
int16_t CLI_catalogCloseMainframe(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}
int16_t CLI_catalogCloseHostSys(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}
int16_t CLI_catalogCloseMidDyn(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}
int16_t CLI_catalogCloseMid(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_closeSection(stmt, sqlca, diag);
}

// Selects by family, not by raw class, so classes of one family share a close. The default covers
// cli_catalog_family::none: the result is then null and must be tested before it is called.
cli_catalog_close_fn CLI_catalogCloseFor(uint32_t server_class) {
    switch (CLI_catalogFamilyOf(server_class)) {
        case cli_catalog_family::workstation: return CLI_catalogCloseWs;
        case cli_catalog_family::earlier_workstation: return CLI_catalogCloseWsV1;
        case cli_catalog_family::mainframe: return CLI_catalogCloseMainframe;
        case cli_catalog_family::host_sys: return CLI_catalogCloseHostSys;
        case cli_catalog_family::midrange_dynamic: return CLI_catalogCloseMidDyn;
        case cli_catalog_family::midrange: return CLI_catalogCloseMid;
        default: return nullptr;
    }
}
