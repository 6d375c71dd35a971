// SQLGetInfo on connections to servers of every family: the answers by
// class, the ones computed from the connection and the directory, and the
// refusals.

#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "connect/get_info.h"
#include "connect_fixture.h"

namespace {

// Connects to simulated servers of several families and compares the answers of SQLGetInfo with a
// table that has one column per family. The helper text() fetches character answers and number()
// fetches integers of two or four bytes, and both hand back the length the driver reported.
// Further tests change the configuration, inject runtime failures or alter the connection block to
// reach answers that the table cannot cover. A setting has to be in the file before the connect
// that should see it. The last test calls the worker behind SQLGetInfo directly.
class GetInfoTest : public ConnectTest {
protected:
    SQLHDBC connectTo(const std::string& alias, const std::string& personality) {
        createDatabase(alias, personality);
        SQLHDBC h = newDbc();
        EXPECT_EQ(connect(h, alias.c_str()), SQL_SUCCESS);
        return h;
    }
    static std::string text(SQLHDBC h, SQLUSMALLINT type, SQLSMALLINT* length = nullptr) {
        char out[2048];
        // The buffer holds no zero byte before the call, so the end of the returned string has to
        // come from the terminator the driver writes.
        std::memset(out, '#', sizeof out);
        // No valid length is negative, so a length that was not stored stays recognizable.
        SQLSMALLINT n = -1;
        EXPECT_EQ(SQLGetInfo(h, type, out, sizeof out, &n), SQL_SUCCESS) << type;
        if (length != nullptr) *length = n;
        return out;
    }
    // Reads an integer answer whose width is known only after the call. The reported length
    // decides: 2 means a 16-bit value, anything else is read as 32 bits. Callers get the length
    // back and can check the width as well.
    static uint32_t number(SQLHDBC h, SQLUSMALLINT type, SQLSMALLINT* length) {
        unsigned char out[8];
        std::memset(out, 0, sizeof out);
        *length = -1;
        EXPECT_EQ(SQLGetInfo(h, type, out, sizeof out, length), SQL_SUCCESS) << type;
        uint32_t value = 0;
        if (*length == 2) {
            uint16_t narrow = 0;
            // Copied through a 16-bit variable, because reading two bytes as part of a 32-bit one
            // would give a wrong value on a big-endian machine.
            std::memcpy(&narrow, out, sizeof narrow);
            value = narrow;
        } else {
            std::memcpy(&value, out, sizeof value);
        }
        return value;
    }
};

// The keyword lists are compared character by character, so the order of the words and the commas
// without blanks are part of the expected answer.
constexpr char KEYWORDS_MAINFRAME[] =
    "AUDIT,BUFFERPOOL,CALL,CLUSTER,COLLECTION,CONCAT,DATABASE,DAYS,DEFAULT,EDITPROC,ERASE,"
    "FIELDPROC,HOURS,INOUT,LOCKMAX,LOCKSIZE,MICROSECOND,MICROSECONDS,MINUTES,MONTHS,NUMPARTS,"
    "OBID,OPTIMIZE,OUT,PACKAGE,PART,PLAN,PRIQTY,PROGRAM,RELEASE,SECONDS,SECQTY,STOGROUP,SYNONYM,"
    "TABLESPACE,VALIDPROC,VCAT,VOLUMES,YEARS";
constexpr char KEYWORDS_HOSTSYS[] =
    "ACQUIRE,COMMENT,CONCAT,DBSPACE,EXCLUSIVE,EXPLAIN,FIELDPROC,GRAPHIC,IDENTIFIED,LOCK,LONG,"
    "MODE,NAMED,NHEADER,PACKAGE,PAGE,PAGES,PCTFREE,PCTINDEX,PRIVATE,PROGRAM,ROW,RUN,SCHEDULE,"
    "SHARE,STATISTICS,STORPOOL,SYNONYM";
constexpr char KEYWORDS_MIDRANGE[] =
    "CCSID,COLLECTION,COMMENT,CONCAT,CROSS,CURRENT_SERVER,CURRENT_TIMEZONE,CURRENT_USER,"
    "DATABASE,DAYS,DEFAULT,HOURS,INOUT,MICROSECOND,MICROSECONDS,MINUTES,MONTHS,OPTIMIZE,OUT,"
    "PACKAGE,PROGRAM,REFERENCES,RESET,ROW,RRN,RUN,SECONDS,SIMPLE,TRIM,VARIABLE,YEARS";
constexpr char KEYWORDS_EARLIER_WS[] =
    "BIND,BINDADD,COMMENT,CREATETAB,DATA,DATABASE,DBADM,EXCLUSIVE,GRAPHIC,INT,LOCK,LONG,MIXED,"
    "MODE,PACKAGE,PROGRAM,REAL,SBCS,SHARE,SUM,SYNONYM,VARGRAPHIC";
// Serves two columns of the table, the current workstation line and the unknown server. The
// truncation test also relies on its first nine characters and its total length.
constexpr char KEYWORDS_OTHER[] =
    "CALL,COMMENT,CONCAT,DAYS,FREE,HOURS,LOCK,MAXFILES,MAXFILESIZE,MICROSECOND,MICROSECONDS,"
    "MINUTES,MONTHS,OLD,OPTIMIZE,SECONDS,YEARS";

// One personality of each family: the current and the earlier workstation
// lines, the mainframe, the SYSTEM-catalog host, the midrange and a server
// the driver does not know.
struct Answer {
    SQLUSMALLINT type;
    // The six columns stand in the order of the personalities array in the test below. A new
    // family needs a column here, an entry there and a higher loop limit.
    const char* ws;
    const char* earlier_ws;
    const char* mainframe;
    const char* hostsys;
    const char* midrange;
    const char* unknown;
};

// Numbers as "n/width", texts quoted.
const Answer answers[] = {
    {SQL_MAX_PROCEDURE_NAME_LEN, "256/2", "256/2", "8/2", "0/2", "128/2", "256/2"},
    {SQL_MAX_COLUMN_NAME_LEN, "18/2", "18/2", "18/2", "18/2", "128/2", "18/2"},
    {SQL_MAX_OWNER_NAME_LEN, "8/2", "8/2", "8/2", "8/2", "128/2", "8/2"},
    {SQL_TXN_ISOLATION_OPTION, "15/4", "11/4", "15/4", "10/4", "47/4", "15/4"},
    {SQL_CURSOR_COMMIT_BEHAVIOR, "2/2", "2/2", "2/2", "1/2", "2/2", "2/2"},
    {SQL_MAX_COLUMNS_IN_SELECT, "255/2", "255/2", "750/2", "255/2", "8000/2", "255/2"},
    {SQL_MAX_ROW_SIZE, "4005/4", "4005/4", "32706/4", "4000/4", "32766/4", "4005/4"},
    {SQL_STRING_FUNCTIONS, "524287/4", "6740/4", "2711/4", "7903/4", "7839/4", "6871/4"},
    {SQL_CONVERT_CHAR, "129/4", "0/4", "0/4", "0/4", "0/4", "0/4"},
    {SQL_OJ_CAPABILITIES, "0/4", "0/4", "31/4", "0/4", "81/4", "0/4"},
    {SQL_GROUP_BY, "2/2", "1/2", "1/2", "1/2", "1/2", "1/2"},
    {SQL_PROCEDURES, "\"Y\"", "\"Y\"", "\"Y\"", "\"N\"", "\"Y\"", "\"Y\""},
    {SQL_OUTER_JOINS, "\"N\"", "\"N\"", "\"Y\"", "\"N\"", "\"Y\"", "\"N\""},
    {SQL_SEARCH_PATTERN_ESCAPE, "\"\\\"", "\"\"", "\"\\\"", "\"\\\"", "\"\\\"", "\"\\\""},
    {SQL_EXPRESSIONS_IN_ORDERBY, "\"Y\"", "\"N\"", "\"N\"", "\"N\"", "\"N\"", "\"N\""},
    {SQL_ORDER_BY_COLUMNS_IN_SELECT, "\"N\"", "\"Y\"", "\"Y\"", "\"Y\"", "\"Y\"", "\"Y\""},
    {SQL_KEYWORDS, KEYWORDS_OTHER, KEYWORDS_EARLIER_WS, KEYWORDS_MAINFRAME, KEYWORDS_HOSTSYS,
     KEYWORDS_MIDRANGE, KEYWORDS_OTHER},
    {SQL_DRIVER_NAME, "\"libvyrcli.so\"", "\"libvyrcli.so\"", "\"libvyrcli.so\"",
     "\"libvyrcli.so\"", "\"libvyrcli.so\"", "\"libvyrcli.so\""},
    {SQL_DBMS_VER, "\"08.01.0002\"", "\"01.01.0000\"", "\"04.01.0000\"", "\"04.01.0000\"",
     "\"03.06.0000\"", "\"01.00.0000\""},
};

TEST_F(GetInfoTest, AnswersByServerClassForEveryFamily) {
    // The index into this array also selects the column of the answer table, so both must keep the
    // same order.
    const char* personalities[] = {"ws-b2",   "ws-a1",        "mainframe-v4",
                                   "hostsys", "midrange-v36", "unknown"};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(personalities[p]);
        // The databases are named F0 to F5, so the directory entries of the loop rounds do not
        // collide.
        const std::string alias = "F" + std::to_string(p);
        SQLHDBC h = connectTo(alias, personalities[p]);
        for (const Answer& a : answers) {
            SCOPED_TRACE(a.type);
            const char* columns[] = {a.ws,      a.earlier_ws, a.mainframe,
                                     a.hostsys, a.midrange,   a.unknown};
            const std::string expected = columns[p];
            // Texts are recognized by their leading quote. The keyword lists are stored without
            // quotes and have to be picked out by their type, or they would be read as numbers.
            if (expected[0] == '"' || a.type == SQL_KEYWORDS) {
                SQLSMALLINT length = 0;
                const std::string got = text(h, a.type, &length);
                // Drops the first and the last character of a quoted entry. The three characters
                // "Y" with its quotes become the single Y, and an entry of two quotes becomes the
                // empty string with an expected length of 0.
                const std::string want =
                    expected[0] == '"' ? expected.substr(1, expected.size() - 2) : expected;
                EXPECT_EQ(got, want);
                EXPECT_EQ(length, static_cast<SQLSMALLINT>(want.size()));
            } else {
                SQLSMALLINT length = 0;
                const uint32_t got = number(h, a.type, &length);
                // Value and width are checked together: 255 stored in two bytes gives "255/2", and
                // the same value in four bytes would give "255/4" and fail.
                EXPECT_EQ(std::to_string(got) + "/" + std::to_string(length), expected);
            }
        }
        // Each keyword of the class's list stands there once.
        std::set<std::string> seen;
        std::stringstream list(text(h, SQL_KEYWORDS));
        // insert() reports false in its second member for a word already in the set, which makes a
        // repeated keyword fail by name.
        for (std::string word; std::getline(list, word, ',');)
            EXPECT_TRUE(seen.insert(word).second) << word;
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
}

TEST_F(GetInfoTest, TheServerLevelAndTheSettingsAdjustTheTables) {
    // A workstation server below the extended level has no TIMESTAMPADD and
    // TIMESTAMPDIFF and converts nothing.
    SQLHDBC older = connectTo("OLDER", "ws-b2-v2");
    SQLSMALLINT length = 0;
    const uint32_t timedate = number(older, SQL_TIMEDATE_FUNCTIONS, &length);
    EXPECT_EQ(timedate & (SQL_FN_TD_TIMESTAMPADD | SQL_FN_TD_TIMESTAMPDIFF), 0u);
    // 0x7ffff has the lowest 19 bits set. Without the bits 0x2000 and 0x4000 of the two timestamp
    // functions 0x79fff is left, so no other function may be missing either.
    EXPECT_EQ(timedate,
              0x7ffffu & ~static_cast<uint32_t>(SQL_FN_TD_TIMESTAMPADD | SQL_FN_TD_TIMESTAMPDIFF));
    EXPECT_EQ(number(older, SQL_CONVERT_INTEGER, &length), 0u);
    EXPECT_EQ(number(older, SQL_CONVERT_FUNCTIONS, &length), 0u);
    EXPECT_EQ(text(older, SQL_EXPRESSIONS_IN_ORDERBY), "N");
    SQLHDBC current = connectTo("CURRENT", "ws-b2");
    // The counterpart on the extended level: the same question now returns the full mask with both
    // timestamp functions.
    EXPECT_EQ(number(current, SQL_TIMEDATE_FUNCTIONS, &length), 0x7ffffu);
    EXPECT_EQ(number(current, SQL_CONVERT_FUNCTIONS, &length), 1u);

    // No underscore patterns: no escape character; a mixed double-byte host:
    // no escape clause either.
    writeIni("[PLAIN]\nUnderScore=0\n");
    SQLHDBC plain = connectTo("PLAIN", "ws-b2");
    // The empty escape character comes from the setting alone. The same personality answers with a
    // backslash in the table above, and the escape clause stays available.
    EXPECT_EQ(text(plain, SQL_SEARCH_PATTERN_ESCAPE), "");
    EXPECT_EQ(text(plain, SQL_LIKE_ESCAPE_CLAUSE), "Y");
    SQLHDBC mixed = connectTo("MIXED", "mainframe-v4-dbcs");
    EXPECT_EQ(text(mixed, SQL_SEARCH_PATTERN_ESCAPE), "");
    EXPECT_EQ(text(mixed, SQL_LIKE_ESCAPE_CLAUSE), "N");

    // The connection's own names.
    EXPECT_EQ(text(plain, SQL_DATA_SOURCE_NAME), "PLAIN");
    // The expected name is taken from the connection block. The next line is needed because two
    // empty strings would compare equal.
    EXPECT_EQ(text(plain, SQL_DBMS_NAME), std::string(CLI_testDbcOf(plain)->server_product));
    EXPECT_FALSE(text(plain, SQL_DBMS_NAME).empty());
}

TEST_F(GetInfoTest, ServerAndDatabaseNamesComeFromTheRuntimeAndTheDirectory) {
    SQLHDBC ws = connectTo("WSDB", "ws-b2");
    SQLHDBC mf = connectTo("MFDB", "mainframe-v4");
    // The instance name: eight characters, blank-padded.
    std::string instance = instance_.dir().substr(instance_.dir().rfind('/') + 1, 8);
    // The cast to unsigned char is required: toupper() is undefined for negative values, which a
    // plain char can hold.
    for (char& c : instance) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Pads a short name with blanks. A directory ending in "/ab12" gives "AB12" and four blanks,
    // and a longer last component was already cut to eight characters above.
    instance.resize(8, ' ');
    SQLSMALLINT length = 0;
    EXPECT_EQ(text(ws, SQL_SERVER_NAME, &length), instance);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(text(ws, SQL_DATABASE_NAME), "WSDB");
    // The host classes name the database instead.
    EXPECT_EQ(text(mf, SQL_SERVER_NAME), "MFDB");

    // A data source whose DBAlias names the database it connects to.
    writeIni("[ALIASED]\nDBAlias=WSDB\n");
    // No database named ALIASED is created. The connect works because the section written above
    // leads to WSDB.
    SQLHDBC aliased = newDbc();
    ASSERT_EQ(connect(aliased, "ALIASED"), SQL_SUCCESS);
    // The two answers differ on purpose: the data source keeps the name given at the connect,
    // while the database is reported under the name DBAlias points to.
    EXPECT_EQ(text(aliased, SQL_DATA_SOURCE_NAME), "ALIASED");
    EXPECT_EQ(text(aliased, SQL_DATABASE_NAME), "WSDB");

    // Failures of the runtime come back as the call's errors.
    char out[64];
    // The failure is armed right before the call it is meant for. The database name is looked up
    // by scanning the directory, so a failing scan has to surface as an error of SQLGetInfo.
    rtTestInjectSqlcode(RT_TEST_OP_OPEN_DIR_SCAN, 1, -1031, "58031");
    EXPECT_EQ(SQLGetInfo(ws, SQL_DATABASE_NAME, out, sizeof out, nullptr), SQL_ERROR);
    EXPECT_FALSE(errorsOf(ws).empty());
    // The server name of a workstation connection is the instance name, so this time the instance
    // query is made to fail.
    rtTestInjectSqlcode(RT_TEST_OP_INSTANCE_NAME, 1, -1032, "57019");
    EXPECT_EQ(SQLGetInfo(ws, SQL_SERVER_NAME, out, sizeof out, nullptr), SQL_ERROR);
    EXPECT_FALSE(errorsOf(ws).empty());
    // Leaves no injected failure armed for runtime calls made after this test.
    rtTestClearInjections();
}

TEST_F(GetInfoTest, DriverHandlesArePointerSized) {
    SQLHDBC h = connectTo("WSDB", "ws-b2");
    SQLHSTMT own = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h, &own), SQL_SUCCESS);
    // All bits set is neither a handle of this test nor null. An answer stored in fewer bytes than
    // a pointer would leave some of them behind and fail the comparison.
    SQLHANDLE answer = reinterpret_cast<SQLHANDLE>(~uintptr_t{0});
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_HDBC, &answer, sizeof answer, &length), SQL_SUCCESS);
    EXPECT_EQ(answer, h);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(sizeof(SQLHANDLE)));
    EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_HENV, &answer, sizeof answer, &length), SQL_SUCCESS);
    EXPECT_EQ(answer, env());
    // Set to all ones again because the expected answer is null: the whole pointer has to be
    // overwritten with zeros.
    answer = reinterpret_cast<SQLHANDLE>(~uintptr_t{0});
    EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_HLIB, &answer, sizeof answer, &length), SQL_SUCCESS);
    EXPECT_EQ(answer, nullptr);
    // For this type the buffer is input as well as output. The caller puts a statement handle in,
    // and the driver answers only if it belongs to the connection asked.
    answer = own;
    EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_HSTMT, &answer, sizeof answer, &length), SQL_SUCCESS);
    EXPECT_EQ(answer, own);

    // A statement of another connection, a freed one and a driver-made one
    // are no statements of this connection.
    SQLHDBC other = connectTo("OTHERDB", "ws-b2");
    SQLHSTMT foreign = SQL_NULL_HSTMT, freed = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(other, &foreign), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocStmt(h, &freed), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(freed, SQL_DROP), SQL_SUCCESS);
    SQLHSTMT internal = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h, &internal), SQL_SUCCESS);
    // The mark is set directly in the statement block, since the handle itself came from an
    // ordinary SQLAllocStmt.
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, internal)->internal = 1;
    for (SQLHSTMT refused : {foreign, freed, internal, SQLHSTMT{nullptr}}) {
        // The handle under test goes in through the answer buffer, so it has to be stored again
        // for each round.
        answer = refused;
        EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_HSTMT, &answer, sizeof answer, &length), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
    }
    // Turns the statement back into an ordinary one before the fixture takes over the cleanup.
    CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, internal)->internal = 0;
}

