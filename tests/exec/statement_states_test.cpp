// The state rules of SQLPrepare, SQLExecute and SQLExecDirect: what needs a
// prepared text, what an open cursor refuses, and what a refused call
// leaves of the statement.

#include "statement_fixture.h"

namespace {

// Statements are driven through sequences of prepare, execute and direct calls on a table T that
// SetUp fills with the rows 1 and 2. The return code and SQLSTATE show what the caller sees,
// countSeen() asks a second link what reached the data, and the statement block and the runtime
// call log show what happened inside. Tests that count runtime calls clear the log just before the
// calls they mean to count.
class StatementStates : public StatementTest {
protected:
    SQLHDBC h = SQL_NULL_HDBC;
    void SetUp() override {
        StatementTest::SetUp();
        h = open();
        ASSERT_EQ(run(h, "CREATE TABLE T (ID INTEGER)"), SQL_SUCCESS);
        ASSERT_EQ(run(h, "INSERT INTO T VALUES (1), (2)"), SQL_SUCCESS);
    }
};

TEST_F(StatementStates, ExecuteNeedsAPreparedTextThatExecDirectDoesNotLeave) {
    SQLHSTMT s = newStmt(h);
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "S1010");
    ASSERT_EQ(prepare(s, "INSERT INTO T VALUES (3)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("T", "ID = 3"), 2);
    // Executing a text directly discards the one prepared before it. The next SQLExecute therefore
    // repeats neither: it fails, and row 4 is there once.
    ASSERT_EQ(direct(s, "INSERT INTO T VALUES (4)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "S1010");
    EXPECT_EQ(countSeen("T", "ID = 4"), 1);
    // a text that fails to prepare leaves nothing to execute either
    ASSERT_EQ(prepare(s, "INSERT INTO T VALUES (5)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(prepare(s, "INSERT INTO NOT_THERE VALUES (5)"), SQL_ERROR);
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "S1010");
    EXPECT_EQ(countSeen("T", "ID = 5"), 0);
}

TEST_F(StatementStates, AnOpenCursorRefusesANewTextAndKeepsThePreparedOne) {
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "SELECT ID FROM T"), SQL_SUCCESS) << state(s);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    ASSERT_EQ(blockOf(s)->cursor_open, 1);
    // Even the statement's own prepared query cannot be executed again while its cursor is open.
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "24000");
    EXPECT_EQ(prepare(s, "INSERT INTO T VALUES (9)"), SQL_ERROR);
    EXPECT_EQ(state(s), "24000");
    EXPECT_EQ(direct(s, "INSERT INTO T VALUES (9)"), SQL_ERROR);
    EXPECT_EQ(state(s), "24000");
    EXPECT_EQ(countSeen("T", "ID = 9"), 0);
    // the refused calls left the query prepared: once closed it runs again
    ASSERT_EQ(SQLFreeStmt(s, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(blockOf(s)->cursor_open, 1);
    // The kind is still that of the query, so the refused INSERT texts did not overwrite it in the
    // block.
    EXPECT_EQ(blockOf(s)->stmt_kind, CLI_STMT_SELECT);
}

TEST_F(StatementStates, CloseOpenTwoClosesTheCursorForTheNextText) {
    // The settings are written before this second connection is made. It goes to the same database
    // as h, so the table T from SetUp is there.
    SQLHDBC h2 = open("CloseOpen=2");
    SQLHSTMT s = newStmt(h2);
    ASSERT_EQ(direct(s, "SELECT ID FROM T"), SQL_SUCCESS) << state(s);
    ASSERT_EQ(blockOf(s)->cursor_open, 1);
    rtTestClearCallLog();
    EXPECT_EQ(prepare(s, "SELECT ID FROM T WHERE ID = 1"), SQL_SUCCESS) << state(s);
    // Either close call will do, but there must be exactly one, made by SQLPrepare itself.
    EXPECT_EQ(calls(CLI_RT_CLOSE) + calls(CLI_RT_CLOSE_ALT), 1);
    EXPECT_EQ(blockOf(s)->cursor_open, 0);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // SQLExecute has opened the cursor again, so this shows that SQLExecDirect gets past an open
    // cursor too.
    EXPECT_EQ(direct(s, "SELECT ID FROM T"), SQL_SUCCESS) << state(s);
}

TEST_F(StatementStates, TextArgumentsAreChecked) {
    SQLHSTMT s = newStmt(h);
    EXPECT_EQ(SQLPrepare(s, nullptr, SQL_NTS), SQL_ERROR);
    EXPECT_EQ(state(s), "S1009");
    // A length of 0 gets the same state as a null text, while a negative length other than SQL_NTS
    // has a state of its own, S1090.
    EXPECT_EQ(SQLPrepare(s, (SQLCHAR*)"SELECT 1", 0), SQL_ERROR);
    EXPECT_EQ(state(s), "S1009");
    EXPECT_EQ(SQLExecDirect(s, (SQLCHAR*)"SELECT 1", -7), SQL_ERROR);
    EXPECT_EQ(state(s), "S1090");
    const std::string longest(32766, ' ');
    EXPECT_EQ(SQLExecDirect(s, (SQLCHAR*)longest.c_str(), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(state(s), "37000");
    // a counted text needs no terminator
    const char counted[] = "INSERT INTO T VALUES (7)garbage";
    // 24 is the length up to the closing parenthesis; one more byte would take in the g of
    // garbage.
    EXPECT_EQ(SQLExecDirect(s, (SQLCHAR*)counted, 24), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("T", "ID = 7"), 1);
    // CONNECT and FREE LOCATOR are no statements to prepare
    EXPECT_EQ(prepare(s, "CONNECT TO X"), SQL_ERROR);
    EXPECT_EQ(state(s), "37000");
}

TEST_F(StatementStates, TheMsysConfQueryIsRefusedUnlessThePatchAllowsIt) {
    SQLHSTMT s = newStmt(h);
    rtTestClearCallLog();
    EXPECT_EQ(prepare(s, "SELECT Config, nValue FROM MSysConf"), SQL_ERROR);
    EXPECT_EQ(state(s), "S0002");
    // No prepare call was made, so the S0002 comes from the client and not from the server.
    EXPECT_EQ(calls(CLI_RT_PREPARE), 0);
    // any other spelling reaches the server
    EXPECT_EQ(prepare(s, "SELECT  Config, nValue FROM MSysConf"), SQL_ERROR);
    // The second blank is enough to miss the comparison. The call fails all the same, so the count
    // is what tells the two cases apart.
    EXPECT_EQ(calls(CLI_RT_PREPARE), 1);
    SQLHSTMT t = newStmt(open("Patch1=128"));
    rtTestClearCallLog();
    EXPECT_EQ(prepare(t, "SELECT Config, nValue FROM MSysConf"), SQL_ERROR);
    // With the patch the same text fails as well, but only after one prepare call.
    EXPECT_EQ(calls(CLI_RT_PREPARE), 1);
}

TEST_F(StatementStates, TheSameTextIsPreparedOnceOnTheCurrentWorkstationFamily) {
    SQLHSTMT s = newStmt(h);
    SQLINTEGER id = 0;
    ASSERT_EQ(bindInteger(s, 1, &id), SQL_SUCCESS);
    rtTestClearCallLog();
    // id is both the loop counter and the bound cell. The marker is read through its address at
    // each execute, so one binding made before the first prepare inserts 10, 11 and 12.
    for (id = 10; id < 13; ++id) {
        ASSERT_EQ(prepare(s, "INSERT INTO T VALUES (?)"), SQL_SUCCESS) << state(s);
        ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    }
    EXPECT_EQ(calls(CLI_RT_PREPARE), 1);
    EXPECT_EQ(calls(CLI_RT_EXECUTE), 3);
    EXPECT_EQ(countSeen("T", "ID >= 10"), 3);
}

TEST_F(StatementStates, BeginCompoundIsPreparedWithoutTheServer) {
    SQLHSTMT s = newStmt(h);
    rtTestClearCallLog();
    EXPECT_EQ(prepare(s, "BEGIN COMPOUND ATOMIC STATIC"), SQL_SUCCESS) << state(s);
    EXPECT_TRUE(rtTestCallLog().empty());
    EXPECT_EQ(blockOf(s)->section, 0);
}

}  // namespace
