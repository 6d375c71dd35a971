// The trace ring file: a header followed by a fixed number of fixed-size
// records. Writers claim the next sequence number in the shared header (so
// several processes may share one file) and write record sequence % capacity;
// a record's sequence word is set last, so a reader skips records that are
// being written or were overwritten.
#pragma once

#include <stdint.h>
#include <stdio.h>

#define VYR_TRACE_MAGIC "VYRTRC01"
#define VYR_TRACE_VERSION 1u
#define VYR_TRACE_RECORD_SIZE 128u
#define VYR_TRACE_DATA_BYTES 72u
#define VYR_TRACE_DEFAULT_RECORDS 8192u
#define VYR_TRACE_FILE_NAME "vyrtrace.trc"

#define VYR_TRACE_KIND_ENTRY 1u
#define VYR_TRACE_KIND_EXIT 2u
#define VYR_TRACE_KIND_DATA 3u

typedef struct vyr_trace_header {
    char magic[8];
    uint32_t version;
    uint32_t record_size;
    uint32_t capacity;  // records in the ring
    uint32_t reserved;
    uint64_t next_sequence;  // write position: the next record's sequence
    uint8_t pad[32];
} vyr_trace_header;

typedef struct vyr_trace_record {
    uint64_t sequence;  // sequence + 1 once complete; 0 while written
    uint64_t time_ns;   // CLOCK_REALTIME, nanoseconds since the epoch
    uint32_t process_id;
    uint32_t thread_id;
    uint8_t kind;           // VYR_TRACE_KIND_...
    uint8_t part_count;     // data records: 1 to 3
    uint16_t stored_bytes;  // data bytes kept in `data`
    uint32_t component;
    uint32_t function;
    uint32_t probe;                      // data records: the probe id
    int32_t result;                      // exit records: the function's result
    uint32_t part_lengths[3];            // data records: each part's full length
    uint8_t data[VYR_TRACE_DATA_BYTES];  // the parts one after another, cut
} vyr_trace_record;

static_assert(sizeof(vyr_trace_header) == 64, "trace header is 64 bytes");
static_assert(sizeof(vyr_trace_record) == VYR_TRACE_RECORD_SIZE, "trace record size");

#ifdef __cplusplus
extern "C" {
#endif

// Path of the trace ring: $VYRTRACEFILE, else the instance directory and
// "/vyrtrace.trc". 0, or -1 when there is none or it does not fit.
int osTraceRingPath(char* out, uint32_t out_size);

// Opens (creating with mode 0600, or re-initialising when its layout
// differs) the ring at `path` (null: osTraceRingPath) with `capacity`
// records (0: $VYRTRACERECORDS or 8192), replacing the ring in use. The
// trace functions open the default ring by themselves on first use. 0 or -1.
int osTraceOpenRing(const char* path, uint32_t capacity);

// Stops writing to the ring; no trace call may run at the same time.
void osTraceCloseRing(void);

// Writes the records of the ring file at `path`, oldest first, readably to
// `out`. 0, or -1 when the file cannot be read or is not a trace ring.
int osTracePrintRing(const char* path, FILE* out);

#ifdef __cplusplus
}
#endif
