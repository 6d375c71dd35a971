// The row builders in their least form until the catalog functions that
// produce their results are built: each answers S1000 naming its function.
// No statement reaches them before such a function has described a result.

#include "catalog/catalog_row_builders.h"

#include "base/stmt_kinds.h"
#include "frame/api_frame.h"

namespace {

// Answers a request for the next catalog row with a diagnostic and -1, never with a row.
// CLI_fetchCatalogResultRow picks a builder by the kind stored on the statement, and the builder
// passes its ODBC function name to this helper, which records it. The builders ignore the
// statement and the SQLCA, so the diagnostic list is all they change.
int16_t notYet(const char* function, cli_diag_list* diag) {
    CLI_recordNotYetAvailable(function, diag);
    return -1;
}

}  // namespace

// This and the builders below share one signature, which is also that of build_row in
// cli_catalog_function, so each can stand in a table entry or be called from the switch.
int16_t CLI_fetchTablesRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLTables", diag);
}
int16_t CLI_fetchColumnsRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLColumns", diag);
}
int16_t CLI_fetchSpecialColumnsRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLSpecialColumns", diag);
}
int16_t CLI_fetchStatisticsRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLStatistics", diag);
}
int16_t CLI_fetchPrimaryKeysRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLPrimaryKeys", diag);
}
int16_t CLI_fetchTablePrivilegesRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLTablePrivileges", diag);
}
int16_t CLI_fetchColumnPrivilegesRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLColumnPrivileges", diag);
}
int16_t CLI_fetchForeignKeysRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLForeignKeys", diag);
}
int16_t CLI_fetchProceduresRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLProcedures", diag);
}
int16_t CLI_fetchProcedureColumnsRow(cli_stmt*, SQLCA*, cli_diag_list* diag) {
    return notYet("SQLProcedureColumns", diag);
}

// Relies on cli_catalog_kind, which the catalog frame's complete() sets from the function's entry,
// so it must be called after that step. The builder's return code goes back unchanged: a statement
// of kind CLI_RESULT_STATISTICS, for example, reaches CLI_fetchStatisticsRow and yields -1 with
// SQLStatistics in the diagnostic.
int16_t CLI_fetchCatalogResultRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    switch (stmt->cli_catalog_kind) {
        case CLI_RESULT_TABLES: return CLI_fetchTablesRow(stmt, sqlca, diag);
        case CLI_RESULT_COLUMNS: return CLI_fetchColumnsRow(stmt, sqlca, diag);
        case CLI_RESULT_SPECIAL_COLUMNS: return CLI_fetchSpecialColumnsRow(stmt, sqlca, diag);
        case CLI_RESULT_STATISTICS: return CLI_fetchStatisticsRow(stmt, sqlca, diag);
        case CLI_RESULT_PRIMARY_KEYS: return CLI_fetchPrimaryKeysRow(stmt, sqlca, diag);
        case CLI_RESULT_TABLE_PRIVILEGES: return CLI_fetchTablePrivilegesRow(stmt, sqlca, diag);
        case CLI_RESULT_COLUMN_PRIVILEGES: return CLI_fetchColumnPrivilegesRow(stmt, sqlca, diag);
        case CLI_RESULT_FOREIGN_KEYS: return CLI_fetchForeignKeysRow(stmt, sqlca, diag);
        case CLI_RESULT_PROCEDURES: return CLI_fetchProceduresRow(stmt, sqlca, diag);
        case CLI_RESULT_PROCEDURE_COLUMNS: return CLI_fetchProcedureColumnsRow(stmt, sqlca, diag);
        default: return 0;
    }
}
