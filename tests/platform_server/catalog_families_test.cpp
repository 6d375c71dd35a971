// The fixture schema as each family's catalog tables show it: one database
// of one personality per family, read through the family's catalog schema
// with the column names, value forms and blank padding of that family.
#include "catalog_fixture.h"

using namespace srvtest;

namespace {

// Slots of 20 characters, as the workstation relations hold key columns.
std::string slots(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) {
        std::string name = n;
        // Pads a shorter name with blanks to exactly 20 characters and would cut a longer one, so
        // the slots start at fixed offsets. slots({"BR", "AID", "ACODE"}) gives 60 characters with
        // the names at 0, 20 and 40, and the blanks after the last name are part of the value
        // compared.
        name.resize(20, ' ');
        s += name;
    }
    return s;
}

}  // namespace

// Cells are compared as exact text, so padding is checked too: creator columns come back as 8
// characters, "ALICE   ", while NAME carries no blanks. A null is expected as "-"; the SQL tests
// confirm this for DEFAULT, where IS NOT NULL finds OPENED alone.
TEST_F(CatalogTest, WorkstationCatalogShowsTheFixture) {
    // The call creates a new database, connects as ALICE, runs the fixture DDL and commits it. It
    // returns a null link when the connect fails, which is why an ASSERT must come before the
    // first dereference.
    auto link = fixtureDatabase("ws-b2");
    ASSERT_TRUE(link);
    // Both ACCOUNTS and TXNS are aliases (TYPE A) in this family, and the BASE_ columns are filled
    // for them alone. ORDER BY NAME is needed because Rows compare position by position.
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, NAME, TYPE, STATUS, REMARKS, BASE_TABSCHEMA, BASE_TABNAME"
                    " FROM SYSKRO.SYSTABLES WHERE CREATOR = 'ALICE' ORDER BY NAME"),
              (Rows{{"ALICE   ", "ACCOUNTS", "A", "N", "-", "ALICE   ", "ACCT"},
                    {"ALICE   ", "ACCT", "T", "N", "Accounts", "-", "-"},
                    {"ALICE   ", "IT'S", "T", "N", "-", "-", "-"},
                    {"ALICE   ", "RICH", "V", "N", "-", "-", "-"},
                    {"ALICE   ", "SCRATCHV", "V", "X", "-", "-", "-"},
                    {"ALICE   ", "TXN", "T", "N", "-", "-", "-"},
                    {"ALICE   ", "TXNS", "A", "N", "-", "ALICE   ", "TXN"}}));
    // the catalog's own tables are in it, as the family's system tables
    EXPECT_EQ(query(*link,
                    "SELECT NAME, TYPE FROM SYSKRO.SYSTABLES WHERE CREATOR = 'SYSKRO'"
                    " ORDER BY NAME"),
              (Rows{{"SYSCOLAUTH", "T"},
                    {"SYSCOLUMNS", "T"},
                    {"SYSDATATYPES", "T"},
                    {"SYSINDEXES", "T"},
                    {"SYSRELS", "T"},
                    {"SYSTABAUTH", "T"},
                    {"SYSTABCONST", "T"},
                    {"SYSTABLES", "T"}}));
    // COLNO counts from 0 here, and KEYSEQ is the place in the primary key, 0 for a column outside
    // it. COLTYPE is held to 8 characters, so VARGRAPHIC shows as VARGRAPH and only TYPENAME has
    // the full word. CODEPAGE is 0 for numbers and also for FLAGS, which is bit data despite its
    // CHAR type. For decimals LENGTH is the precision, so AMOUNT has 7 with scale 2. BALANCE
    // reports DISTINCT and names its type through TYPESCHEMA and TYPENAME.
    EXPECT_EQ(
        query(*link,
              "SELECT NAME, COLTYPE, LENGTH, LONGLENGTH, SCALE, NULLS, CODEPAGE, COLNO,"
              " TYPESCHEMA, TYPENAME, DEFAULT, KEYSEQ, REMARKS FROM SYSKRO.SYSCOLUMNS"
              " WHERE TBCREATOR = 'ALICE' AND TBNAME = 'ACCT' ORDER BY COLNO"),
        (Rows{
            {"BRANCH", "SMALLINT", "2", "2", "0", "N", "0", "0", "SYSKRO  ", "SMALLINT", "-", "1",
             "-"},
            {"ID", "INTEGER ", "4", "4", "0", "N", "0", "1", "SYSKRO  ", "INTEGER", "-", "2", "-"},
            {"CODE", "CHAR    ", "4", "4", "0", "N", "1208", "2", "SYSKRO  ", "CHARACTER", "-", "3",
             "-"},
            {"NAME", "VARCHAR ", "30", "30", "0", "Y", "1208", "3", "SYSKRO  ", "VARCHAR", "-", "0",
             "Holder's name"},
            {"FLAGS", "CHAR    ", "2", "2", "0", "Y", "0", "4", "SYSKRO  ", "CHARACTER", "-", "0",
             "-"},
            {"AMOUNT", "DECIMAL ", "7", "7", "2", "Y", "0", "5", "SYSKRO  ", "DECIMAL", "-", "0",
             "-"},
            {"NOTE", "VARGRAPH", "10", "10", "0", "Y", "1200", "6", "SYSKRO  ", "VARGRAPHIC", "-",
             "0", "-"},
            {"RATE", "REAL    ", "4", "4", "0", "Y", "0", "7", "SYSKRO  ", "REAL", "-", "0", "-"},
            {"OPENED", "DATE    ", "4", "4", "0", "N", "0", "8", "SYSKRO  ", "DATE", "CURRENT DATE",
             "0", "-"},
            {"BALANCE", "DISTINCT", "9", "9", "2", "Y", "0", "9", "ALICE   ", "MONEY", "-", "0",
             "-"}}));
    // The source type of MONEY must agree with the BALANCE row above: DECIMAL of 9 and 2 here
    // gives LENGTH 9 and SCALE 2 there.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, SOURCETYPE, LENGTH, SCALE FROM SYSKRO.SYSDATATYPES"
                    " WHERE SCHEMA = 'ALICE'"),
              (Rows{{"MONEY", "DECIMAL", "9", "2"}}));
    // indexes with their key columns in order, after RUNSTATS their cardinalities
    EXPECT_EQ(query(*link,
                    "SELECT NAME, UNIQUERULE, COLCOUNT, COLNAMES, CLUSTERING, FIRSTKEYCARD,"
                    " FULLKEYCARD FROM SYSKRO.SYSINDEXES WHERE TBNAME = 'ACCT' ORDER BY NAME"),
              (Rows{{"ACCT_NAME", "U", "1", "+NAME", "N", "3", "3"},
                    {"ACCT_OPENED", "D", "2", "-OPENED+AMOUNT", "Y", "1", "3"},
                    {"ACCT_PK", "P", "3", "+BRANCH+ID+CODE", "N", "2", "3"}}));
    // CARD is a row count only where statistics were gathered. ACCT has 3, matching the
    // FULLKEYCARD of its indexes, while TXN keeps -1, which means unknown and not empty.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, CARD FROM SYSKRO.SYSTABLES WHERE NAME IN ('ACCT', 'TXN')"
                    " ORDER BY NAME"),
              (Rows{{"ACCT", "3"}, {"TXN", "-1"}}));
    // ACCT_PK stands here as a constraint and above as an index. ACCT_NAME is unique too, but it
    // is only an index, so no constraint row is expected for it.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, TBNAME, CONSTRAINTYP, COLCOUNT FROM SYSKRO.SYSTABCONST"
                    " WHERE TBCREATOR = 'ALICE' ORDER BY NAME"),
              (Rows{{"ACCT_PK", "ACCT", "P", "3"},
                    {"TXN_ACCT", "TXN", "F", "3"},
                    {"TXN_PK", "TXN", "P", "1"}}));
    // Without a WHERE clause the query expects a single relationship in the whole database, so
    // another foreign key in the fixture would break it. Slots pair by position: BR refers to
    // BRANCH, AID to ID and ACODE to CODE. The rule letters C and A are the CASCADE and NO ACTION
    // that the midrange catalog spells out for the same key.
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, TBNAME, RELNAME, REFTBCREATOR, REFTBNAME, COLCOUNT,"
                    " DELETERULE, UPDATERULE, FKCOLNAMES, PKCOLNAMES, REFKEYNAME"
                    " FROM SYSKRO.SYSRELS"),
              (Rows{{"ALICE   ", "TXN", "TXN_ACCT", "ALICE   ", "ACCT", "3", "C", "A",
                     slots({"BR", "AID", "ACODE"}), slots({"BRANCH", "ID", "CODE"}), "ACCT_PK"}}));
    // the creator's privileges come from the system; column privileges stand apart
    EXPECT_EQ(query(*link,
                    "SELECT GRANTOR, GRANTEE, GRANTEETYPE, TTNAME, CONTROLAUTH, ALTERAUTH,"
                    " DELETEAUTH, INDEXAUTH, INSERTAUTH, SELECTAUTH, REFAUTH, UPDATEAUTH"
                    " FROM SYSKRO.SYSTABAUTH WHERE TTNAME IN ('ACCT', 'TXN') ORDER BY TTNAME,"
                    " GRANTEE"),
              (Rows{{"SYSKRO  ", "ALICE   ", "U", "ACCT", "Y", "G", "G", "G", "G", "G", "G", "G"},
                    {"ALICE   ", "BOB     ", "U", "ACCT", "N", "N", "N", "N", "G", "G", "N", "N"},
                    {"SYSKRO  ", "ALICE   ", "U", "TXN", "Y", "G", "G", "G", "G", "G", "G", "G"},
                    {"ALICE   ", "DAVE    ", "U", "TXN", "Y", "N", "N", "N", "N", "N", "N", "N"},
                    {"ALICE   ", "PUBLIC  ", "G", "TXN", "N", "Y", "Y", "Y", "Y", "Y", "Y", "Y"}}));
    // CAROL holds UPDATE on one column only, so she appears here and not in SYSTABAUTH above.
    // COLNO 3 is the zero-based number that NAME has in SYSCOLUMNS.
    EXPECT_EQ(query(*link,
                    "SELECT GRANTOR, GRANTEE, CREATOR, TNAME, COLNAME, COLNO, PRIVTYPE, GRANTABLE"
                    " FROM SYSKRO.SYSCOLAUTH"),
              (Rows{{"ALICE   ", "CAROL   ", "ALICE   ", "ACCT", "NAME", "3", "U", "N"}}));
}

