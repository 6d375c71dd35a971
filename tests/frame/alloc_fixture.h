// Shared set-up of the allocation, release and diagnostics tests: a
// temporary instance with a vyrcli.ini whose "Common" section chooses the
// concurrency mode, an environment made by SQLAllocEnv, helpers that read
// diagnostics back through SQLError and reach the blocks behind handles.
#pragma once

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/handle_blocks.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "temp_instance.h"
#include "vyrcli.h"

struct CliError {
    SQLRETURN rc = 0;
    std::string state;
    SQLINTEGER native = 0;
    std::string text;
    SQLSMALLINT length = -1;
};

inline CliError CLI_testError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                              SQLSMALLINT buffer_length = 1100) {
    CliError e;
    SQLCHAR state[6] = "?????";
    SQLCHAR text[1200];
    std::memset(text, '#', sizeof text);
    text[sizeof text - 1] = '\0';
    e.rc = SQLError(henv, hdbc, hstmt, state, &e.native, buffer_length > 0 ? text : nullptr,
                    buffer_length, &e.length);
    e.state = reinterpret_cast<char*>(state);
    if (buffer_length > 0) e.text = reinterpret_cast<char*>(text);
    return e;
}

// The block in a slot, kept or in use (null for an empty slot).
template <typename Block>
inline Block* CLI_testSlot(int16_t type, SQLHANDLE handle) {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(type, &table);
    const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    if (table == nullptr || h == 0 || h > static_cast<uintptr_t>(table->capacity)) return nullptr;
    return static_cast<Block*>(table->slots[h - 1]);
}
inline cli_env* CLI_testEnv(SQLHENV h) { return CLI_testSlot<cli_env>(CLI_HANDLE_ENV, h); }
inline cli_dbc* CLI_testDbc(SQLHDBC h) { return CLI_testSlot<cli_dbc>(CLI_HANDLE_DBC, h); }
inline cli_stmt* CLI_testStmt(SQLHSTMT h) { return CLI_testSlot<cli_stmt>(CLI_HANDLE_STMT, h); }

inline char* CLI_testHeapText(const char* text) {
    char* copy = nullptr;
    CLI_allocMemory(&copy, std::strlen(text) + 1, nullptr);
    std::strcpy(copy, text);
    return copy;
}

// Parameter: true runs with multithread support (DisableMultiThread=0).
class AllocTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        instance.write("vyrcli.ini", std::string("[Common]\nDisableMultiThread=") +
                                         (GetParam() ? "0" : "1") + "\n" + extraCommon() + "\n");
        ASSERT_EQ(SQLAllocEnv(&henv), SQL_SUCCESS);
        env = CLI_testEnv(henv);
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->no_latching, GetParam() ? 0 : 1);
    }

    void TearDown() override {
        // Whatever a failed test left: connections out of their connected
        // state, then every reference of the environment.
        cli_handle_table* dbcs = nullptr;
        CLI_getHandleTable(CLI_HANDLE_DBC, &dbcs);
        for (int32_t i = 0; dbcs->slots != nullptr && i < dbcs->capacity; ++i) {
            auto* dbc = static_cast<cli_dbc*>(dbcs->slots[i]);
            if (dbc == nullptr || !dbc->in_use) continue;
            dbc->state = CLI_DBC_ALLOCATED;
            SQLFreeConnect(CLI_handleToOdbc(dbc->handle));
        }
        for (int i = 0; i < 10 && CLI_testEnv(henv) != nullptr; ++i) SQLFreeEnv(henv);
        EXPECT_EQ(CLI_testEnv(henv), nullptr);
    }

    virtual std::string extraCommon() const { return ""; }

    // A connection made by SQLAllocConnect and put in the connected state
    // (no server is involved in these tests).
    SQLHDBC connected() {
        SQLHDBC hdbc = SQL_NULL_HDBC;
        EXPECT_EQ(SQLAllocConnect(henv, &hdbc), SQL_SUCCESS);
        if (cli_dbc* dbc = CLI_testDbc(hdbc)) dbc->state = CLI_DBC_CONNECTED;
        return hdbc;
    }

    SQLHSTMT statement(SQLHDBC hdbc) {
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(hdbc, &hstmt), SQL_SUCCESS);
        return hstmt;
    }

    // Ends a connection made by connected() and frees it.
    SQLRETURN release(SQLHDBC hdbc) {
        if (cli_dbc* dbc = CLI_testDbc(hdbc)) dbc->state = CLI_DBC_ALLOCATED;
        return SQLFreeConnect(hdbc);
    }

    CliTempInstance instance;
    SQLHENV henv = SQL_NULL_HENV;
    cli_env* env = nullptr;
};
