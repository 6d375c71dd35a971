// Values round-trip exactly: decimals, fixed characters, dates, and the
// errors of values that do not fit.
#include "server_fixture.h"

#include "server/srv_decimal.h"

using namespace srvtest;

namespace {

// Packs a decimal text into an input variable of DECIMAL(p,s).
void setDecimal(Vars& v, int i, const char* text, int p, int s) {
    // Packed decimal puts two digits in a byte and the sign in the last half byte, so p digits
    // take p / 2 + 1 bytes: 3 for precision 5, 16 for 31. The length field holds precision and
    // scale, not this size.
    v.set(i, 485, static_cast<int16_t>(p | s << 8), static_cast<size_t>(p / 2 + 1));
    vyrsrv::Decimal d;
    // A failed assertion returns from this helper only; the calling test goes on with a zeroed
    // buffer.
    ASSERT_TRUE(vyrsrv::parseDecimal(text, d));
    ASSERT_TRUE(vyrsrv::packDecimal(
        d, p, s, reinterpret_cast<uint8_t*>(v.bufs[static_cast<size_t>(i)].data())));
}

// p and s must be those the variable was set with, because the packed bytes do not record where
// the point stands.
std::string unpack(const Vars& v, int i, int p, int s) {
    vyrsrv::Decimal d;
    EXPECT_TRUE(vyrsrv::unpackDecimal(
        reinterpret_cast<const uint8_t*>(v.bufs[static_cast<size_t>(i)].data()), p, s, d));
    return vyrsrv::decimalToText(d);
}

}  // namespace

TEST_F(ServerTest, Decimal31KeepsEveryDigitInStorageComparisonAndArithmetic) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE M (ID INTEGER, AMT DECIMAL(31,8))"), 0);
    SQLCA ca;
    // Prepared once and executed for each value; later uses of section 1 here would replace the
    // INSERT.
    ASSERT_EQ(link->prepare(cs, 1, "INSERT INTO M VALUES (?, ?)", nullptr, nullptr, &ca), 0);
    // The first and third values use all 31 digits and differ by one in the last. A double keeps
    // about 17 digits, so any detour through binary floating point would make them equal and break
    // the checks below.
    const char* values[] = {"12345678901234567890123.12345678", "-0.00000001",
                            "12345678901234567890123.12345677"};
    for (int i = 0; i < 3; ++i) {
        Vars in(2);
        in.setInt(0, i + 1);
        setDecimal(in, 1, values[i], 31, 8);
        ASSERT_EQ(link->execute(cs, 1, in.get(), &ca), 0) << ca.sqlcode;
    }
    // fetched back into DECIMAL(31,8) exactly
    ASSERT_EQ(link->prepare(cs, 2, "SELECT AMT FROM M ORDER BY ID", nullptr, nullptr, &ca), 0);
    ASSERT_EQ(link->open(cs, 2, nullptr, false, &ca), 0);
    Vars out(1);
    // 31 / 2 + 1 = 16 bytes.
    out.set(0, 485, static_cast<int16_t>(31 | 8 << 8), 16);
    // ORDER BY ID returns the rows in the order of this array.
    for (const char* want : values) {
        ASSERT_EQ(link->fetch(cs, 2, out.get(), &ca), 0);
        EXPECT_EQ(unpack(out, 0, 31, 8), want);
    }
    // comparison and ordering distinguish the last digit; arithmetic is exact
    auto rows =
        query(*link, "SELECT ID FROM M WHERE AMT > 12345678901234567890123.12345677 ORDER BY AMT");
    // Row 3 equals the bound and is left out; row 2 is negative.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    rows = query(*link, "SELECT ID FROM M ORDER BY AMT DESC");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[2][0], "2");
    rows = query(*link, "SELECT AMT - 0.00000001, AMT * 2, AMT + AMT FROM M WHERE ID = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "12345678901234567890123.12345677");
    EXPECT_EQ(rows[0][1], "24691357802469135780246.24691356");
    EXPECT_EQ(rows[0][2], "24691357802469135780246.24691356");
    rows = query(*link, "SELECT SUM(AMT) FROM M");
    // The first and third amounts add up to a fraction of .24691355, and the second takes one unit
    // off the last place, giving .24691354.
    EXPECT_EQ(rows[0][0], "24691357802469135780246.24691354");
    rows = query(
        *link, "SELECT COUNT(*) FROM M WHERE AMT + 0.00000001 = 12345678901234567890123.12345678");
    // Only row 3 plus one unit reaches this amount, which is row 1's value.
    EXPECT_EQ(rows[0][0], "1");
    // 0.1 + 0.2 is exactly 0.3 in decimal
    rows = query(*link, "SELECT COUNT(*) FROM M WHERE 0.1 + 0.2 = 0.3");
    // The condition uses no column, so it holds for all three rows or for none. In binary floating
    // point 0.1 + 0.2 differs from 0.3 and the count would be 0.
    EXPECT_EQ(rows[0][0], "3");
}

