// CLI trace: files, records and argument writers.
//
// Each thread's record lives in its per-thread buffer (CLI_getThreadBuffer)
// and holds its file, its timing and the text of the record being built.
// Every writer takes the trace lock, appends to the record, and the record
// close writes the whole record with one write: records of concurrent calls
// never interleave, whether each thread has a file or all share one.
#include "frame/cli_trace.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/codepage_scan.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/string_rules.h"
#include "frame/config_file.h"
#include "frame/timer.h"
#include "frame/trace_clock.h"
#include "vyrcli.h"
#include "vyrsys.h"

namespace {

// Turns driver calls into readable trace text. CLI_traceApiEntry starts a record, the argument
// writers extend it and CLI_traceApiClose finishes it; a call traced on both sides gives two such
// records, the second closed with is_exit set. Between these functions and the shared state stands
// with_record, which tests the on flag, takes trace_mutex, finds the calling thread's record and
// opens its file on first use under the remembered names. Long data values are shortened, and
// password values in connection strings become stars before they reach the record.
constexpr size_t CLI_TRACE_PATH_MAX = 1024;
// Long values: the first 32768 and the last 999 characters are written, the
// first five positions left out as ".".
constexpr SQLLEN CLI_TRACE_LONG_HEAD = 32768;
constexpr SQLLEN CLI_TRACE_LONG_TAIL = 999;
constexpr SQLLEN CLI_TRACE_LONG_DOTS = 5;
// Keyword text examined before an "=" of a connection string.
constexpr size_t CLI_TRACE_KEYWORD_MAX = 49;

// One per thread, zeroed when created.
struct cli_trace_thread_rec {
    // The shift by one lets a zero-filled record mean "no file", since 0 is itself a valid
    // descriptor. Every use as a descriptor subtracts the 1 again.
    int file;  // descriptor + 1; 0 = no file
    char path[CLI_TRACE_PATH_MAX];
    // Raised twice per record, once when it starts and once when it closes, so a call with an
    // entry and an exit record counts 4.
    uint32_t record_count;
    // Tells begin_arg whether a comma is due; cleared at the start of each record.
    uint8_t arg_written;
    // 1 while the thread is outside an SQL function. It decides whether the next SQL entry
    // restarts the clock.
    uint8_t in_application;
    // Set at the first SQL exit and kept. Before that there is no earlier exit to measure
    // application time from.
    uint8_t exit_time;
    uint8_t sql_function;
    // Holds either the time spent in the application or the time spent in the function, whichever
    // was measured last.
    double elapsed;
    // The moment of the last switch between application and driver; both kinds of elapsed time are
    // counted from it.
    cli_trace_time mark;
    cli_trace_time now;
    // The record being built.
    char* text;
    // Excludes the closing NUL, while capacity includes it, so length + 1 never exceeds capacity
    // once text is allocated.
    size_t length;
    size_t capacity;
    uint8_t in_record;
    // Set when a count falls due, but acted on only in flush_record, so the file is not swapped
    // while a record is half built.
    uint8_t reopen_due;
    uint8_t text_failed;  // an append failed: the record is cut there
};

std::mutex trace_mutex;                   // guards everything below
std::atomic<bool> cli_trace_file{false};  // a file was opened last: the trace is on
// The names of the first open, from which other threads open their own files. They stay until
// CLI_traceForgetNames empties them.
char remembered_file_name[CLI_TRACE_PATH_MAX];
char remembered_path_name[CLI_TRACE_PATH_MAX];
// Count of record writes after which a thread reopens its file; 0 turns reopening off.
uint8_t trace_flush = 0;
cli_handle_table trace_threads{};  // per-thread records

// Cuts a text that is too long and turns a null one into an empty one; the result is terminated
// unless size is 0.
void copy_bounded(char* out, size_t size, const char* in) {
    if (size == 0) return;
    size_t n = 0;
    if (in != nullptr) {
        while (n + 1 < size && in[n] != '\0') {
            out[n] = in[n];
            ++n;
        }
    }
    out[n] = '\0';
}

// A write may take only part of the data or be interrupted by a signal, so the loop goes on with
// the rest: if 300 of 1000 bytes are taken, the next call offers the remaining 700.
bool write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Trace files are appended to, never through a symbolic link, only when
// they are regular files, and are private to their owner (mode 0600) like
// every file the driver writes.
int open_append(const char* path) { return osOpenPrivateAppend(path); }

// ---- the record text -------------------------------------------------------

void append(cli_trace_thread_rec* rec, const char* s, size_t n) {
    // After one failed append the later ones are dropped too; otherwise the record would go on
    // after a gap that nobody could see.
    if (rec->text_failed || n == 0) return;
    if (rec->length + n + 1 > rec->capacity) {
        // Capacity starts at 256 and doubles. With 250 bytes held and 10 to add, 261 are needed
        // including the NUL, so the block grows to 512.
        size_t want = rec->capacity == 0 ? 256 : rec->capacity;
        while (want < rec->length + n + 1) want *= 2;
        char* grown = nullptr;
        // The new block is filled before the old one is freed, so a failure leaves the text so far
        // intact. The source must not point into rec->text, because the old block is gone before
        // the new bytes are copied.
        if (CLI_allocMemory(&grown, want, nullptr) != 0) {
            rec->text_failed = 1;
            return;
        }
        if (rec->length > 0) std::memcpy(grown, rec->text, rec->length);
        CLI_freeMemory(&rec->text, nullptr);
        rec->text = grown;
        rec->capacity = want;
    }
    std::memcpy(rec->text + rec->length, s, n);
    rec->length += n;
    rec->text[rec->length] = '\0';
}

void append_text(cli_trace_thread_rec* rec, const char* s) { append(rec, s, std::strlen(s)); }

__attribute__((format(printf, 2, 3))) void appendf(cli_trace_thread_rec* rec, const char* format,
                                                   ...) {
    // Most pieces are short, and this buffer spares them an allocation. A result of 255 characters
    // still fits; from 256 on a block of the exact size is used.
    char small[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        append(rec, small, static_cast<size_t>(n));
        return;
    }
    char* big = nullptr;
    if (CLI_allocMemory(&big, static_cast<size_t>(n) + 1, nullptr) != 0) {
        rec->text_failed = 1;
        return;
    }
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass.
    va_start(args, format);
    std::vsnprintf(big, static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    append(rec, big, static_cast<size_t>(n));
    CLI_freeMemory(&big, nullptr);
}

void append_seconds(cli_trace_thread_rec* rec, double seconds) {
    char text[40];
    CLI_traceFormatSeconds(seconds, text, sizeof text);
    append_text(rec, text);
}

// ---- files -----------------------------------------------------------------

// The file name of a thread: the shared file, else the directory, a "/"
// unless it ends with one, the process id, "." and the thread number.
// False when no name is given or the name does not fit.
bool build_path(char* out, size_t size, const char* file_name, const char* path_name,
                uint32_t thread_index) {
    int n;
    if (file_name != nullptr && file_name[0] != '\0') {
        n = std::snprintf(out, size, "%s", file_name);
    } else if (path_name != nullptr && path_name[0] != '\0') {
        size_t len = std::strlen(path_name);
        const char* separator = path_name[len - 1] == '/' ? "" : "/";
        // Process 100 and thread index 0 with the directory "tr" give "tr/100.1": the number in
        // the name is the index plus 1.
        n = std::snprintf(out, size, "%s%s%ld.%ld", path_name, separator,
                          static_cast<long>(::getpid()), static_cast<long>(thread_index) + 1);
    } else {
        out[0] = '\0';
        return false;
    }
    // snprintf returns the length the full name needs. A cut name could point to a different file,
    // so it is rejected and out is left empty.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void write_header(int fd) {
    char header[256];
    int n = std::snprintf(header, sizeof header,
                          "Build Date: %s - Product: %s (%d) - Driver Version: %s\n\n"
                          "Pid = %ld, Tid = %ld \n\n",
                          "%E%", "QVYR/MUVO", 5, "02.01.0001", static_cast<long>(::getpid()),
                          static_cast<long>(::syscall(SYS_gettid)));
    // The result can exceed the buffer when the text was cut; then only the 255 characters really
    // present are written.
    if (n > 0)
        write_all(fd, header, static_cast<size_t>(n) < sizeof header ? n : sizeof header - 1);
}

// Under the lock: the calling thread's record, or null when memory fails.
cli_trace_thread_rec* thread_record(uint32_t* index) {
    // The buffer belongs to trace_threads and is freed by CLI_traceCloseAll, so the pointer holds
    // only while the lock is held. The index gives the thread its number in the file name.
    void* buffer = nullptr;
    if (CLI_getThreadBuffer(&buffer, &trace_threads, sizeof(cli_trace_thread_rec), index,
                            nullptr) != 0)
        return nullptr;
    return static_cast<cli_trace_thread_rec*>(buffer);
}

// Under the lock: opens the record's file unless it has one.
void open_file_locked(cli_trace_thread_rec* rec, uint32_t index, const char* file_name,
                      const char* path_name, uint8_t flush) {
    // A thread that has a file keeps it; names and flush count of a further open are ignored.
    if (rec->file != 0) return;
    // Only the first names are kept, and they are stored before the open is tried, so they remain
    // even if that open fails.
    if (remembered_file_name[0] == '\0' && remembered_path_name[0] == '\0') {
        copy_bounded(remembered_file_name, sizeof remembered_file_name, file_name);
        copy_bounded(remembered_path_name, sizeof remembered_path_name, path_name);
    }
    int fd = -1;
    if (build_path(rec->path, sizeof rec->path, file_name, path_name, index))
        fd = open_append(rec->path);
    rec->record_count = 0;
    rec->arg_written = 0;
    // A thread starts out in the application, so its first SQL entry sets the clock.
    rec->in_application = 1;
    rec->exit_time = 0;
    rec->sql_function = 0;
    rec->file = fd >= 0 ? fd + 1 : 0;
    // The flag is common to all threads and follows the latest attempt: a failed open turns the
    // trace off for the others as well.
    cli_trace_file.store(fd >= 0);
    trace_flush = flush;
    // Written once per thread that opens the file, also when all share one, so a shared file holds
    // a header for each of them.
    if (fd >= 0) write_header(fd);
}

// Under the lock: the record of the calling thread with its file open, or
// null when the trace is off or no file can be had.
cli_trace_thread_rec* writer_record() {
    // Tested again because the flag may have changed while with_record waited for the lock.
    if (!cli_trace_file.load(std::memory_order_relaxed)) return nullptr;
    uint32_t index = 0;
    cli_trace_thread_rec* rec = thread_record(&index);
    if (rec == nullptr) return nullptr;
    // This is how a thread that never called CLI_traceOpenFile gets its file, and how one whose
    // reopening failed tries again.
    if (rec->file == 0)
        open_file_locked(rec, index, remembered_file_name, remembered_path_name, trace_flush);
    return rec->file != 0 ? rec : nullptr;
}

void count_record_write(cli_trace_thread_rec* rec) {
    rec->record_count += 1;
    // With trace_flush 3 the first record brings counts 1 and 2; the second starts with 3, which
    // sets the mark, and the file is reopened when that record closes.
    if (trace_flush != 0 && rec->record_count % trace_flush == 0) rec->reopen_due = 1;
}

// Writes the record built so far to the file in one piece and empties it.
void flush_record(cli_trace_thread_rec* rec) {
    // A failed write is not reported: the record is emptied all the same, and the traced call goes
    // on.
    if (rec->length > 0 && rec->file != 0) write_all(rec->file - 1, rec->text, rec->length);
    // Only the length is reset; the block stays with the thread for its next record.
    rec->length = 0;
    rec->text_failed = 0;
    if (rec->text != nullptr) rec->text[0] = '\0';
    if (rec->reopen_due && rec->file != 0) {
        ::close(rec->file - 1);
        // Uses the path stored in the record, so it works even after the remembered names were
        // emptied. Opening for append keeps what the file already holds, and no second header is
        // written.
        int fd = open_append(rec->path);
        rec->file = fd >= 0 ? fd + 1 : 0;
    }
    rec->reopen_due = 0;
}

void begin_arg(cli_trace_thread_rec* rec, const char* name) {
    // The comma goes before an argument, not after it, since the writer cannot know whether
    // another one follows.
    if (rec->arg_written) append_text(rec, ",");
    rec->arg_written = 1;
    appendf(rec, " %s=", name != nullptr ? name : "");
}

// Runs one writer under the lock; nothing escapes.
template <typename F>
void with_record(F&& body) {
    // A cheap test without the lock, so calls cost little while the trace is off. Relaxed order is
    // enough, because everything else is read under the mutex.
    if (!cli_trace_file.load(std::memory_order_relaxed)) return;
    try {
        // std::mutex is not recursive: a body must not call another public trace function, or the
        // thread would block on itself.
        std::lock_guard<std::mutex> guard(trace_mutex);
        cli_trace_thread_rec* rec = writer_record();
        if (rec != nullptr) body(rec);
    } catch (...) {}
}

// ---- values ----------------------------------------------------------------

bool in_elided_range(SQLLEN pos, SQLLEN length) {
    // For a length of 40000 the range is 32768 to 39000. For 33000 the upper end, 32000, lies
    // below the head, so nothing is left out.
    return length >= CLI_TRACE_LONG_HEAD && pos >= CLI_TRACE_LONG_HEAD &&
           pos <= length - CLI_TRACE_LONG_TAIL - 1;
}

// Writes length units of a value through `unit` (called with each position),
// leaving out the middle of a long value.
template <typename F>
void write_long_value(cli_trace_thread_rec* rec, SQLLEN length, F&& unit) {
    // A length of 40000 gives positions 0 to 32767, five dots for 32768 to 32772, then 39001 to
    // 39999. A length of 33770 has only three positions to leave out and gives three dots.
    for (SQLLEN pos = 0; pos < length; ++pos) {
        if (in_elided_range(pos, length)) {
            if (pos < CLI_TRACE_LONG_HEAD + CLI_TRACE_LONG_DOTS) {
                append(rec, ".", 1);
                continue;
            }
            pos = length - CLI_TRACE_LONG_TAIL - 1;  // the loop moves on to the tail
            continue;
        }
        // A unit writer returns false to end the value early, as the character writer does at a
        // NUL.
        if (!unit(pos)) return;
    }
}

// Sizes 2 and 4 are sign-extended, so negative markers such as SQL_NTS survive; any other size
// reads a full SQLLEN. memcpy is used because the caller's cell need not be aligned.
SQLLEN read_length(const void* length, uint8_t length_size) {
    switch (length_size) {
        case 2: {
            int16_t v;
            std::memcpy(&v, length, sizeof v);
            return v;
        }
        case 4: {
            int32_t v;
            std::memcpy(&v, length, sizeof v);
            return v;
        }
        default: {
            SQLLEN v;
            std::memcpy(&v, length, sizeof v);
            return v;
        }
    }
}

// Bytes of a text up to its first NUL, never more than `cap` when cap > 0.
SQLLEN bounded_strlen(const char* text, SQLLEN cap) {
    if (cap > 0) return static_cast<SQLLEN>(strnlen(text, static_cast<size_t>(cap)));
    return static_cast<SQLLEN>(std::strlen(text));
}

void write_char_value(cli_trace_thread_rec* rec, const char* data, SQLLEN length,
                      SQLLEN buffer_length) {
    // The length by SQL_NTS or as given, never beyond a known buffer.
    SQLLEN n = length == SQL_NTS ? bounded_strlen(data, buffer_length) : length;
    // Limits the read when the given length is larger, as it can be for a result that was
    // truncated: 300 with a buffer of 100 reads 100.
    if (buffer_length > 0 && n > buffer_length) n = buffer_length;
    append_text(rec, "\"");
    // Negative lengths other than SQL_NTS end up here too and give an empty pair of quotes.
    if (n > 0) {
        write_long_value(rec, n, [&](SQLLEN pos) {
            // A NUL inside the given length ends the output: length 5 over "ab", NUL, "cd" writes
            // "ab".
            if (data[pos] == '\0') return false;
            append(rec, data + pos, 1);
            return true;
        });
    }
    append_text(rec, "\"");
}

// Reads through memcpy because an application may bind an address that is not aligned for the
// type.
template <typename T>
T load(const void* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// Copies the first n bytes of a text into a NUL-terminated block (null when
// memory fails).
char* terminated_copy(const char* text, SQLLEN n) {
    // The caller owns the block. n must not be negative, since it is turned into a size.
    char* copy = nullptr;
    if (CLI_allocMemory(&copy, static_cast<size_t>(n) + 1, nullptr) != 0) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = '\0';
    return copy;
}

// True when the keyword text before an "=" names the password: leading
// blanks and tabs skipped, at most 49 bytes, trailing blanks dropped,
// compared without regard to case.
bool is_password_keyword(const char* start, const char* end) {
    while (start < end && (*start == ' ' || *start == '\t')) ++start;
    if (static_cast<size_t>(end - start) > CLI_TRACE_KEYWORD_MAX)
        end = start + CLI_TRACE_KEYWORD_MAX;
    while (end > start && end[-1] == ' ') --end;
    if (end - start != 3) return false;
    // Folds only a to z, so the result does not depend on the locale.
    auto upper = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    return upper(start[0]) == 'P' && upper(start[1]) == 'W' && upper(start[2]) == 'D';
}

void write_conn_str(cli_trace_thread_rec* rec, const char* text, SQLLEN n) {
    // Characters are read whole in the client code page, as the
    // connection-string parser reads them, so a trail byte that looks like
    // ";" or "=" never ends or starts a masked value here either.
    char* copy = terminated_copy(text, n);
    if (copy == nullptr) {
        // Without a copy nothing is written rather than risk a clear password.
        append_text(rec, "\"\"");
        return;
    }
    // A NUL inside the given length ends the string; from here on n counts just the bytes before
    // it.
    n = static_cast<SQLLEN>(std::strlen(copy));
    cli_codepage_holder holder{nullptr, 0};
    uint32_t code_page = 0;
    if (CLI_getClientCodePage(&code_page, nullptr) == 0) {
        holder.code_page = code_page;
        if (CLI_loadCodePageMap(&holder, nullptr) != 0) CLI_freeCodePageMap(&holder);
    }
    // mask[i] = 1 for every byte of a password value.
    uint8_t* mask = nullptr;
    // A mask beside the copy keeps the scan by characters apart from the output by bytes, which
    // needs the position to shorten long strings.
    if (CLI_allocMemory(&mask, static_cast<size_t>(n) + 1, nullptr) != 0) {
        CLI_freeCodePageMap(&holder);
        CLI_wipeAndFree(&copy);
        append_text(rec, "\"\"");
        return;
    }
    std::memset(mask, 0, static_cast<size_t>(n) + 1);
    // For "UID=me;PWD=a=1;DSN=x" the first "=" follows UID and changes nothing. The ";" moves the
    // start to PWD, whose "=" turns masking on until the next ";", so the record shows
    // "UID=me;PWD=***;DSN=x".
    const char* keyword_start = copy;
    bool masking = false;
    const char* cursor = copy;
    while (true) {
        const char* at = cursor;
        uint8_t first = 0;
        int16_t length = 1;
        if (CLI_nextChar(holder.map, &cursor, &first, nullptr, nullptr, nullptr, &length)) break;
        if (masking) {
            // The length test is needed because first holds just the leading byte; only a one-byte
            // character can be a real separator.
            if (length == 1 && first == ';') {
                masking = false;
                keyword_start = cursor;
            } else {
                // Marks each byte of the character, so a two-byte character gives two stars and
                // the positions stay in step.
                for (const char* p = at; p < cursor; ++p) mask[p - copy] = 1;
            }
            continue;
        }
        if (length == 1 && first == ';') {
            keyword_start = cursor;
        } else if (length == 1 && first == '=') {
            // The value runs to the next ";": an "=" inside it keeps it masked.
            masking = is_password_keyword(keyword_start, at);
        }
    }
    CLI_freeCodePageMap(&holder);
    append_text(rec, "\"");
    write_long_value(rec, n, [&](SQLLEN pos) {
        append(rec, mask[pos] ? "*" : copy + pos, 1);
        return true;
    });
    append_text(rec, "\"");
    CLI_freeMemory(&mask, nullptr);
    CLI_wipeAndFree(&copy);  // it held the password in the clear
}

void write_data_value(cli_trace_thread_rec* rec, const void* data, const void* length_cell,
                      uint8_t length_size, SQLLEN buffer_length, int16_t c_type) {
    if (data == nullptr) {
        append_text(rec, "Null Pointer");
        return;
    }
    const bool has_length = length_cell != nullptr;
    const SQLLEN length = has_length ? read_length(length_cell, length_size) : 0;
    // Tested before the value is read, since a null value leaves nothing meaningful in the buffer.
    if (has_length && length == SQL_NULL_DATA) {
        append_text(rec, "Null data");
        return;
    }
    const char* bytes = static_cast<const char*>(data);
    switch (c_type) {
        case SQL_C_CHAR:
            // Without a length cell the buffer length serves as the length, and the value still
            // ends at its first NUL.
            write_char_value(rec, bytes, has_length ? length : buffer_length, buffer_length);
            return;
        case SQL_C_BINARY:
        case SQL_C_DBCHAR: {
            SQLLEN n = has_length ? length : buffer_length;
            if (buffer_length > 0 && n > buffer_length) n = buffer_length;
            append_text(rec, "x'");
            if (n > 0) {
                write_long_value(rec, n, [&](SQLLEN pos) {
                    // The cast to unsigned char stops sign extension: byte 0xE9 gives E9 and not a
                    // row of leading F digits.
                    appendf(rec, "%02lX",
                            static_cast<unsigned long>(static_cast<unsigned char>(bytes[pos])));
                    return true;
                });
            }
            append_text(rec, "'");
            return;
        }
        case SQL_C_BIT: appendf(rec, "%ld", static_cast<long>(load<unsigned char>(data))); return;
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
            appendf(rec, "%ld", static_cast<long>(load<signed char>(data)));
            return;
        case SQL_C_UTINYINT:
            appendf(rec, "%u", static_cast<unsigned>(load<unsigned char>(data)));
            return;
        case SQL_C_SHORT:
        case SQL_C_SSHORT: appendf(rec, "%d", static_cast<int>(load<SQLSMALLINT>(data))); return;
        case SQL_C_USHORT:
            appendf(rec, "%u", static_cast<unsigned>(load<SQLUSMALLINT>(data)));
            return;
        case SQL_C_LONG:
        case SQL_C_SLONG: appendf(rec, "%ld", static_cast<long>(load<SQLINTEGER>(data))); return;
        case SQL_C_ULONG:
            appendf(rec, "%lu", static_cast<unsigned long>(load<SQLUINTEGER>(data)));
            return;
        case SQL_C_FLOAT: appendf(rec, "%1.6e", static_cast<double>(load<float>(data))); return;
        case SQL_C_DOUBLE: appendf(rec, "%1.14e", load<double>(data)); return;
        case SQL_C_DATE: {
            auto d = load<DATE_STRUCT>(data);
            appendf(rec, "%04d-%02d-%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                    static_cast<int>(d.day));
            return;
        }
        case SQL_C_TIME: {
            auto t = load<TIME_STRUCT>(data);
            appendf(rec, "%02d:%02d:%02d", static_cast<int>(t.hour), static_cast<int>(t.minute),
                    static_cast<int>(t.second));
            return;
        }
        case SQL_C_TIMESTAMP: {
            auto ts = load<TIMESTAMP_STRUCT>(data);
            appendf(rec, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", static_cast<int>(ts.year),
                    static_cast<int>(ts.month), static_cast<int>(ts.day), static_cast<int>(ts.hour),
                    static_cast<int>(ts.minute), static_cast<int>(ts.second),
                    static_cast<long>(ts.fraction));
            return;
        }
        case SQL_C_BLOB_LOCATOR:
        case SQL_C_CLOB_LOCATOR:
        case SQL_C_DBCLOB_LOCATOR:
            appendf(rec, "%lX", static_cast<unsigned long>(load<SQLUINTEGER>(data)));
            return;
        // An unlisted C type leaves just the name and "=" in the record, because its size is not
        // known here.
        default: return;
    }
}

}  // namespace

// ---- settings ----------------------------------------------------------------

void CLI_readTraceSettings(cli_trace_settings* out) {
    if (out == nullptr) return;
    // Clearing first lets the early return below leave valid settings: no names and a flush count
    // of 0.
    std::memset(out, 0, sizeof *out);
    const char* file = CLI_INI_FILE_NAME;
    const char* section = CLI_INI_COMMON;
    out->timer_size = CLI_iniReadLong(file, section, "TimerSize", 0, nullptr);
    if (out->timer_size != 0)
        CLI_iniReadStr(file, section, "TimerFileName", out->timer_file_name,
                       sizeof out->timer_file_name, "", nullptr);
    // Only the low byte counts, so 257 acts like 1. The trace names are read only when the result
    // is exactly 1.
    out->trace = static_cast<uint8_t>(CLI_iniReadLong(file, section, "Trace", 0, nullptr) & 0xFF);
    if (out->trace != 1) return;
    CLI_iniReadStr(file, section, "TraceFileName", out->trace_file_name,
                   sizeof out->trace_file_name, "", nullptr);
    // A file name wins; the path name is not even read when one is given.
    if (out->trace_file_name[0] == '\0')
        CLI_iniReadStr(file, section, "TracePathName", out->trace_path_name,
                       sizeof out->trace_path_name, "", nullptr);
    if (out->trace_file_name[0] != '\0' || out->trace_path_name[0] != '\0')
        out->trace_flush =
            static_cast<uint8_t>(CLI_iniReadLong(file, section, "TraceFlush", 0, nullptr) & 0xFF);
}

void CLI_startTraceAndTimer(const cli_trace_settings* settings) {
    if (settings == nullptr) return;
    // The timer does not depend on the trace: it needs a nonzero size and a file name of its own.
    if (settings->timer_size != 0 && settings->timer_file_name[0] != '\0')
        CLI_timerRecord(0, CLI_TIMER_START, static_cast<uint32_t>(settings->timer_size),
                        settings->timer_file_name);
    if (settings->trace != 1) return;
    if (settings->trace_file_name[0] != '\0')
        CLI_traceOpenFile(settings->trace_file_name, "", settings->trace_flush);
    else if (settings->trace_path_name[0] != '\0')
        CLI_traceOpenFile("", settings->trace_path_name, settings->trace_flush);
}

// ---- files -------------------------------------------------------------------

bool CLI_traceIsOn() { return cli_trace_file.load(std::memory_order_relaxed); }

// Opens a file for the calling thread only. Others open theirs at their next writer call, from the
// remembered names.
void CLI_traceOpenFile(const char* file_name, const char* path_name, uint8_t flush) {
    try {
        std::lock_guard<std::mutex> guard(trace_mutex);
        uint32_t index = 0;
        cli_trace_thread_rec* rec = thread_record(&index);
        if (rec == nullptr) return;
        open_file_locked(rec, index, file_name, path_name, flush);
    } catch (...) {}
}

// Frees the records of all threads, not just the caller's. This works because each writer looks
// its record up again under the lock and keeps no pointer between calls.
void CLI_traceCloseAll() {
    try {
        std::lock_guard<std::mutex> guard(trace_mutex);
        for (int32_t i = 0; i < trace_threads.capacity; ++i) {
            auto* rec = static_cast<cli_trace_thread_rec*>(trace_threads.slots[i]);
            if (rec == nullptr) continue;
            // Saves a record that was still being built. The flush may reopen the file, so the
            // descriptor is read and closed only afterwards.
            if (rec->in_record) flush_record(rec);
            if (rec->file != 0) ::close(rec->file - 1);
            // The text hangs on the record and has to go before the record itself.
            CLI_freeMemory(&rec->text, nullptr);
            CLI_freeMemory(&trace_threads.slots[i], nullptr);
        }
        CLI_freeMemory(&trace_threads.slots, nullptr);
        trace_threads = cli_handle_table{};
        CLI_freeThreadTable();
    } catch (...) {}
}

void CLI_traceForgetNames() {
    std::lock_guard<std::mutex> guard(trace_mutex);
    remembered_file_name[0] = '\0';
    remembered_path_name[0] = '\0';
}

// ---- records -----------------------------------------------------------------

void CLI_traceApiEntry(const char* function_name) {
    const char* name = function_name != nullptr ? function_name : "";
    with_record([&](cli_trace_thread_rec* rec) {
        if (rec->in_record) {  // a record left open: keep what it has
            append_text(rec, "\n");
            flush_record(rec);
        }
        rec->in_record = 1;
        rec->arg_written = 0;
        // Only names starting with "SQL" take part in the timing; other traced functions leave the
        // clock alone.
        rec->sql_function = std::strncmp(name, "SQL", 3) == 0 ? 1 : 0;
        // The exit record also comes through here, but in_application is then 0, so mark still
        // holds the moment of entry for CLI_traceApiClose.
        if (rec->sql_function && rec->in_application) {
            rec->now = CLI_traceClockNow();
            // Time since the last exit: leaving at 10.2 and entering again at 10.7 gives 0.5
            // seconds in the application, which the close of this entry record prints.
            if (rec->exit_time) rec->elapsed = CLI_traceSecondsBetween(rec->mark, rec->now);
            rec->in_application = 0;
            rec->mark = rec->now;
        }
        count_record_write(rec);
        appendf(rec, "%s(", name);
    });
}

void CLI_traceApiClose(uint8_t is_exit, int16_t return_code) {
    with_record([&](cli_trace_thread_rec* rec) {
        append_text(rec, " )");
        if (!is_exit) {
            // Left out until the thread has completed one SQL call, since no application time was
            // measured before.
            if (rec->exit_time && rec->sql_function) {
                append_text(rec, "\n  ----> Time elapsed - ");
                append_seconds(rec, rec->elapsed);
                append_text(rec, " seconds");
            }
            append_text(rec, "\n");
        } else {
            if (rec->sql_function) {
                rec->in_application = 1;
                rec->now = CLI_traceClockNow();
                // Time since the entry: 10.0 to 10.2 gives 0.2 seconds. Moving mark to now starts
                // the measurement of application time.
                rec->elapsed = CLI_traceSecondsBetween(rec->mark, rec->now);
                rec->mark = rec->now;
                rec->exit_time = 1;
            }
            const char* rc_name = CLI_traceReturnCodeName(return_code);
            if (rc_name != nullptr) appendf(rec, "\n    ---> %s", rc_name);
            else appendf(rec, "\n    ---> Unknown rc %ld", static_cast<long>(return_code));
            append_text(rec, "   Time elapsed - ");
            append_seconds(rec, rec->elapsed);
            append_text(rec, " seconds\n\n");
        }
        // Has to come before flush_record, which acts on the reopen mark this may set.
        count_record_write(rec);
        rec->in_record = 0;
        flush_record(rec);
    });
}

// ---- argument writers --------------------------------------------------------

void CLI_tracePtrArg(const char* name, const void* pointer) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        if (pointer == nullptr) append_text(rec, "NULL");
        else
            appendf(rec, "&%0lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
    });
}

void CLI_traceLongArg(const char* name, long value) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        appendf(rec, "%ld", value);
    });
}

