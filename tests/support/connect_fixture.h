// Shared set-up of the tests that connect: a temporary instance with its
// databases made by vyrdb, a vyrcli.ini written per test, an environment
// made by SQLAllocEnv, and helpers that read diagnostics, reach the blocks
// behind handles, run statements on the driver's own statements and count
// rows through a second link (vyrdb in a child process).
#pragma once

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/handle_blocks.h"
#include "base/handle_tables.h"
#include "base/server_class.h"
#include "exec/statement_execute.h"
#include "frame/allocation.h"
#include "frame/config_file.h"
#include "server/handle_release.h"
#include "temp_instance.h"
#include "vyrcli.h"
#include "vyrrt_test.h"

inline std::string CLI_testVyrdb() { return std::string(VYR_BINARY_DIR) + "/bin/vyrdb"; }

// Runs vyrdb with `args` (already quoted for the shell) and `input` on its
// standard input; its standard output into *output when given. The exit
// status.
inline int CLI_testRunVyrdb(const std::string& args, const std::string& input = "",
                            std::string* output = nullptr) {
    const std::string command = CLI_testVyrdb() + " " + args + " 2>&1";
    if (output == nullptr) {
        FILE* pipe = popen((command + " >/dev/null").c_str(), "w");
        if (pipe == nullptr) return -1;
        std::fwrite(input.data(), 1, input.size(), pipe);
        return pclose(pipe);
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    return pclose(pipe);
}

struct CliTestError {
    std::string state;
    SQLINTEGER native = 0;
    std::string text;
};

// Every diagnostic of a handle, in the order SQLError hands them out.
inline std::vector<CliTestError> CLI_testErrors(SQLHENV henv, SQLHDBC hdbc,
                                                SQLHSTMT hstmt = SQL_NULL_HSTMT) {
    std::vector<CliTestError> all;
    for (int i = 0; i < 20; ++i) {
        SQLCHAR state[6] = {};
        SQLCHAR text[1100] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQLError(henv, hdbc, hstmt, state, &native, text, sizeof text, &length) != SQL_SUCCESS)
            break;
        all.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(text)});
    }
    return all;
}

inline bool CLI_testHasState(const std::vector<CliTestError>& errors, const std::string& state) {
    for (const auto& e : errors)
        if (e.state == state) return true;
    return false;
}

template <typename Block>
inline Block* CLI_testBlock(int16_t type, SQLHANDLE handle) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(type, &table);
    const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    if (table == nullptr || h == 0 || h > static_cast<uintptr_t>(table->capacity)) return nullptr;
    return static_cast<Block*>(table->slots[h - 1]);
}
inline cli_dbc* CLI_testDbcOf(SQLHDBC h) { return CLI_testBlock<cli_dbc>(CLI_HANDLE_DBC, h); }
inline cli_env* CLI_testEnvOf(SQLHENV h) { return CLI_testBlock<cli_env>(CLI_HANDLE_ENV, h); }

