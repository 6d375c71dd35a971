// Block defaults: what a fresh connection and statement start with, and
// what a re-used connection keeps.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "base/server_class.h"
#include "frame/block_defaults.h"
#include "frame_blocks.h"

namespace {

// Checks which values environment, connection and statement blocks start with, and which survive
// when a block is taken again. The first test builds its blocks through the CLI_testMake helpers,
// while the others zero blocks on the stack and call the default setters directly. The re-use
// tests run the fresh defaults once, then the allocation defaults, dirty some fields and run the
// allocation defaults alone again.
TEST(BlockDefaults, AFreshConnectionAndStatementStartAtTheirDefaults) {
    cli_env* env = CLI_testMakeEnv(false);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->output_nts, 1);
    EXPECT_EQ(env->keep_statement, 5u);
    EXPECT_EQ(env->multi_connect, 1);
    EXPECT_EQ(env->client_settings[1].setting, 4);

    cli_dbc* dbc = CLI_testMakeDbc(env);
    ASSERT_NE(dbc, nullptr);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 2u);
    EXPECT_EQ(dbc->autocommit, 1);
    EXPECT_EQ(dbc->stmt_defaults.cursor_hold, 1);
    EXPECT_EQ(dbc->stmt_defaults.rowset_size, 1u);
    EXPECT_EQ(dbc->stmt_defaults.retrieve_data, 1);
    EXPECT_EQ(dbc->default_server, CLI_SC_DEFAULT);
    EXPECT_STREQ(dbc->catalog_schema, "SYSKRO");
    EXPECT_EQ(dbc->optimization, -1);
    EXPECT_EQ(dbc->commit_on_close, 1);

    // Set before the statement is made, because the statement takes its options from the
    // connection at that moment; the 10 is looked for in stmt->options below.
    dbc->stmt_defaults.max_rows = 10;
    cli_stmt* stmt = CLI_testMakeStmt(dbc);
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->row_count, -2);
    EXPECT_EQ(stmt->cli_catalog_kind, 1);
    EXPECT_EQ(stmt->crow, 1u);
    EXPECT_EQ(stmt->state, CLI_STATE_UNPREPARED);
    EXPECT_EQ(stmt->rebind_all, 1);
    EXPECT_EQ(stmt->param_data_allowed, 1);
    EXPECT_EQ(stmt->options.max_rows, 10u);  // the connection's options
    EXPECT_EQ(stmt->options.cursor_hold, 1);
    EXPECT_EQ(stmt->text_buffer_size, CLI_STMT_TEXT_BUFFER_SIZE);

    CLI_testFreeStmt(stmt);
    CLI_testFreeDbc(dbc);
}

TEST(BlockDefaults, HostSystemsGetNoHoldCursors) {
    for (cli_server_class sc : {CLI_SC_HOSTSYS, CLI_SC_HOSTSYS_V5, CLI_SC_MAINFRAME}) {
        cli_dbc dbc;
        std::memset(&dbc, 0, sizeof dbc);
        CLI_setStmtOptionDefaults(&dbc.stmt_defaults);
        dbc.server_class = sc;
        cli_stmt stmt;
        std::memset(&stmt, 0, sizeof stmt);
        CLI_setStmtAllocDefaults(&stmt, &dbc, 0);
        // The option defaults leave cursor_hold at 1, and the connection's server class decides
        // whether the statement keeps it. Both HOSTSYS classes turn it to 0, CLI_SC_MAINFRAME
        // leaves the 1.
        EXPECT_EQ(stmt.options.cursor_hold, sc == CLI_SC_MAINFRAME ? 1 : 0) << sc;
    }
}

// A statement block taken again from the kept pool starts its per-statement
// state afresh; what it owns for re-use (its text buffers) stays.
TEST(BlockDefaults, AReusedStatementForgetsItsLastStatement) {
    cli_dbc dbc;
    std::memset(&dbc, 0, sizeof dbc);
    CLI_setStmtOptionDefaults(&dbc.stmt_defaults);
    cli_stmt stmt;
    std::memset(&stmt, 0, sizeof stmt);
    CLI_setStmtFreshDefaults(&stmt);
    CLI_setStmtAllocDefaults(&stmt, &dbc, 0);
    char text[16] = "SELECT 1";
    stmt.text_buffer = text;
    stmt.row_count = 7;
    stmt.state = CLI_STATE_PREPARED | CLI_STATE_RESULT;
    stmt.graphic_count = 2;
    stmt.graphic_offsets[0] = 3;
    stmt.graphic_offsets[1] = 9;
    stmt.graphic_combination = 1;
    // Marks the block as handed back; the second allocation pass has to claim it again by setting
    // 1.
    stmt.in_use = 0;

    CLI_setStmtAllocDefaults(&stmt, &dbc, 0);
    EXPECT_EQ(stmt.in_use, 1);
    EXPECT_EQ(stmt.row_count, -2);
    EXPECT_EQ(stmt.state, CLI_STATE_UNPREPARED);
    EXPECT_EQ(stmt.graphic_count, 0);
    EXPECT_EQ(stmt.graphic_combination, 0u);
    EXPECT_EQ(stmt.graphic_offsets[0], 0u);
    // Both sides are char pointers, so this compares addresses: the block must still hold the very
    // same buffer.
    EXPECT_EQ(stmt.text_buffer, text);
}

TEST(BlockDefaults, AReusedConnectionKeepsItsLinkButNotItsOptions) {
    cli_env env;
    std::memset(&env, 0, sizeof env);
    CLI_setEnvDefaults(&env);
    cli_dbc dbc;
    std::memset(&dbc, 0, sizeof dbc);
    CLI_setDbcFreshDefaults(&dbc, &env);
    CLI_setDbcAllocDefaults(&dbc, &env);
    // State and server class describe the link and must outlive the second pass. Autocommit and
    // isolation, changed below, are options and must return to 1 and 2.
    dbc.state = CLI_DBC_KEPT_LINK;
    dbc.server_class = CLI_SC_WS_A2;
    dbc.autocommit = 0;
    dbc.stmt_defaults.isolation = 1;
    dbc.in_use = 0;
    CLI_setDbcAllocDefaults(&dbc, &env);
    EXPECT_EQ(dbc.in_use, 1);
    EXPECT_EQ(dbc.state, CLI_DBC_KEPT_LINK);
    EXPECT_EQ(dbc.server_class, CLI_SC_WS_A2);
    EXPECT_EQ(dbc.autocommit, 1);
    EXPECT_EQ(dbc.stmt_defaults.isolation, 2u);
}

TEST(BlockDefaults, TheDecimalPointFollowsTheNumberFormat) {
    cli_env env;
    std::memset(&env, 0, sizeof env);
    CLI_setEnvDefaults(&env);
    EXPECT_EQ(env.decimal_point, '.');
    const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    for (const char* name : comma_locales) {
        // setlocale returns null for a locale that is not installed, so the next name is tried.
        if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
        CLI_setEnvDefaults(&env);
        // The defaults have read the decimal point by now. The locale goes back to "C" before the
        // check, so that later tests do not run with a comma.
        std::setlocale(LC_NUMERIC, "C");
        EXPECT_EQ(env.decimal_point, ',');
        return;
    }
    GTEST_SKIP() << "no locale with a decimal comma installed";
}

}  // namespace
