// Memory blocks of the runtime: plain heap blocks. The pool id is accepted
// and ignored; every pool is the process heap.
#include "vyrsys.h"

#include <cstdlib>

extern "C" int osAllocMemBlock(uint32_t pool, size_t size, uint32_t flags, void** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    // A zero-size request still gets a distinct block that can be freed.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        return -1;
    }
    *out = block;
    return 0;
}

extern "C" int osFreeMemBlock(uint32_t pool, void* block) {
    std::free(block);
    return 0;
}
