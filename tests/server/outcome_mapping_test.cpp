// Outcomes of the statement operations that the local server cannot give
// (lost links, interrupts, outcomes other servers send, warnings carried in
// +965): injected sqlcode x context to return code, SQLSTATE and native
// error, and the recovery that goes with them. The outcomes the server
// gives are tested against it (server_outcomes_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stmt_kinds.h"
#include "server/auto_bind.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"
#include "server_access_fixture.h"

namespace {

// Picks the entry point a row goes through. MapOnly skips the runtime and hands a filled SQLCA
// straight to CLI_mapSqlcode, which is how the connect and disconnect contexts are covered here.
// The other values inject an outcome into a runtime call and run the library operation that makes
// that call.
enum class Op { Execute, Open, Commit, Rollback, MapOnly };

struct OutcomeCase {
    const char* name;
    Op op;
    // Copied into stmt_kind for every row, but CLI_commitWork and CLI_rollbackWork are given only
    // the connection, so in their rows it merely documents the context.
    int16_t context;  // statement kind, or the context for MapOnly
    int32_t sqlcode;
    const char* server_state;  // SQLSTATE of the injected outcome
    // Message tokens handed to the injection. With 965 and -969 the token holds the real code as
    // text: -969 with "-204" must come out as S0002 with native error -204. A MapOnly row never
    // passes its tokens on.
    std::vector<std::string> tokens;
    uint8_t cancel;
    int16_t result;
    const char* state;  // first record's SQLSTATE, "" for none
    // Compared only when a state is expected. It can differ from the injected sqlcode: 965
    // carrying "100" reports 100.
    int32_t native;
    // False also for the MapOnly rows with -30081, because CLI_mapSqlcode is given no connection
    // whose state it could change.
    bool link_lost;  // the connection ends in state 4
};

// Must name the runtime call that the test's switch really causes for the same Op. On a mismatch
// the injected outcome is never used up and the check on pending injections fails.
uint16_t callTypeOf(Op op) {
    switch (op) {
        case Op::Execute: return CLI_RT_EXECUTE;
        case Op::Open: return CLI_RT_OPEN;
        case Op::Commit: return CLI_RT_COMMIT;
        case Op::Rollback: return CLI_RT_ROLLBACK;
        case Op::MapOnly: return 0;
    }
    return 0;
}

// One sqlcode appears under several contexts on purpose: -30081 gives 08007 in commit, 40003 in a
// statement, 08001 in connect and 01002 in disconnect. Likewise -952 gives S1T00, or S1008 once
// cancel was requested. A new row needs only its inputs and expectations; the loop resets the
// shared handles itself.
const std::vector<OutcomeCase>& outcomeCases() {
    static const std::vector<OutcomeCase> cases = {
        {"open of undefined name keeps server state",
         Op::Open,
         0,
         -204,
         "42704",
         {},
         0,
         -1,
         "42704",
         -204,
         false},
        {"index exists is an error",
         Op::Execute,
         CLI_STMT_CREATE_INDEX,
         605,
         "01550",
         {},
         0,
         -1,
         "S0011",
         605,
         false},
        {"out of range warning code",
         Op::Execute,
         CLI_STMT_UPDATE,
         802,
         "01519",
         {},
         0,
         -1,
         "22003",
         802,
         false},
        {"lost link in commit",
         Op::Commit,
         CLI_CTX_COMMIT,
         -30081,
         "08001",
         {},
         0,
         -1,
         "08007",
         -30081,
         true},
        {"lost link in rollback",
         Op::Rollback,
         CLI_CTX_ROLLBACK,
         -30020,
         "58009",
         {},
         0,
         -1,
         "08007",
         -30020,
         true},
        {"lost link in a statement",
         Op::Execute,
         CLI_STMT_UPDATE,
         -30081,
         "08001",
         {},
         0,
         -1,
         "40003",
         -30081,
         true},
        {"lost link in open", Op::Open, 0, -1224, "55032", {}, 0, -1, "40003", -1224, true},
        {"interrupt", Op::Execute, CLI_STMT_INSERT, -952, "57014", {}, 0, -1, "S1T00", -952, false},
        {"interrupt after cancel",
         Op::Execute,
         CLI_STMT_INSERT,
         -952,
         "57014",
         {},
         1,
         -1,
         "S1008",
         -952,
         false},
        {"+965 carrying 16 is still executing",
         Op::Execute,
         CLI_STMT_INSERT,
         965,
         "01000",
         {"16"},
         0,
         2,
         "",
         0,
         false},
        {"+965 carrying 100 stays a warning",
         Op::Execute,
         CLI_STMT_UPDATE,
         965,
         "01000",
         {"100"},
         0,
         1,
         "01000",
         100,
         false},
        {"-969 carrying -204 in DROP TABLE",
         Op::Execute,
         CLI_STMT_DROP_TABLE,
         -969,
         "42704",
         {"-204"},
         0,
         -1,
         "S0002",
         -204,
         false},
        {"connect: lost link",
         Op::MapOnly,
         CLI_CTX_CONNECT,
         -30081,
         "08001",
         {},
         0,
         -1,
         "08001",
         -30081,
         false},
        {"connect: authorization",
         Op::MapOnly,
         CLI_CTX_CONNECT,
         -1046,
         "28000",
         {},
         0,
         -1,
         "28000",
         -1046,
         false},
        {"disconnect: lost link",
         Op::MapOnly,
         CLI_CTX_DISCONNECT,
         -30081,
         "08001",
         {},
         0,
         -1,
         "01002",
         -30081,
         false},
        {"disconnect: no server",
         Op::MapOnly,
         CLI_CTX_DISCONNECT,
         -1032,
         "57019",
         {},
         0,
         -1,
         "01002",
         -1032,
         false},
    };
    return cases;
}

class OutcomeTable : public ServerAccessTest {};

// Runs all rows on the same statement and connection. Each pass restores the state, injects or
// maps one outcome, then compares return code, first record, record count and connection state.
TEST_F(OutcomeTable, EachSqlcodeAndContextGivesItsReturnCodeStateAndNativeError) {
    for (const OutcomeCase& c : outcomeCases()) {
        SCOPED_TRACE(c.name);
        // A lost-link row leaves the connection in CLI_DBC_LOST, so state, count and open unit of
        // work are set again before every row.
        dbc->state = CLI_DBC_CONNECTED;
        env->connected = 1;
        dbc->uow_open = 1;
        stmt->stmt_kind = c.context;
        stmt->cancel_requested = c.cancel;
        // Both lists are emptied because commit and rollback rows post to the connection's list
        // and the rest to the statement's; a leftover record would break the exact counts below.
        CLI_clearDiagList(&stmt->diag);
        CLI_clearDiagList(&dbc->diag);
        // An outcome that an earlier failing row did not consume would otherwise strike this row's
        // call.
        rtTestClearInjections();
        int16_t rc = 0;
        cli_diag_list* list = &stmt->diag;
        if (c.op == Op::MapOnly) {
            SQLCA sqlca{};
            sqlca.sqlcode = c.sqlcode;
            // The SQLSTATE field holds five characters without a terminator, hence memcpy and not
            // a string copy.
            std::memcpy(sqlca.sqlstate, c.server_state, 5);
            rc = CLI_mapSqlcode(&sqlca, c.context, 0, 0, nullptr, 0, list);
        } else {
            rtTestInjectSqlcode(callTypeOf(c.op), 1, c.sqlcode, c.server_state, c.tokens);
            switch (c.op) {
                case Op::Execute: rc = CLI_sectionExecute(stmt, &stmt->sqlca, list); break;
                // Open rows go through CLI_executeSection, not CLI_sectionExecute as in Execute
                // rows; the emptied injection queue shows that it reached the open call.
                case Op::Open: rc = CLI_executeSection(stmt, &stmt->sqlca, list); break;
                case Op::Commit:
                    list = &dbc->diag;
                    rc = CLI_commitWork(dbc, &dbc->sqlca, list);
                    break;
                case Op::Rollback:
                    list = &dbc->diag;
                    rc = CLI_rollbackWork(dbc, &dbc->sqlca, list);
                    break;
                // Not reached, as MapOnly took the branch above; it is listed so that the switch
                // names every Op.
                case Op::MapOnly: break;
            }
            // Without this check a row could pass on an error raised before the runtime was ever
            // called.
            EXPECT_EQ(rtTestPendingInjections(), 0u) << "the operation made no runtime call";
        }
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(stateOf(list), c.state);
        if (c.state[0] != 0) {
            EXPECT_EQ(nativeOf(list), c.native);
            EXPECT_EQ(CLI_diagRecordCount(list), 1);
        } else {
            EXPECT_EQ(CLI_diagRecordCount(list), 0);
        }
        // Compares both ways, so a row also fails when an ordinary error wrongly marks the
        // connection lost.
        EXPECT_EQ(dbc->state == CLI_DBC_LOST, c.link_lost);
    }
}

// The failing call is made on stmt, while the checks look at a second statement with an open
// cursor: losing the link must reset the connection's other statements too, not just the one that
// noticed it.
TEST_F(OutcomeTable, LostLinkResetsStatementsAndLowersConnectedCount) {
    cli_stmt* other = newStmt();
    other->stmt_kind = CLI_STMT_SELECT;
    other->cursor_open = 1;
    other->state = CLI_STATE_PREPARED | CLI_STATE_RESULT;
    env->connected = 1;
    dbc->uow_open = 1;
    stmt->stmt_kind = CLI_STMT_INSERT;
    rtTestInjectLostLink(CLI_RT_EXECUTE, 1);
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "40003");
    EXPECT_EQ(dbc->state, CLI_DBC_LOST);
    EXPECT_EQ(env->connected, 0);
    EXPECT_EQ(dbc->uow_open, 0);
    EXPECT_EQ(other->cursor_open, 0);
    EXPECT_EQ(other->state, CLI_STATE_UNPREPARED);
    // A second lost link never takes the count below 0.
    dbc->state = CLI_DBC_CONNECTED;
    // The state was set back to connected while the count stayed at 0, so a plain decrement would
    // give -1 here.
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 1, -30081, "08001");
    CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag);
    EXPECT_EQ(env->connected, 0);
}

