// Fixture of the tests against the local server: a temporary instance whose
// bnd/ folder holds the driver's bind files, a fresh database made by the
// built vyrdb tool (so it has no packages yet), and links made through the
// driver's own CONNECT. Statements take their sections from the section
// maps as the allocators do.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "frame_blocks.h"
#include "server/auto_bind.h"
#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"
#include "server/sections.h"
#include "server/statement_ops.h"
#include "temp_instance.h"
#include "vyrabind.h"
#include "vyrrt_test.h"

// An SQLDA with storage for its variables: integers (sqltype 497) or
// NUL-terminated text of up to 100 bytes (sqltype 461), each with an
// indicator.
class LocalSqlda {
public:
    explicit LocalSqlda(int16_t n)
        : values_(static_cast<size_t>(n), std::vector<char>(101, 0)),
          indicators_(static_cast<size_t>(n), 0) {
        CLI_allocSqlda(&area_, n, 0, nullptr);
    }
    ~LocalSqlda() { CLI_freeSqlda(&area_, nullptr); }
    LocalSqlda(const LocalSqlda&) = delete;
    LocalSqlda& operator=(const LocalSqlda&) = delete;

    cli_sqlda* get() const { return area_; }
    void setInt(int i, int32_t value) {
        use(i, 497, 4);
        std::memcpy(values_[static_cast<size_t>(i)].data(), &value, sizeof value);
    }
    // Every variable below n receives text.
    void textOutputs(int n) {
        for (int i = 0; i < n; ++i) use(i, 461, 101);
    }
    std::string text(int i) const {
        if (indicators_[static_cast<size_t>(i)] < 0) return "-";
        return std::string(values_[static_cast<size_t>(i)].data());
    }

private:
    void use(int i, int16_t type, int16_t length) {
        if (area_->sqld <= i) area_->sqld = static_cast<int16_t>(i + 1);
        cli_sqlvar& var = area_->sqlvar[i];
        var.sqltype = type;
        var.sqllen = length;
        var.sqldata = values_[static_cast<size_t>(i)].data();
        var.sqlind = &indicators_[static_cast<size_t>(i)];
    }
    cli_sqlda* area_ = nullptr;
    std::vector<std::vector<char>> values_;
    std::vector<int16_t> indicators_;
};

class LocalServerTest : public ::testing::Test {
protected:
    static constexpr const char* kAlias = "SADB";

    void SetUp() override {
        ASSERT_TRUE(rtTestLocalServerRegistered())
            << "the runtime registers the local server at load";
        rtTestClearInjections();
        rtTestClearCallLog();
        std::error_code ec;
        std::filesystem::copy(std::string(VYR_BINARY_DIR) + "/lib/bnd", instance.path("bnd"),
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << "bind files of the build: " << ec.message();
        ASSERT_EQ(vyrdb(std::string("create ") + kAlias), 0);
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
    }

    void TearDown() override {
        for (auto it = links_.rbegin(); it != links_.rend(); ++it) disconnect(*it);
        links_.clear();
        rtTestClearInjections();
        cli_current_connection = 0;
    }

    // Runs the built vyrdb with `args` (shell words) in this instance; its
    // exit status.
    int vyrdb(const std::string& args) {
        std::string command =
            std::string(VYR_BINARY_DIR) + "/bin/vyrdb " + args + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    // A new link to the test database through the driver's CONNECT, current
    // in the runtime and to the driver.
    cli_dbc* connect() {
        cli_dbc* dbc = CLI_testMakeDbc(env);
        if (dbc == nullptr) return nullptr;
        links_.push_back({dbc, {}});
        dbc->server_class = CLI_SC_WS_B2;
        SQLCA sqlca{};
        int32_t code = CLI_dynConnect(CLI_CONNECT_FORM_SHARE, kAlias, nullptr, nullptr, &sqlca);
        EXPECT_EQ(code, 0) << "CONNECT: " << std::string(sqlca.sqlstate, 5);
        EXPECT_EQ(rtGetConnectionHandle(&dbc->runtime_connection), 0);
        cli_current_connection = dbc->handle;
        EXPECT_EQ(CLI_allocSqlda(&dbc->conn_sqlda, 20, 0, nullptr), 0);
        return dbc;
    }

    // A statement of `dbc` with a section of its isolation's package.
    cli_stmt* newStmt(cli_dbc* dbc, uint32_t isolation = CLI_ISOLATION_CS) {
        cli_stmt* stmt = CLI_testMakeStmt(dbc);
        if (stmt == nullptr) return nullptr;
        stmt->options.isolation = isolation;
        stmt->options.cursor_hold = 0;
        EXPECT_EQ(CLI_allocCursorSection(stmt, &stmt->diag), 0);
        for (Link& link : links_)
            if (link.dbc == dbc) link.stmts.push_back(stmt);
        return stmt;
    }

    // Binds the package of one bind file on the link of `dbc`.
    int32_t bindFile(cli_dbc* dbc, const std::string& path) {
        EXPECT_EQ(CLI_setCurrentConnection(dbc, &dbc->diag), 0);
        SQLCA sqlca{};
        bindPackage(path.c_str(), CLI_BIND_OPTIONS, &sqlca);
        return sqlca.sqlcode;
    }

    // Binds every bind file of the connection's server class.
    void bindAll(cli_dbc* dbc) {
        for (const cli_bind_file_entry* row = cli_bind_files; row->name != nullptr; ++row) {
            if (!CLI_classInMask(dbc->server_class, row->class_mask)) continue;
            int32_t code = bindFile(dbc, instance.path(std::string("bnd/") + row->name));
            EXPECT_TRUE(code == 0 || code == 25) << row->name << ": " << code;
        }
    }

    // EXECUTE IMMEDIATE of `sql` on the statement.
    static int16_t run(cli_stmt* stmt, const char* sql, int16_t kind) {
        std::string text = sql;
        stmt->stmt_kind = kind;
        return CLI_sectionExecImmediate(stmt, text.data(), &stmt->sqlca, &stmt->diag);
    }

    // PREPARE of `sql` into the statement's section.
    static int16_t prepare(cli_stmt* stmt, const char* sql, int16_t kind) {
        std::string text = sql;
        stmt->stmt_kind = kind;
        return CLI_sectionPrepare(stmt, text.data(), &stmt->sqlca, &stmt->diag);
    }

    // Every row of a query through PREPARE, OPEN, FETCH until +100 and
    // CLOSE, each column as text. An error answers one row {"error <rc>"}.
    static std::vector<std::vector<std::string>> rows(cli_stmt* stmt, const char* sql) {
        std::vector<std::vector<std::string>> out;
        int16_t rc = prepare(stmt, sql, CLI_STMT_SELECT);
        if (rc < 0) return {{"error " + std::to_string(stmt->sqlca.sqlcode)}};
        int16_t n = stmt->dbc->conn_sqlda->sqld;
        LocalSqlda values(n > 0 ? n : 1);
        values.textOutputs(n);
        stmt->output_sqlda = values.get();
        rc = CLI_executeSection(stmt, &stmt->sqlca, &stmt->diag);
        if (rc < 0) {
            stmt->output_sqlda = nullptr;
            return {{"error " + std::to_string(stmt->sqlca.sqlcode)}};
        }
        while ((rc = CLI_sectionFetch(stmt, &stmt->sqlca, &stmt->diag)) == 0) {
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i) row.push_back(values.text(i));
            out.push_back(row);
        }
        if (rc != 100) out.push_back({"error " + std::to_string(stmt->sqlca.sqlcode)});
        CLI_closeSection(stmt, &stmt->sqlca, &stmt->diag);
        stmt->output_sqlda = nullptr;
        return out;
    }

    static std::string stateOf(cli_diag_list* list) {
        cli_diag_rec* rec = CLI_firstDiagRecord(list);
        return rec != nullptr ? std::string(rec->sqlstate, 5) : std::string();
    }
    static int32_t nativeOf(cli_diag_list* list) {
        cli_diag_rec* rec = CLI_firstDiagRecord(list);
        return rec != nullptr ? rec->native_error : 0;
    }

    // The native codes of every record of the list, lowest slot first.
    static std::vector<int32_t> nativesOf(const cli_diag_list* list) {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < list->records.used; ++i) {
            const cli_diag_rec* rec = static_cast<const cli_diag_rec*>(list->records.slots[i]);
            if (rec != nullptr) codes.push_back(rec->native_error);
        }
        return codes;
    }

