// The local database directory: one file in the instance directory listing
// each database alias with its database name, comment, file, personality and
// authentication. The server and its tool keep it through these functions;
// the runtime's directory scan reads it.
//
// File format (text, LF-terminated lines; blank lines and lines beginning
// with '#' are ignored):
//   [ALIAS]
//   database=NAME
//   comment=free text
//   file=/path/of/the/database/file
//   personality=ws-b2
//   authentication=SERVER
// Every write replaces the whole file through a temporary file and a rename,
// under an exclusive lock on a companion lock file; temporaries that a
// writer killed midway left behind are removed by the next write.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct rt_db_dir_record {
    std::string alias;        // 1-8 characters: letters, digits, @ # $ _, not starting with a digit
    std::string database;     // same rule
    std::string comment;      // at most 30 bytes, no control characters
    std::string file;         // at most 255 bytes, no control characters; empty = default
    std::string personality;  // a name of the personality table; empty = the default
    std::string authentication;  // "SERVER" or "CLIENT"; empty = "SERVER"
};

enum rt_dir_result {
    RT_DIR_OK = 0,
    RT_DIR_EXISTS = 1,     // add: the alias is catalogued already
    RT_DIR_NOT_FOUND = 2,  // remove or find: no such alias
    RT_DIR_INVALID = 3,    // a field breaks its rule
    RT_DIR_IO = 4,         // the file cannot be read or written
    RT_DIR_CORRUPT = 5     // the file is not in the format above
};

// Name of the directory file inside the instance directory.
constexpr const char* RT_DB_DIR_FILE_NAME = "vyrdbdir";
// The largest directory file read: far beyond the 65535 entries a scan can
// give, and small enough that no file in its place exhausts memory.
constexpr size_t RT_DB_DIR_FILE_MAX = 16u * 1024u * 1024u;

// Path of the directory file: in `instance_dir` when it is not empty, else
// in the instance directory (osGetInstancePath). Empty when neither is known.
std::string rtDbDirFilePath(const std::string& instance_dir = std::string());

// Checks and normalises a record (alias and database upper-cased, defaults
// filled in). RT_DIR_OK or RT_DIR_INVALID with the reason in *error.
rt_dir_result rtDbDirNormalise(rt_db_dir_record* record, std::string* error);

// Adds an alias (normalised first).
rt_dir_result rtDbDirAdd(const rt_db_dir_record& record, std::string* error,
                         const std::string& instance_dir = std::string());
// Removes an alias (compared without regard to case).
rt_dir_result rtDbDirRemove(const std::string& alias, std::string* error,
                            const std::string& instance_dir = std::string());
// Every entry, in the order they were added. A missing file is an empty
// directory.
rt_dir_result rtDbDirList(std::vector<rt_db_dir_record>* out, std::string* error,
                          const std::string& instance_dir = std::string());
// The entry of one alias (compared without regard to case).
rt_dir_result rtDbDirFind(const std::string& alias, rt_db_dir_record* out, std::string* error,
                          const std::string& instance_dir = std::string());
