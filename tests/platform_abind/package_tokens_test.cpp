// The driver's generated token table agrees with the bind files.
#include "abind/bind_file.h"
#include "cli_package_tokens.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

namespace {

// The trailing slash lets a file name be appended directly to form a path.
const std::string kBindDir = std::string(VYR_SOURCE_DIR) + "/resources/bnd/";

static_assert(CLI_packageTokenIndex("SQLL16N3") >= 0, "the lookup works at compile time");
static_assert(CLI_packageToken("SQLL96N3")[7] != '\0' && CLI_packageToken("SQLL96N3")[8] == '\0',
              "a token is 8 characters");
// One name is a character short and one a character long, so a lookup that compared only a prefix
// would fail here.
static_assert(CLI_packageTokenIndex("SQLL16N") < 0 && CLI_packageTokenIndex("SQLL16N3X") < 0,
              "only whole names match");

TEST(PackageTokens, HeaderAgreesWithEveryBindFile) {
    std::set<std::string> files_on_disk;
    // A directory that can't be opened leaves this set empty, which the set comparison below then
    // reports.
    if (DIR* d = opendir(kBindDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The size test keeps the subtraction from wrapping and leaves out a file named just
            // ".bnd".
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bnd") == 0) {
                files_on_disk.insert(n);
            }
        }
        closedir(d);
    }
    std::set<std::string> files_in_header;
    for (const cli_package_token& entry : cli_package_tokens) {
        SCOPED_TRACE(entry.bind_file);
        files_in_header.insert(entry.bind_file);
        vyr_bind_file f;
        vyr_bind_error e;
        ASSERT_TRUE(vyr_parseBindFile((kBindDir + entry.bind_file).c_str(), &f, &e)) << e.message;
        EXPECT_EQ(f.package, entry.package);
        EXPECT_EQ(f.token, entry.token);
        EXPECT_STREQ(CLI_packageToken(f.package.c_str()), f.token.c_str());
        // Comparing addresses shows that the index leads to this very entry, so two entries with
        // one package name would fail.
        EXPECT_EQ(&cli_package_tokens[CLI_packageTokenIndex(f.package.c_str())], &entry);
    }
    EXPECT_EQ(files_in_header, files_on_disk);
    // The sets drop duplicates, so the count is what catches a bind file listed twice.
    EXPECT_EQ(CLI_PACKAGE_TOKEN_COUNT, static_cast<int>(files_on_disk.size()));
    EXPECT_STREQ(CLI_TOKEN_SQLL96N3, CLI_packageToken("SQLL96N3"));
    EXPECT_EQ(CLI_packageToken(nullptr), nullptr);
    EXPECT_EQ(CLI_packageToken("NOSUCHPK"), nullptr);
}

}  // namespace
