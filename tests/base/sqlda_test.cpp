// Descriptor areas: allocation, doubling for large objects, growth, release
// of their variables' data, hand-over between statements, file references.
// Leaks and wrong frees show under the sanitizer build.
#include "base/sqlda.h"

#include <memory>
#include <string>

#include "base/handle_tables.h"
#include "diag_list_fixture.h"

namespace {

// Fixture with a hand-built environment and connection instead of a real connect. The statements
// it hands out stay registered in stmts_, so TearDown can release whatever a test left on them,
// even after a failed ASSERT. list_ collects the diagnostics and states() returns their SQLSTATEs
// separated by blanks.
class Sqlda : public DiagListTest {
protected:
    void SetUp() override {
        DiagListTest::SetUp();
        env_.reset(new cli_env{});
        dbc_.reset(new cli_dbc{});
        dbc_->env = env_.get();
    }
    void TearDown() override {
        // Statements go first: each one points at dbc_, which points at env_, and both must still
        // exist while the release functions run.
        for (cli_stmt* stmt : stmts_) freeStatement(stmt);
        stmts_.clear();
        CLI_freeConnSqlda(dbc_.get(), nullptr);
        DiagListTest::TearDown();
    }

    // The pointer stays owned by stmts_, so a test must not delete it. The value-initialised
    // structure has no areas, tables or pools; each test adds what it needs.
    cli_stmt* newStatement() {
        auto* stmt = new cli_stmt{};
        stmt->dbc = dbc_.get();
        stmts_.push_back(stmt);
        return stmt;
    }
    // What dropping a statement releases of its descriptor side.
    void freeStatement(cli_stmt* stmt) {
        // The parameter areas go while param_table is still there, because the parameter records
        // in it say which row data belongs to the application.
        EXPECT_EQ(CLI_freeParamSqldas(stmt, nullptr), 0);
        // Mode 1 drops the output area and its column descriptors along with the data; mode 0
        // would keep them for reuse.
        EXPECT_EQ(CLI_releaseOutputData(stmt, 1, nullptr), 0);
        EXPECT_EQ(CLI_freeInputSqlda(stmt, nullptr), 0);
        CLI_freeMemory(&stmt->col_table.slots, nullptr);
        CLI_freeMemory(&stmt->param_table.slots, nullptr);
        CLI_freeRecordPool(&stmt->col_pool, nullptr);
        CLI_freeRecordPool(&stmt->param_pool, nullptr);
        // Each row's indicator array is a block of its own, so the rows have to be freed before
        // the slot array that holds the only pointers to them.
        for (int32_t r = 0; r < stmt->row_indicators.used; ++r)
            CLI_freeMemory(&stmt->row_indicators.slots[r], nullptr);
        CLI_freeMemory(&stmt->row_indicators.slots, nullptr);
        delete stmt;
    }

    // A driver-owned data buffer.
    void* driverBuffer(size_t size) {
        // The memory comes from CLI_allocMemory to match CLI_freeMemory, which releases driver
        // blocks. Ownership passes to whatever structure the test stores the pointer in; a buffer
        // that no release call reaches shows up as a leak.
        void* p = nullptr;
        EXPECT_EQ(CLI_allocMemory(&p, size, &list_), 0);
        return p;
    }
    uint32_t* driverLengthCell() { return static_cast<uint32_t*>(driverBuffer(sizeof(uint32_t))); }

    // A slot table of `count` entries, all null.
    void makeTable(cli_handle_table* table, int32_t count) {
        // A failing ASSERT leaves this helper but not the calling test, which would then go on
        // with an unfilled table.
        ASSERT_EQ(CLI_allocMemory(&table->slots, sizeof(void*) * count, &list_), 0);
        for (int32_t i = 0; i < count; ++i) table->slots[i] = nullptr;
        table->capacity = count;
        // The table counts as full although its slots are null, so code that walks up to `used`
        // has to cope with null entries.
        table->used = count;
    }

