// The CLI trace and the timer: records against golden text, file names and
// modes, the timer ring and its file, and concurrent writers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/cli_trace.h"
#include "frame/cli_trace_api.h"
#include "frame/config_file.h"
#include "frame/timer.h"
#include "vyrcli.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// text comparison and not as an error here.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates whatever is there. The stream closes when the function returns, so the text is on disk
// before the next statement of the test opens the file.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives the permission bits alone. A missing file yields 0, which never equals the 0600 the tests
// expect. stat follows symbolic links, so asking about a link reports its target.
mode_t file_mode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Replaces every elapsed time by T so records compare as text.
std::string without_times(const std::string& text) {
    // Built once and reused, since compiling a regex is slow. The class admits a sign and an
    // exponent, as in 1.5e-05. Timer lines say "took" instead and pass through unchanged.
    static const std::regex seconds("Time elapsed - [-0-9.e+]+ seconds");
    return std::regex_replace(text, seconds, "Time elapsed - T seconds");
}

// Stops right after "Tid = " because the thread id depends on which thread wrote the file. Callers
// therefore use it as a prefix, with rfind(text, 0) == 0.
std::string header_text() {
    return "Build Date: %E% - Product: QVYR/MUVO (5) - Driver Version: 02.01.0001\n\n"
           "Pid = " +
           std::to_string(static_cast<long>(getpid())) + ", Tid = ";
}

// The records of a file after its header.
std::string records_of(const std::string& text) {
    // The header ends in a space and an empty line, and the first such place is the end of the Tid
    // line: "Tid = 12 \n\nSQLFetch(" gives "SQLFetch(". The break after the driver version has no
    // space before it, so it does not match. Text without a header comes back whole.
    size_t at = text.find(" \n\n");
    return at == std::string::npos ? text : text.substr(at + 3);
}

// Fixture that gives each test a directory of its own and puts the process-wide trace, timer and
// configuration state back to a known start. capture() and value_of() build on it: the first
// returns the records of a piece of code, the second cuts one argument's value out of such a
// record.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/trace_test_XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and is copied into dir_ only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("VYRINSTANCE", dir_.c_str(), 1);
        setenv("VYRCLIINIPATH", dir_.c_str(), 1);
        // The trace remembers its file name even after it is closed, and the configuration is
        // cached, so what an earlier test in the same process left must be dropped before this one
        // starts.
        CLI_iniResetCache();
        CLI_traceForgetNames();
    }
    void TearDown() override {
        // Trace and timer are shut down before the directory is removed, because their files lie
        // in it. Writing the timer also frees its ring; with no ring the call does nothing, so
        // tests that never started the timer can share this path.
        CLI_traceCloseAll();
        CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
        CLI_iniResetCache();
        std::string command = "rm -rf '" + dir_ + "'";
        (void)std::system(command.c_str());
    }

    // Runs the body with a fresh shared trace file and gives back its
    // records, times replaced.
    std::string capture(const std::function<void()>& body, uint8_t flush = 0) {
        // Opening a trace file appends to it, so each capture within a test needs a new name. With
        // a reused one the records of the earlier capture would come back too.
        std::string path = dir_ + "/capture" + std::to_string(counter_++) + ".trc";
        CLI_traceOpenFile(path.c_str(), "", flush);
        // EXPECT and not ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(CLI_traceIsOn());
        body();
        // The trace is closed before the file is read, so the text holds everything the body
        // recorded.
        CLI_traceCloseAll();
        std::string text = read_file(path);
        EXPECT_EQ(text.rfind(header_text(), 0), 0u) << text.substr(0, 200);
        return without_times(records_of(text));
    }

    // The value one writer puts into a record ("( name=VALUE )").
    std::string value_of(const std::function<void()>& writer) {
        // Wraps the writer in an artificial call X, so the record reads "X( v=VALUE )" and a
        // newline. The writer must therefore name its argument "v", or the prefix check fails.
        std::string records = capture([&] {
            CLI_traceApiEntry("X");
            writer();
            CLI_traceApiClose(0, 0);
        });
        const std::string prefix = "X( v=";
        const std::string suffix = " )\n";
        EXPECT_EQ(records.rfind(prefix, 0), 0u) << records;
        // A record shorter than prefix and suffix together would make the unsigned subtraction
        // below wrap around. It is returned whole instead, so the failing comparison shows what
        // was written.
        if (records.size() < prefix.size() + suffix.size()) return records;
        return records.substr(prefix.size(), records.size() - prefix.size() - suffix.size());
    }

    std::string dir_;
    int counter_ = 0;
};

