// REAL columns, which the server delivers as 4-byte floats, fetched through
// the driver's own buffer into every kind of C type.
#include "results_fixture.h"

namespace {

// Follows one REAL value, 2.5, into double, binary, text and SMALLINT targets, through SQLGetData
// and through bound columns. SetUp creates the one-row table and the statement; openRow reopens
// the same query but does not fetch, so a test can bind first. 2.5 has an exact binary form, which
// is why the tests may compare with ==.
class RealColumnTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        run({"CREATE TABLE R (V REAL)", "INSERT INTO R VALUES (2.5)"});
        h_ = newStmt();
    }
    void openRow() {
        // Needed from the second call on, when a cursor is still open. Bindings survive it.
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
    // Eight, not the four bytes of a REAL: the value has been widened to a double.
    EXPECT_EQ(length, 8);

    openRow();
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    // The length asked first is the size the value then takes.
    char bytes[8];
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_BINARY, bytes, 0, &length), SQL_SUCCESS_WITH_INFO);
    ASSERT_EQ(length, 8);
    // length goes in by value as the buffer size, 8, and comes back through its address.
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
    EXPECT_STREQ(text, "2.50000000000000e+000");
    // Two characters for "2.", 14 decimals and five for "e+000" make 21.
    EXPECT_EQ(text_length, 21);

    openRow();
    SQLLEN whole_length = 0;
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_SHORT, &whole, 0, &whole_length), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS_WITH_INFO) << errorText(h_);
    EXPECT_EQ(firstState(h_), "01004");
    // The fraction .5 is cut, not rounded, and the loss is reported as 01004.
    EXPECT_EQ(whole, 2);
}
