/*
 * Runs SQL for the tool through the runtime's embedded-SQL calls, each framed by rtStartCall and
 * rtStopCall. init must come first: it reads the bind file that fills program_ and info_, which
 * the later calls pass along. run prepares a statement, binding the tool's package if the database
 * lacks it, then either executes it or opens a cursor that fetchRows reads to its end and closes.
 * fetchRows takes the program id and section as arguments, so result sets of a CALL are read by
 * the same loop. splitStatements needs no session and only cuts a script into single statements.
 */
#include "runtime_session.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "abind/bind_file.h"
#include "vyrabind.h"

namespace vyrdb {
namespace {

// Prepare, execute, open, fetch and close in run must all name the same section, as that is what
// ties them to one statement.
constexpr uint16_t kSection = 1;
constexpr uint16_t kHostText = 460;          // NUL-terminated text
constexpr uint16_t kNullableHostText = 461;  // the same with a null indicator
// Sizes the describe area in run, which also cuts the reported column count to this.
constexpr uint16_t kMaxColumns = 255;
constexpr uint16_t kValueBytes = 32000;  // each value fetched as text of at most this

void padded(char* dst, const std::string& src) {
    std::memset(dst, ' ', 8);
    std::memcpy(dst, src.data(), src.size() < 8 ? src.size() : 8);
}

// An SQLDA of n variables with its storage.
struct Area {
    // Owns the bytes that get() points into, so the pointer is good only while the Area lives.
    // sqld starts at 0: the describe fills it in run, while fetchRows sets it by hand.
    std::vector<unsigned char> storage;
    explicit Area(int n) : storage(CLI_SQLDA_SIZE(n), 0) {
        cli_sqlda* d = get();
        std::memcpy(d->sqldaid, CLI_SQLDA_EYE, 8);
        d->sqldabc = static_cast<int32_t>(storage.size());
        d->sqln = static_cast<int16_t>(n);
    }
    cli_sqlda* get() { return reinterpret_cast<cli_sqlda*>(storage.data()); }
};

}  // namespace

// The instance's folder wins over the one beside the program. For a program at /opt/x/bin/tool the
// second place is /opt/x/lib/bnd. An empty string means neither has the file; exists gets an error
// code, so an unreadable path counts as absent instead of throwing.
std::string findBindFile(const std::string& name) {
    std::error_code ec;
    char instance[4096];
    if (osGetInstancePath(0, instance, sizeof instance) == 0) {
        std::string p = std::string(instance) + "/bnd/" + name;
        if (std::filesystem::exists(p, ec)) return p;
    }
    char self[PATH_MAX];
    // readlink writes no NUL, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::filesystem::path p =
            std::filesystem::path(self).parent_path().parent_path() / "lib" / "bnd" / name;
        if (std::filesystem::exists(p, ec)) return p.string();
    }
    return std::string();
}

bool Session::init(std::string* error) {
    // The path is kept because prepare binds this same file later; the identity in program_ and
    // the package bound thus come from one source.
    bind_file_ = findBindFile("vyrdb.bnd");
    if (bind_file_.empty()) {
        *error =
            "the bind file vyrdb.bnd is in neither the instance's bnd folder nor the runtime's";
        return false;
    }
    vyr_bind_file file;
    vyr_bind_error parse_error;
    if (!vyr_parseBindFile(bind_file_.c_str(), &file, &parse_error)) {
        *error = bind_file_ + ":" + std::to_string(parse_error.line) + ": " + parse_error.message;
        return false;
    }
    padded(program_.header, file.program_header);
    padded(program_.creator, file.creator);
    padded(program_.package, file.package);
    padded(program_.token, file.token);
    padded(program_.level, file.level);
    // The eye catcher is eight plain bytes with no NUL.
    std::memcpy(info_.eye, "SQLARTIN", 8);
    info_.version = 2;
    info_.wchar_type = 0;
    std::memset(info_.blanks, ' ', sizeof info_.blanks);
    return true;
}

int Session::connect(const std::string& alias, const std::string& user, const std::string& password,
                     SQLCA* sqlca) {
    // Copies are needed because a host variable takes a pointer to writable data, and each gets
    // its own NUL, which its length includes.
    std::vector<char> a(alias.begin(), alias.end()), u(user.begin(), user.end()),
        p(password.begin(), password.end());
    a.push_back('\0');
    u.push_back('\0');
    p.push_back('\0');
    rt_host_var vars[3] = {
        {kHostText, static_cast<uint32_t>(a.size()), a.data(), nullptr},
        {kHostText, static_cast<uint32_t>(u.size()), u.data(), nullptr},
        {kHostText, static_cast<uint32_t>(p.size()), p.data(), nullptr},
    };
    // An empty user connects with the alias alone: count is 1, so the user and password entries of
    // vars are not passed, even if a password was given.
    bool with_user = !user.empty();
    uint16_t count = with_user ? 3 : 1;
    rtStartCall(&program_, &info_, sqlca);
    rtAllocHostVars(CLI_LIST_INPUT, count, with_user ? 5 : 2, 0);
    rtSetHostVars(CLI_LIST_INPUT, 0, count, vars, 0);
    int rc = rtCall(CLI_RT_CONNECT, with_user ? CLI_RT_CONNECT_SHARE_USER : CLI_RT_CONNECT_SHARE,
                    CLI_LIST_INPUT, 0, 0);
    rtStopCall(0);
    std::memset(p.data(), 0, p.size());
    return rc;
}

