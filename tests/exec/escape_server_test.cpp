// End to end: what the driver makes of each scalar function, literal and
// clause runs on the local server of each family and gives the answer the
// escape stands for. The driver translates (SQLNativeSql); the server runs
// the translation through the runtime interface (vyrdb).

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "exec_fixture.h"

namespace {

// Translates each ODBC escape with the driver for six kinds of server, runs the translations as
// one script through vyrdb, and compares the printed values with the escape's meaning. A family's
// letter selects the cases it supports; the others must be refused with 37000. printedValues()
// takes the results out of the output in script order and sameAnswer() judges them one by one, so
// the two lists must stay in step. The second test does the same for whole queries with the
// clauses the driver appends.
struct FamilyRun {
    char letter;
    CliTestFamily family;
};
// W current workstation, E earlier workstation, Z mainframe, H SYSTEM-catalog
// host, R midrange, U an unknown server.
const FamilyRun FAMILIES[] = {{'W', CLI_TEST_WS},        {'E', CLI_TEST_WS_EARLIER},
                              {'Z', CLI_TEST_MAINFRAME}, {'H', CLI_TEST_HOSTSYS},
                              {'R', CLI_TEST_MIDRANGE},  {'U', CLI_TEST_UNKNOWN}};
// Has to hold the letter of each entry in FAMILIES, since support is decided by searching this
// string.
constexpr const char* ALL = "WEZHRU";

// One row serves all families: where the letter is listed the value must match, and where it is
// missing the same escape must be refused. Leaving a letter out is therefore a check too, not a
// skipped case.
struct Case {
    const char* escape;
    const char* expected;  // the value; "#date" ... a form; a number compares as one
    const char* families;  // where the function exists
};

// Trimming and space functions are wrapped in concat, because trailing blanks are cut from the
// printed value and would go unnoticed. Adding a month to January 31 gives February 29, the last
// day of that month in 2024. Differences count whole units: January 15 to March 14 is 1 month, and
// February 28 to March 14 is 15 days or 2 weeks. In the LIKE cases the escaped percent sign
// matches only itself, and letters compare with their case.
const Case CASES[] = {
    {"{fn ascii('A')}", "65", "W"},
    {"{fn char(66)}", "B", "W"},
    {"{fn difference('Robert', 'Rupert')}", "4", "W"},
    {"{fn concat('ab', 'cd')}", "abcd", ALL},
    {"{fn insert('abcdef', 2, 3, 'XY')}", "aXYef", ALL},
    {"{fn convert('3.5', SQL_DOUBLE)}", "3.5", "W"},
    {"{fn convert(12, SQL_CHAR)}", "12", "W"},
    {"{fn lcase('AbC')}", "abc", "WEHU"},
    {"{fn left('abcdef', 3)}", "abc", ALL},
    {"{fn length('abc')}", "3", ALL},
    {"{fn locate('b', 'abcb')}", "2", "W"},
    {"{fn locate('b', 'abcb', 3)}", "4", "W"},
    {"{fn concat({fn ltrim('  ab')}, 'x')}", "abx", "WHR"},
    {"{fn concat({fn rtrim('ab  ')}, 'x')}", "abx", "WHR"},
    {"{fn repeat('ab', 3)}", "ababab", ALL},
    {"{fn replace('abcb', 'b', 'x')}", "axcx", "W"},
    {"{fn right('abcdef', 2)}", "ef", ALL},
    {"{fn soundex('Robert')}", "R163", "W"},
    {"{fn concat('a', {fn concat({fn space(2)}, 'b')})}", "a  b", "W"},
    {"{fn substring('abcdef', 2, 3)}", "bcd", ALL},
    {"{fn ucase('abc')}", "ABC", "WEHRU"},
    {"{fn curdate()}", "#date", ALL},
    {"{fn curtime()}", "#time", ALL},
    {"{fn now()}", "#timestamp", ALL},
    {"{fn dayname('2024-03-15')}", "Friday", "W"},
    {"{fn dayofmonth('2024-03-15')}", "15", ALL},
    {"{fn dayofweek('2024-03-15')}", "6", "WR"},
    {"{fn dayofyear('2024-03-15')}", "75", "WR"},
    {"{fn hour('10:20:30')}", "10", ALL},
    {"{fn julian_day('2024-03-15')}", "2460385", "W"},
    {"{fn minute('10:20:30')}", "20", ALL},
    {"{fn month('2024-03-15')}", "3", ALL},
    {"{fn monthname('2024-03-15')}", "March", "W"},
    {"{fn quarter('2024-08-15')}", "3", "WR"},
    {"{fn second('10:20:30')}", "30", ALL},
    {"{fn seconds_since_midnight('10:20:30')}", "37230", "W"},
    {"{fn timestampadd(SQL_TSI_WEEK, 2, '2024-03-15-10.20.30')}", "2024-03-29-10.20.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_MONTH, 1, '2024-01-31-00.00.00')}", "2024-02-29-00.00.00.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_QUARTER, 1, '2024-03-15-10.20.30')}", "2024-06-15-10.20.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_YEAR, -1, '2024-02-29-10.20.30')}", "2023-02-28-10.20.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_DAY, 17, '2024-03-15-10.20.30')}", "2024-04-01-10.20.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_HOUR, -11, '2024-03-15-10.20.30')}", "2024-03-14-23.20.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_MINUTE, 40, '2024-03-15-10.20.30')}", "2024-03-15-11.00.30.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_SECOND, 30, '2024-03-15-10.20.30')}", "2024-03-15-10.21.00.000000",
     "W"},
    {"{fn timestampadd(SQL_TSI_FRAC_SECOND, 5, '2024-03-15-10.20.30')}",
     "2024-03-15-10.20.30.000005", "W"},
    {"{fn timestampdiff(SQL_TSI_DAY, '2024-03-01-00.00.00', '2024-03-15-12.00.00')}", "14", "W"},
    {"{fn timestampdiff(SQL_TSI_HOUR, '2024-03-01-00.00.00', '2024-03-15-12.00.00')}", "348", "W"},
    {"{fn timestampdiff(SQL_TSI_MONTH, '2024-01-15-00.00.00', '2024-03-14-00.00.00')}", "1", "W"},
    {"{fn timestampdiff(SQL_TSI_SECOND, '2024-03-15-10.20.30', '2024-03-15-10.20.00')}", "-30",
     "W"},
    {"{fn timestampdiff(SQL_TSI_WEEK, '2024-02-28-00.00.00', '2024-03-14-00.00.00')}", "2", "W"},
    {"{fn timestampdiff(SQL_TSI_YEAR, '2020-02-29-00.00.00', '2024-02-28-00.00.00')}", "3", "W"},
    {"{fn timestampdiff(SQL_TSI_FRAC_SECOND, '2024-03-15-10.20.30', "
     "'2024-03-15-10.20.30.250000')}",
     "250000", "W"},
    {"{fn week('2024-03-15')}", "11", "WR"},
    {"{fn year('2024-03-15')}", "2024", ALL},
    {"{fn ifnull(NULL, 5)}", "5", ALL},
    {"{fn user()}", "#word", ALL},
    {"{fn abs(-3)}", "3", "WR"},
    {"{fn acos(1)}", "0", "WR"},
    {"{fn asin(1)}", "1.5707963267948966", "WR"},
    {"{fn atan(1)}", "0.7853981633974483", "WR"},
    {"{fn atan2(1, 1)}", "0.7853981633974483", "W"},
    {"{fn ceiling(2.1)}", "3", "W"},
    {"{fn cos(0)}", "1", "WR"},
    {"{fn cot(1)}", "0.6420926159343306", "WR"},
    {"{fn degrees(3.141592653589793)}", "180", "WR"},
    {"{fn exp(1)}", "2.718281828459045", "WR"},
    {"{fn floor(2.7)}", "2", "WR"},
    {"{fn log(10)}", "2.302585092994046", "WR"},
    {"{fn log10(1000)}", "3", "WR"},
    {"{fn mod(7, 3)}", "1", "WR"},
    {"{fn power(2, 10)}", "1024", "WR"},
    {"{fn radians(180)}", "3.141592653589793", "W"},
    {"{fn rand(7)}", "#fraction", "W"},
    {"{fn round(2.567, 2)}", "2.57", "W"},
    {"{fn sign(-5)}", "-1", "W"},
    {"{fn sin(0)}", "0", "WR"},
    {"{fn sqrt(16)}", "4", "WR"},
    {"{fn tan(0)}", "0", "WR"},
    {"{fn truncate(2.567, 1)}", "2.5", "W"},
    {"{fn pi()}", "3.141592653589793", "WR"},
    {"{fn dayofmonth({d '2024-03-15'})}", "15", ALL},
    {"{fn hour({ts '2024-03-15 10:20:30'})}", "10", ALL},
    {"{fn second({t '10:20:30'})}", "30", ALL},
    {"CASE WHEN 'a%c' LIKE 'a\\%c' {escape '\\'} THEN 'yes' ELSE 'no' END", "yes", "WZHRU"},
    {"CASE WHEN 'abc' LIKE 'a\\%c' {escape '\\'} THEN 'yes' ELSE 'no' END", "no", "WZHRU"},
    {"CASE WHEN 'A%C' LIKE 'a\\%c' {escape '\\'} THEN 'yes' ELSE 'no' END", "no", "WZHRU"},
};

// The value or form the case expects, against what the server printed.
bool sameAnswer(const std::string& expected, const std::string& got) {
    // Values that depend on the clock or the user are checked by form only. regex_match has to
    // cover the whole text, so extra characters fail.
    if (expected == "#date") return std::regex_match(got, std::regex(R"(\d{4}-\d\d-\d\d)"));
    // Either separator is accepted, as families may print times with periods or with colons.
    if (expected == "#time") return std::regex_match(got, std::regex(R"(\d\d[.:]\d\d[.:]\d\d)"));
    if (expected == "#timestamp")
        return std::regex_match(got, std::regex(R"(\d{4}-\d\d-\d\d-\d\d\.\d\d\.\d\d\.\d{6})"));
    if (expected == "#word") return std::regex_match(got, std::regex(R"([A-Z_][A-Z0-9_]*)"));
    if (expected == "#fraction") {
        const double v = std::atof(got.c_str());
        // atof gives 0 for a text such as "abc", which would pass the range test, so the
        // characters are checked as well. That also rules out a sign or an exponent.
        return v >= 0 && v < 1 && got.find_first_not_of("0123456789.") == std::string::npos;
    }
    char* end = nullptr;
    const double want = std::strtod(expected.c_str(), &end);
    // Only a text that is a number to its end is compared as one. For 2024-03-29-10.20.30.000000
    // strtod stops at the first hyphen, so timestamps fall through to the exact comparison.
    if (*end == '\0' && end != expected.c_str()) {
        char* got_end = nullptr;
        const double have = std::strtod(got.c_str(), &got_end);
        // The tolerance is relative for large values but never below 1e-12, so an expected 0 still
        // allows a tiny rounding error. 3 and 3.0 count as equal.
        return *got_end == '\0' && got_end != got.c_str() &&
               std::fabs(have - want) <= 1e-12 * std::fmax(1.0, std::fabs(want));
    }
    return got == expected;
}

// The single value of each result vyrdb printed, in order: the third line
// of each result, its trailing blanks cut.
std::vector<std::string> printedValues(const std::string& output) {
    std::vector<std::string> values;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // The last line may come without a line feed.
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    // Written as an addition because lines.size() - 2 would wrap around for fewer than two lines.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        // A result is recognized by its second line, which holds only hyphens and blanks. Messages
        // and empty lines are passed over one at a time.
        if (lines[i + 1].empty() || lines[i + 1].find_first_not_of("- ") != std::string::npos)
            continue;
        std::string v = lines[i + 2];
        // For a line of blanks the search returns npos, and adding 1 gives 0, so the whole text is
        // erased and an empty value is recorded.
        v.erase(v.find_last_not_of(' ') + 1);
        values.push_back(v);
        // With the loop's own step this moves past heading, rule and value, so a value is not
        // taken for the next heading.
        i += 2;
    }
    return values;
}

