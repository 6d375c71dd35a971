// The shared module frame against the local server, through the tests' own
// family: static sections and their busy flags, the result SQLDA of a
// template, the outcome of the runtime calls.

#include "catalog/dialects/catalog_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/catalog_section_flags.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "catalog/dialects/catalog_templates.h"
#include "catalog_fixture.h"
#include "server/sqlca_mapping.h"
#include "server/statement_ops.h"

namespace {

// Text buffers for every variable of a statement's output SQLDA, as the
// fetch set-up points them for character bindings.
class RowBuffers {
public:
    explicit RowBuffers(cli_stmt* stmt) : stmt_(stmt) {
        cli_sqlda* area = stmt->output_sqlda;
        const int n = area != nullptr ? area->sqld : 0;
        values_.assign(static_cast<size_t>(n), std::vector<char>(40, 0));
        indicators_.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            area->sqlvar[i].sqltype = 461;
            area->sqlvar[i].sqllen = 40;
            area->sqlvar[i].sqldata = values_[static_cast<size_t>(i)].data();
            area->sqlvar[i].sqlind = &indicators_[static_cast<size_t>(i)];
        }
    }
    ~RowBuffers() {
        cli_sqlda* area = stmt_->output_sqlda;
        for (int i = 0; area != nullptr && i < area->sqld; ++i) {
            area->sqlvar[i].sqldata = nullptr;
            area->sqlvar[i].sqlind = nullptr;
        }
    }
    std::string row() const {
        std::string out;
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i > 0) out += ' ';
            out += indicators_[i] < 0 ? "-" : std::string(values_[i].data());
        }
        return out;
    }

private:
    cli_stmt* stmt_;
    std::vector<std::vector<char>> values_;
    std::vector<int16_t> indicators_;
};

class ModuleFrame : public CatalogServerTest {
protected:
    void SetUp() override {
        CatalogServerTest::SetUp();
        if (HasFatalFailure()) return;
        s1 = stmtOf(h1);
        s2 = stmtOf(h2);
    }
    int16_t open(cli_stmt* stmt, const char* schema, const char* table = nullptr,
                 int16_t query = TEST_QUERY_OBJECTS) {
        stmt->cli_catalog_query_id = query;
        return CLI_catalogModuleOpen(&test_family, stmt, schema, table, nullptr, &stmt->sqlca,
                                     &stmt->diag);
    }
    std::vector<std::string> rows(cli_stmt* stmt) {
        RowBuffers buffers(stmt);
        std::vector<std::string> out;
        int16_t rc;
        while ((rc = CLI_catalogModuleFetch(&test_family, stmt, &stmt->sqlca, &stmt->diag)) ==
               SQL_SUCCESS)
            out.push_back(buffers.row());
        if (rc != SQL_NO_DATA_FOUND) out.push_back("fetch " + std::to_string(rc));
        return out;
    }
    int16_t close(cli_stmt* stmt) {
        return CLI_catalogModuleClose(&test_family, stmt, &stmt->sqlca, &stmt->diag);
    }
    cli_stmt* s1 = nullptr;
    cli_stmt* s2 = nullptr;
};

