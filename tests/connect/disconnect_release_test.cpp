// SQLDisconnect, SQLSetConnection, kept links and the release of handles in
// every state.

#include "connect_fixture.h"

namespace {

class DisconnectTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("DBA");
        ASSERT_EQ(execSecondLink("DBA", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
    }
    // Kept blocks must not outlive the test: the next SQLAllocConnect would
    // take them.
    void TearDown() override {
        if (henv_ != SQL_NULL_HENV) CLI_testEnvOf(henv_)->keep_connect = 0;
        ConnectTest::TearDown();
    }
};

TEST_F(DisconnectTest, OpenWorkIsCommittedUnderAutocommitAndLeftToTheServerWithout) {
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    CLI_testDbcOf(h)->uow_open = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);

    writeIni("[DBA]\nAutoCommit=0\n");
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (2)"), 0);
    CLI_testDbcOf(h)->uow_open = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);  // the application's own work does not stop it
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);        // CONNECT RESET rolled it back

    // Work the driver itself left open must be ended first.
    ASSERT_EQ(connect(h, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    CLI_testDbcOf(h)->uow_open = 1;
    CLI_testDbcOf(h)->driver_query_open = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "25000"));
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_CONNECTED);
    CLI_testDbcOf(h)->driver_query_open = 0;
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(DisconnectTest, DisconnectDropsTheApplicationsStatementsAndRefusesWhileBusy) {
    SQLHDBC h = newDbc();
    EXPECT_EQ(SQLDisconnect(h), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "08003"));
    EXPECT_EQ(SQLSetConnection(h), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "08003"));

    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(SQLSetConnection(h), SQL_SUCCESS);
    SQLHSTMT s1 = SQL_NULL_HSTMT, s2 = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h, &s1), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocStmt(h, &s2), SQL_SUCCESS);
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, s2)->data_at_exec = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1010"));
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, s2)->data_at_exec = 0;
    CLI_testDbcOf(h)->async_pending = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_ERROR);
    CLI_testDbcOf(h)->async_pending = 0;

    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(CLI_testDbcOf(h)->statements, 0);
    EXPECT_EQ(SQLFreeStmt(s1, SQL_DROP), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    dbcs_.clear();
}

TEST_F(DisconnectTest, ALostLinkDisconnectsWithInformation) {
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    rtTestInjectLostLink(RT_TEST_ANY_CALL, 1);
    EXPECT_EQ(exec(h, "INSERT INTO T VALUES (1)"), -1);
    ASSERT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_LOST);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "01002"));
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 0);
    // The block connects afresh.
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(DisconnectTest, KeptLinkIsReusedOnlyForTheSameNames) {
    addUser("DBA", "ALICE", "pa");
    addUser("DBA", "BOB", "pb");
    writeIni("[DBA]\nMultiConnect=0\nKeepConnect=1\nCommitCount=3\n");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    cli_dbc* dbc = CLI_testDbcOf(h);
    dbc->commit_count = 7;  // as an application's option change would
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(dbc->state, CLI_DBC_KEPT_LINK);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 0);

    rtTestClearCallLog();
    ASSERT_EQ(connect(h, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);  // no server round trip
    EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED);
    EXPECT_EQ(dbc->commit_count, 3u);  // the data source's value again
    EXPECT_EQ(dbc->server_class, CLI_SC_WS_B2);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    ASSERT_EQ(dbc->state, CLI_DBC_KEPT_LINK);

    // Another user: the kept link is closed and a new one opened.
    rtTestClearCallLog();
    ASSERT_EQ(connect(h, "DBA", "BOB", "pb"), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 1);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 2);
    EXPECT_STREQ(dbc->uid, "BOB");
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // A password that differs is another connect too.
    rtTestClearCallLog();
    EXPECT_EQ(connect(h, "DBA", "BOB", "wrong"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "28000"));
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 1);
    EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
}

TEST_F(DisconnectTest, FreeInEveryState) {
    SQLHDBC h = newDbc();
    // Allocated: freed at once.
    EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    dbcs_.clear();

    // Connected: refused, and so is the environment while it has connections.
    h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h, &s), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(h), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1010"));
    EXPECT_EQ(SQLFreeEnv(env()), SQL_ERROR);
    EXPECT_EQ(SQLFreeStmt(s, SQL_CLOSE), SQL_SUCCESS);  // no cursor: nothing to do
    EXPECT_EQ(SQLFreeStmt(s, 4), SQL_ERROR);
    EXPECT_EQ(SQLFreeStmt(s, SQL_DROP), SQL_SUCCESS);

    // Kept link (state 8) with nothing left to keep it: the free closes it.
    CLI_testEnvOf(env())->multi_connect = 0;
    CLI_testEnvOf(env())->keep_connect = 1;
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    ASSERT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_KEPT_LINK);
    CLI_testEnvOf(env())->keep_connect = 0;
    rtTestClearCallLog();
    EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 1);
    EXPECT_EQ(CLI_testEnvOf(env())->settings_applied, 0);
    dbcs_.clear();
    EXPECT_EQ(SQLFreeEnv(env()), SQL_SUCCESS);
    henv_ = SQL_NULL_HENV;
}

// In the single-link mode a kept block holds the link the other
// connections use: freeing it, or disconnecting the others, keeps the link
// for whoever still uses it.
TEST_F(DisconnectTest, SharedLinkOutlivesAKeptBlockAndIsKeptForIt) {
    writeIni("[DBA]\nMultiConnect=0\nKeepConnect=1\n");
    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
    ASSERT_EQ(CLI_testDbcOf(b)->state, CLI_DBC_KEPT_LINK);
    // The free of the kept block leaves the first connection's link.
    CLI_testEnvOf(env())->keep_connect = 0;
    rtTestClearCallLog();
    EXPECT_EQ(SQLFreeConnect(b), SQL_SUCCESS);
    dbcs_.erase(dbcs_.begin() + 1);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 0);
    EXPECT_EQ(exec(a, "INSERT INTO T VALUES (1)"), 0);
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);

    // The other way round: the last connected one goes while a block keeps
    // the link; the kept block connects again on a live link.
    CLI_testEnvOf(env())->keep_connect = 1;
    SQLHDBC c = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(c, "DBA"), SQL_SUCCESS);
    CLI_testEnvOf(env())->keep_connect = 2;
    EXPECT_EQ(SQLDisconnect(c), SQL_SUCCESS);
    ASSERT_EQ(CLI_testDbcOf(c)->state, CLI_DBC_KEPT_LINK);
    rtTestClearCallLog();
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 0);
    ASSERT_EQ(connect(c, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(exec(c, "INSERT INTO T VALUES (2)"), 0);
    EXPECT_EQ(SQLDisconnect(c), SQL_SUCCESS);
}

TEST_F(DisconnectTest, SharedLinkClosesWithTheLastConnection) {
    writeIni("[DBA]\nMultiConnect=0\n");
    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "DBA"), SQL_SUCCESS);
    // The second connection shares the first one's link.
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 2);
    EXPECT_EQ(CLI_testDbcOf(a)->runtime_connection, CLI_testDbcOf(b)->runtime_connection);
    rtTestClearCallLog();
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 0);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 1);
    EXPECT_EQ(CLI_testEnvOf(env())->settings_applied, 0);
}

}  // namespace
