// The column shape of each catalog query of a family (result templates),
// the result SQLDA made from one, and the tables that refine a query id by
// the pattern kinds of its names.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "catalog/dialects/catalog_patterns.h"

// One column of a result template.
struct cli_template_column {
    const char* name;  // at most 30 characters
    int16_t sqltype;   // SQLDA type, odd when nullable
    int16_t sqllen;
};

struct cli_module_result_template {
    int16_t count;
    const cli_template_column* columns;
};

// Writes the template into `target` (which must hold count variables): the
// eye-catcher, the total size and sqld of count variables, and each
// variable whole with its data word 1 (no buffer yet) and no indicator.
// sqln is left as it is.
void CLI_sqldaFromTemplate(cli_sqlda* target, const cli_module_result_template* tmpl);

// Makes the statement's output area hold the template's columns (grown
// first, so no variable is written beyond it), writes them and readies
// them (CLI_readyCatalogColumns): 0, or -1 with S1001.
int16_t CLI_describeFromTemplate(cli_stmt* stmt, const cli_module_result_template* tmpl,
                                 cli_diag_list* diag);

// Every output variable that still holds a data word becomes a described
// column: its descriptor takes the data word as code page, the type (as
// presented and, without the null bit, as described) and the length, with
// its flags as a fresh describe leaves them; the variable's data and
// indicator pointers become null. A data word is never left where the
// release of the output data would take it for a buffer.
void CLI_readyCatalogColumns(cli_stmt* stmt);

// One row of a family's refinement table: the kinds of schema and table,
// then either the kind of the column (a column table) or a base query id
// (a table-type table), then the refined id.
struct cli_catalog_selection_row {
    int16_t first;
    int16_t second;
    int16_t third;
    int16_t refined;
};

// A column table has one row for each of the 27 combinations of kinds and
// no end row: the refined id of the first row with these three kinds, or -1
// when none has them (never for a whole table).
int16_t CLI_lookupColumnSelection(const cli_catalog_selection_row* table, int16_t count,
                                  cli_pattern_kind schema, cli_pattern_kind name,
                                  cli_pattern_kind column);
// A table-type table ends with a row of zeros: the refined id of the first
// row with these two kinds and this base id, or -1 (the query runs as text).
int16_t CLI_lookupTableTypeSelection(const cli_catalog_selection_row* table,
                                     cli_pattern_kind schema, cli_pattern_kind name,
                                     int16_t query_id);
