// Trace service: entry, exit and data records written to the trace ring
// file (trace_ring.h) through a shared memory mapping. The driver calls
// these only when word 0 of trcMask is set.
#include "trace_ring.h"
#include "vyrsys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Appends fixed-size trace records to a file mapped shared into memory, so several threads and
// processes can write into one ring. The trace calls go through write_record, which takes the
// process-wide ring from current_ring, claims a sequence number in the mapped header, fills that
// slot and publishes it. The first such call opens the default ring. An explicit open or close
// swaps the global pointer under the mutex and marks the default as tried, so the automatic open
// does not run after it.
struct trace_ring {
    vyr_trace_header* header;
    vyr_trace_record* records;
    uint32_t capacity;
    size_t mapped_size;
};

std::mutex g_ring_mutex;
// Trace calls load this pointer without the mutex. The release store pairs with their acquire
// load, so a thread that sees the pointer also sees the filled trace_ring behind it.
std::atomic<trace_ring*> g_ring{nullptr};
std::atomic<bool> g_default_tried{false};  // set under g_ring_mutex

uint32_t default_capacity() {
    const char* text = std::getenv("VYRTRACERECORDS");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        unsigned long value = std::strtoul(text, &end, 10);
        // The number must end the text and lie between 1 and 16777216 (1 << 24): "4096" is taken,
        // while "4096k" and "0" fall back to the default of 8192.
        if (end != text && *end == '\0' && value >= 1 && value <= (1ul << 24)) {
            return static_cast<uint32_t>(value);
        }
    }
    return VYR_TRACE_DEFAULT_RECORDS;
}

// A file of the right size can still hold something else, so map_ring compares these fields before
// it keeps the records found there.
bool header_matches(const vyr_trace_header* header, uint32_t capacity) {
    return std::memcmp(header->magic, VYR_TRACE_MAGIC, 8) == 0 &&
           header->version == VYR_TRACE_VERSION && header->record_size == VYR_TRACE_RECORD_SIZE &&
           header->capacity == capacity;
}

// Returns a heap-allocated ring that the caller owns, or null on failure. The descriptor is closed
// in either case, since a mapping outlives it.
trace_ring* map_ring(const char* path, uint32_t capacity) {
    int fd;
    do {
        // Never through a symbolic link, never waiting on a FIFO.
        fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    // With 8192 records this is 64 + 8192 * 128 = 1048640 bytes.
    size_t size =
        sizeof(vyr_trace_header) + static_cast<size_t>(capacity) * sizeof(vyr_trace_record);
    trace_ring* ring = nullptr;
    // The lock keeps two processes from laying out the same new file at once.
    if (::flock(fd, LOCK_EX) == 0) {
        struct stat st;
        // The mode given to open is cut by the umask and has no effect on a file that already
        // exists, so the permission bits are checked again here. Anything but a regular file is
        // refused.
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
        bool fresh = !ok || static_cast<size_t>(st.st_size) != size;
        if (ok && fresh) {
            // Cutting to zero first drops the old content, so the file reads as zeros once it is
            // extended.
            ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        }
        void* base =
            ok ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (base != MAP_FAILED) {
            auto* header = static_cast<vyr_trace_header*>(base);
            // When size and header both match, the content stays and next_sequence carries on from
            // the earlier writers. Otherwise the zeroing gives each slot sequence 0, which a
            // reader skips.
            if (fresh || !header_matches(header, capacity)) {
                std::memset(base, 0, size);
                std::memcpy(header->magic, VYR_TRACE_MAGIC, 8);
                header->version = VYR_TRACE_VERSION;
                header->record_size = VYR_TRACE_RECORD_SIZE;
                header->capacity = capacity;
            }
            ring = new (std::nothrow)
                trace_ring{header, reinterpret_cast<vyr_trace_record*>(header + 1), capacity, size};
            if (ring == nullptr) {
                ::munmap(base, size);
            }
        }
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return ring;
}

// Accepts null, so callers can pass the result of an exchange untested. The header pointer is also
// the base address of the mapping.
void unmap_ring(trace_ring* ring) {
    if (ring != nullptr) {
        ::munmap(ring->header, ring->mapped_size);
        delete ring;
    }
}

trace_ring* current_ring() {
    trace_ring* ring = g_ring.load(std::memory_order_acquire);
    if (ring != nullptr || g_default_tried.load(std::memory_order_acquire)) {
        return ring;  // no ring could be opened: do not retry on every call
    }
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    // Another thread may have finished the open, or failed at it, while this one waited for the
    // mutex, so both variables are read again.
    ring = g_ring.load(std::memory_order_acquire);
    if (ring == nullptr && !g_default_tried.load(std::memory_order_relaxed)) {
        char path[4096];
        if (osTraceRingPath(path, sizeof(path)) == 0) {
            ring = map_ring(path, default_capacity());
            g_ring.store(ring, std::memory_order_release);
        }
        // Set after a failure too, which limits the process to one automatic attempt.
        g_default_tried.store(true, std::memory_order_release);
    }
    return ring;
}

// Claims the next record, fills it through `fill` and publishes it.
template <typename Fill>
int write_record(uint8_t kind, uint32_t component, uint32_t function, Fill fill) {
    trace_ring* ring = current_ring();
    if (ring == nullptr) {
        return -1;
    }
    // The counter lives in the mapped file, so the atomic add gives writers in different processes
    // different numbers. With capacity 8192, sequences 5 and 8197 both use slot 5, the later
    // replacing the earlier.
    uint64_t sequence = std::atomic_ref<uint64_t>(ring->header->next_sequence)
                            .fetch_add(1, std::memory_order_relaxed);
    vyr_trace_record* record = &ring->records[sequence % ring->capacity];
    std::atomic_ref<uint64_t> published(record->sequence);
    // Zero marks the slot as unfinished; the fence orders this store ahead of the field writes
    // below.
    published.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    record->time_ns =
        static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    record->process_id = static_cast<uint32_t>(::getpid());
    record->thread_id = static_cast<uint32_t>(::gettid());
    record->kind = kind;
    // The slot may hold an older record, so fields that only some kinds fill are reset. The old
    // data bytes can stay because stored_bytes is 0.
    record->part_count = 0;
    record->stored_bytes = 0;
    record->component = component;
    record->function = function;
    record->probe = 0;
    record->result = 0;
    std::memset(record->part_lengths, 0, sizeof(record->part_lengths));
    fill(record);
    // Storing sequence + 1 keeps 0 free as the unfinished mark even for the very first record.
    published.store(sequence + 1, std::memory_order_release);
    return 0;
}

// The probe id carries the component in bits 16 to 23 and the function in bits 8 to 15: 0x01020304
// gives component 2 and function 3. The count must not exceed 3, the size of part_lengths.
int write_data(uint32_t probe, uint32_t count, const uint32_t* lengths, const void* const* parts) {
    uint32_t component = (probe >> 16) & 0xFFu;
    uint32_t function = (probe >> 8) & 0xFFu;
    return write_record(VYR_TRACE_KIND_DATA, component, function, [&](vyr_trace_record* record) {
        record->probe = probe;
        record->part_count = static_cast<uint8_t>(count);
        uint32_t stored = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t length = parts[i] != nullptr ? lengths[i] : 0;
            record->part_lengths[i] = length;
            // The parts share 72 bytes. With lengths 50 and 40, the first is stored whole and the
            // second gets 22 bytes, while part_lengths still says 40.
            uint32_t room = VYR_TRACE_DATA_BYTES - stored;
            uint32_t take = length < room ? length : room;
            if (take > 0) {
                std::memcpy(record->data + stored, parts[i], take);
                stored += take;
            }
        }
        record->stored_bytes = static_cast<uint16_t>(stored);
    });
}

}  // namespace

