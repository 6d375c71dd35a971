// SQLConnect and the connect worker against the local server.

#include <sys/stat.h>

#include "bounded_child.h"
#include "connect_fixture.h"

namespace {

// Every personality of the local server and the class the driver must
// detect from its CONNECT answer.
struct PersonalityCase {
    const char* personality;
    uint32_t server_class;
};
// Several releases can share a class, as mainframe-v4, mainframe-v5 and mainframe-v4-dbcs do. The
// position of a row also gives its database alias in the test below, P0 for the first.
const PersonalityCase kPersonalities[] = {
    {"ws-b2", CLI_SC_WS_B2},
    {"ws-b2-v2", CLI_SC_WS_B2},
    {"ws-a2", CLI_SC_WS_A2},
    {"ws-f", CLI_SC_WS_F},
    {"ws-e2", CLI_SC_WS_E2},
    {"ws-g", CLI_SC_WS_G},
    {"ws-d2", CLI_SC_WS_D2},
    {"ws-a1", CLI_SC_WS_A1},
    {"ws-a12", CLI_SC_WS_A12},
    {"ws-b1", CLI_SC_WS_B1},
    {"ws-b12", CLI_SC_WS_B12},
    {"ws-c", CLI_SC_WS_C},
    {"ws-d1", CLI_SC_WS_D1},
    {"ws-e1", CLI_SC_WS_E1},
    {"ws-h", CLI_SC_WS_H},
    {"mainframe", CLI_SC_MAINFRAME},
    {"mainframe-v4", CLI_SC_MAINFRAME_V4},
    {"mainframe-v5", CLI_SC_MAINFRAME_V4},
    {"mainframe-v4-dbcs", CLI_SC_MAINFRAME_V4},
    {"hostsys", CLI_SC_HOSTSYS},
    {"hostsys-v5", CLI_SC_HOSTSYS_V5},
    {"midrange", CLI_SC_MIDRANGE},
    {"midrange-v31", CLI_SC_MIDRANGE_V31},
    {"midrange-v36", CLI_SC_MIDRANGE_V36},
    {"unknown", CLI_SC_DEFAULT},
};

TEST_F(ConnectTest, EveryPersonalityConnectsWithItsClass) {
    for (const PersonalityCase& c : kPersonalities) {
        SCOPED_TRACE(c.personality);
        // The distance from the start of the array is the row number. It works because c is a
        // reference into the array; a copy would have an unrelated address.
        const std::string alias = "P" + std::to_string(&c - kPersonalities);
        createDatabase(alias, c.personality);
        SQLHDBC h = newDbc();
        ASSERT_EQ(connect(h, alias.c_str()), SQL_SUCCESS);
        cli_dbc* dbc = CLI_testDbcOf(h);
        EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED);
        EXPECT_EQ(dbc->server_class, c.server_class);
        // The detected class is held twice, and both fields must agree right after a connect.
        EXPECT_EQ(dbc->saved_class, c.server_class);
        EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);
        // The unrecognised product keeps no product name.
        EXPECT_EQ(dbc->server_product == nullptr, c.server_class == CLI_SC_DEFAULT);
        // The DBCS mainframe has the same class as its plain version, so this flag is what tells
        // them apart.
        EXPECT_EQ(dbc->cli_mixed_dbcs_host,
                  std::string(c.personality) == "mainframe-v4-dbcs" ? 1 : 0);
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
        // The environment's count of connections must fall back to 0, or the check for 1 would
        // fail in the next row.
        EXPECT_EQ(CLI_testEnvOf(env())->connected, 0);
        EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    }
}

