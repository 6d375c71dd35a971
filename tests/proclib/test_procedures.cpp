// libvyrtestprocs.so: the client-side procedures of the tests (entries and
// contract in tests/support/procedure_library.h). Self-contained: it uses
// only the record layouts of vyrapp.h, so it loads into any process.
#include <cstdint>
#include <cstring>

#include "vyrapp.h"

namespace {

// The type codes are even. An odd sqltype is the same type with a null indicator allowed, which is
// why the code masks the lowest bit before comparing.
constexpr int16_t kInteger = 496;
constexpr int16_t kSmallint = 500;
constexpr int16_t kBigint = 492;
constexpr int16_t kVarchar = 448;
constexpr int16_t kChar = 452;
constexpr int16_t kCstring = 460;

// The whole SQLCA: an outcome, its SQLSTATE and one token.
void fill(SQLCA* ca, int32_t sqlcode, const char* sqlstate, const char* token) {
    // Clearing everything first means that a second call fully replaces an earlier outcome, and
    // that fields not set below are zero.
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = static_cast<int32_t>(sizeof *ca);
    ca->sqlcode = sqlcode;
    std::memcpy(ca->sqlerrp, "VYRPROC ", 8);
    std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
    // Exactly five bytes are copied without a terminator, so sqlstate must point to at least five.
    std::memcpy(ca->sqlstate, sqlstate, 5);
    size_t n = token != nullptr ? std::strlen(token) : 0;
    // One byte is kept for the separator, so a longer token is cut. The stored length includes it:
    // "ADDINTS" gives 7 + 1 = 8, and no token gives 0.
    if (n > sizeof ca->sqlerrmc - 1) n = sizeof ca->sqlerrmc - 1;
    if (n > 0) {
        std::memcpy(ca->sqlerrmc, token, n);
        ca->sqlerrmc[n++] = SQLCA_TOKEN_SEPARATOR;
    }
    ca->sqlerrml = static_cast<int16_t>(n);
}

// The failure is reported only through the SQLCA; the returned 0 is the same value a successful
// call gives.
int16_t badVariable(SQLCA* ca, const char* entry) {
    fill(ca, -804, "07002", entry);
    return 0;
}

bool isNull(const cli_sqlvar& v) {
    return (v.sqltype & 1) != 0 && v.sqlind != nullptr && *v.sqlind < 0;
}

// An integer input of any integer type; false for another type.
bool readInteger(const cli_sqlvar& v, int64_t* out) {
    // The values are read with memcpy because sqldata is an untyped address that need not be
    // aligned. Smaller types are widened with their sign.
    if (v.sqldata == nullptr) return false;
    switch (v.sqltype & ~1) {
        case kInteger: {
            int32_t i;
            std::memcpy(&i, v.sqldata, 4);
            *out = i;
            return true;
        }
        case kSmallint: {
            int16_t i;
            std::memcpy(&i, v.sqldata, 2);
            *out = i;
            return true;
        }
        case kBigint: std::memcpy(out, v.sqldata, 8); return true;
        default: return false;
    }
}

// An integer output, or null (which needs an indicator).
bool writeInteger(cli_sqlvar& v, int64_t value, bool null) {
    if (null) {
        // For null only the indicator is written and the data is left as it was. A variable that
        // cannot hold null makes the call fail.
        if ((v.sqltype & 1) == 0 || v.sqlind == nullptr) return false;
        *v.sqlind = -1;
        return true;
    }
    if (v.sqldata == nullptr) return false;
    switch (v.sqltype & ~1) {
        case kInteger: {
            int32_t i = static_cast<int32_t>(value);
            std::memcpy(v.sqldata, &i, 4);
            break;
        }
        case kSmallint: {
            int16_t i = static_cast<int16_t>(value);
            std::memcpy(v.sqldata, &i, 2);
            break;
        }
        case kBigint: std::memcpy(v.sqldata, &value, 8); break;
        default: return false;
    }
    // An indicator left negative from earlier use would make the new value read as null.
    if ((v.sqltype & 1) != 0 && v.sqlind != nullptr) *v.sqlind = 0;
    return true;
}

// sqld must match exactly, while sqln, the room in the area, may be larger. This has to pass
// before any sqlvar element is touched.
bool arguments(const cli_sqlda* da, int16_t count) {
    return da != nullptr && da->sqld == count && da->sqln >= count;
}

int g_count_calls = 0;  // calls of COUNTCALLS since the library was loaded

}  // namespace

