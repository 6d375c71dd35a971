// Maps between C, SQL and SQLDA type codes and the character-type tables.
#include "types/type_maps.h"

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/svc_trace.h"

namespace {

// Each traced function passes its own number to both CLI_traceEntry and CLI_traceExit, so the two
// must stay paired on every return path.
constexpr uint32_t TRC_SQLDA_TO_SQL = 196;
constexpr uint32_t TRC_C_TO_SQLDA = 198;
constexpr uint32_t TRC_SQL_OF_C = 199;
constexpr uint32_t TRC_SQL_TO_SQLDA = 200;
constexpr uint32_t TRC_DEFAULT_C = 201;
constexpr uint32_t TRC_CHAR_LOOKUP = 202;

// Posts the diagnostic and yields -1 in one expression, so a switch case can assign the result
// straight to rc. The caller's output is not touched.
int16_t restrictedType(cli_diag_list* diag) {
    CLI_recordDriverError(CLI_ERR_RESTRICTED_TYPE, diag);
    return -1;
}

// The mapping functions write *out only when they succeed; after -1 it still holds what the caller
// put there.
int16_t answer(int16_t* out, int16_t value) {
    *out = value;
    return 0;
}

// Length matters only for the two lookups that start from a C type. Those from an SQL or SQLDA
// code ignore it, and an unknown kind matches no row, which ends as a restricted type.
bool rowMatches(const cli_char_type_map& row, int16_t code, int16_t kind, int32_t length,
                uint32_t codepage_flag) {
    switch (kind) {
        case CLI_CHAR_LOOKUP_BY_SQLDA:
            if (row.sqlda_type != CLI_sqldaBaseType(code)) return false;
            // With codepage_flag 0, a row under bit_data_rule is passed over unless its C type is
            // SQL_C_BINARY, so the same SQLDA code can end at a binary row further down. With a
            // non-zero flag the first row of that code wins, and the character rows stand before
            // the binary ones.
            return codepage_flag != 0 || !row.bit_data_rule || row.c_type == SQL_C_BINARY;
        case CLI_CHAR_LOOKUP_C_TO_SQLDA:
        case CLI_CHAR_LOOKUP_C_TO_SQL:
            if (row.c_type != code) return false;
            // Both bounds are inclusive. In cli_char_types_ws, SQL_C_CHAR of length 254 takes the
            // SQL_CHAR row and 255 the SQL_VARCHAR row.
            return !row.bounded || (row.min_length <= length && length <= row.max_length);
        case CLI_CHAR_LOOKUP_SQL_TO_SQLDA: return row.sql_type == code;
        default: return false;
    }
}

}  // namespace

