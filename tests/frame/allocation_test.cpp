// Allocation: the reference-counted environment and its settings, the
// failed environment and its saved diagnostic, connections with MaxConn and
// the kept pool, statements with their defaults and the kept pool.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "alloc_fixture.h"
#include "base/server_class.h"
#include "frame/allocation.h"
#include "server/handle_release.h"
#include "vyrrt_test.h"

namespace {

TEST_P(AllocTest, TheEnvironmentIsCountedAndTheLastFreeReleasesIt) {
    SQLHENV second = SQL_NULL_HENV;
    // The fixture already holds one reference through henv, so this call hands out the same handle
    // and raises the count from 1 to 2 instead of building a second block.
    ASSERT_EQ(SQLAllocEnv(&second), SQL_SUCCESS);
    EXPECT_EQ(second, henv);
    EXPECT_EQ(env->ref_count, 2);

    // With a connection left only a reference can go.
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    // With one connection allocated, this call takes the count from 2 to 1 and succeeds. The next
    // one would drop the last reference, so it is refused with S1010 and the block stays at the
    // same address.
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    EXPECT_EQ(env->ref_count, 1);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_ERROR);
    EXPECT_EQ(CLI_testError(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT).state, "S1010");
    EXPECT_EQ(CLI_testEnv(henv), env);

    ASSERT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    // Now that no connection is left, the last reference can go. The slot is emptied with it,
    // which is why the old handle value is refused as invalid below.
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    EXPECT_EQ(CLI_testEnv(henv), nullptr);
    // The value 9 is only a marker: it must be overwritten with null even though the environment
    // handle is refused, so an application never keeps a stale connection handle.
    SQLHDBC refused = reinterpret_cast<SQLHDBC>(9);
    EXPECT_EQ(SQLAllocConnect(henv, &refused), SQL_INVALID_HANDLE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(SQLAllocEnv(nullptr), SQL_ERROR);
}

TEST_P(AllocTest, AFreshEnvironmentHasItsDefaultsAndClientSettings) {
    EXPECT_EQ(env->output_nts, 1);
    EXPECT_EQ(env->keep_statement, 5u);
    EXPECT_EQ(env->keep_connect, 0u);
    EXPECT_EQ(env->max_conn, 0u);
    EXPECT_NE(env->codepage_map, nullptr);
    EXPECT_NE(env->client_codepage, 0u);
    // GetParam() is true for the multithread mode. The latch exists in that mode and must be null
    // in the serial one.
    EXPECT_EQ(env->latch != nullptr, GetParam());
    // The settings are compared by position, and their order is not numeric. Index 4 holds setting
    // 5, which is the entry whose value is checked after the loop.
    const uint16_t items[6] = {1, 4, 2, 3, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(env->client_settings[i].setting, items[i]);
    EXPECT_EQ(env->client_settings[4].value, 5);
}

TEST_P(AllocTest, AFailedSetUpKeepsItsDiagnosticForSQLErrorOnTheReturnedHandle) {
    // The fixture's environment has to go first. While it is usable, SQLAllocEnv would only add a
    // reference to it and the set-up that is meant to fail would not run.
    ASSERT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    // The runtime's own code and state do not reach the application unchanged: -1032 with 57019
    // goes in here, and SQLError later gives 58004 with the driver's native error.
    rtTestInjectSqlcode(RT_TEST_OP_QUERY_SETTINGS, 1, -1032, "57019");
    SQLHENV failed = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocEnv(&failed), SQL_ERROR);
    // An error return still comes with a handle, because the application needs one to ask SQLError
    // for the reason.
    ASSERT_NE(failed, nullptr);
    cli_env* block = CLI_testEnv(failed);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->init_failed, 1);