    // Members are destroyed in reverse order, so dbc_ goes before the env_ it points to.
    std::unique_ptr<cli_env> env_;
    std::unique_ptr<cli_dbc> dbc_;
    std::vector<cli_stmt*> stmts_;
};

// The length is given explicitly because the mark is eight bytes with its blanks. The seventh byte
// tells the two kinds apart: '2' for a doubled area, blank for a plain one.
std::string eye(const cli_sqlda* area) { return std::string(area->sqldaid, 8); }

TEST_F(Sqlda, AllocationSizesAndDoubledMark) {
    // A doubled area needs two slots per variable, so n = 3 gives 6. The last row is the largest
    // doubled request that fits: 2 x 16383 = 32766, just under the 16-bit limit of 32767.
    struct {
        int16_t n;
        uint8_t doubled;
        int16_t capacity;
        const char* eye;
    } cases[] = {
        {3, 1, 6, "SQLDA 2 "},     {3, 0, 3, "SQLDA   "},         {0, 0, 0, "SQLDA   "},
        {255, 0, 255, "SQLDA   "}, {16383, 1, 32766, "SQLDA 2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        cli_sqlda* area = nullptr;
        ASSERT_EQ(CLI_allocSqlda(&area, c.n, c.doubled, &list_), 0);
        EXPECT_EQ(eye(area), c.eye);
        EXPECT_EQ(area->sqln, c.capacity);
        // sqld holds the variables asked for while sqln holds the slots allocated, so the two
        // differ in a doubled area: 3 against 6.
        EXPECT_EQ(area->sqld, c.n);
        // The byte count covers the header and the whole capacity, extended slots included, not
        // just the n variables.
        EXPECT_EQ(area->sqldabc, static_cast<int32_t>(CLI_SQLDA_SIZE(c.capacity)));
        EXPECT_EQ(CLI_isDoubledSqlda(area), c.doubled != 0);
        for (int16_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(area->sqlvar[i].sqltype, 0);
            ASSERT_EQ(area->sqlvar[i].sqldata, nullptr);
            ASSERT_EQ(area->sqlvar[i].sqlind, nullptr);
        }
        // The last slot is writable: the whole capacity was allocated.
        if (c.capacity > 0) area->sqlvar[c.capacity - 1].namelen = 1;
        // The free function takes the address of the pointer and nulls it, so a repeated free
        // finds nothing to release.
        ASSERT_EQ(CLI_freeSqlda(&area, &list_), 0);
        EXPECT_EQ(area, nullptr);
    }
    // n = 0 is the bare header.
    EXPECT_EQ(CLI_SQLDA_SIZE(0), 16u);
    EXPECT_EQ(states(), "");
}

TEST_F(Sqlda, ExtendedVariablesFollowTheVariablesInUse) {
    cli_sqlda* area = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&area, 3, 1, &list_), 0);
    for (int i = 0; i < 3; ++i) {
        cli_sqlvar_ext* ext = CLI_sqldaExtVar(area, i);
        ASSERT_NE(ext, nullptr);
        // The extended slots share the sqlvar array with the variables. With three variables in
        // six slots, variable 0 has its extension in slot 3 and variable 2 in slot 5.
        EXPECT_EQ(static_cast<void*>(ext), static_cast<void*>(&area->sqlvar[3 + i]));
        EXPECT_EQ(ext->length, 0u);
        EXPECT_EQ(ext->data_length, nullptr);
    }
    // Index 3 would lead to slot 6, one past the last slot, 5.
    EXPECT_EQ(CLI_sqldaExtVar(area, 3), nullptr);  // beyond the capacity
    EXPECT_EQ(CLI_sqldaExtVar(area, -1), nullptr);
    CLI_freeSqlda(&area, nullptr);
}

