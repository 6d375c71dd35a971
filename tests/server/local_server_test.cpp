// Statement operations against the local server: real PREPARE, DESCRIBE,
// OPEN, FETCH, CLOSE and EXECUTE; the automatic bind of a fresh database;
// array execution both ways; a lock conflict between two links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "local_server_fixture.h"
#include "vyrui.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the driver's statement operations against a real local server and checks return codes,
// cursor flags, diagnostics, table contents and the call log. Most tests start from the three
// committed rows of SA_T, while the automatic bind tests start from a database without packages.
// Queries go through prepare, open, fetch and close, and the output descriptor has to stay
// attached and alive from open to the last fetch. Tests that loop over changes roll back after
// each case, so every case sees the same rows.
class LocalServer : public LocalServerWithTable {};

TEST_F(LocalServer, PrepareOpenFetchCloseAndExecute) {
    // PREPARE describes the query's columns into the connection's SQLDA.
    ASSERT_EQ(prepare(stmt, "SELECT ID, NAME FROM SA_T WHERE V >= 20 ORDER BY ID", CLI_STMT_SELECT),
              0);
    cli_sqlda* described = dbc->conn_sqlda;
    ASSERT_EQ(described->sqld, 2);
    // The lowest bit of a type marks a nullable column. Masking it makes 496 and 497 compare equal
    // here, and 448 and 449 below.
    EXPECT_EQ(described->sqlvar[0].sqltype & ~1, 496) << "INTEGER";
    EXPECT_EQ(described->sqlvar[1].sqltype & ~1, 448) << "VARCHAR";
    EXPECT_EQ(described->sqlvar[1].sqllen, 10);

    // OPEN, FETCH every row, +100 at the end, CLOSE.
    LocalSqlda values(2);
    // All columns are fetched as text, so the INTEGER 2 arrives as the string "2".
    values.textOutputs(2);
    stmt->output_sqlda = values.get();
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->cursor_open, 1);
    // An open query has no row count yet, which is reported as -1 and not as 0.
    EXPECT_EQ(stmt->row_count, -1);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(values.text(0), "2");
    EXPECT_EQ(values.text(1), "two");
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(values.text(0), "3");
    // The server sets a negative indicator for a null, and text() turns that into "-".
    EXPECT_EQ(values.text(1), "-") << "a null column";
    // The end of the rows is a positive return value, not an error, so callers have to tell 100
    // from both 0 and -1.
    EXPECT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 100);
    EXPECT_EQ(stmt->sqlca.sqlcode, 100);
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->cursor_open, 0);
    // CLOSE of a closed cursor counts as closed.
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    stmt->output_sqlda = nullptr;

    // DESCRIBE of the prepared section lands in the statement's SQLCA.
    ASSERT_EQ(prepare(stmt, "SELECT V FROM SA_T", CLI_STMT_SELECT), 0);
    // PREPARE has already described the single column. Resetting the count to 0 proves that the 1
    // below comes from the DESCRIBE.
    described->sqld = 0;
    EXPECT_EQ(CLI_sectionDescribe(stmt, 2, nullptr, &stmt->diag), 0);
    EXPECT_EQ(described->sqld, 1);

    // EXECUTE of a prepared UPDATE: the rows changed, then +100 when none.
    ASSERT_EQ(prepare(stmt, "UPDATE SA_T SET V = V + 1 WHERE ID <= 2", CLI_STMT_UPDATE), 0);
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(stmt->sqlca.sqlerrd[2], 2);
    EXPECT_EQ(stmt->row_count, 2);
    ASSERT_EQ(prepare(stmt, "UPDATE SA_T SET V = 0 WHERE ID = 99", CLI_STMT_UPDATE), 0);
    EXPECT_EQ(CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag), 100) << "no row changed";
    EXPECT_EQ(stmt->row_count, 0);
    // Only the first update changed anything: 10 and 20 became 11 and 21, and 30 stayed.
    EXPECT_EQ(rows(stmt, "SELECT V FROM SA_T ORDER BY ID"), (Rows{{"11"}, {"21"}, {"30"}}));

    // Every call ran on the CS package in the statement's section.
    for (const rt_test_call& call : rtTestCallLog()) {
        // COMMIT and ROLLBACK use section 0, so the section rule below does not fit them.
        if (call.call_type == CLI_RT_COMMIT || call.call_type == CLI_RT_ROLLBACK) continue;
        EXPECT_EQ(call.package, "SQLL16N3");
        EXPECT_EQ(call.section, call.call_type == CLI_RT_EXECUTE_IMMEDIATE
                                    ? CLI_EXEC_IMMEDIATE_SECTION
                                    : stmt->section);
    }
}

