// SQLGetTypeInfo: the rows of the type table for the connection's server
// class, in table order, as the connection's settings show them.
#include "results_fixture.h"

namespace {

struct TypeRow {
    std::string name;
    SQLSMALLINT data_type;
};

// TYPE_NAME and DATA_TYPE of every row a statement's result holds.
std::vector<TypeRow> typeRows(SQLHSTMT h) {
    // Binds the first two columns, reads to the end and returns copies of the rows. The caller
    // must have an open result on the statement; the cursor stays open afterwards, as only the
    // bindings are released.
    std::vector<TypeRow> rows;
    SQLCHAR name[130] = {};
    SQLLEN name_length = 0, type_length = 0;
    SQLSMALLINT data_type = 0;
    // The fatal ASSERT macros return without a value and so cannot be used in a function that
    // returns a vector; EXPECT is used throughout.
    EXPECT_EQ(SQLBindCol(h, 1, SQL_C_CHAR, name, sizeof name, &name_length), SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(h, 2, SQL_C_SHORT, &data_type, 0, &type_length), SQL_SUCCESS);
    SQLRETURN rc;
    // Each fetch overwrites the same two variables, so the name is copied into the row before the
    // next one. Any code but SQL_SUCCESS ends the loop, a warning included, and the check after it
    // then tells a normal end from an early stop.
    while ((rc = SQLFetch(h)) == SQL_SUCCESS)
        rows.push_back({reinterpret_cast<char*>(name), data_type});
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
    // The buffers go out of scope.
    EXPECT_EQ(SQLFreeStmt(h, SQL_UNBIND), SQL_SUCCESS);
    return rows;
}

// Turns each row into one string, such as "DECimal 3", so that a failed comparison prints names
// and type numbers readably.
std::vector<std::string> namesOf(const std::vector<TypeRow>& rows) {
    std::vector<std::string> names;
    for (const TypeRow& r : rows) names.push_back(r.name + " " + std::to_string(r.data_type));
    return names;
}

// One server personality and the rows SQLGetTypeInfo must give for it, in the form namesOf
// produces.
struct FamilyCase {
    const char* personality;
    std::vector<std::string> rows;  // TYPE_NAME and DATA_TYPE, in order
};

class TypeInfoByClassTest : public ResultsTest, public ::testing::WithParamInterface<FamilyCase> {
protected:
    // The parameter is already available when SetUp runs, so the fixture can ask for the
    // personality that early.
    std::string personality() const override { return GetParam().personality; }
};

}  // namespace

TEST_P(TypeInfoByClassTest, AllTypesAreTheClassRowsInTableOrder) {
    SQLHSTMT h = newStmt();
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_ALL_TYPES), SQL_SUCCESS) << errorText(h);
    // Comparing whole vectors checks the number of rows, their order and the exact spelling at
    // once, so a new, missing or moved row fails the test.
    EXPECT_EQ(namesOf(typeRows(h)), GetParam().rows);
}