TEST_F(ModuleFrame, StaticOpenFetchAndCloseOfASection) {
    ASSERT_EQ(open(s1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(s1->static_section, 1);
    EXPECT_EQ(s1->catalog_section, 1);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 1);
    EXPECT_EQ(s1->stmt_kind, CLI_STMT_RESULT_SET);
    EXPECT_EQ(s1->cursor_open, 1);
    EXPECT_EQ(s1->state, CLI_STATE_RESULT);

    // The result SQLDA is the template's, described and with no buffers yet.
    cli_sqlda* area = s1->output_sqlda;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(std::memcmp(area->sqldaid, "SQLDA   ", 8), 0);
    ASSERT_EQ(area->sqld, 3);
    EXPECT_EQ(area->sqldabc, static_cast<int32_t>(CLI_SQLDA_SIZE(3)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(area->sqlvar[i].sqldata, nullptr) << i;
        EXPECT_EQ(area->sqlvar[i].sqlind, nullptr) << i;
        EXPECT_EQ(s1->col_desc[i].ccsid, 1u) << "character data, not bit data";
        EXPECT_EQ(s1->col_desc[i].presented_type, test_objects_template.columns[i].sqltype);
    }
    EXPECT_EQ(s1->col_desc[1].length, 18);
    EXPECT_EQ(std::string(area->sqlvar[1].name, static_cast<size_t>(area->sqlvar[1].namelen)),
              "NAME");

    // The OPEN ran on section 1 of the family's package with the schema as
    // one NUL-terminated host variable of 9 bytes.
    bool seen = false;
    for (const rt_test_call& call : rtTestCallLog()) {
        if (call.call_type != CLI_RT_OPEN) continue;
        seen = true;
        EXPECT_EQ(call.package, "TCATFAM1");
        EXPECT_EQ(call.section, 1);
        EXPECT_EQ(call.input_list, CLI_LIST_INPUT);
        ASSERT_EQ(call.lists.size(), 1u);
        EXPECT_EQ(call.lists[0].statement, 1);
        EXPECT_EQ(call.lists[0].types, std::vector<uint16_t>{460});
        EXPECT_EQ(call.sqlcode, 0);
    }
    EXPECT_TRUE(seen);

    EXPECT_EQ(rows(s1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
    EXPECT_EQ(close(s1), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(s1->cursor_open, 0);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0) << "the close frees the section";
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CLOSE, 1), 1);
}

TEST_F(ModuleFrame, TheSectionOfAnOpenCursorIsBusyForOtherStatements) {
    ASSERT_EQ(open(s1, nullptr), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(s1->catalog_section, 2);
    // The same section would be opened twice: the second statement's query
    // runs as text (whatever the text path then answers).
    open(s2, nullptr);
    EXPECT_EQ(s2->static_section, 0);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_OPEN, 2), 1) << "one OPEN of section 2";
    EXPECT_EQ(dbc()->cli_section_in_use[2], 1);
    // Another section of the package is free.
    EXPECT_EQ(open(s2, "U1"), SQL_SUCCESS) << statesOf(h2);
    EXPECT_EQ(s2->catalog_section, 1);
    EXPECT_EQ(close(s2), SQL_SUCCESS);
    EXPECT_EQ(close(s1), SQL_SUCCESS);
    EXPECT_EQ(dbc()->cli_section_in_use[2], 0);
    // Once closed, the section serves the next query again.
    ASSERT_EQ(open(s2, nullptr), SQL_SUCCESS);
    EXPECT_EQ(s2->static_section, 1);
    EXPECT_EQ(rows(s2), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V", "U1 T2 T"}));
    EXPECT_EQ(close(s2), SQL_SUCCESS);
}

TEST_F(ModuleFrame, TextOnlyConnectionsAndLongNamesNeverOpenASection) {
    // A name one byte longer than its host variable.
    open(s1, "ADMINXYZW");
    EXPECT_EQ(s1->static_section, 0);
    EXPECT_EQ(familyCalls(CLI_RT_OPEN), 0);
    // The connection runs every catalog query as text (Dynamic).
    dbc()->cli_section_in_use[CLI_CATALOG_TEXT_ONLY] = 1;
    open(s2, "ADMIN");
    EXPECT_EQ(s2->static_section, 0);
    EXPECT_EQ(familyCalls(CLI_RT_OPEN), 0);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
}

TEST_F(ModuleFrame, StillExecutingMarksNoSectionUntilTheOpenEnds) {
    s1->options.async_enable = 1;
    rtTestInjectSqlcode(CLI_RT_OPEN_ASYNC, 1, 16, "00000");
    EXPECT_EQ(open(s1, "ADMIN"), 2);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
    EXPECT_EQ(s1->static_section, 0);
    EXPECT_EQ(s1->cursor_open, 0);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_OPEN_ASYNC, 1), 1)
        << "an asynchronous statement opens with 47";
    // Called again, the open runs to its end on the section.
    int16_t rc = 2;
    for (int i = 0; i < 500 && rc == 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = open(s1, "ADMIN");
    }
    ASSERT_EQ(rc, SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 1);
    s1->options.async_enable = 0;
    EXPECT_EQ(rows(s1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
    EXPECT_EQ(close(s1), SQL_SUCCESS);
}

TEST_F(ModuleFrame, ACancelDuringTheOpenClosesTheSection) {
    s1->cancel_requested = 1;
    EXPECT_EQ(open(s1, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "S1008");
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CLOSE, 1), 1);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
    EXPECT_EQ(s1->cursor_open, 0);
}

TEST_F(ModuleFrame, ServerOutcomesOfTheRuntimeCalls) {
    // A failed OPEN leaves its section marked: the query runs as text until
    // a rollback clears the marks.
    rtTestInjectSqlcode(CLI_RT_OPEN, 1, -204, "42704");
    EXPECT_EQ(open(s1, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "42704");
    EXPECT_EQ(s1->cursor_open, 0);
    EXPECT_NE(s1->stmt_kind, CLI_STMT_RESULT_SET);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 1);
    SQLCA sqlca{};
    ASSERT_EQ(CLI_resetConnStatements(dbc(), 0, &sqlca, &dbc()->diag), 0);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);

    // A warning at the OPEN is with information.
    rtTestInjectSqlcode(CLI_RT_OPEN, 1, 445, "01004");
    EXPECT_EQ(open(s1, "ADMIN"), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statesOf(h1), "01004");
    // A cursor the server has closed already counts as closed.
    rtTestInjectSqlcode(CLI_RT_CLOSE, 1, -501, "24501");
    EXPECT_EQ(close(s1), SQL_SUCCESS);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
    // A failed CLOSE keeps the section and the cursor. (Section 1 stays
    // open on the server: the injected answer replaced its CLOSE.)
    ASSERT_EQ(open(s2, nullptr), SQL_SUCCESS) << statesOf(h2);
    rtTestInjectSqlcode(CLI_RT_CLOSE, 1, -901, "58004");
    EXPECT_EQ(close(s2), SQL_ERROR);
    EXPECT_EQ(s2->cursor_open, 1);
    EXPECT_EQ(dbc()->cli_section_in_use[2], 1);
    EXPECT_EQ(close(s2), SQL_SUCCESS);
    EXPECT_EQ(dbc()->cli_section_in_use[2], 0);
}

