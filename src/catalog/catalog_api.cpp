// Catalog functions: the exported entry points. Each runs through the
// frame; a function whose worker is not built yet answers with S1000
// "not available yet" after the frame has validated its handle.

#include <sql.h>
#include <sqlext.h>

#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace.h"
#include "frame/diagnostics.h"
#include "vyrcli.h"

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
    return CLI_runApi(
        CLI_API_TABLES, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("CatalogName", reinterpret_cast<const char*>(CatalogName), NameLength1);
                CLI_traceLongArg("NameLength1", static_cast<long>(NameLength1));
                CLI_traceStringArg("SchemaName", reinterpret_cast<const char*>(SchemaName), NameLength2);
                CLI_traceLongArg("NameLength2", static_cast<long>(NameLength2));
                CLI_traceStringArg("TableName", reinterpret_cast<const char*>(TableName), NameLength3);
                CLI_traceLongArg("NameLength3", static_cast<long>(NameLength3));
                CLI_traceStringArg("TableType", reinterpret_cast<const char*>(TableType), NameLength4);
                CLI_traceLongArg("NameLength4", static_cast<long>(NameLength4));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4) {
    return CLI_runApi(
        CLI_API_COLUMNS, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("CatalogName", reinterpret_cast<const char*>(CatalogName), NameLength1);
                CLI_traceLongArg("NameLength1", static_cast<long>(NameLength1));
                CLI_traceStringArg("SchemaName", reinterpret_cast<const char*>(SchemaName), NameLength2);
                CLI_traceLongArg("NameLength2", static_cast<long>(NameLength2));
                CLI_traceStringArg("TableName", reinterpret_cast<const char*>(TableName), NameLength3);
                CLI_traceLongArg("NameLength3", static_cast<long>(NameLength3));
                CLI_traceStringArg("ColumnName", reinterpret_cast<const char*>(ColumnName), NameLength4);
                CLI_traceLongArg("NameLength4", static_cast<long>(NameLength4));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved) {
    return CLI_runApi(
        CLI_API_STATISTICS, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceStringArg("CatalogName", reinterpret_cast<const char*>(CatalogName), NameLength1);
                CLI_traceLongArg("NameLength1", static_cast<long>(NameLength1));
                CLI_traceStringArg("SchemaName", reinterpret_cast<const char*>(SchemaName), NameLength2);
                CLI_traceLongArg("NameLength2", static_cast<long>(NameLength2));
                CLI_traceStringArg("TableName", reinterpret_cast<const char*>(TableName), NameLength3);
                CLI_traceLongArg("NameLength3", static_cast<long>(NameLength3));
                CLI_traceULongArg("Unique", static_cast<unsigned long>(Unique));
                CLI_traceULongArg("Reserved", static_cast<unsigned long>(Reserved));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType, SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3, SQLUSMALLINT Scope, SQLUSMALLINT Nullable) {
    return CLI_runApi(
        CLI_API_SPECIALCOLUMNS, StatementHandle, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("StatementHandle", StatementHandle);
                CLI_traceULongArg("IdentifierType", static_cast<unsigned long>(IdentifierType));
                CLI_traceStringArg("CatalogName", reinterpret_cast<const char*>(CatalogName), NameLength1);
                CLI_traceLongArg("NameLength1", static_cast<long>(NameLength1));
                CLI_traceStringArg("SchemaName", reinterpret_cast<const char*>(SchemaName), NameLength2);
                CLI_traceLongArg("NameLength2", static_cast<long>(NameLength2));
                CLI_traceStringArg("TableName", reinterpret_cast<const char*>(TableName), NameLength3);
                CLI_traceLongArg("NameLength3", static_cast<long>(NameLength3));
                CLI_traceULongArg("Scope", static_cast<unsigned long>(Scope));
                CLI_traceULongArg("Nullable", static_cast<unsigned long>(Nullable));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return CLI_runApi(
        CLI_API_PRIMARYKEYS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szCatalogName", reinterpret_cast<const char*>(szCatalogName), cbCatalogName);
                CLI_traceLongArg("cbCatalogName", static_cast<long>(cbCatalogName));
                CLI_traceStringArg("szSchemaName", reinterpret_cast<const char*>(szSchemaName), cbSchemaName);
                CLI_traceLongArg("cbSchemaName", static_cast<long>(cbSchemaName));
                CLI_traceStringArg("szTableName", reinterpret_cast<const char*>(szTableName), cbTableName);
                CLI_traceLongArg("cbTableName", static_cast<long>(cbTableName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName, SQLCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName, SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName, SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName, SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName, SQLSMALLINT cbFkTableName) {
    return CLI_runApi(
        CLI_API_FOREIGNKEYS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szPkCatalogName", reinterpret_cast<const char*>(szPkCatalogName), cbPkCatalogName);
                CLI_traceLongArg("cbPkCatalogName", static_cast<long>(cbPkCatalogName));
                CLI_traceStringArg("szPkSchemaName", reinterpret_cast<const char*>(szPkSchemaName), cbPkSchemaName);
                CLI_traceLongArg("cbPkSchemaName", static_cast<long>(cbPkSchemaName));
                CLI_traceStringArg("szPkTableName", reinterpret_cast<const char*>(szPkTableName), cbPkTableName);
                CLI_traceLongArg("cbPkTableName", static_cast<long>(cbPkTableName));
                CLI_traceStringArg("szFkCatalogName", reinterpret_cast<const char*>(szFkCatalogName), cbFkCatalogName);
                CLI_traceLongArg("cbFkCatalogName", static_cast<long>(cbFkCatalogName));
                CLI_traceStringArg("szFkSchemaName", reinterpret_cast<const char*>(szFkSchemaName), cbFkSchemaName);
                CLI_traceLongArg("cbFkSchemaName", static_cast<long>(cbFkSchemaName));
                CLI_traceStringArg("szFkTableName", reinterpret_cast<const char*>(szFkTableName), cbFkTableName);
                CLI_traceLongArg("cbFkTableName", static_cast<long>(cbFkTableName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return CLI_runApi(
        CLI_API_TABLEPRIVILEGES, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szCatalogName", reinterpret_cast<const char*>(szCatalogName), cbCatalogName);
                CLI_traceLongArg("cbCatalogName", static_cast<long>(cbCatalogName));
                CLI_traceStringArg("szSchemaName", reinterpret_cast<const char*>(szSchemaName), cbSchemaName);
                CLI_traceLongArg("cbSchemaName", static_cast<long>(cbSchemaName));
                CLI_traceStringArg("szTableName", reinterpret_cast<const char*>(szTableName), cbTableName);
                CLI_traceLongArg("cbTableName", static_cast<long>(cbTableName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return CLI_runApi(
        CLI_API_COLUMNPRIVILEGES, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szCatalogName", reinterpret_cast<const char*>(szCatalogName), cbCatalogName);
                CLI_traceLongArg("cbCatalogName", static_cast<long>(cbCatalogName));
                CLI_traceStringArg("szSchemaName", reinterpret_cast<const char*>(szSchemaName), cbSchemaName);
                CLI_traceLongArg("cbSchemaName", static_cast<long>(cbSchemaName));
                CLI_traceStringArg("szTableName", reinterpret_cast<const char*>(szTableName), cbTableName);
                CLI_traceLongArg("cbTableName", static_cast<long>(cbTableName));
                CLI_traceStringArg("szColumnName", reinterpret_cast<const char*>(szColumnName), cbColumnName);
                CLI_traceLongArg("cbColumnName", static_cast<long>(cbColumnName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName) {
    return CLI_runApi(
        CLI_API_PROCEDURES, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szCatalogName", reinterpret_cast<const char*>(szCatalogName), cbCatalogName);
                CLI_traceLongArg("cbCatalogName", static_cast<long>(cbCatalogName));
                CLI_traceStringArg("szSchemaName", reinterpret_cast<const char*>(szSchemaName), cbSchemaName);
                CLI_traceLongArg("cbSchemaName", static_cast<long>(cbSchemaName));
                CLI_traceStringArg("szProcName", reinterpret_cast<const char*>(szProcName), cbProcName);
                CLI_traceLongArg("cbProcName", static_cast<long>(cbProcName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName, SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName, SQLSMALLINT cbProcName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return CLI_runApi(
        CLI_API_PROCEDURECOLUMNS, hstmt, nullptr,
        [&](uint8_t is_exit) {
            if (!is_exit) {
                CLI_traceHandleArg("hstmt", hstmt);
                CLI_traceStringArg("szCatalogName", reinterpret_cast<const char*>(szCatalogName), cbCatalogName);
                CLI_traceLongArg("cbCatalogName", static_cast<long>(cbCatalogName));
                CLI_traceStringArg("szSchemaName", reinterpret_cast<const char*>(szSchemaName), cbSchemaName);
                CLI_traceLongArg("cbSchemaName", static_cast<long>(cbSchemaName));
                CLI_traceStringArg("szProcName", reinterpret_cast<const char*>(szProcName), cbProcName);
                CLI_traceLongArg("cbProcName", static_cast<long>(cbProcName));
                CLI_traceStringArg("szColumnName", reinterpret_cast<const char*>(szColumnName), cbColumnName);
                CLI_traceLongArg("cbColumnName", static_cast<long>(cbColumnName));
            }
        },
        [&](cli_api_call& call) -> int16_t {
            return CLI_notYetAvailable(&call);
        });
}