    SQLHDBC hdbc = SQL_NULL_HDBC;
    EXPECT_EQ(SQLAllocConnect(failed, &hdbc), SQL_INVALID_HANDLE);
    // SQLAllocConnect empties the no-handle stack only once it has a usable
    // environment: the saved record is still there.
    CliError e = CLI_testError(failed, SQL_NULL_HDBC, SQL_NULL_HSTMT);
    EXPECT_EQ(e.rc, SQL_SUCCESS);
    EXPECT_EQ(e.state, "58004");
    EXPECT_EQ(e.native, CLI_NATIVE_DRIVER_ERROR);
    EXPECT_EQ(e.text.rfind("[KRO][CLI Driver] ", 0), 0u) << e.text;
    EXPECT_NE(e.text.find(" SQLSTATE=58004"), std::string::npos) << e.text;
    // Reading a record consumes it, so the second request finds the list empty and answers
    // SQL_NO_DATA_FOUND with state 00000.
    e = CLI_testError(failed, SQL_NULL_HDBC, SQL_NULL_HSTMT);
    EXPECT_EQ(e.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(e.state, "00000");

    // A failed environment is never handed out as usable: the next
    // SQLAllocEnv sets it up again, without a second reference.
    SQLHENV again = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocEnv(&again), SQL_SUCCESS);
    // The block of the failed attempt is used again in place, so the handle is unchanged. Its
    // count is 1 after two SQLAllocEnv calls, and one SQLFreeEnv is therefore enough.
    EXPECT_EQ(again, failed);
    EXPECT_EQ(block->init_failed, 0);
    EXPECT_EQ(block->ref_count, 1);
    ASSERT_EQ(SQLAllocConnect(again, &hdbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    // The environment that the fixture's members named was freed at the start of the test, so they
    // are pointed at the one that is alive now.
    henv = again;
    env = block;
}

TEST_P(AllocTest, AFailedEnvironmentIsFreedBySQLFreeEnv) {
    ASSERT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    rtTestInjectSqlcode(RT_TEST_OP_QUERY_SETTINGS, 1, -1032, "57019");
    // The failed handle goes straight into henv. It must be a real slot, since SQLFreeEnv is
    // expected to accept it although SQLAllocConnect refuses such an environment.
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_ERROR);
    ASSERT_NE(CLI_testEnv(henv), nullptr);
    EXPECT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    EXPECT_EQ(CLI_testEnv(henv), nullptr);
    // Nothing left for SQLError once the environment is gone.
    EXPECT_EQ(CLI_testError(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT).rc, SQL_INVALID_HANDLE);
    // A usable environment is put back into henv, so the fixture ends the test holding one as it
    // did at the start.
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
}

TEST_P(AllocTest, AFreshConnectionHasItsDefaults) {
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    cli_dbc* dbc = CLI_testDbc(hdbc);
    ASSERT_NE(dbc, nullptr);
    EXPECT_EQ(dbc->env, env);
    EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(dbc->stmt_defaults.isolation, 2u);
    EXPECT_EQ(dbc->autocommit, 1);
    EXPECT_EQ(dbc->stmt_defaults.cursor_hold, 1);
    EXPECT_EQ(dbc->stmt_defaults.rowset_size, 1u);
    EXPECT_EQ(dbc->default_server, CLI_SC_DEFAULT);
    EXPECT_STREQ(dbc->catalog_schema, "SYSKRO");
    ASSERT_NE(dbc->text_buffer, nullptr);
    EXPECT_EQ(dbc->text_buffer[0], '\0');
    EXPECT_NE(dbc->escape_buffer, nullptr);
    EXPECT_NE(dbc->internal_sql_buffer, nullptr);
    EXPECT_NE(dbc->conn_sqlda, nullptr);
    EXPECT_EQ(dbc->stmt_list.capacity, 100);
    EXPECT_EQ(
        dbc->entry_latch != nullptr && dbc->call_latch != nullptr && dbc->cancel_latch != nullptr,
        GetParam());
    // A connection has a runtime context of its own only with multithread support; in serial mode
    // the field stays 0.
    EXPECT_EQ(dbc->context != 0, GetParam());
    EXPECT_EQ(env->connections, 1);
    EXPECT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    EXPECT_EQ(env->connections, 0);
}

TEST_P(AllocTest, MaxConnRefusesAFreshConnectionButNotAKeptOne) {
    // The limit is written straight into the block. Its default of 0 refuses nothing, as the tests
    // that allocate connections under it show.
    env->max_conn = 2;
    SQLHDBC a = SQL_NULL_HDBC, b = SQL_NULL_HDBC, c = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &a), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &b), SQL_SUCCESS);
    // Two connections are counted and the limit is 2, so the third is refused. There is no
    // connection handle to carry the diagnostic, so S1014 goes to the environment's list, and the
    // count stays at 2.
    EXPECT_EQ(SQLAllocConnect(henv, &c), SQL_ERROR);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(CLI_testError(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT).state, "S1014");
    EXPECT_EQ(env->connections, 2);

    // A kept block is no new connection.
    env->keep_connect = 1;
    // With KeepConnect at 1 the block of b stays in its slot instead of being freed, so the next
    // allocation returns the very same handle value.
    ASSERT_EQ(SQLFreeConnect(b), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv, &c), SQL_SUCCESS);
    EXPECT_EQ(c, b);
    EXPECT_EQ(SQLFreeConnect(a), SQL_SUCCESS);
    // With KeepConnect back at 0 there is no place to keep c, so its block is really freed.
    env->keep_connect = 0;
    EXPECT_EQ(SQLFreeConnect(c), SQL_SUCCESS);
}

