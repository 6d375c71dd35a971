// The type maps on the cases the conversions, binding and describing rely on.
#include "types/type_maps.h"

#include "base/server_class.h"
#include "diag_list_fixture.h"

namespace {

// One class of each character-table group.
constexpr uint32_t WS = CLI_SC_WS_B2;
constexpr uint32_t HOST = CLI_SC_MAINFRAME;
constexpr uint32_t MID = CLI_SC_MIDRANGE_V36;

// For character columns the maps look at whether the code page is zero: SQLDA type 452 is SQL_CHAR
// with this one and SQL_BINARY with BIT_DATA.
constexpr uint32_t CODEPAGE = 819;  // character data
constexpr uint32_t BIT_DATA = 0;    // FOR BIT DATA

// A marker for check() and not a code that a map returns; it must stay different from every
// expected type in the tables.
constexpr int16_t FAIL = -32768;  // expected answer: 07006, out untouched

using map_fn = int16_t (*)(int16_t, int16_t*, int32_t, uint32_t, uint32_t, cli_diag_list*);

// One call of a map and its answer. The function pointer lets maps with the same signature share a
// table and a checker, so code and expected are SQL, C or SQLDA types depending on the map named
// in the row.
struct map_case {
    const char* name;
    map_fn map;
    int16_t code;
    // Bytes for character and binary types, characters for the double-byte ones. Rows whose map
    // does not depend on it mostly pass 0.
    int32_t length;
    uint32_t server_class;
    uint32_t codepage;
    int16_t expected;
};

class TypeMaps : public DiagListTest {
protected:
    // Runs one case: a success answers exactly `expected` and posts nothing;
    // a failure posts one 07006 and leaves the out value alone.
    void check(const map_case& c) {
        SCOPED_TRACE(c.name);
        clearStates();
        // A value that no row expects, so a failing map that writes its out argument anyway is
        // noticed.
        int16_t out = 12345;
        int16_t rc = c.map(c.code, &out, c.length, c.server_class, c.codepage, &list_);
        if (c.expected == FAIL) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(out, 12345);
            EXPECT_EQ(states(), "07006");
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out, c.expected);
            EXPECT_EQ(states(), "");
        }
    }
};

// The answers are the forms in which values travel by default: the exact numerics as text, REAL as
// a double. BIT and BIGINT have no default form and fail, as do locators and unknown codes.
// Length, class and code page are left at 0.
TEST_F(TypeMaps, DefaultCTypeOfEverySqlTypeTheConvertersName) {
    const map_case cases[] = {
        {"REAL travels as double", CLI_getDefaultCType, SQL_REAL, 0, 0, 0, SQL_C_DOUBLE},
        {"FLOAT", CLI_getDefaultCType, SQL_FLOAT, 0, 0, 0, SQL_C_DOUBLE},
        {"NUMERIC as text", CLI_getDefaultCType, SQL_NUMERIC, 0, 0, 0, SQL_C_CHAR},
        {"DECIMAL as text", CLI_getDefaultCType, SQL_DECIMAL, 0, 0, 0, SQL_C_CHAR},
        {"CLOB as text", CLI_getDefaultCType, SQL_CLOB, 0, 0, 0, SQL_C_CHAR},
        {"LONGVARCHAR", CLI_getDefaultCType, SQL_LONGVARCHAR, 0, 0, 0, SQL_C_CHAR},
        {"BLOB as bytes", CLI_getDefaultCType, SQL_BLOB, 0, 0, 0, SQL_C_BINARY},
        {"VARBINARY", CLI_getDefaultCType, SQL_VARBINARY, 0, 0, 0, SQL_C_BINARY},
        {"DBCLOB as double-byte", CLI_getDefaultCType, SQL_DBCLOB, 0, 0, 0, SQL_C_DBCHAR},
        {"LONGVARGRAPHIC", CLI_getDefaultCType, SQL_LONGVARGRAPHIC, 0, 0, 0, SQL_C_DBCHAR},
        {"INTEGER", CLI_getDefaultCType, SQL_INTEGER, 0, 0, 0, SQL_C_LONG},
        {"SMALLINT", CLI_getDefaultCType, SQL_SMALLINT, 0, 0, 0, SQL_C_SHORT},
        {"TIMESTAMP", CLI_getDefaultCType, SQL_TIMESTAMP, 0, 0, 0, SQL_C_TIMESTAMP},
        {"TIME", CLI_getDefaultCType, SQL_TIME, 0, 0, 0, SQL_C_TIME},
        {"locator has none", CLI_getDefaultCType, SQL_BLOB_LOCATOR, 0, 0, 0, FAIL},
        {"BIGINT has none", CLI_getDefaultCType, SQL_BIGINT, 0, 0, 0, FAIL},
        {"BIT has none", CLI_getDefaultCType, SQL_BIT, 0, 0, 0, FAIL},
        {"unknown code", CLI_getDefaultCType, 777, 0, 0, 0, FAIL},
    };
    for (const auto& c : cases) check(c);
}

