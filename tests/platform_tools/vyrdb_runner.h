// Test helper: runs the built vyrdb tool the way a user does.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

#include "temp_instance.h"

struct VyrdbRun {
    int status = -1;  // the exit status; -1 when the tool was killed
    std::string out;  // standard output and standard error
};

// Runs vyrdb with `args` (shell words, quoted by the caller) and `input` on
// its standard input; `env` (shell assignments) goes before the command.
inline VyrdbRun runVyrdb(const CliTempInstance& instance, const std::string& args,
                         const std::string& input = "", const std::string& env = "") {
    instance.write("stdin.txt", input);
    // exec: the shell becomes the tool, so a tool killed by a signal shows.
    std::string command = env + " exec " + std::string(VYR_BINARY_DIR) + "/bin/vyrdb " + args +
                          " < '" + instance.path("stdin.txt") + "' 2>&1";
    VyrdbRun r;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
