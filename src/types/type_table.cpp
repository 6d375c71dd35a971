// The type table's rows and the look-ups over it.
#include "types/type_table.h"

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"

namespace {

// Every class but the midrange ones.
constexpr uint32_t NONMIDRANGE = CLI_SC_ALL_BITS & ~CLI_SC_MASK_MIDRANGE;
// The build stops here when a change to the class bits or the midrange mask alters this set. The
// mask serves the first SQL_BINARY row; being the complement of the midrange mask, it cannot
// overlap the second one, so no class can match both.
static_assert(NONMIDRANGE == 0x3FBBEF, "non-midrange classes");

// Trace identifier of CLI_getTypeColumnSize. Its entry call and both exit calls must pass the same
// value, or the trace records no longer pair up.
constexpr uint32_t TRC_TYPE_COLUMN_SIZE = 211;

}  // namespace

// Fields: SQL type, classes, TYPE_NAME, DATA_TYPE, COLUMN_SIZE,
// LITERAL_PREFIX, LITERAL_SUFFIX, CREATE_PARAMS, NULLABLE, CASE_SENSITIVE,
// SEARCHABLE, UNSIGNED_ATTRIBUTE, FIXED_PREC_SCALE, AUTO_INCREMENT,
// LOCAL_TYPE_NAME, MINIMUM_SCALE, MAXIMUM_SCALE. Rows come out in this order.
const cli_type_info cli_type_info_table[] = {
    {SQL_BLOB, CLI_SC_MASK_WS2, "BLOB", SQL_BLOB, 2147483647, nullptr, nullptr, "(length)", 1, 1, 1,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_CLOB, CLI_SC_MASK_WS2, "CLOB", SQL_CLOB, 2147483647, nullptr, nullptr, "(length)", 1, 1, 1,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARBINARY, CLI_SC_MASK_MAINFRAME, "LONG VARCHAR FOR BIT DATA", SQL_LONGVARBINARY,
     32704, nullptr, nullptr, nullptr, 1, 0, 0, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARBINARY, CLI_SC_MASK_HOSTSYS, "LONG VARCHAR FOR BIT DATA", SQL_LONGVARBINARY, 32767,
     nullptr, nullptr, nullptr, 1, 0, 0, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARBINARY, CLI_SC_MASK_WS_ANY, "LONG VARCHAR FOR BIT DATA", SQL_LONGVARBINARY, 32700,
     "'", "'", nullptr, 1, 0, 0, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARBINARY, CLI_SC_MASK_HOST, "VARCHAR () FOR BIT DATA", SQL_VARBINARY, 254, "'", "'",
     "(length) FOR BIT DATA", 1, 1, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARBINARY, CLI_SC_MASK_MIDRANGE, "VARCHAR () FOR BIT DATA", SQL_VARBINARY, 32740, "'", "'",
     "(length) FOR BIT DATA", 1, 1, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARBINARY, CLI_SC_MASK_WS_ANY, "VARCHAR () FOR BIT DATA", SQL_VARBINARY, 4000, "'", "'",
     "(length) FOR BIT DATA", 1, 1, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_BINARY, NONMIDRANGE, "CHARacter () FOR BIT DATA", SQL_BINARY, 254, "'", "'",
     "(length) FOR BIT DATA", 1, 1, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_BINARY, CLI_SC_MASK_MIDRANGE, "CHARacter () FOR BIT DATA", SQL_BINARY, 32766, "'", "'",
     "(length) FOR BIT DATA", 1, 1, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARCHAR, CLI_SC_MASK_MAINFRAME, "LONG VARCHAR", SQL_LONGVARCHAR, 32704, "'", "'",
     nullptr, 1, 0, 1, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARCHAR, CLI_SC_MASK_HOSTSYS, "LONG VARCHAR", SQL_LONGVARCHAR, 32767, "'", "'",
     nullptr, 1, 0, 1, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARCHAR, CLI_SC_MASK_WS_ANY, "LONG VARCHAR", SQL_LONGVARCHAR, 32700, nullptr, nullptr,
     nullptr, 1, 0, 0, -1, 0, -1, nullptr, -1, -1},
    {SQL_CHAR, CLI_SC_MASK_MAINFRAME, "CHARacter", SQL_CHAR, 254, "'", "'", "(length)", 1, 1, 3, -1,
     0, -1, nullptr, -1, -1},
    {SQL_CHAR, CLI_SC_MASK_HOSTSYS, "CHARacter", SQL_CHAR, 254, "'", "'", "(length)", 1, 1, 3, -1,
     0, -1, nullptr, -1, -1},
    {SQL_CHAR, CLI_SC_MASK_MIDRANGE, "CHARacter", SQL_CHAR, 32766, "'", "'", "(length)", 1, 1, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_CHAR, CLI_SC_MASK_WS_ANY, "CHARacter", SQL_CHAR, 254, "'", "'", "(length)", 1, 1, 3, -1, 0,
     -1, nullptr, -1, -1},
    {SQL_NUMERIC, CLI_SC_MASK_NONWS, "NUMERIC", SQL_NUMERIC, 31, nullptr, nullptr,
     "(precision,scale)", 1, 0, 2, 0, 0, 0, nullptr, 0, 31},
    {SQL_NUMERIC, CLI_SC_MASK_WS_ANY, "NUMeric", SQL_NUMERIC, 31, nullptr, nullptr,
     "(precision,scale)", 1, 0, 2, 0, 0, 0, nullptr, 0, 31},
    {SQL_DECIMAL, CLI_SC_MASK_ANY, "DECimal", SQL_DECIMAL, 31, nullptr, nullptr,
     "(precision,scale)", 1, 0, 2, 0, 0, 0, nullptr, 0, 31},
    {SQL_INTEGER, CLI_SC_MASK_ANY, "INTeger", SQL_INTEGER, 10, nullptr, nullptr, nullptr, 1, 0, 2,
     0, 0, 0, nullptr, -1, -1},
    {SQL_SMALLINT, CLI_SC_MASK_ANY, "SMALLINT", SQL_SMALLINT, 5, nullptr, nullptr, nullptr, 1, 0, 2,
     0, 0, 0, nullptr, -1, -1},
    {SQL_FLOAT, CLI_SC_MASK_WS_ANY, "FLOAT", SQL_FLOAT, 15, nullptr, nullptr, nullptr, 1, 0, 2, 0,
     0, 0, nullptr, -1, -1},
    {SQL_FLOAT, CLI_SC_MASK_NONWS, "FLOAT", SQL_FLOAT, 15, nullptr, nullptr, "(precision)", 1, 0, 2,
     0, 0, 0, nullptr, -1, -1},
    {SQL_REAL, CLI_SC_MASK_NONWS, "REAL", SQL_REAL, 7, nullptr, nullptr, nullptr, 1, 0, 2, 0, 0, 0,
     nullptr, -1, -1},
    {SQL_DOUBLE, CLI_SC_MASK_NONWS, "DOUBLE PRECISION", SQL_DOUBLE, 15, nullptr, nullptr, nullptr,
     1, 0, 2, 0, 0, 0, nullptr, -1, -1},
    {SQL_DOUBLE, CLI_SC_MASK_WS_ANY, "FLOAT", SQL_DOUBLE, 15, nullptr, nullptr, nullptr, 1, 0, 2, 0,
     0, 0, nullptr, -1, -1},
    {SQL_DATE, CLI_SC_MASK_ANY, "DATE", SQL_DATE, 10, "'", "'", nullptr, 1, 0, 2, -1, 0, -1,
     nullptr, -1, -1},
    {SQL_TIME, CLI_SC_MASK_ANY, "TIME", SQL_TIME, 8, "'", "'", nullptr, 1, 0, 2, -1, 0, -1, nullptr,
     -1, -1},
    {SQL_TIMESTAMP, CLI_SC_MASK_ANY, "TIMESTAMP", SQL_TIMESTAMP, 26, "'", "'", nullptr, 1, 0, 2, -1,
     0, -1, nullptr, 0, 6},
    {SQL_VARCHAR, CLI_SC_MASK_MAINFRAME, "VARCHAR", SQL_VARCHAR, 254, "'", "'", "(length)", 1, 1, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_VARCHAR, CLI_SC_MASK_HOSTSYS, "VARCHAR", SQL_VARCHAR, 254, "'", "'", "(length)", 1, 1, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_VARCHAR, CLI_SC_MASK_MIDRANGE, "VARCHAR", SQL_VARCHAR, 32740, "'", "'", "(length)", 1, 1,
     3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARCHAR, CLI_SC_MASK_WS_ANY, "VARCHAR", SQL_VARCHAR, 4000, "'", "'", "(length)", 1, 1, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_VARGRAPHIC, CLI_SC_MASK_MAINFRAME, "VARGRAPHIC", SQL_VARGRAPHIC, 127, "G'", "'",
     "(length)", 1, 0, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARGRAPHIC, CLI_SC_MASK_HOSTSYS, "VARGRAPHIC", SQL_VARGRAPHIC, 127, "G'", "'", "(length)",
     1, 0, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARGRAPHIC, CLI_SC_MASK_MIDRANGE, "VARGRAPHIC", SQL_VARGRAPHIC, 16370, "G'", "'",
     "(length)", 1, 0, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_VARGRAPHIC, CLI_SC_MASK_WS_ANY, "VARGRAPHIC", SQL_VARGRAPHIC, 2000, "G'", "'", "(length)",
     1, 0, 3, -1, 0, -1, nullptr, -1, -1},
    {SQL_GRAPHIC, CLI_SC_MASK_MAINFRAME, "GRAPHIC", SQL_GRAPHIC, 127, "G'", "'", "(length)", 1, 0,
     3, -1, 0, -1, nullptr, -1, -1},
    {SQL_GRAPHIC, CLI_SC_MASK_HOSTSYS, "GRAPHIC", SQL_GRAPHIC, 127, "G'", "'", "(length)", 1, 0, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_GRAPHIC, CLI_SC_MASK_MIDRANGE, "GRAPHIC", SQL_GRAPHIC, 16383, "G'", "'", "(length)", 1, 0,
     3, -1, 0, -1, nullptr, -1, -1},
    {SQL_GRAPHIC, CLI_SC_MASK_WS_ANY, "GRAPHIC", SQL_GRAPHIC, 127, "G'", "'", "(length)", 1, 0, 3,
     -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARGRAPHIC, CLI_SC_MASK_MAINFRAME, "LONG VARGRAPHIC", SQL_LONGVARGRAPHIC, 16352, "G'",
     "'", nullptr, 1, 0, 1, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARGRAPHIC, CLI_SC_MASK_HOSTSYS, "LONG VARGRAPHIC", SQL_LONGVARGRAPHIC, 16383, "G'",
     "'", nullptr, 1, 0, 1, -1, 0, -1, nullptr, -1, -1},
    {SQL_LONGVARGRAPHIC, CLI_SC_MASK_WS_ANY, "LONG VARGRAPHIC", SQL_LONGVARGRAPHIC, 16350, nullptr,
     nullptr, nullptr, 1, 0, 0, -1, 0, -1, nullptr, -1, -1},
    {SQL_DBCLOB, CLI_SC_MASK_WS2, "DBCLOB", SQL_DBCLOB, 1073741823, nullptr, nullptr, "(length)", 1,
     1, 1, -1, 0, -1, nullptr, -1, -1},
    {0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0, 0},
};
// The look-ups stop at CLI_TYPE_INFO_ROWS and do not search for the end row. A row added without
// raising the constant would push the last real row out of reach, so the count and the table must
// change together or the build fails here.
static_assert(sizeof(cli_type_info_table) / sizeof(cli_type_info_table[0]) ==
                  CLI_TYPE_INFO_ROWS + 1,
              "46 rows and the end row");

