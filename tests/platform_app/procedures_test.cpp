// Stored procedures on the local server through the runtime interface:
// parameters of each mode and several types, result sets with and without
// hold, SIGNAL and failing statements, unknown procedures and wrong
// argument counts, the CALL sections of the catalog packages, interrupt.
#include "procedure_fixture.h"

#include <chrono>
#include <thread>

using namespace rttest;

namespace {

// FACTOR keeps four decimals, so a PCT of 2.50 survives the division as 1.0250. The IF has no
// ELSE: a found employee hired in 2000 or later leaves NOTE unset, which is how the test gets a
// null OUT value.
const char* kRaise =
    "CREATE PROCEDURE APP.RAISE (IN ID INTEGER, IN PCT DECIMAL(5,2), INOUT SALARY DECIMAL(9,2),\n"
    "    OUT NAME VARCHAR(20), OUT HIRED DATE, OUT BONUS DOUBLE, OUT NOTE CHAR(4))\n"
    "  LANGUAGE SQL\n"
    "BEGIN\n"
    "  DECLARE FACTOR DECIMAL(7,4) DEFAULT 1;\n"
    "  SET FACTOR = FACTOR + PCT / 100;\n"
    "  SET SALARY = SALARY * FACTOR;\n"
    "  SELECT ENAME, HIREDATE INTO NAME, HIRED FROM EMP WHERE EMPNO = ID;\n"
    "  SET BONUS = SALARY / 10;\n"
    "  IF NAME IS NULL THEN\n"
    "    SET NOTE = 'none';\n"
    "  ELSEIF HIRED < '2000-01-01' THEN\n"
    "    SET NOTE = 'old';\n"
    "  END IF;\n"
    "END";

// The seven arguments of APP.RAISE.
struct RaiseArgs {
    // The order and types must follow the parameter list of kRaise, as arguments are matched by
    // position. The buffers in this area also receive the OUT and INOUT values, so it must outlive
    // the CALL.
    Area a{7};
    RaiseArgs(int32_t id, const char* pct, const char* salary) {
        a.setInt(0, id);
        setDecimal(a, 1, pct, 5, 2);
        setDecimal(a, 2, salary, 9, 2);
        // NAME is OUT, so this text must not reach the procedure; a CALL that failed to overwrite
        // it would show up in the comparison with the employee's name.
        setVarchar(a, 3, "garbage in", 20);
        a.set(4, 385, 10, 10);  // DATE as text
        a.set(5, 481, 8, 8);    // DOUBLE
        a.set(6, 453, 4, 4);    // CHAR(4)
    }
    // Copied out bytewise because the buffer is plain character storage with no promise of
    // alignment for a double.
    double bonus() const {
        double d;
        std::memcpy(&d, a.bufs[5].data(), 8);
        return d;
    }
};

}  // namespace

