// SQL errors to sqlcode and SQLSTATE, and describe of declared types.
#include "server_fixture.h"

using namespace srvtest;

namespace {

// Runs statements on a fresh fixture database and compares the answers with fixed expectations.
// The first two tests mostly go through exec and look at the SQLCA. The others call prepare and
// describe and read the SQLDA, where a large object's length sits in a second set of entries
// behind the first. The cases of a table run in order on one connection, so they share its tables
// and rows.
struct ErrorCase {
    const char* sql;
    int sqlcode;
    const char* sqlstate;
};

}  // namespace

TEST_F(ServerTest, SqlErrorsMapToSqlcodeAndSqlstate) {
    auto link = connect();
    ASSERT_TRUE(link);
    ASSERT_EQ(
        exec(*link, "CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10) NOT NULL)"),
        0);
    ASSERT_EQ(
        exec(*link,
             "CREATE TABLE C (ID INTEGER, PID INTEGER REFERENCES P(ID), Q SMALLINT CHECK (Q > 0))"),
        0);
    // This one row serves many cases: it is the duplicate for -803, the parent of the C row, and
    // the row whose division fails in the fetch at the end.
    ASSERT_EQ(exec(*link, "INSERT INTO P VALUES (1, 'one')"), 0);
    // The limits are crossed plainly: 'much too long' has 13 characters for VARCHAR(10), 40000 is
    // above the SMALLINT maximum of 32767, and precision 40 is above 31. A missing table and an
    // unknown type share -204. The last case expects -84 from exec, not the -801 that a division
    // by zero gives below when its row is fetched.
    const ErrorCase cases[] = {
        {"INSERT INTO P VALUES (1, 'dup')", -803, "23505"},
        {"INSERT INTO C VALUES (1, 99, 1)", -530, "23503"},
        {"INSERT INTO P (ID) VALUES (2)", -407, "23502"},
        {"INSERT INTO C VALUES (1, 1, 0)", -545, "23513"},
        {"SELECT * FROM NOSUCH", -204, "42704"},
        {"UPDATE P SET NOSUCHCOL = 1", -206, "42703"},
        {"SELEC * FROM P", -104, "42601"},
        {"INSERT INTO P VALUES (3, 'x'); DELETE FROM P", -104, "42601"},
        {"INSERT INTO P VALUES (4, 'abc", -10, "42603"},
        {"CREATE TABLE P (X INTEGER)", -601, "42710"},
        {"INSERT INTO P VALUES (5, 'much too long')", -404, "22001"},
        {"INSERT INTO C VALUES (1, 1, 40000)", -406, "22003"},
        {"DELETE FROM P WHERE ID = 1", -532, "23504"},
        {"CREATE TABLE T9 (D DECIMAL(40,2))", -604, "42611"},
        {"CREATE TABLE T9 (D NOSUCHTYPE)", -204, "42704"},
        {"CALL NOPROC()", -440, "42884"},
        {"SELECT 1 / 0 FROM P", -84, "42612"},
    };
    // Has to run before the loop: the DELETE of ID 1 is refused with -532 only while a row of C
    // refers to it.
    ASSERT_EQ(exec(*link, "INSERT INTO C VALUES (1, 1, 1)"), 0);
    for (const ErrorCase& c : cases) {
        // A new SQLCA for each case, so that no code can be left over from the one before.
        SQLCA ca;
        exec(*link, c.sql, &ca);
        EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.sql;
        EXPECT_EQ(state(ca), c.sqlstate) << c.sql;
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQL08012") << c.sql;
    }
    // a runtime error during fetch: division by zero
    SQLCA ca;
    Sqlda d(5);
    // Prepare and open both succeed; the division is reported when fetch asks for the row. P must
    // still hold its row here, or fetch would find no row to divide.
    ASSERT_EQ(link->prepare(cs, 1, "SELECT ID / 0 FROM P", d.get(), nullptr, &ca), 0);
    Vars out(1);
    out.set(0, 497, 4, 4);
    ASSERT_EQ(link->open(cs, 1, nullptr, false, &ca), 0);
    EXPECT_EQ(link->fetch(cs, 1, out.get(), &ca), -801);
    EXPECT_EQ(state(ca), "22012");
}

