// Precision, scale, lengths and display sizes of the SQL types, value sizes
// in C types and the lengths of parameter variables.
#include "types/type_metrics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/type_codes.h"

namespace {

// Checks size calculations against tables and hand-built records of expected values. The column
// tests loop over rows of SQL type and length and compare what the CLI_getColumn functions return
// or write. The parameter tests build a record with param(), sometimes change a field or the
// length cell it points to, and measure it again. The records refer to buffers local to each test,
// so a change to a cell is seen by the next call without rebuilding the record.
struct metric_case {
    int16_t sql_type;
    uint32_t length;
    uint32_t precision;
    uint32_t precision_in_bytes;  // with the graphic-in-bytes switch
    uint16_t scale;
    // Expected from CLI_getColumnLength; it can differ from the length passed in, as for a date
    // with length 10 and transfer size 6.
    uint32_t transfer;
    // Binary types show two characters per byte, so 255 bytes need 510. The largest BLOB row needs
    // 4294967294, which fits only because the field is unsigned.
    uint32_t display;
};

TEST(TypeMetrics, EverySqlTypeHasItsPrecisionScaleLengthAndDisplaySize) {
    // Decimal lengths carry the scale in the high byte and the precision in the low byte: 0x020F
    // is scale 2, precision 15. Transfer and display sizes are then precision plus 2, here 17.
    const uint32_t dec_15_2 = 0x020F;
    const metric_case cases[] = {
        {SQL_CHAR, 10, 10, 10, 0, 10, 10},
        {SQL_VARCHAR, 4000, 4000, 4000, 0, 4000, 4000},
        {SQL_LONGVARCHAR, 32700, 32700, 32700, 0, 32700, 32700},
        {SQL_CLOB, 1000, 1000, 1000, 0, 1000, 1000},
        {SQL_BINARY, 8, 8, 8, 0, 8, 16},
        {SQL_VARBINARY, 255, 255, 255, 0, 255, 510},
        {SQL_BLOB, 2147483647, 2147483647, 2147483647, 0, 2147483647, 4294967294u},
        {SQL_VARGRAPHIC, 50, 50, 100, 0, 100, 100},
        {SQL_GRAPHIC, 1, 1, 2, 0, 2, 2},
        {SQL_DBCLOB, 1073741823, 1073741823, 2147483646, 0, 2147483646, 2147483646},
        {SQL_DECIMAL, dec_15_2, 15, 15, 2, 17, 17},
        {SQL_NUMERIC, 0x1F1F, 31, 31, 31, 33, 33},
        {SQL_SMALLINT, 2, 5, 5, 0, 2, 6},
        {SQL_INTEGER, 4, 10, 10, 0, 4, 11},
        {SQL_REAL, 4, 7, 7, 0, 4, 13},
        {SQL_FLOAT, 8, 15, 15, 0, 8, 22},
        {SQL_DOUBLE, 8, 15, 15, 0, 8, 22},
        {SQL_BIT, 1, 1, 1, 0, 1, 1},
        {SQL_TINYINT, 1, 3, 3, 0, 1, 4},
        {SQL_DATE, 10, 10, 10, 0, 6, 10},
        {SQL_TIME, 8, 8, 8, 0, 6, 8},
        {SQL_TIMESTAMP, 26, 26, 26, 6, 16, 26},
        {SQL_TIMESTAMP, 19, 26, 26, 6, 16, 26},
        {SQL_BLOB_LOCATOR, 4, 0, 0, 0, 4, 8},
        {SQL_CLOB_LOCATOR, 4, 0, 0, 0, 4, 4},
        {SQL_DBCLOB_LOCATOR, 4, 0, 0, 0, 8, 8},
        {SQL_BIGINT, 8, 0, 0, 0, 0, 0},
    };
    for (const metric_case& c : cases) {
        SCOPED_TRACE("SQL type " + std::to_string(c.sql_type) + " length " +
                     std::to_string(c.length));
        uint32_t out = 12345;
        // The precision comes back both as the return value and through the out cell, so both are
        // compared.
        EXPECT_EQ(CLI_getColumnPrecision(0, 0, c.sql_type, &out, c.length), c.precision);
        EXPECT_EQ(out, c.precision);
        // With the first argument set to 1, graphic precision counts bytes instead of characters:
        // VARGRAPHIC 50 becomes 100, while the non-graphic rows stay the same.
        EXPECT_EQ(CLI_getColumnPrecision(1, 0, c.sql_type, &out, c.length), c.precision_in_bytes);
        // No row expects 999, so a scale that is never written fails the comparison, even where
        // the expected scale is 0.
        uint16_t scale = 999;
        CLI_getColumnScale(c.sql_type, &scale, static_cast<int32_t>(c.length));
        EXPECT_EQ(scale, c.scale);
        CLI_getColumnLength(0, c.sql_type, &out, c.length);
        EXPECT_EQ(out, c.transfer);
        CLI_getColumnDisplaySize(1, 0, c.sql_type, &out, c.length);
        EXPECT_EQ(out, c.display);
    }
    // Without an out cell nothing is written and nothing fails.
    CLI_getColumnScale(SQL_TIMESTAMP, nullptr, 26);
    CLI_getColumnLength(0, SQL_CHAR, nullptr, 5);
    CLI_getColumnDisplaySize(0, 0, SQL_CHAR, nullptr, 5);
}

TEST(TypeMetrics, ValueSizeInEachCType) {
    struct row {
        int16_t sql_type;
        uint32_t length;
        int16_t c_type;
        uint32_t size;
    };
    // Character targets take the display size, such as 11 for INTEGER or 40 for 20 binary bytes.
    // Decimals read as binary take the packed size, precision / 2 + 1: 15 digits give 8 bytes and
    // 16 give 9.
    const row rows[] = {
        {SQL_INTEGER, 4, SQL_C_UTINYINT, 1},    {SQL_INTEGER, 4, SQL_C_BIT, 1},
        {SQL_INTEGER, 4, SQL_C_SSHORT, 2},      {SQL_SMALLINT, 2, SQL_C_ULONG, 4},
        {SQL_DOUBLE, 8, SQL_C_FLOAT, 4},        {SQL_BLOB, 10, SQL_C_BLOB_LOCATOR, 4},
        {SQL_REAL, 4, SQL_C_DOUBLE, 8},         {SQL_DATE, 10, SQL_C_DATE, 6},
        {SQL_TIMESTAMP, 26, SQL_C_TIME, 6},     {SQL_DATE, 10, SQL_C_TIMESTAMP, 16},
        {SQL_INTEGER, 4, SQL_C_CHAR, 11},       {SQL_VARBINARY, 20, SQL_C_CHAR, 40},
        {SQL_DECIMAL, 0x020F, SQL_C_CHAR, 17},  {SQL_DECIMAL, 0x020F, SQL_C_BINARY, 8},
        {SQL_NUMERIC, 0x0010, SQL_C_BINARY, 9}, {SQL_INTEGER, 4, SQL_C_BINARY, 4},
        {SQL_VARGRAPHIC, 5, SQL_C_DBCHAR, 10},  {SQL_VARGRAPHIC, 5, SQL_C_BINARY, 10},
        {SQL_CHAR, 5, SQL_C_DEFAULT, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("SQL type " + std::to_string(r.sql_type) + " C type " +
                     std::to_string(r.c_type));
        EXPECT_EQ(
            CLI_getColumnCTypeSize(nullptr, static_cast<uint16_t>(r.sql_type), r.c_type, r.length),
            r.size);
    }
}

// A parameter record as a bind leaves it.
cli_param param(int16_t c_type, int16_t sql_type, uint32_t precision, void* value, SQLLEN* length,
                SQLLEN buffer_length = 0, uint8_t driver_converts = 0) {
    // Value initialization zeroes the fields not set below, so scale is 0 and there are no
    // put-data slots unless a test adds them.
    cli_param p{};
    p.number = 1;
    p.kind = 1;
    p.c_type = c_type;
    p.sql_type = sql_type;
    p.precision = precision;
    // Only the pointers are stored, so the value and the length cell must outlive the record.
    p.value = value;
    p.length = length;
    p.buffer_length = buffer_length;
    p.sqlda_type_from_sql = driver_converts;
    return p;
}

TEST(ParamCTypeSize, DriverConvertedValuesTakeTheSizeOfTheServerForm) {
    char text[] = "10:20:30";
    struct row {
        int16_t sql_type;
        uint32_t precision;
        int16_t scale;
        SQLLEN size;
    };
    // The results follow the SQL type, not the 8-character text: INTEGER gives 4 and VARCHAR its
    // precision of 40. DECIMAL gives scale and precision in one number, 2 * 256 + 15 = 0x020F.
    const row rows[] = {
        {SQL_TIME, 8, 0, 8},          {SQL_TIMESTAMP, 26, 6, 26}, {SQL_DATE, 10, 0, 10},
        {SQL_INTEGER, 10, 0, 4},      {SQL_SMALLINT, 5, 0, 2},    {SQL_REAL, 7, 0, 8},
        {SQL_DECIMAL, 15, 2, 0x020F}, {SQL_VARCHAR, 40, 0, 40},   {SQL_BLOB_LOCATOR, 4, 0, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.sql_type);
        cli_param p = param(SQL_C_CHAR, r.sql_type, r.precision, text, nullptr, 0, 1);
        // param() takes no scale, so it has to be set before measuring; the decimal row depends on
        // it for its high byte.
        p.scale = r.scale;
        EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), r.size);
    }
    // Binary data for a decimal is the packed form whatever the flag.
    cli_param binary = param(SQL_C_BINARY, SQL_DECIMAL, 31, text, nullptr);
    // Scale 5 goes in the high byte and precision 31 (0x1F) in the low byte, giving 0x051F.
    binary.scale = 5;
    EXPECT_EQ(CLI_getParamCTypeSize(&binary, 0, 0), 0x051F);
}

