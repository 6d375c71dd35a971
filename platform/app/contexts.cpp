// Runtime contexts: the process context, contexts begun by callers, the
// calling thread's attachment, interrupts, and the application environment
// with its forked-child check.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "rt_state.h"
#include "vyrapp.h"

namespace rt {
namespace {

pthread_mutex_t g_state_mutex = PTHREAD_MUTEX_INITIALIZER;

// The calling thread's attachment. On thread exit the context's count of
// attached threads drops.
struct ThreadSlot {
    uint32_t context = 0;
    ~ThreadSlot() {
        if (context == 0) return;
        StateLock lock;
        ContextPtr c = findContextLocked(context);
        if (c && c->attached_threads > 0) --c->attached_threads;
        context = 0;
    }
};
thread_local ThreadSlot t_slot;
thread_local uint32_t t_thread_id = 0;

// Process ids: the one recorded at the first set-up, and the current one
// (kept current by the fork handler, so the check costs two loads).
std::atomic<uint32_t> g_setup_pid{0};
std::atomic<uint32_t> g_current_pid{0};

void childAfterFork() {
    reinitLocksAfterFork();
    reinitHooksAfterFork();
    reinitScansAfterFork();
    reinitSemaphoreAfterFork();
    reinitBackendAfterFork();
    t_thread_id = 0;  // the forking thread has a new id in the child
    g_current_pid.store(static_cast<uint32_t>(getpid()), std::memory_order_relaxed);
}

struct ProcessSetup {
    ProcessSetup() {
        g_current_pid.store(static_cast<uint32_t>(getpid()), std::memory_order_relaxed);
        pthread_atfork(nullptr, nullptr, childAfterFork);
    }
};
ProcessSetup g_process_setup;

ContextPtr newContextLocked() {
    State& s = state();
    uint32_t id = s.next_context_id++;
    while (id == 0 || s.contexts.count(id) != 0) id = s.next_context_id++;
    auto c = std::make_shared<Context>();
    c->id = id;
    s.contexts.emplace(id, c);
    return c;
}

ContextPtr processContextLocked() {
    State& s = state();
    if (s.process_context != 0) {
        ContextPtr c = findContextLocked(s.process_context);
        if (c) return c;
    }
    ContextPtr c = newContextLocked();
    s.process_context = c->id;
    return c;
}

// The live context the calling thread is attached to, or null (a stale
// attachment to an ended context is dropped).
ContextPtr attachedContextLocked() {
    if (t_slot.context == 0) return nullptr;
    ContextPtr c = findContextLocked(t_slot.context);
    if (!c) t_slot.context = 0;
    return c;
}

void initSqlca(SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
}

int fail(SQLCA* sqlca, int32_t sqlcode, const char* token) {
    setOutcome(sqlca, sqlcode, "58004", token);
    return sqlcode;
}

}  // namespace

pthread_mutex_t* stateMutex() { return &g_state_mutex; }

std::atomic<uint64_t>& stateEpoch() {
    static std::atomic<uint64_t> epoch{1};
    return epoch;
}

State& state() {
    // Kept for the life of the process (reachable, never destroyed), so
    // thread-exit handlers may use it at any time.
    static State* s = new State;
    return *s;
}

void reinitLocksAfterFork() { g_state_mutex = PTHREAD_MUTEX_INITIALIZER; }

uint32_t threadId() {
    if (t_thread_id == 0) t_thread_id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return t_thread_id;
}

ContextPtr findContextLocked(uint32_t id) {
    if (id == 0) return nullptr;
    State& s = state();
    auto it = s.contexts.find(id);
    if (it == s.contexts.end() || !it->second->live.load()) return nullptr;
    return it->second;
}

ContextPtr effectiveContextLocked() {
    ContextPtr c = attachedContextLocked();
    return c ? c : processContextLocked();
}

ContextPtr effectiveContext() {
    StateLock lock;
    return effectiveContextLocked();
}

void dropStateAfterFork() {
    {
        StateLock lock;
        State& s = state();
        // The parent's contexts and links mean nothing here; their objects
        // are dropped without touching their locks.
        for (auto& entry : s.contexts) entry.second->live.store(false);
        s.contexts.clear();
        s.process_context = 0;
        s.links.clear();
        t_slot.context = 0;
    }
    dropCallStateAfterFork();
    dropScansAfterFork();
    resetResultSets();
}

}  // namespace rt

using namespace rt;

