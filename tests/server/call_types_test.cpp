// The runtime calls each operation makes: package, call type, section and
// lists, read from the runtime's call log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "cli_package_tokens.h"
#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"
#include "server/static_module.h"
#include "server_access_fixture.h"

namespace {

// Runs single driver operations and checks what reached the runtime by reading its call log. Most
// tests set fields on the fixture's statement and connection by hand, run one operation through
// only(), and compare the recorded package, section, call type and lists. Where an operation must
// send nothing, the test clears the log itself and expects it to stay empty. Descriptors and row
// tables are lent to the statement, so each test detaches them before freeing them.
class CallTypes : public ServerAccessTest {
protected:
    // The one call `op` makes.
    rt_test_call only(const std::function<void()>& op) {
        // Clearing first keeps calls from set-up or an earlier step out of the count. With an
        // empty log a default record is returned, so the caller's own checks fail instead of
        // back() running on an empty vector.
        rtTestClearCallLog();
        op();
        std::vector<rt_test_call> log = calls();
        EXPECT_EQ(log.size(), 1u);
        return log.empty() ? rt_test_call{} : log.back();
    }
};

// Each row sets the three flags and the isolation, then names the expected call. The cursor flag
// turns an open into a re-open: 26 becomes 65, and with async and alternate both set it becomes
// 67. Execute immediate uses section 397, not the statement's section 5.
TEST_F(CallTypes, EachStatementOperationUsesItsCallTypeAndLists) {
    struct Case {
        const char* name;
        uint8_t async, cursor_open, alternate;
        uint32_t isolation;
        int op;  // 0 open, 1 close, 2 fetch, 3 execute, 4 exec immediate, 5 prepare query
        uint16_t call_type, section, input_list, output_list;
    } cases[] = {
        {"open", 0, 0, 0, CLI_ISOLATION_CS, 0, 26, 5, 0, 0},
        {"open async", 1, 0, 0, CLI_ISOLATION_CS, 0, 47, 5, 0, 0},
        {"open ignores the alternate flag", 0, 0, 1, CLI_ISOLATION_CS, 0, 26, 5, 0, 0},
        {"re-open", 0, 1, 0, CLI_ISOLATION_CS, 0, 65, 5, 0, 0},
        {"re-open async", 1, 1, 0, CLI_ISOLATION_CS, 0, 66, 5, 0, 0},
        {"re-open async alternate", 1, 1, 1, CLI_ISOLATION_CS, 0, 67, 5, 0, 0},
        {"re-open alternate", 0, 1, 1, CLI_ISOLATION_CS, 0, 68, 5, 0, 0},
        {"close", 0, 1, 0, CLI_ISOLATION_CS, 1, 20, 5, 0, 0},
        {"close alternate", 0, 1, 1, CLI_ISOLATION_RR, 1, 41, 5, 0, 0},
        {"NC close has no alternate form", 0, 1, 1, CLI_ISOLATION_NC, 1, 20, 5, 0, 0},
        {"fetch", 0, 1, 0, CLI_ISOLATION_CS, 2, 25, 5, 0, 1},
        {"fetch async", 1, 1, 0, CLI_ISOLATION_CS, 2, 46, 5, 0, 1},
        {"execute", 0, 0, 0, CLI_ISOLATION_UR, 3, 24, 5, 0, 0},
        {"execute async", 1, 0, 0, CLI_ISOLATION_UR, 3, 45, 5, 0, 0},
        {"execute immediate", 0, 0, 0, CLI_ISOLATION_RS, 4, 23, 397, 0, 0},
        {"execute immediate async", 1, 0, 0, CLI_ISOLATION_RS, 4, 44, 397, 0, 0},
        {"prepare of a query", 0, 0, 0, CLI_ISOLATION_CS, 5, 27, 5, 0, 1},
        {"prepare async", 1, 0, 0, CLI_ISOLATION_CS, 5, 51, 5, 0, 1},
    };
    // One descriptor serves as both the connection's and the statement's output area, so prepare
    // and fetch each have something to name as output list 1.
    cli_sqlda* shared = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&shared, 4, 0, nullptr), 0);
    dbc->conn_sqlda = shared;
    stmt->output_sqlda = shared;
    // Indexed by the isolation value itself, which is why unused positions hold empty strings.
    const char* packages[] = {"", "SQLL36N3", "SQLL16N3", "", "SQLL46N3", "", "", "", "SQLL26N3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stmt->options.async_enable = c.async;
        stmt->options.alt_runtime_calls = c.alternate;
        stmt->options.isolation = c.isolation;
        stmt->cursor_open = c.cursor_open;
        stmt->stmt_kind = c.op == 5 ? CLI_STMT_SELECT : CLI_STMT_UPDATE;
        // A fresh writable copy for each case, so nothing done to the buffer can carry over into
        // the next one.
        char text[] = "SELECT C1 FROM T1";
        rt_test_call call = only([&] {
            switch (c.op) {
                case 0: CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag); break;
                case 1: CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag); break;
                case 2: CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag); break;
                case 3: CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag); break;
                case 4: CLI_sectionExecImmediate(stmt, text, &stmt->sqlca, &stmt->diag); break;
                case 5: CLI_sectionPrepare(stmt, text, &stmt->sqlca, &stmt->diag); break;
            }
        });
        EXPECT_EQ(call.call_type, c.call_type);
        EXPECT_EQ(call.section, c.section);
        EXPECT_EQ(call.input_list, c.input_list);
        EXPECT_EQ(call.output_list, c.output_list);
        EXPECT_TRUE(call.has_info);
        EXPECT_EQ(call.creator, "NULLID");
        // NC is tested before the array is indexed, so its value never has to fit the nine entries
        // of packages.
        std::string package = c.isolation == CLI_ISOLATION_NC ? "SQLL56N3" : packages[c.isolation];
        EXPECT_EQ(call.package, package);
        // The token is looked up from the expected package name, so the check ties token and
        // package together without repeating a token value here.
        EXPECT_EQ(call.token, CLI_packageToken(package.c_str()));
        EXPECT_EQ(call.has_text, c.op == 4 || c.op == 5);
        if (call.has_text) {
            EXPECT_EQ(call.text, "SELECT C1 FROM T1");
        }
        // Diagnostics and connection state are put back after each case, so that one operation
        // cannot change how the next one runs.
        CLI_clearDiagList(&stmt->diag);
        dbc->state = CLI_DBC_CONNECTED;
    }
    // Both pointers refer to the same descriptor and would dangle once it is freed.
    dbc->conn_sqlda = nullptr;
    stmt->output_sqlda = nullptr;
    CLI_freeSqlda(&shared, nullptr);
}

