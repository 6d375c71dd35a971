// Parameter literals.

#include "exec/param_literals.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "exec/param_binding.h"
#include "exec/statement_prepare.h"
#include "exec/substitute_arg.h"
#include "types/numeric_conversions.h"

namespace {

// Replaces a statement's parameter markers by literals built from its input SQLDA, and falls back
// to preparing the statement when that cannot be done. CLI_inlineCallParamLiterals decides;
// writeLiterals has literalOf lay the literals end to end in the connection's escape_buffer, then
// substitutes them into a copy of the text in internal_sql_buffer. The first row SQLDA must be
// filled beforehand, and both buffers belong to the connection, so the result lasts only until
// they are next used. On the fallback path CLI_unnumberMarkers turns the markers back into "?"
// before CLI_prepareWorker runs.
constexpr uint32_t TRC_INLINE_LITERALS = 47;  // component 86

// A first test on the bound SQL type alone: long and large-object types end the attempt before any
// text is written. literalOf may still refuse a value whose type passes here.
bool hasLiteralForm(int16_t sql_type) {
    switch (sql_type) {
        case SQL_CHAR:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_GRAPHIC:
        case SQL_VARGRAPHIC: return true;
        default: return false;
    }
}

// Appends literal text to the buffer; false when it would not fit.
struct LiteralBuffer {
    char* data;
    size_t capacity;
    size_t used = 0;
    bool put(const char* bytes, size_t n) {
        // One byte stays free at the end: with a capacity of 10 and 6 used, 3 more bytes fit and 4
        // do not. A refused put writes nothing and leaves `used` as it was.
        if (used + n >= capacity) return false;
        std::memcpy(data + used, bytes, n);
        used += n;
        return true;
    }
    bool put(char c) { return put(&c, 1); }
};

// A quoted literal with every quote written twice; false for a value the
// text cannot carry (a NUL byte would end it).
bool quoted(LiteralBuffer& out, const char* prefix, const char* bytes, size_t n) {
    if (std::memchr(bytes, '\0', n) != nullptr) return false;
    if (!out.put(prefix, std::strlen(prefix)) || !out.put('\'')) return false;
    for (size_t i = 0; i < n; ++i) {
        // The extra quote goes in ahead of the quote itself, so the three bytes a'b become the six
        // bytes 'a''b'.
        if (bytes[i] == '\'' && !out.put('\'')) return false;
        if (!out.put(bytes[i])) return false;
    }
    return out.put('\'');
}

bool hex(LiteralBuffer& out, const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    if (!out.put("X'", 2)) return false;
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0x4F gives "4F". The bytes are unsigned so that
        // the shift yields an index from 0 to 15. Zero bytes are fine here, unlike in quoted, and
        // no bytes at all give X''.
        const char pair[2] = {digits[bytes[i] >> 4], digits[bytes[i] & 0xF]};
        if (!out.put(pair, 2)) return false;
    }
    return out.put('\'');
}