extern "C" int rtInitAppEnvironment(int32_t kind) {
    uint32_t setup = g_setup_pid.load(std::memory_order_relaxed);
    if (setup != 0 && setup == g_current_pid.load(std::memory_order_relaxed)) return 0;
    uint32_t now = static_cast<uint32_t>(getpid());
    g_current_pid.store(now, std::memory_order_relaxed);
    uint32_t expected = 0;
    if (g_setup_pid.compare_exchange_strong(expected, now)) return 0;
    if (expected == now) return 0;
    // First use in a child of the process that set the runtime up: the
    // runtime starts afresh here and says so once.
    if (g_setup_pid.compare_exchange_strong(expected, now)) {
        dropStateAfterFork();
        return RT_SQLCODE_FORKED_CHILD;
    }
    return 0;
}

extern "C" int rtSetContextType(int32_t type) {
    if (type != 0 && type != 1) return -1;
    StateLock lock;
    state().context_type = type;
    return 0;
}

extern "C" int rtBeginContext(uint32_t* context, int32_t option, int32_t reserved, SQLCA* sqlca) {
    initSqlca(sqlca);
    if (context == nullptr) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "context");
    if (takeOperationInjection(1001, sqlca)) return sqlca != nullptr ? sqlca->sqlcode : -1;
    StateLock lock;
    if (option == 0 && attachedContextLocked() != nullptr) {
        return fail(sqlca, RT_SQLCODE_CONTEXT_IN_USE, "rtBeginContext");
    }
    ContextPtr c = newContextLocked();
    if (option == 0) {
        t_slot.context = c->id;
        ++c->attached_threads;
    }
    *context = c->id;
    return 0;
}

extern "C" int rtEndContext(uint32_t* context, int32_t reserved1, int32_t reserved2, SQLCA* sqlca) {
    initSqlca(sqlca);
    if (context == nullptr) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "context");
    StateLock lock;
    State& s = state();
    ContextPtr c = findContextLocked(*context);
    if (!c || c->id == s.process_context) {
        return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "rtEndContext");
    }
    // Threads still attached find themselves in no context from now on; a
    // request running in it finishes (the object lives until then).
    c->live.store(false);
    s.contexts.erase(c->id);
    if (t_slot.context == c->id) t_slot.context = 0;
    *context = 0;
    return 0;
}

extern "C" int rtGetCurrentContext(uint32_t* out, int32_t reserved, SQLCA* sqlca) {
    initSqlca(sqlca);
    if (out == nullptr) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "context");
    StateLock lock;
    ContextPtr c = attachedContextLocked();
    if (!c && state().context_type == 0) c = processContextLocked();
    *out = c ? c->id : 0;
    return 0;
}

extern "C" int rtAttachContext(uint32_t context, int32_t reserved, SQLCA* sqlca) {
    initSqlca(sqlca);
    StateLock lock;
    ContextPtr target = findContextLocked(context);
    if (!target) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "rtAttachContext");
    ContextPtr current = attachedContextLocked();
    if (current == target) return 0;
    if (current) return fail(sqlca, RT_SQLCODE_CONTEXT_IN_USE, "rtAttachContext");
    t_slot.context = target->id;
    ++target->attached_threads;
    return 0;
}

extern "C" int rtDetachContext(uint32_t context, int32_t reserved, SQLCA* sqlca) {
    initSqlca(sqlca);
    if (context == 0) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "rtDetachContext");
    StateLock lock;
    if (t_slot.context == context) {
        ContextPtr c = findContextLocked(context);
        if (c && c->attached_threads > 0) --c->attached_threads;
        t_slot.context = 0;
        return 0;
    }
    // A thread not attached works in the process context; detaching from it
    // leaves it there.
    if (t_slot.context == 0 && context == state().process_context) return 0;
    return fail(sqlca, RT_SQLCODE_NOT_ATTACHED, "rtDetachContext");
}

extern "C" int rtInterruptContext(uint32_t context, int32_t reserved, SQLCA* sqlca) {
    initSqlca(sqlca);
    ContextPtr c;
    uint32_t link = 0;
    {
        StateLock lock;
        c = findContextLocked(context);
        if (!c) return fail(sqlca, RT_SQLCODE_BAD_CONTEXT, "rtInterruptContext");
        link = c->current_link;
        c->interrupts.fetch_add(1);
        // A request answered 16 goes on in the backend between calls.
        if (!c->request_active.load() && !c->backend_async.load()) return 0;
        c->interrupt_requested.store(true);
    }
    BackendHold hold;
    if (hold.backend() != nullptr) hold.backend()->interrupt(context, link);
    return 0;
}

bool rtInterruptRequested(uint32_t context) {
    StateLock lock;
    auto it = state().contexts.find(context);
    return it != state().contexts.end() && it->second->interrupt_requested.load();
}
