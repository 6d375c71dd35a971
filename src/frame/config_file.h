// The configuration file vyrcli.ini: reader, writer and the process-wide
// line cache behind the six exported CLI_ini* functions (declared with C
// linkage in include/vyrcli.h).
//
// Format: "[Section]" header lines and "key=value" lines, each ending in LF
// or CR LF. Section names and keys compare without regard to case; keys and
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
// (reads of such a file give the defaults). The cache has a lock of its own:
// connect calls of several connections may read it at once.
#pragma once

#include <cstdint>

#include "vyrcli.h"

// The driver's configuration file name and its process-wide section.
constexpr char CLI_INI_FILE_NAME[] = "vyrcli.ini";
constexpr char CLI_INI_COMMON[] = "Common";

// Drops the cached lines (the last SQLFreeEnv; every write).
void CLI_iniResetCache();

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
