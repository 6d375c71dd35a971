// Links: CONNECT facts per personality, authentication, exclusive mode,
// packages (-805, -818), lock conflicts, asynchronous requests with
// interrupt, two threads on two links, compound requests.
#include "server_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace srvtest;

namespace {

// Splits the message text of an SQLCA at its separators, reading exactly sqlerrml bytes and not
// looking for a terminator. The vector starts with one empty string so that back() is valid from
// the first byte: A, separator, B gives {"A", "B"}.
std::vector<std::string> tokens(const SQLCA& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (ca.sqlerrmc[i] == SQLCA_TOKEN_SEPARATOR) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    // Without this an SQLCA with no message text would give one empty token. Empty tokens in the
    // middle stay, so that callers can index by position.
    if (out.back().empty()) out.pop_back();
    return out;
}

}  // namespace

TEST_F(ServerTest, ConnectReportsThePersonalityFacts) {
    createDatabase("HOSTDB", instance + "/host.db", "mainframe-v5", false);
    struct Case {
        const char* alias;
        const char* product;
        const char* sqlerrp;
        const char* ccsid;
    };
    // The same connect call must report different facts for each alias, since the two databases
    // were created with different personalities.
    const Case cases[] = {{"SAMPLE", "QVYR/ORBA", "SQL08012", "1208"},
                          {"HOSTDB", "QVYR", "PZQ05010", "37"}};
    for (const Case& c : cases) {
        SQLCA ca;
        std::unique_ptr<vyrsrv::Link> l(
            vyrsrv::Link::connect(instance, c.alias, "", "", false, &ca));
        ASSERT_TRUE(l) << ca.sqlcode;
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), c.sqlerrp);
        auto t = tokens(ca);
        ASSERT_EQ(t.size(), 5u);
        EXPECT_EQ(t[1], c.ccsid);
        EXPECT_EQ(t[3], c.alias);
        EXPECT_EQ(t[4], c.product);
        EXPECT_EQ(ca.sqlerrd[0], 1);
        SQLCA again;
        l->connectFacts(&again);
        // Compares every byte of the structure, so connectFacts has to fill in all that CONNECT
        // filled in, not just the fields checked above.
        EXPECT_EQ(0, std::memcmp(&again, &ca, sizeof ca));
    }
}

TEST_F(ServerTest, ConnectFailuresHaveTheirOwnCodes) {
    SQLCA ca;
    EXPECT_EQ(vyrsrv::Link::connect(instance, "NOSUCH", "", "", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -1013);
    ASSERT_EQ(vyrsrv::addUser(dbfile, "ALICE", "s3cret", &ca), 0);
    // the password is kept only as a salted hash
    std::string sys;
    {
        // Read as binary and appended by length, so zero bytes in the file do not end the search
        // for the password early.
        FILE* f = std::fopen(vyrsrv::systemFilePath(dbfile).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) sys.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(sys.find("s3cret"), std::string::npos);
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "alice", "wrong", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -10002);
    EXPECT_EQ(state(ca), "28000");
    // An unknown user gets the same code as a wrong password, so the caller cannot tell which of
    // the two was at fault.
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "mallory", "s3cret", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -10002);
    // Empty credentials connect in other tests of this file; once a user has been added they are
    // refused too.
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "", "", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -10002);
    auto ok = connect("SAMPLE", false, "alice", "s3cret");
    ASSERT_TRUE(ok);
    // The link was opened as "alice", yet the register gives the name in upper case, as it was
    // added.
    EXPECT_EQ(ok->specialRegister("USER"), "ALICE");
    // a cataloged database whose file is gone
    std::remove(dbfile.c_str());
    // The alias is still in the catalog, so this is not the -1013 of an unknown name. The
    // credentials are right, which leaves the missing file as the cause; the tokens give the alias
    // and the path.
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "alice", "s3cret", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -1031);
    EXPECT_EQ(tokens(ca), (std::vector<std::string>{"SAMPLE", dbfile}));
}