// The literal of one input variable; false when the value has none.
bool literalOf(LiteralBuffer& out, const cli_sqlvar& var, const cli_param& param,
               cli_diag_list* diag) {
    // Tested before the data pointer, since a NULL value need not have any data.
    if (CLI_isNullableSqldaType(var.sqltype) && var.sqlind != nullptr && *var.sqlind == -1)
        return out.put("NULL", 4);
    const auto* data = static_cast<const char*>(var.sqldata);
    if (data == nullptr) return false;
    // Binary values arrive under the same SQLDA character types as text, so only the bound SQL
    // type tells that they need the hex form.
    const bool binary = param.sql_type == SQL_BINARY || param.sql_type == SQL_VARBINARY;
    int16_t prefix = 0;
    char text[64];
    int n = 0;
    switch (CLI_sqldaBaseType(var.sqltype)) {
        case CLI_SQLDA_DATE:
        case CLI_SQLDA_TIME:
        case CLI_SQLDA_TIMESTAMP:
        case CLI_SQLDA_CHAR: {
            const size_t length = static_cast<uint16_t>(var.sqllen);
            if (binary) return hex(out, reinterpret_cast<const unsigned char*>(data), length);
            return quoted(out, "", data, length);
        }
        case CLI_SQLDA_VARCHAR:
            // The value starts with a 2-byte length, copied out because it need not be aligned. A
            // prefix of 5 means the text is the five bytes from data + 2.
            std::memcpy(&prefix, data, sizeof prefix);
            if (prefix < 0) return false;
            if (binary)
                return hex(out, reinterpret_cast<const unsigned char*>(data + 2),
                           static_cast<size_t>(prefix));
            return quoted(out, "", data + 2, static_cast<size_t>(prefix));
        case CLI_SQLDA_VARGRAPHIC:
            std::memcpy(&prefix, data, sizeof prefix);
            if (prefix < 0) return false;
            // The prefix counts double-byte characters, so a prefix of 3 stands for 6 bytes.
            return quoted(out, "g", data + 2, 2 * static_cast<size_t>(prefix));
        case CLI_SQLDA_GRAPHIC:
            return quoted(out, "g", data,
                          2 * static_cast<size_t>(static_cast<uint16_t>(var.sqllen)));
        case CLI_SQLDA_FLOAT: {
            double value = 0;
            // Single and double precision share one SQLDA type; a length of 4 marks the single
            // one.
            if (var.sqllen == 4) {
                float f = 0;
                std::memcpy(&f, data, sizeof f);
                value = f;
            } else {
                std::memcpy(&value, data, sizeof value);
            }
            // Infinities and NaN have no SQL literal, so such a value sends the statement down the
            // prepare path.
            if (!std::isfinite(value)) return false;
            // 17 significant digits give the double back exactly.
            n = std::snprintf(text, sizeof text, "%.16E", value);
            break;
        }
        case CLI_SQLDA_DECIMAL: {
            SQLLEN length = 0;
            if (CLI_decimalToChar(text, sizeof text, &length,
                                  reinterpret_cast<const uint8_t*>(data), var.sqllen, 0, diag) < 0)
                return false;
            n = static_cast<int>(length);
            break;
        }
        case CLI_SQLDA_INTEGER: {
            int32_t value = 0;
            std::memcpy(&value, data, sizeof value);
            n = std::snprintf(text, sizeof text, "%d", value);
            break;
        }
        case CLI_SQLDA_SMALLINT: {
            int16_t value = 0;
            std::memcpy(&value, data, sizeof value);
            n = std::snprintf(text, sizeof text, "%d", value);
            break;
        }
        default: return false;
    }
    // Only the numeric cases get here. A count of 0 or less means the formatting produced nothing
    // usable.
    return n > 0 && out.put(text, static_cast<size_t>(n));
}

}  // namespace

int16_t CLI_unnumberMarkers(cli_stmt* stmt, cli_diag_list* diag) {
    // Zero means the text holds no numbered markers, so there is nothing to turn back.
    if (stmt->markers_copy == 0) return 0;
    const int32_t count = stmt->markers;
    cli_marker_value* values = nullptr;
    if (CLI_allocMemory(&values, sizeof(cli_marker_value) * static_cast<size_t>(count), diag) != 0)
        return -1;
    // Each marker gets the same one-byte value, so the substitution rewrites the text in place
    // with plain "?" markers.
    for (int32_t i = 0; i < count; ++i) values[i] = {"?", 1};
    const uint8_t* map = stmt->dbc->env != nullptr ? stmt->dbc->env->codepage_map : nullptr;
    const int16_t rc =
        CLI_substituteArgs(values, count, stmt->text_buffer,
                           static_cast<int32_t>(stmt->text_buffer_size), 1, map, diag);
    CLI_freeMemory(&values, nullptr);
    // The flag is cleared only after success; on failure the text still counts as numbered.
    if (rc == 0) stmt->markers_copy = 0;
    return rc;
}