TEST_F(ModuleFrame, AfterAnAutomaticBindTheOpenRunsOnceMore) {
    // The automatic bind raises the retry flag; the failed run's section
    // mark and diagnostics go, and the second run opens the section.
    rtTestInjectSqlcode(CLI_RT_OPEN, 1, -204, "42704");
    dbc()->retry_after_bind = 1;
    EXPECT_EQ(open(s1, "U1"), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(dbc()->retry_after_bind, 0);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_OPEN, 1), 2);
    EXPECT_EQ(s1->static_section, 1);
    EXPECT_EQ(statesOf(h1), "");
    EXPECT_EQ(rows(s1), (std::vector<std::string>{"U1 T2 T"}));
    EXPECT_EQ(close(s1), SQL_SUCCESS);
    // Without the flag a failure is the result, once.
    rtTestClearCallLog();
    rtTestInjectSqlcode(CLI_RT_OPEN, 1, -204, "42704");
    EXPECT_EQ(open(s1, "U1"), SQL_ERROR);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_OPEN), 1);
}

TEST_F(ModuleFrame, SecondStageSectionsAreTrackedToo) {
    ASSERT_EQ(open(s1, nullptr, nullptr, TEST_QUERY_TWO_STAGES), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(rows(s1),
              (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V", "U1 T2 T", "U1 T2 T"}));
    EXPECT_EQ(dbc()->cli_section_in_use[1], 1) << "the second stage's section is open";
    EXPECT_EQ(dbc()->cli_section_in_use[2], 1);
    // Meanwhile the query of section 1 runs as text on another statement.
    open(s2, "U1");
    EXPECT_EQ(s2->static_section, 0);
    EXPECT_EQ(close(s1), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CLOSE, 1), 1);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CLOSE, 2), 1);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
    EXPECT_EQ(dbc()->cli_section_in_use[2], 0);

    // With section 1 open on another statement the second stage is not
    // opened a second time.
    rtTestClearCallLog();
    test_family_busy_stages = 0;
    ASSERT_EQ(open(s2, "U1"), SQL_SUCCESS);
    ASSERT_EQ(s2->catalog_section, 1);
    ASSERT_EQ(open(s1, nullptr, nullptr, TEST_QUERY_TWO_STAGES), SQL_SUCCESS);
    EXPECT_EQ(rows(s1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V", "U1 T2 T"}));
    EXPECT_EQ(test_family_busy_stages, 1);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_OPEN, 1), 1);
    EXPECT_EQ(close(s1), SQL_SUCCESS);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 1) << "still open on the other statement";
    EXPECT_EQ(close(s2), SQL_SUCCESS);
}