// Four CALLs of one procedure cover a found row with a null NOTE, the branch that sets NOTE, a
// missing row, and a null INOUT value together with a truncated OUT value.
TEST_F(ProcedureTest, InOutAndInoutParametersOfSeveralTypes) {
    ASSERT_EQ(exec("CREATE TABLE EMP (EMPNO INTEGER NOT NULL, ENAME VARCHAR(20), HIREDATE DATE)"),
              0);
    ASSERT_EQ(exec("INSERT INTO EMP VALUES (7, 'Ines', '2019-03-01'), (8, 'Olaf', '1998-11-30')"),
              0);
    SQLCA ca;
    ASSERT_EQ(exec(kRaise, &ca), 0) << ca.sqlcode << " " << tokens(ca)[0];

    // 2.50 / 100 added to 1 gives the factor 1.0250, so SALARY becomes 1025.00 and BONUS a tenth
    // of it, 102.5. The hire date in 2019 takes neither branch of the IF.
    RaiseArgs found(7, "2.50", "1000.00");
    ASSERT_EQ(callProcedure("APP.RAISE", found.a.get(), &ca), 0) << ca.sqlcode;
    EXPECT_EQ(decimalText(found.a, 0 + 1, 5, 2), "2.50");  // IN stays as sent
    EXPECT_EQ(decimalText(found.a, 2, 9, 2), "1025.00");   // 1000 * 1.0250
    EXPECT_EQ(varchar(found.a, 3), "Ines");                // length prefix 4
    EXPECT_EQ(std::string(found.a.bufs[4].data(), 10), "2019-03-01");
    EXPECT_DOUBLE_EQ(found.bonus(), 102.5);
    EXPECT_EQ(found.a.inds[6], -1);  // NOTE: a null OUT value
    EXPECT_EQ(found.a.inds[2], 0);

    // A PCT of 0 leaves the salary alone; Olaf's hire date in 1998 takes the ELSEIF branch, and
    // the three letters of 'old' are filled up to CHAR(4).
    RaiseArgs old(8, "0", "10.00");
    ASSERT_EQ(callProcedure("APP.RAISE", old.a.get()), 0);
    EXPECT_EQ(std::string(old.a.bufs[6].data(), 4), "old ");  // CHAR padded

    // No employee has number 99. The SELECT INTO that finds nothing does not end the procedure:
    // the CALL still answers 0 and the IF after it runs and sets NOTE to 'none'.
    RaiseArgs missing(99, "1", "0.10");
    ASSERT_EQ(callProcedure("APP.RAISE", missing.a.get()), 0);
    EXPECT_EQ(missing.a.inds[3], -1);  // no row: NAME stays null
    EXPECT_EQ(missing.a.inds[4], -1);
    EXPECT_EQ(std::string(missing.a.bufs[6].data(), 4), "none");
    EXPECT_EQ(decimalText(missing.a, 2, 9, 2), "0.10");  // 0.10 * 1.01 cut to the scale

    // a null INOUT value comes back null; an OUT too long for its variable
    // is cut with the truncation flag, as a fetch would be
    RaiseArgs nulls(7, "1", "1");
    // The indicator alone makes the argument null; the packed 1 in its buffer is then ignored.
    // SALARY * FACTOR stays null, so null is also what comes back.
    nulls.a.inds[2] = -1;
    // Shrinks the NAME variable to two bytes, so 'Ines' arrives as 'In' with a length prefix of 2.
    // The CALL still answers 0; the loss shows in sqlwarn[1] alone.
    setVarchar(nulls.a, 3, "", 2);
    ASSERT_EQ(callProcedure("APP.RAISE", nulls.a.get(), &ca), 0);
    EXPECT_EQ(nulls.a.inds[2], -1);
    EXPECT_EQ(varchar(nulls.a, 3), "In");
    EXPECT_EQ(ca.sqlwarn[1], 'W');
}