// Three situations are covered: driver and server agree that the cursor is open, the driver
// wrongly believes it is closed, and a COMMIT falls between two fetches.
TEST_F(LocalServer, OpenOfAnOpenCursorReopensItAndCommitKeepsOnlyHoldCursors) {
    LocalSqlda values(1);
    values.textOutputs(1);
    // The driver knows the cursor is open: the re-open call starts it again.
    ASSERT_EQ(prepare(stmt, "SELECT ID FROM SA_T ORDER BY ID", CLI_STMT_SELECT), 0);
    stmt->output_sqlda = values.get();
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(values.text(0), "2");
    rtTestClearCallLog();
    ASSERT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(callsOf(CLI_RT_REOPEN), 1);
    ASSERT_EQ(CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag), 0);
    // Two rows had been read before the re-open, so getting "1" again shows that the cursor
    // restarted and did not go on to "3".
    EXPECT_EQ(values.text(0), "1");
    // The driver believes it closed: the server answers -502 and the
    // connection stops closing open cursors first.
    stmt->cursor_open = 0;
    // The option is switched on first so that its change to 0 after the -502 can be seen.
    stmt->options.close_open = 1;
    EXPECT_EQ(CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(nativeOf(&stmt->diag), -502);
    EXPECT_EQ(stmt->options.close_open, 0);
    EXPECT_EQ(dbc->stmt_defaults.close_open, 0);
    // The server's cursor is still open, so the flag is set back to match it before the close.
    stmt->cursor_open = 1;
    EXPECT_EQ(CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag), 0);
    stmt->output_sqlda = nullptr;

    // COMMIT keeps a cursor of the hold range open and closes the others.
    struct Case {
        uint32_t hold;
        int16_t fetch_after_commit;
        uint8_t open_after;
    } cases[] = {{1, 0, 1}, {0, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        // newStmt() is not used because it sets cursor_hold to 0 before it takes a section. The
        // hold option must be in place before CLI_allocCursorSection, which picks the section
        // range from it. Such a statement is also unknown to the fixture, so the loop frees it
        // itself.
        cli_stmt* cursor = CLI_testMakeStmt(dbc);
        cursor->options.cursor_hold = c.hold;
        ASSERT_EQ(CLI_allocCursorSection(cursor, &cursor->diag), 0);
        const cli_dyn_module* cs = &cli_dyn_modules[CLI_DYN_CS];
        // Sections up to no_hold_sections belong to cursors that close at COMMIT, and higher ones
        // to cursors that survive it.
        EXPECT_EQ(cursor->section > cs->no_hold_sections, c.hold != 0) << cursor->section;
        ASSERT_EQ(prepare(cursor, "SELECT ID FROM SA_T ORDER BY ID", CLI_STMT_SELECT), 0);
        cursor->output_sqlda = values.get();
        ASSERT_EQ(CLI_executeSection(cursor, &cursor->sqlca, &cursor->diag), 0);
        ASSERT_EQ(CLI_sectionFetch(cursor, &cursor->sqlca, &cursor->diag), 0);
        SQLCA sqlca{};
        // With no work marked open, CLI_commitWork could return 0 without a call and the cursor
        // would never be put to the test.
        dbc->uow_open = 1;
        ASSERT_EQ(CLI_commitWork(dbc, &sqlca, &dbc->diag), 0);
        EXPECT_EQ(CLI_sectionFetch(cursor, &cursor->sqlca, &cursor->diag), c.fetch_after_commit);
        // One row was read before the COMMIT, so a held cursor continues with "2". The other
        // cursor is gone on the server and the fetch gets -501.
        if (c.fetch_after_commit == 0) EXPECT_EQ(values.text(0), "2");
        else EXPECT_EQ(nativeOf(&cursor->diag), -501);
        EXPECT_EQ(cursor->cursor_open, c.open_after);
        CLI_closeSection(cursor, &cursor->sqlca, &cursor->diag);
        cursor->output_sqlda = nullptr;
        // The section is given back while the statement that records it still exists.
        CLI_freeCursorSection(cursor, nullptr);
        CLI_testFreeStmt(cursor);
    }
}

