// Real PREPARE, OPEN, FETCH, CLOSE and EXECUTE against the local server.
// They need a server registered behind the runtime and a database whose
// alias VYRTEST_ALIAS names (with the driver's packages bound); without
// them the tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/app/rt_backend.h"
#include "exec/sqlda.h"
#include "frame_blocks.h"
#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"
#include "server/stmt_kinds.h"
#include "server/statement_ops.h"
#include "vyrrt_test.h"

namespace {

// Runs SQL end to end on one statement of a real connection. SetUp connects, gives the statement
// its section and allocates the connection's output area. The test then creates and fills a table,
// fetches through a cursor and executes an update, with the same statement block throughout, so
// stmt_kind is set anew before each SQL text. Nothing here commits, and TearDown rolls back before
// it disconnects.
class LocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        const char* alias = std::getenv("VYRTEST_ALIAS");
        // The null test must precede alias[0]. A skip returns from SetUp with dbc still null.
        if (rtRegisteredBackend() == nullptr || alias == nullptr || alias[0] == 0)
            GTEST_SKIP() << "no local server registered behind the runtime, or no VYRTEST_ALIAS";
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
        dbc = CLI_testMakeDbc(env);
        ASSERT_NE(dbc, nullptr);
        SQLCA sqlca{};
        // A positive result is a warning and still counts as connected; only negative codes fail.
        ASSERT_GE(CLI_dynConnect(CLI_CONNECT_FORM_SHARE, alias, nullptr, nullptr, &sqlca), 0);
        ASSERT_EQ(rtGetConnectionHandle(&dbc->runtime_connection), 0);
        cli_current_connection = 0;
        stmt = CLI_testMakeStmt(dbc);
        ASSERT_NE(stmt, nullptr);
        ASSERT_EQ(giveSection(), 0);
        ASSERT_EQ(CLI_allocSqlda(&dbc->conn_sqlda, 4, 0, nullptr), 0);
    }
    void TearDown() override {
        // gtest calls TearDown even after a skip or a failed assertion in SetUp, so dbc may be
        // null here.
        if (dbc == nullptr) return;
        SQLCA sqlca{};
        // Roll back first, so that the reset finds no pending changes. The area and the statement
        // go before the connection block they hang on.
        CLI_rollbackWork(dbc, &sqlca, &dbc->diag);
        CLI_dynConnect(CLI_CONNECT_FORM_RESET, nullptr, nullptr, nullptr, &sqlca);
        CLI_freeSqlda(&dbc->conn_sqlda, nullptr);
        if (stmt != nullptr) CLI_testFreeStmt(stmt);
        CLI_testFreeDbc(dbc);
    }
    int16_t giveSection() {
        stmt->options.cursor_hold = 0;
        stmt->section = 1;
        return 0;
    }
    int16_t run(const char* sql, int16_t kind) {
        // The call takes a writable buffer, which a literal is not; the copy lives until the call
        // returns.
        std::string text = sql;
        stmt->stmt_kind = kind;
        return CLI_sectionExecImmediate(stmt, text.data(), &stmt->sqlca, &stmt->diag);
    }
    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
};

TEST_F(LocalServer, PrepareOpenFetchCloseAndExecute) {
    ASSERT_EQ(run("CREATE TABLE SA_T (ID INTEGER, V INTEGER)", CLI_STMT_CREATE_TABLE), 0);
    ASSERT_EQ(run("INSERT INTO SA_T VALUES (1, 10)", CLI_STMT_INSERT), 0);
    EXPECT_EQ(stmt->row_count, 1);
    char query[] = "SELECT V FROM SA_T";
    stmt->stmt_kind = CLI_STMT_SELECT;
    ASSERT_EQ(CLI_sectionPrepare(stmt, query, &stmt->sqlca, &stmt->diag), 0);
    ASSERT_EQ(dbc->conn_sqlda->sqld, 1);
    int32_t value = 0;
    int16_t indicator = 0;
    // Fetch stores through these pointers, so both locals must outlive the last fetch.
    dbc->conn_sqlda->sqlvar[0].sqldata = &value;
    dbc->conn_sqlda->sqlvar[0].sqlind = &indicator;
    stmt->output_sqlda = dbc->conn_sqlda;
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->cursor_open, 1);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(value, 10);
    // The single row is used up, so this fetch answers 100; the cursor still needs its close.
    EXPECT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 100);
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->cursor_open, 0);
    stmt->output_sqlda = nullptr;
    char update[] = "UPDATE SA_T SET V = V + 1 WHERE ID = 2";
    stmt->stmt_kind = CLI_STMT_UPDATE;
    ASSERT_EQ(CLI_sectionPrepare(stmt, update, &stmt->sqlca, &stmt->diag), 0);
    // The only row has ID 1, so ID = 2 matches nothing and the result is 100, not 0.
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 100) << "no row changed";
    run("DROP TABLE SA_T", CLI_STMT_DROP_TABLE);
}

}  // namespace