TEST_F(GetInfoTest, RefusalsAndTruncation) {
    SQLHDBC h = newDbc();
    char out[64];
    SQLSMALLINT length = 0;
    // Only the ODBC versions are known before a connect.
    EXPECT_EQ(SQLGetInfo(h, SQL_ODBC_VER, out, sizeof out, &length), SQL_SUCCESS);
    EXPECT_STREQ(out, "02.01");
    EXPECT_EQ(SQLGetInfo(h, SQL_DRIVER_ODBC_VER, out, sizeof out, &length), SQL_SUCCESS);
    EXPECT_STREQ(out, "02.10");
    // Two text types and a number, so the refusal before a connect does not depend on the kind of
    // answer.
    for (SQLUSMALLINT type : {SQL_DRIVER_NAME, SQL_KEYWORDS, SQL_MAX_COLUMN_NAME_LEN}) {
        EXPECT_EQ(SQLGetInfo(h, type, out, sizeof out, &length), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), "08003"));
    }

    createDatabase("WSDB", "ws-b2");
    ASSERT_EQ(connect(h, "WSDB"), SQL_SUCCESS);
    // The connection is open now, so S1096 refers to the type and is distinct from the 08003
    // above.
    EXPECT_EQ(SQLGetInfo(h, 116, out, sizeof out, &length), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1096"));
    // A negative buffer size is refused for a text answer, and a missing buffer is refused for a
    // number below.
    EXPECT_EQ(SQLGetInfo(h, SQL_KEYWORDS, out, -1, &length), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1090"));
    EXPECT_EQ(SQLGetInfo(h, SQL_MAX_ROW_SIZE, nullptr, 4, &length), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));

    // A short buffer gets the start of the list and the full length.
    std::memset(out, '#', sizeof out);
    // Ten bytes take nine characters and the terminator, which gives "CALL,COMM" and cuts the
    // second word. The byte at index 10 is the first one outside the stated size and must keep its
    // '#'. The length reports the whole list.
    EXPECT_EQ(SQLGetInfo(h, SQL_KEYWORDS, out, 10, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "01004"));
    EXPECT_STREQ(out, "CALL,COMM");
    EXPECT_EQ(out[10], '#');
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(KEYWORDS_OTHER)));

    // Without output NTS the texts come without a terminator.
    CLI_testDbcOf(h)->output_nts = 0;
    // Filled again so that the '#' right after the 'N' proves that no terminator was written. The
    // caller then has only the length of 1 to find the end of the text.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(SQLGetInfo(h, SQL_DATA_SOURCE_READ_ONLY, out, sizeof out, &length), SQL_SUCCESS);
    EXPECT_EQ(out[0], 'N');
    EXPECT_EQ(out[1], '#');
    EXPECT_EQ(length, 1);
}

