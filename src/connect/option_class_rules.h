// What each server class accepts for the options whose values depend on the
// server: isolation levels, atomic parameter arrays, alternative runtime
// calls and explain mode. Shared by the connection and statement options.
#pragma once

#include <cstdint>

#include <sql.h>

// Whether a connection of the class accepts the isolation value (1, 2, 4, 8
// or 32; every other value is refused).
bool CLI_isolationAccepted(SQLULEN value, uint32_t server_class);

// The atomic-array byte the class takes for `value` (*taken), and whether it
// accepts the value as given: the classes that cannot run arrays atomically
// take 0 and accept only 0, those that run them only atomically take 1 and
// accept only 1, the others take 0 for 0 and 1 for anything else and accept
// 0 and 1.
bool CLI_atomicAccepted(SQLULEN value, uint32_t server_class, uint8_t* taken);

// Classes that know the alternative runtime calls (option 1257).
bool CLI_classHasAltRuntimeCalls(uint32_t server_class);

// Classes that have the explain registers (option 1258).
bool CLI_classHasExplain(uint32_t server_class);
