// The tests' client-side procedure library, loaded as the driver loads it:
// its plain file name in the procedure directory, entries resolved by name
// and called with two zeros, the CALL SQLDA and an SQLCA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "procedure_library.h"
#include "vyrsys.h"

namespace {

// An SQLDA of n variables with their buffers and indicators.
struct Args {
    // Zeroed bytes that the SQLDA is laid over, so a variable that set() has not filled yet has
    // null data and indicator pointers.
    std::vector<unsigned char> storage;
    // The outer vector keeps its size after construction, so the pointer set() stores for a
    // variable holds until set() runs again for the same index.
    std::vector<std::vector<char>> bufs;
    std::vector<int16_t> inds;
    explicit Args(int n)
        : storage(CLI_SQLDA_SIZE(n), 0),
          bufs(static_cast<size_t>(n)),
          inds(static_cast<size_t>(n)) {
        std::memcpy(get()->sqldaid, CLI_SQLDA_EYE, 8);
        get()->sqln = static_cast<int16_t>(n);
        get()->sqld = static_cast<int16_t>(n);
    }
    cli_sqlda* get() { return reinterpret_cast<cli_sqlda*>(storage.data()); }
    // len goes into the SQLDA while bytes sizes the buffer, and the two can differ: the VARCHAR
    // below has len 6 and bytes 8, for the 2-byte length in front. Null data leaves the buffer
    // zeroed. The indicator keeps its earlier value.
    void set(int i, int16_t type, int16_t len, const void* data, size_t bytes) {
        bufs[static_cast<size_t>(i)].assign(bytes, 0);
        if (data != nullptr) std::memcpy(bufs[static_cast<size_t>(i)].data(), data, bytes);
        cli_sqlvar& v = get()->sqlvar[i];
        v.sqltype = type;
        v.sqllen = len;
        v.sqldata = bufs[static_cast<size_t>(i)].data();
        v.sqlind = &inds[static_cast<size_t>(i)];
    }
    void setInt(int i, int32_t value) { set(i, 497, 4, &value, 4); }
    // Reads what the procedure wrote through sqldata. set() must have run for i first, as the
    // buffer is empty until then.
    int32_t integer(int i) const {
        int32_t v;
        std::memcpy(&v, bufs[static_cast<size_t>(i)].data(), 4);
        return v;
    }
};

class ProcedureLibrary : public ::testing::Test {
protected:
    os_module module{};

    void SetUp() override { load(); }
    void TearDown() override {
        if (module.handle != nullptr) osUnloadModule(&module);
    }
    // Also called in mid-test after an unload; clearing the whole struct leaves no handle of the
    // earlier load behind.
    void load() {
        std::memset(&module, 0, sizeof module);
        std::string path = procedureLibraryDirectory() + "/" + procedureLibraryName();
        // strcpy has no bound of its own; strictly less leaves room for the NUL.
        ASSERT_LT(path.size(), sizeof module.file_name);
        std::strcpy(module.file_name, path.c_str());
        ASSERT_EQ(osLoadModule(&module, 0), 0) << path;
    }
    cli_client_procedure entry(const char* name) {
        void* p = nullptr;
        EXPECT_EQ(osResolveEntryPoint(0, &module, name, &p), 0) << name;
        return reinterpret_cast<cli_client_procedure>(p);
    }
};

TEST_F(ProcedureLibrary, FillsTheSqlcaAndWritesOutValues) {
    Args args(3);
    args.setInt(0, 40);
    args.setInt(1, 2);
    args.setInt(2, 0);
    // Starts as null, so the 0 expected after the call must come from the procedure.
    args.inds[2] = -1;
    SQLCA ca;
    // Filled with junk, so the checks below do not pass on fields that merely started out as zero.
    std::memset(&ca, 0x55, sizeof ca);
    ASSERT_EQ(entry("ADDINTS")(0, 0, args.get(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "00000");
    EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
    EXPECT_EQ(ca.sqlerrml, 0);
    EXPECT_EQ(args.integer(2), 42);
    EXPECT_EQ(args.inds[2], 0);
    // a null input gives a null output
    args.inds[0] = -1;
    ASSERT_EQ(entry("ADDINTS")(0, 0, args.get(), &ca), 0);
    EXPECT_EQ(args.inds[2], -1);

    // INOUT text upper-cased in place, VARCHAR and NUL-terminated
    Args text(1);
    // The length in front is 5 in little-endian order, so the text is "miXed" and the '!' lies
    // just past it.
    char varying[8] = {5, 0, 'm', 'i', 'X', 'e', 'd', '!'};
    text.set(0, 449, 6, varying, sizeof varying);
    ASSERT_EQ(entry("UPCASE")(0, 0, text.get(), &ca), 0);
    EXPECT_EQ(std::string(text.bufs[0].data() + 2, 6), "MIXED!");
    // Five bytes take in the literal's NUL, which EXPECT_STREQ needs to find the end.
    text.set(0, 461, 6, "a1b2", 5);
    ASSERT_EQ(entry("UPCASE")(0, 0, text.get(), &ca), 0);
    EXPECT_STREQ(text.bufs[0].data(), "A1B2");

    // the outcome a caller asks for, and wrong arguments refused
    Args fail(2);
    fail.setInt(0, -438);
    fail.set(1, 453, 5, "75002", 5);
    // The call returns 0 although the SQLCODE is -438: the outcome travels in the SQLCA, and a
    // return of 1 is kept for asking to be unloaded.
    ASSERT_EQ(entry("FAILWITH")(0, 0, fail.get(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, -438);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "75002");
    EXPECT_EQ(std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)), "FAILWITH\xFF");
    // Two variables here, where ADDINTS took three above.
    ASSERT_EQ(entry("ADDINTS")(0, 0, fail.get(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, -804);
    EXPECT_EQ(entry("NOARGS")(0, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(entry("NOARGS")(0, 0, args.get(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, -804);
}

TEST_F(ProcedureLibrary, AsksToBeUnloadedAndStartsAfreshWhenLoadedAgain) {
    Args args(2);
    args.setInt(0, 0);
    args.setInt(1, 0);
    SQLCA ca;
    EXPECT_EQ(entry("COUNTCALLS")(0, 0, args.get(), &ca), 0);
    EXPECT_EQ(args.integer(1), 1);
    EXPECT_EQ(entry("COUNTCALLS")(0, 0, args.get(), &ca), 0);
    EXPECT_EQ(args.integer(1), 2);
    // Variable 0 is the request to unload and variable 1 the count; the call that asks is still
    // counted, as the third.
    args.setInt(0, 1);
    EXPECT_EQ(entry("COUNTCALLS")(0, 0, args.get(), &ca), 1);  // unload me
    EXPECT_EQ(args.integer(1), 3);
    ASSERT_EQ(osUnloadModule(&module), 0);
    load();
    args.setInt(0, 0);
    EXPECT_EQ(entry("COUNTCALLS")(0, 0, args.get(), &ca), 0);
    // 1 and not 4: the counter lived in the library and went with the unload.
    EXPECT_EQ(args.integer(1), 1);
}

}  // namespace