// The scan is linear and returns the first match, so the order of the rows is part of the result.
// To visit further rows of the same type, call again with the last index plus 1. For SQL_VARBINARY
// and a class held by the midrange mask but not the host mask, a scan from 0 passes row 5 because
// of its mask and returns 6.
int32_t CLI_findTypeInfoRow(int16_t sql_type, uint32_t server_class, int32_t start) {
    // A negative start is treated as 0. A start at or beyond the row count needs no check, since
    // the loop then does not run and the result is -1.
    if (start < 0) start = 0;
    // The bound leaves out the end row, so a search for SQL type 0 finds nothing instead of
    // returning the row that has no type name.
    for (int32_t i = start; i < CLI_TYPE_INFO_ROWS; ++i) {
        const cli_type_info& row = cli_type_info_table[i];
        // The type alone does not identify a row: SQL_VARCHAR has four, with column sizes 254,
        // 254, 32740 and 4000, and the class mask chooses among them.
        if (row.sql_type == sql_type && CLI_classInMask(server_class, row.class_mask)) return i;
    }
    // This covers a type with no row at all, such as SQL_TINYINT, as well as one whose rows
    // exclude the class, such as SQL_BLOB for a class outside CLI_SC_MASK_WS2.
    return -1;
}

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed. Callers that need to continue the scan should use the index form, because this one begins
// at row 0 each time.
const cli_type_info* CLI_lookupTypeInfo(int16_t sql_type, uint32_t server_class) {
    int32_t i = CLI_findTypeInfoRow(sql_type, server_class, 0);
    // The -1 must be caught before indexing, since it would otherwise form an address in front of
    // the table.
    return i < 0 ? nullptr : &cli_type_info_table[i];
}