// The DDL is the same as for ws-b2, so differences in the expected rows come from the personality
// alone. BALANCE, for example, changes from DISTINCT to DECIMAL with the same 9 and 2.
TEST_F(CatalogTest, EarlierWorkstationCatalogIsNarrower) {
    auto link = fixtureDatabase("ws-a1");
    ASSERT_TRUE(link);
    // no type schema or default text: a column without nulls that has a
    // default is 'D', and distinct types show their source
    EXPECT_EQ(query(*link,
                    "SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS, CODEPAGE, COLNO, KEYSEQ"
                    " FROM SYSKRO.SYSCOLUMNS WHERE TBNAME = 'ACCT' AND COLNO >= 7"
                    " ORDER BY COLNO"),
              (Rows{{"RATE", "REAL    ", "4", "0", "Y", "0", "7", "0"},
                    {"OPENED", "DATE    ", "4", "0", "D", "0", "8", "0"},
                    {"BALANCE", "DECIMAL ", "9", "2", "Y", "0", "9", "0"}}));
    SQLCA ca;
    Sqlda desc(5);
    // A column this personality lacks has to be refused already at prepare, with -206 for an
    // unknown name; nothing is opened or fetched. TYPENAME is valid in ws-b2, so the refusal shows
    // that the narrower column set is really enforced.
    EXPECT_EQ(
        link->prepare(cs, 3, "SELECT TYPENAME FROM SYSKRO.SYSCOLUMNS", desc.get(), nullptr, &ca),
        -206);
    // The same statement number is prepared again after the failure above, so a failed prepare
    // must not block the next one. The query after it shows that SYSRELS itself exists and only
    // REFKEYNAME is absent.
    EXPECT_EQ(
        link->prepare(cs, 3, "SELECT REFKEYNAME FROM SYSKRO.SYSRELS", desc.get(), nullptr, &ca),
        -206);
    // The foreign key columns keep the 20-character slots of the later catalog, so a reader can
    // split FKCOLNAMES the same way in both.
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, TBNAME, RELNAME, REFTBNAME, COLCOUNT, DELETERULE,"
                    " UPDATERULE, FKCOLNAMES FROM SYSKRO.SYSRELS"),
              (Rows{{"ALICE   ", "TXN", "TXN_ACCT", "ACCT", "3", "C", "A",
                     slots({"BR", "AID", "ACODE"})}}));
    // Five tables against eight in ws-b2: SYSCOLAUTH, SYSDATATYPES and SYSTABCONST are absent.
    // PROCEDURES is also listed in SYSTABLES for this personality, but as it does not show up
    // here, its creator is not SYSKRO.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, TYPE FROM SYSKRO.SYSTABLES WHERE CREATOR = 'SYSKRO'"
                    " ORDER BY NAME"),
              (Rows{{"SYSCOLUMNS", "T"},
                    {"SYSINDEXES", "T"},
                    {"SYSRELS", "T"},
                    {"SYSTABAUTH", "T"},
                    {"SYSTABLES", "T"}}));
}