// One complete runtime call with no host variables. The section argument is simply rtCall's second
// value: reset passes its connect mode there, commit and rollback pass 0.
int Session::simple(uint16_t call_type, uint16_t section, cli_sqlda* sqlda, uint16_t in,
                    uint16_t out, SQLCA* sqlca) {
    rtStartCall(&program_, &info_, sqlca);
    if (sqlda != nullptr) rtUseSqlda(CLI_LIST_SQLDA, sqlda, 0);
    int rc = rtCall(call_type, section, in, out, 0);
    rtStopCall(0);
    return rc;
}

int Session::reset(SQLCA* sqlca) {
    return simple(CLI_RT_CONNECT, CLI_RT_CONNECT_RESET, nullptr, 0, 0, sqlca);
}
int Session::commit(SQLCA* sqlca) { return simple(CLI_RT_COMMIT, 0, nullptr, 0, 0, sqlca); }
int Session::rollback(SQLCA* sqlca) { return simple(CLI_RT_ROLLBACK, 0, nullptr, 0, 0, sqlca); }

int Session::bind(const std::string& path, SQLCA* sqlca) {
    return bindPackage(path.c_str(), nullptr, sqlca);
}

// Prepares and describes in one call, with the columns written to out, whose sqln must already
// give its capacity.
int Session::prepare(const std::string& sql, cli_sqlda* out, SQLCA* sqlca) {
    for (;;) {
        rtStartCall(&program_, &info_, sqlca);
        rtUseSqlda(CLI_LIST_SQLDA, out, 0);
        rtSetStatementText(0, sql.c_str(), 0);
        int rc = rtCall(CLI_RT_PREPARE, kSection, 0, CLI_LIST_SQLDA, 0);
        rtStopCall(0);
        if (rc != RT_SQLCODE_PACKAGE_NOT_FOUND || bound_once_) return rc;
        // the tool's package is not on this database yet: bind it, once
        bound_once_ = true;
        SQLCA bound;
        int b = bind(bind_file_, &bound);
        if (b != 0 && b != RT_SQLCODE_PACKAGE_REBOUND) {
            *sqlca = bound;
            return b;
        }
    }
}

int Session::run(const std::string& sql, QueryResult* result, SQLCA* sqlca) {
    *result = QueryResult();
    Area described(kMaxColumns);
    int rc = prepare(sql, described.get(), sqlca);
    // Only negative codes stop here; a statement prepared with a warning still runs.
    if (rc < 0) return rc;
    int n = described.get()->sqld;
    // No described columns means it isn't a query, so it is executed without a cursor.
    if (n <= 0) {
        rc = simple(CLI_RT_EXECUTE, kSection, nullptr, 0, 0, sqlca);
        if (rc >= 0) result->rows_affected = sqlca->sqlerrd[2];
        // "Not found" here means, for example, an UPDATE that matched no row, which is reported as
        // success.
        return rc == RT_SQLCODE_NOT_FOUND ? 0 : rc;
    }
    // sqld may report more columns than the area holds; without the cut the loop would read past
    // the 255 entries.
    if (n > kMaxColumns) n = kMaxColumns;
    result->is_query = true;
    for (int i = 0; i < n; ++i) {
        const cli_sqlvar& v = described.get()->sqlvar[i];
        // The name in an SQLDA has no NUL, so its length must come from namelen.
        result->columns.emplace_back(v.name, static_cast<size_t>(v.namelen < 0 ? 0 : v.namelen));
    }
    rc = simple(CLI_RT_OPEN, kSection, nullptr, 0, 0, sqlca);
    if (rc < 0) return rc;
    return fetchRows(program_, kSection, result, sqlca);
}

