// SQLSetColAttributes: result columns described by the application under
// SQL_NODESCRIBE_OUTPUT, and fetched by that description.
#include "results_fixture.h"

namespace {

// Every test starts with one row in T and a statement on which SQL_NODESCRIBE_OUTPUT is already
// on, because SQLSetColAttributes is refused with S1010 while the option is off.
class SetColAttributesTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        run({"CREATE TABLE T (ID INTEGER, PRICE DECIMAL(7,2), NOTE VARCHAR(20))",
             "INSERT INTO T VALUES (7, 19.99, 'seven')"});
        h_ = newStmt();
        ASSERT_EQ(SQLSetStmtOption(h_, SQL_NODESCRIBE_OUTPUT, 1), SQL_SUCCESS);
    }
    // Describes one column with a terminated name. The API takes a non-const name pointer, hence
    // the casts. By default a column has scale 0 and is nullable, so the calls spell out only what
    // differs.
    SQLRETURN describe(SQLUSMALLINT column, const char* name, SQLSMALLINT type, SQLULEN precision,
                       SQLSMALLINT scale = 0, SQLSMALLINT nullable = 1) {
        return SQLSetColAttributes(h_, column, reinterpret_cast<SQLCHAR*>(const_cast<char*>(name)),
                                   SQL_NTS, type, precision, scale, nullable);
    }
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

}  // namespace