// One relation of the workstation family is spread over several here: synonyms leave SYSTABLES for
// SYSSYNONYMS, index key columns are rows of SYSKEYS, and foreign key columns are rows of
// SYSFOREIGNKEYS. An absent target is blank or empty text rather than null, while DBNAME is null
// for views and aliases.
TEST_F(CatalogTest, MainframeCatalogKeepsSynonymsKeysAndDatabases) {
    auto link = fixtureDatabase("mainframe-v4");
    ASSERT_TRUE(link);
    // aliases with their targets and locations; views and aliases in no database
    EXPECT_EQ(
        query(*link,
              "SELECT NAME, CREATOR, TYPE, DBNAME, DBID, TBCREATOR, TBNAME, LOCATION"
              " FROM SYSKRO.SYSTABLES WHERE CREATOR = 'ALICE' ORDER BY NAME"),
        (Rows{{"ACCOUNTS", "ALICE   ", "A", "-", "0", "ALICE   ", "ACCT", std::string(16, ' ')},
              {"ACCT", "ALICE   ", "T", "USERDB  ", "4", "        ", "", std::string(16, ' ')},
              {"IT'S", "ALICE   ", "T", "USERDB  ", "4", "        ", "", std::string(16, ' ')},
              {"RICH", "ALICE   ", "V", "-", "0", "        ", "", std::string(16, ' ')},
              {"SCRATCHV", "ALICE   ", "V", "-", "0", "        ", "", std::string(16, ' ')},
              {"TXN", "ALICE   ", "T", "USERDB  ", "4", "        ", "", std::string(16, ' ')}}));
    // TXNS appears here and is missing from the SYSTABLES rows above, where ACCOUNTS remains as an
    // alias. The workstation catalogs show both as TYPE A, so the family decides where a synonym
    // goes.
    EXPECT_EQ(query(*link, "SELECT NAME, CREATOR, TBNAME, TBCREATOR FROM SYSKRO.SYSSYNONYMS"),
              (Rows{{"TXNS", "ALICE   ", "TXN", "ALICE   "}}));
    // DBID 4 is the value the SYSTABLES rows carry for ALICE's tables, so the two relations can be
    // joined on it. The catalog's own database is listed as well.
    EXPECT_EQ(query(*link, "SELECT NAME, DBID FROM SYSKRO.SYSDATABASE ORDER BY DBID"),
              (Rows{{"USERDB  ", "4"}, {"SYSCATDB", "6"}}));
    // COLNO from 1, a one-letter DEFAULT, bit data in FOREIGNKEY, REAL as FLOAT of 4
    EXPECT_EQ(query(*link,
                    "SELECT NAME, COLNO, COLTYPE, LENGTH, SCALE, NULLS, DEFAULT, KEYSEQ,"
                    " FOREIGNKEY FROM SYSKRO.SYSCOLUMNS WHERE TBNAME = 'ACCT' ORDER BY COLNO"),
              (Rows{{"BRANCH", "1", "SMALLINT", "2", "0", "N", "N", "1", " "},
                    {"ID", "2", "INTEGER ", "4", "0", "N", "N", "2", " "},
                    {"CODE", "3", "CHAR    ", "4", "0", "N", "N", "3", "S"},
                    {"NAME", "4", "VARCHAR ", "30", "0", "Y", "N", "0", "S"},
                    {"FLAGS", "5", "CHAR    ", "2", "0", "Y", "N", "0", "B"},
                    {"AMOUNT", "6", "DECIMAL ", "7", "2", "Y", "N", "0", " "},
                    {"NOTE", "7", "VARG    ", "10", "0", "Y", "N", "0", " "},
                    {"RATE", "8", "FLOAT   ", "4", "0", "Y", "N", "0", " "},
                    {"OPENED", "9", "DATE    ", "4", "0", "N", "Y", "0", " "},
                    {"BALANCE", "10", "DECIMAL ", "9", "2", "Y", "N", "0", " "}}));
    // The uniqueness rules and full key counts equal those of the workstation catalog. The key
    // columns are read from SYSKEYS below.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, UNIQUERULE, COLCOUNT, CLUSTERING, FULLKEYCARD"
                    " FROM SYSKRO.SYSINDEXES WHERE TBNAME = 'ACCT' ORDER BY NAME"),
              (Rows{{"ACCT_NAME", "U", "1", "N", "3"},
                    {"ACCT_OPENED", "D", "2", "Y", "3"},
                    {"ACCT_PK", "P", "3", "N", "3"}}));
    // This is the row form of the workstation's "-OPENED+AMOUNT": COLSEQ gives the place in the
    // key, and ORDERING D or A replaces the sign. COLNO is the column's number in the table
    // counted from 1, so OPENED is 9 here and 8 in ws-b2.
    EXPECT_EQ(query(*link,
                    "SELECT COLNAME, COLNO, COLSEQ, ORDERING FROM SYSKRO.SYSKEYS"
                    " WHERE IXNAME = 'ACCT_OPENED' ORDER BY COLSEQ"),
              (Rows{{"OPENED", "9", "1", "D"}, {"AMOUNT", "6", "2", "A"}}));
    // COLCOUNT 3 must equal the number of SYSFOREIGNKEYS rows that the next query finds for
    // TXN_ACCT.
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, TBNAME, RELNAME, REFTBCREATOR, REFTBNAME, COLCOUNT,"
                    " DELETERULE FROM SYSKRO.SYSRELS"),
              (Rows{{"ALICE   ", "TXN", "TXN_ACCT", "ALICE   ", "ACCT", "3", "C"}}));
    // COLNO and COLSEQ count different things. BR is the second column of TXN, after TID, but the
    // first of the foreign key. COLSEQ is what pairs it with the parent key, so 1, 2, 3 match
    // BRANCH, ID and CODE.
    EXPECT_EQ(query(*link,
                    "SELECT COLNAME, COLNO, COLSEQ FROM SYSKRO.SYSFOREIGNKEYS"
                    " WHERE RELNAME = 'TXN_ACCT' ORDER BY COLSEQ"),
              (Rows{{"BR", "2", "1"}, {"AID", "3", "2"}, {"ACODE", "4", "3"}}));
    // blank for a privilege not held; UPDATE on some columns only is '*'
    EXPECT_EQ(query(*link,
                    "SELECT GRANTOR, GRANTEE, ALTERAUTH, DELETEAUTH, INDEXAUTH, INSERTAUTH,"
                    " SELECTAUTH, UPDATEAUTH, UPDATECOLS, REFERENCESAUTH FROM SYSKRO.SYSTABAUTH"
                    " WHERE TTNAME = 'ACCT' ORDER BY GRANTEE"),
              (Rows{{"SYSKRO  ", "ALICE   ", "G", "G", "G", "G", "G", "G", " ", "G"},
                    {"ALICE   ", "BOB     ", " ", " ", " ", "G", "G", " ", " ", " "},
                    {"ALICE   ", "CAROL   ", " ", " ", " ", " ", " ", "Y", "*", " "}}));
    // This row holds the detail behind CAROL's '*' in UPDATECOLS above: the table row says that
    // UPDATE is limited to some columns, and this one names the column.
    EXPECT_EQ(
        query(*link, "SELECT GRANTEE, CREATOR, TNAME, COLNAME, PRIVILEGE FROM SYSKRO.SYSCOLAUTH"),
        (Rows{{"CAROL   ", "ALICE   ", "ACCT", "NAME", "U"}}));
}