void CLI_traceULongArg(const char* name, unsigned long value) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        appendf(rec, "%lu", value);
    });
}

// Takes no lock itself, because CLI_traceLongArg does. The handle appears as a signed decimal
// number.
void CLI_traceHandleArg(const char* name, const void* handle) {
    CLI_traceLongArg(name, static_cast<long>(reinterpret_cast<intptr_t>(handle)));
}

void CLI_traceEnumArg(int16_t selector, const char* name, long value) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        // A value without a known name is still shown by its number, so nothing is lost from the
        // record.
        const char* value_name = CLI_traceEnumName(selector, value);
        if (value_name != nullptr) appendf(rec, "%s", value_name);
        else appendf(rec, "Unknown value %ld", value);
    });
}

namespace {

// An input string between double quotes, or one "*" per byte when masked.
void write_string_arg(const char* name, const char* text, SQLLEN length, bool masked) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        if (text == nullptr) {
            append_text(rec, "Null Pointer");
            return;
        }
        SQLLEN n = CLI_strLenNts(text, length);
        append_text(rec, "\"");
        if (!masked && n > 0) append(rec, text, static_cast<size_t>(n));
        // Stars replace the bytes one for one and the text itself is never copied into the record.
        for (SQLLEN i = 0; masked && i < n; ++i) append(rec, "*", 1);
        append_text(rec, "\"");
    });
}

}  // namespace

