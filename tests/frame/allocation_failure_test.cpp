// The main API scenario replayed with one allocation of the memory service
// failing, for every allocation the scenario makes: environment,
// connection and statement allocated, a connect to the local server,
// options set, information and native text asked for, one statement run
// and committed, everything released. The call that meets
// the failure must fail cleanly (S1001 on its handle), hold nothing (the
// same call made again works, the runtime semaphore is free) and leak
// nothing (AddressSanitizer's leak check at exit); the rest of the
// scenario then runs as usual and the work is done exactly once.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/handle_blocks.h"
#include "base/handle_tables.h"
#include "exec/statement_execute.h"
#include "frame/config_file.h"
#include "temp_instance.h"
#include "vyrapp.h"
#include "vyrrt_test.h"

namespace {

constexpr const char* kAlias = "AFDB";
constexpr const char* kUser = "AFUSER";
constexpr const char* kPassword = "secret";

struct Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// One call of the scenario and the handle whose list holds its diagnostics.
struct Step {
    const char* name;
    std::function<SQLRETURN(Handles&)> run;
    std::function<void(const Handles&, SQLHENV*, SQLHDBC*, SQLHSTMT*)> diagnostics_of;
};

template <typename Block>
Block* blockOf(int16_t type, SQLHANDLE handle) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(type, &table);
    const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    if (table == nullptr || h == 0 || h > static_cast<uintptr_t>(table->capacity)) return nullptr;
    return static_cast<Block*>(table->slots[h - 1]);
}

// Blocks still in a slot of a handle table (in use or kept).
int blocksInTables() {
    int n = 0;
    for (int16_t type : {CLI_HANDLE_ENV, CLI_HANDLE_DBC, CLI_HANDLE_STMT}) {
        cli_handle_table* table = nullptr;
        CLI_getHandleTable(type, &table);
        for (int32_t i = 0; table != nullptr && table->slots != nullptr && i < table->capacity; ++i)
            n += table->slots[i] != nullptr ? 1 : 0;
    }
    return n;
}

std::string firstState(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1100] = {};
    SQLSMALLINT length = 0;
    if (SQLError(env, dbc, stmt, state, &native, text, sizeof text, &length) != SQL_SUCCESS)
        return "none";
    return reinterpret_cast<char*>(state);
}