TEST_F(ConnectTest, PasswordIsCheckedAndAFailedConnectCanBeRetried) {
    createDatabase("SECURE");
    addUser("SECURE", "ALICE", "s3cret");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "SECURE", "ALICE", "wrong"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "28000"));
    // The block belongs to the handle and not to the link, so the pointer serves for the failed
    // connect and the retry alike.
    cli_dbc* dbc = CLI_testDbcOf(h);
    EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 0);
    // A failed connect must not count as the one that fixes the environment's settings; the retry
    // still applies them.
    EXPECT_EQ(CLI_testEnvOf(env())->settings_applied, 0);
    // The retry is a fresh connect, not 08002.
    ASSERT_EQ(connect(h, "SECURE", "ALICE", "s3cret"), SQL_SUCCESS);
    EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED);
    EXPECT_STREQ(dbc->uid, "ALICE");
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(ConnectTest, NamesAreTrimmedUnquotedAndTheDataSourceUpperCased) {
    createDatabase("SAMPLE");  // without users: any user and password connect
    SQLHDBC h = newDbc();
    // Blanks and tabs around a name go first, then the quotes, so the data source becomes SAMPLE.
    // The lambda after << runs only if the assertion fails, so the errors are not read otherwise.
    ASSERT_EQ(connect(h, "  \"sample\" ", "\t BOB  ", " pw "), SQL_SUCCESS) << [&] {
        auto errors = errorsOf(h);
        return errors.empty() ? std::string() : errors[0].text;
    }();
    cli_dbc* dbc = CLI_testDbcOf(h);
    EXPECT_STREQ(dbc->data_source, "SAMPLE");
    EXPECT_STREQ(dbc->uid, "BOB");
    EXPECT_STREQ(dbc->pwd, " pw ");  // a password is never trimmed
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    struct Refused {
        const char* dsn;
        const char* uid;
        SQLSMALLINT dsn_length;
        const char* state;
    };
    // Each row has one fault in an otherwise usable pair of names. Bad quoting gives S1009; a bad
    // length, negative or above the limit, gives S1090.
    const Refused refused[] = {
        {"\"sample", nullptr, SQL_NTS, "S1009"},  // no closing quote
        {"SAMPLE", "\"BOB", SQL_NTS, "S1009"},
        {"SAMPLE", nullptr, -7, "S1090"},           // a negative length other than SQL_NTS
        {"SAMPLE", "NINECHARS", SQL_NTS, "S1090"},  // longer than the user host variable
        {"ALIASLONGERTHAN18CHARS", nullptr, SQL_NTS, "S1090"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.dsn);
        // The successful connect above, and the rows before this one, are taken out of the log so
        // that the zero below speaks for this row alone.
        rtTestClearCallLog();
        EXPECT_EQ(SQLConnect(h, (SQLCHAR*)r.dsn, r.dsn_length, (SQLCHAR*)r.uid, SQL_NTS,
                             (SQLCHAR*)"x", SQL_NTS),
                  SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), r.state));
        EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);  // nothing reached the server
        EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    }
}

