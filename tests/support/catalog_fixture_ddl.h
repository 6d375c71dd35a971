// One schema made by DDL for the catalog tests of every family: a table
// with a column of each kind the catalogs describe differently (fixed and
// varying text, bit data, decimal, graphic, real, a date with a default, a
// distinct type), a three-column primary key, a unique index and a
// non-unique one with a descending key, a three-column foreign key, a view
// and a view whose table is gone, an alias and a synonym, grants of every
// kind, remarks, and a table whose name holds a quote.
#pragma once

namespace catalogtest {

inline const char* const kFixtureDdl[] = {
    "CREATE DISTINCT TYPE ALICE.MONEY AS DECIMAL(9,2) WITH COMPARISONS",
    "CREATE TABLE ALICE.ACCT (BRANCH SMALLINT NOT NULL, ID INTEGER NOT NULL,"
    " CODE CHAR(4) NOT NULL, NAME VARCHAR(30), FLAGS CHAR(2) FOR BIT DATA,"
    " AMOUNT DECIMAL(7,2), NOTE VARGRAPHIC(10), RATE REAL,"
    " OPENED DATE NOT NULL WITH DEFAULT CURRENT DATE, BALANCE ALICE.MONEY,"
    " CONSTRAINT ACCT_PK PRIMARY KEY (BRANCH, ID, CODE))",
    "CREATE UNIQUE INDEX ALICE.ACCT_NAME ON ALICE.ACCT (NAME)",
    "CREATE INDEX ALICE.ACCT_OPENED ON ALICE.ACCT (OPENED DESC, AMOUNT) CLUSTER",
    "CREATE TABLE ALICE.TXN (TID INTEGER NOT NULL, BR SMALLINT NOT NULL,"
    " AID INTEGER NOT NULL, ACODE CHAR(4) NOT NULL, CONSTRAINT TXN_PK PRIMARY KEY (TID),"
    " CONSTRAINT TXN_ACCT FOREIGN KEY (BR, AID, ACODE) REFERENCES ALICE.ACCT"
    " ON DELETE CASCADE)",
    "CREATE VIEW ALICE.RICH AS SELECT ID, NAME, AMOUNT * 2 AS DOUBLED FROM ALICE.ACCT"
    " WHERE AMOUNT > 100",
    "CREATE TABLE ALICE.SCRATCH (X INTEGER)",
    "CREATE VIEW ALICE.SCRATCHV AS SELECT X FROM ALICE.SCRATCH",
    "DROP TABLE ALICE.SCRATCH",
    "CREATE ALIAS ALICE.ACCOUNTS FOR ALICE.ACCT",
    "SET CURRENT SQLID = 'ALICE'",
    "CREATE SYNONYM TXNS FOR ALICE.TXN",
    "GRANT SELECT, INSERT ON ALICE.ACCT TO BOB WITH GRANT OPTION",
    "GRANT UPDATE (NAME) ON ALICE.ACCT TO CAROL",
    "GRANT ALL ON ALICE.TXN TO PUBLIC",
    "GRANT CONTROL ON ALICE.TXN TO DAVE",
    "COMMENT ON TABLE ALICE.ACCT IS 'Accounts'",
    "COMMENT ON COLUMN ALICE.ACCT.NAME IS 'Holder''s name'",
    "CREATE TABLE ALICE.\"IT'S\" (\"A\"\"B\" INTEGER)",
    "INSERT INTO ALICE.ACCT (BRANCH, ID, CODE, NAME, AMOUNT) VALUES"
    " (1, 10, 'A', 'Ann', 150.00), (1, 11, 'B', 'Bo', 20.50), (2, 12, 'C', NULL, 900.25)",
    "RUNSTATS ON TABLE ALICE.ACCT AND INDEXES ALL",
};

}  // namespace catalogtest
