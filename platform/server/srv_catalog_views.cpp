/*
 * Presents the server's own SYSVYR_ tables as the catalog a given family of clients expects, by
 * creating one SQLite view for each catalog table of that family. The list built by families()
 * drives everything: viewText turns an entry into CREATE VIEW, recordSystemTable enters the same
 * entry among the catalog's objects and columns, and the lookups translate names and declared
 * types from it. Installing a family first drops what an earlier install left, so it can be
 * repeated. The view expressions call the vyr_ functions, so registerCatalogFunctions must have
 * run on a connection before it queries the views.
 */
#include "srv_catalog_views.h"

#include <cstring>
#include <vector>

namespace vyrsrv {
namespace {

// One column of a family catalog table: name, declared type, and the SQL
// over the catalog's tables that gives its value.
struct ViewColumn {
    // Becomes the quoted alias in the view, and is what catalogColumnType compares a column name
    // with.
    const char* name;
    // SQLite does not enforce this type. It decides the padding and collation that viewText adds,
    // is recorded in SYSVYR_COLUMNS, and is handed back by catalogColumnType.
    DeclType type;
    // Pasted into the SELECT list as it stands, so it may use just the aliases its table's FROM
    // clause defines. "%F" is not replaced here, which is why calls such as vyr_coltype('MF', ...)
    // spell the family out.
    const char* value;
};

// One family catalog table. `from` is the FROM clause (with WHERE) over the
// catalog's tables; "%F" in it stands for the family's code.
struct FamilyTable {
    // Compared by catalogTableFor and recorded with the object, but not part of the view's name.
    // Two entries of one family with the same name under different schemas would therefore ask for
    // the same view.
    const char* schema;
    // The name a client writes after the schema, in the exact case that catalogTableFor will
    // match.
    const char* name;
    // Starts with a blank because viewText appends it straight after the last column. Some of the
    // shared clauses already end in a WHERE: extend those with AND, the others with WHERE.
    const char* from;
    // Order matters: it is the column order of the view, and the position plus one is recorded as
    // COLNO.
    std::vector<ViewColumn> columns;
    char kind = 0;  // how it is kept among the objects; 0: as the family's system tables
};

// A family bundles its catalog tables with the code that keeps its views and recorded rows apart
// from those of the other families.
struct Family {
    // The key familyOf searches by, so it has to be unique in the list.
    CatalogFamily id;
    // The same code replaces "%F" in the FROM clauses and is stored in the FAMILY column of the
    // recorded objects. Views installed under one code are not found again after the code is
    // changed here, except by dropFamilyViews.
    const char* code;  // names its tables: SYSVYR_<code>_<name>
    const char* schema;
    // 'T' or 'V', written to SYSVYR_OBJECTS.KIND. Both values pass the KIND test in COLUMNS, so
    // the catalog tables show up with their own columns in the family's SYSCOLUMNS.
    char system_kind;  // how its catalog tables are kept among the objects
    std::vector<FamilyTable> tables;
};

// Fills in just the parts of a DeclType that the views use; the others keep their defaults. A
// length of 0 is right for numbers, since shownLength supplies their size when the catalog is
// read: 2 for SMALLINT, 4 for INTEGER.
DeclType typed(TypeId id, uint32_t length = 0, bool bit = false) {
    DeclType t;
    t.id = id;
    t.length = length;
    t.bit_data = bit;
    return t;
}
// Values of this type are blank-padded to n characters by the view. vyr_pad never cuts, so a value
// longer than n comes out at its full length.
DeclType ch(uint32_t n) { return typed(TypeId::Char, n); }
// Not padded, but compared without regard to trailing blanks like the fixed-length type.
DeclType vc(uint32_t n) { return typed(TypeId::VarChar, n); }
DeclType si() { return typed(TypeId::SmallInt); }
DeclType in() { return typed(TypeId::Integer); }
// Marked as bit data, which keeps viewText from padding the value or giving it a collation. The
// binary key that vyr_colnumbers returns needs this, because its bytes have to arrive unchanged.
DeclType bits(uint32_t n) { return typed(TypeId::Char, n, true); }

// FROM clauses over the catalog's tables.
#define OBJECTS " FROM SYSVYR_OBJECTS o WHERE (o.FAMILY IS NULL OR o.FAMILY = '%F')"
// One row per column of a table or view, with the aliases c and o. Rows with a null FAMILY belong
// to no catalog family; the others are the recorded catalog tables, and the test on '%F' hides
// those of other families. Aliases and synonyms are left out by KIND. The clause already has its
// WHERE.
#define COLUMNS                                                          \
    " FROM SYSVYR_COLUMNS c JOIN SYSVYR_OBJECTS o ON o.ID = c.OBJECT_ID" \
    " WHERE (o.FAMILY IS NULL OR o.FAMILY = '%F') AND o.KIND IN ('T', 'V')"
// Aliases i and t. There is no WHERE, so an entry can append its own, as the midrange one does to
// hide indexes that belong to a constraint. No family test is made because recordSystemTable
// records no indexes for the catalog tables.
#define INDEXES " FROM SYSVYR_INDEXES i JOIN SYSVYR_OBJECTS t ON t.ID = i.TABLE_ID"
// One row per key column, with k for the column, i for its index and t for the table. It has no
// WHERE either, so a filter is added with WHERE and not with AND.
#define INDEX_COLUMNS                                                     \
    " FROM SYSVYR_INDEXCOLS k JOIN SYSVYR_INDEXES i ON i.ID = k.INDEX_ID" \
    " JOIN SYSVYR_OBJECTS t ON t.ID = i.TABLE_ID"
// Aliases r and t, one row per constraint whatever its type. CONSTRAINT_KEY_COUNT relies on the
// alias r.
#define CONSTRAINTS " FROM SYSVYR_CONSTRAINTS r JOIN SYSVYR_OBJECTS t ON t.ID = r.TABLE_ID"
// One row per column of a constraint: kc is the column, r the constraint, t the table. Entries
// that want just some kinds of key append a WHERE on r.TYPE.
#define CONSTRAINT_COLUMNS                                                           \
    " FROM SYSVYR_CONSTCOLS kc JOIN SYSVYR_CONSTRAINTS r ON r.ID = kc.CONSTRAINT_ID" \
    " JOIN SYSVYR_OBJECTS t ON t.ID = r.TABLE_ID"
// One row per foreign key: t is the dependent table, p the parent, pk the parent's key. The parent
// table must exist for the row to appear, but the key is joined with LEFT JOIN, so a foreign key
// without a recorded parent key still shows, with a null key name.
#define FOREIGN_KEYS                                                        \
    " FROM SYSVYR_CONSTRAINTS r JOIN SYSVYR_OBJECTS t ON t.ID = r.TABLE_ID" \
    " JOIN SYSVYR_OBJECTS p ON p.ID = r.PARENT_ID"                          \
    " LEFT JOIN SYSVYR_CONSTRAINTS pk ON pk.ID = r.PARENT_KEY_ID WHERE r.TYPE = 'F'"
// One row per grantor, grantee and table kept in SYSVYR_TABAUTH. Someone who holds nothing but
// column privileges has no row through this clause; the families that must list such a holder use
// ALL_GRANTS instead.
#define TABLE_GRANTS " FROM SYSVYR_TABAUTH a JOIN SYSVYR_OBJECTS t ON t.ID = a.TABLE_ID"
// every grantor and grantee of a table, those with column privileges only too
#define ALL_GRANTS                                                                    \
    " FROM (SELECT GRANTOR, GRANTEE, GRANTEETYPE, TABLE_ID FROM SYSVYR_TABAUTH UNION" \
    " SELECT GRANTOR, GRANTEE, GRANTEETYPE, TABLE_ID FROM SYSVYR_COLAUTH) g"          \
    " JOIN SYSVYR_OBJECTS t ON t.ID = g.TABLE_ID LEFT JOIN SYSVYR_TABAUTH a"          \
    " ON a.GRANTOR IS g.GRANTOR AND a.GRANTEE = g.GRANTEE AND a.TABLE_ID = g.TABLE_ID"
// Here the alias a is a row of SYSVYR_COLAUTH, not of SYSVYR_TABAUTH. Sharing the letter lets the
// GRANTOR macro serve both clauses.
#define COLUMN_GRANTS " FROM SYSVYR_COLAUTH a JOIN SYSVYR_OBJECTS t ON t.ID = a.TABLE_ID"

// Values used by several families.
#define GRANTOR(schema) "COALESCE(a.GRANTOR, '" schema "')"
// Needs the alias o in the FROM clause. It counts the recorded columns, so an object with no rows
// in SYSVYR_COLUMNS gives 0 and not null.
#define COLUMN_COUNT "(SELECT COUNT(*) FROM SYSVYR_COLUMNS x WHERE x.OBJECT_ID = o.ID)"
// Needs the alias i, so it fits INDEXES and INDEX_COLUMNS.
#define KEY_COUNT "(SELECT COUNT(*) FROM SYSVYR_INDEXCOLS x WHERE x.INDEX_ID = i.ID)"
// Needs the alias r, so it fits each clause that reads SYSVYR_CONSTRAINTS under that letter.
#define CONSTRAINT_KEY_COUNT \
    "(SELECT COUNT(*) FROM SYSVYR_CONSTCOLS x WHERE x.CONSTRAINT_ID = r.ID)"
// Needs the alias c. Anything but 1, null included, reads as 'N'. The earlier workstation family
// does not use it for its columns, because it has a third answer, 'D'.
#define NULLS "CASE c.NULLABLE WHEN 1 THEN 'Y' ELSE 'N' END"
// UPDATE held on some columns only
#define SOME_COLUMNS                                                      \
    "EXISTS (SELECT 1 FROM SYSVYR_COLAUTH x WHERE x.GRANTOR IS g.GRANTOR" \
    " AND x.GRANTEE = g.GRANTEE AND x.TABLE_ID = g.TABLE_ID AND x.PRIVTYPE = 'U')"

// The procedures' catalog as the workstation and midrange families read it
// (their procedure query names it so, outside the catalog schema).
FamilyTable procedures() {
    // Shared by three families, each of which gets its own view named by its code, such as
    // SYSVYR_MR_PROCEDURES. The schema given here is what a query must name to reach it, and the
    // kind 'V' at the end overrides the family's own, so it is recorded as a view everywhere.
    return {"VYRCLI",
            "PROCEDURES",
            " FROM SYSVYR_PROCEDURES p",
            {{"PROCSCHEMA", vc(128), "p.PROCSCHEMA"},
             {"PROCNAME", vc(128), "p.PROCNAME"},
             // the location a CALL may name it by: location!name
             {"PROC_LOCATION", vc(254), "p.PROCSCHEMA"},
             {"LANGUAGE", vc(8), "p.LANGUAGE"},
             {"PARM_COUNT", si(), "p.PARM_COUNT"},
             {"RESULT_SETS", si(), "p.RESULT_SETS"},
             {"PARM_LIST", vc(3000), "p.PARM_LIST"},
             {"REMARKS", vc(254), "p.REMARKS"}},
            'V'};
}

// Built on the first call and kept until the program ends, so references and the char pointers
// taken from it stay valid. Entries that look alike differ on purpose: the two workstation
// families number columns from 0 ("c.COLNO - 1") while the others show COLNO as kept, from 1, and
// an absent privilege is a blank in one host family and 'N' in the other.
const std::vector<Family>& families() {
    // The first entry is also the fallback of familyOf, so Workstation has to stay at the front.
    static const std::vector<Family> all = {
        {CatalogFamily::Workstation,
         "WS",
         "SYSKRO",
         'T',
         {
             {"SYSKRO",
              "SYSTABLES",
              OBJECTS,
              {{"CREATOR", ch(8), "o.SCHEMA"},
               {"NAME", vc(18), "o.NAME"},
               {"TYPE", ch(1), "CASE o.KIND WHEN 'S' THEN 'A' ELSE o.KIND END"},
               {"STATUS", ch(1), "o.STATUS"},
               {"REMARKS", vc(254), "o.REMARKS"},
               {"CARD", in(), "o.CARD"},
               {"NPAGES", in(), "o.NPAGES"},
               {"COLCOUNT", si(), COLUMN_COUNT},
               {"BASE_TABSCHEMA", ch(8), "CASE WHEN o.KIND IN ('A', 'S') THEN o.BASE_SCHEMA END"},
               {"BASE_TABNAME", vc(18), "CASE WHEN o.KIND IN ('A', 'S') THEN o.BASE_NAME END"},
               {"DEFINER", ch(8), "o.DEFINER"}}},
             {"SYSKRO",
              "SYSCOLUMNS",
              COLUMNS,
              {{"TBCREATOR", ch(8), "o.SCHEMA"},
               {"TBNAME", vc(18), "o.NAME"},
               {"NAME", vc(18), "c.NAME"},
               {"COLTYPE", ch(8), "vyr_coltype('WS', c.TYPE, c.TYPENAME)"},
               {"LENGTH", si(), "vyr_collen(c.TYPE, c.LENGTH, 32767)"},
               {"LONGLENGTH", in(), "vyr_collen(c.TYPE, c.LENGTH, 2147483647)"},
               {"SCALE", si(), "c.SCALE"},
               {"NULLS", ch(1), NULLS},
               {"REMARKS", vc(254), "c.REMARKS"},
               {"CODEPAGE", si(), "vyr_codepage(c.TYPE, c.BITDATA)"},
               {"COLNO", si(), "c.COLNO - 1"},
               {"TYPESCHEMA", ch(8), "COALESCE(c.TYPESCHEMA, 'SYSKRO')"},
               {"TYPENAME", vc(18), "COALESCE(c.TYPENAME, vyr_typename(c.TYPE))"},
               {"DEFAULT", vc(254), "c.DEFAULT_TEXT"},
               {"KEYSEQ", si(), "c.KEYSEQ"}}},
             {"SYSKRO",
              "SYSINDEXES",
              INDEXES,
              {{"CREATOR", ch(8), "i.SCHEMA"},
               {"NAME", vc(18), "i.NAME"},
               {"TBCREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"UNIQUERULE", ch(1), "i.UNIQUERULE"},
               {"COLCOUNT", si(), KEY_COUNT},
               {"COLNAMES", vc(320), "vyr_keycols(i.ID)"},
               {"CLUSTERING", ch(1), "CASE i.CLUSTERED WHEN 1 THEN 'Y' ELSE 'N' END"},
               {"FIRSTKEYCARD", in(), "i.FIRSTKEYCARD"},
               {"FULLKEYCARD", in(), "i.FULLKEYCARD"},
               {"NLEAF", in(), "i.NLEAF"},
               {"NLEVELS", si(), "i.NLEVELS"},
               {"REMARKS", vc(254), "i.REMARKS"}}},
             {"SYSKRO",
              "SYSTABCONST",
              CONSTRAINTS,
              {{"NAME", vc(18), "r.NAME"},
               {"TBCREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"CONSTRAINTYP", ch(1), "r.TYPE"},
               {"COLCOUNT", si(), CONSTRAINT_KEY_COUNT},
               {"REMARKS", vc(254), "r.REMARKS"}}},
             {"SYSKRO",
              "SYSTABAUTH",
              TABLE_GRANTS,
              {{"GRANTOR", ch(8), GRANTOR("SYSKRO")},
               {"GRANTEE", ch(8), "a.GRANTEE"},
               {"GRANTEETYPE", ch(1), "a.GRANTEETYPE"},
               {"TCREATOR", ch(8), "t.SCHEMA"},
               {"TTNAME", vc(18), "t.NAME"},
               {"CONTROLAUTH", ch(1), "a.CONTROLAUTH"},
               {"ALTERAUTH", ch(1), "a.ALTERAUTH"},
               {"DELETEAUTH", ch(1), "a.DELETEAUTH"},
               {"INDEXAUTH", ch(1), "a.INDEXAUTH"},
               {"INSERTAUTH", ch(1), "a.INSERTAUTH"},
               {"SELECTAUTH", ch(1), "a.SELECTAUTH"},
               {"REFAUTH", ch(1), "a.REFAUTH"},
               {"UPDATEAUTH", ch(1), "a.UPDATEAUTH"}}},
             {"SYSKRO",
              "SYSCOLAUTH",
              COLUMN_GRANTS,
              {{"GRANTOR", ch(8), GRANTOR("SYSKRO")},
               {"GRANTEE", ch(8), "a.GRANTEE"},
               {"GRANTEETYPE", ch(1), "a.GRANTEETYPE"},
               {"CREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"COLNAME", vc(18), "a.COLNAME"},
               {"COLNO", si(), "a.COLNO - 1"},
               {"PRIVTYPE", ch(1), "a.PRIVTYPE"},
               {"GRANTABLE", ch(1), "a.GRANTABLE"}}},
             {"SYSKRO",
              "SYSRELS",
              FOREIGN_KEYS,
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"RELNAME", vc(18), "r.NAME"},
               {"REFTBNAME", vc(18), "p.NAME"},
               {"REFTBCREATOR", ch(8), "p.SCHEMA"},
               {"COLCOUNT", si(), CONSTRAINT_KEY_COUNT},
               {"DELETERULE", ch(1), "r.DELETERULE"},
               {"UPDATERULE", ch(1), "r.UPDATERULE"},
               {"FKCOLNAMES", vc(320), "vyr_relcols(r.ID, 0)"},
               {"PKCOLNAMES", vc(320), "vyr_relcols(r.ID, 1)"},
               {"REFKEYNAME", vc(18), "pk.NAME"}}},
             {"SYSKRO",
              "SYSDATATYPES",
              " FROM SYSVYR_DATATYPES d",
              {{"NAME", vc(18), "d.NAME"},
               {"SCHEMA", ch(8), "d.SCHEMA"},
               {"SOURCESCHEMA", ch(8), "'SYSKRO'"},
               {"SOURCETYPE", vc(18), "vyr_typename(d.SOURCE)"},
               {"METATYPE", ch(1), "'T'"},
               {"TYPEID", si(), "d.ID + 1000"},
               {"CODEPAGE", si(), "vyr_codepage(d.SOURCE, d.BITDATA)"},
               {"LENGTH", in(), "d.LENGTH"},
               {"SCALE", si(), "d.SCALE"},
               {"DEFINER", ch(8), "d.DEFINER"},
               {"REMARKS", vc(254), "d.REMARKS"}}},
             procedures(),
         }},
        {CatalogFamily::EarlierWorkstation,
         "WSV1",
         "SYSKRO",
         'T',
         {
             {"SYSKRO",
              "SYSTABLES",
              OBJECTS,
              {{"CREATOR", ch(8), "o.SCHEMA"},
               {"NAME", vc(18), "o.NAME"},
               {"TYPE", ch(1), "CASE o.KIND WHEN 'S' THEN 'A' ELSE o.KIND END"},
               {"REMARKS", vc(254), "o.REMARKS"},
               {"CARD", in(), "o.CARD"},
               {"NPAGES", in(), "o.NPAGES"},
               {"COLCOUNT", si(), COLUMN_COUNT}}},
             {"SYSKRO",
              "SYSCOLUMNS",
              COLUMNS,
              {{"TBCREATOR", ch(8), "o.SCHEMA"},
               {"TBNAME", vc(18), "o.NAME"},
               {"NAME", vc(18), "c.NAME"},
               {"COLTYPE", ch(8), "vyr_coltype('WSV1', c.TYPE, NULL)"},
               {"LENGTH", si(), "vyr_collen(c.TYPE, c.LENGTH, 32767)"},
               {"SCALE", si(), "c.SCALE"},
               // 'D': not null with a default
               {"NULLS", ch(1),
                "CASE WHEN c.NULLABLE = 1 THEN 'Y' WHEN c.DEFAULT_KIND <> 'N' THEN 'D'"
                " ELSE 'N' END"},
               {"REMARKS", vc(254), "c.REMARKS"},
               {"CODEPAGE", si(), "vyr_codepage(c.TYPE, c.BITDATA)"},
               {"COLNO", si(), "c.COLNO - 1"},
               {"KEYSEQ", si(), "c.KEYSEQ"}}},
             {"SYSKRO",
              "SYSINDEXES",
              INDEXES,
              {{"CREATOR", ch(8), "i.SCHEMA"},
               {"NAME", vc(18), "i.NAME"},
               {"TBCREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"UNIQUERULE", ch(1), "i.UNIQUERULE"},
               {"COLCOUNT", si(), KEY_COUNT},
               {"COLNAMES", vc(320), "vyr_keycols(i.ID)"},
               {"FIRSTKEYCARD", in(), "i.FIRSTKEYCARD"},
               {"FULLKEYCARD", in(), "i.FULLKEYCARD"},
               {"NLEAF", in(), "i.NLEAF"},
               {"NLEVELS", si(), "i.NLEVELS"}}},
             {"SYSKRO",
              "SYSTABAUTH",
              TABLE_GRANTS,
              {{"GRANTOR", ch(8), GRANTOR("SYSKRO")},
               {"GRANTEE", ch(8), "a.GRANTEE"},
               {"TCREATOR", ch(8), "t.SCHEMA"},
               {"TTNAME", vc(18), "t.NAME"},
               {"CONTROLAUTH", ch(1), "a.CONTROLAUTH"},
               {"ALTERAUTH", ch(1), "a.ALTERAUTH"},
               {"DELETEAUTH", ch(1), "a.DELETEAUTH"},
               {"INDEXAUTH", ch(1), "a.INDEXAUTH"},
               {"INSERTAUTH", ch(1), "a.INSERTAUTH"},
               {"SELECTAUTH", ch(1), "a.SELECTAUTH"},
               {"REFAUTH", ch(1), "a.REFAUTH"},
               {"UPDATEAUTH", ch(1), "a.UPDATEAUTH"}}},
             {"SYSKRO",
              "SYSRELS",
              FOREIGN_KEYS,
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"RELNAME", vc(18), "r.NAME"},
               {"REFTBNAME", vc(18), "p.NAME"},
               {"REFTBCREATOR", ch(8), "p.SCHEMA"},
               {"COLCOUNT", si(), CONSTRAINT_KEY_COUNT},
               {"DELETERULE", ch(1), "r.DELETERULE"},
               {"UPDATERULE", ch(1), "r.UPDATERULE"},
               {"FKCOLNAMES", vc(320), "vyr_relcols(r.ID, 0)"},
               {"PKCOLNAMES", vc(320), "vyr_relcols(r.ID, 1)"}}},
             procedures(),
         }},
        {CatalogFamily::Mainframe,
         "MF",
         "SYSKRO",
         'T',
         {
             {"SYSKRO",
              "SYSTABLES",
              OBJECTS " AND o.KIND IN ('T', 'V', 'A')",
              {{"NAME", vc(18), "o.NAME"},
               {"CREATOR", ch(8), "o.SCHEMA"},
               {"TYPE", ch(1), "o.KIND"},
               {"DBNAME", ch(8), "o.DBNAME"},
               // views and aliases live in no database
               {"DBID", si(),
                "CASE WHEN o.DBNAME IS NULL THEN 0 ELSE (SELECT d.DBID FROM SYSVYR_DATABASES d"
                " WHERE d.NAME = o.DBNAME) END"},
               {"TBCREATOR", ch(8), "CASE o.KIND WHEN 'A' THEN o.BASE_SCHEMA ELSE '' END"},
               {"TBNAME", vc(18), "CASE o.KIND WHEN 'A' THEN o.BASE_NAME ELSE '' END"},
               {"LOCATION", ch(16), "COALESCE(o.LOCATION, '')"},
               {"CARD", in(), "o.CARD"},
               {"NPAGES", in(), "o.NPAGES"},
               {"COLCOUNT", si(), COLUMN_COUNT},
               {"STATUS", ch(1), "o.STATUS"},
               {"REMARKS", vc(254), "o.REMARKS"}}},
             {"SYSKRO",
              "SYSSYNONYMS",
              OBJECTS " AND o.KIND = 'S'",
              {{"NAME", vc(18), "o.NAME"},
               {"CREATOR", ch(8), "o.SCHEMA"},
               {"TBNAME", vc(18), "o.BASE_NAME"},
               {"TBCREATOR", ch(8), "o.BASE_SCHEMA"}}},
             {"SYSKRO",
              "SYSCOLUMNS",
              COLUMNS,
              {{"NAME", vc(18), "c.NAME"},
               {"TBNAME", vc(18), "o.NAME"},
               {"TBCREATOR", ch(8), "o.SCHEMA"},
               {"COLNO", si(), "c.COLNO"},
               {"COLTYPE", ch(8), "vyr_coltype('MF', c.TYPE, NULL)"},
               {"LENGTH", si(), "vyr_collen(c.TYPE, c.LENGTH, 32767)"},
               {"SCALE", si(), "c.SCALE"},
               {"NULLS", ch(1), NULLS},
               // 'N' none, 'Y' the type's, 'U' a constant, 'S' the authorization id
               {"DEFAULT", ch(1), "c.DEFAULT_KIND"},
               {"KEYSEQ", si(), "c.KEYSEQ"},
               {"FOREIGNKEY", ch(1), "vyr_subtype(c.TYPE, c.BITDATA)"},
               {"REMARKS", vc(254), "c.REMARKS"}}},
             {"SYSKRO",
              "SYSINDEXES",
              INDEXES,
              {{"NAME", vc(18), "i.NAME"},
               {"CREATOR", ch(8), "i.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"TBCREATOR", ch(8), "t.SCHEMA"},
               {"UNIQUERULE", ch(1), "i.UNIQUERULE"},
               {"COLCOUNT", si(), KEY_COUNT},
               {"CLUSTERING", ch(1), "CASE i.CLUSTERED WHEN 1 THEN 'Y' ELSE 'N' END"},
               {"FIRSTKEYCARD", in(), "i.FIRSTKEYCARD"},
               {"FULLKEYCARD", in(), "i.FULLKEYCARD"},
               {"NLEAF", in(), "i.NLEAF"},
               {"NLEVEL", si(), "i.NLEVELS"},
               {"DBNAME", ch(8), "t.DBNAME"},
               {"REMARKS", vc(254), "i.REMARKS"}}},
             {"SYSKRO",
              "SYSKEYS",
              INDEX_COLUMNS,
              {{"IXNAME", vc(18), "i.NAME"},
               {"IXCREATOR", ch(8), "i.SCHEMA"},
               {"COLNAME", vc(18), "k.COLNAME"},
               {"COLNO", si(), "k.COLNO"},
               {"COLSEQ", si(), "k.COLSEQ"},
               {"ORDERING", ch(1), "k.ORDERING"}}},
             {"SYSKRO",
              "SYSRELS",
              FOREIGN_KEYS,
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"RELNAME", ch(8), "r.NAME"},
               {"REFTBNAME", vc(18), "p.NAME"},
               {"REFTBCREATOR", ch(8), "p.SCHEMA"},
               {"COLCOUNT", si(), CONSTRAINT_KEY_COUNT},
               {"DELETERULE", ch(1), "r.DELETERULE"}}},
             {"SYSKRO",
              "SYSFOREIGNKEYS",
              CONSTRAINT_COLUMNS " WHERE r.TYPE = 'F'",
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TBNAME", vc(18), "t.NAME"},
               {"RELNAME", ch(8), "r.NAME"},
               {"COLNAME", vc(18), "kc.COLNAME"},
               {"COLNO", si(), "kc.COLNO"},
               {"COLSEQ", si(), "kc.COLSEQ"}}},
             {"SYSKRO",
              "SYSTABAUTH",
              ALL_GRANTS,
              {{"GRANTOR", ch(8), "COALESCE(g.GRANTOR, 'SYSKRO')"},
               {"GRANTEE", ch(8), "g.GRANTEE"},
               {"GRANTEETYPE", ch(1),
                "CASE g.GRANTEETYPE WHEN 'U' THEN ' ' ELSE g.GRANTEETYPE END"},
               {"TCREATOR", ch(8), "t.SCHEMA"},
               {"TTNAME", vc(18), "t.NAME"},
               {"ALTERAUTH", ch(1), "vyr_held(a.ALTERAUTH, ' ')"},
               {"DELETEAUTH", ch(1), "vyr_held(a.DELETEAUTH, ' ')"},
               {"INDEXAUTH", ch(1), "vyr_held(a.INDEXAUTH, ' ')"},
               {"INSERTAUTH", ch(1), "vyr_held(a.INSERTAUTH, ' ')"},
               {"SELECTAUTH", ch(1), "vyr_held(a.SELECTAUTH, ' ')"},
               {"UPDATEAUTH", ch(1),
                "CASE WHEN COALESCE(a.UPDATEAUTH, 'N') <> 'N' THEN a.UPDATEAUTH"
                " WHEN " SOME_COLUMNS " THEN 'Y' ELSE ' ' END"},
               {"UPDATECOLS", ch(1),
                "CASE WHEN COALESCE(a.UPDATEAUTH, 'N') = 'N' AND " SOME_COLUMNS
                " THEN '*' ELSE ' ' END"},
               {"REFERENCESAUTH", ch(1), "vyr_held(a.REFAUTH, ' ')"}}},
             {"SYSKRO",
              "SYSCOLAUTH",
              COLUMN_GRANTS,
              {{"GRANTOR", ch(8), GRANTOR("SYSKRO")},
               {"GRANTEE", ch(8), "a.GRANTEE"},
               {"GRANTEETYPE", ch(1),
                "CASE a.GRANTEETYPE WHEN 'U' THEN ' ' ELSE a.GRANTEETYPE END"},
               {"CREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"COLNAME", vc(18), "a.COLNAME"},
               {"PRIVILEGE", ch(1), "a.PRIVTYPE"}}},
             {"SYSKRO",
              "SYSDATABASE",
              " FROM SYSVYR_DATABASES d",
              {{"NAME", ch(8), "d.NAME"},
               {"CREATOR", ch(8), "d.CREATOR"},
               {"DBID", si(), "d.DBID"}}},
             {"SYSKRO",
              "SYSPROCEDURES",
              " FROM SYSVYR_PROCEDURES p",
              {{"PROCEDURE", vc(18), "p.PROCNAME"},
               {"SCHEMA", ch(8), "p.PROCSCHEMA"},
               {"AUTHID", ch(8), "''"},
               {"LUNAME", ch(8), "''"},
               {"LANGUAGE", ch(8), "p.LANGUAGE"},
               {"RESULT_SETS", si(), "p.RESULT_SETS"},
               {"PARMLIST", vc(3000), "p.PARM_LIST"},
               {"REMARKS", vc(254), "p.REMARKS"}}},
         }},
        {CatalogFamily::HostSystem,
         "HS",
         "SYSTEM",
         'T',
         {
             {"SYSTEM",
              "SYSCATALOG",
              OBJECTS " AND o.KIND IN ('T', 'V')",
              {{"CREATOR", ch(8), "o.SCHEMA"},
               {"TNAME", vc(18), "o.NAME"},
               {"TABLETYPE", ch(1), "CASE o.KIND WHEN 'T' THEN 'R' ELSE o.KIND END"},
               {"REMARKS", vc(254), "o.REMARKS"},
               {"ROWCOUNT", in(), "o.CARD"},
               {"NPAGES", in(), "o.NPAGES"},
               {"NCOLS", si(), COLUMN_COUNT}}},
             {"SYSTEM",
              "SYSCOLUMNS",
              COLUMNS,
              {{"CREATOR", ch(8), "o.SCHEMA"},
               {"TNAME", vc(18), "o.NAME"},
               {"CNAME", vc(18), "c.NAME"},
               {"COLNO", si(), "c.COLNO"},
               {"COLTYPE", ch(8), "vyr_coltype('HS', c.TYPE, NULL)"},
               {"LENGTH", ch(7), "vyr_lentext(c.TYPE, c.LENGTH, c.SCALE)"},
               {"NULLS", ch(1), NULLS},
               {"REMARKS", vc(254), "c.REMARKS"},
               {"SUBTYPE", ch(1), "vyr_subtype(c.TYPE, c.BITDATA)"}}},
             {"SYSTEM",
              "SYSINDEXES",
              INDEXES,
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"ICREATOR", ch(8), "i.SCHEMA"},
               {"INAME", vc(18), "i.NAME"},
               {"IID", si(), "i.IID"},
               {"INDEXTYPE", ch(1), "i.UNIQUERULE"},
               {"COLNUMBERS", bits(34), "vyr_colnumbers(i.ID)"},
               {"COLCOUNT", si(), KEY_COUNT},
               {"FULLKEYCOUNT", in(), "i.FULLKEYCARD"},
               {"NLEAF", in(), "i.NLEAF"},
               {"CLUSTER", ch(1), "CASE i.CLUSTERED WHEN 1 THEN 'F' ELSE 'N' END"},
               {"REMARKS", vc(254), "i.REMARKS"}}},
             {"SYSTEM",
              "SYSKEYCOLS",
              CONSTRAINT_COLUMNS " WHERE r.TYPE IN ('P', 'F')",
              {{"TCREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"KEYNAME", vc(18), "r.NAME"},
               {"KEYTYPE", ch(1), "r.TYPE"},
               {"CNAME", vc(18), "kc.COLNAME"},
               {"KEYORD", si(), "kc.COLSEQ"},
               {"COLNO", si(), "kc.COLNO"}}},
             {"SYSTEM",
              "SYSKEYS",
              " FROM SYSVYR_CONSTRAINTS r JOIN SYSVYR_OBJECTS t ON t.ID = r.TABLE_ID"
              " LEFT JOIN SYSVYR_OBJECTS p ON p.ID = r.PARENT_ID"
              " LEFT JOIN SYSVYR_CONSTRAINTS pk ON pk.ID = r.PARENT_KEY_ID"
              " WHERE r.TYPE IN ('P', 'F')",
              {{"TCREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"KEYNAME", vc(18), "r.NAME"},
               {"KEYTYPE", ch(1), "r.TYPE"},
               {"REFTCREATOR", ch(8), "p.SCHEMA"},
               {"REFTNAME", vc(18), "p.NAME"},
               {"REFKEYNAME", vc(18), "pk.NAME"},
               {"KEYCOLS", si(), CONSTRAINT_KEY_COUNT},
               {"DELETERULE", ch(1), "r.DELETERULE"}}},
             {"SYSTEM",
              "SYSTABAUTH",
              ALL_GRANTS,
              {{"GRANTOR", ch(8), "COALESCE(g.GRANTOR, 'SYSTEM')"},
               {"GRANTEE", ch(8), "g.GRANTEE"},
               {"TCREATOR", ch(8), "t.SCHEMA"},
               {"TTNAME", vc(18), "t.NAME"},
               {"ALTERAUTH", ch(1), "vyr_held(a.ALTERAUTH, 'N')"},
               {"DELETEAUTH", ch(1), "vyr_held(a.DELETEAUTH, 'N')"},
               {"INDEXAUTH", ch(1), "vyr_held(a.INDEXAUTH, 'N')"},
               {"INSERTAUTH", ch(1), "vyr_held(a.INSERTAUTH, 'N')"},
               {"SELECTAUTH", ch(1), "vyr_held(a.SELECTAUTH, 'N')"},
               {"UPDATEAUTH", ch(1),
                "CASE WHEN COALESCE(a.UPDATEAUTH, 'N') <> 'N' THEN a.UPDATEAUTH"
                " WHEN " SOME_COLUMNS " THEN 'Y' ELSE 'N' END"},
               {"REFAUTH", ch(1), "vyr_held(a.REFAUTH, 'N')"},
               {"UPDATECOLS", ch(1),
                "CASE WHEN COALESCE(a.UPDATEAUTH, 'N') = 'N' AND " SOME_COLUMNS
                " THEN '*' ELSE ' ' END"}}},
             {"SYSTEM",
              "SYSCOLAUTH",
              COLUMN_GRANTS,
              {{"CREATOR", ch(8), "t.SCHEMA"},
               {"TNAME", vc(18), "t.NAME"},
               {"COLNAME", vc(18), "a.COLNAME"},
               {"GRANTOR", ch(8), GRANTOR("SYSTEM")},
               {"GRANTEE", ch(8), "a.GRANTEE"},
               {"PRIVILEGE", ch(1), "a.PRIVTYPE"}}},
             {"SYSTEM",
              "SYSSYNONYMS",
              OBJECTS " AND o.KIND IN ('A', 'S')",
              {{"USERID", ch(8), "o.SCHEMA"},
               {"ALTNAME", vc(18), "o.NAME"},
               {"CREATOR", ch(8), "o.BASE_SCHEMA"},
               {"TNAME", vc(18), "o.BASE_NAME"}}},
         }},
        {CatalogFamily::EarlyMidrange,
         "MD",
         "ZETLB",
         'V',
         {
             {"ZETLB",
              "SYSTABLES",
              OBJECTS " AND o.KIND IN ('T', 'V')",
              {{"CREATOR", vc(128), "o.SCHEMA"},
               {"NAME", vc(128), "o.NAME"},
               {"TYPE", ch(1), "o.KIND"},
               {"REMARKS", vc(254), "o.REMARKS"},
               {"COLCOUNT", si(), COLUMN_COUNT}}},
             {"ZETLB",
              "SYSCOLUMNS",
              COLUMNS,
              {{"NAME", vc(128), "c.NAME"},
               {"TBNAME", vc(128), "o.NAME"},
               {"TBCREATOR", vc(128), "o.SCHEMA"},
               {"COLNO", si(), "c.COLNO"},
               {"COLTYPE", ch(8), "vyr_coltype('MD', c.TYPE, NULL)"},
               {"LENGTH", in(), "vyr_collen(c.TYPE, c.LENGTH, 2147483647)"},
               {"SCALE", in(), "c.SCALE"},
               {"NULLS", ch(1), NULLS},
               {"REMARKS", vc(254), "c.REMARKS"},
               {"CCSID", in(), "vyr_ccsid(c.TYPE, c.BITDATA)"},
               {"DEFAULT", ch(1), "c.DEFAULT_KIND"}}},
             {"ZETLB",
              "SYSINDEXES",
              INDEXES,
              {{"NAME", vc(128), "i.NAME"},
               {"CREATOR", vc(128), "i.SCHEMA"},
               {"TBNAME", vc(128), "t.NAME"},
               {"TBCREATOR", vc(128), "t.SCHEMA"},
               {"UNIQUERULE", ch(1), "CASE i.UNIQUERULE WHEN 'D' THEN 'D' ELSE 'U' END"},
               {"COLCOUNT", si(), KEY_COUNT}}},
             {"ZETLB",
              "SYSKEYS",
              INDEX_COLUMNS,
              {{"IXNAME", vc(128), "i.NAME"},
               {"IXCREATOR", vc(128), "i.SCHEMA"},
               {"COLNAME", vc(128), "k.COLNAME"},
               {"COLNO", si(), "k.COLNO"},
               {"COLSEQ", si(), "k.COLSEQ"},
               {"ORDERING", ch(1), "k.ORDERING"}}},
         }},
        {CatalogFamily::Midrange,
         "MR",
         "ZETLB",
         'V',
         {
             {"ZETLB",
              "SYSTABLES",
              OBJECTS,
              {{"TABLE_SCHEMA", vc(128), "vyr_sysname(o.SCHEMA)"},
               {"TABLE_NAME", vc(128), "o.NAME"},
               {"TABLE_OWNER", vc(128), "o.DEFINER"},
               {"TABLE_TYPE", ch(1), "CASE o.KIND WHEN 'S' THEN 'A' ELSE o.KIND END"},
               {"SYSTEM_TABLE_SCHEMA", vc(128), "vyr_sysname(o.SCHEMA)"},
               {"SYSTEM_TABLE_NAME", vc(128), "vyr_sysname(o.NAME)"},
               {"COLUMN_COUNT", in(), COLUMN_COUNT},
               {"LONG_COMMENT", vc(2000), "o.REMARKS"}}},
             {"ZETLB",
              "SYSCOLUMNS",
              COLUMNS,
              {{"TABLE_SCHEMA", vc(128), "vyr_sysname(o.SCHEMA)"},
               {"SYSTEM_TABLE_SCHEMA", vc(128), "vyr_sysname(o.SCHEMA)"},
               {"TABLE_NAME", vc(128), "vyr_sysname(o.NAME)"},
               {"COLUMN_NAME", vc(128), "c.NAME"},
               {"ORDINAL_POSITION", in(), "c.COLNO"},
               {"DATA_TYPE", ch(8), "vyr_coltype('MR', c.TYPE, NULL)"},
               {"LENGTH", in(), "vyr_collen(c.TYPE, c.LENGTH, 2147483647)"},
               {"NUMERIC_SCALE", in(), "c.SCALE"},
               {"IS_NULLABLE", ch(1), NULLS},
               {"CCSID", in(), "vyr_ccsid(c.TYPE, c.BITDATA)"},
               {"COLUMN_DEFAULT", vc(2000), "c.DEFAULT_TEXT"},
               {"LONG_COMMENT", vc(2000), "c.REMARKS"}}},
             {"ZETLB",
              "SYSCST",
              CONSTRAINTS,
              {{"CONSTRAINT_SCHEMA", vc(128), "vyr_sysname(r.SCHEMA)"},
               {"CONSTRAINT_NAME", vc(128), "r.NAME"},
               {"CONSTRAINT_TYPE", vc(11),
                "CASE r.TYPE WHEN 'P' THEN 'PRIMARY KEY' WHEN 'U' THEN 'UNIQUE'"
                " WHEN 'F' THEN 'FOREIGN KEY' ELSE 'CHECK' END"},
               {"TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"},
               {"TABLE_NAME", vc(128), "t.NAME"},
               {"SYSTEM_TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"}}},
             {"ZETLB",
              "SYSKEYCST",
              CONSTRAINT_COLUMNS,
              {{"CONSTRAINT_SCHEMA", vc(128), "vyr_sysname(r.SCHEMA)"},
               {"CONSTRAINT_NAME", vc(128), "r.NAME"},
               {"TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"},
               {"SYSTEM_TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"},
               {"TABLE_NAME", vc(128), "vyr_sysname(t.NAME)"},
               {"COLUMN_NAME", vc(128), "kc.COLNAME"},
               {"ORDINAL_POSITION", in(), "kc.COLSEQ"},
               {"COLUMN_POSITION", in(), "kc.COLNO"}}},
             {"ZETLB",
              "SYSREFCST",
              " FROM SYSVYR_CONSTRAINTS r JOIN SYSVYR_CONSTRAINTS pk ON pk.ID = r.PARENT_KEY_ID"
              " WHERE r.TYPE = 'F'",
              {{"CONSTRAINT_SCHEMA", vc(128), "vyr_sysname(r.SCHEMA)"},
               {"CONSTRAINT_NAME", vc(128), "r.NAME"},
               {"UNIQUE_CONSTRAINT_SCHEMA", vc(128), "vyr_sysname(pk.SCHEMA)"},
               {"UNIQUE_CONSTRAINT_NAME", vc(128), "pk.NAME"},
               {"UPDATE_RULE", vc(11),
                "CASE r.UPDATERULE WHEN 'R' THEN 'RESTRICT' ELSE 'NO ACTION' END"},
               {"DELETE_RULE", vc(11),
                "CASE r.DELETERULE WHEN 'C' THEN 'CASCADE' WHEN 'N' THEN 'SET NULL'"
                " WHEN 'R' THEN 'RESTRICT' ELSE 'NO ACTION' END"},
               {"COLCOUNT", si(), CONSTRAINT_KEY_COUNT}}},
             {"ZETLB",
              "SYSINDEXES",
              INDEXES " WHERE i.CONSTRAINT_ID IS NULL",
              {{"INDEX_SCHEMA", vc(128), "vyr_sysname(i.SCHEMA)"},
               {"INDEX_NAME", vc(128), "i.NAME"},
               {"TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"},
               {"SYSTEM_TABLE_SCHEMA", vc(128), "vyr_sysname(t.SCHEMA)"},
               {"TABLE_NAME", vc(128), "t.NAME"},
               {"IS_UNIQUE", ch(1), "i.UNIQUERULE"},
               {"COLUMN_COUNT", in(), KEY_COUNT}}},
             {"ZETLB",
              "SYSKEYS",
              INDEX_COLUMNS " WHERE i.CONSTRAINT_ID IS NULL",
              {{"INDEX_SCHEMA", vc(128), "vyr_sysname(i.SCHEMA)"},
               {"INDEX_NAME", vc(128), "i.NAME"},
               {"COLUMN_NAME", vc(128), "k.COLNAME"},
               {"ORDINAL_POSITION", in(), "k.COLSEQ"},
               {"ORDERING", ch(1), "k.ORDERING"},
               {"COLUMN_POSITION", in(), "k.COLNO"}}},
             procedures(),
         }},
    };
    return all;
}

// Finds the family by a linear search over the short list and returns a reference into it, never a
// copy.
const Family& familyOf(CatalogFamily id) {
    for (const Family& f : families())
        if (f.id == id) return f;
    // An id without an entry is served as the first family, Workstation, so callers need no
    // failure path.
    return families().front();
}

// For example code "MF" and table "SYSTABLES" give SYSVYR_MF_SYSTABLES. Creating, looking up and
// typing a view all go through this function, so the three cannot disagree on a name.
std::string tableName(const Family& f, const FamilyTable& t) {
    return std::string("SYSVYR_") + f.code + "_" + t.name;
}

// True for bit data as well, so viewText has to test bit_data separately.
bool isCharacter(const DeclType& t) { return t.id == TypeId::Char || t.id == TypeId::VarChar; }

// Assembles the whole CREATE VIEW statement. The mainframe column {"TYPE", ch(1), "o.KIND"}, for
// instance, becomes (vyr_pad(o.KIND, 1)) COLLATE RTRIM AS "TYPE", while a SMALLINT column is
// passed through with nothing but its alias.
std::string viewText(const Family& f, const FamilyTable& t) {
    std::string sql = "CREATE VIEW " + tableName(f, t) + " AS SELECT ";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ViewColumn& c = t.columns[i];
        if (i > 0) sql += ", ";
        // character values compare as the server's do, trailing blanks
        // aside; fixed-length ones are blank-padded to their length
        std::string value = c.value;
        // Padding comes before the collation, so the collation applies to the padded result. A
        // null stays null, because vyr_pad returns null for it.
        if (c.type.id == TypeId::Char && !c.type.bit_data)
            value = "vyr_pad(" + value + ", " + std::to_string(c.type.length) + ")";
        // COLLATE binds tighter than the other operators, so the parentheses make it cover the
        // whole expression and not just its last operand. With RTRIM a padded 'ABC     ' equals
        // 'ABC' in a client's WHERE clause.
        sql += isCharacter(c.type) && !c.type.bit_data ? "(" + value + ") COLLATE RTRIM" : value;
        // The quotes are needed because some column names, DEFAULT among them, are SQL keywords.
        sql += " AS \"" + std::string(c.name) + "\"";
    }
    // Copied because the replacement below changes the text, and the family list must stay as it
    // is.
    std::string from = t.from;
    // Replaces each "%F", so OBJECTS for the mainframe ends in o.FAMILY = 'MF'. The search resumes
    // at the code just inserted; that ends because no code contains "%F". Clauses without the mark
    // pass unchanged.
    for (size_t at = from.find("%F"); at != std::string::npos; at = from.find("%F", at))
        from.replace(at, 2, f.code);
    return sql + from;
}