// The lists differ in a few places. ws-a1 is ws-b2 without the two large object rows, 15 rows
// against 17. Both give FLOAT twice, for types 6 and 8, and have no type 7, while the other
// classes use FLOAT, REAL and DOUBLE PRECISION for 6, 7 and 8. mainframe and hostsys share the
// same 16 rows, and midrange has those less the two LONG VARCHAR ones. Spelling counts as well:
// NUMeric in the ws lists, NUMERIC in the rest.
INSTANTIATE_TEST_SUITE_P(
    Families, TypeInfoByClassTest,
    ::testing::Values(
        FamilyCase{"ws-b2",
                   {"BLOB -98", "CLOB -99", "LONG VARCHAR FOR BIT DATA -4",
                    "VARCHAR () FOR BIT DATA -3", "CHARacter () FOR BIT DATA -2", "LONG VARCHAR -1",
                    "CHARacter 1", "NUMeric 2", "DECimal 3", "INTeger 4", "SMALLINT 5", "FLOAT 6",
                    "FLOAT 8", "DATE 9", "TIME 10", "TIMESTAMP 11", "VARCHAR 12"}},
        FamilyCase{"ws-a1",
                   {"LONG VARCHAR FOR BIT DATA -4", "VARCHAR () FOR BIT DATA -3",
                    "CHARacter () FOR BIT DATA -2", "LONG VARCHAR -1", "CHARacter 1", "NUMeric 2",
                    "DECimal 3", "INTeger 4", "SMALLINT 5", "FLOAT 6", "FLOAT 8", "DATE 9",
                    "TIME 10", "TIMESTAMP 11", "VARCHAR 12"}},
        // Rows 3, 6, 9, 11, 14, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 31.
        FamilyCase{"mainframe",
                   {"LONG VARCHAR FOR BIT DATA -4", "VARCHAR () FOR BIT DATA -3",
                    "CHARacter () FOR BIT DATA -2", "LONG VARCHAR -1", "CHARacter 1", "NUMERIC 2",
                    "DECimal 3", "INTeger 4", "SMALLINT 5", "FLOAT 6", "REAL 7",
                    "DOUBLE PRECISION 8", "DATE 9", "TIME 10", "TIMESTAMP 11", "VARCHAR 12"}},
        FamilyCase{"hostsys",
                   {"LONG VARCHAR FOR BIT DATA -4", "VARCHAR () FOR BIT DATA -3",
                    "CHARacter () FOR BIT DATA -2", "LONG VARCHAR -1", "CHARacter 1", "NUMERIC 2",
                    "DECimal 3", "INTeger 4", "SMALLINT 5", "FLOAT 6", "REAL 7",
                    "DOUBLE PRECISION 8", "DATE 9", "TIME 10", "TIMESTAMP 11", "VARCHAR 12"}},
        // The midrange classes have no long types.
        FamilyCase{"midrange",
                   {"VARCHAR () FOR BIT DATA -3", "CHARacter () FOR BIT DATA -2", "CHARacter 1",
                    "NUMERIC 2", "DECimal 3", "INTeger 4", "SMALLINT 5", "FLOAT 6", "REAL 7",
                    "DOUBLE PRECISION 8", "DATE 9", "TIME 10", "TIMESTAMP 11", "VARCHAR 12"}}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter name, so "ws-b2"
        // becomes "ws_b2".
        std::string name = info.param.personality;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

namespace {

// A connection whose data source carries settings of its own.
class TypeInfoSettingsTest : public ResultsTest {
protected:
    void SetUp() override {
        // ConnectTest's set-up is called directly, passing over the one in ResultsTest, because
        // these tests connect by themselves once their settings are written.
        ConnectTest::SetUp();
        createDatabase("SAMPLE");
    }
    // The settings go under the data source's section, each line ending in a newline; an empty
    // string leaves just the section header. The file has to be written before the connect, which
    // is meant to pick the settings up.
    void connectWith(const std::string& settings) {
        writeIni("[SAMPLE]\n" + settings);
        hdbc_ = newDbc();
        ASSERT_EQ(connect(hdbc_, "SAMPLE"), SQL_SUCCESS);
    }
};

}  // namespace

TEST_F(TypeInfoSettingsTest, RowColumnsAndNulls) {
    connectWith("");
    SQLHSTMT h = newStmt();
    // Asking for one type gives only its rows: DECIMAL has exactly one, as the second fetch below
    // confirms.
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_DECIMAL), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(h, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 15);
    ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
    char text[130];
    SQLLEN length = 0;
    SQLINTEGER size = 0;
    ASSERT_EQ(SQLGetData(h, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "DECimal");
    ASSERT_EQ(SQLGetData(h, 3, SQL_C_LONG, &size, 0, &length), SQL_SUCCESS);
    EXPECT_EQ(size, 31);
    // LITERAL_PREFIX and LOCAL_TYPE_NAME are null, CREATE_PARAMS has a text,
    // the scales are numbers
    EXPECT_EQ(SQLGetData(h, 4, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    // A null is a successful call with SQL_NULL_DATA in the length. The content of text says
    // nothing about it and is not looked at.
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_EQ(SQLGetData(h, 6, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "(precision,scale)");
    EXPECT_EQ(SQLGetData(h, 13, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQL_NULL_DATA);
    // Starting from -1 makes sure that the 31 was really delivered.
    SQLSMALLINT scale = -1;
    EXPECT_EQ(SQLGetData(h, 15, SQL_C_SHORT, &scale, 0, &length), SQL_SUCCESS);
    EXPECT_EQ(scale, 31);
    // Reaching the end does not close the cursor, which is why the next call is refused with 24000
    // until SQL_CLOSE.
    EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
    // a second call needs the cursor closed
    EXPECT_EQ(SQLGetTypeInfo(h, SQL_ALL_TYPES), SQL_ERROR);
    EXPECT_EQ(firstState(h), "24000");
    ASSERT_EQ(SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLGetTypeInfo(h, SQL_INTEGER), SQL_SUCCESS);
}

TEST_F(TypeInfoSettingsTest, TypesRefusedOrEmpty) {
    connectWith("");
    SQLHSTMT h = newStmt();
    // BIT, TINYINT, BIGINT: an empty result
    const SQLSMALLINT empty[] = {SQL_BIT, SQL_TINYINT, SQL_BIGINT};
    // These types are accepted but have no row, so the call succeeds and opens a cursor that is at
    // its end at once. It still has to be closed before the next pass.
    for (SQLSMALLINT t : empty) {
        ASSERT_EQ(SQLGetTypeInfo(h, t), SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(h), SQL_NO_DATA_FOUND);
        SQLFreeStmt(h, SQL_CLOSE);
    }
    // the locator types, and graphic types while they are disabled
    const SQLSMALLINT refused[] = {SQL_CLOB_LOCATOR, SQL_BLOB_LOCATOR, SQL_DBCLOB_LOCATOR,
                                   SQL_VARGRAPHIC, -9};
    // No close is needed between these calls: a refused request leaves no cursor open, otherwise
    // the second pass would give 24000 instead of S1004.
    for (SQLSMALLINT t : refused) {
        EXPECT_EQ(SQLGetTypeInfo(h, t), SQL_ERROR) << t;
        EXPECT_EQ(firstState(h), "S1004") << t;
    }
}

TEST_F(TypeInfoSettingsTest, LongDataCompatShowsLargeObjectsAsLongTypes) {
    connectWith("LongDataCompat=1\n");
    SQLHSTMT h = newStmt();
    // With the setting on, a request for the long type finds the CLOB row, and that row shows
    // SQL_LONGVARCHAR as its type. Without it, CLOB is listed as -99.
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_LONGVARCHAR), SQL_SUCCESS);
    const auto rows = typeRows(h);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "CLOB");
    EXPECT_EQ(rows[0].data_type, SQL_LONGVARCHAR);
    // all types: no row of the long types themselves
    SQLFreeStmt(h, SQL_CLOSE);
    // typeRows leaves the cursor open, so the close above must come before this second request.
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_ALL_TYPES), SQL_SUCCESS);
    for (const TypeRow& r : typeRows(h)) EXPECT_EQ(r.name.find("LONG"), std::string::npos);
}

TEST_F(TypeInfoSettingsTest, GraphicTypesAndLargeObjectSizes) {
    connectWith("Graphic=1\nLOBMaxColumnSize=1000000\n");
    SQLHSTMT h = newStmt();
    // The same request is refused with S1004 while graphic types are disabled. With Graphic=1 it
    // finds the VARGRAPHIC row, which carries SQL_VARGRAPHIC as its type.
    ASSERT_EQ(SQLGetTypeInfo(h, -9), SQL_SUCCESS);
    auto rows = typeRows(h);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "VARGRAPHIC");
    EXPECT_EQ(rows[0].data_type, SQL_VARGRAPHIC);
    struct Size {
        SQLSMALLINT type;
        SQLINTEGER size;
    };
    // LOBMaxColumnSize counts bytes. A BLOB shows the full 1000000, while a DBCLOB is sized in
    // double-byte characters and shows half, 1000000 / 2 = 500000.
    for (const Size s : {Size{SQL_DBCLOB, 500000}, Size{SQL_BLOB, 1000000}}) {
        // In the first pass this closes the cursor left by typeRows, later the one from the pass
        // before.
        SQLFreeStmt(h, SQL_CLOSE);
        ASSERT_EQ(SQLGetTypeInfo(h, s.type), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h), SQL_SUCCESS);
        SQLINTEGER size = 0;
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(h, 3, SQL_C_LONG, &size, 0, &length), SQL_SUCCESS);
        EXPECT_EQ(size, s.size) << s.type;
    }
}