TEST_F(ServerTest, CharIsBlankPaddedAndComparesIgnoringTrailingBlanks) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE C (K CHAR(6), V VARCHAR(6))"), 0);
    // K is padded to 'ab    ' when stored, while V keeps just the one blank it was given.
    ASSERT_EQ(exec(*link, "INSERT INTO C VALUES ('ab', 'ab ')"), 0);
    auto rows = query(*link, "SELECT K, V FROM C WHERE K = 'ab    ' AND K = 'ab'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ab    ");
    EXPECT_EQ(rows[0][1], "ab ");
    // fetched into a shorter fixed CHAR: truncated with sqlwarn[1] and the full length
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 1, "SELECT K FROM C", nullptr, nullptr, &ca), 0);
    ASSERT_EQ(link->open(cs, 1, nullptr, false, &ca), 0);
    Vars out(1);
    out.set(0, 453, 3, 3);
    // Truncation still returns 0, so a caller learns of it only from sqlwarn[1] and the indicator.
    ASSERT_EQ(link->fetch(cs, 1, out.get(), &ca), 0);
    EXPECT_EQ(std::string(out.bufs[0].data(), 3), "ab ");
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    // A positive indicator gives the length before the cut, the 6 of CHAR(6), where 3 bytes were
    // delivered.
    EXPECT_EQ(out.inds[0], 6);
}

TEST_F(ServerTest, ValuesThatDoNotFitGive22001_22003_22007) {
    auto link = connect();
    ASSERT_EQ(
        exec(*link,
             "CREATE TABLE V (S VARCHAR(3), D DECIMAL(5,2), I SMALLINT, DT DATE, TS TIMESTAMP)"),
        0);
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 1, "INSERT INTO V (S) VALUES (?)", nullptr, nullptr, &ca), 0);
    Vars s(1);
    s.setText(0, "abcd");
    // The same text is refused with -302 from a host variable and with -404 as a literal; the
    // SQLSTATE is 22001 both times.
    EXPECT_EQ(link->execute(cs, 1, s.get(), &ca), -302);
    EXPECT_EQ(state(ca), "22001");
    struct Case {
        const char* sql;
        int code;
        const char* state;
    };
    // DECIMAL(5,2) leaves three digits before the point, so 1234.5 is too large, and 32768 is one
    // above the SMALLINT maximum. Text that has the form of a date but names an impossible month
    // or day gives -181; text without that form gives -180.
    const Case cases[] = {
        {"INSERT INTO V (S) VALUES ('abcd')", -404, "22001"},
        {"INSERT INTO V (D) VALUES (1234.5)", -406, "22003"},
        {"INSERT INTO V (I) VALUES (32768)", -406, "22003"},
        {"INSERT INTO V (DT) VALUES ('2024-13-01')", -181, "22007"},
        {"INSERT INTO V (DT) VALUES ('yesterday')", -180, "22007"},
        {"INSERT INTO V (TS) VALUES ('2024-02-30-10.00.00')", -181, "22007"},
        {"SELECT CAST(123456 AS DECIMAL(3,0)) FROM V", -84, "42612"},
    };
    for (const Case& c : cases) {
        exec(*link, c.sql, &ca);
        EXPECT_EQ(ca.sqlcode, c.code) << c.sql;
        EXPECT_EQ(state(ca), c.state) << c.sql;
    }
    // valid values in every accepted form come back in the canonical one
    ASSERT_EQ(exec(*link,
                   "INSERT INTO V (S, D, I, DT, TS) VALUES ('abc', 999.99, -32768, '2024-02-29', "
                   "'2024-02-29-23.59.58.5')"),
              0);
    auto rows = query(*link, "SELECT S, D, I, DT, TS, DT + 1 DAY, YEAR(TS) FROM V");
    // One row proves that none of the refused inserts left anything behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "abc");
    EXPECT_EQ(rows[0][1], "999.99");
    EXPECT_EQ(rows[0][2], "-32768");
    EXPECT_EQ(rows[0][3], "2024-02-29");
    // The fraction .5 is filled up to six digits.
    EXPECT_EQ(rows[0][4], "2024-02-29-23.59.58.500000");
    // 2024 is a leap year, so February 29 is valid and the next day is March 1.
    EXPECT_EQ(rows[0][5], "2024-03-01");
    EXPECT_EQ(rows[0][6], "2024");
    // a fetch into a SMALLINT of a value out of its range
    ASSERT_EQ(exec(*link, "INSERT INTO V (D) VALUES (-999.99)"), 0);
    // Descending order puts 999.99 * 100 = 99999 first, above 32767, so the first fetch already
    // fails.
    ASSERT_EQ(link->prepare(cs, 2, "SELECT D * 100 FROM V WHERE D IS NOT NULL ORDER BY D DESC",
                            nullptr, nullptr, &ca),
              0);
    ASSERT_EQ(link->open(cs, 2, nullptr, false, &ca), 0);
    Vars out(1);
    out.set(0, 501, 2, 2);
    EXPECT_EQ(link->fetch(cs, 2, out.get(), &ca), -304);
    EXPECT_EQ(state(ca), "22003");
}

