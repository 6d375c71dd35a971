// SQLError and SQLGetSQLCA: message layout with and without the product
// bracket, buffer sizes, list order and the end of the list, handle
// precedence, and the SQLCA copy that clears nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "alloc_fixture.h"
#include "base/server_class.h"
#include "frame/cli_trace.h"
#include "frame/sqlerror.h"

namespace {

// Stored records already begin with these 17 characters, and SQLError inserts the product bracket
// right behind them. sizeof PREFIX is 18 with the terminator, so sizeof PREFIX - 1 is the offset
// where the bracket goes.
constexpr char PREFIX[] = "[KRO][CLI Driver]";

// True when another thread can take and give back the runtime semaphore
// and, when given, the latch: the call before left nothing held.
bool nothingHeld(cli_latch* latch = nullptr) {
    // The probe runs on a second thread because a lock still held by the caller would make that
    // thread wait. No answer within two seconds counts as held.
    auto done = std::async(std::launch::async, [latch] {
        if (CLI_acquireRuntimeSemaphore() != 0) return false;
        bool ok = CLI_releaseRuntimeSemaphore() == 0;
        // In the Serial runs a statement has no latch, so its null pointer leaves only the
        // semaphore to check.
        if (latch != nullptr)
            ok = ok && CLI_acquireLatch(latch) == 0 && CLI_releaseLatch(latch) == 0;
        return ok;
    });
    return done.wait_for(std::chrono::seconds(2)) == std::future_status::ready && done.get();
}

SQLCA serverOutcome(int32_t sqlcode) {
    SQLCA sqlca;
    // Zeroing first means that only the SQLCODE distinguishes one outcome from another; the
    // SQLSTATE is passed separately to CLI_recordSqlcaError.
    std::memset(&sqlca, 0, sizeof sqlca);
    sqlca.sqlcode = sqlcode;
    return sqlca;
}

// Gives each test one statement on one connection, plus the control blocks behind both handles.
// The tests write connection state, server class and product straight into those blocks and post
// records to their lists, then read the result through the public calls.
class SqlErrorTest : public AllocTest {
protected:
    void SetUp() override {
        AllocTest::SetUp();
        hdbc = connected();
        hstmt = statement(hdbc);
        dbc = CLI_testDbc(hdbc);
        stmt = CLI_testStmt(hstmt);
        ASSERT_NE(stmt, nullptr);
    }
    void TearDown() override {
        // SQLFreeConnect refuses a connected or lost connection, and the layout test ends with
        // CLI_DBC_LOST, so the state is put back before the base class cleans up. The null check
        // covers a SetUp that stopped early, since gtest still runs TearDown then.
        if (dbc != nullptr) dbc->state = CLI_DBC_ALLOCATED;
        AllocTest::TearDown();
    }
    // The record's text as the list holds it (the bracket is SQLError's).
    std::string stored(int index = 0) {
        // An empty slot holds null and reads as an empty string. Index 0 is the newest record only
        // while the list was empty before the post, which is why the tests drain it between cases.
        cli_diag_rec* rec = static_cast<cli_diag_rec*>(stmt->diag.records.slots[index]);
        return rec != nullptr ? rec->text : "";
    }