namespace {

// The literals written into a copy of the text in the internal-SQL buffer;
// false when any value has no literal or the text would not fit.
bool writeLiterals(cli_stmt* stmt, cli_diag_list* diag, int16_t* failure) {
    cli_dbc* dbc = stmt->dbc;
    *failure = 0;
    const cli_sqlda* area = stmt->row_sqldas.slots != nullptr && stmt->row_sqldas.used > 0
                                ? static_cast<const cli_sqlda*>(stmt->row_sqldas.slots[0])
                                : nullptr;
    const int32_t count = stmt->markers;
    // The loop below reads one variable per marker, so a descriptor with fewer variables than
    // markers is refused here.
    if (area == nullptr || area->sqld < count) return false;
    cli_marker_value* values = nullptr;
    // Running out of memory is the one hard error, reported through `failure`; the other false
    // returns leave it 0 and let the caller fall back.
    if (CLI_allocMemory(&values, sizeof(cli_marker_value) * static_cast<size_t>(count), diag) !=
        0) {
        *failure = -1;
        return false;
    }
    LiteralBuffer out{dbc->escape_buffer, CLI_DBC_WORK_BUFFER_SIZE};
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        const cli_param* param = CLI_findParam(stmt, i + 1);
        const size_t start = out.used;
        // No diagnostic list is passed, because a value without a literal is not an error to
        // report: the statement can still be prepared.
        ok = param != nullptr && literalOf(out, area->sqlvar[i], *param, nullptr);
        // Literals carry no terminator, only a start and a length. For the values ab and 12 the
        // buffer holds 'ab'12, with the first at 0 for 4 bytes and the second at 4 for 2.
        values[i] = {dbc->escape_buffer + start, static_cast<int32_t>(out.used - start)};
    }
    if (ok) {
        const size_t length = std::strlen(stmt->text_buffer);
        if (length + 1 > CLI_DBC_WORK_BUFFER_SIZE) {
            ok = false;
        } else {
            // Working on a copy keeps text_buffer and its numbered markers intact for
            // CLI_unnumberMarkers should the substitution fail.
            std::memcpy(dbc->internal_sql_buffer, stmt->text_buffer, length + 1);
            const uint8_t* map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
            // One pass, markers by their whole number, none inside quotes.
            ok = CLI_substituteArgs(values, count, dbc->internal_sql_buffer,
                                    static_cast<int32_t>(CLI_DBC_WORK_BUFFER_SIZE), 1, map,
                                    nullptr) == 0;
        }
    }
    CLI_freeMemory(&values, nullptr);
    return ok;
}

}  // namespace

int16_t CLI_inlineCallParamLiterals(cli_stmt* stmt, uint8_t markers_only, SQLCA* sqlca,
                                    cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_INLINE_LITERALS);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_INLINE_LITERALS, rc));
    };
    // Literals can stand for one row of values only, so an array of parameter rows goes straight
    // to the prepare.
    bool literal_forms = stmt->crow == 1 && markers_only == 0;
    for (int32_t i = 1; literal_forms && i <= stmt->markers; ++i) {
        const cli_param* param = CLI_findParam(stmt, i);
        // A marker with no record is let through here; writeLiterals then refuses it, which leads
        // to the same fallback.
        if (param != nullptr && !hasLiteralForm(param->sql_type)) literal_forms = false;
    }
    if (literal_forms) {
        int16_t failure = 0;
        // On success nothing is prepared here: the finished text waits in internal_sql_buffer, and
        // the statement's own text is unchanged.
        if (writeLiterals(stmt, diag, &failure)) return done(0);
        if (failure != 0) return done(failure);
    }
    // The values travel in the input SQLDA after all.
    if (CLI_unnumberMarkers(stmt, diag) != 0) return done(-1);
    // Reached only once the markers are plain again. The postponed prepare takes place now, so its
    // flag is cleared first.
    stmt->prepare_postponed = 0;
    return done(CLI_prepareWorker(stmt, nullptr, 0, 0, sqlca, diag));
}
