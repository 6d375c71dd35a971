// The input SQLDAs built from the bound parameters: length and indicator
// rules, values used in place or converted, file references, parameter
// arrays, and the Patch1 rules that retype a parameter for one execution.

#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/sqlda.h"
#include "exec/param_binding.h"
#include "statement_fixture.h"

namespace {

// Gives the tests a look at the descriptors an execution leaves in the statement block, so they
// can check how a value was passed and not just what reached the table.
class InputDescriptors : public StatementTest {
protected:
    // The variable of marker j (from 0) in row r's input SQLDA.
    static cli_sqlvar* variable(SQLHSTMT s, int r, int j) {
        cli_stmt* stmt = blockOf(s);
        // There is one SQLDA per parameter row. The result is null when none has been built or r
        // is past the rows in use; j is not checked and must be below the number of markers.
        if (stmt->row_sqldas.slots == nullptr || r >= stmt->row_sqldas.used) return nullptr;
        return &static_cast<cli_sqlda*>(stmt->row_sqldas.slots[r])->sqlvar[j];
    }
};

// The length cell is judged when the statement executes, not when it is bound, so each binding
// succeeds and the refusal is expected from SQLExecute.
TEST_F(InputDescriptors, LengthCellsMustFitTheirTypes) {
    SQLHDBC h = open("", "ws-b2-v2");
    ASSERT_EQ(run(h, "CREATE TABLE L (C CHAR(20), V VARCHAR(20), B VARCHAR(8) FOR BIT DATA)"),
              SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    // The text has 12 characters, and the expected states depend on it: it fits precision 20 but
    // not the 10 of the CHAR case.
    char text[32] = "twelve bytes";
    SQLLEN cell = SQL_NTS;
    struct Case {
        const char* what;
        int16_t c_type, sql_type;
        SQLULEN precision;
        bool data;
        SQLLEN cell;
        const char* state;  // "" when it runs
    };
    // A null data pointer is accepted with length 0 but not with SQL_NTS, which would need a
    // string to measure. SQL_NTS is also refused for binary data, where a zero byte is ordinary
    // content. In the last row the bound precision of 10 is the limit, since the column itself
    // would take 20.
    const Case cases[] = {
        {"NTS with data", SQL_C_CHAR, SQL_VARCHAR, 20, true, SQL_NTS, ""},
        {"NTS without data", SQL_C_CHAR, SQL_VARCHAR, 20, false, SQL_NTS, "22005"},
        {"binary NTS", SQL_C_BINARY, SQL_VARBINARY, 8, true, SQL_NTS, "22005"},
        {"negative count", SQL_C_CHAR, SQL_VARCHAR, 20, true, -7, "22005"},
        {"empty without data", SQL_C_CHAR, SQL_VARCHAR, 20, false, 0, ""},
        {"longer than CHAR", SQL_C_CHAR, SQL_CHAR, 10, true, SQL_NTS, "22001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Picks the column whose type matches the parameter, so that a refusal comes from the
        // length cell and not from a mismatch between parameter and column.
        const char* column = c.sql_type == SQL_CHAR ? "C" : c.sql_type == SQL_VARCHAR ? "V" : "B";
        ASSERT_EQ(prepare(s, std::string("INSERT INTO L (") + column + ") VALUES (?)"),
                  SQL_SUCCESS);
        cell = c.cell;
        ASSERT_EQ(SQLBindParameter(s, 1, SQL_PARAM_INPUT, c.c_type, c.sql_type, c.precision, 0,
                                   c.data ? text : nullptr, sizeof text, &cell),
                  SQL_SUCCESS)
            << state(s);
        // The prepare belongs to the set-up, so the log is cleared after it and the check for zero
        // executes below concerns this SQLExecute.
        rtTestClearCallLog();
        const SQLRETURN rc = SQLExecute(s);
        if (c.state[0] == '\0') {
            EXPECT_EQ(rc, SQL_SUCCESS) << state(s);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_EQ(state(s), c.state);
            EXPECT_EQ(calls(CLI_RT_EXECUTE), 0) << "nothing sent";
        }
    }
    // Two of the cases run, and each leaves its own value: the twelve characters measured from the
    // terminator, and the empty string sent without data.
    EXPECT_EQ(countSeen("L", "V = 'twelve bytes'"), 1);
    EXPECT_EQ(countSeen("L", "V = ''"), 1);
}

TEST_F(InputDescriptors, ValuesOfTheirOwnFormAreUsedInPlaceOthersConverted) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE W (I INTEGER, V VARCHAR(10))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO W VALUES (?, ?)"), SQL_SUCCESS);
    SQLINTEGER i = 5;
    // Ten characters for the column and one byte for the terminator.
    char v[11] = "abc";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(bindInteger(s, 1, &i), SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, v, sizeof v, &nts),
        SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // The descriptor can point straight at the caller's variable because SQL_C_LONG and INTEGER
    // have the same form. A VARCHAR in an SQLDA starts with a two-byte length that the C string
    // lacks, so its value has to be built elsewhere.
    EXPECT_EQ(variable(s, 0, 0)->sqldata, &i) << "an INTEGER is taken where it lies";
    EXPECT_NE(variable(s, 0, 1)->sqldata, static_cast<void*>(v)) << "a VARCHAR gets its prefix";
    // the next execution reads the buffers anew
    i = 6;
    std::strcpy(v, "defghij");
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // The converted copy must be made afresh each time; had the first one been reused, this row
    // would hold 6 with 'abc'.
    EXPECT_EQ(countSeen("W", "I = 6 AND V = 'defghij'"), 1);
    EXPECT_EQ(countSeen("W"), 2);
}

TEST_F(InputDescriptors, ATimestampRetypedByThePatchSwitchesOnlyForThatExecution) {
    // The value 12 is 4 + 8, so both retyping rules are on for this connection.
    SQLHDBC h = open("Patch1=12", "ws-b2-v2");  // 0x4 midnight as DATE, 0x8 1899-12-30 as TIME
    ASSERT_EQ(run(h, "CREATE TABLE TS (K INTEGER, V VARCHAR(30))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO TS VALUES (?, ?)"), SQL_SUCCESS);
    SQLINTEGER k = 1;
    // The time fields are zero, so this first value falls under the midnight rule and goes out as
    // a DATE.
    TIMESTAMP_STRUCT ts{1999, 5, 1, 0, 0, 0, 0};
    ASSERT_EQ(bindInteger(s, 1, &k), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 26, 6, &ts, 0,
                               nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // The lowest bit of sqltype says whether the variable may be null. Masking it off lets the
    // test compare the type alone.
    EXPECT_EQ(variable(s, 0, 1)->sqltype & ~1, CLI_SQLDA_DATE);
    k = 2;
    // Neither midnight nor 1899-12-30: the type must return to TIMESTAMP after an execution that
    // used DATE, without preparing or binding again.
    ts = {1999, 5, 1, 10, 20, 30, 0};
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(variable(s, 0, 1)->sqltype & ~1, CLI_SQLDA_TIMESTAMP);
    k = 3;
    // The date is 1899-12-30 and the time isn't midnight, so the second rule applies and just the
    // time is sent.
    ts = {1899, 12, 30, 10, 20, 30, 0};
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(variable(s, 0, 1)->sqltype & ~1, CLI_SQLDA_TIME);
    EXPECT_EQ(CLI_findParam(blockOf(s), 2)->sql_type, SQL_TIMESTAMP) << "the binding stays";
    // The column is a VARCHAR, so it keeps the text form of the type the server received: ten
    // characters for the date, 26 for the timestamp, eight for the time.
    EXPECT_EQ(valueSeen("SELECT V FROM TS WHERE K = 1"), "1999-05-01");
    EXPECT_EQ(valueSeen("SELECT V FROM TS WHERE K = 2"), "1999-05-01-10.20.30.000000");
    EXPECT_EQ(valueSeen("SELECT V FROM TS WHERE K = 3"), "10.20.30");
}

TEST_F(InputDescriptors, AnEmptyFixedStringIsOneBlankOutsideTheWorkstationFamilies) {
    SQLHDBC h = open("", "mainframe-v4");
    ASSERT_EQ(run(h, "CREATE TABLE B (V VARCHAR(5))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO B VALUES (?)"), SQL_SUCCESS);
    char empty[4] = "";
    SQLLEN zero = 0;
    // The parameter is declared SQL_CHAR although the column is a VARCHAR. The blank is put in for
    // the fixed type, and the varying column then shows exactly how many characters arrived.
    ASSERT_EQ(SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 5, 0, empty,
                               sizeof empty, &zero),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(variable(s, 0, 0)->sqllen, 1);
    // HEX tells one blank from an empty string, which a comparison would not: SQL pads the shorter
    // operand with blanks, so ' ' equals ''.
    EXPECT_EQ(valueSeen("SELECT HEX(V) FROM B"), "20");
    // a value again in the next execution is its own, not the blank
    std::strcpy(empty, "xy");
    // Both the buffer and its length cell are set anew; with the cell left at 0 the value would
    // count as empty again.
    zero = 2;
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("B", "V = 'xy'"), 1);
}

TEST_F(InputDescriptors, AFileBoundParameterSendsTheFilesContent) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE F (K INTEGER, C CLOB(1K))"), SQL_SUCCESS);
    const std::string path = instance_.path("value.txt");
    // The stream is a temporary that is destroyed at the end of this statement, so the content is
    // written and the file closed before the driver opens it.
    std::ofstream(path) << "content of the file";
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO F VALUES (?, ?)"), SQL_SUCCESS);
    SQLINTEGER k = 1;
    // The name is bound by address like any other value, so it is copied into a buffer that lives
    // as long as the binding and can be overwritten later.
    char name[256];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    SQLSMALLINT name_length = SQL_NTS;
    SQLUINTEGER options = 2;  // read the file
    SQLLEN indicator = 0;
    ASSERT_EQ(bindInteger(s, 1, &k), SQL_SUCCESS);
    ASSERT_EQ(SQLBindFileToParam(s, 2, SQL_CLOB, (SQLCHAR*)name, &name_length, &options,
                                 sizeof name, &indicator),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    // The descriptor carries a reference to the file and not its content, so the file is read
    // during the execution.
    EXPECT_EQ(variable(s, 0, 1)->sqltype & ~1, CLI_SQLDA_CLOB_FILE);
    EXPECT_EQ(valueSeen("SELECT C FROM F WHERE K = 1"), "content of the file");
    k = 2;
    // The file name is still in place, but the null indicator takes precedence and the row gets a
    // null instead of the content.
    indicator = SQL_NULL_DATA;
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("F", "K = 2 AND C IS NULL"), 1);
    k = 3;
    // Back to 0, because a null indicator would hide the missing file and the insert would succeed
    // with a null.
    indicator = 0;
    std::snprintf(name, sizeof name, "%s", instance_.path("missing.txt").c_str());
    EXPECT_EQ(SQLExecute(s), SQL_ERROR);
    EXPECT_EQ(countSeen("F", "K = 3"), 0);
}

TEST_F(InputDescriptors, ALargeObjectClaimsNoMoreThanItsBufferHolds) {
    // The column may hold a megabyte while the caller's buffer has eight bytes. The descriptor
    // must follow the buffer, or the client would be told to read past its end.
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE G (C CLOB(1M))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO G VALUES (?)"), SQL_SUCCESS);
    char value[8] = "abcdef";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CLOB, 0, 0, value,
                               sizeof value, &nts),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    cli_stmt* stmt = blockOf(s);
    cli_sqlda* area = static_cast<cli_sqlda*>(stmt->row_sqldas.slots[0]);
    // The length field of an ordinary SQLDA variable has 16 bits, too few for a large object, so
    // the length and the pointer to the actual data length sit in an extended entry.
    const cli_sqlvar_ext* ext = CLI_sqldaExtVar(area, 0);
    ASSERT_NE(ext, nullptr);
    EXPECT_LE(ext->length, sizeof value);
    ASSERT_NE(ext->data_length, nullptr);
    // The length is measured from the SQL_NTS string: "abcdef" has six characters, fewer than the
    // eight the entry may claim.
    EXPECT_EQ(*ext->data_length, 6u);
    EXPECT_EQ(valueSeen("SELECT C FROM G"), "abcdef");
}

