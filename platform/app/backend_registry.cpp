// Registration of the backend, the shared hold that calls keep on it, the
// defaults of its optional operations, and the SQLCA outcome helpers.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "rt_backend.h"
#include "rt_state.h"

namespace rt {
namespace {

// The registered backend, and the number of holds taken on it. A hold
// counts itself before it reads the pointer; a registration takes the
// backend away, waits until no hold is left, then puts the new one in
// place: no call ever runs on a backend that is being replaced.
std::atomic<RtBackend*> g_backend{nullptr};
std::atomic<int> g_holds{0};
std::mutex g_registration;

}  // namespace

// The hold is counted before the pointer is read, both sequentially consistent: either a
// registration sees this count and waits, or this load sees the pointer already taken away. Weaker
// ordering could let both miss each other.
BackendHold::BackendHold() {
    g_holds.fetch_add(1, std::memory_order_seq_cst);
    backend_ = g_backend.load(std::memory_order_seq_cst);
}

// The release pairs with the acquire load in the registration's wait loop, so what the call wrote
// is visible before the old backend's links are closed.
BackendHold::~BackendHold() { g_holds.fetch_sub(1, std::memory_order_release); }

void reinitBackendAfterFork() {
    // the child has only the forking thread: holds of other threads are gone
    g_holds.store(0, std::memory_order_relaxed);
    // Another thread may have held the mutex at the fork and does not exist in the child to unlock
    // it, so a new unlocked mutex is built in its place.
    new (&g_registration) std::mutex();
}

void setOutcome(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate, const char* token) {
    if (sqlca == nullptr) return;
    if (token != nullptr) {
        rtSetSqlcaOutcome(sqlca, sqlcode, sqlstate, {std::string_view(token)});
    } else {
        rtSetSqlcaOutcome(sqlca, sqlcode, sqlstate);
    }
}

}  // namespace rt

using namespace rt;

// Must not be called by a thread that has a BackendHold: the wait below would never see the count
// reach zero.
void rtRegisterBackend(RtBackend* backend) {
    std::lock_guard<std::mutex> registration(g_registration);
    // From here on new holds get null, so the wait only has to outlast calls that already have the
    // old pointer.
    RtBackend* previous = g_backend.exchange(nullptr, std::memory_order_seq_cst);
    while (g_holds.load(std::memory_order_acquire) > 0) std::this_thread::yield();
    std::vector<uint32_t> links;
    {
        // The ids are collected before any link is forgotten, and the state lock ends with this
        // block so that closeLink runs without it.
        StateLock lock;
        for (const auto& entry : state().links) links.push_back(entry.first);
        for (uint32_t link : links) forgetLinkLocked(link);
    }
    // Registering the same backend again still forgets the links but does not call closeLink for
    // them.
    if (previous != nullptr && previous != backend) {
        for (uint32_t link : links) {
            SQLCA sqlca;
            osInitSqlca(&sqlca);
            previous->closeLink(link, RT_CLOSE_SHUTDOWN, &sqlca);
        }
    }
    g_backend.store(backend, std::memory_order_seq_cst);
}

// Takes no hold, so the result suits a null or identity test; a call into the backend needs a
// BackendHold to keep it from being replaced.
RtBackend* rtRegisteredBackend() { return g_backend.load(std::memory_order_acquire); }

void RtBackend::call(const rt_request&, SQLCA* sqlca) { setOutcome(sqlca, -270, "42997", "CALL"); }

void RtBackend::freeLocator(const rt_request&, SQLCA* sqlca) {
    setOutcome(sqlca, -270, "42997", "FREE LOCATOR");
}

void RtBackend::connection(const rt_request&, SQLCA* sqlca) {
    setOutcome(sqlca, -270, "42997", "CONNECTION");
}

void RtBackend::defaultDatabaseInfo(uint32_t, SQLCA* sqlca) {
    setOutcome(sqlca, RT_SQLCODE_NO_CONNECTION, "08003", "no current link");
}

void RtBackend::bind(uint32_t, uint32_t, const vyr_bind_file&, SQLCA* sqlca) {
    setOutcome(sqlca, -270, "42997", "BIND");
}

