/*
 * Moves values between SQLDA variables and SQLite. On input, bindSqlvar turns a variable into a
 * statement parameter; on output, storeColumn writes a result column into a variable, working
 * directly for numbers, packed decimals and locators and through text, often built by valueText,
 * for the rest. Both directions share normalizeDateTime, so dates and times take one canonical
 * form on the way in and out. They also share the LocatorTable: storeColumn creates entries there
 * and bindSqlvar looks them up by id. Failures fill the SQLCA and come back as false, while
 * truncation is a warning and still counts as success.
 */
#include "srv_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "srv_decimal.h"
#include "srv_file_output.h"
#include "srv_outcome.h"

namespace vyrsrv {
namespace {

// Reads exactly n digits with no sign or blank allowed. The length test comes first, so a short
// string fails before any character is read. On failure value may hold a partial number and must
// not be used.
bool digitsAt(std::string_view s, size_t pos, size_t n, int& value) {
    if (pos + n > s.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month indexes the table directly, so m must already be known to lie in 1 to 12.
int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : d[m - 1];
}

int parseDate(std::string_view s, int& y, int& m, int& d) {
    if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
        if (!digitsAt(s, 0, 4, y) || !digitsAt(s, 5, 2, m) || !digitsAt(s, 8, 2, d)) return -180;
    } else if (s.size() == 10 && s[2] == '/' && s[5] == '/') {
        if (!digitsAt(s, 0, 2, m) || !digitsAt(s, 3, 2, d) || !digitsAt(s, 6, 4, y)) return -180;
    } else if (s.size() == 10 && s[2] == '.' && s[5] == '.') {
        if (!digitsAt(s, 0, 2, d) || !digitsAt(s, 3, 2, m) || !digitsAt(s, 6, 4, y)) return -180;
    } else {
        return -180;
    }
    // The month range is tested before daysInMonth is called, because the tests stop at the first
    // true one and the table lookup needs a valid month. For example, 2023-02-29 has 29 > 28 and
    // gives -181.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return -181;
    return 0;
}

// Accepts hh.mm or hh.mm.ss, with '.' or ':' as long as both separators are the same. Without
// seconds, se stays at the 0 set here.
int parseTime(std::string_view s, int& h, int& mi, int& se) {
    se = 0;
    if (s.size() != 8 && s.size() != 5) return -180;
    char sep = s[2];
    if (sep != '.' && sep != ':') return -180;
    if (!digitsAt(s, 0, 2, h) || s[2] != sep || !digitsAt(s, 3, 2, mi)) return -180;
    if (s.size() == 8 && (s[5] != sep || !digitsAt(s, 6, 2, se))) return -180;
    // Hour 24 is accepted for the end of the day with zero minutes and seconds: 24.00.00 passes,
    // 24.00.01 gives -181.
    if (h > 24 || mi > 59 || se > 59 || (h == 24 && (mi || se))) return -181;
    return 0;
}

// Strips spaces at both ends but no other white space; a string of blanks becomes empty. The date
// and time parsers compare exact lengths, so blank-padded input would fail without this.
std::string trimBlanks(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

// Counts the bytes that do not have the continuation pattern 10xxxxxx, which gives the number of
// characters in valid UTF-8. A two-byte letter counts once.
size_t utf8Chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Returns false so that a caller can set the SQLCA and leave in one statement.
bool setError(SQLCA* ca, int code, const char* state, const std::string& token = "") {
    sqlcaSet(ca, code, state, {token});
    return false;
}

// The number a column value holds; false (SQLCA set) when text is not one.
bool numberOf(sqlite3_value* val, Decimal& d, double& real, bool& is_real, SQLCA* ca, int index) {
    // This flag tells the caller which output was filled: real when true, d when false. The other
    // one is left as it was.
    is_real = false;
    switch (sqlite3_value_type(val)) {
        case SQLITE_INTEGER: d = decimalFromInt(sqlite3_value_int64(val)); return true;
        case SQLITE_FLOAT:
            real = sqlite3_value_double(val);
            is_real = true;
            return true;
        default: {
            // Blobs reach this branch as well as text and are read as text. A null pointer is
            // treated like text that is no number.
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(val));
            if (t && parseDecimal(t, d)) return true;
            // The message token is the position counted from 1, while index counts from 0.
            return setError(ca, -420, "22018", std::to_string(index + 1));
        }
    }
}

}  // namespace

// Trims, parses and prints the value again in canonical form. out is assigned at the very end, so
// it keeps its old content when an error code is returned.
int normalizeDateTime(std::string_view raw, DtKind kind, std::string& out) {
    std::string s = trimBlanks(raw);
    char buf[40];
    if (kind == DtKind::Date) {
        int y, m, d;
        int rc = parseDate(s, y, m, d);
        if (rc) return rc;
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    } else if (kind == DtKind::Time) {
        int h, mi, se;
        int rc = parseTime(s, h, mi, se);
        if (rc) return rc;
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", h, mi, se);
    } else {
        // A date alone is a timestamp at midnight: 2024-03-05 becomes 2024-03-05-00.00.00.000000.
        if (s.size() == 10) {
            int y, m, d;
            int rc = parseDate(s, y, m, d);
            if (rc) return rc;
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-00.00.00.000000", y, m, d);
        } else {
            // Nineteen characters are ten of date, one separator and eight of time, so seconds are
            // required here although parseTime alone could do without them. The date part may use
            // any layout that parseDate knows.
            if (s.size() < 19 || (s[10] != '-' && s[10] != ' ' && s[10] != 'T')) return -180;
            int y, m, d, h, mi, se;
            int rc = parseDate(s.substr(0, 10), y, m, d);
            if (rc) return rc;
            rc = parseTime(s.substr(11, 8), h, mi, se);
            if (rc) return rc;
            long frac = 0;
            if (s.size() > 19) {
                // A fraction has one to six digits, for a total of 21 to 26 characters. Length 20
                // would be a point with nothing after it.
                if (s[19] != '.' || s.size() > 26 || s.size() == 20) return -180;
                int digits = 0;
                for (size_t i = 20; i < s.size(); ++i) {
                    if (s[i] < '0' || s[i] > '9') return -180;
                    frac = frac * 10 + (s[i] - '0');
                    ++digits;
                }
                // Scales the fraction to microseconds: .5 is read as 5 with one digit, then
                // multiplied by ten five times to give 500000.
                for (; digits < 6; ++digits) frac *= 10;
            }
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d.%02d.%02d.%06ld", y, m, d, h, mi,
                          se, frac);
        }
    }
    out = buf;
    return 0;
}

