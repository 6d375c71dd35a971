// Client connection settings, kept for the process. A query or update naming
// an unknown setting, or an update with a value out of range, fails as a
// whole: nothing is written. Sync point 2 under coordinated connections is
// refused with the rest kept (see rtSetClientSettings).
#include <cstdio>

#include "rt_state.h"
#include "vyrapp.h"
#include "vyrrt_test.h"

namespace rt {
namespace {

struct SettingRule {
    uint16_t setting;
    uint16_t low;
    uint16_t high;
    uint16_t initial;
};

constexpr SettingRule kRules[] = {
    {RT_SETTING_CONNECT_TYPE, 1, 2, 1},         {RT_SETTING_RULES, 1, 2, 1},
    {RT_SETTING_DISCONNECT, 1, 3, 1},           {RT_SETTING_SYNCPOINT, 1, 3, 1},
    {RT_SETTING_CONNECTION_LIMIT, 1, 32767, 1}, {RT_SETTING_DEFERRED_PREPARE, 1, 3, 2},
};
constexpr size_t kSettingCount = sizeof(kRules) / sizeof(kRules[0]);

uint16_t g_values[kSettingCount] = {1, 1, 1, 1, 1, 2};
bool g_client_initialised = false;

int ruleIndex(uint16_t setting) {
    for (size_t i = 0; i < kSettingCount; ++i) {
        if (kRules[i].setting == setting) return static_cast<int>(i);
    }
    return -1;
}

int refuse(SQLCA* sqlca, uint16_t setting) {
    char token[8];
    snprintf(token, sizeof(token), "%u", static_cast<unsigned>(setting));
    setOutcome(sqlca, RT_SQLCODE_BAD_SETTING, "58004", token);
    return RT_SQLCODE_BAD_SETTING;
}

}  // namespace

uint16_t clientSetting(uint16_t setting) {
    int index = ruleIndex(setting);
    if (index < 0) return 0;
    StateLock lock;
    return g_values[index];
}

void resetClientSettings() {
    StateLock lock;
    for (size_t i = 0; i < kSettingCount; ++i) g_values[i] = kRules[i].initial;
    g_client_initialised = false;
}

}  // namespace rt

using namespace rt;

extern "C" int rtQueryClientSettings(rt_client_setting* settings, uint16_t count, SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    if (takeOperationInjection(RT_TEST_OP_QUERY_SETTINGS, sqlca)) {
        return sqlca != nullptr ? sqlca->sqlcode : -1;
    }
    if (count > 0 && settings == nullptr) return refuse(sqlca, 0);
    StateLock lock;
    for (uint16_t i = 0; i < count; ++i) {
        if (ruleIndex(settings[i].setting) < 0) return refuse(sqlca, settings[i].setting);
    }
    for (uint16_t i = 0; i < count; ++i) {
        settings[i].value = g_values[ruleIndex(settings[i].setting)];
    }
    return 0;
}

extern "C" int rtSetClientSettings(const rt_client_setting* settings, uint16_t count,
                                   SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    if (takeOperationInjection(RT_TEST_OP_SET_SETTINGS, sqlca)) {
        return sqlca != nullptr ? sqlca->sqlcode : -1;
    }
    if (count > 0 && settings == nullptr) return refuse(sqlca, 0);
    StateLock lock;
    for (uint16_t i = 0; i < count; ++i) {
        int index = ruleIndex(settings[i].setting);
        if (index < 0 || settings[i].value < kRules[index].low ||
            settings[i].value > kRules[index].high) {
            return refuse(sqlca, settings[i].setting);
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        g_values[ruleIndex(settings[i].setting)] = settings[i].value;
    }
    // Coordinated connections with sync point 2 need a transaction manager,
    // which this runtime does not have: it keeps them with sync point 1
    // (each link commits on its own, all of a context together) and says so
    // with reason 6.
    if (g_values[ruleIndex(RT_SETTING_CONNECT_TYPE)] == 2 &&
        g_values[ruleIndex(RT_SETTING_SYNCPOINT)] == 2) {
        g_values[ruleIndex(RT_SETTING_SYNCPOINT)] = 1;
        setOutcome(sqlca, RT_SQLCODE_SYNCPOINT_REFUSED, "25000", "6");
        return RT_SQLCODE_SYNCPOINT_REFUSED;
    }
    return 0;
}

extern "C" int rtInitClient(void) {
    if (takeOperationInjection(RT_TEST_OP_INIT_CLIENT, nullptr)) return -1;
    StateLock lock;
    g_client_initialised = true;
    return 0;
}