// Follows two result sets, one with hold and one without, through COMMIT, a repeated CALL, CLOSE
// and ROLLBACK. The program ids are built from the saved set information, so the entries in sets
// can still be used to probe cursors that are already gone.
TEST_F(ProcedureTest, ResultSetsInTheOrderOpenedAndTheHoldSetSurvivesCommit) {
    ASSERT_EQ(exec("CREATE TABLE ITEMS (ID INTEGER NOT NULL, NAME VARCHAR(12), PRICE DECIMAL(7,2), "
                   "CODE CHAR(2) FOR BIT DATA)"),
              0);
    ASSERT_EQ(exec("INSERT INTO ITEMS VALUES (1, 'pen', 1.50, X'0102'), (2, 'ink', 4.25, NULL), "
                   "(3, 'pad', 2.00, NULL)"),
              0);
    SQLCA ca;
    // C2 is declared second but opened first. This is what tells the order of opening from the
    // order of declaration when the sets are listed.
    ASSERT_EQ(exec("CREATE PROCEDURE APP.TWO_SETS (IN UPTO INTEGER) DYNAMIC RESULT SETS 2 "
                   "LANGUAGE SQL BEGIN "
                   "DECLARE C1 CURSOR WITH RETURN FOR "
                   "  SELECT ID, NAME, CODE FROM ITEMS WHERE ID <= UPTO ORDER BY ID; "
                   "DECLARE C2 CURSOR WITH HOLD WITH RETURN TO CALLER FOR "
                   "  SELECT COUNT(*) AS N, SUM(PRICE) AS TOTAL FROM ITEMS; "
                   "OPEN C2; OPEN C1; END",
                   &ca),
              0)
        << ca.sqlcode;
    ASSERT_EQ(commit(), 0);

    Area arg(1);
    arg.setInt(0, 2);
    // 466 is a warning, not a failure: the CALL ran and left two sets open. The tokens name the
    // procedure and the number of sets.
    ASSERT_EQ(callProcedure("APP.TWO_SETS", arg.get(), &ca), 466);
    EXPECT_EQ(sqlstate(ca), "0100C");
    EXPECT_EQ(tokens(ca), (std::vector<std::string>{"APP.TWO_SETS", "2"}));
    std::vector<ResultSet> sets = resultSets();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(sets.size(), 2u);
    // first the hold cursor, opened first: bit 15 of its section
    EXPECT_NE(sets[0].info.section & 0x8000, 0);
    EXPECT_EQ(sets[1].info.section & 0x8000, 0);
    EXPECT_EQ(std::string(sets[0].info.creator, 8), "APP     ");
    EXPECT_EQ(sets[0].info.package[0], 'P');
    // The names come from the AS clauses for computed columns and from the table for plain ones.
    EXPECT_EQ(sets[0].names, (std::vector<std::string>{"N", "TOTAL"}));
    EXPECT_EQ(sets[1].names, (std::vector<std::string>{"ID", "NAME", "CODE"}));
    ASSERT_EQ(sets[1].columns.size(), 3u);
    // The low bit of a type code tells whether nulls are allowed: 496 is even for the NOT NULL
    // column ID, while the nullable NAME gives the odd 449.
    EXPECT_EQ(sets[1].columns[0].sqltype, 496);  // NOT NULL column
    EXPECT_EQ(sets[1].columns[0].length, 4u);
    EXPECT_EQ(sets[1].columns[1].sqltype, 449);
    EXPECT_EQ(sets[1].columns[1].length, 12u);
    // Bit data is flagged by 0x8000 on top of the ordinary nullable CHAR code 453.
    EXPECT_EQ(sets[1].columns[2].sqltype, 0x8000 | 453);  // bit data
    // The mask drops the bit data flag and the null bit, so this compares the base type DECIMAL
    // and leaves open whether the sum is nullable.
    EXPECT_EQ(sets[0].columns[1].sqltype & 0x7ffe, 484);
    // A DECIMAL length packs the precision in the low byte and the scale in the next one: 31 + 2 *
    // 256 = 543. The sum keeps the scale 2 of PRICE but widens the precision from 7 to 31.
    EXPECT_EQ(sets[0].columns[1].length, 31u | 2u << 8);  // SUM of DECIMAL(7,2)

    // the non-hold set: one row, then COMMIT drops it
    Area row(3);
    row.textOutputs(3);
    // Just one of the two rows with ID <= 2 is read, so the set still has a row to give when the
    // COMMIT comes. The error after it is therefore a closed cursor and not the end of data.
    ASSERT_EQ(onSet(sets[1], 25, row.get()), 0);
    EXPECT_EQ(row.text(0), "1");
    EXPECT_EQ(row.text(1), "pen");
    ASSERT_EQ(commit(), 0);
    EXPECT_EQ(onSet(sets[1], 25, row.get(), &ca), RT_SQLCODE_CURSOR_NOT_OPEN);
    EXPECT_EQ(sqlstate(ca), "24501");
    // the hold set is read after the COMMIT
    EXPECT_EQ(fetchAll(sets[0]), (std::vector<std::vector<std::string>>{{"3", "7.75"}}));

    // still open, the hold cursor keeps a second CALL from opening it
    EXPECT_EQ(callProcedure("APP.TWO_SETS", arg.get(), &ca), RT_SQLCODE_CURSOR_OPEN);
    // The failed CALL leaves no result sets to describe, although the hold cursor of the first
    // CALL is still open and is closed through the saved entry on the next line.
    EXPECT_EQ(resultSets().size(), 0u);
    EXPECT_EQ(onSet(sets[0], 20), 0);
    EXPECT_EQ(onSet(sets[0], 20), RT_SQLCODE_CURSOR_NOT_OPEN);

    // ROLLBACK drops every set, the hold one too
    ASSERT_EQ(callProcedure("APP.TWO_SETS", arg.get()), 466);
    sets = resultSets();
    ASSERT_EQ(sets.size(), 2u);
    ASSERT_EQ(rollback(), 0);
    EXPECT_EQ(onSet(sets[0], 25, row.get()), RT_SQLCODE_CURSOR_NOT_OPEN);
    EXPECT_EQ(onSet(sets[1], 25, row.get()), RT_SQLCODE_CURSOR_NOT_OPEN);
}

