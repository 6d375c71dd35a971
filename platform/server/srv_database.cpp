#include "srv_database.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "srv_outcome.h"
#include "srv_password.h"

namespace vyrsrv {

std::string instancePath() {
    char path[4096];
    if (osGetInstancePath(0, path, sizeof(path)) != 0) return std::string();
    return path;
}

std::string databaseFilePath(const rt_db_dir_record& entry, const std::string& instance) {
    if (!entry.file.empty()) return entry.file;
    std::string name = entry.database.empty() ? entry.alias : entry.database;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (instance.empty() ? instancePath() : instance) + "/" + name + ".db";
}

std::string systemFilePath(const std::string& db_file) { return db_file + ".sys"; }

namespace {

const char* kSystemSchema =
    "CREATE TABLE IF NOT EXISTS users(name TEXT PRIMARY KEY, hash TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS packages(creator TEXT, name TEXT, token BLOB, isolation INTEGER,"
    " nohold INTEGER, bound TEXT, PRIMARY KEY(creator, name));"
    "CREATE TABLE IF NOT EXISTS sections(creator TEXT, package TEXT, section INTEGER, text TEXT,"
    " PRIMARY KEY(creator, package, section));";

sqlite3* openSystem(const std::string& db_file, bool create) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(systemFilePath(db_file).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    if (sqlite3_exec(db, kSystemSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

int createDatabaseFiles(const std::string& db_file, SQLCA* ca) {
    sqlcaReset(ca);
    if (access(db_file.c_str(), F_OK) == 0) {
        sqlcaSet(ca, -1005, "58031", {db_file});
        return ca->sqlcode;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlcaFromSqlite(ca, db, sqlite3_errcode(db), {});
        sqlite3_close(db);
        return ca->sqlcode;
    }
    sqlite3_close(db);
    chmod(db_file.c_str(), 0600);
    sqlite3* sys = openSystem(db_file, true);
    if (!sys) {
        sqlcaSet(ca, -902, "58005", {systemFilePath(db_file)});
        return ca->sqlcode;
    }
    sqlite3_close(sys);
    chmod(systemFilePath(db_file).c_str(), 0600);
    return 0;
}

int dropDatabaseFiles(const std::string& db_file, SQLCA* ca) {
    sqlcaReset(ca);
    if (access(db_file.c_str(), F_OK) != 0) {
        sqlcaSet(ca, -1013, "42705", {db_file});
        return ca->sqlcode;
    }
    for (const char* suffix :
         {"", "-wal", "-shm", ".sys", ".sys-wal", ".sys-shm", ".sys-journal", "-journal", ".lck"})
        std::remove((db_file + suffix).c_str());
    return 0;
}

int addUser(const std::string& db_file, const std::string& user, const std::string& password,
            SQLCA* ca) {
    sqlcaReset(ca);
    if (user.empty() || user.size() > 30 || password.empty()) {
        sqlcaSet(ca, -1046, "28000", {user});
        return ca->sqlcode;
    }
    sqlite3* db = openSystem(db_file, false);
    if (!db) {
        sqlcaSet(ca, -1013, "42705", {db_file});
        return ca->sqlcode;
    }
    std::string hash = hashPassword(password);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO users(name, hash) VALUES(?1, ?2)", -1,
                                &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    if (rc != SQLITE_DONE) sqlcaFromSqlite(ca, db, rc, {});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ca->sqlcode;
}

int checkUser(const std::string& db_file, const std::string& user, const std::string& password,
              bool* has_users) {
    *has_users = false;
    sqlite3* db = openSystem(db_file, false);
    if (!db) return -1032;
    sqlite3_stmt* st = nullptr;
    int result = 0;
    std::string hash;
    bool any = false;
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
    if (any) {
        // a missing user is checked against a dummy record so both paths cost the same
        bool ok = verifyPassword(password, hash.empty() ? hashPassword("\x01") : hash);
        if (hash.empty() || !ok) result = -10002;
    }
    return result;
}

int bindPackage(const std::string& db_file, const PackageDef& pkg, SQLCA* ca) {
    sqlcaReset(ca);
    if (pkg.name.empty() || pkg.name.size() > 8 || pkg.token.size() != 8 || pkg.creator.empty() ||
        pkg.creator.size() > 8) {
        sqlcaSet(ca, -104, "42601", {pkg.name});
        return ca->sqlcode;
    }
    sqlite3* db = openSystem(db_file, false);
    if (!db) {
        sqlcaSet(ca, -1013, "42705", {db_file});
        return ca->sqlcode;
    }
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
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
        exec("INSERT OR REPLACE INTO sections VALUES(?1, ?2, ?3, ?4)", [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 1, pkg.creator.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, pkg.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 3, sec.number);
            sqlite3_bind_text(s, 4, sec.text.c_str(), -1, SQLITE_TRANSIENT);
        });
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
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
