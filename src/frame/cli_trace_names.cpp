// Value-name tables of the CLI trace: return codes and the 22 selectors of
// enumerated arguments. The first row with a value wins.
#include "frame/cli_trace.h"

namespace {

// One pair of a table. A table ends at the row whose name is null; the value of that row is 0
// merely to fill it and must not be used as the end mark, because 0 is a real value in many
// tables.
struct cli_trace_enum_row {
    // Points to a string literal, so it stays valid for the whole run of the program and can be
    // handed to callers without a copy.
    const char* name;
    // Signed, as type codes go below zero (SQL_C_DBCHAR is -350), and wide enough for unsigned
    // 16-bit identifiers as well.
    long value;
};

// Shows why the end is found by name: looking up 0 passes SQL_DROP and stops at SQL_CLOSE, whose
// value equals that of the end row. Looking up 4 passes the four named rows, meets the null name
// and yields no result.
constexpr cli_trace_enum_row free_options[] = {
    {"SQL_DROP", 1}, {"SQL_CLOSE", 0}, {"SQL_UNBIND", 2}, {"SQL_RESET_PARAMS", 3}, {nullptr, 0}};

// The rows are not in numeric order, so the tables in this form must be searched from the start;
// an index or a binary search would give wrong names.
constexpr cli_trace_enum_row completions[] = {{"SQL_DRIVER_PROMPT", 2},
                                              {"SQL_DRIVER_COMPLETE", 1},
                                              {"SQL_DRIVER_COMPLETE_REQUIRED", 3},
                                              {"SQL_DRIVER_NOPROMPT", 0},
                                              {nullptr, 0}};

// C types are kept apart from SQL types because the numbers overlap: 7 is SQL_C_FLOAT here but
// SQL_REAL in sql_types, and -350 is SQL_C_DBCHAR here but SQL_DBCLOB there. The signed and
// unsigned variants are the base code minus 20 and minus 22: from SQL_C_LONG (4) come SQL_C_SLONG
// (-16) and SQL_C_ULONG (-18), and from SQL_C_TINYINT (-6) come -26 and -28.
constexpr cli_trace_enum_row c_types[] = {{"SQL_C_BINARY", -2},
                                          {"SQL_C_BIT", -7},
                                          {"SQL_C_CHAR", 1},
                                          {"SQL_C_DATE", 9},
                                          {"SQL_C_DBCHAR", -350},
                                          {"SQL_C_DEFAULT", 99},
                                          {"SQL_C_DOUBLE", 8},
                                          {"SQL_C_FLOAT", 7},
                                          {"SQL_C_LONG", 4},
                                          {"SQL_C_SHORT", 5},
                                          {"SQL_C_SLONG", -16},
                                          {"SQL_C_SSHORT", -15},
                                          {"SQL_C_STINYINT", -26},
                                          {"SQL_C_TIME", 10},
                                          {"SQL_C_TIMESTAMP", 11},
                                          {"SQL_C_ULONG", -18},
                                          {"SQL_C_USHORT", -17},
                                          {"SQL_C_UTINYINT", -28},
                                          {"SQL_C_BLOB_LOCATOR", 31},
                                          {"SQL_C_CLOB_LOCATOR", 41},
                                          {"SQL_C_DBCLOB_LOCATOR", -351},
                                          {"SQL_C_TINYINT", -6},
                                          {nullptr, 0}};

// SQL_ALL_TYPES has the value 0 and stands last before the end row. It is a request for
// SQLGetTypeInfo rather than the type of a column, but shares the selector because it arrives in
// the same argument. SQL_C_DEFAULT (99) has no counterpart, so 99 gives no name here.
constexpr cli_trace_enum_row sql_types[] = {{"SQL_CHAR", 1},           {"SQL_VARCHAR", 12},
                                            {"SQL_LONGVARCHAR", -1},   {"SQL_GRAPHIC", -95},
                                            {"SQL_VARGRAPHIC", -96},   {"SQL_LONGVARGRAPHIC", -97},
                                            {"SQL_BINARY", -2},        {"SQL_VARBINARY", -3},
                                            {"SQL_LONGVARBINARY", -4}, {"SQL_DECIMAL", 3},
                                            {"SQL_NUMERIC", 2},        {"SQL_SMALLINT", 5},
                                            {"SQL_INTEGER", 4},        {"SQL_REAL", 7},
                                            {"SQL_FLOAT", 6},          {"SQL_DOUBLE", 8},
                                            {"SQL_BIT", -7},           {"SQL_TINYINT", -6},
                                            {"SQL_BIGINT", -5},        {"SQL_DATE", 9},
                                            {"SQL_TIME", 10},          {"SQL_TIMESTAMP", 11},
                                            {"SQL_CLOB", -99},         {"SQL_BLOB", -98},
                                            {"SQL_DBCLOB", -350},      {"SQL_CLOB_LOCATOR", 41},
                                            {"SQL_BLOB_LOCATOR", 31},  {"SQL_DBCLOB_LOCATOR", -351},
                                            {"SQL_ALL_TYPES", 0},      {nullptr, 0}};

// A table with nothing but its end row. It lets table_of return a valid pointer for a selector it
// does not know, so the search loop stops at once and needs no separate null check.
constexpr cli_trace_enum_row no_rows[] = {{nullptr, 0}};

// Numbering starts at 1, so a concurrency of 0 finds no row, even though the end row has the value
// 0: the loop tests the name before it compares the value.
constexpr cli_trace_enum_row concurrencies[] = {{"SQL_CONCUR_READ_ONLY", 1},
                                                {"SQL_CONCUR_LOCK", 2},
                                                {"SQL_CONCUR_ROWVER", 3},
                                                {"SQL_CONCUR_VALUES", 4},
                                                {nullptr, 0}};

// Used for scrolling fetches. The table of directions further down repeats 1 and 2 for calls that
// know just these two, so 3 is SQL_FETCH_LAST here and has no name there.
constexpr cli_trace_enum_row fetch_types[] = {{"SQL_FETCH_NEXT", 1},
                                              {"SQL_FETCH_PRIOR", 4},
                                              {"SQL_FETCH_RELATIVE", 6},
                                              {"SQL_FETCH_FIRST", 2},
                                              {"SQL_FETCH_LAST", 3},
                                              {"SQL_FETCH_ABSOLUTE", 5},
                                              {nullptr, 0}};

// The values have a gap: 3 has no row, so a status of 3 gives a null name and the caller has to
// fall back to something else. The order of the rows does not follow the numbers either, with 2
// standing ahead of 1.
constexpr cli_trace_enum_row row_statuses[] = {{"SQL_ROW_SUCCESS", 0}, {"SQL_ROW_UPDATED", 2},
                                               {"SQL_ROW_DELETED", 1}, {"SQL_ROW_ADDED", 4},
                                               {"SQL_ROW_ERROR", 5},   {nullptr, 0}};

// Operations and the row statuses they lead to are numbered differently: SQL_DELETE is 3 but
// SQL_ROW_DELETED is 1. One table cannot stand in for the other.
constexpr cli_trace_enum_row pos_operations[] = {{"SQL_POSITION", 0}, {"SQL_REFRESH", 1},
                                                 {"SQL_UPDATE", 2},   {"SQL_DELETE", 3},
                                                 {"SQL_ADD", 4},      {nullptr, 0}};

// The value 0 is a lock request of its own, SQL_LOCK_NO_CHANGE, and so is reported by name and not
// as a missing argument.
constexpr cli_trace_enum_row lock_types[] = {
    {"SQL_LOCK_NO_CHANGE", 0}, {"SQL_LOCK_EXCLUSIVE", 1}, {"SQL_LOCK_UNLOCK", 2}, {nullptr, 0}};

// The values 1, 2 and 4 look like bits but are compared as whole numbers. A value of 3 is
// therefore unknown and is not shown as a combination of 1 and 2.
constexpr cli_trace_enum_row param_types[] = {
    {"SQL_PARAM_INPUT", 1}, {"SQL_PARAM_INPUT_OUTPUT", 2}, {"SQL_PARAM_OUTPUT", 4}, {nullptr, 0}};

// SQL_COMMIT is 0, so a zero argument in a SQLTransact record is a commit and must not be taken
// for an unset value.
constexpr cli_trace_enum_row txn_types[] = {{"SQL_COMMIT", 0}, {"SQL_ROLLBACK", 1}, {nullptr, 0}};

// One table serves connection options, statement options and the environment attribute
// SQL_ATTR_OUTPUT_NTS. That works because the numbers in it do not collide: 0 to 12 are statement
// options, those from 101 to 112 connection options, and the rest lie above 1249. A new row must
// keep to this, as a second row with the same value would be unreachable. Numbers in the gaps,
// such as 104, have no name.
constexpr cli_trace_enum_row options[] = {{"SQL_ATTR_OUTPUT_NTS", 10001},
                                          {"SQL_CONNECTTYPE", 1255},
                                          {"SQL_MAXCONN", 1262},
                                          {"SQL_SYNC_POINT", 1256},
                                          {"SQL_ACCESS_MODE", 101},
                                          {"SQL_AUTOCOMMIT", 102},
                                          {"SQL_CURRENT_SCHEMA", 1254},
                                          {"SQL_VYRESTIMATE", 1259},
                                          {"SQL_VYREXPLAIN", 1258},
                                          {"SQL_LOGIN_TIMEOUT", 103},
                                          {"SQL_LONGDATA_COMPAT", 1253},
                                          {"SQL_QUIET_MODE", 111},
                                          {"SQL_TXN_ISOLATION", 108},
                                          {"SQL_WCHARTYPE", 1252},
                                          {"SQL_ASYNC_ENABLE", 4},
                                          {"SQL_BIND_TYPE", 5},
                                          {"SQL_CONCURRENCY", 7},
                                          {"SQL_CURSOR_HOLD", 1250},
                                          {"SQL_CURSOR_TYPE", 6},
                                          {"SQL_KEYSET_SIZE", 8},
                                          {"SQL_MAX_LENGTH", 3},
                                          {"SQL_MAX_ROWS", 1},
                                          {"SQL_NODESCRIBE_INPUT", 1264},
                                          {"SQL_NODESCRIBE_OUTPUT", 1251},
                                          {"SQL_NOSCAN", 2},
                                          {"SQL_QUERY_TIMEOUT", 0},
                                          {"SQL_SIMULATE_CURSOR", 10},
                                          {"SQL_USE_BOOKMARKS", 12},
                                          {"SQL_CURRENT_QUALIFIER", 109},
                                          {"SQL_ODBC_CURSORS", 110},
                                          {"SQL_PACKET_SIZE", 112},
                                          {"SQL_PARAMOPT_ATOMIC", 1260},
                                          {"SQL_RETRIEVE_DATA", 11},
                                          {"SQL_ROWSET_SIZE", 9},
                                          {"SQL_STMTTXN_ISOLATION", 1261},
                                          {nullptr, 0}};

// A deliberately shorter list than fetch_types, for the direction argument of SQLDataSources. A
// value such as 3 stays without a name here, which shows in the trace that the argument is out of
// range.
constexpr cli_trace_enum_row directions[] = {
    {"SQL_FETCH_NEXT", 1}, {"SQL_FETCH_FIRST", 2}, {nullptr, 0}};

// The ids have gaps, which is why this is a searched table and not an array indexed by id. After
// 23 the next one is 40, so ids 24 to 39 give no name; a loop over 1 to 71, as used for
// SQL_API_ALL_FUNCTIONS, passes through that gap and has to handle null names. The numbers above
// 1000 are not in ascending order, which the linear search does not mind.
constexpr cli_trace_enum_row functions[] = {{"SQL_API_ALL_FUNCTIONS", 0},
                                            {"SQL_API_SQLALLOCCONNECT", 1},
                                            {"SQL_API_SQLALLOCENV", 2},
                                            {"SQL_API_SQLALLOCSTMT", 3},
                                            {"SQL_API_SQLBINDCOL", 4},
                                            {"SQL_API_SQLCANCEL", 5},
                                            {"SQL_API_SQLCOLATTRIBUTES", 6},
                                            {"SQL_API_SQLCONNECT", 7},
                                            {"SQL_API_SQLDESCRIBECOL", 8},
                                            {"SQL_API_SQLDISCONNECT", 9},
                                            {"SQL_API_SQLERROR", 10},
                                            {"SQL_API_SQLEXECDIRECT", 11},
                                            {"SQL_API_SQLEXECUTE", 12},
                                            {"SQL_API_SQLFETCH", 13},
                                            {"SQL_API_SQLFREECONNECT", 14},
                                            {"SQL_API_SQLFREEENV", 15},
                                            {"SQL_API_SQLFREESTMT", 16},
                                            {"SQL_API_SQLGETCURSORNAME", 17},
                                            {"SQL_API_SQLNUMRESULTCOLS", 18},
                                            {"SQL_API_SQLPREPARE", 19},
                                            {"SQL_API_SQLROWCOUNT", 20},
                                            {"SQL_API_SQLSETCURSORNAME", 21},
                                            {"SQL_API_SQLSETPARAM", 22},
                                            {"SQL_API_SQLTRANSACT", 23},
                                            {"SQL_API_SQLCOLUMNS", 40},
                                            {"SQL_API_SQLDRIVERCONNECT", 41},
                                            {"SQL_API_SQLGETCONNECTOPTION", 42},
                                            {"SQL_API_SQLGETDATA", 43},
                                            {"SQL_API_SQLGETFUNCTIONS", 44},
                                            {"SQL_API_SQLGETINFO", 45},
                                            {"SQL_API_SQLGETSTMTOPTION", 46},
                                            {"SQL_API_SQLGETTYPEINFO", 47},
                                            {"SQL_API_SQLPARAMDATA", 48},
                                            {"SQL_API_SQLPUTDATA", 49},
                                            {"SQL_API_SQLSETCONNECTOPTION", 50},
                                            {"SQL_API_SQLSETSTMTOPTION", 51},
                                            {"SQL_API_SQLSPECIALCOLUMNS", 52},
                                            {"SQL_API_SQLSTATISTICS", 53},
                                            {"SQL_API_SQLTABLES", 54},
                                            {"SQL_API_SQLBROWSECONNECT", 55},
                                            {"SQL_API_SQLCOLUMNPRIVILEGES", 56},
                                            {"SQL_API_SQLDATASOURCES", 57},
                                            {"SQL_API_SQLDESCRIBEPARAM", 58},
                                            {"SQL_API_SQLEXTENDEDFETCH", 59},
                                            {"SQL_API_SQLFOREIGNKEYS", 60},
                                            {"SQL_API_SQLMORERESULTS", 61},
                                            {"SQL_API_SQLNATIVESQL", 62},
                                            {"SQL_API_SQLNUMPARAMS", 63},
                                            {"SQL_API_SQLPARAMOPTIONS", 64},
                                            {"SQL_API_SQLPRIMARYKEYS", 65},
                                            {"SQL_API_SQLPROCEDURECOLUMNS", 66},
                                            {"SQL_API_SQLPROCEDURES", 67},
                                            {"SQL_API_SQLSETPOS", 68},
                                            {"SQL_API_SQLSETSCROLLOPTIONS", 69},
                                            {"SQL_API_SQLTABLEPRIVILEGES", 70},
                                            {"SQL_API_SQLDRIVERS", 71},
                                            {"SQL_API_SQLBINDPARAMETER", 72},
                                            {"SQL_API_SQLBINDFILETOCOL", 1250},
                                            {"SQL_API_SQLBINDFILETOPARAM", 1251},
                                            {"SQL_API_SQLSETCOLATTRIBUTES", 1252},
                                            {"SQL_API_SQLGETSQLCA", 1253},
                                            {"SQL_API_SQLGETLENGTH", 1022},
                                            {"SQL_API_SQLGETPOSITION", 1023},
                                            {"SQL_API_SQLGETSUBSTRING", 1024},
                                            {"SQL_API_SQLGETENVATTR", 1012},
                                            {"SQL_API_SQLSETENVATTR", 1019},
                                            {"SQL_API_SQLSETCONNECTION", 1254},
                                            {nullptr, 0}};

// SQL_INDEX_UNIQUE is 0 and SQL_INDEX_ALL is 1, so the argument does not read as a yes-or-no flag
// for "unique": a 1 asks for all indexes.
constexpr cli_trace_enum_row uniques[] = {
    {"SQL_INDEX_UNIQUE", 0}, {"SQL_INDEX_ALL", 1}, {nullptr, 0}};
// The rows stand in the opposite order to the numbers. SQL_QUICK is 0, the value an application
// gets when it leaves the argument at zero.
constexpr cli_trace_enum_row accuracies[] = {{"SQL_ENSURE", 1}, {"SQL_QUICK", 0}, {nullptr, 0}};
// Starts at 1, so 0 has no name. These numbers select the kind of special column and are unrelated
// to the column types in sql_types, where 1 is SQL_CHAR.
constexpr cli_trace_enum_row col_types[] = {{"SQL_BEST_ROWID", 1}, {"SQL_ROWVER", 2}, {nullptr, 0}};
// The numbers rise with the lifetime of the row identifier, from the current row (0) through the
// transaction (1) to the session (2).
constexpr cli_trace_enum_row scopes[] = {
    {"SQL_SCOPE_CURROW", 0}, {"SQL_SCOPE_TRANSACTION", 1}, {"SQL_SCOPE_SESSION", 2}, {nullptr, 0}};
// Covers both directions of use. As an argument 0 and 1 make sense, while 2, SQL_NULLABLE_UNKNOWN,
// is an answer the driver can give when it describes a column.
constexpr cli_trace_enum_row nullables[] = {
    {"SQL_NO_NULLS", 0}, {"SQL_NULLABLE", 1}, {"SQL_NULLABLE_UNKNOWN", 2}, {nullptr, 0}};

// Information types 0 to 114 in order, then SQL_OJ_CAPABILITIES.
constexpr const char* info_type_names[] = {"SQL_ACTIVE_CONNECTIONS",
                                           "SQL_ACTIVE_STATEMENTS",
                                           "SQL_DATA_SOURCE_NAME",
                                           "SQL_DRIVER_HDBC",
                                           "SQL_DRIVER_HENV",
                                           "SQL_DRIVER_HSTMT",
                                           "SQL_DRIVER_NAME",
                                           "SQL_DRIVER_VER",
                                           "SQL_FETCH_DIRECTION",
                                           "SQL_ODBC_API_CONFORMANCE",
                                           "SQL_ODBC_VER",
                                           "SQL_ROW_UPDATES",
                                           "SQL_ODBC_SAG_CLI_CONFORMANCE",
                                           "SQL_SERVER_NAME",
                                           "SQL_SEARCH_PATTERN_ESCAPE",
                                           "SQL_ODBC_SQL_CONFORMANCE",
                                           "SQL_DATABASE_NAME",
                                           "SQL_DBMS_NAME",
                                           "SQL_DBMS_VER",
                                           "SQL_ACCESSIBLE_TABLES",
                                           "SQL_ACCESSIBLE_PROCEDURES",
                                           "SQL_PROCEDURES",
                                           "SQL_CONCAT_NULL_BEHAVIOR",
                                           "SQL_CURSOR_COMMIT_BEHAVIOR",
                                           "SQL_CURSOR_ROLLBACK_BEHAVIOR",
                                           "SQL_DATA_SOURCE_READ_ONLY",
                                           "SQL_DEFAULT_TXN_ISOLATION",
                                           "SQL_EXPRESSIONS_IN_ORDERBY",
                                           "SQL_IDENTIFIER_CASE",
                                           "SQL_IDENTIFIER_QUOTE_CHAR",
                                           "SQL_MAX_COLUMN_NAME_LEN",
                                           "SQL_MAX_CURSOR_NAME_LEN",
                                           "SQL_MAX_OWNER_NAME_LEN",
                                           "SQL_MAX_PROCEDURE_NAME_LEN",
                                           "SQL_MAX_QUALIFIER_NAME_LEN",
                                           "SQL_MAX_TABLE_NAME_LEN",
                                           "SQL_MULT_RESULT_SETS",
                                           "SQL_MULTIPLE_ACTIVE_TXN",
                                           "SQL_OUTER_JOINS",
                                           "SQL_OWNER_TERM",
                                           "SQL_PROCEDURE_TERM",
                                           "SQL_QUALIFIER_NAME_SEPARATOR",
                                           "SQL_QUALIFIER_TERM",
                                           "SQL_SCROLL_CONCURRENCY",
                                           "SQL_SCROLL_OPTIONS",
                                           "SQL_TABLE_TERM",
                                           "SQL_TXN_CAPABLE",
                                           "SQL_USER_NAME",
                                           "SQL_CONVERT_FUNCTIONS",
                                           "SQL_NUMERIC_FUNCTIONS",
                                           "SQL_STRING_FUNCTIONS",
                                           "SQL_SYSTEM_FUNCTIONS",
                                           "SQL_TIMEDATE_FUNCTIONS",
                                           "SQL_CONVERT_BIGINT",
                                           "SQL_CONVERT_BINARY",
                                           "SQL_CONVERT_BIT",
                                           "SQL_CONVERT_CHAR",
                                           "SQL_CONVERT_DATE",
                                           "SQL_CONVERT_DECIMAL",
                                           "SQL_CONVERT_DOUBLE",
                                           "SQL_CONVERT_FLOAT",
                                           "SQL_CONVERT_INTEGER",
                                           "SQL_CONVERT_LONGVARCHAR",
                                           "SQL_CONVERT_NUMERIC",
                                           "SQL_CONVERT_REAL",
                                           "SQL_CONVERT_SMALLINT",
                                           "SQL_CONVERT_TIME",
                                           "SQL_CONVERT_TIMESTAMP",
                                           "SQL_CONVERT_TINYINT",
                                           "SQL_CONVERT_VARBINARY",
                                           "SQL_CONVERT_VARCHAR",
                                           "SQL_CONVERT_LONGVARBINARY",
                                           "SQL_TXN_ISOLATION_OPTION",
                                           "SQL_ODBC_SQL_OPT_IEF",
                                           "SQL_CORRELATION_NAME",
                                           "SQL_NON_NULLABLE_COLUMNS",
                                           "SQL_DRIVER_HLIB",
                                           "SQL_DRIVER_ODBC_VER",
                                           "SQL_LOCK_TYPES",
                                           "SQL_POS_OPERATIONS",
                                           "SQL_POSITIONED_STATEMENTS",
                                           "SQL_GETDATA_EXTENSIONS",
                                           "SQL_BOOKMARK_PERSISTENCE",
                                           "SQL_STATIC_SENSITIVITY",
                                           "SQL_FILE_USAGE",
                                           "SQL_NULL_COLLATION",
                                           "SQL_ALTER_TABLE",
                                           "SQL_COLUMN_ALIAS",
                                           "SQL_GROUP_BY",
                                           "SQL_KEYWORDS",
                                           "SQL_ORDER_BY_COLUMNS_IN_SELECT",
                                           "SQL_OWNER_USAGE",
                                           "SQL_QUALIFIER_USAGE",
                                           "SQL_QUOTED_IDENTIFIER_CASE",
                                           "SQL_SPECIAL_CHARACTERS",
                                           "SQL_SUBQUERIES",
                                           "SQL_UNION",
                                           "SQL_MAX_COLUMNS_IN_GROUP_BY",
                                           "SQL_MAX_COLUMNS_IN_INDEX",
                                           "SQL_MAX_COLUMNS_IN_ORDER_BY",
                                           "SQL_MAX_COLUMNS_IN_SELECT",
                                           "SQL_MAX_COLUMNS_IN_TABLE",
                                           "SQL_MAX_INDEX_SIZE",
                                           "SQL_MAX_ROW_SIZE_INCLUDES_LONG",
                                           "SQL_MAX_ROW_SIZE",
                                           "SQL_MAX_STATEMENT_LEN",
                                           "SQL_MAX_TABLES_IN_SELECT",
                                           "SQL_MAX_USER_NAME_LEN",
                                           "SQL_MAX_CHAR_LITERAL_LEN",
                                           "SQL_TIMEDATE_ADD_INTERVALS",
                                           "SQL_TIMEDATE_DIFF_INTERVALS",
                                           "SQL_NEED_LONG_DATA_LEN",
                                           "SQL_MAX_BINARY_LITERAL_LEN",
                                           "SQL_LIKE_ESCAPE_CLAUSE",
                                           "SQL_QUALIFIER_LOCATION"};
// The position of a name is its value, so one missing or extra entry would shift the names after
// it. The check catches that, and also a forgotten comma, which would silently join two
// neighbouring literals into one. It does not catch two entries in the wrong order. The count 115
// belongs to the upper bound 114 in CLI_traceEnumName; change both together.
static_assert(sizeof(info_type_names) / sizeof(info_type_names[0]) == 115,
              "information types 0 to 114");

// Indexed directly by the attribute number, as there are no gaps: position 0 is SQL_COLUMN_COUNT,
// 14 is SQL_COLUMN_TYPE_NAME and 18 is SQL_COLUMN_LABEL. Insert nothing in the middle. An
// attribute with a number beyond 18 needs a test of its own in CLI_traceEnumName, as
// SQL_COLUMN_DISTINCT_TYPE has.
constexpr const char* col_attr_names[] = {
    "SQL_COLUMN_COUNT",          "SQL_COLUMN_NAME",       "SQL_COLUMN_TYPE",
    "SQL_COLUMN_LENGTH",         "SQL_COLUMN_PRECISION",  "SQL_COLUMN_SCALE",
    "SQL_COLUMN_DISPLAY_SIZE",   "SQL_COLUMN_NULLABLE",   "SQL_COLUMN_UNSIGNED",
    "SQL_COLUMN_MONEY",          "SQL_COLUMN_UPDATABLE",  "SQL_COLUMN_AUTO_INCREMENT",
    "SQL_COLUMN_CASE_SENSITIVE", "SQL_COLUMN_SEARCHABLE", "SQL_COLUMN_TYPE_NAME",
    "SQL_COLUMN_TABLE_NAME",     "SQL_COLUMN_OWNER_NAME", "SQL_COLUMN_QUALIFIER_NAME",
    "SQL_COLUMN_LABEL"};
// Ties the array to the bound 18 used for the index. If a name were dropped without this check,
// attribute 18 would read past the end of the array.
static_assert(sizeof(col_attr_names) / sizeof(col_attr_names[0]) == 19,
              "column attributes 0 to 18");

// Maps a selector to its searched table and does not return null, so the caller can start its loop
// without a test. The selectors for information types and column attributes have no case here,
// since CLI_traceEnumName answers them from arrays beforehand; passed to this function they would
// get the empty table. A new table needs a case here as well, otherwise its values simply stay
// unnamed.
const cli_trace_enum_row* table_of(int16_t selector) {
    switch (selector) {
        case CLI_TRACE_ENUM_FREE_OPTION: return free_options;
        case CLI_TRACE_ENUM_COMPLETION: return completions;
        case CLI_TRACE_ENUM_C_TYPE: return c_types;
        case CLI_TRACE_ENUM_SQL_TYPE: return sql_types;
        case CLI_TRACE_ENUM_CONCURRENCY: return concurrencies;
        // Kept separate from CLI_TRACE_ENUM_DIRECTION although the names overlap, so that a value
        // valid for one function is not named for the other.
        case CLI_TRACE_ENUM_FETCH_TYPE: return fetch_types;
        case CLI_TRACE_ENUM_ROW_STATUS: return row_statuses;
        case CLI_TRACE_ENUM_POS_OPERATION: return pos_operations;
        case CLI_TRACE_ENUM_LOCK_TYPE: return lock_types;
        case CLI_TRACE_ENUM_PARAM_TYPE: return param_types;
        case CLI_TRACE_ENUM_TXN_TYPE: return txn_types;
        // The selector does not tell connection options from statement options. A connection
        // option passed to a statement function is therefore still named, which helps to spot the
        // mistake in a trace.
        case CLI_TRACE_ENUM_OPTION: return options;
        case CLI_TRACE_ENUM_DIRECTION: return directions;
        case CLI_TRACE_ENUM_FUNCTION: return functions;
        case CLI_TRACE_ENUM_UNIQUE: return uniques;
        case CLI_TRACE_ENUM_ACCURACY: return accuracies;
        case CLI_TRACE_ENUM_COL_TYPE: return col_types;
        case CLI_TRACE_ENUM_SCOPE: return scopes;
        case CLI_TRACE_ENUM_NULLABLE: return nullables;
        // An unknown selector is not an error: the lookup ends without a name, just as for an
        // unknown value in a known table.
        default: return no_rows;
    }
}

}  // namespace

