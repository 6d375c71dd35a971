// The description of result columns after a prepare: the server's exact
// types, widening for an expansion factor, timestamps as characters, the
// unsupported mark, and no columns for statements that are no queries.

#include "exec/describe_columns.h"
#include "base/sqlda.h"
#include "statement_fixture.h"

namespace {

// Prepares statements and compares the column descriptors and the output SQLDA in the statement's
// block with the declared columns. The description passes through an SQLDA shared by the
// connection (conn_sqlda) before it reaches the statement's own. output_described marks a finished
// description, so tests that call CLI_describeResultColumns again must clear it first. column(),
// var() and columns() read the block directly and need a statement whose descriptors are already
// allocated.
class DescribeColumns : public StatementTest {
protected:
    static const cli_col_desc& column(SQLHSTMT s, int i) { return blockOf(s)->col_desc[i]; }
    static const cli_sqlvar& var(SQLHSTMT s, int i) { return blockOf(s)->output_sqlda->sqlvar[i]; }
    static int16_t columns(SQLHSTMT s) { return blockOf(s)->output_sqlda->sqld; }
};

TEST_F(DescribeColumns, EveryDeclaredTypeIsDescribedExactly) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h,
                  "CREATE TABLE ALLT (C CHAR(10) NOT NULL, VC VARCHAR(300), LVC LONG VARCHAR, "
                  "CB CHAR(4) FOR BIT DATA, D DECIMAL(31,5), N NUMERIC(7,2), S SMALLINT, "
                  "I INTEGER, R REAL, DB DOUBLE, DT DATE, TM TIME, TS TIMESTAMP, B BLOB(1M), "
                  "CL CLOB(2K), A_COLUMN_NAME_LONGER_THAN_THIRTY_BYTES INTEGER)"),
              SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "SELECT * FROM ALLT"), SQL_SUCCESS) << state(s);
    struct Expect {
        int16_t type;
        int32_t length;
        uint32_t ccsid;
    };
    // An odd type means the column can be null; only C is NOT NULL and has the even 452. A
    // decimal's length packs precision and scale, so DECIMAL(31,5) gives 31 + 5 * 256 = 1311. Bit
    // data, numbers and the BLOB have no code page and show 0.
    const Expect want[] = {
        {452, 10, 1208},       {449, 300, 1208},     {457, 32700, 1208}, {453, 4, 0},
        {485, 31 | 5 << 8, 0}, {485, 7 | 2 << 8, 0}, {501, 2, 0},        {497, 4, 0},
        {481, 4, 0},           {481, 8, 0},          {385, 10, 1208},    {389, 8, 1208},
        {393, 26, 1208},       {405, 1048576, 0},    {409, 2048, 1208},  {497, 4, 0},
    };
    const int n = static_cast<int>(sizeof want / sizeof want[0]);
    // An ASSERT, because the loop below indexes the descriptors by this count.
    ASSERT_EQ(columns(s), n);
    EXPECT_EQ(blockOf(s)->doubled_sqlvars, 1);
    // There are two large object columns, BLOB and CLOB, so this is a mark and not a count.
    EXPECT_EQ(blockOf(s)->lob_columns, 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(column(s, i).presented_type, want[i].type);
        // Clearing the lowest bit removes the nullable mark, leaving the base type.
        EXPECT_EQ(column(s, i).described_type, want[i].type & ~1);
        EXPECT_EQ(column(s, i).length, want[i].length);
        EXPECT_EQ(column(s, i).ccsid, want[i].ccsid);
        EXPECT_EQ(column(s, i).unsupported, 0);
        EXPECT_EQ(var(s, i).sqldata, nullptr) << "the code page moved to the descriptor";
    }
    // The name is cut to 30 bytes and read by its length, without relying on a terminator.
    EXPECT_EQ(std::string(var(s, 15).name, static_cast<size_t>(var(s, 15).namelen)),
              "A_COLUMN_NAME_LONGER_THAN_THIR");
    // described once: a second call changes nothing
    blockOf(s)->col_desc[0].length = -1;
    EXPECT_EQ(CLI_describeResultColumns(blockOf(s), &blockOf(s)->sqlca, &blockOf(s)->diag), 0);
    // The planted -1 is still there, so the second call returned without describing anything.
    EXPECT_EQ(column(s, 0).length, -1);
}