// Here the type decides and the length does not: VARCHAR with 5000 bytes stays 448 at a
// workstation, although a C character value of that length would be described as 456. The answers
// are the even codes, those without the nullable mark.
TEST_F(TypeMaps, SqlTypeToSqldaTypeByServerClass) {
    const map_case cases[] = {
        {"VARCHAR at a workstation", CLI_mapSqlTypeToSqldaType, SQL_VARCHAR, 5000, WS, 0, 448},
        {"VARCHAR at a host ignores length", CLI_mapSqlTypeToSqldaType, SQL_VARCHAR, 30000, HOST, 0,
         448},
        {"LONGVARCHAR at a host", CLI_mapSqlTypeToSqldaType, SQL_LONGVARCHAR, 0, HOST, 0, 456},
        {"LONGVARBINARY at a midrange", CLI_mapSqlTypeToSqldaType, SQL_LONGVARBINARY, 0, MID, 0,
         456},
        {"BINARY is fixed", CLI_mapSqlTypeToSqldaType, SQL_BINARY, 0, WS, 0, 452},
        {"VARGRAPHIC at a host", CLI_mapSqlTypeToSqldaType, SQL_VARGRAPHIC, 0, HOST, 0, 464},
        {"LONGVARGRAPHIC at a midrange", CLI_mapSqlTypeToSqldaType, SQL_LONGVARGRAPHIC, 0, MID, 0,
         472},
        {"GRAPHIC at the default class", CLI_mapSqlTypeToSqldaType, SQL_GRAPHIC, 0, CLI_SC_DEFAULT,
         0, 468},
        {"NUMERIC is packed", CLI_mapSqlTypeToSqldaType, SQL_NUMERIC, 0, WS, 0, 484},
        {"REAL is a double", CLI_mapSqlTypeToSqldaType, SQL_REAL, 0, WS, 0, 480},
        {"CLOB", CLI_mapSqlTypeToSqldaType, SQL_CLOB, 0, HOST, 0, 408},
        {"DBCLOB", CLI_mapSqlTypeToSqldaType, SQL_DBCLOB, 0, WS, 0, 412},
        {"TIMESTAMP", CLI_mapSqlTypeToSqldaType, SQL_TIMESTAMP, 0, WS, 0, 392},
        {"locator types are not mapped", CLI_mapSqlTypeToSqldaType, SQL_CLOB_LOCATOR, 0, WS, 0,
         FAIL},
        {"TINYINT is not mapped", CLI_mapSqlTypeToSqldaType, SQL_TINYINT, 0, WS, 0, FAIL},
    };
    for (const auto& c : cases) check(c);
}

