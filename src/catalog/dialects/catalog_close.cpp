// The catalog close of each server family. Until the family modules open
// catalog cursors of their own, every catalog cursor comes from built text
// and closes as an ordinary cursor.

#include "catalog/dialects/catalog_close.h"

#include "base/server_class.h"
#include "server/statement_ops.h"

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

cli_catalog_close_fn CLI_catalogCloseFor(uint32_t c) {
    if (c == CLI_SC_HOSTSYS || c == CLI_SC_HOSTSYS_V5) return CLI_catalogCloseHostSys;
    if (c == CLI_SC_MAINFRAME || c == CLI_SC_MAINFRAME_V4) return CLI_catalogCloseMainframe;
    if (c == CLI_SC_MIDRANGE) return CLI_catalogCloseMidDyn;
    if (c == CLI_SC_MIDRANGE_V31 || c == CLI_SC_MIDRANGE_V36) return CLI_catalogCloseMid;
    if (CLI_classInMask(c, CLI_SC_MASK_WS)) return CLI_catalogCloseWs;
    if (CLI_classInMask(c, CLI_SC_MASK_WSV1)) return CLI_catalogCloseWsV1;
    return nullptr;
}
