// SQLSetCursorName, SQLGetCursorName, and positioned UPDATE and DELETE
// through an application's cursor name.

#include <cstring>

#include "base/sqlda.h"
#include "exec/cursor_name_replace.h"
#include "exec/cursor_names.h"
#include "statement_fixture.h"

namespace {

// Gives statements cursor names and checks how they are stored, compared, reported and replaced in
// positioned statements. A name set on one statement is looked up among those of the same
// connection when another statement's text says WHERE CURRENT OF, and the server then gets the
// internal name, SQLCURCS and the section number. setName() and nameOf() wrap the two API calls,
// and nameOf() turns a failure into "!" and the SQLSTATE, so one string comparison covers both
// outcomes.
class CursorNames : public StatementTest {
protected:
    SQLRETURN setName(SQLHSTMT s, const char* name, SQLSMALLINT length = SQL_NTS) {
        return SQLSetCursorName(s, (SQLCHAR*)name, length);
    }
    std::string nameOf(SQLHSTMT s) {
        char name[64] = {};
        SQLSMALLINT length = -1;
        // SQL_SUCCESS_WITH_INFO counts as a failure here, so a cut name is not taken for a whole
        // one. The length starts at -1 to show whether the call set it.
        if (SQLGetCursorName(s, (SQLCHAR*)name, sizeof name, &length) != SQL_SUCCESS)
            return "!" + state(s);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(name)));
        return name;
    }
};

