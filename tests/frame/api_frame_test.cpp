// The entry and exit protocol: validation and refusals, the asynchronous
// rule, the API name and cleared diagnostics, the lock exchange under both
// concurrency modes, and the "not yet" answers of the exported functions.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame_blocks.h"
#include "temp_instance.h"
#include "vyrcli.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the trace callback that CLI_runApi expects, so the tests that call the frame
// directly write no trace records.
auto noTrace = [](uint8_t, int16_t) {};

// The state is copied by its length of five characters, without relying on a terminator. An empty
// list gives an empty string, so a missing record shows up as a failed comparison and not as a
// null access.
std::string firstState(cli_diag_list* list) {
    cli_diag_rec* rec = CLI_firstDiagRecord(list);
    return rec != nullptr ? std::string(rec->sqlstate, 5) : std::string();
}

std::string firstText(cli_diag_list* list) {
    cli_diag_rec* rec = CLI_firstDiagRecord(list);
    return rec != nullptr ? std::string(rec->text) : std::string();
}

// True when another thread can take and give back the runtime semaphore.
bool semaphoreIsFree() {
    // The request has to come from another thread, because the question is whether the calling
    // thread still holds the semaphore after its API call.
    auto done = std::async(std::launch::async, [] {
        if (CLI_acquireRuntimeSemaphore() != 0) return false;
        return CLI_releaseRuntimeSemaphore() == 0;
    });
    // A wait longer than two seconds counts as held. The result is fetched only once it is ready,
    // so get() itself does not block here.
    return done.wait_for(2s) == std::future_status::ready && done.get();
}

// True when another thread can take and give back the latch.
bool latchIsFree(cli_latch* latch) {
    // Blocks made without multithread support have no latches, and a missing latch cannot be held.
    if (latch == nullptr) return true;
    auto done = std::async(std::launch::async, [latch] {
        return CLI_acquireLatch(latch) == 0 && CLI_releaseLatch(latch) == 0;
    });
    return done.wait_for(2s) == std::future_status::ready && done.get();
}

class ApiFrame : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        env = CLI_testMakeEnv(multithread());
        ASSERT_NE(env, nullptr);
        // Both statements belong to one connection. The tests need such a pair because the pending
        // call and the statement lock exchange are matters of the connection, not of a single
        // statement.
        dbc = CLI_testMakeDbc(env);
        ASSERT_NE(dbc, nullptr);
        a = CLI_testMakeStmt(dbc);
        b = CLI_testMakeStmt(dbc);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override {
        // The statements are freed before the connection they point to.
        CLI_testFreeStmt(a);
        CLI_testFreeStmt(b);
        CLI_testFreeDbc(dbc);
    }
    bool multithread() const { return GetParam(); }

    // Tests call this as their last step, after successes, refusals and exceptions alike:
    // whichever way a call leaves the frame, the semaphore and the latches must have been given
    // back.
    void expectNothingHeld() {
        EXPECT_TRUE(semaphoreIsFree());
        EXPECT_TRUE(latchIsFree(dbc->entry_latch));
        EXPECT_TRUE(latchIsFree(dbc->call_latch));
        EXPECT_TRUE(latchIsFree(a->stmt_latch));
    }

    CliTempInstance instance;
    cli_env* env = nullptr;
    cli_dbc* dbc = nullptr;
    cli_stmt* a = nullptr;
    cli_stmt* b = nullptr;
};

// A test-only asynchronous worker: still executing on its first call, done
// when the pending call is resumed.
struct AsyncWorker {
    int calls = 0;
    int resumed = 0;
    int16_t operator()(cli_api_call& call) {
        ++calls;
        // The frame sets reentry when the pending function is called again on the pending
        // statement. A first call therefore gives SQL_STILL_EXECUTING and the repeated one
        // SQL_SUCCESS.
        if (call.reentry) {
            ++resumed;
            return SQL_SUCCESS;
        }
        return SQL_STILL_EXECUTING;
    }
};

