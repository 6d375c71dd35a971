// Statement kinds: the code the classification of the statement text gives a
// statement (stmt_kind), read by execution, row counting and the SQLCA
// mapping, where the kind is also the mapping context. Result-source kinds:
// which producer fills a statement's rows (cli_catalog_kind).
#pragma once

#include <cstdint>

constexpr int16_t CLI_STMT_OTHER = 0;
constexpr int16_t CLI_STMT_ALTER = 1;
constexpr int16_t CLI_STMT_COMMIT = 2;
constexpr int16_t CLI_STMT_CONNECT = 3;
constexpr int16_t CLI_STMT_CREATE_INDEX = 5;
constexpr int16_t CLI_STMT_CREATE_TABLE = 6;
constexpr int16_t CLI_STMT_CREATE_VIEW = 7;
constexpr int16_t CLI_STMT_DELETE = 8;
constexpr int16_t CLI_STMT_DELETE_POSITIONED = 9;
constexpr int16_t CLI_STMT_DROP_PACKAGE = 10;
constexpr int16_t CLI_STMT_DROP_INDEX = 11;
constexpr int16_t CLI_STMT_DROP_TABLE = 12;
constexpr int16_t CLI_STMT_DROP_VIEW = 13;
constexpr int16_t CLI_STMT_GRANT = 14;
constexpr int16_t CLI_STMT_INSERT = 15;
constexpr int16_t CLI_STMT_REVOKE = 16;
constexpr int16_t CLI_STMT_ROLLBACK = 17;
constexpr int16_t CLI_STMT_SELECT = 18;
constexpr int16_t CLI_STMT_UPDATE = 19;
constexpr int16_t CLI_STMT_UPDATE_POSITIONED = 20;
constexpr int16_t CLI_STMT_RESULT_SET = 21;
constexpr int16_t CLI_STMT_FREE_LOCATOR_PARAM = 22;
constexpr int16_t CLI_STMT_FREE_LOCATOR = 23;
constexpr int16_t CLI_STMT_CALL = 24;
constexpr int16_t CLI_STMT_BEGIN_COMPOUND = 25;
constexpr int16_t CLI_STMT_BEGIN_COMPOUND_ATOMIC = 26;
constexpr int16_t CLI_STMT_END_COMPOUND_COMMIT = 27;
constexpr int16_t CLI_STMT_END_COMPOUND = 28;

// Kinds whose EXECUTE reports the rows it changed in sqlerrd[2].
constexpr bool CLI_isDataChangeKind(int16_t kind) {
    return kind == CLI_STMT_DELETE || kind == CLI_STMT_DELETE_POSITIONED ||
           kind == CLI_STMT_INSERT || kind == CLI_STMT_UPDATE || kind == CLI_STMT_UPDATE_POSITIONED;
}

// Result-source kinds (2 is not used).
constexpr int16_t CLI_RESULT_SERVER = 1;  // rows come from the server
constexpr int16_t CLI_RESULT_TYPE_INFO = 3;
constexpr int16_t CLI_RESULT_TABLES = 4;
constexpr int16_t CLI_RESULT_COLUMNS = 5;
constexpr int16_t CLI_RESULT_SPECIAL_COLUMNS = 6;
constexpr int16_t CLI_RESULT_STATISTICS = 7;
constexpr int16_t CLI_RESULT_PRIMARY_KEYS = 8;
constexpr int16_t CLI_RESULT_TABLE_PRIVILEGES = 9;
constexpr int16_t CLI_RESULT_COLUMN_PRIVILEGES = 10;
constexpr int16_t CLI_RESULT_FOREIGN_KEYS = 11;
constexpr int16_t CLI_RESULT_PROCEDURES = 12;
constexpr int16_t CLI_RESULT_PROCEDURE_COLUMNS = 13;
