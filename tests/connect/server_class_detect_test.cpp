// Server-class detection from CONNECT replies: the class table with its
// refinements, the reply's tokens, the server-level bytes, and the connect
// form and client settings chosen before the CONNECT.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/server_class.h"
#include "connect/datasource_settings.h"
#include "connect/server_class_detect.h"
#include "frame_blocks.h"

namespace {

// The SQLCA of a successful CONNECT: each token ended by 0xFF, as the
// runtime writes them.
SQLCA connectReply(const std::vector<std::string>& tokens, const char* sqlerrp,
                   int32_t factor_in = 1, int32_t factor_out = 1) {
    SQLCA sqlca;
    osInitSqlca(&sqlca);
    std::string text;
    // The 0xFF follows an empty token too, so an empty product still takes the fifth position
    // instead of vanishing. {"CAROL", "SALES"} becomes CAROL, 0xFF, SALES, 0xFF: 12 bytes.
    for (const std::string& t : tokens) text += t + '\xFF';
    // The text is cut at the size of sqlerrmc, so a long token list cannot overrun the field, and
    // sqlerrml counts the bytes really copied.
    const size_t n = std::min(text.size(), sizeof sqlca.sqlerrmc);
    std::memcpy(sqlca.sqlerrmc, text.data(), n);
    sqlca.sqlerrml = static_cast<int16_t>(n);
    // The whole field is copied without a terminator, so the argument must supply at least as many
    // characters as sqlerrp holds. The callers pass eight-character levels such as "SQL01010".
    std::memcpy(sqlca.sqlerrp, sqlerrp, sizeof sqlca.sqlerrp);
    // The two factors come back as expansion_in and expansion_out. The default of 1 keeps them
    // neutral for tests about other parts of the reply.
    sqlca.sqlerrd[0] = factor_in;
    sqlca.sqlerrd[1] = factor_out;
    return sqlca;
}

// Builds the five-token form of the reply, in which the product stands fifth and the CCSID second.
// User and database are fixed, so a test varies just the product, the level in sqlerrp and the
// CCSID.
SQLCA productReply(const char* product, const char* sqlerrp, const char* ccsid = "1208") {
    return connectReply({"1", ccsid, "USER1", "SAMPLE", product}, sqlerrp);
}

// Feeds handmade replies and settings to the detection functions on test-built environment and
// connection blocks, so no server takes part. SetUp writes every environment field that the tests
// below change, which gives each test the same starting point whatever ran before it.
class ServerClassDetect : public ::testing::Test {
protected:
    void SetUp() override {
        env = CLI_testMakeEnv(false);
        ASSERT_NE(env, nullptr);
        env->small_memory = 0;
        env->settings_applied = 0;
        env->multi_connect = 1;
        env->max_conn = 0;
        env->connect_type = 1;
        env->sync_point = 1;
        dbc = CLI_testMakeDbc(env, CLI_DBC_ALLOCATED);
        ASSERT_NE(dbc, nullptr);
    }
    void TearDown() override {
        // The settings are reset while the block still exists. After CLI_testFreeDbc the pointer
        // must not be used again.
        CLI_resetConnectionSettings(dbc, nullptr);
        CLI_testFreeDbc(dbc);
    }
    // Stores a copy allocated by the driver's own allocator, because the driver's code also
    // handles these fields. An earlier value is freed first, and the extra byte holds the
    // terminator. A failed assertion here leaves this helper but not the test that called it.
    void setString(char** field, const char* value) {
        if (*field != nullptr) CLI_freeMemory(field, nullptr);
        ASSERT_EQ(CLI_allocMemory(field, std::strlen(value) + 1, nullptr), 0);
        std::strcpy(*field, value);
    }

    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
};

// One reply and the result it must give. With a product the reply has five tokens; without one it
// has just user and database, and the class has to come from sqlerrp.
struct ClassCase {
    const char* title;
    const char* product;  // token 5; null: no product token (sqlerrp is the text)
    const char* sqlerrp;
    uint32_t expected;
    // The stored name is the product text without its first character: "QVYR/TOLM" is kept as
    // "VYR/TOLM", and the bare id "WKS01010" as "KS01010".
    const char* name;  // stored product name; null: none
};

// Every row of the class table and every refinement, one reply each.
const ClassCase kClassCases[] = {
    // table rows
    {"row 1 earlier line B", "QVYR/TOLM", "SQL01010", CLI_SC_WS_B1, "VYR/TOLM"},
    {"row 2 line B", "QVYR/ORBA", "SQL01010", CLI_SC_WS_B2, "VYR/ORBA"},
    {"row 3 line H", "QVYR/TOLM MQ", "SQL01010", CLI_SC_WS_H, "VYR/TOLM MQ"},
    {"row 5 line F", "QVYR/MUVO", "SQL01010", CLI_SC_WS_F, "VYR/MUVO"},
    {"row 6 line F", "QVYR/Rinda 31", "SQL01010", CLI_SC_WS_F, "VYR/Rinda 31"},
    {"row 7 earlier line D", "QVYR/SOVAK", "SQL01010", CLI_SC_WS_D1, "VYR/SOVAK"},
    {"row 8 earlier line E", "QVYR/GERT", "SQL01010", CLI_SC_WS_E1, "VYR/GERT"},
    {"row 9 line G", "QVYR/WEMA", "SQL01010", CLI_SC_WS_G, "VYR/WEMA"},
    {"row 10 host", "QTARVO/KAPO", "KLT04010", CLI_SC_HOSTSYS, "TARVO/KAPO"},
    {"row 11 host", "QTARVO/BELK", "KLT04010", CLI_SC_HOSTSYS, "TARVO/BELK"},
    {"row 12 mainframe", "QVYR", "PZQ03010", CLI_SC_MAINFRAME, "VYR"},
    {"row 13 earlier line A", "QVYR/ZERA", "SQL01010", CLI_SC_WS_A1, "VYR/ZERA"},
    {"row 14 line C", "QMERO/7 HLK", "SQL01000", CLI_SC_WS_C, "MERO/7 HLK"},
    {"row 15 early midrange", "QRN", "JWX02010", CLI_SC_MIDRANGE, "RN"},
    {"row 16 by product id", nullptr, "WKS01010", CLI_SC_WS_A1, "KS01010"},
    {"row 17 by product id", nullptr, "WKS01011", CLI_SC_WS_A1, "KS01011"},
    {"row 18 by product id", nullptr, "WKS01000", CLI_SC_WS_C, "KS01000"},
    {"row 19 by product id", nullptr, "WKS01020", CLI_SC_WS_A12, "KS01020"},
    {"row 20 by product id", nullptr, "WKS01021", CLI_SC_WS_A12, "KS01021"},
    {"row 21 prefix KLT", nullptr, "KLT03010", CLI_SC_HOSTSYS, "LT03010"},
    {"row 22 prefix PZQ", nullptr, "PZQ03010", CLI_SC_MAINFRAME, "ZQ03010"},
    {"row 23 prefix JWX", nullptr, "JWX02010", CLI_SC_MIDRANGE, "WX02010"},
    // exact rows are case-sensitive and whole
    {"exact row in other case", "QVYR/orba", "SQL01010", CLI_SC_DEFAULT, nullptr},
    {"exact row with a suffix", "QVYR/ORBA2", "SQL01010", CLI_SC_DEFAULT, nullptr},
    {"an empty product token falls back to sqlerrp", "", "PZQ04010", CLI_SC_MAINFRAME_V4,
     "ZQ04010"},
    // refinements
    {"line A at version 2", "QVYR/ZERA", "SQL02010", CLI_SC_WS_A2, "VYR/ZERA"},
    {"line A at 1.2", "QVYR/ZERA", "SQL01020", CLI_SC_WS_A12, "VYR/ZERA"},
    {"line A id at 1.2 through the refinement", "WKS01010", "WKS01020", CLI_SC_WS_A12, "KS01010"},
    {"line B at version 2", "QVYR/TOLM", "SQL02010", CLI_SC_WS_B2, "VYR/TOLM"},
    {"line B at 1.2", "QVYR/TOLM", "SQL01020", CLI_SC_WS_B12, "VYR/TOLM"},
    {"line B at 1.3 stays", "QVYR/TOLM", "SQL01030", CLI_SC_WS_B1, "VYR/TOLM"},
    {"line E at version 2", "QVYR/GERT", "SQL02010", CLI_SC_WS_E2, "VYR/GERT"},
    {"line D at version 2", "QVYR/SOVAK", "SQL05010", CLI_SC_WS_D2, "VYR/SOVAK"},
    {"mainframe at version 4", "QVYR", "PZQ04010", CLI_SC_MAINFRAME_V4, "VYR"},
    {"mainframe at version 5", "QVYR", "PZQ05010", CLI_SC_MAINFRAME_V4, "VYR"},
    {"host at version 5", "QTARVO/KAPO", "KLT05010", CLI_SC_HOSTSYS_V5, "TARVO/KAPO"},
    {"midrange 3.0", nullptr, "JWX03000", CLI_SC_MIDRANGE, "WX03000"},
    {"midrange 3.1", "QRN", "JWX03010", CLI_SC_MIDRANGE_V31, "RN"},
    {"midrange 3.5", nullptr, "JWX03050", CLI_SC_MIDRANGE_V31, "WX03050"},
    {"midrange 3.6", nullptr, "JWX03060", CLI_SC_MIDRANGE_V36, "WX03060"},
    {"midrange 4.0", nullptr, "JWX04000", CLI_SC_MIDRANGE_V36, "WX04000"},
    {"midrange 4.1", nullptr, "JWX04010", CLI_SC_MIDRANGE_V36, "WX04010"},
    {"the current workstation family", "QVYR/ORBA", "SQL08012", CLI_SC_WS_B2, "VYR/ORBA"},
    // no match
    {"unknown product", "QOTHER/SQL", "OTH01000", CLI_SC_DEFAULT, nullptr},
};

TEST_F(ServerClassDetect, EveryTableRowAndRefinementGivesItsClass) {
    for (const ClassCase& c : kClassCases) {
        SCOPED_TRACE(c.title);
        // The block is used again for each row, so class and product name are reset first.
        // Otherwise a result left by the previous row could pass for this one.
        CLI_resetConnectionSettings(dbc, nullptr);
        SQLCA reply = c.product != nullptr ? productReply(c.product, c.sqlerrp)
                                           : connectReply({"USER1", "SAMPLE"}, c.sqlerrp);
        ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
        EXPECT_EQ(dbc->server_class, c.expected);
        // This holds for the rows without a match as well: CLI_SC_DEFAULT must itself count as a
        // valid class.
        EXPECT_TRUE(CLI_isServerClass(dbc->server_class));
        // Rows that fall through to the default class expect a null pointer, not an empty string,
        // so the two outcomes need different checks.
        if (c.name == nullptr) EXPECT_EQ(dbc->server_product, nullptr);
        else EXPECT_STREQ(dbc->server_product, c.name);
    }
}

// When no row matches, default_server supplies the class, provided its value is a class at all.
// CLI_SC_WS_B2 is taken as it stands, while 0x3, 0 and 0xFFFF9C40 give CLI_SC_DEFAULT.
TEST_F(ServerClassDetect, AnUnknownProductTakesTheDefaultServerClass) {
    struct Case {
        uint32_t default_server;
        uint32_t expected;
    };
    const Case cases[] = {
        {CLI_SC_DEFAULT, CLI_SC_DEFAULT},
        {CLI_SC_WS_B2, CLI_SC_WS_B2},
        {CLI_SC_MAINFRAME_V4, CLI_SC_MAINFRAME_V4},
        {0x3, CLI_SC_DEFAULT},  // two bits: not a class
        {0, CLI_SC_DEFAULT},
        {0xFFFF9C40u, CLI_SC_DEFAULT},  // a wrapped 16-bit number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.default_server);
        CLI_resetConnectionSettings(dbc, nullptr);
        // These fields are written after the reset, so nothing the reset does can undo them before
        // the reply is described.
        dbc->default_server = c.default_server;
        // Both settings are switched on so that the results below mean something:
        // deferred_prepare_on must stay 0 although deferred preparation was asked for.
        dbc->deferred_prepare = 1;
        dbc->describe_param = 1;
        // Version 8.1.2 would make a matched workstation server extended.
        SQLCA reply = productReply("QNEW/PRODUCT", "NEW08012");
        ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
        EXPECT_EQ(dbc->server_class, c.expected);
        EXPECT_EQ(dbc->server_product, nullptr);
        // Even with CLI_SC_WS_B2 as the default class and level 8.1.2, the server is not treated
        // as extended and gets no array input. Taking a class from the setting does not count as
        // recognising the product.
        EXPECT_EQ(dbc->server_extended, 0);
        EXPECT_EQ(dbc->array_input, 0);
        EXPECT_EQ(dbc->deferred_prepare_on, 0);
        // The describe rules run only after a match: the setting stays.
        EXPECT_EQ(dbc->describe_param, 1);
    }
}

TEST_F(ServerClassDetect, TheReplyDescribesLevelTokensAndFactors) {
    // The values are chosen to show each conversion: blanks around the user name, a negative input
    // factor and a zero output factor. "SQL08012" splits into product letters, version 08, release
    // 01 and modification 2.
    SQLCA reply = connectReply({"17", "943", "  ALICE ", "SAMPLE", "QVYR/ORBA"}, "SQL08012", -3, 0);
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
    EXPECT_EQ(dbc->server_version, 8);
    EXPECT_EQ(dbc->server_release, 1);
    EXPECT_EQ(dbc->server_modification, 2);
    EXPECT_EQ(dbc->connect_token1, 17u);
    EXPECT_EQ(dbc->server_ccsid, 943u);
    EXPECT_STREQ(dbc->uid, "ALICE");  // taken trimmed: the connection held none
    EXPECT_STREQ(dbc->data_source, "SAMPLE");
    // A negative factor is taken by its magnitude, so -3 becomes 3, and a zero factor becomes 1.
    EXPECT_EQ(dbc->expansion_in, 3);
    EXPECT_EQ(dbc->expansion_out, 1);

    // Names the connection holds are kept.
    CLI_resetConnectionSettings(dbc, nullptr);
    // Set after the reset and before the same reply is described again. The reply still says ALICE
    // and SAMPLE, so a change in either field would show that it had overwritten a name.
    setString(&dbc->uid, "bob");
    setString(&dbc->data_source, "MYDSN");
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
    EXPECT_STREQ(dbc->uid, "bob");
    EXPECT_STREQ(dbc->data_source, "MYDSN");
}

TEST_F(ServerClassDetect, RepliesWithFewTokensOrOddLengths) {
    // Two tokens: user and database; no token value, no CCSID.
    SQLCA two = connectReply({"CAROL", "SALES"}, "SQL01010");
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &two), 0);
    EXPECT_STREQ(dbc->uid, "CAROL");
    EXPECT_STREQ(dbc->data_source, "SALES");
    EXPECT_EQ(dbc->server_ccsid, 0u);
    EXPECT_EQ(dbc->server_class, CLI_SC_DEFAULT);  // "SQL01010" is no row

    // Tokens only separated (no final 0xFF) read the same as ended ones.
    CLI_resetConnectionSettings(dbc, nullptr);
    // Filled by hand because connectReply ends every token with 0xFF, and here the last one must
    // end with the length alone.
    SQLCA separated;
    osInitSqlca(&separated);
    // The literal is split after each 0xFF because a hex escape takes in every hex digit that
    // follows it: "\xFFD" would be read as one escape, not as 0xFF and the letter D.
    const char text[] =
        "1\xFF"
        "37\xFF"
        "U\xFF"
        "D\xFF"
        "QVYR";
    // One byte less than the array leaves out the literal's terminating null, which would
    // otherwise become part of the last token. The text and the length are both 13 bytes.
    std::memcpy(separated.sqlerrmc, text, sizeof text - 1);
    separated.sqlerrml = sizeof text - 1;
    std::memcpy(separated.sqlerrp, "PZQ05010", 8);
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &separated), 0);
    // Version 5 shares the class of version 4. The separate mainframe_v5 byte is what tells the
    // two apart.
    EXPECT_EQ(dbc->server_class, CLI_SC_MAINFRAME_V4);
    EXPECT_EQ(dbc->mainframe_v5, 1);
    EXPECT_EQ(dbc->server_ccsid, 37u);

    // A length beyond the field and no tokens at all.
    CLI_resetConnectionSettings(dbc, nullptr);
    SQLCA wild = productReply("QVYR", "PZQ03010");
    // The length is far larger than the field, as a damaged reply might state it. The call must
    // still succeed and find the mainframe class.
    wild.sqlerrml = 32000;
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &wild), 0);
    EXPECT_EQ(dbc->server_class, CLI_SC_MAINFRAME);
    CLI_resetConnectionSettings(dbc, nullptr);
    SQLCA none = connectReply({}, "PZQ03010");
    // A negative length reads as no tokens. The class then comes from the PZQ prefix in sqlerrp,
    // and the user name stays null because the reply offers none.
    none.sqlerrml = -5;
    ASSERT_EQ(CLI_describeConnectedServer(dbc, &none), 0);
    EXPECT_EQ(dbc->server_class, CLI_SC_MAINFRAME);
    EXPECT_EQ(dbc->uid, nullptr);
}