// Runs one or more statements separated by semicolons and stops at the first that fails. dropViews
// relies on this to send two deletes at once. The error text is not collected here, just the
// result code.
int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// A family catalog table among the catalog's objects, with its columns.
int recordSystemTable(sqlite3* db, const Family& f, const FamilyTable& t) {
    // Adds one row to SYSVYR_OBJECTS and then one per column to SYSVYR_COLUMNS. Nothing here looks
    // for an existing row, so installFamilyViews must have removed the earlier ones, or the table
    // would be listed twice or the insert refused.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "INSERT INTO SYSVYR_OBJECTS (SCHEMA, NAME, KIND, FAMILY, DBNAME,"
                                " DEFINER) VALUES (?, ?, ?, ?, 'SYSCATDB', ?)",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Built as a two-character string because SQLite binds text, not a single char. A kind set on
    // the table wins: procedures() is recorded as 'V' even in a family whose system_kind is 'T'.
    const char kind[2] = {t.kind != 0 ? t.kind : f.system_kind, 0};
    sqlite3_bind_text(st, 1, t.schema, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, t.name, -1, SQLITE_STATIC);
    // The kind sits in a local array, so SQLite is told to take its own copy. The other texts
    // point into the static family list, which outlives the statement, and are bound without
    // copying.
    sqlite3_bind_text(st, 3, kind, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, f.code, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 5, f.schema, -1, SQLITE_STATIC);
    rc = sqlite3_step(st);
    // Finalized before the result is checked, so the statement is released on failure too.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return rc;
    // Has to be read before the column inserts below, since each of those changes the last rowid.
    // It links the columns to their object, which relies on ID being the rowid of SYSVYR_OBJECTS.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    // Scale 0, nullable and no default are fixed in the text: they are the same for each catalog
    // column, whatever its type.
    rc = sqlite3_prepare_v2(db,
                            "INSERT INTO SYSVYR_COLUMNS (OBJECT_ID, COLNO, NAME, TYPE, LENGTH,"
                            " SCALE, BITDATA, NULLABLE, DEFAULT_KIND) VALUES (?, ?, ?, ?, ?, 0,"
                            " ?, 1, 'N')",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Prepared once and run per column; the first failure ends the loop and leaves its code in rc.
    for (size_t i = 0; i < t.columns.size() && rc == SQLITE_OK; ++i) {
        const ViewColumn& c = t.columns[i];
        // A statement that has been stepped must be reset before it takes new values. On the first
        // pass this does nothing.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, id);
        // Numbered from 1, as the families' expressions expect: the first column is kept as 1, and
        // the workstation views show it as 0.
        sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(i + 1));
        sqlite3_bind_text(st, 3, c.name, -1, SQLITE_STATIC);
        // The numeric value of the type is what gets stored, and vyr_coltype and vyr_typename turn
        // it back into a name. Reordering TypeId would change the meaning of rows already in a
        // database.
        sqlite3_bind_int(st, 4, static_cast<int>(c.type.id));
        sqlite3_bind_int64(st, 5, c.type.length);
        sqlite3_bind_int(st, 6, c.type.bit_data ? 1 : 0);
        // A finished insert reports SQLITE_DONE, which the loop condition would take for a
        // failure, so it is turned into SQLITE_OK. Otherwise the connection's error code is kept.
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    return rc;
}

}  // namespace

