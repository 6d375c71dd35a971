// Handle tables, record pools, statement lists and handle look-up.

#include "base/handle_tables.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/svc_trace.h"

// Maps small numbers to memory blocks through slot arrays, and creates, grows, searches and
// releases those arrays. New blocks pass through CLI_growHandleTable, which enlarges the array and
// then fills the slot from the heap, a record pool or a diagnostic list's spare;
// CLI_freeHandleSlot is the way back and may drop the array with its last block. Types 1-3 share
// the tables, counts and latch in this process-wide record, while other types work on a table
// given by the caller. CLI_growHandleTable, CLI_freeHandleSlot and CLI_freeHandleTable take no
// latch themselves, so for types 1-3 the caller must hold it. The record starts zeroed, and
// locking does nothing until CLI_initHandleTables has stored a latch.
cli_handle_anchor cli_handle_anchor_rec{};

namespace {

// Function numbers for the trace calls. A function passes the same number on entry and on exit,
// and every return after CLI_traceEntry goes through CLI_traceExit, so a new early return must do
// so too.
constexpr uint32_t TRC_INIT = 67;
constexpr uint32_t TRC_ALLOC_SLOT = 69;
constexpr uint32_t TRC_GET_TABLE = 73;
constexpr uint32_t TRC_GROW = 66;
constexpr uint32_t TRC_FREE_HANDLE = 71;
constexpr uint32_t TRC_FREE_TABLE = 83;
constexpr uint32_t TRC_FREE_SLOT = 72;
constexpr uint32_t TRC_FREE_SUB = 154;

// Handles never come near this; it keeps the growth arithmetic in range.
constexpr uint32_t MAX_TABLE_HANDLE = 0x10000000;

// No constructor or destructor runs on these blocks. A member that owns memory, such as a
// std::string, would be broken by the memset and leaked by the release, so this stops the build.
static_assert(std::is_trivially_destructible_v<cli_env> &&
                  std::is_trivially_destructible_v<cli_dbc> &&
                  std::is_trivially_destructible_v<cli_stmt>,
              "handle blocks are zero-filled and freed as raw memory");

// Null means the type is not one of the three top-level ones. Callers use that as their type check
// or go on with the table they were given.
cli_handle_table* anchorTable(int16_t type) {
    switch (type) {
        case CLI_HANDLE_ENV: return &cli_handle_anchor_rec.env_table;
        case CLI_HANDLE_DBC: return &cli_handle_anchor_rec.dbc_table;
        case CLI_HANDLE_STMT: return &cli_handle_anchor_rec.stmt_table;
        default: return nullptr;
    }
}

int32_t* anchorCount(int16_t type) {
    switch (type) {
        case CLI_HANDLE_ENV: return &cli_handle_anchor_rec.env_count;
        case CLI_HANDLE_DBC: return &cli_handle_anchor_rec.dbc_count;
        case CLI_HANDLE_STMT: return &cli_handle_anchor_rec.stmt_count;
        default: return nullptr;
    }
}

// Pool records (types 5 and 6) give 0 here because their size comes from the pool's record_size.
size_t blockSize(int16_t type) {
    switch (type) {
        case CLI_HANDLE_ENV: return sizeof(cli_env);
        case CLI_HANDLE_DBC: return sizeof(cli_dbc);
        case CLI_HANDLE_STMT: return sizeof(cli_stmt);
        case CLI_HANDLE_DIAG: return sizeof(cli_diag_rec);
        default: return 0;
    }
}

// In-use byte of a connection or statement block; environments are always
// in use.
uint8_t* inUseByte(int16_t type, void* block) {
    if (type == CLI_HANDLE_DBC) return &static_cast<cli_dbc*>(block)->in_use;
    if (type == CLI_HANDLE_STMT) return &static_cast<cli_stmt*>(block)->in_use;
    return nullptr;
}

// A diagnostic table is the first member of its list.
static_assert(offsetof(cli_diag_list, records) == 0, "records table leads the list");
// The cast holds only for a table that is the `records` member of a cli_diag_list. Passing a
// free-standing table as type 4 would make `spare` read memory beyond it.
cli_diag_list* listOfTable(cli_handle_table* table) {
    return reinterpret_cast<cli_diag_list*>(table);
}

// A break anywhere in the chain from statement to environment counts as normal memory mode, so the
// larger chunk sizes are used.
uint8_t smallMemoryOf(const cli_stmt* stmt) {
    if (stmt == nullptr || stmt->dbc == nullptr || stmt->dbc->env == nullptr) return 0;
    return stmt->dbc->env->small_memory;
}

uint32_t poolChunkRecords(int16_t type, uint8_t small_memory) {
    if (small_memory != 0) return CLI_SMALL_TABLE_FIRST;
    return type == CLI_HANDLE_COL ? CLI_COL_TABLE_FIRST : CLI_PARAM_TABLE_FIRST;
}

cli_record_pool* poolOf(cli_stmt* stmt, int16_t type) {
    if (stmt == nullptr) return nullptr;
    return type == CLI_HANDLE_COL ? &stmt->col_pool : &stmt->param_pool;
}

// Grows a slot array to at least `capacity` slots; new slots are empty.
int growSlots(cli_handle_table* table, int32_t capacity, cli_diag_list* diag) {
    // Tables never shrink here, and a request that already fits succeeds without touching the
    // array.
    if (capacity <= table->capacity) return 0;
    void** slots = nullptr;
    if (CLI_allocMemory(&slots, sizeof(void*) * static_cast<size_t>(capacity), diag) != 0)
        return -1;
    // An empty slot is recognised only by its null pointer, so the added tail has to be cleared
    // before it can be searched or filled.
    std::memset(slots, 0, sizeof(void*) * static_cast<size_t>(capacity));
    if (table->slots != nullptr && table->capacity > 0)
        std::memcpy(slots, table->slots, sizeof(void*) * static_cast<size_t>(table->capacity));
    // The old array goes only after the new one is filled, so a failed allocation leaves the table
    // intact. Only the array moves: the blocks keep their addresses, but a pointer or reference
    // into the old `slots` is dead after this.
    CLI_freeMemory(&table->slots, nullptr);
    table->slots = slots;
    table->capacity = capacity;
    return 0;
}

void freeSlotArray(cli_handle_table* table) {
    CLI_freeMemory(&table->slots, nullptr);
    table->capacity = 0;
    table->used = 0;
}

// Linear search by address, used to tell whether a list's spare record is already in a slot.
bool slotHolds(const cli_handle_table* table, const void* block) {
    for (int32_t i = 0; i < table->capacity; ++i)
        if (table->slots[i] == block) return true;
    return false;
}

// Makes sure the pool has chunk `chunk`; every new chunk is cleared. On a
// failure the pool is left as it was.
int ensureChunk(cli_record_pool* pool, int32_t chunk, cli_diag_list* diag) {
    // `chunk` is a zero-based index, so a pool with 2 chunks already covers 0 and 1, and asking
    // for chunk 2 needs a count of 3.
    if (chunk < pool->chunk_count) return 0;
    const int32_t count = chunk + 1;
    void** chunks = nullptr;
    if (CLI_allocMemory(&chunks, sizeof(void*) * static_cast<size_t>(count), diag) != 0) return -1;
    std::memset(chunks, 0, sizeof(void*) * static_cast<size_t>(count));
    // Existing chunks are carried over by pointer and never moved, because table slots point
    // straight into them.
    if (pool->chunks != nullptr && pool->chunk_count > 0)
        std::memcpy(chunks, pool->chunks, sizeof(void*) * static_cast<size_t>(pool->chunk_count));
    const size_t bytes = static_cast<size_t>(pool->chunk_records) * pool->record_size;
    for (int32_t i = pool->chunk_count; i < count; ++i) {
        if (CLI_allocMemory(&chunks[i], bytes, diag) != 0) {
            // Undo only the chunks made in this call. Those below pool->chunk_count still belong
            // to the pool, whose fields have not been changed yet.
            for (int32_t j = pool->chunk_count; j < i; ++j) CLI_freeMemory(&chunks[j], nullptr);
            CLI_freeMemory(&chunks, nullptr);
            return -1;
        }
        std::memset(chunks[i], 0, bytes);
    }
    CLI_freeMemory(&pool->chunks, nullptr);
    pool->chunks = chunks;
    pool->chunk_count = count;
    pool->chunk_count_kept = count;
    return 0;
}

// Expects the caller to have dealt with latching. Types 1-3 ignore the `table` argument and use
// the anchor's.
int lookupLocked(int16_t type, uint32_t handle, void** out, cli_handle_table* table) {
    if (type >= CLI_HANDLE_ENV && type <= CLI_HANDLE_STMT) table = anchorTable(type);
    // The range test comes before the slot is read. With a capacity of 20, handles 1 to 20 reach
    // slots 0 to 19 and 21 is refused.
    if (table == nullptr || handle == 0 || handle > static_cast<uint32_t>(table->capacity) ||
        table->slots == nullptr)
        return SQL_INVALID_HANDLE;
    void* block = table->slots[handle - 1];
    if (block == nullptr) return SQL_INVALID_HANDLE;
    // A kept connection or statement still fills its slot, so a non-null pointer alone does not
    // make the handle valid. Other types have no in-use byte and pass.
    if (uint8_t* in_use = inUseByte(type, block); in_use != nullptr && *in_use == 0)
        return SQL_INVALID_HANDLE;
    *out = block;
    return 0;
}

}  // namespace

