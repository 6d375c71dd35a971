// Links: the current link per context, switching, unit of work, CONNECT
// RESET, SET CONNECTION and RELEASE, and a lost link.
#include <thread>

#include "fake_backend.h"

namespace {

uint32_t currentLink() {
    uint32_t link = 0xdeadbeef;
    EXPECT_EQ(rtGetConnectionHandle(&link), 0);
    return link;
}

// SET CONNECTION (sub-function 29) or RELEASE (23) of an alias.
int connectionControl(uint16_t function, const char* alias, SQLCA* sqlca) {
    cli_program_id id = programId("SQLL96N3");
    cli_runtime_info info = runtimeInfo();
    char buffer[19] = {};
    std::strncpy(buffer, alias, sizeof(buffer) - 1);
    rt_host_var var{460, sizeof(buffer), buffer, nullptr};
    rtStartCall(&id, &info, sqlca);
    rtAllocHostVars(CLI_LIST_INPUT, 1, function == 29 ? 11 : 12, 0);
    rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
    int rc = rtCall(40, function, CLI_LIST_INPUT, 0, 0);
    rtStopCall(0);
    return rc;
}

TEST_F(RuntimeTest, CurrentLinkPerContext) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    ASSERT_EQ(rtSetContextType(1), 0);
    SQLCA sqlca;
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(rtBeginContext(&a, 1, 0, &sqlca), 0);
    ASSERT_EQ(rtBeginContext(&b, 1, 0, &sqlca), 0);

    ASSERT_EQ(rtAttachContext(a, 0, &sqlca), 0);
    EXPECT_EQ(currentLink(), 0u);
    ASSERT_EQ(connectTo(" SAMPLE ", &sqlca), 0);
    // The CONNECT answer carries the server facts of the personality.
    EXPECT_EQ(std::string(sqlca.sqlerrp, 8), "SQL08012");
    EXPECT_EQ(rtSqlcaTokens(&sqlca),
              (std::vector<std::string>{"1", "1208", "TESTER", "SAMPLE", "QVYR/ORBA"}));
    uint32_t link_a = currentLink();
    ASSERT_NE(link_a, 0u);
    ASSERT_EQ(backend.connects.size(), 1u);
    EXPECT_EQ(backend.connects[0].alias, "SAMPLE");
    EXPECT_EQ(backend.connects[0].link, link_a);
    EXPECT_EQ(backend.connects[0].context, a);
    EXPECT_FALSE(backend.connects[0].exclusive);

    // A second CONNECT in the same context opens a second link; the first
    // stays open and can be made current again.
    ASSERT_EQ(connectTo("OTHER", &sqlca), 0);
    uint32_t link_a2 = currentLink();
    EXPECT_NE(link_a2, link_a);
    ASSERT_EQ(rtSetConnectionHandle(link_a), 0);
    EXPECT_EQ(currentLink(), link_a);

    // Context b has its own current link, unaffected by a.
    ASSERT_EQ(rtDetachContext(a, 0, &sqlca), 0);
    ASSERT_EQ(rtAttachContext(b, 0, &sqlca), 0);
    EXPECT_EQ(currentLink(), 0u);
    EXPECT_EQ(simpleCall(25, 3, &sqlca), RT_SQLCODE_NO_CONNECTION);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "08003");
    ASSERT_EQ(rtSetConnectionHandle(link_a2), 0);  // links are process-wide
    EXPECT_EQ(simpleCall(25, 3, &sqlca), 0);
    EXPECT_EQ(sqlca.sqlerrd[2], 7);  // the backend's outcome is copied whole
    EXPECT_EQ(backend.seen.back().link, link_a2);
    EXPECT_EQ(backend.seen.back().context, b);

    ASSERT_EQ(rtDetachContext(b, 0, &sqlca), 0);
    ASSERT_EQ(rtAttachContext(a, 0, &sqlca), 0);
    EXPECT_EQ(currentLink(), link_a);

    // Unknown handles are refused and change nothing; 0 means none.
    EXPECT_NE(rtSetConnectionHandle(0x7fff0000), 0);
    EXPECT_EQ(currentLink(), link_a);
    ASSERT_EQ(rtSetConnectionHandle(0), 0);
    EXPECT_EQ(currentLink(), 0u);
    rtTestInjectSqlcode(RT_TEST_OP_SET_HANDLE, 1, -1, nullptr);
    EXPECT_NE(rtSetConnectionHandle(link_a), 0);
    EXPECT_EQ(currentLink(), 0u);
}

