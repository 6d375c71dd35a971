// Clock readings and elapsed-time text shared by the CLI trace and the timer.
#pragma once

#include <cstddef>
#include <cstdint>

// A reading in whole seconds and milliseconds.
struct cli_trace_time {
    int64_t seconds;
    int32_t milliseconds;
};

// The monotonic clock now (never jumps with the wall clock).
cli_trace_time CLI_traceClockNow();

// (ms now - ms then) / 1000 + (s now - s then).
double CLI_traceSecondsBetween(const cli_trace_time& then, const cli_trace_time& now);

// Seconds as text with 7 significant digits ("0.015", "12.34567"); always
// NUL-terminated within `size` bytes.
void CLI_traceFormatSeconds(double seconds, char* out, size_t size);
