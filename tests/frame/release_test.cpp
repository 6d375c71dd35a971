// Release: SQLFreeStmt's options and their checks, the KeepStatement pool,
// unbind and parameter reset, SQLFreeConnect's states, and SQLFreeEnv with
// kept statements of connections that are already gone.

#include <gtest/gtest.h>

#include <vector>

#include "alloc_fixture.h"
#include "base/bound_col.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "server/handle_release.h"

namespace {

class ReleaseTest : public AllocTest {
protected:
    void SetUp() override {
        AllocTest::SetUp();
        hdbc = connected();
        dbc = CLI_testDbc(hdbc);
    }
    SQLHDBC hdbc = SQL_NULL_HDBC;
    cli_dbc* dbc = nullptr;
};

TEST_P(ReleaseTest, FreeStmtChecksItsOptionAndState) {
    SQLHSTMT hstmt = statement(hdbc);
    cli_stmt* stmt = CLI_testStmt(hstmt);
    struct Case {
        const char* title;
        SQLUSMALLINT option;
        uint32_t dbc_state;
        uint8_t data_at_exec;
        SQLRETURN rc;
        const char* state;  // null: nothing recorded
    };
    const Case cases[] = {
        {"option 4", 4, CLI_DBC_CONNECTED, 0, SQL_ERROR, "S1092"},
        {"an internal option", static_cast<SQLUSMALLINT>(CLI_DROP_LOCAL), CLI_DBC_CONNECTED, 0,
         SQL_ERROR, "S1092"},
        {"close without a cursor", SQL_CLOSE, CLI_DBC_CONNECTED, 0, SQL_SUCCESS, nullptr},
        {"close on a lost connection", SQL_CLOSE, CLI_DBC_LOST, 0, SQL_ERROR, "40003"},
        {"unbind on a lost connection", SQL_UNBIND, CLI_DBC_LOST, 0, SQL_SUCCESS, nullptr},
        {"drop during data at execution", SQL_DROP, CLI_DBC_CONNECTED, 1, SQL_ERROR, "S1010"},
        {"reset during data at execution", SQL_RESET_PARAMS, CLI_DBC_CONNECTED, 1, SQL_ERROR,
         "S1010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        dbc->state = c.dbc_state;
        stmt->data_at_exec = c.data_at_exec;
        EXPECT_EQ(SQLFreeStmt(hstmt, c.option), c.rc);
        CliError e = CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt);
        EXPECT_EQ(e.rc, c.state ? SQL_SUCCESS : SQL_NO_DATA_FOUND);
        if (c.state) {
            EXPECT_EQ(e.state, c.state);
        }
        EXPECT_EQ(CLI_testStmt(hstmt), stmt);
        EXPECT_EQ(stmt->in_use, 1);
    }
    stmt->data_at_exec = 0;
    dbc->state = CLI_DBC_CONNECTED;

    // A pending asynchronous call of another statement refuses the free.
    dbc->async_pending = 1;
    dbc->pending_stmt = stmt->handle + 100;
    dbc->pending_function = SQL_API_SQLEXECDIRECT;
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_ERROR);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt).state, "S1010");
    dbc->async_pending = 0;
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_CLOSE), SQL_INVALID_HANDLE);
}

TEST_P(ReleaseTest, CloseEndsTheResultButKeepsThePreparedState) {
    cli_stmt* stmt = CLI_testStmt(statement(hdbc));
    stmt->state = CLI_STATE_PREPARED | CLI_STATE_RESULT | CLI_STATE_ON_ROW;
    stmt->cursor_open = 1;
    stmt->stmt_kind = CLI_STMT_SELECT;
    stmt->rows_fetched = 3;
    stmt->cli_catalog_query_id = 4;
    CLI_allocMemory(&stmt->row_buffer, 64, nullptr);
    stmt->row_buffer_size = 64;
    dbc->uow_open = 1;
    // No server link stands behind this connection: with the connection
    // not connected, the close ends the result locally and sends nothing.
    dbc->state = CLI_DBC_ALLOCATED;
    EXPECT_EQ(SQLFreeStmt(CLI_handleToOdbc(stmt->handle), SQL_CLOSE), SQL_SUCCESS);
    dbc->state = CLI_DBC_CONNECTED;
    EXPECT_EQ(stmt->state, CLI_STATE_PREPARED);
    EXPECT_EQ(stmt->cursor_open, 0);
    EXPECT_EQ(stmt->rows_fetched, 0);
    EXPECT_EQ(stmt->cli_catalog_query_id, 0);
    EXPECT_EQ(stmt->row_buffer, nullptr);
    EXPECT_EQ(stmt->row_buffer_size, 0u);
    EXPECT_EQ(dbc->uow_open, 0);  // autocommit: the unit of work ended with the cursor
}