// A NUL inside a counted name would cut it: "secret1\0junk" of length 12
// must never authenticate as "secret1".
TEST_F(ConnectTest, ANulInsideACountedNameIsRefused) {
    createDatabase("SECURE");
    addUser("SECURE", "ALICE", "secret1");
    struct Case {
        const char* dsn;
        SQLSMALLINT dsn_length;
        const char* uid;
        SQLSMALLINT uid_length;
        const char* pwd;
        SQLSMALLINT pwd_length;
    };
    // The NUL sits in the password, the user and the data source in turn. In the last row the
    // count of 8 merely includes the terminator of "secret1", and that is refused too: a count
    // covers the characters without their NUL.
    const Case refused[] = {
        {"SECURE", SQL_NTS, "ALICE", SQL_NTS, "secret1\0junk", 12},
        {"SECURE", SQL_NTS, "ALICE\0X", 7, "secret1", SQL_NTS},
        {"SECURE\0X", 8, "ALICE", SQL_NTS, "secret1", SQL_NTS},
        {"SECURE", SQL_NTS, "ALICE", SQL_NTS, "secret1\0", 8},
    };
    SQLHDBC h = newDbc();
    for (const Case& c : refused) {
        // The row number, because printing a name with a NUL in it would show the cut form.
        SCOPED_TRACE(&c - refused);
        rtTestClearCallLog();
        EXPECT_EQ(SQLConnect(h, (SQLCHAR*)c.dsn, c.dsn_length, (SQLCHAR*)c.uid, c.uid_length,
                             (SQLCHAR*)c.pwd, c.pwd_length),
                  SQL_ERROR);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1090"));
        EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
        EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_ALLOCATED);
    }
    // The same names counted exactly connect.
    ASSERT_EQ(
        SQLConnect(h, (SQLCHAR*)"SECURE", 6, (SQLCHAR*)"ALICE", 5, (SQLCHAR*)"secret1\0junk", 7),
        SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

// A FIFO in place of vyrcli.ini used to block SQLAllocEnv for ever; now it
// is refused unread and SQLConnect says its settings are not in force.
TEST_F(ConnectTest, AConfigurationFileThatIsNotARegularFileIsReportedNotWaitedOn) {
    createDatabase("SAMPLE");
    const std::string ini = instance_.path("vyrcli.ini");
    ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    // Started before the first handle is allocated, since the file may already be opened then.
    // Opening a FIFO for reading waits for a writer, and the watchdog keeps a regression from
    // hanging the whole run.
    CliFifoWatchdog watchdog(ini, 5);
    SQLHDBC h = newDbc();
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_SUCCESS_WITH_INFO);
    std::vector<CliTestError> errors = errorsOf(h);
    // Exactly one warning: the file is reported once, although the environment and the connect
    // both depend on it.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].state, "01000");
    EXPECT_NE(errors[0].text.find("vyrcli.ini was not read"), std::string::npos) << errors[0].text;
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "a call waited on the FIFO";
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    // A regular file again: no warning.
    std::remove(ini.c_str());
    // The FIFO must be removed before this, since opening it for writing would wait for a reader.
    // The clean return below also shows that the file is looked at again for a new connect on the
    // same handle.
    writeIni("[SAMPLE]\nAutoCommit=1\n");
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_SUCCESS);
}

// A FIFO in place of the database directory fails the connect at once with
// the directory's own error.
TEST_F(ConnectTest, ADatabaseDirectoryThatIsNotARegularFileFailsTheConnectAtOnce) {
    // No database is created first, because the FIFO takes the place of the directory in which it
    // would be entered.
    const std::string dir_file = instance_.path("vyrdbdir");
    ASSERT_EQ(mkfifo(dir_file.c_str(), 0600), 0);
    CliFifoWatchdog watchdog(dir_file, 5);
    SQLHDBC h = newDbc();
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_ERROR);
    std::vector<CliTestError> errors = errorsOf(h);
    ASSERT_FALSE(errors.empty());
    // The first error is the directory's own, so the cause is not hidden behind a general connect
    // failure.
    EXPECT_EQ(errors[0].native, -1039);
    EXPECT_NE(errors[0].text.find("database directory"), std::string::npos) << errors[0].text;
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "the connect waited on the FIFO";
}

// A database that cannot be opened says why: its file is missing, is not a
// database, or its users file is damaged; never "not started".
TEST_F(ConnectTest, ADatabaseThatCannotBeOpenedSaysWhy) {
    // text is a printf format with one %s, which is filled with the full path of the spoilt file;
    // the message must name the very file at fault.
    struct Case {
        const char* alias;
        const char* file;     // the file spoilt
        const char* content;  // null: removed
        SQLINTEGER native;
        const char* text;
    };
    // BADUSERS leaves the database itself intact and spoils the users file beside it. The code is
    // the same -1034 as for a bad database, so the path in the message is what tells the two
    // apart.
    const Case cases[] = {
        {"GONE", "gone.db", nullptr, -1031, "its file \"%s\" does not exist"},
        {"NOTDB", "notdb.db", "just some text, long enough to be taken for a header at all", -1034,
         "The file \"%s\" is damaged or is not a database file"},
        {"BADUSERS", "badusers.db.sys", "garbage in the users file, where a header belongs....",
         -1034, "The file \"%s\" is damaged or is not a database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        // The entry in the directory is made properly first, so the connect gets as far as the
        // files before it fails.
        createDatabase(c.alias);
        const std::string path = instance_.path(c.file);
        if (c.content == nullptr) std::filesystem::remove(path);
        else instance_.write(c.file, c.content);
        SQLHDBC h = newDbc();
        EXPECT_EQ(connect(h, c.alias), SQL_ERROR);
        std::vector<CliTestError> errors = errorsOf(h);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].native, c.native);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.text, path.c_str());
        EXPECT_NE(errors[0].text.find(expected), std::string::npos) << errors[0].text;
        EXPECT_EQ(errors[0].text.find("not been started"), std::string::npos) << errors[0].text;
    }
}