// Only a connected connection is in the connected count: a kept link
// (state 8) that turns out lost leaves the count of the others alone.
TEST_F(OutcomeTable, LostLinkLowersTheConnectedCountOnlyForAConnectedConnection) {
    struct Case {
        uint32_t state;
        uint32_t state_after;
        int16_t connected_after;
    };
    const Case cases[] = {
        {CLI_DBC_CONNECTED, CLI_DBC_LOST, 1},
        {CLI_DBC_KEPT_LINK, CLI_DBC_LOST, 2},
        {CLI_DBC_LOST, CLI_DBC_LOST, 2},
        {CLI_DBC_ALLOCATED, CLI_DBC_ALLOCATED, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        dbc->state = c.state;
        // Set again for each row, since the first row lowers it to 1.
        env->connected = 2;  // this connection and another, or two others
        SQLCA sqlca{};
        sqlca.sqlcode = -30081;
        // Called directly, without a runtime call, so that states in which no statement could run
        // can be tried as well. An allocated connection keeps its state, unlike a kept link, which
        // becomes lost.
        CLI_handleSevereSqlcode(-30081, dbc, &sqlca, &dbc->diag);
        EXPECT_EQ(dbc->state, c.state_after);
        EXPECT_EQ(env->connected, c.connected_after);
    }
}

// The two statements differ in cursor_hold: the hold cursor stays open and its statement prepared,
// while the plain one loses its cursor and drops to unprepared.
TEST_F(OutcomeTable, ResetKeepsHoldCursorsWhenWorkWasNotLost) {
    cli_stmt* hold = newStmt();
    hold->stmt_kind = CLI_STMT_UPDATE;
    hold->cursor_open = 1;
    hold->options.cursor_hold = 1;
    hold->state = CLI_STATE_PREPARED | CLI_STATE_RESULT;
    hold->data_stmt = 1;
    cli_stmt* plain = newStmt();
    plain->cursor_open = 1;
    plain->options.cursor_hold = 0;
    plain->state = CLI_STATE_PREPARED;
    std::strcpy(dbc->catalog_schema, "SYSKRO");
    // Every entry starts at 1 so that the entries the reset clears can be told from entry 0, which
    // it must leave alone.
    std::memset(dbc->cli_section_in_use, 1, sizeof dbc->cli_section_in_use);
    SQLCA sqlca{};
    EXPECT_EQ(CLI_resetConnStatements(dbc, 0, &sqlca, &dbc->diag), 0);
    EXPECT_EQ(hold->cursor_open, 1);
    EXPECT_EQ(hold->state, CLI_STATE_PREPARED)
        << "workstation server, data statement: result bits go";
    EXPECT_EQ(plain->cursor_open, 0);
    EXPECT_EQ(plain->state, CLI_STATE_UNPREPARED);
    EXPECT_EQ(dbc->cli_section_in_use[1], 0) << "the rollback closed every catalog section";
    EXPECT_EQ(dbc->cli_section_in_use[199], 0);
    EXPECT_EQ(dbc->cli_section_in_use[0], 1)
        << "a connection that runs its catalog queries as text keeps doing so";
}

// The same +445 is injected twice and only ignore_warnings changes in between: first return code 1
// with a record, then 0 with none.
TEST_F(OutcomeTable, IgnoreWarningsSilencesAPlainWarning) {
    stmt->stmt_kind = CLI_STMT_UPDATE;
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 1, 445, "01004");
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 1);
    EXPECT_EQ(stateOf(&stmt->diag), "01004");
    // Needed for the count of 0 below, which would otherwise still see the first run's record.
    CLI_clearDiagList(&stmt->diag);
    dbc->ignore_warnings = 1;
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 1, 445, "01004");
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
}