// Lengths in bytes for character and binary rows, in double-byte characters
// for graphic rows. First match wins, so a bound shared by two rows (4000)
// goes to the earlier one.
const cli_char_type_map cli_char_types_ws[] = {
    {SQL_C_CHAR, SQL_CHAR, CLI_SQLDA_CHAR, 1, 0, 254, 0, 1},
    {SQL_C_CHAR, SQL_VARCHAR, CLI_SQLDA_VARCHAR, 1, 255, 4000, 1, 1},
    {SQL_C_CHAR, SQL_LONGVARCHAR, CLI_SQLDA_LONGVARCHAR, 1, 4000, 32700, 1, 1},
    {SQL_C_DBCHAR, SQL_GRAPHIC, CLI_SQLDA_GRAPHIC, 1, 0, 127, 0, 0},
    {SQL_C_DBCHAR, SQL_VARGRAPHIC, CLI_SQLDA_VARGRAPHIC, 1, 128, 2000, 1, 0},
    {SQL_C_DBCHAR, SQL_LONGVARGRAPHIC, CLI_SQLDA_LONGVARGRAPHIC, 1, 2000, 16384, 1, 0},
    {SQL_C_BINARY, SQL_BINARY, CLI_SQLDA_CHAR, 1, 0, 254, 0, 1},
    {SQL_C_BINARY, SQL_VARBINARY, CLI_SQLDA_VARCHAR, 1, 255, 4000, 1, 1},
    {SQL_C_BINARY, SQL_LONGVARBINARY, CLI_SQLDA_LONGVARCHAR, 1, 4000, 32767, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Row order decides between rows with equal bounds: SQL_C_CHAR of length 100 gives SQL_CHAR, and
// of length 300 gives SQL_LONGVARCHAR. CLI_SQLDA_LONGVARCHAR likewise finds SQL_LONGVARCHAR before
// SQL_VARCHAR. Lengths start at 1, so a C type of length 0 finds no row here, unlike in
// cli_char_types_ws.
const cli_char_type_map cli_char_types_host[] = {
    {SQL_C_CHAR, SQL_CHAR, CLI_SQLDA_CHAR, 1, 1, 254, 0, 1},
    {SQL_C_CHAR, SQL_VARCHAR, CLI_SQLDA_VARCHAR, 1, 1, 254, 0, 1},
    {SQL_C_CHAR, SQL_LONGVARCHAR, CLI_SQLDA_LONGVARCHAR, 1, 255, 32767, 1, 1},
    {SQL_C_CHAR, SQL_VARCHAR, CLI_SQLDA_LONGVARCHAR, 1, 255, 32767, 1, 1},
    {SQL_C_DBCHAR, SQL_GRAPHIC, CLI_SQLDA_GRAPHIC, 1, 1, 127, 0, 0},
    {SQL_C_DBCHAR, SQL_VARGRAPHIC, CLI_SQLDA_VARGRAPHIC, 1, 1, 127, 0, 0},
    {SQL_C_DBCHAR, SQL_LONGVARGRAPHIC, CLI_SQLDA_LONGVARGRAPHIC, 1, 128, 16384, 1, 0},
    {SQL_C_DBCHAR, SQL_VARGRAPHIC, CLI_SQLDA_LONGVARGRAPHIC, 1, 128, 16384, 1, 0},
    {SQL_C_BINARY, SQL_BINARY, CLI_SQLDA_CHAR, 1, 1, 254, 0, 1},
    {SQL_C_BINARY, SQL_VARBINARY, CLI_SQLDA_VARCHAR, 1, 1, 254, 0, 1},
    {SQL_C_BINARY, SQL_LONGVARBINARY, CLI_SQLDA_LONGVARCHAR, 1, 255, 32767, 1, 0},
    {SQL_C_BINARY, SQL_VARBINARY, CLI_SQLDA_LONGVARCHAR, 1, 255, 32767, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// The varying and long varying character rows have the same bounds, so a C type lookup stops at
// the varying one: SQL_C_CHAR of length 300 or 32766 gives SQL_VARCHAR. The long types are reached
// through their own SQL or SQLDA codes.
const cli_char_type_map cli_char_types_midrange[] = {
    {SQL_C_CHAR, SQL_CHAR, CLI_SQLDA_CHAR, 1, 1, 254, 0, 1},
    {SQL_C_CHAR, SQL_VARCHAR, CLI_SQLDA_VARCHAR, 1, 1, 32766, 1, 1},
    {SQL_C_CHAR, SQL_LONGVARCHAR, CLI_SQLDA_LONGVARCHAR, 1, 1, 32766, 1, 1},
    {SQL_C_DBCHAR, SQL_GRAPHIC, CLI_SQLDA_GRAPHIC, 1, 1, 127, 0, 0},
    {SQL_C_DBCHAR, SQL_VARGRAPHIC, CLI_SQLDA_VARGRAPHIC, 1, 128, 16370, 1, 0},
    {SQL_C_DBCHAR, SQL_LONGVARGRAPHIC, CLI_SQLDA_LONGVARGRAPHIC, 1, 128, 16370, 1, 0},
    {SQL_C_BINARY, SQL_BINARY, CLI_SQLDA_CHAR, 1, 1, 254, 0, 1},
    {SQL_C_BINARY, SQL_VARBINARY, CLI_SQLDA_VARCHAR, 1, 1, 32766, 1, 1},
    {SQL_C_BINARY, SQL_LONGVARBINARY, CLI_SQLDA_LONGVARCHAR, 1, 1, 32766, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// The host mask is tested first and wins if a class is in both masks. A class in neither gets
// cli_char_types_ws, so the result is never null. Every table ends in a row with c_type 0, which
// the scanning loops need in order to stop.
const cli_char_type_map* CLI_charTypeTableFor(uint32_t server_class) {
    if (CLI_classInMask(server_class, CLI_SC_MASK_HOST)) return cli_char_types_host;
    if (CLI_classInMask(server_class, CLI_SC_MASK_MIDRANGE)) return cli_char_types_midrange;
    return cli_char_types_ws;
}

// Scans the server's table from the top and answers from the first row that rowMatches accepts, so
// the order of the rows is part of the result.
int16_t CLI_lookupCharTypeMapping(int16_t code, int16_t* out, int16_t kind, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHAR_LOOKUP);
    for (const cli_char_type_map* row = CLI_charTypeTableFor(server_class); row->c_type != 0;
         ++row) {
        if (!rowMatches(*row, code, kind, length, codepage_flag)) continue;
        // The kind also picks the column to answer with: the SQL type for lookups by SQLDA code
        // and from C to SQL, the SQLDA type for the other two.
        bool sql_answer = kind == CLI_CHAR_LOOKUP_BY_SQLDA || kind == CLI_CHAR_LOOKUP_C_TO_SQL;
        *out = sql_answer ? row->sql_type : row->sqlda_type;
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CHAR_LOOKUP, 0));
    }
    // The end row was reached without a match. SQL_C_CHAR of length 40000 ends here for every
    // server class, as the largest character bound in the three tables is 32767.
    return static_cast<int16_t>(
        CLI_traceExit(CLI_TRC_FRAME, TRC_CHAR_LOOKUP, restrictedType(diag)));
}

// Length and server class matter only for the character, binary and double-byte C types; the
// others have one fixed answer. The codepage flag is passed on but does not influence a lookup
// that starts from a C type.
int16_t CLI_mapCTypeToSqldaType(int16_t c_type, int16_t* out, int32_t length, uint32_t server_class,
                                uint32_t codepage_flag, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_C_TO_SQLDA);
    int16_t rc;
    switch (c_type) {
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
        // One-byte integers and bits share the small integer code, so the SQLDA type alone no
        // longer tells which C form the value had. CLI_getSqlTypeOfCType keeps the difference with
        // SQL_TINYINT and SQL_BIT.
        case SQL_C_BIT: rc = answer(out, CLI_SQLDA_SMALLINT); break;
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG: rc = answer(out, CLI_SQLDA_INTEGER); break;
        case SQL_C_FLOAT:
        // Single and double precision get the same code; the type alone does not tell their widths
        // apart.
        case SQL_C_DOUBLE: rc = answer(out, CLI_SQLDA_FLOAT); break;
        case SQL_C_DATE: rc = answer(out, CLI_SQLDA_DATE); break;
        case SQL_C_TIME: rc = answer(out, CLI_SQLDA_TIME); break;
        case SQL_C_TIMESTAMP: rc = answer(out, CLI_SQLDA_TIMESTAMP); break;
        case SQL_C_BLOB_LOCATOR: rc = answer(out, CLI_SQLDA_BLOB_LOCATOR); break;
        case SQL_C_CLOB_LOCATOR: rc = answer(out, CLI_SQLDA_CLOB_LOCATOR); break;
        case SQL_C_DBCLOB_LOCATOR: rc = answer(out, CLI_SQLDA_DBCLOB_LOCATOR); break;
        case SQL_C_CHAR:
        case SQL_C_BINARY:
        case SQL_C_DBCHAR:
            // The length chooses between fixed, varying and long: with cli_char_types_ws,
            // SQL_C_BINARY of 4000 bytes gives CLI_SQLDA_VARCHAR and of 4001 gives
            // CLI_SQLDA_LONGVARCHAR.
            rc = CLI_lookupCharTypeMapping(c_type, out, CLI_CHAR_LOOKUP_C_TO_SQLDA, length,
                                           server_class, codepage_flag, diag);
            break;
        default: rc = restrictedType(diag); break;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_C_TO_SQLDA, rc));
}

// Length and codepage flag never change the answer here, and the server class only selects the
// table to search. SQL_BIT, SQL_TINYINT and the locator types have no case and are refused,
// although CLI_getSqlTypeOfCType can answer with them.
int16_t CLI_mapSqlTypeToSqldaType(int16_t sql_type, int16_t* out, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SQL_TO_SQLDA);
    int16_t rc;
    switch (sql_type) {
        case SQL_BLOB: rc = answer(out, CLI_SQLDA_BLOB); break;
        case SQL_CLOB: rc = answer(out, CLI_SQLDA_CLOB); break;
        case SQL_DBCLOB: rc = answer(out, CLI_SQLDA_DBCLOB); break;
        case SQL_NUMERIC:
        case SQL_DECIMAL: rc = answer(out, CLI_SQLDA_DECIMAL); break;
        case SQL_INTEGER: rc = answer(out, CLI_SQLDA_INTEGER); break;
        case SQL_SMALLINT: rc = answer(out, CLI_SQLDA_SMALLINT); break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE: rc = answer(out, CLI_SQLDA_FLOAT); break;
        case SQL_DATE: rc = answer(out, CLI_SQLDA_DATE); break;
        case SQL_TIME: rc = answer(out, CLI_SQLDA_TIME); break;
        case SQL_TIMESTAMP: rc = answer(out, CLI_SQLDA_TIMESTAMP); break;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        case SQL_LONGVARGRAPHIC:
            // The first row with this SQL type answers, whatever the length. With
            // cli_char_types_host, SQL_VARCHAR of length 1000 still gives CLI_SQLDA_VARCHAR;
            // CLI_fitCharTypeToLength is the function that weighs the length.
            rc = CLI_lookupCharTypeMapping(sql_type, out, CLI_CHAR_LOOKUP_SQL_TO_SQLDA, length,
                                           server_class, codepage_flag, diag);
            break;
        default: rc = restrictedType(diag); break;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SQL_TO_SQLDA, rc));
}

