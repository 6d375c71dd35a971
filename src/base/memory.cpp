// Memory, latches, the runtime semaphore and per-thread buffers.

#include "base/memory.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <mutex>

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "vyrapp.h"

uint8_t cli_no_semaphore = 0;

namespace {

constexpr uint32_t TRC_ALLOC = 64;
constexpr uint32_t TRC_FREE = 65;
constexpr uint32_t TRC_CREATE_LATCH = 82;
constexpr uint32_t TRC_ACQUIRE_LATCH = 50;
constexpr uint32_t TRC_RELEASE_LATCH = 51;
constexpr uint32_t TRC_DESTROY_LATCH = 52;
constexpr uint32_t TRC_ACQUIRE_SEM = 76;
constexpr uint32_t TRC_RELEASE_SEM = 77;
constexpr uint32_t TRC_THREAD_BUFFER = 205;
constexpr uint32_t TRC_FREE_THREADS = 206;

constexpr int32_t THREAD_TABLE_STEP = 50;

// Thread-id table: ids of threads that asked for a buffer; 0 = free. A
// thread keeps its index for the life of the table. Guarded by its own mutex
// because threads of different connections reach it outside the runtime
// semaphore when multithread support is on.
struct thread_id_table {
    int32_t capacity;
    int32_t count;
    uint32_t* ids;
};
thread_id_table thread_table{};
std::mutex thread_table_mutex;

void traceLatch(uint32_t function, const cli_latch* latch) {
    const void* address = latch;
    CLI_traceData(CLI_TRC_KIND_LATCH, CLI_TRC_FRAME, function, 1, sizeof address, &address);
}

uint32_t currentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

#ifndef NDEBUG
// Latches of each rank the calling thread holds.
thread_local uint32_t held_by_rank[CLI_LATCH_HANDLES + 1];

// Other threads may write the holder while it is read here, hence the atomic load. Relaxed order
// is enough for the check against the caller's own id, since only the caller stores that id.
uint32_t holderOf(const cli_latch* latch) {
    return __atomic_load_n(&latch->holder, __ATOMIC_RELAXED);
}

// The order a latch about to be taken keeps: nothing of its rank or later
// is held (but other statement latches beside a statement latch).
bool keepsOrder(const cli_latch* latch) {
    if (latch->rank == CLI_LATCH_UNORDERED) return true;
    // With an entry latch (1) and a statement latch (2) held, a call latch passes because ranks 3
    // to 6 are empty; another entry latch fails at rank 1. Unordered latches are counted at index
    // 0, which this loop never reaches.
    for (int rank = latch->rank; rank <= CLI_LATCH_HANDLES; ++rank) {
        if (held_by_rank[rank] == 0) continue;
        if (rank == CLI_LATCH_STMT && latch->rank == CLI_LATCH_STMT) continue;
        return false;
    }
    return true;
}

bool holdsOrderedLatches() {
    for (int rank = CLI_LATCH_ENTRY; rank <= CLI_LATCH_HANDLES; ++rank)
        if (held_by_rank[rank] != 0) return true;
    return false;
}

void noteTaken(cli_latch* latch) {
    __atomic_store_n(&latch->holder, currentThreadId(), __ATOMIC_RELAXED);
    ++held_by_rank[latch->rank];
}

void noteGiven(cli_latch* latch) {
    __atomic_store_n(&latch->holder, 0u, __ATOMIC_RELAXED);
    --held_by_rank[latch->rank];
}
#endif

}  // namespace

int CLI_allocMemory(void** out, size_t size, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ALLOC);
    void* block = nullptr;
    // The service is asked for at least one byte, and a null block counts as failure even with a
    // zero result, so a return of 0 means *out points to memory.
    int rc = osAllocMemBlock(OS_MEM_POOL_DRIVER, size == 0 ? 1 : size, 0, &block);
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_ALLOC, 2, rc);
    if (rc != 0 || block == nullptr) {
        *out = nullptr;
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC, -1);
    }
    *out = block;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC, 0);
}

int CLI_freeMemory(void** p, cli_diag_list* diag) {
    if (p == nullptr || *p == nullptr) return 0;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE);
    // *p is cleared before the result is looked at: a block whose free failed cannot be handed
    // back a second time through the same pointer.
    int rc = osFreeMemBlock(OS_MEM_POOL_DRIVER, *p);
    *p = nullptr;
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_FREE, 2, rc);
    if (rc != 0) {
        CLI_recordDriverError(CLI_ERR_NO_MEMORY, diag);
        return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE, -1);
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE, 0);
}

