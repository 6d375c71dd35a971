// Runtime contexts and multithreading over the runtime's context calls.

#include "frame/runtime_contexts.h"

#include <cstring>
#include <mutex>

#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/svc_trace.h"
#include "vyrapp.h"
#include "vyrsys.h"
#include "vyrsysp.h"

std::atomic<uint8_t> cli_multithread_on{1};

namespace {

// Trace numbers of component 86.
constexpr uint32_t TRC_BEGIN = 78;
constexpr uint32_t TRC_END = 79;
constexpr uint32_t TRC_END_DEFAULT = 80;
constexpr uint32_t TRC_GET_CURRENT = 81;
constexpr uint32_t TRC_INTERRUPT = 82;
constexpr uint32_t TRC_DETACH = 83;
constexpr uint32_t TRC_DETACH_DEFAULT = 84;
constexpr uint32_t TRC_ATTACH = 85;
constexpr uint32_t TRC_ENSURE_DEFAULT = 86;

// The rtInitAppEnvironment result on which CLI_getCurrentContext checks for a process change
// before it fails.
constexpr int RT_CHILD_PROCESS = -1445;

// Atomic because CLI_defaultContext, CLI_endContext and CLI_getCurrentContext read it without
// taking cli_default_context_lock.
std::atomic<uint32_t> cli_default_context{0};
std::atomic<uint32_t> cli_last_process_id{0};
// Serialises the set-up and replacement of the default context.
std::mutex cli_default_context_lock;

void traceContext(uint32_t function, uint32_t probe, uint32_t context) {
    CLI_traceData(CLI_TRC_KIND_LATCH, CLI_TRC_WORKER, function, probe, sizeof context, &context);
}

// Callers test sqlcode after the runtime call, so a code left from an earlier call would read as a
// failure of the new one.
void clearSqlca(SQLCA* sqlca) { std::memset(sqlca, 0, sizeof *sqlca); }

// Moves the thread by detaching it from its current context and attaching the wanted one: with
// current 5 and *context 7, 5 is detached and then 7 attached. With *context 0 nothing is detached
// and a new context is begun instead.
int attachLater(uint32_t* context) {
    SQLCA sqlca;
    clearSqlca(&sqlca);
    uint32_t current = 0;
    int rc = rtGetCurrentContext(&current, 0, &sqlca);
    // A current context equal to *context gets no shortcut: it is detached and attached again.
    if (rc == 0 && sqlca.sqlcode == 0 && current != 0 && *context != 0) {
        traceContext(TRC_ATTACH, 1, current);
        clearSqlca(&sqlca);
        rc = rtDetachContext(current, 0, &sqlca);
        if (rc != 0 || sqlca.sqlcode != 0) return -1;
    }
    if (*context != 0) {
        traceContext(TRC_ATTACH, 3, *context);
        clearSqlca(&sqlca);
        rc = rtAttachContext(*context, 0, &sqlca);
        if (sqlca.sqlcode != 0) return -1;
        return rc;
    }
    clearSqlca(&sqlca);
    // Begun with option 0, where CLI_beginContext passes 1; no separate attach call follows on
    // this path.
    rtBeginContext(context, 0, 0, &sqlca);
    if (sqlca.sqlcode != 0) return -1;
    traceContext(TRC_ATTACH, 2, *context);
    // While cli_no_semaphore is set, CLI_ensureDefaultContext answers -1 before it looks at the
    // default context.
    if (rtInitAppEnvironment(1) != 0) {
        cli_no_semaphore = 1;
        return -1;
    }
    return 0;
}

// Prepares the runtime, then prefers the context the thread is already in: with *context 0 and
// current 9, *context becomes 9 and nothing is created. A non-zero *context is left as it is in
// that case, and the thread is not moved. A thread without a context goes on to attachLater.
int attachFirst(uint32_t* context) {
    rtSetContextType(1);
    // A failed set-up counts only when the process flag is not 1 either; context mode then goes
    // off for the whole process, not just for this thread.
    if (rtInitAppEnvironment(1) != 0 && ospGetAppProcessFlag() != 1) {
        cli_multithread_on = 0;
        cli_no_semaphore = 1;
        return -1;
    }
    SQLCA sqlca;
    clearSqlca(&sqlca);
    uint32_t current = 0;
    int rc = rtGetCurrentContext(&current, 0, &sqlca);
    if (rc == 0 && sqlca.sqlcode == 0 && current != 0) {
        if (*context == 0) *context = current;
        return rc;
    }
    return attachLater(context);
}

}  // namespace

uint32_t CLI_defaultContext() { return cli_default_context.load(); }

void CLI_setContextMode(uint8_t on) { cli_multithread_on = on; }

uint8_t CLI_contextModeOn() { return cli_multithread_on.load(); }

int CLI_beginContext(uint32_t* context) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_BEGIN);
    // Makes repeated calls harmless: a context that was already created is neither replaced nor
    // leaked.
    if (*context != 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_BEGIN, 0);
    SQLCA sqlca;
    clearSqlca(&sqlca);
    int rc = rtBeginContext(context, 1, 0, &sqlca);
    traceContext(TRC_BEGIN, 1, *context);
    // The runtime reports through two channels, the return code and sqlcode, and either one being
    // non-zero counts as failure.
    return CLI_traceExit(CLI_TRC_WORKER, TRC_BEGIN, (rc != 0 || sqlca.sqlcode != 0) ? -1 : 0);
}

