// The frame's trace records: each function writes its whole records through
// its trace functions (entry with every argument, exit with the output
// arguments only for results 0 and 1), the exit record only after an entry
// record, and passwords masked.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/cli_trace_api.h"
#include "frame/config_file.h"
#include "frame_blocks.h"
#include "temp_instance.h"

namespace {

// Checks the text that calls leave in a trace file. The fixture makes an environment, a connection
// and a statement and opens a trace in a temporary directory. The tests then call exported
// functions, or CLI_runApi with a tracer and a worker of their own, close the trace and read the
// file back. recordsOf drops the header and evens out the elapsed times, so that whole records can
// be compared as strings. The trace is shared by the process, so it is closed before a file is
// read and turned off when a test ends.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The records after the header, every elapsed time replaced by T.
std::string recordsOf(const std::string& text) {
    // Static, so the pattern is compiled once. The character class also takes signs and exponents,
    // as in 1.2e-05.
    static const std::regex seconds("Time elapsed - [-0-9.e+]+ seconds");
    size_t at = text.find(" \n\n");
    // The header ends with a blank and two line ends, three characters, so the records begin at at
    // + 3. A text without that mark is returned whole and shows up in the failing comparison.
    std::string records = at == std::string::npos ? text : text.substr(at + 3);
    return std::regex_replace(records, seconds, "Time elapsed - T seconds");
}

// The tail of an exit record for a failed call; the function name and an empty "( )" come before
// it.
const std::string kError = "\n    ---> SQL_ERROR   Time elapsed - T seconds\n\n";

// Each test starts with the trace open on frame.trc and three live blocks. Teardown ends the trace
// before the blocks go, and frees the statement before its connection. Tests that need several
// separate texts use capture, which moves the trace to another file; records then no longer sees
// what is written.
class FrameRecords : public ::testing::Test {
protected:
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
        traceOff();
        CLI_testFreeStmt(stmt);
        CLI_testFreeDbc(dbc);
    }
    // A failed open turns the trace off (also for the tests that follow).
    void traceOff() {
        CLI_traceForgetNames();
        CLI_traceOpenFile((instance.dir() + "/no/such/dir/x.trc").c_str(), "", 0);
    }
    std::string records() {
        // Closing comes first, so that the file is complete when it is read. Calls made after this
        // need a newly opened trace to leave records.
        CLI_traceCloseAll();
        return recordsOf(readFile(path));
    }
    // The records `body` writes into a fresh file of its own.
    std::string capture(const std::function<void()>& body) {
        CLI_traceCloseAll();
        // The counter gives capture0.trc, capture1.trc and so on, so no capture reads back the
        // records of an earlier one.
        std::string file = instance.path("capture" + std::to_string(captures++) + ".trc");
        CLI_traceOpenFile(file.c_str(), "", 0);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string.
        EXPECT_TRUE(CLI_traceIsOn());
        body();
        CLI_traceCloseAll();
        return recordsOf(readFile(file));
    }

    CliTempInstance instance;
    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
    std::string path;
    int captures = 0;
};

TEST_F(FrameRecords, AFailedCallWritesNoOutputArguments) {
    // Name and length hold plausible values before the call, so an exit record that printed its
    // outputs in spite of the error would show them.
    SQLCHAR name[32] = "C1";
    SQLSMALLINT length = 2;
    SQLHSTMT handle = CLI_testOdbc(stmt);
    EXPECT_EQ(SQLGetCursorName(handle, name, sizeof name, &length), SQL_ERROR);
    std::string text = records();
    char entry[200];
    // The addresses differ from run to run, so the expected line is built from the variables
    // themselves: the handle as a signed decimal number, the pointers in hexadecimal after an '&'.
    std::snprintf(entry, sizeof entry,
                  "SQLGetCursorName( hStmt=%ld, pszCursor=&%lx, cbCursorMax=32, pcbCursor=&%lx )",
                  static_cast<long>(reinterpret_cast<intptr_t>(handle)),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(name)),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&length)));
    // The whole text is compared, so extra lines before, between or after the two records would
    // fail the test as well.
    EXPECT_EQ(text, std::string(entry) + "\nSQLGetCursorName( )" + kError);
}

TEST_F(FrameRecords, ASuccessfulCallWritesItsOutputsAtExit) {
    SQLSMALLINT out = 0;
    SQLHSTMT handle = CLI_testOdbc(stmt);
    EXPECT_EQ(CLI_runApi(
                  CLI_API_NUMRESULTCOLS, handle, nullptr,
                  [&](uint8_t is_exit, int16_t rc) {
                      // One tracer serves both ends of the call. At entry there is no result yet,
                      // so rc matters only in the exit branch.
                      if (!is_exit) CLI_traceEnterSQLNumResultCols(handle, &out);
                      else CLI_traceLeaveSQLNumResultCols(rc, &out);
                  },
                  [&](cli_api_call&) -> int16_t {
                      // Changed by the worker from 0 to 3. The 3 in the record shows that the exit
                      // record is written after the worker and reads the variable then.
                      out = 3;
                      return SQL_SUCCESS_WITH_INFO;
                  }),
              SQL_SUCCESS_WITH_INFO);
    std::string text = records();
    EXPECT_NE(text.find("SQLNumResultCols( pcCol=3 )\n    ---> SQL_SUCCESS_WITH_INFO   "),
              std::string::npos)
        << text;
}

