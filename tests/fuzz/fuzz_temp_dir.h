// A private temporary directory for a fuzzer's files: in /dev/shm when it
// can be used (every write of the code under test ends in fsync, which a
// memory file system makes cheap), else in /tmp. Empty when neither works.
#pragma once

#include <cstdlib>
#include <string>

inline std::string fuzzMakeTempDir(const char* name) {
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string pattern = std::string(base) + "/vyrfuzz-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    return std::string();
}
