// Requests through the runtime against the local server: the call sequence
// with its list ids, packages and bind, cursors across COMMIT and ROLLBACK,
// asynchronous calls and interrupt, compound requests, the static package
// and two threads on two links.
#include "runtime_fixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace rttest;

// Connects without the fixture's connectBound, so that the link starts with no package bound.
TEST_F(RuntimeServerTest, PackagesNeedABindAndTheirToken) {
    SQLCA ca;
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    // CONNECT, COMMIT and ROLLBACK need no package; anything else does
    EXPECT_EQ(commit(), 0);
    EXPECT_EQ(rollback(), 0);
    // The failing statement is valid; it is refused because the package it runs through is
    // unknown. The first token names that package.
    EXPECT_EQ(exec("CREATE TABLE T (ID INTEGER)", &ca), -805);
    EXPECT_EQ(sqlstate(ca), "51002");
    EXPECT_EQ(tokens(ca)[0], "NULLID.SQLL16N3");
    ASSERT_EQ(bind(cs, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER)"), 0);
    // Leaves an uncommitted row, which opens the unit of work the next bind must leave alone.
    ASSERT_EQ(exec("INSERT INTO T VALUES (1)"), 0);

    // a bind never touches the link's open unit of work
    EXPECT_EQ(rtInUnitOfWork(), 1);
    ASSERT_EQ(bind(rr, &ca), 0) << ca.sqlcode;
    EXPECT_EQ(rtInUnitOfWork(), 1);
    // The uncommitted row is still visible, so the bind of the second package neither committed
    // nor rolled back. The ROLLBACK after it then takes T away.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");
    ASSERT_EQ(rollback(), 0);

    // the program's token differs from the bound package's
    Package stale = cs;
    // The token is eight bytes without a terminator, hence the fixed length.
    std::memcpy(stale.id.token, "XXXXXXXX", 8);
    // -818 and not -805: the ROLLBACK did not undo the bind. T no longer exists, so the token is
    // checked before the statement's own error can surface.
    EXPECT_EQ(call(stale, 23, 397, nullptr, nullptr, "DELETE FROM T", &ca), -818);
    EXPECT_EQ(sqlstate(ca), "51003");

    // every bind file of the driver binds, static ones included
    for (const char* name : {"vyrclics.bnd", "vyrclirr.bnd", "vyrcliur.bnd", "vyrcliv1.bnd",
                             "vyrclirs.bnd", "vyrclinc.bnd", "vyrcliv2.bnd", "vyrcliws.bnd",
                             "vyrclihf.bnd", "vyrclihs.bnd", "vyrclimr.bnd", "vyrdb.bnd"}) {
        int rc = bind(package(name), &ca);
        // 25 is the answer for a package that is already bound with the same token, which holds
        // for those bound earlier in this test.
        EXPECT_TRUE(rc == 0 || rc == 25) << name << " " << rc;
    }
    // bind failures: no file, no link
    EXPECT_LT(bindPackage(instance.path("bnd/none.bnd").c_str(), nullptr, &ca), 0);
    // Ends the link, so the bind after it has nowhere to go.
    ASSERT_EQ(call(cs, 29, 3), 0);
    EXPECT_EQ(bind(cs, &ca), RT_SQLCODE_NO_CONNECTION);
}

// Runs a cursor and an UPDATE through their call types, then compares the recorded calls with the
// list numbers each type uses.
TEST_F(RuntimeServerTest, CallSequenceCarriesTheListIds) {
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), AMT DECIMAL(9,2))"), 0);
    ASSERT_EQ(exec("INSERT INTO T VALUES (1, 'one', 1.25), (2, 'two', NULL), (3, 'three', 3.00)"),
              0);
    // Drops the calls made by the setup, so that entry 0 of the log is the PREPARE below.
    rtTestClearCallLog();

    Area desc(5), params(5);
    SQLCA ca;
    // One PREPARE fills both areas: desc with the three result columns and params with the single
    // parameter marker.
    ASSERT_EQ(call(cs, 27, 4, desc.get(), params.get(),
                   "SELECT ID, NAME, AMT FROM T WHERE ID >= ? ORDER BY ID", &ca),
              0);
    ASSERT_EQ(desc.get()->sqld, 3);
    EXPECT_EQ(desc.var(0).sqltype, 496);  // INTEGER NOT NULL
    EXPECT_EQ(desc.var(1).sqltype, 449);  // VARCHAR, nullable
    EXPECT_EQ(desc.var(1).sqllen, 20);
    EXPECT_EQ(desc.var(2).sqltype, 485);
    // Precision in the low byte, scale in the next: 9 + 2 * 256 = 521 for DECIMAL(9,2).
    EXPECT_EQ(desc.var(2).sqllen, 9 | (2 << 8));
    EXPECT_EQ(params.get()->sqld, 1);

    // too small an area: +236 and the count needed
    Area small(1);
    // 236 is a warning. sqld is set to 3 although the area has room for one, so a caller can
    // allocate that many and describe again.
    EXPECT_EQ(call(cs, 22, 4, small.get(), nullptr, nullptr, &ca), 236);
    EXPECT_EQ(small.get()->sqld, 3);

    Area in(1);
    in.setInt(0, 2);
    ASSERT_EQ(call(cs, 26, 4, nullptr, in.get()), 0);
    // A second OPEN of an open cursor fails with -502, while type 65 below accepts the open cursor
    // and starts it afresh.
    EXPECT_EQ(call(cs, 26, 4, nullptr, in.get(), nullptr, &ca), -502);
    ASSERT_EQ(call(cs, 65, 4, nullptr, in.get()), 0);  // re-open
    Area out(3);
    out.textOutputs(3);
    std::vector<std::string> got;
    // Reads until the code is not 0. textOutputs has every column delivered as text, and the null
    // AMT of row 2 appears as a dash.
    while (call(cs, 25, 4, out.get()) == 0)
        got.push_back(out.text(0) + "|" + out.text(1) + "|" + out.text(2));
    EXPECT_EQ(got, (std::vector<std::string>{"2|two|-", "3|three|3.00"}));
    EXPECT_EQ(call(cs, 25, 4, out.get()), 100);  // again after the end
    ASSERT_EQ(call(cs, 20, 4), 0);
    EXPECT_EQ(call(cs, 20, 4, nullptr, nullptr, nullptr, &ca), -501);

    // The log also keeps calls that did not answer 0: entry 1 is the describe that gave 236, which
    // is why the OPEN is entry 2.
    std::vector<rt_test_call> log = rtTestCallLog();
    ASSERT_GE(log.size(), 5u);
    // PREPARE: output SQLDA list 1, input SQLDA list 2, the text
    EXPECT_EQ(log[0].call_type, 27);
    EXPECT_EQ(log[0].output_list, 1);
    EXPECT_EQ(log[0].input_list, 2);
    ASSERT_EQ(log[0].lists.size(), 2u);
    EXPECT_EQ(log[0].lists[0].id, 1);
    EXPECT_EQ(log[0].lists[1].id, 2);
    // The logged token is compared over its eight bytes, since it carries no terminator.
    EXPECT_EQ(log[0].token, std::string(cs.id.token, 8));
    // OPEN: input SQLDA as list 1
    EXPECT_EQ(log[2].call_type, 26);
    EXPECT_EQ(log[2].input_list, 1);
    // 497 is the nullable INTEGER code of the variable that setInt prepared.
    EXPECT_EQ(log[2].lists[0].types, std::vector<uint16_t>{497});

    // EXECUTE: rows in sqlerrd[2]; +100 when a searched UPDATE changes nothing
    Area upd(1);
    upd.setInt(0, 2);
    ASSERT_EQ(call(cs, 27, 6, nullptr, nullptr, "UPDATE T SET NAME = 'x' WHERE ID >= ?"), 0);
    ASSERT_EQ(call(cs, 24, 6, nullptr, upd.get(), nullptr, &ca), 0);
    // Rows 2 and 3 satisfy ID >= 2.
    EXPECT_EQ(ca.sqlerrd[2], 2);
    upd.setInt(0, 99);
    EXPECT_EQ(call(cs, 24, 6, nullptr, upd.get(), nullptr, &ca), 100);
}

