// Fixture of the server-access tests: an environment, a connection and a
// statement made as the allocators make them, a temporary instance, and the
// runtime's call log and outcome injection. Outcome tests run with no
// server behind the runtime, so that the injected outcome is the whole
// outcome; the fixture puts a registered server back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "frame_blocks.h"
#include "server/sections.h"
#include "server/statement_ops.h"
#include "temp_instance.h"
#include "vyrrt_test.h"

class ServerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtTestDetachLocalServer();
        rtTestClearInjections();
        rtTestClearCallLog();
        cli_current_connection = 0;
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
        dbc = CLI_testMakeDbc(env);
        ASSERT_NE(dbc, nullptr);
        dbc->server_class = 0x1000;  // a current workstation server
        stmt = newStmt();
        ASSERT_NE(stmt, nullptr);
    }

    void TearDown() override {
        for (cli_stmt* s : stmts_) {
            releaseSection(s);
            CLI_testFreeStmt(s);
        }
        stmts_.clear();
        CLI_testFreeDbc(dbc);
        rtTestClearInjections();
        rtTestAttachLocalServer();
    }

    cli_stmt* newStmt() {
        cli_stmt* s = CLI_testMakeStmt(dbc);
        if (s != nullptr) {
            s->section = 5;
            stmts_.push_back(s);
        }
        return s;
    }

    // Sections taken through the section maps go back to them; the fixed
    // section the fixture gives a statement was never taken from a map.
    static void releaseSection(cli_stmt* s) {
        if (s->section != 0 && s->cursor_name != nullptr) CLI_freeCursorSection(s, nullptr);
        s->section = 0;
    }

    // The calls logged since the last clear.
    static std::vector<rt_test_call> calls() { return rtTestCallLog(); }

    static std::string stateOf(cli_diag_list* list) {
        cli_diag_rec* rec = CLI_firstDiagRecord(list);
        return rec != nullptr ? std::string(rec->sqlstate, 5) : std::string();
    }
    static int32_t nativeOf(cli_diag_list* list) {
        cli_diag_rec* rec = CLI_firstDiagRecord(list);
        return rec != nullptr ? rec->native_error : 0;
    }

    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
    CliTempInstance instance;

private:
    std::vector<cli_stmt*> stmts_;
};
