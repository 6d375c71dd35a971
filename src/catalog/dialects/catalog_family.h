// The catalog module family that serves a server class.
#pragma once

#include <cstdint>

enum class cli_catalog_family : uint8_t {
    none,         // a class without a catalog module
    workstation,  // the workstation classes and the unrecognised server
    earlier_workstation,
    mainframe,
    host_sys,          // SYSTEM-catalog hosts
    midrange_dynamic,  // the early midrange class
    midrange,          // the ZETLB midrange classes
};

cli_catalog_family CLI_catalogFamilyOf(uint32_t server_class);
