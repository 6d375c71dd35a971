// The catalog kept current by DDL, GRANT, REVOKE, COMMENT and RUNSTATS: in
// the unit of work of the statement, with the errors the server gives for
// what it refuses.
#include "catalog_fixture.h"

using namespace srvtest;

// The rollback has to undo both sides, the objects and the rows describing them. Queries on the
// same link see the uncommitted rows, which is why NEWT shows up before the rollback.
TEST_F(CatalogTest, DdlAndItsRecordGoWithTheUnitOfWork) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    const std::string tables = "SELECT NAME FROM SYSKRO.SYSTABLES WHERE NAME LIKE 'NEW%'";
    ASSERT_EQ(exec(*link, "CREATE TABLE NEWT (A INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "CREATE INDEX NEWI ON NEWT (A)"), 0);
    EXPECT_EQ(query(*link, tables), (Rows{{"NEWT"}}));
    SQLCA ca;
    ASSERT_EQ(link->rollback(&ca), 0);
    EXPECT_TRUE(query(*link, tables).empty());
    EXPECT_TRUE(query(*link, "SELECT NAME FROM SYSKRO.SYSINDEXES WHERE NAME = 'NEWI'").empty());
    // a statement the catalog refuses leaves neither the object nor its record
    EXPECT_EQ(outcome(*link, "CREATE TABLE NEWT (A INTEGER, A INTEGER)"), "-612 42711");
    // Succeeds only if neither the rolled back table nor the refused one has left the name NEWT in
    // use.
    EXPECT_EQ(outcome(*link, "CREATE TABLE NEWT (A INTEGER)"), "0 00000");
    EXPECT_EQ(query(*link, tables), (Rows{{"NEWT"}}));
}

// One DROP is followed through the catalog tables that refer to ACCT: some rows vanish with it,
// while views and aliases keep theirs and differ in STATUS.
TEST_F(CatalogTest, DroppingATableTakesItsIndexesKeysAndPrivilegesAndBreaksItsViews) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    ASSERT_EQ(exec(*link, "DROP TABLE ALICE.ACCT"), 0);
    EXPECT_TRUE(query(*link, "SELECT NAME FROM SYSKRO.SYSINDEXES WHERE TBNAME = 'ACCT'").empty());
    EXPECT_TRUE(query(*link, "SELECT NAME FROM SYSKRO.SYSCOLUMNS WHERE TBNAME = 'ACCT'").empty());
    // the child's foreign key goes with its parent; its own key stays
    EXPECT_EQ(query(*link, "SELECT NAME FROM SYSKRO.SYSTABCONST ORDER BY NAME"),
              (Rows{{"TXN_PK"}}));
    EXPECT_TRUE(
        query(*link, "SELECT GRANTEE FROM SYSKRO.SYSTABAUTH WHERE TTNAME = 'ACCT'").empty());
    // No filter on the table name: after the drop no column privilege at all may remain.
    EXPECT_TRUE(query(*link, "SELECT GRANTEE FROM SYSKRO.SYSCOLAUTH").empty());
    EXPECT_EQ(query(*link,
                    "SELECT NAME, STATUS FROM SYSKRO.SYSTABLES WHERE TYPE IN ('V', 'A')"
                    " AND CREATOR = 'ALICE' ORDER BY NAME"),
              (Rows{{"ACCOUNTS", "N"}, {"RICH", "X"}, {"SCRATCHV", "X"}, {"TXNS", "N"}}));
    // an alias outlives its table, and leads nowhere
    EXPECT_EQ(query(*link, "VALUES (TABLE_NAME('ACCOUNTS', 'ALICE'))"), (Rows{{"ACCT"}}));
    // A missing base table does not stop the cleanup: the alias and the view marked X can both
    // still be dropped.
    EXPECT_EQ(outcome(*link, "DROP ALIAS ALICE.ACCOUNTS"), "0 00000");
    EXPECT_EQ(outcome(*link, "DROP VIEW ALICE.RICH"), "0 00000");
    EXPECT_TRUE(query(*link, "SELECT NAME FROM SYSKRO.SYSTABLES WHERE NAME IN ('ACCOUNTS', 'RICH')")
                    .empty());
}

