// Outcomes of the statement operations as the local server gives them: the
// sqlcode and the statement kind (or the operation's context) decide the
// return code, SQLSTATE and native error, and the recovery that goes with
// them (cursors marked closed, statements reset after a rolled-back unit of
// work, the close-open switch turned off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_server_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class ServerOutcomes : public LocalServerWithTable {
protected:
    // Leaves the database locked by an uncommitted change of a second
    // link, so that a change on the first link meets a lock time-out.
    void lockByAnotherLink() {
        blocker_ = connect();
        ASSERT_NE(blocker_, nullptr);
        cli_stmt* writer = newStmt(blocker_);
        ASSERT_NE(writer, nullptr);
        ASSERT_EQ(run(writer, "UPDATE SA_T SET V = 11 WHERE ID = 1", CLI_STMT_UPDATE), 0);
        // The first link is current again for the statements that follow.
        ASSERT_EQ(CLI_setCurrentConnection(dbc, &dbc->diag), 0);
    }
    cli_dbc* blocker_ = nullptr;
};

TEST_F(ServerOutcomes, EachSqlcodeAndKindGivesItsReturnCodeStateAndNativeError) {
    ASSERT_EQ(run(stmt, "CREATE INDEX SA_IX ON SA_T (V)", CLI_STMT_CREATE_INDEX), 0);
    enum class Op { ExecImmediate, PrepareExecute, Prepare };
    struct Case {
        const char* sql;
        Op op;
        int16_t kind;
        int16_t result;
        const char* state;  // "" for no record
        int32_t native;
    } cases[] = {
        {"DROP TABLE NO_SUCH", Op::ExecImmediate, CLI_STMT_DROP_TABLE, -1, "S0002", -204},
        {"DROP INDEX NO_SUCH_IX", Op::ExecImmediate, CLI_STMT_DROP_INDEX, -1, "S0012", -204},
        {"CREATE TABLE SA_T (X INTEGER)", Op::ExecImmediate, CLI_STMT_CREATE_TABLE, -1, "S0001",
         -601},
        {"CREATE INDEX SA_IX ON SA_T (NAME)", Op::ExecImmediate, CLI_STMT_CREATE_INDEX, -1, "S0011",
         -601},
        // A marker and no input: the count of parameters is short.
        {"INSERT INTO SA_T VALUES (?, 0, 'x')", Op::PrepareExecute, CLI_STMT_INSERT, -1, "07001",
         -313},
        // More columns than the connection's output area holds: +236, quietly.
        {"SELECT ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, ID, "
         "ID FROM SA_T",
         Op::Prepare, CLI_STMT_SELECT, 0, "", 236},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        CLI_clearDiagList(&stmt->diag);
        int16_t rc = 0;
        switch (c.op) {
            case Op::ExecImmediate: rc = run(stmt, c.sql, c.kind); break;
            case Op::Prepare: rc = prepare(stmt, c.sql, c.kind); break;
            case Op::PrepareExecute:
                rc = prepare(stmt, c.sql, c.kind);
                ASSERT_EQ(rc, 0);
                rc = CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag);
                break;
        }
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(stmt->sqlca.sqlcode, c.native) << "the server's own outcome";
        EXPECT_EQ(stateOf(&stmt->diag), c.state);
        if (c.state[0] != '\0') {
            EXPECT_EQ(nativeOf(&stmt->diag), c.native);
            EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 1);
        } else {
            EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
        }
        EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED);
    }
}

// With no server behind the runtime every call answers -1032 itself: the
// link counts as lost.
TEST_F(ServerOutcomes, NoServerBehindTheRuntimeLosesTheLink) {
    ASSERT_EQ(prepare(stmt, "UPDATE SA_T SET V = 0 WHERE ID = 1", CLI_STMT_UPDATE), 0);
    env->connected = 1;
    ASSERT_TRUE(rtTestDetachLocalServer());
    const int16_t rc = CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag);
    rtTestAttachLocalServer();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(nativeOf(&stmt->diag), RT_SQLCODE_SERVER_UNAVAILABLE);
    EXPECT_EQ(stateOf(&stmt->diag), "57019");
    EXPECT_EQ(dbc->state, CLI_DBC_LOST);
    EXPECT_EQ(env->connected, 0);
}

// A lock time-out rolls the unit of work back: every statement of the
// connection is put back, past the holes statements that left the list
// leave, and hold cursors too; the link stays.
TEST_F(ServerOutcomes, LockTimeOutResetsEveryStatementOfTheConnection) {
    cli_stmt* gone = newStmt(dbc);
    cli_stmt* open_query = newStmt(dbc);
    cli_stmt* hold_query = newStmt(dbc);
    ASSERT_NE(hold_query, nullptr);
    CLI_removeFromStatementList(&dbc->stmt_list, gone);
    for (cli_stmt* query : {open_query, hold_query}) {
        query->stmt_kind = CLI_STMT_SELECT;
        query->cursor_open = 1;
        query->state = CLI_STATE_PREPARED | CLI_STATE_RESULT;
    }
    hold_query->options.cursor_hold = 1;
    dbc->uow_open = 1;
    dbc->driver_query_open = 1;
    lockByAnotherLink();
    EXPECT_EQ(run(stmt, "UPDATE SA_T SET V = 0 WHERE ID = 2", CLI_STMT_UPDATE), -1);
    EXPECT_EQ(nativeOf(&stmt->diag), RT_SQLCODE_LOCK_TIMEOUT);
    EXPECT_EQ(stateOf(&stmt->diag), "40001");
    EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED) << "-911 ends the unit of work, not the link";
    EXPECT_EQ(dbc->uow_open, 0);
    EXPECT_EQ(dbc->driver_query_open, 0);
    for (cli_stmt* query : {open_query, hold_query}) {
        EXPECT_EQ(query->cursor_open, 0);
        EXPECT_EQ(query->state, CLI_STATE_UNPREPARED);
    }
}

