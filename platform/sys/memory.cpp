// Memory blocks of the runtime: plain heap blocks. The pool id is accepted
// and ignored; every pool is the process heap.
//
// Tests can make the service fail an allocation of their choice (the
// countdown of vyrrt_test.h). Until a test first asks, an allocation costs
// one relaxed load more than the heap's.
#include <atomic>
#include <cstdlib>

#include "vyrrt_test.h"
#include "vyrsys.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};  // answered since counting began
std::atomic<uint64_t> g_fail_at{0};      // allocation number that fails; 0 = none
std::atomic<bool> g_fail_after{false};   // every allocation after it fails too
std::atomic<uint64_t> g_failed{0};       // failed by the countdown since it was set

// False when the countdown fails this allocation.
bool admitAllocation() {
    if (!g_counting.load(std::memory_order_relaxed)) return true;
    const uint64_t n = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint64_t at = g_fail_at.load(std::memory_order_relaxed);
    if (at == 0 || n < at || (n > at && !g_fail_after.load(std::memory_order_relaxed))) return true;
    g_failed.fetch_add(1, std::memory_order_relaxed);
    return false;
}

}  // namespace

extern "C" int osAllocMemBlock(uint32_t pool, size_t size, uint32_t flags, void** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (!admitAllocation()) return -1;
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

void rtTestFailAllocation(uint64_t nth, bool and_after) {
    g_counting.store(true);
    g_fail_at.store(0);
    g_failed.store(0);
    g_fail_after.store(and_after);
    if (nth != 0) g_fail_at.store(g_allocations.load() + nth);
}

uint64_t rtTestAllocationCount() {
    g_counting.store(true);
    return g_allocations.load();
}

uint64_t rtTestFailedAllocations() { return g_failed.load(); }