// Two cursors WITH RETURN are left open against a declared limit of one. C is opened too, but
// without RETURN it does not count as a result set.
TEST_F(ProcedureTest, MoreSetsThanDeclaredGive464AndOnlyTheDeclaredOnes) {
    ASSERT_EQ(exec("CREATE PROCEDURE APP.THREE () RESULT SETS 1 BEGIN "
                   "DECLARE A CURSOR WITH RETURN FOR VALUES (1); "
                   "DECLARE B CURSOR WITH RETURN FOR VALUES (2); "
                   "DECLARE C CURSOR FOR VALUES (3); "
                   "OPEN A; OPEN B; OPEN C; END"),
              0);
    SQLCA ca;
    // 464 takes the place of 466 when sets are dropped. Its tokens give the procedure, the 2 sets
    // it tried to return and the 1 it may return.
    EXPECT_EQ(callProcedure("APP.THREE", nullptr, &ca), 464);
    EXPECT_EQ(sqlstate(ca), "0100E");
    EXPECT_EQ(tokens(ca), (std::vector<std::string>{"APP.THREE", "2", "1"}));
    std::vector<ResultSet> sets = resultSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(fetchAll(sets[0]), (std::vector<std::vector<std::string>>{{"1"}}));
    // A is the one cursor the caller still holds, so it must be closed here before the procedure
    // can open it a second time.
    EXPECT_EQ(onSet(sets[0], 20), 0);
    // the cursors beyond the limit and the one without RETURN were closed:
    // a second CALL opens all three again
    EXPECT_EQ(callProcedure("APP.THREE", nullptr), 464);
}

// One procedure is driven through its SIGNAL, a normal run, a duplicate key and an argument that
// cannot be converted.
TEST_F(ProcedureTest, SignalAndFailingStatementsGiveTheirCodes) {
    ASSERT_EQ(exec("CREATE TABLE LOG (QTY INTEGER NOT NULL PRIMARY KEY)"), 0);
    ASSERT_EQ(exec("CREATE PROCEDURE APP.BOOK (IN QTY INTEGER, OUT SEEN INTEGER) BEGIN "
                   "SET SEEN = QTY; "
                   "IF QTY < 0 THEN "
                   "  SIGNAL SQLSTATE '75001' SET MESSAGE_TEXT = 'quantity ' || 'below zero'; "
                   "END IF; "
                   "INSERT INTO LOG VALUES (QTY); "
                   "END"),
              0);
    Area args(2);
    args.setInt(0, -1);
    // A known start value for SEEN. The procedure sets SEEN to -1 before it signals, so a 0
    // afterwards shows that the assignment was not sent back.
    args.setInt(1, 0);
    SQLCA ca;
    // -438 is the code for a SIGNAL; the SQLSTATE is the one the procedure names, and the single
    // token is its MESSAGE_TEXT after the concatenation is evaluated.
    EXPECT_EQ(callProcedure("APP.BOOK", args.get(), &ca), -438);
    EXPECT_EQ(sqlstate(ca), "75001");
    EXPECT_EQ(tokens(ca), std::vector<std::string>{"quantity below zero"});
    EXPECT_EQ(args.integer(1), 0);  // no OUT value after a failure

    args.setInt(0, 5);
    EXPECT_EQ(callProcedure("APP.BOOK", args.get()), 0);
    EXPECT_EQ(args.integer(1), 5);
    // the failing statement's own code and SQLSTATE
    EXPECT_EQ(callProcedure("APP.BOOK", args.get(), &ca), -803);
    EXPECT_EQ(sqlstate(ca), "23505");
    // One row, from the CALL that succeeded: the signalled CALL stopped before its INSERT and the
    // duplicate added nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG"), "1");

    // a value that does not fit the parameter's type is refused
    Area text(2);
    // A text variable is passed where the parameter is INTEGER. The failure comes from its
    // content, which is not a number.
    text.setText(0, "12x");
    text.setInt(1, 0);
    EXPECT_EQ(callProcedure("APP.BOOK", text.get(), &ca), -420);
    EXPECT_EQ(sqlstate(ca), "22018");
}