TEST_P(AllocTest, AKeptConnectionComesBackWithItsNamesAndFreshOptions) {
    env->keep_connect = 1;
    SQLHDBC first = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &first), SQL_SUCCESS);
    cli_dbc* dbc = CLI_testDbc(first);
    // These fields are changed so that re-use can be told from a fresh block: the name, the link
    // state and the work buffer must survive, while autocommit and max_rows must return to their
    // defaults of 1 and 0.
    dbc->data_source = CLI_testHeapText("SAMPLE");
    dbc->autocommit = 0;
    dbc->stmt_defaults.max_rows = 40;
    dbc->state = CLI_DBC_KEPT_LINK;
    char* work = dbc->text_buffer;

    // A kept block leaves the count of connections and enters the count of kept ones. It remains
    // in the handle table with in_use at 0 and without its latch, and that mark makes the API
    // refuse the old handle.
    ASSERT_EQ(SQLFreeConnect(first), SQL_SUCCESS);
    EXPECT_EQ(env->kept_connections, 1);
    EXPECT_EQ(env->connections, 0);
    EXPECT_EQ(dbc->in_use, 0);
    EXPECT_EQ(dbc->entry_latch, nullptr);
    EXPECT_EQ(SQLAllocStmt(first, nullptr), SQL_INVALID_HANDLE);

    SQLHDBC again = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &again), SQL_SUCCESS);
    EXPECT_EQ(again, first);
    EXPECT_EQ(env->kept_connections, 0);
    EXPECT_EQ(dbc->state, CLI_DBC_KEPT_LINK);
    EXPECT_STREQ(dbc->data_source, "SAMPLE");
    EXPECT_EQ(dbc->text_buffer, work);
    EXPECT_EQ(dbc->autocommit, 1);
    EXPECT_EQ(dbc->stmt_defaults.max_rows, 0u);
    // The latch was given up when the block was kept, so re-use has to make a new one in
    // multithread mode.
    EXPECT_EQ(dbc->entry_latch != nullptr, GetParam());

    // Beyond KeepConnect the block is freed: the slot table empties.
    env->keep_connect = 0;
    // No link was ever made here; the kept state was only written by the test. It is taken back
    // before the block is freed.
    dbc->state = CLI_DBC_ALLOCATED;
    ASSERT_EQ(SQLFreeConnect(again), SQL_SUCCESS);
    EXPECT_EQ(CLI_testDbc(again), nullptr);
    SQLHDBC next = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &next), SQL_SUCCESS);
    // A handle is the slot index plus one, so the value 1 means that slot 0 was emptied and taken
    // again.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(next), 1u);
    EXPECT_EQ(SQLFreeConnect(next), SQL_SUCCESS);
}

TEST_P(AllocTest, StatementsNeedAConnectedConnection) {
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    SQLHSTMT hstmt = reinterpret_cast<SQLHSTMT>(5);
    EXPECT_EQ(SQLAllocStmt(hdbc, &hstmt), SQL_ERROR);
    EXPECT_EQ(hstmt, nullptr);
    CliError e = CLI_testError(SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT);
    EXPECT_EQ(e.state, "08003");
    // The state is checked before the output pointer.
    EXPECT_EQ(SQLAllocStmt(hdbc, nullptr), SQL_ERROR);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT).state, "08003");
    // The state is set by hand, with no server involved, to get past the first check. The null
    // output pointer is then the error that remains, and the answer changes from 08003 to S1009.
    CLI_testDbc(hdbc)->state = CLI_DBC_CONNECTED;
    EXPECT_EQ(SQLAllocStmt(hdbc, nullptr), SQL_ERROR);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT).state, "S1009");
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
}