TEST(ParamCTypeSize, ValuesInTheirOwnFormAreMeasured) {
    char text[] = "hello";
    SQLLEN cell = SQL_NTS;
    cli_param p = param(SQL_C_CHAR, SQL_VARCHAR, 40, text, &cell);
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 5);
    cell = 3;
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 3);
    cell = SQL_NULL_DATA;
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 40);  // a null value takes the precision
    // Without a length cell the value is measured up to its terminator, just as with SQL_NTS.
    p.length = nullptr;
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 5);

    // Large objects take their precision; no value and no piece is 0.
    cli_param lob = param(SQL_C_CHAR, SQL_CLOB, 1000, text, nullptr);
    EXPECT_EQ(CLI_getParamCTypeSize(&lob, 0, 0), 1000);
    cli_param empty = param(SQL_C_CHAR, SQL_VARCHAR, 40, nullptr, nullptr);
    EXPECT_EQ(CLI_getParamCTypeSize(&empty, 0, 0), 0);

    // Fixed C types have their own size.
    int32_t number = 7;
    cli_param fixed = param(SQL_C_LONG, SQL_INTEGER, 10, &number, nullptr);
    EXPECT_EQ(CLI_getParamCTypeSize(&fixed, 0, 0), 4);
    // The SQL type is still INTEGER, so the change from 4 to 8 shows that the C type decides the
    // size.
    fixed.c_type = SQL_C_DOUBLE;
    EXPECT_EQ(CLI_getParamCTypeSize(&fixed, 0, 0), 8);
}