bool CLI_handleFromOdbc(SQLHANDLE value, uint32_t* out) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(value);
    // On a 64-bit platform, 0x100000001 would turn into handle 1 if it were simply cast, and so
    // name somebody else's block.
    if (bits == 0 || bits > 0xFFFFFFFFu) return false;
    *out = static_cast<uint32_t>(bits);
    return true;
}

SQLHANDLE CLI_handleToOdbc(uint32_t handle) {
    return reinterpret_cast<SQLHANDLE>(static_cast<uintptr_t>(handle));
}

int CLI_initHandleTables() {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_INIT);
    int rc = 0;
    // A later call finds the latch and changes nothing. The pointer is tested without a lock, so
    // the first call has to finish before other threads use the tables.
    if (cli_handle_anchor_rec.latch == nullptr) {
        // Built in a local and published only on success, so the lock functions never see a latch
        // whose creation failed.
        cli_latch* latch = nullptr;
        rc = CLI_createLatch(&latch, CLI_LATCH_HANDLES);
        if (rc == 0) cli_handle_anchor_rec.latch = latch;
        else if (latch != nullptr) CLI_freeMemory(&latch, nullptr);
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_INIT, rc);
}

int CLI_lockHandleTables() {
    // Having no latch counts as success, so callers need no special case for it. The unlock
    // function mirrors this.
    if (cli_handle_anchor_rec.latch == nullptr) return 0;
    return CLI_acquireLatch(cli_handle_anchor_rec.latch);
}