// COLNUMBERS is read through HEX because its content is binary. For ACCT_OPENED, 0002 is the
// count, FFF7 is -9 as a 16-bit number, so column 9 (OPENED) descending, and 0006 is AMOUNT
// ascending. Zeros fill the value to 68 hex digits, or 34 bytes, whatever the count; hence the
// zero runs of 52, 60 and 56 characters after 16, 8 and 12 digits.
TEST_F(CatalogTest, HostSystemCatalogStandsInSchemaSystem) {
    auto link = fixtureDatabase("hostsys");
    ASSERT_TRUE(link);
    // Tables are 'R' in this family, and the two aliases are absent because they are listed as
    // synonyms below. ROWCOUNT is -1 for views as well as for TXN, which has no statistics.
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, TNAME, TABLETYPE, REMARKS, ROWCOUNT FROM SYSTEM.SYSCATALOG"
                    " WHERE CREATOR = 'ALICE' ORDER BY TNAME"),
              (Rows{{"ALICE   ", "ACCT", "R", "Accounts", "3"},
                    {"ALICE   ", "IT'S", "R", "-", "-1"},
                    {"ALICE   ", "RICH", "V", "-", "-1"},
                    {"ALICE   ", "SCRATCHV", "V", "-", "-1"},
                    {"ALICE   ", "TXN", "R", "-", "-1"}}));
    // aliases and synonyms alike are synonyms here
    EXPECT_EQ(query(*link,
                    "SELECT USERID, ALTNAME, CREATOR, TNAME FROM SYSTEM.SYSSYNONYMS"
                    " ORDER BY ALTNAME"),
              (Rows{{"ALICE   ", "ACCOUNTS", "ALICE   ", "ACCT"},
                    {"ALICE   ", "TXNS", "ALICE   ", "TXN"}}));
    // the length as text, "(p,s)" for decimals
    EXPECT_EQ(query(*link,
                    "SELECT CNAME, COLNO, COLTYPE, LENGTH, NULLS, SUBTYPE FROM SYSTEM.SYSCOLUMNS"
                    " WHERE TNAME = 'ACCT' AND COLNO IN (3, 5, 6, 9)"),
              (Rows{{"CODE", "3", "CHAR    ", "4      ", "N", "S"},
                    {"FLAGS", "5", "CHAR    ", "2      ", "Y", "B"},
                    {"AMOUNT", "6", "DECIMAL ", "(7,2)  ", "Y", " "},
                    {"OPENED", "9", "DATE    ", "4      ", "N", " "}}));
    // COLNUMBERS: the key-column count, then big-endian column numbers,
    // negative for descending ones
    EXPECT_EQ(query(*link,
                    "SELECT INAME, IID, INDEXTYPE, HEX(COLNUMBERS), COLCOUNT, CLUSTER"
                    " FROM SYSTEM.SYSINDEXES WHERE TNAME = 'ACCT' ORDER BY IID"),
              (Rows{{"ACCT_PK", "1", "P", "0003000100020003" + std::string(52, '0'), "3", "N"},
                    {"ACCT_NAME", "2", "U", "00010004" + std::string(60, '0'), "1", "N"},
                    {"ACCT_OPENED", "3", "D", "0002FFF70006" + std::string(56, '0'), "2", "F"}}));
    // Primary and foreign keys share this relation and are told apart by KEYTYPE. KEYORD starts
    // again at 1 for each key, so the sort needs KEYNAME first.
    EXPECT_EQ(query(*link,
                    "SELECT KEYNAME, KEYTYPE, CNAME, KEYORD FROM SYSTEM.SYSKEYCOLS"
                    " WHERE TNAME = 'TXN' ORDER BY KEYNAME, KEYORD"),
              (Rows{{"TXN_ACCT", "F", "BR", "1"},
                    {"TXN_ACCT", "F", "AID", "2"},
                    {"TXN_ACCT", "F", "ACODE", "3"},
                    {"TXN_PK", "P", "TID", "1"}}));
    // KEYCOLS must agree with the rows counted above, 3 for TXN_ACCT and 1 for TXN_PK. The columns
    // about the parent table and the delete rule are null for a primary key.
    EXPECT_EQ(query(*link,
                    "SELECT KEYNAME, KEYTYPE, REFTCREATOR, REFTNAME, REFKEYNAME, KEYCOLS,"
                    " DELETERULE FROM SYSTEM.SYSKEYS WHERE TNAME = 'TXN' ORDER BY KEYNAME"),
              (Rows{{"TXN_ACCT", "F", "ALICE   ", "ACCT", "ACCT_PK", "3", "C"},
                    {"TXN_PK", "P", "-", "-", "-", "1", "-"}}));
    // A privilege not held is 'N' here and blank on the mainframe, though the '*' for a
    // column-limited UPDATE is the same. The owner's grantor is SYSTEM, the name of this family's
    // catalog schema.
    EXPECT_EQ(query(*link,
                    "SELECT GRANTOR, GRANTEE, SELECTAUTH, UPDATEAUTH, UPDATECOLS"
                    " FROM SYSTEM.SYSTABAUTH WHERE TTNAME = 'ACCT' ORDER BY GRANTEE"),
              (Rows{{"SYSTEM  ", "ALICE   ", "G", "G", " "},
                    {"ALICE   ", "BOB     ", "G", "N", " "},
                    {"ALICE   ", "CAROL   ", "N", "Y", "*"}}));
}