TEST_F(RuntimeServerTest, HoldCursorsSurviveCommitAndRollbackClosesAll) {
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER)"), 0);
    ASSERT_EQ(exec("INSERT INTO T VALUES (1), (2), (3)"), 0);
    ASSERT_EQ(commit(), 0);
    // Both sections get the same statement text, so whether a cursor is held follows from the
    // section number alone.
    const uint16_t without_hold = 2, with_hold = 300;
    for (uint16_t s : {without_hold, with_hold}) {
        ASSERT_EQ(call(cs, 27, s, nullptr, nullptr, "SELECT ID FROM T ORDER BY ID"), 0);
        ASSERT_EQ(call(cs, 26, s), 0);
    }
    Area out(1);
    out.textOutputs(1);
    // Moves the hold cursor past row 1; the next row after the COMMIT is 2, which shows that the
    // position is kept and the query is not run again.
    ASSERT_EQ(call(cs, 25, with_hold, out.get()), 0);
    ASSERT_EQ(commit(), 0);
    EXPECT_EQ(call(cs, 25, without_hold, out.get()), -501);
    ASSERT_EQ(call(cs, 25, with_hold, out.get()), 0);
    EXPECT_EQ(out.text(0), "2");
    // Opened anew, so that both cursors are open when the ROLLBACK comes and the two -501 answers
    // below are its doing.
    ASSERT_EQ(call(cs, 26, without_hold), 0);
    ASSERT_EQ(rollback(), 0);
    EXPECT_EQ(call(cs, 25, without_hold, out.get()), -501);
    EXPECT_EQ(call(cs, 25, with_hold, out.get()), -501);
}