// A C type says nothing about fixed, varying or long, so the length picks the row, and the server
// class picks the table in which it is looked up.
TEST_F(TypeMaps, CTypeToSqldaTypeByLengthAndClass) {
    // Rows are tried in order and the first that holds the length wins. At a workstation 4000
    // bytes give 448, 4001 give 456 and 32701 character bytes find no row, while binary data still
    // fits at 32767. At a host 300 bytes are already long. An empty value has a row at the
    // workstation, 452, but none at a host.
    const map_case cases[] = {
        {"4000 bytes take the first row holding them", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 4000,
         WS, 0, 448},
        {"one byte more is long", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 4001, WS, 0, 456},
        {"above the workstation maximum", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 32701, WS, 0, FAIL},
        {"300 bytes to a workstation", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 300, WS, 0, 448},
        {"300 bytes to a host", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 300, HOST, 0, 456},
        {"empty value at a workstation", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 0, WS, 0, 452},
        {"empty value has no host row", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 0, HOST, 0, FAIL},
        {"binary up to 32767", CLI_mapCTypeToSqldaType, SQL_C_BINARY, 32767, WS, 0, 456},
        {"midrange varchar to 32766", CLI_mapCTypeToSqldaType, SQL_C_CHAR, 32766, MID, 0, 448},
        {"double-byte 127 characters", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 127, WS, 0, 468},
        {"double-byte 2001 characters", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 2001, WS, 0, 472},
        {"BIT travels as smallint", CLI_mapCTypeToSqldaType, SQL_C_BIT, 0, WS, 0, 500},
        {"UTINYINT", CLI_mapCTypeToSqldaType, SQL_C_UTINYINT, 0, WS, 0, 500},
        {"ULONG", CLI_mapCTypeToSqldaType, SQL_C_ULONG, 0, WS, 0, 496},
        {"FLOAT is a double", CLI_mapCTypeToSqldaType, SQL_C_FLOAT, 0, WS, 0, 480},
        {"DATE", CLI_mapCTypeToSqldaType, SQL_C_DATE, 0, WS, 0, 384},
        {"CLOB locator", CLI_mapCTypeToSqldaType, SQL_C_CLOB_LOCATOR, 0, WS, 0, 964},
        {"DEFAULT must be resolved first", CLI_mapCTypeToSqldaType, SQL_C_DEFAULT, 0, WS, 0, FAIL},
    };
    for (const auto& c : cases) check(c);
}

// The reverse direction, used on described columns. The length plays no part in these answers; the
// code page does, as a zero turns character types into their binary counterparts.
TEST_F(TypeMaps, SqldaTypeToSqlTypeWithBitData) {
    // An odd code is the nullable twin of the even one below it, so 452 and 453 must give the same
    // SQL type. The file codes 804 and 809 come out as plain BLOB and CLOB, and the NUL-terminated
    // string 460 has no mapping.
    const map_case cases[] = {
        {"CHAR with a code page", CLI_mapSqldaTypeToSqlType, 452, 10, WS, CODEPAGE, SQL_CHAR},
        {"nullable twin maps alike", CLI_mapSqldaTypeToSqlType, 453, 10, WS, CODEPAGE, SQL_CHAR},
        {"CHAR FOR BIT DATA", CLI_mapSqldaTypeToSqlType, 452, 10, WS, BIT_DATA, SQL_BINARY},
        {"nullable CHAR FOR BIT DATA", CLI_mapSqldaTypeToSqlType, 453, 10, WS, BIT_DATA,
         SQL_BINARY},
        {"VARCHAR FOR BIT DATA at a host", CLI_mapSqldaTypeToSqlType, 449, 10, HOST, BIT_DATA,
         SQL_VARBINARY},
        {"LONG VARCHAR at a host", CLI_mapSqldaTypeToSqlType, 456, 0, HOST, CODEPAGE,
         SQL_LONGVARCHAR},
        {"LONG VARCHAR FOR BIT DATA at a host", CLI_mapSqldaTypeToSqlType, 456, 0, HOST, BIT_DATA,
         SQL_LONGVARBINARY},
        {"LONG VARCHAR FOR BIT DATA at a midrange", CLI_mapSqldaTypeToSqlType, 457, 0, MID,
         BIT_DATA, SQL_LONGVARBINARY},
        {"VARCHAR at a midrange", CLI_mapSqldaTypeToSqlType, 448, 0, MID, CODEPAGE, SQL_VARCHAR},
        {"BLOB file", CLI_mapSqldaTypeToSqlType, 804, 0, WS, 0, SQL_BLOB},
        {"nullable CLOB file", CLI_mapSqldaTypeToSqlType, 809, 0, WS, 0, SQL_CLOB},
        {"DBCLOB", CLI_mapSqldaTypeToSqlType, 413, 0, WS, 0, SQL_DBCLOB},
        {"FLOAT is DOUBLE", CLI_mapSqldaTypeToSqlType, 481, 0, WS, 0, SQL_DOUBLE},
        {"DECIMAL", CLI_mapSqldaTypeToSqlType, 485, 0x0205, WS, 0, SQL_DECIMAL},
        {"SMALLINT", CLI_mapSqldaTypeToSqlType, 501, 2, WS, 0, SQL_SMALLINT},
        {"CLOB locator", CLI_mapSqldaTypeToSqlType, 965, 4, WS, 0, SQL_CLOB_LOCATOR},
        {"TIMESTAMP", CLI_mapSqldaTypeToSqlType, 393, 26, WS, 0, SQL_TIMESTAMP},
        {"NUL-terminated string is not mapped", CLI_mapSqldaTypeToSqlType, 460, 10, WS, CODEPAGE,
         FAIL},
        {"unknown code", CLI_mapSqldaTypeToSqlType, 600, 0, WS, 0, FAIL},
    };
    for (const auto& c : cases) check(c);
}