// The byte needs both a host class and a suitable CCSID. 930, 939 and 5035 set it on the host
// rows, 932 and 37 do not, and 5035 on a workstation class leaves it 0.
TEST_F(ServerClassDetect, MixedDoubleByteHostsByCcsid) {
    struct Case {
        const char* product;
        const char* sqlerrp;
        const char* ccsid;
        uint8_t expected;
    };
    const Case cases[] = {
        {"QVYR", "PZQ04010", "5035", 1},
        {"QVYR", "PZQ03010", "930", 1},
        {"QTARVO/KAPO", "KLT05010", "939", 1},
        {"QVYR", "PZQ04010", "932", 0},
        {"QVYR", "PZQ04010", "37", 0},
        {"QVYR/ORBA", "SQL08012", "5035", 0},  // not a host class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.ccsid);
        CLI_resetConnectionSettings(dbc, nullptr);
        // Starting from 1 makes the rows that expect 0 prove that the byte is cleared, not merely
        // left untouched.
        dbc->cli_mixed_dbcs_host = 1;  // left from an earlier link
        SQLCA reply = productReply(c.product, c.sqlerrp, c.ccsid);
        ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
        EXPECT_EQ(dbc->cli_mixed_dbcs_host, c.expected);
    }
}

TEST_F(ServerClassDetect, ServerLevelBytesFollowClassAndLevel) {
    struct Case {
        const char* title;
        const char* product;
        const char* sqlerrp;
        // The rows are positional: first the settings and state before the reply, then the four
        // bytes expected after it. Adding or moving a field means changing every row.
        uint8_t describe_setting;
        uint8_t deferred_setting;
        uint8_t small_memory;
        uint8_t deferred_on_before;
        uint8_t extended, describe, array, deferred_on;
    };
    const Case cases[] = {
        {"extended workstation", "QVYR/ORBA", "SQL08012", 0, 1, 0, 0, 1, 1, 1, 1},
        {"extended, small memory", "QVYR/ORBA", "SQL08012", 0, 0, 1, 0, 1, 0, 1, 0},
        {"modification 1: extended, no arrays", "QVYR/ORBA", "SQL02011", 1, 1, 0, 0, 1, 1, 0, 1},
        {"plain workstation drops the setting", "QVYR/ORBA", "SQL02010", 1, 1, 0, 0, 0, 0, 0, 0},
        {"earlier workstation clears deferred", "QVYR/TOLM", "SQL01010", 1, 1, 0, 1, 0, 0, 0, 0},
        {"mainframe: deferred as set", "QVYR", "PZQ04010", 1, 1, 0, 0, 0, 0, 0, 1},
        {"mainframe without the setting", "QVYR", "PZQ04010", 0, 0, 0, 0, 0, 0, 0, 0},
        {"midrange: deferred as set", "QRN", "JWX03060", 0, 1, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CLI_resetConnectionSettings(dbc, nullptr);
        env->small_memory = c.small_memory;
        dbc->describe_param = c.describe_setting;
        dbc->deferred_prepare = c.deferred_setting;
        // The result byte itself is preset here. The earlier workstation row starts with 1 and
        // expects 0, which shows that detection switches deferred preparation off as well as on.
        dbc->deferred_prepare_on = c.deferred_on_before;
        SQLCA reply = productReply(c.product, c.sqlerrp);
        ASSERT_EQ(CLI_describeConnectedServer(dbc, &reply), 0);
        EXPECT_EQ(dbc->server_extended, c.extended);
        // describe_param is both input and output. The extended row raises it from 0 to 1, the
        // small-memory row leaves it at 0, and the plain workstation row drops it from 1 to 0.
        EXPECT_EQ(dbc->describe_param, c.describe);
        EXPECT_EQ(dbc->array_input, c.array);
        EXPECT_EQ(dbc->deferred_prepare_on, c.deferred_on);
    }
    // The last row already leaves 0 here; writing it again keeps that true if the rows are
    // reordered.
    env->small_memory = 0;
}

TEST_F(ServerClassDetect, ConnectFormFromNamesModeAndSharedLink) {
    struct Case {
        const char* name;
        const char* uid;
        uint8_t exclusive;
        uint8_t applied;
        uint8_t multi;
        // The form that names and mode ask for, and the form the connect really uses. They differ
        // in the row where settings are applied and multi_connect is 0: SHARE_USER is stored, but
        // CURRENT is used.
        int16_t stored, used;
    };
    const Case cases[] = {
        {"SAMPLE", "u", 0, 0, 1, CLI_CONNECT_FORM_SHARE_USER, CLI_CONNECT_FORM_SHARE_USER},
        {"SAMPLE", "u", 1, 0, 1, CLI_CONNECT_FORM_EXCLUSIVE_USER, CLI_CONNECT_FORM_EXCLUSIVE_USER},
        {"SAMPLE", nullptr, 0, 0, 1, CLI_CONNECT_FORM_SHARE, CLI_CONNECT_FORM_SHARE},
        {"SAMPLE", "", 1, 0, 1, CLI_CONNECT_FORM_EXCLUSIVE, CLI_CONNECT_FORM_EXCLUSIVE},
        {nullptr, "u", 0, 0, 1, CLI_CONNECT_FORM_CURRENT, CLI_CONNECT_FORM_CURRENT},
        {"", nullptr, 0, 0, 1, CLI_CONNECT_FORM_CURRENT, CLI_CONNECT_FORM_CURRENT},
        // a further connection of a single-link environment shares the link
        {"SAMPLE", "u", 0, 1, 0, CLI_CONNECT_FORM_SHARE_USER, CLI_CONNECT_FORM_CURRENT},
        {"SAMPLE", "u", 0, 1, 1, CLI_CONNECT_FORM_SHARE_USER, CLI_CONNECT_FORM_SHARE_USER},
        {"SAMPLE", "u", 0, 0, 0, CLI_CONNECT_FORM_SHARE_USER, CLI_CONNECT_FORM_SHARE_USER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(null)") << " applied "
                                        << int(c.applied) << " multi " << int(c.multi));
        // Clears the user id of the row before, so a row with a null uid really runs without one.
        CLI_resetConnectionSettings(dbc, nullptr);
        // An empty user id is stored as an allocated empty string, unlike null, yet it must choose
        // the same kind of form, one without a user.
        if (c.uid != nullptr) setString(&dbc->uid, c.uid);
        dbc->exclusive = c.exclusive;
        env->settings_applied = c.applied;
        env->multi_connect = c.multi;
        int16_t stored = 0;
        // The form to use is the return value, and the form asked for comes back through the
        // pointer. Both are checked because the caller needs them separately when a link is
        // shared.
        EXPECT_EQ(CLI_chooseConnectForm(dbc, c.name, &stored), c.used);
        EXPECT_EQ(stored, c.stored);
        // Client settings are due just before the environment's first real link. A connect without
        // a name uses the current link, so none are due even though applied is 0.
        EXPECT_EQ(CLI_clientSettingsDue(env, c.used),
                  c.applied == 0 && c.used != CLI_CONNECT_FORM_CURRENT);
    }
    env->settings_applied = 0;
    env->multi_connect = 1;
}

TEST_F(ServerClassDetect, ClientSettingsByConnectType) {
    // Six entries is the longest list expected here, for connect type 2. The builder returns how
    // many it filled.
    rt_client_setting s[6];
    env->connect_type = 1;
    env->max_conn = 0;
    dbc->deferred_prepare = 1;
    // Connect type 1 needs just two settings. With max_conn 0 the limit sent is 5, and with
    // deferred_prepare on the second value is 3.
    ASSERT_EQ(CLI_buildClientSettings(env, dbc, s), 2);
    EXPECT_EQ(s[0].setting, RT_SETTING_CONNECTION_LIMIT);
    EXPECT_EQ(s[0].value, 5);
    EXPECT_EQ(s[1].setting, RT_SETTING_DEFERRED_PREPARE);
    EXPECT_EQ(s[1].value, 3);

    env->connect_type = 2;
    env->sync_point = 2;
    env->max_conn = 12;
    dbc->deferred_prepare = 0;
    ASSERT_EQ(CLI_buildClientSettings(env, dbc, s), 6);
    // Each pair is a setting number and its value, and the order of the list is checked too. The
    // fifth pair carries max_conn, 12, as it was set.
    const uint16_t expected[6][2] = {{1, 2}, {4, 2}, {2, 2}, {3, 1}, {5, 12}, {6, 2}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s[i].setting, expected[i][0]) << i;
        EXPECT_EQ(s[i].value, expected[i][1]) << i;
    }

    // A limit beyond the runtime's range is its largest, never a 16-bit wrap.
    env->max_conn = 65541;
    // 65541 is 65536 + 5, so cutting it to 16 bits would give 5, a believable limit. The expected
    // 32767 shows that the value is capped instead.
    EXPECT_EQ(CLI_connectionLimitValue(env), 32767);
    env->max_conn = 0;
    env->connect_type = 1;
    env->sync_point = 1;
}

// Error -30090 counts as a refusal of the sync point when three things agree: the first token is
// "6", connect_type is 2 and sync_point is 2. Each later check changes one of them and expects
// false.
TEST_F(ServerClassDetect, SyncPointRefusalCountsOnlyForTokenSix) {
    SQLCA refused = connectReply({"6"}, "SQL08012");
    refused.sqlcode = -30090;
    SQLCA other = connectReply({"2"}, "SQL08012");
    other.sqlcode = -30090;
    env->connect_type = 2;
    env->sync_point = 2;
    EXPECT_TRUE(CLI_isSyncPointRefusal(env, &refused));
    EXPECT_FALSE(CLI_isSyncPointRefusal(env, &other));
    // The reply is the same one accepted above, so the changed environment alone decides the
    // answer.
    env->sync_point = 1;
    EXPECT_FALSE(CLI_isSyncPointRefusal(env, &refused));
    env->connect_type = 1;
    env->sync_point = 2;
    EXPECT_FALSE(CLI_isSyncPointRefusal(env, &refused));
    env->sync_point = 1;
}

}  // namespace
