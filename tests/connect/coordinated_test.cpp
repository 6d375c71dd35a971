// Coordinated connections (ConnectType=2): the connections of the
// environment work in one unit of work spanning their links; the driver
// switches between the links with SET CONNECTION, ends the link with
// RELEASE, and a COMMIT or ROLLBACK on any connection ends the work on all.

#include "connect_fixture.h"

namespace {

constexpr uint16_t RT_CONNECTION_CONTROL = CLI_RT_CONNECTION;

class CoordinatedTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        // No automatic bind under coordinated connections: the packages are
        // bound beforehand, as an administrator would.
        for (const char* alias : {"DBA", "DBB"}) {
            createDatabase(alias);
            for (const auto& file : std::filesystem::directory_iterator(instance_.path("bnd")))
                if (file.path().extension() == ".bnd")
                    ASSERT_EQ(
                        CLI_testRunVyrdb(std::string("bind ") + alias + " " + file.path().string()),
                        0);
        }
        ASSERT_EQ(execSecondLink("DBA", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
        ASSERT_EQ(execSecondLink("DBB", "CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
    }

    static int countControl(uint16_t function) {
        int n = 0;
        for (const rt_test_call& call : rtTestCallLog())
            if (call.call_type == RT_CONNECTION_CONTROL && call.section == function) ++n;
        return n;
    }
};

TEST_F(CoordinatedTest, OneUnitOfWorkSpansTheLinksOfEveryConnection) {
    writeIni("[DBA]\nConnectType=2\nAutoCommit=0\n[DBB]\nAutoCommit=0\n");
    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "DBB"), SQL_SUCCESS);
    cli_env* e = CLI_testEnvOf(env());
    EXPECT_EQ(e->connect_type, 2);
    EXPECT_EQ(e->syncpoint_refused, 0);

    // A second connection to a database the unit of work already holds.
    SQLHDBC again = newDbc();
    EXPECT_EQ(connect(again, "DBA"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(again), "08002"));

    // Work on both links; a rollback on one connection ends it on both.
    rtTestClearCallLog();
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (1)"), 0);
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (2)"), 0);
    EXPECT_GE(countControl(CLI_RT_CONN_SET), 2);  // the driver switched links
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, a, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 0);
    EXPECT_EQ(rowsSeen("DBB", "U"), 0);

    // A commit on the other connection keeps the work of both.
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (3)"), 0);
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (3)"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, b, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    EXPECT_EQ(rowsSeen("DBB", "U"), 1);
    EXPECT_FALSE(CLI_testDbcOf(a)->uow_open);
    EXPECT_FALSE(CLI_testDbcOf(b)->uow_open);

    // And the environment's commit does the same.
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (4)"), 0);
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (4)"), 0);
    EXPECT_EQ(SQLTransact(env(), SQL_NULL_HDBC, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 2);
    EXPECT_EQ(rowsSeen("DBB", "U"), 2);

    // Open work of the unit stops a disconnect while another connection is
    // connected; once it is ended, the disconnect releases the one link.
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (5)"), 0);
    CLI_testDbcOf(a)->uow_open = 1;
    EXPECT_EQ(SQLDisconnect(a), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(a), "25000"));
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, a, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBB", "U"), 3);
    rtTestClearCallLog();
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(countControl(CLI_RT_CONN_RELEASE), 1);
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (6)"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, b, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBB", "U"), 4);
    // The database whose link was released can be connected again.
    ASSERT_EQ(connect(again, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(again), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
    EXPECT_EQ(CLI_testEnvOf(env())->settings_applied, 0);
}

// Sync point 2 needs a transaction manager, which the runtime does not have:
// the settings are answered with -30090 reason 6, which counts as success
// with the refusal noted, and the connections work as coordinated ones.
TEST_F(CoordinatedTest, ARefusedSyncPointStillConnectsAndDisconnects) {
    writeIni("[DBA]\nConnectType=2\nSyncPoint=2\n");
    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(CLI_testEnvOf(env())->syncpoint_refused, 1);
    ASSERT_EQ(connect(b, "DBB"), SQL_SUCCESS);
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(exec(b, "INSERT INTO U VALUES (1)"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, a, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    EXPECT_EQ(rowsSeen("DBB", "U"), 1);

    // A disconnect ends its link, so the database can be connected again.
    rtTestClearCallLog();
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(countControl(CLI_RT_CONN_RELEASE), 1);
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
}

}  // namespace
