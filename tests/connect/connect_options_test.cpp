// SQLSetConnectOption and SQLGetConnectOption on real connections: class
// rules, open work, the pass-on to statements, the autocommit commit as a
// second link sees it, and the text and pointer-sized options.

#include <cstdint>
#include <cstring>
#include <string>

#include "connect_fixture.h"

namespace {

// Each test gets a workstation database WS with an empty table T. Tests set options through the
// API and check them by reading back, by looking into the handle blocks, or by counting the rows
// another link can see.
class ConnectOptionsTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("WS");
        // Created over the second link, so the connection under test starts without open work of
        // its own.
        ASSERT_EQ(execSecondLink("WS", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
    }
    static SQLHSTMT newStmt(SQLHDBC h) {
        // EXPECT and not ASSERT in these helpers, because the ASSERT macros of GoogleTest return
        // without a value and do not compile in a function that returns one.
        SQLHSTMT s = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(h, &s), SQL_SUCCESS);
        return s;
    }
    // Gives access to the statement behind the handle, so that tests can put it into a state
    // without running the calls that normally lead there.
    static cli_stmt* block(SQLHSTMT s) { return CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, s); }
    static uint32_t option(SQLHDBC h, SQLUSMALLINT number) {
        // A recognisable start value exposes a call that succeeds without writing. Do not use this
        // helper for SQL_QUIET_MODE or SQL_CURRENT_SCHEMA: their answers are larger than these
        // four bytes.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(SQLGetConnectOption(h, number, &value), SQL_SUCCESS);
        return value;
    }
    static SQLULEN stmtOption(SQLHSTMT s, SQLUSMALLINT number) {
        // All bits are set beforehand, so an option answered in 32 bits would leave the upper half
        // set. The isolation checks therefore mask the result to its low 32 bits.
        SQLULEN value = ~SQLULEN{0};
        EXPECT_EQ(SQLGetStmtOption(s, number, &value), SQL_SUCCESS);
        return value;
    }
    SQLHDBC connected(const char* dsn = "WS") {
        SQLHDBC h = newDbc();
        EXPECT_EQ(connect(h, dsn), SQL_SUCCESS);
        return h;
    }
};

struct IsolationCase {
    const char* personality;
    SQLULEN value;
    SQLRETURN rc;
};

