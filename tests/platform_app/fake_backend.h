// A backend for runtime tests: records what reaches it, answers CONNECT
// with the default personality, and can hold a request until interrupted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/personality.h"
#include "app/rt_backend.h"
#include "vyrrt_test.h"

// Stands in for the database side of the runtime, and supplies the fixture and call helpers that
// tests drive it with. The helpers build a program id and runtime info, then go through
// rtStartCall, rtCall and rtStopCall; what arrives at the registered backend is logged under one
// mutex for the test to inspect. Links gain open work in execute and lose it on commit, rollback
// or close, which is what inUnitOfWork reports. With hold_execute set, execute blocks until
// interrupt names its context, so the interrupt has to come from another thread.
struct FakeBackend : RtBackend {
    struct Seen {
        std::string op;
        uint32_t context = 0;
        uint32_t link = 0;
        uint16_t section = 0;
        bool reopen = false;
        bool asynchronous = false;
        std::string text;
        // Pointers as the caller passed them; the areas they point to are not copied, so compare
        // addresses rather than read through them after the call.
        std::vector<cli_sqlda*> compound_sqldas;
    };

    std::mutex mutex;
    std::vector<Seen> seen;
    std::vector<rt_connect_request> connects;
    std::vector<std::pair<uint32_t, rt_close_reason>> closes;
    std::vector<std::pair<uint32_t, uint32_t>> interrupts;  // context, link
    std::set<uint32_t> open_work;                           // links with work open
    std::atomic<bool> hold_execute{false};                  // EXECUTE waits for an interrupt
    std::atomic<int> waiting{0};
    // An entry stays until a held execute consumes it, so an interrupt that arrives early makes
    // the next held execute of that context return at once. Repeated interrupts before that count
    // as one.
    std::set<uint32_t> interrupted;  // contexts
    std::condition_variable wake;

    // A test's backend lives on its stack: it leaves the runtime before it goes.
    ~FakeBackend() override {
        // The check keeps a backend that was registered later in place.
        if (rtRegisteredBackend() == this) rtRegisterBackend(nullptr);
    }

    // Takes the mutex itself, and std::mutex is not recursive, so callers must lock after this
    // returns, as commit and rollback do.
    void note(const char* op, const rt_request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        Seen s;
        s.op = op;
        s.context = r.context;
        s.link = r.link;
        s.section = r.section;
        s.reopen = r.reopen;
        s.asynchronous = r.asynchronous;
        // A std::string cannot be built from a null pointer; a request without text is logged with
        // an empty one.
        if (r.text != nullptr) s.text = r.text;
        for (const rt_compound_item& item : r.compound)
            s.compound_sqldas.push_back(item.input_sqlda);
        seen.push_back(s);
    }
    std::vector<std::string> ops() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const Seen& s : seen) out.push_back(s.op);
        return out;
    }

    void connect(const rt_connect_request& req, SQLCA* sqlca) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            connects.push_back(req);
        }
        // The refused attempt is already in connects by now. Returning here keeps the success
        // answer below from overwriting -1013.
        if (req.alias == "NOSUCH") {
            rtSetSqlcaOutcome(sqlca, -1013, "42705", {req.alias});
            return;
        }
        rtFillConnectSqlca(*rtDefaultPersonality(), req.user.empty() ? "TESTER" : req.user,
                           req.alias, sqlca);
    }
    void connectInfo(uint32_t, uint32_t, SQLCA* sqlca) override {
        rtFillConnectSqlca(*rtDefaultPersonality(), "TESTER", "INFO", sqlca);
    }
    void closeLink(uint32_t link, rt_close_reason reason, SQLCA*) override {
        std::lock_guard<std::mutex> lock(mutex);
        closes.emplace_back(link, reason);
        open_work.erase(link);
    }
    void prepare(const rt_request& r, SQLCA*) override { note("prepare", r); }
    void describe(const rt_request& r, SQLCA*) override { note("describe", r); }
    void open(const rt_request& r, SQLCA*) override { note("open", r); }
    void fetch(const rt_request& r, SQLCA* sqlca) override {
        note("fetch", r);
        // A recognisable value by which a test can tell that the backend's SQLCA reached the
        // caller.
        sqlca->sqlerrd[2] = 7;
    }
    void close(const rt_request& r, SQLCA*) override { note("close", r); }
    void execute(const rt_request& r, SQLCA* sqlca) override {
        note("execute", r);
        {
            // Work is marked open before any wait, so the link counts as in a unit of work while
            // execute is held and also after it is interrupted.
            std::lock_guard<std::mutex> lock(mutex);
            open_work.insert(r.link);
        }
        // Read once per call: clearing the flag later does not release an execute that is already
        // waiting.
        if (!hold_execute.load()) return;
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        // Waiting releases the mutex, which lets interrupt and the other methods run. The
        // predicate sends the thread back to sleep when the wake-up was meant for another context.
        wake.wait(lock, [&] { return interrupted.count(r.context) != 0; });
        // Consumed here, so that the next held execute of this context waits for an interrupt of
        // its own.
        interrupted.erase(r.context);
        --waiting;
        rtSetSqlcaOutcome(sqlca, RT_SQLCODE_INTERRUPTED, "57014");
    }
    void executeImmediate(const rt_request& r, SQLCA*) override { note("executeImmediate", r); }
    void commit(const rt_request& r, SQLCA*) override {
        note("commit", r);
        std::lock_guard<std::mutex> lock(mutex);
        open_work.erase(r.link);
    }
    void rollback(const rt_request& r, SQLCA*) override {
        note("rollback", r);
        std::lock_guard<std::mutex> lock(mutex);
        open_work.erase(r.link);
    }
    void compound(const rt_request& r, std::vector<rt_diag_header>* diagnostics,
                  SQLCA* sqlca) override {
        note("compound", r);
        // Whatever the request holds, one diagnostic blames statement 2 with -803. Its token text
        // is X plus the separator, hence length 2, and the SQLCA carries the same code.
        rt_diag_header d{};
        d.statement = 2;
        d.sqlcode = -803;
        std::memcpy(d.sqlstate, "23505", 5);
        d.tokens_length = 2;
        d.tokens[0] = 'X';
        d.tokens[1] = SQLCA_TOKEN_SEPARATOR;
        diagnostics->push_back(d);
        rtSetSqlcaOutcome(sqlca, -803, "23505", {"X"});
    }
    void interrupt(uint32_t context, uint32_t link) override {
        std::lock_guard<std::mutex> lock(mutex);
        interrupts.emplace_back(context, link);
        interrupted.insert(context);
        // Several contexts may wait on this one condition variable; waking a single thread could
        // pick the wrong one and leave the right one asleep.
        wake.notify_all();
    }
    bool inUnitOfWork(uint32_t link) override {
        std::lock_guard<std::mutex> lock(mutex);
        return open_work.count(link) != 0;
    }
};