    SQLHDBC hdbc = SQL_NULL_HDBC;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    cli_dbc* dbc = nullptr;
    cli_stmt* stmt = nullptr;
};

TEST_P(SqlErrorTest, MessageLayoutByRecordKindProductAndConnectionState) {
    struct Case {
        const char* title;
        bool server_record;
        uint32_t state;
        uint32_t server_class;
        const char* product;  // null: none stored
        const char* bracket;  // expected after the prefix, null: none
    };
    // The bracket needs a server record, a server class and a link that is not merely kept after a
    // disconnect. A lost link still shows it, and a missing product text gives "[]" instead of
    // dropping the bracket.
    const Case cases[] = {
        {"driver record, connected", false, CLI_DBC_CONNECTED, CLI_SC_WS_B2, "ABC", nullptr},
        {"server record with product", true, CLI_DBC_CONNECTED, CLI_SC_WS_B2, "ABC", "[ABC]"},
        {"server record, blank product", true, CLI_DBC_CONNECTED, CLI_SC_WS_B2, nullptr, "[]"},
        {"server record, no server class", true, CLI_DBC_CONNECTED, 0, "ABC", nullptr},
        {"server record, link kept after disconnect", true, CLI_DBC_KEPT_LINK, CLI_SC_WS_B2, "ABC",
         nullptr},
        {"server record, lost link", true, CLI_DBC_LOST, CLI_SC_MAINFRAME, "HOST", "[HOST]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Frees the text of the previous case before the pointer is set again. The blank-product
        // case stores nothing afterwards and so runs without a product.
        CLI_freeMemory(&dbc->server_product, nullptr);
        if (c.product != nullptr) dbc->server_product = CLI_testHeapText(c.product);
        dbc->server_class = c.server_class;
        dbc->state = c.state;
        SQLCA sqlca = serverOutcome(-204);
        if (c.server_record) CLI_recordSqlcaError(&sqlca, "42S02", &stmt->diag);
        else CLI_recordDriverError(CLI_ERR_ARG_VALUE, &stmt->diag);
        const std::string text = stored();
        // rfind with position 0 tests only the start of the string. It is an ASSERT because the
        // substr below needs at least the 17 prefix characters.
        ASSERT_EQ(text.rfind(std::string(PREFIX) + " ", 0), 0u) << text;

        CliError e = CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt);
        EXPECT_EQ(e.rc, SQL_SUCCESS);
        // Rebuilds the expected message from the stored one: prefix, bracket if any, then the rest
        // from offset 17, which starts with the blank. With product ABC that is "[KRO][CLI
        // Driver][ABC] " and the message.
        const std::string expected =
            std::string(PREFIX) + (c.bracket ? c.bracket : "") + text.substr(sizeof PREFIX - 1);
        EXPECT_EQ(e.text, expected);
        EXPECT_EQ(e.length, static_cast<SQLSMALLINT>(expected.size()));
        if (c.server_record) {
            EXPECT_EQ(e.state, "42S02");
            EXPECT_EQ(e.native, -204);
        } else {
            EXPECT_EQ(e.state, "S1009");
            EXPECT_EQ(e.native, CLI_NATIVE_DRIVER_ERROR);
            EXPECT_NE(e.text.find(" SQLSTATE=S1009"), std::string::npos);
            // The suffix is 15 characters long: one blank, nine for "SQLSTATE=" and five for the
            // state itself.
            EXPECT_EQ(e.text.substr(e.text.size() - 15), " SQLSTATE=S1009");
        }
        // Reading a record removes it, so the next case again finds its own record in slot 0.
        EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 0);
    }
}

TEST_P(SqlErrorTest, BufferSizesCutTheTextButNeverTheLength) {
    dbc->server_product = CLI_testHeapText("ABC");
    dbc->server_class = CLI_SC_WS_B2;
    SQLCA sqlca = serverOutcome(-204);
    CLI_recordSqlcaError(&sqlca, "42S02", &stmt->diag);
    // Taken before any SQLError call, because a successful read would remove the record that
    // stored() looks at.
    const std::string full = std::string(PREFIX) + "[ABC]" + stored().substr(sizeof PREFIX - 1);

    // A buffer of 0 with a buffer: refused, nothing consumed.
    SQLCHAR state[6];
    SQLCHAR text[8] = "xxxxxxx";
    // The -1 and the x characters are markers: they survive only if the refused call writes to
    // neither output.
    SQLSMALLINT length = -1;
    SQLINTEGER native = 0;
    EXPECT_EQ(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, state, &native, text, 0, &length),
              SQL_ERROR);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(CLI_diagRecordCount(&stmt->diag), 1);

    // Each size cuts inside the prefix, the bracket, the blank and the
    // message: always NUL-terminated within the buffer, full length back.
    const SQLSMALLINT sizes[] = {1,
                                 2,
                                 17,
                                 18,
                                 20,
                                 22,
                                 23,
                                 24,
                                 static_cast<SQLSMALLINT>(full.size()),
                                 static_cast<SQLSMALLINT>(full.size() + 1)};
    for (SQLSMALLINT size : sizes) {
        SCOPED_TRACE(size);
        // Eight extra bytes behind the stated size hold '#', so a terminator written one place too
        // far shows up in the check below.
        std::vector<SQLCHAR> buffer(static_cast<size_t>(size) + 8, '#');
        EXPECT_EQ(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, state, &native, buffer.data(), size,
                           &length),
                  SQL_SUCCESS);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(full.size()));
        // One byte of the buffer goes to the terminator: size 1 keeps nothing, size 18 keeps 17
        // characters.
        const size_t kept = std::min(full.size(), static_cast<size_t>(size) - 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), full.substr(0, kept));
        EXPECT_EQ(buffer[static_cast<size_t>(size)], '#');  // nothing past the buffer
        EXPECT_STREQ(reinterpret_cast<char*>(state), "42S02");
        // A truncated read still consumes its record and returns SQL_SUCCESS, so the rest of the
        // text cannot be fetched by a second call. Each pass needs a fresh record.
        CLI_recordSqlcaError(&sqlca, "42S02", &stmt->diag);  // the next size's record
    }
    // The last pass posted a record that no size reads; left in place, it would be returned ahead
    // of the S1010 record below.
    CLI_clearDiagList(&stmt->diag);

    // No message buffer at all: the state, native error and length only.
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);
    EXPECT_EQ(SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, state, &native, nullptr, 0, &length),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "S1010");
    // More than 17 means the length counts message text behind the prefix, even though there was
    // no buffer to receive it.
    EXPECT_GT(length, 17);
}