// Maps a client class to the catalog it is shown. The cases compare whole values, not bits, so a
// combination such as 0x3 matches neither 0x1 nor 0x2 and takes the default.
CatalogFamily catalogFamilyOf(uint32_t cls) {
    switch (cls) {
        case 0x4:
        case 0x8:
        case 0x40:
        case 0x80:
        case 0x100:
        case 0x200:
        case 0x80000:
        case 0x100000: return CatalogFamily::EarlierWorkstation;
        case 0x2:
        case 0x800: return CatalogFamily::Mainframe;
        case 0x1:
        case 0x200000: return CatalogFamily::HostSystem;
        case 0x10: return CatalogFamily::EarlyMidrange;
        case 0x400:
        case 0x4000: return CatalogFamily::Midrange;
        // Takes in 0 and any value not listed above, which gives the same family that familyOf
        // falls back to.
        default: return CatalogFamily::Workstation;
    }
}

// The pointer refers to static text that the caller must not free. Families can share a schema, so
// the result does not identify the family: Workstation and Mainframe both give SYSKRO. The
// separate schema of the procedures' table is not reported here.
const char* catalogSchemaOf(CatalogFamily family) { return familyOf(family).schema; }

std::string catalogTableFor(CatalogFamily family, const std::string& schema,
                            const std::string& name) {
    // Turns a name in a client's statement into the view to read. Both names are compared exactly,
    // so the caller passes them in the case the list uses. Midrange with VYRCLI and PROCEDURES
    // gives SYSVYR_MR_PROCEDURES; EarlyMidrange with an empty schema and SYSTABLES gives
    // SYSVYR_MD_SYSTABLES, while Mainframe with an empty schema finds nothing.
    const Family& f = familyOf(family);
    for (const FamilyTable& t : f.tables) {
        // A matching name under another schema does not end the search; the loop goes on to the
        // next entry.
        if (name != t.name) continue;
        // the early midrange also resolves the bare names to its catalog
        if (schema == t.schema || (schema.empty() && family == CatalogFamily::EarlyMidrange))
            return tableName(f, t);
    }
    // Empty means the name is no catalog table of this family, and the caller should leave it as
    // written.
    return std::string();
}