TEST_F(LocalServer, ServerErrorsMapToTheirStates) {
    struct Case {
        const char* sql;
        int16_t kind;
        int32_t native;
        const char* state;
    } cases[] = {
        {"INSERT INTO SA_T VALUES (1, 0, 'dup')", CLI_STMT_INSERT, -803, "23505"},
        {"SELECT NOPE FROM SA_T", CLI_STMT_SELECT, -206, "S0022"},
        {"SELECT * FROM NO_SUCH_TABLE", CLI_STMT_SELECT, -204, "S0002"},
        {"SELEC 1", CLI_STMT_SELECT, -104, "42601"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        CLI_clearDiagList(&stmt->diag);
        // The error may come from either step. A duplicate key shows up only when the insert runs,
        // so the execute is tried whenever the prepare succeeds.
        EXPECT_TRUE(prepare(stmt, c.sql, c.kind) < 0 ||
                    CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag) < 0);
        EXPECT_EQ(nativeOf(&stmt->diag), c.native);
        EXPECT_EQ(stateOf(&stmt->diag), c.state);
    }
}

TEST_F(LocalServer, QueryCostBoxAsksAboveTheThreshold) {
    // Passed to the responder as its context: the test sets the button to press and reads back the
    // text that was shown.
    struct Answer {
        int with = UI_IDNO;
        std::string text;
    } answer;
    // A lambda without captures is used so that it converts to a plain function pointer. Its state
    // therefore has to travel through the context argument.
    uiSetMessageBoxResponder(
        [](void* context, const char* text, const char*, uint32_t) -> int {
            Answer* a = static_cast<Answer*>(context);
            a->text = text;
            return a->with;
        },
        &answer);
    // The address of a local integer serves as the window, so the pointer must be cleared again
    // before the test returns.
    int window = 0;
    dbc->quiet_window = &window;
    // The server estimates a cost for the query in sqlerrd[3].
    dbc->estimate = 1;
    answer.with = UI_IDNO;
    // Answering No cancels the prepare, which is reported as -1 with state S1008.
    EXPECT_EQ(prepare(stmt, "SELECT V FROM SA_T", CLI_STMT_SELECT), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "S1008");
    ASSERT_FALSE(answer.text.empty());
    // The space before and the line break after the number make sure the whole cost is matched,
    // not some digits of a longer number.
    EXPECT_NE(answer.text.find(" " + std::to_string(stmt->sqlca.sqlerrd[3]) + "\n"),
              std::string::npos);
    answer.text.clear();
    CLI_clearDiagList(&stmt->diag);
    answer.with = UI_IDYES;
    EXPECT_EQ(prepare(stmt, "SELECT V FROM SA_T", CLI_STMT_SELECT), 0);
    EXPECT_FALSE(answer.text.empty());
    // A threshold above the cost asks nothing.
    answer.text.clear();
    // The threshold is set to exactly the cost just estimated for the same query. No box may
    // appear, so equal counts as within the limit.
    dbc->estimate = static_cast<uint32_t>(stmt->sqlca.sqlerrd[3]);
    EXPECT_EQ(prepare(stmt, "SELECT V FROM SA_T", CLI_STMT_SELECT), 0);
    EXPECT_TRUE(answer.text.empty());
    dbc->estimate = 0;
    dbc->quiet_window = nullptr;
    // The responder holds the address of a local variable and must not stay registered after the
    // test.
    uiSetMessageBoxResponder(nullptr, nullptr);
}

// ---- Array execution ----------------------------------------------------------------------

