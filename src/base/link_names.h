// The names a server link was opened with, kept so that a connection that
// would share the link can be checked against them.
#pragma once

#include <cstdint>

struct cli_link_names {
    char* name;      // the name the CONNECT named (alias or data source)
    char* uid;       // null: no user id was given
    char* pwd;       // wiped when freed
    uint32_t owner;  // handle of the connection whose CONNECT opened the link; 0 = none kept
};

// Keeps copies of the names (null stays null). False when memory fails:
// then nothing is kept, and a check against the names refuses.
bool CLI_keepLinkNames(cli_link_names* names, uint32_t owner, const char* name, const char* uid,
                       const char* pwd);
// Forgets the names; the password copy is wiped first.
void CLI_forgetLinkNames(cli_link_names* names);

// Two absent texts are equal, an absent and a present one differ; present
// ones compare byte for byte. The password form reads every byte of the
// longer text whatever differs first.
bool CLI_sameLinkText(const char* a, const char* b);
bool CLI_sameLinkSecret(const char* a, const char* b);
