# Writes the driver's consistency-token table from the bind files.
#   cmake -DBND_DIR=<folder of *.bnd> -DOUT=<header> -P package_tokens.cmake
# Each bind file gives its package on a "PACKAGE name" line and its token on
# a "TOKEN xxxxxxxx" line; a file without them, a token that is not 8
# letters and digits, or a package or token given twice fails the build.

cmake_minimum_required(VERSION 3.25)

if(NOT BND_DIR OR NOT OUT)
  message(FATAL_ERROR "package_tokens.cmake needs -DBND_DIR and -DOUT")
endif()

file(GLOB bind_files ${BND_DIR}/*.bnd)
list(SORT bind_files)
if(NOT bind_files)
  message(FATAL_ERROR "no bind files in ${BND_DIR}")
endif()

set(entries "")
set(macros "")
set(packages "")
set(tokens "")
set(count 0)
foreach(path ${bind_files})
  get_filename_component(name ${path} NAME)
  file(STRINGS ${path} package_lines REGEX "^[ \t]*PACKAGE[ \t]")
  file(STRINGS ${path} token_lines REGEX "^[ \t]*TOKEN[ \t]")
  list(LENGTH package_lines n_packages)
  list(LENGTH token_lines n_tokens)
  if(NOT n_packages EQUAL 1 OR NOT n_tokens EQUAL 1)
    message(FATAL_ERROR "${name}: needs exactly one PACKAGE and one TOKEN line")
  endif()
  string(REGEX REPLACE "^[ \t]*PACKAGE[ \t]+([^ \t]*)[ \t]*$" "\\1" package "${package_lines}")
  string(REGEX REPLACE "^[ \t]*TOKEN[ \t]+([^ \t]*)[ \t]*$" "\\1" token "${token_lines}")
  if(NOT package MATCHES "^[A-Z0-9]+$")
    message(FATAL_ERROR "${name}: package name '${package}' is not 1-8 upper-case letters and digits")
  endif()
  string(LENGTH "${package}" package_length)
  if(package_length GREATER 8)
    message(FATAL_ERROR "${name}: package name '${package}' is longer than 8 characters")
  endif()
  if(NOT token MATCHES "^[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]$")
    message(FATAL_ERROR "${name}: consistency token '${token}' is not exactly 8 letters and digits")
  endif()
  if(package IN_LIST packages)
    message(FATAL_ERROR "${name}: package ${package} is bound by two bind files")
  endif()
  if(token IN_LIST tokens)
    message(FATAL_ERROR "${name}: consistency token ${token} is used by two bind files")
  endif()
  list(APPEND packages ${package})
  list(APPEND tokens ${token})
  string(APPEND entries "    {\"${package}\", \"${token}\", \"${name}\"},\n")
  string(APPEND macros "#define CLI_TOKEN_${package} \"${token}\"\n")
  math(EXPR count "${count} + 1")
endforeach()

set(content "// Generated from resources/bnd/*.bnd by cmake/package_tokens.cmake; do not edit.
// The consistency token of every package the driver names: each program id
// carries the token of the package its bind file creates on the server.
#pragma once

// One package: its name, its 8-character consistency token and the bind
// file that creates it.
struct cli_package_token {
    const char* package;
    const char* token;
    const char* bind_file;
};

${macros}
#define CLI_PACKAGE_TOKEN_COUNT ${count}

inline constexpr cli_package_token cli_package_tokens[CLI_PACKAGE_TOKEN_COUNT] = {
${entries}};

// The index in cli_package_tokens of `package` (a NUL-terminated name), or
// -1 when no bind file names it.
constexpr int CLI_packageTokenIndex(const char* package) {
    if (package == nullptr) {
        return -1;
    }
    for (int i = 0; i < CLI_PACKAGE_TOKEN_COUNT; ++i) {
        const char* a = cli_package_tokens[i].package;
        const char* b = package;
        while (*a != '\\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == '\\0' && *b == '\\0') {
            return i;
        }
    }
    return -1;
}

// The consistency token of `package`, or null when no bind file names it.
constexpr const char* CLI_packageToken(const char* package) {
    int i = CLI_packageTokenIndex(package);
    return i < 0 ? nullptr : cli_package_tokens[i].token;
}
")

# Rewrite only on a change, so that the driver is not rebuilt needlessly.
if(EXISTS ${OUT})
  file(READ ${OUT} old_content)
  if(old_content STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
