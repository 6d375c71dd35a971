// Option values by server class.

#include "connect/option_class_rules.h"

#include "base/server_class.h"

namespace {

// Decides from the server class alone which option values a connection may use. The functions test
// the class against bit masks, hold no state and post no diagnostics, so reporting a refusal is
// left to the caller. The class passed in is expected to be a single bit, since one rule compares
// it for equality.
constexpr uint32_t REPEATABLE_READ_CLASSES = CLI_SC_MIDRANGE | CLI_SC_MIDRANGE_V31 |
                                             CLI_SC_MIDRANGE_V36 | CLI_SC_MAINFRAME_V4 |
                                             CLI_SC_MASK_WS2 | CLI_SC_WS_B12;

// Classes that refuse atomic arrays, and those that refuse non-atomic ones.
constexpr uint32_t ATOMIC_REFUSED = CLI_SC_HOSTSYS | CLI_SC_MAINFRAME | CLI_SC_WS_A1 |
                                    CLI_SC_MIDRANGE | CLI_SC_WS_C | CLI_SC_WS_A12 |
                                    CLI_SC_MIDRANGE_V31 | CLI_SC_MAINFRAME_V4 |
                                    CLI_SC_MIDRANGE_V36 | CLI_SC_HOSTSYS_V5;
// Shares no class with the refused group; a class in neither may choose.
constexpr uint32_t ATOMIC_REQUIRED =
    CLI_SC_WS_B1 | CLI_SC_WS_D1 | CLI_SC_WS_E1 | CLI_SC_WS_H | CLI_SC_WS_B12;

}  // namespace

bool CLI_isolationAccepted(SQLULEN value, uint32_t c) {
    switch (value) {
        // Two classes are excluded by equality, so their later variants, which have bits of their
        // own, accept this level.
        case SQL_TXN_READ_UNCOMMITTED: return c != CLI_SC_HOSTSYS && c != CLI_SC_MAINFRAME;
        case SQL_TXN_READ_COMMITTED:
        case SQL_TXN_SERIALIZABLE: return true;
        case SQL_TXN_REPEATABLE_READ: return CLI_classInMask(c, REPEATABLE_READ_CLASSES);
        case 32: return CLI_classInMask(c, CLI_SC_MASK_MIDRANGE);
        default: return false;
    }
}

bool CLI_atomicAccepted(SQLULEN value, uint32_t c, uint8_t* taken) {
    // *taken is set on every path, also when the value is refused, so it can serve as the
    // substitute. Here 1 gives false with 0 taken; for a class free to choose, 7 gives false with
    // 1 taken.
    if (CLI_classInMask(c, ATOMIC_REFUSED)) {
        *taken = 0;
        return value == 0;
    }
    if (CLI_classInMask(c, ATOMIC_REQUIRED)) {
        *taken = 1;
        return value == 1;
    }
    *taken = value == 0 ? 0 : 1;
    return value == 0 || value == 1;
}

bool CLI_classHasAltRuntimeCalls(uint32_t c) {
    return CLI_classInMask(c, CLI_SC_MASK_WS2 | CLI_SC_WS_B12);
}

bool CLI_classHasExplain(uint32_t c) { return CLI_classInMask(c, CLI_SC_MASK_WS2); }
