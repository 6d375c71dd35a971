// Link bookkeeping: the current link of each context, the unit-of-work
// question, the asynchronous-outstanding byte and the instance name.
#include <cctype>
#include <cstring>

#include "rt_state.h"
#include "vyrapp.h"
#include "vyrrt_test.h"

namespace rt {

void forgetLinkLocked(uint32_t link) {
    State& s = state();
    s.links.erase(link);
    for (auto& entry : s.contexts) {
        if (entry.second->current_link == link) entry.second->current_link = 0;
    }
    forgetSectionsOfLinkLocked(link);
}

}  // namespace rt

using namespace rt;

extern "C" int rtGetConnectionHandle(uint32_t* out) {
    if (out == nullptr) return -1;
    if (takeOperationInjection(RT_TEST_OP_GET_HANDLE, nullptr)) return -1;
    ContextPtr c = effectiveContext();
    StateLock lock;
    *out = c->current_link;
    return 0;
}

// 0 leaves the context without a current link; any other value must name a
// link the runtime knows (a lost one included, so that it can be reset).
extern "C" int rtSetConnectionHandle(uint32_t handle) {
    if (takeOperationInjection(RT_TEST_OP_SET_HANDLE, nullptr)) return -1;
    ContextPtr c = effectiveContext();
    StateLock lock;
    if (handle != 0 && state().links.count(handle) == 0) return -1;
    c->current_link = handle;
    return 0;
}

// Under coordinated connections the unit of work spans every link of the
// context; otherwise it is the current link's.
extern "C" int rtInUnitOfWork(void) {
    ContextPtr c = effectiveContext();
    const bool coordinated = clientSetting(RT_SETTING_CONNECT_TYPE) == 2;
    std::vector<uint32_t> links;
    {
        StateLock lock;
        for (const auto& entry : state().links) {
            if (entry.second.lost) continue;
            if (entry.first == c->current_link || (coordinated && entry.second.opened_in == c->id))
                links.push_back(entry.first);
        }
    }
    BackendHold hold;
    if (hold.backend() == nullptr) return 0;
    for (uint32_t link : links)
        if (hold.backend()->inUnitOfWork(link)) return 1;
    return 0;
}

extern "C" int rtSetAsyncOutstanding(uint8_t outstanding) {
    ContextPtr c = effectiveContext();
    StateLock lock;
    c->async_outstanding = outstanding;
    return 0;
}

// The last component of the instance directory, upper-cased, in 8 bytes
// padded with blanks (cut when longer).
extern "C" int rtGetInstanceName(char name[8], SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    if (takeOperationInjection(RT_TEST_OP_INSTANCE_NAME, sqlca)) {
        return sqlca != nullptr ? sqlca->sqlcode : -1;
    }
    char path[4096];
    if (name == nullptr || osGetInstancePath(0, path, sizeof(path)) != 0) {
        setOutcome(sqlca, RT_SQLCODE_NO_INSTANCE, "58004", "instance");
        return RT_SQLCODE_NO_INSTANCE;
    }
    const char* base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    std::memset(name, ' ', 8);
    for (size_t i = 0; i < 8 && base[i] != '\0'; ++i) {
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
    }
    return 0;
}
