// Values in the forms the server delivers them, fetched through the driver's
// own buffer: REAL columns as 4-byte floats, dates and times as text.
#include "results_fixture.h"

namespace {

// One table with a single REAL row feeds both tests. The value 2.5 has an exact binary form in a
// 4-byte and in an 8-byte float, so widening loses nothing and the tests can compare with
// EXPECT_EQ instead of a tolerance.
class RealColumnTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        run({"CREATE TABLE R (V REAL)", "INSERT INTO R VALUES (2.5)"});
        h_ = newStmt();
    }
    void openRow() {
        // The tests call this twice on one statement, so the earlier cursor has to be closed
        // before the query can run again. SQL_CLOSE leaves column bindings in place; a test that
        // binds afterwards replaces the old binding.
        SQLFreeStmt(h_, SQL_CLOSE);
        ASSERT_EQ(query(h_, "SELECT V FROM R"), SQL_SUCCESS);
    }
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

}  // namespace

TEST_F(RealColumnTest, SqlGetDataKeepsTheValue) {
    openRow();
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    double value = 0;
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_DOUBLE, &value, sizeof value, &length), SQL_SUCCESS)
        << errorText(h_);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(length, 8);

    openRow();
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    // The length asked first is the size the value then takes.
    char bytes[8];
    // A buffer size of zero takes no data, so the call only reports the length and warns. The
    // column is still unread, and the next call gets it from its first byte.
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_BINARY, bytes, 0, &length), SQL_SUCCESS_WITH_INFO);
    // This has to be fatal: the reported length becomes the buffer size of the next call, and
    // bytes has room for 8.
    ASSERT_EQ(length, 8);
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_BINARY, bytes, length, &length), SQL_SUCCESS)
        << errorText(h_);
    std::memcpy(&value, bytes, sizeof value);
    EXPECT_EQ(value, 2.5);
}

TEST_F(RealColumnTest, BoundColumnsConvertTheValue) {
    openRow();
    char text[32] = {};
    SQLLEN text_length = 0;
    SQLSMALLINT whole = 0;
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_CHAR, text, sizeof text, &text_length), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    // One digit, the point, 14 decimals and the five characters of e+000 make the 21 counted
    // below; the terminator is not in that count.
    EXPECT_STREQ(text, "2.50000000000000e+000");
    EXPECT_EQ(text_length, 21);

    openRow();
    SQLLEN whole_length = 0;
    // Column 1 is still bound to text after openRow, and this call replaces that binding.
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_SHORT, &whole, 0, &whole_length), SQL_SUCCESS);
    // A short has no room for the fraction: 2.5 arrives as 2, and the lost half is reported as a
    // warning, not an error.
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS_WITH_INFO) << errorText(h_);
    EXPECT_EQ(firstState(h_), "01004");
    EXPECT_EQ(whole, 2);
}

class DatetimeColumnTest : public ResultsTest {};

TEST_F(DatetimeColumnTest, BinaryBuffersTakeTheServersTextFetchedOrBound) {
    run({"CREATE TABLE D (DT DATE, TM TIME, TS TIMESTAMP)",
         "INSERT INTO D VALUES ('2000-02-29', '24.00.00', '2000-01-01-10.20.30.123456')"});
    const std::string expected[] = {"2000-02-29", "24.00.00", "2000-01-01-10.20.30.123456"};
    SQLHSTMT h = newStmt();
    for (SQLUSMALLINT column = 1; column <= 3; ++column) {
        SCOPED_TRACE(expected[column - 1]);
        ASSERT_EQ(query(h, "SELECT DT, TM, TS FROM D"), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << errorText(h);
        // The length asked first is the length then delivered.
        char bytes[32];
        // No real length is -99, so a call that leaves the length alone is noticed.
        SQLLEN length = -99;
        ASSERT_EQ(SQLGetData(h, column, SQL_C_BINARY, bytes, 0, &length), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(length, static_cast<SQLLEN>(expected[column - 1].size()));
        ASSERT_EQ(SQLGetData(h, column, SQL_C_BINARY, bytes, sizeof bytes, &length), SQL_SUCCESS)
            << errorText(h);
        // The string is built from the reported length, since a binary buffer is not expected to
        // end in a terminator. The three lengths are 10, 8 and 26.
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), expected[column - 1]);
        SQLFreeStmt(h, SQL_CLOSE);

        // A column bound so receives the same bytes from the server.
        ASSERT_EQ(query(h, "SELECT DT, TM, TS FROM D"), SQL_SUCCESS);
        char bound[32];
        SQLLEN bound_length = -99;
        ASSERT_EQ(SQLBindCol(h, column, SQL_C_BINARY, bound, sizeof bound, &bound_length),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << errorText(h);
        EXPECT_EQ(std::string(bound, static_cast<size_t>(bound_length)), expected[column - 1]);
        // bound and bound_length live for one pass only. Without the unbind, the next pass would
        // fetch through this column's binding into variables that are gone.
        SQLFreeStmt(h, SQL_UNBIND);
        SQLFreeStmt(h, SQL_CLOSE);
    }
}