TEST_F(CursorNames, NamesAreTrimmedUnquotedOrUpperCasedCheckedAndCut) {
    SQLHDBC h = open();
    struct Case {
        const char* given;
        const char* kept;  // "!" and the SQLSTATE when refused
    };
    // Unquoted names are folded to upper case and quoted ones keep theirs, after the outer blanks
    // and tabs are dropped. The 25 letters are cut to 18, ending at R. SQLCU passes because it
    // stops short of the reserved beginning SQLCUR; sqlcur1 fails, so that check ignores the case
    // of an unquoted name.
    const Case cases[] = {
        {"abc", "ABC"},
        {"\"abc\"", "abc"},
        {"  \"Mixed Case\"  ", "Mixed Case"},
        {"\t c_1 ", "C_1"},
        {"SQLCU", "SQLCU"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQR"},
        {"SQLCUR1", "!34000"},
        {"sqlcur1", "!34000"},
        {"SQL_CURX", "!34000"},
        {"1C", "!34000"},
        {"C-1", "!34000"},
        {"\"open", "!34000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // A new statement for each case: a refused name leaves the earlier one in place, so a
        // reused handle would still report the name of the case before.
        SQLHSTMT s = newStmt(h);
        const SQLRETURN rc = setName(s, c.given);
        if (c.kept[0] == '!') {
            EXPECT_EQ(rc, SQL_ERROR);
            // The state is read before nameOf(), whose own failing call replaces it with S1010.
            EXPECT_EQ("!" + state(s), c.kept);
            EXPECT_EQ(nameOf(s), "!S1010") << "a refused name leaves none";
        } else {
            EXPECT_EQ(rc, SQL_SUCCESS) << state(s);
            EXPECT_EQ(nameOf(s), c.kept);
        }
        SQLFreeStmt(s, SQL_DROP);
    }
    SQLHSTMT s = newStmt(h);
    EXPECT_EQ(setName(s, nullptr), SQL_ERROR);
    EXPECT_EQ(state(s), "S1009");
    // A negative length other than SQL_NTS is refused, whatever the text.
    EXPECT_EQ(setName(s, "ABC", -9), SQL_ERROR);
    EXPECT_EQ(state(s), "S1090");
    // With an explicit length only the first three bytes count, so ABCDEF is stored as ABC.
    EXPECT_EQ(setName(s, "ABCDEF", 3), SQL_SUCCESS);
    EXPECT_EQ(nameOf(s), "ABC");
    // a refused new name keeps the old one
    EXPECT_EQ(setName(s, "9X"), SQL_ERROR);
    EXPECT_EQ(nameOf(s), "ABC");
}

TEST_F(CursorNames, ANameIsUniqueOnItsConnectionOnly) {
    SQLHDBC h1 = open();
    SQLHDBC h2 = open();
    SQLHSTMT a = newStmt(h1), b = newStmt(h1), c = newStmt(h2);
    EXPECT_EQ(setName(a, "SAME"), SQL_SUCCESS);
    // The unquoted name becomes SAME before the comparison and so collides with the name of a. In
    // quotes it stays lower case and is a different name.
    EXPECT_EQ(setName(b, "same"), SQL_ERROR);
    EXPECT_EQ(state(b), "34000");
    EXPECT_EQ(setName(b, "\"same\""), SQL_SUCCESS) << "names compare with their case";
    EXPECT_EQ(setName(c, "SAME"), SQL_SUCCESS) << "another connection";
    EXPECT_EQ(setName(a, "SAME"), SQL_SUCCESS) << "its own name again";
}

TEST_F(CursorNames, GetCursorNameWithoutANameOrForACall) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE T (ID INTEGER)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    EXPECT_EQ(nameOf(s), "!S1010");
    // a statement that took a section has the name of its section's cursor
    ASSERT_EQ(direct(s, "SELECT ID FROM T"), SQL_SUCCESS) << state(s);
    const std::string generated = nameOf(s);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // section number open.
    EXPECT_EQ(generated.rfind("SQLCURCS", 0), 0u) << generated;
    EXPECT_EQ(setName(s, "LATER"), SQL_ERROR) << "the cursor is open";
    EXPECT_EQ(state(s), "24000");
    SQLHSTMT call = newStmt(h);
    ASSERT_EQ(prepare(call, "CALL PROC1()"), SQL_SUCCESS) << state(call);
    EXPECT_EQ(nameOf(call), "!S1010") << "a CALL has no cursor of its own";
    // the name cut to the buffer
    SQLHSTMT t = newStmt(h);
    ASSERT_EQ(setName(t, "CURSOR1"), SQL_SUCCESS);
    // Filled with x, so the terminator after CUR has to come from the call. Four bytes hold three
    // characters of CURSOR1, while the length reports all seven.
    char small[4] = {'x', 'x', 'x', 'x'};
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetCursorName(t, (SQLCHAR*)small, sizeof small, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(small, "CUR");
    EXPECT_EQ(length, 7);
    EXPECT_EQ(state(t), "01004");
    EXPECT_EQ(SQLGetCursorName(t, (SQLCHAR*)small, -1, &length), SQL_ERROR);
    EXPECT_EQ(state(t), "S1090");
    // With no buffer and no length pointer the call still succeeds; nothing is reported as cut.
    EXPECT_EQ(SQLGetCursorName(t, nullptr, 0, nullptr), SQL_SUCCESS);
}

TEST_F(CursorNames, PositionedUpdateAndDeleteThroughTheApplicationsName) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE P (ID INTEGER, NAME VARCHAR(10))"), SQL_SUCCESS);
    ASSERT_EQ(run(h, "INSERT INTO P VALUES (1, 'a'), (2, 'b'), (3, 'c')"), SQL_SUCCESS);
    // Keeps the open cursor and both positioned changes in one transaction, which the SQLTransact
    // below ends.
    ASSERT_EQ(SQLSetConnectOption(h, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    SQLHSTMT query = newStmt(h);
    // Exactly 18 characters, the longest name kept whole, so the longer name in the UPDATE can
    // match it after its own cut.
    ASSERT_EQ(setName(query, "my_cursor_for_rows"), SQL_SUCCESS);
    ASSERT_EQ(direct(query, "SELECT ID FROM P ORDER BY ID FOR UPDATE OF NAME"), SQL_SUCCESS)
        << state(query);
    SQLINTEGER id = 0;
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLBindCol(query, 1, SQL_C_LONG, &id, 0, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS) << state(query);
    // The second fetch puts the cursor on ID 2, the row the UPDATE must hit.
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS) << state(query);
    ASSERT_EQ(id, 2);

    SQLHSTMT update = newStmt(h);
    // a longer name in the text matches the stored one by its first 18 bytes
    ASSERT_EQ(direct(update, "UPDATE P SET NAME = 'z' WHERE CURRENT OF my_cursor_for_rows_x"),
              SQL_SUCCESS)
        << state(update);
    // Fetching on shows that the cursor survived the positioned update. It now stands on ID 3, the
    // row for the prepared DELETE.
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS) << state(query);
    ASSERT_EQ(id, 3);
    SQLHSTMT del = newStmt(h);
    ASSERT_EQ(prepare(del, "DELETE FROM P WHERE CURRENT OF MY_CURSOR_FOR_ROWS"), SQL_SUCCESS)
        << state(del);
    ASSERT_EQ(SQLExecute(del), SQL_SUCCESS) << state(del);
    EXPECT_EQ(direct(update, "UPDATE P SET NAME = 'q' WHERE CURRENT OF NOBODY"), SQL_ERROR);
    EXPECT_EQ(state(update), "34000");
    ASSERT_EQ(SQLTransact(SQL_NULL_HENV, h, SQL_COMMIT), SQL_SUCCESS);
    // Rows 1 and 2 are left, and only row 2 has the new name.
    EXPECT_EQ(countSeen("P", "ID = 2 AND NAME = 'z'"), 1);
    EXPECT_EQ(countSeen("P", "ID = 3"), 0);
    EXPECT_EQ(countSeen("P"), 2);
}

// The replacement itself, on texts the statement functions would not let
// reach it in every form.
TEST_F(CursorNames, ReplacementShiftsOrPadsTheTextAndNeverOverrunsIt) {
    SQLHDBC h = open();
    SQLHSTMT named = newStmt(h);
    ASSERT_EQ(setName(named, "MYCUR"), SQL_SUCCESS);
    cli_stmt* target = blockOf(named);
    // Set by hand, so that the internal name is SQLCURCS3 without preparing anything.
    target->section = 3;
    cli_dbc* dbc = CLI_testDbcOf(h);
    cli_diag_list* diag = &dbc->diag;
    const uint8_t* map = dbc->env->codepage_map;
    const uint32_t cp = dbc->env->client_codepage;
    struct Case {
        const char* text;
        int32_t capacity;    // 0: room enough
        const char* result;  // "!" and the SQLSTATE when refused
    };
    // The first case grows the text and the second must also move the closing parenthesis behind
    // the name. The quoted name is replaced along with its quotes. In the last, 36 characters grow
    // by 4 to 40, and with the terminator need 41 bytes, one more than the capacity.
    const Case cases[] = {
        {"UPDATE T SET A = 1 WHERE CURRENT OF mycur", 0,
         "UPDATE T SET A = 1 WHERE CURRENT OF SQLCURCS3"},
        {"DELETE FROM T WHERE CURRENT OF  mycur)", 0, "DELETE FROM T WHERE CURRENT OF  SQLCURCS3)"},
        {"DELETE FROM T WHERE CURRENT OF \"MYCUR\"", 0, "DELETE FROM T WHERE CURRENT OF SQLCURCS3"},
        {"DELETE FROM T WHERE CURRENT OF \"mycur\"", 0, "!34000"},
        {"DELETE FROM T WHERE CURRENT OF other", 0, "!34000"},
        {"DELETE FROM T WHERE CURRENT OF mycur", 40, "!37000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string buffer(c.text);
        const char* marker = std::strstr(c.text, "OF ");
        // The offset is that of the character just after OF, so the blanks before the name are
        // left for the replacement to skip.
        const uint32_t offset = static_cast<uint32_t>(marker - c.text + 2);
        const int32_t capacity =
            c.capacity != 0 ? c.capacity : static_cast<int32_t>(buffer.size() + 32);
        // The buffer is at least as large as the capacity passed on, and the zero bytes added here
        // terminate the text.
        buffer.resize(
            static_cast<size_t>(capacity > static_cast<int32_t>(buffer.size()) ? capacity
                                                                               : buffer.size() + 1),
            '\0');
        // Emptied for each case, so that the first record read below belongs to this call.
        CLI_clearDiagList(diag);
        const int16_t rc =
            CLI_replaceCursorName(dbc->handle, 0, buffer.data(), capacity, offset, cp, map, diag);
        if (c.result[0] == '!') {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(std::string("!") + std::string(CLI_firstDiagRecord(diag)->sqlstate, 5),
                      c.result);
            EXPECT_STREQ(buffer.c_str(), c.text) << "the text stays as it was";
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_STREQ(buffer.c_str(), c.result);
        }
    }
    // a name longer than the internal one leaves blanks behind it
    ASSERT_EQ(setName(named, "AVERYLONGCURSOR"), SQL_SUCCESS);
    // The array has no byte to spare. The name has 15 characters and SQLCURCS3 has 9, so six
    // blanks fill the rest and the text keeps its length.
    char text[] = "DELETE FROM T WHERE CURRENT OF averylongcursor";
    ASSERT_EQ(CLI_replaceCursorName(dbc->handle, 0, text, sizeof text, 30, cp, map, diag), 0);
    EXPECT_STREQ(text, "DELETE FROM T WHERE CURRENT OF SQLCURCS3      ");
    // No section was really taken, so the number is cleared before the statement is released.
    target->section = 0;
}

}  // namespace

namespace {

TEST_F(CursorNames, NativeSqlShowsTheInternalName) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE N (ID INTEGER)"), SQL_SUCCESS);
    SQLHSTMT query = newStmt(h);
    ASSERT_EQ(setName(query, "mycur"), SQL_SUCCESS);
    ASSERT_EQ(direct(query, "SELECT ID FROM N"), SQL_SUCCESS) << state(query);
    // The section is assigned during execution, so the expected name is built from the statement's
    // block instead of being fixed.
    const std::string internal =
        "SQLCURCS" + std::to_string(static_cast<int>(blockOf(query)->section));
    char out[128] = {};
    SQLINTEGER length = 0;
    // SQLNativeSql gets only the connection, so the name has to be found through the connection's
    // other statements.
    ASSERT_EQ(SQLNativeSql(h, (SQLCHAR*)"DELETE FROM N WHERE CURRENT OF mycur", SQL_NTS,
                           (SQLCHAR*)out, sizeof out, &length),
              SQL_SUCCESS);
    EXPECT_EQ(std::string(out), "DELETE FROM N WHERE CURRENT OF " + internal);
}

}  // namespace