TEST_F(Sqlda, RefusedAllocationLeavesNoArea) {
    // The pointer starts out non-null on purpose: a refusal has to overwrite it with null, or the
    // caller could take the old value for an area.
    cli_sqlda* area = reinterpret_cast<cli_sqlda*>(this);
    // 2 x 16384 slots do not fit the 16-bit capacity.
    EXPECT_EQ(CLI_allocSqlda(&area, 16384, 1, &list_), -1);
    EXPECT_EQ(area, nullptr);
    EXPECT_EQ(states(), "S1001");
    // Cleared so that the next check sees the state of the negative count alone.
    clearStates();
    EXPECT_EQ(CLI_allocSqlda(&area, -1, 0, &list_), -1);
    EXPECT_EQ(states(), "S1001");
    // Freeing nothing is fine.
    EXPECT_EQ(CLI_freeSqlda(&area, &list_), 0);
}

TEST_F(Sqlda, LargeObjectLengthReachesTheApplicationAtFullWidth) {
    cli_sqlvar_ext ext{};
    // Taken through a signed 32-bit integer this value would turn into -16; widened as unsigned it
    // stays 4294967280.
    uint32_t cell = 0xFFFFFFF0u;  // above 2^31: must not come out negative
    ext.data_length = &cell;
    SQLLEN app = -1;
    CLI_copyLobLength(&ext, &app);
    EXPECT_EQ(app, static_cast<SQLLEN>(0xFFFFFFF0u));
    cell = 7;
    CLI_copyLobLength(&ext, &app);
    EXPECT_EQ(app, 7);
    ext.data_length = nullptr;
    CLI_copyLobLength(&ext, &app);  // no cell: the application's stays
    EXPECT_EQ(app, 7);
}

TEST_F(Sqlda, FreeSqlvarDataHonoursOwnership) {
    cli_sqlda* area = nullptr;
    // Four variables in a doubled area take eight slots, so the extensions lie in slots 4 to 7.
    // Each variable below shows a different ownership case.
    ASSERT_EQ(CLI_allocSqlda(&area, 4, 1, &list_), 0);
    char app_buffer[8];
    uint32_t app_cell = 0;

    // 0: driver data of a LOB with a driver cell: both freed.
    area->sqlvar[0].sqltype = CLI_SQLDA_CLOB | CLI_SQLDA_NULLABLE;
    area->sqlvar[0].sqldata = driverBuffer(16);
    CLI_sqldaExtVar(area, 0)->data_length = driverLengthCell();
    // 1: application data of a BLOB with a cell the driver does not own.
    area->sqlvar[1].sqltype = CLI_SQLDA_BLOB;
    area->sqlvar[1].sqldata = app_buffer;
    CLI_sqldaExtVar(area, 1)->data_length = &app_cell;
    // 2: no data: skipped, its extended cell included.
    area->sqlvar[2].sqltype = CLI_SQLDA_DBCLOB;
    // Kept in a local variable too, because the call for this variable must leave the cell alone
    // and the test has to free it itself.
    uint32_t* untouched = driverLengthCell();
    CLI_sqldaExtVar(area, 2)->data_length = untouched;
    // 3: driver data of a non-LOB: its extended slot is not read.
    area->sqlvar[3].sqltype = CLI_SQLDA_VARCHAR;
    area->sqlvar[3].sqldata = driverBuffer(4);
    // This is the address of a stack variable: treating the VARCHAR as a LOB would pass it to the
    // free function.
    CLI_sqldaExtVar(area, 3)->data_length = &app_cell;

    // After the index come two ownership flags: whether the data lies in application memory, and
    // whether the driver owns the length cell. Here 0 and 1 mean that the driver has to free both.
    EXPECT_EQ(CLI_freeSqlvarData(area, 0, 0, 1, 1, &list_), 0);
    EXPECT_EQ(area->sqlvar[0].sqldata, nullptr);
    EXPECT_EQ(CLI_sqldaExtVar(area, 0)->data_length, nullptr);

    // The flags are reversed: application data and a cell that is not the driver's, so nothing may
    // be freed.
    EXPECT_EQ(CLI_freeSqlvarData(area, 1, 1, 0, 1, &list_), 0);
    EXPECT_EQ(area->sqlvar[1].sqldata, app_buffer);  // not the driver's to free
    // The link to the cell is cut even though the cell itself was not freed, while the data
    // pointer stays.
    EXPECT_EQ(CLI_sqldaExtVar(area, 1)->data_length, nullptr);

    EXPECT_EQ(CLI_freeSqlvarData(area, 2, 0, 1, 1, &list_), 0);
    // With a null sqldata the call returns before it looks at the extension, so the cell is still
    // allocated and still linked.
    EXPECT_EQ(CLI_sqldaExtVar(area, 2)->data_length, untouched);

    EXPECT_EQ(CLI_freeSqlvarData(area, 3, 0, 1, 1, &list_), 0);
    EXPECT_EQ(area->sqlvar[3].sqldata, nullptr);
    EXPECT_EQ(CLI_sqldaExtVar(area, 3)->data_length, &app_cell);

    // Out-of-range index: nothing.
    EXPECT_EQ(CLI_freeSqlvarData(area, 8, 0, 1, 1, &list_), 0);
    EXPECT_EQ(states(), "");
    CLI_freeMemory(&untouched, nullptr);
    CLI_freeSqlda(&area, nullptr);
}

