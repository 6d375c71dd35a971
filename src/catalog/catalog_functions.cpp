// The ten catalog functions' own parts, by result-source kind. A part that
// is not built yet has no prepare step: the frame answers its calls with a
// diagnostic that says so.

#include "base/stmt_kinds.h"
#include "catalog/catalog_frame.h"
#include "frame/api_functions.h"

cli_catalog_function cli_catalog_functions[CLI_CATALOG_FUNCTIONS] = {
    {.api = &CLI_API_TABLES, .result_kind = CLI_RESULT_TABLES},
    {.api = &CLI_API_COLUMNS, .result_kind = CLI_RESULT_COLUMNS},
    {.api = &CLI_API_SPECIALCOLUMNS, .result_kind = CLI_RESULT_SPECIAL_COLUMNS},
    {.api = &CLI_API_STATISTICS, .result_kind = CLI_RESULT_STATISTICS},
    {.api = &CLI_API_PRIMARYKEYS, .result_kind = CLI_RESULT_PRIMARY_KEYS},
    {.api = &CLI_API_TABLEPRIVILEGES, .result_kind = CLI_RESULT_TABLE_PRIVILEGES},
    {.api = &CLI_API_COLUMNPRIVILEGES, .result_kind = CLI_RESULT_COLUMN_PRIVILEGES},
    {.api = &CLI_API_FOREIGNKEYS, .result_kind = CLI_RESULT_FOREIGN_KEYS, .second_name_set = 1},
    {.api = &CLI_API_PROCEDURES, .result_kind = CLI_RESULT_PROCEDURES},
    {.api = &CLI_API_PROCEDURECOLUMNS, .result_kind = CLI_RESULT_PROCEDURE_COLUMNS},
};