TEST_F(StatementTextTest, EveryTranslatedFunctionRunsWithItsMeaningOnEachFamily) {
    for (const FamilyRun& run : FAMILIES) {
        SCOPED_TRACE(run.family.personality);
        SQLHDBC h = open(run.family);
        std::vector<const Case*> cases;
        std::string script;
        for (const Case& c : CASES) {
            const bool supported = std::strchr(c.families, run.letter) != nullptr;
            // VALUES makes a statement of a single expression, giving one row and one column for
            // each case.
            const CliNativeAnswer a = native(h, std::string("VALUES (") + c.escape + ")");
            if (!supported) {
                EXPECT_EQ(a.state, "37000") << c.escape << " -> " << a.text;
                continue;
            }
            ASSERT_EQ(a.rc, SQL_SUCCESS) << c.escape << " " << a.state;
            // What runs is the driver's translation, not the escape.
            script += a.text + ";\n";
            // Recorded in the same order as the script, so that entry i belongs to printed value
            // i.
            cases.push_back(&c);
        }
        instance_.write("cases.sql", script);
        std::string output;
        const int status = CLI_testRunVyrdb(
            std::string("exec ") + run.family.alias + " -f " + instance_.path("cases.sql"), "",
            &output);
        const std::vector<std::string> values = printedValues(output);
        EXPECT_EQ(status, 0) << output;
        // An ASSERT, because a missing value would pair all later ones with the wrong case and let
        // the loop read past the end.
        ASSERT_EQ(values.size(), cases.size()) << output;
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_TRUE(sameAnswer(cases[i]->expected, values[i]))
                << cases[i]->escape << ": " << values[i] << ", expected " << cases[i]->expected;
    }
}

