// The catalog query frame through the exported catalog functions, against
// the local server with the tests' own family and function part: the whole
// road of a catalog call, the frame's checks for all ten functions, the
// hidden statement's life and the asynchronous re-call.

#include "catalog/catalog_frame.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/catalog_section_flags.h"
#include "base/stmt_kinds.h"
#include "catalog_fixture.h"
#include "test_function.h"

namespace {

// The ODBC prototypes take a non-const SQLCHAR pointer even for input arguments, so the cast drops
// const. The result may point at a string literal and must only be read.
SQLCHAR* sql(const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); }

// One catalog function called with a qualifier, a schema of a given length
// and plain other arguments.
struct catalog_call {
    const char* name;
    // The arguments are the statement, the qualifier and its length, then the schema and its
    // length. Each lambda below fixes whatever else its function needs, so that one loop can drive
    // functions of different signatures.
    std::function<SQLRETURN(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)> call;
};

// The list is built on the first call and shared by the tests as a const reference. SQLTables must
// stay the first entry, because the qualifier test picks it as element 0.
const std::vector<catalog_call>& allFunctions() {
    static const std::vector<catalog_call> all = {
        {"SQLTables",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLTables(h, q, ql, s, sl, nullptr, 0, nullptr, 0);
         }},
        {"SQLColumns",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLColumns(h, q, ql, s, sl, sql("T1"), SQL_NTS, nullptr, 0);
         }},
        {"SQLStatistics",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLStatistics(h, q, ql, s, sl, sql("T1"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
         }},
        {"SQLSpecialColumns",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLSpecialColumns(h, SQL_BEST_ROWID, q, ql, s, sl, sql("T1"), SQL_NTS,
                                      SQL_SCOPE_CURROW, SQL_NULLABLE);
         }},
        {"SQLPrimaryKeys",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLPrimaryKeys(h, q, ql, s, sl, sql("T1"), SQL_NTS);
         }},
        {"SQLForeignKeys",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             // T1 goes in as the primary key table; the foreign key table's three names stay null.
             return SQLForeignKeys(h, q, ql, s, sl, sql("T1"), SQL_NTS, nullptr, 0, nullptr, 0,
                                   nullptr, 0);
         }},
        {"SQLTablePrivileges",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLTablePrivileges(h, q, ql, s, sl, sql("T1"), SQL_NTS);
         }},
        {"SQLColumnPrivileges",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLColumnPrivileges(h, q, ql, s, sl, sql("T1"), SQL_NTS, nullptr, 0);
         }},
        {"SQLProcedures",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLProcedures(h, q, ql, s, sl, nullptr, 0);
         }},
        {"SQLProcedureColumns",
         [](SQLHSTMT h, SQLCHAR* q, SQLSMALLINT ql, SQLCHAR* s, SQLSMALLINT sl) {
             return SQLProcedureColumns(h, q, ql, s, sl, nullptr, 0, nullptr, 0);
         }},
    };
    return all;
}

