// Process state of the runtime shared by its parts: contexts, links and the
// lock that guards them. Internal to platform/app.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rt_backend.h"
#include "vyrapp.h"
#include "vyrrt_test.h"

namespace rt {

// A runtime context. Looked up by id under the state lock; the call mutex
// serialises requests in it.
struct Context {
    uint32_t id = 0;
    std::atomic<bool> live{true};
    std::atomic<bool> request_active{false};
    std::atomic<bool> interrupt_requested{false};
    std::atomic<bool> backend_async{false};  // the last call answered 16: work goes on
    std::atomic<uint32_t> interrupts{0};
    std::mutex call_mutex;
    // Under the state lock:
    uint32_t current_link = 0;
    uint8_t async_outstanding = 0;
    uint32_t attached_threads = 0;
};
using ContextPtr = std::shared_ptr<Context>;

// A link opened by the backend.
struct Link {
    uint32_t id = 0;
    std::string alias;       // as connected, blank-trimmed
    uint32_t opened_in = 0;  // context of the CONNECT
    bool lost = false;       // failed; calls answer RT_SQLCODE_LINK_LOST
};

struct State {
    std::map<uint32_t, ContextPtr> contexts;
    uint32_t next_context_id = 1;  // never restarts, so stale ids stay stale
    uint32_t process_context = 0;  // context of threads not attached
    int32_t context_type = 0;
    std::map<uint32_t, Link> links;
    uint32_t next_link_id = 1;
};

// The state lock (a plain mutex, re-initialised in a forked child).
pthread_mutex_t* stateMutex();
State& state();

// Advanced each time a holder of StateLock lets it go, so that what a
// thread read under the lock (its context, the context's current link and
// that link's state) stays valid for as long as the epoch is unchanged.
std::atomic<uint64_t>& stateEpoch();

class StateLock {
public:
    StateLock() { pthread_mutex_lock(stateMutex()); }
    ~StateLock() {
        stateEpoch().fetch_add(1, std::memory_order_release);
        pthread_mutex_unlock(stateMutex());
    }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

// The state lock for a holder that changes nothing: the epoch stays.
class StateReadLock {
public:
    StateReadLock() { pthread_mutex_lock(stateMutex()); }
    ~StateReadLock() { pthread_mutex_unlock(stateMutex()); }
    StateReadLock(const StateReadLock&) = delete;
    StateReadLock& operator=(const StateReadLock&) = delete;
};

// Context of the calling thread: the one it is attached to when that is
// live, else the process context (created on first use). Never null.
ContextPtr effectiveContext();
// The same, for a caller that holds the state lock.
ContextPtr effectiveContextLocked();
// The live context with that id, or null. Caller holds the state lock.
ContextPtr findContextLocked(uint32_t id);

// Forgets a link: removed from the table and from every context's current
// link. Caller holds the state lock.
void forgetLinkLocked(uint32_t link);

// Backend access: calls run under a shared hold so that registration waits.
class BackendHold {
public:
    BackendHold();
    ~BackendHold();
    BackendHold(const BackendHold&) = delete;
    BackendHold& operator=(const BackendHold&) = delete;
    RtBackend* backend() const { return backend_; }

private:
    RtBackend* backend_;
};

// Fills the SQLCA with a runtime outcome: sqlcode, SQLSTATE, one token.
void setOutcome(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate, const char* token);

// Fork handling: re-initialise locks in the child (called by the fork
// handler) and drop the parent's state (called on the child's first set-up).
void reinitLocksAfterFork();
void reinitSemaphoreAfterFork();
void reinitBackendAfterFork();
void reinitHooksAfterFork();
void reinitScansAfterFork();
void dropStateAfterFork();
void dropCallStateAfterFork();
void dropScansAfterFork();

// The current value of a client setting (RT_SETTING_...; 0 for an unknown one).
uint16_t clientSetting(uint16_t setting);
// Client settings back to their defaults.
void resetClientSettings();
// Directory scans closed.
void closeAllScans();
// Result-set handles and section records forgotten.
void resetResultSets();
void forgetSectionsOfLinkLocked(uint32_t link);

// Test-hook entry points used by the runtime itself.
struct Injection;
// Whether any injection waits (a plain load: no lock).
bool injectionsPending();
// For rtCall: the injection firing on this call, if any (copied out).
bool takeCallInjection(uint16_t call_type, int32_t* sqlcode, std::string* sqlstate,
                       std::vector<std::string>* tokens, int* kind);
// For other operations: fills the SQLCA (when given) and returns true when
// an injection fires.
bool takeOperationInjection(uint16_t op, SQLCA* sqlca);
enum InjectionKind { INJECT_SQLCODE = 1, INJECT_ALLOC = 2, INJECT_LOST_LINK = 3 };

// The call log (test hook): one record per rtCall, kept only once a test
// hook has been called in the process (callLogRecording()).
bool callLogRecording();
void appendCallLog(rt_test_call&& record);
uint64_t nextCallSequence();

// Thread id of the caller (gettid), cached per thread.
uint32_t threadId();

}  // namespace rt