TEST_F(DescribeColumns, AnExpansionFactorWidensCharacterColumns) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h,
                  "CREATE TABLE W (C CHAR(10) NOT NULL, V VARCHAR(3000), L VARCHAR(20000), "
                  "I INTEGER, BD CHAR(5) FOR BIT DATA)"),
              SQL_SUCCESS);
    // Has to be set before the prepare, which is when the widths are worked out. With a factor of
    // 2, 10 becomes 20, 3000 becomes 6000 and 20000 becomes 40000; the last two outgrow their
    // types and move to the next larger one.
    CLI_testDbcOf(h)->expansion_in = 2;
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "SELECT * FROM W"), SQL_SUCCESS) << state(s);
    ASSERT_EQ(columns(s), 5);
    EXPECT_EQ(column(s, 0).presented_type, CLI_SQLDA_VARCHAR);
    // The described type stays what the server reported; only the presented type follows the
    // widening.
    EXPECT_EQ(column(s, 0).described_type, CLI_SQLDA_CHAR);
    EXPECT_EQ(column(s, 0).length, 20);
    EXPECT_EQ(column(s, 1).presented_type, CLI_SQLDA_LONGVARCHAR | 1) << "beyond VARCHAR's 4000";
    EXPECT_EQ(column(s, 1).length, 6000);
    EXPECT_EQ(column(s, 2).presented_type, CLI_SQLDA_CLOB | 1) << "beyond LONG VARCHAR's";
    EXPECT_EQ(column(s, 2).length, 40000);
    EXPECT_EQ(blockOf(s)->doubled_sqlvars, 1) << "a column became a large object";
    // A large object's length is kept in the extended entry of the doubled SQLDA.
    EXPECT_EQ(CLI_sqldaExtVar(blockOf(s)->output_sqlda, 2)->length, 40000u);
    EXPECT_EQ(column(s, 3).presented_type, CLI_SQLDA_INTEGER | 1);
    EXPECT_EQ(column(s, 4).presented_type, CLI_SQLDA_CHAR | 1) << "bit data stays";
    EXPECT_EQ(column(s, 4).length, 5);
}