// Decimal text from a host variable against DECIMAL(5,2): the digits
// before the point decide, leading zeros and extra fraction digits do not.
TEST_F(ServerTest, DecimalTextFromHostVariablesIsCheckedAgainstItsColumn) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE DT5 (D DECIMAL(5,2))"), 0);
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 1, "INSERT INTO DT5 VALUES (?)", nullptr, nullptr, &ca), 0);
    struct Case {
        const char* text;
        bool fits;
    };
    // DECIMAL(5,2) has three places before the point. 0000999.5 fits once its leading zeros are
    // ignored. 999.999 is accepted although rounding to two places would make it 1000.00, so the
    // extra digit is cut off. 1e3 has the value 1000 and is refused as 1000 is.
    const Case cases[] = {
        {"999.99", true},
        {"-999.99", true},
        {"0000999.5", true},
        {"999.999", true},
        {"0", true},
        {"12.", true},
        {"1000", false},
        {"-1000.00", false},
        {"00001000.1", false},
        {"1e3", false},
        {"12345678901234567890", false},
    };
    for (const Case& c : cases) {
        Vars in(1);
        in.setText(0, c.text);
        int rc = link->execute(cs, 1, in.get(), &ca);
        if (c.fits) {
            EXPECT_EQ(rc, 0) << c.text << " " << state(ca);
        } else {
            // Only the sign of the code is pinned here; the SQLSTATE tells the reason.
            EXPECT_LT(rc, 0) << c.text;
            EXPECT_EQ(state(ca), "22003") << c.text;
        }
    }
    auto rows = query(*link, "SELECT COUNT(*) FROM DT5");
    ASSERT_EQ(rows.size(), 1u);
    // Six of the cases fit, and the refused ones must add no row.
    EXPECT_EQ(rows[0][0], "6");
}

TEST_F(ServerTest, AVaryingLengthWordBeyondItsVariableIsRefused) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE VL (S VARCHAR(40))"), 0);
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 1, "INSERT INTO VL VALUES (?)", nullptr, nullptr, &ca), 0);
    struct Case {
        int16_t length_word;
        bool accepted;
    };
    // The variable is 4 bytes long, so 3 and 4 are valid and 5 is the first value beyond it. A
    // negative word is refused as well.
    const Case cases[] = {{3, true}, {4, true}, {5, false}, {32767, false}, {-1, false}};
    for (const Case& c : cases) {
        Vars in(1);
        in.setText(0, "abcd");  // a 4-byte variable
        // Overwrites the length word alone; sqllen stays 4 and the buffer 6 bytes. A server that
        // believed a word of 5 would read past the end of the buffer.
        std::memcpy(in.bufs[0].data(), &c.length_word, 2);
        int rc = link->execute(cs, 1, in.get(), &ca);
        if (c.accepted) {
            EXPECT_EQ(rc, 0) << c.length_word << " " << state(ca);
        } else {
            EXPECT_EQ(rc, -311) << c.length_word;
            EXPECT_EQ(state(ca), "22501") << c.length_word;
        }
    }
    auto rows = query(*link, "SELECT S FROM VL ORDER BY S");
    ASSERT_EQ(rows.size(), 2u);
    // The word 3 stores just the first three bytes of "abcd", so the accepted word, not sqllen,
    // sets the length of the value.
    EXPECT_EQ(rows[0][0], "abc");
    EXPECT_EQ(rows[1][0], "abcd");
}