int CLI_endContext(uint32_t* context) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_END);
    // The default context is left to CLI_endDefaultContext. In this case *context keeps its value
    // and the result is still 0.
    if (*context == 0 || *context == cli_default_context.load())
        return CLI_traceExit(CLI_TRC_WORKER, TRC_END, 0);
    traceContext(TRC_END, 1, *context);
    SQLCA sqlca;
    clearSqlca(&sqlca);
    int rc = rtEndContext(context, 0, 0, &sqlca);
    *context = 0;
    return CLI_traceExit(CLI_TRC_WORKER, TRC_END, (rc != 0 || sqlca.sqlcode != 0) ? -1 : 0);
}

int CLI_getCurrentContext(uint32_t* out) {
    // Returns before the entry record, so no exit record is due. A caller that must tell this 0
    // from a real answer has to preset *out, as CLI_probeMultithread does.
    if (cli_multithread_on.load() == 0) return 0;
    CLI_traceEntry(CLI_TRC_WORKER, TRC_GET_CURRENT);
    if (cli_default_context.load() == 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_GET_CURRENT, -2);
    SQLCA sqlca;
    clearSqlca(&sqlca);
    int rc = rtGetCurrentContext(out, 0, &sqlca);
    if (rc != 0 || sqlca.sqlcode != 0 || *out == 0) {
        *out = 0;
        return CLI_traceExit(CLI_TRC_WORKER, TRC_GET_CURRENT, -1);
    }
    traceContext(TRC_GET_CURRENT, 1, *out);
    // Runs only once a context was found; a failure here discards the handle already read.
    rc = rtInitAppEnvironment(1);
    if (rc != 0) {
        // When the recorded process id is non-zero and differs, this zeroes the default context,
        // so later calls answer -2 until CLI_ensureDefaultContext has made a new one.
        if (rc == RT_CHILD_PROCESS) CLI_checkProcessChange();
        *out = 0;
        return CLI_traceExit(CLI_TRC_WORKER, TRC_GET_CURRENT, -1);
    }
    return CLI_traceExit(CLI_TRC_WORKER, TRC_GET_CURRENT, 0);
}

int CLI_attachThreadContext(uint32_t* context, uint8_t first_call) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ATTACH);
    int rc = first_call ? attachFirst(context) : attachLater(context);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_ATTACH, rc);
}

int CLI_ensureDefaultContext() {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_ENSURE_DEFAULT);
    if (cli_no_semaphore != 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_ENSURE_DEFAULT, -1);
    // Held from the load to the store below, so two threads arriving together cannot each create a
    // default context.
    std::lock_guard<std::mutex> hold(cli_default_context_lock);
    uint32_t context = cli_default_context.load();
    bool existed = context != 0;
    int rc = CLI_attachThreadContext(&context, 1);
    cli_default_context = context;
    // `existed` was taken before the attach changed `context`. The tables are therefore set up
    // when the default context was 0 on entry, which is the case again after CLI_endDefaultContext
    // or a process change.
    if (rc == 0 && !existed) rc = CLI_initHandleTables();
    return CLI_traceExit(CLI_TRC_WORKER, TRC_ENSURE_DEFAULT, rc);
}

int CLI_detachContext(uint32_t context) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DETACH);
    // Because 0 is refused, CLI_detachDefaultContext answers -1 when there is no default context.
    if (context == 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_DETACH, -1);
    traceContext(TRC_DETACH, 1, context);
    SQLCA sqlca;
    clearSqlca(&sqlca);
    int rc = rtDetachContext(context, 0, &sqlca);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_DETACH, (rc != 0 || sqlca.sqlcode != 0) ? -1 : 0);
}

int CLI_interruptContext(uint32_t context) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_INTERRUPT);
    if (context == 0) return CLI_traceExit(CLI_TRC_WORKER, TRC_INTERRUPT, -1);
    traceContext(TRC_INTERRUPT, 1, context);
    SQLCA sqlca;
    clearSqlca(&sqlca);
    int rc = rtInterruptContext(context, 0, &sqlca);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_INTERRUPT, (rc != 0 || sqlca.sqlcode != 0) ? -1 : 0);
}

int CLI_detachDefaultContext() {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DETACH_DEFAULT);
    return CLI_traceExit(CLI_TRC_WORKER, TRC_DETACH_DEFAULT,
                         CLI_detachContext(cli_default_context.load()));
}

int CLI_endDefaultContext() {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_END_DEFAULT);
    std::lock_guard<std::mutex> hold(cli_default_context_lock);
    uint32_t context = cli_default_context.load();
    if (context != 0) {
        traceContext(TRC_END_DEFAULT, 1, context);
        SQLCA sqlca;
        clearSqlca(&sqlca);
        // Works on a local copy and its result is not examined: the default context is forgotten
        // and 0 returned in either case.
        rtEndContext(&context, 0, 0, &sqlca);
    }
    cli_default_context = 0;
    return CLI_traceExit(CLI_TRC_WORKER, TRC_END_DEFAULT, 0);
}

void CLI_checkProcessChange() {
    uint32_t pid = osGetProcessId();
    uint32_t last = cli_last_process_id.load();
    // A recorded id of 0 means no earlier check, so the first call only records. Example: 0 then
    // 100 keeps the context; a forked child with id 101 finds 100, drops the context and records
    // 101.
    if (last != 0 && last != pid) cli_default_context = 0;
    cli_last_process_id = pid;
}

uint8_t CLI_probeMultithread() {
    uint32_t current = 0;
    // With context mode off the call answers 0 and leaves `current` at 0, so the second test is
    // what turns that case into 1.
    if (CLI_getCurrentContext(&current) != 0 || current == 0) return 1;
    uint32_t probe = 0;
    if (CLI_beginContext(&probe) != 0) return 1;
    // Compared before CLI_endContext, which sets `probe` to 0. The mode is switched on only after
    // the test passed; a failed probe leaves it unchanged.
    bool passed = probe != current;
    CLI_endContext(&probe);
    if (!passed) return 1;
    cli_multithread_on = 1;
    return 0;
}