TEST_F(TraceTest, RecordsOfRepresentativeCalls) {
    std::string records = capture([] {
        // Handles are small integers cast to pointers. The trace prints them as numbers, as in
        // hStmt=1, so no real environment, connection or statement is needed.
        SQLHSTMT stmt = reinterpret_cast<SQLHSTMT>(1);
        CLI_traceEnterSQLFreeStmt(stmt, SQL_DROP);
        CLI_traceLeaveSQLFreeStmt(SQL_SUCCESS);
        // A second call carries the application time since the first exit.
        const SQLCHAR dsn[] = "SAMPLE";
        const SQLCHAR uid[] = "fred";
        const SQLCHAR pwd[] = "secret";
        // The lengths mix both forms: SQL_NTS is printed as cbDSN=-3, while the user name has a
        // counted length of 4. The password must appear as stars even though the trace receives it
        // in clear.
        CLI_traceEnterSQLConnect(reinterpret_cast<SQLHDBC>(2), dsn, SQL_NTS, uid, 4, pwd, SQL_NTS);
        CLI_traceLeaveSQLConnect(SQL_ERROR);
        // Outputs only for results 0 and 1; an unknown option by its number.
        SQLHSTMT out = reinterpret_cast<SQLHSTMT>(7);
        // The entry record shows the output pointer as passed, here NULL, while the exit record
        // reads the handle through its own argument and prints phStmt=7.
        CLI_traceEnterSQLAllocStmt(reinterpret_cast<SQLHDBC>(2), nullptr);
        CLI_traceLeaveSQLAllocStmt(SQL_SUCCESS_WITH_INFO, &out);
        CLI_traceEnterSQLSetStmtOption(stmt, 1263, 5);
        CLI_traceLeaveSQLSetStmtOption(-7);
        // The exit is handed a usable cursor name on purpose. As the result is SQL_ERROR, the
        // record must be an empty "SQLGetCursorName( )", because outputs of a failed call are not
        // meaningful.
        CLI_traceEnterSQLGetCursorName(stmt, nullptr, 0, nullptr);
        CLI_traceLeaveSQLGetCursorName(SQL_ERROR, reinterpret_cast<const SQLCHAR*>("C1"), 3,
                                       nullptr);
    });
    // The line with the application's own time follows an entry record from the second call on.
    // The first call has no earlier exit to measure from, so SQLFreeStmt goes without it.
    const std::string app = "\n  ----> Time elapsed - T seconds";
    const std::string expected =
        "SQLFreeStmt( hStmt=1, fOption=SQL_DROP )\n"
        "SQLFreeStmt( )\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n"
        "SQLConnect( hDbc=2, szDSN=\"SAMPLE\", cbDSN=-3, szUID=\"fred\", cbUID=4, "
        "szAuthStr=\"******\", cbAuthStr=-3 )" +
        app +
        "\n"
        "SQLConnect( )\n    ---> SQL_ERROR   Time elapsed - T seconds\n\n"
        "SQLAllocStmt( hDbc=2, phStmt=NULL )" +
        app +
        "\n"
        "SQLAllocStmt( phStmt=7 )\n    ---> SQL_SUCCESS_WITH_INFO   Time elapsed - T seconds\n\n"
        "SQLSetStmtOption( hStmt=1, fOption=Unknown value 1263, vParam=5 )" +
        app +
        "\n"
        "SQLSetStmtOption( )\n    ---> Unknown rc -7   Time elapsed - T seconds\n\n"
        "SQLGetCursorName( hStmt=1, pszCursor=NULL, cbCursorMax=0, pcbCursor=NULL )" +
        app +
        "\n"
        "SQLGetCursorName( )\n    ---> SQL_ERROR   Time elapsed - T seconds\n\n";
    EXPECT_EQ(records, expected);
    // Searches the whole text as well, so a password that slipped out in some other place would be
    // caught even if the expected text were edited carelessly.
    EXPECT_EQ(records.find("secret"), std::string::npos);
}

