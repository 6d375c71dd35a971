// CLI trace: a readable log of every API call. Each call writes an entry
// record (function name and input arguments) and an exit record (output
// arguments, return-code name, time spent in the driver); entry records of
// SQL functions also carry the time spent in the application since the
// previous exit. Each thread writes to a file of its own, or every thread
// appends to one named file.
//
// A record is assembled in the calling thread's own buffer and reaches the
// file in one write, under the trace's lock, when the record is closed: the
// records of concurrent calls never interleave, also in a shared file.
// Files are created with mode 0600. Passwords are written as one "*" per
// character and never in the clear.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>
#include <sqlext.h>

// Settings of section "Common" that the trace and the timer read.
struct cli_trace_settings {
    uint8_t trace;              // Trace (low byte); 1 turns the trace on
    char trace_file_name[256];  // TraceFileName: one file for every thread
    char trace_path_name[256];  // TracePathName: directory of per-thread files
    uint8_t trace_flush;        // TraceFlush (low byte): reopen every n records
    int32_t timer_size;         // TimerSize: lines of the timer ring, 0 = off
    char timer_file_name[256];  // TimerFileName
};

// Reads the settings from section "Common" of vyrcli.ini with their
// defaults, each key only where its neighbour asks for it (TimerFileName
// only with a non-zero TimerSize, TracePathName only without a
// TraceFileName, TraceFlush only with one of the two names).
void CLI_readTraceSettings(cli_trace_settings* out);

// The start of SQLAllocEnv: with a non-zero timer size and a timer file
// name, starts the timer (its start serves as SQLAllocEnv's own timer
// entry); with trace 1 and a trace file or path name, opens the calling
// thread's trace file.
void CLI_startTraceAndTimer(const cli_trace_settings* settings);

// True once a trace file has been opened (and the last open did not fail):
// every API call then writes its records.
bool CLI_traceIsOn();

// Opens the calling thread's file when it has none. The two names are
// remembered by the first open of the process (later opens of other threads
// and the reopen after CLI_traceCloseAll use them); TraceFileName wins over
// TracePathName. A failed open turns the trace off until the next open.
void CLI_traceOpenFile(const char* file_name, const char* path_name, uint8_t flush);

// Closes every thread's file and frees the records (last SQLFreeEnv). The
// trace stays on: the next traced call reopens under the remembered names.
void CLI_traceCloseAll();

// Forgets the remembered names, so that the next open remembers its own.
// For tests, which open files in directories of their own.
void CLI_traceForgetNames();

// Starts a record with the function name ("%s("). The same call starts the
// entry record and the exit record of an API function.
void CLI_traceApiEntry(const char* function_name);
// Ends the record: is_exit 0 for an entry record, 1 for an exit record
// (which adds the return-code name and the time spent in the driver).
void CLI_traceApiClose(uint8_t is_exit, int16_t return_code);

// Argument writers: each writes " name=" and the value, with "," before
// every argument after the first of a record.
void CLI_tracePtrArg(const char* name, const void* pointer);    // &hex or NULL
void CLI_traceLongArg(const char* name, long value);            // %ld
void CLI_traceULongArg(const char* name, unsigned long value);  // %lu
void CLI_traceHandleArg(const char* name, const void* handle);  // the handle number
void CLI_traceEnumArg(int16_t selector, const char* name, long value);
void CLI_traceStringArg(const char* name, const char* text, SQLLEN length);
void CLI_traceMaskedStringArg(const char* name, const char* text, SQLLEN length);
// An output string the driver stored in a buffer of `buffer_length` bytes:
// never read past the buffer, stops at its first NUL.
void CLI_traceOutStringArg(const char* name, const char* buffer, SQLLEN buffer_length);

// A value by its C type. `length` points to the value's length cell of
// `length_size` bytes (2, 4 or 8; null: no length cell, the buffer length
// counts). A null data pointer gives "Null Pointer", length SQL_NULL_DATA
// "Null data". A buffer length of 0 or below sets no cap.
void CLI_traceDataArg(const char* name, const void* data, const void* length, uint8_t length_size,
                      SQLLEN buffer_length, int16_t c_type);

// A connection string with the value of every PWD keyword masked.
void CLI_traceConnStrArg(const char* name, const char* text, const void* length,
                         uint8_t length_size, SQLLEN buffer_length);

// Selectors of the value-name tables.
enum : int16_t {
    CLI_TRACE_ENUM_FREE_OPTION = 1,
    CLI_TRACE_ENUM_COMPLETION = 2,
    CLI_TRACE_ENUM_C_TYPE = 3,
    CLI_TRACE_ENUM_SQL_TYPE = 4,
    CLI_TRACE_ENUM_NONE = 5,
    CLI_TRACE_ENUM_CONCURRENCY = 6,
    CLI_TRACE_ENUM_FETCH_TYPE = 7,
    CLI_TRACE_ENUM_ROW_STATUS = 8,
    CLI_TRACE_ENUM_POS_OPERATION = 9,
    CLI_TRACE_ENUM_LOCK_TYPE = 10,
    CLI_TRACE_ENUM_PARAM_TYPE = 11,
    CLI_TRACE_ENUM_TXN_TYPE = 12,
    CLI_TRACE_ENUM_OPTION = 13,
    CLI_TRACE_ENUM_DIRECTION = 14,
    CLI_TRACE_ENUM_FUNCTION = 15,
    CLI_TRACE_ENUM_UNIQUE = 16,
    CLI_TRACE_ENUM_ACCURACY = 17,
    CLI_TRACE_ENUM_COL_TYPE = 18,
    CLI_TRACE_ENUM_SCOPE = 19,
    CLI_TRACE_ENUM_NULLABLE = 20,
    CLI_TRACE_ENUM_INFO_TYPE = 21,
    CLI_TRACE_ENUM_COL_ATTR = 22,
};

// The name of a value in a table (first row with the value), or null.
const char* CLI_traceEnumName(int16_t selector, long value);
// The name of a return code, or null.
const char* CLI_traceReturnCodeName(int16_t return_code);
