// SQLTransact and the transaction worker: rows really committed or rolled
// back, as a second link sees them.

#include "connect/transact.h"
#include "connect_fixture.h"

namespace {

// Checks what SQLTransact makes lasting by counting rows over a second link, which does not see
// uncommitted inserts. SetUp creates two databases, DBA and DBB, each with an empty table T, and
// turns autocommit off for both, so an insert stays pending until a transact call ends it. Tests
// that need other settings write the ini again before they connect. Some tests set fields in the
// driver's own blocks, such as an execution count, to bring about a state directly.
class TransactTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        for (const char* alias : {"DBA", "DBB"}) {
            createDatabase(alias);
            ASSERT_EQ(execSecondLink(alias, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
        }
        writeIni("[DBA]\nAutoCommit=0\n[DBB]\nAutoCommit=0\n");
    }
};

TEST_F(TransactTest, CommitAndRollbackOfOneConnection) {
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    EXPECT_EQ(rowsSeen("DBA", "T"), 0);  // not yet committed
    // A null environment with a connection handle ends the transaction of that one connection.
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);

    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (2)"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    // The rolled-back work is gone on this link too: the key is free again.
    EXPECT_EQ(exec(h, "INSERT INTO T VALUES (2)"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 2);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(TransactTest, CommitAndRollbackOfTheEnvironmentWithTwoConnections) {
    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "DBB"), SQL_SUCCESS);
    // Key 1 goes into both tables without a clash, since a and b are connected to different
    // databases.
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(exec(b, "INSERT INTO T VALUES (1)"), 0);
    // With a null connection handle the call covers the environment's connections, so one commit
    // makes the rows of both a and b visible.
    EXPECT_EQ(SQLTransact(env(), SQL_NULL_HDBC, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    EXPECT_EQ(rowsSeen("DBB", "T"), 1);

    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (2)"), 0);
    ASSERT_EQ(exec(b, "INSERT INTO T VALUES (2)"), 0);
    EXPECT_EQ(SQLTransact(env(), SQL_NULL_HDBC, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    EXPECT_EQ(rowsSeen("DBB", "T"), 1);
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
}

TEST_F(TransactTest, CommitCountHoldsBackBelowTheLimitAndCommitsAtOrPastIt) {
    writeIni("[DBA]\nAutoCommit=0\nCommitCount=3\n");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    cli_dbc* dbc = CLI_testDbcOf(h);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    // One commit attempt: the count put in beforehand, then the rows and the count expected after
    // it. With the limit at 3, a count of 2 commits nothing and stays 2, a count of 3 commits row
    // 1 and goes back to 0, a count of 0 leaves the one row as it is, and 5 commits row 2.
    struct Step {
        uint32_t executions;
        int rows_after;
        uint32_t executions_after;
    };
    // The execution functions count executions; here the count is set.
    const Step steps[] = {{2, 0, 2}, {3, 1, 0}, {0, 1, 0}, {5, 2, 0}};
    int id = 2;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.executions);
        // This step needs a new pending row, because the step with a count of 3 has already
        // committed row 1.
        if (s.executions == 5) {
            ASSERT_EQ(exec(h, "INSERT INTO T VALUES (" + std::to_string(id++) + ")"), 0);
        }
        dbc->executions = s.executions;
        EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_COMMIT), SQL_SUCCESS);
        EXPECT_EQ(rowsSeen("DBA", "T"), s.rows_after);
        EXPECT_EQ(dbc->executions, s.executions_after);
    }
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(TransactTest, AutocommitTurnsARollbackOfPendingExecutionsIntoACommit) {
    writeIni("[DBA]\nAutoCommit=1\nCommitCount=5\n");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    // One execution counts as pending. It is below the limit of 5, so the row seen afterwards
    // shows that the limit does not hold back this commit.
    CLI_testDbcOf(h)->executions = 1;
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T"), 1);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(TransactTest, RefusalsChangeNothing) {
    SQLHDBC never = newDbc();
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, never, SQL_COMMIT), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(never), "08003"));
    // An environment without connections has nothing to do.
    EXPECT_EQ(SQLTransact(env(), SQL_NULL_HDBC, SQL_COMMIT), SQL_SUCCESS);

    SQLHDBC a = newDbc(), b = newDbc();
    ASSERT_EQ(connect(a, "DBA"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "DBB"), SQL_SUCCESS);
    // SQL_COMMIT is 0 and SQL_ROLLBACK is 1, so 2 is no valid type and is refused even on a
    // connected handle.
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, a, 2), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(a), "S1012"));

    // A statement of another connection waiting for data stops the whole
    // environment's commit before anything is committed.
    ASSERT_EQ(exec(a, "INSERT INTO T VALUES (7)"), 0);
    SQLHSTMT waiting = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(b, &waiting), SQL_SUCCESS);
    // Marks the statement as waiting by hand, without preparing or executing anything on it.
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, waiting)->data_at_exec = 1;
    EXPECT_EQ(SQLTransact(env(), SQL_NULL_HDBC, SQL_COMMIT), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(CLI_testErrors(env(), SQL_NULL_HDBC), "S1010"));
    EXPECT_EQ(rowsSeen("DBA", "T"), 0);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, b, SQL_COMMIT), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(b), "S1010"));
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, waiting)->data_at_exec = 0;
    EXPECT_EQ(SQLFreeStmt(waiting, SQL_DROP), SQL_SUCCESS);
    // Row 7 is still pending on a, as the refused commit left it; the rollback ends that work
    // before the disconnect.
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, a, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);

    // A connection whose link was lost answers 40003, not 08003.
    rtTestInjectLostLink(RT_TEST_ANY_CALL, 1);
    EXPECT_EQ(exec(b, "INSERT INTO T VALUES (8)"), -1);
    ASSERT_EQ(CLI_testDbcOf(b)->state, CLI_DBC_LOST);
    for (SQLUSMALLINT type : {SQL_COMMIT, SQL_ROLLBACK}) {
        EXPECT_EQ(SQLTransact(SQL_NULL_HENV, b, type), SQL_ERROR);
        const std::vector<CliTestError> errors = errorsOf(b);
        // One entry for each refusal: the second turn must not show the first turn's error as
        // well. The ASSERT also keeps errors[0] from being read on an empty list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].state, "40003");
    }
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS_WITH_INFO);
}

}  // namespace
