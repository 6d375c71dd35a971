// Timer: one short line per API call ("SQL_API_SQLFREESTMT took 0.0001 seconds")
// in a process-wide ring of fixed-size lines, appended to the timer file by
// the last SQLFreeEnv. The ring is guarded by a lock of its own, so the
// lines of concurrent calls never mix and never land outside the ring; the
// start time of a call is kept per thread.
#pragma once

#include <cstdint>

// Operations of CLI_timerRecord.
enum : int16_t {
    CLI_TIMER_WRITE = -2,  // last SQLFreeEnv: append the lines to the file, free the ring
    CLI_TIMER_START = -1,  // SQLAllocEnv: new ring of `size` lines (0 means 20); also its entry
    CLI_TIMER_ENTRY = 0,   // every other API function at entry
    CLI_TIMER_EXIT = 1,    // every API function at exit, with its ODBC function id
};

constexpr uint32_t CLI_TIMER_LINE_SIZE = 80;
constexpr uint32_t CLI_TIMER_DEFAULT_SIZE = 20;

// `function_id` is the function's SQL_API_ number (SQLAllocEnv 2,
// SQLFreeStmt 16, SQLGetSQLCA 1253 ...). `size` and `file_name` are read by
// CLI_TIMER_START only. With no ring every operation but the start does
// nothing. The result is 0 (no caller reads it).
int32_t CLI_timerRecord(int16_t function_id, int16_t operation, uint32_t size,
                        const char* file_name);

// True while a ring exists.
bool CLI_timerIsOn();
