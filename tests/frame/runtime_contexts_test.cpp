// Runtime contexts: the process default context and its life.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame/runtime_contexts.h"

namespace {

// Ending the default context returns 0 but leaves the caller's variable unchanged, whereas ending
// an own context sets it to 0.
TEST(RuntimeContexts, TheDefaultContextIsNeverEndedThroughEndContext) {
    ASSERT_EQ(CLI_ensureDefaultContext(), 0);
    uint32_t context = CLI_defaultContext();
    ASSERT_NE(context, 0u);
    EXPECT_EQ(CLI_endContext(&context), 0);
    EXPECT_EQ(context, CLI_defaultContext());

    uint32_t own = 0;
    ASSERT_EQ(CLI_beginContext(&own), 0);
    EXPECT_NE(own, 0u);
    EXPECT_NE(own, context);
    uint32_t kept = own;
    EXPECT_EQ(CLI_beginContext(&own), 0);  // a context that exists is left alone
    EXPECT_EQ(own, kept);
    EXPECT_EQ(CLI_endContext(&own), 0);
    EXPECT_EQ(own, 0u);
}

TEST(RuntimeContexts, AChildProcessForgetsTheParentsDefaultContext) {
    CLI_checkProcessChange();
    ASSERT_EQ(CLI_ensureDefaultContext(), 0);
    const uint32_t parent = CLI_defaultContext();
    ASSERT_NE(parent, 0u);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32_t current = 0;
        // This query must fail in the child, and the default must then read 0, before
        // CLI_ensureDefaultContext makes one for the new process.
        int first = CLI_getCurrentContext(&current);
        int forgot = CLI_defaultContext() == 0;
        int again = CLI_ensureDefaultContext();
        // The child answers through its exit status, because a gtest failure recorded there would
        // stay in its own memory. _exit also skips the exit handlers and buffered output copied
        // from the parent.
        _exit(first != 0 && forgot && again == 0 && CLI_defaultContext() != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(CLI_defaultContext(), parent);
}

}  // namespace
