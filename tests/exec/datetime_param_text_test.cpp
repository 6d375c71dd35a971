// A date, time or timestamp parameter given as text has its escape clauses
// translated for its connection's server before the server reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/handle_tables.h"
#include "exec_fixture.h"
#include "frame/api_frame.h"
#include "types/datetime_values.h"

namespace {

// Feeds date, time and timestamp texts to CLI_convertCharToDatetimeExpr and checks the characters
// and the length it writes for the server. Each case pairs an application's text with the form
// expected on a workstation connection. statementOf() supplies the internal statement block,
// through which the conversion reaches its connection and reports its errors.
struct datetime_text_case {
    int16_t sql_type;
    int32_t target_length;
    const char* text;
    const char* expected;
};

class DatetimeParamTextTest : public StatementTextTest {
protected:
    cli_stmt* statementOf(SQLHDBC h) {
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(h, &hstmt), SQL_SUCCESS);
        void* block = nullptr;
        // Turns the public handle into the block behind it. The checks here are EXPECTs because
        // ASSERT cannot be used in a function that returns a value, so callers test the result for
        // null.
        EXPECT_EQ(CLI_validateHandle(CLI_HANDLE_STMT,
                                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hstmt)),
                                     &block, nullptr, 0, nullptr, nullptr, nullptr),
                  0);
        return static_cast<cli_stmt*>(block);
    }
};

TEST_F(DatetimeParamTextTest, EscapeClausesAreTranslatedForTheConnection) {
    SQLHDBC h = open(CLI_TEST_WS);
    cli_stmt* stmt = statementOf(h);
    ASSERT_NE(stmt, nullptr);
    const datetime_text_case cases[] = {
        {SQL_DATE, 10, "{d '2000-01-02'}", "2000-01-02"},
        {SQL_TIME, 8, "{t '10:20:30'}", "10.20.30"},
        {SQL_TIMESTAMP, 26, "{ts '2000-01-02 10:20:30.5'}", "2000-01-02-10.20.30.5"},
        {SQL_DATE, 10, "2000-01-02", "2000-01-02"},
    };
    for (const datetime_text_case& c : cases) {
        SCOPED_TRACE(c.text);
        char target[32];
        // A fill byte that no expected text contains, so that a write past the variable shows up.
        std::memset(target, 0x7f, sizeof target);
        uint32_t length_word = 0;
        ASSERT_EQ(CLI_convertCharToDatetimeExpr(stmt, target, c.target_length, &length_word,
                                                c.sql_type, c.text, nullptr, &stmt->diag),
                  0);
        // The result is delimited by length_word, not by a terminator. The timestamp case fills
        // only 21 of its 26 bytes.
        EXPECT_EQ(std::string(target, length_word), c.expected);
        EXPECT_EQ(target[c.target_length], 0x7f) << "nothing past the variable";
    }
}

TEST_F(DatetimeParamTextTest, AnEscapeTheTranslatorRefusesIsABadDate) {
    SQLHDBC h = open(CLI_TEST_WS);
    cli_stmt* stmt = statementOf(h);
    ASSERT_NE(stmt, nullptr);
    char target[16];
    uint32_t length_word = 0;
    // The clause lacks its closing brace. The failure is reported as an invalid date, 22007, on
    // the statement.
    EXPECT_EQ(CLI_convertCharToDatetimeExpr(stmt, target, 10, &length_word, SQL_DATE,
                                            "{d '2000-01-02'", nullptr, &stmt->diag),
              -1);
    const std::vector<CliTestError> errors =
        CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC,
                       reinterpret_cast<SQLHSTMT>(static_cast<uintptr_t>(stmt->handle)));
    EXPECT_TRUE(CLI_testHasState(errors, "22007"));
}

}  // namespace