TEST_F(ConnectOptionsTest, IsolationIsAcceptedByServerClass) {
    // The same value can be valid for one class and refused by another: 32 passes on the two
    // midrange servers and fails on ws-b2, while 4 (repeatable read) passes on ws-b2 and fails on
    // ws-a1. The value 16 fails even on ws-b2.
    const IsolationCase cases[] = {
        {"mainframe", SQL_TXN_READ_UNCOMMITTED, SQL_ERROR},
        {"mainframe", SQL_TXN_REPEATABLE_READ, SQL_ERROR},
        {"mainframe", SQL_TXN_SERIALIZABLE, SQL_SUCCESS},
        {"mainframe-v4", SQL_TXN_READ_UNCOMMITTED, SQL_SUCCESS},
        {"mainframe-v4", SQL_TXN_REPEATABLE_READ, SQL_SUCCESS},
        {"hostsys", SQL_TXN_READ_UNCOMMITTED, SQL_ERROR},
        {"hostsys-v5", SQL_TXN_READ_UNCOMMITTED, SQL_SUCCESS},
        {"midrange-v36", 32, SQL_SUCCESS},
        {"midrange", 32, SQL_SUCCESS},
        {"ws-b2", 32, SQL_ERROR},
        {"ws-b2", SQL_TXN_REPEATABLE_READ, SQL_SUCCESS},
        {"ws-a1", SQL_TXN_REPEATABLE_READ, SQL_ERROR},
        {"unknown", SQL_TXN_REPEATABLE_READ, SQL_ERROR},
        {"ws-b2", 16, SQL_ERROR},
    };
    int n = 0;
    for (const IsolationCase& c : cases) {
        SCOPED_TRACE(std::string(c.personality) + " " + std::to_string(c.value));
        // A running number, since ws-b2 occurs in several rows and each row creates a database of
        // its own.
        const std::string alias = "C" + std::to_string(++n);
        createDatabase(alias, c.personality);
        SQLHDBC h = connected(alias.c_str());
        EXPECT_EQ(SQLSetConnectOption(h, SQL_TXN_ISOLATION, c.value), c.rc);
        // A refused value must leave the default in force. For ws-b2 with 32 the set fails with
        // S1009 and the option still reads 2, read committed.
        const uint32_t expected =
            c.rc == SQL_SUCCESS ? static_cast<uint32_t>(c.value) : SQL_TXN_READ_COMMITTED;
        if (c.rc != SQL_SUCCESS) {
            EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
        }
        EXPECT_EQ(option(h, SQL_TXN_ISOLATION), expected);
        // A statement allocated afterwards runs in that package.
        SQLHSTMT s = newStmt(h);
        // The statement takes its isolation from the connection when it is allocated, so it must
        // agree with the connection after a refusal too.
        EXPECT_EQ(stmtOption(s, SQL_TXN_ISOLATION) & 0xFFFFFFFFu, expected);
        EXPECT_EQ(SQLFreeStmt(s, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
}

// The connect applies configured values by coercion instead of refusal, and
// the access mode chooses the isolation while none was set.
TEST_F(ConnectOptionsTest, TheConnectCoercesWhatTheServerClassRefuses) {
    createDatabase("MF", "mainframe");
    createDatabase("MID", "midrange-v36");
    // Isolation 1 is read uncommitted, which the table above shows a plain mainframe refusing with
    // S1009. From the configuration it does not fail the connect but becomes 2, read committed.
    writeIni("[MF]\nTxnIsolation=1\n");
    SQLHDBC mf = connected("MF");
    EXPECT_EQ(option(mf, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_READ_COMMITTED));

    SQLHDBC mid = newDbc();
    // Read-only mode set before the connect puts read uncommitted, 1, into the defaults. The
    // connect then fits it to the server class, and midrange-v36 ends up with 32.
    EXPECT_EQ(SQLSetConnectOption(mid, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), SQL_SUCCESS);
    EXPECT_EQ(CLI_testDbcOf(mid)->stmt_defaults.isolation,
              static_cast<uint32_t>(SQL_TXN_READ_UNCOMMITTED));
    ASSERT_EQ(connect(mid, "MID"), SQL_SUCCESS);
    EXPECT_EQ(option(mid, SQL_TXN_ISOLATION), 32u);
    EXPECT_EQ(option(mid, SQL_ACCESS_MODE), static_cast<uint32_t>(SQL_MODE_READ_ONLY));

    // Before a connect the isolation cannot be asked for or set.
    SQLHDBC fresh = newDbc();
    uint32_t value = 0;
    EXPECT_EQ(SQLGetConnectOption(fresh, SQL_TXN_ISOLATION, &value), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(fresh), "08003"));
    EXPECT_EQ(SQLSetConnectOption(fresh, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(fresh), "08003"));
    // These two belong to a live link as well, so reading them before a connect is 08003 and not a
    // default value.
    for (SQLUSMALLINT number : {SQL_VYREXPLAIN, SQL_VYRESTIMATE}) {
        EXPECT_EQ(SQLGetConnectOption(fresh, number, &value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(fresh), "08003"));
    }
}

TEST_F(ConnectOptionsTest, OpenWorkRefusesTheOptionsThatNeedAFreshUnitOfWork) {
    // With autocommit on the insert would be committed at once and there would be no open work to
    // refuse on.
    writeIni("[WS]\nAutoCommit=0\n");
    SQLHDBC h = connected();
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    CLI_testDbcOf(h)->uow_open = 1;  // as the execution functions mark it
    struct Case {
        SQLUSMALLINT number;
        SQLULEN value;
    };
    // The expected state is S1011 and not S1009, so it is the open unit of work that refuses each
    // call and not the value passed.
    const Case refused[] = {
        {SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE},
        {SQL_STMTTXN_ISOLATION, SQL_TXN_SERIALIZABLE},
        {SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY},
        {SQL_CONCURRENCY, SQL_CONCUR_LOCK},
        {SQL_CURSOR_HOLD, 0},
        {SQL_WCHARTYPE, 1},
        {SQL_ALT_RUNTIME_CALLS, 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SQLSetConnectOption(h, c.number, c.value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1011"));
    }
    // A refusal must come before anything is stored, so both options still show their defaults.
    EXPECT_EQ(option(h, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_READ_COMMITTED));
    EXPECT_EQ(option(h, SQL_WCHARTYPE), 0u);
    // Options that do not touch the unit of work still go through.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_MAX_ROWS, 10), SQL_SUCCESS);
    // The rollback must also reset uow_open, which was set by hand above; otherwise the same
    // isolation change would be refused again below.
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_SUCCESS);
}

TEST_F(ConnectOptionsTest, ChangedValuesStoreNothing) {
    SQLHDBC h = connected();
    SQLHSTMT before = newStmt(h);
    // The driver substitutes a value it supports and reports that with 01S02. The substitute is
    // not stored either, neither in existing statements nor as a default for later ones.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CONCURRENCY, SQL_CONCUR_ROWVER), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "01S02"));
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "01S02"));
    // One statement from before the calls and one from after: the first shows that nothing was
    // passed on, the second that no default changed.
    SQLHSTMT after = newStmt(h);
    for (SQLHSTMT s : {before, after}) {
        EXPECT_EQ(stmtOption(s, SQL_CONCURRENCY), static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY));
        EXPECT_EQ(stmtOption(s, SQL_CURSOR_TYPE), static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY));
    }
}

