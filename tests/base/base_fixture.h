// Shared set-up of the frame tests: every test starts and ends with empty
// process-wide handle tables, an empty no-handle stack and no responder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "vyrui.h"

inline void resetHandleTables() {
    for (int16_t type : {CLI_HANDLE_STMT, CLI_HANDLE_DBC, CLI_HANDLE_ENV}) {
        cli_handle_table* table = nullptr;
        CLI_getHandleTable(type, &table);
        CLI_freeHandleTable(type, table, nullptr);
    }
    cli_handle_anchor_rec.env_count = 0;
    cli_handle_anchor_rec.dbc_count = 0;
    cli_handle_anchor_rec.stmt_count = 0;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHandleTables();
        CLI_resetEnvlessErrors();
        std::memset(&list_, 0, sizeof list_);
        ASSERT_EQ(CLI_initDiagList(&list_, nullptr), 0);
    }
    void TearDown() override {
        CLI_freeDiagList(&list_);
        resetHandleTables();
        uiSetMessageBoxResponder(nullptr, nullptr);
    }

    // SQLSTATEs of the list's records in list order, separated by blanks.
    std::string states() {
        std::string out;
        for (int32_t i = 0; i < list_.records.capacity; ++i) {
            auto* rec = static_cast<cli_diag_rec*>(list_.records.slots[i]);
            if (rec == nullptr) continue;
            if (!out.empty()) out += ' ';
            out.append(rec->sqlstate, 5);
        }
        return out;
    }

    cli_diag_list list_;
};
