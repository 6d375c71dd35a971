// Fixture of the runtime tests against the local server: a temporary
// instance with the bind files in its bnd/ folder, databases created and
// catalogued, and the runtime calls the driver makes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abind/bind_file.h"
#include "app/db_directory.h"
#include "server/srv_backend.h"
#include "server/srv_database.h"
#include "temp_instance.h"
#include "vyrabind.h"
#include "vyrapp.h"
#include "vyrrt_test.h"

namespace rttest {

// An SQLDA with storage for its variables' values.
struct Area {
    // Raw bytes of the header and its variables, zeroed, so sqld starts at 0 and the unused sqlvar
    // entries hold null pointers.
    std::vector<unsigned char> storage;
    std::vector<std::vector<char>> bufs;
    std::vector<int16_t> inds;
    // The vectors get their size here and no method resizes them, so the addresses set() stores in
    // the SQLDA stay good as long as the Area is neither copied nor assigned to.
    explicit Area(int n)
        : storage(CLI_SQLDA_SIZE(n), 0),
          bufs(static_cast<size_t>(n)),
          inds(static_cast<size_t>(n), 0) {
        std::memcpy(get()->sqldaid, CLI_SQLDA_EYE, 8);
        get()->sqldabc = static_cast<int32_t>(storage.size());
        get()->sqln = static_cast<int16_t>(n);
    }
    cli_sqlda* get() { return reinterpret_cast<cli_sqlda*>(storage.data()); }
    cli_sqlvar& var(int i) { return get()->sqlvar[i]; }
    // The index must lie below the n of the constructor. sqld only grows, to the highest index
    // used plus one: set(2, ...) on a new Area makes it 3, even if 0 and 1 were never set. The
    // data pointer is taken after assign(), which may move the buffer.
    void set(int i, int16_t type, int16_t len, size_t bytes) {
        if (get()->sqld <= i) get()->sqld = static_cast<int16_t>(i + 1);
        bufs[static_cast<size_t>(i)].assign(bytes, 0);
        var(i).sqltype = type;
        var(i).sqllen = len;
        var(i).sqldata = bufs[static_cast<size_t>(i)].data();
        var(i).sqlind = &inds[static_cast<size_t>(i)];
    }
    void setInt(int i, int32_t v) {
        set(i, 497, 4, 4);
        std::memcpy(bufs[static_cast<size_t>(i)].data(), &v, 4);
    }
    // The length counts the terminator: "abc" gives sqllen 4 and a buffer of 4 bytes.
    void setText(int i, const std::string& s) {
        set(i, 461, static_cast<int16_t>(s.size() + 1), s.size() + 1);
        std::memcpy(bufs[static_cast<size_t>(i)].data(), s.c_str(), s.size() + 1);
    }
    // Output variables: every column as a NUL-terminated string of 100.
    void textOutputs(int n) {
        // 101 leaves room for the terminator after 100 characters.
        for (int i = 0; i < n; ++i) set(i, 461, 101, 101);
    }
    // A negative indicator means NULL and reads as "-", so a test can't tell NULL from a column
    // whose value is a single dash.
    std::string text(int i) const {
        return inds[static_cast<size_t>(i)] < 0 ? "-"
                                                : std::string(bufs[static_cast<size_t>(i)].data());
    }
    // Ignores the indicator: a variable that came back NULL yields whatever its buffer holds. The
    // buffer must have at least 4 bytes.
    int32_t integer(int i) const {
        int32_t v;
        std::memcpy(&v, bufs[static_cast<size_t>(i)].data(), 4);
        return v;
    }
};

// A package as the driver names it: the program id and runtime-info block
// built from the package's bind file.
struct Package {
    cli_program_id id{};
    cli_runtime_info info{};
    std::string file;
};

// Fills a fixed field of 8 bytes without a terminator: "ABC" gets five blanks after it, and a
// longer name is cut at 8.
inline void padded(char* dst, const std::string& src) {
    std::memset(dst, ' ', 8);
    std::memcpy(dst, src.data(), src.size() < 8 ? src.size() : 8);
}

class RuntimeServerTest : public ::testing::Test {
protected:
    CliTempInstance instance;
    Package cs, rr, ws;

