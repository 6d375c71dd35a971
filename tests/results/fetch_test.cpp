// Column binding and SQLFetch over queries of the local server: values into
// bound buffers, converted or straight from the server, truncation, nulls,
// the row limit, rebinding, in-place varying values and file-bound columns.
#include "results_fixture.h"

#include <fstream>
#include <sstream>

#include "vyrrt_test.h"

namespace {

// Binds columns of a small table and checks what SQLFetch leaves in the application's buffers,
// length cells and files, and which SQLSTATE follows when a value cannot be delivered. SetUp fills
// table T with three rows: ordinary values, a row of nulls except for ID and N, and a row whose ID
// is beyond a SMALLINT. A test takes a statement from newStmt, opens a SELECT with query, binds
// and fetches; SQLFetch with no query open answers S1010. Some tests also look into the statement
// block through stmtOf to see where the server was told to write.
class FetchTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // Ordered by ID the rows come as 1, 2, 70000, so a test that reads all of them meets the
        // nulls on its second fetch. N holds digits in the first and third rows and 'abc' in the
        // second, so converting it to a number fails for ID 2.
        run(
            {"CREATE TABLE T (ID INTEGER NOT NULL, V VARCHAR(20), C CHAR(6), D DECIMAL(7,2), "
             "DT DATE, L CLOB(1000), N VARCHAR(8))",
             "INSERT INTO T VALUES (1, 'hello world', 'ab', 12.5, '2024-02-29', 'first', '12')",
             "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL, NULL, 'abc')",
             "INSERT INTO T VALUES (70000, 'x', 'cdefgh', -1.25, '1999-12-31', 'third', '-7')"});
    }
    // Reads the file as raw bytes, without newline translation. A file that cannot be opened gives
    // an empty string, so the comparison in the test is what fails.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Counts the fetch entries now in the runtime's call log. Earlier fetches count too, so a test
// clears the log right before the step it wants to measure.
int fetchCalls() {
    int n = 0;
    for (const rt_test_call& call : rtTestCallLog())
        if (call.call_type == CLI_RT_FETCH) ++n;
    return n;
}

}  // namespace

TEST_F(FetchTest, ValuesIntoTheirBoundTypes) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT ID, V, C, D, DT FROM T WHERE ID = 1"), SQL_SUCCESS);
    SQLINTEGER id = 0;
    // Room for the longest value and its terminator: 20 + 1 for V and 6 + 1 for C. D at its
    // longest, such as -12345.67, takes 9 + 1 of the 12.
    char v[21], c[7], d[12];
    DATE_STRUCT dt{};
    SQLLEN id_len = 0, v_len = 0, c_len = 0, d_len = 0, dt_len = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 0, &id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, v, sizeof v, &v_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_CHAR, c, sizeof c, &c_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 4, SQL_C_CHAR, d, sizeof d, &d_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 5, SQL_C_DATE, &dt, 0, &dt_len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << errorText(h);
    EXPECT_EQ(id, 1);
    // A fixed-size C type reports its own size in the length cell, here the 4 bytes of SQLINTEGER.
    EXPECT_EQ(id_len, 4);
    EXPECT_STREQ(v, "hello world");
    // The terminator is written but not counted: 11 characters, 12 bytes used.
    EXPECT_EQ(v_len, 11);
    // CHAR keeps its blanks
    EXPECT_STREQ(c, "ab    ");
    EXPECT_EQ(c_len, 6);
    // The text follows the column's scale, not the literal: 12.5 in a DECIMAL(7,2) becomes 12.50,
    // five characters.
    EXPECT_STREQ(d, "12.50");
    EXPECT_EQ(d_len, 5);
    EXPECT_EQ(dt.year, 2024);
    EXPECT_EQ(dt.month, 2);
    EXPECT_EQ(dt.day, 29);
    // The INTEGER went straight into the application's buffer.
    const cli_stmt* stmt = stmtOf(h);
    EXPECT_EQ(stmt->output_sqlda->sqlvar[0].sqldata, &id);
    EXPECT_EQ(stmt->output_sqlda->sqlvar[0].sqltype, 497);
    EXPECT_EQ(stmt->output_sqlda->sqlvar[0].sqllen, 4);
    // One row matches ID = 1, so the second fetch is already past the end.
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
}

