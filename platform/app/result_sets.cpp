// Result-set handles of procedure calls and the information about the sets
// of the last CALL, which the backend provides.
#include <set>

#include "rt_state.h"

namespace rt {
namespace {

// Under the state lock.
std::set<uint32_t>& handles() {
    static auto* set = new std::set<uint32_t>;
    return *set;
}
uint32_t g_next_handle = 1;

}  // namespace

void resetResultSets() {
    StateLock lock;
    handles().clear();
}

}  // namespace rt

using namespace rt;

extern "C" int rtResultSetsBegin(uint32_t* handle) {
    if (handle == nullptr) return -1;
    StateLock lock;
    uint32_t id = g_next_handle++;
    while (id == 0 || handles().count(id) != 0) id = g_next_handle++;
    handles().insert(id);
    *handle = id;
    return 0;
}

extern "C" int rtResultSetsEnd(uint32_t handle, int32_t option) {
    StateLock lock;
    return handles().erase(handle) == 1 ? 0 : -1;
}

extern "C" int rtGetResultSetInfo(rt_result_set_info* info, rt_result_set_column** columns,
                                  int32_t count, int32_t* out_count) {
    if (count < 0) return -1;
    ContextPtr c = effectiveContext();
    uint32_t link = 0;
    {
        StateLock lock;
        link = c->current_link;
    }
    BackendHold hold;
    if (hold.backend() == nullptr || link == 0) {
        // No server, or no link: no result sets.
        if (out_count != nullptr) *out_count = 0;
        return (info == nullptr && columns == nullptr) ? 0 : -1;
    }
    return hold.backend()->resultSetInfo(link, info, columns, count, out_count);
}