TEST_F(DescribeColumns, TimestampsAsCharactersAndUnsupportedTypes) {
    SQLHDBC h = open("Patch1=131072");  // 0x20000
    ASSERT_EQ(run(h, "CREATE TABLE T (TS TIMESTAMP, I INTEGER)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "SELECT TS, I FROM T"), SQL_SUCCESS) << state(s);
    EXPECT_EQ(column(s, 0).presented_type, CLI_SQLDA_CHAR | 1);
    EXPECT_EQ(column(s, 0).length, 26);
    EXPECT_EQ(column(s, 0).ccsid, 1u);
    EXPECT_EQ(column(s, 0).described_type, CLI_SQLDA_TIMESTAMP);
    // a type the driver cannot present is marked, not refused
    cli_stmt* stmt = blockOf(s);
    // The type is planted in the shared SQLDA, and output_described is cleared so that the call
    // below reads that area again.
    CLI_testDbcOf(h)->conn_sqlda->sqlvar[1].sqltype = 492;
    stmt->output_described = 0;
    EXPECT_EQ(CLI_describeResultColumns(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(column(s, 1).unsupported, 1);
    EXPECT_EQ(column(s, 0).unsupported, 0);
}

TEST_F(DescribeColumns, OnlyAQueryHasResultColumns) {
    SQLHDBC h = open();
    ASSERT_EQ(run(h, "CREATE TABLE T (A INTEGER, B INTEGER)"), SQL_SUCCESS);
    SQLHSTMT query = newStmt(h);
    ASSERT_EQ(prepare(query, "SELECT A, B FROM T"), SQL_SUCCESS) << state(query);
    // These two columns are the trap: a description of the CALL or the INSERT that read the shared
    // area without checking the kind of statement would report 2 instead of 0.
    ASSERT_EQ(CLI_testDbcOf(h)->conn_sqlda->sqld, 2) << "the shared area holds the query's";
    SQLHSTMT call = newStmt(h);
    ASSERT_EQ(prepare(call, "CALL PROC1(1)"), SQL_SUCCESS) << state(call);
    cli_stmt* stmt = blockOf(call);
    // Both marks are cleared so that the call cannot return early and has to decide by the kind of
    // statement.
    stmt->describe_pending = 0;
    stmt->output_described = 0;
    EXPECT_EQ(CLI_describeResultColumns(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(columns(call), 0);
    SQLHSTMT insert = newStmt(h);
    ASSERT_EQ(prepare(insert, "INSERT INTO T VALUES (1, 2)"), SQL_SUCCESS);
    stmt = blockOf(insert);
    stmt->output_described = 0;
    // Provides the output SQLDA that columns() reads below.
    ASSERT_EQ(CLI_allocResultDescriptors(stmt, &stmt->diag), 0);
    EXPECT_EQ(CLI_describeResultColumns(stmt, &stmt->sqlca, &stmt->diag), 0);
    EXPECT_EQ(columns(insert), 0);
}

TEST_F(DescribeColumns, DeferredPrepareDescribesAQueryAfterItsOpen) {
    SQLHDBC h = open("DeferredPrepare=1");
    ASSERT_TRUE(CLI_testDbcOf(h)->deferred_prepare_on);
    ASSERT_EQ(run(h, "CREATE TABLE T (A INTEGER)"), SQL_SUCCESS);
    SQLHSTMT s = newStmt(h);
    ASSERT_EQ(prepare(s, "SELECT A FROM T"), SQL_SUCCESS) << state(s);
    // The prepare has not described anything yet, so the columns must come from the execution.
    EXPECT_EQ(blockOf(s)->output_described, 0);
    ASSERT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
    EXPECT_EQ(blockOf(s)->output_described, 1);
    EXPECT_EQ(columns(s), 1);
    EXPECT_EQ(column(s, 0).presented_type, CLI_SQLDA_INTEGER | 1);
}

}  // namespace

namespace {

// More columns than the shared SQLDA holds: it grows and the columns are
// described again into it, doubled for large objects.
TEST_F(DescribeColumns, ASharedSqldaTooSmallGrowsForADescribeAgain) {
    SQLHDBC h = open();
    std::string ddl = "CREATE TABLE WIDE (";
    for (int i = 0; i < 300; ++i) ddl += (i ? ", C" : "C") + std::to_string(i) + " INTEGER";
    ASSERT_EQ(run(h, ddl + ")"), SQL_SUCCESS);
    std::string lobs = "CREATE TABLE LOBS (";
    for (int i = 0; i < 200; ++i) lobs += (i ? ", L" : "L") + std::to_string(i) + " CLOB(1K)";
    ASSERT_EQ(run(h, lobs + ")"), SQL_SUCCESS);

    SQLHSTMT s = newStmt(h);
    // The CREATE statements are dropped from the log, so the count below is that of this prepare
    // alone.
    rtTestClearCallLog();
    EXPECT_TRUE(SQL_SUCCEEDED(prepare(s, "SELECT * FROM WIDE"))) << state(s);
    // One more describe is enough, because the needed size is known after the first attempt.
    EXPECT_EQ(calls(CLI_RT_DESCRIBE), 1);
    ASSERT_EQ(columns(s), 300);
    EXPECT_GE(CLI_testDbcOf(h)->conn_sqlda->sqln, 300);
    EXPECT_EQ(column(s, 299).presented_type, CLI_SQLDA_INTEGER | 1);

    SQLHSTMT t = newStmt(h);
    EXPECT_TRUE(SQL_SUCCEEDED(prepare(t, "SELECT * FROM LOBS"))) << state(t);
    ASSERT_EQ(columns(t), 200);
    EXPECT_EQ(blockOf(t)->doubled_sqlvars, 1);
    // Each large object column needs two entries, so 200 columns take 400, more than the 300 the
    // first query required.
    EXPECT_GE(blockOf(t)->output_sqlda->sqln, 400);
    EXPECT_EQ(column(t, 199).presented_type, CLI_SQLDA_CLOB | 1);
    EXPECT_EQ(column(t, 199).length, 1024);
}

}  // namespace
