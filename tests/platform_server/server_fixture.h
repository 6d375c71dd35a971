// Fixture of the server tests: a temporary instance with one cataloged
// database whose dynamic packages are bound, and SQLDA helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/srv_database.h"
#include "server/srv_link.h"
#include "server/srv_outcome.h"

namespace srvtest {

// Gives each test a temporary instance directory with a bound SAMPLE database, plus the variables
// and calls to work on it. SetUp makes the directory, points VYRINSTANCE at it and creates the
// database; TearDown deletes it. A test calls connect, then exec for a plain statement or query
// for rows as text. Both send the program id cs, which has to name a package and token that
// createDatabase bound. Vars lends its buffers and indicators to its SQLDA by address, so it must
// stay alive and in place while a call uses it.
inline cli_program_id programId(const char* package, const char* token) {
    cli_program_id p;
    std::memcpy(p.header, "oAABAGAD", 8);
    std::memcpy(p.creator, "NULLID  ", 8);
    std::memset(p.package, ' ', 8);
    // The name must be at most 8 bytes; a shorter one keeps the blanks set just before. The token
    // has no such padding: 8 bytes are read from it whatever its length.
    std::memcpy(p.package, package, std::strlen(package));
    std::memcpy(p.token, token, 8);
    std::memcpy(p.level, "01111   ", 8);
    return p;
}

// An SQLDA with its own storage.
struct Sqlda {
    std::vector<unsigned char> storage;
    explicit Sqlda(int n) : storage(CLI_SQLDA_SIZE(n), 0) {
        cli_sqlda* d = get();
        std::memcpy(d->sqldaid, CLI_SQLDA_EYE, 8);
        d->sqldabc = static_cast<int32_t>(storage.size());
        // sqln is the room, n entries, while sqld counts the entries in use and starts at 0 for
        // prepare or describe to fill.
        d->sqln = static_cast<int16_t>(n);
        d->sqld = 0;
    }
    cli_sqlda* get() { return reinterpret_cast<cli_sqlda*>(storage.data()); }
    cli_sqlvar& var(int i) { return get()->sqlvar[i]; }
};

// Variables with buffers: one per value.
struct Vars {
    Sqlda da;
    std::vector<std::vector<char>> bufs;
    std::vector<int16_t> inds;
    // inds gets its full size here and is not resized later, so the addresses that set stores in
    // sqlind stay valid.
    explicit Vars(int n) : da(n), bufs(static_cast<size_t>(n)), inds(static_cast<size_t>(n), 0) {
        da.get()->sqld = static_cast<int16_t>(n);
    }
    // The byte count is separate from len because the two often differ: VARCHAR(200) needs 202
    // bytes with its length word, and a DECIMAL's len holds precision and scale instead of a size.
    // The indicator keeps its earlier value.
    void set(int i, int16_t type, int16_t len, size_t bytes) {
        bufs[static_cast<size_t>(i)].assign(bytes, 0);
        cli_sqlvar& v = da.var(i);
        v.sqltype = type;
        v.sqllen = len;
        // Taken after the assign above, which may move the buffer.
        v.sqldata = bufs[static_cast<size_t>(i)].data();
        v.sqlind = &inds[static_cast<size_t>(i)];
    }
    void setText(int i, const std::string& s) {  // input VARCHAR
        set(i, 449, static_cast<int16_t>(s.size()), s.size() + 2);
        int16_t n = static_cast<int16_t>(s.size());
        std::memcpy(bufs[static_cast<size_t>(i)].data(), &n, 2);
        std::memcpy(bufs[static_cast<size_t>(i)].data() + 2, s.data(), s.size());
    }
    void setInt(int i, int32_t v) {
        set(i, 497, 4, 4);
        std::memcpy(bufs[static_cast<size_t>(i)].data(), &v, 4);
    }
    void setNull(int i) {
        set(i, 497, 4, 4);
        inds[static_cast<size_t>(i)] = -1;
    }
    // Relies on the length word, so the variable must be a VARCHAR that setText or a successful
    // fetch has filled.
    std::string varchar(int i) const {
        int16_t n;
        std::memcpy(&n, bufs[static_cast<size_t>(i)].data(), 2);
        return std::string(bufs[static_cast<size_t>(i)].data() + 2, static_cast<size_t>(n));
    }
    int32_t integer(int i) const {
        int32_t v;
        std::memcpy(&v, bufs[static_cast<size_t>(i)].data(), 4);
        return v;
    }
    cli_sqlda* get() { return da.get(); }
};

// kTokens, kPackages and the iso array in createDatabase are matched by index; reorder them
// together. The cs member repeats the pair at index 0.
inline const char* kTokens[] = {"TOKCS001", "TOKRR001", "TOKUR001", "TOKRS001", "TOKNC001"};
inline const char* kPackages[] = {"SQLL16N3", "SQLL26N3", "SQLL36N3", "SQLL46N3", "SQLL56N3"};

class ServerTest : public ::testing::Test {
protected:
    std::string instance;
    std::string dbfile;
    cli_program_id cs = programId("SQLL16N3", "TOKCS001");

    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char tmpl[] = "/tmp/vyrsrv-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        instance = tmpl;
        setenv("VYRINSTANCE", instance.c_str(), 1);
        dbfile = instance + "/sample.db";
        createDatabase("SAMPLE", dbfile, "", true);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(instance, ec);
    }

