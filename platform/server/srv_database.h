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

// Database files. The system file sits beside the database file.
std::string systemFilePath(const std::string& db_file);
int createDatabaseFiles(const std::string& db_file, SQLCA* ca);
int dropDatabaseFiles(const std::string& db_file, SQLCA* ca);
int addUser(const std::string& db_file, const std::string& user, const std::string& password,
            SQLCA* ca);
// 0 when the database has no users or the pair is right; -10002 otherwise.
int checkUser(const std::string& db_file, const std::string& user, const std::string& password,
              bool* has_users);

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