TEST_F(Sqlda, StatementAreasAtAllocationAndInSmallMemoryMode) {
    for (uint8_t small : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(small));
        // Set before the allocations below, because the size of both statement areas is chosen
        // from this environment switch, reached through the statement's connection.
        env_->small_memory = small;
        cli_stmt* stmt = newStatement();
        ASSERT_EQ(CLI_allocResultDescriptors(stmt, &list_), 0);
        ASSERT_EQ(CLI_allocInputSqlda(stmt, &list_), 0);
        int16_t vars = small ? 2 : 255;
        ASSERT_NE(stmt->output_sqlda, nullptr);
        EXPECT_EQ(stmt->output_sqlda->sqln, vars);
        // The capacity is ready but no variable is in use yet; sqld rises when columns are
        // described.
        EXPECT_EQ(stmt->output_sqlda->sqld, 0);
        // There is one column descriptor per slot of the area, so describing more columns within
        // the capacity needs no further allocation.
        EXPECT_EQ(stmt->col_desc_count, vars);
        ASSERT_NE(stmt->input_sqlda, nullptr);
        EXPECT_EQ(stmt->input_sqlda->sqln, vars);
        EXPECT_EQ(stmt->input_sqlda->sqld, 0);
        // A present input area is kept.
        cli_sqlda* input = stmt->input_sqlda;
        // The second call must keep the area. Replacing it would leak the first one and leave
        // earlier pointers to it dangling.
        ASSERT_EQ(CLI_allocInputSqlda(stmt, &list_), 0);
        EXPECT_EQ(stmt->input_sqlda, input);
        // The connection's area always has 255.
        ASSERT_EQ(CLI_allocConnSqlda(dbc_.get(), &list_), 0);
        EXPECT_EQ(dbc_->conn_sqlda->sqln, 255);
        EXPECT_EQ(dbc_->conn_sqlda->sqld, 0);
        // Freed in each round so that the next one allocates again under the other switch setting.
        ASSERT_EQ(CLI_freeConnSqlda(dbc_.get(), &list_), 0);
        EXPECT_EQ(dbc_->conn_sqlda, nullptr);
    }
}

