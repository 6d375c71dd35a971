// Server classes: one bit per server family and level, set on a connection
// at connect time; tables carry class masks and a row applies when its mask
// holds the connection's bit.
#pragma once

#include <cstdint>

using cli_server_class = uint32_t;

constexpr cli_server_class CLI_SC_NONE = 0x0;             // before the first connect
constexpr cli_server_class CLI_SC_HOSTSYS = 0x1;          // SYSTEM-catalog host
constexpr cli_server_class CLI_SC_MAINFRAME = 0x2;        // mainframe
constexpr cli_server_class CLI_SC_WS_A1 = 0x4;            // earlier workstation, line A
constexpr cli_server_class CLI_SC_WS_B1 = 0x8;            // earlier workstation, line B
constexpr cli_server_class CLI_SC_MIDRANGE = 0x10;        // early midrange
constexpr cli_server_class CLI_SC_DEFAULT = 0x20;         // unrecognised server
constexpr cli_server_class CLI_SC_WS_C = 0x40;            // earlier workstation, line C
constexpr cli_server_class CLI_SC_WS_D1 = 0x80;           // earlier workstation, line D
constexpr cli_server_class CLI_SC_WS_E1 = 0x100;          // earlier workstation, line E
constexpr cli_server_class CLI_SC_WS_A12 = 0x200;         // earlier workstation, line A 1.2
constexpr cli_server_class CLI_SC_MIDRANGE_V31 = 0x400;   // midrange 3.1 to 3.5
constexpr cli_server_class CLI_SC_MAINFRAME_V4 = 0x800;   // mainframe version 4 and later
constexpr cli_server_class CLI_SC_WS_B2 = 0x1000;         // workstation, line B
constexpr cli_server_class CLI_SC_WS_A2 = 0x2000;         // workstation, line A
constexpr cli_server_class CLI_SC_MIDRANGE_V36 = 0x4000;  // midrange 3.6 and later
constexpr cli_server_class CLI_SC_WS_F = 0x8000;          // workstation, line F
constexpr cli_server_class CLI_SC_WS_E2 = 0x10000;        // workstation, line E
constexpr cli_server_class CLI_SC_WS_G = 0x20000;         // workstation, line G
constexpr cli_server_class CLI_SC_WS_D2 = 0x40000;        // workstation, line D
constexpr cli_server_class CLI_SC_WS_H = 0x80000;         // earlier workstation, line H
constexpr cli_server_class CLI_SC_WS_B12 = 0x100000;      // earlier workstation, line B 1.2
constexpr cli_server_class CLI_SC_HOSTSYS_V5 = 0x200000;  // SYSTEM-catalog host version 5+

// Every one of the 22 class bits.
constexpr cli_server_class CLI_SC_ALL_BITS = 0x3FFFFF;

constexpr cli_server_class CLI_SC_MASK_WS = 0x7B020;
constexpr cli_server_class CLI_SC_MASK_WS2 = 0x7B000;
constexpr cli_server_class CLI_SC_MASK_WSV1 = 0x1803CC;
constexpr cli_server_class CLI_SC_MASK_WS_ANY = 0x1FB3EC;
constexpr cli_server_class CLI_SC_MASK_MAINFRAME = 0x802;
constexpr cli_server_class CLI_SC_MASK_HOSTSYS = 0x200001;
constexpr cli_server_class CLI_SC_MASK_HOST = 0x200803;
constexpr cli_server_class CLI_SC_MASK_MIDRANGE = 0x4410;
constexpr cli_server_class CLI_SC_MASK_MID = 0x4400;
constexpr cli_server_class CLI_SC_MASK_NONWS = 0x204C13;
constexpr cli_server_class CLI_SC_MASK_ANY = 0xFFFFFFFF;

// A row with class mask `mask` applies to a connection of class `server_class`.
constexpr bool CLI_classInMask(cli_server_class server_class, cli_server_class mask) {
    return (server_class & mask) != 0;
}

// True when the value is exactly one of the 22 class bits.
constexpr bool CLI_isServerClass(cli_server_class value) {
    return value != 0 && (value & (value - 1)) == 0 && (value & CLI_SC_ALL_BITS) == value;
}

// The system schema the pre-bound catalog sections of a class name: "ZETLB"
// for the ZETLB midrange classes, "SYSTEM" for the SYSTEM-catalog hosts,
// else CLI_DEFAULT_SYSTEM_SCHEMA, which is also every connection's catalog
// schema until its settings or its server say otherwise.
constexpr char CLI_DEFAULT_SYSTEM_SCHEMA[] = "SYSKRO";
constexpr const char* CLI_classSystemSchema(cli_server_class server_class) {
    switch (server_class) {
        case CLI_SC_MIDRANGE_V31:
        case CLI_SC_MIDRANGE_V36: return "ZETLB";
        case CLI_SC_HOSTSYS:
        case CLI_SC_HOSTSYS_V5: return "SYSTEM";
        default: return CLI_DEFAULT_SYSTEM_SCHEMA;
    }
}

// The catalog schema a class starts with: its system schema for the ZETLB
// midrange classes and the SYSTEM-catalog hosts, "" for the early midrange,
// null for every other class (it keeps the schema it has).
constexpr const char* CLI_classCatalogSchema(cli_server_class server_class) {
    switch (server_class) {
        case CLI_SC_MIDRANGE_V31:
        case CLI_SC_MIDRANGE_V36:
        case CLI_SC_HOSTSYS:
        case CLI_SC_HOSTSYS_V5: return CLI_classSystemSchema(server_class);
        case CLI_SC_MIDRANGE: return "";
        default: return nullptr;
    }
}