// Graphic data is meaningful under the double-byte client code page; the
// graphic rows carry no bit-data rule, so the code page never turns them
// into binary types.
TEST_F(TypeMaps, GraphicTypesUnderDoubleByteCodePage) {
    // Any nonzero value would do for the graphic rows; the row with BIT_DATA shows that even a
    // zero leaves GRAPHIC as it is.
    constexpr uint32_t DOUBLE_BYTE = 943;
    // Lengths count characters, not bytes. At a host the fixed row ends at 127, so 128 characters
    // are long at once. 3000 characters are still VARGRAPHIC at a midrange but exceed the varying
    // row of a workstation, which makes them LONGVARGRAPHIC.
    const map_case cases[] = {
        {"VARGRAPHIC column", CLI_mapSqldaTypeToSqlType, 465, 20, WS, DOUBLE_BYTE, SQL_VARGRAPHIC},
        {"GRAPHIC column", CLI_mapSqldaTypeToSqlType, 468, 20, HOST, DOUBLE_BYTE, SQL_GRAPHIC},
        {"LONG VARGRAPHIC column", CLI_mapSqldaTypeToSqlType, 473, 0, MID, DOUBLE_BYTE,
         SQL_LONGVARGRAPHIC},
        {"GRAPHIC without a code page", CLI_mapSqldaTypeToSqlType, 468, 20, WS, BIT_DATA,
         SQL_GRAPHIC},
        {"127 characters to a host", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 127, HOST, 0, 468},
        {"128 characters to a host are long", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 128, HOST, 0,
         472},
        {"no empty graphic at a host", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 0, HOST, 0, FAIL},
        {"beyond the workstation maximum", CLI_mapCTypeToSqldaType, SQL_C_DBCHAR, 16385, WS, 0,
         FAIL},
        {"3000 characters at a midrange", CLI_getSqlTypeOfCType, SQL_C_DBCHAR, 3000, MID, 0,
         SQL_VARGRAPHIC},
        {"3000 characters at a workstation", CLI_getSqlTypeOfCType, SQL_C_DBCHAR, 3000, WS, 0,
         SQL_LONGVARGRAPHIC},
        {"double-byte default of GRAPHIC", CLI_getDefaultCType, SQL_GRAPHIC, 0, 0, 0, SQL_C_DBCHAR},
    };
    for (const auto& c : cases) check(c);
}

