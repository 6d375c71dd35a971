// SQLGetFunctions: which API functions a connection may call, by server
// class and two connection settings.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Words of the bit map SQL_API_ODBC3_ALL_FUNCTIONS asks for.
constexpr uint16_t CLI_ODBC3_FUNCTION_WORDS = 250;

// *out := 1 when the function id is supported on the connection, else 0.
// Id 0 (SQL_API_ALL_FUNCTIONS) fills the whole 100-entry array (out[0],
// which names no function, and the ids above 72 with 0); id 999
// (SQL_API_ODBC3_ALL_FUNCTIONS) fills the 250-word bit map of every id
// below 4000. Result 0.
int16_t CLI_getFunctionsWorker(cli_dbc* dbc, int16_t function, uint16_t* out, uint8_t nested);

// SQLGetFunctions after the frame: S1010 unless connected, 40003 for a lost
// link, S1009 for a null answer pointer, then the worker.
int16_t CLI_getFunctionsApiWorker(cli_api_call* call, uint16_t function, uint16_t* supported);