TEST_F(ServerTest, NullsNeedAnIndicator) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE N (A INTEGER)"), 0);
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 1, "INSERT INTO N VALUES (?)", nullptr, nullptr, &ca), 0);
    Vars in(1);
    in.setNull(0);
    ASSERT_EQ(link->execute(cs, 1, in.get(), &ca), 0);
    ASSERT_EQ(link->prepare(cs, 2, "SELECT A FROM N", nullptr, nullptr, &ca), 0);
    ASSERT_EQ(link->open(cs, 2, nullptr, false, &ca), 0);
    Vars out(1);
    // Gives the variable a nullable INTEGER type and an indicator of 0, so the -1 checked below
    // must come from the fetch.
    out.setInt(0, 7);
    ASSERT_EQ(link->fetch(cs, 2, out.get(), &ca), 0);
    EXPECT_EQ(out.inds[0], -1);
    // The cursor was not closed after the first fetch. This open, with true where the other calls
    // pass false, starts the result again, so the next fetch meets the null row once more.
    ASSERT_EQ(link->open(cs, 2, nullptr, true, &ca), 0);
    // The even type alone decides: sqlind still points to an indicator, yet the null is refused.
    out.da.var(0).sqltype = 496;  // not nullable
    EXPECT_EQ(link->fetch(cs, 2, out.get(), &ca), -305);
    EXPECT_EQ(state(ca), "22002");
}

// The declared types hold for every way a value arrives: a table's own
// CHECK beside them, UPDATE, a column added later, and a table whose
// columns each carry their own check.
TEST_F(ServerTest, DeclaredTypesHoldBesideOwnChecksInUpdatesAndAddedColumns) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE W (A INTEGER, B VARCHAR(2), CHECK (A > 0))"), 0);
    // The column is added before the first row, so the cases below test a type declared by ALTER
    // TABLE.
    ASSERT_EQ(exec(*link, "ALTER TABLE W ADD COLUMN C DECIMAL(3,1)"), 0);
    struct Case {
        const char* sql;
        int code;
        const char* state;
    };
    // The first case must succeed, because the UPDATEs need a row: on an empty table they would
    // give 100 instead of these errors. DECIMAL(3,1) leaves two digits before the point, so 100.5
    // is refused and 10.5 fits. 2147483648 is one above the INTEGER maximum.
    const Case cases[] = {
        {"INSERT INTO W (A, B) VALUES (1, 'xy')", 0, "00000"},
        {"INSERT INTO W (A, B) VALUES (0, 'x')", -545, "23513"},
        {"INSERT INTO W (A, B) VALUES (1, 'xyz')", -404, "22001"},
        {"INSERT INTO W (A, B) VALUES (2147483648, 'x')", -406, "22003"},
        {"UPDATE W SET B = 'abc'", -404, "22001"},
        {"UPDATE W SET C = 100.5", -406, "22003"},
        {"UPDATE W SET C = 10.5", 0, "00000"},
        {"UPDATE W SET A = -1", -545, "23513"},
    };
    SQLCA ca;
    for (const Case& c : cases) {
        exec(*link, c.sql, &ca);
        EXPECT_EQ(ca.sqlcode, c.code) << c.sql;
        EXPECT_EQ(state(ca), c.state) << c.sql;
    }
    auto rows = query(*link, "SELECT A, B, C FROM W");
    // The refused statements must leave the row as the two successful ones made it: 1, 'xy' and
    // 10.5.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "xy");
    EXPECT_EQ(rows[0][2], "10.5");
}