TEST_P(SqlErrorTest, RecordsComeInListOrderThenNoDataWithZeros) {
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &stmt->diag);
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &stmt->diag);
    std::vector<std::string> states;
    for (int i = 0; i < 3; ++i)
        states.push_back(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt).state);
    // Warnings are handed out behind errors.
    EXPECT_EQ(states, (std::vector<std::string>{"S1010", "S1009", "01004"}));

    // All three outputs start with values the call must replace, so the zeros and the empty text
    // are proven to be written. The null native error pointer is accepted.
    SQLCHAR state[6] = "?????";
    SQLCHAR text[16] = "unchanged";
    SQLSMALLINT length = -1;
    EXPECT_EQ(
        SQLError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, state, nullptr, text, sizeof text, &length),
        SQL_NO_DATA_FOUND);
    EXPECT_STREQ(reinterpret_cast<char*>(state), "00000");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text[0], '\0');

    // A record without text reads as its SQLSTATE.
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);
    // Blanks the text inside the listed record, leaving its SQLSTATE, to force the fallback text.
    CLI_firstDiagRecord(&stmt->diag)->text[0] = '\0';
    CliError e = CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt);
    EXPECT_EQ(e.text, std::string(PREFIX) + " SQLSTATE=S1010");
    // 17 characters of prefix plus the 15 of " SQLSTATE=S1010".
    EXPECT_EQ(e.length, 32);
}

TEST_P(SqlErrorTest, HandlePrecedenceAndConnectionRecords) {
    // Each list gets a different state, so the state returned tells which list was read: the
    // statement's wins over the connection's, and that over the environment's.
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);
    CLI_recordDriverError(CLI_ERR_CONN_IN_USE, &dbc->diag);
    CLI_recordDriverError(CLI_ERR_NO_MEMORY, &env->diag);
    EXPECT_EQ(CLI_testError(henv, hdbc, hstmt).state, "S1010");
    EXPECT_EQ(CLI_testError(henv, hdbc, SQL_NULL_HSTMT).state, "08002");
    EXPECT_EQ(CLI_testError(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT).state, "S1001");
    // The connection's only record was taken two calls earlier, so the same handles now give no
    // data.
    EXPECT_EQ(CLI_testError(henv, hdbc, SQL_NULL_HSTMT).rc, SQL_NO_DATA_FOUND);
    // An unknown statement handle is refused even though the environment handle beside it is
    // valid.
    EXPECT_EQ(CLI_testError(henv, SQL_NULL_HDBC, reinterpret_cast<SQLHSTMT>(999)).rc,
              SQL_INVALID_HANDLE);
    // Every path out gave back the semaphore and the latches it took.
    EXPECT_TRUE(nothingHeld(stmt->stmt_latch));
    EXPECT_TRUE(nothingHeld(dbc->entry_latch));
    EXPECT_TRUE(nothingHeld(dbc->call_latch));

    // After a failed disconnect a connection's records take the class kept
    // at connect.
    dbc->server_product = CLI_testHeapText("XYZ");
    // A server class of 0 alone would suppress the bracket, as in the layout test. With
    // disconnect_failed set, saved_class decides instead and "[XYZ]" appears.
    dbc->server_class = 0;
    dbc->saved_class = CLI_SC_WS_A2;
    dbc->disconnect_failed = 1;
    SQLCA sqlca = serverOutcome(-1024);
    CLI_recordSqlcaError(&sqlca, "08003", &dbc->diag);
    CliError e = CLI_testError(SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT);
    EXPECT_EQ(e.text.rfind(std::string(PREFIX) + "[XYZ] ", 0), 0u) << e.text;
}

