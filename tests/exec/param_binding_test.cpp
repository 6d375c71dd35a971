// SQLBindParameter, SQLSetParam and SQLBindFileToParam: what a parameter
// record holds after a bind, and the binds that are refused.

#include <limits>

#include "base/sqlda.h"
#include "exec/param_binding.h"
#include "statement_fixture.h"

namespace {

// Binds parameters through the public calls and then reads the driver's own record of each, found
// by marker number in the statement's block. SetUp gives every test a connection and a statement;
// tests that need a connection option or another server open a second pair. Most tests stop at the
// record, so their buffers are never read. The others go on to execute an INSERT and query the
// table, which shows that the record also leads to the right value in the right column.
class ParamBinding : public StatementTest {
protected:
    SQLHDBC h = SQL_NULL_HDBC;
    SQLHSTMT s = SQL_NULL_HSTMT;
    SQLINTEGER value = 0;
    char text[64] = "abc";
    SQLLEN length = SQL_NTS;

    void SetUp() override {
        StatementTest::SetUp();
        h = open();
        s = newStmt(h);
    }
    // Picks the buffer by C type: character and binary types get text, all others get the 4-byte
    // value. Wider types such as SQL_C_TIMESTAMP also point at value, so such a binding serves to
    // inspect the record and must not be executed.
    SQLRETURN bind(SQLUSMALLINT n, SQLSMALLINT kind, SQLSMALLINT c_type, SQLSMALLINT sql_type,
                   SQLULEN precision, SQLSMALLINT scale, SQLLEN buffer_length = 64) {
        void* data = c_type == SQL_C_CHAR || c_type == SQL_C_BINARY ? static_cast<void*>(text)
                                                                    : static_cast<void*>(&value);
        return SQLBindParameter(s, n, kind, c_type, sql_type, precision, scale, data, buffer_length,
                                &length);
    }
    // Gives null for a marker that has no binding, so check for that before reading a field.
    const cli_param* record(int n) { return CLI_findParam(blockOf(s), n); }
};

TEST_F(ParamBinding, RefusedBindsAndTheirStates) {
    struct Case {
        const char* what;
        SQLUSMALLINT number;
        SQLSMALLINT kind, c_type, sql_type;
        SQLULEN precision;
        SQLSMALLINT scale;
        SQLLEN buffer_length;
        const char* state;
    };
    // 2147483648, the first value a signed 32-bit integer would turn negative. The cast comes
    // before the addition, because adding 1 to the int32_t maximum would overflow.
    const SQLULEN huge = static_cast<SQLULEN>(std::numeric_limits<int32_t>::max()) + 1;
    // Each row spoils one thing, so its state names the check that refused it. The two huge
    // precisions look for narrowing: cut to 32 bits, 2^32 + 10 would become 10, a good VARCHAR
    // length, and the bind would wrongly succeed. Precision 0 is refused for DECIMAL, though a
    // character type accepts it.
    const Case cases[] = {
        {"kind", 1, 3, SQL_C_LONG, SQL_INTEGER, 0, 0, 0, "S1105"},
        {"C type", 1, SQL_PARAM_INPUT, 12345, SQL_INTEGER, 0, 0, 0, "S1003"},
        {"SQL type", 1, SQL_PARAM_INPUT, SQL_C_LONG, 12345, 0, 0, 0, "S1004"},
        {"type of the class", 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_BIGINT, 0, 0, 0, "S1C00"},
        {"conversion", 1, SQL_PARAM_INPUT, SQL_C_DATE, SQL_INTEGER, 0, 0, 0, "07006"},
        {"number", 0, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, 0, "S1093"},
        {"VARCHAR too long", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40000, 0, 64, "S1104"},
        {"2^31 is not negative", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CLOB, huge, 0, 64, "S1104"},
        {"2^32 + 10", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, (SQLULEN{1} << 32) + 10, 0, 64,
         "S1104"},
        {"DECIMAL precision 0", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 0, 0, 64, "S1104"},
        {"DECIMAL scale", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 5, 6, 64, "S1094"},
        {"negative scale", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 5, -1, 64, "S1094"},
        {"timestamp text scale", 1, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_VARCHAR, 30, 7, 0,
         "S1094"},
        {"buffer length", 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, -5, "S1090"},
    };
    // A good binding first: every refusal leaves it as it was.
    ASSERT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0), SQL_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            bind(c.number, c.kind, c.c_type, c.sql_type, c.precision, c.scale, c.buffer_length),
            SQL_ERROR);
        EXPECT_EQ(state(s), c.state);
        // Stops the test before the next lines would read through a null pointer.
        ASSERT_NE(record(1), nullptr);
        EXPECT_EQ(record(1)->sql_type, SQL_INTEGER);
        EXPECT_EQ(record(1)->c_type, SQL_C_LONG);
    }
    // Calls the API directly because bind() passes real addresses for both the data and the
    // length. With both null there is nothing to take a value from.
    EXPECT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, nullptr, 0, nullptr),
        SQL_ERROR);
    EXPECT_EQ(state(s), "S1009");
    // The refused bind of marker 2 must not have raised the highest number.
    EXPECT_EQ(blockOf(s)->highest_bound_param, 1);
}

