// vyrdb: the local server's command-line tool. Creates, drops and lists
// databases, catalogs aliases, adds users, binds bind files and runs SQL
// through the runtime interface, printing a query's rows as a table.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/db_directory.h"
#include "app/personality.h"
#include "runtime_session.h"
#include "server/srv_database.h"

namespace {

// Runs one subcommand per call: main looks up argv[1] in kCommands and either prints that row's
// help or calls its function with the remaining arguments. The directory commands work on the
// database directory and files themselves, while bind and exec connect a session through open and
// reset it before they return. The functions return the exit code of the process: 0 for success, 1
// for a failed operation, 2 for wrong usage. Error messages go to stderr and results to stdout.
struct Command {
    const char* name;
    const char* usage;
    const char* help;
    int (*run)(const std::vector<std::string>& args);
};

// Declared ahead because kCommands needs their addresses, while cmdCreate and cmdExec in turn read
// their usage text from kCommands.
int cmdCreate(const std::vector<std::string>& args);
int cmdDrop(const std::vector<std::string>& args);
int cmdList(const std::vector<std::string>& args);
int cmdPersonalities(const std::vector<std::string>& args);
int cmdCatalog(const std::vector<std::string>& args);
int cmdUncatalog(const std::vector<std::string>& args);
int cmdAddUser(const std::vector<std::string>& args);
int cmdBind(const std::vector<std::string>& args);
int cmdExec(const std::vector<std::string>& args);

// The order of the rows matters: cmdCreate prints the usage of row 0 and cmdExec that of row 8. A
// row added or moved ahead of exec needs those indexes changed too.
const Command kCommands[] = {
    {"create", "vyrdb create ALIAS [--personality NAME] [--file PATH]",
     "Creates a database and catalogs it under ALIAS. Its file is PATH, else\n"
     "ALIAS.db (lower case) in the instance directory.",
     cmdCreate},
    {"drop", "vyrdb drop ALIAS", "Uncatalogs ALIAS and removes its database files.", cmdDrop},
    {"list", "vyrdb list", "Lists the database directory.", cmdList},
    {"personalities", "vyrdb personalities", "Lists the server personalities a database can have.",
     cmdPersonalities},
    {"catalog", "vyrdb catalog ALIAS PATH [--personality NAME]",
     "Catalogs an existing database file under ALIAS.", cmdCatalog},
    {"uncatalog", "vyrdb uncatalog ALIAS", "Removes ALIAS from the directory; the files stay.",
     cmdUncatalog},
    {"adduser", "vyrdb adduser ALIAS USER",
     "Adds USER to the database (or sets a new password); the password is read\n"
     "from standard input and kept only as a salted hash.",
     cmdAddUser},
    {"bind", "vyrdb bind ALIAS FILE", "Binds the package of a bind file on the database.", cmdBind},
    {"exec", "vyrdb exec ALIAS [--user U] \"SQL\" | -f FILE",
     "Runs SQL statements (separated by ';') in one unit of work and prints\n"
     "each query's rows. A CREATE PROCEDURE keeps the semicolons of its body.\n"
     "CALL name(argument, ...) takes literals, NULL, and ? for each OUT or INOUT\n"
     "parameter, and prints those values and the rows of every result set.\n"
     "With --user the password comes from $VYRPASSWORD, else from standard input.",
     cmdExec},
};

void usage(FILE* to) {
    std::fprintf(to, "usage:\n");
    for (const Command& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
    std::fprintf(to, "Each command takes --help. The instance directory is $VYRINSTANCE.\n");
}

// Looks at each argument, so the flag works in any position, even where it would otherwise be the
// value of an option.
bool wantsHelp(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           std::find(args.begin(), args.end(), "-h") != args.end();
}

void printSqlca(const SQLCA& ca) {
    char text[1024];
    // The result is not needed: without a catalogue the call returns -1 but has still written the
    // text it formed, and its other failures leave an empty string.
    osFormatSqlcaMessage(text, sizeof text, 0, "vyrsql.mo", &ca);
    // The precision of 5 bounds the read, since the SQLSTATE field carries no terminating zero.
    std::fprintf(stderr, "SQLCODE %d SQLSTATE %.5s: %s\n", static_cast<int>(ca.sqlcode),
                 ca.sqlstate, text);
}

// Returns 1 so that a caller can report and leave in one statement. The second argument is either
// a detail text or just the alias, and the colon is left out when it is empty. A result not named
// in the chain is reported as a corrupt file.
int dirFailure(rt_dir_result r, const std::string& error) {
    const char* what = r == RT_DIR_EXISTS      ? "already catalogued"
                       : r == RT_DIR_NOT_FOUND ? "not catalogued"
                       : r == RT_DIR_INVALID   ? "invalid"
                       : r == RT_DIR_IO        ? "directory file error"
                                               : "directory file corrupt";
    std::fprintf(stderr, "vyrdb: %s%s%s\n", what, error.empty() ? "" : ": ", error.c_str());
    return 1;
}

// Makes the directory and every missing parent with mode 0700; false (with
// the failure printed) when one cannot be made.
bool makePrivateDirectories(const std::string& path) {
    std::string built;
    size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 steps over a leading slash: for /a/b the loop makes /a and then
        // /a/b. The last search finds no slash, which takes the whole path and ends the loop.
        size_t next = path.find('/', at + 1);
        built = path.substr(0, next);
        at = next;
        if (built.empty() || built == "/") continue;
        // A name that already exists is accepted and keeps its mode, so the call can be repeated
        // and two runs may make the same parent at once.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "vyrdb: cannot make %s: %s\n", built.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Options "--name value" taken out of args; false on a missing value.
bool takeOption(std::vector<std::string>* args, const char* name, std::string* value) {
    for (size_t i = 0; i < args->size(); ++i) {
        // Only the first occurrence is taken out. A repeated option stays in the list and counts
        // as an ordinary argument in the caller's size check.
        if ((*args)[i] != name) continue;
        if (i + 1 >= args->size()) {
            std::fprintf(stderr, "vyrdb: %s needs a value\n", name);
            return false;
        }
        *value = (*args)[i + 1];
        args->erase(args->begin() + static_cast<long>(i), args->begin() + static_cast<long>(i) + 2);
        return true;
    }
    // An option that is not given is no error, and the value stays as the caller had it.
    return true;
}

// Reads one line without echo control or a prompt. A trailing carriage return is dropped, so input
// with CRLF line ends gives the same password; end of input gives an empty string.
std::string readPassword() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The failure is already printed when this returns false, so callers only have to return 1.
bool findEntry(const std::string& alias, rt_db_dir_record* entry) {
    std::string error;
    rt_dir_result r = rtDbDirFind(alias, entry, &error);
    if (r != RT_DIR_OK) {
        dirFailure(r, alias);
        return false;
    }
    return true;
}

int cmdCreate(const std::vector<std::string>& in) {
    // A copy, because takeOption removes what it finds; what is left must be the alias alone.
    std::vector<std::string> args = in;
    rt_db_dir_record entry;
    if (!takeOption(&args, "--personality", &entry.personality) ||
        !takeOption(&args, "--file", &entry.file)) {
        return 2;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: %s\n", kCommands[0].usage);
        return 2;
    }
    // Only a personality that was named is looked up; an empty one goes on to the directory
    // functions.
    if (!entry.personality.empty() && rtFindPersonality(entry.personality.c_str()) == nullptr) {
        std::fprintf(stderr, "vyrdb: unknown personality %s (see vyrdb personalities)\n",
                     entry.personality.c_str());
        return 1;
    }
    entry.alias = args[0];
    entry.database = args[0];
    std::string error;
    // The entry is passed by pointer and may be changed, so the steps below take the alias from
    // the entry and no longer from args.
    if (rtDbDirNormalise(&entry, &error) != RT_DIR_OK) return dirFailure(RT_DIR_INVALID, error);
    rt_db_dir_record existing;
    // Tested before the instance directory is made, so a name already in use leaves the file
    // system alone. The result of rtDbDirAdd is still checked later.
    if (rtDbDirFind(entry.alias, &existing, &error) == RT_DIR_OK)
        return dirFailure(RT_DIR_EXISTS, entry.alias);
    std::string instance = vyrsrv::instancePath();
    if (instance.empty()) {
        std::fprintf(stderr, "vyrdb: no instance directory ($VYRINSTANCE)\n");
        return 1;
    }
    if (!makePrivateDirectories(instance)) return 1;
    std::error_code ec;
    if (entry.file.empty()) entry.file = vyrsrv::databaseFilePath(entry, instance);
    // The stored path is absolute, so commands run later from another working directory reach the
    // same file.
    entry.file = std::filesystem::absolute(entry.file, ec).string();
    // The alias is catalogued before the files are made: a create killed
    // midway leaves an alias whose drop clears what was made, never files
    // that no alias names.
    rt_dir_result r = rtDbDirAdd(entry, &error);
    if (r != RT_DIR_OK) return dirFailure(r, error);
    vyrsrv::databaseStep("catalogued");
    SQLCA ca;
    if (vyrsrv::createDatabaseFiles(entry.file, &ca) != 0) {
        printSqlca(ca);
        // Takes back the rtDbDirAdd above, so the alias is not left pointing at a database that
        // was not made. The SQLCA is printed first and stays the reported reason.
        rtDbDirRemove(entry.alias, &error);
        return 1;
    }
    std::printf("Database %s created in %s.\n", entry.alias.c_str(), entry.file.c_str());
    return 0;
}

int cmdDrop(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vyrdb drop ALIAS\n");
        return 2;
    }
    rt_db_dir_record entry;
    if (!findEntry(args[0], &entry)) return 1;
    std::string file = vyrsrv::databaseFilePath(entry, vyrsrv::instancePath());
    // The files go first, the alias last: a drop killed midway leaves an
    // alias that the next drop clears.
    SQLCA ca;
    // A failure returns before rtDbDirRemove, so the alias remains and the drop can be tried
    // again.
    if (vyrsrv::dropDatabaseFiles(file, &ca) != 0) {
        printSqlca(ca);
        // Only this code gets the extra hint, because cmdUncatalog can remove the alias without
        // removing the file.
        if (ca.sqlcode == -1034)
            std::fprintf(stderr,
                         "vyrdb: %s was not dropped; vyrdb uncatalog %s removes the alias "
                         "and leaves the file\n",
                         file.c_str(), entry.alias.c_str());
        return 1;
    }
    std::string error;
    rt_dir_result r = rtDbDirRemove(entry.alias, &error);
    if (r != RT_DIR_OK) return dirFailure(r, error);
    std::printf("Database %s dropped.\n", entry.alias.c_str());
    return 0;
}

int cmdList(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: vyrdb list\n");
        return 2;
    }
    std::vector<rt_db_dir_record> entries;
    std::string error;
    rt_dir_result r = rtDbDirList(&entries, &error);
    if (r != RT_DIR_OK) return dirFailure(r, error);
    std::string instance = vyrsrv::instancePath();
    // These widths must agree with the row format below. They are minimum widths: a longer value
    // is printed whole and pushes the rest of its row to the right.
    std::printf("%-8s  %-8s  %-18s  %-6s  %s\n", "ALIAS", "DATABASE", "PERSONALITY", "AUTH",
                "FILE");
    for (const rt_db_dir_record& e : entries) {
        std::printf("%-8s  %-8s  %-18s  %-6s  %s\n", e.alias.c_str(), e.database.c_str(),
                    e.personality.c_str(), e.authentication.c_str(),
                    vyrsrv::databaseFilePath(e, instance).c_str());
    }
    return 0;
}

int cmdPersonalities(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: vyrdb personalities\n");
        return 2;
    }
    size_t count = 0;
    const rt_personality* table = rtPersonalities(&count);
    // The table belongs to rtPersonalities and its first row is the one marked as default. The
    // sqlerrp text is limited to 8 characters.
    for (size_t i = 0; i < count; ++i) {
        std::printf("%-18s  %-12s  %.8s  %s%s\n", table[i].name, table[i].product, table[i].sqlerrp,
                    table[i].description, i == 0 ? " (default)" : "");
    }
    return 0;
}