TEST_F(FetchTest, TruncationWarnsAndReportsTheFullLength) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT V, C FROM T WHERE ID = 1"), SQL_SUCCESS);
    // Both buffers are too short on purpose. Six bytes hold "hello" and a terminator out of 11
    // characters; four hold "ab " and a terminator out of the six of the padded CHAR.
    char v[6], c[4];
    SQLLEN v_len = 0, c_len = 0;
    // VARCHAR cut by the conversion, CHAR cut by the server into the buffer
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, v, sizeof v, &v_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, c, sizeof c, &c_len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS_WITH_INFO);
    // One warning per truncated column, so two identical states and not a single one for the row.
    EXPECT_EQ(states(h), (std::vector<std::string>{"01004", "01004"}));
    EXPECT_STREQ(v, "hello");
    // The length before the cut, not the 5 characters delivered; an application can tell from it
    // how large a buffer it needs.
    EXPECT_EQ(v_len, 11);
    EXPECT_STREQ(c, "ab ");
    EXPECT_EQ(c_len, 6);
}

TEST_F(FetchTest, NullNeedsALengthCell) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT ID, V, D FROM T WHERE ID = 2"), SQL_SUCCESS);
    SQLINTEGER id = 0;
    // The old contents of v and d are markers: a null must leave the data buffer alone and show in
    // the length cell.
    char v[10] = "unchanged";
    SQLLEN v_len = 0;
    double d = 99;
    // No length cell is needed here because ID is NOT NULL.
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, v, sizeof v, &v_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_DOUBLE, &d, 0, nullptr), SQL_SUCCESS);
    // the null of column 3 has nowhere to go: 22002, never a zero passing
    // for a value
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(states(h), std::vector<std::string>{"22002"});
    // The columns before the failing one have already been delivered, although the fetch as a
    // whole returned SQL_ERROR.
    EXPECT_EQ(id, 2);
    EXPECT_EQ(v_len, SQL_NULL_DATA);
    EXPECT_STREQ(v, "unchanged");
    EXPECT_EQ(d, 99);
    // with an indicator it is null
    SQLLEN d_len = 0;
    // SQL_CLOSE ends the cursor but keeps the bindings, so columns 1 and 2 are still bound for the
    // next query and column 3 alone is bound again.
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(query(h, "SELECT ID, V, D FROM T WHERE ID = 2"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_DOUBLE, &d, 0, &d_len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(d_len, SQL_NULL_DATA);
}

TEST_F(FetchTest, MaxRowsEndsWithoutAskingTheServer) {
    SQLHSTMT h = newStmt();
    // T has three rows. With a limit of 2 the end must come while a row is still left on the
    // server.
    ASSERT_EQ(SQLSetStmtOption(h, SQL_MAX_ROWS, 2), SQL_SUCCESS);
    ASSERT_EQ(query(h, "SELECT ID FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER id = 0;
    SQLLEN len = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 0, &len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(id, 2);
    // The first two fetches are wiped from the log, so the count below belongs to the third call
    // alone. Zero means the driver answered from its own row count.
    rtTestClearCallLog();
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
    EXPECT_EQ(fetchCalls(), 0);
}

TEST_F(FetchTest, RebindingBetweenFetchesTakesEffectAtTheNext) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT ID, V FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER id = 0;
    char text[12] = {};
    SQLLEN id_len = 0, text_len = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 0, &id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(id, 1);
    // column 1 as text from now on, column 2 bound too
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, text, sizeof text, &text_len), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_STREQ(text, "2");
    EXPECT_EQ(text_len, 1);
    // The first binding has been replaced, so the second row, whose ID is 2, no longer reaches
    // this variable.
    EXPECT_EQ(id, 1);
    // unbound: the next fetch leaves the buffer alone
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_STREQ(text, "2");
    // An unbound column is still part of the row: SQLGetData delivers the third row's ID, while
    // text above keeps the 2 of the row before.
    SQLINTEGER got = 0;
    ASSERT_EQ(SQLGetData(h, 1, SQL_C_LONG, &got, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(got, 70000);
}

TEST_F(FetchTest, BindingChecksAndTheHighestBoundColumn) {
    SQLHSTMT h = newStmt();
    SQLINTEGER value = 0;
    char text[4];
    SQLLEN len = 0;
    // Result columns are numbered from 1, so 0 is refused.
    EXPECT_EQ(SQLBindCol(h, 0, SQL_C_LONG, &value, 0, &len), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1002");
    EXPECT_EQ(SQLBindCol(h, 1, 12345, &value, 0, &len), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1003");
    EXPECT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, text, -1, &len), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1090");
    // a fixed C type ignores its buffer length; unbinding what was never
    // bound changes nothing
    EXPECT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &value, -1, &len), SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(h, 9, SQL_C_LONG, nullptr, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(h, 2, SQL_C_LONG, &value, 0, &len), SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(h, 5, SQL_C_LONG, &value, 0, &len), SQL_SUCCESS);
    // This is a column number and not a count: columns 1, 2 and 5 are bound, and the value is 5.
    EXPECT_EQ(stmtOf(h)->highest_bound_col, 5);
    EXPECT_EQ(SQLBindCol(h, 5, SQL_C_LONG, nullptr, 0, nullptr), SQL_SUCCESS);
    // Unbinding the highest column must find the next one still bound. Columns 4 and 3 were never
    // bound, so the value drops from 5 to 2.
    EXPECT_EQ(stmtOf(h)->highest_bound_col, 2);
    EXPECT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
    EXPECT_EQ(stmtOf(h)->highest_bound_col, 0);
}

TEST_F(FetchTest, AVaryingValueFetchedInPlaceBehindItsLengthCell) {
    // The layout is the point of this test: text starts directly behind length, which is what
    // allows the fetch in place. A member put between the two would change what is tested.
    struct {
        SQLLEN length;
        char text[12];
        char guard[4];
    } cell;
    // A known fill byte makes a stray write into guard visible.
    std::memset(&cell, 0x5A, sizeof cell);
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT V FROM T ORDER BY ID"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, cell.text, sizeof cell.text, &cell.length), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    // The server wrote the value's length prefix into the cell's last bytes.
    EXPECT_EQ(stmtOf(h)->output_sqlda->sqlvar[0].sqldata, cell.text - 2);
    // The server's prefix lay in the last two bytes of this very cell, so the cell must be stored
    // anew once the prefix has been read. A plain 11 shows that nothing of the prefix is left in
    // it.
    EXPECT_EQ(cell.length, 11);
    EXPECT_STREQ(cell.text, "hello world");
    // The second row's V is null, and that is reported in the same cell that takes the prefix for
    // other rows.
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(cell.length, SQL_NULL_DATA);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(cell.length, 1);
    EXPECT_STREQ(cell.text, "x");
    // SQLGetData reads the same value, not the cell's bytes
    char again[4];
    SQLLEN again_len = 0;
    ASSERT_EQ(SQLGetData(h, 1, SQL_C_CHAR, again, sizeof again, &again_len), SQL_SUCCESS);
    EXPECT_STREQ(again, "x");
    EXPECT_EQ(again_len, 1);
    // "hello world" and its terminator fill all 12 bytes of text, so a write one byte too long
    // would have hit guard.
    for (char g : cell.guard) EXPECT_EQ(g, 0x5A);
}

TEST_F(FetchTest, AConversionErrorEndsTheFetchAtItsColumn) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT ID, N, V FROM T WHERE ID = 2"), SQL_SUCCESS);
    SQLINTEGER id = 0, n = -1;
    char v[4] = "old";
    // 77 marks a cell that was not touched. V is null in this row, so handling column 3 would have
    // put SQL_NULL_DATA here.
    SQLLEN id_len = 0, n_len = 0, v_len = 77;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_LONG, &id, 0, &id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_LONG, &n, 0, &n_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 3, SQL_C_CHAR, v, sizeof v, &v_len), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    // N is 'abc' for ID 2, which cannot become a number.
    EXPECT_EQ(firstState(h), "22005");
    EXPECT_EQ(id, 2);
    // Columns are converted in order and the first error ends the work: column 1 has its value,
    // column 3 keeps the old cell.
    EXPECT_EQ(v_len, 77);
    // not on a row
    char text[4];
    EXPECT_EQ(SQLGetData(h, 1, SQL_C_CHAR, text, sizeof text, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h), "24000");
}

TEST_F(FetchTest, AServerErrorResetsEveryBoundLength) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT ID, V FROM T WHERE ID = 70000"), SQL_SUCCESS);
    // 70000 does not fit the SMALLINT the server is asked for
    SQLSMALLINT id = 0;
    char v[10];
    SQLLEN id_len = 0, v_len = 0;
    ASSERT_EQ(SQLBindCol(h, 1, SQL_C_SHORT, &id, 0, &id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h, 2, SQL_C_CHAR, v, sizeof v, &v_len), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(firstState(h), "22003");
    // the columns' transfer lengths
    EXPECT_EQ(id_len, 2);
    // The cell holds the declared 20 of VARCHAR(20), not the 1 of the value 'x', and id_len above
    // holds the 2 bytes of a SMALLINT. After a server error the cells therefore say nothing about
    // the row's values, unlike after a conversion error, which leaves the later cells alone.
    EXPECT_EQ(v_len, 20);
}

TEST_F(FetchTest, SequenceAndStateRefusals) {
    SQLHSTMT h = newStmt();
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1010");
    ASSERT_EQ(query(h, "SELECT ID FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLULEN rows = 0;
    SQLUSMALLINT status[1];
    ASSERT_EQ(SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS);
    // A cursor once read with SQLExtendedFetch refuses SQLFetch for as long as it stays open.
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1010");
    // closed and opened again, either may read it
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    // Closing alone is not enough, as there is no cursor to read until the query is opened again.
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    ASSERT_EQ(query(h, "SELECT ID FROM T ORDER BY ID"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_SUCCESS);
}

TEST_F(FetchTest, FileBoundColumnsAreWrittenByTheServer) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(query(h, "SELECT L FROM T ORDER BY ID"), SQL_SUCCESS);
    const std::string path = instance_.path("clob.txt");
    SQLSMALLINT name_length = static_cast<SQLSMALLINT>(path.size());
    // Overwriting matters because the same path serves every row of the cursor.
    SQLUINTEGER options = SQL_FILE_OVERWRITE;
    SQLLEN string_length = 0, indicator = 0;
    ASSERT_EQ(SQLBindFileToCol(h, 1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(path.c_str())),
                               &name_length, &options, 255, &string_length, &indicator),
              SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS) << errorText(h);
    EXPECT_EQ(read(path), "first");
    EXPECT_EQ(string_length, 5);
    // Two cells share the work here: string_length has the bytes written, 5 for "first", and
    // indicator tells null from not null.
    EXPECT_EQ(indicator, 0);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    // A null row does not empty or remove the file, so its old contents must not be taken for the
    // current row's value. The indicator is what tells them apart.
    EXPECT_EQ(read(path), "first");
    // SQLGetData does not read a file-bound column
    char text[8];
    EXPECT_EQ(SQLGetData(h, 1, SQL_C_CHAR, text, sizeof text, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1C00");
    // a null value without an indicator cell
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(query(h, "SELECT L FROM T WHERE ID = 2"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindFileToCol(h, 1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(path.c_str())),
                               nullptr, &options, 255, &string_length, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(firstState(h), "22002");
    // a column that cannot go to a file
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    // The file binding of column 1 outlived SQL_CLOSE and now meets an INTEGER. The mismatch comes
    // up at the fetch, since the binding was made before this query existed.
    ASSERT_EQ(query(h, "SELECT ID FROM T"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(h), SQL_ERROR);
    EXPECT_EQ(firstState(h), "07006");
}

TEST_F(FetchTest, FileBindingRefusals) {
    SQLHSTMT h = newStmt();
    char name[] = "x";
    SQLUINTEGER options = SQL_FILE_CREATE;
    // Each call in this test breaks one rule and keeps the other arguments valid, so the state can
    // be traced to one cause: column 0, no file name, no options, a negative name length.
    EXPECT_EQ(SQLBindFileToCol(h, 0, reinterpret_cast<SQLCHAR*>(name), nullptr, &options, 8,
                               nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1002");
    EXPECT_EQ(SQLBindFileToCol(h, 1, nullptr, nullptr, &options, 8, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1009");
    EXPECT_EQ(SQLBindFileToCol(h, 1, reinterpret_cast<SQLCHAR*>(name), nullptr, nullptr, 8, nullptr,
                               nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1009");
    EXPECT_EQ(SQLBindFileToCol(h, 1, reinterpret_cast<SQLCHAR*>(name), nullptr, &options, -1,
                               nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1090");
}

namespace {

// A connection to a server of a class without file references.
class FetchOnUnknownServerTest : public ResultsTest {
protected:
    // ResultsTest::SetUp asks for this while creating the database, so it is in effect before the
    // connection is made.
    std::string personality() const override { return "unknown"; }
};

}  // namespace

TEST_F(FetchOnUnknownServerTest, FileBindingNeedsAWorkstationServer) {
    SQLHSTMT h = newStmt();
    char name[] = "x";
    SQLUINTEGER options = SQL_FILE_CREATE;
    EXPECT_EQ(SQLBindFileToCol(h, 1, reinterpret_cast<SQLCHAR*>(name), nullptr, &options, 8,
                               nullptr, nullptr),
              SQL_ERROR);
    // The arguments are well formed and no query is open, so the refusal comes from the kind of
    // server and already at the binding, not at a fetch.
    EXPECT_EQ(firstState(h), "S1C00");
}
