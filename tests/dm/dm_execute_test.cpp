// Preparation and execution through the unixODBC driver manager: libodbc
// calls with bound parameters, and isql running DDL and data changes on a
// database like the demo's.

#include "dm_fixture.h"

namespace {

using namespace dm_test;

// Runs SQL through libodbc and isql and checks the outcome over a separate path. The fixture adds
// a copy of the bind files and a handle connected as ALICE to the base set-up, and TearDown
// releases the handles before the base removes the instance directory. The helper seen() starts
// the vyrdb tool as its own process, so it shows what the tested connection has committed. One
// test reuses bound variables across executions; the other feeds a script to isql and searches its
// printed output.
class DmExecute : public DriverManagerTest {
protected:
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;

    void SetUp() override {
        DriverManagerTest::SetUp();
        // The bind files of the driver's packages, bound on first use.
        std::error_code ignored;
        // The base SetUp must have run, since it fills dir_. Without options, copy takes the files
        // directly in the folder but not its subfolders, and an error here does not stop the
        // set-up.
        std::filesystem::copy(std::string(VYR_SOURCE_DIR) + "/resources/bnd", dir_ + "/bnd",
                              ignored);
        ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(hdbc, (SQLCHAR*)"SAMPLE", SQL_NTS, (SQLCHAR*)"ALICE",
                                             SQL_NTS, (SQLCHAR*)"secret", SQL_NTS)))
            << stateOf(SQL_HANDLE_DBC, hdbc);
    }
    // Runs even when SetUp stopped at an assertion, so the handles may still be null and the
    // return codes are not checked. ODBC wants the connection freed before its environment.
    void TearDown() override {
        SQLDisconnect(hdbc);
        SQLFreeConnect(hdbc);
        SQLFreeEnv(henv);
        DriverManagerTest::TearDown();
    }
    // The one value a second link reads for a query of one row and column.
    std::string seen(const std::string& sql) {
        std::string out;
        // The query stands between double quotes on a shell command line, so it may hold single
        // quotes but not double ones. A failed run comes back with a leading "!", which matches no
        // expected value and brings the tool's output into the test message.
        if (run("printf 'secret\\n' | " + binaryDir() + "/bin/vyrdb exec SAMPLE --user ALICE \"" +
                    sql + "\"",
                &out) != 0)
            return "!" + out;
        // Two newlines are passed, so the value is the third line of the output. If the lines are
        // A, B and "3  ", the result is "3" once the trailing blanks are cut.
        size_t at = out.find('\n');
        at = at == std::string::npos ? at : out.find('\n', at + 1);
        if (at == std::string::npos) return "!" + out;
        std::string value = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    std::string state(SQLHSTMT s) { return stateOf(SQL_HANDLE_STMT, s).substr(0, 5); }
};

