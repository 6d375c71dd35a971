// Databases of the local server: database files with their system file
// (users and bound packages, kept apart from user data), and package
// binding. The directory of aliases and the personality table are the
// runtime's (app/db_directory.h, app/personality.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/db_directory.h"
#include "app/personality.h"
#include "vyrsys.h"

namespace vyrsrv {

// The instance directory (osGetInstancePath: $VYRINSTANCE, else
// $HOME/vyrinst); empty when unknown.
std::string instancePath();
// The database file of a directory entry: its file, else <instance>/<database>.db
// (database name in lower case).
std::string databaseFilePath(const rt_db_dir_record& entry, const std::string& instance);

// The longest user name and password a CONNECT carries.
constexpr size_t kUserNameMax = 8;
constexpr size_t kPasswordMax = 18;

// Database files. The system file sits beside the database file; both carry
// this server's mark in their headers, and a lock file beside them is held
// shared by every link and exclusively by a create or a drop.
std::string systemFilePath(const std::string& db_file);
// True for a database file and system file this server made (or made
// before its files carried marks).
bool isOwnDatabase(const std::string& db_file);
// Makes both files with mode 0600 from the start, under temporary names
// renamed into place once whole, so a create killed midway leaves nothing
// in place but a system file the next create or drop takes away; the
// temporaries of an earlier killed create go. -1005 when the database file
// exists, -1035 when the database is in use.
int createDatabaseFiles(const std::string& db_file, SQLCA* ca);
// Deletes the files of a database this server recognises as its own (-1034
// for any other file) that no link holds (-1035). A database whose file is
// gone leaves nothing to delete but the remnants of a killed create: 0.
int dropDatabaseFiles(const std::string& db_file, SQLCA* ca);
// -1046 for a user name or password that no CONNECT could carry.
int addUser(const std::string& db_file, const std::string& user, const std::string& password,
            SQLCA* ca);
// 0 when the database has no users or the pair is right; -10002 otherwise;
// -1034 when the system file cannot be read as one.
int checkUser(const std::string& db_file, const std::string& user, const std::string& password,
              bool* has_users);

// Tests stop a create or drop at one of its stages through this hook, which
// every stage calls with its name ("catalogued", "temporaries made",
// "temporaries filled", "system file in place", "database file in place",
// "files removed"). Null: no hook.
using DatabaseStepHook = void (*)(const char* stage);
void setDatabaseStepHook(DatabaseStepHook hook);
void databaseStep(const char* stage);

// A bound package.
struct StaticSection {
    uint16_t number = 0;
    std::string text;
};
struct PackageDef {
    std::string creator = "NULLID";
    std::string name;   // up to 8 characters
    std::string token;  // 8-byte consistency token
    int isolation = 2;  // 1 UR, 2 CS, 4 RS, 8 RR, 32 NC
    uint16_t sections_without_hold = 296;
    std::vector<StaticSection> sections;
};

// Binds (or rebinds) the package; never touches the database file itself.
int bindPackage(const std::string& db_file, const PackageDef& pkg, SQLCA* ca);
// Reads a bound package; false when it is not bound.
bool readPackage(const std::string& db_file, const std::string& creator, const std::string& name,
                 PackageDef& out);

}  // namespace vyrsrv
