// Result-column description: SQLNumResultCols, SQLDescribeCol and
// SQLColAttributes read the statement's output SQLDA and column
// descriptors, running a postponed PREPARE or DESCRIBE first when the
// connection defers them, and present server types through the BitData,
// graphic-as-character and LongDataCompat settings.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// The SQL type of a column as the application sees it.
struct cli_presented_type {
    int16_t sql_type;  // after the connection's settings
    int16_t raw_type;  // before them: what SQL_COLUMN_TYPE_NAME names
    uint8_t doubled;   // a graphic type shown as character: sizes count bytes
};

// Presents column `index` (0-based). `describe_col`: SQLDescribeCol's form,
// in which BitData 0 also shows a BLOB as a CLOB.
cli_presented_type CLI_presentColumnType(const cli_stmt* stmt, int32_t index, bool describe_col);

int16_t CLI_numResultColsWorker(cli_api_call* call, SQLSMALLINT* count);

int16_t CLI_describeColWorker(cli_api_call* call, SQLUSMALLINT column, SQLCHAR* name,
                              SQLSMALLINT name_max, SQLSMALLINT* name_length, SQLSMALLINT* sql_type,
                              SQLULEN* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable);

int16_t CLI_colAttributesWorker(cli_api_call* call, SQLUSMALLINT column, SQLUSMALLINT attribute,
                                SQLPOINTER text, SQLSMALLINT text_max, SQLSMALLINT* text_length,
                                SQLLEN* number);