TEST_F(ConnectTest, ConnectOnAConnectedHandleIs08002AndKeepsTheLink) {
    createDatabase("SAMPLE");
    SQLHDBC h = newDbc();
    ASSERT_EQ(connect(h, "SAMPLE"), SQL_SUCCESS);
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "08002"));
    // The refused call must not touch the existing link: the state stays connected, and the count
    // is neither raised nor lowered.
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_CONNECTED);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(ConnectTest, MaxConnRefusesAtTheLimitBeforeAnyServerTraffic) {
    createDatabase("SAMPLE");
    writeIni("[SAMPLE]\nMaxConn=2\n");
    SQLHDBC a = newDbc(), b = newDbc(), c = newDbc();
    ASSERT_EQ(connect(a, "SAMPLE"), SQL_SUCCESS);
    ASSERT_EQ(connect(b, "SAMPLE"), SQL_SUCCESS);
    // Cleared after the two good connects, so a count of 0 means that the third was refused
    // without asking the server.
    rtTestClearCallLog();
    EXPECT_EQ(connect(c, "SAMPLE"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(c), "08004"));
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
    // Above the limit (a limit lowered after connections were made) is refused too.
    CLI_testEnvOf(env())->max_conn = 1;
    // Two connections now stand against a limit of 1. A check for equality with the limit would
    // let this one through.
    EXPECT_EQ(connect(c, "SAMPLE"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(c), "08004"));
    EXPECT_EQ(SQLDisconnect(a), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(b), SQL_SUCCESS);
}

