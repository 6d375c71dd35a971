// SQLSetStmtOption and SQLGetStmtOption on statements of real connections:
// what is refused, what is stored and how wide the answers are.

#include <cstdint>
#include <cstring>

#include "base/bound_col.h"
#include "connect_fixture.h"

namespace {

// Every test gets real connections, then checks options through the public calls and reaches into
// the statement block for states that would be laborious to bring about. hdbc_ follows the latest
// connectedStatement call.
class StmtOptionsTest : public ConnectTest {
protected:
    // A connected connection to a new database of that personality and one
    // statement on it.
    SQLHSTMT connectedStatement(const std::string& personality = "") {
        // The counter gives each call a database of its own, DB1, then DB2, so a test can connect
        // in a loop without meeting a name it has already created.
        const std::string alias = "DB" + std::to_string(++databases_);
        createDatabase(alias, personality);
        hdbc_ = newDbc();
        // EXPECT is used because a fatal assertion returns without a value and so cannot stand in
        // a function that returns a handle.
        EXPECT_EQ(connect(hdbc_, alias.c_str()), SQL_SUCCESS);
        return newStmt(hdbc_);
    }
    static SQLHSTMT newStmt(SQLHDBC h) {
        SQLHSTMT s = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocStmt(h, &s), SQL_SUCCESS);
        return s;
    }
    static cli_stmt* block(SQLHSTMT s) { return CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, s); }
    // Only the statement handle is passed, so these are the statement's diagnostics and not those
    // of its connection.
    std::vector<CliTestError> errorsOf(SQLHSTMT s) {
        return CLI_testErrors(SQL_NULL_HENV, SQL_NULL_HDBC, s);
    }
    // The 32-bit answer of a driver option.
    static uint32_t own(SQLHSTMT s, SQLUSMALLINT option) {
        // The fill value makes a call that reports success without writing an answer visible in
        // the comparison.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(SQLGetStmtOption(s, option, &value), SQL_SUCCESS);
        return value;
    }
    // The full-width answer of a standard option.
    static SQLULEN standard(SQLHSTMT s, SQLUSMALLINT option) {
        // All bits are set beforehand so that an answer written too narrowly shows. If only the
        // low 32 bits of a 64-bit value were written, 1 would come back as 0xFFFFFFFF00000001.
        SQLULEN value = ~SQLULEN{0};
        EXPECT_EQ(SQLGetStmtOption(s, option, &value), SQL_SUCCESS);
        return value;
    }

    SQLHDBC hdbc_ = SQL_NULL_HDBC;
    int databases_ = 0;
};

// One set call with its return code and SQLSTATE. An empty state demands that the call leaves no
// diagnostics at all.
struct SetCase {
    SQLUSMALLINT option;
    SQLULEN value;
    SQLRETURN rc;
    const char* state;  // "" for none
};

void expectSet(SQLHSTMT s, const SetCase& c, const std::vector<CliTestError>& errors) {
    if (*c.state == '\0') {
        // The streamed text is evaluated only when the check fails, and then the list has at least
        // one entry, so errors[0] exists.
        EXPECT_TRUE(errors.empty()) << errors[0].state;
    } else {
        // Here a failure can also mean an empty list, so the message tests for that before reading
        // the first entry.
        EXPECT_TRUE(CLI_testHasState(errors, c.state)) << (errors.empty() ? "" : errors[0].state);
    }
}