int cmdCatalog(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    rt_db_dir_record entry;
    if (!takeOption(&args, "--personality", &entry.personality)) return 2;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vyrdb catalog ALIAS PATH\n");
        return 2;
    }
    if (!entry.personality.empty() && rtFindPersonality(entry.personality.c_str()) == nullptr) {
        std::fprintf(stderr, "vyrdb: unknown personality %s\n", entry.personality.c_str());
        return 1;
    }
    std::error_code ec;
    entry.alias = args[0];
    entry.database = args[0];
    // Made absolute for the same reason as in cmdCreate: the directory outlives the current
    // working directory.
    entry.file = std::filesystem::absolute(args[1], ec).string();
    // Tested ahead of isOwnDatabase so that a mistyped path gets its own message.
    if (!std::filesystem::exists(entry.file, ec)) {
        std::fprintf(stderr, "vyrdb: no database file %s\n", entry.file.c_str());
        return 1;
    }
    if (!vyrsrv::isOwnDatabase(entry.file)) {
        std::fprintf(stderr, "vyrdb: %s is not a database of this server\n", entry.file.c_str());
        return 1;
    }
    std::string error;
    rt_dir_result r = rtDbDirAdd(entry, &error);
    if (r != RT_DIR_OK) return dirFailure(r, error);
    std::printf("Alias %s catalogued.\n", args[0].c_str());
    return 0;
}

