// The catalog tests' own function part: the objects of the test family's
// query 1 as a three-column result (TABLE_SCHEM, TABLE_NAME, TABLE_TYPE),
// bound into a row buffer of its own and built row by row. Installed in
// place of SQLTables' part for a test's length.
#pragma once

#include <sql.h>

#include "catalog/catalog_frame.h"

struct test_objects_row {
    char owner[129];
    SQLLEN owner_length;
    char name[129];
    SQLLEN name_length;
    char kind[20];
    SQLLEN kind_length;
};

extern const cli_catalog_function test_objects_function;

// Calls the test part's steps saw, for the tests' checks.
struct test_function_log {
    int prepares = 0;
    int recalls = 0;
};
extern test_function_log test_function_calls;

class TestFunctionScope {
public:
    TestFunctionScope() : saved_(*CLI_catalogFunctionOf(CLI_RESULT_TABLES)) {
        cli_catalog_function& f = *CLI_catalogFunctionOf(CLI_RESULT_TABLES);
        f = test_objects_function;
        test_function_calls = {};
    }
    ~TestFunctionScope() { *CLI_catalogFunctionOf(CLI_RESULT_TABLES) = saved_; }
    TestFunctionScope(const TestFunctionScope&) = delete;
    TestFunctionScope& operator=(const TestFunctionScope&) = delete;

private:
    cli_catalog_function saved_;
};