TEST_F(ConnectOptionsTest, StatementOptionsReachExistingStatementsAndLaterOnesByDefault) {
    SQLHDBC h = connected();
    SQLHSTMT first = newStmt(h), second = newStmt(h);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_ROWSET_SIZE, 10), SQL_SUCCESS);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_MAX_ROWS, 50), SQL_SUCCESS);
    // Allocated after both options were set, so what it holds can have come only from the
    // connection's defaults.
    SQLHSTMT later = newStmt(h);
    for (SQLHSTMT s : {first, second}) {
        EXPECT_EQ(stmtOption(s, SQL_ROWSET_SIZE), 10u);
        EXPECT_EQ(stmtOption(s, SQL_MAX_ROWS), 50u);
    }
    // The rowset size is no default of later statements; the row limit is.
    EXPECT_EQ(stmtOption(later, SQL_ROWSET_SIZE), 1u);
    EXPECT_EQ(stmtOption(later, SQL_MAX_ROWS), 50u);
    // A value the statements refuse fails the call.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_ROWSET_SIZE, 0), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
    // Statement options are set on the connection but not read back there.
    uint32_t value = 0;
    // The refusal to read is S1092, the state for an option number that is not valid in this call,
    // although the same rowset option was accepted for setting.
    for (SQLUSMALLINT number : {SQL_ROWSET_SIZE, SQL_PARAMOPT_ATOMIC, SQL_STMTTXN_ISOLATION}) {
        EXPECT_EQ(SQLGetConnectOption(h, number, &value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1092"));
    }
}

// Isolation can change only while each statement of the connection is still merely allocated. Here
// one idle statement is ready for the change and one prepared statement stands in the way.
TEST_F(ConnectOptionsTest, IsolationWaitsForEveryStatementToBeAllocated) {
    SQLHDBC h = connected();
    SQLHSTMT idle = newStmt(h), prepared = newStmt(h);
    block(prepared)->state = CLI_STATE_PREPARED;  // as after SQLPrepare
    EXPECT_EQ(SQLSetConnectOption(h, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1011"));
    EXPECT_EQ(option(h, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_READ_COMMITTED));
    // Option 1261 keeps its new connection default although the call fails.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_STMTTXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1011"));
    // The two options differ in what a refusal leaves behind: SQL_TXN_ISOLATION above kept the old
    // value, while SQL_STMTTXN_ISOLATION has already replaced the connection default.
    EXPECT_EQ(option(h, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_SERIALIZABLE));
    // The idle statement could have taken the new value, but it keeps the old one: a refused call
    // does not change some statements and skip others.
    EXPECT_EQ(stmtOption(idle, SQL_TXN_ISOLATION) & 0xFFFFFFFFu,
              static_cast<SQLULEN>(SQL_TXN_READ_COMMITTED));

    // A statement waiting for data at execution holds every option back.
    block(prepared)->state = CLI_STATE_UNPREPARED;
    // The other statement was put back first, so this flag alone causes the refusal. The state is
    // now S1010, and it hits even autocommit, which has nothing to do with statements.
    block(idle)->data_at_exec = 1;
    EXPECT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, 0), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1010"));
    block(idle)->data_at_exec = 0;
    EXPECT_EQ(option(h, SQL_AUTOCOMMIT), 1u);
}

TEST_F(ConnectOptionsTest, AutocommitOnCommitsTheOpenWork) {
    writeIni("[WS]\nAutoCommit=0\n");
    SQLHDBC h = connected();
    EXPECT_EQ(option(h, SQL_AUTOCOMMIT), 0u);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (1)"), 0);
    // The second link cannot see the uncommitted row, so the count moves to 1 only when the option
    // call itself commits.
    EXPECT_EQ(rowsSeen("WS", "T"), 0);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("WS", "T"), 1);
    EXPECT_EQ(option(h, SQL_AUTOCOMMIT), 1u);

    // Turning it off commits nothing that is not due.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    ASSERT_EQ(exec(h, "INSERT INTO T VALUES (2)"), 0);
    // Off to off is no change and must not commit: row 2 stays invisible to the second link, and
    // the rollback then removes it, leaving the count at 1.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("WS", "T"), 1);
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("WS", "T"), 1);
}

