// The SQL of the catalog queries: LIKE as the server compares, character
// comparisons without trailing blanks, alias resolution, the name forms and
// clauses the catalog texts use, and typed results of their expressions.
#include "catalog_fixture.h"

using namespace srvtest;

TEST_F(CatalogTest, LikeIsCaseSensitiveWithAnEscapeCharacter) {
    auto link = connect();
    ASSERT_TRUE(link);
    ASSERT_EQ(exec(*link, "CREATE TABLE W (S VARCHAR(10))"), 0);
    // The order of the values matters, because the cases sort by rowid and list their matches in
    // the order of insertion. AB is there to separate the wildcards: '_' needs one character and
    // misses it, while '%' accepts none and finds it.
    ASSERT_EQ(exec(*link,
                   "INSERT INTO W VALUES ('ACCT'), ('acct'), ('A_B'), ('AXB'), ('A%B'),"
                   " ('A\\B'), ('AB')"),
              0);
    const struct {
        const char* predicate;
        Rows matches;
    } cases[] = {
        {"LIKE 'AC%'", {{"ACCT"}}},
        {"LIKE 'ac%'", {{"acct"}}},
        {"LIKE 'A_B'", {{"A_B"}, {"AXB"}, {"A%B"}, {"A\\B"}}},
        {"LIKE 'A\\_B' ESCAPE '\\'", {{"A_B"}}},
        {"LIKE 'A\\%B' ESCAPE '\\'", {{"A%B"}}},
        {"LIKE 'A\\\\B' ESCAPE '\\'", {{"A\\B"}}},
        {"LIKE 'A\\%'", {{"A\\B"}}},  // without ESCAPE a backslash is ordinary
        {"LIKE 'A%B'", {{"A_B"}, {"AXB"}, {"A%B"}, {"A\\B"}, {"AB"}}},
        {"LIKE '%T'", {{"ACCT"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            query(*link, std::string("SELECT S FROM W WHERE S ") + c.predicate + " ORDER BY rowid"),
            c.matches)
            << c.predicate;
    // An escape character must be followed by a wildcard or by itself; here an X follows, which
    // gives 22025. DELETE is used because outcome() runs its text by EXECUTE IMMEDIATE, which
    // takes no SELECT.
    EXPECT_EQ(outcome(*link, "DELETE FROM W WHERE S LIKE 'A\\X' ESCAPE '\\'"), "-130 22025");
    // ESCAPE takes exactly one character, so 'XY' fails with the same sqlcode but another
    // SQLSTATE, 22019.
    EXPECT_EQ(outcome(*link, "DELETE FROM W WHERE S LIKE 'A' ESCAPE 'XY'"), "-130 22019");
}

TEST_F(CatalogTest, CharacterComparisonsIgnoreTrailingBlanks) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // CREATOR is CHAR(8), NAME VARCHAR(18): padded values and padded
    // arguments compare equal, and LIKE sees the padding of a CHAR value
    for (const char* where : {"CREATOR = 'ALICE'", "CREATOR = 'ALICE   '", "CREATOR = 'ALICE  '",
                              "NAME = 'ACCT  '", "SYSFUN.RTRIM(CREATOR) LIKE 'ALIC_'"})
        EXPECT_EQ(query(*link, std::string("SELECT NAME FROM SYSKRO.SYSTABLES WHERE ") + where +
                                   " AND NAME = 'ACCT'"),
                  (Rows{{"ACCT"}}))
            << where;
    // The stored value is "ALICE   ", 8 characters, and 'ALIC_' matches exactly 5, so nothing is
    // found. The RTRIM case above finds the row with the same pattern, which shows that the
    // padding makes the difference.
    EXPECT_TRUE(
        query(*link, "SELECT NAME FROM SYSKRO.SYSTABLES WHERE CREATOR LIKE 'ALIC_'").empty());
    // a host variable with blanks after the name
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 4,
                            "SELECT COUNT(*) FROM \"SYSKRO\".SYSCOLUMNS WHERE TBCREATOR = ?"
                            " AND TBNAME = ?",
                            nullptr, nullptr, &ca),
              0);
    // Both arguments carry trailing blanks, as a caller with fixed-length fields would send them.
    // The result must be the same as for the bare names.
    Vars in(2);
    in.setText(0, "ALICE   ");
    in.setText(1, "TXN                ");
    Vars out(1);
    // Sets up the output variable as an integer before the fetch writes to it; the starting 0 also
    // differs from the expected count.
    out.setInt(0, 0);
    ASSERT_EQ(link->open(cs, 4, in.get(), false, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(link->fetch(cs, 4, out.get(), &ca), 0);
    // TXN has four columns: TID, BR, AID and ACODE.
    EXPECT_EQ(out.integer(0), 4);
    link->close(cs, 4, &ca);
}

TEST_F(CatalogTest, TableSchemaAndTableNameFollowAliasChains) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // Resolving A2 takes two steps, to ALICE.ACCOUNTS and from there to ALICE.ACCT; a single step
    // would stop at ACCOUNTS.
    ASSERT_EQ(exec(*link, "CREATE ALIAS BOB.A2 FOR ALICE.ACCOUNTS"), 0);
    // The positive 403 is a warning, given because the target does not lead to a table: LOOP2 is
    // not defined yet, and once it is, the two aliases only lead to each other. A lookup must
    // still end, and for LOOP1 it gives back LOOP1.
    ASSERT_EQ(exec(*link, "CREATE ALIAS BOB.LOOP1 FOR BOB.LOOP2"), 403);
    ASSERT_EQ(exec(*link, "CREATE ALIAS BOB.LOOP2 FOR BOB.LOOP1"), 403);
    const struct {
        const char* name;
        const char* schema;
        Rows resolved;
    } cases[] = {
        {"A2", "BOB", {{"ALICE", "ACCT"}}},              // an alias of an alias
        {"ACCOUNTS", "ALICE   ", {{"ALICE", "ACCT"}}},   // padded, as a CHAR column gives it
        {"ACCT", "ALICE", {{"ALICE", "ACCT"}}},          // no alias: the names themselves
        {"NOSUCH", "ALICE    ", {{"ALICE", "NOSUCH"}}},  // trailing blanks cut
        {"LOOP1", "BOB", {{"BOB", "LOOP1"}}},            // the chain ends where it comes back
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(*link, std::string("VALUES (TABLE_SCHEMA('") + c.name + "', '" + c.schema +
                                   "'), TABLE_NAME('" + c.name + "', '" + c.schema + "'))"),
                  c.resolved)
            << c.name;
    // Here the arguments are catalog columns, so CREATOR arrives padded to 8 characters, and the
    // results must still come back without blanks.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, TABLE_SCHEMA(NAME, CREATOR), TABLE_NAME(NAME, CREATOR)"
                    " FROM SYSKRO.SYSTABLES WHERE TYPE = 'A' AND CREATOR = 'ALICE' ORDER BY 1"),
              (Rows{{"ACCOUNTS", "ALICE", "ACCT"}, {"TXNS", "ALICE", "TXN"}}));
}