// The frame hands each tracer (0, 0) at entry and (1, result) at exit, and
// writes nothing of its own around them.
TEST_F(FrameRecords, TheTracerWritesTheWholeRecordAndTheExitNeedsAnEntry) {
    std::vector<std::pair<int, int>> seen;
    // Notes its arguments and writes nothing, so text in the trace file could come only from the
    // frame.
    auto silent = [&](uint8_t is_exit, int16_t rc) { seen.emplace_back(is_exit, rc); };
    EXPECT_EQ(CLI_runApi(CLI_API_FETCH, CLI_testOdbc(stmt), nullptr, silent,
                         [&](cli_api_call&) -> int16_t { return SQL_NO_DATA_FOUND; }),
              SQL_NO_DATA_FOUND);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, SQL_NO_DATA_FOUND}}));
    // A refused handle ends the call after the entry record: the exit record
    // carries the refusal.
    seen.clear();
    // The worker would return SQL_SUCCESS; getting SQL_INVALID_HANDLE shows that the refusal
    // decides the result.
    EXPECT_EQ(CLI_runApi(CLI_API_FETCH, SQL_NULL_HSTMT, nullptr, silent,
                         [&](cli_api_call&) -> int16_t { return SQL_SUCCESS; }),
              SQL_INVALID_HANDLE);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, SQL_INVALID_HANDLE}}));
    // Two calls have run with the trace on and the silent tracer, and no text came of them.
    EXPECT_EQ(records(), "");

    // Trace off at entry, on by the exit: no exit record without its entry.
    traceOff();
    ASSERT_FALSE(CLI_traceIsOn());
    seen.clear();
    std::string later = instance.path("later.trc");
    EXPECT_EQ(CLI_runApi(CLI_API_FETCH, CLI_testOdbc(stmt), nullptr, silent,
                         [&](cli_api_call&) -> int16_t {
                             // Opens the trace in the middle of the call, after the point where
                             // the entry record would have been written.
                             CLI_traceOpenFile(later.c_str(), "", 0);
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
    EXPECT_TRUE(CLI_traceIsOn());
    // The tracer was called neither at entry nor at exit, although the trace was on by the end.
    EXPECT_TRUE(seen.empty());
    CLI_traceCloseAll();
    EXPECT_EQ(recordsOf(readFile(later)), "");
}

TEST_F(FrameRecords, PasswordsNeverReachTheTrace) {
    // The result is ignored on purpose: the entry record shows the arguments whether or not the
    // connection succeeds.
    SQLConnect(CLI_testOdbc(dbc), (SQLCHAR*)"SAMPLE", SQL_NTS, (SQLCHAR*)"user", SQL_NTS,
               (SQLCHAR*)"topsecret", SQL_NTS);
    SQLCHAR out[64];
    SQLSMALLINT out_length = 0;
    SQLDriverConnect(CLI_testOdbc(dbc), nullptr, (SQLCHAR*)"DSN=SAMPLE;PWD=topsecret;UID=u",
                     SQL_NTS, out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
    std::string text = records();
    // Searches all records at once, so the password may not appear in an exit record or an output
    // string either.
    EXPECT_EQ(text.find("topsecret"), std::string::npos) << text;
    // Nine stars stand for the nine letters of the password, and the lengths show SQL_NTS as the
    // number -3.
    EXPECT_NE(text.find("szDSN=\"SAMPLE\", cbDSN=-3, szUID=\"user\", cbUID=-3, "
                        "szAuthStr=\"*********\", cbAuthStr=-3 )"),
              std::string::npos)
        << text;
    // Within a connection string only the value of PWD is masked; the keywords around it stay
    // readable.
    EXPECT_NE(text.find("szConnStrIn=\"DSN=SAMPLE;PWD=*********;UID=u\""), std::string::npos)
        << text;
}

// The records of exported functions that fail (refused arguments, or workers
// not built yet), run through the frame, are exactly those their trace
// functions write for the same call: the two cannot drift apart.
TEST_F(FrameRecords, ExportedFunctionsWriteTheRecordsOfTheirTraceFunctions) {
    // The handles and variables below go to the exported call and to the trace functions alike.
    // The records contain addresses and handle values, so separate variables would make equal
    // calls look different.
    SQLHDBC hdbc = CLI_testOdbc(dbc);
    SQLHSTMT hstmt = CLI_testOdbc(stmt);
    SQLCHAR text[64];
    SQLSMALLINT length = 0;
    SQLSMALLINT type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0, rows = 0;
    SQLUSMALLINT status[4] = {};
    SQLLEN indicator = 0;
    SQLCHAR* sql = (SQLCHAR*)"SELECT 1";
    SQLCHAR* schema = (SQLCHAR*)"APP";
    SQLCHAR* conn = (SQLCHAR*)"DSN=S;PWD=pw;UID=u";
    // The exported part makes the real call and returns its result. The traced part gets that
    // result and writes the entry and exit records by hand, with the same arguments.
    struct Case {
        const char* name;
        std::function<SQLRETURN()> exported;
        std::function<void(SQLRETURN)> traced;
    };
    const Case cases[] = {
        {"SQLDriverConnect",
         [&] {
             return SQLDriverConnect(hdbc, nullptr, conn, SQL_NTS, text, sizeof text, &length,
                                     SQL_DRIVER_COMPLETE);
         },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLDriverConnect(hdbc, nullptr, conn, SQL_NTS, text, sizeof text,
                                            &length, SQL_DRIVER_COMPLETE);
             CLI_traceLeaveSQLDriverConnect(rc, text, sizeof text, &length);
         }},
        {"SQLGetInfo", [&] { return SQLGetInfo(hdbc, 116, text, sizeof text, &length); },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLGetInfo(hdbc, 116, text, sizeof text, &length);
             CLI_traceLeaveSQLGetInfo(rc, text, sizeof text, &length, CLI_TRACE_VALUE_STRING);
         }},
        {"SQLSetStmtOption", [&] { return SQLSetStmtOption(hstmt, 999, 10); },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLSetStmtOption(hstmt, 999, 10);
             CLI_traceLeaveSQLSetStmtOption(rc);
         }},
        {"SQLExecDirect", [&] { return SQLExecDirect(hstmt, sql, SQL_NTS); },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLExecDirect(hstmt, sql, SQL_NTS);
             CLI_traceLeaveSQLExecDirect(rc);
         }},
        {"SQLBindParameter",
         [&] {
             return SQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0,
                                     text, 4, &indicator);
         },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLBindParameter(hstmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10,
                                            0, text, 4, &indicator);
             CLI_traceLeaveSQLBindParameter(rc);
         }},
        {"SQLDescribeCol",
         [&] {
             return SQLDescribeCol(hstmt, 2, text, sizeof text, &length, &type, &size, &scale,
                                   &nullable);
         },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLDescribeCol(hstmt, 2, text, sizeof text, &length, &type, &size,
                                          &scale, &nullable);
             CLI_traceLeaveSQLDescribeCol(rc, text, sizeof text, &length, &type, &size, &scale,
                                          &nullable);
         }},
        {"SQLExtendedFetch",
         [&] { return SQLExtendedFetch(hstmt, SQL_FETCH_ABSOLUTE, 5, &rows, status); },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLExtendedFetch(hstmt, SQL_FETCH_ABSOLUTE, 5, &rows, status);
             CLI_traceLeaveSQLExtendedFetch(rc, &rows, status);
         }},
        {"SQLSpecialColumns",
         [&] {
             return SQLSpecialColumns(hstmt, SQL_BEST_ROWID, nullptr, 0, schema, SQL_NTS,
                                      (SQLCHAR*)"T", 1, SQL_SCOPE_SESSION, SQL_NULLABLE);
         },
         [&](SQLRETURN rc) {
             CLI_traceEnterSQLSpecialColumns(hstmt, SQL_BEST_ROWID, nullptr, 0, schema, SQL_NTS,
                                             (const SQLCHAR*)"T", 1, SQL_SCOPE_SESSION,
                                             SQL_NULLABLE);
             // This function has no output arguments, so its exit record comes from a general
             // function that is told the name.
             CLI_traceLeaveReturnOnly("SQLSpecialColumns", rc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as success, so the check for SQL_ERROR below cannot pass unless the exported call
        // has set it.
        SQLRETURN rc = SQL_SUCCESS;
        std::string through_frame = capture([&] { rc = c.exported(); });
        EXPECT_EQ(rc, SQL_ERROR);
        // Runs second, because the exit record written by hand needs the result of the real call.
        std::string golden = capture([&] { c.traced(rc); });
        EXPECT_EQ(through_frame, golden);
        // rfind with position 0 matches only at the very start of the text. Together with the next
        // check it keeps the comparison above from passing on two empty texts.
        EXPECT_EQ(through_frame.rfind(std::string(c.name) + "( ", 0), 0u) << through_frame;
        EXPECT_NE(through_frame.find(std::string(c.name) + "( )" + kError), std::string::npos)
            << through_frame;
    }

    // One of them against its text.
    std::string records = capture([&] { SQLExecDirect(hstmt, sql, SQL_NTS); });
    // The loop only shows that both sides agree, and they would still agree if the format changed
    // in the trace functions they share. This spelled-out text pins the format itself.
    EXPECT_EQ(records, "SQLExecDirect( hStmt=" + std::to_string(reinterpret_cast<intptr_t>(hstmt)) +
                           ", pszSqlStr=\"SELECT 1\", cbSqlStr=-3 )\nSQLExecDirect( )" + kError);
}

}  // namespace
