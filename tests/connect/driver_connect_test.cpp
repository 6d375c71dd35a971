// SQLDriverConnect without dialogs: connection strings in and out, the
// keywords' rules, the data source's section, the argument checks and the
// trace's masking of the password.

#include <fstream>
#include <functional>
#include <sstream>

#include "connect/connect_keywords.h"
#include "connect_fixture.h"
#include "frame/cli_trace.h"

namespace {

// Each test here calls SQLDriverConnect against the one database SAMPLE, where ALICE may log in.
// driverConnect makes the call and gathers all it hands back into an Outcome, and statesOf turns
// the diagnostics into one string, so a test can compare a whole result in a few lines.
class DriverConnectTest : public ConnectTest {
protected:
    // The base set-up runs first and the database must exist before the user is added to it. The
    // name and password have to match kLogin, or the connects that are meant to succeed would be
    // refused.
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("SAMPLE");
        addUser("SAMPLE", "ALICE", "secret");
    }

    struct Outcome {
        SQLRETURN rc = 0;
        std::string out;
        // Starts at -1, which no written length can be, so a call that leaves the length alone can
        // be told from one that stores 0.
        SQLSMALLINT length = -1;
        std::vector<CliTestError> errors;
    };
    Outcome driverConnect(SQLHDBC h, const std::string& in, SQLSMALLINT out_max = 512,
                          SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT) {
        Outcome o;
        // One byte is allocated even for an out_max of 0 or less, so there is an element to point
        // at; the driver is still given the real out_max. The 'X' fill means an empty out comes
        // from a terminator the driver wrote, not from a buffer that was zero beforehand.
        std::vector<SQLCHAR> out(out_max > 0 ? out_max : 1, 'X');
        o.rc = SQLDriverConnect(h, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, out.data(), out_max,
                                &o.length, completion);
        if (out_max > 0) o.out.assign(reinterpret_cast<char*>(out.data()));
        // Read straight after the call, so the records belong to this connect and not to a later
        // call on the handle.
        o.errors = errorsOf(h);
        return o;
    }
    // Joins the states with one blank, in the order reported. Comparing the result therefore also
    // checks how many records there are: two warnings would give "01S00 01S00", and no diagnostics
    // give an empty string.
    static std::string statesOf(const std::vector<CliTestError>& errors) {
        std::string states;
        for (const CliTestError& e : errors) states += (states.empty() ? "" : " ") + e.state;
        return states;
    }
};

const std::string kLogin = "DSN=sample;UID=ALICE;PWD=secret";
// The echo has the data source upper-cased and a ';' after every pair, the last one included. Its
// length is 11 + 10 + 11 = 32, the base for the expected lengths below.
const std::string kEcho = "DSN=SAMPLE;UID=ALICE;PWD=secret;";