TEST_F(CatalogTest, CatalogTextsUseTheirOwnNameFormsAndClauses) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // Each statement must give one row, whose first column is compared. The name CAT1 depends on
    // the fixture's counter: it is the alias of the first database made in a test, so a
    // fixtureDatabase call placed before the one above would break these cases.
    const struct {
        const char* sql;
        const char* value;
    } cases[] = {
        {"SELECT COUNT(*) FROM \"SYSKRO\" .SYSRELS", "1"},
        {"SELECT COUNT(*) FROM\"SYSKRO\".SYSRELS", "1"},
        {"SELECT COUNT(*) FROM CAT1.SYSKRO.SYSRELS", "1"},  // this server's location
        {"SELECT COUNT(*) FROM \"CAT1\".\"SYSKRO\".SYSRELS R", "1"},
        {"SELECT DEFAULT FROM SYSKRO.SYSCOLUMNS WHERE NAME = 'OPENED'", "CURRENT DATE"},
        {"SELECT TBCREATOR CONCAT '.' CONCAT TBNAME FROM SYSKRO.SYSCOLUMNS WHERE NAME = 'OPENED'",
         "ALICE   .ACCT"},
        {"SELECT SYSFUN.RTRIM(TBCREATOR) CONCAT '!' FROM SYSKRO.SYSCOLUMNS WHERE NAME = 'OPENED'",
         "ALICE!"},
        {"SELECT NAME FROM SYSKRO.SYSCOLUMNS WHERE NAME = 'OPENED' FOR FETCH ONLY", "OPENED"},
        {"SELECT NAME FROM SYSKRO.SYSCOLUMNS WHERE NAME = 'OPENED' OPTIMIZE FOR 1 ROW", "OPENED"},
        {"SELECT \"SYSKRO\".SYSCOLUMNS.NAME FROM \"SYSKRO\".SYSCOLUMNS,\"SYSKRO\".SYSINDEXES"
         " WHERE \"SYSKRO\".SYSINDEXES.NAME = 'ACCT_NAME' AND \"SYSKRO\".SYSCOLUMNS.NAME ="
         " SUBSTR(\"SYSKRO\".SYSINDEXES.COLNAMES, 2) AND \"SYSKRO\".SYSCOLUMNS.TBNAME = 'ACCT'",
         "NAME"},
        {"SELECT C.NAME FROM \"CAT1\".\"SYSKRO\".SYSCOLUMNS C WHERE C.\"DEFAULT\" IS NOT NULL",
         "OPENED"},
    };
    for (const auto& c : cases) {
        Rows r = query(*link, c.sql);
        ASSERT_EQ(r.size(), 1u) << c.sql;
        EXPECT_EQ(r[0][0], c.value) << c.sql;
    }
}

