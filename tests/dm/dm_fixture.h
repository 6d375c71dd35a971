// Shared set-up of the driver-manager tests: each test writes its own
// odbcinst.ini and odbc.ini (Driver= the built library) and its own instance
// directory with the database SAMPLE and its user ALICE (password secret).
#pragma once

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace dm_test {

inline std::string binaryDir() {
    const char* dir = std::getenv("VYR_BINARY_DIR");
    return dir != nullptr && *dir != '\0' ? dir : VYR_BINARY_DIR;
}

// Runs a shell command; its output (standard output and error) and exit status.
inline int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    size_t n;
    std::string text;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output != nullptr) *output = text;
    return status;
}

inline std::string stateOf(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

class DriverManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vyrcli-dm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("VYRINSTANCE", dir_.c_str(), 1);
        setenv("VYRCLIINIPATH", dir_.c_str(), 1);
        setenv("ODBCSYSINI", dir_.c_str(), 1);
        setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
        write("odbcinst.ini",
              "[VYRCLI]\nDescription=VYRCLI driver\nDriver=" + binaryDir() + "/lib/libvyrcli.so\n");
        write("odbc.ini", "[SAMPLE]\nDriver=VYRCLI\nDescription=sample database\n");
        const std::string vyrdb = binaryDir() + "/bin/vyrdb";
        ASSERT_EQ(run(vyrdb + " create SAMPLE"), 0);
        ASSERT_EQ(run("printf 'secret\\n' | " + vyrdb + " adduser SAMPLE ALICE"), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name) << text;
    }
    std::string dir_;
};

}  // namespace dm_test