int CLI_unlockHandleTables() {
    if (cli_handle_anchor_rec.latch == nullptr) return 0;
    return CLI_releaseLatch(cli_handle_anchor_rec.latch);
}

int CLI_allocHandleSlot(int16_t type, uint32_t* handle, void** block, cli_env* env, uint8_t* flag,
                        cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ALLOC_SLOT);
    cli_handle_table* table = anchorTable(type);
    if (table == nullptr) return CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC_SLOT, -1);
    int rc = CLI_lockHandleTables();
    if (rc != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC_SLOT, rc);
    // An environment has no list yet to hold a diagnostic.
    if (type == CLI_HANDLE_ENV) diag = nullptr;

    int32_t* count = anchorCount(type);
    // Environments are shared: once slot 0 is filled, further requests get the same block, neither
    // cleared nor counted again.
    if (type == CLI_HANDLE_ENV && *count > 0 && table->capacity > 0 && table->slots[0] != nullptr) {
        *handle = 1;
        *block = table->slots[0];
        *flag = 1;
    } else {
        int32_t kept = -1;
        int32_t empty = -1;
        // The scan goes on past the first empty slot because a kept block further along still
        // wins. With slot 0 empty and slot 3 kept, the result is handle 4, not 1.
        for (int32_t i = 0; i < table->capacity; ++i) {
            void* slot = table->slots[i];
            if (slot == nullptr) {
                if (empty < 0) empty = i;
            } else if (uint8_t* in_use = inUseByte(type, slot); in_use != nullptr && *in_use == 0) {
                kept = i;
                break;
            }
        }
        // A kept block comes back with its old contents, apart from the in-use byte and a
        // connection's environment. *flag 0 tells the caller so, and the count stays put because
        // it already includes kept blocks.
        if (kept >= 0) {
            *inUseByte(type, table->slots[kept]) = 1;
            // Walks of other connections read the environment under this latch.
            if (type == CLI_HANDLE_DBC) static_cast<cli_dbc*>(table->slots[kept])->env = env;
            *handle = static_cast<uint32_t>(kept + 1);
            *block = table->slots[kept];
            *flag = 0;
        } else if (type == CLI_HANDLE_DBC && env != nullptr && CLI_envLoad(env->max_conn) != 0 &&
                   static_cast<uint32_t>(*count) >= CLI_envLoad(env->max_conn)) {
            // Reached only when no kept connection was found. With max_conn 2 and a count of 2 the
            // request fails here, before the table is touched.
            CLI_recordDriverError(CLI_ERR_NO_HANDLES, diag);
            rc = -1;
        } else {
            // When nothing is empty, the index lies one past the end and forces growth. A full
            // statement table of 20 gives index 20 and handle 21, and the table grows to 30.
            const int32_t index = empty >= 0 ? empty : table->capacity;
            void* fresh = nullptr;
            // The latch is already held, so this is the plain function and not
            // CLI_growHandleTableLocked.
            rc = CLI_growHandleTable(nullptr, type, static_cast<uint32_t>(index + 1), &fresh,
                                     nullptr, diag);
            if (rc == 0) {
                *count += 1;
                if (uint8_t* in_use = inUseByte(type, fresh)) *in_use = 1;
                if (type == CLI_HANDLE_DBC) {
                    auto* dbc = static_cast<cli_dbc*>(fresh);
                    dbc->env = env;
                    dbc->state = CLI_DBC_ALLOCATED;
                }
                *handle = static_cast<uint32_t>(index + 1);
                *block = fresh;
                *flag = type == CLI_HANDLE_ENV ? 0 : 1;
            }
        }
    }
    int release = CLI_unlockHandleTables();
    if (release != 0) rc = release;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC_SLOT, rc);
}

