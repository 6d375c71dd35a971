// FETCH stores each value in the SQLDA type and length the caller set,
// which may differ from the described one: numbers change width, text is
// cut with SQLWARN1 and the full length in the indicator, and a column of a
// file-reference variable goes into the named file as its options say.
#include "server_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace srvtest;

namespace {

class FetchIntoTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        link_ = connect();
        ASSERT_EQ(exec(*link_,
                       "CREATE TABLE T (I INTEGER, S SMALLINT, R REAL, D DECIMAL(7,2), "
                       "C CHAR(6), V VARCHAR(12), DT DATE, B BLOB(100), L CLOB(100))"),
                  0);
        ASSERT_EQ(exec(*link_,
                       "INSERT INTO T VALUES (70000, -5, 1.5, -12.34, 'ab', 'hello world', "
                       "'2024-02-29', X'78797A', 'a clob')"),
                  0);
        ASSERT_EQ(exec(*link_, "INSERT INTO T (I) VALUES (NULL)"), 0);
    }

    // Opens `sql` on section 3 and fetches its first row into `out`; the
    // fetch's sqlcode, the SQLCA in *ca.
    int fetchFirst(const std::string& sql, Vars& out, SQLCA* ca) {
        SQLCA prep;
        EXPECT_EQ(link_->prepare(cs, 3, sql.c_str(), nullptr, nullptr, &prep), 0) << sql;
        if (link_->open(cs, 3, nullptr, true, &prep) != 0) return prep.sqlcode;
        int rc = link_->fetch(cs, 3, out.get(), ca);
        SQLCA closed;
        link_->close(cs, 3, &closed);
        return rc;
    }

    std::unique_ptr<vyrsrv::Link> link_;
};

std::string bytes(const Vars& v, int i, size_t n) {
    return std::string(v.bufs[static_cast<size_t>(i)].data(), n);
}

}  // namespace