TEST_F(ParamBinding, TheRecordHoldsTheFoldedAndFittedTypes) {
    // precision 0 of a character type: the class's largest
    ASSERT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0), SQL_SUCCESS);
    EXPECT_EQ(record(1)->precision, 4000u);
    // a long value of a varying type takes the long type
    ASSERT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20000, 0), SQL_SUCCESS);
    // 20000 lies above the 4000 that precision 0 gave, yet it is accepted by changing the type,
    // while 40000 is refused in the test above. The SQLDA type has to follow the changed SQL type.
    EXPECT_EQ(record(1)->sql_type, SQL_LONGVARCHAR);
    EXPECT_EQ(record(1)->sqlda_type, CLI_SQLDA_LONGVARCHAR);
    // REAL travels as DOUBLE
    ASSERT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &value, 0, nullptr),
        SQL_SUCCESS);
    // This bind declares SQL_DOUBLE itself, so nothing was promoted and the flag stays 0.
    EXPECT_EQ(record(2)->real_promoted, 0);
    // SQL_C_DEFAULT takes the SQL type's own C type
    ASSERT_EQ(bind(3, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_INTEGER, 0, 0), SQL_SUCCESS);
    EXPECT_EQ(record(3)->c_type, SQL_C_LONG);
    EXPECT_EQ(record(3)->sqlda_type, CLI_SQLDA_INTEGER);
    EXPECT_EQ(record(3)->sqlda_type_from_sql, 0);
    // a timestamp keeps six fraction digits
    ASSERT_EQ(bind(4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_TIMESTAMP, 26, 2), SQL_SUCCESS);
    // The scale of 2 passed in is replaced, not kept.
    EXPECT_EQ(record(4)->scale, 6);
    // old codes of the large-object types are folded
    ASSERT_EQ(bind(5, SQL_PARAM_INPUT, SQL_C_CHAR, 40, 0, 0), SQL_SUCCESS);
    EXPECT_EQ(record(5)->sql_type, SQL_CLOB);
    // binding marker 7 alone raises the highest number to 7
    ASSERT_EQ(bind(7, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0), SQL_SUCCESS);
    EXPECT_EQ(blockOf(s)->highest_bound_param, 7);
    // Numbers may have gaps: six records exist, the highest number is 7, and looking up the
    // unbound 6 gives null.
    EXPECT_EQ(record(6), nullptr);
    // SQL_RESET_PARAMS forgets them all
    ASSERT_EQ(SQLFreeStmt(s, SQL_RESET_PARAMS), SQL_SUCCESS);
    EXPECT_EQ(record(1), nullptr);
    EXPECT_EQ(blockOf(s)->highest_bound_param, 0);
}

TEST_F(ParamBinding, LongDataCompatBindsLongTypesAsLargeObjects) {
    // The option belongs to the connection, so this test needs its own and leaves the fixture's
    // statement alone.
    SQLHSTMT t = newStmt(open("LongDataCompat=1"));
    char data[8] = "x";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(t, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, data,
                               sizeof data, &nts),
              SQL_SUCCESS);
    EXPECT_EQ(CLI_findParam(blockOf(t), 1)->sql_type, SQL_CLOB);
    ASSERT_EQ(SQLBindParameter(t, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0, data,
                               sizeof data, &nts),
              SQL_SUCCESS);
    EXPECT_EQ(CLI_findParam(blockOf(t), 2)->sql_type, SQL_BLOB);
}

