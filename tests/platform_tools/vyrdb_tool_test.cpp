// vyrdb end to end: the built tool creates a database, adds a user, runs
// DDL and DML and prints a query's rows exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_instance.h"
#include "vyrdb_runner.h"

namespace {

using ToolRun = VyrdbRun;

ToolRun vyrdb(const CliTempInstance& instance, const std::string& args,
              const std::string& input = "") {
    return runVyrdb(instance, args, input);
}

}  // namespace

TEST(VyrdbTool, CreatesRunsSqlAndPrintsRowsExactly) {
    CliTempInstance instance;
    unsetenv("VYRPASSWORD");
    ToolRun r = vyrdb(instance, "create shop --personality mainframe-v5");
    ASSERT_EQ(r.status, 0) << r.out;
    r = vyrdb(instance, "list");
    EXPECT_NE(r.out.find("SHOP      SHOP      mainframe-v5"), std::string::npos) << r.out;
    ASSERT_EQ(vyrdb(instance, "adduser shop clerk", "pa55word\n").status, 0);

    instance.write(
        "setup.sql",
        "CREATE TABLE ITEM (ID INTEGER NOT NULL, NAME VARCHAR(20), PRICE DECIMAL(7,2));\n"
        "-- two rows, one without a price\n"
        "INSERT INTO ITEM VALUES (1, 'pen; blue', 1.50), (2, 'ink', NULL);\n"
        "UPDATE ITEM SET PRICE = 12.25 WHERE ID = 2;\n");
    r = vyrdb(instance, "exec shop --user clerk -f '" + instance.path("setup.sql") + "'",
              "pa55word\n");
    ASSERT_EQ(r.status, 0) << r.out;
    setenv("VYRPASSWORD", "pa55word", 1);
    r = vyrdb(instance, "exec shop --user clerk \"SELECT ID, NAME, PRICE FROM ITEM ORDER BY ID\"");
    unsetenv("VYRPASSWORD");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "ID  NAME       PRICE\n"
              "--  ---------  -----\n"
              "1   pen; blue  1.50\n"
              "2   ink        12.25\n"
              "\n"
              "  2 record(s) selected.\n"
              "\n");

    // errors: sqlcode, SQLSTATE and message, and a non-zero status
    r = vyrdb(instance, "exec shop --user clerk \"SELECT NOPE FROM ITEM\"", "pa55word\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("SQLCODE -206 SQLSTATE 42703"), std::string::npos) << r.out;
    r = vyrdb(instance, "exec shop --user clerk \"SELECT 1 FROM ITEM\"", "wrong\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("SQLSTATE 28000"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wrong"), std::string::npos);  // the password is never shown

    EXPECT_EQ(vyrdb(instance, "exec --help").status, 0);
    EXPECT_NE(vyrdb(instance, "create").status, 0);
    EXPECT_NE(vyrdb(instance, "create shop").status, 0);  // already there
    ASSERT_EQ(vyrdb(instance, "drop shop").status, 0);
    EXPECT_FALSE(instance.exists("shop.db"));
}

// A password with blanks around it, set by adduser, connects only as given.
TEST(VyrdbTool, PasswordWithBlanksConnectsExactly) {
    CliTempInstance instance;
    unsetenv("VYRPASSWORD");
    ASSERT_EQ(vyrdb(instance, "create shop").status, 0);
    ASSERT_EQ(vyrdb(instance, "adduser shop clerk", " pw \n").status, 0);
    ToolRun r = vyrdb(instance, "exec shop --user clerk \"VALUES 1\"", " pw \n");
    EXPECT_EQ(r.status, 0) << r.out;
    r = vyrdb(instance, "exec shop --user clerk \"VALUES 1\"", "pw\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("SQLSTATE 28000"), std::string::npos) << r.out;
}