// Covers a PREPARE polled to its end and a FETCH that is interrupted while it runs, both on a
// context begun for this test.
TEST_F(RuntimeServerTest, AsynchronousCallsPollAndInterruptEndsThem) {
    uint32_t context = 0;
    SQLCA ca;
    ASSERT_EQ(rtBeginContext(&context, 0, 0, &ca), 0);
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER)"), 0);
    // Fills T with the numbers 1 to 400. Joined with itself three times it gives 64,000,000
    // combinations, enough to keep the FETCH below busy.
    ASSERT_EQ(exec("INSERT INTO T WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N "
                   "WHERE X < 400) SELECT X FROM N"),
              0);
    ASSERT_EQ(commit(), 0);

    // an asynchronous PREPARE answers 16 until done; the repeated call polls
    Area desc(2);
    int rc = call(cs, 51, 3, desc.get(), nullptr, "SELECT COUNT(*) FROM T A, T B, T C", &ca);
    int polls = 0;
    while (rc == 16 && polls < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The poll repeats the call with the same type, section and areas; 16 means it is still
        // running. The limit of 5000 keeps a stuck call from hanging the test.
        rc = call(cs, 51, 3, desc.get(), nullptr, "SELECT COUNT(*) FROM T A, T B, T C", &ca);
        ++polls;
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(desc.get()->sqld, 1);

    // a long FETCH, interrupted while outstanding
    ASSERT_EQ(call(cs, 26, 3), 0);
    Area out(1);
    out.textOutputs(1);
    // Fatal unless the FETCH is still outstanding, as an interrupt would otherwise have nothing to
    // end.
    ASSERT_EQ(call(cs, 46, 3, out.get()), 16);
    EXPECT_EQ(call(cs, 46, 3, out.get()), 16);
    ASSERT_EQ(rtInterruptContext(context, 0, &ca), 0);
    // rc still holds the 0 of the finished PREPARE; without this the loop would not run at all.
    rc = 16;
    for (int i = 0; rc == 16 && i < 10000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rc = call(cs, 46, 3, out.get(), nullptr, nullptr, &ca);
    }
    EXPECT_EQ(rc, RT_SQLCODE_INTERRUPTED);
    EXPECT_EQ(sqlstate(ca), "57014");
    // the link goes on
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "400");
    // The thread is detached from the context before the context is ended.
    rtDetachContext(context, 0, &ca);
    rtEndContext(&context, 0, 0, &ca);
}

namespace {

// A compound request as the driver sends it: per sub-statement, its input
// SQLDAs as lists 2 upward.
int compound(const Package& p, uint16_t type, uint16_t section, std::vector<Area*> rows,
             SQLCA* ca) {
    // The outcome is collected in ca, which must stay valid until the call is stopped.
    rtStartCall(&p.id, nullptr, ca);
    uint16_t list = 2;
    for (Area* row : rows) {
        // Each row needs a list id of its own, as all lists travel in one request: three rows
        // become lists 2, 3 and 4. Type 24 makes each sub-statement an EXECUTE of the same
        // prepared section.
        rtUseSqlda(list, row->get(), 0);
        rtAddCompoundStatement(24, section, list, 0, 0);
        ++list;
    }
    // Section and lists are 0 here because the sub-statements carry their own; type alone selects
    // atomic, non-atomic or asynchronous.
    int rc = rtCall(type, 0, 0, 0, 0);
    rtStopCall(0);
    return rc;
}

}  // namespace

