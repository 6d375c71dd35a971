/*
 * Implements SQL functions that cut, search and measure strings in units of one or two bytes. The
 * work has two stages: while a statement is translated, lobFunctionName picks a function name from
 * the operand types, and when the statement runs, SQLite calls the function registered under that
 * name. The unit is therefore settled by the name, and the functions see only bytes. Each name
 * lobFunctionName returns must also stand in kLobFunctions, and registerLobFunctions must have run
 * on the connection before such a statement is prepared.
 */
#include "srv_lob_functions.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "srv_outcome.h"

namespace vyrsrv {
namespace {

// The unit a typed operand counts in: 2 for graphic strings, 1 for BLOB and
// CLOB, 0 for anything else (the general function stands).
int unitOf(const TypeHint& h) {
    if (h.kind != TypeHint::Kind::Known) return 0;
    if (h.type.isGraphic()) return 2;
    if (h.type.id == TypeId::Blob || h.type.id == TypeId::Clob) return 1;
    return 0;
}

// A missing argument counts as unit 0, so callers may ask for a position before they check the
// number of arguments.
int unitAt(const std::vector<TypeHint>& args, size_t i) {
    return i < args.size() ? unitOf(args[i]) : 0;
}

std::string_view bytesOf(sqlite3_value* v) {
    // The pointer is fetched before the length because sqlite3_value_text may convert the value,
    // and the byte count must be that of the converted form. The view borrows SQLite's memory and
    // must not outlive the call.
    const void* p =
        sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    int n = sqlite3_value_bytes(v);
    if (p == nullptr || n <= 0) return std::string_view();
    return std::string_view(static_cast<const char*>(p), static_cast<size_t>(n));
}

// A result of the storage class of `model`: bytes stay bytes, text stays text.
void resultLike(sqlite3_context* ctx, sqlite3_value* model, std::string_view bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the view usually
    // points into an argument.
    if (sqlite3_value_type(model) == SQLITE_BLOB)
        sqlite3_result_blob(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    else sqlite3_result_text(ctx, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void raise(sqlite3_context* ctx, int code, const char* state, const std::string& token) {
    // The code travels inside the message text; sqlcaFromMessage recognises the prefix and takes
    // it apart again.
    std::string m = functionError(code, state, token);
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

// SUBSTR(string, start [, length]) in units of `unit` bytes. A start below 1
// or a negative length is out of range (-138); a piece reaching past the end
// ends there.
void substrIn(sqlite3_context* ctx, int argc, sqlite3_value** argv, size_t unit) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string_view s = bytesOf(argv[0]);
    // Only whole units count: 7 bytes at unit 2 are 3 units, and the odd byte is out of reach.
    const int64_t total = static_cast<int64_t>(s.size() / unit);
    const int64_t start = sqlite3_value_int64(argv[1]);
    // Without a length the piece runs to the end: total 5 and start 2 give 4. Start 6 gives 0,
    // which is allowed, but start 7 gives -1 and ends in -138.
    const int64_t length = argc > 2 ? sqlite3_value_int64(argv[2]) : total - start + 1;
    if (start < 1 || length < 0) {
        raise(ctx, -138, "22011", "SUBSTR");
        return;
    }
    // With total 5, start 4 and length 10, from is 3 and count is cut to 2. Comparing length with
    // what is left avoids adding from and length, which could overflow.
    int64_t from = start - 1 < total ? start - 1 : total;
    int64_t count = length < total - from ? length : total - from;
    if (count < 0) count = 0;
    resultLike(ctx, argv[0],
               s.substr(static_cast<size_t>(from) * unit, static_cast<size_t>(count) * unit));
}

// 1-based position of `needle` in `hay` at or after unit `start`, counted in
// units and found only on unit boundaries; 0 when absent.
int64_t positionIn(std::string_view hay, std::string_view needle, int64_t start, size_t unit) {
    if (start < 1) start = 1;
    const size_t total = hay.size() / unit;
    // The step is a whole unit, so at unit 2 "BC" is not found in "ABCD", while "CD" is found at
    // 2. The bound includes total so that an empty needle can still match just past the end.
    for (size_t at = static_cast<size_t>(start - 1); at <= total; ++at) {
        size_t offset = at * unit;
        if (offset + needle.size() > hay.size()) break;
        if (hay.compare(offset, needle.size(), needle) == 0) return static_cast<int64_t>(at + 1);
    }
    return 0;
}

void fnLobSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    substrIn(ctx, argc, argv, 1);
}
void fnGraphicSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    substrIn(ctx, argc, argv, 2);
}

void fnGraphicLocate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    // LOCATE takes the needle first and POSSTR takes it second, hence the swapped arguments here.
    sqlite3_result_int64(ctx, positionIn(bytesOf(argv[1]), bytesOf(argv[0]), start, 2));
}

void fnGraphicPosstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, positionIn(bytesOf(argv[0]), bytesOf(argv[1]), 1, 2));
}

void fnLobLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<int64_t>(bytesOf(argv[0]).size()));
}

void fnGraphicLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, static_cast<int64_t>(bytesOf(argv[0]).size() / 2));
}

// CAST to a graphic type: the value's bytes as text (never a number), cut to
// `length` double-byte characters; a fixed-length GRAPHIC is padded with
// blanks.
void fnCastGraphic(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The arguments are the value, the length in characters and a fixed-length flag. Length 3
    // gives room for 6 bytes: an 8-byte value is cut to 6, and a 4-byte one gets two blank bytes
    // if the flag is set.
    const size_t room = static_cast<size_t>(sqlite3_value_int64(argv[1])) * 2;
    const bool fixed = sqlite3_value_int(argv[2]) != 0;
    std::string s(bytesOf(argv[0]));
    if (s.size() > room) s.resize(room);
    else if (fixed) s.append(room - s.size(), ' ');
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

struct LobFn {
    const char* name;
    // -1 makes SQLite accept any number of arguments, for functions whose last one is optional.
    // These read argv[1] without a check and rely on lobFunctionName, which gives out their names
    // only for two or three arguments.
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

const LobFn kLobFunctions[] = {
    {"vyr_lob_substr", -1, fnLobSubstr},         {"vyr_graphic_substr", -1, fnGraphicSubstr},
    {"vyr_graphic_locate", -1, fnGraphicLocate}, {"vyr_graphic_posstr", 2, fnGraphicPosstr},
    {"vyr_lob_length", 1, fnLobLength},          {"vyr_graphic_length", 1, fnGraphicLength},
    {"vyr_cast_graphic", 3, fnCastGraphic},
};

}  // namespace

const char* lobFunctionName(const std::string& fname, const std::vector<TypeHint>& args,
                            TypeHint* result) {
    // Names are compared exactly, so fname must come in upper case. *result is written only in
    // this branch.
    if (fname == "SUBSTR" || fname == "SUBSTRING") {
        int unit = unitAt(args, 0);
        if (unit == 0 || args.size() < 2 || args.size() > 3) return nullptr;
        *result = args[0];
        return unit == 2 ? "vyr_graphic_substr" : "vyr_lob_substr";
    }
    if (fname == "LOCATE") {
        if (args.size() < 2 || args.size() > 3) return nullptr;
        // One graphic operand is enough to count in double bytes. BLOB and CLOB operands keep the
        // general function here, unlike in SUBSTR and LENGTH.
        return unitAt(args, 0) == 2 || unitAt(args, 1) == 2 ? "vyr_graphic_locate" : nullptr;
    }
    if (fname == "POSSTR") {
        if (args.size() != 2) return nullptr;
        return unitAt(args, 0) == 2 || unitAt(args, 1) == 2 ? "vyr_graphic_posstr" : nullptr;
    }
    if (fname == "LENGTH") {
        int unit = unitAt(args, 0);
        if (unit == 0 || args.size() != 1) return nullptr;
        return unit == 2 ? "vyr_graphic_length" : "vyr_lob_length";
    }
    return nullptr;
}

int registerLobFunctions(sqlite3* db) {
    for (const LobFn& f : kLobFunctions) {
        // SQLITE_DETERMINISTIC lets SQLite reuse a result for equal arguments, so a function added
        // to the table must depend on its arguments alone. The first failure stops the loop, and
        // functions registered before it stay.
        int rc = sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                            nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace vyrsrv