// The cursor flag may fall only after a close that worked; the statement must go on counting as
// open after the error.
TEST_F(OutcomeTable, AFailedCloseLeavesTheCursorOpen) {
    stmt->cursor_open = 1;
    rtTestInjectSqlcode(CLI_RT_CLOSE, 1, -803, "23505");
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(stmt->cursor_open, 1);
    EXPECT_EQ(stateOf(&stmt->diag), "23505");
}

TEST(SqlcaWarnings, WarningStateRowTurnsAFlagIntoItsSqlcode) {
    cli_env* env = CLI_testMakeEnv(false);
    ASSERT_NE(env, nullptr);
    SQLCA sqlca{};
    // Blanks everywhere first, then a single W, so that exactly one warning is raised and one
    // record expected.
    std::memset(sqlca.sqlwarn, ' ', sizeof sqlca.sqlwarn);
    sqlca.sqlwarn[4] = 'W';
    std::memcpy(sqlca.sqlstate, "01504", 5);
    CLI_clearDiagList(&env->diag);
    // Besides posting a record, the call writes the sqlcode found for state 01504 into the SQLCA,
    // which held 0 before.
    EXPECT_EQ(CLI_postSqlcaWarnings(&sqlca, 0, 0, &env->diag), 1);
    EXPECT_EQ(sqlca.sqlcode, 513);
    EXPECT_EQ(CLI_diagRecordCount(&env->diag), 1);
    // Blank and NUL flags are no warning; IgnoreWarnings silences one.
    SQLCA quiet{};
    EXPECT_EQ(CLI_postSqlcaWarnings(&quiet, 0, 0, &env->diag), 0);
    // The same flagged SQLCA as above; only the third argument, now 1, makes the result 0.
    EXPECT_EQ(CLI_postSqlcaWarnings(&sqlca, 0, 1, &env->diag), 0);
    CLI_clearDiagList(&env->diag);
}

// Token "100" leaves 965 in place at this step, although the table above expects native error 100
// for it: that code is taken from the token elsewhere in the mapping. Text that is no number and
// an empty token also leave 965.
TEST(SqlcaTokens, PlusNineSixFiveRewritesOnlyTheAsynchronousCodes) {
    struct Case {
        const char* token;
        int32_t after;
    } cases[] = {{"16", 16}, {"464", 464}, {"466", 466}, {"100", 965}, {"x", 965}, {"", 965}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        SQLCA sqlca{};
        sqlca.sqlcode = 965;
        size_t n = std::strlen(c.token);
        std::memcpy(sqlca.sqlerrmc, c.token, n);
        // Ends the token with the 0xFF separator and counts it in the length: "464" gives four
        // bytes, and the empty token gives one byte that is only the separator.
        sqlca.sqlerrmc[n] = static_cast<char>(0xFF);
        sqlca.sqlerrml = static_cast<int16_t>(n + 1);
        CLI_fixWarningSqlcode(&sqlca);
        EXPECT_EQ(sqlca.sqlcode, c.after);
    }
}

}  // namespace