class LocalArrays : public LocalServer {
protected:
    // Prepares an UPDATE with one marker and gives the statement one input
    // SQLDA per id.
    void prepareRows(const std::vector<int32_t>& ids) {
        ASSERT_EQ(prepare(stmt, "UPDATE SA_T SET V = V + 100 WHERE ID = ?", CLI_STMT_UPDATE), 0);
        inputs_.clear();
        slots_.clear();
        for (int32_t id : ids) {
            // LocalSqlda can be neither copied nor moved, so the vector holds pointers to
            // separately allocated objects.
            inputs_.push_back(std::make_unique<LocalSqlda>(1));
            inputs_.back()->setInt(0, id);
            slots_.push_back(inputs_.back()->get());
        }
        stmt->markers = 1;
        // If this flag were set, the markers would count as already written into the text and no
        // input descriptor would be sent.
        stmt->markers_copy = 0;
        // The statement borrows the vector's storage, so slots_ must not grow while it is
        // attached.
        stmt->row_sqldas.slots = slots_.data();
        stmt->row_sqldas.used = static_cast<int32_t>(slots_.size());
        stmt->row_sqldas.capacity = static_cast<int32_t>(slots_.size());
        stmt->crow = static_cast<uint32_t>(ids.size());
        // The driver reports its progress through this pointer, and the test compares the result
        // with the number of ids.
        stmt->pirow = &row_number;
        row_number = 0;
    }
    // Owns the descriptors, while slots_ only points to them. Both must live as long as the
    // statement's row table is in use.
    std::vector<std::unique_ptr<LocalSqlda>> inputs_;
    std::vector<void*> slots_;
    SQLULEN row_number = 0;
};

TEST_F(LocalArrays, UnchangedRowInTheMiddleBothWays) {
    // Both routes must give the same result for the same ids, with one call for the compound form
    // and one call per row otherwise. For {1, 99, 3}, id 99 matches nothing, yet the result is 0
    // with two rows counted. Only when no row at all matches is the result 100. For {2, 2} the row
    // is changed twice, 20 to 120 to 220, and counts as 2.
    struct Case {
        const char* name;
        uint8_t row_by_row;
        std::vector<int32_t> ids;
        int16_t result;
        SQLLEN row_count;
        Rows values;
        uint16_t call_type;
        int calls;
    } cases[] = {
        {"compound, +100 in the middle",
         0,
         {1, 99, 3},
         0,
         2,
         {{"110"}, {"20"}, {"130"}},
         CLI_RT_COMPOUND_ARRAY,
         1},
        {"row by row, +100 in the middle",
         1,
         {1, 99, 3},
         0,
         2,
         {{"110"}, {"20"}, {"130"}},
         CLI_RT_EXECUTE,
         3},
        {"compound, every row +100",
         0,
         {97, 98, 99},
         100,
         0,
         {{"10"}, {"20"}, {"30"}},
         CLI_RT_COMPOUND_ARRAY,
         1},
        {"row by row, every row +100",
         1,
         {97, 98, 99},
         100,
         0,
         {{"10"}, {"20"}, {"30"}},
         CLI_RT_EXECUTE,
         3},
        {"compound, a row twice",
         0,
         {2, 2},
         0,
         2,
         {{"10"}, {"220"}, {"30"}},
         CLI_RT_COMPOUND_ARRAY,
         1},
    };
    // Together with the non-atomic option below, this makes the compound route use the array call
    // type.
    dbc->array_input = 1;
    stmt->options.paramopt_atomic = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepareRows(c.ids);
        CLI_clearDiagList(&stmt->diag);
        rtTestClearCallLog();
        EXPECT_EQ(CLI_sectionExecuteArray(stmt, c.row_by_row, &stmt->sqlca, &stmt->diag), c.result);
        EXPECT_EQ(stmt->row_count, c.row_count);
        // Rows that changed nothing count as processed too, so the number reaches the full size of
        // the request.
        EXPECT_EQ(row_number, c.ids.size());
        EXPECT_EQ(callsOf(c.call_type), c.calls);
        // rows() runs a query without markers on the same statement, so the update's marker count
        // and inputs must be removed first.
        stmt->markers = 0;
        stmt->row_sqldas = cli_handle_table{};
        EXPECT_EQ(rows(stmt, "SELECT V FROM SA_T ORDER BY ID"), c.values);
        SQLCA sqlca{};
        // Brings the values back to 10, 20 and 30, which the next case's expected values are based
        // on.
        ASSERT_EQ(CLI_rollbackWork(dbc, &sqlca, &dbc->diag), 0);
    }
}

