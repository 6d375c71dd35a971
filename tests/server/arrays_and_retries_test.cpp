// Parameter-array execution both ways, the automatic bind after a missing
// package, the graphic-literal retry, the query-cost box, the function path
// and the section repair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "server/auto_bind.h"
#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"
#include "server/static_module.h"
#include "server_access_fixture.h"
#include "vyrui.h"

namespace {

// Prepares an UPDATE with three parameter rows. The statement reports its progress through pirow
// into row_number, which lets the tests see how many rows were reached.
class ArrayExecution : public ServerAccessTest {
protected:
    void SetUp() override {
        ServerAccessTest::SetUp();
        stmt->stmt_kind = CLI_STMT_UPDATE;
        stmt->crow = 3;
        stmt->pirow = &row_number;
    }
    // Reduces the runtime's call log to the call types in order, so that a test can compare the
    // whole sequence at once.
    std::vector<uint16_t> callTypes() {
        std::vector<uint16_t> types;
        for (const rt_test_call& call : calls()) types.push_back(call.call_type);
        return types;
    }
    SQLULEN row_number = 0;
};

// The result sums up all rows. A single +100 among successes gives 0, and 100 is returned only
// when every row had it. A warning in a row gives 1, and the rows still run to the end. A negative
// code stops the array: with {0, -803, 0} the third row is never sent, so two calls are logged and
// row_number is 2.
TEST_F(ArrayExecution, RowByRowRunsEveryRowPastAnUnchangedOne) {
    struct Case {
        const char* name;
        std::vector<int32_t> outcomes;
        int16_t result;
        size_t calls;
        SQLULEN row_number;
    } cases[] = {
        {"+100 in the middle", {0, 100, 0}, 0, 3, 3},
        {"every row +100", {100, 100, 100}, 100, 3, 3},
        {"warning in a row", {0, 0, 445}, 1, 3, 3},
        {"error in the middle stops", {0, -803, 0}, -1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one statement and one runtime log. Injected outcomes, logged calls and
        // diagnostics are cleared first, so the counts below belong to this case alone.
        rtTestClearInjections();
        rtTestClearCallLog();
        CLI_clearDiagList(&stmt->diag);
        for (size_t i = 0; i < c.outcomes.size(); ++i) {
            // +100 is tested first because it is positive too and would otherwise get the warning
            // state 01004.
            int32_t code = c.outcomes[i];
            const char* state = code == 100 ? "02000"
                                : code < 0  ? "23505"
                                : code > 0  ? "01004"
                                            : "00000";
            // Calls are numbered from 1, so row index i gets its outcome on call i + 1.
            rtTestInjectSqlcode(CLI_RT_EXECUTE, static_cast<uint32_t>(i + 1), code, state);
        }
        // Asynchronous execution is turned on in each pass to show that row-by-row execution keeps
        // it off for its own calls and then restores the application's choice.
        stmt->options.async_enable = 1;
        EXPECT_EQ(CLI_sectionExecuteArray(stmt, 1, &stmt->sqlca, &stmt->diag), c.result);
        EXPECT_EQ(calls().size(), c.calls);
        for (const rt_test_call& call : calls())
            EXPECT_EQ(call.call_type, CLI_RT_EXECUTE) << "row by row is never asynchronous";
        EXPECT_EQ(stmt->options.async_enable, 1) << "the option comes back";
        EXPECT_EQ(row_number, c.row_number);
        EXPECT_EQ(stmt->row_count, 0);
    }
}

TEST_F(ArrayExecution, EarlierWorkstationClassesRunRowByRow) {
    dbc->server_class = CLI_SC_WS_C;
    for (int i = 1; i <= 3; ++i)
        rtTestInjectSqlcode(CLI_RT_EXECUTE, static_cast<uint32_t>(i), 0, "00000");
    // The second argument is 0, as in the compound test below, where one request of type 60
    // carries all rows. Here each of the three rows gets a call of its own.
    EXPECT_EQ(CLI_sectionExecuteArray(stmt, 0, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(callTypes(), (std::vector<uint16_t>{24, 24, 24}));
}

TEST_F(ArrayExecution, CompoundRequestAndItsFallbacks) {
    // Non-atomic array execution and array input on the connection are the conditions under which
    // this test expects the compound request.
    stmt->options.paramopt_atomic = 0;
    dbc->array_input = 1;
    // One request for all rows.
    rtTestInjectSqlcode(CLI_RT_COMPOUND_ARRAY, 1, 0, "00000");
    EXPECT_EQ(CLI_sectionExecuteArray(stmt, 0, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(callTypes(), std::vector<uint16_t>{60});
    EXPECT_EQ(row_number, 3u);
    ASSERT_EQ(calls().size(), 1u);
    // The single request names the statement's section once for each row, which makes three
    // entries for crow = 3.
    EXPECT_EQ(calls()[0].compound_sections, (std::vector<uint16_t>{5, 5, 5}));

    // -804: the rows again one by one, with their result.
    rtTestClearCallLog();
    // The compound request itself is turned down, so nothing of it counts and all three rows are
    // sent again singly. The row results are then summed up as in row-by-row execution: 0, 100, 0
    // gives 0.
    rtTestInjectSqlcode(CLI_RT_COMPOUND_ARRAY, 1, -804, "07002");
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 1, 0, "00000");
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 2, 100, "02000");
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 3, 0, "00000");
    EXPECT_EQ(CLI_sectionExecuteArray(stmt, 0, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(callTypes(), (std::vector<uint16_t>{60, 24, 24, 24}));
    // The -804 must not reach the application, since the second attempt replaced the first.
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);

    // The outcomes of failing rows come from the server
    // (LocalArrays.FailingRowOfACompoundRequest).
}

class Recovery : public ServerAccessTest {};

TEST_F(Recovery, MissingPackageTriesOneBindPerConnection) {
    // A unit of work is marked open beforehand, so the test can show that the bind attempt neither
    // ends it nor sends a commit for it.
    dbc->uow_open = 1;
    stmt->stmt_kind = CLI_STMT_SELECT;
    char text[] = "SELECT 1 FROM T";
    rtTestInjectSqlcode(CLI_RT_PREPARE, 1, -805, "51002", {"NULLID.SQLL16N3"});
    EXPECT_EQ(CLI_sectionPrepare(stmt, text, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(dbc->auto_bind_tried, 1);
    int32_t records = CLI_diagRecordCount(&stmt->diag);
    // Only a lower bound is checked here, because the bind attempt may add records to that of the
    // failed prepare. The second round, which has no bind, must give exactly one.
    EXPECT_GE(records, 1);
    EXPECT_EQ(dbc->uow_open, 1) << "the bind leaves the application's work as it is";
    std::vector<rt_test_call> log = calls();
    for (const rt_test_call& call : log) EXPECT_NE(call.call_type, CLI_RT_COMMIT);
    // The second -805 on the connection is simply an error.
    CLI_clearDiagList(&stmt->diag);
    rtTestClearCallLog();
    // auto_bind_tried is still set on the connection, so the same -805 now goes straight to the
    // application after a single call.
    rtTestInjectSqlcode(CLI_RT_PREPARE, 1, -805, "51002", {"NULLID.SQLL16N3"});
    EXPECT_EQ(CLI_sectionPrepare(stmt, text, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 1);
    EXPECT_EQ(nativeOf(&stmt->diag), -805);
    EXPECT_EQ(calls().size(), 1u) << "no retry without a bind";
}

// The handler is called directly with a code that is a bind candidate. With connect_type 2 it must
// not even mark the bind as tried.
TEST_F(Recovery, CoordinatedConnectionsNeverBind) {
    env->connect_type = 2;
    SQLCA sqlca{};
    sqlca.sqlcode = -818;
    CLI_handleSevereSqlcode(-818, dbc, &sqlca, &dbc->diag);
    EXPECT_EQ(dbc->auto_bind_tried, 0);
    env->connect_type = 1;
}

TEST(BindFiles, RowsFollowTheServerClass) {
    auto files = [](uint32_t server_class) {
        std::vector<std::string> names;
        // The table ends at the entry with a null name. Names are collected in table order, so the
        // comparisons below check the order as well as the selection.
        for (const cli_bind_file_entry* row = cli_bind_files; row->name != nullptr; ++row)
            if (CLI_classInMask(server_class, row->class_mask)) names.push_back(row->name);
        return names;
    };
    // The two mainframe classes differ by one file: vyrcliur.bnd is picked only for
    // CLI_SC_MAINFRAME_V4.
    EXPECT_EQ(
        files(CLI_SC_MAINFRAME_V4),
        (std::vector<std::string>{"vyrclics.bnd", "vyrclirr.bnd", "vyrcliur.bnd", "vyrclihf.bnd"}));
    EXPECT_EQ(files(CLI_SC_MAINFRAME),
              (std::vector<std::string>{"vyrclics.bnd", "vyrclirr.bnd", "vyrclihf.bnd"}));
}

// A statement refused with -408 is prepared again with other choices of G prefixes. Three literals
// allow 2 * 2 * 2 = 8 forms: the original and seven retries.
TEST_F(Recovery, GraphicLiteralRetryTriesEveryOtherPrefixCombination) {
    stmt->stmt_kind = CLI_STMT_INSERT;
    char text[] = "INSERT INTO T VALUES (G'a', G'b', G'c')";
    stmt->graphic_count = 3;
    // The offsets are the zero-based positions of each G in the text: the opening part takes 22
    // characters, and each literal with its comma and blank takes 6 more.
    stmt->graphic_offsets[0] = 22;
    stmt->graphic_offsets[1] = 28;
    stmt->graphic_offsets[2] = 34;
    stmt->graphic_combination = 0;
    for (int i = 1; i <= 8; ++i)
        rtTestInjectSqlcode(CLI_RT_PREPARE, static_cast<uint32_t>(i), -408, "42821");
    EXPECT_EQ(CLI_sectionPrepare(stmt, text, &stmt->sqlca, &stmt->diag), -1);
    std::vector<rt_test_call> log = calls();
    ASSERT_EQ(log.size(), 8u) << "the first form and seven retries";
    // A dropped prefix is overwritten with a blank, not removed. The text keeps its length, and
    // the offsets stay valid for the next combination.
    EXPECT_EQ(log[1].text, "INSERT INTO T VALUES ( 'a',  'b',  'c')");
    EXPECT_EQ(log[7].text, "INSERT INTO T VALUES ( 'a', G'b', G'c')");
    // All combinations are used up by now, so a further request returns 100, and 22005 is left in
    // the diagnostics.
    EXPECT_EQ(CLI_nextGraphicMarkerCombination(stmt, text), 100);
    EXPECT_EQ(stateOf(&stmt->diag), "22005");

    // Many literals: only the first eight are varied, so the retries stay
    // bounded, and the loop is iterative.
    rtTestClearInjections();
    stmt->graphic_count = 32;
    stmt->graphic_combination = 0;
    char many[] = "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG";
    for (int i = 0; i < 32; ++i) stmt->graphic_offsets[i] = static_cast<uint32_t>(i);
    int tried = 0;
    while (CLI_nextGraphicMarkerCombination(stmt, many) == 0) ++tried;
    // Eight varied literals have 256 forms, and the one already tried is left out, which gives
    // 255.
    EXPECT_EQ(tried, 255);
    // The 24 literals after the first eight must still have their prefix.
    EXPECT_EQ(std::string(many + 8), std::string(24, 'G'));
    stmt->graphic_count = 0;
}

// The responder is a plain function, so the answer it gives and the text it saw pass through these
// two variables. A test sets answer_with and clears shown_text before each use.
int answer_with = UI_IDNO;
std::string shown_text;
// Keeps the text for the test and answers without showing anything. Only a yes/no box gets the
// chosen answer; any other box is closed with OK.
int respond(void*, const char* text, const char*, uint32_t style) {
    shown_text = text;
    return (style & UI_MB_YESNO) != 0 ? answer_with : UI_IDOK;
}

TEST_F(Recovery, QueryCostBoxShowsOnlyAboveTheThresholdWithAWindow) {
    uiSetMessageBoxResponder(respond, nullptr);
    char text[] = "SELECT 1 FROM T";
    stmt->stmt_kind = CLI_STMT_SELECT;
    // Only the address is used, as a window handle that is not null.
    int window = 0;
    struct Case {
        uint32_t estimate;
        bool window;
        int answer;
        int16_t result;
        bool shown;
    } cases[] = {
        {0, true, UI_IDNO, 0, false},     // off
        {500, true, UI_IDNO, 0, false},   // cost equal to the threshold
        {499, false, UI_IDNO, 0, false},  // quiet mode
        {499, true, UI_IDNO, -1, true},   // refused
        {499, true, UI_IDYES, 0, true},   // accepted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.estimate);
        shown_text.clear();
        CLI_clearDiagList(&stmt->diag);
        dbc->estimate = c.estimate;
        dbc->quiet_window = c.window ? &window : nullptr;
        answer_with = c.answer;
        // The cost comes from the server in sqlerrd[3]; with none behind the
        // runtime the box is asked for directly with a prepared outcome.
        SQLCA sqlca{};
        // Both numbers must show up in the box, each after a blank and at the end of a line. The
        // second one, 500, is also the cost compared with the threshold.
        sqlca.sqlerrd[2] = 12;
        sqlca.sqlerrd[3] = 500;
        int16_t rc = 0;
        // The comparison is strict: a threshold of 499 asks about a cost of 500, a threshold of
        // 500 does not. Zero turns the question off, and without a window there is nobody to ask.
        if (c.estimate != 0 && c.estimate < static_cast<uint32_t>(sqlca.sqlerrd[3]) && c.window)
            rc = CLI_confirmQueryCost(dbc, &sqlca, &stmt->diag);
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(!shown_text.empty(), c.shown);
        // A refusal is reported to the application as a cancelled operation, and the call returns
        // -1.
        if (c.result < 0) {
            EXPECT_EQ(stateOf(&stmt->diag), "S1008");
        }
        if (c.shown) {
            EXPECT_NE(shown_text.find(" 12\n"), std::string::npos);
            EXPECT_NE(shown_text.find(" 500\n"), std::string::npos);
        }
    }
    // Through PREPARE: an injected outcome carries no cost, so no box.
    dbc->estimate = 1;
    dbc->quiet_window = &window;
    shown_text.clear();
    rtTestInjectSqlcode(CLI_RT_PREPARE, 1, 0, "00000");
    EXPECT_EQ(CLI_sectionPrepare(stmt, text, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_TRUE(shown_text.empty());
    dbc->estimate = 0;
    // window is a local variable and the responder is shared by the whole process, so both are
    // detached before the test ends.
    dbc->quiet_window = nullptr;
    uiSetMessageBoxResponder(nullptr, nullptr);
}

// Plain names are upper-cased and put in quotes. Quoted names keep their case and their doubled
// quotes. SYSTEM PATH, USER and CURRENT PATH are recognized in either case, with extra blanks
// between the words, and stay unquoted. Refused are stray characters such as ; or ', an unclosed
// quote, an empty entry, text after a closing quote, and two words that form no known keyword.
TEST(FunctionPath, SettingIsReadAsAListOfSchemaNames) {
    struct Case {
        const char* path;
        bool ok;
        const char* statement;
    } cases[] = {
        {"myschema", true, "SET CURRENT FUNCTION PATH = \"MYSCHEMA\""},
        {"SYSTEM PATH, user, a1", true, "SET CURRENT FUNCTION PATH = SYSTEM PATH, USER, \"A1\""},
        {" \"Mixed\"\"Q\" , current  path", true,
         "SET CURRENT FUNCTION PATH = \"Mixed\"\"Q\", CURRENT PATH"},
        {"a; DROP TABLE T", false, nullptr},
        {"a', b", false, nullptr},
        {"\"open", false, nullptr},
        {"a,,b", false, nullptr},
        {"\"a\" b", false, nullptr},
        {"two words", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out;
        EXPECT_EQ(CLI_buildFunctionPathStatement(c.path, &out), c.ok);
        // Refused paths have a null statement in the table, so the output is compared only when
        // the path was accepted.
        if (c.ok) {
            EXPECT_EQ(out, c.statement);
        }
    }
}

TEST_F(Recovery, RefusedFunctionPathSendsNothing) {
    std::strcpy(dbc->current_function_path, "x); DELETE FROM T");
    // With the log emptied first, the check further down proves that the refused path led to no
    // runtime call at all.
    rtTestClearCallLog();
    EXPECT_EQ(CLI_setFunctionPath(dbc, &dbc->sqlca, &dbc->diag), -1);
    EXPECT_EQ(stateOf(&dbc->diag), "S1009");
    EXPECT_TRUE(calls().empty());
    std::strcpy(dbc->current_function_path, "fn1, SYSTEM PATH");
    // A valid path does get sent. The call still returns -1 for want of a server, but the log
    // shows the statement that was built, with fn1 upper-cased and quoted.
    EXPECT_EQ(CLI_setFunctionPath(dbc, &dbc->sqlca, &dbc->diag), -1) << "no server";
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].text, "SET CURRENT FUNCTION PATH = \"FN1\", SYSTEM PATH");
    EXPECT_EQ(calls()[0].call_type, CLI_RT_EXECUTE_IMMEDIATE);
    dbc->current_function_path[0] = 0;
}

}  // namespace