    // The sqlcodes the runtime answered to calls of `call_type`, in order.
    static std::vector<int32_t> outcomesOf(uint16_t call_type) {
        std::vector<int32_t> codes;
        for (const rt_test_call& call : rtTestCallLog())
            if (call.call_type == call_type) codes.push_back(call.sqlcode);
        return codes;
    }
    static int callsOf(uint16_t call_type) {
        int n = 0;
        for (const rt_test_call& call : rtTestCallLog()) n += call.call_type == call_type ? 1 : 0;
        return n;
    }

    CliTempInstance instance;
    cli_env* env = nullptr;

private:
    struct Link {
        cli_dbc* dbc;
        std::vector<cli_stmt*> stmts;
    };

    void disconnect(Link& link) {
        cli_dbc* dbc = link.dbc;
        for (cli_stmt* stmt : link.stmts) {
            stmt->output_sqlda = nullptr;
            stmt->row_sqldas = cli_handle_table{};
            if (stmt->section != 0) CLI_freeCursorSection(stmt, nullptr);
            CLI_testFreeStmt(stmt);
        }
        if (dbc->runtime_connection != 0) {
            SQLCA sqlca{};
            CLI_rollbackWork(dbc, &sqlca, &dbc->diag);
            CLI_dynConnect(CLI_CONNECT_FORM_RESET, nullptr, nullptr, nullptr, &sqlca);
        }
        CLI_freeSqlda(&dbc->conn_sqlda, nullptr);
        CLI_testFreeDbc(dbc);
    }

    std::vector<Link> links_;
};

// A bound link with a table of three committed rows: SA_T (ID, V, NAME) =
// (1, 10, 'one'), (2, 20, 'two'), (3, 30, null), and a statement on it.
class LocalServerWithTable : public LocalServerTest {
protected:
    void SetUp() override {
        LocalServerTest::SetUp();
        if (HasFatalFailure()) return;
        dbc = connect();
        ASSERT_NE(dbc, nullptr);
        bindAll(dbc);
        stmt = newStmt(dbc);
        ASSERT_NE(stmt, nullptr);
        ASSERT_EQ(
            run(stmt,
                "CREATE TABLE SA_T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER, NAME VARCHAR(10))",
                CLI_STMT_CREATE_TABLE),
            0);
        ASSERT_EQ(run(stmt, "INSERT INTO SA_T VALUES (1, 10, 'one'), (2, 20, 'two'), (3, 30, NULL)",
                      CLI_STMT_INSERT),
                  0);
        ASSERT_EQ(stmt->row_count, 3);
        SQLCA sqlca{};
        ASSERT_EQ(CLI_commitWork(dbc, &sqlca, &dbc->diag), 0);
        rtTestClearCallLog();
    }
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
};