TEST_F(LocalArrays, FailingRowOfACompoundRequest) {
    // Non-atomic: the other rows are inserted and the failing row has its
    // own diagnostic; atomic: nothing is inserted and the row's error maps.
    LocalSqlda first(1), dup(1), last(1);
    // Ids 4 and 5 are new, and id 1 already exists. The failing row sits in the middle, so the row
    // after it shows whether the request went on.
    first.setInt(0, 4);
    dup.setInt(0, 1);
    last.setInt(0, 5);
    void* slots[3] = {first.get(), dup.get(), last.get()};
    dbc->array_input = 1;
    struct Case {
        uint8_t atomic;
        Rows ids;
    } cases[] = {
        {0, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}}},
        {1, {{"1"}, {"2"}, {"3"}}},
    };
    for (const Case& c : cases) {
        // The cast is needed because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.atomic));
        ASSERT_EQ(prepare(stmt, "INSERT INTO SA_T (ID, V) VALUES (?, 0)", CLI_STMT_INSERT), 0);
        stmt->markers = 1;
        stmt->row_sqldas.slots = slots;
        stmt->row_sqldas.used = 3;
        stmt->row_sqldas.capacity = 3;
        stmt->crow = 3;
        stmt->options.paramopt_atomic = c.atomic;
        CLI_clearDiagList(&stmt->diag);
        rtTestClearCallLog();
        EXPECT_EQ(CLI_sectionExecuteArray(stmt, 0, &stmt->sqlca, &stmt->diag), -1);
        // The atomic option wins over array_input: the atomic case uses its own call type although
        // array input is switched on.
        EXPECT_EQ(callsOf(c.atomic != 0 ? CLI_RT_COMPOUND_ATOMIC : CLI_RT_COMPOUND_ARRAY), 1);
        EXPECT_GE(CLI_diagRecordCount(&stmt->diag), 1);
        EXPECT_EQ(nativeOf(&stmt->diag), -803) << "the failing row's own code";
        EXPECT_EQ(stateOf(&stmt->diag), "23505");
        if (c.atomic == 0) {
            // The SQLCA keeps the code of the whole request, while the diagnostic list holds the
            // failing row's -803.
            EXPECT_EQ(stmt->sqlca.sqlcode, RT_SQLCODE_ARRAY_ROWS_FAILED);
            EXPECT_EQ(nativesOf(&stmt->diag), std::vector<int32_t>{-803})
                << "the row's diagnostic only, no record of the request's own code";
            EXPECT_EQ(stmt->row_count, 2) << "the rows that went in";
        }
        stmt->markers = 0;
        stmt->row_sqldas = cli_handle_table{};
        EXPECT_EQ(rows(stmt, "SELECT ID FROM SA_T ORDER BY ID"), c.ids);
        SQLCA sqlca{};
        // Without this, ids 4 and 5 from the non-atomic case would still be in the table and the
        // atomic case could not show that nothing went in.
        ASSERT_EQ(CLI_rollbackWork(dbc, &sqlca, &dbc->diag), 0);
    }
}

// ---- Lock conflict ----------------------------------------------------------------------

