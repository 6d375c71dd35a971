// CONNECT through the runtime: the facts of each personality, connect
// function 0 with and without a link, users, exclusive mode, CONNECT RESET,
// SET CONNECTION and RELEASE.
#include <cstdlib>

#include "runtime_fixture.h"

using namespace rttest;

TEST_F(RuntimeServerTest, EachPersonalityAnswersItsFacts) {
    struct Case {
        const char* alias;
        const char* personality;
        const char* sqlerrp;
        const char* ccsid;
        const char* product;
    };
    const Case cases[] = {
        {"SAMPLE", "", "SQL08012", "1208", "QVYR/ORBA"},
        {"HOSTV5", "mainframe-v5", "PZQ05010", "37", "QVYR"},
        {"DBCSHOST", "mainframe-v4-dbcs", "PZQ04010", "5035", "QVYR"},
        {"SYSHOST", "hostsys", "KLT04010", "37", "QTARVO/KAPO"},
        {"DBCSSYS", "hostsys-dbcs", "KLT04010", "930", "QTARVO/KAPO"},
        {"MID36", "midrange-v36", "JWX03060", "37", "QRN"},
        {"OTHER", "unknown", "OTH01000", "1208", "QOTHER/SQL"},
    };
    for (const Case& c : cases) {
        if (std::strcmp(c.alias, "SAMPLE") != 0) createDatabase(c.alias, c.personality);
        SQLCA ca;
        ASSERT_EQ(connect(4, c.alias, "", "", &ca), 0) << c.alias;
        EXPECT_EQ(std::string(ca.sqlerrp, 8), c.sqlerrp) << c.alias;
        std::vector<std::string> t = tokens(ca);
        ASSERT_EQ(t.size(), 5u) << c.alias;
        EXPECT_EQ(t[0], "1");
        EXPECT_EQ(t[1], c.ccsid) << c.alias;
        EXPECT_EQ(t[3], c.alias);
        EXPECT_EQ(t[4], c.product) << c.alias;
        EXPECT_EQ(ca.sqlerrd[0], 1);
        EXPECT_EQ(ca.sqlerrd[1], 1);
        // every token ends with the separator, the last one included
        ASSERT_GT(ca.sqlerrml, 0);
        EXPECT_EQ(ca.sqlerrmc[ca.sqlerrml - 1], SQLCA_TOKEN_SEPARATOR);

        // CONNECT without a database: the same facts, no new link
        uint32_t link = 0;
        rtGetConnectionHandle(&link);
        SQLCA info;
        ASSERT_EQ(call(cs, 29, 0, nullptr, nullptr, nullptr, &info), 0);
        EXPECT_EQ(std::string(info.sqlerrp, 8), c.sqlerrp);
        EXPECT_EQ(tokens(info), t);
        uint32_t after = 0;
        rtGetConnectionHandle(&after);
        EXPECT_EQ(after, link);
        ASSERT_EQ(call(cs, 29, 3), 0);
    }
}

TEST_F(RuntimeServerTest, ConnectWithoutLinkAnswersForTheDefaultDatabase) {
    createDatabase("HOSTV5", "mainframe-v5");
    SQLCA ca;
    ASSERT_EQ(call(cs, 29, 0, nullptr, nullptr, nullptr, &ca), 0);
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQL08012");
    EXPECT_EQ(tokens(ca)[3], "SAMPLE");
    setenv("VYRDEFAULTDB", "hostv5", 1);
    ASSERT_EQ(call(cs, 29, 0, nullptr, nullptr, nullptr, &ca), 0);
    unsetenv("VYRDEFAULTDB");
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "PZQ05010");
    EXPECT_EQ(tokens(ca)[3], "HOSTV5");
    uint32_t link = 1;
    rtGetConnectionHandle(&link);
    EXPECT_EQ(link, 0u);  // nothing was opened
}

