// The driver loaded by the unixODBC driver manager: a program on libodbc
// that connects by data-source name, commits and disconnects, and unixODBC's
// isql run as a child process. Each test writes its own odbcinst.ini and
// odbc.ini (Driver= the built library) and its own instance directory.

#include "dm_fixture.h"

namespace {

using namespace dm_test;

TEST_F(DriverManagerTest, ConnectsCommitsAndDisconnectsThroughLibodbc) {
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    SQLRETURN rc = SQLConnect(hdbc, (SQLCHAR*)"sample", SQL_NTS, (SQLCHAR*)"ALICE", SQL_NTS,
                              (SQLCHAR*)"wrong", SQL_NTS);
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_EQ(stateOf(SQL_HANDLE_DBC, hdbc).substr(0, 5), "28000");

    rc = SQLConnect(hdbc, (SQLCHAR*)"sample", SQL_NTS, (SQLCHAR*)"ALICE", SQL_NTS,
                    (SQLCHAR*)"secret", SQL_NTS);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << stateOf(SQL_HANDLE_DBC, hdbc);

    // The driver manager kept the functions the driver reported.
    SQLUSMALLINT exists = 0;
    EXPECT_EQ(SQLGetFunctions(hdbc, SQL_API_SQLTRANSACT, &exists), SQL_SUCCESS);
    EXPECT_EQ(exists, SQL_TRUE);
    EXPECT_EQ(SQLTransact(henv, hdbc, SQL_COMMIT), SQL_SUCCESS) << stateOf(SQL_HANDLE_DBC, hdbc);
    EXPECT_EQ(SQLTransact(henv, hdbc, SQL_ROLLBACK), SQL_SUCCESS) << stateOf(SQL_HANDLE_DBC, hdbc);
    EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS) << stateOf(SQL_HANDLE_DBC, hdbc);
    EXPECT_EQ(SQLDisconnect(hdbc), SQL_ERROR);  // not connected any more
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(DriverManagerTest, DriverConnectWithDriverOrDataSourceName) {
    SQLHENV henv = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    struct Case {
        const char* in;
        SQLRETURN rc;
        const char* out;
    };
    // The driver manager's DRIVER keyword reaches the driver, which knows no
    // such keyword: it connects and says so with 01S00.
    const Case cases[] = {
        {"DSN=sample;UID=ALICE;PWD=secret", SQL_SUCCESS, "DSN=SAMPLE;UID=ALICE;PWD=secret;"},
        {"DRIVER={VYRCLI};DSN=SAMPLE;UID=ALICE;PWD=secret", SQL_SUCCESS_WITH_INFO,
         "DSN=SAMPLE;UID=ALICE;PWD=secret;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        SQLHDBC hdbc = SQL_NULL_HDBC;
        ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
        SQLCHAR out[256] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, (SQLCHAR*)c.in, SQL_NTS, out,
                                              sizeof out, &length, SQL_DRIVER_NOPROMPT);
        EXPECT_EQ(rc, c.rc) << stateOf(SQL_HANDLE_DBC, hdbc);
        if (rc == SQL_SUCCESS_WITH_INFO) {
            EXPECT_EQ(stateOf(SQL_HANDLE_DBC, hdbc).substr(0, 5), "01S00");
        }
        EXPECT_STREQ(reinterpret_cast<char*>(out), c.out);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(c.out)));
        EXPECT_EQ(SQLDisconnect(hdbc), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    }
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
}

TEST_F(DriverManagerTest, IsqlConnects) {
    std::string env_prefix;
    const char* preload = std::getenv("VYR_ASAN_PRELOAD");
    if (preload != nullptr && *preload != '\0')
        env_prefix = std::string("LD_PRELOAD=") + preload + " ASAN_OPTIONS=detect_leaks=0 ";
    std::string out;
    const int status = run("echo quit | " + env_prefix + "isql -v SAMPLE ALICE secret", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Connected!"), std::string::npos) << out;

    out.clear();
    run("echo quit | " + env_prefix + "isql -v SAMPLE ALICE wrong", &out);
    EXPECT_EQ(out.find("Connected!"), std::string::npos) << out;
    EXPECT_NE(out.find("28000"), std::string::npos) << out;
}

}  // namespace