int cmdUncatalog(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: vyrdb uncatalog ALIAS\n");
        return 2;
    }
    std::string error;
    rt_dir_result r = rtDbDirRemove(args[0], &error);
    if (r != RT_DIR_OK) return dirFailure(r, error);
    std::printf("Alias %s uncatalogued.\n", args[0].c_str());
    return 0;
}

int cmdAddUser(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vyrdb adduser ALIAS USER\n");
        return 2;
    }
    rt_db_dir_record entry;
    if (!findEntry(args[0], &entry)) return 1;
    std::string user = args[1];
    // Upper-cased before the length check and the call to addUser, so "anna" and "ANNA" name the
    // same user. The cast is needed because toupper is undefined for negative char values.
    for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A CONNECT carries at most this much: a longer name could never connect.
    if (user.empty() || user.size() > vyrsrv::kUserNameMax) {
        std::fprintf(stderr, "vyrdb: the user name %s has %zu bytes; a user name has 1 to %zu\n",
                     user.c_str(), user.size(), vyrsrv::kUserNameMax);
        return 1;
    }
    // Read only once the alias and the user name are accepted, so a mistake in either fails
    // without waiting for input.
    std::string password = readPassword();
    if (password.empty() || password.size() > vyrsrv::kPasswordMax) {
        std::fill(password.begin(), password.end(), '\0');
        std::fprintf(stderr, "vyrdb: a password has 1 to %zu bytes\n", vyrsrv::kPasswordMax);
        return 1;
    }
    SQLCA ca;
    int rc = vyrsrv::addUser(vyrsrv::databaseFilePath(entry, vyrsrv::instancePath()), user,
                             password, &ca);
    // Placed ahead of the test of rc so that success and failure both overwrite this copy.
    std::fill(password.begin(), password.end(), '\0');
    if (rc != 0) {
        printSqlca(ca);
        return 1;
    }
    std::printf("User %s added to %s.\n", user.c_str(), entry.alias.c_str());
    return 0;
}