TEST_F(Sqlda, EmptyingKeepsCapacityAndFreesDriverData) {
    cli_stmt* stmt = newStatement();
    ASSERT_EQ(CLI_allocResultDescriptors(stmt, &list_), 0);
    // Describe two columns, the second a LOB: the area becomes doubled.
    ASSERT_EQ(CLI_growResultDescriptors(stmt, 2, 1, &list_), 0);
    cli_sqlda* area = stmt->output_sqlda;
    ASSERT_TRUE(CLI_isDoubledSqlda(area));
    char app_buffer[4];
    area->sqlvar[0].sqltype = CLI_SQLDA_INTEGER;
    area->sqlvar[0].sqldata = app_buffer;
    // This flag keeps the release from freeing app_buffer, which is on the stack.
    stmt->col_desc[0].data_in_app_memory = 1;
    area->sqlvar[1].sqltype = CLI_SQLDA_BLOB;
    area->sqlvar[1].sqldata = driverBuffer(100);
    CLI_sqldaExtVar(area, 1)->data_length = driverLengthCell();
    // With this flag set, the release frees the length cell together with the LOB data; without it
    // the cell would leak.
    stmt->col_desc[1].driver_owns_lob_length = 1;
    cli_col_desc* desc = stmt->col_desc;
    int16_t capacity = area->sqln;

    // The next prepare empties the output side.
    ASSERT_EQ(CLI_allocResultDescriptors(stmt, &list_), 0);
    EXPECT_EQ(stmt->output_sqlda, area);
    EXPECT_EQ(area->sqln, capacity);
    EXPECT_EQ(area->sqld, 0);
    // The doubled mark belongs to the columns last described, not to the area, so it must be gone
    // before a result without LOBs is described.
    EXPECT_EQ(eye(area), "SQLDA   ");
    EXPECT_EQ(stmt->col_desc, desc);
    // Application pointers are cleared as well, unlike in CLI_freeSqlvarData, which leaves them in
    // place. A stale one could otherwise receive data of the next result.
    EXPECT_EQ(area->sqlvar[0].sqldata, nullptr);
    EXPECT_EQ(area->sqlvar[1].sqldata, nullptr);

    // Mode 1 frees the area and its descriptors.
    ASSERT_EQ(CLI_releaseOutputData(stmt, 1, &list_), 0);
    EXPECT_EQ(stmt->output_sqlda, nullptr);
    EXPECT_EQ(stmt->col_desc, nullptr);
    // The count must fall with the array, or later code would index descriptors that no longer
    // exist.
    EXPECT_EQ(stmt->col_desc_count, 0);
    // Without an area there is nothing to release.
    EXPECT_EQ(CLI_releaseOutputData(stmt, 0, &list_), 0);
    EXPECT_EQ(states(), "");
}

TEST_F(Sqlda, OutputAreaGrowsWithADescriptorForEverySlot) {
    // Small memory mode starts the area at two variables, so growth sets in with few columns.
    env_->small_memory = 1;
    cli_stmt* stmt = newStatement();
    ASSERT_EQ(CLI_allocResultDescriptors(stmt, &list_), 0);
    // Ten columns with a LOB among them: 20 slots.
    ASSERT_EQ(CLI_growResultDescriptors(stmt, 10, 1, &list_), 0);
    EXPECT_EQ(stmt->output_sqlda->sqln, 20);
    EXPECT_EQ(stmt->output_sqlda->sqld, 10);
    EXPECT_TRUE(CLI_isDoubledSqlda(stmt->output_sqlda));
    cli_sqlda* area = stmt->output_sqlda;
    // Fifteen plain columns fit the capacity: the area stays, and there is a
    // descriptor for each of the fifteen.
    ASSERT_EQ(CLI_growResultDescriptors(stmt, 15, 0, &list_), 0);
    EXPECT_EQ(stmt->output_sqlda, area);
    EXPECT_GE(stmt->col_desc_count, 15);
    // Writes to all fifteen, so a descriptor array shorter than its count says is caught by the
    // sanitizer.
    for (int i = 0; i < 15; ++i) stmt->col_desc[i].ccsid = 819;
    // Eleven LOB columns need 22 slots: a new area.
    ASSERT_EQ(CLI_growResultDescriptors(stmt, 11, 1, &list_), 0);
    EXPECT_EQ(stmt->output_sqlda->sqln, 22);
    // The descriptors follow the slot capacity, 22, and not the eleven columns.
    EXPECT_EQ(stmt->col_desc_count, 22);
}