uint32_t LocatorTable::create(int16_t type, std::string bytes, bool null) {
    uint32_t id = next_++;
    // Zero is skipped when the counter wraps, so no locator is ever given the id 0.
    if (next_ == 0) next_ = 1;
    values_[id] = LocatorValue{type, std::move(bytes), null};
    return id;
}

// The pointer leads into the table's own entry. It stays valid while other locators are created,
// but not after this one is released or the table is cleared.
const LocatorValue* LocatorTable::find(uint32_t id) const {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

// False means that the id was not in the table, as on a second release of the same locator.
bool LocatorTable::release(uint32_t id) { return values_.erase(id) > 0; }

// The low bit of an SQLDA type marks it as nullable and is masked off, so 404 and 405 are both
// recognised. Locator and file reference types give false.
bool isLobSqlType(int16_t t) {
    t = static_cast<int16_t>(t & ~1);
    return t == SQLDA_BLOB || t == SQLDA_CLOB || t == SQLDA_DBCLOB;
}

bool bindSqlvar(sqlite3_stmt* st, const cli_sqlda* da, int index, LocatorTable& locators, SQLCA* ca,
                std::string* keep) {
    // caller buffers bound in place when the caller keeps them for the run
    const sqlite3_destructor_type in_place = keep != nullptr ? SQLITE_STATIC : SQLITE_TRANSIENT;
    const cli_sqlvar& v = da->sqlvar[index];
    int p = index + 1;
    // Without the nullable bit one case serves both variants: 497 becomes 496, SQLDA_INTEGER.
    int16_t type = static_cast<int16_t>(v.sqltype & ~1);
    // Null takes both a nullable type and a negative indicator; the indicator of a type that is
    // not nullable is ignored. This test precedes the check of sqldata, so a null variable needs
    // no buffer.
    if ((v.sqltype & 1) && v.sqlind && *v.sqlind < 0) {
        sqlite3_bind_null(st, p);
        return true;
    }
    const char* data = static_cast<const char*>(v.sqldata);
    if (!data) return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", std::to_string(p));
    // The meaning of the length depends on the type: bytes for character types, double-byte
    // characters for graphic ones, 4 or 8 for floating point, and precision plus scale for
    // decimals.
    uint16_t len = static_cast<uint16_t>(v.sqllen);
    std::string norm;
    switch (type) {
        // The full declared length is bound, trailing blanks included.
        case SQLDA_CHAR: sqlite3_bind_text(st, p, data, len, in_place); return true;
        case SQLDA_VARCHAR:
        case SQLDA_LONGVARCHAR: {
            int16_t n;
            // Copying the length word avoids reading an int16_t through a pointer that may not be
            // aligned for it. The numeric cases below do the same.
            std::memcpy(&n, data, 2);
            // the length word may not claim more than the variable holds
            if (n < 0 || n > v.sqllen) return setError(ca, -311, "22501", std::to_string(p));
            sqlite3_bind_text(st, p, data + 2, n, in_place);
            return true;
        }
        case SQLDA_CSTRING: {
            // The search for the terminator stops at the variable's length, so a buffer filled to
            // the end without a NUL is bound whole.
            size_t n = strnlen(data, len);
            sqlite3_bind_text(st, p, data, static_cast<int>(n), in_place);
            return true;
        }
        case SQLDA_GRAPHIC: sqlite3_bind_text(st, p, data, len * 2, in_place); return true;
        case SQLDA_VARGRAPHIC:
        case SQLDA_LONGVARGRAPHIC: {
            int16_t n;
            std::memcpy(&n, data, 2);
            // Both counts are double-byte characters, so they compare directly and are doubled
            // only for the bind: a length word of 10 binds 20 bytes.
            if (n < 0 || n > v.sqllen) return setError(ca, -311, "22501", std::to_string(p));
            sqlite3_bind_text(st, p, data + 2, n * 2, in_place);
            return true;
        }
        case SQLDA_FLOAT:
            if (len == 4) {
                float f;
                std::memcpy(&f, data, 4);
                sqlite3_bind_double(st, p, f);
            } else {
                double d;
                std::memcpy(&d, data, 8);
                sqlite3_bind_double(st, p, d);
            }
            return true;
        case SQLDA_DECIMAL: {
            char text[kPackedTextMax];
            size_t n = 0;
            // The low byte of the length is the precision and the high byte the scale, so
            // DECIMAL(9,2) arrives as 2 * 256 + 9 = 521.
            if (!packedDecimalText(reinterpret_cast<const uint8_t*>(data), len & 0xff, len >> 8,
                                   text, &n))
                return setError(ca, -302, "22023", std::to_string(p));
            if (keep != nullptr) {
                // NUL-terminated, and bound so: functions reading it as text
                // need no copy of their own
                keep->assign(text, n);
                sqlite3_bind_text(st, p, keep->c_str(), -1, SQLITE_STATIC);
            } else {
                // The text lives in a local buffer, so SQLite must take its copy before this
                // function returns.
                sqlite3_bind_text(st, p, text, static_cast<int>(n), SQLITE_TRANSIENT);
            }
            return true;
        }
        case SQLDA_INTEGER: {
            int32_t i;
            std::memcpy(&i, data, 4);
            sqlite3_bind_int64(st, p, i);
            return true;
        }
        case SQLDA_SMALLINT: {
            int16_t i;
            std::memcpy(&i, data, 2);
            sqlite3_bind_int64(st, p, i);
            return true;
        }
        case SQLDA_BIGINT: {
            int64_t i;
            std::memcpy(&i, data, 8);
            sqlite3_bind_int64(st, p, i);
            return true;
        }
        case SQLDA_DATE:
        case SQLDA_TIME:
        case SQLDA_TIMESTAMP: {
            DtKind k = type == SQLDA_DATE   ? DtKind::Date
                       : type == SQLDA_TIME ? DtKind::Time
                                            : DtKind::Timestamp;
            // The text ends at a NUL or at the variable's length, whichever comes first. The
            // result code of the conversion serves directly as the SQLCODE.
            int rc = normalizeDateTime(std::string_view(data, strnlen(data, len)), k, norm);
            if (rc) return setError(ca, rc, "22007", std::to_string(p));
            if (keep != nullptr) {
                // The binding refers to the string without copying, so the text has to move into
                // the caller's string; norm is gone when this function returns.
                keep->swap(norm);
                sqlite3_bind_text(st, p, keep->c_str(), -1, SQLITE_STATIC);
            } else {
                sqlite3_bind_text(st, p, norm.data(), static_cast<int>(norm.size()),
                                  SQLITE_TRANSIENT);
            }
            return true;
        }
        case SQLDA_BLOB:
        case SQLDA_CLOB:
        case SQLDA_DBCLOB: {
            // Large object lengths sit in a second set of entries behind the first sqld ones, so
            // the descriptor must be marked as doubled and have room for both. With sqld 3, the
            // variable at index 1 has its extension in entry 4.
            if (da->sqldaid[6] != '2' || da->sqln < 2 * da->sqld)
                return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", std::to_string(p));
            const cli_sqlvar_ext* ext =
                reinterpret_cast<const cli_sqlvar_ext*>(&da->sqlvar[da->sqld + index]);
            // A separate length field, when the caller supplies one, takes precedence over the
            // length in the descriptor.
            uint32_t n = ext->data_length ? *ext->data_length : ext->length;
            // DBCLOB lengths count double-byte characters, while the bind calls take bytes.
            if (type == SQLDA_DBCLOB) n *= 2;
            // Large objects are copied by SQLite even when keep is given.
            if (type == SQLDA_BLOB)
                sqlite3_bind_blob(st, p, data, static_cast<int>(n), SQLITE_TRANSIENT);
            else sqlite3_bind_text(st, p, data, static_cast<int>(n), SQLITE_TRANSIENT);
            return true;
        }
        case SQLDA_BLOB_LOCATOR:
        case SQLDA_CLOB_LOCATOR:
        case SQLDA_DBCLOB_LOCATOR: {
            uint32_t id;
            std::memcpy(&id, data, 4);
            const LocatorValue* lv = locators.find(id);
            if (!lv) return setError(ca, -423, "0F001", std::to_string(p));
            // The type recorded when the locator was created decides between blob and text, not
            // the type of this variable. The bytes belong to the table and are copied, so
            // releasing the locator later does not disturb the binding.
            if (lv->null) sqlite3_bind_null(st, p);
            else if (lv->type == SQLDA_BLOB_LOCATOR)
                sqlite3_bind_blob(st, p, lv->bytes.data(), static_cast<int>(lv->bytes.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(st, p, lv->bytes.data(), static_cast<int>(lv->bytes.size()),
                                  SQLITE_TRANSIENT);
            return true;
        }
        case SQLDA_BLOB_FILE:
        case SQLDA_CLOB_FILE:
        case SQLDA_DBCLOB_FILE: {
            // The buffer holds a file reference: the name's length is in the first four bytes and
            // the name starts at offset 12. The length is checked before the name is read.
            uint32_t nlen;
            std::memcpy(&nlen, data, 4);
            if (nlen > 255) return setError(ca, -452, "428A1", std::to_string(p));
            // The name is taken by its length, so it needs no terminator.
            std::string path(data + 12, nlen);
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) return setError(ca, -452, "428A1", path);
            std::string content;
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
            std::fclose(f);
            // The content is a local string, which is why both binds make SQLite copy it.
            if (type == SQLDA_BLOB_FILE)
                sqlite3_bind_blob(st, p, content.data(), static_cast<int>(content.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(st, p, content.data(), static_cast<int>(content.size()),
                                  SQLITE_TRANSIENT);
            return true;
        }
        default: return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", std::to_string(p));
    }
}

// Gives the stored value the shape of its declared type: scale for decimals, blank padding for
// fixed lengths, canonical form for dates and times. Text that does not fit its declared type
// comes back as stored, and null gives an empty string.
std::string valueText(sqlite3_value* v, const DeclType& decl) {
    // The type is read once, before the text and blob accessors, because SQLite leaves it
    // undefined after a conversion.
    int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) return "";
    if (t == SQLITE_FLOAT && decl.id != TypeId::Decimal) {
        char buf[40];
        double d = sqlite3_value_double(v);
        std::snprintf(buf, sizeof buf, "%.15G", d);
        std::string s = buf;
        // Keeps a whole number recognisable as floating point: 2 becomes 2.0, while 1E+20 stays as
        // it is. The N in the set leaves INF and NAN alone.
        if (s.find_first_of(".EN") == std::string::npos) s += ".0";
        return s;
    }
    std::string s(reinterpret_cast<const char*>(sqlite3_value_blob(v)),
                  static_cast<size_t>(sqlite3_value_bytes(v)));
    if (t == SQLITE_INTEGER) s = std::to_string(sqlite3_value_int64(v));
    switch (decl.id) {
        // A value stored as floating point is converted from the double itself, other storage from
        // its text. Both are brought to the declared scale before printing, and the plain text is
        // the fallback when conversion fails.
        case TypeId::Decimal: {
            Decimal d;
            if (t == SQLITE_FLOAT) {
                if (decimalFromDouble(sqlite3_value_double(v), d))
                    return decimalToText(rescaleDecimal(d, decl.scale));
            } else if (parseDecimal(s, d)) return decimalToText(rescaleDecimal(d, decl.scale));
            return s;
        }
        case TypeId::Char:
            // Padding counts bytes here: two bytes in a CHAR(5) get three blanks. A longer value
            // is not cut.
            if (s.size() < decl.length) s.append(decl.length - s.size(), ' ');
            return s;
        case TypeId::Graphic: {
            // The declared length counts characters, so the padding must not be worked out from
            // the UTF-8 byte count. One two-byte letter in a GRAPHIC(3) gets two blanks.
            size_t n = utf8Chars(s);
            if (n < decl.length) s.append(decl.length - n, ' ');
            return s;
        }
        case TypeId::Date:
        case TypeId::Time:
        case TypeId::Timestamp: {
            std::string out;
            DtKind k = decl.id == TypeId::Date   ? DtKind::Date
                       : decl.id == TypeId::Time ? DtKind::Time
                                                 : DtKind::Timestamp;
            if (normalizeDateTime(s, k, out) == 0) return out;
            return s;
        }
        default: return s;
    }
}

// The type the caller set in the variable picks the conversion, whatever the column was declared
// as. The first switch completes the integer, floating point, decimal and locator targets; the
// others fall through to a text form, which the second switch copies out. The declared type
// matters only for building that text and for bit data.
bool storeColumn(sqlite3_stmt* st, int col, const DeclType& decl, cli_sqlda* da, int index,
                 LocatorTable& locators, SQLCA* ca) {
    cli_sqlvar& v = da->sqlvar[index];
    int16_t type = static_cast<int16_t>(v.sqltype & ~1);
    bool nullable = (v.sqltype & 1) != 0;
    // Without a nullable type there is no indicator to use: a null value is then the error -305,
    // and truncation shows only in the SQLCA.
    int16_t* ind = nullable ? v.sqlind : nullptr;
    // the column's value, read through its own accessors (one lookup)
    sqlite3_value* val = sqlite3_column_value(st, col);
    // Taken before any accessor that may convert the value, since the choices below depend on the
    // stored type.
    int ctype = sqlite3_value_type(val);
    if (ctype == SQLITE_NULL) {
        if (!ind) return setError(ca, -305, "22002", std::to_string(index + 1));
        *ind = -1;
        if ((type == SQLDA_BLOB_LOCATOR || type == SQLDA_CLOB_LOCATOR ||
             type == SQLDA_DBCLOB_LOCATOR) &&
            v.sqldata != nullptr) {
            // a locator of the null value: its length answers null too
            uint32_t id = locators.create(type, std::string(), true);
            std::memcpy(v.sqldata, &id, 4);
        }
        return true;
    }
    // Zero means a value that is present and complete; truncated may replace it further down.
    if (ind) *ind = 0;
    char* data = static_cast<char*>(v.sqldata);
    if (!data) return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", std::to_string(index + 1));
    uint16_t len = static_cast<uint16_t>(v.sqllen);
    // Reports the length before cutting, in the unit its caller passes, bytes or double-byte
    // characters. The indicator has 16 bits, so 40000 is reported as 32767.
    auto truncated = [&](size_t full) {
        sqlcaWarn(ca, 1);
        if (ind) *ind = static_cast<int16_t>(full > 32767 ? 32767 : full);
    };
    switch (type) {
        case SQLDA_SMALLINT:
        case SQLDA_INTEGER:
        case SQLDA_BIGINT: {
            int64_t value;
            if (ctype == SQLITE_INTEGER) value = sqlite3_value_int64(val);
            else {
                Decimal d;
                double r = 0;
                bool is_real;
                if (!numberOf(val, d, r, is_real, ca, index)) return false;
                if (is_real) {
                    if (!(r > -9.3e18 && r < 9.3e18))
                        return setError(ca, -304, "22003", std::to_string(index + 1));
                    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
                    value = static_cast<int64_t>(r);
                } else if (!decimalToInt64(d, value))
                    return setError(ca, -304, "22003", std::to_string(index + 1));
            }
            // The range is checked before anything is copied, so 40000 for a SMALLINT gives -304
            // and leaves the buffer unchanged.
            if (type == SQLDA_SMALLINT) {
                if (value < -32768 || value > 32767)
                    return setError(ca, -304, "22003", std::to_string(index + 1));
                int16_t x = static_cast<int16_t>(value);
                std::memcpy(data, &x, 2);
            } else if (type == SQLDA_INTEGER) {
                if (value < INT32_MIN || value > INT32_MAX)
                    return setError(ca, -304, "22003", std::to_string(index + 1));
                int32_t x = static_cast<int32_t>(value);
                std::memcpy(data, &x, 4);
            } else {
                std::memcpy(data, &value, 8);
            }
            return true;
        }
        case SQLDA_FLOAT: {
            double r;
            if (ctype == SQLITE_INTEGER || ctype == SQLITE_FLOAT) r = sqlite3_value_double(val);
            else {
                Decimal d;
                bool is_real;
                if (!numberOf(val, d, r, is_real, ca, index)) return false;
                if (!is_real) r = decimalToDouble(d);
            }
            if (len == 4) {
                // The check comes before the cast because converting a double beyond the range of
                // float is undefined. A value such as 1e39 gives -304.
                if (std::fabs(r) > std::numeric_limits<float>::max())
                    return setError(ca, -304, "22003", std::to_string(index + 1));
                float f = static_cast<float>(r);
                std::memcpy(data, &f, 4);
            } else {
                std::memcpy(data, &r, 8);
            }
            return true;
        }
        case SQLDA_DECIMAL: {
            int prec = len & 0xff, scale = len >> 8;
            // Precision runs from 1 to 31 and the scale may not exceed it. A bad pair is the
            // caller's descriptor error, not a fault of the value.
            if (prec < 1 || prec > 31 || scale > prec)
                return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002",
                                std::to_string(index + 1));
            if (ctype == SQLITE_TEXT || ctype == SQLITE_INTEGER) {
                // plain text and integers pack without building a Decimal
                char digits[24];
                std::string_view text;
                if (ctype == SQLITE_TEXT) {
                    text = std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(val)),
                                            static_cast<size_t>(sqlite3_value_bytes(val)));
                } else {
                    // The longest 64-bit integer takes 20 characters with its sign, so it fits the
                    // buffer with its terminator.
                    int n = std::snprintf(digits, sizeof digits, "%lld",
                                          static_cast<long long>(sqlite3_value_int64(val)));
                    text = std::string_view(digits, static_cast<size_t>(n));
                }
                PlainDecimal plain;
                // Text that the scan does not accept falls through to the general conversion
                // below. Once it is accepted, a packing failure is final and gives -304.
                if (scanPlainDecimal(text, plain)) {
                    if (!packPlainDecimal(plain, prec, scale, reinterpret_cast<uint8_t*>(data)))
                        return setError(ca, -304, "22003", std::to_string(index + 1));
                    return true;
                }
            }
            Decimal d;
            double r = 0;
            bool is_real;
            if (!numberOf(val, d, r, is_real, ca, index)) return false;
            if (is_real && !decimalFromDouble(r, d))
                return setError(ca, -304, "22003", std::to_string(index + 1));
            if (!packDecimal(d, prec, scale, reinterpret_cast<uint8_t*>(data)))
                return setError(ca, -304, "22003", std::to_string(index + 1));
            return true;
        }
        case SQLDA_BLOB_LOCATOR:
        case SQLDA_CLOB_LOCATOR:
        case SQLDA_DBCLOB_LOCATOR: {
            // The whole value goes into the table and the variable receives just the four-byte id.
            std::string bytes(reinterpret_cast<const char*>(sqlite3_value_blob(val)),
                              static_cast<size_t>(sqlite3_value_bytes(val)));
            // The type is passed without its nullable bit, the form that bindSqlvar compares
            // against.
            uint32_t id = locators.create(type, std::move(bytes));
            std::memcpy(data, &id, 4);
            return true;
        }
        default: break;
    }
    // character, graphic, date/time, large objects: through the text form.
    // Text of a type kept as it is (no padding, no date form) is read in place.
    std::string owned;
    // A view of either SQLite's memory or owned. It must be set again whenever owned changes.
    std::string_view s;
    const bool as_stored = ctype == SQLITE_TEXT || ctype == SQLITE_BLOB;
    // The types listed need padding, scaling or a canonical form, so they go through valueText
    // even when stored as text.
    switch (decl.id) {
        case TypeId::Decimal:
        case TypeId::Char:
        case TypeId::Graphic:
        case TypeId::Date:
        case TypeId::Time:
        case TypeId::Timestamp: break;
        default:
            if (as_stored) {
                const void* bytes = sqlite3_value_blob(val);
                s = std::string_view(static_cast<const char*>(bytes),
                                     static_cast<size_t>(sqlite3_value_bytes(val)));
            }
            break;
    }
    // A null pointer means that nothing was read in place. SQLite also returns one for an empty
    // blob, which therefore takes this path too.
    if (s.data() == nullptr) {
        owned = valueText(val, decl);
        s = owned;
    }
    switch (type) {
        case SQLDA_CHAR:
        case SQLDA_DATE:
        case SQLDA_TIME:
        case SQLDA_TIMESTAMP: {
            // The field is filled exactly and has no terminator: three bytes in a field of five
            // get two blanks, and longer text is cut.
            size_t n = s.size() < len ? s.size() : len;
            std::memcpy(data, s.data(), n);
            if (n < len) std::memset(data + n, ' ', len - n);
            if (s.size() > len) truncated(s.size());
            return true;
        }
        case SQLDA_VARCHAR:
        case SQLDA_LONGVARCHAR: {
            // The length word holds the bytes actually copied, while the indicator tells the full
            // length: ten bytes in a VARCHAR(4) give 4 and 10.
            size_t n = s.size() < len ? s.size() : len;
            int16_t n16 = static_cast<int16_t>(n);
            std::memcpy(data, &n16, 2);
            std::memcpy(data + 2, s.data(), n);
            if (s.size() > len) truncated(s.size());
            return true;
        }
        case SQLDA_CSTRING: {
            // There is no room even for the terminator, so the buffer is left alone and the
            // warning is set, even for empty text.
            if (len == 0) {
                truncated(s.size());
                return true;
            }
            if (decl.bit_data && s.size() == len) {
                // bytes are no string: a value that fills the buffer comes whole
                std::memcpy(data, s.data(), len);
                return true;
            }
            // One byte is kept for the terminator: hello in a buffer of five is stored as hell
            // plus NUL, with 5 in the indicator.
            size_t n = s.size() < static_cast<size_t>(len - 1) ? s.size() : len - 1;
            std::memcpy(data, s.data(), n);
            data[n] = 0;
            if (s.size() > n) truncated(s.size());
            return true;
        }
        case SQLDA_GRAPHIC:
        case SQLDA_VARGRAPHIC:
        case SQLDA_LONGVARGRAPHIC: {
            // Bytes are taken in pairs as double-byte characters, so an odd count is completed
            // with a blank.
            if (s.size() % 2) {
                // Text read in place belongs to SQLite and is copied before it grows. If the view
                // already covers owned, no copy is needed, but it is renewed after the append
                // because the string may have moved.
                if (s.data() != owned.data()) owned.assign(s.data(), s.size());
                owned += ' ';
                s = owned;
            }
            size_t chars = s.size() / 2;
            // From here on counts are double-byte characters: seven bytes are padded to eight and
            // make four, and a variable of length 3 takes three of them and reports 4.
            size_t n = chars < len ? chars : len;
            if (type == SQLDA_GRAPHIC) {
                std::memcpy(data, s.data(), n * 2);
                for (size_t k = n; k < len; ++k) {
                    data[2 * k] = ' ';
                    data[2 * k + 1] = ' ';
                }
            } else {
                int16_t n16 = static_cast<int16_t>(n);
                std::memcpy(data, &n16, 2);
                std::memcpy(data + 2, s.data(), n * 2);
            }
            if (chars > len) truncated(chars);
            return true;
        }
        case SQLDA_BLOB:
        case SQLDA_CLOB:
        case SQLDA_DBCLOB: {
            // As on input, the capacity is in the second set of entries, so the descriptor must be
            // a doubled one.
            if (da->sqldaid[6] != '2' || da->sqln < 2 * da->sqld)
                return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002",
                                std::to_string(index + 1));
            cli_sqlvar_ext* ext = reinterpret_cast<cli_sqlvar_ext*>(&da->sqlvar[da->sqld + index]);
            size_t unit = type == SQLDA_DBCLOB ? 2 : 1;
            // The capacity is converted to bytes for the copy, since for a DBCLOB it counts
            // double-byte characters.
            size_t cap = static_cast<size_t>(ext->length) * unit;
            size_t n = s.size() < cap ? s.size() : cap;
            std::memcpy(data, s.data(), n);
            // Receives the amount written, not the full length, in the same unit as the capacity:
            // ten bytes of a DBCLOB are reported as 5.
            if (ext->data_length) *ext->data_length = static_cast<uint32_t>(n / unit);
            if (s.size() > cap) truncated(s.size() / unit);
            return true;
        }
        case SQLDA_BLOB_FILE:
        case SQLDA_CLOB_FILE:
        case SQLDA_DBCLOB_FILE:
            // The text is handed over uncut, and the outcome of that call is the result here.
            return writeFileReference(reinterpret_cast<cli_file_ref*>(data), s, ca);
        default:
            return setError(ca, RT_SQLCODE_HOST_VAR_INVALID, "07002", std::to_string(index + 1));
    }
}

}  // namespace vyrsrv