TEST_F(TypeInfoSettingsTest, DescribedAsADriverBuiltResult) {
    connectWith("");
    SQLHSTMT h = newStmt();
    ASSERT_EQ(SQLGetTypeInfo(h, SQL_ALL_TYPES), SQL_SUCCESS);
    // The description expected of one result column. No row is fetched in this test: the
    // description is there as soon as SQLGetTypeInfo returns.
    struct Column {
        SQLUSMALLINT number;
        const char* name;
        SQLSMALLINT type;
        SQLULEN precision;
        SQLSMALLINT nullable;
    };
    // The first column, one in the middle and the last of the fifteen are checked, covering a text
    // column without nulls and two nullable number columns.
    for (const Column c : {Column{1, "TYPE_NAME", SQL_VARCHAR, 128, SQL_NO_NULLS},
                           Column{3, "COLUMN_SIZE", SQL_INTEGER, 10, SQL_NULLABLE},
                           Column{15, "MAXIMUM_SCALE", SQL_SMALLINT, 5, SQL_NULLABLE}}) {
        SQLCHAR name[40] = {};
        SQLSMALLINT name_length = 0, type = 0, scale = -1, nullable = -1;
        SQLULEN precision = 0;
        ASSERT_EQ(SQLDescribeCol(h, c.number, name, sizeof name, &name_length, &type, &precision,
                                 &scale, &nullable),
                  SQL_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char*>(name), c.name);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(precision, c.precision) << c.name;
        EXPECT_EQ(nullable, c.nullable) << c.name;
    }
    // a driver-built result is read-only and its columns not searchable
    SQLLEN value = -1;
    ASSERT_EQ(SQLColAttributes(h, 1, SQL_COLUMN_SEARCHABLE, nullptr, 0, nullptr, &value),
              SQL_SUCCESS);
    EXPECT_EQ(value, SQL_UNSEARCHABLE);
    ASSERT_EQ(SQLColAttributes(h, 1, SQL_COLUMN_UPDATABLE, nullptr, 0, nullptr, &value),
              SQL_SUCCESS);
    EXPECT_EQ(value, SQL_ATTR_READONLY);
    // The result has 15 columns, so 16 is the first number out of range.
    EXPECT_EQ(SQLDescribeCol(h, 16, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              SQL_ERROR);
    EXPECT_EQ(firstState(h), "S1002");
}