TEST(CatalogTemplates, AnSqldaFromATemplate) {
    cli_sqlda* area = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&area, 5, 0, nullptr), 0);
    area->sqlvar[0].sqlind = reinterpret_cast<int16_t*>(area);
    CLI_sqldaFromTemplate(area, &test_objects_template);
    EXPECT_EQ(std::memcmp(area->sqldaid, "SQLDA   ", 8), 0);
    EXPECT_EQ(area->sqln, 5) << "the capacity stays";
    EXPECT_EQ(area->sqld, 3);
    EXPECT_EQ(area->sqldabc, static_cast<int32_t>(CLI_SQLDA_SIZE(3)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(area->sqlvar[i].sqldata, reinterpret_cast<void*>(1)) << "no buffer yet";
        EXPECT_EQ(area->sqlvar[i].sqlind, nullptr);
        EXPECT_EQ(area->sqlvar[i].sqllen, test_objects_template.columns[i].sqllen);
    }
    EXPECT_EQ(std::string(area->sqlvar[0].name, 5), "OWNER");
    EXPECT_EQ(area->sqlvar[0].namelen, 5);
    CLI_freeSqlda(&area, nullptr);
}

TEST(CatalogTemplates, RefinementTables) {
    cli_catalog_selection_row columns[27];
    for (int16_t i = 0; i < 27; ++i)
        columns[i] = {static_cast<int16_t>(i / 9 + 1), static_cast<int16_t>(i / 3 % 3 + 1),
                      static_cast<int16_t>(i % 3 + 1), i};
    EXPECT_EQ(
        CLI_lookupColumnSelection(columns, 27, CLI_PATTERN_ALL, CLI_PATTERN_LIKE, CLI_PATTERN_ALL),
        10);
    EXPECT_EQ(CLI_lookupColumnSelection(columns, 27, 3, 3, 3), 26);
    const cli_catalog_selection_row types[] = {
        {2, 2, 47, 64}, {3, 2, 47, 65}, {2, 2, 33, 66}, {0, 0, 0, 0}};
    EXPECT_EQ(CLI_lookupTableTypeSelection(types, CLI_PATTERN_EXACT, CLI_PATTERN_ALL, 47), 65);
    EXPECT_EQ(CLI_lookupTableTypeSelection(types, CLI_PATTERN_EXACT, CLI_PATTERN_ALL, 33), -1);
}

}  // namespace