// With column-wise arrays, row r takes element r of each bound array. The driver is expected to
// gather the rows into one compound request instead of executing three times.
TEST_F(InputDescriptors, AParameterArrayRunsInOneRequest) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE R (I INTEGER, V VARCHAR(4))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "INSERT INTO R VALUES (?, ?)"), SQL_SUCCESS);
    SQLINTEGER ids[3] = {10, 20, 30};
    char texts[3][5] = {"a", "bb", "ccc"};
    // One length cell per row: the first two values are measured up to their terminators, and the
    // third row is null, so the "ccc" in its buffer goes unused.
    SQLLEN lengths[3] = {SQL_NTS, SQL_NTS, SQL_NULL_DATA};
    ASSERT_EQ(
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, ids, 0, nullptr),
        SQL_SUCCESS);
    ASSERT_EQ(
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 4, 0, texts, 5, lengths),
        SQL_SUCCESS);
    // The row count of a parameter array, as SQLParamOptions sets it.
    SQLULEN done = 0;
    blockOf(s)->crow = 3;
    blockOf(s)->pirow = &done;
    rtTestClearCallLog();
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(calls(CLI_RT_EXECUTE), 0);
    // Which of the three compound calls is used doesn't matter here; their sum of 1 says there was
    // a single request for all the rows.
    EXPECT_EQ(calls(CLI_RT_COMPOUND_ATOMIC) + calls(CLI_RT_COMPOUND_ARRAY) + calls(CLI_RT_COMPOUND),
              1);
    // The driver reports the rows it has processed through pirow, and the statement's row count
    // adds up the three inserts.
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(blockOf(s)->row_count, 3);
    EXPECT_EQ(variable(s, 1, 0)->sqldata, &ids[1]) << "row 2 reads the next element";
    // The text of row 2 lies at offset 5, the buffer length given in the binding, which is the
    // distance between elements.
    EXPECT_EQ(countSeen("R", "I = 20 AND V = 'bb'"), 1);
    EXPECT_EQ(countSeen("R", "I = 30 AND V IS NULL"), 1);
}

TEST_F(InputDescriptors, DataAtExecutionIsRefusedBeforeAnythingIsSent) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE D (V VARCHAR(10))"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    char token[4] = "t";
    SQLLEN at_exec = SQL_DATA_AT_EXEC;
    // Bound before any text is given, so the same binding serves both executions below. Just the
    // cell at_exec changes between them.
    ASSERT_EQ(
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, token, 0, &at_exec),
        SQL_SUCCESS);
    rtTestClearCallLog();
    EXPECT_EQ(direct(s, "INSERT INTO D VALUES (?)"), SQL_ERROR);
    EXPECT_EQ(state(s), "S1000");
    // The statement must not be left waiting for SQLParamData; otherwise the next execution on
    // this handle would be out of sequence.
    EXPECT_EQ(blockOf(s)->data_at_exec, 0) << "nothing waits for data";
    EXPECT_EQ(calls(CLI_RT_EXECUTE), 0);
    // the statement goes on with a value of its own
    at_exec = SQL_NTS;
    // The cell now holds SQL_NTS, so the same buffer is read as an ordinary string and "t" is
    // inserted without binding again.
    EXPECT_EQ(direct(s, "INSERT INTO D VALUES (?)"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(countSeen("D"), 1);
}

}  // namespace
