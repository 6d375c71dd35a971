// Test hooks: the call log, one-shot outcome injection, the context view
// and the reset of the runtime's state.
#include <pthread.h>

#include <deque>
#include <string>
#include <vector>

#include "rt_state.h"
#include "vyrrt_test.h"

namespace rt {
namespace {

// Lets tests observe runtime calls, replace their outcomes and return the runtime to a clean
// start. The rtTest functions queue injections, which the runtime consumes through
// takeCallInjection or takeOperationInjection, both built on takeInjection; finished calls arrive
// through appendCallLog. The log and the injection list share one hook mutex, while atomics let
// callers learn without it whether there is anything to do. Using a hook also switches call
// recording on for the rest of the process.
constexpr size_t kLogLimit = 10000;

pthread_mutex_t g_hook_mutex = PTHREAD_MUTEX_INITIALIZER;

class HookLock {
public:
    HookLock() { pthread_mutex_lock(&g_hook_mutex); }
    ~HookLock() { pthread_mutex_unlock(&g_hook_mutex); }
};

struct PendingInjection {
    uint16_t call_type = 0;
    // Matching operations left, counting the one that fires: with 3, two operations bring it to 1
    // and the third fires.
    uint32_t remaining = 0;
    int kind = INJECT_SQLCODE;
    int32_t sqlcode = 0;
    std::string sqlstate;
    std::vector<std::string> tokens;
};

std::deque<rt_test_call>& callLog() {
    static auto* log = new std::deque<rt_test_call>;
    return *log;
}

std::vector<PendingInjection>& injections() {
    static auto* list = new std::vector<PendingInjection>;
    return *list;
}

std::atomic<uint64_t> g_sequence{0};
// The call log records only once a test has used a test hook: until then a
// call costs no record (the log is empty for processes that never ask).
std::atomic<bool> g_recording{false};

void startRecording() {
    if (!g_recording.load(std::memory_order_relaxed)) g_recording.store(true);
}
// Injections waiting; lets every call without one skip the hook lock.
std::atomic<size_t> g_pending{0};

void addInjection(PendingInjection&& injection) {
    // A count of 0 means the same as 1: fire on the next match.
    if (injection.remaining == 0) injection.remaining = 1;
    HookLock lock;
    injections().push_back(std::move(injection));
    // Stored while the lock is held, so the count follows the list through concurrent additions
    // and removals.
    g_pending.store(injections().size());
}

// Counts one operation of `call_type` against every matching injection and
// takes out the first one that fires. Others reaching their count on the
// same operation wait for the next one.
bool takeInjection(uint16_t call_type, bool is_call, PendingInjection* out) {
    if (g_pending.load() == 0) return false;
    HookLock lock;
    std::vector<PendingInjection>& list = injections();
    bool fired = false;
    for (size_t i = 0; i < list.size();) {
        PendingInjection& p = list[i];
        // RT_TEST_ANY_CALL matches rtCall requests only; other operations need their exact code.
        bool matches = p.call_type == call_type || (is_call && p.call_type == RT_TEST_ANY_CALL);
        if (!matches) {
            ++i;
            continue;
        }
        // Counting goes on after one has fired. With A at 1 and B at 2, the first operation fires
        // A and lowers B to 1, and the second fires B.
        if (p.remaining > 1) {
            --p.remaining;
            ++i;
            continue;
        }
        if (fired) {
            ++i;
            continue;
        }
        *out = std::move(p);
        // The index stays put because the next entry moves into this slot and must be counted as
        // well; p no longer refers to the fired injection.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        g_pending.store(list.size());
        fired = true;
    }
    return fired;
}

}  // namespace

// A thread that held the mutex in the parent does not exist in the child and could never unlock
// it. The log, injections and recording flag are left as inherited.
void reinitHooksAfterFork() { g_hook_mutex = PTHREAD_MUTEX_INITIALIZER; }

bool callLogRecording() { return g_recording.load(std::memory_order_relaxed); }

void appendCallLog(rt_test_call&& record) {
    HookLock lock;
    std::deque<rt_test_call>& log = callLog();
    // At 10000 records the oldest makes room for the new one.
    if (log.size() >= kLogLimit) log.pop_front();
    log.push_back(std::move(record));
}

// fetch_add returns the old value, so the added 1 makes the first number 1 and leaves 0 unused.
uint64_t nextCallSequence() { return g_sequence.fetch_add(1) + 1; }

bool injectionsPending() { return g_pending.load(std::memory_order_relaxed) != 0; }

bool takeCallInjection(uint16_t call_type, int32_t* sqlcode, std::string* sqlstate,
                       std::vector<std::string>* tokens, int* kind) {
    PendingInjection p;
    // The outputs are written only when an injection fires, so on false the caller's values stand.
    if (!takeInjection(call_type, true, &p)) return false;
    *sqlcode = p.sqlcode;
    *sqlstate = p.sqlstate;
    *tokens = p.tokens;
    *kind = p.kind;
    return true;
}

bool takeOperationInjection(uint16_t op, SQLCA* sqlca) {
    PendingInjection p;
    if (!takeInjection(op, false, &p)) return false;
    // Without an SQLCA the injection is still used up and the result alone reports it.
    if (sqlca != nullptr) {
        // The views point into the strings of p, which therefore has to outlive the call below.
        std::vector<std::string_view> views(p.tokens.begin(), p.tokens.end());
        rtSetSqlcaOutcome(sqlca, p.sqlcode, p.sqlstate.empty() ? nullptr : p.sqlstate.c_str(),
                          views);
        // An injected "success" of an operation without an outcome still fails.
        if (sqlca->sqlcode == 0) sqlca->sqlcode = -1;
    }
    return true;
}

}  // namespace rt