TEST_F(ServerTest, SearchedUpdateOrDeleteThatChangesNothingGives100) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (1), (2), (3)"), 0);
    SQLCA ca;
    EXPECT_EQ(exec(*link, "UPDATE T SET A = A + 10 WHERE A >= 2", &ca), 0);
    // sqlerrd[2] is the number of rows changed: A >= 2 matches 2 and 3, leaving 1, 12 and 13 in
    // the table.
    EXPECT_EQ(ca.sqlerrd[2], 2);
    EXPECT_EQ(exec(*link, "UPDATE T SET A = 0 WHERE A = 99", &ca), 100);
    EXPECT_EQ(state(ca), "02000");
    EXPECT_EQ(exec(*link, "DELETE FROM T WHERE A = 99", &ca), 100);
    EXPECT_EQ(exec(*link, "DELETE FROM T", &ca), 0);
    // All three rows are still there, since the statements on A = 99 matched none. Deleting them
    // without a WHERE gives 0, not 100.
    EXPECT_EQ(ca.sqlerrd[2], 3);
}

TEST_F(ServerTest, DescribeGivesExactTypesLengthsAndCodePages) {
    auto link = connect();
    ASSERT_EQ(exec(*link,
                   "CREATE TABLE ALLT (C CHAR(10) NOT NULL, VC VARCHAR(300), LVC LONG VARCHAR, CB "
                   "CHAR(4) FOR BIT DATA,"
                   " G GRAPHIC(5), VG VARGRAPHIC(20), LVG LONG VARGRAPHIC, D DECIMAL(31,5), N "
                   "NUMERIC(7,2), S SMALLINT,"
                   " I INTEGER, R REAL, DB DOUBLE, DT DATE, TM TIME, TS TIMESTAMP, B BLOB(1M), CL "
                   "CLOB(2K), DBC DBCLOB(100))"),
              0);
    // cp is the expected code page, 0 for numbers and bit data. A nonzero lob marks a large object
    // and is its length, in characters for the DBCLOB.
    struct Expect {
        const char* name;
        int16_t type;
        int16_t len;
        uint32_t cp;
        uint32_t lob;
    };
    // An odd type means nullable, so only C, declared NOT NULL, has an even one. A decimal's
    // length holds the precision in the low byte and the scale in the next: 31 | 5 << 8 is 31 +
    // 1280 = 1311. REAL and DOUBLE share type 481 and differ by length, 4 against 8. Graphic
    // lengths count characters, not bytes.
    const Expect want[] = {
        {"C", 452, 10, 1208, 0},
        {"VC", 449, 300, 1208, 0},
        {"LVC", 457, 32700, 1208, 0},
        {"CB", 453, 4, 0, 0},
        {"G", 469, 5, 1200, 0},
        {"VG", 465, 20, 1200, 0},
        {"LVG", 473, 16350, 1200, 0},
        {"D", 485, static_cast<int16_t>(31 | 5 << 8), 0, 0},
        {"N", 485, static_cast<int16_t>(7 | 2 << 8), 0, 0},
        {"S", 501, 2, 0, 0},
        {"I", 497, 4, 0, 0},
        {"R", 481, 4, 0, 0},
        {"DB", 481, 8, 0, 0},
        {"DT", 385, 10, 1208, 0},
        {"TM", 389, 8, 1208, 0},
        {"TS", 393, 26, 1208, 0},
        {"B", 405, 0, 0, 1048576},
        {"CL", 409, 0, 1208, 2048},
        {"DBC", 413, 0, 1200, 100},
    };
    const int n = static_cast<int>(sizeof want / sizeof want[0]);
    SQLCA ca;
    // One large-object column doubles the entries needed for the whole row, so 19 columns take 38.
    // The '2' in sqldaid[6] says that the second set is present.
    Sqlda da(2 * n);
    ASSERT_EQ(link->prepare(cs, 1, "SELECT * FROM ALLT", da.get(), nullptr, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(da.get()->sqld, n);
    EXPECT_EQ(da.get()->sqldaid[6], '2');
    for (int i = 0; i < n; ++i) {
        const cli_sqlvar& v = da.var(i);
        EXPECT_EQ(std::string(v.name, static_cast<size_t>(v.namelen)), want[i].name);
        EXPECT_EQ(v.sqltype, want[i].type) << want[i].name;
        if (want[i].lob == 0) {
            EXPECT_EQ(v.sqllen, want[i].len) << want[i].name;
        }
        // After a describe, sqldata is no address: the pointer field carries the code page number.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.sqldata), want[i].cp) << want[i].name;
        // The extended entry of column i lies n places further on. B is column 16, so its length
        // is in entry 35.
        const cli_sqlvar_ext* ext = reinterpret_cast<const cli_sqlvar_ext*>(&da.var(n + i));
        if (want[i].lob) {
            EXPECT_EQ(ext->length, want[i].lob) << want[i].name;
        }
    }
    // expressions are typed by rule and named by position
    Sqlda ex(10);
    ASSERT_EQ(link->prepare(cs, 2,
                            "SELECT D + N, I * 2, COUNT(*), SUM(D), CAST(I AS DECIMAL(9,3)), 'abc' "
                            "AS LIT, CURRENT DATE FROM ALLT",
                            ex.get(), nullptr, &ca),
              0)
        << ca.sqlcode;
    ASSERT_EQ(ex.get()->sqld, 7);
    // Clearing the lowest bit drops the nullable flag, which this part leaves unchecked.
    EXPECT_EQ(ex.var(0).sqltype & ~1, 484);
    // The sum could need 26 digits before the point, 5 after it and one for a carry, 32 in all,
    // but the precision stops at 31.
    EXPECT_EQ(ex.var(0).sqllen, static_cast<int16_t>(31 | 5 << 8));
    EXPECT_EQ(std::string(ex.var(0).name, static_cast<size_t>(ex.var(0).namelen)), "1");
    EXPECT_EQ(ex.var(1).sqltype & ~1, 496);
    EXPECT_EQ(ex.var(2).sqltype & ~1, 496);
    EXPECT_EQ(ex.var(3).sqltype & ~1, 484);
    EXPECT_EQ(ex.var(3).sqllen, static_cast<int16_t>(31 | 5 << 8));
    EXPECT_EQ(ex.var(4).sqllen, static_cast<int16_t>(9 | 3 << 8));
    EXPECT_EQ(std::string(ex.var(5).name, static_cast<size_t>(ex.var(5).namelen)), "LIT");
    EXPECT_EQ(ex.var(6).sqltype & ~1, 384);
}

TEST_F(ServerTest, DescribeIntoTooSmallSqldaReportsTheCountNeeded) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "CREATE TABLE L (A INTEGER, B CLOB(1K))"), 0);
    SQLCA ca;
    Sqlda small(2);
    // 236 is a warning: sqld still reports the 3 columns needed, so a caller can allocate that
    // many entries and describe again.
    EXPECT_EQ(link->prepare(cs, 1, "SELECT * FROM T", small.get(), nullptr, &ca), 236);
    EXPECT_EQ(small.get()->sqld, 3);
    EXPECT_EQ(state(ca), "01005");
    // LOB columns need twice the count
    Sqlda three(3);
    EXPECT_EQ(link->prepare(cs, 2, "SELECT * FROM L", three.get(), nullptr, &ca), 238);
    EXPECT_EQ(three.get()->sqld, 2);
    EXPECT_EQ(three.get()->sqldaid[6], '2');
    // DESCRIBE of the prepared section answers the same way
    Sqlda one(1);
    // Section 1 is usable although its prepare ended with the warning, and preparing section 2 did
    // not disturb it.
    EXPECT_EQ(link->describe(cs, 1, one.get(), nullptr, &ca), 236);
    Sqlda enough(3);
    EXPECT_EQ(link->describe(cs, 1, enough.get(), nullptr, &ca), 0);
    EXPECT_EQ(enough.get()->sqld, 3);
}