int16_t CLI_mapSqldaTypeToSqlType(int16_t sqlda_type, int16_t* out, int32_t length,
                                  uint32_t server_class, uint32_t codepage_flag,
                                  cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SQLDA_TO_SQL);
    int16_t rc;
    // Variants of a code are reduced to their base first, so the switch needs one case for each
    // type.
    int16_t base = CLI_sqldaBaseType(sqlda_type);
    switch (base) {
        case CLI_SQLDA_DATE: rc = answer(out, SQL_DATE); break;
        case CLI_SQLDA_TIME: rc = answer(out, SQL_TIME); break;
        case CLI_SQLDA_TIMESTAMP: rc = answer(out, SQL_TIMESTAMP); break;
        case CLI_SQLDA_BLOB:
        // A file reference answers with the type of the large object it stands for, so the caller
        // must look at the SQLDA code itself to tell the two apart.
        case CLI_SQLDA_BLOB_FILE: rc = answer(out, SQL_BLOB); break;
        case CLI_SQLDA_CLOB:
        case CLI_SQLDA_CLOB_FILE: rc = answer(out, SQL_CLOB); break;
        case CLI_SQLDA_DBCLOB:
        case CLI_SQLDA_DBCLOB_FILE: rc = answer(out, SQL_DBCLOB); break;
        case CLI_SQLDA_VARCHAR:
        case CLI_SQLDA_CHAR:
        case CLI_SQLDA_LONGVARCHAR:
            // These codes serve both character and binary data, so the table and codepage_flag
            // decide: CLI_SQLDA_CHAR gives SQL_CHAR with a non-zero flag. The graphic codes below
            // have no binary twin and are answered directly.
            rc = CLI_lookupCharTypeMapping(base, out, CLI_CHAR_LOOKUP_BY_SQLDA, length,
                                           server_class, codepage_flag, diag);
            break;
        case CLI_SQLDA_VARGRAPHIC: rc = answer(out, SQL_VARGRAPHIC); break;
        case CLI_SQLDA_GRAPHIC: rc = answer(out, SQL_GRAPHIC); break;
        case CLI_SQLDA_LONGVARGRAPHIC: rc = answer(out, SQL_LONGVARGRAPHIC); break;
        // The way back is not exact: SQL_REAL and SQL_FLOAT become CLI_SQLDA_FLOAT in
        // CLI_mapSqlTypeToSqldaType and return as SQL_DOUBLE. SQL_NUMERIC returns as SQL_DECIMAL
        // in the same way.
        case CLI_SQLDA_FLOAT: rc = answer(out, SQL_DOUBLE); break;
        case CLI_SQLDA_DECIMAL: rc = answer(out, SQL_DECIMAL); break;
        case CLI_SQLDA_INTEGER: rc = answer(out, SQL_INTEGER); break;
        case CLI_SQLDA_SMALLINT: rc = answer(out, SQL_SMALLINT); break;
        case CLI_SQLDA_BLOB_LOCATOR: rc = answer(out, SQL_BLOB_LOCATOR); break;
        case CLI_SQLDA_CLOB_LOCATOR: rc = answer(out, SQL_CLOB_LOCATOR); break;
        case CLI_SQLDA_DBCLOB_LOCATOR: rc = answer(out, SQL_DBCLOB_LOCATOR); break;
        default: rc = restrictedType(diag); break;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SQLDA_TO_SQL, rc));
}