TEST_F(TraceTest, ConnectionStringsMaskEveryPasswordValue) {
    struct Case {
        const char* in;
        const char* written;
    } cases[] = {
        {"UID=a;PWD=x y;MODE=SHARE", "\"UID=a;PWD=***;MODE=SHARE\""},
        {"DSN=S; pwd =abc", "\"DSN=S; pwd =***\""},
        // An "=" inside the value keeps it masked up to the ";".
        {"PWD=a=b;UID=u", "\"PWD=***;UID=u\""},
        {"PWD=;UID=u", "\"PWD=;UID=u\""},
        {"PWDX=1;XPWD=2", "\"PWDX=1;XPWD=2\""},
    };
    // The length is passed as a pointer plus the size of the cell it points to, so the same writer
    // serves length cells of different widths.
    SQLLEN nts = SQL_NTS;
    // The cases fix the matching rule: a keyword counts in either case and with blanks around it,
    // but only as a whole, so PWDX and XPWD stay readable. Each character of the value becomes one
    // star, blanks included: "x y" gives three, and an empty value gives none.
    for (const Case& c : cases) {
        EXPECT_EQ(value_of([&] { CLI_traceConnStrArg("v", c.in, &nts, sizeof nts, 0); }), c.written)
            << c.in;
    }
    // The length cell and the buffer cap what is read.
    SQLSMALLINT length = 9;
    // A cell of 9 limits the text to "PWD=abcde": four characters up to the equals sign and five
    // masked ones, hence five stars. The buffer length 0 passed here sets no limit.
    EXPECT_EQ(
        value_of([&] { CLI_traceConnStrArg("v", "PWD=abcdefgh", &length, sizeof length, 0); }),
        "\"PWD=*****\"");
    // Without a length cell the buffer length of 6 is the limit: "PWD=ab" leaves two characters to
    // mask.
    EXPECT_EQ(value_of([&] { CLI_traceConnStrArg("v", "PWD=abcdefgh", nullptr, 0, 6); }),
              "\"PWD=**\"");

    // SQLDriverConnect writes its input and output strings masked.
    const SQLCHAR in[] = "DSN=S;UID=u;PWD=topsecret";
    // The output string is 26 characters long, which is the value out_length reports. Its final
    // ";" must survive behind the nine stars.
    SQLCHAR out[64] = "DSN=S;UID=u;PWD=topsecret;";
    SQLSMALLINT out_length = 26;
    std::string records = capture([&] {
        CLI_traceEnterSQLDriverConnect(reinterpret_cast<SQLHDBC>(1), nullptr, in, SQL_NTS, out,
                                       sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
        CLI_traceLeaveSQLDriverConnect(SQL_SUCCESS, out, sizeof out, &out_length);
    });
    EXPECT_EQ(records.find("topsecret"), std::string::npos) << records;
    EXPECT_NE(records.find("szConnStrIn=\"DSN=S;UID=u;PWD=*********\""), std::string::npos);
    EXPECT_NE(records.find("fDriverCompletion=SQL_DRIVER_NOPROMPT )"), std::string::npos);
    EXPECT_NE(records.find("SQLDriverConnect( szConnStrOut=\"DSN=S;UID=u;PWD=*********;\", "
                           "pcbConnStrOut=26 )"),
              std::string::npos)
        << records;
}

TEST_F(TraceTest, ExitRecordsWriteOutputsAsStored) {
    std::string records = capture([] {
        // The buffer length 5 passed below limits the name, not the length cell of 4, so the
        // record shows NAMEX next to pcbColName=4.
        const char column[8] = {'N', 'A', 'M', 'E', 'X', 'Y', 'Z', 'W'};  // no NUL: capped
        SQLSMALLINT name_length = 4, type = SQL_VARCHAR, scale = 0, nullable = SQL_NULLABLE;
        SQLULEN size = 30;
        CLI_traceLeaveSQLDescribeCol(SQL_SUCCESS, reinterpret_cast<const SQLCHAR*>(column), 5,
                                     &name_length, &type, &size, &scale, &nullable);
        SQLULEN rows = 2;
        // Three states are stored but the row count is 2, so the trace lists rows 1 and 2 and
        // leaves the third alone. Row numbers in the records start at 1.
        SQLUSMALLINT status[3] = {SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_DELETED};
        CLI_traceLeaveSQLExtendedFetch(SQL_SUCCESS_WITH_INFO, &rows, status);
        SQLUSMALLINT info16 = 3;
        SQLSMALLINT info_length = 2;
        // The info value is an untyped pointer, so the last argument has to tell the trace to read
        // it as a 16-bit integer.
        CLI_traceLeaveSQLGetInfo(SQL_SUCCESS, &info16, 2, &info_length, CLI_TRACE_VALUE_INT16);
        SQLINTEGER native = -204;
        SQLSMALLINT message_length = 9;
        // The state has two extra characters behind it. An SQLSTATE is five characters long, so
        // the record must stop at 42S02 and not run on to the NUL.
        CLI_traceLeaveSQLError(SQL_SUCCESS, reinterpret_cast<const SQLCHAR*>("42S02xx"), &native,
                               reinterpret_cast<const SQLCHAR*>("not found"), 100, &message_length);
        SQLINTEGER value = 42;
        SQLLEN value_length = 4;
        CLI_traceLeaveSQLGetData(SQL_SUCCESS, SQL_C_LONG, &value, 4, &value_length);
    });
    const std::string rc0 = "\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n";
    const std::string rc1 = "\n    ---> SQL_SUCCESS_WITH_INFO   Time elapsed - T seconds\n\n";
    EXPECT_EQ(records,
              "SQLDescribeCol( pszColName=\"NAMEX\", pcbColName=4, pfSQLType=SQL_VARCHAR, "
              "pcbColDef=30, pibScale=0, pfNullable=SQL_NULLABLE )" +
                  rc0 + "SQLExtendedFetch( pcRow=2 )" + rc1 +
                  "( rgfRowStatus[1]=SQL_ROW_SUCCESS )\n"
                  "( rgfRowStatus[2]=SQL_ROW_ERROR )\n"
                  "SQLGetInfo( rgbInfoValue=3, pcbInfoValue=2 )" +
                  rc0 +
                  "SQLError( szSqlState=\"42S02\", pfNativeError=-204, szErrorMsg=\"not found\", "
                  "pcbErrorMsg=9 )" +
                  rc0 + "SQLGetData( rgbValue=42, pcbValue=4 )" + rc0);

    // SQLGetFunctions for every function: one record per id after the exit.
    SQLUSMALLINT exists[100] = {};
    // The array is indexed by function id, so only SQLFetch is marked as supported. The local name
    // hides the helper exists() for the rest of this test.
    exists[SQL_API_SQLFETCH] = 1;
    records =
        capture([&] { CLI_traceLeaveSQLGetFunctions(SQL_SUCCESS, SQL_API_ALL_FUNCTIONS, exists); });
    EXPECT_EQ(records.rfind("SQLGetFunctions( pfExists=0 )" + rc0 +
                                "( fFunction=SQL_API_SQLALLOCCONNECT, Supported=0 )\n",
                            0),
              0u)
        << records.substr(0, 300);
    EXPECT_NE(records.find("( fFunction=SQL_API_SQLFETCH, Supported=1 )\n"), std::string::npos);
    EXPECT_NE(records.find("( fFunction=SQL_API_SQLDRIVERS, Supported=0 )\n"), std::string::npos);
    EXPECT_EQ(records.find("SQL_API_SQLBINDPARAMETER"), std::string::npos);
}

// An application that asks only for a value's length passes an output buffer
// of no bytes; the driver writes nothing there, so the trace must not read it
// either, whatever full length the length cell reports.
TEST_F(TraceTest, OutputBuffersOfNoBytesAreNeverRead) {
    std::vector<char> one_byte(1, 'Q');  // no NUL: reading on runs off the block
    // The record prints this number as pcbValue, but it must not serve as a read size: the block
    // behind the value is one byte long, and 5000 would run far past it.
    SQLLEN full_length = 5000;
    SQLLEN null_data = SQL_NULL_DATA;
    SQLSMALLINT out_length = 26;
    std::string records = capture([&] {
        CLI_traceLeaveSQLGetData(SQL_SUCCESS_WITH_INFO, SQL_C_CHAR, one_byte.data(), 0,
                                 &full_length);
        CLI_traceLeaveSQLGetSubString(SQL_SUCCESS_WITH_INFO, SQL_C_BINARY, one_byte.data(), 0,
                                      &full_length, nullptr);
        // A null indicator still counts when the buffer has no bytes: the record says Null data,
        // not an empty string, and the cell prints as -1.
        CLI_traceLeaveSQLGetData(SQL_SUCCESS, SQL_C_CHAR, one_byte.data(), 0, &null_data);
        CLI_traceLeaveSQLDriverConnect(SQL_SUCCESS_WITH_INFO,
                                       reinterpret_cast<const SQLCHAR*>(one_byte.data()), 0,
                                       &out_length);
    });
    const std::string rc0 = "\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n";
    const std::string rc1 = "\n    ---> SQL_SUCCESS_WITH_INFO   Time elapsed - T seconds\n\n";
    EXPECT_EQ(records, "SQLGetData( rgbValue=\"\", pcbValue=5000 )" + rc1 +
                           "SQLGetSubString( rgbValue=x'', pcbValue=5000, piIndicatorValue=NULL )" +
                           rc1 + "SQLGetData( rgbValue=Null data, pcbValue=-1 )" + rc0 +
                           "SQLDriverConnect( szConnStrOut=\"\", pcbConnStrOut=26 )" + rc1);
}

TEST_F(TraceTest, DataValuesByCType) {
    struct Case {
        int16_t c_type;
        // Holds the raw storage of the value, which may contain NUL bytes. std::string keeps one
        // more NUL behind its contents, so unbounded text cases still end.
        std::string bytes;
        SQLLEN length;  // SQL_NTS..., or kNoLength for no length cell
        SQLLEN buffer_length;
        const char* written;
    };
    // Must differ from every length used in the table and from the special values SQL_NTS and
    // SQL_NULL_DATA, since the loop below turns it into a null cell pointer.
    const SQLLEN kNoLength = -12345;
    // One byte serves two cases: read as signed it is -1, read as unsigned it is 255, which shows
    // that the C type decides the reading.
    signed char tiny = -1;
    SQLSMALLINT small = -300;
    SQLUSMALLINT usmall = 65000;
    SQLINTEGER big = -70000;
    SQLUINTEGER ubig = 4000000000u;
    double dbl = 1.5;
    float flt = 0.25f;
    DATE_STRUCT date{2024, 2, 29};
    TIME_STRUCT time{7, 5, 9};
    TIMESTAMP_STRUCT ts{1999, 12, 31, 23, 59, 58, 123};
    SQLUINTEGER locator = 0xBEEF;
    // Copies the object's bytes in the machine's own order, just as an application's buffer would
    // hold them. It suits only plain types without pointers.
    auto raw = [](const auto& v) {
        return std::string(reinterpret_cast<const char*>(&v), sizeof v);
    };
    // For text and binary data the smaller of length cell and buffer length wins: 4 and 10 give
    // "abcd", 9 and 2 give x'01AB'. Text also ends at its first NUL, so the seven bytes of
    // "abc\0def" print as "abc". Fixed-size types are read by their type and ignore the buffer
    // length 0. The timestamp fraction 123 is padded to six digits, .000123.
    const Case cases[] = {
        {SQL_C_CHAR, std::string("abc\0def", 7), 7, 7, "\"abc\""},
        {SQL_C_CHAR, "abcdef", 4, 10, "\"abcd\""},
        {SQL_C_CHAR, "abcdef", SQL_NTS, 3, "\"abc\""},
        {SQL_C_CHAR, "abcdef", kNoLength, 2, "\"ab\""},
        {SQL_C_CHAR, "abc", SQL_NULL_DATA, 4, "Null data"},
        {SQL_C_BINARY, "\x01\xAB\xFF", 3, 10, "x'01ABFF'"},
        {SQL_C_BINARY, "\x01\xAB\xFF", 9, 2, "x'01AB'"},
        {SQL_C_TINYINT, raw(tiny), kNoLength, 0, "-1"},
        {SQL_C_UTINYINT, raw(tiny), kNoLength, 0, "255"},
        {SQL_C_SHORT, raw(small), kNoLength, 0, "-300"},
        {SQL_C_USHORT, raw(usmall), kNoLength, 0, "65000"},
        {SQL_C_LONG, raw(big), kNoLength, 0, "-70000"},
        {SQL_C_ULONG, raw(ubig), kNoLength, 0, "4000000000"},
        {SQL_C_FLOAT, raw(flt), kNoLength, 0, "2.500000e-01"},
        {SQL_C_DOUBLE, raw(dbl), kNoLength, 0, "1.50000000000000e+00"},
        {SQL_C_DATE, raw(date), kNoLength, 0, "2024-02-29"},
        {SQL_C_TIME, raw(time), kNoLength, 0, "07:05:09"},
        {SQL_C_TIMESTAMP, raw(ts), kNoLength, 0, "1999-12-31 23:59:58.000123"},
        {SQL_C_CLOB_LOCATOR, raw(locator), kNoLength, 0, "BEEF"},
        {SQL_C_DEFAULT, "abc", 3, 3, ""},
    };
    for (const Case& c : cases) {
        // The case is const and the trace wants an address, so the length is copied to a local
        // that lives until the record is written.
        SQLLEN length = c.length;
        const void* cell = c.length == kNoLength ? nullptr : &length;
        EXPECT_EQ(value_of([&] {
                      CLI_traceDataArg("v", c.bytes.data(), cell, sizeof length, c.buffer_length,
                                       c.c_type);
                  }),
                  c.written)
            << "C type " << c.c_type << " value " << c.written;
    }
    // 16- and 32-bit length cells.
    SQLSMALLINT short_length = 2;
    SQLINTEGER long_length = 3;
    // The size argument, 2 or 4, says how wide the cell is. Reading a cell at the wrong width
    // would pick up neighbouring bytes. A buffer length of 0 does not limit text in this writer,
    // unlike in the exit records of OutputBuffersOfNoBytesAreNeverRead.
    EXPECT_EQ(value_of([&] { CLI_traceDataArg("v", "abcd", &short_length, 2, 0, SQL_C_CHAR); }),
              "\"ab\"");
    EXPECT_EQ(value_of([&] { CLI_traceDataArg("v", "abcd", &long_length, 4, 0, SQL_C_CHAR); }),
              "\"abc\"");
    // A null data pointer is reported before any length is considered, so the buffer length of 4
    // is harmless here.
    EXPECT_EQ(value_of([&] { CLI_traceDataArg("v", nullptr, nullptr, 8, 4, SQL_C_CHAR); }),
              "Null Pointer");
}

TEST_F(TraceTest, LongValuesKeepTheirHeadAndTail) {
    std::string binary(40000, '\0');
    // 251 is prime, so the pattern does not line up with power-of-two offsets. A head or tail
    // taken from a slightly wrong place would give different hex digits.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i % 251);
    SQLLEN length = 40000;
    std::string written = value_of(
        [&] { CLI_traceDataArg("v", binary.data(), &length, sizeof length, 40000, SQL_C_BINARY); });
    // Builds the expected digits separately from the trace's own conversion. The cast to unsigned
    // char keeps bytes above 0x7F from being sign-extended into eight digits.
    auto hex = [&](size_t from, size_t count) {
        std::string s;
        char two[3];
        for (size_t i = from; i < from + count; ++i) {
            std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(binary[i]));
            s += two;
        }
        return s;
    };
    // Of 40000 bytes the first 32768 and the last 999 are kept. The 6233 between them are dropped,
    // and five dots mark the gap.
    EXPECT_EQ(written, "x'" + hex(0, 32768) + "....." + hex(40000 - 999, 999) + "'");

    // Characters: the same rule. A value of 33767 loses nothing; at 33768
    // one position falls between head and tail and is written as a dot.
    std::string text(40000, 'a');
    // Head and tail use different letters, so the result shows that the tail comes from the end of
    // the value and not from just behind the head.
    text.replace(40000 - 999, 999, std::string(999, 'z'));
    written = value_of(
        [&] { CLI_traceDataArg("v", text.data(), &length, sizeof length, 40000, SQL_C_CHAR); });
    EXPECT_EQ(written, "\"" + std::string(32768, 'a') + "....." + std::string(999, 'z') + "\"");
    // 32768 + 999 = 33767 is the longest value written in full. One more character leaves a gap of
    // one, marked by a single dot, so the output is as long as the input.
    for (SQLLEN n : {SQLLEN{33767}, SQLLEN{33768}}) {
        written =
            value_of([&] { CLI_traceDataArg("v", text.data(), &n, sizeof n, 40000, SQL_C_CHAR); });
        std::string expected = n == 33767 ? std::string(33767, 'a')
                                          : std::string(32768, 'a') + "." + std::string(999, 'a');
        EXPECT_EQ(written, "\"" + expected + "\"") << n;
    }
}