void CLI_traceStringArg(const char* name, const char* text, SQLLEN length) {
    write_string_arg(name, text, length, false);
}

void CLI_traceMaskedStringArg(const char* name, const char* text, SQLLEN length) {
    write_string_arg(name, text, length, true);
}

void CLI_traceOutStringArg(const char* name, const char* buffer, SQLLEN buffer_length) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        if (buffer == nullptr) {
            append_text(rec, "Null Pointer");
            return;
        }
        // An output buffer may lack a NUL, so the search stops at its size. With a size of 0 or
        // less the buffer is not read and the quotes stay empty.
        SQLLEN n = buffer_length > 0
                       ? static_cast<SQLLEN>(strnlen(buffer, static_cast<size_t>(buffer_length)))
                       : 0;
        append_text(rec, "\"");
        if (n > 0) append(rec, buffer, static_cast<size_t>(n));
        append_text(rec, "\"");
    });
}

void CLI_traceDataArg(const char* name, const void* data, const void* length, uint8_t length_size,
                      SQLLEN buffer_length, int16_t c_type) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        write_data_value(rec, data, length, length_size, buffer_length, c_type);
    });
}

void CLI_traceConnStrArg(const char* name, const char* text, const void* length,
                         uint8_t length_size, SQLLEN buffer_length) {
    with_record([&](cli_trace_thread_rec* rec) {
        begin_arg(rec, name);
        if (text == nullptr) {
            append_text(rec, "Null Pointer");
            return;
        }
        // The buffer length stands in for a missing length cell and may itself be SQL_NTS; the
        // text is then measured up to its NUL.
        SQLLEN given = length != nullptr ? read_length(length, length_size) : buffer_length;
        SQLLEN n = given == SQL_NTS ? bounded_strlen(text, buffer_length) : given;
        if (buffer_length > 0 && n > buffer_length) n = buffer_length;
        // Other negative lengths become 0, because write_conn_str allocates and copies by this
        // count.
        if (n < 0) n = 0;
        write_conn_str(rec, text, n);
    });
}