TEST_F(CatalogTest, CatalogQueriesDescribeTheirColumnsByType) {
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    SQLCA ca;
    Sqlda desc(10);
    // The descriptor is filled by prepare alone, with no open or fetch, so types and lengths have
    // to be worked out from the expressions. It has room for ten columns and nine are used.
    ASSERT_EQ(link->prepare(cs, 3,
                            "SELECT 'T', ' ', 0, COLNO+1, CASE WHEN NULLS = 'Y' THEN 'Y' ELSE NULLS"
                            " END, NAME, TBCREATOR, TABLE_NAME(TBNAME, TBCREATOR), LONGLENGTH"
                            " FROM \"SYSKRO\".SYSCOLUMNS",
                            desc.get(), nullptr, &ca),
              0)
        << ca.sqlcode;
    // An expression without a name is described by its position, so COLNO+1 is "4" and the
    // TABLE_NAME call is "8", while plain columns keep their names. CHAR(8) TBCREATOR is 452 with
    // length 8, and VARCHAR(18) NAME is 448 with length 18.
    const struct {
        int16_t type;  // nullability aside
        int16_t len;
        const char* name;
    } want[] = {{452, 1, "1"},         {452, 1, "2"},   {496, 4, "3"},
                {496, 4, "4"},         {452, 1, "5"},   {448, 18, "NAME"},
                {452, 8, "TBCREATOR"}, {448, 128, "8"}, {496, 4, "LONGLENGTH"}};
    ASSERT_EQ(desc.get()->sqld, 9);
    for (int i = 0; i < 9; ++i) {
        const cli_sqlvar& v = desc.var(i);
        // The lowest bit of sqltype says that the column may be null, so clearing it makes 449
        // compare as 448.
        EXPECT_EQ(v.sqltype & ~1, want[i].type) << i;
        EXPECT_EQ(v.sqllen, want[i].len) << i;
        // The name is taken by its stored length, without relying on a terminating zero.
        EXPECT_EQ(std::string(v.name, static_cast<size_t>(v.namelen)), want[i].name) << i;
    }
}

