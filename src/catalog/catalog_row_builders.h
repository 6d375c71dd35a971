// The row builders of the catalog functions' results, one per result-source
// kind: each shapes the next server catalog row of the hidden catalog
// statement into the ODBC row in the caller's output SQLDA. 0, 1 (a value
// cut), 100 (no more rows) or -1.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

int16_t CLI_fetchTablesRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchColumnsRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchSpecialColumnsRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchStatisticsRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchPrimaryKeysRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchTablePrivilegesRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchColumnPrivilegesRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchForeignKeysRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchProceduresRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
int16_t CLI_fetchProcedureColumnsRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// The builder of the statement's result-source kind.
int16_t CLI_fetchCatalogResultRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
