// vyrdb's CALL: the procedure name and literal arguments taken from the
// statement, the call made through the CALL sections of the static
// package the way the driver makes it, the "?" arguments read back and the
// result sets fetched under the program ids built from their information.
#include <strings.h>
#include <cctype>
#include <cstring>

#include "abind/bind_file.h"
#include "runtime_session.h"

namespace vyrdb {
namespace {

// Host variable type 461 is type 460, used below for the procedure name, with a null indicator
// added, so sqlind must point at something for each argument.
constexpr uint16_t kNullableHostText = 461;
// Longest argument text. Each buffer and sqllen is one larger for the closing NUL: 32001, which
// still fits the signed 16-bit sqllen.
constexpr uint16_t kValueBytes = 32000;
constexpr uint32_t kNameBytes = 255;  // the static package's name variable
// Section numbers passed to rtCall. Each pairs with a statement number below (7 with 13, 8 with
// 14), so both must be picked by the same test on the argument count.
constexpr uint16_t kWithArguments = 7, kWithoutArguments = 8;
constexpr uint16_t kWithArgumentsStatement = 13, kWithoutArgumentsStatement = 14;

// Fills a fixed eight-byte field: "ABC" becomes three letters and five blanks, a longer name is
// cut to eight. No NUL is written, so the field can't be read as a C string.
void padded(char* dst, const std::string& src) {
    std::memset(dst, ' ', 8);
    std::memcpy(dst, src.data(), src.size() < 8 ? src.size() : 8);
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One argument: a value (absent for NULL) or an output marker.
struct Argument {
    bool output = false;
    // Kept apart from an empty value: '' gives null false and an empty text, NULL gives null true.
    // A "?" sets both output and null, so it goes in as NULL.
    bool null = false;
    std::string value;
};

// "CALL name[(arguments)]" split into the name and its arguments: quoted
// strings (quotes doubled inside), numbers, NULL and "?". False with
// *error set on anything else.
bool parseCall(const std::string& sql, std::string* name, std::vector<Argument>* args,
               std::string* error) {
    // Trimming first lets the check for ')' look at the very last character. It also means a bare
    // "CALL" followed by blanks is too short and is refused as no CALL statement.
    std::string text = trimmed(sql);
    if (text.size() < 5 || strncasecmp(text.c_str(), "CALL", 4) != 0 ||
        !std::isspace(static_cast<unsigned char>(text[4]))) {
        *error = "not a CALL statement";
        return false;
    }
    size_t i = 4;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    bool quoted = false;
    // The name ends at the first '(' outside double quotes, so "A(B" can be a quoted name. A
    // doubled quote inside one flips the flag twice and leaves it as it was.
    while (i < text.size() && (quoted || text[i] != '(')) {
        if (text[i] == '"') quoted = !quoted;
        ++i;
    }
    *name = trimmed(text.substr(start, i - start));
    // Reached by input such as "CALL (1)", where the parenthesis follows at once.
    if (name->empty()) {
        *error = "CALL names no procedure";
        return false;
    }
    if (i == text.size()) return true;
    if (text.back() != ')') {
        *error = "the arguments of CALL end with ')'";
        return false;
    }
    // i is at '(' and the last character is ')', so the length can't go below zero. "CALL P()" has
    // length 0, and both it and "CALL P" return with no arguments.
    std::string list = text.substr(i + 1, text.size() - i - 2);
    size_t k = 0;
    auto skipBlanks = [&]() {
        while (k < list.size() && std::isspace(static_cast<unsigned char>(list[k]))) ++k;
    };
    skipBlanks();
    if (k == list.size()) return true;
    for (;;) {
        skipBlanks();
        Argument arg;
        if (k < list.size() && list[k] == '\'') {
            // Reads up to the closing quote, so commas and parentheses inside belong to the value.
            // In 'it''s' the first inner quote sees another behind it, one quote is added, both
            // are passed, and the value is it's.
            for (++k;; ++k) {
                if (k >= list.size()) {
                    *error = "a string argument of CALL is not closed";
                    return false;
                }
                if (list[k] == '\'') {
                    if (k + 1 < list.size() && list[k + 1] == '\'') {
                        arg.value += '\'';
                        ++k;
                        continue;
                    }
                    ++k;
                    break;
                }
                arg.value += list[k];
            }
        } else {
            // An unquoted argument runs to the next comma. After a trailing comma, as in "P(1,)",
            // the word is empty and ends in the error below.
            size_t b = k;
            while (k < list.size() && list[k] != ',') ++k;
            std::string word = trimmed(list.substr(b, k - b));
            if (word == "?") {
                arg.output = true;
                arg.null = true;
            } else if (strcasecmp(word.c_str(), "NULL") == 0) {
                arg.null = true;
            } else if (!word.empty() &&
                       word.find_first_not_of("+-.0123456789Ee") == std::string::npos) {
                arg.value = word;
            } else {
                *error = "CALL arguments are literals, NULL or ? (" + word + ")";
                return false;
            }
        }
        args->push_back(arg);
        skipBlanks();
        if (k == list.size()) return true;
        if (list[k] != ',') {
            *error = "CALL arguments are separated by commas";
            return false;
        }
        ++k;
    }
}

}  // namespace

int Session::call(const std::string& sql, CallResult* result, SQLCA* sqlca, std::string* error) {
    *result = CallResult();
    std::string name;
    std::vector<Argument> args;
    // The -1 returns up to the call itself put their reason in *error and leave *sqlca untouched.
    // Later failures return an SQLCODE with its details in *sqlca.
    if (!parseCall(sql, &name, &args, error)) return -1;
    // At most 254 bytes pass, which leaves room for the NUL in the 255-byte name buffer.
    if (name.size() >= kNameBytes) {
        *error = "the procedure name is longer than " + std::to_string(kNameBytes - 1) + " bytes";
        return -1;
    }
    // The package's identity is read from its bind file on the first CALL and kept. static_read_
    // is set only after a good parse, so a failed read is tried again on the next CALL.
    if (!static_read_) {
        static_bind_file_ = findBindFile("vyrcliws.bnd");
        vyr_bind_file file;
        vyr_bind_error parse_error;
        if (static_bind_file_.empty() ||
            !vyr_parseBindFile(static_bind_file_.c_str(), &file, &parse_error)) {
            *error = "the static package's bind file vyrcliws.bnd cannot be read";
            return -1;
        }
        padded(static_program_.header, file.program_header);
        padded(static_program_.creator, file.creator);
        padded(static_program_.package, file.package);
        padded(static_program_.token, file.token);
        padded(static_program_.level, file.level);
        static_read_ = true;
    }
    // every argument travels as nullable text; the server converts it to
    // the parameter's type and writes OUT values back the same way
    const int n = static_cast<int>(args.size());
    // Sized for one variable when there are none, though the area is then never handed to the
    // runtime.
    std::vector<unsigned char> storage(CLI_SQLDA_SIZE(n > 0 ? n : 1), 0);
    cli_sqlda* da = reinterpret_cast<cli_sqlda*>(storage.data());
    std::memcpy(da->sqldaid, CLI_SQLDA_EYE, 8);
    da->sqldabc = static_cast<int32_t>(storage.size());
    da->sqln = static_cast<int16_t>(n);
    da->sqld = static_cast<int16_t>(n);
    // The SQLDA holds raw pointers into these buffers and indicators, so neither vector may be
    // resized until the outputs are read. Zero filling supplies the NUL after each copied value.
    std::vector<std::vector<char>> buffers(static_cast<size_t>(n),
                                           std::vector<char>(kValueBytes + 1, '\0'));
    std::vector<int16_t> indicators(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const Argument& a = args[static_cast<size_t>(i)];
        if (a.value.size() > kValueBytes) {
            *error = "a CALL argument is longer than " + std::to_string(kValueBytes) + " bytes";
            return -1;
        }
        std::memcpy(buffers[static_cast<size_t>(i)].data(), a.value.data(), a.value.size());
        indicators[static_cast<size_t>(i)] = a.null ? -1 : 0;
        cli_sqlvar& v = da->sqlvar[i];
        v.sqltype = kNullableHostText;
        v.sqllen = static_cast<int16_t>(kValueBytes + 1);
        v.sqldata = buffers[static_cast<size_t>(i)].data();
        v.sqlind = &indicators[static_cast<size_t>(i)];
    }
    std::vector<char> name_buffer(kNameBytes, '\0');
    std::memcpy(name_buffer.data(), name.data(), name.size());
    int rc;
    // Runs at most twice. A missing package is bound and the call repeated; if it is missing
    // again, static_bound_once_ ends the loop with that code.
    for (;;) {
        rt_host_var var{460, kNameBytes, name_buffer.data(), nullptr};
        rtStartCall(&static_program_, &info_, sqlca);
        rtAllocHostVars(CLI_LIST_INPUT, 1,
                        n > 0 ? kWithArgumentsStatement : kWithoutArgumentsStatement, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        if (n > 0) rtUseSqlda(CLI_LIST_SQLDA, da, 0);
        rc = rtCall(CLI_RT_CALL, n > 0 ? kWithArguments : kWithoutArguments, CLI_LIST_INPUT,
                    n > 0 ? CLI_LIST_SQLDA : 0, 0);
        rtStopCall(0);
        if (rc != RT_SQLCODE_PACKAGE_NOT_FOUND || static_bound_once_) break;
        // the static package is not on this database yet: bind it, once
        static_bound_once_ = true;
        // Kept separate so that *sqlca takes the bind's details only if the bind fails. A
        // "rebound" code counts as success.
        SQLCA bound;
        int b = bind(static_bind_file_, &bound);
        if (b != 0 && b != RT_SQLCODE_PACKAGE_REBOUND) {
            *sqlca = bound;
            return b;
        }
    }
    // Warnings are positive and go on: outputs and result sets are still read.
    if (rc < 0) return rc;
    for (int i = 0; i < n; ++i) {
        if (!args[static_cast<size_t>(i)].output) continue;
        Cell cell;
        cell.null = indicators[static_cast<size_t>(i)] < 0;
        if (!cell.null) {
            const std::vector<char>& b = buffers[static_cast<size_t>(i)];
            // strnlen stops at the buffer's end if the text fills it without a NUL.
            cell.text.assign(b.data(), strnlen(b.data(), b.size()));
        }
        // The number is the place among all arguments, counted from 1: CALL P(1, ?, 'x', ?) gives
        // outputs 2 and 4.
        result->outputs.emplace_back(static_cast<size_t>(i + 1), cell);
    }
    // the result sets, in order: described by the runtime, fetched under a
    // program id of the set's package
    const SQLCA outcome = *sqlca;
    int32_t count = 0;
    // Three steps in fixed order: the count, then one entry per set, then the columns, whose areas
    // can only be sized from those entries. If a step fails, the CALL still returns its own rc
    // with the outputs but no sets.
    if (rtGetResultSetInfo(nullptr, nullptr, 0, &count) != 0 || count <= 0) return rc;
    std::vector<rt_result_set_info> info(static_cast<size_t>(count));
    std::vector<std::vector<rt_result_set_column>> columns(static_cast<size_t>(count));
    std::vector<rt_result_set_column*> column_areas(static_cast<size_t>(count));
    int32_t got = 0;
    if (rtGetResultSetInfo(info.data(), nullptr, count, &got) != 0) return rc;
    for (int32_t s = 0; s < count; ++s) {
        columns[static_cast<size_t>(s)].resize(info[static_cast<size_t>(s)].columns & 0x7fff);
        // Points into the vector just sized; resizing it later would leave the runtime a stale
        // pointer.
        column_areas[static_cast<size_t>(s)] = columns[static_cast<size_t>(s)].data();
    }
    if (rtGetResultSetInfo(nullptr, column_areas.data(), count, nullptr) != 0) return rc;
    for (int32_t s = 0; s < count; ++s) {
        const rt_result_set_info& set = info[static_cast<size_t>(s)];
        QueryResult rows;
        rows.is_query = true;
        // The names lie packed, each a 4-byte length and its bytes without a NUL. "ID" takes 6
        // bytes, so the next length may be unaligned and is copied out with memcpy. With no names,
        // columns are called 1, 2 and so on.
        const char* names = static_cast<const char*>(set.names2 ? set.names2 : set.names);
        for (size_t c = 0; c < columns[static_cast<size_t>(s)].size(); ++c) {
            if (names != nullptr) {
                uint32_t length = 0;
                std::memcpy(&length, names, 4);
                rows.columns.emplace_back(names + 4, length);
                names += 4 + length;
            } else {
                rows.columns.push_back(std::to_string(c + 1));
            }
        }
        // Creator, package and token come from the set, since its cursor belongs to the
        // procedure's package and not to program_ or static_program_.
        cli_program_id program;
        program.header[0] = 40;
        program.header[1] = 0;
        std::memcpy(program.header + 2, "ABAGAD", 6);
        std::memcpy(program.creator, set.creator, 8);
        std::memcpy(program.package, set.package, 8);
        std::memcpy(program.token, set.token, 8);
        std::memset(program.level, ' ', 8);
        SQLCA fetched;
        // fetchRows takes the number of columns from rows.columns, so the names must be filled in
        // before this.
        int f = fetchRows(program, static_cast<uint16_t>(set.section & 0x7fff), &rows, &fetched);
        if (f < 0) {
            *sqlca = fetched;
            return f;
        }
        result->sets.push_back(std::move(rows));
    }
    *sqlca = outcome;
    return rc;
}

}  // namespace vyrdb
