/*
 * Covers memory blocks, latches and the reset of an SQLCA, together with the test hook that makes
 * chosen allocations fail. The latch tests run real threads and join them before the latch is
 * terminated. The failure hook keeps state across calls, so the test that arms it also switches it
 * off.
 */
#include "vyrrt_test.h"
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

TEST(MemoryBlocks, AllocatesWritableBlocksAndToleratesSizeZero) {
    void* block = nullptr;
    ASSERT_EQ(osAllocMemBlock(OS_MEM_POOL_DRIVER, 4096, 0, &block), 0);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 4096);
    EXPECT_EQ(osFreeMemBlock(OS_MEM_POOL_DRIVER, block), 0);

    // A block of size zero still gets a non-null address and must be freed like others, so a
    // caller can read null as failure.
    void* empty = nullptr;
    ASSERT_EQ(osAllocMemBlock(OS_MEM_POOL_DRIVER, 0, 0, &empty), 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(osFreeMemBlock(OS_MEM_POOL_DRIVER, empty), 0);

    EXPECT_NE(osAllocMemBlock(OS_MEM_POOL_DRIVER, 16, 0, nullptr), 0);
}

TEST(Latches, SerialiseTwoThreads) {
    os_latch latch;
    std::memset(&latch, 0, sizeof(latch));
    ASSERT_EQ(osLatchInit(&latch, 1), 0);
    // A plain, non-atomic counter: only mutual exclusion keeps it exact.
    long counter = 0;
    constexpr int kRounds = 200000;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(osLatchAcquire(&latch), 0);
            // Reading and storing are separate steps to make a lost update possible: if both
            // threads saw 7, both would store 8 and the total would end one short of 400000.
            long seen = counter;
            counter = seen + 1;
            ASSERT_EQ(osLatchRelease(&latch), 0);
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter, 2L * kRounds);
    EXPECT_EQ(osLatchTerm(&latch), 0);
}

TEST(Latches, AcquireWaitsForTheHolder) {
    os_latch latch;
    std::memset(&latch, 0, sizeof(latch));
    ASSERT_EQ(osLatchInit(&latch, 1), 0);
    ASSERT_EQ(osLatchAcquire(&latch), 0);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        EXPECT_EQ(osLatchAcquire(&latch), 0);
        acquired = true;
        EXPECT_EQ(osLatchRelease(&latch), 0);
    });
    // Gives the waiter time to reach the latch. If it starts later than this, the check below
    // still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    ASSERT_EQ(osLatchRelease(&latch), 0);
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_EQ(osLatchTerm(&latch), 0);
}

TEST(Sqlca, InitResetsToSuccess) {
    SQLCA sqlca;
    std::memset(&sqlca, 0x5A, sizeof(sqlca));
    osInitSqlca(&sqlca);
    EXPECT_EQ(std::memcmp(sqlca.sqlcaid, "SQLCA   ", 8), 0);
    EXPECT_EQ(sqlca.sqlcabc, 136);
    EXPECT_EQ(sqlca.sqlcode, 0);
    EXPECT_EQ(sqlca.sqlerrml, 0);
    for (int32_t d : sqlca.sqlerrd) EXPECT_EQ(d, 0);
    // Warning flags are reset to blanks, not to zero bytes.
    for (char w : sqlca.sqlwarn) EXPECT_EQ(w, ' ');
    EXPECT_EQ(std::memcmp(sqlca.sqlstate, "00000", 5), 0);
}

TEST(MemoryBlocks, CountdownFailsTheNthAllocationAloneOrWithEveryLaterOne) {
    // Reports whether one allocation succeeded and frees it at once. A failed allocation must
    // leave the block pointer null.
    auto allocate = [] {
        void* block = nullptr;
        int rc = osAllocMemBlock(OS_MEM_POOL_DRIVER, 8, 0, &block);
        if (rc == 0) osFreeMemBlock(OS_MEM_POOL_DRIVER, block);
        else EXPECT_EQ(block, nullptr);
        return rc == 0;
    };
    // The count runs on across tests, so only the difference is compared. It includes failed
    // attempts: three successes and one failure give 4.
    const uint64_t before = rtTestAllocationCount();
    rtTestFailAllocation(3);
    EXPECT_TRUE(allocate());
    EXPECT_TRUE(allocate());
    EXPECT_FALSE(allocate());
    EXPECT_TRUE(allocate()) << "only the third fails";
    EXPECT_EQ(rtTestFailedAllocations(), 1u);
    EXPECT_EQ(rtTestAllocationCount() - before, 4u);

    // Arming again sets the failure count back to 0. With true, the second allocation and those
    // after it fail, hence 2 failures out of three tries.
    rtTestFailAllocation(2, true);
    EXPECT_EQ(rtTestFailedAllocations(), 0u);
    EXPECT_TRUE(allocate());
    EXPECT_FALSE(allocate());
    EXPECT_FALSE(allocate());
    EXPECT_EQ(rtTestFailedAllocations(), 2u);

    // Zero disarms the hook; left armed, it would make allocations in later tests fail.
    rtTestFailAllocation(0);
    EXPECT_TRUE(allocate());
    EXPECT_EQ(rtTestFailedAllocations(), 0u);
}
