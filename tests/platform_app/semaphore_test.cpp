// The process semaphore: mutual exclusion, blocking, ownership.
#include <thread>

#include "fake_backend.h"

namespace {

TEST_F(RuntimeTest, SemaphoreSerialisesTwoThreads) {
    // Both threads run a read-modify-write with a pause inside it; any
    // overlap would lose increments or see the other inside.
    int counter = 0;
    // Number of threads between acquire and release. fetch_add returns the value before the
    // addition, so anything but 0 means the other thread is inside.
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(rtAcquireSemaphore(), 0);
            if (inside.fetch_add(1) != 0) overlap = true;
            // counter is a plain int on purpose: only the semaphore protects it. If both threads
            // read 7 here, both would write 8 and the total would fall short of 2 x 200 = 400.
            int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            inside.fetch_sub(1);
            ASSERT_EQ(rtReleaseSemaphore(), 0);
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 400);
}

TEST_F(RuntimeTest, SemaphoreBlocksUntilReleased) {
    ASSERT_EQ(rtAcquireSemaphore(), 0);
    std::atomic<bool> released{false};
    std::atomic<bool> acquired{false};
    std::atomic<bool> acquired_early{false};
    std::thread waiter([&] {
        EXPECT_EQ(rtAcquireSemaphore(), 0);
        // The main thread sets released before it releases the semaphore, so a waiter that was
        // properly blocked finds it true here. In the opposite order a correct run could look
        // early.
        if (!released.load()) acquired_early = true;
        acquired = true;
        EXPECT_EQ(rtReleaseSemaphore(), 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired.load());
    released = true;
    ASSERT_EQ(rtReleaseSemaphore(), 0);
    waiter.join();
    EXPECT_TRUE(acquired.load());
    EXPECT_FALSE(acquired_early.load());
}

TEST_F(RuntimeTest, SemaphoreReleaseNeedsTheHolder) {
    // Not held at all.
    EXPECT_EQ(rtReleaseSemaphore(), -1);
    // Held by another thread: refused, and the holder keeps it.
    ASSERT_EQ(rtAcquireSemaphore(), 0);
    int foreign = 0;
    // The join ends the thread before foreign is read.
    std::thread([&] { foreign = rtReleaseSemaphore(); }).join();
    EXPECT_EQ(foreign, -1);
    EXPECT_EQ(rtReleaseSemaphore(), 0);
    // One acquire allows one release, and the refused call from the other thread has not changed
    // that.
    EXPECT_EQ(rtReleaseSemaphore(), -1);
}

TEST_F(RuntimeTest, SemaphoreTakenTwiceByItsHolderNeedsTwoReleases) {
    ASSERT_EQ(rtAcquireSemaphore(), 0);
    ASSERT_EQ(rtAcquireSemaphore(), 0);
    // Two acquires less one release leave one hold, so the other thread must still wait.
    ASSERT_EQ(rtReleaseSemaphore(), 0);
    std::atomic<bool> got{false};
    std::thread other([&] {
        rtAcquireSemaphore();
        got = true;
        rtReleaseSemaphore();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got.load());  // still held once
    ASSERT_EQ(rtReleaseSemaphore(), 0);
    other.join();
    EXPECT_TRUE(got.load());
}

}  // namespace
