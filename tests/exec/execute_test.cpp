// SQLExecDirect, SQLPrepare and SQLExecute on the local server: DDL, data
// changes with bound parameters, row counts, autocommit, server errors and
// the state rules.

#include <cstring>

#include "statement_fixture.h"

namespace {

using ExecuteTest = StatementTest;

// Row counts are read from the statement block right after each call, because the next execution
// on the same handle replaces them.
TEST_F(ExecuteTest, DdlAndDataChangesRunAndCountTheirRows) {
    SQLHDBC h = open();
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(direct(s, "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"),
              SQL_SUCCESS)
        << state(s);
    ASSERT_EQ(direct(s, "INSERT INTO T VALUES (1, 'one'), (2, 'two'), (3, 'three')"), SQL_SUCCESS)
        << state(s);
    EXPECT_EQ(blockOf(s)->row_count, 3);
    ASSERT_EQ(direct(s, "UPDATE T SET NAME = 'x' WHERE ID >= 2"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(blockOf(s)->row_count, 2);
    // A searched update that finds no row is not an error: the return code is SQL_NO_DATA_FOUND
    // and the count drops to 0 instead of keeping the 2 of the update before.
    EXPECT_EQ(direct(s, "UPDATE T SET NAME = 'y' WHERE ID = 99"), SQL_NO_DATA_FOUND);
    EXPECT_EQ(blockOf(s)->row_count, 0);
    ASSERT_EQ(direct(s, "DELETE FROM T WHERE ID = 1"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(blockOf(s)->row_count, 1);
    // Of three rows one was deleted, and the two left both carry 'x', so the update to 'y' that
    // matched nothing really changed nothing.
    EXPECT_EQ(countSeen("T"), 2);
    EXPECT_EQ(countSeen("T", "NAME = 'x'"), 2);
}

}  // namespace

namespace {

// Each failure is provoked twice, first with literals in the text and then with bound values, and
// the same SQLSTATE is expected on both paths although the bad value reaches the driver
// differently.
TEST_F(ExecuteTest, ServerErrorsComeWithTheirSqlstates) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE E (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, V VARCHAR(3))"),
              SQL_SUCCESS);
    ASSERT_EQ(run(h, "INSERT INTO E VALUES (1, 1, 'a')"), SQL_SUCCESS);
    struct Case {
        const char* sql;
        const char* state;
    };
    const Case cases[] = {
        {"INSERT INTO E VALUES (1, 2, 'b')", "23505"},      // duplicate key
        {"INSERT INTO E VALUES (2, 2, 'abcd')", "22001"},   // longer than the column
        {"INSERT INTO E VALUES (3, 70000, 'c')", "22003"},  // beyond SMALLINT
        {"CREATE TABLE X (A NO_SUCH_TYPE)", "42704"},       // undefined name
        {"SELECT * FROM NO_SUCH_TABLE", "S0002"},           // a table: the ODBC state
        {"SELEC * FROM E", "42601"},
    };
    // One handle runs every failing text in turn, so an error must leave the statement usable and
    // its diagnostic must not linger into the next row.
    SQLHSTMT s = newStmt(h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(direct(s, c.sql), SQL_ERROR);
        EXPECT_EQ(state(s), c.state);
    }
    // The same failures with the values bound as parameters.
    ASSERT_EQ(prepare(s, "INSERT INTO E VALUES (?, ?, ?)"), SQL_SUCCESS) << state(s);
    // These start values repeat the key of the row inserted above, so the first execution fails
    // with the duplicate key. The variable for the SMALLINT column is a full SQLINTEGER so that it
    // can hold 70000 later.
    SQLINTEGER id = 1, small = 1;
    // Eight bytes leave room for "abcd" and its terminator, so that value overruns the
    // three-character column but not the buffer.
    char v[8] = "x";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(bindInteger(s, 1, &id), SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_SMALLINT, 0, 0, &small, 0, nullptr),
        SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, v, sizeof v, &nts),
        SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "23505");
    // Parameters are bound by address and read at each SQLExecute, so changing the variables is
    // enough and nothing is bound again. Every step mends the previous fault before it adds the
    // next, so just one error can be reported.
    id = 2;
    std::strcpy(v, "abcd");
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "22001");
    std::strcpy(v, "ok");
    small = 70000;
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "22003");
    small = 5;
    EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // The first literal insert and the last bound one (2, 5, 'ok') are the two rows; none of the
    // failures left a row behind.
    EXPECT_EQ(countSeen("E"), 2);
}

