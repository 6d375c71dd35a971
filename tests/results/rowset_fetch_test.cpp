// SQLExtendedFetch over queries of the local server: rowsets column-wise
// and row-wise, row status, rows that fail, the end of the data; and the
// scroll options and row count around them.
#include "results_fixture.h"

namespace {

// Reads a five-row table in blocks through SQLExtendedFetch and compares the arrays, the number of
// rows and the status of each row. A test sets the rowset size and the binding type on h_, opens a
// query, binds the addresses of row 0 and fetches until the data ends. Where later rows go follows
// from the binding: by the element size when column-wise, by the size of the structure once
// SQL_BIND_TYPE is set. These options and the bindings outlast SQL_CLOSE, so the second half of a
// test still works under what the first half set.
class RowsetTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // The insert leaves C out, so it is null in every row. N is a number as text except in row
        // 2, whose 'x2' makes one row of a rowset fail.
        run({"CREATE TABLE T (ID INTEGER, NAME VARCHAR(10), N VARCHAR(6), C CLOB(100))",
             "INSERT INTO T (ID, NAME, N) VALUES (1, 'one', '10'), (2, 'two', 'x2'), "
             "(3, 'three', '30'), (4, 'four', '40'), (5, 'five', '50')"});
        h_ = newStmt();
    }
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// Differs from the statuses the tests expect (0, 3 and 5), so an entry that was never written can
// be told from one that was.
constexpr SQLUSMALLINT kUnset = 0xEEEE;

}  // namespace

TEST_F(RowsetTest, TenAskedFourLeftThenTheEnd) {
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_ROWSET_SIZE, 10), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT ID, NAME FROM T WHERE ID > 1 ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER ids[10] = {};
    char names[10][11] = {};
    SQLLEN id_len[10] = {}, name_len[10] = {};
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, ids, 0, id_len), SQL_SUCCESS);
    // The buffer length, 11, is also the distance between rows: names[3] starts 33 bytes after
    // names[0]. Passing the size of the whole array would misplace every row after the first.
    ASSERT_EQ(SQLBindCol(h_, 2, SQL_C_CHAR, names, sizeof names[0], name_len), SQL_SUCCESS);
    SQLULEN rows = 99;
    SQLUSMALLINT status[10];
    std::fill(std::begin(status), std::end(status), kUnset);
    ASSERT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS) << errorText(h_);
    EXPECT_EQ(rows, 4u);
    // Four rows were found for ten places. The other six entries are written too, with 3,
    // SQL_ROW_NOROW, and a short rowset is still a plain SQL_SUCCESS.
    const SQLUSMALLINT want[10] = {0, 0, 0, 0, 3, 3, 3, 3, 3, 3};
    EXPECT_TRUE(std::equal(std::begin(status), std::end(status), std::begin(want)));
    for (int r = 0; r < 4; ++r) {
        // The query starts at ID 2, so row 0 holds 2 and row 3 holds 5.
        EXPECT_EQ(ids[r], r + 2);
        EXPECT_EQ(id_len[r], 4);
    }
    EXPECT_STREQ(names[0], "two");
    EXPECT_STREQ(names[3], "five");
    EXPECT_EQ(name_len[1], 5);
    // SQLGetData reads the rowset's last row
    SQLINTEGER last = 0;
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_LONG, &last, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(last, 5);
    // the end: 100 and no status written
    std::fill(std::begin(status), std::end(status), kUnset);
    EXPECT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_NO_DATA_FOUND);
    // The count is reset to 0 at the end, so a caller cannot go on with the 4 of the last rowset.
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(status[0], kUnset);
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_LONG, &last, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "24000");
}

