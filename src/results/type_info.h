// SQLGetTypeInfo: a driver-built result listing the SQL types of the
// connected server from the type table, all of them or one, as the
// connection's LongDataCompat, Graphic and Patch1 settings show them; and
// the local type names that SQL_COLUMN_TYPE_NAME reports.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// SQLGetTypeInfo after the frame.
int16_t CLI_getTypeInfoWorker(cli_api_call* call, SQLSMALLINT sql_type);

// The row builder of SQLGetTypeInfo's result: 0, 1 (a text cut), 100 or -1.
int16_t CLI_fetchTypeInfoRow(cli_stmt* stmt, cli_diag_list* diag);

// TYPE_NAME of the first type-table row of `sql_type` for the class, copied
// by the output-string rule (NUL-terminated when `output_nts`); the locator
// types, which have no row, are named "BLOB LOCATOR", "CLOB LOCATOR" and
// "DBCLOB LOCATOR", any other type without a row by the empty string. 0, 1
// (cut, 01004) or -1.
int16_t CLI_getLocalTypeName(char* out, SQLSMALLINT capacity, SQLSMALLINT* length, int16_t sql_type,
                             uint32_t server_class, uint8_t output_nts, cli_diag_list* diag);