TEST_F(ServerOutcomes, WarningListToleratesListedErrorsAndIgnoreWarningsSilencesThem) {
    uint32_t list[] = {static_cast<uint32_t>(-204)};
    dbc->warning_list = list;
    dbc->warning_count = 1;
    EXPECT_EQ(run(stmt, "DROP TABLE NO_SUCH", CLI_STMT_DROP_TABLE), 1);
    EXPECT_EQ(stateOf(&stmt->diag), "S0002");
    EXPECT_EQ(nativeOf(&stmt->diag), -204);

    CLI_clearDiagList(&stmt->diag);
    dbc->ignore_warnings = 1;
    EXPECT_EQ(run(stmt, "DROP TABLE NO_SUCH", CLI_STMT_DROP_TABLE), 0);
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);

    // A code the list does not hold stays an error, IgnoreWarnings or not.
    EXPECT_EQ(run(stmt, "INSERT INTO SA_T VALUES (1, 0, 'dup')", CLI_STMT_INSERT), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "23505");
    dbc->warning_list = nullptr;
    dbc->warning_count = 0;
    dbc->ignore_warnings = 0;
}

TEST_F(ServerOutcomes, SearchedChangeOfNoRowIsNoDataOrAWarningUnderThePatch) {
    ASSERT_EQ(prepare(stmt, "UPDATE SA_T SET V = 0 WHERE ID = 99", CLI_STMT_UPDATE), 0);
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 100);
    EXPECT_EQ(stmt->sqlca.sqlcode, RT_SQLCODE_NOT_FOUND);
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
    EXPECT_EQ(stmt->row_count, 0);
    dbc->patch_no_data_as_success = 1;
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 1);
    EXPECT_EQ(stateOf(&stmt->diag), "02000");
    dbc->patch_no_data_as_success = 0;
}

TEST_F(ServerOutcomes, CursorsTheServerClosedAreMarkedClosed) {
    LocalSqlda values(1);
    values.textOutputs(1);
    ASSERT_EQ(prepare(stmt, "SELECT ID FROM SA_T WHERE ID = 1", CLI_STMT_SELECT), 0);
    stmt->output_sqlda = values.get();
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    // The end of the rows leaves the cursor open.
    EXPECT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 100);
    EXPECT_EQ(stmt->cursor_open, 1);
    // COMMIT closes a cursor without hold behind the driver's back.
    SQLCA sqlca{};
    dbc->uow_open = 1;
    ASSERT_EQ(CLI_commitWork(dbc, &sqlca, &dbc->diag), 0);
    EXPECT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "24501");
    EXPECT_EQ(stmt->cursor_open, 0);
    // A close of a cursor the server has not open succeeds and closes it.
    CLI_clearDiagList(&stmt->diag);
    stmt->cursor_open = 1;
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->sqlca.sqlcode, RT_SQLCODE_CURSOR_NOT_OPEN);
    EXPECT_EQ(stmt->cursor_open, 0);
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
    stmt->output_sqlda = nullptr;
}

TEST_F(ServerOutcomes, OpenOfAnOpenCursorStopsCloseOpenOnTheConnection) {
    // A statement that left the list leaves a hole before `other`.
    cli_stmt* gone = newStmt(dbc);
    cli_stmt* other = newStmt(dbc);
    CLI_removeFromStatementList(&dbc->stmt_list, gone);
    stmt->options.close_open = 1;
    other->options.close_open = 1;
    dbc->stmt_defaults.close_open = 1;
    ASSERT_EQ(prepare(stmt, "SELECT ID FROM SA_T", CLI_STMT_SELECT), 0);
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    // The driver believes the cursor closed; the server has it open.
    stmt->cursor_open = 0;
    EXPECT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(nativeOf(&stmt->diag), RT_SQLCODE_CURSOR_OPEN);
    EXPECT_EQ(stmt->options.close_open, 0u);
    EXPECT_EQ(other->options.close_open, 0u);
    EXPECT_EQ(dbc->stmt_defaults.close_open, 0u);
    stmt->cursor_open = 1;
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
}

TEST_F(ServerOutcomes, CancelSeenAfterOpenClosesTheCursor) {
    ASSERT_EQ(prepare(stmt, "SELECT ID FROM SA_T", CLI_STMT_SELECT), 0);
    stmt->cancel_requested = 1;
    rtTestClearCallLog();
    EXPECT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "S1008");
    EXPECT_EQ(stmt->cursor_open, 0);
    const std::vector<rt_test_call> log = rtTestCallLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].call_type, CLI_RT_OPEN);
    EXPECT_EQ(log[0].sqlcode, 0);
    EXPECT_EQ(log[1].call_type, CLI_RT_CLOSE);
    EXPECT_EQ(log[1].sqlcode, 0) << "the server had the cursor open";
    stmt->cancel_requested = 0;
}

}  // namespace
