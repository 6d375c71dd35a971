// SQLGetData over the current row: whole values, values in pieces with
// their remaining lengths, binary data as hexadecimal text across pieces,
// numbers as text, nulls, and the call's refusals.
#include "results_fixture.h"

namespace {

// One call's answer: its result, the text it delivered, its length cell.
struct Piece {
    SQLRETURN rc;
    std::string text;
    SQLLEN length;
};

class GetDataTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        run(
            {"CREATE TABLE T (ID INTEGER, V VARCHAR(10), B VARCHAR(3) FOR BIT DATA, "
             "G VARGRAPHIC(8), D DECIMAL(9,3))",
             "INSERT INTO T VALUES (70000, 'abcdefghij', X'ABCDEF', 'abcdefgh', -12.5)",
             "INSERT INTO T VALUES (NULL, NULL, NULL, NULL, NULL)"});
        h_ = newStmt();
    }
    void openRow(const char* where) {
        ASSERT_EQ(query(h_, std::string("SELECT ID, V, B, G, D FROM T WHERE ") + where),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS) << errorText(h_);
    }

    // Every call on the column until it answers SQL_NO_DATA_FOUND.
    std::vector<Piece> pieces(SQLUSMALLINT column, SQLSMALLINT c_type, SQLLEN buffer_size) {
        std::vector<Piece> out;
        for (int i = 0; i < 20; ++i) {
            std::vector<char> buffer(static_cast<size_t>(buffer_size) + 1, '\x7f');
            SQLLEN length = -99;
            const SQLRETURN rc =
                SQLGetData(h_, column, c_type, buffer.data(), buffer_size, &length);
            if (rc == SQL_NO_DATA_FOUND) break;
            if (rc == SQL_SUCCESS_WITH_INFO) EXPECT_EQ(firstState(h_), "01004");
            size_t n = 0;
            while (n < static_cast<size_t>(buffer_size) && buffer[n] != '\0') ++n;
            out.push_back({rc, std::string(buffer.data(), n), length});
            if (rc == SQL_ERROR) break;
        }
        return out;
    }

    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

bool operator==(const Piece& a, const Piece& b) {
    return a.rc == b.rc && a.text == b.text && a.length == b.length;
}
std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "{" << p.rc << " '" << p.text << "' " << p.length << "}";
}

}  // namespace

TEST_F(GetDataTest, ValuesInPieces) {
    openRow("ID IS NOT NULL");
    using P = Piece;
    const SQLRETURN info = SQL_SUCCESS_WITH_INFO;
    // VARCHAR(10) with 4 bytes a call: 3 characters and the terminator.
    EXPECT_EQ(pieces(2, SQL_C_CHAR, 4),
              (std::vector<P>{
                  {info, "abc", 10}, {info, "def", 7}, {info, "ghi", 4}, {SQL_SUCCESS, "j", 1}}));
    // Three bytes as six hexadecimal digits: a byte's digits split between
    // two calls.
    EXPECT_EQ(pieces(3, SQL_C_CHAR, 4),
              (std::vector<P>{{info, "ABC", 6}, {SQL_SUCCESS, "DEF", 3}}));
    // An INTEGER as text one digit at a time.
    EXPECT_EQ(pieces(1, SQL_C_CHAR, 2), (std::vector<P>{{info, "7", 5},
                                                        {info, "0", 4},
                                                        {info, "0", 3},
                                                        {info, "0", 2},
                                                        {SQL_SUCCESS, "0", 1}}));
    // Another column in between starts the binary column over.
    EXPECT_EQ(pieces(3, SQL_C_CHAR, 2), (std::vector<P>{{info, "A", 6},
                                                        {info, "B", 5},
                                                        {info, "C", 4},
                                                        {info, "D", 3},
                                                        {info, "E", 2},
                                                        {SQL_SUCCESS, "F", 1}}));
    // A decimal as text.
    EXPECT_EQ(pieces(5, SQL_C_CHAR, 20), (std::vector<P>{{SQL_SUCCESS, "-12.500", 7}}));
}