TEST_F(TraceTest, PerThreadFilesAndHeader) {
    // Path name without and with the trailing separator.
    for (const std::string& path_name : {dir_, dir_ + "/"}) {
        // An empty file name together with a path name selects one file per thread, named after
        // the process id and a running number.
        CLI_traceOpenFile("", path_name.c_str(), 0);
        ASSERT_TRUE(CLI_traceIsOn());
        // The main thread records first and so gets file 1. The other thread runs from start to
        // join between this entry and its exit, which makes file 2 certain to be its own.
        CLI_traceEnterSQLExecute(reinterpret_cast<SQLHSTMT>(3));
        std::thread other([] {
            // A second thread opens its own file at its first record.
            CLI_traceEnterSQLFetch(reinterpret_cast<SQLHSTMT>(4));
            CLI_traceLeaveSQLFetch(SQL_NO_DATA_FOUND);
        });
        other.join();
        CLI_traceLeaveSQLExecute(SQL_SUCCESS);
        CLI_traceCloseAll();

        const std::string pid = std::to_string(static_cast<long>(getpid()));
        // Both passes of the loop expect the numbers 1 and 2, so counting has to begin again once
        // the trace has been closed and opened.
        const std::string first = dir_ + "/" + pid + ".1";
        const std::string second = dir_ + "/" + pid + ".2";
        ASSERT_TRUE(exists(first)) << first;
        ASSERT_TRUE(exists(second)) << second;
        EXPECT_EQ(file_mode(first), 0600u);
        EXPECT_EQ(file_mode(second), 0600u);
        std::string main_text = read_file(first);
        std::string other_text = read_file(second);
        EXPECT_EQ(main_text.rfind(header_text(), 0), 0u);
        EXPECT_NE(main_text.find("Tid = " + std::to_string(static_cast<long>(gettid())) + " \n\n"),
                  std::string::npos);
        // No application-time line is expected, not even in the second pass, although the main
        // thread already had an exit in the first one. The interval is not carried over a close.
        EXPECT_EQ(without_times(records_of(main_text)),
                  "SQLExecute( hStmt=3 )\n"
                  "SQLExecute( )\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n");
        EXPECT_EQ(without_times(records_of(other_text)),
                  "SQLFetch( hStmt=4 )\n"
                  "SQLFetch( )\n    ---> SQL_NO_DATA_FOUND   Time elapsed - T seconds\n\n");
        // The second pass uses the same names and would append to these files, so the exact
        // comparison of their records would then see both passes.
        unlink(first.c_str());
        unlink(second.c_str());
    }
}