int CLI_createLatch(cli_latch** p, cli_latch_rank rank) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CREATE_LATCH);
    int rc = CLI_allocMemory(p, sizeof(cli_latch), nullptr);
    if (rc != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_CREATE_LATCH, rc);
    // The block arrives uncleared, and a holder of 0 is what marks a latch as free for the
    // assertion in CLI_destroyLatch.
    std::memset(*p, 0, sizeof(cli_latch));
    (*p)->rank = rank;
    traceLatch(TRC_CREATE_LATCH, *p);
    rc = osLatchInit(&(*p)->os, 1);
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_CREATE_LATCH, 2, rc);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_CREATE_LATCH, rc != 0 ? -1 : 0);
}

int CLI_acquireLatch(cli_latch* latch) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ACQUIRE_LATCH);
    traceLatch(TRC_ACQUIRE_LATCH, latch);
    assert(holderOf(latch) != currentThreadId() && "a thread takes a latch it holds");
    assert(keepsOrder(latch) && "latches are taken in the lock order");
    int rc = osLatchAcquire(&latch->os);
#ifndef NDEBUG
    // Noted only once the latch is really held, so a failed acquire leaves the holder and the rank
    // counts as they were.
    if (rc == 0) noteTaken(latch);
#endif
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_ACQUIRE_LATCH, 2, rc);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_ACQUIRE_LATCH, rc != 0 ? -1 : 0);
}

int CLI_releaseLatch(cli_latch* latch) {
    if (latch == nullptr) return CLI_releaseRuntimeSemaphore();
    CLI_traceEntry(CLI_TRC_FRAME, TRC_RELEASE_LATCH);
    traceLatch(TRC_RELEASE_LATCH, latch);
    assert(holderOf(latch) == currentThreadId() && "a thread releases only a latch it holds");
#ifndef NDEBUG
    // Must come before the service call: once the latch is released another thread may take it and
    // store its id, which a later clearing would erase.
    noteGiven(latch);
#endif
    int rc = osLatchRelease(&latch->os);
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_RELEASE_LATCH, 2, rc);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_RELEASE_LATCH, rc);
}

int CLI_destroyLatch(cli_latch** p) {
    if (p == nullptr || *p == nullptr) return 0;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DESTROY_LATCH);
    traceLatch(TRC_DESTROY_LATCH, *p);
    assert(holderOf(*p) == 0 && "a latch is destroyed free");
    int rc = osLatchTerm(&(*p)->os);
    CLI_traceServiceError(CLI_TRC_FRAME, TRC_DESTROY_LATCH, 2, rc);
    if (rc != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_DESTROY_LATCH, -1);
    rc = CLI_freeMemory(p, nullptr);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_DESTROY_LATCH, rc);
}

bool CLI_latchHeldByThisThread(const cli_latch* latch) {
#ifndef NDEBUG
    return latch != nullptr && holderOf(latch) == currentThreadId();
#else
    (void)latch;
    return false;
#endif
}

int CLI_acquireRuntimeSemaphore() {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ACQUIRE_SEM);
    // Only ranked latches count here; an unordered latch may be held while the semaphore is taken.
    assert(!holdsOrderedLatches() && "the runtime semaphore comes before every latch");
    int rc = rtAcquireSemaphore();
    CLI_traceServiceError(CLI_TRC_WORKER, TRC_ACQUIRE_SEM, 2, rc);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_ACQUIRE_SEM, rc);
}

int CLI_releaseRuntimeSemaphore() {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_RELEASE_SEM);
    if (cli_no_semaphore != 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_RELEASE_SEM, -1);
    int rc = rtReleaseSemaphore();
    CLI_traceServiceError(CLI_TRC_WORKER, TRC_RELEASE_SEM, 2, rc);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_RELEASE_SEM, rc);
}

