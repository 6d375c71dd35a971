// Clock readings and elapsed-time text shared by the CLI trace and the timer.
#include "frame/trace_clock.h"

#include <cstdio>
#include <ctime>

cli_trace_time CLI_traceClockNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The division drops the rest: 1999999 ns becomes 1 ms.
    return cli_trace_time{static_cast<int64_t>(ts.tv_sec),
                          static_cast<int32_t>(ts.tv_nsec / 1000000)};
}

double CLI_traceSecondsBetween(const cli_trace_time& then, const cli_trace_time& now) {
    // The millisecond part may be negative and needs no borrow: from 1 s 900 ms to 3 s 100 ms
    // gives -0.8 + 2 = 1.2.
    return static_cast<double>(now.milliseconds - then.milliseconds) / 1000.0 +
           static_cast<double>(now.seconds - then.seconds);
}

void CLI_traceFormatSeconds(double seconds, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%.7g", seconds);
}
