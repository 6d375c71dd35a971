// Memory, latches, the runtime semaphore and per-thread buffers.
//
// One allocate/free pair over the memory service serves the whole driver and
// reports failures as S1001 on the caller's diagnostic list. A null latch
// stands for the runtime's process semaphore, so one release call serves
// both configurations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/frame_types.h"

// Set by the runtime-context code when the runtime cannot set up its
// application environment for this process: the driver then never releases
// the runtime semaphore. Never reset.
extern uint8_t cli_no_semaphore;

// *out := a block of `size` bytes (0 asks for 1), not cleared. Failure:
// *out := null, driver error 120 (S1001) on `diag` (may be null), -1.
int CLI_allocMemory(void** out, size_t size, cli_diag_list* diag);

// Frees *p when not null; *p := null in every case. A service failure
// records 120 (S1001) and gives -1.
int CLI_freeMemory(void** p, cli_diag_list* diag);

// Typed convenience forms.
template <typename T>
inline int CLI_allocMemory(T** out, size_t size, cli_diag_list* diag) {
    void* block = nullptr;
    int rc = CLI_allocMemory(&block, size, diag);
    *out = static_cast<T*>(block);
    return rc;
}
template <typename T>
inline int CLI_freeMemory(T** p, cli_diag_list* diag) {
    void* block = const_cast<void*>(static_cast<const void*>(*p));
    int rc = CLI_freeMemory(&block, diag);
    *p = nullptr;
    return rc;
}

// Places in the lock order. After the runtime semaphore a thread takes, in
// this order: a connection's entry latch, statement latches (SQLDisconnect
// holds every one of its connection's at once), the connection's call latch,
// its cancel latch, the environment latch, the handle-table latch. The last
// two guard counts and tables for a moment; the handle-table latch is taken
// last of all. Debug builds check the order, that no thread takes a latch it
// holds, releases one it does not hold or destroys one that is held;
// unordered latches are checked for the last three only.
enum cli_latch_rank : uint8_t {
    CLI_LATCH_UNORDERED = 0,
    CLI_LATCH_ENTRY = 1,
    CLI_LATCH_STMT = 2,
    CLI_LATCH_CALL = 3,
    CLI_LATCH_CANCEL = 4,
    CLI_LATCH_ENV = 5,
    CLI_LATCH_HANDLES = 6,
};

// Allocates and initialises a latch of that rank into *p. -1 when the
// latch service fails (the block stays in *p), or the allocation's result
// (*p null).
int CLI_createLatch(cli_latch** p, cli_latch_rank rank = CLI_LATCH_UNORDERED);
// Waits until the latch is free. -1 on a service failure.
int CLI_acquireLatch(cli_latch* latch);
// Null: releases the runtime semaphore. Else the latch service's result.
int CLI_releaseLatch(cli_latch* latch);
// Terminates and frees the latch; *p := null. -1 (block kept) on failure.
int CLI_destroyLatch(cli_latch** p);

// True when the calling thread holds the latch (null: false). Kept only by
// Debug builds, for their assertions; release builds answer false.
bool CLI_latchHeldByThisThread(const cli_latch* latch);

// 0 = taken; else the runtime's result.
int CLI_acquireRuntimeSemaphore();
// -1 without releasing while cli_no_semaphore is set; else the runtime's result.
int CLI_releaseRuntimeSemaphore();

// The calling thread's buffer of `size` bytes in the caller's per-thread
// table (cli_handle_table layout, indexed like the process thread-id table):
// zeroed when first made and when a thread new to the table takes a slot
// that has one; a known thread gets it unchanged. *index_out (may be null)
// := the thread's index. 0 or -1 (S1001 on `diag`).
int CLI_getThreadBuffer(void** out, cli_handle_table* per_thread, size_t size, uint32_t* index_out,
                        cli_diag_list* diag);

// Frees the thread-id table; capacity and count become 0. The per-thread
// tables belong to their callers.
int CLI_freeThreadTable();

// Capacity of the process thread-id table (for diagnostics and tests).
int32_t CLI_threadTableCapacity();
