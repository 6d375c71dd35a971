// Server personalities: what a database answers to CONNECT, and so which
// server class the driver detects for it. One per server family and level
// the driver tells apart, plus one product it does not know.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "vyrsys.h"

struct rt_personality {
    const char* name;     // e.g. "ws-b2"; the directory names it
    const char* product;  // product text, CONNECT token 5
    const char* sqlerrp;  // 8 characters: 3 letters, version, release, modification
    uint16_t version;     // as sqlerrp states them
    uint16_t release;
    uint16_t modification;
    int32_t token1;         // CONNECT token 1
    int32_t ccsid;          // CONNECT token 2: the server's CCSID
    uint32_t server_class;  // class the driver derives from the above
    const char* description;
};

// The table; the first row is the default.
const rt_personality* rtPersonalities(size_t* count);
// The personality of that name (exact), or null. Null or empty: the default.
const rt_personality* rtFindPersonality(const char* name);
const rt_personality* rtDefaultPersonality();

// Fills the SQLCA of a successful CONNECT: sqlcode 0, sqlerrp, the tokens
// token1, CCSID, user, database and product text, and expansion factors 1.
void rtFillConnectSqlca(const rt_personality& personality, const std::string& user,
                        const std::string& database, SQLCA* sqlca);
