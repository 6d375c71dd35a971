// Cursor states, hold cursors across COMMIT and ROLLBACK, and positioned
// UPDATE and DELETE through the default cursor names.
#include "server_fixture.h"

using namespace srvtest;

// Walks section 3 through its states on one link, so each expected code depends on the calls
// before it. The first fetch comes before any PREPARE and already reports -501, the same code as a
// fetch on a closed cursor.
TEST_F(ServerTest, CursorStatesOpenFetchClose) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (1), (2)"), 0);
    SQLCA ca;
    Vars out(1);
    out.setInt(0, 0);
    EXPECT_EQ(link->fetch(cs, 3, out.get(), &ca), -501);
    ASSERT_EQ(
        link->prepare(cs, 3, "SELECT A FROM T WHERE A >= ? ORDER BY A", nullptr, nullptr, &ca), 0);
    Vars in(1);
    in.setInt(0, 1);
    ASSERT_EQ(link->open(cs, 3, in.get(), false, &ca), 0);
    // With false as the fourth argument an open cursor is refused; with true, as below, it is
    // opened afresh.
    EXPECT_EQ(link->open(cs, 3, in.get(), false, &ca), -502);
    EXPECT_EQ(state(ca), "24502");
    in.setInt(0, 2);
    // The new value must take effect here: A >= 2 leaves one row, so the first fetch gives 2 and
    // the next one 100. A cursor still using the old value 1 would give 1.
    ASSERT_EQ(link->open(cs, 3, in.get(), true, &ca), 0);  // re-open
    ASSERT_EQ(link->fetch(cs, 3, out.get(), &ca), 0);
    EXPECT_EQ(out.integer(0), 2);
    EXPECT_EQ(link->fetch(cs, 3, out.get(), &ca), 100);
    EXPECT_EQ(link->fetch(cs, 3, out.get(), &ca), 100);  // and again after the end
    EXPECT_EQ(link->close(cs, 3, &ca), 0);
    // Reaching the end did not close the cursor, so the first CLOSE succeeds and this second one
    // finds nothing open.
    EXPECT_EQ(link->close(cs, 3, &ca), -501);
    EXPECT_EQ(state(ca), "24501");
    EXPECT_EQ(link->open(cs, 3, nullptr, false, &ca), -313);  // markers without values
    // Section 3 is still prepared after its CLOSE and fails on its values; section 9 has no
    // statement, hence a different code.
    EXPECT_EQ(link->open(cs, 9, nullptr, false, &ca), -514);
}

TEST_F(ServerTest, CommitKeepsHoldCursorsAndRollbackClosesAll) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER)"), 0);
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (1), (2), (3)"), 0);
    SQLCA ca;
    const uint16_t nohold = 10, hold = 300;  // CS: sections above 296 hold
    for (uint16_t s : {nohold, hold}) {
        ASSERT_EQ(link->prepare(cs, s, "SELECT A FROM T ORDER BY A", nullptr, nullptr, &ca), 0);
        ASSERT_EQ(link->open(cs, s, nullptr, false, &ca), 0);
    }
    Vars out(1);
    out.setInt(0, 0);
    // Moves the hold cursor to row 1, so that reading 2 after the COMMIT proves its position was
    // kept and not merely that it is open.
    ASSERT_EQ(link->fetch(cs, hold, out.get(), &ca), 0);
    // Also ends the unit of work that created T, so the ROLLBACK below reaches back no further
    // than this point.
    ASSERT_EQ(link->commit(&ca), 0);
    EXPECT_EQ(link->fetch(cs, nohold, out.get(), &ca), -501);
    ASSERT_EQ(link->fetch(cs, hold, out.get(), &ca), 0);
    EXPECT_EQ(out.integer(0), 2);
    ASSERT_EQ(link->rollback(&ca), 0);
    EXPECT_EQ(link->fetch(cs, hold, out.get(), &ca), -501);
    // RR: sections above 196 hold
    cli_program_id rr = programId("SQLL26N3", "TOKRR001");
    // 197 is the first holding section under RR, while the same number under CS would not hold.
    ASSERT_EQ(link->prepare(rr, 197, "SELECT A FROM T", nullptr, nullptr, &ca), 0);
    ASSERT_EQ(link->open(rr, 197, nullptr, false, &ca), 0);
    ASSERT_EQ(link->commit(&ca), 0);
    EXPECT_EQ(link->fetch(rr, 197, out.get(), &ca), 0);
}

TEST_F(ServerTest, RollbackUndoesTheUnitOfWorkAndCommitKeepsIt) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER)"), 0);
    SQLCA ca;
    // Puts the table outside the unit of work that is rolled back next, so the undo covers just
    // the INSERT.
    ASSERT_EQ(link->commit(&ca), 0);
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (1)"), 0);
    EXPECT_TRUE(link->inUnitOfWork());
    ASSERT_EQ(link->rollback(&ca), 0);
    EXPECT_TRUE(query(*link, "SELECT A FROM T").empty());
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (2)"), 0);
    ASSERT_EQ(exec(*link, "COMMIT"), 0);
    // Nothing is pending after the COMMIT given as statement text, so this succeeds and row 2
    // stays.
    ASSERT_EQ(link->rollback(&ca), 0);
    EXPECT_EQ(query(*link, "SELECT A FROM T").size(), 1u);
}

TEST_F(ServerTest, PositionedUpdateAndDeleteThroughCursorNames) {
    auto link = connect();
    ASSERT_EQ(exec(*link, "CREATE TABLE T (A INTEGER, B VARCHAR(5))"), 0);
    ASSERT_EQ(exec(*link, "INSERT INTO T VALUES (1, 'a'), (2, 'b'), (3, 'c')"), 0);
    SQLCA ca;
    ASSERT_EQ(
        link->prepare(cs, 7, "SELECT A FROM T ORDER BY A FOR UPDATE OF B", nullptr, nullptr, &ca),
        0);
    ASSERT_EQ(link->open(cs, 7, nullptr, false, &ca), 0);
    // The default name ends in the package's CS and the section number, here 7. The cursor is open
    // but stands before the first row, so there is no current row to change.
    EXPECT_EQ(exec(*link, "UPDATE T SET B = 'x' WHERE CURRENT OF SQLCURCS7", &ca), -508);
    Vars out(1);
    out.setInt(0, 0);
    ASSERT_EQ(link->fetch(cs, 7, out.get(), &ca), 0);
    // The second fetch makes A = 2 the current row, the one the UPDATE must hit.
    ASSERT_EQ(link->fetch(cs, 7, out.get(), &ca), 0);
    ASSERT_EQ(out.integer(0), 2);
    EXPECT_EQ(exec(*link, "UPDATE T SET B = 'x' WHERE CURRENT OF SQLCURCS7", &ca), 0);
    EXPECT_EQ(ca.sqlerrd[2], 1);
    // Moves on to A = 3, which the DELETE removes; rows 1 and 2 remain, and rows[1] is the updated
    // one.
    ASSERT_EQ(link->fetch(cs, 7, out.get(), &ca), 0);
    EXPECT_EQ(exec(*link, "DELETE FROM T WHERE CURRENT OF SQLCURCS7", &ca), 0);
    EXPECT_EQ(exec(*link, "DELETE FROM T WHERE CURRENT OF SQLCURCS99", &ca), -504);
    auto rows = query(*link, "SELECT A, B FROM T ORDER BY A", 8);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "x");
}
