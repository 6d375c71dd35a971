// Under MultiConnect 0 every connection of the environment shares the one
// server link the first connect opened, and with it that connect's user:
// a connect that would share it must name the same database with the same
// user id and password.

#include "connect_fixture.h"

namespace {

class SharedLinkTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("DBA");
        createDatabase("DBB");
        ASSERT_EQ(execSecondLink("DBA", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"), 0);
        addUser("DBA", "ALICE", "pa");
        addUser("DBA", "BOB", "pb");
        addUser("DBB", "ALICE", "pa");
    }
    // Kept blocks must not outlive the test: the next SQLAllocConnect would
    // take them.
    void TearDown() override {
        if (henv_ != SQL_NULL_HENV) CLI_testEnvOf(henv_)->keep_connect = 0;
        ConnectTest::TearDown();
    }
};

TEST_F(SharedLinkTest, OnlyTheSameDatabaseUserAndPasswordShareTheLink) {
    writeIni("[DBA]\nMultiConnect=0\n[DBB]\nMultiConnect=0\n");
    SQLHDBC owner = newDbc();
    ASSERT_EQ(connect(owner, "DBA", "ALICE", "pa"), SQL_SUCCESS);

    struct Case {
        const char* what;
        const char* dsn;
        const char* uid;
        const char* pwd;
        const char* state;  // null: shares the link
    };
    const Case cases[] = {
        {"another user with a wrong password", "DBA", "BOB", "wrong", "28000"},
        {"another user with his own password", "DBA", "BOB", "pb", "28000"},
        {"the same user with a wrong password", "DBA", "ALICE", "wrong", "28000"},
        {"no user at all", "DBA", nullptr, nullptr, "28000"},
        {"another data source", "DBB", "ALICE", "pa", "08004"},
        {"the same names", "DBA", "ALICE", "pa", nullptr},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SQLHDBC other = newDbc();
        const SQLRETURN rc = connect(other, c.dsn, c.uid, c.pwd);
        const std::vector<CliTestError> errors = errorsOf(other);
        if (c.state == nullptr) {
            EXPECT_EQ(rc, SQL_SUCCESS);
            EXPECT_EQ(exec(other, "INSERT INTO T VALUES (" + std::to_string(++id) + ")"), 0);
            EXPECT_EQ(SQLDisconnect(other), SQL_SUCCESS);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].state, c.state);
            EXPECT_EQ(CLI_testDbcOf(other)->state, CLI_DBC_ALLOCATED);
            if (std::string(c.state) == "08004")
                EXPECT_NE(errors[0].text.find("MultiConnect=0"), std::string::npos)
                    << errors[0].text;
        }
        // The link goes on serving its owner alone.
        EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);
        EXPECT_EQ(exec(owner, "INSERT INTO T VALUES (" + std::to_string(++id) + ")"), 0);
    }
    EXPECT_EQ(SQLTransact(SQL_NULL_HENV, owner, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(owner), SQL_SUCCESS);
    EXPECT_EQ(rowsSeen("DBA", "T", "ALICE", "pa"), id);

    // Once the link is closed, the next connect opens one of its own and the
    // server checks its user.
    SQLHDBC next = newDbc();
    EXPECT_EQ(connect(next, "DBB", "ALICE", "pa"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(next), SQL_SUCCESS);
}

// A block kept with the shared link is taken by the next SQLAllocConnect; a
// connect of another user on it must not go through on the owner's link.
TEST_F(SharedLinkTest, AKeptBlockOfTheSharedLinkServesOnlyItsOwnNames) {
    writeIni("[DBA]\nMultiConnect=0\nKeepConnect=1\n");
    SQLHDBC owner = newDbc();
    ASSERT_EQ(connect(owner, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    SQLHDBC sharer = newDbc();
    ASSERT_EQ(connect(sharer, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(sharer), SQL_SUCCESS);
    ASSERT_EQ(CLI_testDbcOf(sharer)->state, CLI_DBC_KEPT_LINK);
    ASSERT_EQ(SQLFreeConnect(sharer), SQL_SUCCESS);
    dbcs_.pop_back();

    SQLHDBC reused = newDbc();
    ASSERT_EQ(reused, sharer);  // the kept block, with ALICE's names
    EXPECT_EQ(connect(reused, "DBA", "BOB", "wrong"), SQL_ERROR);
    EXPECT_TRUE(CLI_testHasState(errorsOf(reused), "28000"));
    EXPECT_EQ(CLI_testDbcOf(reused)->state, CLI_DBC_ALLOCATED);
    // The owner's link stayed open for it.
    EXPECT_EQ(exec(owner, "INSERT INTO T VALUES (1)"), 0);
    EXPECT_EQ(CLI_testEnvOf(env())->connected, 1);

    EXPECT_EQ(connect(reused, "DBA", "ALICE", "pa"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(reused), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(owner), SQL_SUCCESS);
}

}  // namespace