// Data-source settings that change what the connect does.
TEST_F(ConnectTest, DataSourceSettingsShapeTheConnect) {
    createDatabase("SAMPLE");
    createDatabase("OTHERDB", "midrange-v36");
    createDatabase("UNKNOWN", "unknown");
    createDatabase("HOST", "mainframe-v4");
    // section holds the configuration lines placed under [dsn]. check is a plain function pointer,
    // so the lambdas in the table cannot capture and work on the connection block they are given.
    struct Case {
        const char* name;
        const char* dsn;
        const char* section;
        void (*check)(cli_dbc*);
    };
    // With DBAlias the server class comes from OTHERDB while data_source keeps the name the
    // application gave. DefaultServer supplies a class just where the product is not recognised,
    // so the product name stays null. Isolation 32 is not available on mainframe-v4 and becomes 2.
    const Case cases[] = {
        {"alias replaces the name for the CONNECT", "SAMPLE", "DBAlias=OTHERDB\n",
         [](cli_dbc* d) {
             EXPECT_EQ(d->server_class, CLI_SC_MIDRANGE_V36);
             EXPECT_STREQ(d->data_source, "SAMPLE");
             EXPECT_STREQ(d->catalog_schema, "ZETLB");
         }},
        {"autocommit off", "SAMPLE", "AutoCommit=0\n",
         [](cli_dbc* d) { EXPECT_EQ(d->autocommit, 0); }},
        {"default server for an unknown product", "UNKNOWN", "DefaultServer=4096\n",
         [](cli_dbc* d) {
             EXPECT_EQ(d->server_class, CLI_SC_WS_B2);
             EXPECT_EQ(d->server_product, nullptr);
             EXPECT_EQ(d->server_extended, 0);
         }},
        {"isolation from the settings", "SAMPLE", "TxnIsolation=8\n",
         [](cli_dbc* d) { EXPECT_EQ(d->stmt_defaults.isolation, 8u); }},
        {"isolation the class lacks falls back to cursor stability", "HOST", "TxnIsolation=32\n",
         [](cli_dbc* d) { EXPECT_EQ(d->stmt_defaults.isolation, 2u); }},
        {"a schema other than the system schema makes catalog queries dynamic", "SAMPLE",
         "SysSchema=MYCAT\n",
         [](cli_dbc* d) {
             EXPECT_STREQ(d->catalog_schema, "MYCAT");
             EXPECT_EQ(d->cli_section_in_use[0], 1);
             EXPECT_EQ(d->cli_section_in_use[199], 1);
         }},
        {"MultiConnect 1 clears KeepConnect", "SAMPLE", "MultiConnect=1\nKeepConnect=3\n",
         [](cli_dbc* d) { EXPECT_EQ(d->env->keep_connect, 0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(std::string("[") + c.dsn + "]\n" + c.section);
        SQLHDBC h = newDbc();
        ASSERT_EQ(connect(h, c.dsn), SQL_SUCCESS);
        c.check(CLI_testDbcOf(h));
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeConnect(h), SQL_SUCCESS);
        // The handle is already freed, so it also has to leave the fixture's list, or it would be
        // used again at the end of the test.
        dbcs_.pop_back();
    }
}

TEST_F(ConnectTest, CurrentSqlidIsSentAsOneQuotedLiteral) {
    createDatabase("HOST", "mainframe-v4");
    // The value has a quote and a semicolon, the characters that would end the literal or the
    // statement if it were sent unquoted.
    writeIni("[HOST]\nCurrentSqlid=O'X;DROP\n");
    SQLHDBC h = newDbc();
    // The return code is ignored because the server may refuse such an ID; what counts is the text
    // that was sent. The quote is doubled, so O'X;DROP arrives as 'O''X;DROP'.
    connect(h, "HOST");
    EXPECT_TRUE(CLI_testLogHasText("SET CURRENT SQLID='O''X;DROP'"));
    // Depending on the server's answer there may be no link to close.
    if (CLI_testDbcOf(h)->state == CLI_DBC_CONNECTED) SQLDisconnect(h);

    // Not on a workstation server.
    createDatabase("WS");
    writeIni("[WS]\nCurrentSqlid=ABC\n");
    // Without this the log would still hold the statement of the mainframe connect, and the second
    // half is about what this connect sends.
    rtTestClearCallLog();
    SQLHDBC w = newDbc();
    ASSERT_EQ(connect(w, "WS"), SQL_SUCCESS);
    EXPECT_FALSE(CLI_testLogHasText("SET CURRENT SQLID='ABC'"));
    EXPECT_EQ(SQLDisconnect(w), SQL_SUCCESS);
}

TEST_F(ConnectTest, AFailureAfterTheLinkOpenedClosesItAndLeavesTheConnectionUnconnected) {
    createDatabase("SAMPLE");
    // A function path that is not a list of schema names is refused before
    // anything is sent, after the CONNECT.
    writeIni("[SAMPLE]\nCurrentFunctionPath=A,,B\n");
    SQLHDBC h = newDbc();
    EXPECT_EQ(connect(h, "SAMPLE"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h), "S1009"));
    cli_dbc* dbc = CLI_testDbcOf(h);
    EXPECT_EQ(dbc->state, CLI_DBC_ALLOCATED);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 0);
    // One reset is logged: the CONNECT had succeeded, so the link had to be closed again when the
    // function path with its empty middle name was refused.
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET), 1);
    // As with a wrong password, the environment's settings stay open for the next connect.
    EXPECT_EQ(CLI_testEnvOf(env())->settings_applied, 0);

    writeIni("[SAMPLE]\nCurrentFunctionPath=SYSTEM PATH,USER\n");
    // Compared with SQL_ERROR because a success with warnings is acceptable here too. The same
    // handle is used, so the closed link must have left nothing behind.
    EXPECT_NE(connect(h, "SAMPLE"), SQL_ERROR);
    EXPECT_EQ(dbc->state, CLI_DBC_CONNECTED);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(ConnectTest, NullConnectIsMarkedAndUsesTheFormWithoutAName) {
    SQLHDBC h = newDbc();
    // With no link in the runtime the connect without a name fails.
    EXPECT_EQ(SQLConnect(h, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    // The mark is set before the outcome is known and stays after the failure, while the state
    // goes back to allocated.
    EXPECT_EQ(CLI_testDbcOf(h)->null_connect, 1);
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_ALLOCATED);
}

}  // namespace