TEST_F(ServerTest, ExclusiveModeRefusesASecondLink) {
    SQLCA ca;
    auto first = connect("SAMPLE", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "", "", false, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -1035);
    // Dropping the link gives up exclusive use, so the two shared links below can connect. They in
    // turn keep an exclusive one out.
    first.reset();
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(vyrsrv::Link::connect(instance, "SAMPLE", "", "", true, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, -1035);
}

TEST_F(ServerTest, PackagesMustBeBoundWithTheirToken) {
    createDatabase("FRESH", instance + "/fresh.db", "", false);
    auto link = connect("FRESH");
    ASSERT_TRUE(link);
    SQLCA ca;
    // COMMIT and ROLLBACK need no package
    EXPECT_EQ(link->commit(&ca), 0);
    EXPECT_EQ(link->rollback(&ca), 0);
    // The name is looked up first: no such package gives -805, while a package whose token differs
    // gives -818 further down.
    EXPECT_EQ(link->prepare(cs, 1, "VALUES 1", nullptr, nullptr, &ca), -805);
    EXPECT_EQ(state(ca), "51002");
    EXPECT_EQ(tokens(ca)[0], "NULLID.SQLL16N3");
    vyrsrv::PackageDef p;
    p.name = "SQLL16N3";
    p.token = "OTHERTOK";
    // Binding goes through the database file, not through the link, and the link that is already
    // open must notice it on its next PREPARE.
    ASSERT_EQ(vyrsrv::bindPackage(instance + "/fresh.db", p, &ca), 0);
    EXPECT_EQ(link->prepare(cs, 1, "VALUES 1", nullptr, nullptr, &ca), -818);
    EXPECT_EQ(state(ca), "51003");
    p.token = "TOKCS001";
    // Binding the same name again with the token that cs carries makes the same PREPARE succeed,
    // with no new connect.
    ASSERT_EQ(vyrsrv::bindPackage(instance + "/fresh.db", p, &ca), 0);
    EXPECT_EQ(link->prepare(cs, 1, "VALUES 1", nullptr, nullptr, &ca), 0);
    // a static section of a bound package runs without PREPARE
    vyrsrv::PackageDef st;
    st.name = "SQLLX6N3";
    st.token = "STATIC01";
    st.sections.push_back({1, "SELECT 42 FROM (VALUES 1)"});
    ASSERT_EQ(vyrsrv::bindPackage(instance + "/fresh.db", st, &ca), 0);
    cli_program_id sp = programId("SQLLX6N3", "STATIC01");
    ASSERT_EQ(link->open(sp, 1, nullptr, false, &ca), 0) << ca.sqlcode;
    Vars out(1);
    out.setInt(0, 0);
    ASSERT_EQ(link->fetch(sp, 1, out.get(), &ca), 0);
    EXPECT_EQ(out.integer(0), 42);
}

TEST_F(ServerTest, LockConflictFailsAtOnceWith911AndRollsBack) {
    auto a = connect();
    auto b = connect();
    ASSERT_EQ(exec(*a, "CREATE TABLE T (A INTEGER)"), 0);
    SQLCA ca;
    // Makes T visible to the second link and leaves the INSERT that follows as the one change
    // still holding a lock.
    ASSERT_EQ(a->commit(&ca), 0);
    ASSERT_EQ(exec(*a, "INSERT INTO T VALUES (1)"), 0);
    auto start = std::chrono::steady_clock::now();
    SQLCA fail;
    EXPECT_EQ(exec(*b, "INSERT INTO T VALUES (2)", &fail), -911);
    // Shows that the conflict is reported without waiting for the first link to commit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(state(fail), "40001");
    // The failure has already ended the second link's unit of work, so it can insert again below
    // without a ROLLBACK of its own. Row 2 is lost with it, and rows 1 and 3 make up the final
    // count of 2.
    EXPECT_FALSE(b->inUnitOfWork());
    ASSERT_EQ(a->commit(&ca), 0);
    EXPECT_EQ(exec(*b, "INSERT INTO T VALUES (3)"), 0);
    ASSERT_EQ(b->commit(&ca), 0);
    EXPECT_EQ(query(*a, "SELECT A FROM T").size(), 2u);
}

TEST_F(ServerTest, AsyncRequestIsPolledAndInterruptedWith952) {
    auto link = connect();
    SQLCA ca;
    // Counts up to 100 million rows so that the fetch is still running when the interrupt arrives.
    const char* slow =
        "WITH RECURSIVE N(X) AS (VALUES 1 UNION ALL SELECT X + 1 FROM N WHERE X < 100000000) "
        "SELECT COUNT(*) FROM N";
    ASSERT_EQ(link->prepare(cs, 1, slow, nullptr, nullptr, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(link->open(cs, 1, nullptr, false, &ca), 0);
    Vars out(1);
    out.setInt(0, 0);
    vyrsrv::Link* l = link.get();
    cli_program_id pgm = cs;
    // Holds out by reference and the link as a plain pointer, so both must outlive the request;
    // the test polls until it has ended before either goes away.
    auto work = [l, pgm, &out](SQLCA* c) { return l->fetch(pgm, 1, out.get(), c); };
    EXPECT_EQ(link->startAsync(work, &ca), 16);
    EXPECT_TRUE(link->asyncOutstanding());
    // 16 means still running. While a request is outstanding this does not start a second one.
    EXPECT_EQ(link->startAsync(work, &ca), 16);  // the same call again polls
    link->interrupt();
    int rc = 16;
    // Waits at most 500 times 10 ms, about 5 seconds, so a lost interrupt shows up as a failed
    // check on rc and not as a hanging test.
    for (int i = 0; i < 500 && rc == 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = link->pollAsync(&ca);
    }
    EXPECT_EQ(rc, -952);
    EXPECT_EQ(state(ca), "57014");
    EXPECT_FALSE(link->asyncOutstanding());
    // a quick request completes through the same path
    ASSERT_EQ(link->prepare(cs, 2, "VALUES 7", nullptr, nullptr, &ca), 0);
    ASSERT_EQ(link->open(cs, 2, nullptr, false, &ca), 0);
    auto quick = [l, pgm, &out](SQLCA* c) { return l->fetch(pgm, 2, out.get(), c); };
    ASSERT_EQ(link->startAsync(quick, &ca), 16);
    // rc still holds -952 from the interrupted request, and the loop below runs just while it is
    // 16. The result 0 also shows that the interrupt does not carry over to the next request.
    rc = 16;
    for (int i = 0; i < 500 && rc == 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        rc = link->pollAsync(&ca);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.integer(0), 7);
}

TEST_F(ServerTest, TwoThreadsOnTwoLinksOfOneDatabase) {
    {
        auto setup = connect();
        ASSERT_EQ(exec(*setup, "CREATE TABLE T (W INTEGER, I INTEGER)"), 0);
        SQLCA ca;
        // The workers use links of their own, so the table must be committed before they start.
        ASSERT_EQ(setup->commit(&ca), 0);
    }
    std::atomic<int> failures{0};
    auto worker = [&](int w) {
        SQLCA ca;
        std::unique_ptr<vyrsrv::Link> l(
            vyrsrv::Link::connect(instance, "SAMPLE", "", "", false, &ca));
        if (!l) {
            ++failures;
            ADD_FAILURE() << "connect " << ca.sqlcode;
            return;
        }
        if (l->prepare(cs, 1, "INSERT INTO T VALUES (?, ?)", nullptr, nullptr, &ca) != 0) {
            ++failures;
            ADD_FAILURE() << "prepare " << ca.sqlcode;
            return;
        }
        for (int i = 0; i < 200; ++i) {
            Vars in(2);
            in.setInt(0, w);
            in.setInt(1, i);
            int rc;
            // A conflict rolls the unit of work back, so the INSERT has to run again, not just the
            // COMMIT. Committing after each row keeps the lock short and lets the other thread in.
            // The loop has no limit on retries and ends on success or on another error.
            do {
                rc = l->execute(cs, 1, in.get(), &ca);
                if (rc == 0) rc = l->commit(&ca);
                if (rc == -911) std::this_thread::yield();
            } while (rc == -911);
            if (rc != 0) {
                ++failures;
                ADD_FAILURE() << "execute " << rc;
                return;
            }
        }
    };
    std::thread t1(worker, 1), t2(worker, 2);
    t1.join();
    t2.join();
    EXPECT_EQ(failures.load(), 0);
    auto check = connect();
    // Exactly 200 rows for each worker shows that the retries neither lost a row nor stored one
    // twice.
    auto rows = query(*check, "SELECT W, COUNT(*) FROM T GROUP BY W ORDER BY W");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "200");
    EXPECT_EQ(rows[1][1], "200");
}

TEST_F(ServerTest, CompoundAtomicAndNonAtomicWithAFailingRow) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER PRIMARY KEY)"), 0);
    SQLCA ca;
    ASSERT_EQ(link->prepare(cs, 4, "INSERT INTO T VALUES (?)", nullptr, nullptr, &ca), 0);
    std::vector<std::unique_ptr<Vars>> rows;
    // The third value repeats the first and breaks the primary key, with good rows on both sides
    // of it.
    for (int v : {1, 2, 1, 3}) {
        rows.push_back(std::make_unique<Vars>(1));
        rows.back()->setInt(0, v);
    }
    std::vector<vyrsrv::CompoundEntry> entries;
    // The entries point into the Vars objects, so rows must stay alive until both compound calls
    // are done.
    for (auto& r : rows) entries.push_back({4, r->get()});
    std::vector<vyrsrv::RowDiagnostic> diags;
    EXPECT_EQ(link->compound(cs, entries, true, &ca, &diags), -803);
    // The atomic failure takes back the rows 1 and 2 that came before it, but not the table
    // created earlier in the same unit of work, which the next call fills.
    EXPECT_TRUE(query(*link, "SELECT A FROM T").empty());
    // Without atomic the run goes on past the failing entry: 1, 2 and 3 are stored, which gives
    // the count of 3 in sqlerrd[2].
    EXPECT_EQ(link->compound(cs, entries, false, &ca, &diags), -1339);
    EXPECT_EQ(ca.sqlerrd[2], 3);
    ASSERT_EQ(diags.size(), 1u);
    // Statements are numbered from 1, so the duplicate at index 2 of entries is reported as 3.
    EXPECT_EQ(diags[0].statement, 3u);
    EXPECT_EQ(diags[0].sqlcode, -803);
    EXPECT_EQ(std::string(diags[0].sqlstate, 5), "23505");
    EXPECT_EQ(query(*link, "SELECT A FROM T").size(), 3u);
}
