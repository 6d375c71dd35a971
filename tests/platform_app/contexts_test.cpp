// Contexts: the driver's default-context and per-connection flows across
// threads, ending, attachment errors, interrupts and the forked child.
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fake_backend.h"

namespace {

uint32_t currentContext() {
    uint32_t out = 0xdeadbeef;
    SQLCA sqlca;
    EXPECT_EQ(rtGetCurrentContext(&out, 0, &sqlca), 0);
    EXPECT_EQ(sqlca.sqlcode, 0);
    return out;
}

TEST_F(RuntimeTest, DefaultContextFlowAcrossThreads) {
    // The driver's first call: context type 1, no context yet, so it begins
    // one attached to the calling thread and makes it the process default.
    ASSERT_EQ(rtSetContextType(1), 0);
    ASSERT_EQ(rtInitAppEnvironment(1), 0);
    EXPECT_EQ(currentContext(), 0u);
    SQLCA sqlca;
    uint32_t default_context = 0;
    ASSERT_EQ(rtBeginContext(&default_context, 0, 0, &sqlca), 0);
    ASSERT_NE(default_context, 0u);
    EXPECT_EQ(currentContext(), default_context);

    // A connection context is only created (option 1): the thread stays.
    uint32_t connection_context = 0;
    ASSERT_EQ(rtBeginContext(&connection_context, 1, 0, &sqlca), 0);
    EXPECT_NE(connection_context, default_context);
    EXPECT_EQ(currentContext(), default_context);

    std::thread other([&] {
        // A new thread is in no context until it attaches to the default.
        EXPECT_EQ(currentContext(), 0u);
        SQLCA s;
        EXPECT_EQ(rtAttachContext(default_context, 0, &s), 0);
        EXPECT_EQ(currentContext(), default_context);
        // Moving to the connection's context: detach, then attach.
        EXPECT_EQ(rtAttachContext(connection_context, 0, &s), RT_SQLCODE_CONTEXT_IN_USE);
        EXPECT_EQ(s.sqlcode, RT_SQLCODE_CONTEXT_IN_USE);
        EXPECT_EQ(rtDetachContext(default_context, 0, &s), 0);
        EXPECT_EQ(rtAttachContext(connection_context, 0, &s), 0);
        EXPECT_EQ(currentContext(), connection_context);
        EXPECT_EQ(rtTestContextInfo(connection_context).attached_threads, 1u);
    });
    other.join();
    // Its thread ended: the context no longer counts it.
    EXPECT_EQ(rtTestContextInfo(connection_context).attached_threads, 0u);

    // The main thread is untouched by the other thread's moves.
    EXPECT_EQ(currentContext(), default_context);

    // Ending the context the calling thread is in leaves it in none.
    uint32_t ending = default_context;
    ASSERT_EQ(rtEndContext(&ending, 0, 0, &sqlca), 0);
    EXPECT_EQ(ending, 0u);
    EXPECT_EQ(currentContext(), 0u);
    EXPECT_FALSE(rtTestContextInfo(default_context).live);
    EXPECT_EQ(rtAttachContext(default_context, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
    uint32_t again = default_context;
    EXPECT_EQ(rtEndContext(&again, 0, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
}

TEST_F(RuntimeTest, ContextEndedByAnotherThreadLeavesItsThreadsInNone) {
    ASSERT_EQ(rtSetContextType(1), 0);
    SQLCA sqlca;
    uint32_t context = 0;
    ASSERT_EQ(rtBeginContext(&context, 1, 0, &sqlca), 0);
    ASSERT_EQ(rtAttachContext(context, 0, &sqlca), 0);
    std::thread ender([&] {
        uint32_t c = context;
        SQLCA s;
        EXPECT_EQ(rtEndContext(&c, 0, 0, &s), 0);
    });
    ender.join();
    EXPECT_EQ(currentContext(), 0u);
    // The thread can move on to another context without a detach.
    uint32_t next = 0;
    ASSERT_EQ(rtBeginContext(&next, 0, 0, &sqlca), 0);
    EXPECT_EQ(currentContext(), next);
    EXPECT_NE(next, context);
}

TEST_F(RuntimeTest, ThreadAttachedBeforeTheFirstCallKeepsItsContext) {
    // An application thread that began a context of its own before the
    // driver's first call: after the driver's set-up calls it is still there
    // (and the driver adopts it as its default).
    SQLCA sqlca;
    uint32_t own = 0;
    ASSERT_EQ(rtBeginContext(&own, 0, 0, &sqlca), 0);
    ASSERT_EQ(rtSetContextType(1), 0);
    ASSERT_EQ(rtInitAppEnvironment(1), 0);
    EXPECT_EQ(currentContext(), own);
}

TEST_F(RuntimeTest, ProcessContextOfTypeZero) {
    // Before context type 1 every thread not attached shares one process
    // context, which cannot be ended.
    uint32_t here = currentContext();
    ASSERT_NE(here, 0u);
    uint32_t there = 0;
    std::thread([&] { there = currentContext(); }).join();
    EXPECT_EQ(here, there);
    SQLCA sqlca;
    EXPECT_EQ(rtDetachContext(here, 0, &sqlca), 0);
    EXPECT_EQ(currentContext(), here);
    uint32_t end = here;
    EXPECT_EQ(rtEndContext(&end, 0, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
}

TEST_F(RuntimeTest, ContextErrorsAreSqlcodes) {
    SQLCA sqlca;
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(rtBeginContext(&a, 1, 0, &sqlca), 0);
    ASSERT_EQ(rtBeginContext(&b, 1, 0, &sqlca), 0);
    EXPECT_EQ(rtDetachContext(a, 0, &sqlca), RT_SQLCODE_NOT_ATTACHED);
    EXPECT_EQ(sqlca.sqlcode, RT_SQLCODE_NOT_ATTACHED);
    EXPECT_EQ(rtDetachContext(0, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
    EXPECT_EQ(rtAttachContext(0x7fffffff, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
    EXPECT_EQ(rtInterruptContext(0x7fffffff, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
    EXPECT_EQ(rtBeginContext(nullptr, 1, 0, &sqlca), RT_SQLCODE_BAD_CONTEXT);
    // Option 0 while attached elsewhere is refused and creates nothing.
    ASSERT_EQ(rtAttachContext(a, 0, &sqlca), 0);
    uint32_t c = 0;
    EXPECT_EQ(rtBeginContext(&c, 0, 0, &sqlca), RT_SQLCODE_CONTEXT_IN_USE);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(currentContext(), a);
    // A failed allocation reported by the runtime.
    rtTestInjectAllocFailure(RT_TEST_OP_BEGIN_CONTEXT, 1);
    EXPECT_EQ(rtBeginContext(&c, 1, 0, &sqlca), RT_SQLCODE_NO_MEMORY);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "57011");
    EXPECT_EQ(c, 0u);
}

TEST_F(RuntimeTest, InterruptReachesOnlyTheRequestOfItsContext) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    backend.hold_execute = true;
    ASSERT_EQ(rtSetContextType(1), 0);

    // Two threads, each in its own context on its own link, both inside an
    // EXECUTE that runs until interrupted.
    uint32_t contexts[2] = {0, 0};
    int outcome[2] = {1, 1};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            SQLCA sqlca;
            ASSERT_EQ(rtBeginContext(&contexts[i], 0, 0, &sqlca), 0);
            ASSERT_EQ(connectTo(i == 0 ? "FIRST" : "SECOND", &sqlca), 0);
            ++ready;
            outcome[i] = simpleCall(24, 5, &sqlca);
        });
    }
    while (backend.waiting.load() < 2) std::this_thread::yield();
    ASSERT_EQ(ready.load(), 2);
    EXPECT_TRUE(rtTestContextInfo(contexts[0]).request_active);
    EXPECT_TRUE(rtInterruptRequested(contexts[1]) == false);

    SQLCA sqlca;
    ASSERT_EQ(rtInterruptContext(contexts[1], 0, &sqlca), 0);
    threads[1].join();
    EXPECT_EQ(outcome[1], RT_SQLCODE_INTERRUPTED);
    EXPECT_EQ(backend.waiting.load(), 1);  // the other request still runs
    {
        std::lock_guard<std::mutex> lock(backend.mutex);
        ASSERT_EQ(backend.interrupts.size(), 1u);
        EXPECT_EQ(backend.interrupts[0].first, contexts[1]);
        EXPECT_EQ(backend.interrupts[0].second, rtTestContextInfo(contexts[1]).current_link);
    }
    EXPECT_EQ(rtTestContextInfo(contexts[1]).interrupts, 1u);
    EXPECT_EQ(rtTestContextInfo(contexts[0]).interrupts, 0u);

    ASSERT_EQ(rtInterruptContext(contexts[0], 0, &sqlca), 0);
    threads[0].join();
    EXPECT_EQ(outcome[0], RT_SQLCODE_INTERRUPTED);

    // With no request running, an interrupt is counted and reaches no one:
    // the next request runs normally.
    backend.hold_execute = false;
    ASSERT_EQ(rtAttachContext(contexts[0], 0, &sqlca), 0);
    ASSERT_EQ(rtInterruptContext(contexts[0], 0, &sqlca), 0);
    EXPECT_EQ(rtTestContextInfo(contexts[0]).interrupts, 1u + 1u);
    EXPECT_EQ(simpleCall(24, 5, &sqlca), 0);
    std::lock_guard<std::mutex> lock(backend.mutex);
    EXPECT_EQ(backend.interrupts.size(), 2u);
}

TEST_F(RuntimeTest, ForkedChildStartsAfresh) {
    ASSERT_EQ(rtInitAppEnvironment(1), 0);
    ASSERT_EQ(rtSetContextType(1), 0);
    SQLCA sqlca;
    uint32_t parent_context = 0;
    ASSERT_EQ(rtBeginContext(&parent_context, 0, 0, &sqlca), 0);
    ASSERT_EQ(rtAcquireSemaphore(), 0);  // held by the parent at the fork

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit codes name the first check that failed.
        uint32_t out = 0;
        SQLCA s;
        if (rtGetCurrentContext(&out, 0, &s) != 0 || out != parent_context) _exit(10);
        if (rtInitAppEnvironment(1) != RT_SQLCODE_FORKED_CHILD) _exit(11);
        if (rtInitAppEnvironment(1) != 0) _exit(12);
        if (rtGetCurrentContext(&out, 0, &s) != 0 || out != 0) _exit(13);
        if (rtAttachContext(parent_context, 0, &s) != RT_SQLCODE_BAD_CONTEXT) _exit(14);
        uint32_t fresh = 0;
        if (rtBeginContext(&fresh, 0, 0, &s) != 0 || fresh == 0 || fresh == parent_context)
            _exit(15);
        // The semaphore starts free in the child.
        if (rtAcquireSemaphore() != 0 || rtReleaseSemaphore() != 0) _exit(16);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(rtReleaseSemaphore(), 0);
    // The parent is unaffected.
    EXPECT_EQ(rtInitAppEnvironment(1), 0);
    EXPECT_EQ(currentContext(), parent_context);
}

}  // namespace