// Hold cursors off on the connection: a commit closes cursors, and
// statements allocated afterwards hold none.
TEST_F(GetInfoTest, CursorHoldOffMakesCommitsCloseCursors) {
    SQLHDBC h = connectTo("WSDB", "ws-b2");
    // The variable is 16 bits wide to match the two-byte answer, and its size is passed along with
    // it.
    SQLUSMALLINT behaviour = 0;
    EXPECT_EQ(SQLGetInfo(h, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(behaviour, SQL_CB_PRESERVE);
    // The option is changed on the open connection, so the second answer must follow the current
    // setting and not a value fixed at the connect.
    EXPECT_EQ(SQLSetConnectOption(h, SQL_CURSOR_HOLD, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLGetInfo(h, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(behaviour, SQL_CB_CLOSE);
    SQLHSTMT s = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h, &s), SQL_SUCCESS);
    // 9 is no valid setting, so the 0 expected below must have been written by the call.
    uint32_t hold = 9;
    EXPECT_EQ(SQLGetStmtOption(s, SQL_CURSOR_HOLD, &hold), SQL_SUCCESS);
    EXPECT_EQ(hold, 0u);
}

// The result and catalog services ask the worker for name lengths into a
// 2-byte cell.
TEST_F(GetInfoTest, TheWorkerAnswersNameLengthsIntoTwoBytes) {
    SQLHDBC h = connectTo("MIDDB", "midrange-v36");
    uint16_t length = 0;
    uint16_t kind = 0;
    // The worker takes the connection block instead of the handle and returns 0 on success. The
    // size of 2 tells it how much room the cell has.
    EXPECT_EQ(
        CLI_getInfoWorker(CLI_testDbcOf(h), SQL_MAX_TABLE_NAME_LEN, &length, 2, nullptr, &kind), 0);
    EXPECT_EQ(length, 128);
    // The kind tells the caller how wide the stored value is. Here it has to say 16 bits, matching
    // the two-byte cell.
    EXPECT_EQ(kind, CLI_INFO_KIND_16);
}

}  // namespace
