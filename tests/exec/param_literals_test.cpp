// Values written into the statement text as literals (SQL_REPLACE_PARAM_VALUE):
// quotes doubled, markers replaced by their whole number and never inside
// quoted text, a fresh text for every execution, and the prepared path for
// values that have no literal form.

#include <cstring>

#include "statement_fixture.h"

namespace {

// Runs statements on a connection that writes parameter values into the text, and checks both what
// was sent and what was stored. The usual order is to bind, clear the call log, execute, read the
// sent text from the log and then query table L, which SetUp creates. A statement whose values can
// all be written as literals goes out as one EXECUTE IMMEDIATE, or as a prepared text holding the
// values if it is a query. One value without a literal form sends the whole statement the prepared
// way with its markers.
class ParamLiterals : public StatementTest {
protected:
    SQLHDBC h = SQL_NULL_HDBC;
    void SetUp() override {
        StatementTest::SetUp();
        h = open("ReplaceParamValue=1");
        ASSERT_EQ(run(h, "CREATE TABLE L (I INTEGER, C CHAR(4), V VARCHAR(40), D DECIMAL(9,2))"),
                  SQL_SUCCESS);
    }
    // The texts of the EXECUTE IMMEDIATE calls since the log was cleared.
    static std::vector<std::string> immediateTexts() {
        std::vector<std::string> texts;
        for (const rt_test_call& call : rtTestCallLog())
            if (call.call_type == CLI_RT_EXECUTE_IMMEDIATE) texts.push_back(call.text);
        return texts;
    }
};

TEST_F(ParamLiterals, ValuesBecomeLiteralsWithTheirQuotesDoubled) {
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO L VALUES (?, ?, ?, ?)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(blockOf(s)->markers_copy, 4);
    SQLINTEGER i = 7;
    char c[5] = "AB";
    // The value itself contains ?1. If text already inserted were searched again for markers, that
    // ?1 would turn into 7, the value of the first parameter.
    char v[41] = "it's a 'test' ?1";
    char d[16] = "-12.5";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(bindInteger(s, 1, &i), SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 2, 0, c, sizeof c, &nts),
        SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, v, sizeof v, &nts),
        SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 9, 2, d, sizeof d, &nts),
        SQL_SUCCESS);
    rtTestClearCallLog();
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    ASSERT_EQ(immediateTexts().size(), 1u);
    EXPECT_EQ(immediateTexts()[0], "INSERT INTO L VALUES (7, 'AB', 'it''s a ''test'' ?1', -12.5)");
    // Although SQLPrepare was called, no prepare reaches the server, since the text is complete
    // only at execution.
    EXPECT_EQ(calls(CLI_RT_PREPARE), 0);
    EXPECT_EQ(countSeen("L", "I = 7 AND V = 'it''s a ''test'' ?1' AND D = -12.5"), 1);
    // the statement keeps its markers: the next execution has its own values
    i = 8;
    // Only the buffers change, with no new bind: values are read from the bound addresses at each
    // execution.
    std::strcpy(v, "second");
    rtTestClearCallLog();
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    ASSERT_EQ(immediateTexts().size(), 1u);
    EXPECT_EQ(immediateTexts()[0], "INSERT INTO L VALUES (8, 'AB', 'second', -12.5)");
    EXPECT_EQ(countSeen("L"), 2);
}

