// SQLSetEnvAttr and SQLGetEnvAttr, and the attribute that writes the
// configuration file.

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "connect_fixture.h"

namespace {

// Drives SQLSetEnvAttr and SQLGetEnvAttr through the environment handle of the fixture and checks
// return codes, error states and the values read back. Small helpers turn integers into pointer
// arguments, fetch 32-bit answers and send one configuration entry as text. The order of calls
// matters: attributes are set first, then newDbc() creates a connection and the same calls are
// expected to be refused. The configuration tests write a file, change it through the attribute
// and read it back with the CLI_ini functions, so both paths must agree on section and key.
class EnvAttributesTest : public ConnectTest {
protected:
    // The value travels in the pointer argument itself, not behind it: number(2) is a pointer
    // whose bits are 2 and must not be dereferenced.
    static SQLPOINTER number(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }
    uint32_t attribute(SQLINTEGER which) {
        // An answer that was not stored leaves this pattern behind and fails the comparison in the
        // calling test.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(SQLGetEnvAttr(env(), which, &value, sizeof value, nullptr), SQL_SUCCESS);
        return value;
    }
    std::vector<CliTestError> envErrors() { return CLI_testErrors(env(), SQL_NULL_HDBC); }
    static SQLRETURN writeEntry(SQLHENV henv, const std::string& text) {
        return SQLSetEnvAttr(henv, SQL_ATTR_WRITE_INI, const_cast<char*>(text.c_str()), SQL_NTS);
    }
};

TEST_F(EnvAttributesTest, AttributesAreSetBeforeTheFirstConnection) {
    struct Case {
        SQLINTEGER which;
        SQLULEN value;
        SQLRETURN rc;
    };
    // The rows run in order against one environment, so a refused value also has to leave the
    // accepted one alone: SQL_MAXCONN takes 12, then refuses 1 << 32, and the read after the loop
    // still expects 12. The low 32 bits of 1 << 32 are zero, so a check made after narrowing would
    // see 0 instead of an oversized number.
    const Case cases[] = {
        {SQL_ATTR_OUTPUT_NTS, 2, SQL_ERROR},
        {SQL_ATTR_OUTPUT_NTS, 0, SQL_SUCCESS},
        {SQL_CONNECTTYPE, 3, SQL_ERROR},
        {SQL_CONNECTTYPE, 2, SQL_SUCCESS},
        {SQL_SYNC_POINT, 2, SQL_SUCCESS},
        {SQL_MAXCONN, 12, SQL_SUCCESS},
        {SQL_MAXCONN, SQLULEN{1} << 32, SQL_ERROR},
        {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3, SQL_ERROR},
        {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC2, SQL_SUCCESS},
        {SQL_ATTR_SMALL_ALLOC, 1, SQL_SUCCESS},
        {SQL_ATTR_BUILD_DATE, 0, SQL_ERROR},
        {SQL_ATTR_PROCESS_ID, 0, SQL_ERROR},
        {4711, 0, SQL_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.which) + " " + std::to_string(c.value));
        EXPECT_EQ(SQLSetEnvAttr(env(), c.which, number(c.value), 0), c.rc);
        if (c.rc == SQL_ERROR) {
            EXPECT_TRUE(CLI_testHasState(envErrors(), "S1092"));
        }
    }
    EXPECT_EQ(attribute(SQL_ATTR_OUTPUT_NTS), 0u);
    EXPECT_EQ(attribute(SQL_CONNECTTYPE), 2u);
    EXPECT_EQ(attribute(SQL_SYNC_POINT), 2u);
    EXPECT_EQ(attribute(SQL_MAXCONN), 12u);
    EXPECT_EQ(attribute(SQL_ATTR_ODBC_VERSION), static_cast<uint32_t>(SQL_OV_ODBC2));
    EXPECT_EQ(CLI_testEnvOf(env())->small_memory, 1);
    // Both changes have to come before newDbc(): the last line of this test expects the connect
    // type 1 set here, and by then it can no longer be changed.
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_ATTR_SMALL_ALLOC, number(0), 0), SQL_SUCCESS);
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_CONNECTTYPE, number(1), 0), SQL_SUCCESS);

    // Once a connection exists only the ODBC version is still taken.
    newDbc();
    // The connect type is already 1, so this is refused because a connection exists and not
    // because of the value.
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_CONNECTTYPE, number(1), 0), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(envErrors(), "S1011"));
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_ATTR_OUTPUT_NTS, number(1), 0), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(envErrors(), "S1011"));
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_ATTR_ODBC_VERSION, number(SQL_OV_ODBC2), 0), SQL_SUCCESS);
    EXPECT_EQ(attribute(SQL_CONNECTTYPE), 1u);
}

