// Type codes of the driver: the SQL types and C types of the call-level
// interface (standard codes from the system ODBC headers, extensions from
// vyrcli.h), the C value layouts, and the SQLDA type codes the runtime
// exchanges in every descriptor variable.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "vyrcli.h"

// ---- SQLDA type codes --------------------------------------------------------
// The low bit set means the variable has a null indicator; every code has an
// odd, nullable twin.
constexpr int16_t CLI_SQLDA_NULLABLE = 1;

constexpr int16_t CLI_SQLDA_DATE = 384;       // "yyyy-mm-dd"
constexpr int16_t CLI_SQLDA_TIME = 388;       // "hh.mm.ss"
constexpr int16_t CLI_SQLDA_TIMESTAMP = 392;  // "yyyy-mm-dd-hh.mm.ss.nnnnnn"
constexpr int16_t CLI_SQLDA_BLOB = 404;       // length in the extended variable
constexpr int16_t CLI_SQLDA_CLOB = 408;
constexpr int16_t CLI_SQLDA_DBCLOB = 412;
constexpr int16_t CLI_SQLDA_VARCHAR = 448;      // 2-byte length, then the bytes
constexpr int16_t CLI_SQLDA_CHAR = 452;         // fixed-length bytes
constexpr int16_t CLI_SQLDA_LONGVARCHAR = 456;  // 2-byte length, then the bytes
constexpr int16_t CLI_SQLDA_CSTRING = 460;      // NUL-terminated (static host variables)
constexpr int16_t CLI_SQLDA_VARGRAPHIC = 464;   // 2-byte length in characters
constexpr int16_t CLI_SQLDA_GRAPHIC = 468;      // fixed-length double-byte characters
constexpr int16_t CLI_SQLDA_LONGVARGRAPHIC = 472;
constexpr int16_t CLI_SQLDA_FLOAT = 480;    // 8-byte IEEE (REAL values too)
constexpr int16_t CLI_SQLDA_DECIMAL = 484;  // packed; length = precision | scale << 8
constexpr int16_t CLI_SQLDA_INTEGER = 496;
constexpr int16_t CLI_SQLDA_SMALLINT = 500;
constexpr int16_t CLI_SQLDA_BLOB_FILE = 804;  // data points at a cli_file_ref
constexpr int16_t CLI_SQLDA_CLOB_FILE = 808;
constexpr int16_t CLI_SQLDA_DBCLOB_FILE = 812;
constexpr int16_t CLI_SQLDA_BLOB_LOCATOR = 960;  // unsigned 32-bit locator
constexpr int16_t CLI_SQLDA_CLOB_LOCATOR = 964;
constexpr int16_t CLI_SQLDA_DBCLOB_LOCATOR = 968;

// The SQLDA type without its nullable bit.
constexpr int16_t CLI_sqldaBaseType(int16_t sqlda_type) {
    return static_cast<int16_t>(sqlda_type & ~CLI_SQLDA_NULLABLE);
}
constexpr bool CLI_isNullableSqldaType(int16_t sqlda_type) {
    return (sqlda_type & CLI_SQLDA_NULLABLE) != 0;
}
// A large-object SQLDA type (404, 408, 412, either parity): its length lives
// in the extended variable of a doubled area.
constexpr bool CLI_isLobSqldaType(int16_t sqlda_type) {
    int16_t base = CLI_sqldaBaseType(sqlda_type);
    return base == CLI_SQLDA_BLOB || base == CLI_SQLDA_CLOB || base == CLI_SQLDA_DBCLOB;
}

// ---- Decimal length word -----------------------------------------------------
constexpr int16_t CLI_packDecimalLength(uint8_t precision, uint8_t scale) {
    return static_cast<int16_t>(precision | (scale << 8));
}
constexpr uint8_t CLI_decimalPrecision(int32_t length) {
    return static_cast<uint8_t>(length & 0xFF);
}
constexpr uint8_t CLI_decimalScale(int32_t length) {
    return static_cast<uint8_t>((length >> 8) & 0xFF);
}

// ---- C value layouts -----------------------------------------------------------
// The date, time and timestamp structures of application buffers are the
// system headers' DATE_STRUCT, TIME_STRUCT and TIMESTAMP_STRUCT.
static_assert(sizeof(DATE_STRUCT) == 6, "date structure: year, month, day");
static_assert(sizeof(TIME_STRUCT) == 6, "time structure: hour, minute, second");
static_assert(sizeof(TIMESTAMP_STRUCT) == 16, "timestamp structure");
static_assert(offsetof(TIMESTAMP_STRUCT, fraction) == 12, "timestamp fraction");

// ---- Character-type lookups ----------------------------------------------------
// Kinds of CLI_lookupCharTypeMapping.
constexpr int16_t CLI_CHAR_LOOKUP_BY_SQLDA = 1;      // SQLDA type -> SQL type
constexpr int16_t CLI_CHAR_LOOKUP_C_TO_SQLDA = 3;    // C type and length -> SQLDA type
constexpr int16_t CLI_CHAR_LOOKUP_C_TO_SQL = 4;      // C type and length -> SQL type
constexpr int16_t CLI_CHAR_LOOKUP_SQL_TO_SQLDA = 5;  // SQL type -> SQLDA type

// ---- Older SQL type codes -------------------------------------------------------
// Codes of earlier releases, folded wherever an application names an SQL
// type: -8, -9, -10 to the graphic types, 30 and 40 to BLOB and CLOB.
constexpr int16_t CLI_foldOldSqlType(int16_t sql_type) {
    switch (sql_type) {
        case -8: return SQL_GRAPHIC;
        case -9: return SQL_VARGRAPHIC;
        case -10: return SQL_LONGVARGRAPHIC;
        case 30: return SQL_BLOB;
        case 40: return SQL_CLOB;
        default: return sql_type;
    }
}

// ---- Conversion directions -----------------------------------------------------
constexpr int16_t CLI_CONV_TO_SQL = 4;  // parameters
constexpr int16_t CLI_CONV_TO_C = 6;    // fetch and get-data