// Every clause the text preparation appends, and the COUNT rewrite, on the
// server of each family; the driver runs the statements that change data.
TEST_F(StatementTextTest, AppendedClausesRunOnEachFamily) {
    for (const FamilyRun& run : FAMILIES) {
        SCOPED_TRACE(run.family.personality);
        // These settings make the driver change the text: DBNAME puts IN DATABASE D1 behind the
        // CREATE TABLE, and the fourth query below depends on its COUNT being rewritten.
        SQLHDBC h = open(run.family, "OptimizeForNRows=5\nDBNAME=D1\nPatch1=1");
        const std::string create = translated(h, "CREATE TABLE TX (A INT, B VARCHAR(8))");
        EXPECT_NE(create.find(" IN DATABASE D1"), std::string::npos) << create;
        ASSERT_EQ(exec(h, create), 0) << create;
        ASSERT_EQ(exec(h, translated(h, "INSERT INTO TX VALUES (1, 'x'), (2, NULL)")), 0);
        // This text names a database of its own although DBNAME is set, and it still has to run.
        ASSERT_EQ(exec(h, translated(h, "CREATE TABLE TY (A INT) IN DATABASE D2")), 0);
        // vyrdb works on a connection of its own, so the tables and rows must be committed before
        // it can see them.
        ASSERT_EQ(SQLTransact(env(), h, SQL_COMMIT), SQL_SUCCESS);
        // TX holds (1, 'x') and (2, NULL). COUNT(B) alone would skip the null and give 1 + 1 = 2;
        // the expected 3 shows that the rewrite counts rows. In the outer join the null in row 2
        // equals nothing, so only that row lacks a partner and A is 2.
        const char* queries[] = {
            "SELECT A FROM TX WHERE A = 2",
            "SELECT A FROM TX WHERE A = 2 FOR UPDATE OF A",
            "WITH X AS (SELECT A FROM TX) SELECT A FROM X WHERE A = 2",
            "SELECT COUNT(B) + 1 FROM TX",
            "SELECT T1.A FROM {oj TX T1 LEFT OUTER JOIN TX T2 ON T1.B = T2.B} WHERE T2.A IS NULL",
        };
        std::string script;
        for (const char* q : queries) script += translated(h, q) + ";\n";
        instance_.write("clauses.sql", script);
        std::string output;
        EXPECT_EQ(CLI_testRunVyrdb(std::string("exec ") + run.family.alias + " -f " +
                                       instance_.path("clauses.sql"),
                                   "", &output),
                  0)
            << script << output;
        const std::vector<std::string> values = printedValues(output);
        // Comparing whole lists checks the number and the order of the results along with their
        // values.
        EXPECT_EQ(values, (std::vector<std::string>{"2", "2", "2", "3", "2"})) << script << output;
        SQLDisconnect(h);
    }
}

}  // namespace