TEST_F(EnvAttributesTest, ValuesReadFromTheProcessAndTheConfigurationFile) {
    writeIni("[Common]\nJDBCTrace=1\nJDBCTracePathName=/var/trace/jdbc\n");
    EXPECT_EQ(attribute(SQL_ATTR_JDBC_TRACE), 1u);
    EXPECT_EQ(attribute(SQL_ATTR_JDBC_TRACE_FLUSH), 1u);  // absent: the default
    EXPECT_EQ(attribute(SQL_ATTR_PROCESS_ID), static_cast<uint32_t>(getpid()));

    char text[64];
    SQLINTEGER length = 0;
    EXPECT_EQ(SQLGetEnvAttr(env(), SQL_ATTR_JDBC_TRACE_PATHNAME, text, sizeof text, &length),
              SQL_SUCCESS);
    EXPECT_STREQ(text, "/var/trace/jdbc");
    // The length counts the characters without the terminator: 4 for "/var", 6 for "/trace" and 5
    // for "/jdbc".
    EXPECT_EQ(length, 15);
    // Five bytes hold four characters and the terminator, hence "/var", while the length still
    // reports the full 15 so that a caller can size a second call.
    EXPECT_EQ(SQLGetEnvAttr(env(), SQL_ATTR_JDBC_TRACE_PATHNAME, text, 5, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(envErrors(), "01004"));
    EXPECT_STREQ(text, "/var");
    EXPECT_EQ(length, 15);

    // With two bytes there is room for one character and the terminator. The reported 3 is again
    // the full length.
    EXPECT_EQ(SQLGetEnvAttr(env(), SQL_ATTR_BUILD_DATE, text, 2, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(CLI_testHasState(envErrors(), "01004"));
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(text, "%");

    uint32_t value = 0;
    // The first two can be set but not read, and 4711 is no known attribute. The three share one
    // error state.
    for (SQLINTEGER refused : {SQL_ATTR_SMALL_ALLOC, SQL_ATTR_WRITE_INI, 4711}) {
        EXPECT_EQ(SQLGetEnvAttr(env(), refused, &value, sizeof value, nullptr), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(envErrors(), "S1092"));
    }
    // This attribute is readable, so the S1009 comes from the missing output pointer.
    EXPECT_EQ(SQLGetEnvAttr(env(), SQL_CONNECTTYPE, nullptr, 0, nullptr), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(envErrors(), "S1009"));
}

TEST_F(EnvAttributesTest, OutputNtsOffEndsTheDoubleByteTerminatorOfTheConnections) {
    SQLHDBC h = newDbc();
    // The flag is set directly in the connection block. After the free below, the handle is no
    // longer used and the block can be reached only through the handle table.
    CLI_testDbcOf(h)->patch_dbchar_nts = 1;
    ASSERT_EQ(SQLFreeConnect(h), SQL_SUCCESS);  // kept for re-use within KeepConnect
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_ATTR_OUTPUT_NTS, number(0), 0), SQL_SUCCESS);
    cli_handle_table* table = nullptr;
    CLI_getHandleTable(CLI_HANDLE_DBC, &table);
    // Walks the slots of the table instead of the handles of the test, so that a block kept after
    // its free is checked too. Empty slots are skipped.
    for (int32_t i = 0; table->slots != nullptr && i < table->capacity; ++i) {
        const auto* dbc = static_cast<const cli_dbc*>(table->slots[i]);
        if (dbc != nullptr) {
            EXPECT_EQ(dbc->patch_dbchar_nts, 0);
        }
    }
}

TEST_F(EnvAttributesTest, TheConfigurationWriteGoesThroughTheWritersChecks) {
    writeIni("[Common]\nTrace=0\n");
    // The text has the form SECTION:KEY=value. The read below spells the names "Common" and
    // "TraceFlush", so upper and lower case must not matter.
    EXPECT_EQ(writeEntry(env(), "COMMON:TRACEFLUSH=5"), SQL_SUCCESS);
    EXPECT_EQ(CLI_iniReadLong("vyrcli.ini", "Common", "TraceFlush", 0, nullptr), 5);
    // The first colon ends the section and the first equals sign after it ends the key. Later ones
    // belong to the value, and a section that does not exist yet is created.
    EXPECT_EQ(writeEntry(env(), "NEWSECTION:KEY=a value: with = signs"), SQL_SUCCESS);
    char text[64] = {};
    CLI_iniReadStr("vyrcli.ini", "newsection", "key", text, sizeof text, "", nullptr);
    EXPECT_STREQ(text, "a value: with = signs");
    // An empty value takes the setting away: the next read returns its fallback of -1 instead of
    // the earlier 5.
    EXPECT_EQ(writeEntry(env(), "COMMON:TRACEFLUSH="), SQL_SUCCESS);
    EXPECT_EQ(CLI_iniReadLong("vyrcli.ini", "Common", "TraceFlush", -1, nullptr), -1);
    // The attribute also works while connections exist.
    newDbc();
    EXPECT_EQ(writeEntry(env(), "COMMON:TRACE=1"), SQL_SUCCESS);
    EXPECT_EQ(CLI_iniReadLong("vyrcli.ini", "Common", "Trace", 0, nullptr), 1);

    // Taken after the accepted writes, so the comparison below the loop shows that no refused text
    // changed the file, not even in part.
    const std::string before = instance_.read("vyrcli.ini");
    const char* refused[] = {
        "COMMONTRACE=1",        // no section
        "COMMON:TRACE",         // no value part
        "COMMON:TRACE\r\nX=1",  // a line break in the key
        "COMMON:TRACE=1\nX=2",  // a line break in the value
        "COM]MON:TRACE=1",      // ']' in the section name
        "COMMON:[TRACE=1",      // a key that reads as a section header
        ":TRACE=1",             // an empty section name
        "COMMON:=1",            // an empty key
    };
    for (const char* text_in : refused) {
        SCOPED_TRACE(text_in);
        EXPECT_EQ(writeEntry(env(), text_in), SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(envErrors(), "S1009"));
    }
    EXPECT_EQ(instance_.read("vyrcli.ini"), before);
    EXPECT_EQ(SQLSetEnvAttr(env(), SQL_ATTR_WRITE_INI, nullptr, 0), SQL_ERROR);
}

TEST_F(EnvAttributesTest, TheConfigurationWriteNeedsNoEnvironment) {
    EXPECT_EQ(writeEntry(SQL_NULL_HENV, "COMMON:TRACE=1"), SQL_SUCCESS);
    EXPECT_EQ(CLI_iniReadLong("vyrcli.ini", "Common", "Trace", 0, nullptr), 1);
    // Removing the entry makes the read fall back to its default of 0, where the step before read
    // the stored 1.
    EXPECT_EQ(writeEntry(SQL_NULL_HENV, "COMMON:TRACE="), SQL_SUCCESS);
    EXPECT_EQ(CLI_iniReadLong("vyrcli.ini", "Common", "Trace", 0, nullptr), 0);
    // A refusal without an environment handle is kept with the records
    // SQLError hands out on the environment.
    env();
    EXPECT_EQ(writeEntry(SQL_NULL_HENV, "COMMON"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(CLI_testErrors(env(), SQL_NULL_HDBC), "S1009"));
    // Any other attribute needs the environment.
    EXPECT_EQ(SQLSetEnvAttr(SQL_NULL_HENV, SQL_MAXCONN, number(1), 0), SQL_INVALID_HANDLE);
}

}  // namespace
