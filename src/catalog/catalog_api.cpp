// Catalog functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace_api.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
    return CLI_runApi(
        CLI_API_TABLES, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLTables(StatementHandle, CatalogName, NameLength1, SchemaName,
                                        NameLength2, TableName, NameLength3, TableType,
                                        NameLength4);
            else CLI_traceLeaveReturnOnly("SQLTables", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                             SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2,
                             SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName,
                             SQLSMALLINT NameLength4) {
    return CLI_runApi(
        CLI_API_COLUMNS, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLColumns(StatementHandle, CatalogName, NameLength1, SchemaName,
                                         NameLength2, TableName, NameLength3, ColumnName,
                                         NameLength4);
            else CLI_traceLeaveReturnOnly("SQLColumns", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName,
                                SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                SQLSMALLINT NameLength3, SQLUSMALLINT Unique,
                                SQLUSMALLINT Reserved) {
    return CLI_runApi(
        CLI_API_STATISTICS, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLStatistics(StatementHandle, CatalogName, NameLength1, SchemaName,
                                            NameLength2, TableName, NameLength3, Unique, Reserved);
            else CLI_traceLeaveReturnOnly("SQLStatistics", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType,
                                    SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                                    SQLCHAR* SchemaName, SQLSMALLINT NameLength2,
                                    SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Scope,
                                    SQLUSMALLINT Nullable) {
    return CLI_runApi(
        CLI_API_SPECIALCOLUMNS, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLSpecialColumns(StatementHandle, IdentifierType, CatalogName,
                                                NameLength1, SchemaName, NameLength2, TableName,
                                                NameLength3, Scope, Nullable);
            else CLI_traceLeaveReturnOnly("SQLSpecialColumns", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                 SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
                                 SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return CLI_runApi(
        CLI_API_PRIMARYKEYS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLPrimaryKeys(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                                             cbSchemaName, szTableName, cbTableName);
            else CLI_traceLeaveReturnOnly("SQLPrimaryKeys", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName,
                                 SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName,
                                 SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                 SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName,
                                 SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
                                 SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                 SQLSMALLINT cbFkTableName) {
    return CLI_runApi(
        CLI_API_FOREIGNKEYS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLForeignKeys(
                    hstmt, szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName,
                    szPkTableName, cbPkTableName, szFkCatalogName, cbFkCatalogName, szFkSchemaName,
                    cbFkSchemaName, szFkTableName, cbFkTableName);
            else CLI_traceLeaveReturnOnly("SQLForeignKeys", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                     SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                     SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                     SQLSMALLINT cbTableName) {
    return CLI_runApi(
        CLI_API_TABLEPRIVILEGES, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLTablePrivileges(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                                                 cbSchemaName, szTableName, cbTableName);
            else CLI_traceLeaveReturnOnly("SQLTablePrivileges", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                      SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                      SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                      SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                                      SQLSMALLINT cbColumnName) {
    return CLI_runApi(
        CLI_API_COLUMNPRIVILEGES, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLColumnPrivileges(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                                                  cbSchemaName, szTableName, cbTableName,
                                                  szColumnName, cbColumnName);
            else CLI_traceLeaveReturnOnly("SQLColumnPrivileges", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName,
                                SQLCHAR* szProcName, SQLSMALLINT cbProcName) {
    return CLI_runApi(
        CLI_API_PROCEDURES, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLProcedures(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                                            cbSchemaName, szProcName, cbProcName);
            else CLI_traceLeaveReturnOnly("SQLProcedures", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName,
                                      SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName,
                                      SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                      SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                      SQLSMALLINT cbColumnName) {
    return CLI_runApi(
        CLI_API_PROCEDURECOLUMNS, hstmt, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            if (!is_exit)
                CLI_traceEnterSQLProcedureColumns(hstmt, szCatalogName, cbCatalogName, szSchemaName,
                                                  cbSchemaName, szProcName, cbProcName,
                                                  szColumnName, cbColumnName);
            else CLI_traceLeaveReturnOnly("SQLProcedureColumns", rc);
        },
        [&](cli_api_call& call) -> int16_t { return CLI_notYetAvailable(&call); });
}