TEST_F(ServerTest, DescribeInputTypesMarkersFromTheirContext) {
    auto link = connect();
    ASSERT_EQ(exec(*link,
                   "CREATE TABLE P (I INTEGER, D DECIMAL(9,2), C CHAR(8), V VARCHAR(40), "
                   "TS TIMESTAMP, B CLOB(3K))"),
              0);
    struct Case {
        const char* sql;
        std::vector<std::pair<int16_t, int16_t>> want;  // type (nullable), length
    };
    // Precision 9 in the low byte and scale 2 above it: 9 + 512 = 521.
    const int16_t dec92 = static_cast<int16_t>(9 | 2 << 8);
    // The third statement has eight markers: six in the first row, then the third and fifth values
    // of the second row, which take the types of C and TS. The 0 beside type 409 is a filler that
    // the loop does not compare.
    const Case cases[] = {
        // comparisons take the other side's type, on either side
        {"SELECT I FROM P WHERE I = ? AND ? < D", {{497, 4}, {485, dec92}}},
        // an INSERT's markers follow its column list, literals included
        {"INSERT INTO P (V, C, I) VALUES (?, 'x', ?)", {{449, 40}, {497, 4}}},
        // without a column list they follow the table's columns, row by row
        {"INSERT INTO P VALUES (?, ?, ?, ?, ?, ?), (1, 2, ?, 'a', ?, 'b')",
         {{497, 4}, {485, dec92}, {453, 8}, {449, 40}, {393, 26}, {409, 0}, {453, 8}, {393, 26}}},
        // SET items take their column's type, the search condition its own
        {"UPDATE P SET D = ?, V = ? WHERE C = ?", {{485, dec92}, {449, 40}, {453, 8}}},
        // CAST names the type; a marker with no context is a VARCHAR
        {"SELECT CAST(? AS DECIMAL(5,1)), ? FROM P",
         {{485, static_cast<int16_t>(5 | 1 << 8)}, {449, 32672}}},
    };
    uint16_t section = 1;
    for (const Case& c : cases) {
        SQLCA ca;
        Sqlda out(10);
        // Twenty entries leave room for doubling: the eight markers that include a CLOB need 16.
        Sqlda in(20);
        ASSERT_EQ(link->prepare(cs, section, c.sql, out.get(), in.get(), &ca), 0)
            << c.sql << " " << ca.sqlcode;
        ASSERT_EQ(in.get()->sqld, static_cast<int16_t>(c.want.size())) << c.sql;
        for (size_t i = 0; i < c.want.size(); ++i) {
            const cli_sqlvar& v = in.var(static_cast<int>(i));
            EXPECT_EQ(v.sqltype, c.want[i].first) << c.sql << " marker " << i + 1;
            if (c.want[i].first != 409) {
                EXPECT_EQ(v.sqllen, c.want[i].second) << c.sql;
            }
        }
        // DESCRIBE of the prepared section answers the same
        Sqlda again(20);
        // The null output SQLDA asks for the markers alone.
        ASSERT_EQ(link->describe(cs, section, nullptr, again.get(), &ca), 0) << c.sql;
        EXPECT_EQ(again.get()->sqld, in.get()->sqld);
        ++section;
    }
    // a large-object marker has its length in the extended variable
    SQLCA ca;
    Sqlda in(4);
    ASSERT_EQ(link->prepare(cs, 9, "UPDATE P SET B = ? WHERE I = ?", nullptr, in.get(), &ca), 0);
    EXPECT_EQ(in.get()->sqldaid[6], '2');
    // With two markers the extended entries start at index 2, so this one belongs to the first
    // marker, B; 3K is 3 * 1024 = 3072.
    EXPECT_EQ(reinterpret_cast<const cli_sqlvar_ext*>(&in.var(2))->length, 3072u);
}
