// Catalog functions: the exported entry points. Each runs through the API
// frame and then the catalog query frame with its arguments.

#include <sql.h>
#include <sqlext.h>

#include "base/stmt_kinds.h"
#include "catalog/catalog_frame.h"
#include "frame/api_frame.h"
#include "frame/api_functions.h"
#include "frame/cli_trace_api.h"
#include "vyrcli.h"

namespace {

// Changes only the pointer type: no bytes are copied and null stays null. The result points into
// the application's buffer.
const char* text(const SQLCHAR* s) { return reinterpret_cast<const char*>(s); }

// Qualifier, schema and name of one table.
void setTable(cli_catalog_args& a, int first, const SQLCHAR* qualifier, SQLSMALLINT ql,
              const SQLCHAR* schema, SQLSMALLINT sl, const SQLCHAR* name, SQLSMALLINT nl) {
    // Fills three consecutive slots starting at `first`: 0 gives slots 0 to 2, 3 gives slots 3 to
    // 5. Each name and its length share an index, and the length is passed on unchecked, SQL_NTS
    // included.
    a.names[first] = text(qualifier);
    a.lengths[first] = ql;
    a.names[first + 1] = text(schema);
    a.lengths[first + 1] = sl;
    a.names[first + 2] = text(name);
    a.lengths[first + 2] = nl;
}

// Builds the arguments for one table plus an optional fourth string. Callers without a fourth
// string leave out the last two parameters, which gives a null `column` of length 0.
cli_catalog_args tableArgs(const SQLCHAR* qualifier, SQLSMALLINT ql, const SQLCHAR* schema,
                           SQLSMALLINT sl, const SQLCHAR* name, SQLSMALLINT nl,
                           const SQLCHAR* column = nullptr, SQLSMALLINT cl = 0) {
    // The empty braces initialise the whole block, so the fields a function does not set, such as
    // name slots 3 to 5 or `unique`, hold no leftover stack data.
    cli_catalog_args a{};
    setTable(a, 0, qualifier, ql, schema, sl, name, nl);
    a.column = text(column);
    a.column_length = cl;
    return a;
}

}  // namespace

// Lists tables. The fourth string is a table type and not a column name, but it travels in the
// same `column` field; the result kind passed along tells the two uses apart.
SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
    // Both lambdas capture the parameters by reference, so they can run only while this call is
    // active. The other entry points follow the same pattern: the API code, the handle, a trace
    // step and a work step.
    return CLI_runApi(
        CLI_API_TABLES, StatementHandle, nullptr,
        [&](uint8_t is_exit, int16_t rc) {
            // One callback serves both ends of the call. `rc` is read only on exit; on entry the
            // raw arguments are traced as the application passed them.
            if (!is_exit)
                CLI_traceEnterSQLTables(StatementHandle, CatalogName, NameLength1, SchemaName,
                                        NameLength2, TableName, NameLength3, TableType,
                                        NameLength4);
            else CLI_traceLeaveReturnOnly("SQLTables", rc);
        },
        [&](cli_api_call& call) -> int16_t {
            // The argument block holds pointers to the application's strings, so those strings
            // must stay unchanged until the frame returns.
            return CLI_catalogCallFrame(&call, CLI_RESULT_TABLES,
                                        tableArgs(CatalogName, NameLength1, SchemaName, NameLength2,
                                                  TableName, NameLength3, TableType, NameLength4));
        });
}

// Lists columns. It takes the same path as SQLTables, with a column name as the fourth string and
// its own result kind.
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
        [&](cli_api_call& call) -> int16_t {
            // API code, trace function and result kind are three separate choices in each entry
            // point. A new function copied from this one has to change all of them, because a
            // mismatch still compiles.
            return CLI_catalogCallFrame(&call, CLI_RESULT_COLUMNS,
                                        tableArgs(CatalogName, NameLength1, SchemaName, NameLength2,
                                                  TableName, NameLength3, ColumnName, NameLength4));
        });
}

// Lists index and table statistics. There is no fourth string here; two numeric options follow the
// table name instead.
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
        [&](cli_api_call& call) -> int16_t {
            // A named block is needed because tableArgs covers only the strings. The numeric
            // options are added before the block is handed to the frame.
            cli_catalog_args a = tableArgs(CatalogName, NameLength1, SchemaName, NameLength2,
                                           TableName, NameLength3);
            a.unique = Unique;
            // The parameter is called `Reserved` in the signature, but its value is used: it
            // reaches the frame as the accuracy option.
            a.accuracy = Reserved;
            return CLI_catalogCallFrame(&call, CLI_RESULT_STATISTICS, a);
        });
}