// Marker 1 is bound before any text is prepared. The binding belongs to the handle, not to the
// text, and holds for each statement run below.
TEST_F(ExecuteTest, AStatementWithAnUnboundMarkerSendsNothing) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE U (A INTEGER, B INTEGER, C INTEGER)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    SQLINTEGER a = 1;
    ASSERT_EQ(bindInteger(s, 1, &a), SQL_SUCCESS);
    ASSERT_EQ(prepare(s, "INSERT INTO U (A, B) VALUES (?, ?)"), SQL_SUCCESS) << state(s);
    // Cleared after the prepare, so the log holds what SQLExecute itself sends. An empty log shows
    // that the check for bindings comes before any request.
    rtTestClearCallLog();
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "07001");
    EXPECT_TRUE(rtTestCallLog().empty());
    // through SQLExecDirect as well
    EXPECT_EQ(direct(s, "INSERT INTO U (A, B) VALUES (?, ?)"), SQL_ERROR);
    EXPECT_EQ(state(s), "07001");
    EXPECT_EQ(calls(CLI_RT_EXECUTE), 0);
    // binding the third marker only raises the count the check reads
    ASSERT_EQ(bindInteger(s, 3, &a), SQL_SUCCESS);
    // Three markers and a highest bound number of 3 now agree, so comparing counts would let this
    // pass. The refusal has to come from looking up each marker's own binding.
    EXPECT_EQ(direct(s, "INSERT INTO U VALUES (?, ?, ?)"), SQL_ERROR);
    EXPECT_EQ(state(s), "07001") << "marker 2 has no binding";
    EXPECT_EQ(countSeen("U"), 0);
}

// The count is read through countSeen(), which doesn't see work that h has not committed; that
// difference is what the expectations rest on.
TEST_F(ExecuteTest, AutocommitDecidesWhatASecondConnectionSees) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE A (ID INTEGER)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    SQLINTEGER id = 1;
    ASSERT_EQ(bindInteger(s, 1, &id), SQL_SUCCESS);
    ASSERT_EQ(direct(s, "INSERT INTO A VALUES (?)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("A"), 1) << "committed at once";

    // The option changes on a connection whose statement and binding already exist, and both go on
    // working under the new mode.
    ASSERT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    id = 2;
    ASSERT_EQ(direct(s, "INSERT INTO A VALUES (?)"), SQL_SUCCESS) << state(s);
    ASSERT_EQ(direct(s, "INSERT INTO A VALUES (3)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("A"), 1) << "not committed yet";
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_COMMIT), SQL_SUCCESS);
    // The row committed at once plus the two inserted since make three, so one SQL_COMMIT covers
    // both pending inserts.
    EXPECT_EQ(countSeen("A"), 3);

    // COMMIT and ROLLBACK texts end the unit of work through the
    // transaction path, not as statements of their own.
    ASSERT_EQ(direct(s, "DELETE FROM A"), SQL_SUCCESS) << state(s);
    // Cleared after the DELETE, so the counts that follow start with the ROLLBACK text.
    rtTestClearCallLog();
    EXPECT_EQ(direct(s, "ROLLBACK"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(calls(CLI_RT_ROLLBACK), 1);
    EXPECT_EQ(calls(CLI_RT_EXECUTE_IMMEDIATE), 0);
    EXPECT_EQ(countSeen("A"), 3);
    ASSERT_EQ(direct(s, "DELETE FROM A WHERE ID = 1"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(direct(s, "COMMIT"), SQL_SUCCESS) << state(s);
    // The log has not been cleared since before the ROLLBACK. Autocommit is still off, so the
    // DELETE in between adds no commit and the single one comes from the COMMIT text.
    EXPECT_EQ(calls(CLI_RT_COMMIT), 1);
    EXPECT_EQ(countSeen("A"), 2);
}

}  // namespace

namespace {

TEST_F(ExecuteTest, MoreResultsCloseTheResultAndOpenTheNextParameterRow) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE M (ID INTEGER)"), SQL_SUCCESS);
    ASSERT_EQ(run(h, "INSERT INTO M VALUES (1), (2), (3)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(direct(s, "SELECT ID FROM M"), SQL_SUCCESS) << state(s);
    // With no further result the call still has an effect: it closes the open cursor, although the
    // three rows were never fetched.
    EXPECT_EQ(SQLMoreResults(s), SQL_NO_DATA_FOUND);
    EXPECT_EQ(blockOf(s)->cursor_open, 0);
    EXPECT_EQ(SQLMoreResults(s), SQL_NO_DATA_FOUND) << "nothing to close either";
    // a query with a parameter array: one result per row
    SQLINTEGER ids[2] = {2, 3};
    ASSERT_EQ(bindInteger(s, 1, ids), SQL_SUCCESS);
    ASSERT_EQ(prepare(s, "SELECT ID FROM M WHERE ID = ?"), SQL_SUCCESS) << state(s);
    blockOf(s)->crow = 2;  // as SQLParamOptions sets it
    SQLINTEGER id = 0;
    SQLLEN indicator = 0;
    // The column stays bound to the same variable across SQLMoreResults, so the fetch from the
    // second result overwrites id without a new SQLBindCol.
    ASSERT_EQ(SQLBindCol(s, 1, SQL_C_LONG, &id, 0, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    ASSERT_EQ(SQLFetch(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(id, 2);
    // SQL_SUCCESS here means the query has been opened for the next element: ids[0] = 2 gave the
    // first result, and ids[1] = 3 gives this one.
    ASSERT_EQ(SQLMoreResults(s), SQL_SUCCESS) << state(s);
    ASSERT_EQ(SQLFetch(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(SQLFetch(s), SQL_NO_DATA_FOUND);
    // Both array elements are used up, so the call reports the end instead of opening a third
    // result.
    EXPECT_EQ(SQLMoreResults(s), SQL_NO_DATA_FOUND);
}

}  // namespace