// Finds or assigns the thread's index, grows the caller's table to reach it, then makes or reuses
// the buffer in that slot. The mutex covers all three steps, so growing a per-thread table is
// guarded too. Callers must ask for the same size each time for one table, because an existing
// buffer's size is not recorded.
int CLI_getThreadBuffer(void** out, cli_handle_table* per_thread, size_t size, uint32_t* index_out,
                        cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_THREAD_BUFFER);
    const uint32_t tid = currentThreadId();
    std::lock_guard<std::mutex> guard(thread_table_mutex);

    int32_t index = -1;
    int32_t free_index = -1;
    // The search goes on past a free entry, since the thread's own id may stand behind it; the
    // first free one is only remembered.
    for (int32_t i = 0; i < thread_table.count; ++i) {
        if (thread_table.ids[i] == tid) {
            index = i;
            break;
        }
        if (thread_table.ids[i] == 0 && free_index < 0) free_index = i;
    }
    const bool new_thread = index < 0;
    if (new_thread) {
        // Starting from nothing the capacity goes 0, 50, 100: with 50 ids and none free, the 51st
        // thread gets a table of 100, the old 50 are copied, and it takes index 50.
        if (free_index < 0 && thread_table.count >= thread_table.capacity) {
            int32_t capacity = thread_table.capacity + THREAD_TABLE_STEP;
            uint32_t* ids = nullptr;
            if (CLI_allocMemory(&ids, sizeof(uint32_t) * static_cast<size_t>(capacity), diag) != 0)
                return CLI_traceExit(CLI_TRC_FRAME, TRC_THREAD_BUFFER, -1);
            std::memset(ids, 0, sizeof(uint32_t) * static_cast<size_t>(capacity));
            if (thread_table.count > 0)
                std::memcpy(ids, thread_table.ids,
                            sizeof(uint32_t) * static_cast<size_t>(thread_table.count));
            // The old array is given up only when its ids are in the new one; a failed allocation
            // above leaves the table as it was.
            CLI_freeMemory(&thread_table.ids, nullptr);
            thread_table.ids = ids;
            thread_table.capacity = capacity;
        }
        index = free_index >= 0 ? free_index : thread_table.count++;
        thread_table.ids[index] = tid;
    }

    // Grows to the capacity of the id table, not just to this index: while that capacity is 50, a
    // thread at index 3 with an empty table makes 50 slots at once. The index is below that
    // capacity, so one growth is enough.
    if (per_thread->capacity < index + 1) {
        int32_t capacity = thread_table.capacity;
        void** slots = nullptr;
        if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(capacity), diag) != 0)
            return CLI_traceExit(CLI_TRC_FRAME, TRC_THREAD_BUFFER, -1);
        std::memset(slots, 0, sizeof(void*) * static_cast<size_t>(capacity));
        if (per_thread->slots != nullptr && per_thread->capacity > 0)
            std::memcpy(slots, per_thread->slots,
                        sizeof(void*) * static_cast<size_t>(per_thread->capacity));
        CLI_freeMemory(&per_thread->slots, nullptr);
        per_thread->slots = slots;
        per_thread->capacity = capacity;
    }

    // A reference, so that the allocation writes straight into the table; when it fails the slot
    // is null and the next call tries again.
    void*& buffer = per_thread->slots[index];
    if (buffer == nullptr) {
        if (CLI_allocMemory(&buffer, size, diag) != 0)
            return CLI_traceExit(CLI_TRC_FRAME, TRC_THREAD_BUFFER, -1);
        std::memset(buffer, 0, size == 0 ? 1 : size);
        per_thread->used += 1;
    } else if (new_thread) {
        // The slot was used by a thread that held this index before; its bytes must not show up in
        // the new thread's buffer.
        std::memset(buffer, 0, size == 0 ? 1 : size);
    }
    *out = buffer;
    if (index_out != nullptr) *index_out = static_cast<uint32_t>(index);
    return CLI_traceExit(CLI_TRC_FRAME, TRC_THREAD_BUFFER, 0);
}

// Indexes start again from 0 afterwards. A per-thread table that outlives this call keeps its
// buffers, and each is cleared when a newly numbered thread reaches it.
int CLI_freeThreadTable() {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_THREADS);
    std::lock_guard<std::mutex> guard(thread_table_mutex);
    int rc = CLI_freeMemory(&thread_table.ids, nullptr);
    thread_table.capacity = 0;
    thread_table.count = 0;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_THREADS, rc);
}

int32_t CLI_threadTableCapacity() {
    std::lock_guard<std::mutex> guard(thread_table_mutex);
    return thread_table.capacity;
}