TEST_F(RowsetTest, AFailingRowDoesNotStopTheRowset) {
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_ROWSET_SIZE, 5), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT ID, NAME, N FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER ids[5] = {}, n[5] = {};
    char names[5][11] = {};
    SQLLEN id_len[5], name_len[5], n_len[5];
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, ids, 0, id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 2, SQL_C_CHAR, names, sizeof names[0], name_len), SQL_SUCCESS);
    // row 2's 'x2' is no number
    ASSERT_EQ(SQLBindCol(h_, 3, SQL_C_LONG, n, 0, n_len), SQL_SUCCESS);
    SQLULEN rows = 0;
    SQLUSMALLINT status[5];
    // One bad row among good ones lowers the result to a warning; the error itself shows in the
    // row's status and in the diagnostics.
    ASSERT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(rows, 5u);
    // 5 is SQL_ROW_ERROR, at index 1 for the row with ID 2.
    const SQLUSMALLINT want[5] = {0, 5, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(status), std::end(status), std::begin(want)));
    // The general "error in row" comes first and the conversion error that caused it second.
    EXPECT_EQ(states(h_), (std::vector<std::string>{"01S01", "22005"}));
    EXPECT_EQ(n[0], 10);
    // n[1] is left out of the checks, as its row has no valid number.
    EXPECT_EQ(n[2], 30);
    EXPECT_EQ(n[4], 50);
    EXPECT_STREQ(names[4], "five");
}

TEST_F(RowsetTest, RowWiseEqualsColumnWise) {
    // Each row carries its own length cells. The compiler may pad between the members, so the
    // distance between rows must be sizeof(Row) and not a sum of the member sizes.
    struct Row {
        SQLINTEGER id;
        SQLLEN id_len;
        char name[11];
        SQLLEN name_len;
    };
    // column-wise
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_ROWSET_SIZE, 3), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT ID, NAME FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER ids[3];
    char names[3][11];
    SQLLEN id_len[3], name_len[3];
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, ids, 0, id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 2, SQL_C_CHAR, names, sizeof names[0], name_len), SQL_SUCCESS);
    std::vector<std::string> column_wise;
    SQLULEN rows = 0;
    // Five rows in rowsets of 3 come as 3 and then 2. The inner loop stops at rows because the
    // last entries of a short rowset still hold values from the one before.
    while (SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, nullptr) == SQL_SUCCESS)
        for (SQLULEN r = 0; r < rows; ++r)
            column_wise.push_back(std::to_string(ids[r]) + names[r] + std::to_string(name_len[r]));
    SQLFreeStmt(h_, SQL_CLOSE);
    // The column-wise addresses are dropped before the binding type changes; read row-wise they
    // would point to the wrong places.
    SQLFreeStmt(h_, SQL_UNBIND);
    // row-wise
    Row set[3];
    // The rowset size of 3 still holds. From here on row r of a column lies r * sizeof(Row) bytes
    // after the address bound for row 0.
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_BIND_TYPE, sizeof(Row)), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT ID, NAME FROM T ORDER BY ID"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, &set[0].id, 0, &set[0].id_len), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 2, SQL_C_CHAR, set[0].name, sizeof set[0].name, &set[0].name_len),
              SQL_SUCCESS);
    std::vector<std::string> row_wise;
    while (SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, nullptr) == SQL_SUCCESS)
        for (SQLULEN r = 0; r < rows; ++r)
            row_wise.push_back(std::to_string(set[r].id) + set[r].name +
                               std::to_string(set[r].name_len));
    // Without this check two empty lists would also compare equal.
    EXPECT_EQ(column_wise.size(), 5u);
    EXPECT_EQ(row_wise, column_wise);
    // a file binding cannot be row-wise
    SQLFreeStmt(h_, SQL_CLOSE);
    char file[] = "/tmp/never";
    SQLUINTEGER options = SQL_FILE_OVERWRITE;
    ASSERT_EQ(query(h_, "SELECT ID, C FROM T ORDER BY ID"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindFileToCol(h_, 2, reinterpret_cast<SQLCHAR*>(file), nullptr, &options,
                               sizeof file, nullptr, nullptr),
              SQL_SUCCESS);
    // The binding itself was accepted. The fetch refuses it, because SQL_BIND_TYPE is still set to
    // the size of Row.
    EXPECT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1C00");
}