// Checks how a name given in a host variable is resolved, and that the number of arguments is part
// of finding the procedure.
TEST_F(ProcedureTest, UnknownProceduresAndWrongArgumentCountsGive440) {
    ASSERT_EQ(exec("CREATE PROCEDURE APP.ONE (IN X INTEGER) BEGIN END"), 0);
    ASSERT_EQ(exec("CREATE PROCEDURE MINE () BEGIN END"), 0);  // the current schema
    Area one(1), two(2);
    one.setInt(0, 1);
    two.setInt(0, 1);
    two.setInt(1, 2);
    // args points into the areas one and two, which must live as long as the table. They can be
    // shared between rows because X is an IN parameter and comes back unchanged.
    struct Case {
        const char* name;
        cli_sqlda* args;
        int sqlcode;
    } cases[] = {
        {"APP.ONE", one.get(), 0},
        {"app.one", one.get(), 0},  // an ordinary name in lower case
        {"APP!ONE", one.get(), 0},  // library!name
        {"\"APP\".\"ONE\"", one.get(), 0},
        {"MINE", nullptr, 0},
        {"APP.NONE", one.get(), -440},
        {"APP.\"one\"", one.get(), -440},  // delimited: the exact name
        {"APP.ONE", nullptr, -440},
        {"APP.ONE", two.get(), -440},
        {"", nullptr, -440},
    };
    for (const Case& c : cases) {
        SQLCA ca;
        EXPECT_EQ(callProcedure(c.name, c.args, &ca), c.sqlcode) << c.name;
        if (c.sqlcode == -440) {
            EXPECT_EQ(sqlstate(ca), "42884");
            // The first token repeats the name exactly as it was sent, with its quotes and its
            // case, not in the folded form used for the lookup.
            EXPECT_EQ(tokens(ca), (std::vector<std::string>{c.name, "PROCEDURE"})) << c.name;
        }
    }
    // the dynamic package has no CALL section
    SQLCA ca;
    // The section is passed explicitly, so the CALL for an existing procedure reaches section 7 of
    // the dynamic package and is refused for the section, not for the name.
    EXPECT_EQ(callProcedure("APP.ONE", one.get(), &ca, 42, &cs, 7), -518);
}