TEST_F(TraceTest, ReopensAfterCloseAllAndKeepsAppending) {
    const std::string path = dir_ + "/shared.trc";
    // Text placed in the file beforehand shows that opening the trace appends and does not
    // truncate.
    write_file(path, "earlier\n");
    CLI_traceOpenFile(path.c_str(), "", 1);  // reopen after every record write
    CLI_traceEnterSQLCancel(reinterpret_cast<SQLHSTMT>(1));
    CLI_traceLeaveSQLCancel(SQL_SUCCESS);
    CLI_traceCloseAll();
    EXPECT_TRUE(CLI_traceIsOn());
    // The next traced call opens the file again under the remembered name,
    // with a new header, after what is there.
    CLI_traceEnterSQLCancel(reinterpret_cast<SQLHSTMT>(2));
    CLI_traceLeaveSQLCancel(SQL_SUCCESS);
    CLI_traceCloseAll();
    std::string text = read_file(path);
    EXPECT_EQ(text.rfind("earlier\nBuild Date: ", 0), 0u) << text;
    // The earlier text takes 8 characters, so the first header begins at offset 8. Starting at 20
    // passes it and finds the one written after the close.
    size_t second_header = text.find("Build Date: ", 20);
    ASSERT_NE(second_header, std::string::npos);
    // Cutting at the second header leaves one header in each half, which is what records_of()
    // needs. Neither half may contain the other's handle number.
    EXPECT_EQ(
        without_times(records_of(text.substr(0, second_header))),
        "SQLCancel( hStmt=1 )\nSQLCancel( )\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n");
    EXPECT_EQ(
        without_times(records_of(text.substr(second_header))),
        "SQLCancel( hStmt=2 )\nSQLCancel( )\n    ---> SQL_SUCCESS   Time elapsed - T seconds\n\n");
}