// Calls of the runtime log of a call type, and of a section (for CONNECT the
// connect function) when one is given.
inline int CLI_testCountCalls(uint16_t call_type, int32_t section = -1) {
    int n = 0;
    for (const rt_test_call& call : rtTestCallLog())
        if (call.call_type == call_type && (section < 0 || call.section == section)) ++n;
    return n;
}
inline bool CLI_testLogHasText(const std::string& text) {
    for (const rt_test_call& call : rtTestCallLog())
        if (call.has_text && call.text == text) return true;
    return false;
}

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The instance's bind files, which the automatic bind reads.
        std::error_code ignored;
        std::filesystem::copy(std::string(VYR_SOURCE_DIR) + "/resources/bnd", instance_.path("bnd"),
                              ignored);
        rtTestClearInjections();
        rtTestClearCallLog();
        CLI_iniResetCache();
    }

    void TearDown() override {
        for (SQLHDBC h : dbcs_) {
            cli_dbc* dbc = CLI_testDbcOf(h);
            if (dbc == nullptr || !dbc->in_use) continue;
            if (dbc->state == CLI_DBC_CONNECTED || dbc->state == CLI_DBC_LOST) SQLDisconnect(h);
            SQLFreeConnect(h);
        }
        dbcs_.clear();
        if (henv_ != SQL_NULL_HENV) SQLFreeEnv(henv_);
        henv_ = SQL_NULL_HENV;
        CLI_iniResetCache();
        rtTestClearInjections();
    }

    // A database of that personality, cataloged under `alias`.
    void createDatabase(const std::string& alias, const std::string& personality = "") {
        std::string args = "create " + alias;
        if (!personality.empty()) args += " --personality " + personality;
        ASSERT_EQ(CLI_testRunVyrdb(args), 0) << "vyrdb " << args;
    }
    void addUser(const std::string& alias, const std::string& user, const std::string& pwd) {
        ASSERT_EQ(CLI_testRunVyrdb("adduser " + alias + " " + user, pwd + "\n"), 0);
    }
    // Statements through a second link; the exit status.
    // With a user, the password goes to vyrdb through $VYRPASSWORD.
    int execSecondLink(const std::string& alias, const std::string& sql,
                       std::string* output = nullptr, const std::string& user = "",
                       const std::string& password = "") {
        std::string ignored;
        if (!user.empty()) setenv("VYRPASSWORD", password.c_str(), 1);
        const int rc = CLI_testRunVyrdb(
            "exec " + alias + (user.empty() ? "" : " --user " + user) + " \"" + sql + "\"", "",
            output != nullptr ? output : &ignored);
        if (!user.empty()) unsetenv("VYRPASSWORD");
        return rc;
    }
    // Rows of a table as a second link sees them; -1 when the query fails.
    int rowsSeen(const std::string& alias, const std::string& table, const std::string& user = "",
                 const std::string& password = "") {
        std::string out;
        if (execSecondLink(alias, "SELECT * FROM " + table, &out, user, password) != 0) return -1;
        const size_t at = out.find(" record(s) selected.");
        if (at == std::string::npos) return -1;
        size_t start = out.rfind(' ', at - 1);
        return std::atoi(out.c_str() + (start == std::string::npos ? 0 : start + 1));
    }

    void writeIni(const std::string& text) {
        instance_.write("vyrcli.ini", text);
        CLI_iniResetCache();
    }

    SQLHENV env() {
        if (henv_ == SQL_NULL_HENV) {
            EXPECT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
        }
        return henv_;
    }
    SQLHDBC newDbc() {
        SQLHDBC h = SQL_NULL_HDBC;
        EXPECT_EQ(SQLAllocConnect(env(), &h), SQL_SUCCESS);
        dbcs_.push_back(h);
        return h;
    }
    static SQLRETURN connect(SQLHDBC h, const char* dsn, const char* uid = nullptr,
                             const char* pwd = nullptr) {
        return SQLConnect(h, (SQLCHAR*)dsn, SQL_NTS, (SQLCHAR*)uid, SQL_NTS, (SQLCHAR*)pwd,
                          SQL_NTS);
    }
    std::vector<CliTestError> errorsOf(SQLHDBC h) { return CLI_testErrors(env(), h); }

    // Runs one statement on a statement of the application's connection,
    // the way the execution functions will; 0 on success.
    static int16_t exec(SQLHDBC h, const std::string& sql) {
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        if (SQLAllocStmt(h, &hstmt) != SQL_SUCCESS) return -1;
        cli_stmt* stmt = CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, hstmt);
        int16_t rc = CLI_execDirectWorker(stmt, sql.c_str(), static_cast<int32_t>(sql.size()),
                                          &stmt->sqlca, &stmt->diag);
        if (rc < 0)
            for (const CliTestError& e : CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt))
                std::fprintf(stderr, "%s: %s %s\n", sql.c_str(), e.state.c_str(), e.text.c_str());
        SQLFreeStmt(hstmt, SQL_DROP);
        return rc;
    }

    CliTempInstance instance_;
    SQLHENV henv_ = SQL_NULL_HENV;
    std::vector<SQLHDBC> dbcs_;
};
