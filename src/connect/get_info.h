// SQLGetInfo: what the driver and the connected server can do, answered
// from the constant tables by server class, adjusted by the connection's
// settings, or computed from the connection.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// Kinds of an answer.
constexpr uint16_t CLI_INFO_KIND_STRING = 1;
constexpr uint16_t CLI_INFO_KIND_16 = 2;
constexpr uint16_t CLI_INFO_KIND_32 = 3;
constexpr uint16_t CLI_INFO_KIND_HANDLE = 4;  // pointer-sized: the driver handles

// Answers one information type into `out`: a 16- or 32-bit number, a
// pointer-sized handle, or a text by the output-string rule (NUL-terminated
// while the connection's output NTS is on; a cut posts 01004). The length of
// the answer goes to *out_length and its kind to *kind (both may be null).
// 0, 1 (a cut or a warning) or -1 with the diagnostic on the connection.
int16_t CLI_getInfoWorker(cli_dbc* dbc, uint16_t type, void* out, int16_t out_size,
                          int16_t* out_length, uint16_t* kind);

// SQLGetInfo after the frame: 08003 unless connected (SQL_ODBC_VER and
// SQL_DRIVER_ODBC_VER are answered before), S1090 for a negative buffer
// length, S1009 for a null buffer, S1096 for an unknown type; the host
// classes answer SQL_SERVER_NAME with the database name. *trace_kind
// (CLI_TRACE_VALUE_*) tells the trace how to show the answer.
int16_t CLI_getInfoApiWorker(cli_api_call* call, uint16_t type, void* out, int16_t out_size,
                             int16_t* out_length, uint8_t* trace_kind);