// Lists the columns that identify a row or that change with it. The identifier type comes before
// the names in the signature, so the arguments do not line up by position with those of the other
// functions.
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
        [&](cli_api_call& call) -> int16_t {
            // Starts at the catalog name and leaves out the identifier type, which is a number and
            // has its own field below.
            cli_catalog_args a = tableArgs(CatalogName, NameLength1, SchemaName, NameLength2,
                                           TableName, NameLength3);
            // The three options are passed on as the application gave them; this function does not
            // check their ranges.
            a.col_type = IdentifierType;
            a.scope = Scope;
            a.nullable = Nullable;
            return CLI_catalogCallFrame(&call, CLI_RESULT_SPECIAL_COLUMNS, a);
        });
}

// Lists the primary key columns of one table, with the three table names as its only input.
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
        [&](cli_api_call& call) -> int16_t {
            // `column` is null with length 0 here, through the defaults of tableArgs.
            return CLI_catalogCallFrame(&call, CLI_RESULT_PRIMARY_KEYS,
                                        tableArgs(szCatalogName, cbCatalogName, szSchemaName,
                                                  cbSchemaName, szTableName, cbTableName));
        });
}

// Lists foreign keys between two tables. It is the one function here that takes two full table
// names, so it is also the one that fills name slots 3 to 5.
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
        [&](cli_api_call& call) -> int16_t {
            // The primary key table goes to slots 0 to 2, where the other functions put their only
            // table.
            cli_catalog_args a = tableArgs(szPkCatalogName, cbPkCatalogName, szPkSchemaName,
                                           cbPkSchemaName, szPkTableName, cbPkTableName);
            // The foreign key table goes to slots 3 to 5: qualifier in 3, schema in 4, name in 5.
            // Swapping the two groups would still compile, but would exchange the roles of the
            // tables.
            setTable(a, 3, szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName,
                     szFkTableName, cbFkTableName);
            return CLI_catalogCallFrame(&call, CLI_RESULT_FOREIGN_KEYS, a);
        });
}

// Lists the privileges on tables. Its parameters match those of SQLPrimaryKeys exactly, so only
// the API code, the trace function and the result kind separate the two.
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
        [&](cli_api_call& call) -> int16_t {
            // The temporary block lasts until the end of this return statement, that is, until the
            // frame has returned.
            return CLI_catalogCallFrame(&call, CLI_RESULT_TABLE_PRIVILEGES,
                                        tableArgs(szCatalogName, cbCatalogName, szSchemaName,
                                                  cbSchemaName, szTableName, cbTableName));
        });
}

// Lists the privileges on columns. The column name limits the result within the table named by the
// first three strings.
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
        [&](cli_api_call& call) -> int16_t {
            // The column name and its length must come last, after the three table pairs. All four
            // pairs have the same types, so the compiler does not notice a wrong order.
            return CLI_catalogCallFrame(
                &call, CLI_RESULT_COLUMN_PRIVILEGES,
                tableArgs(szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                          cbTableName, szColumnName, cbColumnName));
        });
}

// Lists stored procedures. The frame receives the same argument block as for tables.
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
        [&](cli_api_call& call) -> int16_t {
            // The procedure name takes slot 2, the place of a table name. Code that reads the
            // block needs the result kind to know which one it holds.
            return CLI_catalogCallFrame(&call, CLI_RESULT_PROCEDURES,
                                        tableArgs(szCatalogName, cbCatalogName, szSchemaName,
                                                  cbSchemaName, szProcName, cbProcName));
        });
}

// Lists the parameters and result columns of procedures. It combines the procedure name of
// SQLProcedures with the fourth string of SQLColumns.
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
        [&](cli_api_call& call) -> int16_t {
            // Slot 2 holds the procedure name, and `column` holds the name of a parameter or
            // column of that procedure.
            return CLI_catalogCallFrame(
                &call, CLI_RESULT_PROCEDURE_COLUMNS,
                tableArgs(szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName,
                          cbProcName, szColumnName, cbColumnName));
        });
}