class CatalogFrame : public CatalogServerTest {
protected:
    // A null schema or type is passed on as a null pointer, still with SQL_NTS as its length. The
    // return code goes back unchecked, since callers also expect SQL_ERROR and
    // SQL_STILL_EXECUTING.
    static SQLRETURN tables(SQLHSTMT h, const char* schema, const char* type = nullptr) {
        return SQLTables(h, nullptr, 0, schema != nullptr ? sql(schema) : nullptr, SQL_NTS, nullptr,
                         0, type != nullptr ? sql(type) : nullptr, SQL_NTS);
    }
    // Every row through SQLBindCol and SQLFetch, "-" for a null.
    static std::vector<std::string> rows(SQLHSTMT h) {
        char cells[3][130] = {};
        SQLLEN lengths[3] = {};
        for (SQLUSMALLINT i = 0; i < 3; ++i)
            EXPECT_EQ(SQLBindCol(h, i + 1, SQL_C_CHAR, cells[i], sizeof cells[i], &lengths[i]),
                      SQL_SUCCESS);
        std::vector<std::string> out;
        SQLRETURN rc;
        // Only SQL_SUCCESS continues the loop. SQL_SUCCESS_WITH_INFO ends it like an error, so a
        // truncated cell can't pass as a good row.
        while ((rc = SQLFetch(h)) == SQL_SUCCESS) {
            std::string row;
            for (int i = 0; i < 3; ++i) {
                if (i > 0) row += ' ';
                // The length is tested first, because a null cell is known only by SQL_NULL_DATA
                // in its length, not by the text in its buffer.
                row += lengths[i] == SQL_NULL_DATA ? "-" : cells[i];
            }
            out.push_back(row);
        }
        // An unexpected end becomes an extra row such as "fetch -1 S1000", so the caller's
        // comparison fails and prints the cause.
        if (rc != SQL_NO_DATA_FOUND)
            out.push_back("fetch " + std::to_string(rc) + " " + statesOf(h));
        // The bindings point into this function's local arrays and must go before it returns. The
        // cursor itself stays open; closing it is left to the caller.
        SQLFreeStmt(h, SQL_UNBIND);
        return out;
    }
    cli_stmt* hiddenOf(SQLHSTMT h) { return CLI_hiddenCatalogStatement(stmtOf(h)); }

    // As members, the two scopes are constructed before SetUp runs and destroyed after TearDown,
    // in reverse order of declaration, so they span the whole test.
    TestFamilyScope family;
    TestFunctionScope function;
};

TEST_F(CatalogFrame, ACatalogCallRunsOnAHiddenStatementAndFetchesThroughIt) {
    // The baseline already counts h1 and h2; a catalog call is expected to add exactly one.
    const int statements = liveStatements();
    ASSERT_EQ(tables(h1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    cli_stmt* stmt = stmtOf(h1);
    EXPECT_EQ(stmt->stmt_kind, CLI_STMT_RESULT_SET);
    EXPECT_EQ(stmt->cli_catalog_kind, CLI_RESULT_TABLES);
    EXPECT_EQ(stmt->cursor_open, 1);
    // The mask looks at two bits at once: the result bit must be set and the prepared bit clear,
    // while other state bits are ignored.
    EXPECT_EQ(stmt->state & (CLI_STATE_RESULT | CLI_STATE_PREPARED), CLI_STATE_RESULT);
    EXPECT_EQ(dbc()->driver_query_open, 1);
    cli_stmt* hidden = hiddenOf(h1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->internal, 1);
    EXPECT_EQ(hidden->options.isolation, 1u) << "read uncommitted on a workstation";
    EXPECT_STREQ(hidden->arg_schema, "ADMIN");
    // The table argument was null, and the hidden statement holds it as the match-all pattern.
    EXPECT_STREQ(hidden->arg_table, "%");
    EXPECT_EQ(hidden->cli_catalog_query_id, TEST_QUERY_OBJECTS);
    EXPECT_EQ(hidden->static_section, 1);
    EXPECT_EQ(liveStatements(), statements + 1);

    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(h1, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));

    // Closing the cursor drops the hidden statement; its section is closed
    // (by the commit of the close under autocommit) and free again.
    EXPECT_EQ(SQLFreeStmt(h1, SQL_CLOSE), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(stmt->hidden_stmt, 0u);
    EXPECT_EQ(stmt->row_buffer, nullptr);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
    EXPECT_EQ(liveStatements(), statements);
    // A second statement gets section 1 again, which shows that the section is really usable and
    // not just marked free.
    ASSERT_EQ(tables(h2, "U1"), SQL_SUCCESS) << statesOf(h2);
    EXPECT_EQ(hiddenOf(h2)->static_section, 1);
    EXPECT_EQ(rows(h2), (std::vector<std::string>{"U1 T2 T"}));

    // Without autocommit the close of the catalog cursor closes the section.
    ASSERT_EQ(SQLSetConnectOption(hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    // The log is emptied after the option change, so that the counts below belong to the close
    // alone.
    rtTestClearCallLog();
    EXPECT_EQ(SQLFreeStmt(h2, SQL_CLOSE), SQL_SUCCESS) << statesOf(h2);
    EXPECT_EQ(familyCalls(CLI_RT_CLOSE, 1), 1);
    // With no commit in the log, the freed section can only be the work of the CLOSE counted
    // above.
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_COMMIT), 0);
    EXPECT_EQ(dbc()->cli_section_in_use[1], 0);
}

TEST_F(CatalogFrame, RepeatedCallsLeaveNoHiddenStatementBehind) {
    const int statements = liveStatements();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(tables(h1, i % 2 == 0 ? "ADMIN" : "U1"), SQL_SUCCESS) << statesOf(h1);
        EXPECT_EQ(SQLFreeStmt(h1, SQL_CLOSE), SQL_SUCCESS);
    }
    EXPECT_EQ(liveStatements(), statements);
    // A call that fails once its hidden statement exists leaves it attached;
    // the next call drops it first.
    ASSERT_EQ(tables(h1, "ADMIN", "UNKNOWN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "S1000");
    EXPECT_NE(stmtOf(h1)->hidden_stmt, 0u);
    EXPECT_EQ(stmtOf(h1)->cursor_open, 0);
    EXPECT_EQ(liveStatements(), statements + 1);
    ASSERT_EQ(tables(h1, "U1"), SQL_SUCCESS) << statesOf(h1);
    // The count is one above the baseline, not two: the failed call's hidden statement was dropped
    // before the new one was made.
    EXPECT_EQ(liveStatements(), statements + 1);
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"U1 T2 T"}));
    EXPECT_EQ(SQLFreeStmt(h1, SQL_DROP), SQL_SUCCESS);
    // The dropped handle is forgotten so that nothing can use it again through the fixture.
    h1 = SQL_NULL_HSTMT;
    // One below the baseline: the drop removed the hidden statement and h1 itself, and h1 was part
    // of the baseline.
    EXPECT_EQ(liveStatements(), statements - 1);
}