// Follows definitions from CREATE through the two catalog tables to DROP, then checks that the
// unit of work governs them as it does rows.
TEST_F(ProcedureTest, DefinitionsLiveInTheCatalogWithTheUnitOfWork) {
    SQLCA ca;
    ASSERT_EQ(exec("CREATE PROCEDURE APP.SHAPES (IN A INTEGER, OUT B CHAR(10) FOR BIT DATA, "
                   "INOUT C DECIMAL(7,2), IN D VARGRAPHIC(20), OUT E CLOB(2M), IN F BLOB(5)) "
                   "DYNAMIC RESULT SETS 3 LANGUAGE SQL READS SQL DATA BEGIN END"),
              0);
    EXPECT_EQ(scalar("SELECT RESULT_SETS FROM SYSVYR_PROCEDURES "
                     "WHERE PROCSCHEMA = 'APP' AND PROCNAME = 'SHAPES'"),
              "3");
    EXPECT_EQ(longText("SELECT PARM_LIST FROM SYSVYR_PROCEDURES WHERE PROCNAME = 'SHAPES'"),
              "A INTEGER IN, B CHAR(10) FOR BIT DATA OUT, C DECIMAL(7,2) INOUT, "
              "D VARGRAPHIC(20) IN, E CLOB(2M) OUT, F BLOB(05) IN");
    EXPECT_EQ(rows("SELECT ORDINAL, PARMNAME, PARM_MODE, TYPENAME, LENGTH, SCALE, NULLS "
                   "FROM SYSVYR_PROCPARMS WHERE PROCNAME = 'SHAPES' AND ORDINAL IN (2, 3) "
                   "ORDER BY ORDINAL"),
              (std::vector<std::vector<std::string>>{
                  {"2", "B", "OUT", "CHAR FOR BIT DATA", "10", "0", "Y"},
                  {"3", "C", "INOUT", "DECIMAL", "7", "2", "Y"}}));

    // made twice, dropped twice, refused at once when the body cannot run
    EXPECT_EQ(exec("CREATE PROCEDURE APP.SHAPES () BEGIN END", &ca), -454);
    EXPECT_EQ(sqlstate(ca), "42723");
    // The body is checked at CREATE, so an unknown variable fails here and not at the first CALL.
    // The refused statements can share the name APP.BAD because none of them leaves a definition
    // behind.
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD () BEGIN SET NOPE = 1; END", &ca), -206);
    EXPECT_EQ(tokens(ca)[0], "NOPE");
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD () BEGIN OPEN NOCURSOR; END", &ca), -504);
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD () BEGIN DECLARE X INTEGER; SET X = ?; END", &ca),
              -104);
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD () LANGUAGE C BEGIN END", &ca), -104);
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD (IN X INTEGER, OUT X INTEGER) BEGIN END", &ca), -590);
    EXPECT_EQ(exec("CREATE PROCEDURE APP.BAD () BEGIN SIGNAL SQLSTATE '00000'; END", &ca), -104);
    ASSERT_EQ(exec("DROP PROCEDURE APP.SHAPES"), 0);
    EXPECT_EQ(exec("DROP PROCEDURE APP.SHAPES", &ca), -204);
    EXPECT_EQ(sqlstate(ca), "42704");

    // a ROLLBACK takes a new procedure away again
    ASSERT_EQ(commit(), 0);
    ASSERT_EQ(exec("CREATE PROCEDURE APP.BRIEF () BEGIN END"), 0);
    // The creating unit of work can already call the procedure before any COMMIT.
    EXPECT_EQ(callProcedure("APP.BRIEF", nullptr), 0);
    ASSERT_EQ(rollback(), 0);
    EXPECT_EQ(callProcedure("APP.BRIEF", nullptr), -440);
}

