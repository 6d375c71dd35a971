// Registration of the backend, the shared hold that calls keep on it, the
// defaults of its optional operations, and the SQLCA outcome helpers.
#include <pthread.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "rt_backend.h"
#include "rt_state.h"

namespace rt {
namespace {

pthread_rwlock_t g_backend_lock = PTHREAD_RWLOCK_INITIALIZER;
RtBackend* g_backend = nullptr;

}  // namespace

BackendHold::BackendHold() {
    pthread_rwlock_rdlock(&g_backend_lock);
    backend_ = g_backend;
}

BackendHold::~BackendHold() {
    pthread_rwlock_unlock(&g_backend_lock);
}

void reinitBackendAfterFork() {
    g_backend_lock = PTHREAD_RWLOCK_INITIALIZER;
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

void rtRegisterBackend(RtBackend* backend) {
    pthread_rwlock_wrlock(&g_backend_lock);
    RtBackend* previous = g_backend;
    std::vector<uint32_t> links;
    {
        StateLock lock;
        for (const auto& entry : state().links) links.push_back(entry.first);
        for (uint32_t link : links) forgetLinkLocked(link);
    }
    if (previous != nullptr && previous != backend) {
        for (uint32_t link : links) {
            SQLCA sqlca;
            osInitSqlca(&sqlca);
            previous->closeLink(link, RT_CLOSE_SHUTDOWN, &sqlca);
        }
    }
    g_backend = backend;
    pthread_rwlock_unlock(&g_backend_lock);
}

RtBackend* rtRegisteredBackend() {
    pthread_rwlock_rdlock(&g_backend_lock);
    RtBackend* backend = g_backend;
    pthread_rwlock_unlock(&g_backend_lock);
    return backend;
}

void RtBackend::call(const rt_request&, SQLCA* sqlca) {
    setOutcome(sqlca, -270, "42997", "CALL");
}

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
    BackendHold hold;
    if (hold.backend() == nullptr) {
        setOutcome(sqlca, RT_SQLCODE_SERVER_UNAVAILABLE, "57019", "no local server registered");
        return;
    }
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
    if (state == nullptr || std::strlen(state) != 5) {
        state = sqlcode == 0 ? "00000" : (sqlcode > 0 ? "01000" : "58004");
    }
    std::memcpy(sqlca->sqlstate, state, 5);
    size_t used = 0;
    for (std::string_view token : tokens) {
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
    sqlca->sqlerrml = static_cast<int16_t>(used);
}

std::vector<std::string> rtSqlcaTokens(const SQLCA* sqlca) {
    std::vector<std::string> tokens;
    if (sqlca == nullptr) return tokens;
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
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}