TEST_P(ReleaseTest, KeepStatementKeepsFiveDroppedBlocksWithTheirBuffers) {
    std::vector<SQLHSTMT> handles;
    for (int i = 0; i < 6; ++i) handles.push_back(statement(hdbc));
    EXPECT_EQ(dbc->statements, 6);
    std::vector<cli_stmt*> blocks;
    for (SQLHSTMT h : handles) blocks.push_back(CLI_testStmt(h));
    char* buffer_of_first = blocks[0]->text_buffer;
    cli_sqlda* area_of_first = blocks[0]->output_sqlda;

    for (SQLHSTMT h : handles) EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(env->kept_statements, 5);
    EXPECT_EQ(dbc->statements, 0);
    EXPECT_EQ(dbc->stmt_list.used, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CLI_testStmt(handles[i]), blocks[i]);
        EXPECT_EQ(blocks[i]->in_use, 0);
        EXPECT_EQ(blocks[i]->stmt_latch, nullptr);
    }
    EXPECT_EQ(CLI_testStmt(handles[5]), nullptr);  // the sixth went for good
    for (SQLHSTMT h : handles) {
        EXPECT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_INVALID_HANDLE);
        EXPECT_EQ(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, h).rc, SQL_INVALID_HANDLE);
    }

    // The next statement is the first kept block, before the empty slot.
    SQLHSTMT again = statement(hdbc);
    EXPECT_EQ(again, handles[0]);
    EXPECT_EQ(env->kept_statements, 4);
    EXPECT_EQ(blocks[0]->in_use, 1);
    EXPECT_EQ(blocks[0]->text_buffer, buffer_of_first);
    EXPECT_EQ(blocks[0]->output_sqlda, area_of_first);
    EXPECT_EQ(blocks[0]->row_count, -2);
    EXPECT_EQ(blocks[0]->stmt_latch != nullptr, GetParam());
    EXPECT_EQ(dbc->statements, 1);
}

TEST_P(ReleaseTest, UnbindAndResetClearTheTablesAndFreeDriverCopies) {
    cli_stmt* stmt = CLI_testStmt(statement(hdbc));
    for (uint32_t column : {1u, 3u}) {
        void* record = nullptr;
        ASSERT_EQ(CLI_growHandleTableLocked(stmt, CLI_HANDLE_COL, column, &record, &stmt->col_table,
                                            &stmt->diag),
                  0);
        static_cast<cli_bound_col*>(record)->column = static_cast<uint16_t>(column);
    }
    stmt->highest_bound_col = 3;
    stmt->file_bound_cols = 1;
    stmt->rebind_all = 0;
    void* record = nullptr;
    ASSERT_EQ(CLI_growHandleTableLocked(stmt, CLI_HANDLE_PARAM, 2, &record, &stmt->param_table,
                                        &stmt->diag),
              0);
    auto* param = static_cast<cli_param*>(record);
    param->number = 2;
    CLI_allocMemory(&param->copy, 32, nullptr);  // the driver's copy of a value
    param->driver_copy = 1;
    stmt->highest_bound_param = 2;
    const SQLHSTMT hstmt = CLI_handleToOdbc(stmt->handle);

    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_UNBIND), SQL_SUCCESS);
    EXPECT_EQ(stmt->col_table.slots[0], nullptr);
    EXPECT_EQ(stmt->col_table.slots[2], nullptr);
    EXPECT_EQ(stmt->col_table.used, 0);
    EXPECT_EQ(stmt->col_table.capacity, 255);  // the table stays for the next binding
    EXPECT_EQ(stmt->highest_bound_col, 0);
    EXPECT_EQ(stmt->file_bound_cols, 0);
    EXPECT_EQ(stmt->rebind_all, 1);
    EXPECT_EQ(stmt->highest_bound_param, 2);  // parameters are another option's

    EXPECT_EQ(SQLFreeStmt(hstmt, SQL_RESET_PARAMS), SQL_SUCCESS);
    EXPECT_EQ(stmt->param_table.slots[1], nullptr);
    EXPECT_EQ(stmt->highest_bound_param, 0);
    EXPECT_EQ(param->copy, nullptr);
}

