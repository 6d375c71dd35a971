// Options and SQLGetInfo through the unixODBC driver manager: pointer-valued
// and full-width values must reach the driver and come back unchanged.

#include <cstdint>

#include "dm_fixture.h"
#include "vyrcli.h"

namespace {

using namespace dm_test;

// Connects through the driver manager, sets an option with the old Set calls, reads it back with
// the matching Get call, and compares. The values are chosen so that a cut, half-written or merely
// remembered pointer gives a different answer. SetUp builds environment, connection and session in
// that order, and TearDown undoes them in reverse, so each test starts with a connected hdbc_ and
// no options of its own set.
class DriverManagerOptionsTest : public DriverManagerTest {
protected:
    void SetUp() override {
        DriverManagerTest::SetUp();
        ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
        const SQLRETURN rc = SQLConnect(hdbc_, (SQLCHAR*)"SAMPLE", SQL_NTS, (SQLCHAR*)"ALICE",
                                        SQL_NTS, (SQLCHAR*)"secret", SQL_NTS);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << stateOf(SQL_HANDLE_DBC, hdbc_);
    }
    void TearDown() override {
        // A failed ASSERT in SetUp can leave either handle null, so each is tested before it is
        // released. The connection has to go before its environment.
        if (hdbc_ != SQL_NULL_HDBC) {
            SQLDisconnect(hdbc_);
            SQLFreeConnect(hdbc_);
        }
        if (henv_ != SQL_NULL_HENV) SQLFreeEnv(henv_);
        DriverManagerTest::TearDown();
    }
    SQLHENV henv_ = SQL_NULL_HENV;
    SQLHDBC hdbc_ = SQL_NULL_HDBC;
};

TEST_F(DriverManagerOptionsTest, CurrentSchemaTravelsAsAPointer) {
    // A text above the first 4 GB of the address space: a value cut to 32
    // bits on the way would point elsewhere.
    std::string schema = "PAYROLL";
    ASSERT_GT(reinterpret_cast<uintptr_t>(schema.c_str()), uintptr_t{0xFFFFFFFF});
    ASSERT_EQ(
        SQLSetConnectOption(hdbc_, SQL_CURRENT_SCHEMA, reinterpret_cast<SQLULEN>(schema.c_str())),
        SQL_SUCCESS)
        << stateOf(SQL_HANDLE_DBC, hdbc_);
    // Both texts have seven characters, so the string is overwritten in place. A driver that had
    // kept the pointer would now report CHANGED.
    schema.assign("CHANGED");  // the driver keeps a copy of its own
    char out[SQL_MAX_OPTION_STRING_LENGTH + 1] = {};
    ASSERT_EQ(SQLGetConnectOption(hdbc_, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_DBC, hdbc_);
    EXPECT_STREQ(out, "PAYROLL");

    // A null pointer clears the schema. out still holds PAYROLL, so the empty string below must
    // have been written by the call.
    ASSERT_EQ(SQLSetConnectOption(hdbc_, SQL_CURRENT_SCHEMA, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(hdbc_, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS);
    EXPECT_STREQ(out, "");
}

TEST_F(DriverManagerOptionsTest, OptionsAndInformationReachTheDriver) {
    SQLUINTEGER isolation = 0;
    EXPECT_EQ(SQLSetConnectOption(hdbc_, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_DBC, hdbc_);
    EXPECT_EQ(SQLGetConnectOption(hdbc_, SQL_TXN_ISOLATION, &isolation), SQL_SUCCESS);
    EXPECT_EQ(isolation, static_cast<SQLUINTEGER>(SQL_TXN_SERIALIZABLE));
    // A class refusal comes back with the driver's diagnostic.
    EXPECT_EQ(SQLSetConnectOption(hdbc_, SQL_TXN_ISOLATION, 32), SQL_ERROR);
    EXPECT_EQ(stateOf(SQL_HANDLE_DBC, hdbc_).substr(0, 5), "S1009");

    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtOption(hstmt, SQL_ROWSET_SIZE, 25), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, hstmt);
    // Starts with all bits set: a result written only 32 bits wide would leave the upper half set
    // and not compare equal to 25.
    SQLULEN rowset = ~SQLULEN{0};
    EXPECT_EQ(SQLGetStmtOption(hstmt, SQL_ROWSET_SIZE, &rowset), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, hstmt);
    EXPECT_EQ(rowset, 25u);
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);

    SQLUINTEGER options = 0;
    EXPECT_EQ(SQLGetInfo(hdbc_, SQL_TXN_ISOLATION_OPTION, &options, sizeof options, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(options, 0xFu);
    // Room for seven characters and the terminator, so the list is cut to "CALL,CO" while length
    // still reports the full size.
    char keywords[8];
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetInfo(hdbc_, SQL_KEYWORDS, keywords, sizeof keywords, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(keywords, "CALL,CO");
    EXPECT_GT(length, static_cast<SQLSMALLINT>(sizeof keywords));
}

}  // namespace