TEST(ParamCTypeSize, DoubleByteValuesKeepTheirLastCharacter) {
    // Two double-byte characters and their two-byte terminator.
    char value[] = {'\x82', '\xA0', '\x82', '\xA2', 0, 0};
    SQLLEN cell = SQL_NTS;
    cli_param p = param(SQL_C_DBCHAR, SQL_VARGRAPHIC, 10, value, &cell);
    // The result counts bytes, not characters: two characters of two bytes give 4, without the
    // terminator.
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 4);
    cell = 2;
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 2);
    // Text bound to a graphic type is measured the same way.
    cli_param text = param(SQL_C_CHAR, SQL_GRAPHIC, 10, value, nullptr);
    EXPECT_EQ(CLI_getParamCTypeSize(&text, 0, 0), 4);
}

TEST(ParamCTypeSize, RowsOfAnArrayAndArrivedPiecesAreMeasuredWhereTheyAre) {
    char values[3][10] = {"a", "bbb", "cc"};
    SQLLEN cells[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
    // The buffer length of 10 matches the inner array size and is the step between rows; row 1 is
    // read at byte 10 with its own length cell.
    cli_param p = param(SQL_C_CHAR, SQL_VARCHAR, 40, values, cells, 10);
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 0), 1);
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 1), 3);
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 2), 2);

    // A piece that arrived by data at execution is measured instead.
    char piece[] = "arrived piece";
    cli_put_data_state state{};
    state.data_arrived = 1;
    state.buffer = piece;
    // The stored length of 7 is expected back, although the piece itself is 13 characters long.
    state.length = 7;
    // Slots are indexed by row. Row 1 has a piece and gives 7 instead of the 3 of "bbb"; the null
    // slot of row 2 leaves "cc" to be measured in the value array.
    void* slots[3] = {nullptr, &state, nullptr};
    p.put_data = cli_handle_table{3, 3, slots};
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 1), 7);
    EXPECT_EQ(CLI_getParamCTypeSize(&p, 0, 2), 2);
}