TEST_F(RuntimeTest, UnitOfWorkAndConnectReset) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    EXPECT_EQ(rtInUnitOfWork(), 0);
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    uint32_t link = currentLink();
    EXPECT_EQ(rtInUnitOfWork(), 0);
    ASSERT_EQ(simpleCall(24, 1, &sqlca), 0);
    EXPECT_EQ(rtInUnitOfWork(), 1);
    ASSERT_EQ(simpleCall(21, 0, &sqlca), 0);
    EXPECT_EQ(rtInUnitOfWork(), 0);

    // CONNECT without a database reports the current link's facts.
    ASSERT_EQ(simpleCall(29, 0, &sqlca), 0);
    EXPECT_EQ(rtSqlcaTokens(&sqlca)[3], "INFO");

    // CONNECT RESET closes and forgets the current link.
    ASSERT_EQ(simpleCall(29, 3, &sqlca), 0);
    ASSERT_EQ(backend.closes.size(), 1u);
    EXPECT_EQ(backend.closes[0].first, link);
    EXPECT_EQ(backend.closes[0].second, RT_CLOSE_RESET);
    EXPECT_EQ(currentLink(), 0u);
    EXPECT_NE(rtSetConnectionHandle(link), 0);
    EXPECT_EQ(simpleCall(29, 0, &sqlca), RT_SQLCODE_NO_CONNECTION);
    // A reset with no link is a success that reaches nobody.
    EXPECT_EQ(simpleCall(29, 3, &sqlca), 0);
    EXPECT_EQ(backend.closes.size(), 1u);

    // A failed CONNECT opens nothing and leaves no current link.
    EXPECT_EQ(connectTo("NOSUCH", &sqlca), -1013);
    EXPECT_EQ(currentLink(), 0u);
}

TEST_F(RuntimeTest, SetConnectionAndReleaseByAlias) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("FIRST", &sqlca), 0);
    uint32_t first = currentLink();
    ASSERT_EQ(connectTo("SECOND", &sqlca), 0);
    uint32_t second = currentLink();

    ASSERT_EQ(connectionControl(29, "first", &sqlca), 0);
    EXPECT_EQ(currentLink(), first);
    EXPECT_EQ(connectionControl(29, "THIRD", &sqlca), RT_SQLCODE_CONNECTION_UNKNOWN);
    EXPECT_EQ(currentLink(), first);

    ASSERT_EQ(connectionControl(23, "SECOND", &sqlca), 0);
    ASSERT_EQ(backend.closes.size(), 1u);
    EXPECT_EQ(backend.closes[0].first, second);
    EXPECT_EQ(backend.closes[0].second, RT_CLOSE_RELEASE);
    EXPECT_NE(rtSetConnectionHandle(second), 0);
    EXPECT_EQ(currentLink(), first);
}

TEST_F(RuntimeTest, LostLinkFailsEveryCallUntilReset) {
    FakeBackend backend;
    rtRegisterBackend(&backend);
    SQLCA sqlca;
    ASSERT_EQ(connectTo("SAMPLE", &sqlca), 0);
    uint32_t link = currentLink();

    rtTestInjectLostLink(25, 2);
    EXPECT_EQ(simpleCall(25, 3, &sqlca), 0);
    EXPECT_EQ(simpleCall(25, 3, &sqlca), RT_SQLCODE_LINK_LOST);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "08001");
    ASSERT_EQ(backend.closes.size(), 1u);
    EXPECT_EQ(backend.closes[0].second, RT_CLOSE_LOST);
    // Later calls on it fail without reaching the backend; the handle stays
    // valid so that the caller can switch to it and reset it.
    size_t seen = backend.seen.size();
    EXPECT_EQ(simpleCall(21, 0, &sqlca), RT_SQLCODE_LINK_LOST);
    EXPECT_EQ(backend.seen.size(), seen);
    EXPECT_EQ(rtInUnitOfWork(), 0);
    ASSERT_EQ(rtSetConnectionHandle(0), 0);
    ASSERT_EQ(rtSetConnectionHandle(link), 0);
    EXPECT_EQ(simpleCall(29, 3, &sqlca), 0);
    EXPECT_EQ(backend.closes.size(), 1u);  // nothing more to close
    EXPECT_EQ(currentLink(), 0u);
}

TEST_F(RuntimeTest, AsyncOutstandingIsKeptPerContext) {
    ASSERT_EQ(rtSetContextType(1), 0);
    SQLCA sqlca;
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(rtBeginContext(&a, 0, 0, &sqlca), 0);
    ASSERT_EQ(rtSetAsyncOutstanding(1), 0);
    std::thread([&] {
        SQLCA s;
        ASSERT_EQ(rtBeginContext(&b, 0, 0, &s), 0);
        ASSERT_EQ(rtSetAsyncOutstanding(0), 0);
    }).join();
    EXPECT_EQ(rtTestContextInfo(a).async_outstanding, 1);
    EXPECT_EQ(rtTestContextInfo(b).async_outstanding, 0);
}

}  // namespace
