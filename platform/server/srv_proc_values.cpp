/*
 * Converts SQLite values to the declared type of a procedure's parameter or variable and binds the
 * results to statements. A value enters through assignValue, which picks the rule for the target
 * type, reads the source by its SQLite storage class and fills a ProcValue. That struct's storage
 * field then tells bindValue which of the other fields to use. Failures go through one helper that
 * fills the SQLCA, so a false return means the error is already recorded there.
 */
#include "srv_proc_values.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "srv_decimal.h"
#include "srv_outcome.h"
#include "srv_values.h"

namespace vyrsrv {
namespace {

// The result is false in every case, so a caller can record the error and leave with a single
// return.
bool failed(SQLCA* ca, int code, const char* state, const std::string& token) {
    sqlcaSet(ca, code, state, {token});
    return false;
}

std::string rawBytes(sqlite3_value* v) {
    // The pointer is fetched before the length because sqlite3_value_text may convert the value,
    // and sqlite3_value_bytes then gives the size of the converted form. Numbers thus arrive as
    // their decimal text, and zero bytes inside a blob are kept because the length is explicit.
    const void* p =
        sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    return p != nullptr && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                                 : std::string();
}

// The exact number a value holds; false (SQLCA set) when it holds none.
bool decimalOf(sqlite3_value* v, Decimal* d, SQLCA* ca) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: *d = decimalFromInt(sqlite3_value_int64(v)); return true;
        case SQLITE_FLOAT:
            if (!decimalFromDouble(sqlite3_value_double(v), *d))
                return failed(ca, -413, "22003", "DECIMAL");
            return true;
        default:
            if (!parseDecimal(rawBytes(v), *d)) return failed(ca, -420, "22018", "DECIMAL");
            return true;
    }
}

// A string of at most `max` units of `unit` bytes: longer strings lose
// trailing blanks down to the length, and fail if more is left.
bool fitString(std::string* s, uint32_t max, size_t unit, bool fixed, SQLCA* ca) {
    // Room is counted in bytes: 10 units of 2 bytes give 20. With 5 units of 1 byte, "abc" and six
    // blanks shrinks to "abc" and two, while "abcdef" and two blanks loses both blanks and still
    // fails at 6 bytes. Only a fixed type is padded up to the full room.
    const size_t room = static_cast<size_t>(max) * unit;
    while (s->size() > room && s->back() == ' ') s->pop_back();
    if (s->size() > room) return failed(ca, -433, "22001", s->substr(0, 40));
    if (fixed && s->size() < room) s->append(room - s->size(), ' ');
    return true;
}

}  // namespace