TEST_F(LocalServer, LockConflictFailsAtOnceAndResetsTheLinksStatements) {
    // The new link is now the current one, so every later operation on the first link's statement
    // has to switch back to its own connection.
    cli_dbc* other = connect();
    ASSERT_NE(other, nullptr);
    cli_stmt* writer = newStmt(other);
    cli_stmt* reader = newStmt(other);
    ASSERT_NE(reader, nullptr);

    // The first link holds an uncommitted change.
    ASSERT_EQ(run(stmt, "INSERT INTO SA_T VALUES (4, 40, 'four')", CLI_STMT_INSERT), 0);
    // The second has work of its own and an open cursor.
    ASSERT_EQ(prepare(reader, "SELECT ID FROM SA_T ORDER BY ID", CLI_STMT_SELECT), 0);
    LocalSqlda values(1);
    values.textOutputs(1);
    reader->output_sqlda = values.get();
    ASSERT_EQ(CLI_executeSection(reader, &reader->sqlca, &reader->diag), 0);
    ASSERT_EQ(CLI_sectionFetch(reader, &reader->sqlca, &reader->diag), 0);
    // The test calls the section operations directly, so it sets the state by hand. Otherwise the
    // reset to unprepared checked below might not show as a change.
    reader->state = CLI_STATE_PREPARED | CLI_STATE_RESULT | CLI_STATE_ON_ROW;
    other->uow_open = 1;

    // The first link only inserted row 4, and this update is for row 1. The conflict is therefore
    // wider than a single row.
    EXPECT_EQ(run(writer, "UPDATE SA_T SET V = 0 WHERE ID = 1", CLI_STMT_UPDATE), -1);
    EXPECT_EQ(nativeOf(&writer->diag), -911);
    EXPECT_EQ(stateOf(&writer->diag), "40001");
    // The unit of work of that link is gone, and with it every cursor.
    EXPECT_EQ(other->uow_open, 0);
    EXPECT_EQ(reader->cursor_open, 0);
    // The failure came from the writer, but the reader on the same link is reset as well, because
    // the rollback took away the cursor it relied on.
    EXPECT_EQ(reader->state, CLI_STATE_UNPREPARED);
    reader->output_sqlda = nullptr;
    // The first link's work is untouched: once it commits, the second link
    // sees the row and can change the table.
    SQLCA sqlca{};
    dbc->uow_open = 1;
    ASSERT_EQ(CLI_commitWork(dbc, &sqlca, &dbc->diag), 0);
    EXPECT_EQ(rows(reader, "SELECT V FROM SA_T WHERE ID = 4"), (Rows{{"40"}}));
    // The same update that failed before now succeeds, and on the same statement, so the failure
    // left the writer usable.
    EXPECT_EQ(run(writer, "UPDATE SA_T SET V = 0 WHERE ID = 1", CLI_STMT_UPDATE), 0);
    EXPECT_EQ(writer->row_count, 1);
}

// ---- Automatic bind ----------------------------------------------------------------------

class LocalAutoBind : public LocalServerTest {};

TEST_F(LocalAutoBind, FreshDatabaseBindsOnceOnTheFirstOperation) {
    cli_dbc* dbc = connect();
    ASSERT_NE(dbc, nullptr);
    cli_stmt* stmt = newStmt(dbc);
    ASSERT_NE(stmt, nullptr);
    rtTestClearCallLog();
    EXPECT_EQ(run(stmt, "CREATE TABLE SA_B (ID INTEGER)", CLI_STMT_CREATE_TABLE), 0);
    EXPECT_EQ(outcomesOf(CLI_RT_EXECUTE_IMMEDIATE), (std::vector<int32_t>{-805, 0}))
        << "the missing package, one bind, one retry";
    EXPECT_EQ(dbc->auto_bind_tried, 1);
    EXPECT_EQ(dbc->retry_after_bind, 0);
    // The -805 that started the bind must not be visible to the application once the retry has
    // succeeded.
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
    // Every package of the server class was bound at once: the other
    // isolations run with no further bind.
    cli_stmt* rr = newStmt(dbc, CLI_ISOLATION_RR);
    rtTestClearCallLog();
    EXPECT_EQ(rows(rr, "SELECT COUNT(*) FROM SA_B"), (Rows{{"0"}}));
    // A single prepare answered with 0 shows that the RR package was already there.
    EXPECT_EQ(outcomesOf(CLI_RT_PREPARE), std::vector<int32_t>{0});
}