// This map uses the same length rules as the SQLDA one but keeps small types apart: SQL_C_UTINYINT
// gives SQL_TINYINT and SQL_C_BIT gives SQL_BIT here, where both are described as 500 there.
TEST_F(TypeMaps, SqlTypeOfCType) {
    // The same 300 bytes are VARCHAR at a workstation and LONGVARCHAR at a host, while 10 bytes at
    // a host still fit the fixed type. 40000 bytes exceed the last row and fail.
    const map_case cases[] = {
        {"300 bytes at a workstation", CLI_getSqlTypeOfCType, SQL_C_CHAR, 300, WS, 0, SQL_VARCHAR},
        {"300 bytes at a host", CLI_getSqlTypeOfCType, SQL_C_CHAR, 300, HOST, 0, SQL_LONGVARCHAR},
        {"10 bytes at a host", CLI_getSqlTypeOfCType, SQL_C_CHAR, 10, HOST, 0, SQL_CHAR},
        {"5000 binary bytes", CLI_getSqlTypeOfCType, SQL_C_BINARY, 5000, WS, 0, SQL_LONGVARBINARY},
        {"UTINYINT", CLI_getSqlTypeOfCType, SQL_C_UTINYINT, 0, WS, 0, SQL_TINYINT},
        {"BIT", CLI_getSqlTypeOfCType, SQL_C_BIT, 0, WS, 0, SQL_BIT},
        {"SSHORT", CLI_getSqlTypeOfCType, SQL_C_SSHORT, 0, WS, 0, SQL_SMALLINT},
        {"FLOAT is DOUBLE", CLI_getSqlTypeOfCType, SQL_C_FLOAT, 0, WS, 0, SQL_DOUBLE},
        {"DBCLOB locator", CLI_getSqlTypeOfCType, SQL_C_DBCLOB_LOCATOR, 0, WS, 0,
         SQL_DBCLOB_LOCATOR},
        {"too long for any row", CLI_getSqlTypeOfCType, SQL_C_CHAR, 40000, WS, 0, FAIL},
        {"unknown C type", CLI_getSqlTypeOfCType, 55, 0, WS, 0, FAIL},
    };
    for (const auto& c : cases) check(c);
}

// Every class bit uses its group's table: a 300-byte and an empty character
// value tell the three tables apart.
TEST_F(TypeMaps, CharacterTableOfEveryServerClass) {
    // Each pass sets exactly one class bit, 0 to 21, so a class that is missing from its group's
    // mask shows up as a wrong table.
    for (int bit = 0; bit < 22; ++bit) {
        uint32_t server_class = 1u << bit;
        SCOPED_TRACE(server_class);
        // The two masks give the expected group. A class in neither of them must behave like a
        // workstation.
        bool host = (server_class & CLI_SC_MASK_HOST) != 0;
        bool mid = (server_class & CLI_SC_MASK_MIDRANGE) != 0;
        int16_t out = 0;
        // An ASSERT, because after a failed call out would still hold an older value and the next
        // line would compare that.
        ASSERT_EQ(CLI_mapCTypeToSqldaType(SQL_C_CHAR, &out, 300, server_class, 0, &list_), 0);
        // 300 bytes single out the host table, whose varying row ends below that length; the other
        // two answer VARCHAR.
        EXPECT_EQ(out, host ? 456 : 448);
        int16_t rc = CLI_mapCTypeToSqldaType(SQL_C_CHAR, &out, 0, server_class, 0, &list_);
        // An empty value singles out the workstation table, the one with a row for length 0; the
        // others must fail.
        EXPECT_EQ(rc, host || mid ? -1 : 0);
        // 20000 bytes of character data fit only the midrange VARCHAR row.
        rc = CLI_mapCTypeToSqldaType(SQL_C_CHAR, &out, 20000, server_class, 0, &list_);
        ASSERT_EQ(rc, 0);
        // 20000 bytes single out the midrange table. Together with the two lookups above, each
        // group has its own pattern of answers: 448, 0, 456 for a workstation, 456, -1, 456 for a
        // host and 448, -1, 448 for a midrange.
        EXPECT_EQ(out, mid ? 448 : 456);
        // The empty-value lookup fails for host and midrange classes and posts a state each time,
        // which should not be carried into the next pass.
        clearStates();
    }
    // These compare addresses and not contents, so they hold only while the function returns the
    // shared tables themselves and not copies. The default class uses the workstation table.
    EXPECT_EQ(CLI_charTypeTableFor(CLI_SC_DEFAULT), cli_char_types_ws);
    EXPECT_EQ(CLI_charTypeTableFor(CLI_SC_HOSTSYS_V5), cli_char_types_host);
    EXPECT_EQ(CLI_charTypeTableFor(CLI_SC_MIDRANGE_V31), cli_char_types_midrange);
}