// Two forms of one name are in play: TABLE_NAME in SYSTABLES and SYSCST is the plain lower, while
// SYSCOLUMNS and SYSKEYCST hold "lower" with its quotes. A lookup with the wrong form finds no
// rows, so a query has to match the form of the relation it reads.
TEST_F(CatalogTest, MidrangeCatalogDelimitsNamesWhereItComparesThemSo) {
    auto link = fixtureDatabase("midrange-v36");
    ASSERT_TRUE(link);
    // A lower-case name is needed because the fixture's other names look alike in both forms. It
    // also moves in the sort: plain lower comes after the upper-case names, while the form with
    // quotes comes before ACCT.
    ASSERT_EQ(exec(*link, "CREATE TABLE ALICE.\"lower\" (\"k\" INTEGER NOT NULL PRIMARY KEY)"), 0);
    EXPECT_EQ(query(*link,
                    "SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, SYSTEM_TABLE_NAME, LONG_COMMENT"
                    " FROM ZETLB.SYSTABLES WHERE TABLE_SCHEMA = 'ALICE' ORDER BY TABLE_NAME"),
              (Rows{{"ALICE", "ACCOUNTS", "A", "ACCOUNTS", "-"},
                    {"ALICE", "ACCT", "T", "ACCT", "Accounts"},
                    {"ALICE", "IT'S", "T", "IT'S", "-"},
                    {"ALICE", "RICH", "V", "RICH", "-"},
                    {"ALICE", "SCRATCHV", "V", "SCRATCHV", "-"},
                    {"ALICE", "TXN", "T", "TXN", "-"},
                    {"ALICE", "TXNS", "A", "TXNS", "-"},
                    {"ALICE", "lower", "T", "\"lower\"", "-"}}));
    // the columns' table, like the key columns' table, is the system name
    EXPECT_EQ(
        query(*link,
              "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, LENGTH, NUMERIC_SCALE,"
              " IS_NULLABLE, CCSID, ORDINAL_POSITION, COLUMN_DEFAULT FROM ZETLB.SYSCOLUMNS"
              " WHERE ORDINAL_POSITION IN (1, 5, 8, 9) AND TABLE_NAME IN ('ACCT', '\"lower\"')"
              " ORDER BY 1, 8"),
        (Rows{{"\"lower\"", "k", "INTEGER ", "4", "0", "N", "-", "1", "-"},
              {"ACCT", "BRANCH", "SMALLINT", "2", "0", "N", "-", "1", "-"},
              {"ACCT", "FLAGS", "CHAR    ", "2", "0", "Y", "65535", "5", "-"},
              {"ACCT", "RATE", "FLOAT   ", "4", "0", "Y", "-", "8", "-"},
              {"ACCT", "OPENED", "DATE    ", "4", "0", "N", "-", "9", "CURRENT DATE"}}));
    // The filter is itself a check of the plain form. If SYSCST held the name with quotes, the
    // comparison would let the row through and a fourth constraint would appear. The CREATE TABLE
    // gives that key no name, so no fixed name could be expected for it.
    EXPECT_EQ(query(*link,
                    "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME FROM ZETLB.SYSCST"
                    " WHERE TABLE_NAME <> 'lower' ORDER BY CONSTRAINT_NAME"),
              (Rows{{"ACCT_PK", "PRIMARY KEY", "ACCT"},
                    {"TXN_ACCT", "FOREIGN KEY", "TXN"},
                    {"TXN_PK", "PRIMARY KEY", "TXN"}}));
    // The unnamed key has to be found by its table, here in the form with quotes. ORDINAL_POSITION
    // is the place in the key and not in the table, so BR has 1 although it is the second column
    // of TXN.
    EXPECT_EQ(query(*link,
                    "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION FROM ZETLB.SYSKEYCST"
                    " WHERE CONSTRAINT_NAME = 'TXN_ACCT' OR TABLE_NAME = '\"lower\"'"
                    " ORDER BY 1, 3"),
              (Rows{{"\"lower\"", "k", "1"},
                    {"TXN", "BR", "1"},
                    {"TXN", "AID", "2"},
                    {"TXN", "ACODE", "3"}}));
    // The rules are whole words where the workstation catalog has the letters A and C.
    // UNIQUE_CONSTRAINT_NAME names the parent's key, which leads to its columns in SYSKEYCST.
    EXPECT_EQ(query(*link,
                    "SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_NAME, UPDATE_RULE, DELETE_RULE,"
                    " COLCOUNT FROM ZETLB.SYSREFCST"),
              (Rows{{"TXN_ACCT", "ACCT_PK", "NO ACTION", "CASCADE", "3"}}));
    // the indexes made by CREATE INDEX; the keys of constraints stand in SYSKEYCST
    EXPECT_EQ(query(*link,
                    "SELECT I.INDEX_NAME, I.IS_UNIQUE, I.COLUMN_COUNT, K.COLUMN_NAME,"
                    " K.ORDINAL_POSITION, K.ORDERING FROM ZETLB.SYSINDEXES I, ZETLB.SYSKEYS K"
                    " WHERE K.INDEX_NAME = I.INDEX_NAME AND K.INDEX_SCHEMA = I.INDEX_SCHEMA"
                    " ORDER BY 1, 5"),
              (Rows{{"ACCT_NAME", "U", "1", "NAME", "1", "A"},
                    {"ACCT_OPENED", "D", "2", "OPENED", "1", "D"},
                    {"ACCT_OPENED", "D", "2", "AMOUNT", "2", "A"}}));
}