TEST_F(Sqlda, GrowKeepsVariablesAndTheirExtendedSlots) {
    cli_sqlda* area = nullptr;
    ASSERT_EQ(CLI_allocSqlda(&area, 2, 1, &list_), 0);
    area->sqlvar[0].sqltype = CLI_SQLDA_CLOB;
    area->sqlvar[1].sqltype = CLI_SQLDA_INTEGER;
    // With two variables this extension lies in slot 2, which becomes an ordinary variable once
    // the area grows to four.
    CLI_sqldaExtVar(area, 0)->length = 5000;
    // Large enough: kept as it is.
    cli_sqlda* before = area;
    // Two doubled variables need four slots and the area has four, so the pointer must not change.
    ASSERT_EQ(CLI_growSqlda(&area, 2, 1, &list_), 0);
    EXPECT_EQ(area, before);
    // Four variables: the old two move along, their extended slots to 4 + i.
    ASSERT_EQ(CLI_growSqlda(&area, 4, 1, &list_), 0);
    EXPECT_EQ(area->sqln, 8);
    EXPECT_EQ(area->sqld, 4);
    EXPECT_EQ(area->sqlvar[0].sqltype, CLI_SQLDA_CLOB);
    EXPECT_EQ(area->sqlvar[1].sqltype, CLI_SQLDA_INTEGER);
    // Slot 2 held the old extension with its length of 5000; as the new third variable it has to
    // start out empty.
    EXPECT_EQ(area->sqlvar[2].sqltype, 0);
    EXPECT_EQ(CLI_sqldaExtVar(area, 0)->length, 5000u);
    EXPECT_EQ(static_cast<void*>(CLI_sqldaExtVar(area, 0)), static_cast<void*>(&area->sqlvar[4]));
    EXPECT_EQ(eye(area), "SQLDA 2 ");
    // From nothing: a fresh area.
    cli_sqlda* fresh = nullptr;
    // A null pointer is a valid start: growing then amounts to allocating, and the caller owns the
    // result.
    ASSERT_EQ(CLI_growSqlda(&fresh, 3, 0, &list_), 0);
    EXPECT_EQ(fresh->sqln, 3);
    CLI_freeSqlda(&fresh, nullptr);
    CLI_freeSqlda(&area, nullptr);
}

TEST_F(Sqlda, ParameterArrayAreasAreFreedWithTheirDriverData) {
    cli_stmt* stmt = newStatement();
    // Two markers: the first bound in place, the second converted by the driver.
    cli_param params[2] = {};
    params[0].number = 1;
    params[0].data_in_app_memory = 1;
    params[1].number = 2;
    // Three slots for two parameters: the last stays null, so the release has to skip markers
    // without a record.
    makeTable(&stmt->param_table, 3);
    stmt->param_table.slots[0] = &params[0];
    stmt->param_table.slots[1] = &params[1];
    char app_values[3][8];
    makeTable(&stmt->row_sqldas, 3);
    for (int r = 0; r < 3; ++r) {
        // Slot 1 keeps the null from makeTable, and the loop in the release must go on to row 2
        // instead of stopping there.
        if (r == 1) continue;  // a row without an area
        cli_sqlda* area = nullptr;
        ASSERT_EQ(CLI_allocSqlda(&area, 2, 0, &list_), 0);
        area->sqlvar[0].sqltype = CLI_SQLDA_INTEGER;
        // Variable 0 belongs to parameter number 1, whose flag marks the data as the
        // application's. Freeing this stack address would be an error in each row.
        area->sqlvar[0].sqldata = app_values[r];
        area->sqlvar[1].sqltype = CLI_SQLDA_VARCHAR;
        // Parameter number 2 has no such flag, so these 12 bytes are the driver's and must go
        // before their area does.
        area->sqlvar[1].sqldata = driverBuffer(12);
        stmt->row_sqldas.slots[r] = area;
    }
    ASSERT_EQ(CLI_freeParamSqldas(stmt, &list_), 0);
    // The slot array is released too and its counts return to 0, which is what makes the second
    // call below harmless.
    EXPECT_EQ(stmt->row_sqldas.slots, nullptr);
    EXPECT_EQ(stmt->row_sqldas.capacity, 0);
    EXPECT_EQ(stmt->row_sqldas.used, 0);
    // Nothing left: a second call is harmless.
    EXPECT_EQ(CLI_freeParamSqldas(stmt, &list_), 0);
    EXPECT_EQ(states(), "");
}