// A session connected to the alias, or null with the failure printed.
bool open(vyrdb::Session* session, const std::string& alias, const std::string& user) {
    std::string error;
    if (!session->init(&error)) {
        std::fprintf(stderr, "vyrdb: %s\n", error.c_str());
        return false;
    }
    std::string password;
    // Without a user name the password stays empty and standard input is not read.
    if (!user.empty()) {
        const char* env = std::getenv("VYRPASSWORD");
        // A variable that is set but empty still counts as given, so standard input is read only
        // when it is unset.
        password = env != nullptr ? env : readPassword();
    }
    SQLCA ca;
    int rc = session->connect(alias, user, password, &ca);
    std::fill(password.begin(), password.end(), '\0');
    // Only a negative result is a failure; a positive one counts as connected.
    if (rc < 0) {
        printSqlca(ca);
        return false;
    }
    return true;
}

int cmdBind(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string user;
    // The option is accepted here as in cmdExec, with the password found in the same way by open.
    if (!takeOption(&args, "--user", &user)) return 2;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vyrdb bind ALIAS FILE\n");
        return 2;
    }
    vyrdb::Session session;
    if (!open(&session, args[0], user)) return 1;
    SQLCA ca;
    int rc = session.bind(args[1], &ca);
    // The reset gets an SQLCA of its own, so the outcome of the bind is still in ca for the
    // message below.
    SQLCA done;
    session.reset(&done);
    // Both 0 and 25 count as a completed bind.
    if (rc != 0 && rc != 25) {
        printSqlca(ca);
        return 1;
    }
    std::printf("Bind of %s completed.\n", args[1].c_str());
    return 0;
}