bool catalogColumnType(const std::string& table, const std::string& column, DeclType* type) {
    // Lets ordinary tables leave before any view name is built. A name shorter than the prefix
    // simply compares unequal.
    if (table.compare(0, 7, "SYSVYR_") != 0) return false;
    for (const Family& f : families())
        for (const FamilyTable& t : f.tables) {
            // The family is not passed in; the view's name already carries its code, so all the
            // families are searched. The comparison ignores case.
            if (strcasecmp(tableName(f, t).c_str(), table.c_str()) != 0) continue;
            for (const ViewColumn& c : t.columns)
                if (strcasecmp(c.name, column.c_str()) == 0) {
                    *type = c.type;
                    // The type is written just before this return; on false the caller's variable
                    // is left untouched.
                    return true;
                }
            // No two entries share a view name, so once the view is found and lacks the column
            // there is nothing more to search.
            return false;
        }
    return false;
}

// Gives the text kept in SYSVYR_OBJECTS.FAMILY, for callers that have to match those rows. It
// points into the static list and is not to be freed.
const char* catalogCodeOf(CatalogFamily family) { return familyOf(family).code; }

namespace {

// The views whose names match `pattern` (GLOB) and the objects of `family`
// (every family when empty).
int dropViews(sqlite3* db, const std::string& pattern, const std::string& family) {
    // The names are gathered first and dropped afterwards, so the schema is not changed while the
    // query is still reading it.
    std::vector<std::string> old;
    sqlite3_stmt* st = nullptr;
    // The test for views matters: the catalog's real tables, such as SYSVYR_OBJECTS, match
    // "SYSVYR_*" too and must survive. GLOB takes the underscore literally, whereas LIKE would let
    // it stand for any character.
    int rc = sqlite3_prepare_v2(
        db, "SELECT name FROM sqlite_schema WHERE type = 'view' AND name GLOB ?", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text(st, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        old.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Closes the read on the schema before the first DROP VIEW.
    sqlite3_finalize(st);
    for (const std::string& v : old) {
        // The name needs no escaping inside the quotes as long as views with this prefix are made
        // by tableName, whose parts contain no quote.
        rc = exec(db, "DROP VIEW \"" + v + "\"");
        // Stops at the first failure. No transaction is opened here, so a caller who wants all or
        // nothing has to open one around the call.
        if (rc != SQLITE_OK) return rc;
    }
    // With no family given, the rows of all families go. Objects with a null FAMILY are matched by
    // neither form and stay.
    const std::string which = family.empty() ? "FAMILY IS NOT NULL" : "FAMILY = '" + family + "'";
    // The columns go first because they are found through their objects' rows. Deleted the other
    // way round, the subquery would find no ids and the column rows would be left behind with no
    // object.
    return exec(db,
                "DELETE FROM SYSVYR_COLUMNS WHERE OBJECT_ID IN (SELECT ID FROM SYSVYR_OBJECTS"
                " WHERE " +
                    which + "); DELETE FROM SYSVYR_OBJECTS WHERE " + which);
}

}  // namespace

// Clears the views and recorded rows of all families at once. The wide pattern is harmless to the
// catalog's own tables because dropViews picks out views alone.
int dropFamilyViews(sqlite3* db) { return dropViews(db, "SYSVYR_*", ""); }

// Can be called again for the same family, for instance after its list has changed, and leaves the
// other families' views and rows in place.
int installFamilyViews(sqlite3* db, CatalogFamily family) {
    const Family& f = familyOf(family);
    // The underscore after the code keeps similar codes apart: "SYSVYR_WS_*" does not match
    // SYSVYR_WSV1_SYSTABLES.
    int rc = dropViews(db, std::string("SYSVYR_") + f.code + "_*", f.code);
    // After a failure the remaining passes do nothing, so rc still holds the first error when the
    // loop ends.
    for (const FamilyTable& t : f.tables) {
        // SQLite checks the syntax of a view here but resolves its tables, columns and functions
        // when it is queried. A misspelled name in the family list therefore shows up at the first
        // SELECT, not at this call.
        if (rc == SQLITE_OK) rc = exec(db, viewText(f, t));
        // Reached just when the view exists, so a table whose view could not be created is not
        // listed in the catalog.
        if (rc == SQLITE_OK) rc = recordSystemTable(db, f, t);
    }
    return rc;
}

}  // namespace vyrsrv
