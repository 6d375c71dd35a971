// A diagnostic list for every test, and readers of what was posted on it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/memory.h"

class DiagListTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&list_, 0, sizeof list_);
        ASSERT_EQ(CLI_initDiagList(&list_, nullptr), 0);
    }
    void TearDown() override { CLI_freeDiagList(&list_); }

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
    void clearStates() { CLI_clearDiagList(&list_); }

    cli_diag_list list_;
};
