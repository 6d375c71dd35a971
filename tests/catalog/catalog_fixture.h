// Shared set-up of the catalog tests against the local server: the
// connection tests' instance with a database CATDB holding the table
// CAT_OBJECTS and the test family's package TCATFAM1, one connection made
// through the exported API and two statements on it.
#pragma once

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "connect_fixture.h"
#include "test_family.h"

inline cli_stmt* stmtOf(SQLHSTMT h) { return CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, h); }

// Statement handles in use in the process.
inline int liveStatements() {
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_STMT, &table);
    int n = 0;
    for (int32_t i = 0; table != nullptr && i < table->capacity; ++i) {
        auto* stmt = static_cast<cli_stmt*>(table->slots[i]);
        if (stmt != nullptr && stmt->in_use) ++n;
    }
    return n;
}

// The SQLSTATEs of every diagnostic of a statement, in SQLError's order.
inline std::string statesOf(SQLHSTMT h) {
    std::string out;
    for (const CliTestError& e : CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC, h)) {
        if (!out.empty()) out += ' ';
        out += e.state;
    }
    return out;
}

// Runtime calls of a call type (and section) on the test family's own
// package; a query run as text uses a dynamic package's sections instead.
inline int familyCalls(uint16_t call_type, int32_t section = -1) {
    int n = 0;
    for (const rt_test_call& call : rtTestCallLog())
        if (call.call_type == call_type && call.package == "TCATFAM1" &&
            (section < 0 || call.section == section))
            ++n;
    return n;
}

class CatalogServerTest : public ConnectTest {
protected:
    static constexpr const char* kAlias = "CATDB";

    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase(kAlias, personality());
        if (HasFatalFailure()) return;
        ASSERT_EQ(execSecondLink(kAlias,
                                 "CREATE TABLE CAT_OBJECTS (OWNER VARCHAR(8), NAME VARCHAR(18),"
                                 " KIND CHAR(1))"),
                  0);
        ASSERT_EQ(execSecondLink(kAlias,
                                 "INSERT INTO CAT_OBJECTS VALUES ('ADMIN', 'T1', 'T'),"
                                 " ('ADMIN', 'V1', 'V'), ('U1', 'T2', 'T')"),
                  0);
        ASSERT_EQ(CLI_testRunVyrdb(std::string("bind ") + kAlias + " " + VYR_SOURCE_DIR +
                                   "/tests/catalog/test_family.bnd"),
                  0);
        hdbc = newConnection();
        ASSERT_NE(hdbc, nullptr);
        h1 = newStmt();
        h2 = newStmt();
        rtTestClearCallLog();
    }

    // The personality of the database ("" for the default workstation).
    virtual std::string personality() const { return ""; }

    SQLHDBC newConnection() {
        SQLHDBC h = newDbc();
        const SQLRETURN rc = connect(h, kAlias);
        EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
        return h;
    }
    SQLHSTMT newStmt(SQLHDBC h = SQL_NULL_HDBC) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(h != SQL_NULL_HDBC ? h : hdbc, &stmt), SQL_SUCCESS);
        return stmt;
    }
    cli_dbc* dbc() { return CLI_testDbcOf(hdbc); }

    SQLHDBC hdbc = SQL_NULL_HDBC;
    // Two statements of the connection.
    SQLHSTMT h1 = SQL_NULL_HSTMT;
    SQLHSTMT h2 = SQL_NULL_HSTMT;
};