TEST_F(Sqlda, ResultSideMovesToTheTarget) {
    cli_stmt* source = newStatement();
    cli_stmt* target = newStatement();
    for (cli_stmt* stmt : {source, target}) {
        ASSERT_EQ(CLI_allocResultDescriptors(stmt, &list_), 0);
        ASSERT_EQ(CLI_growResultDescriptors(stmt, 1, 0, &list_), 0);
        makeTable(&stmt->col_table, 4);
        ASSERT_EQ(CLI_initRecordPool(&stmt->col_pool, CLI_HANDLE_COL, 0, 40, &list_), 0);
    }
    // The target still holds a driver buffer for its only column.
    target->output_sqlda->sqlvar[0].sqldata = driverBuffer(32);
    // The addresses are noted before the call because the hand-over moves the blocks: the target
    // must end up with these very pointers, not with copies.
    cli_sqlda* area = source->output_sqlda;
    cli_col_desc* desc = source->col_desc;
    void** col_slots = source->col_table.slots;
    void** chunks = source->col_pool.chunks;

    ASSERT_EQ(CLI_detachResultSet(source, target, &list_), 0);
    EXPECT_EQ(target->output_sqlda, area);
    EXPECT_EQ(target->col_desc, desc);
    EXPECT_EQ(target->col_table.slots, col_slots);
    EXPECT_EQ(target->col_table.capacity, 4);
    EXPECT_EQ(target->col_pool.chunks, chunks);
    // The source has to be emptied completely. Both statements pass through freeStatement, so a
    // pointer left on both sides would be freed twice.
    EXPECT_EQ(source->output_sqlda, nullptr);
    EXPECT_EQ(source->col_desc, nullptr);
    EXPECT_EQ(source->col_desc_count, 0);
    EXPECT_EQ(source->col_table.slots, nullptr);
    EXPECT_EQ(source->col_table.capacity, 0);
    EXPECT_EQ(source->col_pool.chunks, nullptr);
    EXPECT_EQ(source->col_pool.chunk_count, 0);
    // The source now allocates a fresh output side of its own.
    ASSERT_EQ(CLI_allocResultDescriptors(source, &list_), 0);
    EXPECT_NE(source->output_sqlda, area);
    EXPECT_EQ(states(), "");
}

TEST_F(Sqlda, ParameterSideMovesToTheTarget) {
    cli_stmt* source = newStatement();
    cli_stmt* target = newStatement();
    for (cli_stmt* stmt : {source, target}) {
        ASSERT_EQ(CLI_allocInputSqlda(stmt, &list_), 0);
        makeTable(&stmt->param_table, 2);
        ASSERT_EQ(
            CLI_initRecordPool(&stmt->param_pool, CLI_HANDLE_PARAM, 0, sizeof(cli_param), &list_),
            0);
    }
    source->highest_bound_param = 2;
    target->highest_bound_param = 1;
    // The target has a parameter array under way: its row areas and
    // indicator arrays must not be lost.
    cli_param target_param{};
    target->param_table.slots[0] = &target_param;
    makeTable(&target->row_sqldas, 1);
    // The slot is a void pointer, so its address is cast to let the allocator store the new area
    // straight into the table.
    ASSERT_EQ(
        CLI_allocSqlda(reinterpret_cast<cli_sqlda**>(&target->row_sqldas.slots[0]), 1, 0, &list_),
        0);
    makeTable(&target->row_indicators, 1);
    target->row_indicators.slots[0] = driverBuffer(sizeof(int16_t) * 2);
    // The source's own row tables travel.
    makeTable(&source->row_indicators, 2);
    source->row_indicators.slots[0] = driverBuffer(4);
    source->row_indicators.slots[1] = driverBuffer(4);
    cli_sqlda* input = source->input_sqlda;
    void** params = source->param_table.slots;
    void** indicators = source->row_indicators.slots;
    void** chunks = source->param_pool.chunks;

    // Before taking over the source's pointers the call has to release the target's row areas,
    // indicator arrays, input area, slot table and pool.
    ASSERT_EQ(CLI_detachParamSet(source, target, &list_), 0);
    EXPECT_EQ(target->input_sqlda, input);
    EXPECT_EQ(target->highest_bound_param, 2);
    EXPECT_EQ(target->param_table.slots, params);
    EXPECT_EQ(target->row_indicators.slots, indicators);
    EXPECT_EQ(target->row_indicators.used, 2);
    // The source had no row areas, so the target ends without any: its own were freed and not kept
    // beside the new parameters.
    EXPECT_EQ(target->row_sqldas.slots, nullptr);
    EXPECT_EQ(target->param_pool.chunks, chunks);
    EXPECT_EQ(source->input_sqlda, nullptr);
    // Reset together with the table, since a leftover count of 2 would refer to parameters the
    // source no longer has.
    EXPECT_EQ(source->highest_bound_param, 0);
    EXPECT_EQ(source->param_table.slots, nullptr);
    EXPECT_EQ(source->param_table.capacity, 0);
    EXPECT_EQ(source->row_indicators.slots, nullptr);
    EXPECT_EQ(source->param_pool.chunks, nullptr);
    EXPECT_EQ(states(), "");
}