TEST_F(RuntimeServerTest, CompoundRequestsAtomicAndNot) {
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (ID INTEGER PRIMARY KEY NOT NULL)"), 0);
    ASSERT_EQ(exec("INSERT INTO T VALUES (2)"), 0);
    // Prepared once in section 7 and executed by every sub-statement below.
    ASSERT_EQ(call(cs, 27, 7, nullptr, nullptr, "INSERT INTO T VALUES (?)"), 0);
    Area r1(1), r2(1), r3(1);
    r1.setInt(0, 1);
    r2.setInt(0, 2);  // a duplicate
    r3.setInt(0, 3);
    SQLCA ca;

    // atomic: the failing row undoes all
    EXPECT_EQ(compound(cs, 30, 7, {&r1, &r2, &r3}, &ca), -803);
    EXPECT_EQ(sqlstate(ca), "23505");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "1");

    // non-atomic: every row runs, the failure is reported per row
    for (uint16_t type : {38, 60}) {
        // Returns the table to the single row 2. In the first pass there is nothing to delete,
        // which answers +100, so anything not negative is accepted.
        ASSERT_GE(exec("DELETE FROM T WHERE ID <> 2"), 0);
        EXPECT_EQ(compound(cs, type, 7, {&r1, &r2, &r3}, &ca), -1339) << type;
        // Rows 1 and 3 were inserted; the failed one is not counted.
        EXPECT_EQ(ca.sqlerrd[2], 2);
        rt_diag_list* diags = rtGetDiagList();
        ASSERT_NE(diags, nullptr);
        ASSERT_EQ(diags->count, 1);
        // Sub-statements are numbered from 1, so the duplicate r2 is number 2.
        EXPECT_EQ(diags->records[0]->statement, 2u);
        SQLCA row;
        rtDiagToSqlca(diags->records[0], &row);
        EXPECT_EQ(row.sqlcode, -803);
        EXPECT_EQ(sqlstate(row), "23505");
        // The caller gives the list back, and only after the last read of its records.
        rtFreeDiagList(diags);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), "3");
    }

    // asynchronous: 16, then the outcome and its diagnostics at the poll that ends it
    ASSERT_GE(exec("DELETE FROM T WHERE ID <> 2"), 0);
    // The first request and its polls send the same three rows again; the final count of one
    // diagnostic shows that polling does not repeat the work.
    int rc = compound(cs, 58, 7, {&r1, &r2, &r3}, &ca);
    for (int i = 0; rc == 16 && i < 5000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rc = compound(cs, 58, 7, {&r1, &r2, &r3}, &ca);
    }
    EXPECT_EQ(rc, -1339);
    rt_diag_list* diags = rtGetDiagList();
    ASSERT_NE(diags, nullptr);
    EXPECT_EQ(diags->count, 1);
    rtFreeDiagList(diags);
}