TEST_F(ConnectOptionsTest, CurrentSchemaIsATextOfAtMost256BytesWithItsNul) {
    SQLHDBC h = newDbc();
    // Eight bytes longer than the limit and filled with '#', so that a write past the limit shows
    // up.
    char out[SQL_MAX_OPTION_STRING_LENGTH + 8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(SQLGetConnectOption(h, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS);
    EXPECT_STREQ(out, "");

    // For a text option the integer argument carries the address of a NUL-terminated string.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CURRENT_SCHEMA, reinterpret_cast<SQLULEN>("PAYROLL")),
              SQL_SUCCESS);
    EXPECT_EQ(SQLGetConnectOption(h, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS);
    EXPECT_STREQ(out, "PAYROLL");

    const std::string long_schema(300, 'S');
    EXPECT_EQ(
        SQLSetConnectOption(h, SQL_CURRENT_SCHEMA, reinterpret_cast<SQLULEN>(long_schema.c_str())),
        SQL_SUCCESS);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(SQLGetConnectOption(h, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "01004"));
    // Of the 300 characters stored, 255 come back plus the NUL, with 01004 as the warning.
    EXPECT_EQ(std::string(out), long_schema.substr(0, SQL_MAX_OPTION_STRING_LENGTH - 1));
    // The first byte past the limit is untouched.
    EXPECT_EQ(out[SQL_MAX_OPTION_STRING_LENGTH], '#');
    // Just the answer is cut; the connection keeps all 300 characters.
    EXPECT_STREQ(CLI_testDbcOf(h)->current_schema, long_schema.c_str());

    // An empty string and a null pointer both clear the schema: the field becomes null, and
    // reading gives an empty string. The cast gives both elements the same type, which the list
    // needs.
    for (const char* cleared : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(SQLSetConnectOption(h, SQL_CURRENT_SCHEMA, reinterpret_cast<SQLULEN>(cleared)),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLGetConnectOption(h, SQL_CURRENT_SCHEMA, out), SQL_SUCCESS);
        EXPECT_STREQ(out, "");
        EXPECT_EQ(CLI_testDbcOf(h)->current_schema, nullptr);
    }
}

TEST_F(ConnectOptionsTest, ConnectionSettingsAndTheirRefusals) {
    SQLHDBC h = newDbc();
    // The window for message boxes is pointer-sized.
    const SQLULEN window = (SQLULEN{0x7F} << 36) | 0x1234;
    // The value has bits above the lower 32, so a driver that kept it in 32 bits would answer
    // 0x1234.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_QUIET_MODE, window), SQL_SUCCESS);
    SQLULEN answer = 0;
    EXPECT_EQ(SQLGetConnectOption(h, SQL_QUIET_MODE, &answer), SQL_SUCCESS);
    EXPECT_EQ(answer, window);

    // The environment's settings, until the first connect has given them.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_MAXCONN, 7), SQL_SUCCESS);
    EXPECT_EQ(option(h, SQL_MAXCONN), 7u);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CONNECTTYPE, 3), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
    EXPECT_EQ(SQLSetConnectOption(h, SQL_SYNC_POINT, 2), SQL_SUCCESS);
    EXPECT_EQ(option(h, SQL_SYNC_POINT), 2u);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_SYNC_POINT, 1), SQL_SUCCESS);
    ASSERT_EQ(connect(h, "WS"), SQL_SUCCESS);
    // After the first connect the environment's settings are fixed, but the options react
    // differently: MaxConn accepts the call and keeps 7, while the connect type is refused with
    // S1011.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_MAXCONN, 3), SQL_SUCCESS);
    EXPECT_EQ(option(h, SQL_MAXCONN), 7u);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CONNECTTYPE, 2), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1011"));

    struct Case {
        SQLUSMALLINT number;
        SQLULEN value;
        const char* state;
    };
    // S1C00 marks options the driver knows but does not support, S1009 a value out of range, and
    // S1092 a number it does not accept here. The estimate of 1 << 32 would become 0 if it were
    // cut to 32 bits before the check.
    const Case refused[] = {
        {SQL_LOGIN_TIMEOUT, 30, "S1C00"}, {SQL_QUERY_TIMEOUT, 30, "S1C00"},
        {SQL_PACKET_SIZE, 4096, "S1C00"}, {SQL_ODBC_CURSORS, 0, "S1C00"},
        {SQL_AUTOCOMMIT, 2, "S1009"},     {SQL_VYREXPLAIN, 4, "S1009"},
        {SQL_CLOSE_OPEN, 3, "S1009"},     {SQL_VYRESTIMATE, SQLULEN{1} << 32, "S1009"},
        {SQL_MOVE_RESULT_TO, 1, "S1092"}, {999, 0, "S1092"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SQLSetConnectOption(h, c.number, c.value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), c.state));
    }
    uint32_t value = 0;
    // Setting a login timeout is refused, but reading it works and gives 0, no timeout.
    EXPECT_EQ(SQLGetConnectOption(h, SQL_LOGIN_TIMEOUT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(SQLGetConnectOption(h, SQL_KEYSET_SIZE, &value), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1C00"));
    EXPECT_EQ(SQLGetConnectOption(h, SQL_AUTOCOMMIT, nullptr), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));

    EXPECT_EQ(SQLSetConnectOption(h, SQL_VYRESTIMATE, 5000), SQL_SUCCESS);
    EXPECT_EQ(option(h, SQL_VYRESTIMATE), 5000u);
    EXPECT_EQ(SQLSetConnectOption(h, SQL_LONGDATA_COMPAT, 1), SQL_SUCCESS);
    EXPECT_EQ(option(h, SQL_LONGDATA_COMPAT), 1u);

    // An asynchronous call of the connection holds every change back.
    CLI_testDbcOf(h)->async_pending = 1;
    EXPECT_EQ(SQLSetConnectOption(h, SQL_VYRESTIMATE, 1), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1010"));
    // Cleared before reading back, so that the 5000 shows what the refused call left and the flag
    // cannot disturb the read.
    CLI_testDbcOf(h)->async_pending = 0;
    EXPECT_EQ(option(h, SQL_VYRESTIMATE), 5000u);
}

// The mode is sent to the server first and stored after it agreed, so the option never claims a
// mode the server does not have.
TEST_F(ConnectOptionsTest, ExplainModeReachesTheServerBeforeItIsKept) {
    SQLHDBC h = connected();
    rtTestClearCallLog();
    EXPECT_EQ(SQLSetConnectOption(h, SQL_VYREXPLAIN, 3), SQL_SUCCESS);
    EXPECT_TRUE(CLI_testLogHasText("SET CURRENT EXPLAIN MODE = YES"));
    EXPECT_EQ(option(h, SQL_VYREXPLAIN), 3u);
    // A server that refuses the change leaves the mode as it was.
    rtTestInjectSqlcode(CLI_RT_EXECUTE, 1, -204, "42704");
    // The injected server error reaches the application with its own state, 42704, and mode 3
    // stays in force.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_VYREXPLAIN, 0), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "42704"));
    EXPECT_EQ(option(h, SQL_VYREXPLAIN), 3u);
    // The same mode again asks the server nothing.
    rtTestClearCallLog();
    EXPECT_EQ(SQLSetConnectOption(h, SQL_VYREXPLAIN, 3), SQL_SUCCESS);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_EXECUTE), 0);

    // This server class has no explain mode for the driver to set: S1C00, and the option stays 0.
    createDatabase("MF", "mainframe-v4");
    SQLHDBC mf = connected("MF");
    EXPECT_EQ(SQLSetConnectOption(mf, SQL_VYREXPLAIN, 1), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(mf), "S1C00"));
    EXPECT_EQ(option(mf, SQL_VYREXPLAIN), 0u);
}

}  // namespace
