// The trace mask of vyrwint, loaded from $VYRTRACEMASK when the runtime loads.
#include "vyrwint.h"

#include <cstdlib>

extern "C" {
uint32_t trcMask[4] = {0, 0, 0, 0};
}

namespace {

__attribute__((constructor)) void load_trace_mask() {
    const char* text = std::getenv("VYRTRACEMASK");
    if (text != nullptr && *text != '\0') {
        trcMask[0] = static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
    }
}

}  // namespace
