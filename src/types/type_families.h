// The families of SQL and C types that converters and metrics treat alike.
#pragma once

#include <cstdint>

#include "base/type_codes.h"

// Single-byte character data: CHAR, VARCHAR, LONG VARCHAR and CLOB.
constexpr bool CLI_isCharacterSqlType(int16_t t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_CLOB;
}
// Bytes: BINARY, VARBINARY, LONG VARBINARY and BLOB.
constexpr bool CLI_isBinarySqlType(int16_t t) {
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY || t == SQL_BLOB;
}
// Double-byte character data: GRAPHIC, VARGRAPHIC, LONG VARGRAPHIC and DBCLOB.
constexpr bool CLI_isGraphicSqlType(int16_t t) {
    return t == SQL_GRAPHIC || t == SQL_VARGRAPHIC || t == SQL_LONGVARGRAPHIC || t == SQL_DBCLOB;
}
constexpr bool CLI_isDecimalSqlType(int16_t t) { return t == SQL_NUMERIC || t == SQL_DECIMAL; }
constexpr bool CLI_isLobSqlType(int16_t t) {
    return t == SQL_BLOB || t == SQL_CLOB || t == SQL_DBCLOB;
}
constexpr bool CLI_isLocatorSqlType(int16_t t) {
    return t == SQL_BLOB_LOCATOR || t == SQL_CLOB_LOCATOR || t == SQL_DBCLOB_LOCATOR;
}
constexpr bool CLI_isLocatorCType(int16_t t) {
    return t == SQL_C_BLOB_LOCATOR || t == SQL_C_CLOB_LOCATOR || t == SQL_C_DBCLOB_LOCATOR;
}