TEST_F(DriverConnectTest, ConnectionStringsInAndOut) {
    struct Case {
        const char* name;
        std::string in;
        SQLSMALLINT out_max;
        SQLRETURN rc;
        std::string states;
        std::string out;
        // The full length of the echo without its terminator, even when the buffer cuts it. With
        // 10 bytes, 9 characters and the terminator fit, giving "DSN=SAMPL", and the length is
        // still 32.
        SQLSMALLINT length;
    };
    const std::string forty(40, 'K');
    // Accepted extra pairs add to the 32: "MODE=SHARE;" is 11 more, so 43, and the TABLETYPE pair
    // with its blanks kept is 26 more, so 58. Rejected pairs add nothing to the echo and cost only
    // the 01S00 warning.
    const Case cases[] = {
        {"the three pairs", kLogin, 512, SQL_SUCCESS, "", kEcho, 32},
        {"table order, not string order", "PWD=secret;UID=ALICE;DSN=sample", 512, SQL_SUCCESS, "",
         kEcho, 32},
        {"blanks before keywords, a trailing ';' and empty pairs",
         " DSN=sample;;\tUID=ALICE; ;PWD=secret;", 512, SQL_SUCCESS, "", kEcho, 32},
        {"keywords without regard to case", "dsn=sample;Uid=ALICE;pwd=secret", 512, SQL_SUCCESS, "",
         kEcho, 32},
        {"an unknown keyword still connects", kLogin + ";FOO=1", 512, SQL_SUCCESS_WITH_INFO,
         "01S00", kEcho, 32},
        {"a pair without '='", kLogin + ";FOO", 512, SQL_SUCCESS_WITH_INFO, "01S00", kEcho, 32},
        {"a keyword of 40 characters", kLogin + ";" + forty + "=1", 512, SQL_SUCCESS_WITH_INFO,
         "01S00", kEcho, 32},
        {"empty values are not given", kLogin + ";TABLETYPE=;DBALIAS=", 512, SQL_SUCCESS, "", kEcho,
         32},
        {"an empty MODE is not valid", kLogin + ";MODE=", 512, SQL_SUCCESS_WITH_INFO, "01S00",
         kEcho, 32},
        {"a bad MODE", kLogin + ";MODE=shared", 512, SQL_SUCCESS_WITH_INFO, "01S00", kEcho, 32},
        {"MODE echoed upper-cased", kLogin + ";mode=share", 512, SQL_SUCCESS, "",
         kEcho + "MODE=SHARE;", 43},
        {"values are kept as given", kLogin + ";TABLETYPE= 'TABLE', VIEW ", 512, SQL_SUCCESS, "",
         kEcho + "TABLETYPE= 'TABLE', VIEW ;", 58},
        {"a short buffer", kLogin, 10, SQL_SUCCESS_WITH_INFO, "01004", "DSN=SAMPL", 32},
        {"a buffer of one byte", kLogin, 1, SQL_SUCCESS_WITH_INFO, "01004", "", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handle for each case, so no keyword of one case can show up in the echo of the
        // next.
        SQLHDBC h = newDbc();
        const Outcome o = driverConnect(h, c.in, c.out_max);
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(statesOf(o.errors), c.states);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.length, c.length);
        // Holds for the warning cases too: an ignored pair or a cut echo does not undo the
        // connect.
        EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_CONNECTED);
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    }
}