TEST_P(ReleaseTest, FreeConnectRefusesAConnectedOrLostConnection) {
    for (uint32_t state : {CLI_DBC_CONNECTED, CLI_DBC_LOST}) {
        SCOPED_TRACE(state);
        dbc->state = state;
        EXPECT_EQ(SQLFreeConnect(hdbc), SQL_ERROR);
        EXPECT_EQ(CLI_testError(SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT).state, "S1010");
        EXPECT_EQ(CLI_testDbc(hdbc), dbc);
    }
    EXPECT_EQ(env->connections, 1);
    dbc->state = CLI_DBC_KEPT_LINK;
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(env->connections, 0);
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_INVALID_HANDLE);
}

TEST_P(ReleaseTest, FreeConnectDropsStatementsStillListed) {
    cli_stmt* a = CLI_testStmt(statement(hdbc));
    cli_stmt* b = CLI_testStmt(statement(hdbc));
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
    // Both were dropped into the kept pool, and forgot the freed connection.
    EXPECT_EQ(a->in_use, 0);
    EXPECT_EQ(b->in_use, 0);
    EXPECT_EQ(a->dbc, nullptr);
    EXPECT_EQ(b->dbc, nullptr);
    EXPECT_EQ(env->kept_statements, 2);
}

// Kept statements of a connection that was freed are dropped by SQLFreeEnv
// without reaching the freed connection (under the sanitizers a use of the
// freed block fails the test).
TEST_P(ReleaseTest, FreeEnvDropsKeptStatementsOfFreedConnections) {
    std::vector<SQLHSTMT> handles;
    for (int i = 0; i < 3; ++i) handles.push_back(statement(hdbc));
    for (SQLHSTMT h : handles) ASSERT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_SUCCESS);
    std::vector<cli_stmt*> kept;
    for (SQLHSTMT h : handles) kept.push_back(CLI_testStmt(h));

    // A second connection, kept, whose slot the freed one's statements
    // must not mistake for theirs.
    SQLHDBC other = connected();
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
    for (cli_stmt* s : kept) EXPECT_EQ(s->dbc, nullptr);
    cli_dbc* second = CLI_testDbc(other);
    ASSERT_NE(second, nullptr);
    env->keep_connect = 1;
    EXPECT_EQ(release(other), SQL_SUCCESS);
    EXPECT_EQ(second->in_use, 0);

    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    EXPECT_EQ(CLI_testEnv(henv), nullptr);
    for (SQLHSTMT h : handles) EXPECT_EQ(CLI_testStmt(h), nullptr);
    // The kept connection outlives the environment within KeepConnect and
    // belongs to the next one.
    EXPECT_EQ(CLI_testDbc(other), second);
    EXPECT_EQ(second->env, nullptr);
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    env = CLI_testEnv(henv);
    SQLHDBC reused = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &reused), SQL_SUCCESS);
    EXPECT_EQ(reused, other);
    EXPECT_EQ(second->env, env);
    EXPECT_EQ(env->kept_connections, 0);
    EXPECT_EQ(SQLFreeConnect(reused), SQL_SUCCESS);  // KeepConnect 0 in the new environment
    EXPECT_EQ(CLI_testDbc(reused), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReleaseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Multithread" : "Serial"; });

}  // namespace
