// The type table as its readers use it: first match by type and class.
#include "types/type_table.h"

#include <string>
#include <vector>

#include "base/server_class.h"
#include "base/type_codes.h"
#include "diag_list_fixture.h"

namespace {

using TypeTable = DiagListTest;

// Rows of every class's walk over all types, as SQLGetTypeInfo and the
// describe code read them.
std::vector<int32_t> rowsForClass(uint32_t server_class, bool graphic) {
    std::vector<int32_t> rows;
    for (int32_t i = 0; cli_type_info_table[i].sql_type != 0; ++i) {
        const cli_type_info& row = cli_type_info_table[i];
        if (!CLI_classInMask(server_class, row.class_mask)) continue;
        if (!graphic && CLI_isGraphicTypeInfoType(row.sql_type)) continue;
        rows.push_back(i + 1);
    }
    return rows;
}

TEST_F(TypeTable, EveryClassSeesAtMostOneRowPerType) {
    // Rows of one SQL type cover disjoint classes, so first-match and the
    // only match agree for every class, and no row is shadowed.
    int32_t rows = 0;
    for (int32_t i = 0; cli_type_info_table[i].sql_type != 0; ++i) {
        const cli_type_info& row = cli_type_info_table[i];
        ++rows;
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(row.data_type, row.sql_type);
        EXPECT_EQ(row.nullable, 1);
        EXPECT_EQ(row.fixed_prec_scale, 0);
        EXPECT_EQ(row.local_type_name, nullptr);
        EXPECT_NE(row.class_mask & CLI_SC_ALL_BITS, 0u) << "row applies to no class";
        for (int32_t j = i + 1; cli_type_info_table[j].sql_type != 0; ++j) {
            const cli_type_info& later = cli_type_info_table[j];
            if (later.sql_type != row.sql_type) continue;
            EXPECT_EQ(row.class_mask & later.class_mask & CLI_SC_ALL_BITS, 0u)
                << "row " << j + 1 << " is shadowed";
        }
    }
    EXPECT_EQ(rows, CLI_TYPE_INFO_ROWS);
}

TEST_F(TypeTable, TypesEveryServerCanDescribeHaveARowForEveryClass) {
    // LONG VARCHAR has no midrange row; the large objects only workstation ones.
    const int16_t everywhere[] = {SQL_CHAR,      SQL_VARCHAR, SQL_BINARY,    SQL_VARBINARY,
                                  SQL_NUMERIC,   SQL_DECIMAL, SQL_INTEGER,   SQL_SMALLINT,
                                  SQL_FLOAT,     SQL_DOUBLE,  SQL_DATE,      SQL_TIME,
                                  SQL_TIMESTAMP, SQL_GRAPHIC, SQL_VARGRAPHIC};
    for (int bit = 0; bit < 22; ++bit) {
        uint32_t server_class = 1u << bit;
        for (int16_t type : everywhere)
            EXPECT_NE(CLI_lookupTypeInfo(type, server_class), nullptr)
                << "type " << type << " class " << server_class;
    }
}

TEST_F(TypeTable, MainframeWalkWithoutGraphicTypes) {
    std::vector<int32_t> expected = {3, 6, 9, 11, 14, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 31};
    EXPECT_EQ(rowsForClass(CLI_SC_MAINFRAME, false), expected);
    // Graphic types add the mainframe's graphic rows in table order.
    expected = {3, 6, 9, 11, 14, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, 31, 35, 39, 43};
    EXPECT_EQ(rowsForClass(CLI_SC_MAINFRAME_V4, true), expected);
}

TEST_F(TypeTable, FindContinuesFromTheGivenRow) {
    // The default class is a workstation class for the table.
    int32_t first = CLI_findTypeInfoRow(SQL_VARCHAR, CLI_SC_DEFAULT, 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(cli_type_info_table[first].column_size, 4000);
    EXPECT_EQ(CLI_findTypeInfoRow(SQL_VARCHAR, CLI_SC_DEFAULT, first + 1), -1);
    EXPECT_EQ(CLI_findTypeInfoRow(SQL_BLOB, CLI_SC_DEFAULT, 0), -1);
    EXPECT_EQ(CLI_findTypeInfoRow(SQL_BLOB_LOCATOR, CLI_SC_WS_B2, 0), -1);
    EXPECT_STREQ(CLI_lookupTypeInfo(SQL_INTEGER, CLI_SC_HOSTSYS)->type_name, "INTeger");
    EXPECT_STREQ(CLI_lookupTypeInfo(SQL_DOUBLE, CLI_SC_MIDRANGE)->type_name, "DOUBLE PRECISION");
    EXPECT_STREQ(CLI_lookupTypeInfo(SQL_DOUBLE, CLI_SC_WS_G)->type_name, "FLOAT");
}

struct size_case {
    int16_t sql_type;
    uint32_t server_class;
    int32_t expected;  // -1: S1C00
};

TEST_F(TypeTable, ColumnSizeByClass) {
    const size_case cases[] = {
        {SQL_VARCHAR, CLI_SC_WS_B2, 4000},
        {SQL_VARCHAR, CLI_SC_MAINFRAME, 254},
        {SQL_VARCHAR, CLI_SC_HOSTSYS_V5, 254},
        {SQL_VARCHAR, CLI_SC_MIDRANGE_V31, 32740},
        {SQL_LONGVARCHAR, CLI_SC_MAINFRAME_V4, 32704},
        {SQL_LONGVARCHAR, CLI_SC_HOSTSYS, 32767},
        {SQL_GRAPHIC, CLI_SC_MIDRANGE, 16383},
        {SQL_CLOB, CLI_SC_WS_D2, 2147483647},
        {SQL_DBCLOB, CLI_SC_WS_A2, 1073741823},
        {SQL_BLOB, CLI_SC_MAINFRAME, -1},
        {SQL_BLOB, CLI_SC_DEFAULT, -1},
        {SQL_LONGVARCHAR, CLI_SC_MIDRANGE, -1},
        {SQL_REAL, CLI_SC_WS_B2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sql_type) + " at " + std::to_string(c.server_class));
        clearStates();
        uint32_t out = 99;
        int16_t rc = CLI_getTypeColumnSize(&out, c.sql_type, c.server_class, &list_);
        if (c.expected < 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(out, 99u);
            EXPECT_EQ(states(), "S1C00");
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out, static_cast<uint32_t>(c.expected));
        }
    }
    // Probing without a list posts nothing anywhere.
    uint32_t out = 0;
    EXPECT_EQ(CLI_getTypeColumnSize(&out, SQL_BLOB, CLI_SC_MAINFRAME, nullptr), -1);
}

}  // namespace