TEST_F(GetDataTest, DoubleByteDataComesBackWhole) {
    openRow("ID IS NOT NULL");
    // Eight bytes of graphic data into six-byte buffers that keep two zero
    // bytes: four bytes a piece, counted in bytes throughout.
    std::string whole;
    SQLRETURN rc;
    int calls = 0;
    char buffer[6];
    SQLLEN length = 0;
    while ((rc = SQLGetData(h_, 4, SQL_C_DBCHAR, buffer, sizeof buffer, &length)) !=
           SQL_NO_DATA_FOUND) {
        ASSERT_NE(rc, SQL_ERROR) << errorText(h_);
        ASSERT_LT(++calls, 5);
        whole.append(buffer, 4);
        EXPECT_EQ(buffer[4], 0);
        EXPECT_EQ(buffer[5], 0);
    }
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(whole, "abcdefgh");
}

TEST_F(GetDataTest, WholeValuesAndTheLengthAlone) {
    openRow("ID IS NOT NULL");
    SQLINTEGER id = 0;
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_LONG, &id, 0, &length), SQL_SUCCESS);
    EXPECT_EQ(id, 70000);
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_LONG, &id, 0, &length), SQL_NO_DATA_FOUND);
    // another C type for the same column in the same row
    char text[20];
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "07006");
    // a buffer of 0 asks the length and consumes nothing
    ASSERT_EQ(SQLGetData(h_, 2, SQL_C_CHAR, text, 0, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 10);
    ASSERT_EQ(SQLGetData(h_, 2, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "abcdefghij");
    // going back to column 1 starts it over
    ASSERT_EQ(SQLGetData(h_, 1, SQL_C_DOUBLE, text, 0, &length), SQL_SUCCESS);
    double d = 0;
    std::memcpy(&d, text, sizeof d);
    EXPECT_EQ(d, 70000.0);
}

TEST_F(GetDataTest, NullValues) {
    openRow("ID IS NULL");
    char text[8] = "same";
    SQLLEN length = 0;
    EXPECT_EQ(SQLGetData(h_, 2, SQL_C_CHAR, text, sizeof text, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "22002");
    EXPECT_STREQ(text, "same");
    ASSERT_EQ(SQLGetData(h_, 2, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_EQ(SQLGetData(h_, 2, SQL_C_CHAR, text, sizeof text, &length), SQL_NO_DATA_FOUND);
}

TEST_F(GetDataTest, Refusals) {
    char text[8];
    SQLLEN length = 0;
    ASSERT_EQ(query(h_, "SELECT ID, V FROM T"), SQL_SUCCESS);
    // before the first fetch
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "24000");
    ASSERT_EQ(SQLFetch(h_), SQL_SUCCESS);
    struct Case {
        SQLUSMALLINT column;
        SQLSMALLINT c_type;
        void* buffer;
        SQLLEN size;
        const char* state;
    };
    const Case cases[] = {
        {0, SQL_C_CHAR, text, sizeof text, "S1002"}, {3, SQL_C_CHAR, text, sizeof text, "S1002"},
        {1, 4321, text, sizeof text, "S1003"},       {2, SQL_C_CHAR, nullptr, 8, "S1009"},
        {2, SQL_C_CHAR, text, -1, "S1090"},          {1, SQL_C_DATE, text, 0, "07006"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SQLGetData(h_, c.column, c.c_type, c.buffer, c.size, &length), SQL_ERROR);
        EXPECT_EQ(firstState(h_), c.state) << c.column << " " << c.c_type;
    }
    // after the last row
    while (SQLFetch(h_) == SQL_SUCCESS) {}
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "24000");
    ASSERT_EQ(SQLFreeStmt(h_, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(h_, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_ERROR);
    EXPECT_EQ(firstState(h_), "S1010");
}