// Signed, unsigned and plain variants of an integer C type fold into one SQL type, so signedness
// must be taken from the C type.
int16_t CLI_getSqlTypeOfCType(int16_t c_type, int16_t* out, int32_t length, uint32_t server_class,
                              uint32_t codepage_flag, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SQL_OF_C);
    int16_t rc;
    switch (c_type) {
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT: rc = answer(out, SQL_TINYINT); break;
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG: rc = answer(out, SQL_INTEGER); break;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT: rc = answer(out, SQL_SMALLINT); break;
        case SQL_C_BIT: rc = answer(out, SQL_BIT); break;
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE: rc = answer(out, SQL_DOUBLE); break;
        case SQL_C_DATE: rc = answer(out, SQL_DATE); break;
        case SQL_C_TIME: rc = answer(out, SQL_TIME); break;
        case SQL_C_TIMESTAMP: rc = answer(out, SQL_TIMESTAMP); break;
        case SQL_C_BLOB_LOCATOR: rc = answer(out, SQL_BLOB_LOCATOR); break;
        case SQL_C_CLOB_LOCATOR: rc = answer(out, SQL_CLOB_LOCATOR); break;
        case SQL_C_DBCLOB_LOCATOR: rc = answer(out, SQL_DBCLOB_LOCATOR); break;
        case SQL_C_CHAR:
        case SQL_C_BINARY:
        case SQL_C_DBCHAR:
            // Uses the same length test as CLI_mapCTypeToSqldaType, so for equal arguments both
            // functions stop at the same row and their SQL and SQLDA answers belong together.
            rc = CLI_lookupCharTypeMapping(c_type, out, CLI_CHAR_LOOKUP_C_TO_SQL, length,
                                           server_class, codepage_flag, diag);
            break;
        default: rc = restrictedType(diag); break;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_SQL_OF_C, rc));
}