// Calls the lookup behind the character types directly. The kind decides which column is searched
// and which one is answered, so the same code can give different results.
TEST_F(TypeMaps, LookupKindsAnswerTheirOwnColumn) {
    int16_t out = 0;
    // By SQL type: the SQLDA type of the first row of that SQL type.
    ASSERT_EQ(CLI_lookupCharTypeMapping(SQL_VARBINARY, &out, CLI_CHAR_LOOKUP_SQL_TO_SQLDA, 0, HOST,
                                        0, &list_),
              0);
    EXPECT_EQ(out, 448);
    // By C type for the SQL type and for the SQLDA type.
    ASSERT_EQ(CLI_lookupCharTypeMapping(SQL_C_BINARY, &out, CLI_CHAR_LOOKUP_C_TO_SQL, 300, HOST, 0,
                                        &list_),
              0);
    // The next lookup repeats this one with the same code, length and class and changes the kind
    // alone: here the answer is the SQL type, there the SQLDA type 456 of the same long binary
    // data.
    EXPECT_EQ(out, SQL_LONGVARBINARY);
    ASSERT_EQ(CLI_lookupCharTypeMapping(SQL_C_BINARY, &out, CLI_CHAR_LOOKUP_C_TO_SQLDA, 300, HOST,
                                        0, &list_),
              0);
    EXPECT_EQ(out, 456);
    // By SQLDA type.
    ASSERT_EQ(CLI_lookupCharTypeMapping(449, &out, CLI_CHAR_LOOKUP_BY_SQLDA, 0, WS, 0, &list_), 0);
    // The odd code 449 finds the row of 448, and the code page of 0 selects the binary type
    // instead of SQL_VARCHAR.
    EXPECT_EQ(out, SQL_VARBINARY);
    // A kind that does not exist finds no row.
    EXPECT_EQ(CLI_lookupCharTypeMapping(SQL_C_CHAR, &out, 2, 10, WS, 0, &list_), -1);
    // The earlier lookups succeeded, so this single state belongs to the unknown kind.
    EXPECT_EQ(states(), "07006");
}

// A row for the fitting function, which has no code page argument and therefore cannot share
// map_case.
struct fit_case {
    const char* name;
    int16_t sql_type;
    // The length that the returned type must be able to hold at the given server class.
    int32_t length;
    uint32_t server_class;
    int16_t expected;
};

// Fitting moves a type towards the longer ones of its own family: character stays character,
// binary stays binary and graphic stays graphic. A type that already holds the length is returned
// unchanged, and a long type is not turned back into a shorter one.
TEST_F(TypeMaps, FitCharTypeToLengthWidensWithinTheFamily) {
    // The next wider type is taken only if it holds the length. CHAR with 300 bytes becomes
    // VARCHAR at a workstation, but at a host VARCHAR is too short as well, so the answer is
    // LONGVARCHAR. BINARY with 20000 bytes stops at VARBINARY at a midrange, and 40000 bytes find
    // no type at a workstation.
    const fit_case cases[] = {
        {"VARCHAR 5000 at a workstation", SQL_VARCHAR, 5000, WS, SQL_LONGVARCHAR},
        {"CHAR 300 at a workstation", SQL_CHAR, 300, WS, SQL_VARCHAR},
        {"CHAR that fits stays", SQL_CHAR, 254, WS, SQL_CHAR},
        {"VARCHAR 300 at a host", SQL_VARCHAR, 300, HOST, SQL_LONGVARCHAR},
        {"CHAR 300 at a host", SQL_CHAR, 300, HOST, SQL_LONGVARCHAR},
        {"VARGRAPHIC 3000 at a workstation", SQL_VARGRAPHIC, 3000, WS, SQL_LONGVARGRAPHIC},
        {"BINARY 5000 at the default class", SQL_BINARY, 5000, CLI_SC_DEFAULT, SQL_LONGVARBINARY},
        {"BINARY 20000 at a midrange", SQL_BINARY, 20000, MID, SQL_VARBINARY},
        {"LONGVARCHAR never narrows", SQL_LONGVARCHAR, 10, WS, SQL_LONGVARCHAR},
        {"40000 bytes fit nothing", SQL_CHAR, 40000, WS, FAIL},
        {"not a character type", SQL_INTEGER, 4, WS, FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        // As in the map checks, a value that no row expects, to show that a failure leaves the out
        // argument alone.
        int16_t out = 12345;
        int16_t rc = CLI_fitCharTypeToLength(c.sql_type, &out, c.length, c.server_class, &list_);
        if (c.expected == FAIL) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(out, 12345);
            EXPECT_EQ(states(), "07006");
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out, c.expected);
        }
    }
}

}  // namespace