int CLI_getHandleTable(int16_t type, cli_handle_table** out) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_GET_TABLE);
    // For other types the caller's pointer keeps its old value although the result is 0, so it
    // must be set beforehand.
    if (cli_handle_table* table = anchorTable(type)) *out = table;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_GET_TABLE, 0);
}

int CLI_growHandleTable(cli_stmt* stmt, int16_t type, uint32_t handle, void** out,
                        cli_handle_table* table, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_GROW);
    if (type >= CLI_HANDLE_ENV && type <= CLI_HANDLE_STMT) table = anchorTable(type);
    if (table == nullptr || handle == 0 || handle > MAX_TABLE_HANDLE || type < CLI_HANDLE_ENV ||
        type > CLI_HANDLE_PARAM)
        return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, -1);

    // Environments and connections keep these defaults and grow one slot at a time.
    int32_t first = 1;
    int32_t step = 1;
    cli_record_pool* pool = nullptr;
    switch (type) {
        case CLI_HANDLE_STMT:
            first = CLI_STMT_TABLE_FIRST;
            step = CLI_STMT_TABLE_STEP;
            break;
        case CLI_HANDLE_DIAG: first = step = CLI_DIAG_TABLE_FIRST; break;
        case CLI_HANDLE_COL:
        case CLI_HANDLE_PARAM:
            pool = poolOf(stmt, type);
            // CLI_initRecordPool sets record_size, so it has to run before the first column or
            // parameter is placed. Only the chunk size can be filled in late.
            if (pool == nullptr || pool->record_size == 0)
                return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, -1);
            if (pool->chunk_records == 0)
                pool->chunk_records = poolChunkRecords(type, smallMemoryOf(stmt));
            first = step = static_cast<int32_t>(pool->chunk_records);
            break;
        default: break;
    }

    // The first step from zero may differ from later ones: statement handle 35 takes the capacity
    // from 0 to 20, 30 and 40. The limit on `handle` keeps this signed sum from overflowing.
    int32_t capacity = table->capacity;
    while (capacity < static_cast<int32_t>(handle)) capacity += capacity == 0 ? first : step;
    // If a later step fails, the larger array stays with the wanted slot still empty, so a retry
    // can carry on from there.
    if (growSlots(table, capacity, diag) != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, -1);

    const int32_t index = static_cast<int32_t>(handle) - 1;
    void*& slot = table->slots[index];
    // Asking for a filled slot is no error: its block is handed back uncleared and `used` is not
    // raised.
    if (slot != nullptr) {
        *out = slot;
        return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, 0);
    }

    if (pool != nullptr) {
        const int32_t per_chunk = static_cast<int32_t>(pool->chunk_records);
        // With 100 records per chunk, handle 250 has index 249 and lands in chunk 2 at record 49.
        // chunk_records must therefore not change while slots point into the pool.
        const int32_t chunk = index / per_chunk;
        if (ensureChunk(pool, chunk, diag) != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, -1);
        // Pool records are zeroed only when their chunk is made. A slot that is emptied and filled
        // again gets the same memory with its former contents, and no handle is written into it.
        slot = static_cast<char*>(pool->chunks[chunk]) +
               static_cast<size_t>(index % per_chunk) * pool->record_size;
    } else {
        void* block = nullptr;
        cli_diag_list* list = type == CLI_HANDLE_DIAG ? listOfTable(table) : nullptr;
        // The spare serves whichever slot is being filled, provided no slot holds it now. Without
        // that check, two record numbers could share one block.
        if (list != nullptr && list->spare != nullptr && !slotHolds(table, list->spare)) {
            block = list->spare;
        } else {
            if (CLI_allocMemory(&block, blockSize(type), diag) != 0)
                return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, -1);
            // The first record made for slot 0 becomes the list's spare. CLI_freeHandleSlot then
            // clears it instead of freeing it, so a later record can be placed without allocating
            // a block.
            if (list != nullptr && list->spare == nullptr && index == 0)
                list->spare = static_cast<cli_diag_rec*>(block);
        }
        // This also covers a reused spare. The handle goes into the first four bytes, where
        // CLI_freeHandle reads it back, so it must stay the first member of these blocks.
        std::memset(block, 0, blockSize(type));
        *static_cast<uint32_t*>(block) = handle;
        slot = block;
    }
    table->used += 1;
    *out = slot;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_GROW, 0);
}