TEST_F(RuntimeServerTest, UsersAreCheckedAndFailuresHaveTheirCodes) {
    SQLCA ca;
    ASSERT_EQ(vyrsrv::addUser(instance.path("SAMPLE.db"), "ALICE", "s3cret", &ca), 0);
    struct Case {
        uint16_t function;
        const char* alias;
        const char* user;
        const char* password;
        int sqlcode;
        const char* sqlstate;
    };
    const Case cases[] = {
        {5, "SAMPLE", "alice", "wrong", -10002, "28000"},
        {5, "SAMPLE", "bob", "s3cret", -10002, "28000"},
        {4, "SAMPLE", "", "", -10002, "28000"},  // users exist: one must be named
        {2, "SAMPLE", "alice", "", -10002, "28000"},
        {4, "NOSUCH", "", "", -1013, "42705"},
        {5, "SAMPLE", "alice", "s3cret", 0, "00000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connect(c.function, c.alias, c.user, c.password, &ca), c.sqlcode)
            << c.alias << " " << c.user;
        EXPECT_EQ(sqlstate(ca), c.sqlstate) << c.user;
    }
    EXPECT_EQ(tokens(ca)[2], "ALICE");
    // a database whose file went away
    ASSERT_EQ(call(cs, 29, 3), 0);
    std::filesystem::remove(instance.path("SAMPLE.db"));
    EXPECT_EQ(connect(5, "SAMPLE", "alice", "s3cret", &ca), -1031);
}

// A password is compared byte for byte: blanks around it are part of it.
TEST_F(RuntimeServerTest, PasswordBlanksAreKept) {
    SQLCA ca;
    ASSERT_EQ(vyrsrv::addUser(instance.path("SAMPLE.db"), "CAROL", " pw ", &ca), 0);
    struct Case {
        const char* password;
        int sqlcode;
    };
    const Case cases[] = {
        {"pw", -10002}, {" pw", -10002}, {"pw ", -10002}, {"  pw  ", -10002}, {" pw ", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(connect(5, "SAMPLE", "carol", c.password, &ca), c.sqlcode)
            << "[" << c.password << "]";
        EXPECT_EQ(sqlstate(ca), c.sqlcode == 0 ? "00000" : "28000") << "[" << c.password << "]";
    }
    ASSERT_EQ(call(cs, 29, 3), 0);
    // the same through the exclusive form with a user
    EXPECT_EQ(connect(2, "SAMPLE", "carol", " pw ", &ca), 0) << sqlstate(ca);
    ASSERT_EQ(call(cs, 29, 3), 0);
    EXPECT_EQ(connect(2, "SAMPLE", "carol", "pw", &ca), -10002);
}

TEST_F(RuntimeServerTest, ExclusiveModeRefusesASecondLink) {
    SQLCA ca;
    ASSERT_EQ(connect(1, "SAMPLE"), 0);
    EXPECT_EQ(connect(4, "SAMPLE", "", "", &ca), -1035);
    EXPECT_EQ(connect(1, "SAMPLE", "", "", &ca), -1035);
    ASSERT_EQ(call(cs, 29, 3), 0);
    // once the exclusive link is gone, two shared ones live at once
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    EXPECT_EQ(connect(1, "SAMPLE", "", "", &ca), -1035);
}

TEST_F(RuntimeServerTest, ConnectResetRollsBackOpenWork) {
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER)"), 0);
    ASSERT_EQ(commit(), 0);
    ASSERT_EQ(exec("INSERT INTO T VALUES (1)"), 0);
    EXPECT_EQ(rtInUnitOfWork(), 1);
    ASSERT_EQ(call(cs, 29, 3), 0);
    EXPECT_EQ(rtInUnitOfWork(), 0);
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "0");
}