// The answer depends on sql_type alone; length, server_class and codepage_flag are not consulted.
// Locator types have no default and are refused, as are SQL_BIT and SQL_TINYINT.
int16_t CLI_getDefaultCType(int16_t sql_type, int16_t* out, int32_t length, uint32_t server_class,
                            uint32_t codepage_flag, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DEFAULT_C);
    int16_t rc;
    switch (sql_type) {
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
        case SQL_BLOB: rc = answer(out, SQL_C_BINARY); break;
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC:
        case SQL_LONGVARGRAPHIC:
        case SQL_DBCLOB: rc = answer(out, SQL_C_DBCHAR); break;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_CLOB:
        case SQL_NUMERIC:
        // Decimals default to text like the character types, so code that takes the default C form
        // of a numeric SQL type must expect characters here and not a binary number.
        case SQL_DECIMAL: rc = answer(out, SQL_C_CHAR); break;
        case SQL_INTEGER: rc = answer(out, SQL_C_LONG); break;
        case SQL_SMALLINT: rc = answer(out, SQL_C_SHORT); break;
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE: rc = answer(out, SQL_C_DOUBLE); break;
        case SQL_DATE: rc = answer(out, SQL_C_DATE); break;
        case SQL_TIME: rc = answer(out, SQL_C_TIME); break;
        case SQL_TIMESTAMP: rc = answer(out, SQL_C_TIMESTAMP); break;
        default: rc = restrictedType(diag); break;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_DEFAULT_C, rc));
}

// Widens a character, binary or graphic type when the length exceeds what the server's table
// allows for it, staying within the same C type. It never narrows: SQL_LONGVARCHAR of length 10
// stays as it is. Types without a table row, such as SQL_CLOB, are refused whatever the length.
int16_t CLI_fitCharTypeToLength(int16_t sql_type, int16_t* out, int32_t length,
                                uint32_t server_class, cli_diag_list* diag) {
    const cli_char_type_map* table = CLI_charTypeTableFor(server_class);
    const cli_char_type_map* found = nullptr;
    for (const cli_char_type_map* row = table; row->c_type != 0; ++row) {
        // The first row of the type sets its capacity. In cli_char_types_host SQL_VARCHAR has two
        // rows, and the earlier one, with 254, counts.
        if (row->sql_type == sql_type) {
            found = row;
            break;
        }
    }
    if (found == nullptr) return restrictedType(diag);
    // Only the upper bound is tested, so a length below min_length, zero included, keeps the type.
    if (found->max_length >= length) return answer(out, sql_type);
    // The search restarts at the top. Within a C type the maximums never decrease down the table,
    // so the first row that is large enough is also the tightest. With cli_char_types_ws, SQL_CHAR
    // of length 300 fails on 254 and becomes SQL_VARCHAR, while length 5000 passes over 4000 as
    // well and becomes SQL_LONGVARCHAR.
    for (const cli_char_type_map* row = table; row->c_type != 0; ++row) {
        if (row->c_type == found->c_type && row->max_length >= length)
            return answer(out, row->sql_type);
    }
    // Even the widest row of the C type is too short; the large object types are not offered as a
    // way out.
    return restrictedType(diag);
}
