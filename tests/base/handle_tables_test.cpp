// Slot allocation, growth, re-use of kept blocks, look-up and record pools.

#include <future>
#include <vector>

#include "base_fixture.h"

namespace {

// Takes and frees slots in handle tables and checks the numbers, growth, re-use and look-up that
// result. A handle is the slot index plus one. A slot is empty, live, or kept, which means that
// its block is still there with in_use at 0. Environments, connections and statements use tables
// and counts in one global anchor, while diagnostic, column and parameter records use a table that
// the caller passes in. Column and parameter records lie in the chunks of a pool, and the
// statement list at the end stores plain pointers.
cli_stmt* allocStmt(uint32_t* handle, uint8_t* flag) {
    void* block = nullptr;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(CLI_allocHandleSlot(CLI_HANDLE_STMT, handle, &block, nullptr, flag, nullptr), 0);
    return static_cast<cli_stmt*>(block);
}

class HandleTables : public FrameTest {};

TEST_F(HandleTables, SecondEnvironmentIsTheFirstOne) {
    uint32_t h1 = 0, h2 = 0;
    void *b1 = nullptr, *b2 = nullptr;
    uint8_t f1 = 9, f2 = 9;
    ASSERT_EQ(CLI_allocHandleSlot(CLI_HANDLE_ENV, &h1, &b1, nullptr, &f1, nullptr), 0);
    ASSERT_EQ(CLI_allocHandleSlot(CLI_HANDLE_ENV, &h2, &b2, nullptr, &f2, nullptr), 0);
    EXPECT_EQ(h1, 1u);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(h2, 1u);
    // For environments the flag is 0 on the first call and 1 when the existing one is handed out.
    // For statements it is the other way round: 1 marks a new block and 0 a re-used one.
    EXPECT_EQ(f2, 1);
    EXPECT_EQ(b1, b2);
    EXPECT_EQ(static_cast<cli_env*>(b1)->handle, 1u);
    EXPECT_EQ(cli_handle_anchor_rec.env_count, 1);
}

TEST_F(HandleTables, TwentyFirstStatementGrowsTableToThirty) {
    uint32_t handle = 0;
    uint8_t flag = 0;
    for (int i = 1; i <= 20; ++i) {
        allocStmt(&handle, &flag);
        EXPECT_EQ(handle, static_cast<uint32_t>(i));
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(cli_handle_anchor_rec.stmt_table.capacity, 20);
    // All 20 slots are live, so the table grows by ten and the new statement takes the first added
    // slot.
    cli_stmt* stmt = allocStmt(&handle, &flag);
    EXPECT_EQ(handle, 21u);
    EXPECT_EQ(cli_handle_anchor_rec.stmt_table.capacity, 30);
    EXPECT_EQ(cli_handle_anchor_rec.stmt_count, 21);
    EXPECT_EQ(stmt->in_use, 1);
    EXPECT_EQ(stmt->handle, 21u);
}

TEST_F(HandleTables, KeptSlotIsTakenBeforeAnEarlierEmptySlot) {
    std::vector<cli_stmt*> stmts;
    uint32_t handle = 0;
    uint8_t flag = 0;
    for (int i = 0; i < 10; ++i) stmts.push_back(allocStmt(&handle, &flag));
    // Freeing empties the slot and lowers the count from 10 to 9.
    ASSERT_EQ(CLI_freeHandle(CLI_HANDLE_STMT, stmts[2], nullptr, nullptr), 0);  // slot 3 empty
    // The block stays in its slot and remains counted, which is why the count below is 9 and not
    // 8.
    stmts[8]->in_use = 0;                                                       // slot 9 kept
    EXPECT_EQ(cli_handle_anchor_rec.stmt_count, 9);

    cli_stmt* reused = allocStmt(&handle, &flag);
    // A kept block wins over the empty slot 3, although that comes first, because it saves an
    // allocation.
    EXPECT_EQ(handle, 9u);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(reused, stmts[8]);
    EXPECT_EQ(reused->in_use, 1);
    EXPECT_EQ(cli_handle_anchor_rec.stmt_count, 9);  // re-use changes no count

    allocStmt(&handle, &flag);
    // No kept slot is left, so the first empty one gets a new block and the count rises again.
    EXPECT_EQ(handle, 3u);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(cli_handle_anchor_rec.stmt_count, 10);
}

TEST_F(HandleTables, FreeingTheOnlyConnectionStartsOverAtHandleOne) {
    cli_env env{};
    uint32_t handle = 0;
    void* block = nullptr;
    uint8_t flag = 0;
    ASSERT_EQ(CLI_allocHandleSlot(CLI_HANDLE_DBC, &handle, &block, &env, &flag, &list_), 0);
    ASSERT_EQ(CLI_allocHandleSlot(CLI_HANDLE_DBC, &handle, &block, &env, &flag, &list_), 0);
    EXPECT_EQ(handle, 2u);
    // The connection table grows by one slot at a time: 1 for the first connection, 2 for the
    // second.
    EXPECT_EQ(cli_handle_anchor_rec.dbc_table.capacity, 2);
    cli_dbc* second = static_cast<cli_dbc*>(block);
    cli_handle_table* table = &cli_handle_anchor_rec.dbc_table;
    ASSERT_EQ(CLI_freeHandle(CLI_HANDLE_DBC, table->slots[0], nullptr, nullptr), 0);
    EXPECT_EQ(table->capacity, 2);  // the second one still lives
    ASSERT_EQ(CLI_freeHandle(CLI_HANDLE_DBC, second, nullptr, nullptr), 0);
    // Freeing the last connection drops the slot array as well. Pointers into it are invalid from
    // here on, and numbering begins again at 1.
    EXPECT_EQ(table->capacity, 0);
    EXPECT_EQ(table->slots, nullptr);
    EXPECT_EQ(cli_handle_anchor_rec.dbc_count, 0);

    ASSERT_EQ(CLI_allocHandleSlot(CLI_HANDLE_DBC, &handle, &block, &env, &flag, &list_), 0);
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(table->capacity, 1);
}

TEST_F(HandleTables, LookUpRefusesEveryHandleThatNamesNoLiveBlock) {
    ASSERT_EQ(CLI_initHandleTables(), 0);
    uint32_t handle = 0;
    uint8_t flag = 0;
    std::vector<cli_stmt*> stmts;
    for (int i = 0; i < 4; ++i) stmts.push_back(allocStmt(&handle, &flag));
    ASSERT_EQ(CLI_freeHandle(CLI_HANDLE_STMT, stmts[1], nullptr, nullptr), 0);  // handle 2 freed
    stmts[2]->in_use = 0;                                                       // handle 3 kept

    // The low 32 bits of this value are 1. A look-up that cut it to 32 bits would find the live
    // statement 1 and return the wrong block. The shift needs a 64-bit uintptr_t.
    const uintptr_t above_32_bits = (uintptr_t{1} << 32) | 1;  // would truncate to live handle 1
    // Handles 1 and 4 are live, 2 is freed, and 3 is kept but not in use. 0 names no slot, and 21
    // is one past the table's 20 slots.
    struct {
        uintptr_t value;
        int rc;
    } cases[] = {
        {1, 0},
        {4, 0},
        {0, SQL_INVALID_HANDLE},
        {2, SQL_INVALID_HANDLE},
        {3, SQL_INVALID_HANDLE},
        {21, SQL_INVALID_HANDLE},
        {0xFFFFFFFFu, SQL_INVALID_HANDLE},
        {above_32_bits, SQL_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Starts as a non-null pointer, so the null expected after a failure must have been
        // written by the look-up.
        void* out = reinterpret_cast<void*>(1);
        int rc = CLI_lookupHandle(CLI_HANDLE_STMT, reinterpret_cast<SQLHANDLE>(c.value), &out,
                                  nullptr, 1);
        EXPECT_EQ(rc, c.rc) << "handle value " << c.value;
        if (c.rc == 0) EXPECT_EQ(out, stmts[c.value - 1]);
        else EXPECT_EQ(out, nullptr);
    }

    // A statement handle never finds a connection, and sub-tables use the
    // caller's table.
    void* out = nullptr;
    // Statement 1 is live, but no connection was made. The type chooses the table, so the same
    // number finds nothing here.
    EXPECT_EQ(CLI_lookupSlotHandle(CLI_HANDLE_DBC, 1, &out, nullptr, 1), SQL_INVALID_HANDLE);
    CLI_recordDriverError(CLI_ERR_GENERAL, &list_);
    // The type for diagnostic records searches the list passed by the caller. Its record 1 is the
    // spare one, as it was the first recorded.
    EXPECT_EQ(CLI_lookupSlotHandle(CLI_HANDLE_DIAG, 1, &out, &list_.records, 0), 0);
    EXPECT_EQ(out, list_.spare);
    EXPECT_EQ(CLI_lookupSlotHandle(CLI_HANDLE_DIAG, 2, &out, &list_.records, 0),
              SQL_INVALID_HANDLE);
}

TEST(HandleValues, ConversionNeverTruncates) {
    uint32_t slot = 0;
    EXPECT_TRUE(CLI_handleFromOdbc(CLI_handleToOdbc(7), &slot));
    EXPECT_EQ(slot, 7u);
    // The largest 32-bit value still converts. Whether a slot with that number exists is left to
    // the look-up.
    EXPECT_TRUE(CLI_handleFromOdbc(reinterpret_cast<SQLHANDLE>(uintptr_t{0xFFFFFFFFu}), &slot));
    EXPECT_EQ(slot, 0xFFFFFFFFu);
    // Both failing conversions below must leave this value alone.
    slot = 5;
    // Cut to 32 bits this would be 7, a plausible handle, so it has to be refused and not
    // shortened.
    EXPECT_FALSE(CLI_handleFromOdbc(reinterpret_cast<SQLHANDLE>(uintptr_t{0x100000007}), &slot));
    EXPECT_FALSE(CLI_handleFromOdbc(nullptr, &slot));
    EXPECT_EQ(slot, 5u);
}

class MaxConn : public FrameTest {
protected:
    // Returns the result code without checking it, because a refusal is an expected outcome in
    // these tests.
    int allocConn(cli_env* env, uint32_t* handle, cli_dbc** dbc, uint8_t* flag) {
        void* block = nullptr;
        int rc = CLI_allocHandleSlot(CLI_HANDLE_DBC, handle, &block, env, flag, &list_);
        *dbc = static_cast<cli_dbc*>(block);
        return rc;
    }
};

TEST_F(MaxConn, LimitReachedRefusesAndReleasesTheLatch) {
    ASSERT_EQ(CLI_initHandleTables(), 0);
    cli_env env{};
    env.max_conn = 2;
    uint32_t handle = 0;
    cli_dbc* dbc = nullptr;
    uint8_t flag = 0;
    ASSERT_EQ(allocConn(&env, &handle, &dbc, &flag), 0);
    ASSERT_EQ(allocConn(&env, &handle, &dbc, &flag), 0);
    EXPECT_EQ(allocConn(&env, &handle, &dbc, &flag), -1);
    EXPECT_EQ(states(), "S1014");
    // The refused request must not be counted, or the limit would shrink with each attempt.
    EXPECT_EQ(cli_handle_anchor_rec.dbc_count, 2);

    // The latch must be free again: another thread can take it.
    auto other = std::async(std::launch::async, [] {
        // Run on a second thread, where a latch still held by the first one would block.
        int rc = CLI_lockHandleTables();
        if (rc == 0) rc = CLI_unlockHandleTables();
        return rc;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "handle-table latch left held by the refused allocation";
    // The value is 0 only if both the lock and the unlock succeeded.
    EXPECT_EQ(other.get(), 0);
}

TEST_F(MaxConn, KeptConnectionSatisfiesARequestAtTheLimit) {
    cli_env env{};
    env.max_conn = 1;
    env.keep_connect = 1;
    uint32_t handle = 0;
    cli_dbc* first = nullptr;
    cli_dbc* again = nullptr;
    uint8_t flag = 0;
    ASSERT_EQ(allocConn(&env, &handle, &first, &flag), 0);
    first->in_use = 0;  // released into the kept pool
    // The limit of 1 is already reached, but re-using a kept block adds no connection, so the
    // request is met without an error.
    ASSERT_EQ(allocConn(&env, &handle, &again, &flag), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(states(), "");
    // With the kept block in use again the limit holds.
    EXPECT_EQ(allocConn(&env, &handle, &again, &flag), -1);
    EXPECT_EQ(states(), "S1014");
}

// A record of 40 bytes: 2 for the column and 38 for the payload. The pool is told only this size,
// so the offsets below are multiples of 40.
struct test_record {
    int16_t column;
    char payload[38];
};

class RecordPools : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        env_.small_memory = 0;
        // Links the statement through its connection to the environment, which holds the
        // small_memory setting.
        dbc_.env = &env_;
        stmt_.dbc = &dbc_;
    }
    // The tables go before the pools because their slots point into the pool chunks. A test may
    // fill only one of the two tables, and freeing a null slot array is allowed.
    void TearDown() override {
        CLI_freeHandleTable(CLI_HANDLE_COL, &stmt_.col_table, nullptr);
        CLI_freeMemory(&stmt_.col_table.slots, nullptr);
        CLI_freeRecordPool(&stmt_.col_pool, nullptr);
        CLI_freeHandleTable(CLI_HANDLE_PARAM, &stmt_.param_table, nullptr);
        CLI_freeMemory(&stmt_.param_table.slots, nullptr);
        CLI_freeRecordPool(&stmt_.param_pool, nullptr);
        FrameTest::TearDown();
    }
    cli_env env_{};
    cli_dbc dbc_{};
    cli_stmt stmt_{};
};

TEST_F(RecordPools, ColumnRecord256IsTheFirstOfChunkOne) {
    ASSERT_EQ(CLI_initRecordPool(&stmt_.col_pool, CLI_HANDLE_COL, 0, sizeof(test_record), &list_),
              0);
    EXPECT_EQ(stmt_.col_pool.chunk_count, 1);
    void* rec255 = nullptr;
    void* rec256 = nullptr;
    ASSERT_EQ(CLI_growHandleTable(&stmt_, CLI_HANDLE_COL, 255, &rec255, &stmt_.col_table, &list_),
              0);
    EXPECT_EQ(stmt_.col_table.capacity, 255);
    EXPECT_EQ(stmt_.col_pool.chunk_count, 1);
    // Record 255 is the last in chunk 0, at byte 254 * 40 = 10160.
    EXPECT_EQ(rec255, static_cast<char*>(stmt_.col_pool.chunks[0]) + 254 * sizeof(test_record));
    ASSERT_EQ(CLI_growHandleTable(&stmt_, CLI_HANDLE_COL, 256, &rec256, &stmt_.col_table, &list_),
              0);
    // One record more needs a second chunk, and the table grows by 255 slots along with it.
    EXPECT_EQ(stmt_.col_table.capacity, 510);
    EXPECT_EQ(stmt_.col_pool.chunk_count, 2);
    EXPECT_EQ(stmt_.col_pool.chunk_count_kept, 2);
    EXPECT_EQ(rec256, stmt_.col_pool.chunks[1]);
    // Only the two requested records count as used. The slots between them stay empty.
    EXPECT_EQ(stmt_.col_table.used, 2);

    // Freeing a column record clears its slot; the record stays in its chunk.
    static_cast<test_record*>(rec256)->column = 256;
    ASSERT_EQ(CLI_freeHandle(CLI_HANDLE_COL, rec256, &stmt_.col_table, &list_), 0);
    EXPECT_EQ(stmt_.col_table.slots[255], nullptr);
    EXPECT_EQ(stmt_.col_pool.chunk_count, 2);
    void* again = nullptr;
    ASSERT_EQ(CLI_growHandleTable(&stmt_, CLI_HANDLE_COL, 256, &again, &stmt_.col_table, &list_),
              0);
    // A record's place follows from its number alone, so asking for 256 again gives the same
    // memory.
    EXPECT_EQ(again, rec256);
}

TEST_F(RecordPools, SmallMemoryParametersComeInChunksOfTen) {
    // Must be set before the pool is initialised, as the value is passed in there and decides the
    // chunk size.
    env_.small_memory = 1;
    ASSERT_EQ(CLI_initRecordPool(&stmt_.param_pool, CLI_HANDLE_PARAM, env_.small_memory,
                                 sizeof(test_record), &list_),
              0);
    void* rec = nullptr;
    ASSERT_EQ(CLI_growHandleTable(&stmt_, CLI_HANDLE_PARAM, 25, &rec, &stmt_.param_table, &list_),
              0);
    EXPECT_EQ(stmt_.param_table.capacity, 30);
    EXPECT_EQ(stmt_.param_pool.chunk_count, 3);
    // Record 25 has index 24, and chunks hold ten records: 24 / 10 gives chunk 2, and the
    // remainder 4 puts it at byte 160.
    EXPECT_EQ(rec, static_cast<char*>(stmt_.param_pool.chunks[2]) + 4 * sizeof(test_record));
}

TEST_F(HandleTables, StatementListReusesFreeSlotsAndGrowsByHundred) {
    cli_stmt_list stmts{};
    ASSERT_EQ(CLI_initStatementList(&stmts, &list_), 0);
    EXPECT_EQ(stmts.capacity, 100);
    // Sized once and not extended later, because the list stores the addresses of these elements.
    std::vector<cli_stmt> blocks(101);
    for (auto& b : blocks) ASSERT_EQ(CLI_addToStatementList(&stmts, &b, &list_), 0);
    // The first 100 fill the list, and adding the last one raises the capacity to 200.
    EXPECT_EQ(stmts.capacity, 200);
    EXPECT_EQ(stmts.used, 101);
    EXPECT_EQ(stmts.slots[100], &blocks[100]);

    CLI_removeFromStatementList(&stmts, &blocks[5]);
    CLI_removeFromStatementList(&stmts, &blocks[5]);  // absent now: nothing changes
    EXPECT_EQ(stmts.used, 100);
    cli_stmt extra{};
    ASSERT_EQ(CLI_addToStatementList(&stmts, &extra, &list_), 0);
    // The gap left by the removed statement is filled before the unused slots at the end.
    EXPECT_EQ(stmts.slots[5], &extra);
    // Frees the slot array only. The statements belong to the caller: here they are vector
    // elements and a local variable.
    ASSERT_EQ(CLI_freeStatementList(&stmts, &list_), 0);
    EXPECT_EQ(stmts.slots, nullptr);
}

}  // namespace