int CLI_growHandleTableLocked(cli_stmt* stmt, int16_t type, uint32_t handle, void** out,
                              cli_handle_table* table, cli_diag_list* diag) {
    // Types 4-6 work on a table owned by one diagnostic list or statement, so the process-wide
    // latch is not taken for them.
    const bool top_level = type >= CLI_HANDLE_ENV && type <= CLI_HANDLE_STMT;
    if (top_level) {
        int rc = CLI_lockHandleTables();
        if (rc != 0) return rc;
    }
    int rc = CLI_growHandleTable(stmt, type, handle, out, table, diag);
    if (top_level) {
        int release = CLI_unlockHandleTables();
        if (release != 0) rc = release;
    }
    return rc;
}

int CLI_freeHandleSlot(int16_t type, int32_t index, void* block, cli_handle_table* table,
                       cli_diag_list* diag) {
    if (block == nullptr) return 0;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_SLOT);
    if (type >= CLI_HANDLE_ENV && type <= CLI_HANDLE_STMT) table = anchorTable(type);
    assert(table != nullptr && index >= 0 && index < table->capacity &&
           table->slots[index] == block && "a block's handle names the slot that holds it");
    // Repeats the assertion for builds with NDEBUG, so a stale block or wrong index gives -1 and
    // nothing is freed.
    if (table == nullptr || index < 0 || index >= table->capacity || table->slots[index] != block)
        return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_SLOT, -1);

    int rc = 0;
    if (type == CLI_HANDLE_COL || type == CLI_HANDLE_PARAM) {
        // The record stays in its chunk.
    } else if (type == CLI_HANDLE_DIAG && listOfTable(table)->spare == block) {
        std::memset(block, 0, sizeof(cli_diag_rec));
    } else {
        // Freed through a copy of the pointer. The slot is emptied below even when the release
        // reports an error, so it cannot hand out the block again.
        void* p = block;
        rc = CLI_freeMemory(&p, diag);
    }
    table->slots[index] = nullptr;
    if (table->used > 0) table->used -= 1;

    // The slot array goes with the last block. Kept blocks still fill their slots and so hold the
    // array in place; the scan looks at the slots themselves rather than at `used`.
    if (type == CLI_HANDLE_DBC || type == CLI_HANDLE_STMT) {
        bool any = false;
        for (int32_t i = 0; i < table->capacity && !any; ++i) any = table->slots[i] != nullptr;
        if (!any) freeSlotArray(table);
    } else if ((type == CLI_HANDLE_ENV || type == 0) && table->used == 0) {
        freeSlotArray(table);
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_SLOT, rc);
}