void rtBindOnCurrentLink(const vyr_bind_file& file, SQLCA* sqlca) {
    if (sqlca == nullptr) return;
    osInitSqlca(sqlca);
    ContextPtr ctx = effectiveContext();
    uint32_t link = 0;
    bool lost = false;
    {
        StateLock lock;
        link = ctx->current_link;
        // A current link id with no entry in the table is treated like having no link at all.
        auto it = state().links.find(link);
        if (it == state().links.end()) {
            link = 0;
        } else {
            lost = it->second.lost;
        }
    }
    if (link == 0) {
        setOutcome(sqlca, RT_SQLCODE_NO_CONNECTION, "08003", "no current link");
        return;
    }
    if (lost) {
        setOutcome(sqlca, RT_SQLCODE_LINK_LOST, "08001", "link lost");
        return;
    }
    // Kept until return, so a registration waits for the bind to finish. It is taken before
    // call_mutex, the same order dispatchCall uses.
    BackendHold hold;
    if (hold.backend() == nullptr) {
        setOutcome(sqlca, RT_SQLCODE_SERVER_UNAVAILABLE, "57019", "no local server registered");
        return;
    }
    // dispatchCall locks the same mutex, so a bind never overlaps another call of this context.
    std::lock_guard<std::mutex> serial(ctx->call_mutex);
    hold.backend()->bind(ctx->id, link, file, sqlca);
}

int RtBackend::resultSetInfo(uint32_t, rt_result_set_info*, rt_result_set_column**, int32_t,
                             int32_t* out_count) {
    if (out_count != nullptr) *out_count = 0;
    return 0;
}

void rtSetSqlcaOutcome(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate,
                       const std::vector<std::string_view>& tokens) {
    if (sqlca == nullptr) return;
    osInitSqlca(sqlca);
    sqlca->sqlcode = sqlcode;
    const char* state = sqlstate;
    // A missing or wrongly sized state is derived from the code's sign: 0 gives 00000, 100 gives
    // 01000 and -1008 gives 58004.
    if (state == nullptr || std::strlen(state) != 5) {
        state = sqlcode == 0 ? "00000" : (sqlcode > 0 ? "01000" : "58004");
    }
    std::memcpy(sqlca->sqlstate, state, 5);
    size_t used = 0;
    for (std::string_view token : tokens) {
        // The extra 1 is the separator that ends each token. With 10 bytes left, a 10-character
        // token is cut to 9 plus its separator.
        if (used + token.size() + 1 > sizeof(sqlca->sqlerrmc)) {
            // A token that does not fit is cut, and nothing follows it.
            size_t room = sizeof(sqlca->sqlerrmc) - used;
            if (room > 1) {
                std::memcpy(sqlca->sqlerrmc + used, token.data(), room - 1);
                used += room - 1;
                sqlca->sqlerrmc[used++] = SQLCA_TOKEN_SEPARATOR;
            }
            break;
        }
        std::memcpy(sqlca->sqlerrmc + used, token.data(), token.size());
        used += token.size();
        sqlca->sqlerrmc[used++] = SQLCA_TOKEN_SEPARATOR;
    }
    // The length includes the separators: tokens "42" and "x" give 5.
    sqlca->sqlerrml = static_cast<int16_t>(used);
}

std::vector<std::string> rtSqlcaTokens(const SQLCA* sqlca) {
    std::vector<std::string> tokens;
    if (sqlca == nullptr) return tokens;
    // A negative length reads as empty and an oversized one is capped, so the loop stays inside
    // sqlerrmc.
    size_t length = sqlca->sqlerrml < 0 ? 0 : static_cast<size_t>(sqlca->sqlerrml);
    if (length > sizeof(sqlca->sqlerrmc)) length = sizeof(sqlca->sqlerrmc);
    std::string current;
    for (size_t i = 0; i < length; ++i) {
        if (sqlca->sqlerrmc[i] == SQLCA_TOKEN_SEPARATOR) {
            tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(sqlca->sqlerrmc[i]);
        }
    }
    // The last separator already pushed its token, so this adds only text that ended without one.
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

// ---- Test hooks: the local server detached and attached again --------------------

namespace {
std::mutex g_detached_mutex;
RtBackend* g_detached = nullptr;
}  // namespace

bool rtTestDetachLocalServer() {
    std::lock_guard<std::mutex> lock(g_detached_mutex);
    RtBackend* current = rtRegisteredBackend();
    if (current == nullptr) return false;
    // The first detached backend is kept until an attach, even if another one was registered and
    // detached in between.
    if (g_detached == nullptr) g_detached = current;
    rtRegisterBackend(nullptr);
    return true;
}

void rtTestAttachLocalServer() {
    std::lock_guard<std::mutex> lock(g_detached_mutex);
    if (g_detached == nullptr) return;
    // Registering also forgets the current links, so callers must connect again after an attach.
    rtRegisterBackend(g_detached);
    g_detached = nullptr;
}

bool rtTestLocalServerRegistered() { return rtRegisteredBackend() != nullptr; }
