// Call types, sections and connect forms of the runtime call sequence, and
// the tail every module function shares: rtCall, rtStopCall and the copy of
// the call's own SQLCA to the caller's.
#pragma once

#include <cstdint>

#include "vyrapp.h"

constexpr uint16_t CLI_RT_CLOSE = 20;
constexpr uint16_t CLI_RT_COMMIT = 21;
constexpr uint16_t CLI_RT_DESCRIBE = 22;
constexpr uint16_t CLI_RT_EXECUTE_IMMEDIATE = 23;
constexpr uint16_t CLI_RT_EXECUTE = 24;
constexpr uint16_t CLI_RT_FETCH = 25;
constexpr uint16_t CLI_RT_OPEN = 26;
constexpr uint16_t CLI_RT_PREPARE = 27;
constexpr uint16_t CLI_RT_ROLLBACK = 28;
constexpr uint16_t CLI_RT_CONNECT = 29;
constexpr uint16_t CLI_RT_COMPOUND_ATOMIC = 30;
constexpr uint16_t CLI_RT_FREE_LOCATOR = 37;
constexpr uint16_t CLI_RT_COMPOUND = 38;
constexpr uint16_t CLI_RT_CONNECTION = 40;
constexpr uint16_t CLI_RT_CLOSE_ALT = 41;
constexpr uint16_t CLI_RT_CALL = 42;
constexpr uint16_t CLI_RT_EXECUTE_IMMEDIATE_ASYNC = 44;
constexpr uint16_t CLI_RT_EXECUTE_ASYNC = 45;
constexpr uint16_t CLI_RT_FETCH_ASYNC = 46;
constexpr uint16_t CLI_RT_OPEN_ASYNC = 47;
constexpr uint16_t CLI_RT_CALL_ASYNC = 48;
constexpr uint16_t CLI_RT_COMPOUND_ATOMIC_ASYNC = 49;
constexpr uint16_t CLI_RT_DESCRIBE_ASYNC = 50;
constexpr uint16_t CLI_RT_PREPARE_ASYNC = 51;
constexpr uint16_t CLI_RT_COMPOUND_ASYNC = 58;
constexpr uint16_t CLI_RT_COMPOUND_ARRAY = 60;
constexpr uint16_t CLI_RT_COMPOUND_ARRAY_ASYNC = 62;
constexpr uint16_t CLI_RT_REOPEN = 65;
constexpr uint16_t CLI_RT_REOPEN_ASYNC = 66;
constexpr uint16_t CLI_RT_REOPEN_ASYNC_ALT = 67;
constexpr uint16_t CLI_RT_REOPEN_ALT = 68;

// Sub-functions of CLI_RT_CONNECTION.
constexpr uint16_t CLI_RT_CONN_SET = 29;
constexpr uint16_t CLI_RT_CONN_RELEASE = 23;

// Section of every dynamic package that serves EXECUTE IMMEDIATE.
constexpr uint16_t CLI_EXEC_IMMEDIATE_SECTION = 397;

// CONNECT forms.
constexpr int16_t CLI_CONNECT_FORM_CURRENT = 1;
constexpr int16_t CLI_CONNECT_FORM_RESET = 3;
constexpr int16_t CLI_CONNECT_FORM_SHARE = 6;
constexpr int16_t CLI_CONNECT_FORM_SHARE_USER = 7;
constexpr int16_t CLI_CONNECT_FORM_EXCLUSIVE = 8;
constexpr int16_t CLI_CONNECT_FORM_EXCLUSIVE_USER = 9;

// Trace component of the module functions.
constexpr uint32_t CLI_TRC_MODULE = 41;

// rtCall, rtStopCall, then the 136 bytes of `local` (the SQLCA given to
// rtStartCall) copied to `caller`; the sqlcode.
int32_t CLI_finishRuntimeCall(uint16_t call_type, uint16_t section, uint16_t input_list,
                              uint16_t output_list, SQLCA* local, SQLCA* caller);

// One host variable of a static statement.
inline rt_host_var CLI_hostVar(int16_t sqltype, uint32_t length, void* data,
                               int16_t* indicator = nullptr) {
    rt_host_var var{};
    var.sqltype = static_cast<uint16_t>(sqltype);
    var.length = length;
    var.data = data;
    var.indicator = indicator;
    return var;
}