TEST_F(ParamLiterals, MarkersAreReplacedByTheirWholeNumberNeverInsideQuotes) {
    SQLHSTMT s = newStmt(h);
    std::string sql = "INSERT INTO L (I, V) VALUES (?";
    for (int k = 2; k <= 11; ++k) sql += " + ?";
    // With eleven markers, ?1 is also the start of ?11. Replacing it by prefix would turn ?11 into
    // 11 instead of 1024. The quoted copies of both must stay as they are.
    sql += ", '?1 and ?11')";
    SQLINTEGER values[11];
    for (int k = 0; k < 11; ++k) {
        // Powers of two make every sum of a subset different, so 2047 proves that each value was
        // used once. The text comparison below also proves their order.
        values[k] = 1 << k;
        ASSERT_EQ(SQLBindParameter(s, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, SQL_C_LONG,
                                   SQL_INTEGER, 0, 0, &values[k], 0, nullptr),
                  SQL_SUCCESS);
    }
    rtTestClearCallLog();
    ASSERT_EQ(direct(s, sql), SQL_SUCCESS) << state(s);
    ASSERT_EQ(immediateTexts().size(), 1u);
    EXPECT_EQ(immediateTexts()[0],
              "INSERT INTO L (I, V) VALUES (1 + 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512 + "
              "1024, '?1 and ?11')");
    EXPECT_EQ(countSeen("L", "I = 2047 AND V = '?1 and ?11'"), 1);
}

TEST_F(ParamLiterals, ExecDirectOfNumberedMarkersNeverRunsThemWithoutValues) {
    SQLHSTMT s = newStmt(h);
    SQLINTEGER i = 3;
    ASSERT_EQ(bindInteger(s, 1, &i), SQL_SUCCESS);
    rtTestClearCallLog();
    ASSERT_EQ(direct(s, "INSERT INTO L (I) VALUES (?)"), SQL_SUCCESS) << state(s);
    // The loop passes if no text was sent this way at all, so the row count after it is what
    // proves that the insert ran.
    for (const std::string& text : immediateTexts())
        EXPECT_EQ(text.find('?'), std::string::npos) << text;
    EXPECT_EQ(countSeen("L", "I = 3"), 1);
    // a query takes its literals into the prepared text
    rtTestClearCallLog();
    // The binding of marker 1 outlives the first statement text, so the query uses the same 3.
    ASSERT_EQ(direct(s, "SELECT I FROM L WHERE I = ?"), SQL_SUCCESS) << state(s);
    bool prepared_with_value = false;
    for (const rt_test_call& call : rtTestCallLog())
        if (call.call_type == CLI_RT_PREPARE && call.text.find("I = 3") != std::string::npos)
            prepared_with_value = true;
    EXPECT_TRUE(prepared_with_value);
    EXPECT_EQ(blockOf(s)->cursor_open, 1);
}

TEST_F(ParamLiterals, ValuesWithoutALiteralFormGoThePreparedWay) {
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO L (I, V) VALUES (?, ?)"), SQL_SUCCESS) << state(s);
    SQLINTEGER i = 4;
    char v[41] = "long";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(bindInteger(s, 1, &i), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 40, 0, v,
                               sizeof v, &nts),
              SQL_SUCCESS);
    rtTestClearCallLog();
    // The integer could be written as a literal, but the LONGVARCHAR beside it decides for the
    // whole statement, and the text keeps both markers.
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_TRUE(immediateTexts().empty());
    EXPECT_TRUE(CLI_testLogHasText("INSERT INTO L (I, V) VALUES (?, ?)"));
    EXPECT_EQ(calls(CLI_RT_EXECUTE), 1);
    // and stays on it for the next execution
    i = 5;
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("L", "V = 'long'"), 2);
    // a character value holding a NUL byte cannot be a literal either
    SQLHSTMT t = newStmt(h);
    // The length of 3 is what carries the value past its NUL; with SQL_NTS it would end after the
    // a.
    char with_nul[4] = {'a', '\0', 'b', '\0'};
    SQLLEN three = 3;
    ASSERT_EQ(SQLBindParameter(t, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, with_nul,
                               sizeof with_nul, &three),
              SQL_SUCCESS);
    rtTestClearCallLog();
    ASSERT_EQ(direct(t, "INSERT INTO L (V) VALUES (?)"), SQL_SUCCESS) << state(t);
    EXPECT_TRUE(immediateTexts().empty());
    EXPECT_EQ(valueSeen("SELECT HEX(V) FROM L WHERE I IS NULL"), "610062");
}

}  // namespace