// Each test gets its own instance directory and a runtime in its state at
// load; no backend is left registered.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vyr-rt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        instance_ = pattern;
        setenv("VYRINSTANCE", instance_.c_str(), 1);
        rtRegisterBackend(nullptr);
        rtTestReset();
    }
    void TearDown() override {
        rtRegisterBackend(nullptr);
        rtTestReset();
        std::string command = "rm -rf '" + instance_ + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << instance_;
    }
    std::string instance_;
};

// Program id of a package, as the driver stores them.
inline cli_program_id programId(const char* package) {
    cli_program_id id;
    std::memcpy(id.header, "oAABAGAD", 8);
    std::memcpy(id.creator, "NULLID  ", 8);
    // The fields have fixed width and no terminator. Blanks go in first, so a short name such as
    // ABC ends up followed by five blanks, and a name over eight characters is cut.
    std::memset(id.package, ' ', 8);
    std::memcpy(id.package, package, std::min<size_t>(8, std::strlen(package)));
    std::memcpy(id.token, "TOKEN001", 8);
    std::memcpy(id.level, "01111   ", 8);
    return id;
}

inline cli_runtime_info runtimeInfo(uint16_t wchar_type = 0) {
    cli_runtime_info info;
    std::memcpy(info.eye, "SQLARTIN", 8);
    info.version = 2;
    info.wchar_type = wchar_type;
    std::memcpy(info.blanks, "    ", 4);
    return info;
}

// One complete call without lists; returns the sqlcode and fills *sqlca.
inline int simpleCall(uint16_t call_type, uint16_t section, SQLCA* sqlca,
                      const char* package = "SQLL16N3") {
    cli_program_id id = programId(package);
    cli_runtime_info info = runtimeInfo();
    rtStartCall(&id, &info, sqlca);
    // The code is kept before rtStopCall so that the caller gets the result of the call itself.
    int rc = rtCall(call_type, section, 0, 0, 0);
    rtStopCall(0);
    return rc;
}

// CONNECT to an alias in share mode (connect function 4); returns the sqlcode.
inline int connectTo(const char* alias, SQLCA* sqlca) {
    cli_program_id id = programId("SQLL16N3");
    cli_runtime_info info = runtimeInfo();
    // Zero-filled, and the copy below stops at 18 characters, so the last byte stays a terminator.
    // The host variable is passed with the full 19 bytes, whatever the alias length.
    char buffer[19] = {};
    std::strncpy(buffer, alias, sizeof(buffer) - 1);
    rt_host_var var{460, sizeof(buffer), buffer, nullptr};
    rtStartCall(&id, &info, sqlca);
    // The input list is allocated for one element before element 0 is set, and rtCall then refers
    // to it by its list number.
    rtAllocHostVars(CLI_LIST_INPUT, 1, 2, 0);
    rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
    int rc = rtCall(29, 4, CLI_LIST_INPUT, 0, 0);
    rtStopCall(0);
    return rc;
}