TEST_F(StmtOptionsTest, ValuesAreValidatedBeforeAnythingIsStored) {
    SQLHSTMT s = connectedStatement();
    // The low 32 bits of this value are all zero. Cut to 32 bits it would become 0, which for
    // SQL_MAX_ROWS is an acceptable value, so the refusal must come before any narrowing.
    const SQLULEN above_32_bits = SQLULEN{1} << 33;
    // The states separate the outcomes: S1009 for a bad value, S1C00 for an option the driver does
    // not support in that way, S1092 for an option that cannot be set here, and 01S02 for a value
    // that is replaced with a warning.
    const SetCase cases[] = {
        {SQL_ROWSET_SIZE, 0, SQL_ERROR, "S1009"},
        {SQL_ROWSET_SIZE, above_32_bits, SQL_ERROR, "S1009"},
        {SQL_MAX_ROWS, above_32_bits, SQL_ERROR, "S1009"},
        {SQL_NOSCAN, 2, SQL_ERROR, "S1009"},
        {SQL_RETRIEVE_DATA, 5, SQL_ERROR, "S1009"},
        {SQL_CLOSE_OPEN, 3, SQL_ERROR, "S1009"},
        {SQL_QUERY_TIMEOUT, 30, SQL_ERROR, "S1C00"},
        {SQL_KEYSET_SIZE, 0, SQL_ERROR, "S1C00"},
        {SQL_USE_BOOKMARKS, 0, SQL_ERROR, "S1C00"},
        {SQL_CURSOR_TYPE, SQL_CURSOR_STATIC, SQL_SUCCESS_WITH_INFO, "01S02"},
        {SQL_CONCURRENCY, SQL_CONCUR_ROWVER, SQL_SUCCESS_WITH_INFO, "01S02"},
        {SQL_CONCURRENCY, 7, SQL_ERROR, "S1009"},
        {SQL_TXN_ISOLATION, 16, SQL_ERROR, "S1009"},
        {SQL_WCHARTYPE, 1, SQL_ERROR, "S1092"},
        {SQL_MAXCONN, 1, SQL_ERROR, "S1092"},
        {999, 1, SQL_ERROR, "S1092"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SQLSetStmtOption(s, c.option, c.value), c.rc);
        // The diagnostics are read straight after the call, so they belong to this row's option.
        expectSet(s, c, errorsOf(s));
    }
    // Nothing of the refused values was kept.
    EXPECT_EQ(standard(s, SQL_ROWSET_SIZE), 1u);
    EXPECT_EQ(standard(s, SQL_MAX_ROWS), 0u);
    // The static cursor was answered with 01S02, yet the option still reads 0: the warning reports
    // a substitution, not a stored request.
    EXPECT_EQ(standard(s, SQL_CURSOR_TYPE), 0u);
    EXPECT_EQ(standard(s, SQL_CONCURRENCY), static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY));
    EXPECT_EQ(own(s, SQL_CLOSE_OPEN), 0u);
    EXPECT_EQ(own(s, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_READ_COMMITTED));
}