using namespace rt;

std::vector<rt_test_call> rtTestCallLog() {
    startRecording();
    HookLock lock;
    // The copy is made under the lock, so a test can walk it while other threads go on logging.
    return std::vector<rt_test_call>(callLog().begin(), callLog().end());
}

void rtTestClearCallLog() {
    startRecording();
    HookLock lock;
    callLog().clear();
}

void rtTestInjectSqlcode(uint16_t call_type, uint32_t nth, int32_t sqlcode, const char* sqlstate,
                         const std::vector<std::string>& tokens) {
    startRecording();
    PendingInjection p;
    p.call_type = call_type;
    p.remaining = nth;
    p.kind = INJECT_SQLCODE;
    p.sqlcode = sqlcode;
    if (sqlstate != nullptr) p.sqlstate = sqlstate;
    p.tokens = tokens;
    addInjection(std::move(p));
}

void rtTestInjectAllocFailure(uint16_t call_type, uint32_t nth) {
    startRecording();
    PendingInjection p;
    p.call_type = call_type;
    p.remaining = nth;
    p.kind = INJECT_ALLOC;
    // takeOperationInjection ignores kind, so code, SQLSTATE and token have to describe the
    // failure on their own.
    p.sqlcode = RT_SQLCODE_NO_MEMORY;
    p.sqlstate = "57011";
    p.tokens = {"memory"};
    addInjection(std::move(p));
}

void rtTestInjectLostLink(uint16_t call_type, uint32_t nth) {
    startRecording();
    PendingInjection p;
    p.call_type = call_type;
    p.remaining = nth;
    p.kind = INJECT_LOST_LINK;
    p.sqlcode = RT_SQLCODE_LINK_LOST;
    p.sqlstate = "08001";
    p.tokens = {"link lost"};
    addInjection(std::move(p));
}

size_t rtTestPendingInjections() {
    startRecording();
    HookLock lock;
    return injections().size();
}

void rtTestClearInjections() {
    startRecording();
    HookLock lock;
    injections().clear();
    g_pending.store(0);
}

rt_test_context_info rtTestContextInfo(uint32_t context) {
    startRecording();
    rt_test_context_info info;
    StateLock lock;
    ContextPtr c = findContextLocked(context);
    // An id without a live context yields the info with its default values.
    if (!c) return info;
    info.live = true;
    info.current_link = c->current_link;
    info.async_outstanding = c->async_outstanding;
    info.request_active = c->request_active.load();
    info.interrupts = c->interrupts.load();
    info.attached_threads = c->attached_threads;
    return info;
}

void rtTestReset() {
    startRecording();
    {
        BackendHold hold;
        std::vector<uint32_t> links;
        {
            // Only the ids are collected here. The state mutex is released before closeLink runs,
            // so the backend is not called with it held.
            StateLock lock;
            for (const auto& entry : state().links) links.push_back(entry.first);
        }
        for (uint32_t link : links) {
            if (hold.backend() != nullptr) {
                SQLCA sqlca;
                osInitSqlca(&sqlca);
                hold.backend()->closeLink(link, RT_CLOSE_SHUTDOWN, &sqlca);
            }
        }
        StateLock lock;
        State& s = state();
        // Links leave the table whether or not a backend was there to close them, and whatever
        // outcome closeLink gave.
        for (uint32_t link : links) forgetLinkLocked(link);
        // Contexts are shared pointers, so another thread may still hold one after the map is
        // cleared; the flag tells it that the context has ended. The id counters are not reset,
        // which keeps old ids from being reused.
        for (auto& entry : s.contexts) entry.second->live.store(false);
        s.contexts.clear();
        s.process_context = 0;
        s.context_type = 0;
    }
    resetClientSettings();
    closeAllScans();
    resetResultSets();
    // Both functions take the hook mutex themselves, so it must not be held here.
    rtTestClearCallLog();
    rtTestClearInjections();
}