// Returns the name of a value within one selector, or null when there is none, so the caller must
// test the result before using it as text. The selector is essential, because numbers are reused:
// 1250 is SQL_CURSOR_HOLD as an option, SQL_API_SQLBINDFILETOCOL as a function and
// SQL_COLUMN_DISTINCT_TYPE as a column attribute. The string is static, so it must not be freed
// and remains valid after the call.
const char* CLI_traceEnumName(int16_t selector, long value) {
    // Information types are dense enough for direct indexing, which avoids a search through more
    // than a hundred rows. This block must return in each case, as table_of has no table for the
    // selector.
    if (selector == CLI_TRACE_ENUM_INFO_TYPE) {
        // Both bounds are needed because value is signed: -1 would otherwise read ahead of the
        // array and 115 behind it. The largest accepted value, 114, yields SQL_QUALIFIER_LOCATION.
        if (value >= 0 && value <= 114) return info_type_names[value];
        // Lies far outside the array, so it gets a test of its own instead of tens of thousands of
        // empty entries. The number needs an unsigned 16-bit or wider type on its way here; taken
        // through a signed 16-bit type it would arrive as -533 and not match.
        if (value == 65003) return "SQL_OJ_CAPABILITIES";
        return nullptr;
    }
    // Works like the block above, with the dense attributes in the array and the single distant
    // one tested by itself.
    if (selector == CLI_TRACE_ENUM_COL_ATTR) {
        if (value >= 0 && value <= 18) return col_attr_names[value];
        // The same number is a function id and an option elsewhere, so this test has to stay
        // inside the block for column attributes.
        if (value == 1250) return "SQL_COLUMN_DISTINCT_TYPE";
        return nullptr;
    }
    // Walks the rows until the name is null, testing that before the value is compared, so the 0
    // in the end row cannot match. For a fetch type of 3 the loop passes SQL_FETCH_NEXT, PRIOR,
    // RELATIVE and FIRST and returns SQL_FETCH_LAST from the fifth row. The first match ends the
    // search, so the order of rows would decide between two names for one value.
    for (const cli_trace_enum_row* row = table_of(selector); row->name != nullptr; ++row)
        if (row->value == value) return row->name;
    // Reached when the table has no row for the value. Null leaves it to the caller to write the
    // bare number, so an unexpected argument is not hidden behind a wrong name.
    return nullptr;
}

// Gives the symbolic name of a function result, or null for a code outside the list, such as 3.
// Being a switch and not a table, it rejects a code entered twice at compile time, whereas a
// duplicate row in a table would go unnoticed.
const char* CLI_traceReturnCodeName(int16_t return_code) {
    switch (return_code) {
        case 0: return "SQL_SUCCESS";
        // Together with 0 this is the result for which output arguments are written to the exit
        // record. The outputs are valid, but a diagnostic is waiting, often that a string was cut.
        case 1: return "SQL_SUCCESS_WITH_INFO";
        // A normal outcome, for example at the end of a result set, and therefore positive; the
        // two failures in this list are the negative codes.
        case 100: return "SQL_NO_DATA_FOUND";
        case -1: return "SQL_ERROR";
        case -2: return "SQL_INVALID_HANDLE";
        case 2: return "SQL_STILL_EXECUTING";
        // Not an error: the application still has to supply parameter data. Do not confuse it with
        // SQL_C_DEFAULT, which is also 99 but is looked up as a C type.
        case 99: return "SQL_NEED_DATA";
        default: return nullptr;
    }
}