extern "C" int osTraceRingPath(char* out, uint32_t out_size) {
    if (out == nullptr || out_size == 0) {
        return -1;
    }
    out[0] = '\0';
    const char* explicit_path = std::getenv("VYRTRACEFILE");
    if (explicit_path != nullptr && *explicit_path != '\0') {
        size_t n = std::strlen(explicit_path);
        if (n + 1 > out_size) return -1;
        std::memcpy(out, explicit_path, n + 1);
        return 0;
    }
    if (osGetInstancePath(0, out, out_size) != 0) {
        return -1;
    }
    size_t n = std::strlen(out);
    const char* suffix = "/" VYR_TRACE_FILE_NAME;
    size_t m = std::strlen(suffix);
    if (n + m + 1 > out_size) {
        // The instance path is already in the buffer, so it is emptied again to leave no
        // half-built path after a failure.
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out + n, suffix, m + 1);
    return 0;
}

extern "C" int osTraceOpenRing(const char* path, uint32_t capacity) {
    char default_path[4096];
    if (path == nullptr) {
        if (osTraceRingPath(default_path, sizeof(default_path)) != 0) {
            return -1;
        }
        path = default_path;
    }
    if (capacity == 0) {
        capacity = default_capacity();
    }
    // Mapped before the swap, so a failure here leaves the ring in use as it was.
    trace_ring* ring = map_ring(path, capacity);
    if (ring == nullptr) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    g_default_tried.store(true, std::memory_order_release);
    unmap_ring(g_ring.exchange(ring, std::memory_order_acq_rel));
    return 0;
}

extern "C" void osTraceCloseRing(void) {
    std::lock_guard<std::mutex> lock(g_ring_mutex);
    // Without this the next trace call would open the default ring again; osTraceOpenRing can
    // still install a new one.
    g_default_tried.store(true, std::memory_order_release);
    unmap_ring(g_ring.exchange(nullptr, std::memory_order_acq_rel));
}

extern "C" int osTraceEntry(uint32_t component, uint32_t function) {
    return write_record(VYR_TRACE_KIND_ENTRY, component, function, [](vyr_trace_record*) {});
}

extern "C" int osTraceExit(uint32_t component, uint32_t function, int32_t result) {
    return write_record(VYR_TRACE_KIND_EXIT, component, function,
                        [result](vyr_trace_record* record) { record->result = result; });
}

extern "C" int osTraceData(uint32_t probe, uint32_t len1, const void* data1) {
    const uint32_t lengths[1] = {len1};
    const void* const parts[1] = {data1};
    return write_data(probe, 1, lengths, parts);
}

extern "C" int osTraceData2(uint32_t probe, uint32_t len1, const void* data1, uint32_t len2,
                            const void* data2) {
    const uint32_t lengths[2] = {len1, len2};
    const void* const parts[2] = {data1, data2};
    return write_data(probe, 2, lengths, parts);
}

extern "C" int osTraceData3(uint32_t probe, uint32_t len1, const void* data1, uint32_t len2,
                            const void* data2, uint32_t len3, const void* data3) {
    const uint32_t lengths[3] = {len1, len2, len3};
    const void* const parts[3] = {data1, data2, data3};
    return write_data(probe, 3, lengths, parts);
}
