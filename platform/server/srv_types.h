// Declared column types of the local server: parsed from DDL, kept in the
// SQLite column's declared type name, and described as SQLDA types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "srv_scanner.h"

namespace vyrsrv {

enum class TypeId : uint8_t {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Real,
    Double,
    Decimal,
    Char,
    VarChar,
    LongVarChar,
    Graphic,
    VarGraphic,
    LongVarGraphic,
    Date,
    Time,
    Timestamp,
    Blob,
    Clob,
    DbClob,
};

// SQLDA type codes used by the server.
enum : int16_t {
    SQLDA_DATE = 384,
    SQLDA_TIME = 388,
    SQLDA_TIMESTAMP = 392,
    SQLDA_BLOB = 404,
    SQLDA_CLOB = 408,
    SQLDA_DBCLOB = 412,
    SQLDA_VARCHAR = 448,
    SQLDA_CHAR = 452,
    SQLDA_LONGVARCHAR = 456,
    SQLDA_CSTRING = 460,
    SQLDA_VARGRAPHIC = 464,
    SQLDA_GRAPHIC = 468,
    SQLDA_LONGVARGRAPHIC = 472,
    SQLDA_FLOAT = 480,
    SQLDA_DECIMAL = 484,
    SQLDA_BIGINT = 492,
    SQLDA_INTEGER = 496,
    SQLDA_SMALLINT = 500,
    SQLDA_BLOB_FILE = 804,
    SQLDA_CLOB_FILE = 808,
    SQLDA_DBCLOB_FILE = 812,
    SQLDA_BLOB_LOCATOR = 960,
    SQLDA_CLOB_LOCATOR = 964,
    SQLDA_DBCLOB_LOCATOR = 968,
};

constexpr uint32_t kLongVarCharMax = 32700;
constexpr uint32_t kLongVarGraphicMax = 16350;
constexpr uint32_t kVarCharMax = 32672;

struct DeclType {
    TypeId id = TypeId::Unknown;
    uint32_t length = 0;    // characters (graphic: double-byte characters), LOB bytes
    uint8_t precision = 0;  // DECIMAL
    uint8_t scale = 0;
    bool bit_data = false;  // FOR BIT DATA
    bool not_null = false;  // filled by describe from the column's metadata

    bool isCharacter() const {
        return id == TypeId::Char || id == TypeId::VarChar || id == TypeId::LongVarChar ||
               id == TypeId::Clob;
    }
    bool isGraphic() const {
        return id == TypeId::Graphic || id == TypeId::VarGraphic || id == TypeId::LongVarGraphic ||
               id == TypeId::DbClob;
    }
    bool isLob() const { return id == TypeId::Blob || id == TypeId::Clob || id == TypeId::DbClob; }
    bool isNumeric() const {
        return id == TypeId::SmallInt || id == TypeId::Integer || id == TypeId::BigInt ||
               id == TypeId::Real || id == TypeId::Double || id == TypeId::Decimal;
    }
};

// Parses a type as written in DDL starting at tokens[pos]; on success pos is
// moved past it. Errors (a type with no meaning, a length out of range) give
// false with *bad_length set when the length was the fault.
bool parseSqlType(const std::vector<Token>& tokens, size_t& pos, DeclType& out, bool* bad_length);

// The SQLite column type name that carries the declared type, with the
// collation that the type needs (empty when none).
std::string encodeSqliteType(const DeclType& t);
const char* collationFor(const DeclType& t);

// Reads back a declared type from SQLite's declared type name; Unknown when
// the name is none of ours.
DeclType decodeSqliteType(const char* decl);

// The type as the server describes it: SQLDA type (not nullable), sqllen and
// code page; LOB lengths go to *lob_length.
struct SqldaDescription {
    int16_t sqltype;
    int16_t sqllen;
    uint32_t code_page;
    uint32_t lob_length;
};
SqldaDescription describeType(const DeclType& t, uint32_t db_code_page);

// The type's text as the catalog and messages show it, such as DECIMAL(31,5).
std::string typeName(const DeclType& t);

}  // namespace vyrsrv