TEST_F(TraceTest, FailedOpenTurnsTheTraceOff) {
    // The parent directories do not exist and the trace must not create them. A failed open has to
    // leave tracing off instead of retrying at each call.
    std::string missing = dir_ + "/no/such/dir/file.trc";
    CLI_traceOpenFile(missing.c_str(), "", 0);
    EXPECT_FALSE(CLI_traceIsOn());
    // A path that does not fit the name buffer is never opened.
    std::string too_long = dir_ + "/" + std::string(1100, 'p');
    CLI_traceOpenFile("", too_long.c_str(), 0);
    EXPECT_FALSE(CLI_traceIsOn());
}

// The trace and timer files the configuration names are written only as
// regular files of their own: a symbolic link is never followed, a FIFO
// never waited on, and a file that exists is made private (0600).
TEST_F(TraceTest, TraceAndTimerFilesAreRegularPrivateFilesNeverLinks) {
    const std::string target = dir_ + "/target";
    write_file(target, "");
    // An explicit chmod, because the mode given at creation is narrowed by the process umask, and
    // the later check needs exactly 0666.
    chmod(target.c_str(), 0666);
    const std::string link = dir_ + "/link.trc";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string fifo = dir_ + "/fifo.trc";
    // Nobody reads from this FIFO, so a plain blocking open for writing would wait forever and
    // hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string existing = dir_ + "/existing.trc";
    write_file(existing, "before\n");
    chmod(existing.c_str(), 0666);

    struct Case {
        const std::string* name;
        bool written;
    };
    const Case cases[] = {{&link, false}, {&fifo, false}, {&existing, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.name);
        // Each pass writes a new ini file under the same path, so the cached settings and the
        // remembered trace name must both go, or the pass would run with the previous case's file.
        CLI_iniResetCache();
        CLI_traceForgetNames();
        // Trace and timer get the same name, so one pass checks how both of them treat it.
        write_file(dir_ + "/vyrcli.ini", "[Common]\nTrace=1\nTraceFileName=" + *c.name +
                                             "\nTimerSize=4\nTimerFileName=" + *c.name + "\n");
        SQLHENV env = SQL_NULL_HENV;
        // Allocating the environment is what reads the settings and starts trace and timer. It
        // must succeed even when the named file is refused, since diagnostics may not stop an
        // application from connecting.
        ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
        EXPECT_EQ(CLI_traceIsOn(), c.written);
        // Freeing the last environment writes the timer lines, so the timer's own opening of the
        // file is tried here and not at the start.
        EXPECT_EQ(SQLFreeEnv(env), SQL_SUCCESS);
    }
    // Both the contents and the mode of the link's target must be untouched: neither records nor
    // the change to 0600 may reach through the link.
    EXPECT_EQ(read_file(target), "");
    EXPECT_EQ(file_mode(target), 0666u);
    struct stat st;
    // lstat looks at the link itself, which shows that it was neither followed nor replaced by a
    // regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::string text = read_file(existing);
    EXPECT_EQ(text.rfind("before\nBuild Date: ", 0), 0u) << text;
    EXPECT_NE(text.find("SQLFreeEnv( hEnv=1 )"), std::string::npos) << text;
    EXPECT_NE(text.find("SQL_API_SQLALLOCENV took "), std::string::npos) << text;
    EXPECT_EQ(file_mode(existing), 0600u);
}