TEST_F(RowsetTest, InPlaceVaryingValuesRowWise) {
    // Each row's value right after its own length cell: fetched in place,
    // every row inside its structure.
    struct Row {
        SQLLEN length;
        char name[8];
        char guard[8];
    } set[3];
    std::memset(set, 0x5A, sizeof set);
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_ROWSET_SIZE, 3), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_BIND_TYPE, sizeof(Row)), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT NAME FROM T ORDER BY ID"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_CHAR, set[0].name, sizeof set[0].name, &set[0].length),
              SQL_SUCCESS);
    SQLULEN rows = 0;
    ASSERT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, nullptr), SQL_SUCCESS)
        << errorText(h_);
    ASSERT_EQ(rows, 3u);
    const char* want[] = {"one", "two", "three"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_STREQ(set[r].name, want[r]);
        EXPECT_EQ(set[r].length, static_cast<SQLLEN>(std::strlen(want[r])));
        // guard lies between a row's name and the next row's length, so a value running over its 8
        // bytes is caught before it reaches the next structure.
        for (char g : set[r].guard) EXPECT_EQ(g, 0x5A);
    }
    // the last row read again through its binding
    char again[8];
    SQLLEN again_len = 0;
    // With a rowset current SQLGetData reads its last row, here the third.
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_CHAR, again, sizeof again, &again_len), SQL_SUCCESS);
    EXPECT_STREQ(again, "three");
    EXPECT_EQ(again_len, 5);
}

TEST_F(RowsetTest, FetchTypesAndRowLimit) {
    ASSERT_EQ(query(h_, "SELECT ID FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLULEN rows = 0;
    // A known but unsupported direction gives S1C00, while the number 7 below is no fetch type at
    // all and gives S1106.
    EXPECT_EQ(SQLExtendedFetch(h_, SQL_FETCH_PRIOR, 0, &rows, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1C00");
    EXPECT_EQ(SQLExtendedFetch(h_, 7, 0, &rows, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1106");
    SQLFreeStmt(h_, SQL_CLOSE);
    // SQL_MAX_ROWS 3 with rowsets of 2: 2, then 1, then the end
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_MAX_ROWS, 3), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtOption(h_, SQL_ROWSET_SIZE, 2), SQL_SUCCESS);
    ASSERT_EQ(query(h_, "SELECT ID FROM T ORDER BY ID"), SQL_SUCCESS);
    SQLINTEGER ids[2] = {};
    SQLLEN id_len[2];
    ASSERT_EQ(SQLBindCol(h_, 1, SQL_C_LONG, ids, 0, id_len), SQL_SUCCESS);
    SQLUSMALLINT status[2];
    ASSERT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS);
    EXPECT_EQ(rows, 2u);
    ASSERT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS);
    // Row 4 exists in T, but the limit of 3 cuts the second rowset to one row.
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], 2);  // untouched
    // A place left empty by the row limit is marked just like one past the end of the data.
    EXPECT_EQ(status[1], SQL_ROW_NOROW);
    EXPECT_EQ(SQLExtendedFetch(h_, SQL_FETCH_NEXT, 0, &rows, status), SQL_NO_DATA_FOUND);
}

TEST_F(RowsetTest, ScrollOptionsBeforeAnythingIsPrepared) {
    // The last argument is the rowset size, which is why the option read back below is 7.
    ASSERT_EQ(SQLSetScrollOptions(h_, SQL_CONCUR_READ_ONLY, 0, 7), SQL_SUCCESS);
    SQLULEN size = 0;
    ASSERT_EQ(SQLGetStmtOption(h_, SQL_ROWSET_SIZE, &size), SQL_SUCCESS);
    EXPECT_EQ(size, 7u);
    ASSERT_EQ(query(h_, "SELECT ID FROM T"), SQL_SUCCESS);
    // Once a query is open the scroll options are fixed, and the same call that worked above is
    // out of sequence.
    EXPECT_EQ(SQLSetScrollOptions(h_, SQL_CONCUR_READ_ONLY, 0, 3), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1010");
}

TEST_F(RowsetTest, RowCountOfAQueryAndBeforeAnyExecution) {
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCount(h_, &count), SQL_ERROR);
    // The cell started as 0, so the -1 was written even though the call failed.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(firstState(h_), "S1010");
    ASSERT_EQ(query(h_, "SELECT ID FROM T"), SQL_SUCCESS);
    ASSERT_EQ(SQLRowCount(h_, &count), SQL_SUCCESS);
    // The number of rows of a query is not known at this point, and -1 says so without an error.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(SQLRowCount(h_, nullptr), SQL_SUCCESS);
}
