// Keys given with blanks around them: they name the same key as the file's
// trimmed keys, for reads and writes alike.

#include <gtest/gtest.h>

#include <string>

#include "frame/config_file.h"
#include "temp_instance.h"
#include "vyrcli.h"

namespace {

constexpr char INI[] = "vyrcli.ini";

std::string readStr(const char* section, const char* key) {
    char buffer[64] = {0};
    CLI_iniReadStr(INI, section, key, buffer, sizeof buffer, "DEFAULT", nullptr);
    return buffer;
}

TEST(ConfigFileKeys, AKeyWrittenWithBlanksReadsBack) {
    CliTempInstance instance;
    CLI_iniResetCache();
    ASSERT_EQ(CLI_iniWriteStr(INI, "S", " \"quoted\" ", "v1", nullptr), 0);
    EXPECT_EQ(readStr("S", " \"quoted\" "), "v1");
    EXPECT_EQ(readStr("S", "\"quoted\""), "v1");

    // A second write replaces the line instead of adding one that hides it.
    ASSERT_EQ(CLI_iniWriteStr(INI, "S", "\"quoted\"", "v2", nullptr), 0);
    EXPECT_EQ(readStr("S", " \"quoted\" "), "v2");
    EXPECT_EQ(instance.read(INI), "[S]\n\"quoted\"=v2\n");
    CLI_iniResetCache();
}

TEST(ConfigFileKeys, ABlankedKeyDoesNotHideTheFilesKey) {
    CliTempInstance instance;
    CLI_iniResetCache();
    instance.write(INI, "[S]\nTrace=0\nOther=1\n");
    ASSERT_EQ(CLI_iniWriteStr(INI, "S", "\tTrace ", "1", nullptr), 0);
    EXPECT_EQ(readStr("S", "Trace"), "1");
    EXPECT_EQ(instance.read(INI), "[S]\n\tTrace =1\nOther=1\n");
    ASSERT_EQ(CLI_iniWriteStr(INI, "S", " trace", nullptr, nullptr), 0);
    EXPECT_EQ(readStr("S", "Trace"), "DEFAULT");
    EXPECT_EQ(readStr("S", "Other"), "1");
    CLI_iniResetCache();
}

}  // namespace