// The fast decimal paths give exactly what the general ones give: packed
// bytes (with the same refusal when a value does not fit) and text.
TEST(DecimalFastPaths, MatchTheGeneralConversions) {
    struct Case {
        const char* text;
        int precision;
        int scale;
    };
    // No expected result is listed, because the general conversion is the yardstick. The cases
    // reach the edges where two implementations could part: surrounding blanks, a missing digit on
    // either side of the point, negative zero, all 31 digits, precision 0, and scales larger than
    // the precision.
    const Case cases[] = {
        {"0", 5, 0},
        {"-0.001", 5, 2},
        {"12.345", 7, 2},
        {"  -99999.99 ", 7, 2},
        {"100000", 5, 0},
        {"0.05", 3, 2},
        {"+7.", 3, 0},
        {".5", 3, 1},
        {"0000123.4500", 9, 4},
        {"9999999999999999999999999999999", 31, 0},
        {"-1234567890123456789012345678.901", 31, 3},
        {"1.5", 1, 1},
        {"-12", 2, 0},
        {"0.0000012", 5, 7},
        {"-0.00", 4, 2},
        {"12345678.9", 8, 0},
        {"1", 0, 0},
        {"-.000000000000000000000000000001", 31, 31},
        {"42.5", 6, 6},
        {"-0.5", 1, 3},
        {"99.99", 4, 2},
        {"-100", 5, 0},
        {"0.1", 2, 1},
    };
    for (const Case& c : cases) {
        vyrsrv::PlainDecimal plain;
        ASSERT_TRUE(vyrsrv::scanPlainDecimal(c.text, plain)) << c.text;
        vyrsrv::Decimal d;
        ASSERT_TRUE(vyrsrv::parseDecimal(c.text, d)) << c.text;
        // 16 bytes hold the largest precision, 31.
        uint8_t fast[16] = {}, general[16] = {};
        bool fast_ok = vyrsrv::packPlainDecimal(plain, c.precision, c.scale, fast);
        bool general_ok = vyrsrv::packDecimal(d, c.precision, c.scale, general);
        // Both must accept or both refuse; agreement on the bytes alone would miss a value that
        // just one of them lets through.
        ASSERT_EQ(fast_ok, general_ok) << c.text;
        // Compared before the skip below, so that refused values are covered too.
        EXPECT_EQ(vyrsrv::plainFitsPrecision(plain, c.precision, c.scale),
                  vyrsrv::fitsPrecision(d, c.precision, c.scale))
            << c.text;
        // After a refusal there are no packed bytes worth comparing or turning back into text.
        if (!general_ok) continue;
        EXPECT_EQ(std::memcmp(fast, general, static_cast<size_t>(c.precision / 2 + 1)), 0)
            << c.text;
        // and back to text, as the input binding sends it
        char text[vyrsrv::kPackedTextMax];
        size_t n = 0;
        ASSERT_TRUE(vyrsrv::packedDecimalText(general, c.precision, c.scale, text, &n)) << c.text;
        vyrsrv::Decimal back;
        ASSERT_TRUE(vyrsrv::unpackDecimal(general, c.precision, c.scale, back));
        // The text is taken by its length n, so nothing here relies on a terminating zero.
        EXPECT_EQ(std::string(text, n), vyrsrv::decimalToText(back)) << c.text;
    }
    // not plain: exponents and junk are left to the general parser
    vyrsrv::PlainDecimal plain;
    for (const char* text : {"1E3", "", "  ", "-", ".", "1.2.3", "12a", "+-1"})
        EXPECT_FALSE(vyrsrv::scanPlainDecimal(text, plain)) << text;
    // packed bytes with a bad digit or sign nibble are refused
    const uint8_t bad_digit[2] = {0xA1, 0x2C}, bad_sign[2] = {0x12, 0x34};
    char text[vyrsrv::kPackedTextMax];
    size_t n = 0;
    EXPECT_FALSE(vyrsrv::packedDecimalText(bad_digit, 3, 0, text, &n));
    EXPECT_FALSE(vyrsrv::packedDecimalText(bad_sign, 3, 0, text, &n));
}

TEST_F(ServerTest, AWideTableChecksEveryColumnsDeclaredType) {
    auto link = connect();
    std::string ddl = "CREATE TABLE WIDE (";
    // Builds C0 to C199, with a comma before each column but the first.
    for (int i = 0; i < 200; ++i) ddl += (i ? ", C" : "C") + std::to_string(i) + " SMALLINT";
    ASSERT_EQ(exec(*link, ddl + ")"), 0);
    SQLCA ca;
    // Names the first and the last column and leaves the 198 between them null, which their checks
    // must allow.
    EXPECT_EQ(exec(*link, "INSERT INTO WIDE (C0, C199) VALUES (1, 2)", &ca), 0) << ca.sqlcode;
    // 70000 is above the SMALLINT maximum of 32767. The column lies well inside the list, so
    // checking just the first columns would let the value through.
    EXPECT_NE(exec(*link, "INSERT INTO WIDE (C150) VALUES (70000)", &ca), 0);
    EXPECT_EQ(state(ca), "22003");
}