extern "C" {

// C linkage and default visibility keep the plain name ADDINTS available to a program that loads
// the library. The inputs may be of different integer types: SMALLINT 2 and BIGINT 40 give 42 in
// the output's own type.
__attribute__((visibility("default"))) int16_t ADDINTS(uint32_t, uint32_t, cli_sqlda* da,
                                                       SQLCA* ca) {
    if (!arguments(da, 3)) return badVariable(ca, "ADDINTS");
    int64_t a = 0, b = 0;
    // As in SQL, one null input makes the sum null. The inputs are then not read, and the output
    // must be able to hold null.
    bool null = isNull(da->sqlvar[0]) || isNull(da->sqlvar[1]);
    if (!null && (!readInteger(da->sqlvar[0], &a) || !readInteger(da->sqlvar[1], &b)))
        return badVariable(ca, "ADDINTS");
    if (!writeInteger(da->sqlvar[2], a + b, null)) return badVariable(ca, "ADDINTS");
    fill(ca, 0, "00000", nullptr);
    return 0;
}

__attribute__((visibility("default"))) int16_t UPCASE(uint32_t, uint32_t, cli_sqlda* da,
                                                      SQLCA* ca) {
    if (!arguments(da, 1)) return badVariable(ca, "UPCASE");
    cli_sqlvar& v = da->sqlvar[0];
    if (v.sqldata == nullptr) return badVariable(ca, "UPCASE");
    // Success is set early so that a null text can return at once with a complete SQLCA. A later
    // badVariable overwrites it as a whole.
    fill(ca, 0, "00000", nullptr);
    if (isNull(v)) return 0;
    char* text = static_cast<char*>(v.sqldata);
    size_t length = 0;
    switch (v.sqltype & ~1) {
        case kVarchar: {
            int16_t n;
            // A VARCHAR starts with a two-byte length, followed by the text. The length is checked
            // against sqllen before it bounds the loop, which changes the text in place.
            std::memcpy(&n, text, 2);
            if (n < 0 || n > v.sqllen) return badVariable(ca, "UPCASE");
            text += 2;
            length = static_cast<size_t>(n);
            break;
        }
        case kChar: length = static_cast<uint16_t>(v.sqllen); break;
        // The search for the terminator stops at sqllen, so a text that fills the whole field is
        // handled too.
        case kCstring: length = strnlen(text, static_cast<uint16_t>(v.sqllen)); break;
        default: return badVariable(ca, "UPCASE");
    }
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    return 0;
}

__attribute__((visibility("default"))) int16_t COUNTCALLS(uint32_t, uint32_t, cli_sqlda* da,
                                                          SQLCA* ca) {
    if (!arguments(da, 2)) return badVariable(ca, "COUNTCALLS");
    int64_t reload = 0;
    // A null first argument counts as 0.
    if (!isNull(da->sqlvar[0]) && !readInteger(da->sqlvar[0], &reload))
        return badVariable(ca, "COUNTCALLS");
    // The counter goes up before the result is written, so a call refused here is counted, but one
    // refused above is not. The first call after loading gives 1.
    if (!writeInteger(da->sqlvar[1], ++g_count_calls, false)) return badVariable(ca, "COUNTCALLS");
    fill(ca, 0, "00000", nullptr);
    // The SQLCA reports success either way; a non-zero first argument changes only the return
    // value.
    return reload != 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int16_t FAILWITH(uint32_t, uint32_t, cli_sqlda* da,
                                                        SQLCA* ca) {
    if (!arguments(da, 2)) return badVariable(ca, "FAILWITH");
    int64_t code = 0;
    const cli_sqlvar& state = da->sqlvar[1];
    // The state must be CHAR of length 5 exactly, because five bytes are copied from it.
    if (!readInteger(da->sqlvar[0], &code) || state.sqldata == nullptr ||
        (state.sqltype & ~1) != kChar || state.sqllen != 5)
        return badVariable(ca, "FAILWITH");
    char sqlstate[6] = {};
    std::memcpy(sqlstate, state.sqldata, 5);
    fill(ca, static_cast<int32_t>(code), sqlstate, "FAILWITH");
    return 0;
}

__attribute__((visibility("default"))) int16_t NOARGS(uint32_t, uint32_t, cli_sqlda* da,
                                                      SQLCA* ca) {
    // No arguments means a null pointer here; even an area with zero variables is refused.
    if (da != nullptr) return badVariable(ca, "NOARGS");
    fill(ca, 0, "00000", nullptr);
    return 0;
}

}  // extern "C"
