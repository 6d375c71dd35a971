// Result-column description: SQLNumResultCols, SQLDescribeCol and
// SQLColAttributes over a query of the local server, as the connection's
// BitData, graphic-as-character and LongDataCompat settings present it.
#include "results_fixture.h"

namespace {

class DescribeTest : public ResultsTest {
protected:
    void SetUp() override {
        // Naming ConnectTest directly means that a SetUp defined in ResultsTest does not run for
        // these tests.
        ConnectTest::SetUp();
        createDatabase("SAMPLE");
    }
    // Connects with the data source's settings and opens the query of the
    // table of every described type.
    SQLHSTMT openWith(const std::string& settings) {
        // The settings are written before connecting so that this connection picks them up. The
        // caller gets an open result set whose columns are numbered from 1 in the order of the
        // SELECT list: B, G, C, the expression, V, D, I.
        writeIni("[SAMPLE]\n" + settings);
        hdbc_ = newDbc();
        EXPECT_EQ(connect(hdbc_, "SAMPLE"), SQL_SUCCESS);
        // The table is made once: it is committed under autocommit.
        if (!created_)
            run(
                {"CREATE TABLE T (B BLOB(100), G VARGRAPHIC(10), C CLOB(1000000), I INTEGER NOT "
                 "NULL, V VARCHAR(20), D DECIMAL(9,2))"});
        // One test calls this function several times on the same database, where a second CREATE
        // TABLE would fail.
        created_ = true;
        SQLHSTMT h = newStmt();
        EXPECT_EQ(query(h, "SELECT B, G, C, I + 1, V, D, I FROM T"), SQL_SUCCESS) << errorText(h);
        return h;
    }

private:
    bool created_ = false;
};

// One column as two calls report it. type comes from SQLDescribeCol and column_type from
// SQLColAttributes; they are kept apart because a setting can change one and not the other. The
// expected tables fill the fields by position, so their order matters.
struct Described {
    std::string name;
    SQLSMALLINT type;
    SQLULEN precision;
    SQLSMALLINT scale;
    SQLSMALLINT nullable;
    SQLLEN column_type;  // SQLColAttributes SQL_COLUMN_TYPE
    std::string type_name;
};

// The checks are EXPECT and not ASSERT because the function returns a value, which a fatal
// assertion does not allow.
Described describe(SQLHSTMT h, SQLUSMALLINT column) {
    Described d;
    SQLCHAR name[40] = {};
    SQLSMALLINT name_length = 0;
    EXPECT_EQ(SQLDescribeCol(h, column, name, sizeof name, &name_length, &d.type, &d.precision,
                             &d.scale, &d.nullable),
              SQL_SUCCESS);
    d.name = reinterpret_cast<char*>(name);
    // The reported length leaves out the terminator. This comparison holds only while the name
    // fits the 40-byte buffer.
    EXPECT_EQ(name_length, static_cast<SQLSMALLINT>(d.name.size()));
    EXPECT_EQ(SQLColAttributes(h, column, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &d.column_type),
              SQL_SUCCESS);
    char type_name[40] = {};
    SQLSMALLINT type_name_length = 0;
    EXPECT_EQ(SQLColAttributes(h, column, SQL_COLUMN_TYPE_NAME, type_name, sizeof type_name,
                               &type_name_length, nullptr),
              SQL_SUCCESS);
    d.type_name = type_name;
    return d;
}

void expectDescribed(SQLHSTMT h, const std::vector<Described>& want) {
    SQLSMALLINT count = 0;
    ASSERT_EQ(SQLNumResultCols(h, &count), SQL_SUCCESS);
    // A wrong count stops here, before the loop asks for columns that may not exist.
    ASSERT_EQ(count, static_cast<SQLSMALLINT>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        // Columns are numbered from 1, the expected list from 0.
        const Described got = describe(h, static_cast<SQLUSMALLINT>(i + 1));
        const Described& w = want[i];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(got.name, w.name);
        EXPECT_EQ(got.type, w.type);
        EXPECT_EQ(got.precision, w.precision);
        EXPECT_EQ(got.scale, w.scale);
        EXPECT_EQ(got.nullable, w.nullable);
        EXPECT_EQ(got.column_type, w.column_type);
        EXPECT_EQ(got.type_name, w.type_name);
    }
}

}  // namespace