TEST_P(AllocTest, AFreshStatementHasItsDefaultsAndTheConnectionsOptions) {
    SQLHDBC hdbc = connected();
    cli_dbc* dbc = CLI_testDbc(hdbc);
    // Both values are set before the statement is allocated, because a statement takes its options
    // and the API name flag from its connection at that moment.
    dbc->stmt_defaults.max_rows = 7;
    dbc->diag.append_api_name = 1;
    SQLHSTMT hstmt = statement(hdbc);
    cli_stmt* stmt = CLI_testStmt(hstmt);
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->dbc, dbc);
    EXPECT_EQ(stmt->row_count, -2);
    EXPECT_EQ(stmt->cli_catalog_kind, 1);
    EXPECT_EQ(stmt->crow, 1u);
    EXPECT_EQ(stmt->state, CLI_STATE_UNPREPARED);
    EXPECT_EQ(stmt->options.max_rows, 7u);
    EXPECT_EQ(stmt->options.cursor_hold, 1);
    EXPECT_EQ(stmt->diag.append_api_name, 1);
    EXPECT_EQ(stmt->col_table.capacity, 255);
    EXPECT_EQ(stmt->param_table.capacity, 100);
    EXPECT_EQ(stmt->col_pool.chunk_count, 1);
    EXPECT_EQ(stmt->param_pool.chunk_count, 1);
    ASSERT_NE(stmt->text_buffer, nullptr);
    EXPECT_EQ(stmt->text_buffer_size, 4097u);
    ASSERT_NE(stmt->output_sqlda, nullptr);
    // The output descriptor has room for as many columns as the column table holds, 255 in both.
    EXPECT_EQ(stmt->output_sqlda->sqln, 255);
    EXPECT_NE(stmt->input_sqlda, nullptr);
    // Neither asynchronous calls nor procedure result sets are enabled on the connection yet, so
    // the statement carries no memory for them. The second statement below is made with both
    // enabled.
    EXPECT_EQ(stmt->async_args, nullptr);
    EXPECT_EQ(stmt->result_set_records, nullptr);
    EXPECT_EQ(stmt->stmt_latch != nullptr, GetParam());
    EXPECT_EQ(dbc->statements, 1);

    // A host of the SYSTEM-catalog family never gets cursor hold; a
    // connection with procedure result sets gives its statements the arrays.
    dbc->server_class = CLI_SC_HOSTSYS_V5;
    dbc->server_extended = 1;
    dbc->stmt_defaults.async_enable = 1;
    SQLHSTMT second = statement(hdbc);
    cli_stmt* s2 = CLI_testStmt(second);
    // The connection's default for cursor hold is still 1 here; the server class overrides it for
    // the new statement.
    EXPECT_EQ(s2->options.cursor_hold, 0);
    EXPECT_EQ(s2->result_set_capacity, 5u);
    EXPECT_NE(s2->result_set_records, nullptr);
    EXPECT_NE(s2->async_args, nullptr);
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
}

TEST_P(AllocTest, SmallMemoryStatementsGetSmallTablesAndNoTextBuffers) {
    // The flag is set on the environment before the connection and statement are made, since table
    // sizes and buffers are settled when they are allocated. It is reset at the end, after the
    // release.
    env->small_memory = 1;
    SQLHDBC hdbc = connected();
    cli_stmt* stmt = CLI_testStmt(statement(hdbc));
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(stmt->text_buffer, nullptr);
    EXPECT_EQ(stmt->caller_text, nullptr);
    EXPECT_EQ(stmt->col_table.capacity, 10);
    EXPECT_EQ(stmt->param_table.capacity, 10);
    EXPECT_EQ(stmt->col_pool.chunk_records, 10u);
    EXPECT_EQ(stmt->output_sqlda->sqln, 2);
    EXPECT_EQ(stmt->diag.spare, nullptr);
    // Its first diagnostic still finds a place.
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &stmt->diag);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, CLI_handleToOdbc(stmt->handle)).state,
              "01004");
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
    env->small_memory = 0;
}

