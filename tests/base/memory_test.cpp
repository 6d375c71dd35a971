// Memory, latches, the runtime semaphore and per-thread buffers.

#include <thread>

#include "base_fixture.h"

namespace {

// Exercises the layer that the handle code rests on: allocation, latches, the runtime semaphore
// and one buffer per thread. Several tests start a second thread, because exclusion and ownership
// only show between threads. The thread table and the semaphore switch are global, so the tests
// that change them put them back before they end. The last test takes latches of different ranks,
// first in the permitted order and then against it, where a debug build must stop the process.
class Memory : public FrameTest {};

TEST_F(Memory, AllocationOfZeroBytesAndFreeOfNull) {
    void* block = nullptr;
    // A request for zero bytes still yields a block that can be written to and must be freed.
    ASSERT_EQ(CLI_allocMemory(&block, 0, &list_), 0);
    ASSERT_NE(block, nullptr);
    *static_cast<char*>(block) = 'x';  // at least one byte
    EXPECT_EQ(CLI_freeMemory(&block, &list_), 0);
    // The pointer is cleared through its address, so the second free below sees null, returns 0
    // and records nothing.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(CLI_freeMemory(&block, &list_), 0);
    EXPECT_EQ(states(), "");
}

TEST_F(Memory, LatchExcludesASecondThread) {
    cli_latch* latch = nullptr;
    ASSERT_EQ(CLI_createLatch(&latch), 0);
    ASSERT_NE(latch, nullptr);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(CLI_acquireLatch(latch), 0);
            long seen = counter;
            // Yielding between the read and the write invites the other thread in. Without
            // exclusion both would store the same value and the final count would fall short of 2
            // * 20000.
            std::this_thread::yield();
            counter = seen + 1;
            ASSERT_EQ(CLI_releaseLatch(latch), 0);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(CLI_destroyLatch(&latch), 0);
    EXPECT_EQ(latch, nullptr);
}

TEST_F(Memory, NullLatchStandsForTheRuntimeSemaphore) {
    ASSERT_EQ(CLI_acquireRuntimeSemaphore(), 0);
    // Passing null gives back the semaphore taken above. No latch object is involved.
    EXPECT_EQ(CLI_releaseLatch(nullptr), 0);
    // Released: another thread can take it now.
    std::thread other([] {
        EXPECT_EQ(CLI_acquireRuntimeSemaphore(), 0);
        EXPECT_EQ(CLI_releaseRuntimeSemaphore(), 0);
    });
    other.join();

    ASSERT_EQ(CLI_acquireRuntimeSemaphore(), 0);
    // With this set the release is refused and the semaphore stays held. It has to be cleared
    // again before the release that follows can succeed.
    cli_no_semaphore = 1;
    EXPECT_EQ(CLI_releaseRuntimeSemaphore(), -1);
    cli_no_semaphore = 0;
    EXPECT_EQ(CLI_releaseRuntimeSemaphore(), 0);
}

TEST_F(Memory, EachThreadKeepsItsOwnBuffer) {
    // The table is global and may hold threads from earlier tests. Emptied, it starts at the first
    // size, 50.
    CLI_freeThreadTable();
    cli_handle_table buffers{};
    void* mine = nullptr;
    uint32_t my_index = 99;
    ASSERT_EQ(CLI_getThreadBuffer(&mine, &buffers, 64, &my_index, &list_), 0);
    EXPECT_EQ(CLI_threadTableCapacity(), 50);
    EXPECT_EQ(buffers.capacity, 50);
    static_cast<char*>(mine)[0] = 'M';

    void* theirs = nullptr;
    uint32_t their_index = 99;
    char their_first = 1;
    std::thread other([&] {
        ASSERT_EQ(CLI_getThreadBuffer(&theirs, &buffers, 64, &their_index, nullptr), 0);
        their_first = static_cast<char*>(theirs)[0];
        static_cast<char*>(theirs)[0] = 'T';
        // A second request on the same thread must find the buffer already made for it and not a
        // new one.
        void* again = nullptr;
        ASSERT_EQ(CLI_getThreadBuffer(&again, &buffers, 64, nullptr, nullptr), 0);
        EXPECT_EQ(again, theirs);
    });
    // The join must come before the checks, as the captured variables are written by that thread.
    other.join();
    EXPECT_NE(theirs, mine);
    EXPECT_NE(their_index, my_index);
    EXPECT_EQ(their_first, 0);  // a new thread's buffer is zeroed

    void* again = nullptr;
    uint32_t index = 99;
    ASSERT_EQ(CLI_getThreadBuffer(&again, &buffers, 64, &index, &list_), 0);
    EXPECT_EQ(again, mine);
    EXPECT_EQ(index, my_index);
    EXPECT_EQ(static_cast<char*>(again)[0], 'M');  // a known thread's buffer is unchanged

    CLI_freeHandleTable(0, &buffers, nullptr);
    EXPECT_EQ(buffers.slots, nullptr);
    CLI_freeThreadTable();
    EXPECT_EQ(CLI_threadTableCapacity(), 0);
}

TEST_F(Memory, ManyThreadsGrowTheTableByFifty) {
    CLI_freeThreadTable();
    cli_handle_table buffers{};
    std::vector<std::thread> threads;
    // Full size from the start, so the elements stay in place while each thread writes to its own.
    std::vector<void*> got(60, nullptr);
    for (int i = 0; i < 60; ++i) {
        // One at a time, so that every thread id stays distinct while it runs.
        std::thread t([&, i] { CLI_getThreadBuffer(&got[i], &buffers, 16, nullptr, nullptr); });
        t.join();
    }
    // A thread id may be used again once its thread has been joined, so 60 threads need not mean
    // 60 entries. That is why only the step of 50 is checked.
    EXPECT_GE(CLI_threadTableCapacity(), 50);
    EXPECT_EQ(CLI_threadTableCapacity() % 50, 0);
    for (void* p : got) EXPECT_NE(p, nullptr);
    CLI_freeHandleTable(0, &buffers, nullptr);
    CLI_freeThreadTable();
}

}  // namespace

