// SQLDisconnect and SQLSetConnection.
#pragma once

#include <cstdint>

#include "frame/api_frame.h"

// SQLDisconnect after the frame (runtime semaphore still held). Refuses
// while a call or data at execution is pending, commits an open unit of
// work under autocommit, closes the server link unless it is shared or kept
// for re-use (KeepConnect), and drops the application's statements. A lost
// link is never kept. 0, 1 (01002: the link was already lost, its close or
// a statement drop failed) or -1 (08003, S1010, 25000, or the commit's
// failure) with nothing changed.
int16_t CLI_disconnectApiWorker(cli_api_call* call);

// SQLSetConnection after the frame: 08003 unless connected (state 2 or 4),
// else the connection is made the runtime's current one.
int16_t CLI_setConnectionApiWorker(cli_api_call* call);