TEST_F(CatalogTest, EarlyMidrangeTextsMatchEachNameByLikeOrByEquality) {
    auto link = fixtureDatabase("midrange");
    ASSERT_TRUE(link);
    // the name arguments travel as markers, each bound twice: a pattern
    // matches by LIKE, a plain name by equality
    auto rows = [&](const std::string& sql, const std::vector<std::string>& values, int columns) {
        SQLCA ca;
        Rows out;
        // EXPECT is used throughout the lambda because a fatal ASSERT returns without a value and
        // cannot stand in a function that returns rows.
        EXPECT_EQ(link->prepare(cs, 6, sql.c_str(), nullptr, nullptr, &ca), 0) << ca.sqlcode;
        Vars in(static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) in.setText(static_cast<int>(i), values[i]);
        Vars got(columns);
        // The caller chooses how many leading columns to receive: the first text selects eleven
        // and binds three. They are all fetched as nullable varying text, type 449, so one reader
        // serves every query.
        for (int i = 0; i < columns; ++i) got.set(i, 449, 40, 42);
        EXPECT_EQ(link->open(cs, 6, in.get(), false, &ca), 0) << ca.sqlcode;
        while (link->fetch(cs, 6, got.get(), &ca) == 0) {
            std::vector<std::string> row;
            for (int i = 0; i < columns; ++i) row.push_back(got.varchar(i));
            out.push_back(row);
        }
        // The same statement number is prepared again by the next call, so the cursor is closed
        // first.
        link->close(cs, 6, &ca);
        return out;
    };
    const std::string columns =
        " SELECT TBCREATOR,TBNAME,NAME,COLTYPE,LENGTH,SCALE,NULLS,REMARKS,\"CCSID\",COLNO,DEFAULT"
        " FROM SYSCOLUMNS WHERE (TBCREATOR LIKE ? OR TBCREATOR=?) AND (TBNAME LIKE ? OR TBNAME=?)"
        " AND (NAME LIKE ? OR NAME=?) ORDER BY TBCREATOR, TBNAME";
    // "AL%" goes to both markers of its pair: LIKE matches ALICE and the equality simply fails.
    // "%ID" picks TID and AID and leaves out BR and ACODE.
    EXPECT_EQ(rows(columns, {"AL%", "AL%", "TXN", "TXN", "%ID", "%ID"}, 3),
              (Rows{{"ALICE", "TXN", "TID"}, {"ALICE", "TXN", "AID"}}));
    EXPECT_TRUE(rows(columns, {"al%", "al%", "TXN", "TXN", "%", "%"}, 3).empty());
    // system tables ('1') before tables ('2'), each by schema and name
    const std::string tables =
        " SELECT CREATOR, NAME, 'SYSTEM TABLE', REMARKS,' ',' ', '1' FROM SYSTABLES"
        " WHERE (CREATOR LIKE ? OR CREATOR = ?) AND (NAME LIKE ? OR NAME = ?)"
        " AND (NAME = 'SYSCOLUMNS' OR NAME = 'SYSINDEXES' OR NAME = 'SYSKEYS   '"
        " OR NAME = 'SYSPACKAGE' OR NAME = 'SYSTABLES ' OR NAME = 'SYSVIEWDEP'"
        " OR NAME = 'SYSVIEWS  ') UNION ALL"
        " SELECT CREATOR, NAME, 'TABLE', REMARKS, ' ',' ','2' FROM SYSTABLES"
        " WHERE (CREATOR LIKE ? OR CREATOR = ?) AND (NAME LIKE ? OR NAME = ?) AND TYPE = 'T'"
        " ORDER BY 7, 1, 2";
    // Eight values fill the eight markers, four in each half of the union. Names ending in S give
    // SYSCOLUMNS, SYSINDEXES, SYSKEYS and SYSTABLES in the first half and IT'S in the second, five
    // rows in all. The catalog's own tables are views here, so TYPE = 'T' keeps them out of the
    // second half.
    Rows listed = rows(tables, {"%", "%", "%S", "%S", "%", "%", "%S", "%S"}, 7);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0][1], "SYSCOLUMNS");
    EXPECT_EQ(listed[0][6], "1");
    // Column 7 sorts first, so the system rows fill places 0 to 3 and SYSTABLES is the last of
    // them. The literal 'SYSTABLES ' in the query has a trailing blank and must match all the
    // same.
    EXPECT_EQ(listed[3][1], "SYSTABLES");
    EXPECT_EQ(listed[4][1], "IT'S");
    EXPECT_EQ(listed[4][2], "TABLE       ");  // the union's type is CHAR(12)
    EXPECT_EQ(listed[4][6], "2");
}
