// Result templates and the refinement tables of catalog query ids.

#include "catalog/dialects/catalog_templates.h"

#include <cstring>

#include "base/sqlda.h"

// Turns static column templates into a statement's described result columns and refines query ids
// by pattern kinds. CLI_describeFromTemplate allocates and grows the descriptors, has the template
// written into the output SQLDA, then moves each column's data into its descriptor. The two
// lookups are separate linear searches in which the first matching row wins.
void CLI_sqldaFromTemplate(cli_sqlda* target, const cli_module_result_template* tmpl) {
    std::memcpy(target->sqldaid, CLI_SQLDA_EYE, sizeof target->sqldaid);
    target->sqldabc = static_cast<int32_t>(CLI_SQLDA_SIZE(tmpl->count));
    target->sqld = tmpl->count;
    for (int16_t i = 0; i < tmpl->count; ++i) {
        const cli_template_column& column = tmpl->columns[i];
        cli_sqlvar& var = target->sqlvar[i];
        std::memset(&var, 0, sizeof var);
        var.sqltype = column.sqltype;
        var.sqllen = column.sqllen;
        // The value 1 is no address: CLI_readyCatalogColumns reads it back as the code page and
        // then clears it.
        var.sqldata = reinterpret_cast<void*>(uintptr_t{1});
        var.sqlind = nullptr;
        const size_t length = std::strlen(column.name);
        // A name that fills the field gets no terminating NUL; namelen alone gives its end.
        var.namelen = static_cast<int16_t>(length < sizeof var.name ? length : sizeof var.name);
        std::memcpy(var.name, column.name, static_cast<size_t>(var.namelen));
    }
}

int16_t CLI_describeFromTemplate(cli_stmt* stmt, const cli_module_result_template* tmpl,
                                 cli_diag_list* diag) {
    if (CLI_allocResultDescriptors(stmt, diag) != 0) return -1;
    // The area must have room for tmpl->count variables before the template is written, because
    // CLI_sqldaFromTemplate checks no bound.
    if (CLI_growResultDescriptors(stmt, tmpl->count, 0, diag) != 0) return -1;
    CLI_sqldaFromTemplate(stmt->output_sqlda, tmpl);
    CLI_readyCatalogColumns(stmt);
    return 0;
}

void CLI_readyCatalogColumns(cli_stmt* stmt) {
    cli_sqlda* area = stmt->output_sqlda;
    if (area == nullptr || stmt->col_desc == nullptr) return;
    for (int16_t i = 0; i < area->sqld && i < stmt->col_desc_count; ++i) {
        cli_sqlvar& var = area->sqlvar[i];
        // A null word marks a variable with nothing to take over, so a second call leaves readied
        // columns alone.
        if (var.sqldata == nullptr) continue;
        cli_col_desc& desc = stmt->col_desc[i];
        desc.ccsid = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(var.sqldata));
        desc.presented_type = var.sqltype;
        // Bit 0 is the nullable flag: 449 is described as 448.
        desc.described_type = static_cast<int16_t>(var.sqltype & ~1);
        desc.length = var.sqllen;
        desc.indicator = 0;
        desc.data_in_app_memory = 0;
        desc.unsupported = 0;
        desc.driver_owns_lob_length = 1;
        var.sqldata = nullptr;
        var.sqlind = nullptr;
    }
}

int16_t CLI_lookupColumnSelection(const cli_catalog_selection_row* table, int16_t count,
                                  cli_pattern_kind schema, cli_pattern_kind name,
                                  cli_pattern_kind column) {
    for (int16_t i = 0; i < count; ++i) {
        const cli_catalog_selection_row& row = table[i];
        if (row.first == schema && row.second == name && row.third == column) return row.refined;
    }
    return -1;
}

int16_t CLI_lookupTableTypeSelection(const cli_catalog_selection_row* table,
                                     cli_pattern_kind schema, cli_pattern_kind name,
                                     int16_t query_id) {
    // The walk stops only where all four fields are zero, so a table without that end row would be
    // read past its end.
    for (const cli_catalog_selection_row* row = table;
         row->first != 0 || row->second != 0 || row->third != 0 || row->refined != 0; ++row) {
        if (row->first == schema && row->second == name && row->third == query_id)
            return row->refined;
    }
    return -1;
}
