// Test hooks of the runtime: the call log, one-shot outcome injection, the
// allocation-failure countdown and a view of contexts. For tests only;
// applications never use them. The call log records calls only once a test
// has used one of the hooks of calls, injections, contexts or servers.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "vyrapp.h"

// One list of a logged call.
struct rt_test_list {
    uint16_t id = 0;
    bool sqlda = false;           // registered by rtUseSqlda (else host variables)
    uint16_t count = 0;           // host variables, or the SQLDA's sqld (0 for null, and
                                  // for an SQLDA a still-running asynchronous request
                                  // of the context is writing: a poll)
    uint16_t statement = 0;       // statement number of a host-variable list
    std::vector<uint16_t> types;  // host-variable types, or the SQLDA's sqltypes
};

// One logged rtCall.
struct rt_test_call {
    uint64_t sequence = 0;  // 1, 2, ... since the process started
    uint32_t thread = 0;    // gettid of the caller
    uint32_t context = 0;   // context the call ran in
    uint32_t link = 0;      // current link at the call (0 = none)
    std::string creator;    // program id fields, blanks trimmed
    std::string package;
    std::string token;
    bool has_info = false;    // a runtime-info block was given
    uint16_t wchar_type = 0;  // its wide-character word
    uint16_t call_type = 0;
    uint16_t section = 0;
    uint16_t input_list = 0;
    uint16_t output_list = 0;
    bool has_text = false;
    std::string text;                         // statement text
    std::vector<rt_test_list> lists;          // in the order registered
    std::vector<uint16_t> compound_sections;  // sub-statements, in order
    std::vector<uint16_t> compound_lists;     // their input list ids
    int32_t sqlcode = 0;                      // outcome given to the caller
    bool injected = false;                    // the outcome came from an injection
};

// The log keeps the most recent 10000 calls.
std::vector<rt_test_call> rtTestCallLog();
void rtTestClearCallLog();

// Pseudo call types for injection into runtime operations other than rtCall.
#define RT_TEST_ANY_CALL 0
#define RT_TEST_OP_BEGIN_CONTEXT 1001   // rtBeginContext
#define RT_TEST_OP_QUERY_SETTINGS 1002  // rtQueryClientSettings
#define RT_TEST_OP_SET_SETTINGS 1003    // rtSetClientSettings
#define RT_TEST_OP_INIT_CLIENT 1004     // rtInitClient (non-zero result)
#define RT_TEST_OP_GET_HANDLE 1005      // rtGetConnectionHandle (non-zero result)
#define RT_TEST_OP_SET_HANDLE 1006      // rtSetConnectionHandle (non-zero result)
#define RT_TEST_OP_OPEN_DIR_SCAN 1007   // rtOpenDbDirScan
#define RT_TEST_OP_INSTANCE_NAME 1008   // rtGetInstanceName

// One-shot injections. Each counts the calls of `call_type` (a runtime call
// type, RT_TEST_ANY_CALL for every rtCall, or an RT_TEST_OP_ value) made
// after it is set, and fires once on the nth (1 = the next one).
//
// An injected sqlcode: negative ones replace the call (nothing reaches the
// backend); 0 and positive ones are laid over the backend's outcome when that
// is not an error (sqlerrd and the rest stay), or are the whole outcome when
// no backend is registered. `sqlstate` null: "00000" for 0, "01000" for a
// warning, "58004" for an error.
void rtTestInjectSqlcode(uint16_t call_type, uint32_t nth, int32_t sqlcode, const char* sqlstate,
                         const std::vector<std::string>& tokens = {});
// The call fails as a failed allocation of the runtime (-10003, 57011).
void rtTestInjectAllocFailure(uint16_t call_type, uint32_t nth);
// The call's link fails: the backend closes it (RT_CLOSE_LOST), the call
// answers -30081 (08001), and so does every later call on that link until a
// CONNECT RESET forgets it.
void rtTestInjectLostLink(uint16_t call_type, uint32_t nth);
// Injections set and not fired yet.
size_t rtTestPendingInjections();
void rtTestClearInjections();

// Allocation failures of the memory service (osAllocMemBlock), by countdown:
// the nth allocation from now fails (1 = the next one); with `and_after`
// every later one fails as well. 0 stops failing. Either way the count of
// failed allocations starts again at 0.
void rtTestFailAllocation(uint64_t nth, bool and_after = false);
// Allocations the memory service has answered (failed ones included) since
// a test first used the countdown or asked for this count.
uint64_t rtTestAllocationCount();
// Allocations the countdown failed since it was last set.
uint64_t rtTestFailedAllocations();

// What the runtime knows of one context.
struct rt_test_context_info {
    bool live = false;  // begun and not ended
    uint32_t current_link = 0;
    uint8_t async_outstanding = 0;
    bool request_active = false;  // an rtCall runs in it now
    uint32_t interrupts = 0;      // rtInterruptContext calls it received
    uint32_t attached_threads = 0;
};
rt_test_context_info rtTestContextInfo(uint32_t context);

// Takes the local server away from the runtime, so that every call that
// needs it answers as a runtime without a server does, and puts it back.
// Detaching twice keeps the first server; attaching without a detached
// server does nothing. True when a server was registered before the call.
bool rtTestDetachLocalServer();
void rtTestAttachLocalServer();
// True while a local server is registered behind the runtime.
bool rtTestLocalServerRegistered();

// Puts the runtime back to its state at load for the calling process: ends
// every context, forgets the links (closing them in the backend), closes
// directory scans, restores the client settings, context type 0, clears the
// log and the injections. The registered backend stays. The calling thread
// must not be inside a call sequence.
void rtTestReset();