TEST_F(DriverConnectTest, RefusedCallsChangeNothing) {
    SQLHDBC h = newDbc();
    SQLCHAR out[64];
    SQLSMALLINT length = 0;
    struct Case {
        const char* name;
        SQLSMALLINT in_length;
        SQLSMALLINT out_max;
        SQLUSMALLINT completion;
        const char* state;
    };
    // The -5 is used because SQL_NTS is itself negative (-3) and must stay valid as an input
    // length. The completion values run from 0 to 3, so 4 is the first one out of range.
    const Case cases[] = {
        {"negative input length", -5, 64, SQL_DRIVER_NOPROMPT, "S1090"},
        {"negative buffer length", SQL_NTS, -1, SQL_DRIVER_NOPROMPT, "S1090"},
        {"completion out of range", SQL_NTS, 64, 4, "S1110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each round, so the count of 0 below shows that this very call was refused
        // before it reached the server.
        rtTestClearCallLog();
        EXPECT_EQ(SQLDriverConnect(h, nullptr, (SQLCHAR*)kLogin.c_str(), c.in_length, out,
                                   c.out_max, &length, c.completion),
                  SQL_ERROR);
        EXPECT_EQ(statesOf(errorsOf(h)), c.state);
        EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
    }

    // A wrong password: the server refuses it, nothing comes back.
    length = -1;
    EXPECT_EQ(SQLDriverConnect(h, nullptr, (SQLCHAR*)"DSN=SAMPLE;UID=ALICE;PWD=wrong", SQL_NTS, out,
                               sizeof out, &length, SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(statesOf(errorsOf(h)), "28000");
    EXPECT_EQ(length, -1);

    // An explicit length reads no further; a connected handle refuses a second connect.
    const std::string longer = kLogin + "XYZ";
    // The same handle now connects, so the refusals above left it usable. The length passed is 31,
    // which stops before "XYZ"; read up to the terminator, the password would be "secretXYZ" and
    // the login would fail.
    ASSERT_EQ(SQLDriverConnect(h, nullptr, (SQLCHAR*)longer.c_str(),
                               static_cast<SQLSMALLINT>(kLogin.size()), out, sizeof out, &length,
                               SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), kEcho);
    EXPECT_EQ(SQLDriverConnect(h, nullptr, (SQLCHAR*)kLogin.c_str(), SQL_NTS, out, sizeof out,
                               &length, SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    EXPECT_EQ(statesOf(errorsOf(h)), "08002");
    EXPECT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_CONNECTED);

    // No output buffer: the length alone.
    SQLHDBC other = newDbc();
    length = 0;
    // With a null buffer of size 0 the result is plain SQL_SUCCESS, unlike the one-byte buffer
    // above, which counts as truncated and gives 01004.
    EXPECT_EQ(SQLDriverConnect(other, nullptr, (SQLCHAR*)kLogin.c_str(), SQL_NTS, nullptr, 0,
                               &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS);
    EXPECT_EQ(length, 32);
}

TEST_F(DriverConnectTest, ExclusiveModeKeepsOthersOut) {
    SQLHDBC h = newDbc();
    const Outcome o = driverConnect(h, kLogin + ";MODE=exclusive");
    ASSERT_EQ(o.rc, SQL_SUCCESS) << statesOf(o.errors);
    EXPECT_EQ(o.out, kEcho + "MODE=EXCLUSIVE;");
    EXPECT_EQ(CLI_testDbcOf(h)->exclusive, 1);
    SQLHDBC second = newDbc();
    // The names and password are right, so only the exclusive connection can stop this one. The
    // same call succeeds once that connection is gone, which rules out a login problem.
    EXPECT_EQ(connect(second, "SAMPLE", "ALICE", "secret"), SQL_ERROR);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    EXPECT_EQ(connect(second, "SAMPLE", "ALICE", "secret"), SQL_SUCCESS);
}

TEST_F(DriverConnectTest, KeywordsApplyByTheirRules) {
    struct Case {
        std::string pair;
        // Checks the setting in the connected block itself, since a pair may be accepted and yet
        // be stored as another value.
        std::function<bool(const cli_dbc*)> holds;
    };
    // Some values are converted when stored. CLOSEOPEN=300 keeps its low byte, 300 - 256 = 44, and
    // DEFAULTSERVER=40000 wraps as a signed 16-bit number to 40000 - 65536 = -25536. AUTOCOMMIT
    // with 29 blanks is 39 characters and matches; with 30 it is 40, is not recognised, and
    // autocommit stays 1. DBNAME is cut or blank-padded to 8 characters.
    const Case cases[] = {
        {"AUTOCOMMIT=5", [](const cli_dbc* d) { return d->autocommit == 1; }},
        {"AUTOCOMMIT=0", [](const cli_dbc* d) { return d->autocommit == 0; }},
        // A keyword of 39 characters still matches once trimmed.
        {"AUTOCOMMIT" + std::string(29, ' ') + "=0",
         [](const cli_dbc* d) { return d->autocommit == 0; }},
        {"AUTOCOMMIT" + std::string(30, ' ') + "=0",
         [](const cli_dbc* d) { return d->autocommit == 1; }},
        {"CLOSEOPEN=300", [](const cli_dbc* d) { return d->stmt_defaults.close_open == 44; }},
        {"VYRESTIMATE=1000", [](const cli_dbc* d) { return d->estimate == 1000; }},
        {"VYREXPLAIN=7", [](const cli_dbc* d) { return d->explain == 3; }},
        {"POPUPMESSAGE=2", [](const cli_dbc* d) { return d->diag.pop_up_message == 0; }},
        {"POPUPMESSAGE=1", [](const cli_dbc* d) { return d->diag.pop_up_message == 1; }},
        {"DEFAULTSERVER=40000",
         [](const cli_dbc* d) { return d->default_server == static_cast<uint32_t>(-25536); }},
        {"TXNISOLATION=16", [](const cli_dbc* d) { return d->stmt_defaults.isolation == 2; }},
        {"DBNAME=ABCDEFGHIJ",
         [](const cli_dbc* d) { return std::string(d->dbname) == "ABCDEFGH"; }},
        {"DBNAME=AB", [](const cli_dbc* d) { return std::string(d->dbname) == "AB      "; }},
        {"CURRENTSQLID=ABCDEFGHIJ",
         [](const cli_dbc* d) { return std::string(d->current_sqlid) == "ABCDEFGH"; }},
        {"TEMPDIR=/tmp/spill",
         [](const cli_dbc* d) { return std::string(d->temp_dir) == "/tmp/spill/"; }},
        {"OWNERLIST=A,B", [](const cli_dbc* d) { return std::string(d->schema_list) == "A,B"; }},
        {"SCHEMALIST=C;OWNERLIST=A,B",
         [](const cli_dbc* d) { return std::string(d->schema_list) == "C"; }},
        {"SYSSCHEMA=S1;SYSOWNER=O1",
         [](const cli_dbc* d) { return std::string(d->catalog_schema) == "S1"; }},
        {"WARNINGLIST=-30081,-1224", [](const cli_dbc* d) { return d->warning_count == 2; }},
        {"PATCH1=512;PATCH2=7, 8",
         [](const cli_dbc* d) {
             // All three flags must be set by the two keywords together; the PATCH2 list has a
             // blank after its comma, which must not spoil its second number.
             return d->patch_hide_privileges && d->graphic_as_char && d->ignore_qualifier;
         }},
        {"CLISCHEMAOWNER=OWN;IGNORECLISCHEMAOWNER=1",
         [](const cli_dbc* d) { return d->cli_schema_owner[0] == '\0'; }},
        {"MAXCONN=7", [](const cli_dbc* d) { return d->env->max_conn == 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        SQLHDBC h = newDbc();
        const Outcome o = driverConnect(h, kLogin + ";" + c.pair);
        // A success with information is accepted, because the 40-character keyword is ignored with
        // a warning and its case checks the value that remains.
        EXPECT_TRUE(SQL_SUCCEEDED(o.rc)) << statesOf(o.errors);
        EXPECT_TRUE(c.holds(CLI_testDbcOf(h)));
        EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
        SQLFreeConnect(h);
        // The fixture's list must not keep a handle that has just been freed. The newest handle is
        // the last entry, so removing the last one is enough.
        dbcs_.pop_back();
    }
}

TEST_F(DriverConnectTest, TheDataSourceSectionFillsWhatTheStringLeavesOut) {
    // TableType stands in the file as VIEW and in the string as TABLE, to show which one wins. UID
    // and PWD come from the file alone, so the connect below succeeds only if the section is read.
    writeIni(
        "[SAMPLE]\nUID=ALICE\nPWD=secret\nMultiConnect=0\nKeepConnect=3\nTableType=VIEW\n"
        "AutoCommit=0\nDefaultProcLibrary=procs\nVyrProcLocation=P1=lib1\nVyrStaticProc=P1\n");
    SQLHDBC h = newDbc();
    Outcome o = driverConnect(h, "DSN=sample;TABLETYPE=TABLE");
    ASSERT_EQ(o.rc, SQL_SUCCESS) << statesOf(o.errors);
    // The file's keys are echoed (except what names code to load); the
    // string's win over them.
    EXPECT_EQ(o.out,
              "DSN=SAMPLE;UID=ALICE;PWD=secret;VYRSTATICPROC=P1;AUTOCOMMIT=0;MULTICONNECT=0;"
              "KEEPCONNECTION=3;TABLETYPE=TABLE;");
    const cli_dbc* dbc = CLI_testDbcOf(h);
    EXPECT_EQ(std::string(dbc->table_type), "TABLE");
    EXPECT_EQ(dbc->autocommit, 0);
    // This setting lives in the environment, not in the connection, so the next connect has to
    // replace it; the second half of the test expects 4 here.
    EXPECT_EQ(dbc->env->keep_connect, 3u);
    EXPECT_EQ(std::string(dbc->default_proc_library), "procs");
    ASSERT_EQ(dbc->static_procs.used, 1);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // The other name of the key reads the same; code locations in a string
    // are refused and ignored.
    writeIni("[SAMPLE]\nKEEPCONNECTION=4\nMultiConnect=0\n");
    o = driverConnect(h, kLogin + ";VYRPROCLOCATION=P1=/tmp/evil.so;DEFAULTPROCLIBRARY=/tmp/x");
    ASSERT_EQ(o.rc, SQL_SUCCESS_WITH_INFO);
    // Two pairs are refused, yet the states hold a single 01S00: the warning is given once for the
    // call, not once for each pair.
    EXPECT_EQ(statesOf(o.errors), "01S00");
    EXPECT_EQ(o.out, kEcho + "MULTICONNECT=0;KEEPCONNECTION=4;");
    // This handle held "procs" from the first connect. A null pointer shows both that the
    // reconnect dropped the old value and that the string's path was not taken.
    EXPECT_EQ(CLI_testDbcOf(h)->default_proc_library, nullptr);
    EXPECT_EQ(CLI_testDbcOf(h)->env->keep_connect, 4u);
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(DriverConnectTest, AKeptLinkServesTheSameNamesOnly) {
    writeIni("[SAMPLE]\nMultiConnect=0\nKeepConnect=2\n");
    addUser("SAMPLE", "BOB", "hunter2");
    SQLHDBC h = newDbc();
    // TABLETYPE is given only so that the second connect, which leaves it out, can be checked for
    // leftovers.
    ASSERT_EQ(driverConnect(h, kLogin + ";TABLETYPE=VIEW").rc, SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);
    ASSERT_EQ(CLI_testDbcOf(h)->state, CLI_DBC_KEPT_LINK);

    // The same names: no CONNECT, and nothing of the previous use stays.
    rtTestClearCallLog();
    Outcome o = driverConnect(h, kLogin);
    ASSERT_EQ(o.rc, SQL_SUCCESS) << statesOf(o.errors);
    EXPECT_EQ(CLI_testCountCalls(CLI_RT_CONNECT), 0);
    EXPECT_EQ(CLI_testDbcOf(h)->table_type, nullptr);
    ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS);

    // Other names: a new link, with this call's settings.
    rtTestClearCallLog();
    o = driverConnect(h, "DSN=SAMPLE;UID=BOB;PWD=hunter2;TABLETYPE=TABLE");
    ASSERT_EQ(o.rc, SQL_SUCCESS) << statesOf(o.errors);
    // At least 1 rather than exactly 1, because closing the kept link is itself counted under
    // CLI_RT_CONNECT, next to the new connect.
    EXPECT_GE(CLI_testCountCalls(CLI_RT_CONNECT), 1);
    EXPECT_EQ(std::string(CLI_testDbcOf(h)->uid), "BOB");
    EXPECT_EQ(std::string(CLI_testDbcOf(h)->table_type), "TABLE");
    EXPECT_EQ(SQLDisconnect(h), SQL_SUCCESS);
}

TEST_F(DriverConnectTest, TheTraceMasksThePasswordInAndOut) {
    CLI_traceForgetNames();
    const std::string path = instance_.path("connect.trc");
    CLI_traceOpenFile(path.c_str(), "", 0);
    ASSERT_TRUE(CLI_traceIsOn());
    SQLHDBC h = newDbc();
    ASSERT_EQ(driverConnect(h, kLogin).rc, SQL_SUCCESS);
    // The trace is closed before it is read back, so that what was written is in the file.
    CLI_traceCloseAll();
    // A failed open turns the trace off again for the tests that follow.
    CLI_traceForgetNames();
    CLI_traceOpenFile((instance_.dir() + "/no/such/dir/x.trc").c_str(), "", 0);

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string trace = text.str();
    // The password must not appear anywhere in the trace, whatever the field; the searches below
    // then check the three places where the mask is expected.
    EXPECT_EQ(trace.find("secret"), std::string::npos) << trace;
    EXPECT_NE(trace.find("szConnStrIn=\"DSN=sample;UID=ALICE;PWD=******\""), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("szConnStrOut=\"DSN=SAMPLE;UID=ALICE;PWD=******;\""), std::string::npos)
        << trace;
    // The names are also traced after parsing, as separate quoted values, so masking the two
    // connection strings alone would not be enough.
    EXPECT_NE(trace.find("DSN=\"SAMPLE\", UID=\"ALICE\", PWD=\"******\""), std::string::npos)
        << trace;
}

}  // namespace
