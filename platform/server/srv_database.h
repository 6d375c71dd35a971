// Databases of the local server: personalities, the instance's database
// directory, database files with their system file (users and bound
// packages, kept apart from user data), and package binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vyrsys.h"

namespace vyrsrv {

// What CONNECT reports for a family and version of server.
struct Personality {
    const char* name;
    const char* product;      // product text (fifth CONNECT token)
    const char* product_id;   // sqlerrp: three letters, version, release, modification
    const char* description;
};
const std::vector<Personality>& personalities();
const Personality* findPersonality(const std::string& name);   // null when unknown
const Personality& defaultPersonality();

// One alias of the instance's database directory.
struct DirectoryEntry {
    std::string alias;          // upper case, at most 8 characters
    std::string database;
    std::string file;           // absolute path of the database file
    std::string personality;
    std::string authentication; // "SERVER" (users checked when there are any)
    std::string comment;
};

std::string directoryPath(const std::string& instance);
// Reads the directory (a missing file is an empty directory). False on a
// file that cannot be read.
bool loadDirectory(const std::string& instance, std::vector<DirectoryEntry>& out);
bool saveDirectory(const std::string& instance, const std::vector<DirectoryEntry>& entries);
bool findDirectoryEntry(const std::string& instance, const std::string& alias, DirectoryEntry& out);
// The instance directory: $VYRINSTANCE, else $HOME/vyrinst.
std::string instancePath();

// Database files. The system file sits beside the database file.
std::string systemFilePath(const std::string& db_file);
int createDatabaseFiles(const std::string& db_file, SQLCA* ca);
int dropDatabaseFiles(const std::string& db_file, SQLCA* ca);
int addUser(const std::string& db_file, const std::string& user, const std::string& password, SQLCA* ca);
// 0 when the database has no users or the pair is right; -10002 otherwise.
int checkUser(const std::string& db_file, const std::string& user, const std::string& password, bool* has_users);

// A bound package.
struct StaticSection {
    uint16_t number = 0;
    std::string text;
};
struct PackageDef {
    std::string creator = "NULLID";
    std::string name;              // up to 8 characters
    std::string token;             // 8-byte consistency token
    int isolation = 2;             // 1 UR, 2 CS, 4 RS, 8 RR, 32 NC
    uint16_t sections_without_hold = 296;
    std::vector<StaticSection> sections;
};

// Binds (or rebinds) the package; never touches the database file itself.
int bindPackage(const std::string& db_file, const PackageDef& pkg, SQLCA* ca);
// Reads a bound package; false when it is not bound.
bool readPackage(const std::string& db_file, const std::string& creator, const std::string& name, PackageDef& out);

}  // namespace vyrsrv
