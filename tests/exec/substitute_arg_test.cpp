// Numbered markers replaced by values: by whole number, outside quoted text,
// in one pass, within the buffer.

#include <gtest/gtest.h>

#include <sql.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "exec/substitute_arg.h"

namespace {

// Markers such as ?1 are replaced in place inside a caller's buffer, and the tests compare the
// buffer afterwards. SetUp gives each test a fresh diagnostics list, so the refusal test can count
// exactly one record.
class SubstituteArg : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CLI_initDiagList(&diag_, nullptr), 0); }
    void TearDown() override { CLI_freeDiagList(&diag_); }
    cli_diag_list diag_{};
};

TEST_F(SubstituteArg, MarkersAreReplacedByWholeNumberOutsideQuotes) {
    struct Case {
        int16_t n;
        const char* value;
        const char* text;
        const char* out;
    };
    // Blanks around a value are dropped, so " 'a' " goes in as 'a'. Marker 12 matches neither ?1
    // nor ?120, and a value that itself holds ?2 is not expanded again.
    const Case cases[] = {
        {1, " 'a' ", "?1 ?12 '?1' \"?1\" ?1", "'a' ?12 '?1' \"?1\" 'a'"},
        {12, "x", "?1 ?12 ?120", "?1 x ?120"},
        {2, "'?2'", "?2, ?2", "'?2', '?2'"},
        {1, "", "f(?1)", "f()"},
        {3, "v", "no markers", "no markers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[128];
        std::strcpy(text, c.text);
        EXPECT_EQ(CLI_substituteArg(c.n, c.value, SQL_NTS, text, sizeof text, nullptr, &diag_), 0);
        EXPECT_STREQ(text, c.out);
    }
}

TEST_F(SubstituteArg, ValuesWrittenAreNotSearchedAgain) {
    char text[64] = "?1 + ?2";
    const cli_marker_value values[] = {{"?2", 2}, {"'x'", 3}};
    EXPECT_EQ(CLI_substituteArgs(values, 2, text, sizeof text, 1, nullptr, &diag_), 0);
    // Replacing one marker after the other would also hit the ?2 just written and give "'x' +
    // 'x'".
    EXPECT_STREQ(text, "?2 + 'x'");
}

TEST_F(SubstituteArg, AResultBeyondTheRoomIsRefusedWhole) {
    char text[16] = "?1?1";
    // Two values of 8 characters and the terminator need 17 bytes, one more than text has; two of
    // 7 need 15 and fit.
    EXPECT_EQ(CLI_substituteArg(1, "abcdefgh", SQL_NTS, text, sizeof text, nullptr, &diag_), -1);
    EXPECT_STREQ(text, "?1?1");
    EXPECT_EQ(CLI_diagRecordCount(&diag_), 1);
    EXPECT_EQ(CLI_substituteArg(1, "abcdefg", SQL_NTS, text, sizeof text, nullptr, &diag_), 0);
    EXPECT_STREQ(text, "abcdefgabcdefg");
}

}  // namespace