int CLI_freeHandle(int16_t type, void* block, cli_handle_table* table, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_HANDLE);
    // Parameters (type 6) are refused here; their slots are emptied through CLI_freeHandleSlot or
    // CLI_freeHandleTable.
    if (block == nullptr || type < CLI_HANDLE_ENV || type > CLI_HANDLE_COL)
        return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_HANDLE, -1);
    int rc = CLI_lockHandleTables();
    if (rc != 0) return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_HANDLE, rc);

    // A column record begins with a 16-bit number, the other blocks with a 32-bit handle. Column 3
    // gives index 2. Growing the table does not store that number, so it must have been set before
    // this call.
    int32_t index = type == CLI_HANDLE_COL
                        ? static_cast<int32_t>(*static_cast<const int16_t*>(block)) - 1
                        : static_cast<int32_t>(*static_cast<const uint32_t*>(block)) - 1;
    rc = CLI_freeHandleSlot(type, index, block, table, diag);
    if (rc == 0) {
        if (int32_t* count = anchorCount(type); count != nullptr && *count > 0) *count -= 1;
    }
    int release = CLI_unlockHandleTables();
    if (release != 0) rc = release;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_HANDLE, rc);
}

int CLI_freeHandleTable(int16_t type, cli_handle_table* table, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_TABLE);
    if (type >= CLI_HANDLE_ENV && type <= CLI_HANDLE_STMT) table = anchorTable(type);
    if (table == nullptr) return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_TABLE, -1);
    int rc = 0;
    // Capacity and array are read afresh on each pass because freeing the last block of types 0-3
    // drops the array and sets the capacity to 0, which ends the loop.
    for (int32_t i = 0; i < table->capacity && table->slots != nullptr; ++i) {
        if (table->slots[i] == nullptr) continue;
        rc = CLI_freeHandleSlot(type, i, table->slots[i], table, diag);
        if (rc != 0) break;
    }
    if (type != CLI_HANDLE_DIAG && type != CLI_HANDLE_COL && type != CLI_HANDLE_PARAM) {
        CLI_freeMemory(&table->slots, nullptr);
        table->capacity = 0;
    }
    table->used = 0;
    return CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_TABLE, rc);
}