TEST_F(Sqlda, FileReferenceNameLengths) {
    std::string long_name(300, 'f');
    // Marks index 254, the 255th and last byte that fits, so the comparison notices a name cut one
    // byte early or shifted.
    long_name[254] = 'L';
    struct {
        const char* name;
        const char* file;
        bool length_given;
        int16_t length;
        uint32_t expected;
    } cases[] = {
        {"NUL-terminated by SQL_NTS", "/tmp/a.lob", true, SQL_NTS, 10},
        {"no length cell", "/tmp/a.lob", false, 0, 10},
        {"given length cuts the name", "/tmp/a.lob", true, 4, 4},
        {"negative other than SQL_NTS", "/tmp/a.lob", true, -7, 0},
        {"300 bytes keep 255", long_name.c_str(), true, SQL_NTS, 255},
        {"given 300 keeps 255", long_name.c_str(), true, 300, 255},
        {"empty name", "", true, SQL_NTS, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cli_file_ref ref;
        // Filled with a pattern so that a field the function fails to set shows up instead of
        // passing as zero.
        std::memset(&ref, 0xAB, sizeof ref);
        uint32_t options = 8;
        int16_t length = c.length;
        EXPECT_EQ(CLI_setFileReference(c.file, c.length_given ? &length : nullptr, &options, &ref),
                  0);
        EXPECT_EQ(ref.name_length, c.expected);
        EXPECT_EQ(ref.data_length, 0u);
        EXPECT_EQ(ref.file_options, 8u);
        // Compares exactly name_length bytes, since the name in the structure is delimited by its
        // length and need not end in a NUL.
        EXPECT_EQ(std::string(ref.name, ref.name_length), std::string(c.file, c.expected));
    }
    // The name bytes sit right after the three words, as the runtime reads them.
    cli_file_ref ref{};
    uint32_t options = 2;
    CLI_setFileReference("x.dat", nullptr, &options, &ref);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&ref);
    // The name has five characters. Reading the low byte of the length at offset 0, and the
    // options at offset 8, assumes a little-endian platform.
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[12], 'x');
    // 12 bytes of words plus 255 of name make 267. With ordinary alignment the size would be
    // padded to 268, so the structure has to stay packed.
    EXPECT_EQ(sizeof ref, 267u);
}

TEST_F(Sqlda, CharacterTypeShapes) {
    // The codes come in pairs, the odd one being the nullable form of the even one before it, and
    // both have to be classed alike.
    for (int16_t t : {448, 449, 456, 457, 464, 465, 472, 473}) {
        EXPECT_TRUE(CLI_isVaryingCharType(t)) << t;
        EXPECT_FALSE(CLI_isFixedCharType(t)) << t;
    }
    EXPECT_TRUE(CLI_isFixedCharType(452));
    EXPECT_TRUE(CLI_isFixedCharType(453));
    // 452 is the fixed-length type from above; the other codes are neither, and must not be read
    // as data with a length prefix.
    for (int16_t t : {452, 460, 468, 408, 496}) EXPECT_FALSE(CLI_isVaryingCharType(t)) << t;
}

}  // namespace
