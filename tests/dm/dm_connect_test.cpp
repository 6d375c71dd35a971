// The driver loaded by the unixODBC driver manager: a program on libodbc
// that connects by data-source name, commits and disconnects, and unixODBC's
// isql run as a child process. Each test writes its own odbcinst.ini and
// odbc.ini (Driver= the built library) and its own instance directory.

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string binaryDir() {
    const char* dir = std::getenv("VYR_BINARY_DIR");
    return dir != nullptr && *dir != '\0' ? dir : VYR_BINARY_DIR;
}

// Runs a shell command; its output (standard output and error) and exit status.
int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    size_t n;
    std::string text;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return status;
}

std::string stateOf(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

class DriverManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vyrcli-dm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("VYRINSTANCE", dir_.c_str(), 1);
        setenv("VYRCLIINIPATH", dir_.c_str(), 1);
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        write("odbcinst.ini",
              "[VYRCLI]\nDescription=VYRCLI driver\nDriver=" + binaryDir() + "/lib/libvyrcli.so\n");
        write("odbc.ini", "[SAMPLE]\nDriver=VYRCLI\nDescription=sample database\n");
        const std::string vyrdb = binaryDir() + "/bin/vyrdb";
        ASSERT_EQ(run(vyrdb + " create SAMPLE"), 0);
        ASSERT_EQ(run("printf 'secret\\n' | " + vyrdb + " adduser SAMPLE ALICE"), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name) << text;
    }
    std::string dir_;
};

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