TEST_F(CatalogTest, GrantRevokeCommentAndRunstatsChangeTheCatalogOnly) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // The letters in the expected rows follow this column order: control, delete, insert, select,
    // update.
    const std::string bob =
        "SELECT CONTROLAUTH, DELETEAUTH, INSERTAUTH, SELECTAUTH, UPDATEAUTH FROM SYSKRO.SYSTABAUTH"
        " WHERE GRANTEE = 'BOB' AND TTNAME = 'ACCT'";
    // a grant through an alias is a grant on its table; letters only grow
    ASSERT_EQ(exec(*link, "GRANT DELETE, SELECT ON ALICE.ACCOUNTS TO BOB"), 0);
    // DELETE goes from N to Y. SELECT was already G, and a plain grant does not lower it to Y.
    // INSERT was not named and stays G.
    EXPECT_EQ(query(*link, bob), (Rows{{"N", "Y", "G", "G", "N"}}));
    ASSERT_EQ(exec(*link, "REVOKE INSERT, SELECT ON TABLE ALICE.ACCT FROM BOB"), 0);
    // A revoke takes a G straight to N, without stopping at Y. The Y for DELETE was not named and
    // stays.
    EXPECT_EQ(query(*link, bob), (Rows{{"N", "Y", "N", "N", "N"}}));
    ASSERT_EQ(exec(*link, "REVOKE DELETE ON ALICE.ACCT FROM BOB"), 0);
    // With the last privilege gone the row itself is removed rather than kept with five N, so
    // revoking once more finds nothing and is an error.
    EXPECT_TRUE(query(*link, bob).empty());
    EXPECT_EQ(outcome(*link, "REVOKE DELETE ON ALICE.ACCT FROM BOB"), "-556 42504");
    // column privileges go with the table-wide revoke of their kind
    ASSERT_EQ(exec(*link, "GRANT REFERENCES (ID, CODE) ON ALICE.ACCT TO ERIN"), 0);
    EXPECT_EQ(query(*link,
                    "SELECT COLNAME, PRIVTYPE FROM SYSKRO.SYSCOLAUTH WHERE GRANTEE = 'ERIN'"
                    " ORDER BY COLNO"),
              (Rows{{"ID", "R"}, {"CODE", "R"}}));
    // Names no columns, yet it removes both the ID and the CODE row.
    ASSERT_EQ(exec(*link, "REVOKE REFERENCES ON ALICE.ACCT FROM ERIN"), 0);
    EXPECT_TRUE(query(*link, "SELECT 1 FROM SYSKRO.SYSCOLAUTH WHERE GRANTEE = 'ERIN'").empty());
    // One statement comments on several columns. BR and ACODE are left out, and their remarks
    // still read "-" below.
    ASSERT_EQ(exec(*link, "COMMENT ON ALICE.TXN (TID IS 'Number', AID IS 'Account')"), 0);
    ASSERT_EQ(exec(*link, "COMMENT ON INDEX ALICE.ACCT_NAME IS 'By name'"), 0);
    ASSERT_EQ(exec(*link, "COMMENT ON DISTINCT TYPE ALICE.MONEY IS 'Cents too'"), 0);
    EXPECT_EQ(query(*link,
                    "SELECT NAME, REMARKS FROM SYSKRO.SYSCOLUMNS WHERE TBNAME = 'TXN'"
                    " ORDER BY COLNO"),
              (Rows{{"TID", "Number"}, {"BR", "-"}, {"AID", "Account"}, {"ACODE", "-"}}));
    EXPECT_EQ(query(*link, "SELECT REMARKS FROM SYSKRO.SYSINDEXES WHERE NAME = 'ACCT_NAME'"),
              (Rows{{"By name"}}));
    EXPECT_EQ(query(*link, "SELECT REMARKS FROM SYSKRO.SYSDATATYPES WHERE NAME = 'MONEY'"),
              (Rows{{"Cents too"}}));
    // The two rows differ in TID, so RUNSTATS should find a table cardinality of 2 and also 2
    // distinct full keys. It runs after the insert because it counts what is there at that moment.
    ASSERT_EQ(exec(*link, "INSERT INTO ALICE.TXN VALUES (1, 1, 10, 'A'), (2, 1, 10, 'A')"), 0);
    ASSERT_EQ(exec(*link, "RUNSTATS ON TABLE ALICE.TXN"), 0);
    EXPECT_EQ(query(*link, "SELECT CARD FROM SYSKRO.SYSTABLES WHERE NAME = 'TXN'"), (Rows{{"2"}}));
    EXPECT_EQ(query(*link, "SELECT FULLKEYCARD FROM SYSKRO.SYSINDEXES WHERE TBNAME = 'TXN'"),
              (Rows{{"2"}}));
}

