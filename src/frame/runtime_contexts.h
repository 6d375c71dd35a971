// Runtime contexts and multithreading.
//
// Without multithread support every call works in the process default
// context. With it, each connection owns a runtime context that every API
// call on the connection first moves the calling thread into. Context mode
// (on unless VYRCLI_DISABLEMULTITHREAD begins with "1" or the process is not
// an application process of the runtime) decides whether contexts are used
// at all. Every operation answers 0 or -1 (-2: no default context yet) and
// records no diagnostic.
#pragma once

#include <atomic>
#include <cstdint>

// Context mode: 1 while contexts are used. Never set back to 1 once 0,
// except by the probe of an environment that asks for multithread support.
extern std::atomic<uint8_t> cli_multithread_on;

// The process default context (0 = none) and the process id of the last
// check of a process change.
uint32_t CLI_defaultContext();

// Sets context mode (SQLAllocEnv turns it off for VYRCLI_DISABLEMULTITHREAD).
void CLI_setContextMode(uint8_t on);
uint8_t CLI_contextModeOn();

// Creates *context when it is 0 (the runtime's option 1); a non-zero
// *context is left as it is. 0 or -1.
int CLI_beginContext(uint32_t* context);
// Ends *context unless it is the process default context (or 0); *context
// := 0. 0 or -1.
int CLI_endContext(uint32_t* context);
// *out := the calling thread's context. Mode off: 0, *out untouched. No
// default context yet: -2. No context or a failed application-environment
// set-up: *out := 0, -1 (in a forked child the process change is noted).
int CLI_getCurrentContext(uint32_t* out);
// Moves the calling thread into *context, creating it when 0. `first_call`
// 1 only for the default context (may adopt the thread's own context).
int CLI_attachThreadContext(uint32_t* context, uint8_t first_call);
// -1 when the runtime semaphore is unusable; else attaches the thread to the
// default context (made or adopted on first use, which also creates the
// handle-table latch).
int CLI_ensureDefaultContext();
int CLI_detachContext(uint32_t context);
// Interrupts the request running in the context.
int CLI_interruptContext(uint32_t context);
int CLI_detachDefaultContext();
int CLI_endDefaultContext();
// Forgets the default context (without ending it) when the process id
// differs from the one recorded last; records the id.
void CLI_checkProcessChange();

// The multithread probe of SQLAllocEnv (DisableMultiThread 0): 0 when the
// thread has a current context and a new context differs from it (context
// mode is then set on), else 1 (no multithread support).
uint8_t CLI_probeMultithread();
