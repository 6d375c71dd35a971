// The text preparation: clauses appended per server class and the rewrites
// under connection switches (through SQLNativeSql), and what SQLNativeSql
// cannot show: statement kinds, marker counts and graphic literals.

#include "exec/sql_text_prepare.h"
#include "base/stmt_kinds.h"
#include "exec_fixture.h"

namespace {

// Rows of SQL text go through the preparation and are compared with the text, kind and counts
// expected of it. The first two tests open a connection for each row, because the server family or
// the data source's settings decide the rewrite. The tests built on TextPreparation share one
// workstation connection, h_, and call CLI_prepareSqlText through prepare(), which gathers its
// outputs in a Result. For graphic literals a real statement block goes along, since the marks are
// left in its graphic_count and graphic_offsets.
TEST_F(StatementTextTest, ClausesAreAppendedByServerClass) {
    struct Case {
        CliTestFamily family;
        const char* settings;
        const char* in;
        const char* out;
    };
    // FOR FETCH ONLY goes to a text that starts with the whole word SELECT, after blanks or a
    // parenthesis, and has no FOR clause yet, but not under CLI_TEST_WS or CLI_TEST_HOSTSYS. In
    // these rows OPTIMIZE comes last, behind any FOR clause, for the mainframe and CLI_TEST_WS; a
    // WITH query gets it without FOR FETCH ONLY. DBNAME acts on a CREATE TABLE that names no
    // database itself. A name that is no plain identifier is delimited and its quotes doubled: D"1
    // x becomes "D""1 x".
    const Case cases[] = {
        {CLI_TEST_UNKNOWN, "", "select a from t", "select a from t FOR FETCH ONLY"},
        {CLI_TEST_WS, "", "select a from t", "select a from t"},
        {CLI_TEST_HOSTSYS, "", "select a from t", "select a from t"},
        {CLI_TEST_WS_EARLIER, "", "select a from t", "select a from t FOR FETCH ONLY"},
        {CLI_TEST_MIDRANGE, "", "select a from t", "select a from t FOR FETCH ONLY"},
        {CLI_TEST_UNKNOWN, "", "  (SELECT A FROM T)", "  (SELECT A FROM T) FOR FETCH ONLY"},
        {CLI_TEST_UNKNOWN, "", "SELECTA FROM T", "SELECTA FROM T"},
        {CLI_TEST_UNKNOWN, "", "SELECT A FROM T FOR UPDATE OF A",
         "SELECT A FROM T FOR UPDATE OF A"},
        {CLI_TEST_UNKNOWN, "", "SELECT A FROM T FOR READ ONLY", "SELECT A FROM T FOR READ ONLY"},
        {CLI_TEST_UNKNOWN, "", "VALUES (1)", "VALUES (1)"},
        {CLI_TEST_MAINFRAME, "OptimizeForNRows=20", "SELECT A FROM T",
         "SELECT A FROM T FOR FETCH ONLY OPTIMIZE FOR 20 ROWS"},
        {CLI_TEST_WS, "OptimizeForNRows=20", "SELECT A FROM T",
         "SELECT A FROM T OPTIMIZE FOR 20 ROWS"},
        {CLI_TEST_HOSTSYS, "OptimizeForNRows=20", "SELECT A FROM T", "SELECT A FROM T"},
        {CLI_TEST_WS_EARLIER, "OptimizeForNRows=20", "SELECT A FROM T",
         "SELECT A FROM T FOR FETCH ONLY"},
        {CLI_TEST_MAINFRAME, "OptimizeForNRows=20", "SELECT A FROM T FOR UPDATE OF A",
         "SELECT A FROM T FOR UPDATE OF A OPTIMIZE FOR 20 ROWS"},
        {CLI_TEST_MAINFRAME, "OptimizeForNRows=20", "WITH X AS (SELECT A FROM T) SELECT A FROM X",
         "WITH X AS (SELECT A FROM T) SELECT A FROM X OPTIMIZE FOR 20 ROWS"},
        {CLI_TEST_MAINFRAME, "OptimizeForNRows=20", "VALUES (1)", "VALUES (1)"},
        {CLI_TEST_MAINFRAME, "OptimizeForNRows=20", "UPDATE T SET A = 1", "UPDATE T SET A = 1"},
        {CLI_TEST_MAINFRAME, "DBNAME=D1", "CREATE TABLE T (A INT)",
         "CREATE TABLE T (A INT) IN DATABASE D1"},
        {CLI_TEST_WS, "DBNAME=D1", "CREATE TABLE T (A INT)",
         "CREATE TABLE T (A INT) IN DATABASE D1"},
        {CLI_TEST_MAINFRAME, "DBNAME=D1", "CREATE TABLE T (A INT) IN DATABASE D2",
         "CREATE TABLE T (A INT) IN DATABASE D2"},
        {CLI_TEST_MAINFRAME, "DBNAME=D\"1 x", "CREATE TABLE T (A INT)",
         "CREATE TABLE T (A INT) IN DATABASE \"D\"\"1 x\""},
        {CLI_TEST_MAINFRAME, "DBNAME=D1", "CREATE VIEW V AS SELECT A FROM T",
         "CREATE VIEW V AS SELECT A FROM T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family.alias) + " " + c.settings + " " + c.in);
        SQLHDBC h = open(c.family, c.settings);
        EXPECT_EQ(translated(h, c.in), c.out);
        SQLDisconnect(h);
    }
}

TEST_F(StatementTextTest, SwitchesRewriteTheTextAroundMarkers) {
    struct Case {
        const char* settings;
        const char* in;
        const char* out;
    };
    // A closing semicolon becomes one blank, even when a blank follows it. Tab, carriage return
    // and line feed each become a blank outside quotes, so "\r\n" gives two. Patch1=32768 writes a
    // blank over the period in " .B" but leaves C.D alone. Patch1=1 turns a plain column argument
    // of COUNT into "*" and leaves DISTINCT, nested calls, markers, quoted text and longer names
    // such as ACCOUNT.
    const Case cases[] = {
        {"", "SELECT A FROM T;", "SELECT A FROM T "},
        {"", "SELECT ';' FROM T; ", "SELECT ';' FROM T "},
        {"", "SELECT A;B FROM T", "SELECT A;B FROM T"},
        {"", "SELECT A\tFROM\r\nT WHERE B = 'x\ty'", "SELECT A FROM  T WHERE B = 'x\ty'"},
        {"", "SELECT \"a\tb\" FROM T", "SELECT \"a\tb\" FROM T"},
        // Double quotes as string delimiters (a quote inside is doubled).
        {"Patch1=2048", "SELECT A FROM T WHERE B = \"it's\tx\" AND C = ?",
         "SELECT A FROM T WHERE B = 'it''s\tx' AND C = ?"},
        // A period after a blank.
        {"Patch1=32768", "SELECT A .B, C.D FROM T", "SELECT A  B, C.D FROM T"},
        // COUNT arguments.
        {"Patch1=1", "SELECT COUNT(name) FROM t", "SELECT COUNT(*) FROM t"},
        {"Patch1=1", "select count ( t.name ) from t", "select COUNT ( *) from t"},
        {"Patch1=1", "SELECT COUNT(DISTINCT name) FROM t", "SELECT COUNT(DISTINCT name) FROM t"},
        {"Patch1=1", "SELECT COUNT(*), 'john ' FROM t", "SELECT COUNT(*), 'john ' FROM t"},
        {"Patch1=1", "SELECT COUNT(f(x)), COUNT(?) FROM t", "SELECT COUNT(f(x)), COUNT(?) FROM t"},
        {"Patch1=1", "SELECT ACCOUNT(x), 'count(y)' FROM t",
         "SELECT ACCOUNT(x), 'count(y)' FROM t"},
        {"Patch1=1", "SELECT COUNT(a) FROM t WHERE b = {fn ucase('c')}",
         "SELECT COUNT(*) FROM t WHERE b = TRANSLATE('c')"},
        {"", "SELECT COUNT(name) FROM t", "SELECT COUNT(name) FROM t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.in);
        // The family stays at one that appends no FOR FETCH ONLY, so the expected texts show the
        // rewrites alone.
        SQLHDBC h = open(CLI_TEST_WS, c.settings);
        EXPECT_EQ(translated(h, c.in), c.out);
        SQLDisconnect(h);
    }
}

// CLI_prepareSqlText on its own: the kind, flags and counts it gives.
class TextPreparation : public StatementTextTest {
protected:
    // data, markers and numbered start at values no row expects, so an output the call leaves
    // unwritten fails its comparison.
    struct Result {
        int16_t rc = -1;
        std::string text;
        int16_t kind = -1;
        // 1 for statements that read or change rows, such as SELECT, VALUES and DELETE; 0 for the
        // other kinds tested, CALL included.
        uint8_t data = 9;
        uint32_t cursor_offset = 0;
        int32_t markers = -1;
        int32_t numbered = -1;
        uint8_t return_value = 0;
    };
    // Uses the connection's own code page map, server class and escape buffer. Without a statement
    // the diagnostics go to the connection's list, where errorsOf(h_) finds them; with one they go
    // to the statement's list.
    Result prepare(const std::string& in, uint8_t number_markers = 0, cli_stmt* stmt = nullptr,
                   uint8_t graphic = 0, uint8_t count_rewrite = 0) {
        Result r;
        cli_dbc* dbc = CLI_testDbcOf(h_);
        // The buffer starts zeroed, so it can be read as a C string below even when the call is
        // refused before it writes.
        std::vector<char> out(CLI_DBC_WORK_BUFFER_SIZE);
        r.rc = CLI_prepareSqlText(stmt, in.c_str(), SQL_NTS, &r.kind, dbc->env->codepage_map,
                                  &r.cursor_offset, out.data(), 32765, dbc->server_class, 0,
                                  &r.markers, &r.numbered, count_rewrite, 0, 0, 0, number_markers,
                                  &r.return_value, nullptr, dbc->escape_buffer, &r.data, 0, 0, 0,
                                  "", graphic, stmt != nullptr ? &stmt->diag : &dbc->diag);
        r.text = out.data();
        return r;
    }
    void SetUp() override {
        StatementTextTest::SetUp();
        h_ = open(CLI_TEST_WS);
    }
    SQLHDBC h_ = SQL_NULL_HDBC;
};

TEST_F(TextPreparation, KindsComeFromTheLeadingKeywords) {
    struct Case {
        const char* in;
        int16_t kind;
        uint8_t data;
    };
    // Leading words match whole and in either letter case: SELECTA is OTHER, while in SELECT(A)
    // the parenthesis ends the word. A quoted string in front is passed over. Later words can
    // decide too: INSERT without INTO is OTHER, and FREE LOCATOR has one kind for a marker and
    // another for a host variable. "?=CALL" is a call, but blanks around the equals sign make it
    // OTHER.
    const Case cases[] = {
        {"ALTER TABLE T ADD B INT", CLI_STMT_ALTER, 0},
        {"commit", CLI_STMT_COMMIT, 0},
        {"CONNECT TO X", CLI_STMT_CONNECT, 0},
        {"CREATE UNIQUE INDEX I ON T (A)", CLI_STMT_CREATE_INDEX, 0},
        {"CREATE INDEX I ON T (A)", CLI_STMT_CREATE_INDEX, 0},
        {"CREATE TABLE T (A INT) IN DATABASE D1", CLI_STMT_CREATE_TABLE, 0},
        {"CREATE TABLE T(A INT)", CLI_STMT_CREATE_TABLE, 0},
        {"CREATE VIEW V AS SELECT A FROM T", CLI_STMT_CREATE_VIEW, 0},
        {"DELETE FROM T WHERE A = 1", CLI_STMT_DELETE, 1},
        {"DROP PACKAGE P", CLI_STMT_DROP_PACKAGE, 0},
        {"DROP PROGRAM P", CLI_STMT_DROP_PACKAGE, 0},
        {"DROP INDEX I", CLI_STMT_DROP_INDEX, 0},
        {"DROP TABLE T", CLI_STMT_DROP_TABLE, 0},
        {"DROP VIEW V", CLI_STMT_DROP_VIEW, 0},
        {"GRANT SELECT ON T TO PUBLIC", CLI_STMT_GRANT, 0},
        {"INSERT INTO T VALUES (1)", CLI_STMT_INSERT, 1},
        {"INSERT T VALUES (1)", CLI_STMT_OTHER, 0},
        {"REVOKE SELECT ON T FROM PUBLIC", CLI_STMT_REVOKE, 0},
        {"ROLLBACK WORK", CLI_STMT_ROLLBACK, 0},
        {"SELECT A FROM T FOR UPDATE OF A", CLI_STMT_SELECT, 1},
        {"SELECT A FROM T FOR FETCH ONLY", CLI_STMT_SELECT, 1},
        {"SELECT A FROM T FOR READ ONLY", CLI_STMT_SELECT, 1},
        {"  (select a from t)", CLI_STMT_SELECT, 1},
        {"'x' SELECT A FROM T", CLI_STMT_SELECT, 1},
        {"SELECTA FROM T", CLI_STMT_OTHER, 0},
        {"SELECT(A) FROM T", CLI_STMT_SELECT, 1},
        {"UPDATE T SET A = 1", CLI_STMT_UPDATE, 1},
        {"VALUES (1)", CLI_STMT_SELECT, 1},
        {"WITH X AS (SELECT 1 FROM T) SELECT * FROM X", CLI_STMT_SELECT, 1},
        {"FREE LOCATOR ?", CLI_STMT_FREE_LOCATOR_PARAM, 0},
        {"FREE LOCATOR :L1", CLI_STMT_FREE_LOCATOR, 0},
        {"CALL P(1)", CLI_STMT_CALL, 0},
        {"?=CALL P(1)", CLI_STMT_CALL, 0},
        {"? = CALL P", CLI_STMT_OTHER, 0},
        {"BEGIN COMPOUND NOT ATOMIC STATIC", CLI_STMT_BEGIN_COMPOUND, 0},
        {"BEGIN COMPOUND ATOMIC STATIC", CLI_STMT_BEGIN_COMPOUND_ATOMIC, 0},
        {"END COMPOUND COMMIT", CLI_STMT_END_COMPOUND_COMMIT, 0},
        {"END COMPOUND", CLI_STMT_END_COMPOUND, 0},
        {"END", CLI_STMT_OTHER, 0},
        {"", CLI_STMT_OTHER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const Result r = prepare(c.in);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.data, c.data);
    }
}

TEST_F(TextPreparation, PositionedStatementsKnowWhereTheCursorNameStands) {
    const std::string del = "DELETE FROM T WHERE CURRENT OF C1";
    Result r = prepare(del);
    EXPECT_EQ(r.kind, CLI_STMT_DELETE_POSITIONED);
    // The offset is that of the blank before the name: 30 here, with C1 starting at 31.
    EXPECT_EQ(r.cursor_offset, del.find(" C1"));
    const std::string upd = "update t set a = 1, b = 2 where current   of mycur";
    r = prepare(upd);
    EXPECT_EQ(r.kind, CLI_STMT_UPDATE_POSITIONED);
    // Extra blanks between the keywords are accepted and counted, which puts the blank before
    // mycur at 44.
    EXPECT_EQ(r.cursor_offset, upd.find(" mycur"));
    // The equals sign between CURRENT and OF leaves this an ordinary DELETE, although both words
    // are there.
    EXPECT_EQ(prepare("DELETE FROM T WHERE A = 1 OR CURRENT = OF").kind, CLI_STMT_DELETE);
}

TEST_F(TextPreparation, MarkersAreCountedOutsideQuotedText) {
    struct Case {
        const char* in;
        uint8_t number;
        const char* out;
        int32_t markers;
        int32_t numbered;
    };
    // With number 1 a marker is followed by its position, counted from 1; with 0 it is counted but
    // left as it is, so numbered stays 0. The doubled quote in 'it''s ?' does not end the literal.
    // A quote that never closes covers the rest of the text, so the last row has no marker.
    const Case cases[] = {
        {"SELECT '?' FROM T WHERE A = ?", 0, "SELECT '?' FROM T WHERE A = ?", 1, 0},
        {"SELECT '?' FROM T WHERE A = ?", 1, "SELECT '?' FROM T WHERE A = ?1", 1, 1},
        {"SELECT \"?\" FROM T WHERE A = ? AND B = ?;", 1,
         "SELECT \"?\" FROM T WHERE A = ?1 AND B = ?2 ", 2, 2},
        {"INSERT INTO T VALUES (?, 'it''s ?', ?)", 0, "INSERT INTO T VALUES (?, 'it''s ?', ?)", 2,
         0},
        {"SELECT A FROM T WHERE B = 'open ?", 0, "SELECT A FROM T WHERE B = 'open ?", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const Result r = prepare(c.in, c.number);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.text, c.out);
        EXPECT_EQ(r.markers, c.markers);
        EXPECT_EQ(r.numbered, c.numbered);
    }
    // Numbered markers keep the kinds that name a marker.
    Result r = prepare("?=CALL P(?)", 1);
    EXPECT_EQ(r.text, "?1=CALL P(?2)");
    EXPECT_EQ(r.kind, CLI_STMT_CALL);
    r = prepare("FREE LOCATOR ?", 1);
    EXPECT_EQ(r.text, "FREE LOCATOR ?1");
    EXPECT_EQ(r.kind, CLI_STMT_FREE_LOCATOR_PARAM);
}

TEST_F(TextPreparation, NumberedMarkersThatDoNotFitAreRefused) {
    // 10000 markers grow by their numbers past the buffer.
    std::string text = "VALUES (?";
    for (int i = 1; i < 10000; ++i) text += ",?";
    text += ")";
    // The plain text has 20008 bytes: 9 for the start, 2 for each of 9999 further markers and 1
    // for the parenthesis. The numbers 1 to 10000 add 38894 digits, giving 58902 against the limit
    // of 32765 in prepare().
    ASSERT_LT(text.size(), 32765u);
    EXPECT_EQ(prepare(text, 0).rc, 0);
    const Result r = prepare(text, 1);
    EXPECT_EQ(r.rc, -1);
    EXPECT_TRUE(CLI_testHasState(errorsOf(h_), "37000"));
}

// Under the double-byte client code page 943.
class DoubleByteText : public TextPreparation {
protected:
    // The variable must be set before the base SetUp, which opens the connection whose environment
    // gives prepare() its code page map.
    void SetUp() override {
        setenv("VYRCODEPAGE", "943", 1);
        TextPreparation::SetUp();
    }
    // The variable belongs to the whole process; left set, it would reach later tests, and one of
    // them expects 1208.
    void TearDown() override {
        TextPreparation::TearDown();
        unsetenv("VYRCODEPAGE");
    }
};

TEST_F(DoubleByteText, TrailBytesAreNeverDelimiters) {
    // A lead byte before a quote is a byte of its own: the quote closes.
    Result r = prepare("SELECT '\x82' FROM T WHERE A = ?");
    // Had 0x82 taken the quote as its second byte, the literal would run to the end and the count
    // would be 0.
    EXPECT_EQ(r.markers, 1);
    // A trail byte that reads "{", "}" or "'" belongs to its character.
    r = prepare("SELECT \x81\x7b, \x81\x7d FROM T WHERE A = ?");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, "SELECT \x81\x7b, \x81\x7d FROM T WHERE A = ?");
    EXPECT_EQ(r.markers, 1);
    SQLHDBC h = h_;
    // The second byte 0x5c is a backslash in ASCII; the character passes through whole while the
    // call around it is translated.
    EXPECT_EQ(translated(h, "SELECT {fn ucase('\x95\x5c')} FROM T"),
              "SELECT TRANSLATE('\x95\x5c') FROM T");
}

TEST_F(DoubleByteText, GraphicLiteralsAreMarkedWhole) {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h_, &hstmt), SQL_SUCCESS);
    cli_stmt* stmt = CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, hstmt);
    CLI_testDbcOf(h_)->describe_param = 0;
    struct Case {
        const char* in;
        const char* out;
        int16_t marks;
    };
    // A marked literal gets a G in front. In the second row "%" becomes 0x81 0x93 and "_" becomes
    // 0x81 0x51, so 4 bytes between the quotes grow to 6. Literals are judged one by one: in the
    // last row 'x' stays plain beside a marked one.
    const Case cases[] = {
        // Double-byte characters: marked.
        {"SELECT A FROM T WHERE B = '\x82\xa0\x82\xa2'",
         "SELECT A FROM T WHERE B = G'\x82\xa0\x82\xa2'", 1},
        // "%" and "_" of a marked literal become the double-byte forms.
        {"SELECT A FROM T WHERE B LIKE '\x82\xa0%_'",
         "SELECT A FROM T WHERE B LIKE G'\x82\xa0\x81\x93\x81\x51'", 1},
        // A single-byte character: the literal stays whole, "%" too.
        {"SELECT A FROM T WHERE B LIKE 'a\x82\xa0%'", "SELECT A FROM T WHERE B LIKE 'a\x82\xa0%'",
         0},
        // Prefixed literals are not touched.
        {"SELECT G'\x82\xa0', N'\x82\xa0', X'82A0' FROM T",
         "SELECT G'\x82\xa0', N'\x82\xa0', X'82A0' FROM T", 0},
        {"SELECT A FROM T WHERE B = '\x82\xa0' AND C = 'x'",
         "SELECT A FROM T WHERE B = G'\x82\xa0' AND C = 'x'", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // One statement serves all rows, so the count must start afresh in each call: the third
        // row expects 0 after a row with 1.
        const Result r = prepare(c.in, 0, stmt, 1);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.text, c.out);
        ASSERT_EQ(stmt->graphic_count, c.marks);
        // The offsets are positions in the prepared text and point at the G itself, at 26 in the
        // first row.
        for (int16_t i = 0; i < stmt->graphic_count; ++i)
            EXPECT_EQ(r.text[stmt->graphic_offsets[i]], 'G');
    }
    // At most 32 marks; the 33rd literal stays as it is.
    std::string many = "VALUES (";
    for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + "'\x82\xa0'";
    many += ")";
    Result r = prepare(many, 0, stmt, 1);
    EXPECT_EQ(stmt->graphic_count, 32);
    // These six bytes are the comma, the quoted two-byte character and the parenthesis; a 33rd
    // mark would put a G after the comma.
    EXPECT_EQ(r.text.substr(r.text.size() - 6), ",'\x82\xa0')");
    // The COUNT rewrite moves the marks behind it.
    r = prepare("SELECT COUNT(name), '\x82\xa0' FROM T", 0, stmt, 1, 1);
    EXPECT_EQ(r.text, "SELECT COUNT(*), G'\x82\xa0' FROM T");
    ASSERT_EQ(stmt->graphic_count, 1);
    // Writing "*" for name takes out three bytes, so the G stands at 17 instead of 20 and its
    // offset must follow.
    EXPECT_EQ(r.text[stmt->graphic_offsets[0]], 'G');
    SQLFreeStmt(hstmt, SQL_DROP);
}

TEST_F(TextPreparation, CodePagesWithoutDoubleByteWildcardsKeepTheirLiterals) {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(h_, &hstmt), SQL_SUCCESS);
    cli_stmt* stmt = CLI_testBlock<cli_stmt>(CLI_HANDLE_STMT, hstmt);
    CLI_testDbcOf(h_)->describe_param = 0;
    ASSERT_EQ(CLI_testDbcOf(h_)->env->client_codepage, 1208u);
    // Two-byte characters with a "%": no double-byte percent to write, so
    // the literal stays, and no NUL ever enters the text.
    const std::string in = "SELECT A FROM T WHERE B LIKE '\xc3\xa9%' AND C = 1";
    const Result r = prepare(in, 0, stmt, 1);
    EXPECT_EQ(r.rc, 0);
    // r.text ends at the first NUL, so one written for a missing percent form would cut it short
    // and fail here.
    EXPECT_EQ(r.text, in);
    EXPECT_EQ(stmt->graphic_count, 0);
    SQLFreeStmt(hstmt, SQL_DROP);
}

}  // namespace
