// The configuration file vyrcli.ini: reader, writer and the process-wide
// line cache behind the six exported CLI_ini* functions (declared with C
// linkage in include/vyrcli.h).
//
// Format: "[Section]" header lines and "key=value" lines, each ending in LF,
// CR LF or CR. Section names and keys compare without regard to case; keys and
// values are trimmed, a value in double quotes loses them, an empty value
// counts as missing. The file lives in $VYRCLIINIPATH, else in the instance
// directory.
//
// The cache holds the lines of one file (by full path): a read or write of
// another file drops it and loads that file, so no call ever serves or
// writes the lines of another file. Reads are served from the cache until a
// write or CLI_iniResetCache drops it. A write rewrites the whole file
// through a temporary file and a rename, so a failed write leaves the old
// file whole; it refuses to replace a file that exists but cannot be read
// (reads of such a file give the defaults). Only a regular file of at most
// CLI_INI_MAX_FILE_SIZE bytes is read: a FIFO, a device or a larger file in
// its place is refused unread, its reads give the defaults and
// CLI_iniFileRefused tells so. The cache has a lock of its own:
// connect calls of several connections may read it at once.
#pragma once

#include <cstdint>

#include "vyrcli.h"

// The driver's configuration file name and its process-wide section.
constexpr char CLI_INI_FILE_NAME[] = "vyrcli.ini";
constexpr char CLI_INI_COMMON[] = "Common";
// The largest configuration file read.
constexpr uint32_t CLI_INI_MAX_FILE_SIZE = 1024u * 1024u;

// Drops the cached lines (the last SQLFreeEnv; every write).
void CLI_iniResetCache();

// True when the cached lines are those of that file and it was refused as
// not a regular file or too large.
bool CLI_iniFileRefused(const char* file_name);

// The full path of a configuration file of that name: the directory of
// $VYRCLIINIPATH (one trailing '/' dropped, cut to 255 characters; unset or
// empty counts as absent), else the instance directory. 0, or -1 when no
// directory is known.
int CLI_iniGetPath(const char* file_name, char* out, uint32_t out_size);

// The process's code-page map (512 bytes, one per thread): rebuilt on every
// call for the client code page; all zero (every byte a single-byte
// character) when the code page or its map cannot be had.
const uint8_t* CLI_getCodePageMap();

// True when a configuration write would keep the names and value as given:
// no CR or LF anywhere, no '=' in the key and no '[' at its start, no ']' in
// the section name, none of them empty (the value may be null: a delete).
bool CLI_iniWriteAllowed(const char* section, const char* key, const char* value);