TEST_F(FetchIntoTest, ValuesTakeTheTypeAndLengthOfTheVariable) {
    struct Case {
        const char* column;
        int16_t type;
        int16_t length;
        size_t buffer;
        int sqlcode;
        bool cut;          // SQLWARN1 set
        int16_t ind;       // indicator after the fetch
        std::string want;  // the bytes stored (text types: the whole buffer)
    };
    int32_t i70000 = 70000;
    int16_t minus5 = -5;
    double d70000 = 70000, d1_5 = 1.5, dminus5 = -5;
    auto raw = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
    const Case cases[] = {
        // numbers into other number types
        {"I", 497, 4, 4, 0, false, 0, raw(&i70000, 4)},
        {"I", 481, 8, 8, 0, false, 0, raw(&d70000, 8)},
        {"I", 501, 2, 2, -304, false, 0, ""},  // out of SMALLINT's range: 22003
        {"S", 497, 4, 4, 0, false, 0, raw(&minus5, 2) + std::string("\xff\xff", 2)},
        {"S", 481, 8, 8, 0, false, 0, raw(&dminus5, 8)},
        {"R", 481, 8, 8, 0, false, 0, raw(&d1_5, 8)},
        // packed decimal as described: -12.34 in DECIMAL(7,2)
        {"D", 485, 7 | 2 << 8, 4, 0, false, 0, std::string("\x00\x01\x23\x4d", 4)},
        // fixed text: blank-padded, or cut with the full length in the indicator
        {"C", 453, 8, 8, 0, false, 0, "ab      "},
        {"C", 453, 4, 4, 0, true, 6, "ab  "},
        {"V", 453, 5, 5, 0, true, 11, "hello"},
        {"DT", 453, 10, 10, 0, false, 0, "2024-02-29"},
        // varying text: the 2-byte length first
        {"V", 449, 20, 22, 0, false, 0, std::string("\x0b\x00", 2) + "hello world"},
        {"V", 449, 4, 6, 0, true, 11, std::string("\x04\x00", 2) + "hell"},
        {"I", 449, 10, 12, 0, false, 0, std::string("\x05\x00", 2) + "70000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " as " + std::to_string(c.type));
        Vars out(1);
        out.set(0, c.type, c.length, c.buffer);
        SQLCA ca;
        EXPECT_EQ(
            fetchFirst(std::string("SELECT ") + c.column + " FROM T WHERE I = 70000", out, &ca),
            c.sqlcode);
        if (c.sqlcode != 0) {
            EXPECT_EQ(state(ca), "22003");
            continue;
        }
        EXPECT_EQ(ca.sqlwarn[1] == 'W', c.cut);
        EXPECT_EQ(out.inds[0], c.ind);
        EXPECT_EQ(bytes(out, 0, c.want.size()), c.want);
    }
}

TEST_F(FetchIntoTest, LargeObjectsFillTheExtendedLengthCell) {
    // a doubled area: the extended variable of variable 0 is slot 1
    Vars out(2);
    out.da.get()->sqld = 1;
    std::memcpy(out.da.get()->sqldaid + 6, "2", 1);
    out.set(0, 405, 0, 100);
    uint32_t actual = 0;
    auto* ext = reinterpret_cast<cli_sqlvar_ext*>(&out.da.var(1));
    ext->length = 100;
    ext->data_length = &actual;
    SQLCA ca;
    ASSERT_EQ(fetchFirst("SELECT B FROM T WHERE I = 70000", out, &ca), 0);
    EXPECT_EQ(actual, 3u);
    EXPECT_EQ(bytes(out, 0, 3), "xyz");
    // a buffer shorter than the value: cut, SQLWARN1, the full length in the indicator
    ext->length = 2;
    out.da.var(0).sqltype = 409;
    ASSERT_EQ(fetchFirst("SELECT L FROM T WHERE I = 70000", out, &ca), 0);
    EXPECT_EQ(ca.sqlwarn[1], 'W');
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(out.inds[0], 6);
    EXPECT_EQ(bytes(out, 0, 2), "a ");
}

TEST_F(FetchIntoTest, NullNeedsAnIndicatorWhateverTheVariableType) {
    for (int16_t type : {497, 453, 409, 809}) {
        SCOPED_TRACE(type);
        Vars out(1);
        out.set(0, type, 4, 300);
        SQLCA ca;
        ASSERT_EQ(fetchFirst("SELECT L FROM T WHERE I IS NULL", out, &ca), 0);
        EXPECT_EQ(out.inds[0], -1);
        out.da.var(0).sqltype = static_cast<int16_t>(type - 1);
        EXPECT_EQ(fetchFirst("SELECT L FROM T WHERE I IS NULL", out, &ca), -305);
        EXPECT_EQ(state(ca), "22002");
    }
}

namespace {

// A file-reference variable naming `path` with `options`.
void setFileRef(Vars& v, int16_t type, const std::string& path, uint32_t options) {
    v.set(0, type, static_cast<int16_t>(sizeof(cli_file_ref)), sizeof(cli_file_ref));
    auto* ref = reinterpret_cast<cli_file_ref*>(v.bufs[0].data());
    ref->name_length = static_cast<uint32_t>(path.size());
    ref->data_length = 0;
    ref->file_options = options;
    std::memcpy(ref->name, path.data(), path.size());
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t dataLength(const Vars& v) {
    return reinterpret_cast<const cli_file_ref*>(v.bufs[0].data())->data_length;
}

}  // namespace

TEST_F(FetchIntoTest, FileReferencesCreateOverwriteOrAppend) {
    const std::string path = instance + "/out.txt";
    const uint32_t create = 8, overwrite = 16, append = 32;
    Vars out(1);
    SQLCA ca;

    setFileRef(out, 809, path, create);
    ASSERT_EQ(fetchFirst("SELECT L FROM T WHERE I = 70000", out, &ca), 0);
    EXPECT_EQ(slurp(path), "a clob");
    EXPECT_EQ(dataLength(out), 6u);
    EXPECT_EQ(out.inds[0], 0);

    // create refuses a file that exists, and leaves it as it was
    setFileRef(out, 809, path, create);
    EXPECT_EQ(fetchFirst("SELECT V FROM T WHERE I = 70000", out, &ca), -452);
    EXPECT_EQ(state(ca), "428A1");
    EXPECT_EQ(slurp(path), "a clob");

    setFileRef(out, 809, path, append);
    ASSERT_EQ(fetchFirst("SELECT V FROM T WHERE I = 70000", out, &ca), 0);
    EXPECT_EQ(slurp(path), "a clobhello world");
    EXPECT_EQ(dataLength(out), 11u);

    setFileRef(out, 805, path, overwrite);
    ASSERT_EQ(fetchFirst("SELECT B FROM T WHERE I = 70000", out, &ca), 0);
    EXPECT_EQ(slurp(path), "xyz");

    // a null value writes nothing and sets the indicator
    setFileRef(out, 809, path, overwrite);
    ASSERT_EQ(fetchFirst("SELECT L FROM T WHERE I IS NULL", out, &ca), 0);
    EXPECT_EQ(out.inds[0], -1);
    EXPECT_EQ(slurp(path), "xyz");
}

TEST_F(FetchIntoTest, FileReferencesRefuseUnclearOptionsAndUnusableNames) {
    const std::string path = instance + "/refused.txt";
    struct Case {
        std::string name;
        uint32_t options;
    };
    const Case cases[] = {
        {path, 0},                          // no way to open named
        {path, 8 | 16},                     // create and overwrite at once
        {path, 2},                          // read is an input option
        {instance + "/no/such/dir/f", 16},  // a folder that does not exist
        {instance, 16},                     // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.options));
        Vars out(1);
        setFileRef(out, 809, c.name, c.options);
        SQLCA ca;
        EXPECT_EQ(fetchFirst("SELECT L FROM T WHERE I = 70000", out, &ca), -452);
        EXPECT_EQ(state(ca), "428A1");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // a name length beyond the 255 bytes of the reference
    Vars out(1);
    setFileRef(out, 809, path, 16);
    reinterpret_cast<cli_file_ref*>(out.bufs[0].data())->name_length = 256;
    SQLCA ca;
    EXPECT_EQ(fetchFirst("SELECT L FROM T WHERE I = 70000", out, &ca), -452);
}
