// Shared set-up of the result-set tests: a connection to a database of the
// local server, statements on it, and a query opened on a statement.
#pragma once

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_blocks.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "connect_fixture.h"
#include "exec/exec_steps.h"
#include "results/column_binding.h"
#include "server/sections.h"
#include "server/statement_ops.h"
#include "vyrcli.h"

// Connects each test to a database of its own and puts queries on statements by calling the
// driver's internal steps directly. A derived fixture calls this SetUp first, since run and
// newStmt need the open connection. newStmt records its handles in stmts_, and TearDown drops them
// before the base class takes its turn. query leaves its errors in the statement's diagnostic
// list, which states, firstState and errorText then read.
class ResultsTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("SAMPLE", personality());
        hdbc_ = newDbc();
        // There is no statement yet, so the null handle makes errorText read the connection's
        // errors.
        ASSERT_EQ(connect(hdbc_, "SAMPLE"), SQL_SUCCESS) << errorText(SQL_NULL_HSTMT);
    }
    void TearDown() override {
        for (SQLHSTMT h : stmts_) SQLFreeStmt(h, SQL_DROP);
        stmts_.clear();
        ConnectTest::TearDown();
    }
    // The personality of the database; the default family unless a test
    // fixture says otherwise.
    virtual std::string personality() const { return ""; }

    SQLHSTMT newStmt() {
        SQLHSTMT h = SQL_NULL_HSTMT;
        // EXPECT and not ASSERT, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(SQLAllocStmt(hdbc_, &h), SQL_SUCCESS);
        stmts_.push_back(h);
        return h;
    }
    static cli_stmt* stmtOf(SQLHSTMT h) { return CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, h); }

    // Runs statements that return no rows; fails the test on an error.
    void run(const std::vector<std::string>& sql) {
        // A failed ASSERT leaves run alone: the remaining statements are skipped, but the calling
        // function goes on.
        for (const std::string& s : sql) ASSERT_EQ(exec(hdbc_, s), SQL_SUCCESS) << s;
    }

    // Opens `sql` as a query on the statement, as SQLExecDirect does: the
    // section prepared with its description, the result columns described,
    // the cursor opened.
    SQLRETURN query(SQLHSTMT h, const std::string& sql) {
        cli_stmt* stmt = stmtOf(h);
        cli_diag_list* diag = &stmt->diag;
        CLI_clearDiagList(diag);
        stmt->stmt_kind = CLI_STMT_SELECT;
        if (!stmt->options.nodescribe_output && CLI_allocResultDescriptors(stmt, diag) != 0)
            return SQL_ERROR;
        // A section the statement still holds from an earlier query is used again.
        if (stmt->section == 0 && CLI_allocCursorSection(stmt, diag) != 0) return SQL_ERROR;
        std::vector<char> text(sql.begin(), sql.end());
        text.push_back('\0');
        int16_t rc = CLI_sectionPrepare(stmt, text.data(), &stmt->sqlca, diag);
        // Negative codes alone stop the query; a warning is carried on.
        if (rc < 0) return rc;
        // Under SQL_NODESCRIBE_OUTPUT the application described the columns.
        if (!stmt->options.nodescribe_output) {
            const cli_sqlda* conn = stmt->dbc->conn_sqlda;
            const int16_t n = conn->sqld;
            // A doubled descriptor has a second entry per column, so for three columns the copy
            // below takes six entries and not three.
            const uint8_t doubled = CLI_isDoubledSqlda(conn) ? 1 : 0;
            if (CLI_growResultDescriptors(stmt, n, doubled, diag) != 0) return SQL_ERROR;
            cli_sqlda* out = stmt->output_sqlda;
            for (int32_t i = 0; i < (doubled ? 2 * n : n); ++i) out->sqlvar[i] = conn->sqlvar[i];
            for (int32_t i = 0; i < n; ++i) {
                cli_sqlvar& v = out->sqlvar[i];
                cli_col_desc& d = stmt->col_desc[i];
                // In a description sqldata carries a number, the column's CCSID, instead of an
                // address. It has to be read before the pointer is cleared below; left in place,
                // it would look like a buffer to write to.
                d.ccsid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v.sqldata));
                d.presented_type = v.sqltype;
                d.described_type = CLI_sqldaBaseType(v.sqltype);
                // A LOB's length stands in its extended entry, not in sqllen.
                d.length =
                    CLI_isLobSqldaType(v.sqltype) ? CLI_sqldaExtVar(out, i)->length : v.sqllen;
                d.indicator = 0;
                d.data_in_app_memory = 0;
                d.driver_owns_lob_length = 1;
                d.unsupported = CLI_validateArgValue(v.sqltype, CLI_ARG_SQLDA_TYPE, nullptr) != 0;
                v.sqldata = nullptr;
                v.sqlind = nullptr;
                if (CLI_isLobSqldaType(v.sqltype)) CLI_sqldaExtVar(out, i)->data_length = nullptr;
            }
            stmt->deferred_col_count = n;
            stmt->output_described = 1;
        }
        // The copied entries have no buffers any more, so bindings kept from an earlier query must
        // be applied to the new columns.
        CLI_markColumnsForRebind(stmt);
        rc = CLI_executeSection(stmt, &stmt->sqlca, diag);
        if (rc < 0) return rc;
        // Set after the cursor has opened, so a failed query does not mark the statement as having
        // a result.
        stmt->state = CLI_STATE_PREPARED | CLI_STATE_RESULT;
        stmt->rows_fetched = 0;
        return rc;
    }

    std::vector<CliTestError> errors(SQLHSTMT h) {
        return CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC, h);
    }
    std::vector<std::string> states(SQLHSTMT h) {
        std::vector<std::string> out;
        for (const CliTestError& e : errors(h)) out.push_back(e.state);
        return out;
    }
    std::string errorText(SQLHSTMT h) {
        std::string text;
        const auto all = h == SQL_NULL_HSTMT ? CLI_testErrors(env(), hdbc_) : errors(h);
        for (const CliTestError& e : all) text += e.state + " " + e.text + "\n";
        return text;
    }
    std::string firstState(SQLHSTMT h) {
        const auto all = errors(h);
        // Without an error the answer is an empty string, which no expected state matches.
        return all.empty() ? "" : all.front().state;
    }

    SQLHDBC hdbc_ = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> stmts_;
};
