// The catalog tests' own small family: the objects of the table
// CAT_OBJECTS by owner and name (query 1) on the static sections of package
// TCATFAM1 (test_family.bnd) or as generated text, and a query of two
// stages (3), through the shared module frame. Installed in place of the workstation family for a test's length.
#pragma once

#include "catalog/dialects/catalog_families.h"
#include "catalog/dialects/catalog_module.h"

constexpr int16_t TEST_QUERY_OBJECTS = 1;
// A query id the family has no text for.
constexpr int16_t TEST_QUERY_UNKNOWN = 2;
// Every object (section 2), then as a second stage the objects of U1
// (section 1). Static only.
constexpr int16_t TEST_QUERY_TWO_STAGES = 3;

// Second stages that found their section open on another statement.
extern int test_family_busy_stages;

extern const cli_package_block test_family_package;
extern const cli_catalog_family test_family;
extern const cli_module_result_template test_objects_template;

int16_t testFamilyOpen(cli_stmt* stmt, const char* schema, const char* table, const char* third,
                       SQLCA* sqlca, cli_diag_list* diag);
int16_t testFamilyFetch(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t testFamilyClose(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Puts the test family in the workstation family's place and back.
class TestFamilyScope {
public:
    TestFamilyScope() : saved_(cli_catalog_modules[CLI_FAMILY_WS]) {
        cli_catalog_module& m = cli_catalog_modules[CLI_FAMILY_WS];
        m.open = testFamilyOpen;
        m.fetch = testFamilyFetch;
        m.close = testFamilyClose;
    }
    ~TestFamilyScope() { cli_catalog_modules[CLI_FAMILY_WS] = saved_; }
    TestFamilyScope(const TestFamilyScope&) = delete;
    TestFamilyScope& operator=(const TestFamilyScope&) = delete;

private:
    cli_catalog_module saved_;
};