// Debug builds check how latches are used; a use against the rules stops
// the process. Release builds keep no record and skip this.
TEST(LatchChecks, UsesAgainstTheLockOrderStopTheProcess) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are kept by Debug builds";
#else
    // In this style each death test runs in a freshly started process, which suits a program that
    // also uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto latch = [](cli_latch_rank rank) {
        cli_latch* made = nullptr;
        EXPECT_EQ(CLI_createLatch(&made, rank), 0);
        return made;
    };
    cli_latch* entry = latch(CLI_LATCH_ENTRY);
    cli_latch* stmt = latch(CLI_LATCH_STMT);
    cli_latch* other_stmt = latch(CLI_LATCH_STMT);
    cli_latch* call = latch(CLI_LATCH_CALL);
    cli_latch* env = latch(CLI_LATCH_ENV);
    cli_latch* handles = latch(CLI_LATCH_HANDLES);

    // The order itself: entry, statements, call; each released in turn.
    ASSERT_EQ(CLI_acquireLatch(entry), 0);
    ASSERT_EQ(CLI_acquireLatch(stmt), 0);
    // Two latches of the same rank may be held together. Only going back to an earlier rank is
    // refused.
    ASSERT_EQ(CLI_acquireLatch(other_stmt), 0);
    EXPECT_TRUE(CLI_latchHeldByThisThread(stmt));
    ASSERT_EQ(CLI_acquireLatch(call), 0);
    ASSERT_EQ(CLI_acquireLatch(env), 0);
    ASSERT_EQ(CLI_acquireLatch(handles), 0);
    // Released in reverse, so the latch given back is the last one taken each time.
    for (cli_latch* held : {handles, env, call, other_stmt, stmt, entry})
        EXPECT_EQ(CLI_releaseLatch(held), 0);
    EXPECT_FALSE(CLI_latchHeldByThisThread(stmt));

    // The statements run in a child process. What they acquire is not held here, so the same
    // latches can be used in the next checks.
    EXPECT_DEATH(
        {
            CLI_acquireLatch(stmt);
            CLI_acquireLatch(entry);
        },
        "lock order");
    EXPECT_DEATH(
        {
            CLI_acquireLatch(env);
            CLI_acquireLatch(call);
        },
        "lock order");
    EXPECT_DEATH(
        {
            CLI_acquireLatch(handles);
            CLI_acquireLatch(env);
        },
        "lock order");
    // The semaphore has to be taken before the first latch, even before the entry latch, which is
    // the earliest in the order.
    EXPECT_DEATH(
        {
            CLI_acquireLatch(entry);
            CLI_acquireRuntimeSemaphore();
        },
        "semaphore comes before");
    EXPECT_DEATH(
        {
            CLI_acquireLatch(call);
            CLI_acquireLatch(call);
        },
        "takes a latch it holds");
    // No latch is held in this process by now, so the release has no matching acquire.
    EXPECT_DEATH(CLI_releaseLatch(call), "releases only a latch it holds");
    EXPECT_DEATH(
        {
            CLI_acquireLatch(handles);
            CLI_destroyLatch(&handles);
        },
        "destroyed free");
    // All six were released above, which destroying them requires.
    for (cli_latch** made : {&entry, &stmt, &other_stmt, &call, &env, &handles})
        EXPECT_EQ(CLI_destroyLatch(made), 0);
#endif
}