TEST_F(DescribeTest, ServerTypesAsTheSettingsPresentThem) {
    // Without settings; the unnamed expression column is named by its number.
    const std::vector<Described> plain = {
        {"B", SQL_BLOB, 100, 0, 1, SQL_BLOB, "BLOB"},
        {"G", SQL_VARGRAPHIC, 10, 0, 1, SQL_VARGRAPHIC, "VARGRAPHIC"},
        {"C", SQL_CLOB, 1000000, 0, 1, SQL_CLOB, "CLOB"},
        {"4", SQL_INTEGER, 10, 0, 1, SQL_INTEGER, "INTeger"},
        {"V", SQL_VARCHAR, 20, 0, 1, SQL_VARCHAR, "VARCHAR"},
        {"D", SQL_DECIMAL, 9, 2, 1, SQL_DECIMAL, "DECimal"},
        {"I", SQL_INTEGER, 10, 0, 0, SQL_INTEGER, "INTeger"}};
    // A case lists only its differences from plain. The number in each pair is the zero-based
    // place in that list, so 1 means G, which is column 2 for the driver calls.
    struct Case {
        const char* settings;
        std::vector<std::pair<size_t, Described>> changed;  // columns that differ from plain
    };
    const Case cases[] = {
        {"", {}},
        // BitData 0: a BLOB is described as a CLOB, its column type stays BLOB.
        {"BitData=0\n", {{0, {"B", SQL_CLOB, 100, 0, 1, SQL_BLOB, "BLOB"}}}},
        // Graphic as character: VARGRAPHIC(10) is VARCHAR of 20 bytes.
        {"Patch2=7\n", {{1, {"G", SQL_VARCHAR, 20, 0, 1, SQL_VARCHAR, "VARGRAPHIC"}}}},
        // LongDataCompat: the large objects as long types, their type names
        // still their own; the large length is kept whole.
        {"LongDataCompat=1\n",
         {{0, {"B", SQL_LONGVARBINARY, 100, 0, 1, SQL_LONGVARBINARY, "BLOB"}},
          {2, {"C", SQL_LONGVARCHAR, 1000000, 0, 1, SQL_LONGVARCHAR, "CLOB"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Starting from a full copy of plain means that the columns a setting should leave alone
        // are checked as well.
        std::vector<Described> want = plain;
        for (const auto& [i, column] : c.changed) want[i] = column;
        SQLHSTMT h = openWith(c.settings);
        expectDescribed(h, want);
        // The statement is dropped before its connection is closed, and emptying stmts_ leaves no
        // freed handle in the list. The next case then gets a new connection with its own
        // settings.
        SQLFreeStmt(h, SQL_DROP);
        stmts_.clear();
        SQLDisconnect(hdbc_);
    }
}

TEST_F(DescribeTest, AttributesOfOneColumn) {
    SQLHSTMT h = openWith("");
    struct Number {
        SQLUSMALLINT column;
        SQLUSMALLINT attribute;
        SQLLEN value;
    };
    // The column numbers follow the query in openWith. Column 0 is accepted for the count, which
    // concerns the whole result. For D, DECIMAL(9,2), the length is 9 + 2 = 11, leaving room for a
    // sign and a decimal point. A character column such as V counts as unsigned because it is not
    // numeric.
    const Number numbers[] = {
        {0, SQL_COLUMN_COUNT, 7},
        {5, SQL_COLUMN_LENGTH, 20},
        {6, SQL_COLUMN_LENGTH, 11},  // precision + 2
        {6, SQL_COLUMN_DISPLAY_SIZE, 11},
        {1, SQL_COLUMN_DISPLAY_SIZE, 200},  // two hexadecimal digits a byte
        {7, SQL_COLUMN_NULLABLE, SQL_NO_NULLS},
        {4, SQL_COLUMN_NULLABLE, SQL_NULLABLE},
        {5, SQL_COLUMN_UNSIGNED, SQL_TRUE},
        {4, SQL_COLUMN_UNSIGNED, SQL_FALSE},
        {5, SQL_COLUMN_CASE_SENSITIVE, SQL_TRUE},
        {2, SQL_COLUMN_CASE_SENSITIVE, SQL_FALSE},
        {5, SQL_COLUMN_SEARCHABLE, SQL_SEARCHABLE},
        {3, SQL_COLUMN_SEARCHABLE, SQL_LIKE_ONLY},
        {6, SQL_COLUMN_SEARCHABLE, SQL_ALL_EXCEPT_LIKE},
        {5, SQL_COLUMN_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN},
        {5, SQL_COLUMN_MONEY, SQL_FALSE},
    };
    for (const Number& n : numbers) {
        // A start value that no attribute is expected to have shows that the call really wrote its
        // result.
        SQLLEN value = -12345;
        EXPECT_EQ(SQLColAttributes(h, n.column, n.attribute, nullptr, 0, nullptr, &value),
                  SQL_SUCCESS)
            << n.attribute;
        EXPECT_EQ(value, n.value) << "column " << n.column << " attribute " << n.attribute;
    }
    // A name cut by the buffer: 01004, the full length.
    char text[3] = {};
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLColAttributes(h, 4, SQL_COLUMN_TYPE_NAME, text, sizeof text, &length, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // Three bytes hold two characters and the terminator, so "INTeger" is cut to "IN" while the
    // length still reports all 7.
    EXPECT_STREQ(text, "IN");
    EXPECT_EQ(length, 7);
    EXPECT_EQ(firstState(h), "01004");
    // The empty strings of the table, owner and qualifier.
    EXPECT_EQ(SQLColAttributes(h, 1, SQL_COLUMN_TABLE_NAME, text, sizeof text, &length, nullptr),
              SQL_SUCCESS);
    // The variable still held 7 from the previous call, so 0 shows that it was written.
    EXPECT_EQ(length, 0);
    // Refusals: attribute 19 (1250 is accepted), column 0, 8.
    SQLLEN value = 0;
    EXPECT_EQ(SQLColAttributes(h, 1, 19, nullptr, 0, nullptr, &value), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1091");
    EXPECT_EQ(SQLColAttributes(h, 1, SQL_COLUMN_DISTINCT_TYPE, text, sizeof text, &length, nullptr),
              SQL_SUCCESS);
    // The query has seven columns, so 8 is the first number past the end.
    EXPECT_EQ(SQLColAttributes(h, 8, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &value), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1002");
    EXPECT_EQ(SQLDescribeCol(h, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1002");
    // A cut column name: 01004, the full length.
    SQLCHAR name[2] = {};
    SQLSMALLINT name_length = 0;
    // The name of the expression column is its number, "4", which fits the two-byte buffer
    // together with its terminator. The call therefore succeeds without a warning.
    EXPECT_EQ(
        SQLDescribeCol(h, 4, name, sizeof name, &name_length, nullptr, nullptr, nullptr, nullptr),
        SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "4");
    // A negative buffer length is refused with S1090, although the column itself exists.
    EXPECT_EQ(SQLDescribeCol(h, 5, name, -1, &name_length, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1090");
}

TEST_F(DescribeTest, NothingPreparedAndNoCountPointer) {
    writeIni("");
    hdbc_ = newDbc();
    ASSERT_EQ(connect(hdbc_, "SAMPLE"), SQL_SUCCESS);
    // Nothing has been prepared or run on this statement, so both calls below are out of sequence
    // and give S1010. The null pointers passed to SQLDescribeCol do not change that.
    SQLHSTMT h = newStmt();
    SQLSMALLINT count = -1;
    EXPECT_EQ(SQLNumResultCols(h, &count), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1010");
    EXPECT_EQ(SQLDescribeCol(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1010");
    // The type information gives the statement a result set without needing a table. The missing
    // count pointer is then the only reason left for the error S1009.
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_INTEGER), SQL_SUCCESS);
    EXPECT_EQ(SQLNumResultCols(h, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1009");
}
