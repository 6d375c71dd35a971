// Test helper: a temporary instance directory for the test, named by
// VYRINSTANCE and VYRCLIINIPATH, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Makes a uniquely named directory, points both environment variables at it and deletes the tree
// on destruction. The variables are process-wide, so construct it before the code under test reads
// them.
class CliTempInstance {
public:
    CliTempInstance() {
        // mkdtemp rewrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/vyrcli-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir_ = made != nullptr ? made : "";
        setenv("VYRINSTANCE", dir_.c_str(), 1);
        setenv("VYRCLIINIPATH", dir_.c_str(), 1);
    }
    ~CliTempInstance() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    CliTempInstance(const CliTempInstance&) = delete;
    CliTempInstance& operator=(const CliTempInstance&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A file that cannot be opened reads as an empty string; exists() tells the two apart.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

private:
    std::string dir_;
};