TEST_F(StmtOptionsTest, StoredValuesComeBackAtTheirWidths) {
    SQLHSTMT s = connectedStatement();
    // 0xFFFFFFFF is the largest value that fits 32 bits and must be accepted for SQL_MAX_ROWS,
    // where the test above has 1 << 33 refused.
    const SetCase accepted[] = {
        {SQL_MAX_ROWS, 0xFFFFFFFFu, SQL_SUCCESS, ""},
        {SQL_MAX_LENGTH, 4000, SQL_SUCCESS, ""},
        {SQL_ROWSET_SIZE, 25, SQL_SUCCESS, ""},
        {SQL_BIND_TYPE, 48, SQL_SUCCESS, ""},
        {SQL_CONCURRENCY, SQL_CONCUR_LOCK, SQL_SUCCESS, ""},
        {SQL_NOSCAN, 1, SQL_SUCCESS, ""},
        {SQL_RETRIEVE_DATA, 0, SQL_SUCCESS, ""},
        {SQL_ASYNC_ENABLE, 1, SQL_SUCCESS, ""},
        {SQL_CURSOR_HOLD, 0, SQL_SUCCESS, ""},
        {SQL_NODESCRIBE_INPUT, 1, SQL_SUCCESS, ""},
        {SQL_CLOSE_OPEN, 2, SQL_SUCCESS, ""},
        {SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE, SQL_SUCCESS, ""},
        {SQL_QUERY_TIMEOUT, 0, SQL_SUCCESS, ""},
    };
    for (const SetCase& c : accepted) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SQLSetStmtOption(s, c.option, c.value), c.rc);
        expectSet(s, c, errorsOf(s));
    }
    // Standard options fill a whole SQLULEN.
    EXPECT_EQ(standard(s, SQL_MAX_ROWS), 0xFFFFFFFFu);
    EXPECT_EQ(standard(s, SQL_MAX_LENGTH), 4000u);
    EXPECT_EQ(standard(s, SQL_ROWSET_SIZE), 25u);
    EXPECT_EQ(standard(s, SQL_BIND_TYPE), 48u);
    EXPECT_EQ(standard(s, SQL_CONCURRENCY), static_cast<SQLULEN>(SQL_CONCUR_LOCK));
    EXPECT_EQ(standard(s, SQL_NOSCAN), 1u);
    EXPECT_EQ(standard(s, SQL_RETRIEVE_DATA), 0u);
    EXPECT_EQ(standard(s, SQL_ASYNC_ENABLE), 1u);
    EXPECT_EQ(standard(s, SQL_ROW_NUMBER), 0u);
    EXPECT_EQ(standard(s, SQL_QUERY_TIMEOUT), 0u);
    // Switching asynchronous execution on also obtains the argument area, so the option and this
    // pointer must change together.
    EXPECT_NE(block(s)->async_args, nullptr);
    // The driver's own options write 32 bits and nothing after them.
    unsigned char cell[8];
    // The buffer is twice as wide as the answer and holds a known pattern, so a write beyond the
    // first four bytes changes cell[4].
    std::memset(cell, 0xAB, sizeof cell);
    EXPECT_EQ(SQLGetStmtOption(s, SQL_CLOSE_OPEN, cell), SQL_SUCCESS);
    uint32_t close_open = 0;
    // The bytes are copied out because a character array has no promised alignment for a 32-bit
    // read.
    std::memcpy(&close_open, cell, sizeof close_open);
    EXPECT_EQ(close_open, 2u);
    EXPECT_EQ(cell[4], 0xAB);
    EXPECT_EQ(own(s, SQL_CURSOR_HOLD), 0u);
    EXPECT_EQ(own(s, SQL_NODESCRIBE_INPUT), 1u);
    EXPECT_EQ(own(s, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_SERIALIZABLE));
    // This option was not set above. It reports the level stored through SQL_TXN_ISOLATION, so
    // both options read one value.
    EXPECT_EQ(own(s, SQL_STMTTXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_SERIALIZABLE));

    for (SQLUSMALLINT option : {SQL_KEYSET_SIZE, SQL_GET_BOOKMARK}) {
        SQLULEN value = 0;
        EXPECT_EQ(SQLGetStmtOption(s, option, &value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1C00"));
    }
    // SQL_MOVE_PARAMS_TO can be set but not read, so asking for it fails like an unknown option
    // number.
    for (SQLUSMALLINT option : {SQL_WCHARTYPE, SQL_MOVE_PARAMS_TO, 999}) {
        uint32_t value = 0;
        EXPECT_EQ(SQLGetStmtOption(s, option, &value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1092"));
    }
    EXPECT_EQ(SQLGetStmtOption(s, SQL_MAX_ROWS, nullptr), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1009"));

    // Asynchronous execution needs the data source to allow it.
    EXPECT_EQ(SQLSetStmtOption(s, SQL_ASYNC_ENABLE, 0), SQL_SUCCESS);
    // Switching the option off gives the argument area up again, which keeps the pointer null
    // whenever the option reads 0.
    EXPECT_EQ(block(s)->async_args, nullptr);
    // The permission belongs to the connection and is withdrawn directly in its block. The
    // statement must then refuse the value 1 and stay at 0.
    CLI_testDbcOf(hdbc_)->async_allowed = 0;
    EXPECT_EQ(SQLSetStmtOption(s, SQL_ASYNC_ENABLE, 1), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1009"));
    EXPECT_EQ(standard(s, SQL_ASYNC_ENABLE), 0u);
}

// Without its argument area a statement never runs asynchronously.
TEST_F(StmtOptionsTest, AsynchronousExecutionStaysOffWhenItsAreaCannotBeHad) {
    SQLHSTMT s = connectedStatement();
    rtTestFailAllocation(1, true);
    EXPECT_EQ(SQLSetStmtOption(s, SQL_ASYNC_ENABLE, 1), SQL_ERROR);
    // Failure injection ends before the diagnostics are read, so the reading itself cannot be
    // affected by it.
    rtTestFailAllocation(0);
    EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1001"));
    EXPECT_EQ(standard(s, SQL_ASYNC_ENABLE), 0u);
    EXPECT_EQ(block(s)->async_args, nullptr);
    // The same request now succeeds, which shows that the failed attempt left the statement
    // usable.
    EXPECT_EQ(SQLSetStmtOption(s, SQL_ASYNC_ENABLE, 1), SQL_SUCCESS);
    EXPECT_EQ(standard(s, SQL_ASYNC_ENABLE), 1u);
}

// The statement's state decides what may change; the order of the checks
// decides which refusal an application sees.
TEST_F(StmtOptionsTest, StatementStateDecidesTheRefusal) {
    SQLHSTMT s = connectedStatement();
    cli_stmt* stmt = block(s);
    // The state is set directly in the block, so no query has to run to have a cursor open.
    stmt->cursor_open = 1;
    // A keyset cursor still gets its warning, while a forward-only one gets 24000. The
    // substitution is therefore decided before the open cursor is looked at.
    const SetCase open_cursor[] = {
        {SQL_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN, SQL_SUCCESS_WITH_INFO, "01S02"},
        {SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, SQL_ERROR, "24000"},
        {SQL_CONCURRENCY, SQL_CONCUR_LOCK, SQL_ERROR, "24000"},
        {SQL_NODESCRIBE_OUTPUT, 1, SQL_ERROR, "S1010"},
    };
    for (const SetCase& c : open_cursor) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SQLSetStmtOption(s, c.option, c.value), c.rc);
        expectSet(s, c, errorsOf(s));
    }
    stmt->cursor_open = 0;
    stmt->state = CLI_STATE_PREPARED;  // as after SQLPrepare
    // The level 16 is invalid but yields S1010 and not S1009, so for isolation the state is
    // checked before the value. For concurrency the substitution of SQL_CONCUR_VALUES comes before
    // the state check. SQL_MAX_ROWS may change even after a prepare.
    const SetCase prepared[] = {
        {SQL_CONCURRENCY, SQL_CONCUR_LOCK, SQL_ERROR, "S1011"},
        {SQL_CONCURRENCY, SQL_CONCUR_VALUES, SQL_SUCCESS_WITH_INFO, "01S02"},
        {SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE, SQL_ERROR, "S1010"},
        {SQL_TXN_ISOLATION, 16, SQL_ERROR, "S1010"},
        {SQL_CURSOR_HOLD, 0, SQL_ERROR, "S1010"},
        {SQL_ALT_RUNTIME_CALLS, 1, SQL_ERROR, "S1011"},
        {SQL_MAX_ROWS, 5, SQL_SUCCESS, ""},
    };
    for (const SetCase& c : prepared) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(SQLSetStmtOption(s, c.option, c.value), c.rc);
        expectSet(s, c, errorsOf(s));
    }
    EXPECT_EQ(own(s, SQL_TXN_ISOLATION), static_cast<uint32_t>(SQL_TXN_READ_COMMITTED));
    EXPECT_EQ(own(s, SQL_CURSOR_HOLD), 1u);
}

// What refuses a statement call as a whole, before the option is looked at.
TEST_F(StmtOptionsTest, CallsAreRefusedWhileTheConnectionIsBusy) {
    SQLHSTMT s = connectedStatement();
    SQLHSTMT other = newStmt(hdbc_);
    cli_stmt* stmt = block(s);
    cli_dbc* dbc = CLI_testDbcOf(hdbc_);
    SQLULEN value = 0;
    // Each entry knows how to bring its state about and how to undo it. Lambdas without captures
    // convert to these function pointers, so the other statement's handle has to arrive as an
    // argument.
    struct Busy {
        const char* what;
        void (*set)(cli_stmt*, cli_dbc*, uint32_t other);
        void (*clear)(cli_stmt*, cli_dbc*);
        const char* state;
    };
    const Busy busy[] = {
        {"waiting for data at execution",
         [](cli_stmt* s, cli_dbc*, uint32_t) { s->data_at_exec = 1; },
         [](cli_stmt* s, cli_dbc*) { s->data_at_exec = 0; }, "S1010"},
        {"asynchronous call of another statement",
         [](cli_stmt*, cli_dbc* d, uint32_t o) {
             d->async_pending = 1;
             // The pending call belongs to a different statement of the same connection, yet it
             // must also block this one.
             d->pending_stmt = o;
             d->pending_function = SQL_API_SQLEXECDIRECT;
         },
         [](cli_stmt*, cli_dbc* d) { d->async_pending = 0; }, "S1010"},
        {"compound SQL", [](cli_stmt*, cli_dbc* d, uint32_t) { d->in_compound = 1; },
         [](cli_stmt*, cli_dbc* d) { d->in_compound = 0; }, "S1010"},
        {"lost link", [](cli_stmt*, cli_dbc* d, uint32_t) { d->state = CLI_DBC_LOST; },
         [](cli_stmt*, cli_dbc* d) { d->state = CLI_DBC_CONNECTED; }, "40003"},
    };
    for (const Busy& b : busy) {
        SCOPED_TRACE(b.what);
        b.set(stmt, dbc, block(other)->handle);
        EXPECT_EQ(SQLSetStmtOption(s, SQL_MAX_ROWS, 9), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(s), b.state));
        // Reading is refused as well as setting, with the same state, although a read would change
        // nothing.
        EXPECT_EQ(SQLGetStmtOption(s, SQL_MAX_ROWS, &value), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(s), b.state));
        // Each state is undone before the next is set, so every refusal has a single cause.
        b.clear(stmt, dbc);
    }
    // This can be checked only after the loop, since reads are refused while a busy state lasts.
    // The value 9 was not kept.
    EXPECT_EQ(standard(s, SQL_MAX_ROWS), 0u);

    // The driver's own statements are no application's handles.
    stmt->internal = 1;
    // The answer is an invalid handle and not an error with a state, so the statement looks to the
    // caller as if it did not exist.
    EXPECT_EQ(SQLSetStmtOption(s, SQL_MAX_ROWS, 9), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLGetStmtOption(s, SQL_MAX_ROWS, &value), SQL_INVALID_HANDLE);
    stmt->internal = 0;
}