TEST_F(CatalogFrame, EveryFailedAllocationOfACallIsS1001AndLeavesNothingBehind) {
    const int statements = liveStatements();
    SQLRETURN rc = SQL_ERROR;
    uint64_t nth = 1;
    // Each round makes a later allocation fail, until a call finishes without reaching the chosen
    // one. Should 199 rounds not be enough, rc still holds the last failure and the assertion
    // after the loop reports it.
    for (; nth < 200; ++nth) {
        rtTestFailAllocation(nth);
        rc = tables(h1, "ADMIN");
        // The count is read before the injection is switched off, and the injection is off before
        // the checks, which may allocate themselves.
        const uint64_t failed = rtTestFailedAllocations();
        rtTestFailAllocation(0);
        // This call succeeded and its cursor is still open; the rows are fetched from it after the
        // loop.
        if (failed == 0) break;
        EXPECT_EQ(rc, SQL_ERROR) << "allocation " << nth;
        EXPECT_EQ(statesOf(h1), "S1001") << "allocation " << nth;
        EXPECT_EQ(stmtOf(h1)->cursor_open, 0);
        // A failed call may leave its hidden statement attached, so the close comes before the
        // handle count is compared.
        EXPECT_EQ(SQLFreeStmt(h1, SQL_CLOSE), SQL_SUCCESS);
        EXPECT_EQ(liveStatements(), statements) << "allocation " << nth;
        EXPECT_EQ(dbc()->cli_section_in_use[1], 0) << "allocation " << nth;
    }
    ASSERT_EQ(rc, SQL_SUCCESS) << statesOf(h1);
    // The loop stops one past the last allocation, so a call with three allocations stops at 4,
    // the smallest value accepted here.
    EXPECT_GT(nth, 3u) << "the call allocates";
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
}

