// Timer: a process-wide ring of 80-byte lines, one per API call, appended to
// the timer file by the last SQLFreeEnv. The ring, its index and the file name
// are guarded by one lock, so concurrent calls never mix their lines or write
// outside the ring; each thread keeps the start time of its own call.
#include "frame/timer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/memory.h"
#include "frame/cli_trace.h"
#include "frame/trace_clock.h"
#include "vyrsys.h"

namespace {

struct cli_timer_block {
    char* ring;          // capacity x 80-byte lines; null when the timer is off
    uint32_t next_line;  // the line to write next
    uint32_t capacity;
    char file_name[256];
};

std::mutex timer_mutex;
cli_timer_block cli_timer{};

// Start of the calling thread's current call, from the monotonic clock in
// nanoseconds, so short calls get a non-zero time.
thread_local timespec call_start{};

timespec clock_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

double seconds_since(const timespec& then, const timespec& now) {
    return static_cast<double>(now.tv_sec - then.tv_sec) +
           static_cast<double>(now.tv_nsec - then.tv_nsec) / 1e9;
}

void free_ring_locked() {
    if (cli_timer.ring != nullptr) CLI_freeMemory(&cli_timer.ring, nullptr);
    cli_timer.ring = nullptr;
    cli_timer.next_line = 0;
    cli_timer.capacity = 0;
}

void start_locked(uint32_t size, const char* file_name) {
    free_ring_locked();
    if (size == 0) size = CLI_TIMER_DEFAULT_SIZE;
    // The ring's bytes must fit in 32 bits, as the file layout promises.
    if (size > UINT32_MAX / CLI_TIMER_LINE_SIZE) return;
    char* ring = nullptr;
    if (CLI_allocMemory(&ring, static_cast<size_t>(size) * CLI_TIMER_LINE_SIZE, nullptr) != 0)
        return;
    std::memset(ring, 0, static_cast<size_t>(size) * CLI_TIMER_LINE_SIZE);
    cli_timer.ring = ring;
    cli_timer.capacity = size;
    cli_timer.next_line = 0;
    std::snprintf(cli_timer.file_name, sizeof cli_timer.file_name, "%s",
                  file_name != nullptr ? file_name : "");
}

void record_line_locked(int16_t function_id, double seconds) {
    if (cli_timer.next_line >= cli_timer.capacity) cli_timer.next_line = 0;
    char elapsed[40];
    CLI_traceFormatSeconds(seconds, elapsed, sizeof elapsed);
    char unknown[32];
    const char* name = CLI_traceEnumName(CLI_TRACE_ENUM_FUNCTION, function_id);
    if (name == nullptr) {
        std::snprintf(unknown, sizeof unknown, "Unknown value %ld", static_cast<long>(function_id));
        name = unknown;
    }
    // Composed in full, then cut to the 80-byte line (NUL included).
    char text[160];
    int n = std::snprintf(text, sizeof text, "%s took %s seconds", name, elapsed);
    size_t length = n < 0 ? 0 : static_cast<size_t>(n);
    if (length >= sizeof text) length = sizeof text - 1;
    if (length > CLI_TIMER_LINE_SIZE - 1) length = CLI_TIMER_LINE_SIZE - 1;
    char* line = cli_timer.ring + static_cast<size_t>(cli_timer.next_line) * CLI_TIMER_LINE_SIZE;
    std::memcpy(line, text, length);
    line[length] = '\0';
    cli_timer.next_line += 1;
}

void write_file_locked() {
    if (cli_timer.file_name[0] == '\0') return;
    // Like the trace files: no link followed, regular files only, mode 0600.
    int fd = osOpenPrivateAppend(cli_timer.file_name);
    if (fd < 0) return;
    // All lines in one write, so a timer file shared by several processes
    // never gets them mixed.
    size_t total = 0;
    for (uint32_t i = 0; i < cli_timer.next_line; ++i)
        total += strnlen(cli_timer.ring + static_cast<size_t>(i) * CLI_TIMER_LINE_SIZE,
                         CLI_TIMER_LINE_SIZE) +
                 1;
    char* text = nullptr;
    if (total > 0 && CLI_allocMemory(&text, total, nullptr) == 0) {
        size_t at = 0;
        for (uint32_t i = 0; i < cli_timer.next_line; ++i) {
            const char* line = cli_timer.ring + static_cast<size_t>(i) * CLI_TIMER_LINE_SIZE;
            size_t n = strnlen(line, CLI_TIMER_LINE_SIZE);
            std::memcpy(text + at, line, n);
            at += n;
            text[at++] = '\n';
        }
        const char* p = text;
        while (at > 0) {
            ssize_t n = ::write(fd, p, at);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            p += n;
            at -= static_cast<size_t>(n);
        }
        CLI_freeMemory(&text, nullptr);
    }
    ::close(fd);
}

}  // namespace

int32_t CLI_timerRecord(int16_t function_id, int16_t operation, uint32_t size,
                        const char* file_name) {
    try {
        if (operation == CLI_TIMER_START || operation == CLI_TIMER_ENTRY) {
            // Recorded also while the timer is off: it costs one clock read
            // and lets a call that starts the timer be timed from its entry.
            call_start = clock_now();
            if (operation == CLI_TIMER_START) {
                std::lock_guard<std::mutex> guard(timer_mutex);
                start_locked(size, file_name);
            }
            return 0;
        }
        if (operation == CLI_TIMER_EXIT) {
            timespec now = clock_now();
            std::lock_guard<std::mutex> guard(timer_mutex);
            if (cli_timer.ring == nullptr) return 0;
            record_line_locked(function_id, seconds_since(call_start, now));
            return 0;
        }
        if (operation == CLI_TIMER_WRITE) {
            std::lock_guard<std::mutex> guard(timer_mutex);
            if (cli_timer.ring == nullptr) return 0;
            write_file_locked();
            free_ring_locked();
            return 0;
        }
    } catch (...) {}
    return 0;
}

bool CLI_timerIsOn() {
    std::lock_guard<std::mutex> guard(timer_mutex);
    return cli_timer.ring != nullptr;
}