int Session::fetchRows(const cli_program_id& program, uint16_t section, QueryResult* result,
                       SQLCA* sqlca) {
    // The cursor must be open and result->columns filled: their number decides how many variables
    // are bound.
    const int n = static_cast<int>(result->columns.size());
    // every column fetched as a NUL-terminated string
    Area output(n);
    std::vector<std::vector<char>> buffers(static_cast<size_t>(n),
                                           std::vector<char>(kValueBytes + 1));
    std::vector<int16_t> indicators(static_cast<size_t>(n), 0);
    output.get()->sqld = static_cast<int16_t>(n);
    // Bound once for the whole loop. Each fetch overwrites the same buffers and indicators, which
    // is why a row's values are copied out before the next one.
    for (int i = 0; i < n; ++i) {
        cli_sqlvar& v = output.get()->sqlvar[i];
        v.sqltype = kNullableHostText;
        v.sqllen = static_cast<int16_t>(kValueBytes + 1);
        v.sqldata = buffers[static_cast<size_t>(i)].data();
        v.sqlind = &indicators[static_cast<size_t>(i)];
    }
    // Does what simple does, but under the program id passed in, as simple is tied to program_.
    auto cursor = [&](uint16_t call_type, cli_sqlda* sqlda, SQLCA* ca) {
        rtStartCall(&program, &info_, ca);
        if (sqlda != nullptr) rtUseSqlda(CLI_LIST_SQLDA, sqlda, 0);
        int code = rtCall(call_type, section, 0, sqlda != nullptr ? CLI_LIST_SQLDA : 0, 0);
        rtStopCall(0);
        return code;
    };
    int rc;
    for (;;) {
        rc = cursor(CLI_RT_FETCH, output.get(), sqlca);
        // A positive code other than "not found" is a warning that still brought a row, so the row
        // is kept.
        if (rc < 0 || rc == RT_SQLCODE_NOT_FOUND) break;
        std::vector<Cell> row(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // For a null only the indicator counts; the buffer may still hold the text of an
            // earlier row.
            if (indicators[static_cast<size_t>(i)] < 0) {
                row[static_cast<size_t>(i)].null = true;
            } else {
                const std::vector<char>& b = buffers[static_cast<size_t>(i)];
                row[static_cast<size_t>(i)].text.assign(b.data(), strnlen(b.data(), b.size()));
            }
        }
        result->rows.push_back(std::move(row));
    }
    // The cursor is closed after an error too. Its own SQLCA keeps the close from overwriting the
    // details of a failed fetch.
    SQLCA closed;
    cursor(CLI_RT_CLOSE, nullptr, &closed);
    // Running out of rows is the normal end, so the caller gets 0 and a fresh SQLCA. The loop's
    // other way out is a negative code, returned below.
    if (rc == RT_SQLCODE_NOT_FOUND) {
        osInitSqlca(sqlca);
        return 0;
    }
    return rc;
}

// Cuts at semicolons outside quotes, comments and procedure bodies: "A; 'b;c' -- d;" gives A and
// 'b;c'. The semicolons themselves and comments are dropped, as are empty statements.
std::vector<std::string> splitStatements(const std::string& script) {
    std::vector<std::string> out;
    std::string current;
    size_t i = 0;
    // the words of the statement so far, for CREATE PROCEDURE, whose body
    // holds semicolons of its own: BEGIN and CASE open, END closes unless
    // it ends an IF, WHILE, LOOP, REPEAT or FOR
    std::vector<std::string> words;
    int depth = 0;
    bool pending_end = false;
    auto isProcedure = [&]() {
        return words.size() >= 2 && words[0] == "CREATE" && words[1] == "PROCEDURE";
    };
    // Sees each unquoted word in upper case. Only the first two are stored, enough for
    // isProcedure; in other statements depth stays 0 and every semicolon cuts.
    auto word = [&](std::string w) {
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (words.size() < 2) words.push_back(w);
        if (!isProcedure()) return;
        // What an END closes is known only from the next word. In "BEGIN IF x THEN y; END IF;
        // END;" BEGIN makes depth 1, the first END is cancelled by IF, and the last one brings
        // depth to 0 at its semicolon, where the statement is cut.
        if (pending_end) {
            pending_end = false;
            if (w == "IF" || w == "WHILE" || w == "LOOP" || w == "REPEAT" || w == "FOR") return;
            if (depth > 0) --depth;
        }
        if (w == "END") pending_end = true;
        else if (w == "BEGIN" || w == "CASE") ++depth;
    };
    // Ends a statement and resets the word state, so the next one is judged afresh.
    auto flush = [&]() {
        words.clear();
        depth = 0;
        pending_end = false;
        size_t b = current.find_first_not_of(" \t\r\n");
        if (b != std::string::npos) {
            size_t e = current.find_last_not_of(" \t\r\n");
            out.push_back(current.substr(b, e - b + 1));
        }
        current.clear();
    };
    while (i < script.size()) {
        char c = script[i];
        // Quoted text is copied whole, so a semicolon, "--" or END inside it has no effect. A
        // doubled quote doesn't end it; an unclosed one runs to the end of the script.
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < script.size()) {
                if (script[j] == c) {
                    if (j + 1 < script.size() && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < script.size() ? j + 1 : script.size();
            current.append(script, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            size_t end = script.find("*/", i + 2);
            i = end == std::string::npos ? script.size() : end + 2;
            current.push_back(' ');
        } else if (c == ';') {
            // A semicolon right after END settles it, since no word follows that could cancel it.
            // This must come before the depth test, or the procedure's last semicolon would not
            // cut.
            if (pending_end) {
                pending_end = false;
                if (depth > 0) --depth;
            }
            if (depth > 0) {
                current.push_back(c);
            } else {
                flush();
            }
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            // Takes the whole identifier, so the END in WEEKEND isn't counted as a keyword.
            size_t j = i;
            while (j < script.size() &&
                   (std::isalnum(static_cast<unsigned char>(script[j])) || script[j] == '_'))
                ++j;
            word(script.substr(i, j - i));
            current.append(script, i, j - i);
            i = j;
        } else {
            current.push_back(c);
            ++i;
        }
    }
    // Picks up a last statement that has no semicolon.
    flush();
    return out;
}

}  // namespace vyrdb