TEST_F(RuntimeServerTest, SetConnectionAndRelease) {
    createDatabase("OTHERDB", "");
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE WHERE_AM_I (NAME VARCHAR(10))"), 0);
    ASSERT_EQ(exec("INSERT INTO WHERE_AM_I VALUES ('sample')"), 0);
    ASSERT_EQ(commit(), 0);
    uint32_t first = 0, second = 0;
    rtGetConnectionHandle(&first);
    ASSERT_EQ(connect(4, "OTHERDB"), 0);
    ASSERT_EQ(bind(cs), 0);
    rtGetConnectionHandle(&second);
    EXPECT_NE(first, second);

    auto control = [&](uint16_t function, const char* alias, SQLCA* ca) {
        char a[19] = {};
        std::strncpy(a, alias, sizeof a - 1);
        rt_host_var var{460, 19, a, nullptr};
        rtStartCall(&ws.id, &ws.info, ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, function == 29 ? 11 : 12, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        int rc = rtCall(40, function, CLI_LIST_INPUT, 0, 0);
        rtStopCall(0);
        return rc;
    };
    SQLCA ca;
    ASSERT_EQ(control(29, "SAMPLE", &ca), 0);
    EXPECT_EQ(scalar("SELECT NAME FROM WHERE_AM_I"), "sample");
    EXPECT_EQ(control(29, "NOSUCH", &ca), RT_SQLCODE_CONNECTION_UNKNOWN);
    ASSERT_EQ(control(23, "OTHERDB", &ca), 0);
    EXPECT_EQ(control(29, "OTHERDB", &ca), RT_SQLCODE_CONNECTION_UNKNOWN);
    uint32_t now = 0;
    rtGetConnectionHandle(&now);
    EXPECT_EQ(now, first);
}

// Coordinated connections (connect type 2): sync point 2 needs a transaction
// manager, which this runtime does not have, so it is refused with -30090 and
// reason 6 as the first token, the rest of the settings kept with sync point
// 1. A context then holds one link per database in one unit of work: SET
// CONNECTION and RELEASE name its links, COMMIT and ROLLBACK end the work
// on all of them.
TEST_F(RuntimeServerTest, CoordinatedConnectionsShareTheUnitOfWorkOfTheirContext) {
    const rt_client_setting coordinated[] = {
        {RT_SETTING_CONNECT_TYPE, 2},
        {RT_SETTING_SYNCPOINT, 2},
        {RT_SETTING_RULES, 2},
        {RT_SETTING_DISCONNECT, 1},
        {RT_SETTING_CONNECTION_LIMIT, 4},
        {RT_SETTING_DEFERRED_PREPARE, 2},
    };
    SQLCA ca;
    ASSERT_EQ(rtSetClientSettings(coordinated, 6, &ca), RT_SQLCODE_SYNCPOINT_REFUSED);
    EXPECT_EQ(ca.sqlcode, RT_SQLCODE_SYNCPOINT_REFUSED);
    EXPECT_EQ(sqlstate(ca), "25000");
    // the driver reads the text before the first separator as the reason
    std::string first(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml));
    first = first.substr(0, first.find_first_of(std::string("\xff\0", 2)));
    EXPECT_EQ(std::atoi(first.c_str()), 6);
    rt_client_setting now[] = {{RT_SETTING_CONNECT_TYPE, 0}, {RT_SETTING_SYNCPOINT, 0}};
    ASSERT_EQ(rtQueryClientSettings(now, 2, &ca), 0);
    EXPECT_EQ(now[0].value, 2);
    EXPECT_EQ(now[1].value, 1);

    auto control = [&](uint16_t function, const char* alias) {
        char a[19] = {};
        std::strncpy(a, alias, sizeof a - 1);
        rt_host_var var{460, 19, a, nullptr};
        SQLCA out;
        rtStartCall(&ws.id, &ws.info, &out);
        rtAllocHostVars(CLI_LIST_INPUT, 1, function == CLI_RT_CONN_SET ? 11 : 12, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        int rc = rtCall(CLI_RT_CONNECTION, function, CLI_LIST_INPUT, 0, 0);
        rtStopCall(0);
        return rc;
    };
    uint32_t context = 0;
    ASSERT_EQ(rtBeginContext(&context, 0, 0, &ca), 0);
    createDatabase("OTHERDB", "");
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER)"), 0);
    ASSERT_EQ(connect(4, "OTHERDB"), 0);
    ASSERT_EQ(bind(cs), 0);
    ASSERT_EQ(exec("CREATE TABLE U (ID INTEGER)"), 0);
    ASSERT_EQ(commit(), 0);
    // one link per database: a second CONNECT to it is refused
    EXPECT_EQ(connect(4, "SAMPLE", "", "", &ca), RT_SQLCODE_ALREADY_CONNECTED);
    EXPECT_EQ(sqlstate(ca), "08002");

    // work on both links, then one ROLLBACK ends it on both
    ASSERT_EQ(control(CLI_RT_CONN_SET, "SAMPLE"), 0);
    ASSERT_EQ(exec("INSERT INTO T VALUES (1)"), 0);
    ASSERT_EQ(control(CLI_RT_CONN_SET, "OTHERDB"), 0);
    EXPECT_EQ(rtInUnitOfWork(), 1);  // the work of the other link counts
    ASSERT_EQ(exec("INSERT INTO U VALUES (1)"), 0);
    ASSERT_EQ(rollback(), 0);
    EXPECT_EQ(rtInUnitOfWork(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM U"), "0");
    ASSERT_EQ(control(CLI_RT_CONN_SET, "SAMPLE"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "0");

    // and one COMMIT on either link keeps the work of both
    ASSERT_EQ(exec("INSERT INTO T VALUES (2)"), 0);
    ASSERT_EQ(control(CLI_RT_CONN_SET, "OTHERDB"), 0);
    ASSERT_EQ(exec("INSERT INTO U VALUES (2)"), 0);
    ASSERT_EQ(control(CLI_RT_CONN_SET, "SAMPLE"), 0);
    ASSERT_EQ(commit(), 0);
    ASSERT_EQ(rollback(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");
    ASSERT_EQ(control(CLI_RT_CONN_SET, "OTHERDB"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM U"), "1");

    // another context sees none of these links
    uint32_t other = 0;
    ASSERT_EQ(rtDetachContext(context, 0, &ca), 0);
    ASSERT_EQ(rtBeginContext(&other, 0, 0, &ca), 0);
    EXPECT_EQ(control(CLI_RT_CONN_SET, "SAMPLE"), RT_SQLCODE_CONNECTION_UNKNOWN);
    EXPECT_EQ(control(CLI_RT_CONN_RELEASE, "OTHERDB"), RT_SQLCODE_CONNECTION_UNKNOWN);
    ASSERT_EQ(rtDetachContext(other, 0, &ca), 0);
    ASSERT_EQ(rtAttachContext(context, 0, &ca), 0);

    // RELEASE closes one link; the other goes on
    ASSERT_EQ(control(CLI_RT_CONN_RELEASE, "SAMPLE"), 0);
    EXPECT_EQ(control(CLI_RT_CONN_SET, "SAMPLE"), RT_SQLCODE_CONNECTION_UNKNOWN);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM U"), "1");
    ASSERT_EQ(control(CLI_RT_CONN_RELEASE, "OTHERDB"), 0);
    EXPECT_EQ(commit(), RT_SQLCODE_NO_CONNECTION);
    rtDetachContext(context, 0, &ca);
}