TEST_F(TraceTest, ConcurrentRecordsNeverInterleave) {
    const std::string path = dir_ + "/threads.trc";
    CLI_traceOpenFile(path.c_str(), "", 3);
    constexpr int kThreads = 4;
    constexpr int kCalls = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread writes its own letter 200 times in four arguments, which makes records
            // of over 800 characters. Long records give other threads more chance to break in if
            // writes were not kept whole.
            std::string table(200, static_cast<char>('a' + t));
            for (int i = 0; i < kCalls; ++i) {
                const SQLCHAR* name = reinterpret_cast<const SQLCHAR*>(table.c_str());
                CLI_traceEnterSQLTables(reinterpret_cast<SQLHSTMT>(static_cast<intptr_t>(t + 1)),
                                        name, SQL_NTS, name, SQL_NTS, name, SQL_NTS, name, SQL_NTS);
                CLI_traceLeaveReturnOnly("SQLTables", SQL_SUCCESS);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    CLI_traceCloseAll();

    std::string text = without_times(read_file(path));
    std::vector<int> entries(kThreads, 0);
    int exits = 0;
    std::istringstream lines(text);
    std::string line;
    // The backreference requires all four names of an entry to be equal. Group 1 is the handle and
    // names the thread: handle 3 gives t = 2, whose letter is c.
    const std::regex entry(
        "SQLTables\\( hStmt=([1-4]), szTableQualifier=\"([a-d]{200})\", cbTableQualifier=-3, "
        "szTableOwner=\"\\2\", cbTableOwner=-3, szTableName=\"\\2\", cbTableName=-3, "
        "szTableType=\"\\2\", cbTableType=-3 \\)");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (line.rfind("SQLTables( hStmt", 0) == 0) {
            ASSERT_TRUE(std::regex_match(line, m, entry)) << line.substr(0, 120);
            int t = std::stoi(m[1]) - 1;
            EXPECT_EQ(m[2].str()[0], static_cast<char>('a' + t));
            entries[t] += 1;
        } else if (line == "SQLTables( )") {
            // An exit record spans two lines, so the result must be the very next line. Records of
            // different threads may alternate, but nothing may come between these two.
            ASSERT_TRUE(std::getline(lines, line));
            EXPECT_EQ(line, "    ---> SQL_SUCCESS   Time elapsed - T seconds");
            exits += 1;
        } else if (line.rfind("  ----> Time elapsed - T seconds", 0) == 0 || line.empty() ||
                   line.rfind("Build Date:", 0) == 0 || line.rfind("Pid = ", 0) == 0) {
            // Application times, blank lines and headers may turn up between any two records, and
            // how many there are depends on timing and on reopening, so they are skipped and not
            // counted.
            continue;
        } else {
            ADD_FAILURE() << "unexpected line: " << line.substr(0, 120);
        }
    }
    // The counts catch lost or doubled records, which the pattern checks alone would miss: 150
    // entries for each thread and 600 exits in all.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(entries[t], kCalls);
    EXPECT_EQ(exits, kThreads * kCalls);
}

TEST_F(TraceTest, ValueNames) {
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_FUNCTION, 16), "SQL_API_SQLFREESTMT");
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_FUNCTION, 1254), "SQL_API_SQLSETCONNECTION");
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_INFO_TYPE, 114), "SQL_QUALIFIER_LOCATION");
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_INFO_TYPE, 65003), "SQL_OJ_CAPABILITIES");
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_COL_ATTR, 1250), "SQL_COLUMN_DISTINCT_TYPE");
    // The same number can have different names in different groups: -350 is SQL_DBCLOB as an SQL
    // type and SQL_C_DBCHAR as a C type, so callers must pass the right group.
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_SQL_TYPE, -350), "SQL_DBCLOB");
    EXPECT_STREQ(CLI_traceEnumName(CLI_TRACE_ENUM_C_TYPE, -350), "SQL_C_DBCHAR");
    // The empty group, an unknown group and an unknown number in a known group all give a null
    // pointer, which a caller has to handle before printing.
    EXPECT_EQ(CLI_traceEnumName(CLI_TRACE_ENUM_NONE, 0), nullptr);
    EXPECT_EQ(CLI_traceEnumName(99, 1), nullptr);
    EXPECT_EQ(CLI_traceEnumName(CLI_TRACE_ENUM_INFO_TYPE, 115), nullptr);
}

TEST_F(TraceTest, SettingsFromCommonSection) {
    // Lines end in CR LF here, and the exact comparisons below make sure that no carriage return
    // stays attached to a path.
    write_file(dir_ + "/vyrcli.ini",
               "[Common]\r\nTrace=1\r\nTracePathName=" + dir_ +
                   "\r\nTraceFlush=256\r\nTimerSize=3\r\nTimerFileName=" + dir_ + "/t.txt\r\n");
    cli_trace_settings settings;
    // Fields the ini file does not mention must be filled in as well: trace_file_name is expected
    // to be an empty string.
    CLI_readTraceSettings(&settings);
    EXPECT_EQ(settings.trace, 1);
    EXPECT_STREQ(settings.trace_file_name, "");
    EXPECT_EQ(std::string(settings.trace_path_name), dir_);
    EXPECT_EQ(settings.trace_flush, 0);  // 256 keeps its low byte
    EXPECT_EQ(settings.timer_size, 3);
    EXPECT_EQ(std::string(settings.timer_file_name), dir_ + "/t.txt");

    // A trace file name wins: the path name is not read.
    CLI_iniResetCache();
    // This time the section name is in capitals, one key has blanks around its equals sign and
    // lines end in LF alone. All of these must read the same.
    write_file(dir_ + "/vyrcli.ini", "[COMMON]\nTrace = 1\nTraceFileName=" + dir_ +
                                         "/one.trc\nTracePathName=/x\n"
                                         "TraceFlush=7\nTimerFileName=ignored\n");
    CLI_readTraceSettings(&settings);
    EXPECT_EQ(std::string(settings.trace_file_name), dir_ + "/one.trc");
    EXPECT_STREQ(settings.trace_path_name, "");
    EXPECT_EQ(settings.trace_flush, 7);
    // The structure is reused, so these checks also show that the 3 and the file name of the first
    // read are cleared. Without a TimerSize the timer's file name is not taken over.
    EXPECT_EQ(settings.timer_size, 0);
    EXPECT_STREQ(settings.timer_file_name, "");

    CLI_startTraceAndTimer(&settings);
    EXPECT_TRUE(CLI_traceIsOn());
    EXPECT_FALSE(CLI_timerIsOn());  // TimerSize 0 never starts the timer
    CLI_traceEnterSQLFreeEnv(reinterpret_cast<SQLHENV>(1));
    CLI_traceCloseAll();
    EXPECT_NE(read_file(dir_ + "/one.trc").find("SQLFreeEnv( hEnv=1 )"), std::string::npos);
}