TEST(ParamElementSize, WidthOfOneRowInTheValueArray) {
    cli_param p = param(SQL_C_CHAR, SQL_VARCHAR, 40, nullptr, nullptr, 12);
    EXPECT_EQ(CLI_getParamElementSize(&p, 1), 40);  // one row of an input parameter
    // With more than one row the buffer length sets the width, 12 instead of the precision of 40.
    EXPECT_EQ(CLI_getParamElementSize(&p, 3), 12);
    // A negative buffer length gives no usable width, so the precision is used again, doubled for
    // a graphic type: 40 characters become 80 bytes.
    p.buffer_length = -1;
    EXPECT_EQ(CLI_getParamElementSize(&p, 3), 40);
    p.sql_type = SQL_VARGRAPHIC;
    EXPECT_EQ(CLI_getParamElementSize(&p, 3), 80);
    cli_param dbchar = param(SQL_C_DBCHAR, SQL_VARGRAPHIC, 5, nullptr, nullptr, 13);
    // An odd buffer length is rounded down to whole double-byte characters, 13 to 12. A single row
    // uses the precision instead, 5 * 2 = 10.
    EXPECT_EQ(CLI_getParamElementSize(&dbchar, 2), 12);
    EXPECT_EQ(CLI_getParamElementSize(&dbchar, 1), 10);
    cli_param packed = param(SQL_C_BINARY, SQL_DECIMAL, 15, nullptr, nullptr, 16);
    // Packed decimals ignore the buffer length of 16: 15 digits take 15 / 2 + 1 = 8 bytes.
    EXPECT_EQ(CLI_getParamElementSize(&packed, 2), 8);
    cli_param number = param(SQL_C_TIMESTAMP, SQL_TIMESTAMP, 26, nullptr, nullptr);
    // A fixed-size C type keeps its own width of 16, whatever the precision of 26.
    EXPECT_EQ(CLI_getParamElementSize(&number, 4), 16);
}

}  // namespace
