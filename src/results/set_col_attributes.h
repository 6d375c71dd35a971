// SQLSetColAttributes: with SQL_NODESCRIBE_OUTPUT on, the application
// describes a query's result columns itself, one call per column, and the
// driver builds the output SQLDA and column descriptors as a DESCRIBE would
// have.
#pragma once

#include <sql.h>

#include "frame/api_frame.h"

// 0, 1 (the name cut, 01004) or -1: 40003, S1010 (data at execution,
// compound SQL, SQL_NODESCRIBE_OUTPUT off), S1002, S1004 (locator types)
// and the class's type check, S1090, S1094 (scale), S1099 (nullable),
// S1001. A failure leaves the description as it was.
int16_t CLI_setColAttributesWorker(cli_api_call* call, SQLUSMALLINT column, SQLCHAR* name,
                                   SQLSMALLINT name_length, SQLSMALLINT sql_type, SQLULEN precision,
                                   SQLSMALLINT scale, SQLSMALLINT nullable);