// One option set on a server of the named personality. The same option and value can end
// differently from class to class.
struct ClassCase {
    const char* personality;
    SQLUSMALLINT option;
    SQLULEN value;
    SQLRETURN rc;
    const char* state;
    uint32_t stored;  // read back when the call succeeded
};

TEST_F(StmtOptionsTest, ServerClassDecidesIsolationAtomicArraysAndHoldCursors) {
    // The atomic option shows the coercion: 1 becomes 0 on the mainframe, 7 becomes 1 on ws-b2,
    // and 0 becomes 1 on ws-b1. Isolation 32 is accepted by midrange-v36 and refused by ws-b2.
    const ClassCase cases[] = {
        // Atomic arrays are coerced to what the class can run, never refused.
        {"mainframe", SQL_PARAMOPT_ATOMIC, 1, SQL_SUCCESS, "", 0},
        {"ws-b2", SQL_PARAMOPT_ATOMIC, 7, SQL_SUCCESS, "", 1},
        {"ws-b2", SQL_PARAMOPT_ATOMIC, 0, SQL_SUCCESS, "", 0},
        {"ws-b1", SQL_PARAMOPT_ATOMIC, 0, SQL_SUCCESS, "", 1},
        {"mainframe", SQL_TXN_ISOLATION, SQL_TXN_READ_UNCOMMITTED, SQL_ERROR, "S1009", 0},
        {"mainframe-v4", SQL_TXN_ISOLATION, SQL_TXN_REPEATABLE_READ, SQL_SUCCESS, "",
         SQL_TXN_REPEATABLE_READ},
        {"midrange-v36", SQL_STMTTXN_ISOLATION, 32, SQL_SUCCESS, "", 32},
        {"ws-b2", SQL_TXN_ISOLATION, 32, SQL_ERROR, "S1009", 0},
        {"hostsys", SQL_CURSOR_HOLD, 1, SQL_ERROR, "S1C00", 0},
        {"hostsys", SQL_CURSOR_HOLD, 0, SQL_SUCCESS, "", 0},
        {"mainframe", SQL_ALT_RUNTIME_CALLS, 1, SQL_ERROR, "S1C00", 0},
        {"ws-b12", SQL_ALT_RUNTIME_CALLS, 1, SQL_SUCCESS, "", 1},
        {"ws-b2", SQL_ALT_RUNTIME_CALLS, 2, SQL_ERROR, "S1009", 0},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(std::string(c.personality) + " " + std::to_string(c.option));
        SQLHSTMT s = connectedStatement(c.personality);
        EXPECT_EQ(SQLSetStmtOption(s, c.option, c.value), c.rc);
        const std::vector<CliTestError> errors = errorsOf(s);
        if (*c.state != '\0') {
            EXPECT_TRUE(CLI_testHasState(errors, c.state));
        } else {
            EXPECT_EQ(own(s, c.option), c.stored);
        }
        // The statement is dropped and the link closed before the next row, because
        // connectedStatement then overwrites hdbc_.
        EXPECT_EQ(SQLFreeStmt(s, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
    }
    // A class without alternative runtime calls cannot report them either.
    SQLHSTMT s = connectedStatement("mainframe");
    uint32_t value = 0;
    EXPECT_EQ(SQLGetStmtOption(s, SQL_ALT_RUNTIME_CALLS, &value), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1C00"));
}

// A move hands the result side to an idle statement of the same connection;
// the statement that gave it away can bind again at once.
TEST_F(StmtOptionsTest, MoveOptionsTakeOnlyAnIdleStatementOfTheSameConnection) {
    SQLHSTMT s = connectedStatement();
    SQLHSTMT target = newStmt(hdbc_);
    SQLHSTMT internal = newStmt(hdbc_);
    block(internal)->internal = 1;
    SQLHSTMT busy = newStmt(hdbc_);
    block(busy)->cursor_open = 1;
    SQLHSTMT freed = newStmt(hdbc_);
    // The number is taken while the handle is still valid. After the drop it serves as a stale
    // handle that must be recognised and refused.
    const SQLULEN freed_value = reinterpret_cast<SQLULEN>(freed);
    ASSERT_EQ(SQLFreeStmt(freed, SQL_DROP), SQL_SUCCESS);
    SQLHDBC second = newDbc();
    createDatabase("OTHER");
    ASSERT_EQ(connect(second, "OTHER"), SQL_SUCCESS);
    SQLHSTMT foreign = newStmt(second);

    // The refused targets are the statement itself, a dropped one, an internal one, one with an
    // open cursor, one of another connection, and a number whose low 32 bits are zero.
    const SQLULEN refused[] = {reinterpret_cast<SQLULEN>(s),        freed_value,
                               reinterpret_cast<SQLULEN>(internal), reinterpret_cast<SQLULEN>(busy),
                               reinterpret_cast<SQLULEN>(foreign),  SQLULEN{1} << 40};
    for (SQLUSMALLINT option : {SQL_MOVE_RESULT_TO, SQL_MOVE_PARAMS_TO}) {
        for (SQLULEN value : refused) {
            SCOPED_TRACE(value);
            EXPECT_EQ(SQLSetStmtOption(s, option, value), SQL_ERROR);
            EXPECT_TRUE(CLI_testHasState(errorsOf(s), "S1009"));
        }
    }
    block(internal)->internal = 0;

    cli_stmt* from = block(s);
    cli_stmt* to = block(target);
    // The addresses are remembered before the move. Finding them in the target afterwards shows
    // that the areas themselves were handed over and not copied.
    cli_sqlda* output = from->output_sqlda;
    cli_sqlda* input = from->input_sqlda;
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(SQLSetStmtOption(s, SQL_MOVE_RESULT_TO, reinterpret_cast<SQLULEN>(target)),
              SQL_SUCCESS);
    EXPECT_EQ(SQLSetStmtOption(s, SQL_MOVE_PARAMS_TO, reinterpret_cast<SQLULEN>(target)),
              SQL_SUCCESS);
    EXPECT_EQ(to->output_sqlda, output);
    EXPECT_EQ(to->input_sqlda, input);
    // The giver has areas, tables and pools of its own again.
    ASSERT_NE(from->output_sqlda, nullptr);
    ASSERT_NE(from->input_sqlda, nullptr);
    // The giver must hold a different area from the one it gave away, or two statements would work
    // on the same memory.
    EXPECT_NE(from->output_sqlda, output);
    for (int16_t type : {CLI_HANDLE_COL, CLI_HANDLE_PARAM}) {
        void* record = nullptr;
        cli_handle_table* table = type == CLI_HANDLE_COL ? &from->col_table : &from->param_table;
        // Growing each table to record 3 makes the giver allocate from what it holds after the
        // move, which a check of the pointers alone would not try.
        EXPECT_EQ(CLI_growHandleTable(from, type, 3, &record, table, &from->diag), 0);
        EXPECT_NE(record, nullptr);
    }
}

}  // namespace
