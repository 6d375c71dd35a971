// Core records of the driver frame: slot tables, record pools, diagnostic
// records and lists, latches. Shared by every block and subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vyrsys.h"

// Handle types.
enum : int16_t {
    CLI_HANDLE_ENV = 1,
    CLI_HANDLE_DBC = 2,
    CLI_HANDLE_STMT = 3,
    CLI_HANDLE_DIAG = 4,
    CLI_HANDLE_COL = 5,
    CLI_HANDLE_PARAM = 6,
};

// A slot table: slot index i holds handle i + 1; null = empty slot. The same
// layout serves the statement list and every counted array of blocks.
struct cli_handle_table {
    int32_t capacity;
    int32_t used;
    void** slots;
};

// Chunks of bound-column or parameter records of one statement. Record i
// lives in chunk 0 at i below the first capacity, else in chunk
// (i - first) / step + 1. The pool remembers its chunk size and record size
// from its creation (CLI_initRecordPool), so a later change of small-memory
// mode never mixes chunk sizes.
struct cli_record_pool {
    int32_t chunk_count;
    int32_t chunk_count_kept;  // kept equal to chunk_count
    void** chunks;
    uint32_t chunk_records;  // records per chunk (first capacity = step)
    uint32_t record_size;    // bytes of one record
};

// A connection's list of its statements (pointers, not handles).
using cli_stmt_list = cli_handle_table;

// A latch of the latch service with its place in the driver's lock order
// (cli_latch_rank, base/memory.h); null in a block stands for the runtime's
// process semaphore.
struct cli_latch {
    os_latch os;
    uint8_t rank;
    uint32_t holder;  // thread that holds it, 0 when free (kept by Debug builds)
};

// One diagnostic record (1040 bytes, a record exchanged as bytes).
constexpr int CLI_DIAG_TEXT_MAX = 1026;
#pragma pack(push, 1)
struct cli_diag_rec {
    uint32_t number;                   // its handle: slot index + 1
    char sqlstate[5];                  // not NUL-terminated
    char text[CLI_DIAG_TEXT_MAX + 1];  // NUL-terminated
    int32_t native_error;              // -99999 for driver errors, else sqlcode
};
#pragma pack(pop)
static_assert(sizeof(cli_diag_rec) == 1040, "diagnostic record layout");

// The diagnostic list embedded in every handle block.
struct cli_diag_list {
    cli_handle_table records;   // type CLI_HANDLE_DIAG, capacity 2, step 2
    char api_name[40];          // exported function now running
    uint8_t pop_up_message;     // PopUpMessage
    char sqlstate_filter[256];  // SQLStateFilter
    uint8_t append_api_name;    // AppendAPIName
    uint8_t keep_order;         // 1 while a rowset's diagnostics are recorded
    cli_diag_rec* spare;        // preallocated first record
};

// Up to three records kept for SQLError when no environment handle could be
// returned.
struct cli_nohandle_diag_stack {
    uint16_t next;
    uint16_t count;
    cli_diag_rec records[3];
};

// Native error of a driver-recorded diagnostic.
constexpr int32_t CLI_NATIVE_DRIVER_ERROR = -99999;
