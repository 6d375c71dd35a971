// Readable listing of a trace ring file, oldest record first.
#include "trace_ring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Lists a trace ring file with plain reads at explicit offsets, without mapping or locking it.
// osTracePrintRing checks the header, works out which sequences the ring can still hold, reads
// each slot through read_all and hands it to print_record only if its sequence word is the
// expected one. The print helpers limit the lengths found in a record to the bytes it really has.
bool read_all(int fd, void* buffer, size_t size, off_t offset) {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, p + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // End of file before the full size is a failure as well, so a true result means the whole
        // buffer was filled.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void print_time(FILE* out, uint64_t time_ns) {
    time_t seconds = static_cast<time_t>(time_ns / 1000000000ull);
    unsigned long nanos = static_cast<unsigned long>(time_ns % 1000000000ull);
    struct tm parts;
    // This text remains when gmtime_r cannot convert the seconds.
    char text[32] = "?";
    if (::gmtime_r(&seconds, &parts) != nullptr) {
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    }
    std::fprintf(out, "%s.%09luZ", text, nanos);
}

// Prints the bytes in hex and then as text, with a dot for whatever is not printable ASCII: 41 00
// 7a ends in |A.z|.
void print_bytes(FILE* out, const uint8_t* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        std::fprintf(out, "%s%02x", i == 0 ? "" : " ", static_cast<unsigned>(data[i]));
    }
    std::fputs(" |", out);
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char c = data[i];
        std::fputc(c >= 0x20 && c < 0x7F ? c : '.', out);
    }
    std::fputc('|', out);
}

void print_record(FILE* out, const vyr_trace_record& record) {
    // The stored word is the sequence plus one. The caller has already matched it, so it is not
    // zero here and the subtraction cannot wrap.
    std::fprintf(out, "%" PRIu64 " ", record.sequence - 1);
    print_time(out, record.time_ns);
    std::fprintf(out, " pid %" PRIu32 " tid %" PRIu32 " ", record.process_id, record.thread_id);
    switch (record.kind) {
        case VYR_TRACE_KIND_ENTRY:
            std::fprintf(out, "entry %" PRIu32 ".%" PRIu32 "\n", record.component, record.function);
            break;
        case VYR_TRACE_KIND_EXIT:
            std::fprintf(out, "exit  %" PRIu32 ".%" PRIu32 " rc %" PRId32 "\n", record.component,
                         record.function, record.result);
            break;
        case VYR_TRACE_KIND_DATA: {
            uint32_t probe = record.probe;
            std::fprintf(out,
                         "data  %" PRIu32 ".%" PRIu32 " probe 0x%08" PRIx32 " (kind 0x%02" PRIx32
                         " point %" PRIu32 ")\n",
                         record.component, record.function, probe, probe >> 24, probe & 0xFFu);
            uint32_t offset = 0;
            // These counts come from the file, so they are limited to the sizes of part_lengths
            // and data before they are used as bounds.
            uint32_t parts = record.part_count > 3 ? 3 : record.part_count;
            uint32_t stored = record.stored_bytes > VYR_TRACE_DATA_BYTES ? VYR_TRACE_DATA_BYTES
                                                                         : record.stored_bytes;
            for (uint32_t i = 0; i < parts; ++i) {
                uint32_t length = record.part_lengths[i];
                // The offset cannot pass stored, because each step adds at most the room left. For
                // lengths 50 and 40 with 72 stored bytes, the second part shows 22 bytes and is
                // marked as cut.
                uint32_t room = stored - offset;
                uint32_t shown = length < room ? length : room;
                std::fprintf(out, "      [%" PRIu32 "] %" PRIu32 " bytes: ", i + 1, length);
                print_bytes(out, record.data + offset, shown);
                if (shown < length) std::fputs(" (cut)", out);
                std::fputc('\n', out);
                offset += shown;
            }
            break;
        }
        default: std::fprintf(out, "kind %u\n", static_cast<unsigned>(record.kind)); break;
    }
}

}  // namespace

extern "C" int osTracePrintRing(const char* path, FILE* out) {
    if (path == nullptr || out == nullptr) {
        return -1;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    vyr_trace_header header;
    struct stat st;
    // The order matters: the header fields are tested only after the header was read in full. A
    // capacity of zero would make the modulo below divide by zero, and the size test makes sure
    // that each slot lies inside the file.
    bool ok =
        ::fstat(fd, &st) == 0 && read_all(fd, &header, sizeof(header), 0) &&
        std::memcmp(header.magic, VYR_TRACE_MAGIC, 8) == 0 && header.version == VYR_TRACE_VERSION &&
        header.record_size == VYR_TRACE_RECORD_SIZE && header.capacity > 0 &&
        static_cast<uint64_t>(st.st_size) >=
            sizeof(header) + static_cast<uint64_t>(header.capacity) * sizeof(vyr_trace_record);
    if (!ok) {
        ::close(fd);
        return -1;
    }
    // The header is read once, so records claimed after that are not listed.
    uint64_t next = header.next_sequence;
    // With 10000 records written to 8192 slots, the listing starts at 1808 and ends at 9999.
    uint64_t first = next > header.capacity ? next - header.capacity : 0;
    std::fprintf(out, "trace ring %s: %" PRIu32 " records, %" PRIu64 " written\n", path,
                 header.capacity, next);
    vyr_trace_record record;
    for (uint64_t sequence = first; sequence < next; ++sequence) {
        off_t offset =
            static_cast<off_t>(sizeof(header) + (sequence % header.capacity) * sizeof(record));
        if (!read_all(fd, &record, sizeof(record), offset)) {
            // Records printed so far stay in the output, but the result becomes -1.
            ok = false;
            break;
        }
        if (record.sequence != sequence + 1) {
            continue;  // being written, or already overwritten by a newer record
        }
        print_record(out, record);
    }
    ::close(fd);
    return ok ? 0 : -1;
}