TEST_P(SqlErrorTest, GetSqlcaCopiesAndClearsNothing) {
    // The statement and connection SQLCAs get different codes, -204 and 100, so a copy from the
    // wrong block is noticed.
    stmt->sqlca.sqlcode = -204;
    std::memcpy(stmt->sqlca.sqlstate, "42704", 5);
    dbc->sqlca.sqlcode = 100;
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);

    SQLCA out;
    // The filler byte makes the comparison below fail if the copy leaves part of the structure
    // unwritten.
    std::memset(&out, 0x5A, sizeof out);
    EXPECT_EQ(SQLGetSQLCA(henv, hdbc, hstmt, &out), SQL_SUCCESS);
    EXPECT_EQ(std::memcmp(&out, &stmt->sqlca, sizeof out), 0);
    EXPECT_EQ(SQLGetSQLCA(henv, hdbc, SQL_NULL_HSTMT, &out), SQL_SUCCESS);
    EXPECT_EQ(out.sqlcode, 100);
    EXPECT_EQ(SQLGetSQLCA(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT, &out), SQL_SUCCESS);
    EXPECT_EQ(std::memcmp(&out, &env->sqlca, sizeof out), 0);
    // A null output pointer is accepted and still returns SQL_SUCCESS.
    EXPECT_EQ(SQLGetSQLCA(henv, hdbc, hstmt, nullptr), SQL_SUCCESS);
    EXPECT_EQ(SQLGetSQLCA(henv, hdbc, reinterpret_cast<SQLHSTMT>(999), &out), SQL_INVALID_HANDLE);

    EXPECT_TRUE(nothingHeld(stmt->stmt_latch));
    EXPECT_TRUE(nothingHeld(dbc->call_latch));
    // Neither call emptied the statement's list or SQLCA.
    EXPECT_EQ(stmt->sqlca.sqlcode, -204);
    EXPECT_EQ(CLI_testError(SQL_NULL_HENV, SQL_NULL_HDBC, hstmt).state, "S1010");
    EXPECT_EQ(stmt->sqlca.sqlcode, -204);
}

TEST_P(SqlErrorTest, NeitherCallStoresItsNameOrZeroesTheSqlcaAndOnlySQLErrorIsTraced) {
    struct Case {
        const char* title;
        SQLHENV henv;
        SQLHDBC hdbc;
        SQLHSTMT hstmt;
        cli_diag_list* list;
        SQLCA* sqlca;
    };
    // Each row pairs the one handle passed with the list and SQLCA of that same block, so the loop
    // can check both calls against all three handle kinds.
    const Case cases[] = {
        {"statement", SQL_NULL_HENV, SQL_NULL_HDBC, hstmt, &stmt->diag, &stmt->sqlca},
        {"connection", SQL_NULL_HENV, hdbc, SQL_NULL_HSTMT, &dbc->diag, &dbc->sqlca},
        {"environment", henv, SQL_NULL_HDBC, SQL_NULL_HSTMT, &env->diag, &env->sqlca},
    };
    const std::string trace = instance.path("diagnostics.trc");
    CLI_traceOpenFile(trace.c_str(), "", 1);
    ASSERT_TRUE(CLI_traceIsOn());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Stands in for an earlier API call that posted the records; the name must still be there
        // after four further calls.
        std::snprintf(c.list->api_name, sizeof c.list->api_name, "%s", "SQLPrepare");
        c.sqlca->sqlcode = -204;
        CLI_recordDriverError(CLI_ERR_SEQUENCE, c.list);
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, c.list);

        SQLCA out;
        EXPECT_EQ(SQLGetSQLCA(c.henv, c.hdbc, c.hstmt, &out), SQL_SUCCESS);
        const int32_t copied = out.sqlcode;
        EXPECT_EQ(copied, -204);
        EXPECT_EQ(CLI_diagRecordCount(c.list), 2);
        EXPECT_EQ(CLI_testError(c.henv, c.hdbc, c.hstmt).state, "S1010");
        EXPECT_EQ(CLI_testError(c.henv, c.hdbc, c.hstmt).state, "S1009");
        // This third read finds the list empty, yet it is traced like the two before it and counts
        // in the total below.
        EXPECT_EQ(CLI_testError(c.henv, c.hdbc, c.hstmt).rc, SQL_NO_DATA_FOUND);
        // The records name the call that posted them, never SQLError.
        EXPECT_STREQ(c.list->api_name, "SQLPrepare");
        const int32_t kept = c.sqlca->sqlcode;  // the SQLCA is packed: read it by value
        EXPECT_EQ(kept, -204);
    }
    // The trace is closed before the file is read back, so the count works on a finished file.
    CLI_traceCloseAll();
    EXPECT_TRUE(nothingHeld(stmt->stmt_latch));
    EXPECT_TRUE(nothingHeld(dbc->entry_latch));

    // Each SQLError wrote its entry and exit record; SQLGetSQLCA none.
    const std::string records = instance.read("diagnostics.trc");
    size_t error_records = 0;
    for (size_t at = records.find("SQLError("); at != std::string::npos;
         at = records.find("SQLError(", at + 1))
        ++error_records;
    // Entry and exit records, times three SQLError calls per case, times three cases: 18.
    EXPECT_EQ(error_records, 2u * 3u * 3u);
    EXPECT_EQ(records.find("SQLGetSQLCA"), std::string::npos);
}

// Bool() runs every test twice, with false named Serial and true named Multithread.
INSTANTIATE_TEST_SUITE_P(Modes, SqlErrorTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Multithread" : "Serial"; });

}  // namespace