// How the scenario runs: with multithread support or without, and against
// a plain data source or one whose settings make the connect do more (a
// user and password to keep, lists to read, SET statements to run; the
// database has no users, so the server takes any), with the CLI trace on or
// off, connected by data-source name or by connection string.
struct Mode {
    const char* name;
    bool multithread;
    bool configured;
    bool traced;          // the CLI trace writes every call
    bool driver_connect;  // SQLDriverConnect with a connection string
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

std::vector<Step> scenario(const Mode& mode, int* next_key) {
    auto on_env = [](const Handles& h, SQLHENV* e, SQLHDBC*, SQLHSTMT*) { *e = h.env; };
    auto on_dbc = [](const Handles& h, SQLHENV*, SQLHDBC* d, SQLHSTMT*) { *d = h.dbc; };
    auto on_stmt = [](const Handles& h, SQLHENV*, SQLHDBC*, SQLHSTMT* s) { *s = h.stmt; };
    return {
        {"SQLAllocEnv", [](Handles& h) { return SQLAllocEnv(&h.env); }, on_env},
        {"SQLAllocConnect", [](Handles& h) { return SQLAllocConnect(h.env, &h.dbc); }, on_env},
        {"connect",
         [mode](Handles& h) {
             const char* user = mode.configured ? kUser : nullptr;
             const char* password = mode.configured ? kPassword : nullptr;
             if (!mode.driver_connect)
                 return SQLConnect(h.dbc, (SQLCHAR*)kAlias, SQL_NTS, (SQLCHAR*)user, SQL_NTS,
                                   (SQLCHAR*)password, SQL_NTS);
             std::string in = std::string("DSN=") + kAlias;
             if (user != nullptr) in += std::string(";UID=") + user + ";PWD=" + password;
             SQLCHAR out[512];
             SQLSMALLINT out_length = 0;
             return SQLDriverConnect(h.dbc, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, out, sizeof out,
                                     &out_length, SQL_DRIVER_NOPROMPT);
         },
         on_dbc},
        {"SQLSetConnectOption",
         [](Handles& h) {
             return SQLSetConnectOption(h.dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED);
         },
         on_dbc},
        {"SQLGetInfo",
         [](Handles& h) {
             SQLCHAR name[64];
             SQLSMALLINT length = 0;
             return SQLGetInfo(h.dbc, SQL_DBMS_NAME, name, sizeof name, &length);
         },
         on_dbc},
        {"SQLNativeSql",
         [](Handles& h) {
             SQLCHAR out[256];
             SQLINTEGER length = 0;
             return SQLNativeSql(h.dbc, (SQLCHAR*)"SELECT {fn UCASE('a')}, ? FROM AF_T", SQL_NTS,
                                 out, sizeof out, &length);
         },
         on_dbc},
        {"SQLAllocStmt", [](Handles& h) { return SQLAllocStmt(h.dbc, &h.stmt); }, on_dbc},
        {"SQLSetStmtOption", [](Handles& h) { return SQLSetStmtOption(h.stmt, SQL_MAX_ROWS, 10); },
         on_stmt},
        {"execute",
         [next_key](Handles& h) {
             cli_stmt* stmt = blockOf<cli_stmt>(CLI_HANDLE_STMT, h.stmt);
             const std::string sql = "INSERT INTO AF_T VALUES (" + std::to_string(*next_key) + ")";
             int16_t rc = CLI_execDirectWorker(stmt, sql.c_str(), static_cast<int32_t>(sql.size()),
                                               &stmt->sqlca, &stmt->diag);
             if (rc >= 0) ++*next_key;
             return static_cast<SQLRETURN>(rc);
         },
         on_stmt},
        {"SQLTransact", [](Handles& h) { return SQLTransact(h.env, h.dbc, SQL_COMMIT); }, on_dbc},
        {"SQLFreeStmt", [](Handles& h) { return SQLFreeStmt(h.stmt, SQL_DROP); }, on_stmt},
        {"SQLDisconnect", [](Handles& h) { return SQLDisconnect(h.dbc); }, on_dbc},
        {"SQLFreeConnect", [](Handles& h) { return SQLFreeConnect(h.dbc); }, on_dbc},
        {"SQLFreeEnv", [](Handles& h) { return SQLFreeEnv(h.env); }, on_env},
    };
}

class AllocationFailure : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::error_code ec;
        std::filesystem::copy(std::string(VYR_BINARY_DIR) + "/lib/bnd", instance.path("bnd"),
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << "bind files of the build: " << ec.message();
        std::string ini = std::string("[Common]\nDisableMultiThread=") +
                          (GetParam().multithread ? "0" : "1") + "\n";
        if (GetParam().traced) ini += "Trace=1\nTraceFileName=" + instance.path("cli.trc") + "\n";
        if (GetParam().configured)
            ini += std::string("[") + kAlias +
                   "]\nSchemaList=\"AFUSER\",\"SYSKRO\"\nWarningList=\"-204\",\"-206\"\n"
                   "GrantorList=AFUSER\nTableType='TABLE','VIEW'\n"
                   "CurrentFunctionPath=SYSTEM PATH, AFUSER\nVyrOptimization=3\n";
        instance.write("vyrcli.ini", ini);
        CLI_iniResetCache();
        ASSERT_EQ(vyrdb(std::string("create ") + kAlias), 0);
        ASSERT_EQ(vyrdb(std::string("exec ") + kAlias +
                        " \"CREATE TABLE AF_T (K INTEGER NOT NULL PRIMARY KEY)\""),
                  0);
        rtTestClearInjections();
    }

    void TearDown() override {
        rtTestFailAllocation(0);
        CLI_iniResetCache();
    }

    // Runs the built vyrdb with `args` and `input` on its standard input.
    int vyrdb(const std::string& args, const std::string& input = "") {
        const std::string command =
            std::string(VYR_BINARY_DIR) + "/bin/vyrdb " + args + " >/dev/null 2>&1";
        FILE* pipe = popen(command.c_str(), "w");
        if (pipe == nullptr) return -1;
        if (!input.empty()) std::fprintf(pipe, "%s\n", input.c_str());
        return pclose(pipe);
    }

