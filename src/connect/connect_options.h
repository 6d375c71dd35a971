// Connection options: the table of every option a connection knows (its
// own settings, the defaults of its statements and the few environment
// settings it can reach), the worker that validates and stores one of them,
// also run by the connect to apply the configured isolation and atomic
// defaults, and SQLSetConnectOption and SQLGetConnectOption.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"
#include "vyrcli.h"

// The two options the connect applies right after it has connected.
constexpr int16_t CLI_OPT_TXN_ISOLATION = SQL_TXN_ISOLATION;
constexpr int16_t CLI_OPT_PARAMOPT_ATOMIC = SQL_PARAMOPT_ATOMIC;

// How the set function takes a value.
enum class cli_option_accept : uint8_t {
    any,            // any 32-bit value
    zero_one,       // 0 or 1
    zero_only,      // 0; other values S1C00
    unsupported,    // S1C00
    cursor_type,    // 0; 1 to 3 01S02
    concurrency,    // 1, 2; 3, 4 01S02
    isolation,      // by server class
    atomic,         // by server class, refusals S1C00
    one_two,        // 1 or 2
    zero_to_two,    // 0, 1, 2
    zero_to_three,  // 0 to 3
    text,           // a pointer to a NUL-terminated text, or null
    window,         // a window handle, pointer-sized
};

// What the get function answers.
enum class cli_option_get : uint8_t {
    refused,      // S1092
    unsupported,  // S1C00
    value,        // the stored value, 32 bits
    zero,         // 0, 32 bits
    text,         // the stored text
    window,       // the stored window handle, pointer-sized
};

// Flags of a row.
enum : uint8_t {
    CLI_OPT_CONNECTED_ONLY = 0x01,  // 08003 unless connected
    CLI_OPT_NOT_IN_UOW = 0x02,      // S1011 while the unit of work is open
    CLI_OPT_PASSED_ON = 0x04,       // reaches the statements of the connection
    CLI_OPT_IDLE_STMTS = 0x08,      // every statement must be in its allocated state
    CLI_OPT_GET_CONNECTED = 0x10,   // the get function: 08003 unless connected
};

struct cli_option_rule {
    int16_t number;
    const char* name;
    cli_option_accept accept;
    cli_option_get get;
    uint8_t flags;
};

// The 41 options, in number order, then an end row with a null name.
extern const cli_option_rule cli_option_rules[];

// The row of an option, or null for a number outside the table.
const cli_option_rule* CLI_findOptionRule(int16_t option);

// Validates and stores one connection option; statement options also go to
// every statement of the connection. `from_api` 0 (the connect applying its
// configured defaults): an isolation or atomic value the server class does
// not accept is coerced instead of refused. 0, 1 or -1 with the diagnostic
// on `diag`.
int16_t CLI_setConnectOptionWorker(cli_dbc* dbc, int16_t option, SQLULEN value, uint8_t from_api,
                                   SQLCA* sqlca, cli_diag_list* diag);

// SQLSetConnectOption after the frame: an asynchronous call pending on the
// connection S1010, then the worker.
int16_t CLI_setConnectOptionApiWorker(cli_api_call* call, uint16_t option, SQLULEN value);
// SQLGetConnectOption after the frame. Texts are copied with their NUL into
// at most SQL_MAX_OPTION_STRING_LENGTH bytes (a longer one is cut: 01004);
// the window handle is written pointer-sized, every other value as 32 bits.
// *kind (CLI_TRACE_VALUE_*) tells the trace which.
int16_t CLI_getConnectOptionApiWorker(cli_api_call* call, uint16_t option, void* out,
                                      uint8_t* kind);