TEST_F(LocalAutoBind, WorkLeftOpenStaysOpenAcrossTheBind) {
    cli_dbc* dbc = connect();
    ASSERT_NE(dbc, nullptr);
    // Only the CS package is bound: the application opens work through it.
    ASSERT_EQ(bindFile(dbc, instance.path("bnd/vyrclics.bnd")), 0);
    cli_stmt* cs = newStmt(dbc);
    ASSERT_EQ(run(cs, "CREATE TABLE SA_B (ID INTEGER)", CLI_STMT_CREATE_TABLE), 0);
    SQLCA sqlca{};
    // The table is committed before the inserts, so the second link can see it and the later
    // rollback removes only the rows.
    dbc->uow_open = 1;
    ASSERT_EQ(CLI_commitWork(dbc, &sqlca, &dbc->diag), 0);
    ASSERT_EQ(run(cs, "INSERT INTO SA_B VALUES (1), (2)", CLI_STMT_INSERT), 0);
    dbc->uow_open = 1;
    // A statement at RR finds its package missing: the bind runs beside
    // the open work, the retry sees the uncommitted rows.
    cli_stmt* rr = newStmt(dbc, CLI_ISOLATION_RR);
    rtTestClearCallLog();
    // The count of 2 can only come from the unit of work that made the inserts, so the retry ran
    // inside it.
    EXPECT_EQ(rows(rr, "SELECT COUNT(*) FROM SA_B"), (Rows{{"2"}}));
    EXPECT_EQ(outcomesOf(CLI_RT_PREPARE), (std::vector<int32_t>{-805, 0}));
    EXPECT_EQ(callsOf(CLI_RT_COMMIT), 0) << "the bind commits nothing";
    EXPECT_EQ(dbc->uow_open, 1);
    // A second link sees nothing of that work.
    cli_dbc* second = connect();
    cli_stmt* look = newStmt(second);
    // The 0 also shows that the second link is not blocked by the open inserts: it reads the
    // committed state.
    EXPECT_EQ(rows(look, "SELECT COUNT(*) FROM SA_B"), (Rows{{"0"}}));
    // ROLLBACK takes the rows back.
    ASSERT_EQ(CLI_rollbackWork(dbc, &sqlca, &dbc->diag), 0);
    EXPECT_EQ(rows(rr, "SELECT COUNT(*) FROM SA_B"), (Rows{{"0"}}));
}

TEST_F(LocalAutoBind, PackageOfAnotherTokenIsBoundAgain) {
    cli_dbc* dbc = connect();
    ASSERT_NE(dbc, nullptr);
    // The CS package bound from a copy of its bind file with another token.
    std::ifstream in(instance.path("bnd/vyrclics.bnd"));
    std::stringstream text;
    text << in.rdbuf();
    std::string stale = text.str();
    // The search text is seven characters long, a line break and "TOKEN ", so the token starts at
    // at + 7. The line break ties the match to the start of a line, and the replacement has the
    // same eight characters as the part it overwrites.
    size_t at = stale.find("\nTOKEN ");
    ASSERT_NE(at, std::string::npos);
    stale.replace(at + 7, 8, "zzOLDzzz");
    // The altered copy is written outside bnd/, so the automatic bind still finds the unchanged
    // file there.
    instance.write("vyrclics-old.bnd", stale);
    ASSERT_EQ(bindFile(dbc, instance.path("vyrclics-old.bnd")), 0);
    cli_stmt* stmt = newStmt(dbc);
    rtTestClearCallLog();
    EXPECT_EQ(run(stmt, "CREATE TABLE SA_B (ID INTEGER)", CLI_STMT_CREATE_TABLE), 0);
    // A package with a different token answers -818, which starts the same single bind and retry
    // as a missing package does.
    EXPECT_EQ(outcomesOf(CLI_RT_EXECUTE_IMMEDIATE), (std::vector<int32_t>{-818, 0}));
    EXPECT_EQ(dbc->auto_bind_tried, 1);
}

TEST_F(LocalAutoBind, MissingBindFileIsReportedOnce) {
    cli_dbc* dbc = connect();
    ASSERT_NE(dbc, nullptr);
    // The folder is removed before the first statement runs, so the bind starts but has no file to
    // read.
    std::filesystem::remove_all(instance.path("bnd"));
    cli_stmt* stmt = newStmt(dbc);
    rtTestClearCallLog();
    EXPECT_EQ(run(stmt, "CREATE TABLE SA_B (ID INTEGER)", CLI_STMT_CREATE_TABLE), -1);
    EXPECT_EQ(outcomesOf(CLI_RT_EXECUTE_IMMEDIATE), std::vector<int32_t>{-805}) << "no retry";
    // The bind's own record, then the operation's -805.
    std::vector<int32_t> natives = nativesOf(&stmt->diag);
    // Sorting makes the check independent of the order in which the two records were added.
    std::sort(natives.begin(), natives.end());
    EXPECT_EQ(natives, (std::vector<int32_t>{-1008, -805}));
    // The next -805 on the connection runs no bind again.
    CLI_clearDiagList(&stmt->diag);
    EXPECT_EQ(run(stmt, "CREATE TABLE SA_B (ID INTEGER)", CLI_STMT_CREATE_TABLE), -1);
    // A second attempt would have added another -1008. A single record shows that the connection
    // remembers the failed try.
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 1);
    EXPECT_EQ(nativeOf(&stmt->diag), -805);
}

}  // namespace
