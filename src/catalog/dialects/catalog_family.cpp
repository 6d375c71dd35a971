/*
 * Sorts a server class into its catalog family. Single classes are compared by value first and the
 * two workstation masks are tried last, so an exact match takes precedence over a mask. A class
 * that matches nothing gives none.
 */
#include "catalog/dialects/catalog_family.h"

#include "base/server_class.h"

cli_catalog_family CLI_catalogFamilyOf(uint32_t c) {
    if (c == CLI_SC_HOSTSYS || c == CLI_SC_HOSTSYS_V5) return cli_catalog_family::host_sys;
    if (c == CLI_SC_MAINFRAME || c == CLI_SC_MAINFRAME_V4) return cli_catalog_family::mainframe;
    if (c == CLI_SC_MIDRANGE) return cli_catalog_family::midrange_dynamic;
    if (c == CLI_SC_MIDRANGE_V31 || c == CLI_SC_MIDRANGE_V36) return cli_catalog_family::midrange;
    if (CLI_classInMask(c, CLI_SC_MASK_WS)) return cli_catalog_family::workstation;
    if (CLI_classInMask(c, CLI_SC_MASK_WSV1)) return cli_catalog_family::earlier_workstation;
    return cli_catalog_family::none;
}
