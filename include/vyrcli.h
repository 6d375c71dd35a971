// The driver's exported interface beyond unixODBC's <sql.h>/<sqlext.h>:
// extension functions, type codes, options and attributes. Widths follow
// unixODBC's 64-bit headers.
#pragma once

#include <sql.h>
#include <sqlext.h>

#ifdef __cplusplus
extern "C" {
#endif

// ===== Type codes: SQL types, C types and their extensions =====
// Double-byte character (graphic) SQL types.
#define SQL_GRAPHIC (-95)
#define SQL_VARGRAPHIC (-96)
#define SQL_LONGVARGRAPHIC (-97)
// Large-object SQL types.
#define SQL_BLOB (-98)
#define SQL_CLOB (-99)
#define SQL_DBCLOB (-350)
// Large-object locator SQL types.
#define SQL_BLOB_LOCATOR 31
#define SQL_CLOB_LOCATOR 41
#define SQL_DBCLOB_LOCATOR (-351)

// C type of double-byte character buffers (2 bytes per character).
#define SQL_C_DBCHAR (-350)
// C types of large-object locators (unsigned 32-bit values).
#define SQL_C_BLOB_LOCATOR 31
#define SQL_C_CLOB_LOCATOR 41
#define SQL_C_DBCLOB_LOCATOR (-351)

// ===== end of type codes =====

// ===== Options, attributes and information types =====
// (section kept by the connection and statement option modules)

// Connection and statement options of the driver (SQLSetConnectOption,
// SQLSetStmtOption and their getters). Values are SQLULEN; SQL_CURRENT_SCHEMA
// takes a pointer to a NUL-terminated text.
#define SQL_CURSOR_HOLD 1250
#define SQL_NODESCRIBE_OUTPUT 1251
#define SQL_WCHARTYPE 1252
#define SQL_LONGDATA_COMPAT 1253
#define SQL_CURRENT_SCHEMA 1254
#define SQL_CONNECTTYPE 1255
#define SQL_SYNC_POINT 1256
#define SQL_ALT_RUNTIME_CALLS 1257
#define SQL_VYREXPLAIN 1258
#define SQL_VYRESTIMATE 1259
#define SQL_PARAMOPT_ATOMIC 1260
#define SQL_STMTTXN_ISOLATION 1261
#define SQL_MAXCONN 1262
#define SQL_REPLACE_PARAM_VALUE 1263
#define SQL_NODESCRIBE_INPUT 1264
#define SQL_CLOSE_OPEN 1265
#define SQL_MOVE_PARAMS_TO 1266
#define SQL_MOVE_RESULT_TO 1267
// SQLGetStmtOption: the kind of the statement's SQL text.
#define SQL_STMT_FUNCTION_KIND (-42)

// The ODBC 2 number of the outer-join capabilities (3.x headers give 115).
#undef SQL_OJ_CAPABILITIES
#define SQL_OJ_CAPABILITIES 65003

// Environment attributes of the driver (SQLSetEnvAttr, SQLGetEnvAttr).
#define SQL_ATTR_SMALL_ALLOC 1263
// Writes one entry of vyrcli.ini: the value is a text "section:key=value"
// (an empty value deletes the key). Also accepted without an environment.
#define SQL_ATTR_WRITE_INI (-42)
#define SQL_ATTR_BUILD_DATE (-13)
#define SQL_ATTR_JDBC_TRACE 1271
#define SQL_ATTR_JDBC_TRACE_PATHNAME 1272
#define SQL_ATTR_JDBC_TRACE_FLUSH 1273
#define SQL_ATTR_PROCESS_ID 1274

// ===== end of options =====

// ===== Result sets =====
// SQLColAttributes: the distinct type of a column (a text).
#define SQL_COLUMN_DISTINCT_TYPE 1250
// File options of SQLBindFileToCol and SQLBindFileToParam.
#define SQL_FILE_READ 2
#define SQL_FILE_CREATE 8
#define SQL_FILE_OVERWRITE 16
#define SQL_FILE_APPEND 32
// ===== end of result sets =====

// ===== Extension functions =====
// (section kept by the frame)

// The runtime's SQL communication area (136 bytes).
struct SQLCA;

// Function ids of the extension functions (SQLGetFunctions, timer).
#ifndef SQL_API_SQLGETLENGTH
#define SQL_API_SQLGETLENGTH 1022
#endif
#ifndef SQL_API_SQLGETPOSITION
#define SQL_API_SQLGETPOSITION 1023
#endif
#ifndef SQL_API_SQLGETSUBSTRING
#define SQL_API_SQLGETSUBSTRING 1024
#endif
#ifndef SQL_API_SQLBINDFILETOCOL
#define SQL_API_SQLBINDFILETOCOL 1250
#endif
#ifndef SQL_API_SQLBINDFILETOPARAM
#define SQL_API_SQLBINDFILETOPARAM 1251
#endif
#ifndef SQL_API_SQLSETCOLATTRIBUTES
#define SQL_API_SQLSETCOLATTRIBUTES 1252
#endif
#ifndef SQL_API_SQLGETSQLCA
#define SQL_API_SQLGETSQLCA 1253
#endif
#ifndef SQL_API_SQLSETCONNECTION
#define SQL_API_SQLSETCONNECTION 1254
#endif

// Connections.
SQLRETURN SQL_API SQLSetConnection(SQLHDBC hdbc);

// Diagnostics: the SQLCA of the last runtime call on a handle.
SQLRETURN SQL_API SQLGetSQLCA(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, struct SQLCA* pSqlca);

// Result columns described by the application.
SQLRETURN SQL_API SQLSetColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                      SQLSMALLINT cbColName, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                      SQLSMALLINT ibScale, SQLSMALLINT fNullable);

