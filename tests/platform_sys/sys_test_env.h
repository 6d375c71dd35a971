// Helpers of the runtime-services tests: scoped environment variables and a
// private temporary directory per test.
#pragma once

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Sets a variable, or unsets it when value is null, and puts the former state back on destruction.
// The environment belongs to the whole process, so other threads see the change too.
class scoped_env {
public:
    scoped_env(const char* name, const char* value) : name_(name) {
        // Copied at once, since setenv may invalidate the pointer getenv returned.
        const char* old = std::getenv(name);
        if (old != nullptr) old_ = std::string(old);
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~scoped_env() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    // Empty when the variable was not set, which differs from set to an empty string.
    std::optional<std::string> old_;
};

class temp_dir {
public:
    temp_dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vyrsys-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable, NUL-terminated
        // buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // On failure path_ stays empty and the destructor removes nothing.
        if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~temp_dir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
