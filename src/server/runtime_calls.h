// Sections and connect forms of the runtime call sequence (its call types
// are the runtime's, in vyrapp.h), and the tail every module function
// shares: rtCall, rtStopCall and the copy of the call's own SQLCA to the
// caller's.
#pragma once

#include <cstdint>

#include "vyrapp.h"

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