// No schema is set before the bare names are used, so an unqualified SYSTABLES has to reach the
// catalog although the link belongs to ALICE, who has no such table.
TEST_F(CatalogTest, EarlyMidrangeCatalogAnswersBareAndQualifiedNames) {
    auto link = fixtureDatabase("midrange");
    ASSERT_TRUE(link);
    // Both queries below are held to this one list, so the bare and the qualified name must lead
    // to the same relation. ACCOUNTS and TXNS are not in it: this personality does not list
    // aliases.
    const Rows tables = {{"ALICE", "ACCT", "T"},
                         {"ALICE", "IT'S", "T"},
                         {"ALICE", "RICH", "V"},
                         {"ALICE", "SCRATCHV", "V"},
                         {"ALICE", "TXN", "T"}};
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, NAME, TYPE FROM SYSTABLES WHERE CREATOR = 'ALICE'"
                    " ORDER BY NAME"),
              tables);
    EXPECT_EQ(query(*link,
                    "SELECT CREATOR, NAME, TYPE FROM \"ZETLB\".SYSTABLES WHERE CREATOR = 'ALICE'"
                    " ORDER BY NAME"),
              tables);
    // the catalog's own tables are views of its schema
    EXPECT_EQ(
        query(*link, "SELECT NAME, TYPE FROM SYSTABLES WHERE CREATOR = 'ZETLB' ORDER BY 1"),
        (Rows{{"SYSCOLUMNS", "V"}, {"SYSINDEXES", "V"}, {"SYSKEYS", "V"}, {"SYSTABLES", "V"}}));
    // CCSID is written with quotes and DEFAULT without, and both must be taken as column names.
    // DEFAULT is a letter rather than the text, and 65535 marks the bit data of FLAGS, while a
    // date has no CCSID at all.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, COLNO, COLTYPE, LENGTH, \"CCSID\", DEFAULT FROM SYSCOLUMNS"
                    " WHERE TBNAME = 'ACCT' AND COLNO IN (4, 5, 9) ORDER BY COLNO"),
              (Rows{{"NAME", "4", "VARCHAR ", "30", "1208", "N"},
                    {"FLAGS", "5", "CHAR    ", "2", "65535", "N"},
                    {"OPENED", "9", "DATE    ", "4", "-", "Y"}}));
    // The primary key's index is listed here, with 'U' and not 'P', so the rule alone does not
    // tell it from ACCT_NAME. In midrange-v36 SYSINDEXES leaves it out.
    EXPECT_EQ(query(*link,
                    "SELECT NAME, UNIQUERULE, COLCOUNT FROM SYSINDEXES WHERE TBNAME = 'ACCT'"
                    " ORDER BY NAME"),
              (Rows{{"ACCT_NAME", "U", "1"}, {"ACCT_OPENED", "D", "2"}, {"ACCT_PK", "U", "3"}}));
    // The primary key's columns come from SYSKEYS in this personality, where midrange-v36 has them
    // in SYSKEYCST.
    EXPECT_EQ(query(*link,
                    "SELECT IXNAME, COLNAME, COLSEQ, ORDERING FROM SYSKEYS"
                    " WHERE IXNAME = 'ACCT_PK' ORDER BY COLSEQ"),
              (Rows{{"ACCT_PK", "BRANCH", "1", "A"},
                    {"ACCT_PK", "ID", "2", "A"},
                    {"ACCT_PK", "CODE", "3", "A"}}));
}

