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

// The input text carries the password line for calls that log in as a user. It stays empty where
// no user is named, where the tool only prints or manages databases, or where VYRPASSWORD supplies
// the password instead.
ToolRun vyrdb(const CliTempInstance& instance, const std::string& args,
              const std::string& input = "") {
    return runVyrdb(instance, args, input);
}

}  // namespace

TEST(VyrdbTool, CreatesRunsSqlAndPrintsRowsExactly) {
    CliTempInstance instance;
    // A value inherited from the shell that runs the tests could stand in for the password lines
    // below, so each test starts without the variable.
    unsetenv("VYRPASSWORD");
    ToolRun r = vyrdb(instance, "create shop --personality mainframe-v5");
    ASSERT_EQ(r.status, 0) << r.out;
    r = vyrdb(instance, "list");
    // The name given in lower case is listed in upper case, and each of the first two columns is
    // padded to ten characters: SHOP plus six blanks. Searching for a part of the output leaves
    // room for headings or other lines.
    EXPECT_NE(r.out.find("SHOP      SHOP      mainframe-v5"), std::string::npos) << r.out;
    ASSERT_EQ(vyrdb(instance, "adduser shop clerk", "pa55word\n").status, 0);

    // The semicolon inside 'pen; blue' must not end the statement, and the comment line must not
    // disturb the INSERT after it. Row 2 starts without a price and gets 12.25 from the UPDATE, so
    // the later query shows that the statements ran in order.
    instance.write(
        "setup.sql",
        "CREATE TABLE ITEM (ID INTEGER NOT NULL, NAME VARCHAR(20), PRICE DECIMAL(7,2));\n"
        "-- two rows, one without a price\n"
        "INSERT INTO ITEM VALUES (1, 'pen; blue', 1.50), (2, 'ink', NULL);\n"
        "UPDATE ITEM SET PRICE = 12.25 WHERE ID = 2;\n");
    r = vyrdb(instance, "exec shop --user clerk -f '" + instance.path("setup.sql") + "'",
              "pa55word\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // This login takes its password from the environment and gets no input at all. The variable is
    // removed right after the call, so that the logins further down depend on their own input
    // lines.
    setenv("VYRPASSWORD", "pa55word", 1);
    r = vyrdb(instance, "exec shop --user clerk \"SELECT ID, NAME, PRICE FROM ITEM ORDER BY ID\"");
    unsetenv("VYRPASSWORD");
    ASSERT_EQ(r.status, 0) << r.out;
    // Each column is as wide as its longest heading or value, with two blanks between columns: ID
    // takes 2, NAME takes 9 for "pen; blue", PRICE takes 5. The last column gets no trailing
    // blanks, as the row ending in 1.50 shows.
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
    // A missing database name and a name already in use must both fail, so the existing database
    // is not silently replaced.
    EXPECT_NE(vyrdb(instance, "create").status, 0);
    EXPECT_NE(vyrdb(instance, "create shop").status, 0);  // already there
    // Dropping comes last because the calls above need the database.
    ASSERT_EQ(vyrdb(instance, "drop shop").status, 0);
    EXPECT_FALSE(instance.exists("shop.db"));
}

// A password with blanks around it, set by adduser, connects only as given.
TEST(VyrdbTool, PasswordWithBlanksConnectsExactly) {
    CliTempInstance instance;
    unsetenv("VYRPASSWORD");
    ASSERT_EQ(vyrdb(instance, "create shop").status, 0);
    ASSERT_EQ(vyrdb(instance, "adduser shop clerk", " pw \n").status, 0);
    // VALUES 1 needs no table, so the status depends on the login alone. If only one of adduser
    // and exec trimmed the blanks, this login would fail; if both did, the next one with "pw"
    // would succeed.
    ToolRun r = vyrdb(instance, "exec shop --user clerk \"VALUES 1\"", " pw \n");
    EXPECT_EQ(r.status, 0) << r.out;
    r = vyrdb(instance, "exec shop --user clerk \"VALUES 1\"", "pw\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("SQLSTATE 28000"), std::string::npos) << r.out;
}

// A procedure made from a script (its body keeps its semicolons) and called:
// the values of the "?" arguments and the rows of each result set.
TEST(VyrdbTool, CreatesAProcedureFromAFileAndCallsIt) {
    CliTempInstance instance;
    unsetenv("VYRPASSWORD");
    ASSERT_EQ(vyrdb(instance, "create shop").status, 0);
    // With UPTO 2.00 only the pen at 1.50 qualifies, so N is 1 and the first cursor returns one
    // row. The second cursor ignores the limit and sums 1.50 + 4.25 = 5.75.
    instance.write(
        "procs.sql",
        "CREATE TABLE ITEM (ID INTEGER NOT NULL, NAME VARCHAR(20), PRICE DECIMAL(7,2));\n"
        "INSERT INTO ITEM VALUES (1, 'pen; blue', 1.50), (2, 'ink', 4.25);\n"
        "CREATE PROCEDURE SHOP.PRICED (IN UPTO DECIMAL(7,2), OUT N INTEGER,\n"
        "    INOUT TAG VARCHAR(10)) DYNAMIC RESULT SETS 2 LANGUAGE SQL\n"
        "BEGIN\n"
        "  DECLARE C1 CURSOR WITH RETURN FOR\n"
        "    SELECT ID, NAME FROM ITEM WHERE PRICE <= UPTO ORDER BY ID;\n"
        "  DECLARE C2 CURSOR WITH RETURN FOR SELECT SUM(PRICE) AS TOTAL FROM ITEM;\n"
        "  SELECT COUNT(*) INTO N FROM ITEM WHERE PRICE <= UPTO;\n"
        "  IF TAG IS NULL THEN\n"
        "    SET TAG = 'none';\n"
        "  END IF;\n"
        "  OPEN C1;\n"
        "  OPEN C2;\n"
        "END;\n"
        "CALL SHOP.PRICED(2.00, ?, ?);\n");
    ToolRun r = vyrdb(instance, "exec shop -f '" + instance.path("procs.sql") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // Output parameters are numbered by their place in the CALL, so the list starts at 2 after the
    // literal first argument. The "?" for the INOUT argument arrives as null, which is why TAG
    // comes back as "none".
    EXPECT_EQ(r.out,
              "The statement completed (0 row(s) affected).\n"
              "The statement completed (2 row(s) affected).\n"
              "The statement completed (0 row(s) affected).\n"
              "Output parameters\n"
              "  2: 1\n"
              "  3: none\n"
              "\n"
              "Result set 1\n"
              "ID  NAME\n"
              "--  ---------\n"
              "1   pen; blue\n"
              "\n"
              "  1 record(s) selected.\n"
              "\n"
              "Result set 2\n"
              "TOTAL\n"
              "-----\n"
              "5.75\n"
              "\n"
              "  1 record(s) selected.\n"
              "\n"
              "The CALL completed (2 result set(s)).\n");

    // the procedure stays (the script's unit of work was committed)
    r = vyrdb(instance, "exec shop \"CALL SHOP.PRICED(9, ?, 'x')\"");
    ASSERT_EQ(r.status, 0) << r.out;
    // A limit of 9 covers both items, so N is 2. TAG is a literal here and not a "?", so no line
    // for parameter 3 is printed and the blank line follows at once.
    EXPECT_NE(r.out.find("Output parameters\n  2: 2\n\n"), std::string::npos) << r.out;
    // an unknown procedure, and arguments that are no literals
    r = vyrdb(instance, "exec shop \"CALL SHOP.NOPE(1)\"");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("SQLCODE -440 SQLSTATE 42884"), std::string::npos) << r.out;
    r = vyrdb(instance, "exec shop \"CALL SHOP.PRICED(1 + 1, ?, ?)\"");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("CALL arguments are literals"), std::string::npos) << r.out;
}