    // The bind files must be in place before package() parses them from the instance folder. A
    // failed ASSERT here, also one inside createDatabase(), makes the framework skip the test
    // body.
    void SetUp() override {
        vyrsrvRegisterBackend();
        rtTestReset();
        std::error_code ec;
        // The error_code overload turns a failed copy into a test failure with its message instead
        // of an exception.
        std::filesystem::copy(std::string(VYR_SOURCE_DIR) + "/resources/bnd", instance.path("bnd"),
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        cs = package("vyrclics.bnd");
        rr = package("vyrclirr.bnd");
        ws = package("vyrcliws.bnd");
        createDatabase("SAMPLE", "");
    }
    void TearDown() override { rtTestReset(); }

    // Uses EXPECT because ASSERT needs a function returning void. After a parse error it still
    // goes on and returns a Package, with the failure recorded.
    Package package(const std::string& name) {
        Package p;
        p.file = instance.path("bnd/" + name);
        vyr_bind_file f;
        vyr_bind_error e;
        EXPECT_TRUE(vyr_parseBindFile(p.file.c_str(), &f, &e)) << name << ": " << e.message;
        padded(p.id.header, f.program_header);
        padded(p.id.creator, f.creator);
        padded(p.id.package, f.package);
        padded(p.id.token, f.token);
        padded(p.id.level, f.level);
        std::memcpy(p.info.eye, "SQLARTIN", 8);
        p.info.version = 2;
        std::memset(p.info.blanks, ' ', 4);
        return p;
    }

    // The alias doubles as database name and file stem. The files are created before the directory
    // entry, so a failed creation leaves nothing catalogued.
    void createDatabase(const std::string& alias, const std::string& personality) {
        rt_db_dir_record e;
        e.alias = alias;
        e.database = alias;
        e.personality = personality;
        e.file = instance.path(alias + ".db");
        SQLCA ca;
        ASSERT_EQ(vyrsrv::createDatabaseFiles(e.file, &ca), 0);
        std::string error;
        ASSERT_EQ(rtDbDirAdd(e, &error), RT_DIR_OK) << error;
    }

    // CONNECT with a connect function: 4 share, 5 share with user, 1
    // exclusive, 2 exclusive with user.
    int connect(uint16_t function, const std::string& alias, const std::string& user = "",
                const std::string& password = "", SQLCA* out = nullptr) {
        // Zeroed arrays and copies of at most size minus one keep each string terminated. Longer
        // values are cut silently: alias and password at 18 characters, user at 8.
        char a[19] = {}, u[9] = {}, p[19] = {};
        std::strncpy(a, alias.c_str(), sizeof a - 1);
        std::strncpy(u, user.c_str(), sizeof u - 1);
        std::strncpy(p, password.c_str(), sizeof p - 1);
        rt_host_var vars[3] = {{460, 19, a, nullptr}, {460, 9, u, nullptr}, {460, 19, p, nullptr}};
        bool with_user = function == 2 || function == 5;
        // Without a user only the first entry of vars, the alias, is passed on.
        uint16_t count = with_user ? 3 : 1;
        SQLCA ca;
        rtStartCall(&cs.id, &cs.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, count, with_user ? 5 : 2, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, count, vars, 0);
        // The connect function travels in the section argument of call type 29. The variable list
        // has to be filled between rtStartCall and this call.
        int rc = rtCall(29, function, CLI_LIST_INPUT, 0, 0);
        rtStopCall(0);
        if (out) *out = ca;
        return rc;
    }

    // A call with at most an output SQLDA (list 1) and an input SQLDA.
    int call(const Package& p, uint16_t type, uint16_t section, cli_sqlda* out = nullptr,
             cli_sqlda* in = nullptr, const char* text = nullptr, SQLCA* result = nullptr) {
        SQLCA ca;
        rtStartCall(&p.id, &p.info, &ca);
        // List id 0 stands for no list, so a call without SQLDAs passes 0 for both.
        uint16_t in_list = 0, out_list = 0;
        // These types take their input SQLDA under CLI_LIST_SQLDA, the id that output also uses,
        // so give them either out or in, not both. Others, such as type 23, read input from
        // CLI_LIST_INPUT.
        bool open_like =
            type == 24 || type == 26 || type == 45 || type == 47 || (type >= 65 && type <= 68);
        if (out != nullptr) {
            rtUseSqlda(CLI_LIST_SQLDA, out, 0);
            out_list = CLI_LIST_SQLDA;
        }
        if (in != nullptr) {
            uint16_t id = open_like ? CLI_LIST_SQLDA : CLI_LIST_INPUT;
            rtUseSqlda(id, in, 0);
            in_list = id;
        }
        if (text != nullptr) rtSetStatementText(0, text, 0);
        int rc = rtCall(type, section, in_list, out_list, 0);
        rtStopCall(0);
        if (result) *result = ca;
        return rc;
    }

    // Hands the bind file itself to bindPackage rather than going through call(), so only the file
    // path of the Package matters here.
    int bind(const Package& p, SQLCA* out = nullptr) {
        SQLCA ca;
        int rc = bindPackage(p.file.c_str(), "GRANT PUBLIC", &ca);
        if (out) *out = ca;
        return rc;
    }

    int exec(const std::string& sql, SQLCA* out = nullptr) {
        return call(cs, 23, 397, nullptr, nullptr, sql.c_str(), out);
    }
    int commit() { return call(cs, 21, 0); }
    int rollback() { return call(cs, 28, 0); }

    // Rows of a query through PREPARE, OPEN, FETCH and CLOSE on `section`.
    std::vector<std::vector<std::string>> rows(const std::string& sql, uint16_t section = 5,
                                               const Package* p = nullptr) {
        const Package& pkg = p ? *p : cs;
        // Room for 20 columns. After the PREPARE its sqld is the column count that sizes the fetch
        // area.
        Area desc(20);
        std::vector<std::vector<std::string>> out;
        SQLCA ca;
        // Accepts warnings, which are positive, and reports errors, which are negative. The later
        // steps run in either case.
        EXPECT_GE(call(pkg, 27, section, desc.get(), nullptr, sql.c_str(), &ca), 0)
            << sql << " " << ca.sqlcode;
        int n = desc.get()->sqld;
        // At least one variable is allocated even when the statement has no columns. sqld then
        // stays 0.
        Area vals(n > 0 ? n : 1);
        vals.textOutputs(n);
        EXPECT_EQ(call(pkg, 26, section), 0) << sql;
        int rc;
        // Each fetch overwrites the same buffers, so the texts are copied into a row before the
        // next one. Any code but 0 ends the loop, and only 100, the end of the rows, passes the
        // check below.
        while ((rc = call(pkg, 25, section, vals.get())) == 0) {
            std::vector<std::string> row;
            for (int i = 0; i < n; ++i) row.push_back(vals.text(i));
            out.push_back(row);
        }
        EXPECT_EQ(rc, 100) << sql;
        call(pkg, 20, section);
        return out;
    }

    std::string scalar(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? "<none>" : r[0][0];
    }

    // Connected to SAMPLE with the dynamic CS package bound.
    void connectBound() {
        // The connection comes first because bindPackage is given no database name. A failed
        // ASSERT leaves only this helper, and the calling test runs on unless it checks for fatal
        // failures.
        ASSERT_EQ(connect(4, "SAMPLE"), 0);
        SQLCA ca;
        ASSERT_EQ(bind(cs, &ca), 0) << ca.sqlcode;
    }
};

// The field holds five characters with no terminator, hence the explicit length.
inline std::string sqlstate(const SQLCA& ca) { return std::string(ca.sqlstate, 5); }

inline std::vector<std::string> tokens(const SQLCA& ca) {
    std::vector<std::string> t = rtSqlcaTokens(&ca);
    return t;
}

}  // namespace rttest