TEST_F(DmExecute, BoundParametersInsertUpdateAndDelete) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(hdbc, &s), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(s,
                            (SQLCHAR*)"CREATE TABLE EMP (ID INTEGER NOT NULL PRIMARY KEY, "
                                      "NAME VARCHAR(20), SALARY DECIMAL(9,2), HIRED DATE)",
                            SQL_NTS),
              SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, s);
    ASSERT_EQ(SQLPrepare(s, (SQLCHAR*)"INSERT INTO EMP VALUES (?, ?, ?, ?)", SQL_NTS), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, s);
    SQLINTEGER id = 0;
    char name[21] = "";
    double salary = 0;
    DATE_STRUCT hired{2020, 6, 15};
    SQLLEN name_length = SQL_NTS, hired_length = 0;
    // Binding stores addresses, and the variables are read at each SQLExecute. They must therefore
    // stay alive as long as the statement is executed, and the loop below only assigns new values.
    ASSERT_EQ(
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
        SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name,
                               sizeof name, &name_length),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DECIMAL, 9, 2, &salary, 0,
                               nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s, 4, SQL_PARAM_INPUT, SQL_C_DATE, SQL_DATE, 10, 0, &hired, 0,
                               &hired_length),
              SQL_SUCCESS);
    // The apostrophe needs no doubling, since the name travels as parameter data and not as SQL
    // text. The last name is a string of length zero, not a null.
    const char* names[] = {"HAAS", "O'BRIEN", ""};
    for (int i = 0; i < 3; ++i) {
        id = 10 * (i + 1);
        std::snprintf(name, sizeof name, "%s", names[i]);
        // Gives 1000.25, 2000.50 and 3000.75 for the IDs 10, 20 and 30; the later UPDATE of ID 20
        // adds 1 and makes 2001.50.
        salary = 1000.25 * (i + 1);
        // Only ID 30 gets a null date here. The indicator keeps SQL_NULL_DATA after the loop, so
        // the row with ID 40 further down has no date either.
        hired_length = i == 2 ? SQL_NULL_DATA : 0;
        ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << stateOf(SQL_HANDLE_STMT, s);
    }
    EXPECT_EQ(seen("SELECT COUNT(*) FROM EMP"), "3");
    EXPECT_EQ(seen("SELECT NAME FROM EMP WHERE ID = 20"), "O'BRIEN");
    EXPECT_EQ(seen("SELECT SALARY FROM EMP WHERE ID = 30"), "3000.75");
    EXPECT_EQ(seen("SELECT COUNT(*) FROM EMP WHERE ID = 30 AND HIRED IS NULL"), "1");

    // a duplicate key, and a searched UPDATE that changes nothing
    id = 10;
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(state(s), "23505");
    SQLHSTMT u = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(hdbc, &u), SQL_SUCCESS);
    SQLINTEGER key = 99;
    ASSERT_EQ(
        SQLBindParameter(u, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
        SQL_SUCCESS);
    EXPECT_EQ(
        SQLExecDirect(u, (SQLCHAR*)"UPDATE EMP SET SALARY = SALARY + 1 WHERE ID = ?", SQL_NTS),
        SQL_NO_DATA);
    // The binding of key still holds after the first SQLExecDirect, so a new value is enough here
    // and for the DELETE below.
    key = 20;
    EXPECT_EQ(
        SQLExecDirect(u, (SQLCHAR*)"UPDATE EMP SET SALARY = SALARY + 1 WHERE ID = ?", SQL_NTS),
        SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, u);
    EXPECT_EQ(seen("SELECT SALARY FROM EMP WHERE ID = 20"), "2001.50");
    EXPECT_EQ(SQLExecDirect(u, (SQLCHAR*)"DELETE FROM EMP WHERE ID = ?", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM EMP"), "2");

    // autocommit off: nothing seen until the commit
    ASSERT_EQ(SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    id = 40;
    std::snprintf(name, sizeof name, "LATE");
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << stateOf(SQL_HANDLE_STMT, s);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM EMP"), "2");
    ASSERT_EQ(SQLTransact(SQL_NULL_HENV, hdbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM EMP"), "3");

    // cursor names pass through
    SQLHSTMT named = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(hdbc, &named), SQL_SUCCESS);
    ASSERT_EQ(SQLSetCursorName(named, (SQLCHAR*)"emp_cursor", SQL_NTS), SQL_SUCCESS)
        << stateOf(SQL_HANDLE_STMT, named);
    char cursor[32] = {};
    SQLSMALLINT cursor_length = 0;
    ASSERT_EQ(SQLGetCursorName(named, (SQLCHAR*)cursor, sizeof cursor, &cursor_length),
              SQL_SUCCESS);
    // The name was set in lower case and comes back in upper case.
    EXPECT_STREQ(cursor, "EMP_CURSOR");
    EXPECT_EQ(SQLFreeStmt(named, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(u, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(s, SQL_DROP), SQL_SUCCESS);
}

TEST_F(DmExecute, IsqlRunsDdlAndDataChanges) {
    std::string env_prefix;
    // When the variable is set, its library is preloaded into isql and leak detection is turned
    // off; unset or empty leaves the command as it is.
    const char* preload = std::getenv("VYR_ASAN_PRELOAD");
    if (preload != nullptr && *preload != '\0')
        env_prefix = std::string("LD_PRELOAD=") + preload + " ASAN_OPTIONS=detect_leaks=0 ";
    // In batch mode isql takes each line as one statement, so no statement may be broken across
    // lines. The last one repeats the key A00 and has to fail.
    write("script.sql",
          "CREATE TABLE DEPARTMENT (DEPTNO CHAR(3) NOT NULL PRIMARY KEY, DEPTNAME VARCHAR(36) "
          "NOT NULL)\n"
          "INSERT INTO DEPARTMENT VALUES ('A00', 'Planning'), ('B01', 'Research'), ('C01', "
          "'Operations')\n"
          "UPDATE DEPARTMENT SET DEPTNAME = 'Information center' WHERE DEPTNO = 'C01'\n"
          "SELECT DEPTNAME FROM DEPARTMENT WHERE DEPTNO = 'C01'\n"
          "INSERT INTO DEPARTMENT VALUES ('A00', 'Twice')\n");
    std::string out;
    const int status =
        run(env_prefix + "isql -v -b SAMPLE ALICE secret < " + dir_ + "/script.sql", &out);
    // The status is 0 although the last insert fails, so the error has to be looked for in the
    // text.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("23505"), std::string::npos) << "the duplicate is refused\n" << out;
    EXPECT_NE(out.find("SQLRowCount returns 3"), std::string::npos) << out;
    EXPECT_NE(out.find("| Information center"), std::string::npos) << out;
    EXPECT_NE(out.find("1 rows fetched"), std::string::npos) << out;
    // the duplicate is the only error
    size_t errors = 0;
    // Resumes one character past each hit until find returns npos, so it counts the occurrences of
    // the word in the whole output.
    for (size_t at = out.find("ERROR"); at != std::string::npos; at = out.find("ERROR", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << out;
    EXPECT_EQ(seen("SELECT COUNT(*) FROM DEPARTMENT"), "3");
    EXPECT_EQ(seen("SELECT DEPTNAME FROM DEPARTMENT WHERE DEPTNO = 'C01'"), "Information center");
}

}  // namespace