TEST_P(AllocTest, InternalStatementsAreRefusedByTheApi) {
    SQLHDBC hdbc = connected();
    cli_dbc* dbc = CLI_testDbc(hdbc);
    cli_stmt* hidden = nullptr;
    // The third argument of 1 marks the statement as the driver's own. It still gets a slot and a
    // handle value, so the API has to refuse it by the mark and not by a failed lookup.
    ASSERT_EQ(CLI_allocStmtWorker(dbc, &hidden, 1, &dbc->diag), SQL_SUCCESS);
    SQLHSTMT h = CLI_handleToOdbc(hidden->handle);
    EXPECT_EQ(SQLFreeStmt(h, SQL_DROP), SQL_INVALID_HANDLE);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, h).rc, SQL_INVALID_HANDLE);
    SQLCA sqlca;
    EXPECT_EQ(SQLGetSQLCA(SQL_NULL_HENV, SQL_NULL_HDBC, h, &sqlca), SQL_INVALID_HANDLE);
    // SQLFreeStmt refuses this handle, so the statement is freed through the worker, which takes
    // the connection's SQLCA and diagnostics. The connection's statement count must then be back
    // at 0.
    EXPECT_EQ(CLI_freeStmtWorker(hidden, SQL_DROP, 1, &dbc->sqlca, &dbc->diag), SQL_SUCCESS);
    EXPECT_EQ(CLI_testStmt(h), nullptr);
    EXPECT_EQ(dbc->statements, 0);
    EXPECT_EQ(release(hdbc), SQL_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Multithread" : "Serial"; });

// "Common" settings read by every SQLAllocEnv: the timer and the trace start,
// and the last SQLFreeEnv writes the timer lines and closes the trace.
class AllocSettingsTest : public ::testing::Test {
protected:
    // No environment is allocated up front, unlike in AllocTest: the configuration file has to be
    // written before SQLAllocEnv reads it.
    CliTempInstance instance;
    std::string read(const std::string& name) { return instance.read(name); }
};

TEST_F(AllocSettingsTest, TheLastFreeWritesTheTimerAndClosesTheTrace) {
    const std::string trace = instance.path("cli.trc");
    const std::string timer = instance.path("timer.txt");
    instance.write("vyrcli.ini", "[Common]\nTrace=1\nTraceFileName=" + trace +
                                     "\nTimerSize=10\nTimerFileName=" + timer + "\n");
    SQLHENV henv = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeConnect(hdbc), SQL_SUCCESS);
    // Timings are held back while the environment lives, so the file must not exist yet even
    // though two calls have already been timed.
    EXPECT_FALSE(instance.exists("timer.txt"));
    ASSERT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);

    const std::string lines = read("timer.txt");
    EXPECT_NE(lines.find("SQL_API_SQLALLOCCONNECT took "), std::string::npos) << lines;
    EXPECT_NE(lines.find("SQL_API_SQLFREECONNECT took "), std::string::npos) << lines;
    const std::string records = read("cli.trc");
    EXPECT_NE(records.find("SQLAllocEnv("), std::string::npos) << records;
    // SQLFreeEnv's entry and exit records, the exit record exactly once.
    const size_t exit = records.find("SQLFreeEnv( )");
    ASSERT_NE(exit, std::string::npos) << records;
    EXPECT_EQ(records.find("SQLFreeEnv( )", exit + 1), std::string::npos) << records;
    // The search starts at the exit record, so the SQL_SUCCESS of an earlier call cannot satisfy
    // it.
    EXPECT_NE(records.find("SQL_SUCCESS", exit), std::string::npos);

    // The trace stays closed until a call writes again, and the settings are
    // read afresh by the next SQLAllocEnv.
    instance.write("vyrcli.ini", "[Common]\nTimerSize=0\n");
    ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeEnv(henv), SQL_SUCCESS);
    // With TimerSize at 0 the second environment times nothing, so its last free must leave the
    // earlier file exactly as it was.
    EXPECT_EQ(read("timer.txt"), lines);
}

}  // namespace