// Parameters here share their names with columns, a table and an alias, and one value is itself
// SQL text; each must end up as a value or as a name according to where it stands.
TEST_F(ProcedureTest, ValuesAreBoundNeverWrittenIntoTheText) {
    // APP.NOTE copies ID into WANTED because a bare ID in its WHERE clause means the column. TXT
    // is written as :TXT there to reach the parameter in spite of the column of that name.
    ASSERT_EQ(exec("CREATE TABLE NOTES (ID INTEGER, TXT VARCHAR(60))"), 0);
    // ID is a parameter and a column: in the table's statements the column
    // wins, in the INSERT's values the parameter
    ASSERT_EQ(exec("CREATE PROCEDURE APP.NOTE (IN ID INTEGER, IN TXT VARCHAR(60), OUT N INTEGER) "
                   "BEGIN "
                   "DECLARE WANTED INTEGER; "
                   "SET WANTED = ID; "
                   "INSERT INTO NOTES (ID, TXT) VALUES (ID, TXT); "
                   "SELECT COUNT(*) INTO N FROM NOTES WHERE ID = WANTED AND TXT = :TXT; "
                   "WHILE WANTED > 0 DO SET WANTED = WANTED - 1; END WHILE; "
                   "END"),
              0);
    // names where no value stands (a table, an alias) stay names
    ASSERT_EQ(exec("CREATE PROCEDURE APP.NAMES (IN NOTES INTEGER, OUT T INTEGER) "
                   "DYNAMIC RESULT SETS 1 BEGIN "
                   "DECLARE C CURSOR WITH RETURN FOR SELECT NOTES AS T FROM NOTES AS N; "
                   "SELECT COUNT(*) INTO T FROM NOTES; "
                   "OPEN C; END"),
              0);
    // Pasted into the INSERT, this would close the literal and drop the table. Bound as a value it
    // must come back from NOTES character for character.
    const std::string hostile = "x'); DROP TABLE NOTES; --";
    Area args(3);
    args.setInt(0, 4);
    args.setText(1, hostile);
    args.setInt(2, 0);
    SQLCA ca;
    ASSERT_EQ(callProcedure("APP.NOTE", args.get(), &ca), 0) << ca.sqlcode;
    // The SELECT inside the procedure finds the row just inserted, so both ID = WANTED and the
    // comparison with the bound text hold.
    EXPECT_EQ(args.integer(2), 1);
    EXPECT_EQ(rows("SELECT ID, TXT FROM NOTES"),
              (std::vector<std::vector<std::string>>{{"4", hostile}}));

    Area names(2);
    names.setInt(0, 7);
    names.setInt(1, 0);
    // In the cursor's SELECT, the first NOTES is the parameter with value 7 and the one after FROM
    // is the table, whose single row gives a single result row. T is an OUT parameter but stays
    // the column name after AS.
    ASSERT_EQ(callProcedure("APP.NAMES", names.get(), &ca), 466) << ca.sqlcode;
    EXPECT_EQ(names.integer(1), 1);
    std::vector<ResultSet> sets = resultSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].names, std::vector<std::string>{"T"});
    EXPECT_EQ(fetchAll(sets[0]), (std::vector<std::vector<std::string>>{{"7"}}));
}

// The two servers use different bind files, sections and statement numbers for CALL, but must give
// the same wrapped answer.
TEST_F(ProcedureTest, CatalogPackagesCallAndHostServersWrapTheWarningIn965) {
    createDatabase("MIDR", "midrange");
    createDatabase("HOST", "mainframe-v4");
    Package mid = package("vyrclimr.bnd");
    Package host = package("vyrclihf.bnd");
    const char* create =
        "CREATE PROCEDURE APP.LIST () DYNAMIC RESULT SETS 1 BEGIN "
        "DECLARE C CURSOR WITH RETURN FOR VALUES ('a'); OPEN C; END";
    // The statement number belongs to the section without arguments; the section with arguments
    // uses the number before it. For MIDR that is section 45 with statement 39 and section 44 with
    // statement 38.
    struct Case {
        const char* alias;
        const Package* package;
        uint16_t with_args, without_args, statement;
    } cases[] = {{"MIDR", &mid, 44, 45, 39}, {"HOST", &host, 73, 74, 75}};
    for (const Case& c : cases) {
        SQLCA ca;
        ASSERT_EQ(connect(4, c.alias), 0);
        ASSERT_EQ(bind(cs, &ca), 0);
        ASSERT_EQ(bind(*c.package, &ca), 0) << c.alias << " " << ca.sqlcode;
        ASSERT_EQ(exec(create, &ca), 0) << ca.sqlcode;
        // The name variable is 129 bytes long here, not the default 255. The code becomes 965 and
        // the original 466 moves into the first token, ahead of the usual ones.
        EXPECT_EQ(callProcedure("APP.LIST", nullptr, &ca, 42, c.package, c.without_args,
                                c.statement, 129),
                  965)
            << c.alias;
        EXPECT_EQ(tokens(ca), (std::vector<std::string>{"466", "APP.LIST", "1"})) << c.alias;
        std::vector<ResultSet> sets = resultSets();
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(fetchAll(sets[0]), (std::vector<std::vector<std::string>>{{"a"}}));
        // Closed so that the next CALL can open the cursor C again.
        EXPECT_EQ(onSet(sets[0], 20), 0);
        // the section with arguments takes an SQLDA; this procedure has none
        Area none(1);
        // The area is made for one variable, and setting sqld to 0 turns it into an SQLDA that
        // describes none. Passing it, not a null pointer, is what makes callProcedure send the
        // SQLDA list.
        none.get()->sqld = 0;
        EXPECT_EQ(callProcedure("APP.LIST", none.get(), &ca, 42, c.package, c.with_args,
                                static_cast<uint16_t>(c.statement - 1), 129),
                  965);
        // Discards APP.LIST and the set the second CALL left open.
        ASSERT_EQ(rollback(), 0);
        ASSERT_EQ(connect(3, ""), 0);
    }
}