// Columns and parameters bound to files.
SQLRETURN SQL_API SQLBindFileToCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* FileName,
                                   SQLSMALLINT* FileNameLength, SQLUINTEGER* FileOptions,
                                   SQLSMALLINT MaxFileNameLength, SQLLEN* StringLength,
                                   SQLLEN* IndicatorValue);
SQLRETURN SQL_API SQLBindFileToParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fSqlType,
                                     SQLCHAR* FileName, SQLSMALLINT* FileNameLength,
                                     SQLUINTEGER* FileOptions, SQLSMALLINT MaxFileNameLength,
                                     SQLLEN* IndicatorValue);

// Large-object locators.
SQLRETURN SQL_API SQLGetLength(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                               SQLLEN* pcbValue, SQLLEN* piIndicatorValue);
SQLRETURN SQL_API SQLGetPosition(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                 SQLINTEGER iPatternLocator, SQLCHAR* pszPatternLiteral,
                                 SQLINTEGER cbPatternLiteral, SQLINTEGER iStartSearchAt,
                                 SQLINTEGER* piLocatedAt, SQLLEN* piIndicatorValue);
SQLRETURN SQL_API SQLGetSubString(SQLHSTMT hstmt, SQLSMALLINT fCType, SQLINTEGER iLocator,
                                  SQLUINTEGER iFrom, SQLUINTEGER iLength, SQLSMALLINT fCTypeTarget,
                                  SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue,
                                  SQLLEN* piIndicatorValue);

// Configuration file vyrcli.ini. `map` is a 512-byte code-page map or null
// for the process's code page. A null section lists the section names.
SQLUINTEGER CLI_iniReadStr(const char* file_name, const char* section, const char* key,
                           char* buffer, SQLUINTEGER buffer_size, const char* default_text,
                           const unsigned char* map);
SQLSMALLINT CLI_iniReadShort(const char* file_name, const char* section, const char* key,
                             SQLSMALLINT default_value, const unsigned char* map);
SQLINTEGER CLI_iniReadLong(const char* file_name, const char* section, const char* key,
                           SQLINTEGER default_value, const unsigned char* map);
// A null value deletes the key. 0, or -1 when the file cannot be rewritten,
// memory fails, or a name or value holds a character the file cannot keep.
SQLSMALLINT CLI_iniWriteStr(const char* file_name, const char* section, const char* key,
                            const char* value, const unsigned char* map);
SQLSMALLINT CLI_iniWriteShort(const char* file_name, const char* section, const char* key,
                              SQLSMALLINT value, const unsigned char* map);
SQLSMALLINT CLI_iniWriteLong(const char* file_name, const char* section, const char* key,
                             SQLINTEGER value, const unsigned char* map);

// Markers of the driver's code: each returns its own address.
void* sqlzdyn(void);
void* sqlzdyn2(void);
// Does nothing.
void LoadByOrdinal(void);

// ===== end of extension functions =====

#ifdef __cplusplus
}
#endif
