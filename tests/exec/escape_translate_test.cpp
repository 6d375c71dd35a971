// Escape clauses as SQLNativeSql shows them: date and time literals, scalar
// functions by server class, nesting, vendor clauses and the delimiters.

#include "exec_fixture.h"

namespace {

// The personalities of the class sets the templates differ by.
const CliTestFamily WS_A1{"ws-a1", "WSA1"};
const CliTestFamily WS_C{"ws-c", "WSC"};
const CliTestFamily MIDRANGE_EARLY{"midrange", "MIDOLD"};

// Patch1 comes from the data source's section of the ini file, so each row opens a connection of
// its own. As bit values, 4 turns a midnight timestamp into a date and 8 turns a timestamp on
// 1899-12-30 into a time. Rows without settings show the plain form: a timestamp gets a hyphen
// before the time and periods in place of colons, while {t} keeps its colons.
TEST_F(StatementTextTest, DateAndTimeLiteralsTakeTheServerForm) {
    // The settings string holds the ini lines of the section, and may be empty. The out string is
    // the translated text, or "!" followed by the SQLSTATE when the driver refuses, as
    // translated() builds it.
    struct Case {
        const char* settings;
        const char* in;
        const char* out;
    };
    // With Patch1=12 both bits are on, and 1899-12-30 00:00:00 meets both conditions. The expected
    // '1899-12-30' shows that the midnight rule wins over the time rule. The row ending in .000001
    // shows that the fraction counts as well: one microsecond past midnight keeps the full
    // timestamp.
    const Case cases[] = {
        {"", "SELECT A FROM T WHERE D = {d '1999-12-31'}",
         "SELECT A FROM T WHERE D = '1999-12-31'"},
        {"", "{t '10:20:30'}", "'10:20:30'"},
        {"", "{ts '1999-12-31 10:20:30.5'}", "'1999-12-31-10.20.30.5'"},
        {"", "{TS'1999-12-31 10:20:30'}", "'1999-12-31-10.20.30'"},
        {"", "{d   '1999-12-31'   }", "'1999-12-31'"},
        {"", "{ts '1999-12-31 00:00:00'}", "'1999-12-31-00.00.00'"},
        {"Patch1=4", "{ts '1999-12-31 00:00:00'}", "'1999-12-31'"},
        {"Patch1=4", "{ts '1999-12-31 00.00.00'}", "'1999-12-31'"},
        {"Patch1=4", "{ts '1999-12-31 00:00:00.000001'}", "'1999-12-31-00.00.00.000001'"},
        {"", "{ts '1899-12-30 10:20:30'}", "'1899-12-30-10.20.30'"},
        {"Patch1=8", "{ts '1899-12-30 10:20:30'}", "'10:20:30'"},
        {"Patch1=12", "{ts '1899-12-30 00:00:00'}", "'1899-12-30'"},
        {"", "{d '1999-12-31}", "!37000"},
        {"", "{d '1999-12-31' x}", "!37000"},
        {"", "{d}", "!37000"},
        {"", "{x '1999-12-31'}", "!37000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.in);
        // The alias stays WS throughout, so the database is created for the first row and reused
        // after that. open() replaces the section's settings and rewrites the ini before it
        // connects, which is how a row gets rid of the Patch1 value of the row before.
        SQLHDBC h = open(CLI_TEST_WS, c.settings);
        EXPECT_EQ(translated(h, c.in), c.out);
        SQLDisconnect(h);
    }
}

// One row per function and class set: what each family's server gets, or
// the refusal where the class has no template.
TEST_F(StatementTextTest, ScalarFunctionsFollowTheClassTemplates) {
    // The handle has a default, so the table below can name just the family and leave the
    // connection to be filled in by the loop.
    struct Family {
        CliTestFamily family;
        SQLHDBC h = SQL_NULL_HDBC;
    };
    Family families[] = {{CLI_TEST_WS},    {CLI_TEST_WS_EARLIER}, {WS_A1},
                         {WS_C},           {CLI_TEST_MAINFRAME},  {CLI_TEST_HOSTSYS},
                         {MIDRANGE_EARLY}, {CLI_TEST_MIDRANGE},   {CLI_TEST_UNKNOWN}};
    // All nine connections stay open together. open() writes the sections of every alias used so
    // far, so connecting a later family doesn't take the earlier data sources out of the ini.
    for (Family& f : families) f.h = open(f.family);
    // Finds a connection by the alias a row names. The comparison goes through std::string because
    // comparing two char pointers would compare addresses. An alias missing from the table yields
    // SQL_NULL_HDBC, so a new row must use one of the nine aliases above.
    auto at = [&](const char* alias) -> SQLHDBC {
        for (const Family& f : families)
            if (std::string(f.family.alias) == alias) return f.h;
        return SQL_NULL_HDBC;
    };
    struct Case {
        const char* alias;
        const char* in;
        const char* out;
    };
    // Texts are compared byte for byte, so the blanks in "CHAR  (a)" and "LOCATE('a',name  )"
    // matter. Where a family has no such function, the template computes it: INSERT of 'x' into
    // 'abcdef' at 2 for 3 becomes SUBSTR(a, 1, 1), 'x' and SUBSTR(a, 5), giving 'axef'. RIGHT of 3
    // on a ten-character value starts at 10+1-3 = 8. TIMESTAMPDIFF swaps its operands, since the
    // result is b minus a. Commas and parentheses inside quotes or an inner call don't split
    // arguments.
    const Case cases[] = {
        {"WS", "{fn ucase(name)}", "TRANSLATE(name)"},
        {"HOSTSYS", "{fn ucase(name)}", "TRANSLATE(name)"},
        {"MAIN", "{fn ucase(name)}", "!37000"},
        {"WS", "{fn lcase(name)}", "LCASE(name)"},
        {"WSOLD", "{fn lcase(name)}",
         "TRANSLATE(name, 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"},
        {"MID", "{fn lcase(name)}", "!37000"},
        {"WS", "{fn length(name)}", "LENGTH(RTRIM(name))"},
        {"MAIN", "{fn length(name)}", "LENGTH(name)"},
        {"OTHER", "{fn length(name)}", "LENGTH(name)"},
        {"HOSTSYS", "{fn length(name)}", "LENGTH(STRIP(name, T, ' '))"},
        {"MIDOLD", "{fn length(name)}", "LENGTH(STRIP(name, T, ' '))"},
        {"WS", "{fn length()}", "!37000"},
        {"WS", "{fn length(a, b)}", "!37000"},
        {"MID", "{fn ltrim(name)}", "STRIP(name, L, ' ')"},
        {"WS", "{fn rtrim(name)}", "RTRIM(name)"},
        {"MAIN", "{fn rtrim(name)}", "!37000"},
        {"MAIN", "{fn concat(a, b)}", "a CONCAT b"},
        {"WSA1", "{fn concat(a, b)}", "!37000"},
        {"WSC", "{fn ifnull(a, 0)}", "!37000"},
        {"WSOLD", "{fn ifnull(a, 0)}", "VALUE(a,0)"},
        {"WS", "{fn insert(a, 2, 3, 'x')}", "INSERT(a,2,3,'x')"},
        {"MAIN", "{fn insert(a, 2, 3, 'x')}", "SUBSTR(a, 1, 2-1) CONCAT 'x' CONCAT SUBSTR(a, 2+3)"},
        {"WSA1", "{fn insert(a, 2, 3, 'x')}", "!37000"},
        {"WS", "{fn left(a, 3)}", "LEFT(a, 3)"},
        {"OTHER", "{fn right(a, 3)}", "SUBSTR(a, LENGTH(a)+1-(3), 3)"},
        {"WS", "{fn repeat('ab', 3)}", "REPEAT('ab',3)"},
        {"MAIN", "{fn repeat('ab', 3)}", "'ab' CONCAT 'ab' CONCAT 'ab'"},
        {"MAIN", "{fn repeat('ab', 0)}", "'ab'"},
        {"MAIN", "{fn repeat('ab', col)}", "!37000"},
        {"MAIN", "{fn repeat('ab', 2.5)}", "!37000"},
        {"MAIN", "{fn repeat('ab', 2000000000)}", "!37000"},
        {"WSC", "{fn repeat('ab', 2)}", "!37000"},
        {"WS", "{fn locate('a', name)}", "LOCATE('a',name  )"},
        {"WS", "{fn locate('a', name, 3)}", "LOCATE('a',name,3)"},
        {"MAIN", "{fn locate('a', name)}", "!37000"},
        {"WS", "{fn substring(a, 2, 3)}", "SUBSTR(a,2,3)"},
        {"MID", "{fn substring(a, 2, 3)}", "SUBSTR(a,2,3)"},
        {"WS", "{fn curdate()}", "CURRENT DATE"},
        {"MAIN", "{fn now()}", "CURRENT TIMESTAMP"},
        {"MID", "{fn curtime( )}", "CURRENT TIME"},
        {"HOSTSYS", "{fn database()}", "CURRENT SERVER"},
        {"WSOLD", "{fn user()}", "USER"},
        {"WS", "{fn dayofweek(d)}", "SYSFUN.DAYOFWEEK(TIMESTAMP(SYSFUN.TIMESTAMP_ISO(d)))"},
        {"MID", "{fn dayofweek(d)}", "DAYOFWEEK(d)"},
        {"MIDOLD", "{fn dayofweek(d)}", "!37000"},
        {"MAIN", "{fn dayofmonth(d)}", "DAY(DATE(d))"},
        {"WS", "{fn abs(x)}", "ABS(x)"},
        {"MID", "{fn abs(x)}", "ABSVAL(x)"},
        {"MAIN", "{fn abs(x)}", "!37000"},
        {"WS", "{fn log(x)}", "LOG(x)"},
        {"MID", "{fn log(x)}", "LN(x)"},
        {"WS", "{fn log10(x)}", "LOG10(x)"},
        {"MIDOLD", "{fn log10(x)}", "LOG(x)"},
        {"WS", "{fn pi()}", "3.1415926535897931e0"},
        {"MIDOLD", "{fn pi()}", "3.1415926535897931e0"},
        {"OTHER", "{fn pi()}", "!37000"},
        {"WS", "{fn rand()}", "RAND()"},
        {"WS", "{fn mod(a, 3)}", "MOD(a,3)"},
        {"WS", "{fn convert(a, SQL_CHAR)}", "CHAR  (a)"},
        {"WS", "{fn convert(a, SQL_DOUBLE)}", "DOUBLE(a)"},
        {"WS", "{fn convert(a, 1)}", "CHAR  (a)"},
        {"WS", "{fn convert(a, SQL_DATE)}", "!37000"},
        {"MAIN", "{fn convert(a, SQL_CHAR)}", "!37000"},
        {"WS", "{fn timestampadd(SQL_TSI_WEEK, 2, ts)}",
         "TIMESTAMP(SYSFUN.TIMESTAMP_ISO(ts)) + (2 * 7 ) DAYS"},
        {"WS", "{fn timestampadd('sql_tsi_frac_second', 5, ts)}",
         "TIMESTAMP(SYSFUN.TIMESTAMP_ISO(ts)) + (5 ) MICROSECONDS"},
        {"WS", "{fn timestampadd(SQL_TSI_FORTNIGHT, 2, ts)}", "!37000"},
        {"WS", "{fn timestampdiff(SQL_TSI_DAY, a, b)}",
         "SYSFUN.TIMESTAMPDIFF(16,CHAR((TIMESTAMP(SYSFUN.TIMESTAMP_ISO(b))-TIMESTAMP(SYSFUN."
         "TIMESTAMP_ISO(a)))))"},
        {"WS", "{fn timestampdiff(SQL_TSI_YEAR, a, b)}",
         "SYSFUN.TIMESTAMPDIFF(256,CHAR((TIMESTAMP(SYSFUN.TIMESTAMP_ISO(b))-TIMESTAMP(SYSFUN."
         "TIMESTAMP_ISO(a)))))"},
        {"MAIN", "{fn timestampadd(SQL_TSI_DAY, 1, ts)}", "!37000"},
        {"WS", "{fn nosuch(a)}", "!37000"},
        {"WS", "{fn d('1999-01-01')}", "!37000"},
        {"WS", "{fn ucase a}", "!37000"},
        {"WS", "{fn ucase(a) || 'x'}", "TRANSLATE(a) || 'x'"},
        {"WS", "{FN UCASE(F(a, b))}", "TRANSLATE(F(a, b))"},
        {"WS", "{fn ucase(',)')}", "TRANSLATE(',)')"},
        {"WS", "{fn substring(a, 1, 9)} LIKE 'x%' {escape '\\'}",
         "SUBSTR(a,1,9) LIKE 'x%' ESCAPE '\\'"},
        {"WSOLD", "A LIKE 'x%' {escape '\\'}", "!37000"},
        {"MIDOLD", "A LIKE 'x%' {escape '\\'}", "!37000"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the trace adds alias and input to the
    // message, so one run reports each row that differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.in);
        EXPECT_EQ(translated(at(c.alias), c.in), c.out);
    }
}

// An inner escape is translated first and its result becomes text of the outer one, whatever kinds
// are mixed. The rows also fix which delimiter may close which: a clause opened with a brace can't
// end with the vendor terminator, nor the other way round.
TEST_F(StatementTextTest, EscapesNestAndKeepTheirDelimitersApart) {
    // One workstation connection serves the whole table, because these rows vary the nesting and
    // the delimiters and not the server class.
    SQLHDBC h = open(CLI_TEST_WS);
    struct Case {
        const char* in;
        const char* out;
    };
    // Blanks around a removed clause survive, hence the two blanks in "A  FROM". Vendor and
    // product must both match: KRO with ODBC is neither known pair, so the clause is dropped and
    // the answer is an empty text with SQL_SUCCESS, not a refusal. Dropping a clause counts nested
    // openers; otherwise the first terminator would end it and leave " c" in the statement.
    const Case cases[] = {
        {"{fn concat(a, {fn ucase(b)})}", "a CONCAT TRANSLATE(b)"},
        {"{fn ucase({fn lcase({fn rtrim(x)})})}", "TRANSLATE(LCASE(RTRIM(x)))"},
        {"{fn concat({d '2000-01-01'}, {fn curdate()})}", "'2000-01-01' CONCAT CURRENT DATE"},
        {"SELECT * FROM {oj T1 LEFT OUTER JOIN T2 ON T1.A = {fn ucase(T2.B)}}",
         "SELECT * FROM  T1 LEFT OUTER JOIN T2 ON T1.A = TRANSLATE(T2.B)"},
        // Vendor clauses: the ODBC vendor's read as braces, this driver's
        // unwrapped, any other vendor's dropped.
        {"--(*vendor(Microsoft), product(ODBC) fn ucase(x)*)--", "TRANSLATE(x)"},
        {"--(* VENDOR ( microsoft ) , PRODUCT ( odbc ) d '1999-12-31' *)--", "'1999-12-31'"},
        {"SELECT --(*vendor(KRO),product(VYR) A, {fn ucase(B)} *)-- FROM T",
         "SELECT  A, TRANSLATE(B)  FROM T"},
        {"SELECT A --(*vendor(Other), product(X) OPTION (FAST 1)*)-- FROM T", "SELECT A  FROM T"},
        {"SELECT A --(*vendor(Other), product(X) a --(*vendor(Y),product(Z) b*)-- c*)-- FROM T",
         "SELECT A  FROM T"},
        {"--(*vendor(KRO),product(ODBC) fn ucase(x)*)--", ""},
        {"--(*vendor(Microsoft), product(ODBC) fn ucase(x)}", "!37000"},
        {"{fn ucase(x)*)--", "!37000"},
        {"--(*vendor(Microsoft) fn ucase(x)*)--", "!37000"},
        // Delimiters inside quoted text are text.
        {"SELECT '{fn ucase(x)}', \"}\" FROM T", "SELECT '{fn ucase(x)}', \"}\" FROM T"},
        {"SELECT '--(*' FROM T", "SELECT '--(*' FROM T"},
        {"SELECT A FROM T }", "!37000"},
        {"SELECT A FROM T WHERE B = {fn ucase(a)", "!37000"},
        {"SELECT {fn ucase('a)}", "!37000"},
        {"SELECT { fn ucase(a)", "!37000"},
        {"{}", "!37000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(translated(h, c.in), c.out);
    }
}

TEST_F(StatementTextTest, DeepNestingIsRefusedNotFollowed) {
    SQLHDBC h = open(CLI_TEST_WS);
    // Builds depth escapes inside one another; nested(2) is "{fn ucase({fn ucase(x)})}". Each
    // level adds 12 bytes, 10 before the x and 2 after it.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{fn ucase(";
        text += "x";
        for (int i = 0; i < depth; ++i) text += ")}";
        return text;
    };
    // The expected text is 64 * 10 + 1 + 64 = 705 bytes, well inside the 4096-byte buffer native()
    // uses by default. That matters because translated() takes nothing but SQL_SUCCESS as a
    // translation.
    std::string expected;
    for (int i = 0; i < 64; ++i) expected += "TRANSLATE(";
    expected += "x" + std::string(64, ')');
    EXPECT_EQ(translated(h, nested(64)), expected);
    // 64 and 65 pin the limit from both sides, so a change to the driver's depth limit has to
    // change both lines and the expected text above. The last depth makes a text of 3000 * 12 + 1
    // = 36001 bytes, which must end in the same orderly refusal.
    EXPECT_EQ(translated(h, nested(65)), "!37000");
    EXPECT_EQ(translated(h, nested(3000)), "!37000");
}

TEST_F(StatementTextTest, ATranslationThatOutgrowsTheBufferIsRefused) {
    // The mainframe class has no REPEAT template and writes a counted repeat out as literals
    // joined by CONCAT. A short clause therefore grows a lot, which the workstation form
    // REPEAT('a',9) would not do.
    SQLHDBC h = open(CLI_TEST_MAINFRAME);
    // Each {fn repeat('a', 9)} becomes 73 bytes.
    std::string text = "VALUES ";
    while (text.size() < 32000) text += "{fn repeat('a', 9)},";
    // The loop leaves a trailing comma, and this last value completes the VALUES list. The input
    // is then 32008 bytes long.
    text += "1";
    // The caller's buffer is larger than the input, and the state must be 37000, a refused
    // translation, rather than the truncation warning 01004.
    EXPECT_EQ(native(h, text, 40000).state, "37000");
    // A counted repeat that would outgrow the buffer alone.
    EXPECT_EQ(translated(h, "{fn repeat('aaaaaaaaaa', 3000)}"), "!37000");
    // The counterpart that still fits: 300 literals of 12 bytes and 299 " CONCAT " joints of 8
    // bytes make 3600 + 2392 = 5992 bytes. That is more than the default 4096, so the size is
    // passed explicitly.
    EXPECT_EQ(native(h, "{fn repeat('aaaaaaaaaa', 300)}", 40000).length, 12 * 300 + 8 * 299);
}

}  // namespace