// The large-object types are not counted as long here, although their column sizes are far
// greater. SQL_LONGVARGRAPHIC also satisfies CLI_isGraphicTypeInfoType, so a caller that filters
// by both tests can drop it for either reason.
bool CLI_isLongTypeInfoType(int16_t sql_type) {
    return sql_type == SQL_LONGVARCHAR || sql_type == SQL_LONGVARBINARY ||
           sql_type == SQL_LONGVARGRAPHIC;
}

// SQL_DBCLOB is the one large object included, since its data is double-byte; SQL_CLOB and
// SQL_BLOB are not.
bool CLI_isGraphicTypeInfoType(int16_t sql_type) {
    return sql_type == SQL_GRAPHIC || sql_type == SQL_VARGRAPHIC ||
           sql_type == SQL_LONGVARGRAPHIC || sql_type == SQL_DBCLOB;
}

// The size is in the type's own unit: digits for numbers, bytes for character types and
// double-byte characters for graphic ones. SQL_DECIMAL gives a plain 31, not the packed word of
// precision and scale that the column metrics take. SQL_CHAR gives 254 for a workstation class and
// 32766 for a midrange one.
int16_t CLI_getTypeColumnSize(uint32_t* out, int16_t sql_type, uint32_t server_class,
                              cli_diag_list* diag) {
    // Once the entry is traced, each return has to go through CLI_traceExit; a plain return added
    // later would leave the entry without its exit.
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TYPE_COLUMN_SIZE);
    const cli_type_info* row = CLI_lookupTypeInfo(sql_type, server_class);
    if (row == nullptr) {
        // A caller that only probes for a type can pass a null list and rely on the -1 alone.
        if (diag != nullptr) CLI_recordDriverError(CLI_ERR_NOT_CAPABLE, diag);
        // The out value has not been touched at this point, so the caller must check the result
        // before using it.
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TYPE_COLUMN_SIZE, -1));
    }
    *out = static_cast<uint32_t>(row->column_size);
    // Success requires a non-null out pointer, because the store above does not test it. The
    // conversion to unsigned there loses nothing, as no row has a negative column size.
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TYPE_COLUMN_SIZE, 0));
}
