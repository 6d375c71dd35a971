// The personality table.
#include "personality.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rt_backend.h"

namespace {

// Workstation servers report CCSID 1208, host and midrange servers 37.
// "ws-b2" is the current workstation family at the extended level (version
// 8: parameter description, array input, deferred prepare); the other
// current workstation lines answer at version 2, release 1, without it.
constexpr rt_personality kPersonalities[] = {
    {"ws-b2", "QVYR/ORBA", "SQL08012", 8, 1, 2, 1, 1208, 0x1000,
     "workstation, line B (current family)"},
    {"ws-b2-v2", "QVYR/ORBA", "SQL02010", 2, 1, 0, 1, 1208, 0x1000,
     "workstation, line B, version 2.1 (no extended level)"},
    {"ws-a2", "QVYR/ZERA", "SQL02010", 2, 1, 0, 1, 1208, 0x2000, "workstation, line A"},
    {"ws-f", "QVYR/MUVO", "SQL02010", 2, 1, 0, 1, 1208, 0x8000, "workstation, line F"},
    {"ws-e2", "QVYR/GERT", "SQL02010", 2, 1, 0, 1, 1208, 0x10000, "workstation, line E"},
    {"ws-g", "QVYR/WEMA", "SQL02010", 2, 1, 0, 1, 1208, 0x20000, "workstation, line G"},
    {"ws-d2", "QVYR/SOVAK", "SQL02010", 2, 1, 0, 1, 1208, 0x40000, "workstation, line D"},
    {"ws-a1", "QVYR/ZERA", "SQL01010", 1, 1, 0, 1, 1208, 0x4, "earlier workstation, line A"},
    {"ws-a12", "QVYR/ZERA", "SQL01020", 1, 2, 0, 1, 1208, 0x200, "earlier workstation, line A 1.2"},
    {"ws-b1", "QVYR/TOLM", "SQL01010", 1, 1, 0, 1, 1208, 0x8, "earlier workstation, line B"},
    {"ws-b12", "QVYR/TOLM", "SQL01020", 1, 2, 0, 1, 1208, 0x100000,
     "earlier workstation, line B 1.2"},
    {"ws-c", "QMERO/7 HLK", "SQL01000", 1, 0, 0, 1, 1208, 0x40, "earlier workstation, line C"},
    {"ws-d1", "QVYR/SOVAK", "SQL01010", 1, 1, 0, 1, 1208, 0x80, "earlier workstation, line D"},
    {"ws-e1", "QVYR/GERT", "SQL01010", 1, 1, 0, 1, 1208, 0x100, "earlier workstation, line E"},
    {"ws-h", "QVYR/TOLM MQ", "SQL01010", 1, 1, 0, 1, 1208, 0x80000, "earlier workstation, line H"},
    {"mainframe", "QVYR", "PZQ03010", 3, 1, 0, 1, 37, 0x2, "mainframe, version 3"},
    {"mainframe-v4", "QVYR", "PZQ04010", 4, 1, 0, 1, 37, 0x800, "mainframe, version 4"},
    {"mainframe-v5", "QVYR", "PZQ05010", 5, 1, 0, 1, 37, 0x800, "mainframe, version 5"},
    {"mainframe-v4-dbcs", "QVYR", "PZQ04010", 4, 1, 0, 1, 5035, 0x800,
     "mainframe, version 4, mixed double-byte CCSID"},
    {"hostsys", "QTARVO/KAPO", "KLT04010", 4, 1, 0, 1, 37, 0x1, "SYSTEM-catalog host"},
    {"hostsys-v5", "QTARVO/KAPO", "KLT05010", 5, 1, 0, 1, 37, 0x200000,
     "SYSTEM-catalog host, version 5"},
    {"hostsys-dbcs", "QTARVO/KAPO", "KLT04010", 4, 1, 0, 1, 930, 0x1,
     "SYSTEM-catalog host, mixed double-byte CCSID"},
    {"midrange", "QRN", "JWX02010", 2, 1, 0, 1, 37, 0x10, "early midrange"},
    {"midrange-v31", "QRN", "JWX03010", 3, 1, 0, 1, 37, 0x400, "ZETLB midrange 3.1"},
    {"midrange-v36", "QRN", "JWX03060", 3, 6, 0, 1, 37, 0x4000, "ZETLB midrange 3.6"},
    {"unknown", "QOTHER/SQL", "OTH01000", 1, 0, 0, 1, 1208, 0x20,
     "a product the driver does not know"},
};

}  // namespace

// Hands out the static table itself, so the pointer stays valid for the whole run and must not be
// freed. The count follows the array, so new rows need no change here.
const rt_personality* rtPersonalities(size_t* count) {
    if (count != nullptr) *count = sizeof(kPersonalities) / sizeof(kPersonalities[0]);
    return kPersonalities;
}

// The default is whichever row stands first; a row inserted above it would change what
// rtDbDirNormalise fills in for an empty personality.
const rt_personality* rtDefaultPersonality() { return &kPersonalities[0]; }

// Scans in table order and returns a pointer into the table, so a second row with the same name
// would never be found.
const rt_personality* rtFindPersonality(const char* name) {
    if (name == nullptr || *name == '\0') return rtDefaultPersonality();
    for (const rt_personality& p : kPersonalities) {
        if (std::strcmp(p.name, name) == 0) return &p;
    }
    // An unknown name gives null and not the default, which is how rtDbDirNormalise rejects a
    // misspelt personality.
    return nullptr;
}

void rtFillConnectSqlca(const rt_personality& personality, const std::string& user,
                        const std::string& database, SQLCA* sqlca) {
    if (sqlca == nullptr) return;
    char token1[16];
    char ccsid[16];
    // 16 bytes hold any 32-bit value: the longest, "-2147483648", takes 11 characters and a
    // terminator.
    std::snprintf(token1, sizeof(token1), "%d", static_cast<int>(personality.token1));
    std::snprintf(ccsid, sizeof(ccsid), "%d", static_cast<int>(personality.ccsid));
    // Must come first, since it resets the SQLCA and would wipe the fields set below. The token
    // order is fixed by position: for "ws-b2" it is "1", "1208", the user, the database and
    // "QVYR/ORBA".
    rtSetSqlcaOutcome(sqlca, 0, "00000", {token1, ccsid, user, database, personality.product});
    // Copies a fixed width with no terminator, so each table row must supply at least as many
    // characters as the field holds; a shorter string would be read past its end.
    std::memcpy(sqlca->sqlerrp, personality.sqlerrp, sizeof(sqlca->sqlerrp));
    // Both factors are 1 for every personality, the double-byte rows with CCSID 5035 and 930
    // included.
    sqlca->sqlerrd[0] = 1;
    sqlca->sqlerrd[1] = 1;
}
