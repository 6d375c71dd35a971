// SQLNativeSql through the unixODBC driver manager.

#include "dm_fixture.h"

namespace {

using namespace dm_test;

// Has the driver translate ODBC escape clauses into its own SQL without executing them; table T is
// never created. One connection serves three calls in turn: a translation that fits, the same one
// cut short, and an unknown scalar function that is refused with 37000.
TEST_F(DriverManagerTest, NativeSqlTranslatesThroughLibodbc) {
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(hdbc, (SQLCHAR*)"SAMPLE", SQL_NTS, (SQLCHAR*)"ALICE",
                                         SQL_NTS, (SQLCHAR*)"secret", SQL_NTS)))
        << stateOf(SQL_HANDLE_DBC, hdbc);

    const char* in = "SELECT {fn ucase(name)} FROM T WHERE D = {d '1999-12-31'}";
    const std::string expected = "SELECT TRANSLATE(name) FROM T WHERE D = '1999-12-31'";
    SQLCHAR out[256] = {};
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLNativeSql(hdbc, (SQLCHAR*)in, SQL_NTS, out, sizeof out, &length), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_DBC, hdbc);
    EXPECT_EQ(reinterpret_cast<char*>(out), expected);
    EXPECT_EQ(length, static_cast<SQLINTEGER>(expected.size()));

    // Cut to the buffer, with the full length.
    SQLCHAR small[10] = {};
    EXPECT_EQ(SQLNativeSql(hdbc, (SQLCHAR*)in, SQL_NTS, small, sizeof small, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(stateOf(SQL_HANDLE_DBC, hdbc).substr(0, 5), "01004");
    // The 10-byte buffer holds nine characters, "SELECT TR", and the terminator, while length
    // still reports all 52.
    EXPECT_EQ(reinterpret_cast<char*>(small), expected.substr(0, 9));
    EXPECT_EQ(length, static_cast<SQLINTEGER>(expected.size()));

    // The escape is well formed, so it is the function name that causes the refusal.
    EXPECT_EQ(SQLNativeSql(hdbc, (SQLCHAR*)"{fn nosuch(x)}", SQL_NTS, out, sizeof out, &length),
              SQL_ERROR);
    EXPECT_EQ(stateOf(SQL_HANDLE_DBC, hdbc).substr(0, 5), "37000");

    EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
}

}  // namespace