// ---- Timer ----------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
    // A final newline adds no empty element, so the size of the result is the number of lines in
    // the file.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// One entry with its matching exit makes one line in the timer's ring.
void timed_call(int16_t id) {
    CLI_timerRecord(id, CLI_TIMER_ENTRY, 0, nullptr);
    CLI_timerRecord(id, CLI_TIMER_EXIT, 0, nullptr);
}

TEST_F(TraceTest, TimerRingKeepsTheLinesSinceItsLastWrap) {
    const std::string file = dir_ + "/timer.txt";
    write_file(file, "kept line\n");
    chmod(file.c_str(), 0644);
    // SQLAllocEnv starts the timer with its own entry, then four more calls.
    CLI_timerRecord(0, CLI_TIMER_START, 3, file.c_str());
    // Starting the timer already counted as the entry of SQLAllocEnv, so only the exit is recorded
    // here.
    CLI_timerRecord(SQL_API_SQLALLOCENV, CLI_TIMER_EXIT, 0, nullptr);
    // With room for 3 lines, SQLAllocEnv, SQLAllocConnect and SQLAllocStmt fill the ring.
    // SQLFreeStmt then wraps to the first place and the call with id 1253 takes the second, so two
    // lines remain to be written.
    timed_call(SQL_API_SQLALLOCCONNECT);
    timed_call(SQL_API_SQLALLOCSTMT);
    timed_call(SQL_API_SQLFREESTMT);
    timed_call(1253);
    // The last SQLFreeEnv writes the lines and frees the ring; its own exit
    // adds nothing.
    CLI_timerRecord(SQL_API_SQLFREEENV, CLI_TIMER_ENTRY, 0, nullptr);
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    CLI_timerRecord(SQL_API_SQLFREEENV, CLI_TIMER_EXIT, 0, nullptr);
    EXPECT_FALSE(CLI_timerIsOn());

    std::vector<std::string> lines = lines_of(read_file(file));
    // One line that was there before plus the two since the wrap. SQLFreeEnv has an entry but no
    // exit when the ring is written, so it has no line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "kept line");
    const std::regex line("(SQL_API_[A-Z]+) took [0-9.e+-]+ seconds");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ(m[1], "SQL_API_SQLFREESTMT");
    ASSERT_TRUE(std::regex_match(lines[2], m, line)) << lines[2];
    EXPECT_EQ(m[1], "SQL_API_SQLGETSQLCA");
    EXPECT_EQ(file_mode(file), 0600u);  // an existing file becomes private too

    // A new file is made with mode 0600; a second start drops the lines so far.
    const std::string fresh = dir_ + "/fresh.txt";
    // Started directly, a size of 0 still gives a working ring that holds at least one line. Only
    // the start through the settings treats 0 as switched off.
    CLI_timerRecord(0, CLI_TIMER_START, 0, fresh.c_str());
    timed_call(SQL_API_SQLEXECUTE);
    CLI_timerRecord(0, CLI_TIMER_START, 0, fresh.c_str());
    timed_call(SQL_API_SQLFETCH);
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    lines = lines_of(read_file(fresh));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SQL_API_SQLFETCH took ", 0), 0u);
    EXPECT_EQ(file_mode(fresh), 0600u);

    // Without a ring nothing is recorded or written.
    timed_call(SQL_API_SQLEXECUTE);
    // The earlier write freed the ring, so this one must not append the SQLFetch line a second
    // time.
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    EXPECT_EQ(lines_of(read_file(fresh)).size(), 1u);
    // A ring whose bytes do not fit in 32 bits is never made.
    CLI_timerRecord(0, CLI_TIMER_START, 0x7FFFFFFF, fresh.c_str());
    EXPECT_FALSE(CLI_timerIsOn());
}

TEST_F(TraceTest, TimerUnderConcurrentCallsStaysInTheRing) {
    const std::string file = dir_ + "/busy.txt";
    CLI_timerRecord(0, CLI_TIMER_START, 5, file.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // All threads use the same function id, since only the integrity of the lines matters
            // here and not which thread wrote them.
            for (int i = 0; i < 2000; ++i) timed_call(SQL_API_SQLFETCH);
        });
    // Writing frees the ring, so every thread has to be finished first for the count of 8000 to
    // hold.
    for (std::thread& th : threads) th.join();
    CLI_timerRecord(0, CLI_TIMER_WRITE, 0, nullptr);
    // 8000 lines wrap the ring of 5 exactly 1600 times: every line is used.
    std::vector<std::string> lines = lines_of(read_file(file));
    ASSERT_EQ(lines.size(), 5u);
    const std::regex line("SQL_API_SQLFETCH took [0-9.e+-]+ seconds");
    // A line put together from two threads' writes, or one cut short, would not match the whole
    // pattern.
    for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
}

}  // namespace