TEST_P(ApiFrame, APendingCallRefusesOthersAndResumes) {
    AsyncWorker worker;
    // The worker is taken by reference and wrapped in a lambda, so its counters add up over
    // several calls of the frame instead of being lost with a copy.
    auto run = [&](const cli_api_desc& desc, cli_stmt* stmt, AsyncWorker& w) {
        return CLI_runApi(desc, CLI_testOdbc(stmt), nullptr, noTrace,
                          [&](cli_api_call& call) { return w(call); });
    };
    ASSERT_EQ(run(CLI_API_EXECDIRECT, a, worker), SQL_STILL_EXECUTING);
    // The pending call is recorded on the connection as a flag, a statement handle and a function
    // number. A later call resumes it only when both the statement and the function match.
    EXPECT_EQ(dbc->async_pending, 1);
    EXPECT_EQ(dbc->pending_stmt, a->handle);
    EXPECT_EQ(dbc->pending_function, SQL_API_SQLEXECDIRECT);

    struct Refused {
        const char* title;
        const cli_api_desc& desc;
        cli_stmt* stmt;
    };
    // The pending pair is statement a with SQLExecDirect. The rows differ from it in both parts,
    // in the statement alone and in the function alone, so a check of just one part would let a
    // row through.
    const Refused refused[] = {
        {"another statement, another function", CLI_API_EXECUTE, b},
        {"another statement, the same function", CLI_API_EXECDIRECT, b},
        {"the same statement, another function", CLI_API_FETCH, a},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.title);
        AsyncWorker other;
        EXPECT_EQ(run(r.desc, r.stmt, other), SQL_ERROR);
        // The refusal comes before the worker is reached. S1010 is recorded on the statement of
        // the refused call, which in the last row is the pending statement itself.
        EXPECT_EQ(other.calls, 0);
        EXPECT_EQ(firstState(&r.stmt->diag), "S1010");
        // The pending record stays as it was.
        EXPECT_EQ(dbc->async_pending, 1);
        EXPECT_EQ(dbc->pending_stmt, a->handle);
        EXPECT_EQ(dbc->pending_function, SQL_API_SQLEXECDIRECT);
    }
    // The exported function refuses the same way.
    EXPECT_EQ(SQLExecute(CLI_testOdbc(b)), SQL_ERROR);
    EXPECT_EQ(firstState(&b->diag), "S1010");
    EXPECT_EQ(dbc->async_pending, 1);

    // A function outside the rule still runs.
    int ran = 0;
    EXPECT_EQ(CLI_runApi(CLI_API_ROWCOUNT, CLI_testOdbc(b), nullptr, noTrace,
                         [&](cli_api_call&) -> int16_t {
                             ++ran;
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dbc->async_pending, 1);

    // The pending call resumes and ends; the connection is free again.
    EXPECT_EQ(run(CLI_API_EXECDIRECT, a, worker), SQL_SUCCESS);
    // The worker has been entered twice by now, and only the second entry was marked as a
    // resumption.
    EXPECT_EQ(worker.resumed, 1);
    EXPECT_EQ(dbc->async_pending, 0);
    // A fresh worker on the other statement starts as a first call, which shows that nothing of
    // the old pending record is left. It is then run to its end so that no call is pending when
    // the blocks are freed.
    AsyncWorker later;
    EXPECT_EQ(run(CLI_API_EXECUTE, b, later), SQL_STILL_EXECUTING);
    EXPECT_EQ(run(CLI_API_EXECUTE, b, later), SQL_SUCCESS);
    expectNothingHeld();
}

TEST_P(ApiFrame, RefusedHandlesRecordNothingAndHoldNothing) {
    // The second argument of 1 makes this a statement of the driver's own, which the API must
    // refuse although its slot is filled and in use.
    cli_stmt* internal = CLI_testMakeStmt(dbc, 1);
    ASSERT_NE(internal, nullptr);
    cli_stmt* dropped = CLI_testMakeStmt(dbc);
    ASSERT_NE(dropped, nullptr);
    dropped->in_use = 0;  // kept for re-use

    struct Case {
        const char* title;
        SQLHANDLE handle;
        cli_diag_list* list;
    };
    // In the second row the low 32 bits are the valid handle of a, and only bit 40 is extra. A
    // lookup that cut the value to 32 bits would accept it. The first three rows have no block of
    // their own, so there is no list to examine.
    const Case cases[] = {
        {"null handle", SQL_NULL_HANDLE, nullptr},
        {"a value above 32 bits", reinterpret_cast<SQLHANDLE>(uintptr_t{1} << 40 | a->handle),
         nullptr},
        {"a slot beyond the table", CLI_handleToOdbc(100000), nullptr},
        {"a statement kept for re-use", CLI_testOdbc(dropped), &dropped->diag},
        {"a statement the driver made for itself", CLI_testOdbc(internal), &internal->diag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int ran = 0;
        EXPECT_EQ(CLI_runApi(CLI_API_EXECUTE, c.handle, nullptr, noTrace,
                             [&](cli_api_call&) -> int16_t {
                                 ++ran;
                                 return SQL_SUCCESS;
                             }),
                  SQL_INVALID_HANDLE);
        EXPECT_EQ(ran, 0);
        if (c.list != nullptr) {
            EXPECT_EQ(CLI_diagRecordCount(c.list), 0);
        }
        // The exported function must give the same answer as the direct call of the frame.
        EXPECT_EQ(SQLExecute(c.handle), SQL_INVALID_HANDLE);
    }
    // A statement handle is no connection handle.
    EXPECT_EQ(SQLGetInfo(CLI_handleToOdbc(60000), 0, nullptr, 0, nullptr), SQL_INVALID_HANDLE);

    // The block is marked as in use again so that it is freed like an ordinary statement.
    dropped->in_use = 1;
    CLI_testFreeStmt(dropped);
    CLI_testFreeStmt(internal);
    expectNothingHeld();
}

TEST_P(ApiFrame, AFailedEnvironmentIsRefusedOnlyWhereItMustBe) {
    // The flag is set by hand, which gives the state of a failed set-up without having to make one
    // fail.
    env->init_failed = 1;
    EXPECT_EQ(
        SQLDataSources(CLI_testOdbc(env), SQL_FETCH_NEXT, nullptr, 0, nullptr, nullptr, 0, nullptr),
        SQL_INVALID_HANDLE);
    SQLHDBC out = reinterpret_cast<SQLHDBC>(7);
    EXPECT_EQ(SQLAllocConnect(CLI_testOdbc(env), &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(out, nullptr);
    int ran = 0;
    // SQLFreeEnv has to get through, or a failed environment could never be released. Its worker
    // receives the same block that the other two functions were refused.
    EXPECT_EQ(CLI_runApi(CLI_API_FREEENV, CLI_testOdbc(env), nullptr, noTrace,
                         [&](cli_api_call& call) -> int16_t {
                             ++ran;
                             EXPECT_EQ(call.env, env);
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
    EXPECT_EQ(ran, 1);
    env->init_failed = 0;
    expectNothingHeld();
}

TEST_P(ApiFrame, StoresTheApiNameAndClearsTheListAndSqlca) {
    // These two records and the SQLCODE stand for what an earlier call left behind. They are
    // checked inside the worker, because the clearing must happen before it runs: cleared
    // afterwards, the call's own diagnostics would be lost.
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &a->diag);
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &a->diag);
    a->sqlca.sqlcode = -204;
    EXPECT_EQ(CLI_runApi(CLI_API_NUMRESULTCOLS, CLI_testOdbc(a), nullptr, noTrace,
                         [&](cli_api_call& call) -> int16_t {
                             EXPECT_EQ(call.stmt, a);
                             EXPECT_EQ(call.dbc, dbc);
                             EXPECT_EQ(call.env, env);
                             EXPECT_EQ(CLI_diagRecordCount(call.diag), 0);
                             EXPECT_EQ(a->sqlca.sqlcode, 0);
                             EXPECT_STREQ(a->diag.api_name, "SQLNumResultCols");
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
}

TEST_P(ApiFrame, OutputHandlesAreClearedAndANullOneIsAnArgumentError) {
    // Cleared before the handle is validated: a refused handle leaves it null.
    SQLHSTMT out = reinterpret_cast<SQLHSTMT>(12345);
    EXPECT_EQ(SQLAllocStmt(CLI_handleToOdbc(100000), &out), SQL_INVALID_HANDLE);
    EXPECT_EQ(out, nullptr);

    // The input handle is valid here, so the error has a place to go: the connection's list for a
    // statement, the environment's list for a connection.
    EXPECT_EQ(SQLAllocStmt(CLI_testOdbc(dbc), nullptr), SQL_ERROR);
    // The connection state is checked before the output pointer, so S1009 instead of 08003 also
    // shows that the test's connection counts as connected.
    EXPECT_EQ(firstState(&dbc->diag), "S1009");
    EXPECT_EQ(SQLAllocConnect(CLI_testOdbc(env), nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(&env->diag), "S1009");
    expectNothingHeld();
}

TEST_P(ApiFrame, AnEscapingFailureBecomesADiagnostic) {
    // No C++ exception may leave an exported C function. The frame turns bad_alloc into S1001 and
    // anything else into S1000; the thrown int does not derive from std::exception, so only a
    // catch-all handler can meet it.
    EXPECT_EQ(CLI_runApi(CLI_API_FETCH, CLI_testOdbc(a), nullptr, noTrace,
                         [&](cli_api_call&) -> int16_t { throw std::bad_alloc(); }),
              SQL_ERROR);
    EXPECT_EQ(firstState(&a->diag), "S1001");
    EXPECT_EQ(CLI_runApi(CLI_API_FETCH, CLI_testOdbc(a), nullptr, noTrace,
                         [&](cli_api_call&) -> int16_t { throw 42; }),
              SQL_ERROR);
    // The list was cleared when the second call entered, so the first record is the one of this
    // call and not the earlier S1001.
    EXPECT_EQ(firstState(&a->diag), "S1000");
    // The exceptions left the workers while the frame held its locks, so this shows that they are
    // given back on that path too.
    expectNothingHeld();
}

TEST_P(ApiFrame, FunctionsNotBuiltYetAnswerThroughTheFrame) {
    // The lambdas capture nothing and therefore convert to plain function pointers. Each is handed
    // all three blocks and picks the handle that its function takes.
    struct Case {
        const char* name;
        SQLRETURN (*call)(cli_env*, cli_dbc*, cli_stmt*);
        cli_diag_list* (*list)(cli_env*, cli_dbc*, cli_stmt*);
    };
    auto stmtList = [](cli_env*, cli_dbc*, cli_stmt* s) { return &s->diag; };
    const Case cases[] = {
        {"SQLNumParams",
         [](cli_env*, cli_dbc*, cli_stmt* s) {
             SQLSMALLINT count = 0;
             return SQLNumParams(CLI_testOdbc(s), &count);
         },
         stmtList},
        {"SQLTables",
         [](cli_env*, cli_dbc*, cli_stmt* s) {
             return SQLTables(CLI_testOdbc(s), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
         },
         stmtList},
        {"SQLGetLength",
         [](cli_env*, cli_dbc*, cli_stmt* s) {
             return SQLGetLength(CLI_testOdbc(s), SQL_C_CLOB_LOCATOR, 1, nullptr, nullptr);
         },
         stmtList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(env, dbc, a), SQL_ERROR);
        cli_diag_list* list = c.list(env, dbc, a);
        // Exactly one record is allowed, so the answer must not be recorded twice on its way out
        // through the frame.
        ASSERT_EQ(CLI_diagRecordCount(list), 1);
        EXPECT_EQ(firstState(list), "S1000");
        EXPECT_EQ(CLI_firstDiagRecord(list)->native_error, CLI_NATIVE_DRIVER_ERROR);
        EXPECT_NE(firstText(list).find(std::string(c.name) + " is not available yet"),
                  std::string::npos)
            << firstText(list);
        EXPECT_STREQ(list->api_name, c.name);
    }
    expectNothingHeld();
}

// Two calls that wait inside their workers for each other: with both
// inside at once the peak is 2.
struct Overlap {
    // The inside counter rises and falls with the calls, peak keeps its highest value, and arrived
    // only rises, so a call that has already left still counts as having come.
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    std::atomic<int> arrived{0};
    int16_t enter() {
        int now = ++inside;
        int seen = peak.load();
        // Raises peak to now unless it is already as high. When another thread changes peak first,
        // the failed exchange reloads seen and the comparison is made again.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
        ++arrived;
        // Waits at most 100 times 5 ms for the other call. If the calls are serialised, the first
        // waits out the half second and leaves; the second then finds arrived at 2, does not wait,
        // and the peak stays 1.
        for (int i = 0; i < 100 && arrived.load() < 2; ++i) std::this_thread::sleep_for(5ms);
        --inside;
        return SQL_SUCCESS;
    }
};

int peakOfTwoCalls(cli_stmt* first, cli_stmt* second) {
    Overlap overlap;
    auto call = [&](cli_stmt* stmt) {
        return CLI_runApi(CLI_API_EXECUTE, CLI_testOdbc(stmt), nullptr, noTrace,
                          [&](cli_api_call&) { return overlap.enter(); });
    };
    auto one = std::async(std::launch::async, call, first);
    auto two = std::async(std::launch::async, call, second);
    // Both results are collected before the return, since the two threads use the local overlap
    // object by reference.
    EXPECT_EQ(one.get(), SQL_SUCCESS);
    EXPECT_EQ(two.get(), SQL_SUCCESS);
    return overlap.peak.load();
}

TEST_P(ApiFrame, StatementCallsOfTwoConnectionsRunInParallelOnlyWithMultithreadSupport) {
    // The second connection shares the environment, so the two calls can meet only on the runtime
    // semaphore and not on a latch of a common connection.
    cli_dbc* other = CLI_testMakeDbc(env);
    ASSERT_NE(other, nullptr);
    cli_stmt* c = CLI_testMakeStmt(other);
    ASSERT_NE(c, nullptr);

    EXPECT_EQ(peakOfTwoCalls(a, c), multithread() ? 2 : 1);
    // One connection runs one statement call at a time in both modes.
    EXPECT_EQ(peakOfTwoCalls(a, b), 1);

    CLI_testFreeStmt(c);
    CLI_testFreeDbc(other);
    expectNothingHeld();
}

TEST_P(ApiFrame, ACancelRunsBesideAStatementCallOnlyWithMultithreadSupport) {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> inside{false};
    auto running = std::async(std::launch::async, [&] {
        return CLI_runApi(CLI_API_EXECUTE, CLI_testOdbc(a), nullptr, noTrace,
                          [&](cli_api_call&) -> int16_t {
                              // The flag is raised from within the worker, so the cancel is not
                              // sent before the statement call has its locks.
                              inside = true;
                              // The limit of about half a second is what lets the serial mode
                              // finish: there the cancel cannot enter until this call has ended,
                              // so the loop runs out and the call returns SQL_SUCCESS. With
                              // multithread support the cancel sets the flag during the wait and
                              // the call returns SQL_ERROR.
                              for (int i = 0; i < 100 && !cancelled; ++i)
                                  std::this_thread::sleep_for(5ms);
                              return cancelled ? SQL_ERROR : SQL_SUCCESS;
                          });
    });
    while (!inside) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(CLI_runApi(CLI_API_CANCEL, CLI_testOdbc(a), nullptr, noTrace,
                         [&](cli_api_call& call) -> int16_t {
                             if (multithread()) {
                                 // While the statement call runs, the connection names its
                                 // statement as the current one, and the cancel can read that from
                                 // beside it.
                                 EXPECT_EQ(dbc->current_stmt, a->handle);
                             }
                             cancelled = true;
                             return SQL_SUCCESS;
                         }),
              SQL_SUCCESS);
    // Without multithread support the cancel waited for the call to end.
    EXPECT_EQ(running.get(), multithread() ? SQL_ERROR : SQL_SUCCESS);
    expectNothingHeld();
}

TEST_P(ApiFrame, TheWorkerRunsInTheConnectionsContext) {
    if (!multithread()) GTEST_SKIP() << "one default context without multithread support";
    uint32_t seen = 0;
    // The call is made on a new thread, so the context seen by the worker is one that the frame
    // has put in place and not one left on the test's own thread.
    auto other_thread = std::async(std::launch::async, [&] {
        return CLI_runApi(CLI_API_EXECUTE, CLI_testOdbc(a), nullptr, noTrace,
                          [&](cli_api_call&) -> int16_t {
                              CLI_getCurrentContext(&seen);
                              return SQL_SUCCESS;
                          });
    });
    EXPECT_EQ(other_thread.get(), SQL_SUCCESS);
    // The variable seen starts at 0, so the comparison below would mean nothing if the
    // connection's context were 0 as well.
    EXPECT_NE(dbc->context, 0u);
    EXPECT_EQ(seen, dbc->context);
}

// The parameter goes to the environment's set-up: false builds the blocks without latches, true
// with them.
INSTANTIATE_TEST_SUITE_P(ConcurrencyModes, ApiFrame, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Multithread")
                                               : std::string("Serialised");
                         });

TEST(MarkerExports, ReturnTheirOwnAddresses) {
    // The address identifies the function itself, so the comparison also shows that the call and
    // the address taken here reach the same definition.
    EXPECT_EQ(sqlzdyn(), reinterpret_cast<void*>(&sqlzdyn));
    EXPECT_EQ(sqlzdyn2(), reinterpret_cast<void*>(&sqlzdyn2));
    LoadByOrdinal();
}

}  // namespace
