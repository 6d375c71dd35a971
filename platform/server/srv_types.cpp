/*
 * Converts column types between the forms they take here: SQL tokens, DeclType, the type name in a
 * SQLite declaration, and the SQLDA entry sent to describe a column. DeclType sits in the middle:
 * parseSqlType fills it from scanner tokens and decodeSqliteType from a declared type, while
 * encodeSqliteType, describeType and typeName render it. The functions share no state, but
 * encodeSqliteType and decodeSqliteType must know the same names, or a type written by one is lost
 * when the other reads it back.
 */
#include "srv_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyrsrv {
namespace {

// Reads an unsigned count and moves pos past it; on failure both pos and value stay as they were.
// With lob_units, an identifier K, M or G after the number multiplies it and is consumed too, so 1
// followed by M gives 1 * 1024 * 1024 = 1048576.
bool readCount(const std::vector<Token>& tk, size_t& pos, uint64_t& value, bool lob_units) {
    if (pos >= tk.size() || tk[pos].kind != TokKind::Number) return false;
    const std::string& txt = tk[pos].text;
    // Number tokens with anything but digits, such as 1.5, are no count.
    for (char c : txt)
        if (c < '0' || c > '9') return false;
    // Twelve digits always fit 64 bits, so strtoull cannot saturate.
    if (txt.size() > 12) return false;
    value = std::strtoull(txt.c_str(), nullptr, 10);
    ++pos;
    if (lob_units && pos < tk.size() && tk[pos].kind == TokKind::Ident) {
        if (tk[pos].upper == "K") {
            value *= 1024;
            ++pos;
        } else if (tk[pos].upper == "M") {
            value *= 1024 * 1024;
            ++pos;
        } else if (tk[pos].upper == "G") {
            value *= 1024ull * 1024 * 1024;
            ++pos;
        }
    }
    return true;
}

// The bounds test lets callers look ahead freely: a position past the last token simply does not
// match. isW keeps the same rule for words.
bool isOp(const std::vector<Token>& tk, size_t pos, const char* op) {
    return pos < tk.size() && tk[pos].kind == TokKind::Op && tk[pos].text == op;
}
bool isW(const std::vector<Token>& tk, size_t pos, const char* w) {
    return pos < tk.size() && isWord(tk[pos], w);
}

// "(n)" with its bounds; absent gives `dflt`.
bool readLength(const std::vector<Token>& tk, size_t& pos, uint64_t dflt, uint64_t max,
                bool lob_units, uint32_t& out, bool* bad) {
    // Stays in force when no parenthesis follows, and then passes through the same range check as
    // a written length.
    uint64_t v = dflt;
    if (isOp(tk, pos, "(")) {
        size_t p = pos + 1;
        if (!readCount(tk, p, v, lob_units) || !isOp(tk, p, ")")) return false;
        pos = p + 1;
    }
    // Only a well-formed length outside 1..max sets bad; malformed parentheses return false
    // without it. For CHAR, with a max of 254, CHAR(255) and CHAR(0) both end here.
    if (v < 1 || v > max) {
        if (bad) *bad = true;
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Parses the type that starts at pos. It works on the copies p and t and assigns pos and out only
// at the end, so after false the caller can try another reading of the same tokens. bad, which may
// be null, tells a type with an impossible number, such as FLOAT(60) or DECIMAL(5,9), from
// something that is no type. It is set but never cleared here, so the caller must start it at
// false.
bool parseSqlType(const std::vector<Token>& tk, size_t& pos, DeclType& out, bool* bad) {
    if (pos >= tk.size() || tk[pos].kind != TokKind::Ident) return false;
    size_t p = pos;
    // A reference to the first word's text; it keeps naming that word after p moves on, which the
    // BINARY branch relies on.
    const std::string& w = tk[p].upper;
    DeclType t;
    ++p;
    if (w == "SMALLINT") t.id = TypeId::SmallInt;
    else if (w == "INTEGER" || w == "INT") t.id = TypeId::Integer;
    else if (w == "BIGINT") t.id = TypeId::BigInt;
    else if (w == "REAL") t.id = TypeId::Real;
    else if (w == "DOUBLE") {
        t.id = TypeId::Double;
        if (isW(tk, p, "PRECISION")) ++p;
    } else if (w == "FLOAT") {
        t.id = TypeId::Double;
        if (isOp(tk, p, "(")) {
            uint64_t n = 0;
            size_t q = p + 1;
            if (!readCount(tk, q, n, false) || !isOp(tk, q, ")")) return false;
            if (n < 1 || n > 53) {
                if (bad) *bad = true;
                return false;
            }
            // The number is a binary precision and only selects the size: FLOAT(24) becomes Real,
            // FLOAT(25) and a bare FLOAT become Double.
            if (n <= 24) t.id = TypeId::Real;
            p = q + 1;
        }
    } else if (w == "DECIMAL" || w == "DEC" || w == "NUMERIC" || w == "NUM") {
        t.id = TypeId::Decimal;
        // A bare DECIMAL is DECIMAL(5,0), and DECIMAL(9) keeps scale 0.
        uint64_t prec = 5, sc = 0;
        if (isOp(tk, p, "(")) {
            size_t q = p + 1;
            if (!readCount(tk, q, prec, false)) return false;
            if (isOp(tk, q, ",")) {
                ++q;
                if (!readCount(tk, q, sc, false)) return false;
            }
            if (!isOp(tk, q, ")")) return false;
            p = q + 1;
        }
        // Checked once for written and default values alike; the limit of 31 also makes the
        // narrowing to uint8_t below lossless.
        if (prec < 1 || prec > 31 || sc > prec) {
            if (bad) *bad = true;
            return false;
        }
        t.precision = static_cast<uint8_t>(prec);
        t.scale = static_cast<uint8_t>(sc);
    } else if (w == "CHAR" || w == "CHARACTER") {
        if (isW(tk, p, "VARYING")) {
            ++p;
            t.id = TypeId::VarChar;
            // The length is mandatory for varying types. Without this test readLength would
            // quietly accept its default of 1.
            if (!isOp(tk, p, "(")) return false;
            if (!readLength(tk, p, 1, kVarCharMax, false, t.length, bad)) return false;
        } else if (isW(tk, p, "LARGE") && isW(tk, p + 1, "OBJECT")) {
            p += 2;
            t.id = TypeId::Clob;
            // A large object without a length gets 1048576, the same as writing 1M.
            if (!readLength(tk, p, 1048576, 2147483647, true, t.length, bad)) return false;
        } else {
            t.id = TypeId::Char;
            // A bare CHAR means CHAR(1).
            if (!readLength(tk, p, 1, 254, false, t.length, bad)) return false;
        }
    } else if (w == "VARCHAR") {
        t.id = TypeId::VarChar;
        if (!isOp(tk, p, "(")) return false;
        if (!readLength(tk, p, 1, kVarCharMax, false, t.length, bad)) return false;
    } else if (w == "LONG") {
        if (isW(tk, p, "VARCHAR")) {
            ++p;
            t.id = TypeId::LongVarChar;
            t.length = kLongVarCharMax;
        } else if (isW(tk, p, "VARGRAPHIC")) {
            ++p;
            t.id = TypeId::LongVarGraphic;
            t.length = kLongVarGraphicMax;
        } else return false;
    } else if (w == "GRAPHIC") {
        t.id = TypeId::Graphic;
        if (!readLength(tk, p, 1, 127, false, t.length, bad)) return false;
    } else if (w == "VARGRAPHIC") {
        t.id = TypeId::VarGraphic;
        if (!isOp(tk, p, "(")) return false;
        if (!readLength(tk, p, 1, 16336, false, t.length, bad)) return false;
    } else if (w == "DATE") t.id = TypeId::Date;
    else if (w == "TIME") t.id = TypeId::Time;
    else if (w == "TIMESTAMP") t.id = TypeId::Timestamp;
    else if (w == "BLOB" || (w == "BINARY" && isW(tk, p, "LARGE") && isW(tk, p + 1, "OBJECT"))) {
        // The branch condition has already matched LARGE and OBJECT, so both can be skipped;
        // BINARY without them falls through to the final return false.
        if (w == "BINARY") p += 2;
        t.id = TypeId::Blob;
        if (!readLength(tk, p, 1048576, 2147483647, true, t.length, bad)) return false;
    } else if (w == "CLOB") {
        t.id = TypeId::Clob;
        if (!readLength(tk, p, 1048576, 2147483647, true, t.length, bad)) return false;
    } else if (w == "DBCLOB") {
        t.id = TypeId::DbClob;
        // The maximum is half that of CLOB, rounded down, just as GRAPHIC allows 127 where CHAR
        // allows 254.
        if (!readLength(tk, p, 1048576, 1073741823, true, t.length, bad)) return false;
    } else {
        return false;
    }
    // Character qualifiers.
    if (t.id == TypeId::Char || t.id == TypeId::VarChar || t.id == TypeId::LongVarChar) {
        // DATA is checked before anything is consumed, so a FOR that starts some other clause
        // stays in place for the caller.
        if (isW(tk, p, "FOR") && isW(tk, p + 2, "DATA")) {
            if (isW(tk, p + 1, "BIT")) {
                t.bit_data = true;
                p += 3;
            } else if (isW(tk, p + 1, "SBCS") || isW(tk, p + 1, "MIXED")) p += 3;
        }
    }
    // The CCSID number is accepted after whichever type was read and then dropped; DeclType does
    // not record it.
    if (isW(tk, p, "CCSID") && p + 1 < tk.size() && tk[p + 1].kind == TokKind::Number) p += 2;
    out = t;
    pos = p;
    return true;
}

// Builds the declared type that decodeSqliteType reads back. SQLite derives a column's affinity
// from substrings of this name: the _TEXT suffix gives decimals, dates and graphic types TEXT
// affinity, where a plain DECIMAL would get NUMERIC and could have its stored digits converted to
// a number. Underscores replace spaces because the decoder ends the name at the first space.
std::string encodeSqliteType(const DeclType& t) {
    char buf[64];
    const char* bit = t.bit_data ? "_BIT" : "";
    switch (t.id) {
        case TypeId::SmallInt: return "SMALLINT";
        case TypeId::Integer: return "INTEGER";
        case TypeId::BigInt: return "BIGINT";
        case TypeId::Real: return "REAL";
        case TypeId::Double: return "DOUBLE";
        case TypeId::Decimal:
            std::snprintf(buf, sizeof buf, "DECIMAL_TEXT(%u,%u)",
                          static_cast<unsigned>(t.precision), static_cast<unsigned>(t.scale));
            return buf;
        case TypeId::Char: std::snprintf(buf, sizeof buf, "CHAR%s(%u)", bit, t.length); return buf;
        case TypeId::VarChar:
            std::snprintf(buf, sizeof buf, "VARCHAR%s(%u)", bit, t.length);
            return buf;
        case TypeId::LongVarChar: return t.bit_data ? "LONG_VARCHAR_BIT" : "LONG_VARCHAR";
        case TypeId::Graphic:
            std::snprintf(buf, sizeof buf, "GRAPHIC_TEXT(%u)", t.length);
            return buf;
        case TypeId::VarGraphic:
            std::snprintf(buf, sizeof buf, "VARGRAPHIC_TEXT(%u)", t.length);
            return buf;
        case TypeId::LongVarGraphic: return "LONG_VARGRAPHIC_TEXT";
        case TypeId::Date: return "DATE_TEXT";
        case TypeId::Time: return "TIME_TEXT";
        case TypeId::Timestamp: return "TIMESTAMP_TEXT";
        case TypeId::Blob: std::snprintf(buf, sizeof buf, "BLOB(%u)", t.length); return buf;
        case TypeId::Clob: std::snprintf(buf, sizeof buf, "CLOB(%u)", t.length); return buf;
        case TypeId::DbClob: std::snprintf(buf, sizeof buf, "DBCLOB(%u)", t.length); return buf;
        case TypeId::Unknown: break;
    }
    return "";
}

// Decimals are declared as text, and a bytewise comparison would put '10' before '9', hence a
// collation of their own; VYRDEC must be registered on the connection before SQLite can use it.
// RTRIM is built into SQLite and ignores trailing spaces, so 'AB' equals 'AB  ' in fixed-length
// columns. An empty result means no special collation.
const char* collationFor(const DeclType& t) {
    if (t.id == TypeId::Decimal) return "VYRDEC";
    if (t.id == TypeId::Char || t.id == TypeId::Graphic) return "RTRIM";
    return "";
}

// Inverse of encodeSqliteType, which also accepts INT, FLOAT and TEXT. A null pointer or an
// unrecognized name yields a default-constructed DeclType.
DeclType decodeSqliteType(const char* decl) {
    DeclType t;
    if (!decl) return t;
    std::string name;
    const char* p = decl;
    while (*p && *p != '(' && *p != ' ')
        name += static_cast<char>((*p >= 'a' && *p <= 'z') ? *p - 32 : *p), ++p;
    unsigned a = 0, b = 0;
    int n = 0;
    // n counts the numbers found: 2 for "(9,2)", 1 for "(10)". The parenthesis must follow the
    // name directly, as encodeSqliteType writes it.
    if (*p == '(') n = std::sscanf(p, "(%u,%u)", &a, &b);
    auto withLen = [&](TypeId id, bool bit) {
        t.id = id;
        t.bit_data = bit;
        // Without a readable length the type gets length 1.
        t.length = n >= 1 ? a : 1;
    };
    if (name == "SMALLINT") t.id = TypeId::SmallInt;
    else if (name == "INTEGER" || name == "INT") t.id = TypeId::Integer;
    else if (name == "BIGINT") t.id = TypeId::BigInt;
    else if (name == "REAL") t.id = TypeId::Real;
    else if (name == "DOUBLE" || name == "FLOAT") t.id = TypeId::Double;
    else if (name == "DECIMAL_TEXT") {
        t.id = TypeId::Decimal;
        t.precision = static_cast<uint8_t>(n >= 1 ? a : 5);
        t.scale = static_cast<uint8_t>(n >= 2 ? b : 0);
    } else if (name == "CHAR") withLen(TypeId::Char, false);
    else if (name == "CHAR_BIT") withLen(TypeId::Char, true);
    else if (name == "VARCHAR") withLen(TypeId::VarChar, false);
    else if (name == "VARCHAR_BIT") withLen(TypeId::VarChar, true);
    else if (name == "LONG_VARCHAR") {
        t.id = TypeId::LongVarChar;
        t.length = kLongVarCharMax;
    } else if (name == "LONG_VARCHAR_BIT") {
        t.id = TypeId::LongVarChar;
        t.length = kLongVarCharMax;
        t.bit_data = true;
    } else if (name == "GRAPHIC_TEXT") withLen(TypeId::Graphic, false);
    else if (name == "VARGRAPHIC_TEXT") withLen(TypeId::VarGraphic, false);
    else if (name == "LONG_VARGRAPHIC_TEXT") {
        t.id = TypeId::LongVarGraphic;
        t.length = kLongVarGraphicMax;
    } else if (name == "DATE_TEXT") t.id = TypeId::Date;
    else if (name == "TIME_TEXT") t.id = TypeId::Time;
    else if (name == "TIMESTAMP_TEXT") t.id = TypeId::Timestamp;
    else if (name == "BLOB") withLen(TypeId::Blob, false);
    else if (name == "CLOB") withLen(TypeId::Clob, false);
    else if (name == "DBCLOB") withLen(TypeId::DbClob, false);
    else if (name == "TEXT") {
        // TEXT carries no length of its own, so it is given the widest VARCHAR.
        t.id = TypeId::VarChar;
        t.length = kVarCharMax;
    }
    return t;
}

// Maps a type to its SQLDA type code, length, code page and large-object length, with cp as the
// code page of character data. Numbers carry code page 0, and so do bit data and BLOB, which are
// not text.
SqldaDescription describeType(const DeclType& t, uint32_t cp) {
    uint32_t gcp = cp == 943 ? 300 : 1200;
    switch (t.id) {
        case TypeId::SmallInt: return {SQLDA_SMALLINT, 2, 0, 0};
        case TypeId::Integer: return {SQLDA_INTEGER, 4, 0, 0};
        // BIGINT is described as a decimal of precision 19 and scale 0, enough digits for
        // 9223372036854775807.
        case TypeId::BigInt: return {SQLDA_DECIMAL, 19, 0, 0};
        case TypeId::Real: return {SQLDA_FLOAT, 4, 0, 0};
        case TypeId::Double: return {SQLDA_FLOAT, 8, 0, 0};
        case TypeId::Decimal:
            // Precision goes in the low byte and scale in the high byte: DECIMAL(9,2) gives 9 + 2
            // * 256 = 521.
            return {SQLDA_DECIMAL, static_cast<int16_t>(t.precision | (t.scale << 8)), 0, 0};
        case TypeId::Char:
            return {SQLDA_CHAR, static_cast<int16_t>(t.length), t.bit_data ? 0u : cp, 0};
        case TypeId::VarChar:
            return {SQLDA_VARCHAR, static_cast<int16_t>(t.length), t.bit_data ? 0u : cp, 0};
        case TypeId::LongVarChar:
            return {SQLDA_LONGVARCHAR, static_cast<int16_t>(kLongVarCharMax), t.bit_data ? 0u : cp,
                    0};
        case TypeId::Graphic: return {SQLDA_GRAPHIC, static_cast<int16_t>(t.length), gcp, 0};
        case TypeId::VarGraphic: return {SQLDA_VARGRAPHIC, static_cast<int16_t>(t.length), gcp, 0};
        case TypeId::LongVarGraphic:
            return {SQLDA_LONGVARGRAPHIC, static_cast<int16_t>(kLongVarGraphicMax), gcp, 0};
        case TypeId::Date: return {SQLDA_DATE, 10, cp, 0};
        case TypeId::Time: return {SQLDA_TIME, 8, cp, 0};
        case TypeId::Timestamp: return {SQLDA_TIMESTAMP, 26, cp, 0};
        // Large-object lengths can exceed the 16-bit length field, so that field is 0 and the real
        // length travels in the last one.
        case TypeId::Blob: return {SQLDA_BLOB, 0, 0, t.length};
        case TypeId::Clob: return {SQLDA_CLOB, 0, cp, t.length};
        case TypeId::DbClob: return {SQLDA_DBCLOB, 0, gcp, t.length};
        case TypeId::Unknown: break;
    }
    // A column of unknown type is still described, as VARCHAR(254) in the character code page.
    return {SQLDA_VARCHAR, 254, cp, 0};
}

// Spells the type in the SQL dialect, with spaces and FOR BIT DATA, unlike the SQLite names of
// encodeSqliteType. The longest text formatted here stays well within the 64 bytes of buf.
std::string typeName(const DeclType& t) {
    char buf[64];
    const char* bit = t.bit_data ? " FOR BIT DATA" : "";
    switch (t.id) {
        case TypeId::SmallInt: return "SMALLINT";
        case TypeId::Integer: return "INTEGER";
        case TypeId::BigInt: return "BIGINT";
        case TypeId::Real: return "REAL";
        case TypeId::Double: return "DOUBLE";
        case TypeId::Decimal:
            std::snprintf(buf, sizeof buf, "DECIMAL(%u,%u)", unsigned(t.precision),
                          unsigned(t.scale));
            return buf;
        case TypeId::Char: std::snprintf(buf, sizeof buf, "CHAR(%u)%s", t.length, bit); return buf;
        case TypeId::VarChar:
            std::snprintf(buf, sizeof buf, "VARCHAR(%u)%s", t.length, bit);
            return buf;
        case TypeId::LongVarChar: return std::string("LONG VARCHAR") + bit;
        case TypeId::Graphic: std::snprintf(buf, sizeof buf, "GRAPHIC(%u)", t.length); return buf;
        case TypeId::VarGraphic:
            std::snprintf(buf, sizeof buf, "VARGRAPHIC(%u)", t.length);
            return buf;
        case TypeId::LongVarGraphic: return "LONG VARGRAPHIC";
        case TypeId::Date: return "DATE";
        case TypeId::Time: return "TIME";
        case TypeId::Timestamp: return "TIMESTAMP";
        case TypeId::Blob: std::snprintf(buf, sizeof buf, "BLOB(%u)", t.length); return buf;
        case TypeId::Clob: std::snprintf(buf, sizeof buf, "CLOB(%u)", t.length); return buf;
        case TypeId::DbClob: std::snprintf(buf, sizeof buf, "DBCLOB(%u)", t.length); return buf;
        case TypeId::Unknown: break;
    }
    return "UNKNOWN";
}

}  // namespace vyrsrv