TEST_F(CallTypes, InputDescriptorsGoAsTheListsTheirOperationNames) {
    cli_sqlda* input = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&input, 2, 0, nullptr), 0);
    // Two variables are allocated but only one is in use. The list must follow sqld, so a single
    // type, 496, is expected below.
    input->sqld = 1;
    input->sqlvar[0].sqltype = 496;
    // The table borrows this local array, so row_sqldas has to be emptied before the test returns.
    void* row[1] = {input};
    stmt->row_sqldas.slots = row;
    stmt->row_sqldas.used = 1;
    stmt->row_sqldas.capacity = 1;
    stmt->markers = 1;
    rt_test_call open = only([&] { CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(open.input_list, CLI_LIST_SQLDA);
    ASSERT_EQ(open.lists.size(), 1u);
    EXPECT_TRUE(open.lists[0].sqlda);
    EXPECT_EQ(open.lists[0].types, std::vector<uint16_t>{496});
    // Numbered markers are in the text: no input SQLDA.
    stmt->markers_copy = 1;
    rt_test_call numbered = only([&] { CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(numbered.input_list, 0);
    EXPECT_TRUE(numbered.lists.empty());
    stmt->markers_copy = 0;
    // DESCRIBE of a statement that is no query names output list 1 with no
    // SQLDA, and its input as list 2 under DescribeParam.
    dbc->describe_param = 1;
    // DESCRIBE takes its input from input_sqlda, whereas the open above took it from the row
    // table. The same descriptor is attached to both.
    stmt->input_sqlda = input;
    stmt->stmt_kind = CLI_STMT_INSERT;
    rt_test_call describe = only([&] { CLI_sectionDescribe(stmt, 3, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(describe.call_type, CLI_RT_DESCRIBE);
    EXPECT_EQ(describe.output_list, CLI_LIST_SQLDA);
    EXPECT_EQ(describe.input_list, CLI_LIST_INPUT);
    ASSERT_EQ(describe.lists.size(), 2u);
    EXPECT_EQ(describe.lists[0].id, CLI_LIST_SQLDA);
    EXPECT_EQ(describe.lists[0].count, 0);
    EXPECT_EQ(describe.lists[1].id, CLI_LIST_INPUT);
    stmt->input_sqlda = nullptr;
    stmt->row_sqldas = cli_handle_table{};
    stmt->markers = 0;
    CLI_freeSqlda(&input, nullptr);
}

TEST_F(CallTypes, CommitAndRollbackRunOnTheCsPackageWhateverTheIsolation) {
    stmt->options.isolation = CLI_ISOLATION_RR;
    // Without work marked open the COMMIT would return 0 and log nothing, as the last step of this
    // test shows.
    dbc->uow_open = 1;
    rt_test_call commit = only([&] { CLI_commitWork(dbc, &dbc->sqlca, &dbc->diag); });
    EXPECT_EQ(commit.call_type, CLI_RT_COMMIT);
    EXPECT_EQ(commit.section, 0);
    EXPECT_EQ(commit.package, "SQLL16N3");
    rt_test_call rollback = only([&] { CLI_rollbackWork(dbc, &dbc->sqlca, &dbc->diag); });
    EXPECT_EQ(rollback.call_type, CLI_RT_ROLLBACK);
    EXPECT_EQ(rollback.package, "SQLL16N3");
    // No work open anywhere: COMMIT makes no call.
    dbc->uow_open = 0;
    // The rollback is still in the log and would make the empty check fail.
    rtTestClearCallLog();
    EXPECT_EQ(CLI_commitWork(dbc, &dbc->sqlca, &dbc->diag), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(CallTypes, CompoundRequestListsRestartForEachSubStatement) {
    cli_sqlda* a = nullptr;
    cli_sqlda* b = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&a, 1, 0, nullptr), 0);
    ASSERT_EQ(CLI_allocSqlda(&b, 1, 0, nullptr), 0);
    // The first descriptor appears twice on purpose. Lists are numbered by position, not by
    // descriptor, so the three rows get 2, 3 and 4.
    cli_sqlda* first[3] = {a, b, a};
    // The second sub-statement has no input descriptors, so both of its rows carry list 0.
    cli_sqlda* const* lists[2] = {first, nullptr};
    uint16_t sections[2] = {7, 9};
    uint32_t counts[2] = {3, 2};
    // Atomic requests use 30, or 49 when async. Non-atomic ones use 38 or 58, and with array input
    // 60 or 62.
    struct Case {
        uint8_t async, array_input;
        int32_t atomic;
        uint16_t type;
    } cases[] = {{0, 0, 1, 30}, {1, 0, 1, 49}, {0, 0, 0, 38},
                 {1, 0, 0, 58}, {0, 1, 0, 60}, {1, 1, 0, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        rt_test_call call = only([&] {
            SQLCA sqlca{};
            CLI_dynCompound(&cli_dyn_modules[CLI_DYN_CS], sections, c.async, c.array_input, lists,
                            counts, 2, c.atomic, &sqlca);
        });
        EXPECT_EQ(call.call_type, c.type);
        EXPECT_FALSE(call.has_info);
        // Each section is repeated once per row: counts 3 and 2 turn sections 7 and 9 into five
        // entries.
        EXPECT_EQ(call.compound_sections, (std::vector<uint16_t>{7, 7, 7, 9, 9}));
        EXPECT_EQ(call.compound_lists, (std::vector<uint16_t>{2, 3, 4, 0, 0}));
    }
    CLI_freeSqlda(&a, nullptr);
    CLI_freeSqlda(&b, nullptr);
}

TEST_F(CallTypes, StaticStatementsCarryTheirHostVariables) {
    int32_t length = 0;
    // Type 965 is the nullable form of 964. The call has to pick the same section as the plain
    // type and send 964 in its input list.
    rt_test_call locator =
        only([&] { CLI_esqlLocatorLength(stmt, 77, &length, 965, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(locator.package, "SQLL96N3");
    EXPECT_EQ(locator.call_type, CLI_RT_EXECUTE);
    EXPECT_EQ(locator.section, 2) << "a nullable CLOB locator takes the CLOB section";
    EXPECT_EQ(locator.input_list, CLI_LIST_INPUT);
    EXPECT_EQ(locator.output_list, CLI_LIST_OUTPUT);
    ASSERT_EQ(locator.lists.size(), 2u);
    EXPECT_EQ(locator.lists[0].statement, 3);
    EXPECT_EQ(locator.lists[0].types, std::vector<uint16_t>{964});
    EXPECT_EQ(locator.lists[1].statement, 4);
    // The length comes back as 497, an integer with an indicator, so a null answer can be told
    // from a number.
    EXPECT_EQ(locator.lists[1].types, std::vector<uint16_t>{497});

    rt_test_call optimization =
        only([&] { CLI_setOptimizationLevel(dbc, 5, &dbc->sqlca, &dbc->diag); });
    EXPECT_EQ(optimization.section, 6);
    ASSERT_EQ(optimization.lists.size(), 1u);
    EXPECT_EQ(optimization.lists[0].statement, 10);
    EXPECT_EQ(optimization.lists[0].types, std::vector<uint16_t>{496});

    // Unlike the optimization level, which travels as an integer variable, mode 1 arrives as
    // section 4 with no data.
    rt_test_call explain = only([&] { CLI_setExplainMode(dbc, 1, &dbc->sqlca, &dbc->diag); });
    EXPECT_EQ(explain.section, 4);
    EXPECT_TRUE(explain.lists.empty()) << "no host variables, no lists";

    SQLCA sqlca{};
    rt_test_call set = only([&] { CLI_esqlSetConnection("SAMPLE", &sqlca); });
    EXPECT_EQ(set.call_type, CLI_RT_CONNECTION);
    // For connection calls the section field holds the connection function instead of a package
    // section.
    EXPECT_EQ(set.section, CLI_RT_CONN_SET);
    rt_test_call release = only([&] { CLI_esqlReleaseConnection("SAMPLE", &sqlca); });
    EXPECT_EQ(release.section, CLI_RT_CONN_RELEASE);
    ASSERT_EQ(release.lists.size(), 1u);
    EXPECT_EQ(release.lists[0].statement, 12);

    // An alias the 19-byte host variable cannot hold is never cut short.
    rtTestClearCallLog();
    // The alias has 22 characters, so it is refused before any call is made.
    EXPECT_LT(CLI_esqlSetConnection("A_VERY_LONG_ALIAS_NAME", &sqlca), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(CallTypes, FreeLocatorOfAnIntegerParameterSendsNothing) {
    cli_sqlda* input = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&input, 1, 0, nullptr), 0);
    uint32_t value = 9;
    input->sqld = 1;
    input->sqlvar[0].sqltype = 496;
    input->sqlvar[0].sqldata = &value;
    void* row[1] = {input};
    stmt->row_sqldas.slots = row;
    stmt->row_sqldas.used = 1;
    stmt->stmt_kind = CLI_STMT_FREE_LOCATOR_PARAM;
    // The log is cleared by hand because only() insists on exactly one call and this operation
    // must make none.
    rtTestClearCallLog();
    EXPECT_EQ(CLI_esqlFreeLocator(stmt, &stmt->sqlca, &stmt->diag), -1);
    EXPECT_EQ(stateOf(&stmt->diag), "07006");
    EXPECT_TRUE(calls().empty());
    // Only the type changes, to a nullable locator type. The value stays the same, so the type
    // alone decides whether the call goes out.
    input->sqlvar[0].sqltype = 961;
    rt_test_call call = only([&] { CLI_esqlFreeLocator(stmt, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(call.call_type, CLI_RT_FREE_LOCATOR);
    ASSERT_EQ(call.lists.size(), 1u);
    EXPECT_EQ(call.lists[0].statement, 7);
    stmt->row_sqldas = cli_handle_table{};
    CLI_freeSqlda(&input, nullptr);
}

TEST_F(CallTypes, WideCharacterWordGoesWithEveryDynamicPackage) {
    // The setters take no connection or statement, so the value would outlive this test if it were
    // not set back to 0. The second execute also shows that the word is picked up anew for each
    // call.
    CLI_dynSetWcharTypeCS(1);
    CLI_dynSetWcharTypeRR(1);
    stmt->options.isolation = CLI_ISOLATION_RR;
    rt_test_call call = only([&] { CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(call.wchar_type, 1);
    CLI_dynSetWcharTypeCS(0);
    CLI_dynSetWcharTypeRR(0);
    call = only([&] { CLI_sectionExecute(stmt, &stmt->sqlca, &stmt->diag); });
    EXPECT_EQ(call.wchar_type, 0);
}

}  // namespace