TEST_F(SetColAttributesTest, ColumnsInAnyOrderThenFetched) {
    // The last column comes first, and before the statement has been run: neither the order of
    // columns nor an earlier query is required.
    ASSERT_EQ(describe(3, "note", SQL_VARCHAR, 20), SQL_SUCCESS);
    SQLSMALLINT count = 0;
    ASSERT_EQ(query(h_, "SELECT ID, PRICE, NOTE FROM T"), SQL_SUCCESS) << errorText(h_);
    // columns 1 and 2 are not described yet
    EXPECT_EQ(SQLFetch(h_), SQL_ERROR);
    // One undescribed column is enough to stop the fetch, even though column 3 is complete. Asking
    // for the description of column 1 fails too, with a state of its own.
    EXPECT_EQ(firstState(h_), "07002");
    EXPECT_EQ(SQLDescribeCol(h_, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1010");
    // The missing descriptions are added while the cursor is open. The failed fetch used up no
    // row, so the fetch further down still finds the only one.
    ASSERT_EQ(describe(1, "id", SQL_INTEGER, 10, 0, 0), SQL_SUCCESS);
    ASSERT_EQ(describe(2, "price", SQL_DECIMAL, 7, 2), SQL_SUCCESS);
    ASSERT_EQ(SQLNumResultCols(h_, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 3);
    // names upper-cased, types as given
    SQLCHAR name[10] = {};
    SQLSMALLINT type = 0, scale = 0, nullable = -1;
    SQLULEN precision = 0;
    ASSERT_EQ(
        SQLDescribeCol(h_, 2, name, sizeof name, nullptr, &type, &precision, &scale, &nullable),
        SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "PRICE");
    EXPECT_EQ(type, SQL_DECIMAL);
    EXPECT_EQ(precision, 7u);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(nullable, SQL_NULLABLE);
    // ID was created without NOT NULL, but describe passed nullable 0 for it. SQL_NO_NULLS
    // therefore shows that the answer comes from the application's description and not from the
    // table.
    ASSERT_EQ(SQLDescribeCol(h_, 1, name, sizeof name, nullptr, &type, nullptr, nullptr, &nullable),
              SQL_SUCCESS);
    EXPECT_EQ(nullable, SQL_NO_NULLS);
    // the fetch delivers by the application's description
    SQLINTEGER id = 0;
    // note has room for the 20 characters of the column and a terminator.
    char price[10], note[21];
    SQLLEN lengths[3];
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, &id, 0, &lengths[0]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 2, SQL_C_CHAR, price, sizeof price, &lengths[1]), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 3, SQL_C_CHAR, note, sizeof note, &lengths[2]), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    EXPECT_EQ(id, 7);
    EXPECT_STREQ(price, "19.99");
    EXPECT_STREQ(note, "seven");
}

TEST_F(SetColAttributesTest, ALargeObjectDoublesTheAreaKeepingTheColumnsDescribed) {
    // NOTE is selected twice so that the third column can be described as a CLOB although it is a
    // VARCHAR in the table. Nothing is fetched, so the mismatch does not matter here.
    ASSERT_EQ(query(h_, "SELECT ID, NOTE, NOTE FROM T"), SQL_SUCCESS);
    ASSERT_EQ(describe(1, "a", SQL_INTEGER, 10), SQL_SUCCESS);
    ASSERT_EQ(describe(2, "b", SQL_VARCHAR, 30), SQL_SUCCESS);
    // Two ordinary columns leave the area in its single form, so the change seen afterwards comes
    // from describing the CLOB.
    EXPECT_FALSE(CLI_isDoubledSqlda(stmtOf(h_)->output_sqlda));
    ASSERT_EQ(describe(3, "c", SQL_CLOB, 1000000), SQL_SUCCESS);
    // The area is reached through the statement again after the describe, not through a pointer
    // kept from before it.
    const cli_stmt* stmt = stmtOf(h_);
    ASSERT_TRUE(CLI_isDoubledSqlda(stmt->output_sqlda));
    EXPECT_EQ(stmt->output_sqlda->sqld, 3);
    // sqlvar counts from 0, so entry 1 is column 2. Its type and its length of 30, set before the
    // doubling, must have come through it.
    EXPECT_EQ(stmt->output_sqlda->sqlvar[1].sqltype, 449);
    EXPECT_EQ(stmt->output_sqlda->sqlvar[1].sqllen, 30);
    // the large object keeps its whole length
    EXPECT_EQ(CLI_sqldaExtVar(stmt->output_sqlda, 2)->length, 1000000u);
    SQLULEN precision = 0;
    ASSERT_EQ(SQLDescribeCol(h_, 3, nullptr, 0, nullptr, nullptr, &precision, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(precision, 1000000u);
    SQLCHAR name[4] = {};
    ASSERT_EQ(SQLDescribeCol(h_, 2, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "B");
}

TEST_F(SetColAttributesTest, Refusals) {
    // Each row breaks one rule and is otherwise acceptable, so the state can be tied to one
    // argument: column 0, scale 6 above precision 5, nullable 2 where 0 and 1 are taken, and a
    // locator as the type.
    struct Case {
        SQLUSMALLINT column;
        SQLSMALLINT type;
        SQLULEN precision;
        SQLSMALLINT scale;
        SQLSMALLINT nullable;
        const char* state;
    };
    const Case cases[] = {
        {0, SQL_INTEGER, 10, 0, 1, "S1002"},
        {1, SQL_DECIMAL, 5, 6, 1, "S1094"},
        {1, SQL_INTEGER, 10, 0, 2, "S1099"},
        {1, SQL_CLOB_LOCATOR, 4, 0, 1, "S1004"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            SQLSetColAttributes(h_, c.column, nullptr, 0, c.type, c.precision, c.scale, c.nullable),
            SQL_ERROR);
        EXPECT_EQ(firstState(h_), c.state) << c.state;
    }
    SQLCHAR name[] = "x";
    // SQL_NTS is the one negative length with a meaning; -5 is refused even though name is a
    // proper terminated string.
    EXPECT_EQ(SQLSetColAttributes(h_, 1, name, -5, SQL_INTEGER, 10, 0, 1), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1090");
    // a name longer than the server's longest is cut
    SQLCHAR long_name[] = "A_VERY_LONG_COLUMN_NAME_INDEED_MORE_THAN_THIRTY";
    // Cutting the name is a warning only, unlike the refusals above.
    EXPECT_EQ(SQLSetColAttributes(h_, 1, long_name, SQL_NTS, SQL_INTEGER, 10, 0, 1),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(firstState(h_), "01004");
    // off: S1010
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_NODESCRIBE_OUTPUT, 0), SQL_SUCCESS);
    // The type, precision, scale and nullable values are the ones accepted just before, so the
    // option being off is what makes the call fail.
    EXPECT_EQ(SQLSetColAttributes(h_, 1, nullptr, 0, SQL_INTEGER, 10, 0, 1), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1010");
}
