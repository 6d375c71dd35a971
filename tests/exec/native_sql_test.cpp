// SQLNativeSql through the exported API: its arguments, lengths and
// truncation, the connection it needs, and what it gives back for CALL.

#include "exec_fixture.h"

namespace {

// Sends statement texts through SQLNativeSql and checks the return code, SQLSTATE, text and length
// that come back. The helpers gather these into one CliNativeAnswer; where a test must pass a bad
// argument or a null handle, it calls the API itself. Each test makes its own handles, and the
// kind of connection given to open decides the translation: one adds a clause to a query, another
// refuses call escapes. The last test looks behind the API at the connection's work buffer.
TEST_F(StatementTextTest, NativeSqlNeedsAConnection) {
    SQLHDBC h = newDbc();
    const CliNativeAnswer a = native(h, "SELECT 1 FROM T");
    EXPECT_EQ(a.rc, SQL_ERROR);
    EXPECT_EQ(a.state, "08003");

    SQLHDBC c = open(CLI_TEST_WS);
    ASSERT_EQ(SQLDisconnect(c), SQL_SUCCESS);
    // A handle that was disconnected must answer like one that was never connected.
    EXPECT_EQ(native(c, "SELECT 1 FROM T").state, "08003");
    EXPECT_EQ(SQLNativeSql(SQL_NULL_HDBC, (SQLCHAR*)"X", SQL_NTS, nullptr, 0, nullptr),
              SQL_INVALID_HANDLE);
}

TEST_F(StatementTextTest, NativeSqlChecksItsArguments) {
    SQLHDBC h = open(CLI_TEST_WS);
    char out[64];
    SQLINTEGER length = 0;
    struct Case {
        const char* what;
        const char* in;
        SQLINTEGER in_length;
        char* out;
        SQLINTEGER out_max;
        const char* state;
    };
    // Each row spoils one argument and keeps the others usable, so the state can be traced to it.
    // The first uses -7 because SQL_NTS is -3, a negative length that is allowed.
    const Case cases[] = {
        {"negative input length", "SELECT 1", -7, out, sizeof out, "S1090"},
        {"negative buffer length", "SELECT 1", SQL_NTS, out, -1, "S1090"},
        {"no input", nullptr, SQL_NTS, out, sizeof out, "S1009"},
        {"no output buffer", "SELECT 1", SQL_NTS, nullptr, sizeof out, "S1009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SQLNativeSql(h, (SQLCHAR*)c.in, c.in_length, (SQLCHAR*)c.out, c.out_max, &length),
                  SQL_ERROR);
        const std::vector<CliTestError> errors = errorsOf(h);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().state, c.state);
    }
}

TEST_F(StatementTextTest, NativeSqlCutsToTheBufferAndGivesTheFullLength) {
    SQLHDBC h = open(CLI_TEST_UNKNOWN);
    const std::string full = "select a from t FOR FETCH ONLY";
    // The translation lengthens 15 characters to 30. A buffer of 8 bytes keeps one for the
    // terminator, so 7 characters arrive while the length still says 30.
    CliNativeAnswer a = native(h, "select a from t", 8);
    EXPECT_EQ(a.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(a.state, "01004");
    EXPECT_EQ(a.text, full.substr(0, 7));
    EXPECT_EQ(a.length, static_cast<SQLINTEGER>(full.size()));

    // 31 bytes are the smallest buffer that holds the 30 characters and their terminator.
    a = native(h, "select a from t", static_cast<SQLINTEGER>(full.size() + 1));
    EXPECT_EQ(a.rc, SQL_SUCCESS);
    EXPECT_EQ(a.text, full);
    EXPECT_EQ(a.length, static_cast<SQLINTEGER>(full.size()));

    // A buffer of 0 bytes takes nothing and still learns the length.
    a = native(h, "select a from t", 0);
    EXPECT_EQ(a.rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(a.length, static_cast<SQLINTEGER>(full.size()));
}

TEST_F(StatementTextTest, NativeSqlTakesCountedTextUpToItsLimit) {
    SQLHDBC h = open(CLI_TEST_WS);
    // A counted text is read for its length only.
    CliNativeAnswer a = nativeCounted(h, "SELECT A FROM T WHERE B = 1 garbage", 27, 256);
    EXPECT_EQ(a.rc, SQL_SUCCESS);
    EXPECT_EQ(a.text, "SELECT A FROM T WHERE B = 1");

    // 32765 bytes are taken; one more is refused before anything is copied.
    std::string longest = "SELECT A FROM T WHERE B = '" + std::string(32765 - 28, 'x') + "'";
    ASSERT_EQ(longest.size(), 32765u);
    a = native(h, longest, 40000);
    EXPECT_EQ(a.rc, SQL_SUCCESS);
    EXPECT_EQ(a.text, longest);
    // The extra byte is a blank, so trailing blanks count towards the limit too.
    const std::string too_long = longest + " ";
    a = nativeCounted(h, too_long.c_str(), static_cast<SQLINTEGER>(too_long.size()), 40000);
    EXPECT_EQ(a.rc, SQL_ERROR);
    EXPECT_EQ(a.state, "37000");
    EXPECT_EQ(native(h, too_long, 40000).state, "37000");
}

TEST_F(StatementTextTest, NativeSqlGivesCallBackAsWritten) {
    SQLHDBC h = open(CLI_TEST_WS);
    const char* calls[] = {"{call proc(?, 'x')}", "{ ?= call proc(1) }", "CALL proc(?)",
                           "--(*vendor(Microsoft),product(ODBC) call p(2)*)--"};
    for (const char* text : calls) {
        SCOPED_TRACE(text);
        const CliNativeAnswer a = native(h, text);
        EXPECT_EQ(a.rc, SQL_SUCCESS);
        EXPECT_EQ(a.text, text);
    }
    // A broken call escape is still refused.
    EXPECT_EQ(translated(h, "{call proc(1}"), "!37000");
    // Classes without the call escape refuse it.
    SQLHDBC m = open(CLI_TEST_HOSTSYS);
    EXPECT_EQ(translated(m, "{call proc(1)}"), "!37000");
}

TEST_F(StatementTextTest, NativeSqlLeavesTheWorkBufferEmpty) {
    SQLHDBC h = open(CLI_TEST_WS);
    EXPECT_EQ(native(h, "SELECT {fn ucase(a)} FROM T").rc, SQL_SUCCESS);
    EXPECT_EQ(CLI_testDbcOf(h)->text_buffer[0], '\0');
    // The unknown function makes the translation fail, and that path must empty the buffer as
    // well, or old text would stay on the connection.
    EXPECT_EQ(native(h, "SELECT {fn nosuch(a)} FROM T").rc, SQL_ERROR);
    EXPECT_EQ(CLI_testDbcOf(h)->text_buffer[0], '\0');
}

}  // namespace