TEST_F(CatalogTest, ProcedureCatalogsListParametersAsText) {
    // the workstation and midrange families read VYRCLI.PROCEDURES, a view
    // among their catalog's objects
    const struct {
        const char* personality;
        // Must return one row with the object's type as its second column, since the loop reads
        // listed[0][1]. The text differs by family because the schema and column names do.
        const char* listed;
    } families[] = {
        {"ws-b2", "SELECT CREATOR, TYPE FROM SYSKRO.SYSTABLES WHERE NAME = 'PROCEDURES'"},
        {"ws-a1", "SELECT CREATOR, TYPE FROM SYSKRO.SYSTABLES WHERE NAME = 'PROCEDURES'"},
        {"midrange-v31",
         "SELECT TABLE_SCHEMA, TABLE_TYPE FROM ZETLB.SYSTABLES WHERE TABLE_NAME = 'PROCEDURES'"},
    };
    for (const auto& f : families) {
        // A new database is made in each round; the fixture numbers its aliases, so the names do
        // not collide. The ASSERTs in the loop end the whole test, while a failed EXPECT lets the
        // other families run.
        auto link = fixtureDatabase(f.personality);
        ASSERT_TRUE(link);
        // PARM_LIST is one text with name, type and direction for each parameter, joined by a
        // comma and a blank. The C++ literal '\\' reaches the server as a single backslash, and
        // the pattern has none in it, so ESCAPE must be accepted without being used.
        EXPECT_EQ(
            query(*link,
                  "SELECT PROCSCHEMA, PROC_LOCATION CONCAT '!' CONCAT PROCNAME, PARM_LIST,"
                  " REMARKS FROM VYRCLI.PROCEDURES WHERE PROCSCHEMA LIKE 'AL%' ESCAPE '\\'"
                  " ORDER BY 1"),
            (Rows{{"ALICE", "ALICE!OPEN_ACCT",
                   "ID INTEGER IN, CODE CHAR(4) OUT, AMOUNT DECIMAL(7,2) INOUT", "Opens one"}}))
            << f.personality;
        Rows listed = query(*link, f.listed);
        // The row count has to be certain before listed[0] is read; an empty result would
        // otherwise be indexed out of range.
        ASSERT_EQ(listed.size(), 1u) << f.personality;
        EXPECT_EQ(listed[0][1], "V");
    }
    auto mainframe = fixtureDatabase("mainframe-v4");
    ASSERT_TRUE(mainframe);
    // The mainframe has its own relation with other column names, but the parameter text must be
    // identical. The blank constants keep four columns in the result, and the space before the dot
    // in "SYSKRO" .SYSPROCEDURES has to be accepted.
    EXPECT_EQ(query(*mainframe,
                    "SELECT ' ', PROCEDURE, PARMLIST, ' ' FROM \"SYSKRO\" .SYSPROCEDURES"
                    " WHERE PROCEDURE LIKE 'OPEN%' ORDER BY PROCEDURE"),
              (Rows{{" ", "OPEN_ACCT", "ID INTEGER IN, CODE CHAR(4) OUT, AMOUNT DECIMAL(7,2) INOUT",
                     " "}}));
}