    // Rows of AF_T as a second link sees them; -1 when the query fails.
    int rowsSeen() {
        const std::string command = std::string(VYR_BINARY_DIR) + "/bin/vyrdb exec " + kAlias +
                                    " \"SELECT COUNT(*) FROM AF_T\" 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        std::string out;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (pclose(pipe) != 0) return -1;
        // The count stands on the line after the dashes under the heading.
        const size_t dashes = out.find("\n-");
        if (dashes == std::string::npos) return -1;
        const size_t line = out.find('\n', dashes + 1);
        if (line == std::string::npos) return -1;
        return std::atoi(out.c_str() + line + 1);
        return -1;
    }

    // Runs the scenario once with the nth allocation failing (0: none), and
    // with `and_after` every later one of the same call too. Every call must
    // succeed, except the one that meets the failure, which fails with S1001
    // and then succeeds when made again.
    void replay(uint64_t nth, bool and_after = false) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + (and_after ? " and after" : ""));
        Handles h;
        rtTestFailAllocation(nth, and_after);
        for (const Step& step : scenario(GetParam(), &next_key)) {
            SCOPED_TRACE(step.name);
            const uint64_t failed_before = rtTestFailedAllocations();
            SQLRETURN rc = step.run(h);
            const bool met = rtTestFailedAllocations() != failed_before;
            if (met) rtTestFailAllocation(0);
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
                ASSERT_TRUE(met) << "failed with " << rc << " without a failed allocation";
                ASSERT_EQ(rc, SQL_ERROR);
                SQLHENV e = SQL_NULL_HENV;
                SQLHDBC d = SQL_NULL_HDBC;
                SQLHSTMT s = SQL_NULL_HSTMT;
                step.diagnostics_of(h, &e, &d, &s);
                // An environment that could not be placed has no handle: the
                // application knows the failure as one of memory.
                if (std::string(step.name) != "SQLAllocEnv" || h.env != SQL_NULL_HENV)
                    EXPECT_EQ(firstState(e, d, s), "S1001");
                EXPECT_NE(rtReleaseSemaphore(), 0) << "the failed call kept the semaphore";
                rc = step.run(h);
                ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
                    << "made again it gives " << rc << " " << firstState(e, d, s);
            }
            EXPECT_NE(rtReleaseSemaphore(), 0) << "the call kept the semaphore";
        }
        rtTestFailAllocation(0);
        EXPECT_EQ(blocksInTables(), 0) << "blocks left after the last SQLFreeEnv";
    }

    CliTempInstance instance;
    int next_key = 1;
};

TEST_P(AllocationFailure, EveryAllocationOfTheMainScenarioFailsCleanly) {
    // A first run binds the driver's packages and counts the allocations.
    replay(0);
    const uint64_t start = rtTestAllocationCount();
    replay(0);
    const uint64_t count = rtTestAllocationCount() - start;
    ASSERT_GT(count, 10u);
    // Every allocation for a scenario of a few hundred; a spread sample of
    // them above that keeps the replay within the test budget.
    const uint64_t step = count <= 600 ? 1 : count / 600 + 1;
    for (uint64_t nth = 1; nth <= count && !HasFatalFailure(); nth += step) replay(nth);
    // Memory that stays short for the rest of the call: what the call still
    // does (its clean-up, its diagnostic) needs no memory of its own.
    for (uint64_t nth = 1; nth <= count && !HasFatalFailure(); nth += step) replay(nth, true);
    EXPECT_EQ(rowsSeen(), next_key - 1) << "every committed row is there once";
    if (GetParam().traced) EXPECT_TRUE(instance.exists("cli.trc"));
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocationFailure,
                         ::testing::Values(Mode{"Serial", false, false, false, false},
                                           Mode{"Multithread", true, false, false, false},
                                           Mode{"ConfiguredSerial", false, true, false, false},
                                           Mode{"ConfiguredMultithread", true, true, false, false},
                                           Mode{"Traced", true, true, true, false},
                                           Mode{"DriverConnect", true, true, false, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