// An asynchronous CALL answers 16 until it ends (a host server +965 carrying
// 16); an interrupt ends a long one with -952.
TEST_F(ProcedureTest, InterruptEndsALongCallWith952) {
    createDatabase("HOST", "mainframe");
    // The limit still fits an INTEGER, and counting up to it keeps the CALL outstanding long
    // enough to be polled and interrupted.
    const char* spin =
        "CREATE PROCEDURE APP.SPIN (INOUT N INTEGER) BEGIN "
        "WHILE N < 2000000000 DO SET N = N + 1; END WHILE; END";
    for (const char* alias : {"SAMPLE", "HOST"}) {
        const bool host = std::string(alias) == "HOST";
        // The plain server answers 16 directly; the host server answers 965 with 16 as its one
        // token. The SQLCA passed in must therefore belong to the same CALL as rc.
        auto executing = [&](int rc, const SQLCA& ca) {
            return host ? rc == 965 && tokens(ca) == std::vector<std::string>{"16"} : rc == 16;
        };
        uint32_t context = 0;
        SQLCA ca;
        // The context is begun before the connect, because the interrupt later finds the running
        // request by this context id.
        ASSERT_EQ(rtBeginContext(&context, 0, 0, &ca), 0);
        ASSERT_EQ(connect(4, alias), 0);
        // The host database is new and has no packages yet, while SetUp already bound them in
        // SAMPLE.
        if (host) {
            ASSERT_EQ(bind(cs, &ca), 0);
            ASSERT_EQ(bind(ws, &ca), 0);
        }
        ASSERT_EQ(exec(spin, &ca), 0) << ca.sqlcode;
        Area arg(1);
        arg.setInt(0, 0);
        // Type 48 is the asynchronous form of the CALL type 42. Repeating it with the same
        // arguments asks for the state of the running CALL and does not start another.
        int rc = callProcedure("APP.SPIN", arg.get(), &ca, 48);
        EXPECT_TRUE(executing(rc, ca)) << alias << " " << rc;
        rc = callProcedure("APP.SPIN", arg.get(), &ca, 48);  // polls
        EXPECT_TRUE(executing(rc, ca)) << alias << " " << rc;
        // A separate SQLCA, since the loop condition still reads the tokens in ca to decide
        // whether the CALL is executing.
        SQLCA interrupted;
        ASSERT_EQ(rtInterruptContext(context, 0, &interrupted), 0);
        // Bounded at 10000 polls, so an interrupt that never takes effect ends in a failed check
        // and not in an endless test.
        for (int i = 0; executing(rc, ca) && i < 10000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rc = callProcedure("APP.SPIN", arg.get(), &ca, 48);
        }
        EXPECT_EQ(rc, RT_SQLCODE_INTERRUPTED) << alias;
        EXPECT_EQ(sqlstate(ca), "57014");
        EXPECT_EQ(arg.integer(0), 0);  // nothing written back
        // the link goes on
        EXPECT_EQ(scalar("VALUES 1"), "1");
        rtDetachContext(context, 0, &ca);
        rtEndContext(&context, 0, 0, &ca);
    }
}