// Once it returns false, out must not be used: the string and blob cases fill bytes and storage
// before they check the length.
bool assignValue(const DeclType& type, sqlite3_value* v, ProcValue* out, SQLCA* ca) {
    *out = ProcValue();
    const int from = sqlite3_value_type(v);
    // NULL fits every type, and the reset above has already set the storage to SQLITE_NULL.
    if (from == SQLITE_NULL) return true;
    switch (type.id) {
        case TypeId::SmallInt:
        case TypeId::Integer:
        case TypeId::BigInt: {
            int64_t i = 0;
            if (from == SQLITE_INTEGER) {
                i = sqlite3_value_int64(v);
            } else if (from == SQLITE_FLOAT) {
                double r = sqlite3_value_double(v);
                // The bounds lie just inside the 64-bit range, so the cast below is defined.
                // Written as a negated test, it also refuses a NaN. The cast drops the fraction:
                // 3.9 gives 3 and -3.9 gives -3.
                if (!(r > -9.2e18 && r < 9.2e18)) return failed(ca, -413, "22003", "INTEGER");
                i = static_cast<int64_t>(r);
            } else {
                Decimal d;
                if (!parseDecimal(rawBytes(v), d)) return failed(ca, -420, "22018", "INTEGER");
                if (!decimalToInt64(d, i)) return failed(ca, -413, "22003", "INTEGER");
            }
            // All three integer types share the 64-bit path above and differ only in these limits,
            // so 40000 passes for INTEGER and fails for SMALLINT.
            const int64_t low = type.id == TypeId::SmallInt  ? INT16_MIN
                                : type.id == TypeId::Integer ? INT32_MIN
                                                             : INT64_MIN;
            const int64_t high = type.id == TypeId::SmallInt  ? INT16_MAX
                                 : type.id == TypeId::Integer ? INT32_MAX
                                                              : INT64_MAX;
            if (i < low || i > high) return failed(ca, -413, "22003", "INTEGER");
            out->storage = SQLITE_INTEGER;
            out->integer = i;
            return true;
        }
        case TypeId::Real:
        case TypeId::Double: {
            double r;
            if (from == SQLITE_INTEGER || from == SQLITE_FLOAT) {
                r = sqlite3_value_double(v);
            } else {
                Decimal d;
                if (!parseDecimal(rawBytes(v), d)) return failed(ca, -420, "22018", "DOUBLE");
                r = decimalToDouble(d);
            }
            // The check comes before the narrowing below, as converting a double beyond the range
            // of float is undefined. 1e39 fails here.
            if (type.id == TypeId::Real && std::fabs(r) > FLT_MAX)
                return failed(ca, -413, "22003", "REAL");
            out->storage = SQLITE_FLOAT;
            // A REAL goes through float and back to double, so it carries only float precision:
            // 0.1 is held as about 0.100000001.
            out->real = type.id == TypeId::Real ? static_cast<float>(r) : r;
            return true;
        }
        case TypeId::Decimal: {
            Decimal d;
            if (!decimalOf(v, &d, ca)) return false;
            // The scale is applied before the precision is checked, so surplus decimals don't
            // count against it. For DECIMAL(5,2), 123.456 becomes 123.45 and fits, while 1234.5
            // needs six digits as 1234.50 and fails.
            d = rescaleDecimal(d, type.scale);
            if (!fitsPrecision(d, type.precision, type.scale))
                return failed(ca, -413, "22003", "DECIMAL");
            // Kept as text so that the exact digits survive; a double could not hold them all.
            out->storage = SQLITE_TEXT;
            out->bytes = decimalToText(d);
            return true;
        }
        case TypeId::Date:
        case TypeId::Time:
        case TypeId::Timestamp: {
            DtKind kind = type.id == TypeId::Date   ? DtKind::Date
                          : type.id == TypeId::Time ? DtKind::Time
                                                    : DtKind::Timestamp;
            // The nonzero result is itself the SQLCODE to report.
            int rc = normalizeDateTime(rawBytes(v), kind, out->bytes);
            if (rc != 0) return failed(ca, rc, "22007", typeName(type));
            out->storage = SQLITE_TEXT;
            return true;
        }
        case TypeId::Char:
        case TypeId::VarChar:
        case TypeId::LongVarChar:
        case TypeId::Clob: {
            DeclType none;
            // A blob's bytes are taken unchanged; other values are turned into text without regard
            // to the target type, whose length is applied afterwards.
            out->bytes = from == SQLITE_BLOB ? rawBytes(v) : valueText(v, none);
            out->storage = SQLITE_TEXT;
            return fitString(&out->bytes, type.length, 1, type.id == TypeId::Char, ca);
        }
        case TypeId::Graphic:
        case TypeId::VarGraphic:
        case TypeId::LongVarGraphic:
        case TypeId::DbClob:
            out->bytes = rawBytes(v);
            out->storage = SQLITE_TEXT;
            return fitString(&out->bytes, type.length, 2, type.id == TypeId::Graphic, ca);
        case TypeId::Blob:
            out->bytes = rawBytes(v);
            out->storage = SQLITE_BLOB;
            // No blanks are trimmed here, unlike for strings: in a blob a trailing 0x20 byte is
            // data.
            if (out->bytes.size() > type.length)
                return failed(ca, -433, "22001", out->bytes.substr(0, 40));
            return true;
        case TypeId::Unknown: break;
    }
    // a value of no declared type stays as it is
    out->storage = from;
    if (from == SQLITE_INTEGER) out->integer = sqlite3_value_int64(v);
    else if (from == SQLITE_FLOAT) out->real = sqlite3_value_double(v);
    else out->bytes = rawBytes(v);
    return true;
}

void bindValue(sqlite3_stmt* stmt, int index, const ProcValue& value) {
    switch (value.storage) {
        case SQLITE_INTEGER: sqlite3_bind_int64(stmt, index, value.integer); break;
        case SQLITE_FLOAT: sqlite3_bind_double(stmt, index, value.real); break;
        case SQLITE_TEXT:
            // An empty string still has a non-null data pointer, so it is bound as an empty text
            // and not as NULL.
            sqlite3_bind_text(stmt, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        default: sqlite3_bind_null(stmt, index); break;
    }
}

}  // namespace vyrsrv