TEST_F(CatalogTest, TheCatalogRefusesWhatItCannotRecord) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // Each expected outcome is the SQLCODE and the SQLSTATE with a blank between them. The cases
    // run in order on one link, and the order matters at the end: REMOTE must be created before it
    // can be dropped.
    const struct {
        const char* sql;
        const char* outcome;
    } cases[] = {
        {"CREATE ALIAS ALICE.ACCT FOR ALICE.TXN", "-601 42710"},
        {"CREATE DISTINCT TYPE ALICE.MONEY AS INTEGER", "-601 42710"},
        {"CREATE TABLE ALICE.T2 (A ALICE.NOSUCH)", "-204 42704"},
        {"GRANT SELECT ON ALICE.NOSUCH TO BOB", "-204 42704"},
        {"GRANT UPDATE (NOSUCH) ON ALICE.ACCT TO BOB", "-205 42703"},
        {"COMMENT ON COLUMN ALICE.ACCT.NOSUCH IS 'x'", "-205 42703"},
        {"COMMENT ON TABLE ALICE.NOSUCH IS 'x'", "-204 42704"},
        {"DROP DISTINCT TYPE ALICE.MONEY", "-478 42893"},
        // a foreign key must name a key of its parent
        {"CREATE TABLE ALICE.T3 (X INTEGER, FOREIGN KEY (X) REFERENCES ALICE.ACCT (AMOUNT))",
         "-573 42890"},
        {"CREATE TABLE ALICE.T4 (X INTEGER, FOREIGN KEY (X) REFERENCES ALICE.NOSUCH)",
         "-204 42704"},
        {"CREATE TABLE ALICE.T5 (X INTEGER PRIMARY KEY, Y INTEGER, PRIMARY KEY (Y))", "-624 42889"},
        // the catalog tables change only by the statements they record
        {"DELETE FROM SYSKRO.SYSTABLES", "-607 42832"},
        {"DROP VIEW SYSKRO.SYSCOLUMNS", "-607 42832"},
        // a location names this server or none
        {"SELECT * FROM ELSEWHERE.ALICE.ACCT", "-950 42705"},
        // an alias may come before its table: a warning
        {"CREATE ALIAS ALICE.LATER FOR ALICE.NOTYET", "403 01522"},
        {"CREATE ALIAS ALICE.REMOTE FOR ELSEWHERE.ALICE.ACCT", "0 00000"},
        {"DROP ALIAS ALICE.REMOTE", "0 00000"},
    };
    // The SQL text is added to the message because the loop reports each failure from the same
    // place.
    for (const auto& c : cases) EXPECT_EQ(outcome(*link, c.sql), c.outcome) << c.sql;
    // The underscore matches exactly one character, so this looks for T2 to T5, the tables refused
    // above. The existing TXN has three characters and does not match.
    EXPECT_TRUE(query(*link, "SELECT NAME FROM SYSKRO.SYSTABLES WHERE NAME LIKE 'T_'").empty());
}

// Covers three kinds of statement that leave out the qualifier: CREATE TABLE, CREATE SYNONYM and
// ALTER TABLE. This database pads creator names and column types with blanks to 8 characters, so
// the expected values carry them.
TEST_F(CatalogTest, UnqualifiedNamesTakeTheCurrentSqlid) {
    auto link = fixtureDatabase("mainframe-v4");
    ASSERT_TRUE(link);
    // Must come before the unqualified statements, as it supplies BOB as their qualifier.
    ASSERT_EQ(exec(*link, "SET CURRENT SQLID = 'BOB'"), 0);
    ASSERT_EQ(exec(*link, "CREATE TABLE OWNED (A INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "CREATE SYNONYM ACCTS FOR ALICE.ACCT"), 0);
    // Finds BOB.OWNED through the same rule. The new column is numbered 2 after A, with NULLS N
    // and DEFAULT Y, the reverse of A's Y and N.
    ASSERT_EQ(exec(*link, "ALTER TABLE OWNED ADD COLUMN B CHAR(3) NOT NULL WITH DEFAULT"), 0);
    EXPECT_EQ(query(*link, "SELECT CREATOR, NAME FROM SYSKRO.SYSTABLES WHERE NAME = 'OWNED'"),
              (Rows{{"BOB     ", "OWNED"}}));
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, TBCREATOR, TBNAME FROM SYSKRO.SYSSYNONYMS"
                    " WHERE NAME = 'ACCTS'"),
              (Rows{{"BOB     ", "ALICE   ", "ACCT"}}));
    EXPECT_EQ(query(*link,
                    "SELECT NAME, COLNO, COLTYPE, NULLS, DEFAULT FROM SYSKRO.SYSCOLUMNS"
                    " WHERE TBNAME = 'OWNED' ORDER BY COLNO"),
              (Rows{{"A", "1", "INTEGER ", "Y", "N"}, {"B", "2", "CHAR    ", "N", "Y"}}));
    // the creator and definer is the user that connected
    EXPECT_EQ(query(*link, "SELECT GRANTEE FROM SYSKRO.SYSTABAUTH WHERE TTNAME = 'OWNED'"),
              (Rows{{"ALICE   "}}));
}