// Goes over the rows twice, first for the widest cell of each column and then to print. Each row
// must have at least as many cells as there are columns, since the cells are taken by column
// index.
void printTable(const vyrdb::QueryResult& r) {
    size_t n = r.columns.size();
    std::vector<size_t> width(n);
    for (size_t i = 0; i < n; ++i) {
        // At least 1, so that the "-" shown for a null fits and a column with an empty name still
        // gets a rule.
        width[i] = std::max<size_t>(r.columns[i].size(), 1);
        for (const auto& row : r.rows)
            width[i] = std::max(width[i], row[i].null ? size_t{1} : row[i].text.size());
    }
    // Pads each cell except the last to its column width and adds two blanks: with widths 3 and 5
    // the second cell starts at the sixth character. Blanks at the end of the line are removed.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            std::string cell = cells[i];
            if (i + 1 < n) cell.resize(width[i], ' ');
            out += cell;
            if (i + 1 < n) out += "  ";
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        std::printf("%s\n", out.c_str());
    };
    line(r.columns);
    std::vector<std::string> rule(n);
    for (size_t i = 0; i < n; ++i) rule[i] = std::string(width[i], '-');
    line(rule);
    for (const auto& row : r.rows) {
        std::vector<std::string> cells(n);
        for (size_t i = 0; i < n; ++i) cells[i] = row[i].null ? "-" : row[i].text;
        line(cells);
    }
    std::printf("\n  %zu record(s) selected.\n\n", r.rows.size());
}

// The blank after the word is required: "call p(1)" matches in either case, while "CALLER" and a
// bare "CALL" are run as ordinary statements. Blanks ahead of the word are not skipped here. The
// size test comes first, so index 4 is always inside the string.
bool isCall(const std::string& sql) {
    return sql.size() > 4 && strncasecmp(sql.c_str(), "CALL", 4) == 0 &&
           std::isspace(static_cast<unsigned char>(sql[4]));
}

// Output values come first, then each result set through printTable. A null output is shown as
// "-", the same mark that printTable uses, and the sets are numbered from 1.
void printCall(const vyrdb::CallResult& r) {
    if (!r.outputs.empty()) {
        std::printf("Output parameters\n");
        for (const auto& out : r.outputs)
            std::printf("  %zu: %s\n", out.first, out.second.null ? "-" : out.second.text.c_str());
        std::printf("\n");
    }
    for (size_t i = 0; i < r.sets.size(); ++i) {
        std::printf("Result set %zu\n", i + 1);
        printTable(r.sets[i]);
    }
    std::printf("The CALL completed (%zu result set(s)).\n", r.sets.size());
}