TEST_F(ParamBinding, SetParamBindsAnInputWithoutABufferLength) {
    SQLINTEGER v = 5;
    ASSERT_EQ(SQLSetParam(s, 1, SQL_C_LONG, SQL_INTEGER, 0, 0, &v, nullptr), SQL_SUCCESS);
    EXPECT_EQ(record(1)->kind, SQL_PARAM_INPUT);
    // SQLSetParam has no argument for the direction or the buffer length, so the record gets input
    // and -1 for them.
    EXPECT_EQ(record(1)->buffer_length, -1);
    ASSERT_EQ(run(h, "CREATE TABLE S (V INTEGER)"), SQL_SUCCESS);
    // The binding was made before the statement had a text, and it must still hold when this one
    // runs.
    ASSERT_EQ(direct(s, "INSERT INTO S VALUES (?)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("S", "V = 5"), 1);
}

TEST_F(ParamBinding, FileBindingsAreLargeObjectInputsOfTheCurrentFamilies) {
    // Nothing here is executed, so the file need not exist.
    char name[64] = "/tmp/none";
    SQLSMALLINT name_length = SQL_NTS;
    SQLUINTEGER options = 2;  // read the file
    SQLLEN indicator = 0;
    EXPECT_EQ(SQLBindFileToParam(s, 1, SQL_INTEGER, (SQLCHAR*)name, &name_length, &options,
                                 sizeof name, &indicator),
              SQL_ERROR);
    EXPECT_EQ(state(s), "S1004");
    EXPECT_EQ(SQLBindFileToParam(s, 1, SQL_CLOB, (SQLCHAR*)name, &name_length, nullptr, sizeof name,
                                 &indicator),
              SQL_ERROR);
    EXPECT_EQ(state(s), "S1009");
    EXPECT_EQ(
        SQLBindFileToParam(s, 1, SQL_CLOB, (SQLCHAR*)name, &name_length, &options, -1, &indicator),
        SQL_ERROR);
    EXPECT_EQ(state(s), "S1090");
    ASSERT_EQ(SQLBindFileToParam(s, 2, SQL_BLOB, (SQLCHAR*)name, &name_length, &options,
                                 sizeof name, &indicator),
              SQL_SUCCESS);
    EXPECT_EQ(record(2)->file_bound, 1);
    EXPECT_EQ(record(2)->sqlda_type, CLI_SQLDA_BLOB_FILE);
    // a midrange server has no file references: refused before the other checks
    SQLHSTMT mid = newStmt(open("", "midrange-v36"));
    // The marker number, type, pointers and length would each be refused on their own. Getting
    // S1C00 instead of S1093, S1004, S1009 or S1090 proves that the server check comes first.
    EXPECT_EQ(SQLBindFileToParam(mid, 0, SQL_INTEGER, nullptr, nullptr, nullptr, -1, nullptr),
              SQL_ERROR);
    EXPECT_EQ(state(mid), "S1C00");
}

}  // namespace

namespace {

// Patch1 0x10000 with the markers described: quoted literals become
// parameters the driver binds itself, and the application's bindings keep
// the numbers of its own markers.
TEST_F(ParamBinding, DriverBoundLiteralsLeaveTheApplicationsNumbering) {
    SQLHDBC g = open("Patch1=65536");
    // The rest of the test depends on described markers, so it stops here if the connection does
    // not have them.
    ASSERT_EQ(CLI_testDbcOf(g)->describe_param, 1);
    ASSERT_EQ(run(g, "CREATE TABLE G (A VARCHAR(8), B VARCHAR(8), C INTEGER)"), SQL_SUCCESS);
    SQLHSTMT t = newStmt(g);
    char b[9] = "app";
    SQLLEN nts = SQL_NTS;
    SQLINTEGER c = 5;
    ASSERT_EQ(
        SQLBindParameter(t, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, b, sizeof b, &nts),
        SQL_SUCCESS);
    ASSERT_EQ(bindInteger(t, 2, &c), SQL_SUCCESS);
    // The literal becomes marker 1 and moves the application's 1 and 2 to 2 and 3, which makes
    // three markers in all. Its doubled quote must be undone once, so that the stored value is
    // it's.
    ASSERT_EQ(prepare(t, "INSERT INTO G VALUES ('it''s', ?, ?)"), SQL_SUCCESS) << state(t);
    EXPECT_EQ(blockOf(t)->markers, 3);
    ASSERT_NE(CLI_findParam(blockOf(t), 1), nullptr);
    EXPECT_EQ(CLI_findParam(blockOf(t), 1)->driver_copy, 1);
    ASSERT_EQ(SQLExecute(t), SQL_SUCCESS) << state(t);
    EXPECT_EQ(countSeen("G", "A = 'it''s' AND B = 'app' AND C = 5"), 1);
    // a new text takes the application's bindings along
    ASSERT_EQ(prepare(t, "INSERT INTO G VALUES ('x', ?, ?)"), SQL_SUCCESS) << state(t);
    // The application's 1 and 2 must be mapped to 2 and 3 afresh. Adding to the shift of the
    // previous text would give 3 and 4 and leave marker 2 without a value.
    ASSERT_EQ(SQLExecute(t), SQL_SUCCESS) << state(t);
    EXPECT_EQ(countSeen("G", "A = 'x' AND B = 'app' AND C = 5"), 1);
    ASSERT_EQ(prepare(t, "INSERT INTO G (B, C) VALUES (?, ?)"), SQL_SUCCESS) << state(t);
    // With no literal in the text the application's bindings go back to 1 and 2. A driver record
    // left on marker 1 would put 'x' into B.
    ASSERT_EQ(SQLExecute(t), SQL_SUCCESS) << state(t);
    EXPECT_EQ(countSeen("G", "A IS NULL AND B = 'app' AND C = 5"), 1);
}

}  // namespace
