// The frame's trace records: entry with every argument, exit with the
// output arguments only for results 0 and 1, passwords masked.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/config_file.h"
#include "frame_blocks.h"
#include "temp_instance.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so a test that only checks for
// missing text would pass on it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FrameRecords : public ::testing::Test {
protected:
    // The handles are made in order, each from the one before. A failed ASSERT skips the test
    // body, but gtest still runs TearDown.
    void SetUp() override {
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
        dbc = CLI_testMakeDbc(env);
        ASSERT_NE(dbc, nullptr);
        stmt = CLI_testMakeStmt(dbc);
        ASSERT_NE(stmt, nullptr);
        CLI_traceForgetNames();
        path = instance.path("frame.trc");
        CLI_traceOpenFile(path.c_str(), "", 0);
        ASSERT_TRUE(CLI_traceIsOn());
    }
    void TearDown() override {
        CLI_traceCloseAll();
        // A failed open turns the trace off for the tests that follow.
        CLI_traceForgetNames();
        CLI_traceOpenFile((instance.dir() + "/no/such/dir/x.trc").c_str(), "", 0);
        CLI_testFreeStmt(stmt);
        CLI_testFreeDbc(dbc);
    }
    // Closes the trace before reading it, so a test calls this once, after the last call whose
    // records it wants to see.
    std::string records() {
        CLI_traceCloseAll();
        return readFile(path);
    }

    CliTempInstance instance;
    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
    std::string path;
};

TEST_F(FrameRecords, AFailedCallWritesNoOutputArguments) {
    SQLCHAR name[32];
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetCursorName(CLI_testOdbc(stmt), name, sizeof name, &length), SQL_ERROR);
    std::string text = records();
    EXPECT_NE(text.find("SQLGetCursorName( StatementHandle="), std::string::npos) << text;
    // The empty argument list tells the exit record from the entry record, which has
    // StatementHandle= after the parenthesis.
    size_t exit_record = text.find("SQLGetCursorName( )");
    ASSERT_NE(exit_record, std::string::npos) << text;
    // The search starts at the exit record, so a result written before it would not count.
    EXPECT_NE(text.find("---> SQL_ERROR", exit_record), std::string::npos) << text;
}

TEST_F(FrameRecords, ASuccessfulCallWritesItsOutputsAtExit) {
    SQLSMALLINT out = 0;
    // Runs the frame with its own body. The first lambda is called at entry, where it traces the
    // address of out, and again at exit, where it traces the value.
    EXPECT_EQ(CLI_runApi(CLI_API_NUMRESULTCOLS, CLI_testOdbc(stmt), nullptr,
                         [&](uint8_t is_exit) {
                             if (!is_exit) CLI_tracePtrArg("pccol", &out);
                             else CLI_traceLongArg("pccol", out);
                         },
                         [&](cli_api_call&) -> int16_t {
                             // Set between the two trace calls, so pccol=3 at exit shows that the
                             // output is read after the body has run.
                             out = 3;
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
    std::string text = records();
    EXPECT_NE(text.find("SQLNumResultCols( pccol=3 )"), std::string::npos) << text;
    EXPECT_NE(text.find("---> SQL_SUCCESS"), std::string::npos) << text;
}

TEST_F(FrameRecords, PasswordsNeverReachTheTrace) {
    // The result is ignored because only the trace matters here.
    SQLConnect(CLI_testOdbc(dbc), (SQLCHAR*)"SAMPLE", SQL_NTS, (SQLCHAR*)"user", SQL_NTS,
               (SQLCHAR*)"topsecret", SQL_NTS);
    std::string text = records();
    EXPECT_EQ(text.find("topsecret"), std::string::npos) << text;
    // Nine asterisks, one for each character of topsecret; a longer run would match too.
    EXPECT_NE(text.find("*********"), std::string::npos) << text;
    // Shows that the arguments were traced, so the missing password is not just the result of an
    // empty file.
    EXPECT_NE(text.find("SAMPLE"), std::string::npos) << text;
}

}  // namespace