int cmdExec(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string user, file;
    if (!takeOption(&args, "--user", &user) || !takeOption(&args, "-f", &file)) return 2;
    // With -f only the alias may remain; without it the alias and the SQL text must. Giving both a
    // file and SQL text is therefore a usage error.
    if (args.empty() || (file.empty() && args.size() != 2) || (!file.empty() && args.size() != 1)) {
        std::fprintf(stderr, "usage: %s\n", kCommands[8].usage);
        return 2;
    }
    std::string script;
    if (!file.empty()) {
        std::ifstream f(file, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "vyrdb: cannot read %s\n", file.c_str());
            return 1;
        }
        // The script is read whole before the session is opened, so an unreadable file fails
        // without a connection.
        std::ostringstream text;
        text << f.rdbuf();
        script = text.str();
    } else {
        script = args[1];
    }
    std::vector<std::string> statements = vyrdb::splitStatements(script);
    vyrdb::Session session;
    if (!open(&session, args[0], user)) return 1;
    // Stays 0 until a statement fails. The loop stops at that statement, and the value then
    // chooses between commit and rollback and becomes the exit code.
    int status = 0;
    for (const std::string& sql : statements) {
        SQLCA ca;
        if (isCall(sql)) {
            vyrdb::CallResult called;
            std::string error;
            int rc = session.call(sql, &called, &ca, &error);
            if (rc < 0) {
                // The failing statement is repeated on stderr, since a script may hold many and
                // the messages alone do not say which one it was.
                std::fprintf(stderr, "%s\n", sql.c_str());
                // A text in error takes the place of the SQLCA, which is printed only when there
                // is none.
                if (!error.empty()) std::fprintf(stderr, "vyrdb: %s\n", error.c_str());
                else printSqlca(ca);
                status = 1;
                break;
            }
            printCall(called);
            continue;
        }
        vyrdb::QueryResult result;
        int rc = session.run(sql, &result, &ca);
        // Only a negative result stops the script. For others the SQLCA is not printed and the
        // next statement runs.
        if (rc < 0) {
            std::fprintf(stderr, "%s\n", sql.c_str());
            printSqlca(ca);
            status = 1;
            break;
        }
        if (result.is_query) {
            printTable(result);
        } else {
            std::printf("The statement completed (%d row(s) affected).\n",
                        static_cast<int>(result.rows_affected));
        }
    }
    SQLCA ca;
    if (status == 0) {
        // Rows and counts are printed before this point, so a failed commit can follow normal
        // output; the exit code 1 tells the caller of it.
        if (session.commit(&ca) < 0) {
            printSqlca(ca);
            status = 1;
        }
    } else {
        session.rollback(&ca);
    }
    // Runs after the commit or the rollback, so the unit of work is settled before the connection
    // is reset.
    session.reset(&ca);
    return status;
}

}  // namespace

// VYRDB_TEST_STOP_AT names a stage of create or drop at which tests kill
// the tool, as a crash or an impatient user would.
const char* g_stop_at = nullptr;
// SIGKILL cannot be caught, so no destructor or exit handler runs and the files stay as they were
// at that stage.
void stopAt(const char* stage) {
    if (g_stop_at != nullptr && std::strcmp(stage, g_stop_at) == 0) ::raise(SIGKILL);
}

int main(int argc, char** argv) {
    g_stop_at = std::getenv("VYRDB_TEST_STOP_AT");
    // Installed only when the variable is set, and after g_stop_at has its value, because stopAt
    // compares against it.
    if (g_stop_at != nullptr) vyrsrv::setDatabaseStepHook(stopAt);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        // A call without a command is a usage error, with the text on stderr and exit code 2. Help
        // that was asked for goes to stdout with exit code 0.
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Leaves out the program and command names, so args[0] is the first argument of the command
    // itself.
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // Answered before the command is run, so "vyrdb drop X --help" drops nothing.
        if (wantsHelp(args)) {
            std::printf("usage: %s\n%s\n", c.usage, c.help);
            return 0;
        }
        return c.run(args);
    }
    std::fprintf(stderr, "vyrdb: unknown command %s\n", argv[1]);
    usage(stderr);
    return 2;
}