TEST_F(CatalogFrame, TheRowBufferStartsClearedEveryCall) {
    // A buffer a failed call left behind, large enough, is used again.
    cli_stmt* stmt = stmtOf(h1);
    ASSERT_EQ(tables(h1, "ADMIN", "UNKNOWN"), SQL_ERROR);
    ASSERT_NE(stmt->row_buffer, nullptr);
    void* left = stmt->row_buffer;
    // Filling the whole buffer makes any byte the next call fails to clear show up in the count
    // below.
    std::memset(stmt->row_buffer, 'X', stmt->row_buffer_size);
    ASSERT_EQ(tables(h1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    // The same address proves that the old buffer was reused; a fresh zeroed one would make the
    // check for cleared bytes meaningless.
    EXPECT_EQ(stmt->row_buffer, left);
    const auto* bytes = static_cast<const unsigned char*>(stmt->row_buffer);
    size_t dirty = 0;
    // The bytes are counted before any fetch, since fetched rows may fill the buffer.
    for (uint32_t i = 0; i < stmt->row_buffer_size; ++i) dirty += bytes[i] != 0;
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(stmt->catalog_rows_buffered, 0);
}

TEST_F(CatalogFrame, TheFramesChecksForEveryFunction) {
    const SQLHSTMT h = h1;
    for (const catalog_call& f : allFunctions()) {
        SCOPED_TRACE(f.name);
        // Only SQLTables has a query here; the other nine must pass the same argument checks and
        // then end in S1000.
        const bool built = std::strcmp(f.name, "SQLTables") == 0;
        // A qualifier is not supported; an empty one is no qualifier.
        EXPECT_EQ(f.call(h, sql("Q"), SQL_NTS, nullptr, 0), SQL_ERROR);
        EXPECT_EQ(statesOf(h), "S1C00");
        for (SQLSMALLINT length : {SQLSMALLINT(SQL_NTS), SQLSMALLINT(0)}) {
            const SQLRETURN rc = f.call(h, sql(""), length, sql("ADMIN"), SQL_NTS);
            EXPECT_EQ(rc, built ? SQL_SUCCESS : SQL_ERROR);
            const std::string states = statesOf(h);
            EXPECT_EQ(states, built ? "" : "S1000") << "a function not built says so";
            // SQLTables has opened a cursor in this round, and without the close the next call
            // would be refused with 24000.
            SQLFreeStmt(h, SQL_CLOSE);
        }
        // Lengths: a negative length other than SQL_NTS.
        EXPECT_EQ(f.call(h, nullptr, 0, sql("ADMIN"), -5), SQL_ERROR);
        EXPECT_EQ(statesOf(h), "S1090");
    }
    // With the second patch list's item 8 any qualifier is ignored.
    dbc()->ignore_qualifier = 1;
    EXPECT_EQ(allFunctions()[0].call(h, sql("Q"), SQL_NTS, sql("ADMIN"), SQL_NTS), SQL_SUCCESS)
        << statesOf(h);
    EXPECT_EQ(rows(h), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
    EXPECT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    dbc()->ignore_qualifier = 0;
}

TEST_F(CatalogFrame, AnOpenCursorAndTheHiddenHandleAreRefusedByEveryFunction) {
    ASSERT_EQ(tables(h1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    // The field holds a handle number, not a pointer, so it is widened to pointer size before the
    // cast to the API's handle type.
    const auto hidden = reinterpret_cast<SQLHSTMT>(uintptr_t{stmtOf(h1)->hidden_stmt});
    for (const catalog_call& f : allFunctions()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.call(h1, nullptr, 0, sql("ADMIN"), SQL_NTS), SQL_ERROR);
        EXPECT_EQ(statesOf(h1), "24000");
        // The hidden handle must be rejected as no handle at all, not with the 24000 an open
        // cursor gets.
        EXPECT_EQ(f.call(hidden, nullptr, 0, sql("ADMIN"), SQL_NTS), SQL_INVALID_HANDLE);
    }
    EXPECT_EQ(SQLFetch(hidden), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeStmt(hidden, SQL_DROP), SQL_INVALID_HANDLE);
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}))
        << "the refused calls left the result alone";
}

TEST_F(CatalogFrame, ACallOnItsLastResultSetTakesACatalogCallUnderPatch2000) {
    // The statement as a CALL leaves it, positioned on its last result set.
    cli_stmt* stmt = stmtOf(h1);
    // No CALL is run; the fields are set by hand. Result sets count from zero, so with two of them
    // index 1 is the last.
    stmt->stmt_kind = CLI_STMT_CALL;
    stmt->cursor_open = 1;
    stmt->result_sets = 2;
    stmt->current_result_set = 1;
    // Even on the last result set the call is refused while the patch flag is off.
    EXPECT_EQ(tables(h1, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "24000");
    stmt->current_result_set = 0;
    dbc()->patch_call_output_set = 1;
    EXPECT_EQ(tables(h1, "ADMIN"), SQL_ERROR) << "not on its last result set";
    EXPECT_EQ(statesOf(h1), "24000");
    stmt->current_result_set = 1;
    ASSERT_EQ(tables(h1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    // The counts set by hand are cleared before fetching, so that the catalog result is read as a
    // plain single result.
    stmt->result_sets = 0;
    stmt->current_result_set = 0;
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
}

TEST_F(CatalogFrame, ALostConnectionAndWhatIsNotBuiltYet) {
    // Only the recorded state changes; the real connection stays up, so restoring the state makes
    // it usable for the next case.
    dbc()->state = CLI_DBC_LOST;
    EXPECT_EQ(tables(h1, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "40003");
    dbc()->state = CLI_DBC_CONNECTED;
    // The pseudo-catalog of a CLISchemaOwner.
    std::strcpy(dbc()->cli_schema_owner, "CLIOWNER");
    EXPECT_EQ(tables(h1, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "S1000");
    dbc()->cli_schema_owner[0] = '\0';
    // A server family whose module is not built.
    cli_catalog_module saved = cli_catalog_modules[CLI_FAMILY_WS];
    cli_catalog_modules[CLI_FAMILY_WS].open = nullptr;
    EXPECT_EQ(tables(h1, "ADMIN"), SQL_ERROR);
    const std::vector<CliTestError> errors = CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC, h1);
    // The entry is restored before the first ASSERT, because a failing ASSERT returns at once and
    // would leave later tests without the module.
    cli_catalog_modules[CLI_FAMILY_WS] = saved;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].state, "S1000");
    EXPECT_NE(errors[0].text.find("SQLTables on the workstation server family"), std::string::npos)
        << errors[0].text;
    EXPECT_EQ(stmtOf(h1)->hidden_stmt, 0u) << "nothing was allocated for it";
}

TEST_F(CatalogFrame, TwoStatementsOfOneQueryNeverOpenItsSectionTwice) {
    ASSERT_EQ(tables(h1, "ADMIN"), SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(hiddenOf(h1)->static_section, 1);
    // The second runs as text while the first holds the section.
    tables(h2, "ADMIN");
    ASSERT_NE(hiddenOf(h2), nullptr);
    EXPECT_EQ(hiddenOf(h2)->static_section, 0);
    // One OPEN of section 1 in the log covers both calls, so the second never reached the section.
    EXPECT_EQ(familyCalls(CLI_RT_OPEN, 1), 1);
    SQLFreeStmt(h2, SQL_CLOSE);
    EXPECT_EQ(SQLFreeStmt(h1, SQL_CLOSE), SQL_SUCCESS);
    // Once the first has closed, the section serves the next call.
    ASSERT_EQ(tables(h2, "ADMIN"), SQL_SUCCESS) << statesOf(h2);
    EXPECT_EQ(hiddenOf(h2)->static_section, 1);
    EXPECT_EQ(rows(h2), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
}

TEST_F(CatalogFrame, ADynamicDataSourceRunsItsCatalogQueriesAsTextAfterARollbackToo) {
    // The fixture's connection was made before this entry existed, so the setting is tested on a
    // new connection.
    writeIni(std::string("[") + kAlias + "]\nDynamic=1\n");
    SQLHDBC dynamic = newConnection();
    ASSERT_NE(dynamic, nullptr);
    SQLHSTMT h = newStmt(dynamic);
    rtTestClearCallLog();
    tables(h, "ADMIN");
    ASSERT_NE(hiddenOf(h), nullptr);
    EXPECT_EQ(hiddenOf(h)->static_section, 0);
    SQLFreeStmt(h, SQL_CLOSE);
    // A rollback clears the section marks, and the text-only mark is kept in the same array. It
    // has to survive, or the next query would open a static section.
    ASSERT_EQ(SQLTransact(SQL_NULL_HENV, dynamic, SQL_ROLLBACK), SQL_SUCCESS);
    tables(h, "ADMIN");
    ASSERT_NE(hiddenOf(h), nullptr);
    EXPECT_EQ(hiddenOf(h)->static_section, 0);
    // With no section given, the count takes in every section of the package, over both calls.
    EXPECT_EQ(familyCalls(CLI_RT_OPEN), 0) << "no catalog section was opened";
    SQLFreeStmt(h, SQL_DROP);
}

TEST_F(CatalogFrame, AnAsynchronousCallIsCalledAgainToItsEnd) {
    ASSERT_EQ(SQLSetStmtOption(h1, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS)
        << statesOf(h1);
    SQLRETURN rc = tables(h1, "ADMIN");
    ASSERT_EQ(rc, SQL_STILL_EXECUTING) << statesOf(h1);
    EXPECT_EQ(dbc()->async_pending, 1);
    // Another statement, or another function on this one, must wait.
    EXPECT_EQ(tables(h2, "ADMIN"), SQL_ERROR);
    EXPECT_EQ(statesOf(h2), "S1010");
    // The statement is the pending one but the function differs, so this is no re-call and is
    // refused as well.
    EXPECT_EQ(SQLColumns(h1, nullptr, 0, sql("ADMIN"), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(statesOf(h1), "S1010");
    EXPECT_EQ(dbc()->async_pending, 1) << "the pending call stays recorded";
    EXPECT_EQ(dbc()->pending_stmt, stmtOf(h1)->handle);
    EXPECT_EQ(dbc()->pending_function, SQL_API_SQLTABLES);
    // Re-called with other arguments, the call runs the first call's query.
    for (int i = 0; i < 500 && rc == SQL_STILL_EXECUTING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = tables(h1, "U1");
    }
    ASSERT_EQ(rc, SQL_SUCCESS) << statesOf(h1);
    EXPECT_EQ(dbc()->async_pending, 0);
    EXPECT_GE(test_function_calls.recalls, 1);
    // Every re-call also counts as a prepare, so three prepares with two re-calls leave one: the
    // query was started once.
    EXPECT_EQ(test_function_calls.prepares - test_function_calls.recalls, 1);
    // Asynchronous mode goes off before the rows are read, because a fetch answering
    // SQL_STILL_EXECUTING would end the loop in rows().
    ASSERT_EQ(SQLSetStmtOption(h1, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF), SQL_SUCCESS);
    // The ADMIN rows show that the "U1" passed while polling had no effect.
    EXPECT_EQ(rows(h1), (std::vector<std::string>{"ADMIN T1 T", "ADMIN V1 V"}));
}

}  // namespace
