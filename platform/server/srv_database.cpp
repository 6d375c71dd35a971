/*
 * Makes, recognises and drops the files of a local database, and keeps its users and bound
 * packages in a separate SQLite system file named after the database file. A create fills both
 * files under temporary names and renames them into place; a drop checks the marks in their
 * headers before deleting them. Both make or delete files only while holding the exclusive lock on
 * the .lck file. The user and package functions do not take that lock: each opens its own
 * connection to the system file and closes it before returning, and SQLite's locking orders them.
 * The exported functions given an SQLCA reset it first and return its sqlcode on failure.
 */
#include "srv_database.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "srv_outcome.h"
#include "srv_password.h"

namespace vyrsrv {

std::string instancePath() {
    char path[4096];
    if (osGetInstancePath(0, path, sizeof(path)) != 0) return std::string();
    return path;
}

// An explicit file in the entry wins and is used exactly as written, with neither the instance
// directory nor lower case applied. Otherwise the database name is used, or the alias when that is
// empty: alias PAYROLL with no database and instance /data/inst gives /data/inst/payroll.db.
std::string databaseFilePath(const rt_db_dir_record& entry, const std::string& instance) {
    if (!entry.file.empty()) return entry.file;
    std::string name = entry.database.empty() ? entry.alias : entry.database;
    // tolower is undefined for negative values other than EOF, so a char above 0x7F has to pass
    // through unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (instance.empty() ? instancePath() : instance) + "/" + name + ".db";
}

// Applied to temporary names as well as final ones: x.db.new-a1B2c3 gives x.db.new-a1B2c3.sys.
// That is what lets removeFiles clear a temporary pair by the same suffixes as a finished one.
std::string systemFilePath(const std::string& db_file) { return db_file + ".sys"; }

namespace {

// openSystem runs this on each open, hence IF NOT EXISTS. The primary keys are what make the
// INSERT OR REPLACE statements below replace a user, package or section instead of adding a second
// row. No foreign key ties sections to packages, so bindPackage has to delete the old sections
// itself.
const char* kSystemSchema =
    "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS packages(creator TEXT, name TEXT, token BLOB, isolation INTEGER,"
    " nohold INTEGER, bound TEXT, PRIMARY KEY(creator, name));"
    "CREATE TABLE IF NOT EXISTS sections(creator TEXT, package TEXT, section INTEGER, text TEXT,"
    " PRIMARY KEY(creator, package, section));";

// The marks this server leaves in the headers of its two files (the
// engine's application id), by which it knows them as its own.
constexpr uint32_t kDatabaseMark = 0x56595244;  // "VYRD"
constexpr uint32_t kSystemMark = 0x56595253;    // "VYRS"

// The files of a database besides the database file: the engine's journals,
// the system file with its journals, and the lock file.
const char* const kSiblingSuffixes[] = {"-wal",     "-shm",     "-journal",    ".sys",
                                        ".sys-wal", ".sys-shm", ".sys-journal"};

// Stages of a create or drop that tests may interrupt.
DatabaseStepHook g_step_hook = nullptr;
// Each call comes after the named stage is complete, so a hook that stops the process there leaves
// on disk exactly what a kill at that point would leave.
void step(const char* name) {
    if (g_step_hook != nullptr) g_step_hook(name);
}

// Returns a connection the caller must close, or null when the file cannot be opened or used.
// Without `create` a missing system file is an error, so adding a user or binding a package cannot
// bring one into being for a database that has none.
sqlite3* openSystem(const std::string& db_file, bool create) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(systemFilePath(db_file).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and it must still be
        // closed; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // Another connection may be writing to the system file; a statement waits up to two seconds
    // for it before failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 2000);
    // Also the test that the file really is a database: the open itself reads nothing, so a file
    // of some other kind is first refused here.
    if (sqlite3_exec(db, kSystemSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// What the header of an engine file says: not such a file, or one whose
// application id is `*mark`.
bool readEngineHeader(const std::string& path, uint32_t* mark) {
    // Reads the raw bytes and opens no SQLite connection, so looking at a foreign file neither
    // locks it nor creates journals beside it. `*mark` is written only on success.
    int fd = osOpenRegularFile(path.c_str(), 0);
    if (fd < 0) return false;
    // An SQLite database header is 100 bytes long, and the application id is stored big-endian at
    // offset 68. The bytes 56 59 52 44 there give 0x56595244, kDatabaseMark.
    unsigned char header[100];
    ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    // A shorter file, an empty one included, is no engine file. The comparison covers 16 bytes
    // because the format's magic string includes its terminating zero.
    if (got != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
        return false;
    *mark = static_cast<uint32_t>(header[68]) << 24 | static_cast<uint32_t>(header[69]) << 16 |
            static_cast<uint32_t>(header[70]) << 8 | header[71];
    return true;
}

// A system file made before the files carried marks: one with the three
// tables of the system schema.
bool hasSystemTables(const std::string& sys_file) {
    // Opened read-only, because the file may turn out not to be ours and must not be changed by
    // the question. All three names must be present; a file with only a users table gives a count
    // of 1 and is refused.
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(sys_file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                               "IN ('users', 'packages', 'sections')",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            found = sqlite3_column_int(st, 0) == 3;
        sqlite3_finalize(st);
    }
    // Reached on each path, a failed open included, since the handle has to be released in that
    // case too.
    sqlite3_close(db);
    return found;
}

// A mark of 0 is what SQLite leaves when no application id was set, so the tables decide. Any
// other foreign mark is refused without opening the file.
bool isOwnSystemFile(const std::string& sys_file) {
    uint32_t mark = 0;
    if (!readEngineHeader(sys_file, &mark)) return false;
    return mark == kSystemMark || (mark == 0 && hasSystemTables(sys_file));
}

// The exclusive lock on a database's lock file (links hold it shared): no
// link is open while it is held, and none can open.
class ExclusiveDatabaseLock {
public:
    // Creates the lock file if it is absent, so constructing this object can leave a new file
    // beside the database. O_NOFOLLOW refuses a symbolic link in its place. LOCK_NB makes a busy
    // lock fail at once with EWOULDBLOCK instead of waiting for the links to close. Callers must
    // test held() before touching any file.
    explicit ExclusiveDatabaseLock(const std::string& db_file) {
        fd_ = ::open((db_file + ".lck").c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd_ < 0) {
            error_ = errno;
        } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // Saved before the close below, which may overwrite errno; refusal() picks its answer
            // from this value.
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Closing the only descriptor of this open releases the flock, so the lock lasts exactly as
    // long as the object's scope.
    ~ExclusiveDatabaseLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice, and the first close would drop the lock while
    // the other object still reported it as held.
    ExclusiveDatabaseLock(const ExclusiveDatabaseLock&) = delete;
    ExclusiveDatabaseLock& operator=(const ExclusiveDatabaseLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // The outcome of a lock not had: the database is in use, or the lock
    // file cannot be had.
    int refusal(const std::string& db_file, SQLCA* ca) const {
        // Only EWOULDBLOCK means that somebody else holds the lock. Other errors, such as a
        // directory that cannot be written, are reported as a system error with their text.
        if (error_ == EWOULDBLOCK) sqlcaSet(ca, -1035, "57019", {db_file});
        else sqlcaSet(ca, -902, "58005", {std::strerror(error_)});
        return ca->sqlcode;
    }

private:
    // -1 whenever the lock is not held; held() and the destructor rest on this.
    int fd_ = -1;
    int error_ = 0;
};

// The temporaries of a create: the database file's name, ".new-", the six
// characters mkstemp puts there, then nothing or the suffix of a sibling.
bool isCreateTemporary(const std::string& base, const char* name) {
    // With base pay.db, the names pay.db.new-a1B2c3 and pay.db.new-a1B2c3.sys-wal match, while
    // pay.db.new-a1B2 and pay.db.new-a1B2c3.txt do not. The match is kept this narrow because
    // whatever matches is deleted.
    const std::string prefix = base + ".new-";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    const char* tail = name + prefix.size();
    // A name that ends too soon stops here: its terminating zero is not alphanumeric, so the loop
    // returns before reading past it.
    for (int i = 0; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(tail[i]))) return false;
    tail += 6;
    if (*tail == '\0') return true;
    for (const char* suffix : kSiblingSuffixes)
        if (std::strcmp(tail, suffix) == 0) return true;
    return false;
}

// A create runs under the database's exclusive lock, so under that lock
// every temporary found was left by a create that was killed.
void removeCreateTemporaries(const std::string& db_file) {
    // The directory part keeps its slash, so a database directly under the root gives "/" and not
    // an empty string. The second slash added when the paths are joined is harmless.
    const size_t slash = db_file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : db_file.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? db_file : db_file.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    // Cleaning up is best effort: a directory that cannot be listed is left as it is, and the
    // caller carries on.
    if (d == nullptr) return;
    while (const struct dirent* e = ::readdir(d))
        if (isCreateTemporary(base, e->d_name)) ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
}

// lstat does not follow links, so a dangling symbolic link counts as present. createDatabaseFiles
// then refuses the name instead of renaming over the link.
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Makes one engine file at `path`, which exists empty: its mark, its
// journal mode, and for the system file the system schema.
int initialiseFile(const std::string& path, uint32_t mark, bool system, SQLCA* ca) {
    sqlite3* db = nullptr;
    // The mark is set before the switch to WAL, so it is committed straight into the main file,
    // where readEngineHeader looks for it. The system file stays in the default journal mode.
    const std::string sql = "PRAGMA application_id = " + std::to_string(mark) + ";" +
                            (system ? kSystemSchema : "PRAGMA journal_mode=WAL;");
    // There is no SQLITE_OPEN_CREATE: the file was made beforehand with mode 0600, and if it has
    // vanished the open must fail instead of making another with default permissions. SQLite takes
    // an empty file as an empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The error is read from the connection, so this has to come before the close.
        sqlcaFromSqlite(ca, db, db != nullptr ? sqlite3_errcode(db) : SQLITE_CANTOPEN, {});
        sqlite3_close(db);
        return ca->sqlcode;
    }
    // Closing the last connection checkpoints the WAL and removes the -wal and -shm files, so
    // renaming the main file alone carries its whole content.
    sqlite3_close(db);
    return 0;
}

// Missing files are ignored, so this serves for half-made temporaries as well as whole databases.
// The database file goes first: a drop cut short after it leaves a system file without its
// database, which the next create or drop removes. The lock file is not in the suffix list;
// dropDatabaseFiles deletes it last, still under the lock.
void removeFiles(const std::string& db_file) {
    ::unlink(db_file.c_str());
    for (const char* suffix : kSiblingSuffixes) ::unlink((db_file + suffix).c_str());
}

}  // namespace

// The hook is one plain global for the whole process, with no lock around it, so it should be set
// before any thread starts a create or drop.
void setDatabaseStepHook(DatabaseStepHook hook) { g_step_hook = hook; }
// Lets callers outside this file report their own stages through the same hook.
void databaseStep(const char* name) { step(name); }

// An unmarked database file is accepted only on the strength of its system file, since any SQLite
// file without an application id also reads as 0. A marked database file whose system file is
// missing is not recognised either.
bool isOwnDatabase(const std::string& db_file) {
    uint32_t mark = 0;
    if (!readEngineHeader(db_file, &mark)) return false;
    if (mark != kDatabaseMark && mark != 0) return false;
    return isOwnSystemFile(systemFilePath(db_file));
}

// The lock comes before the existence tests, so two creates of the same name cannot both find it
// free. On success the lock file stays behind.
int createDatabaseFiles(const std::string& db_file, SQLCA* ca) {
    sqlcaReset(ca);
    ExclusiveDatabaseLock lock(db_file);
    if (!lock.held()) return lock.refusal(db_file, ca);
    removeCreateTemporaries(db_file);
    const std::string sys_file = systemFilePath(db_file);
    if (exists(db_file)) {
        sqlcaSet(ca, -1005, "58031", {db_file});
        return ca->sqlcode;
    }
    // A system file of ours without its database is what a create killed
    // between its two renames leaves: it is taken away.
    if (exists(sys_file)) {
        if (!isOwnSystemFile(sys_file)) {
            sqlcaSet(ca, -1005, "58031", {sys_file});
            return ca->sqlcode;
        }
        ::unlink(sys_file.c_str());
    }
    // Both files are made empty with mode 0600 under names of their own,
    // filled, and renamed into place only when whole: the system file first,
    // so that a database file is never there without its system file.
    std::string pattern = db_file + ".new-XXXXXX";
    // mkostemp writes the chosen characters into its argument, so it needs a writable,
    // zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The pattern lies in the database's own directory, so the later renames stay within one file
    // system and each takes effect atomically. mkostemp itself creates the file with mode 0600.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        sqlcaSet(ca, -902, "58005", {std::strerror(errno)});
        return ca->sqlcode;
    }
    ::close(fd);
    const std::string temp(name.data());
    const std::string temp_sys = systemFilePath(temp);
    // O_EXCL makes this fail if the name is already taken, so the system file is never built on
    // top of something else.
    fd = ::open(temp_sys.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        sqlcaSet(ca, -902, "58005", {std::strerror(errno)});
        removeFiles(temp);
        return ca->sqlcode;
    }
    ::close(fd);
    step("temporaries made");
    // The first failure has already filled the SQLCA, and its code is returned once both
    // temporaries are gone.
    if (initialiseFile(temp, kDatabaseMark, false, ca) != 0 ||
        initialiseFile(temp_sys, kSystemMark, true, ca) != 0) {
        removeFiles(temp);
        return ca->sqlcode;
    }
    step("temporaries filled");
    if (::rename(temp_sys.c_str(), sys_file.c_str()) != 0) {
        sqlcaSet(ca, -902, "58005", {std::strerror(errno)});
        removeFiles(temp);
        return ca->sqlcode;
    }
    step("system file in place");
    // If this rename fails, the system file already in place is taken back, so a failed create
    // leaves neither file. The error text is taken before the unlink, which may change errno.
    if (::rename(temp.c_str(), db_file.c_str()) != 0) {
        sqlcaSet(ca, -902, "58005", {std::strerror(errno)});
        ::unlink(sys_file.c_str());
        removeFiles(temp);
        return ca->sqlcode;
    }
    step("database file in place");
    return 0;
}

int dropDatabaseFiles(const std::string& db_file, SQLCA* ca) {
    sqlcaReset(ca);
    const std::string sys_file = systemFilePath(db_file);
    // Here the lock is taken only if a lock file already exists, because taking it would otherwise
    // create one. If someone else holds it, a create may be running; nothing is touched and the
    // result is still 0.
    if (!exists(db_file)) {
        // Nothing left but what an interrupted create may have made.
        if (exists(db_file + ".lck")) {
            ExclusiveDatabaseLock lock(db_file);
            if (lock.held()) {
                removeCreateTemporaries(db_file);
                if (exists(sys_file) && isOwnSystemFile(sys_file)) ::unlink(sys_file.c_str());
                ::unlink((db_file + ".lck").c_str());
            }
        }
        return 0;
    }
    // Checked before the lock is taken, so refusing a foreign file does not leave a new lock file
    // beside it.
    if (!isOwnDatabase(db_file)) {
        sqlcaSet(ca, -1034, "58031", {db_file});
        return ca->sqlcode;
    }
    ExclusiveDatabaseLock lock(db_file);
    if (!lock.held()) return lock.refusal(db_file, ca);
    // Run under the lock, as the helper requires; without it the temporaries of a running create
    // could be deleted.
    removeCreateTemporaries(db_file);
    removeFiles(db_file);
    step("files removed");
    ::unlink((db_file + ".lck").c_str());
    return 0;
}

// An existing user of the same name is replaced, so this also changes a password. Only the hash is
// stored. Lengths are counted in bytes.
int addUser(const std::string& db_file, const std::string& user, const std::string& password,
            SQLCA* ca) {
    sqlcaReset(ca);
    if (user.empty() || user.size() > kUserNameMax || password.empty() ||
        password.size() > kPasswordMax) {
        sqlcaSet(ca, -1046, "28000", {user});
        return ca->sqlcode;
    }
    sqlite3* db = openSystem(db_file, false);
    if (!db) {
        sqlcaSet(ca, -1034, "58031", {systemFilePath(db_file)});
        return ca->sqlcode;
    }
    std::string hash = hashPassword(password);
    sqlite3_stmt* st = nullptr;
    // The values are bound, not pasted into the text, so quotes in a name have no effect on the
    // statement.
    int rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO users(name, hash) VALUES(?1, ?2)", -1,
                                &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    // A completed insert ends with SQLITE_DONE, so any other code is an error, a failed prepare
    // included. It is reported before the finalize and close, while the connection still holds its
    // message.
    if (rc != SQLITE_DONE) sqlcaFromSqlite(ca, db, rc, {});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ca->sqlcode;
}

int checkUser(const std::string& db_file, const std::string& user, const std::string& password,
              bool* has_users) {
    *has_users = false;
    sqlite3* db = openSystem(db_file, false);
    if (!db) return -1034;
    sqlite3_stmt* st = nullptr;
    int result = 0;
    std::string hash;
    bool any = false;
    // Both answers come from one statement, so they describe the same state of the table. The row
    // comes back even for an unknown name, with NULL as its hash, which leaves `hash` empty.
    if (sqlite3_prepare_v2(
            db, "SELECT (SELECT count(*) FROM users), (SELECT hash FROM users WHERE name = ?1)", -1,
            &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            any = sqlite3_column_int64(st, 0) > 0;
            const unsigned char* h = sqlite3_column_text(st, 1);
            if (h) hash = reinterpret_cast<const char*>(h);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    *has_users = any;
    // An unknown name and a wrong password both give -10002, so the code does not tell the caller
    // which of the two was at fault.
    if (any) {
        // a missing user is checked against a dummy record so both paths cost the same
        bool ok = verifyPassword(password, hash.empty() ? hashPassword("\x01") : hash);
        if (hash.empty() || !ok) result = -10002;
    }
    return result;
}

// Replaces the package and all its sections in one transaction, so a reader sees either the old
// binding or the new one. Name and creator must have 1 to 8 bytes and the token exactly 8;
// otherwise -104 is returned before anything is opened.
int bindPackage(const std::string& db_file, const PackageDef& pkg, SQLCA* ca) {
    sqlcaReset(ca);
    if (pkg.name.empty() || pkg.name.size() > 8 || pkg.token.size() != 8 || pkg.creator.empty() ||
        pkg.creator.size() > 8) {
        sqlcaSet(ca, -104, "42601", {pkg.name});
        return ca->sqlcode;
    }
    sqlite3* db = openSystem(db_file, false);
    if (!db) {
        sqlcaSet(ca, -1034, "58031", {systemFilePath(db_file)});
        return ca->sqlcode;
    }
    // IMMEDIATE takes the write lock at once, so the token read below cannot be changed by another
    // bind before this one writes.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // `rc` carries the state of the whole transaction: after the first failure each later call
    // returns at once and the code of that failure is kept. SQLITE_DONE counts as success because
    // it is what the previous insert or delete left.
    auto exec = [&](const char* sql, auto bind) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE) return;
        rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            bind(st);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        st = nullptr;
    };
    // A package bound again with the token it already has: a rebind, which
    // succeeds with the warning +25.
    bool rebind = false;
    // Has to run before the INSERT below, which overwrites the stored token. A different token, or
    // no such package, leaves `rebind` false and the bind ends without a warning.
    if (rc == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT token FROM packages WHERE creator = ?1 AND name = ?2", -1,
                           &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, pkg.creator.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pkg.name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_bytes(st, 0) == 8 &&
                std::memcmp(sqlite3_column_blob(st, 0), pkg.token.data(), 8) == 0)
                rebind = true;
        }
    }
    sqlite3_finalize(st);
    st = nullptr;
    // The new binding may have fewer sections than the old: going from sections 1 to 5 to sections
    // 1 to 3 would otherwise leave 4 and 5 behind.
    exec("DELETE FROM sections WHERE creator = ?1 AND package = ?2", [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, pkg.creator.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, pkg.name.c_str(), -1, SQLITE_TRANSIENT);
    });
    exec("INSERT OR REPLACE INTO packages VALUES(?1, ?2, ?3, ?4, ?5, datetime('now'))",
         [&](sqlite3_stmt* s) {
             sqlite3_bind_text(s, 1, pkg.creator.c_str(), -1, SQLITE_TRANSIENT);
             sqlite3_bind_text(s, 2, pkg.name.c_str(), -1, SQLITE_TRANSIENT);
             sqlite3_bind_blob(s, 3, pkg.token.data(), 8, SQLITE_TRANSIENT);
             sqlite3_bind_int(s, 4, pkg.isolation);
             sqlite3_bind_int(s, 5, pkg.sections_without_hold);
         });
    for (const StaticSection& sec : pkg.sections) {
        // If the list holds the same section number twice, the later text wins.
        exec("INSERT OR REPLACE INTO sections VALUES(?1, ?2, ?3, ?4)", [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 1, pkg.creator.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, pkg.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 3, sec.number);
            sqlite3_bind_text(s, 4, sec.text.c_str(), -1, SQLITE_TRANSIENT);
        });
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The error is copied out before the ROLLBACK, which would replace the connection's message.
    // If BEGIN itself failed, the ROLLBACK has nothing to undo and its result is ignored.
    if (rc != SQLITE_OK) {
        sqlcaFromSqlite(ca, db, rc, {});
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (rebind) {
        sqlcaSet(ca, RT_SQLCODE_PACKAGE_REBOUND, "01000", {pkg.creator + "." + pkg.name});
    }
    sqlite3_close(db);
    return ca->sqlcode;
}

bool readPackage(const std::string& db_file, const std::string& creator, const std::string& name,
                 PackageDef& out) {
    sqlite3* db = nullptr;
    // Opens the file itself instead of through openSystem, because a read-only connection is
    // enough and the schema statements have no place in it.
    if (sqlite3_open_v2(systemFilePath(db_file).c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    bool found = false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT token, isolation, nohold FROM packages WHERE creator = ?1 AND name = ?2",
            -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, creator.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        // The key is (creator, name), so one step is enough. `out` is changed only once the
        // package is found; when false is returned it is as the caller left it.
        if (sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            out.creator = creator;
            out.name = name;
            out.token.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            out.isolation = sqlite3_column_int(st, 1);
            out.sections_without_hold = static_cast<uint16_t>(sqlite3_column_int(st, 2));
        }
    }
    sqlite3_finalize(st);
    if (found && sqlite3_prepare_v2(db,
                                    "SELECT section, text FROM sections WHERE creator = ?1 AND "
                                    "package = ?2 ORDER BY section",
                                    -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, creator.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        // `out` may hold the sections of an earlier read, so they are cleared before the new ones
        // are appended in section order.
        out.sections.clear();
        while (sqlite3_step(st) == SQLITE_ROW) {
            StaticSection s;
            s.number = static_cast<uint16_t>(sqlite3_column_int(st, 0));
            const unsigned char* t = sqlite3_column_text(st, 1);
            s.text = t ? reinterpret_cast<const char*>(t) : "";
            out.sections.push_back(s);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return found;
}

}  // namespace vyrsrv
