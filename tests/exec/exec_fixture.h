// Set-up of the statement-text tests: connections to databases of the
// personalities of each server family, with data-source settings, and
// SQLNativeSql as the way to read what the driver makes of a text.
#pragma once

#include <map>
#include <set>
#include <string>

#include "connect_fixture.h"

// The personality that stands for each server family in these tests.
struct CliTestFamily {
    const char* personality;
    const char* alias;
};
inline constexpr CliTestFamily CLI_TEST_WS{"ws-b2", "WS"};             // current workstation
inline constexpr CliTestFamily CLI_TEST_WS_EARLIER{"ws-b1", "WSOLD"};  // earlier workstation
inline constexpr CliTestFamily CLI_TEST_MAINFRAME{"mainframe-v4", "MAIN"};
inline constexpr CliTestFamily CLI_TEST_HOSTSYS{"hostsys", "HOSTSYS"};
inline constexpr CliTestFamily CLI_TEST_MIDRANGE{"midrange-v36", "MID"};
inline constexpr CliTestFamily CLI_TEST_UNKNOWN{"unknown", "OTHER"};

// What SQLNativeSql answered.
struct CliNativeAnswer {
    SQLRETURN rc = SQL_ERROR;
    std::string text;
    SQLINTEGER length = -1;
    std::string state;  // SQLSTATE of the first diagnostic, "" when none
};

class StatementTextTest : public ConnectTest {
protected:
    // A connected connection to a database of `personality` (made under
    // `alias` on first use), with the data source's settings (lines of its
    // section in vyrcli.ini) as given.
    SQLHDBC open(const CliTestFamily& family, const std::string& settings = "") {
        return open(family.personality, family.alias, settings);
    }
    SQLHDBC open(const std::string& personality, const std::string& alias,
                 const std::string& settings = "") {
        if (made_.insert(alias).second) createDatabase(alias, personality);
        sections_[alias] = settings;
        std::string ini;
        for (const auto& [name, lines] : sections_) ini += "[" + name + "]\n" + lines + "\n";
        writeIni(ini);
        SQLHDBC h = newDbc();
        EXPECT_EQ(connect(h, alias.c_str()), SQL_SUCCESS) << alias;
        return h;
    }

    // SQLNativeSql of `text` (SQL_NTS) into a buffer of `size` bytes.
    CliNativeAnswer native(SQLHDBC h, const std::string& text, SQLINTEGER size = 4096) {
        return nativeCounted(h, text.c_str(), SQL_NTS, size);
    }
    CliNativeAnswer nativeCounted(SQLHDBC h, const char* text, SQLINTEGER length, SQLINTEGER size) {
        CliNativeAnswer a;
        std::string buffer(static_cast<size_t>(size) + 1, '\x7f');
        a.rc = SQLNativeSql(h, (SQLCHAR*)text, length, (SQLCHAR*)buffer.data(), size, &a.length);
        if (a.rc == SQL_SUCCESS || a.rc == SQL_SUCCESS_WITH_INFO)
            a.text.assign(buffer.c_str(), strnlen(buffer.c_str(), static_cast<size_t>(size)));
        const std::vector<CliTestError> errors = errorsOf(h);
        if (!errors.empty()) a.state = errors.front().state;
        return a;
    }

    // The translation, or "!" and the SQLSTATE when SQLNativeSql refused it.
    std::string translated(SQLHDBC h, const std::string& text) {
        const CliNativeAnswer a = native(h, text);
        if (a.rc == SQL_SUCCESS) return a.text;
        return "!" + a.state;
    }

private:
    std::set<std::string> made_;
    std::map<std::string, std::string> sections_;
};