// Drives sections of the static package directly: special registers, the optimization level, large
// object locators and CALL.
TEST_F(RuntimeServerTest, StaticPackageSections) {
    connectBound();
    SQLCA ca;
    // before its bind, the static package is unknown
    EXPECT_EQ(call(ws, 24, 4, nullptr, nullptr, nullptr, &ca), -805);
    ASSERT_EQ(bind(ws, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(exec("CREATE TABLE L (B BLOB(100), C CLOB(100))"), 0);
    ASSERT_EQ(exec("INSERT INTO L VALUES (X'0102030405', 'seven c'), (NULL, NULL)"), 0);

    // explain snapshot on and off, explain mode and function path as text
    EXPECT_EQ(call(ws, 24, 4), 0);
    EXPECT_EQ(scalar("VALUES CURRENT EXPLAIN SNAPSHOT"), "YES");
    EXPECT_EQ(call(ws, 24, 5), 0);
    EXPECT_EQ(scalar("VALUES CURRENT EXPLAIN SNAPSHOT"), "NO");
    EXPECT_EQ(exec("SET CURRENT EXPLAIN MODE = YES"), 0);
    EXPECT_EQ(exec("SET CURRENT FUNCTION PATH = \"SYSKRO\",\"SYSFUN\",\"APP\""), 0);

    // optimization level: INTEGER input, statement 10
    auto level = [&](int32_t value) {
        // The host variable points at the lambda's own parameter, so the call must be finished
        // before the lambda returns.
        rt_host_var var{496, 4, &value, nullptr};
        rtStartCall(&ws.id, &ws.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, 10, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        int rc = rtCall(24, 6, CLI_LIST_INPUT, 0, 0);
        rtStopCall(0);
        return rc;
    };
    EXPECT_EQ(level(3), 0);
    EXPECT_EQ(scalar("VALUES CURRENT QUERY OPTIMIZATION"), "3");
    // A level of 12 is refused with an error code.
    EXPECT_LT(level(12), 0);

    // locators of both rows, their lengths and FREE LOCATOR
    ASSERT_EQ(call(cs, 27, 8, nullptr, nullptr, "SELECT B, C FROM L"), 0);
    ASSERT_EQ(call(cs, 26, 8), 0);
    Area loc(2);
    // Asking for types 961 and 965 makes the FETCH deliver a four-byte locator for each value in
    // place of the data.
    loc.set(0, 961, 4, 4);
    loc.set(1, 965, 4, 4);
    struct Row {
        int32_t blob_length, clob_length;
    };
    std::vector<Row> lengths;
    std::vector<uint32_t> locators;
    // Section 1 measures a BLOB with statements 1 and 2, section 2 a CLOB with 3 and 4: the output
    // variable's statement is the input's plus one. A null length is returned as -1.
    auto length = [&](uint16_t section, uint16_t type, uint32_t locator, uint16_t stmt) {
        int32_t value = 0;
        int16_t ind = 0;
        rt_host_var in{type, 4, &locator, nullptr};
        rt_host_var out{497, 4, &value, &ind};
        rtStartCall(&ws.id, &ws.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, stmt, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &in, 0);
        rtAllocHostVars(CLI_LIST_OUTPUT, 1, stmt + 1, 0);
        rtSetHostVars(CLI_LIST_OUTPUT, 0, 1, &out, 0);
        int rc = rtCall(24, section, CLI_LIST_INPUT, CLI_LIST_OUTPUT, 0);
        rtStopCall(0);
        EXPECT_EQ(rc, 0);
        return ind < 0 ? -1 : value;
    };
    while (call(cs, 25, 8, loc.get()) == 0) {
        uint32_t b = 0, c = 0;
        std::memcpy(&b, loc.bufs[0].data(), 4);
        std::memcpy(&c, loc.bufs[1].data(), 4);
        // In the row of nulls there is no locator to measure. Testing B is enough because the
        // inserted data has both columns null together.
        if (loc.inds[0] < 0) {
            lengths.push_back({-1, -1});
            continue;
        }
        lengths.push_back({length(1, 960, b, 1), length(2, 964, c, 3)});
        locators.push_back(b);
    }
    ASSERT_EQ(lengths.size(), 2u);
    // X'0102030405' is five bytes and 'seven c' seven characters.
    EXPECT_EQ(lengths[0].blob_length, 5);
    EXPECT_EQ(lengths[0].clob_length, 7);
    EXPECT_EQ(lengths[1].blob_length, -1);
    auto freeLocator = [&](uint32_t locator) {
        rt_host_var var{960, 4, &locator, nullptr};
        rtStartCall(&ws.id, &ws.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, 7, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        int rc = rtCall(37, 0, CLI_LIST_INPUT, 0, 0);
        rtStopCall(0);
        return rc;
    };
    ASSERT_EQ(locators.size(), 1u);
    EXPECT_EQ(freeLocator(locators[0]), 0);
    // The first call released the locator, so the same value is no longer known.
    EXPECT_EQ(freeLocator(locators[0]), -423);

    // CALL is accepted as a section; there are no procedures yet
    char name[255] = "MYPROC";
    rt_host_var proc{460, 255, name, nullptr};
    rtStartCall(&ws.id, &ws.info, &ca);
    rtAllocHostVars(CLI_LIST_INPUT, 1, 14, 0);
    rtSetHostVars(CLI_LIST_INPUT, 0, 1, &proc, 0);
    EXPECT_EQ(rtCall(42, 8, CLI_LIST_INPUT, 0, 0), -440);
    rtStopCall(0);
}

TEST_F(RuntimeServerTest, TwoThreadsOnTwoLinksOfOneDatabase) {
    connectBound();
    ASSERT_EQ(exec("CREATE TABLE T (WHO INTEGER, N INTEGER)"), 0);
    ASSERT_EQ(commit(), 0);
    // Gives up the main thread's link before the workers start; it connects again to read the
    // result.
    ASSERT_EQ(call(cs, 29, 3), 0);
    std::atomic<int> failures{0}, lock_timeouts{0};
    // Each worker begins its own context, which gives it its own link. Failures are counted in an
    // atomic and checked after the join, not asserted inside the threads.
    auto worker = [&](int who) {
        uint32_t context = 0;
        SQLCA ca;
        if (rtBeginContext(&context, 0, 0, &ca) != 0 || connect(4, "SAMPLE") != 0) {
            ++failures;
            return;
        }
        for (int i = 0; i < 50; ++i) {
            std::string sql =
                "INSERT INTO T VALUES (" + std::to_string(who) + ", " + std::to_string(i) + ")";
            bool done = false;
            for (int attempt = 0; attempt < 1000 && !done; ++attempt) {
                int rc = exec(sql, &ca);
                // A row is done when its COMMIT has succeeded too, so a lock conflict at either
                // step leads to the retry.
                if (rc == 0) rc = commit();
                if (rc == 0) done = true;
                else if (rc == -911) {
                    ++lock_timeouts;
                    // After -911 the attempt is rolled back and the same row is inserted again, so
                    // a conflict neither loses nor doubles it. The number of such conflicts is
                    // counted but not checked, as it depends on timing.
                    rollback();
                    std::this_thread::yield();
                } else {
                    ++failures;
                    return;
                }
            }
            if (!done) {
                ++failures;
                return;
            }
        }
        call(cs, 29, 3);
        rtDetachContext(context, 0, &ca);
        rtEndContext(&context, 0, 0, &ca);
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    auto r = rows("SELECT WHO, COUNT(*) FROM T GROUP BY WHO ORDER BY WHO");
    // Exactly 50 rows for each worker: no row was lost and none was written twice by a retry.
    EXPECT_EQ(r, (std::vector<std::vector<std::string>>{{"1", "50"}, {"2", "50"}}));
}

// A bind of a package already bound with the same token is a rebind: it
// succeeds with the warning +25 and the package keeps working; a bind with
// another token replaces the package and answers 0.
TEST_F(RuntimeServerTest, RebindWithTheSameTokenAnswersWarning25) {
    ASSERT_EQ(connect(4, "SAMPLE"), 0);
    SQLCA ca;
    ASSERT_EQ(bind(cs, &ca), 0) << ca.sqlcode;
    ASSERT_EQ(exec("CREATE TABLE R (ID INTEGER)"), 0);
    ASSERT_EQ(commit(), 0);

    // Nothing changed between the two binds, so the token is the same.
    EXPECT_EQ(bind(cs, &ca), 25);
    EXPECT_EQ(ca.sqlcode, 25);
    EXPECT_EQ(sqlstate(ca), "01000");
    EXPECT_EQ(exec("INSERT INTO R VALUES (7)"), 0);
    EXPECT_EQ(scalar("SELECT ID FROM R"), "7");

    // a bind file with a new token: a plain bind, and the old token is stale
    Package renewed = cs;
    std::string text;
    {
        std::ifstream in(cs.file);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The leading line break ties the match to the start of a line. It makes the searched text
    // seven characters long, so the token begins at at + 7.
    size_t at = text.find("\nTOKEN ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 7, 8, "NEWTOKEN");
    renewed.file = instance.path("renewed.bnd");
    {
        // The inner block closes the stream, so the text is written out before the bind reads the
        // file. The changed copy leaves the original bind file as it was.
        std::ofstream out(renewed.file);
        out << text;
    }
    EXPECT_EQ(bind(renewed, &ca), 0) << ca.sqlcode;
    // exec still runs through cs with the old token, which the replaced package no longer accepts.
    EXPECT_EQ(exec("DELETE FROM R", &ca), -818);
}