    void createDatabase(const std::string& alias, const std::string& file,
                        const std::string& personality, bool bind) {
        SQLCA ca;
        ASSERT_EQ(vyrsrv::createDatabaseFiles(file, &ca), 0);
        rt_db_dir_record entry;
        entry.alias = alias;
        entry.database = alias;
        entry.file = file;
        entry.personality = personality;
        std::string error;
        ASSERT_EQ(rtDbDirAdd(entry, &error, instance), RT_DIR_OK) << error;
        if (!bind) return;
        int iso[] = {2, 8, 1, 4, 32};
        for (int i = 0; i < 5; ++i) {
            vyrsrv::PackageDef p;
            p.name = kPackages[i];
            p.token = kTokens[i];
            p.isolation = iso[i];
            p.sections_without_hold = i == 1 ? 196 : 296;
            ASSERT_EQ(vyrsrv::bindPackage(file, p, &ca), 0);
        }
    }

    std::unique_ptr<vyrsrv::Link> connect(const std::string& alias = "SAMPLE",
                                          bool exclusive = false, const std::string& user = "",
                                          const std::string& pw = "") {
        SQLCA ca;
        vyrsrv::Link* l = vyrsrv::Link::connect(instance, alias, user, pw, exclusive, &ca);
        // A failed expectation does not stop the test, so a failed connect hands back an empty
        // pointer that the caller should check before use.
        EXPECT_NE(l, nullptr) << ca.sqlcode;
        return std::unique_ptr<vyrsrv::Link>(l);
    }

    // EXECUTE IMMEDIATE; returns the sqlcode.
    int exec(vyrsrv::Link& l, const std::string& sql, SQLCA* out = nullptr) {
        SQLCA ca;
        int rc = l.executeImmediate(cs, sql.c_str(), &ca);
        if (out) *out = ca;
        return rc;
    }

    // Rows of a query, every column fetched as VARCHAR(200); NULL as "-".
    std::vector<std::vector<std::string>> query(vyrsrv::Link& l, const std::string& sql,
                                                uint16_t section = 5) {
        SQLCA ca;
        Sqlda desc(50);
        std::vector<std::vector<std::string>> rows;
        // Positive codes are warnings and pass; only a negative one fails.
        EXPECT_GE(l.prepare(cs, section, sql.c_str(), desc.get(), nullptr, &ca), 0)
            << sql << " " << ca.sqlcode;
        int n = desc.get()->sqld;
        Vars out(n);
        for (int i = 0; i < n; ++i) out.set(i, 449, 200, 202);
        EXPECT_EQ(l.open(cs, section, nullptr, false, &ca), 0) << sql << " " << ca.sqlcode;
        // Any nonzero code ends the loop, so the check for 100 after it tells the normal end from
        // an error. It must come before close, which gets the same SQLCA.
        while (l.fetch(cs, section, out.get(), &ca) == 0) {
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i)
                row.push_back(out.inds[static_cast<size_t>(i)] < 0 ? "-" : out.varchar(i));
            rows.push_back(row);
        }
        EXPECT_EQ(ca.sqlcode, 100) << sql;
        l.close(cs, section, &ca);
        return rows;
    }
};

inline std::string state(const SQLCA& ca) { return std::string(ca.sqlstate, 5); }

}  // namespace srvtest