void CLI_freeSubHandle(uint32_t number, cli_diag_list* list) {
    if (list == nullptr) return;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_FREE_SUB);
    // Without the latch nothing is freed, and the caller is not told. A number outside the table
    // or an empty slot is passed over in silence as well.
    if (CLI_lockHandleTables() != 0) {
        CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_SUB, -1);
        return;
    }
    cli_handle_table* table = &list->records;
    if (number >= 1 && number <= static_cast<uint32_t>(table->capacity) &&
        table->slots[number - 1] != nullptr)
        CLI_freeHandleSlot(CLI_HANDLE_DIAG, static_cast<int32_t>(number - 1),
                           table->slots[number - 1], table, nullptr);
    CLI_unlockHandleTables();
    CLI_traceExit(CLI_TRC_FRAME, TRC_FREE_SUB, 0);
}

void CLI_setConnectionState(cli_dbc* dbc, uint32_t state) {
    // The state is stored even when the latch cannot be taken; the flag only prevents releasing a
    // latch that was not acquired.
    const bool latched = CLI_lockHandleTables() == 0;
    dbc->state = state;
    if (latched) CLI_unlockHandleTables();
}

bool CLI_otherConnectionIn(const cli_env* env, const cli_dbc* self, uint32_t states) {
    // A latch failure looks the same to the caller as finding no such connection.
    if (CLI_lockHandleTables() != 0) return false;
    const cli_handle_table& table = cli_handle_anchor_rec.dbc_table;
    bool found = false;
    for (int32_t i = 0; !found && table.slots != nullptr && i < table.capacity; ++i) {
        const auto* other = static_cast<const cli_dbc*>(table.slots[i]);
        // Only environment and state decide. The in-use byte is not looked at, so a kept
        // connection counts if its state bits match.
        found =
            other != nullptr && other != self && other->env == env && (other->state & states) != 0;
    }
    CLI_unlockHandleTables();
    return found;
}

// The latch is released before returning, so the pointers stay good only as long as the caller
// knows those connections are not being freed. An empty result can also mean that the latch was
// not obtained.
std::vector<cli_dbc*> CLI_connectionsIn(const cli_env* env, uint32_t states) {
    std::vector<cli_dbc*> found;
    if (CLI_lockHandleTables() != 0) return found;
    const cli_handle_table& table = cli_handle_anchor_rec.dbc_table;
    // push_back can throw when memory runs out, and leaving without the release would keep the
    // latch held.
    try {
        for (int32_t i = 0; table.slots != nullptr && i < table.capacity; ++i) {
            auto* dbc = static_cast<cli_dbc*>(table.slots[i]);
            if (dbc != nullptr && (env == nullptr || dbc->env == env) && (dbc->state & states) != 0)
                found.push_back(dbc);
        }
    } catch (...) {
        CLI_unlockHandleTables();
        throw;
    }
    CLI_unlockHandleTables();
    return found;
}

int CLI_initRecordPool(cli_record_pool* pool, int16_t type, uint8_t small_memory,
                       uint32_t record_size, cli_diag_list* diag) {
    // The pool is overwritten without freeing, so it must not own chunks when passed in.
    if (record_size == 0 || (type != CLI_HANDLE_COL && type != CLI_HANDLE_PARAM)) return -1;
    *pool = cli_record_pool{};
    pool->chunk_records = poolChunkRecords(type, small_memory);
    pool->record_size = record_size;
    return ensureChunk(pool, 0, diag);
}

