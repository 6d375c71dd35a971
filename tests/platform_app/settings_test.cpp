// Client settings: the round trip the driver makes at environment
// allocation and connect, and refusals that change nothing.
#include "fake_backend.h"

namespace {

std::vector<rt_client_setting> querySix() {
    std::vector<rt_client_setting> s = {{1, 0}, {4, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}};
    SQLCA sqlca;
    EXPECT_EQ(rtQueryClientSettings(s.data(), static_cast<uint16_t>(s.size()), &sqlca), 0);
    EXPECT_EQ(sqlca.sqlcode, 0);
    return s;
}

TEST_F(RuntimeTest, ClientSettingsRoundTrip) {
    std::vector<rt_client_setting> saved = querySix();
    EXPECT_EQ(saved[0].value, 1);  // connect type 1
    EXPECT_EQ(saved[5].value, 2);  // deferred prepare off

    // The settings a connect of type 2 with sync point 1 writes, then those
    // of type 1.
    SQLCA sqlca;
    rt_client_setting type2[] = {{1, 2}, {4, 1}, {2, 2}, {3, 1}, {5, 5}, {6, 3}};
    ASSERT_EQ(rtSetClientSettings(type2, 6, &sqlca), 0);
    std::vector<rt_client_setting> now = querySix();
    EXPECT_EQ(now[0].value, 2);
    EXPECT_EQ(now[1].value, 1);
    EXPECT_EQ(now[2].value, 2);
    EXPECT_EQ(now[3].value, 1);
    EXPECT_EQ(now[4].value, 5);
    EXPECT_EQ(now[5].value, 3);
    rt_client_setting type1[] = {{5, 40}, {6, 2}};
    ASSERT_EQ(rtSetClientSettings(type1, 2, &sqlca), 0);
    EXPECT_EQ(querySix()[4].value, 40);
    ASSERT_EQ(rtInitClient(), 0);

    // Giving back what was saved restores it exactly.
    ASSERT_EQ(rtSetClientSettings(saved.data(), 6, &sqlca), 0);
    std::vector<rt_client_setting> back = querySix();
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(back[i].value, saved[i].value) << i;
}

TEST_F(RuntimeTest, ClientSettingRefusalsChangeNothing) {
    struct Case {
        rt_client_setting pairs[2];
    } cases[] = {
        {{{5, 9}, {7, 1}}},  // unknown setting
        {{{5, 9}, {1, 3}}},  // connect type out of range
        {{{5, 9}, {5, 0}}},  // connection limit 0
        {{{6, 9}, {4, 1}}},  // deferred prepare out of range
    };
    std::vector<rt_client_setting> before = querySix();
    for (const Case& c : cases) {
        SQLCA sqlca;
        EXPECT_EQ(rtSetClientSettings(c.pairs, 2, &sqlca), RT_SQLCODE_BAD_SETTING);
        EXPECT_EQ(sqlca.sqlcode, RT_SQLCODE_BAD_SETTING);
        std::vector<rt_client_setting> after = querySix();
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].value, before[i].value);
    }
    rt_client_setting unknown[] = {{1, 77}, {9, 77}};
    SQLCA sqlca;
    EXPECT_EQ(rtQueryClientSettings(unknown, 2, &sqlca), RT_SQLCODE_BAD_SETTING);
    EXPECT_EQ(unknown[0].value, 77);  // nothing written
    EXPECT_EQ(rtSetClientSettings(nullptr, 1, &sqlca), RT_SQLCODE_BAD_SETTING);

    // A runtime failure of the query at environment allocation.
    rtTestInjectSqlcode(RT_TEST_OP_QUERY_SETTINGS, 1, -1224, "55032");
    rt_client_setting one[] = {{1, 0}};
    EXPECT_EQ(rtQueryClientSettings(one, 1, &sqlca), -1224);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "55032");
    EXPECT_EQ(rtQueryClientSettings(one, 1, &sqlca), 0);
}

TEST_F(RuntimeTest, InstanceNameIsTheInstanceDirectory) {
    setenv("VYRINSTANCE", "/tmp/some/inst_abc", 1);
    char name[8];
    SQLCA sqlca;
    ASSERT_EQ(rtGetInstanceName(name, &sqlca), 0);
    EXPECT_EQ(std::string(name, 8), "INST_ABC");
    setenv("VYRINSTANCE", "/tmp/x/longinstancename", 1);
    ASSERT_EQ(rtGetInstanceName(name, &sqlca), 0);
    EXPECT_EQ(std::string(name, 8), "LONGINST");
    setenv("VYRINSTANCE", "/tmp/ab", 1);
    ASSERT_EQ(rtGetInstanceName(name, &sqlca), 0);
    EXPECT_EQ(std::string(name, 8), "AB      ");
    setenv("VYRINSTANCE", instance_.c_str(), 1);
}

}  // namespace