int CLI_freeRecordPool(cli_record_pool* pool, cli_diag_list* diag) {
    int rc = 0;
    // Carries on after a failed release so that the remaining chunks are still given back; any
    // failure makes the result -1.
    for (int32_t i = 0; i < pool->chunk_count && pool->chunks != nullptr; ++i)
        if (CLI_freeMemory(&pool->chunks[i], diag) != 0) rc = -1;
    if (CLI_freeMemory(&pool->chunks, diag) != 0) rc = -1;
    // Chunk and record sizes survive, so the pool can grow again. Table slots into the old chunks
    // are not cleared here, and CLI_growHandleTable would return them as they are, so the table
    // has to be emptied as well.
    pool->chunk_count = 0;
    pool->chunk_count_kept = 0;
    return rc;
}

int CLI_initStatementList(cli_stmt_list* list, cli_diag_list* diag) {
    // Drops an earlier array, so the list must be zeroed or already set up before this call.
    CLI_freeMemory(&list->slots, nullptr);
    list->capacity = 0;
    list->used = 0;
    return growSlots(list, CLI_STMT_LIST_STEP, diag);
}

int CLI_freeStatementList(cli_stmt_list* list, cli_diag_list* diag) {
    // Only the array of pointers is released; the statements belong to the statement table and
    // live on.
    int rc = CLI_freeMemory(&list->slots, diag);
    list->capacity = 0;
    list->used = 0;
    return rc;
}

int CLI_addToStatementList(cli_stmt_list* list, cli_stmt* stmt, cli_diag_list* diag) {
    assert(std::find(list->slots, list->slots + list->capacity, stmt) ==
               list->slots + list->capacity &&
           "a statement is listed once");
    int32_t index = -1;
    // Gaps left by removed statements are filled first, so list order is not the order of adding.
    for (int32_t i = 0; i < list->capacity; ++i) {
        if (list->slots[i] == nullptr) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        // Growing adds empty slots at the end, so the old capacity is the first free index: a full
        // list of 100 puts the statement at index 100 and grows to 200.
        index = list->capacity;
        if (growSlots(list, list->capacity + CLI_STMT_LIST_STEP, diag) != 0) return -1;
    }
    list->slots[index] = stmt;
    list->used += 1;
    return 0;
}

int CLI_removeFromStatementList(cli_stmt_list* list, cli_stmt* stmt) {
    for (int32_t i = 0; i < list->capacity; ++i) {
        if (list->slots[i] == stmt) {
            // The slot is left as a gap and nothing moves up, so walks of the list must skip
            // nulls. A statement that is not listed also gives 0.
            list->slots[i] = nullptr;
            if (list->used > 0) list->used -= 1;
            break;
        }
    }
    return 0;
}

int CLI_lookupSlotHandle(int16_t type, uint32_t handle, void** out, cli_handle_table* table,
                         uint8_t latch_statements) {
    *out = nullptr;
    if (handle == 0) return SQL_INVALID_HANDLE;
    // Worked out once, so that the release below matches the acquisition exactly.
    const bool latched = cli_handle_anchor_rec.latch != nullptr &&
                         (type == CLI_HANDLE_ENV || type == CLI_HANDLE_DBC ||
                          (type == CLI_HANDLE_STMT && latch_statements != 0));
    if (latched && CLI_acquireLatch(cli_handle_anchor_rec.latch) != 0) return -1;
    int rc = lookupLocked(type, handle, out, table);
    // The block found is withdrawn when the release fails, so a non-zero result never comes with a
    // usable pointer.
    if (latched && CLI_releaseLatch(cli_handle_anchor_rec.latch) != 0) {
        *out = nullptr;
        rc = SQL_INVALID_HANDLE;
    }
    return rc;
}

int CLI_lookupHandle(int16_t type, SQLHANDLE handle, void** out, cli_handle_table* table,
                     uint8_t latch_statements) {
    *out = nullptr;
    uint32_t slot_handle = 0;
    if (!CLI_handleFromOdbc(handle, &slot_handle)) return SQL_INVALID_HANDLE;
    return CLI_lookupSlotHandle(type, slot_handle, out, table, latch_statements);
}
