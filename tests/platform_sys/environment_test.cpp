/*
 * Checks how settings are taken from environment variables: the code page, a plain variable lookup
 * and the instance path. Each test puts variables in place through scoped_env objects, where a
 * null value stands for an unset variable, and then calls the os function while those objects are
 * alive. Most checks are about precedence and about the difference between unset, empty and
 * unusable values.
 */
#include "sys_test_env.h"
#include "vyrsys.h"
#include "vyrsysp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Returns the current code page and also pins the layout of os_codepage_info: the 32-bit word at
// byte offset 4 must equal code_page. The 0xEE fill keeps leftover stack contents from passing as
// a result, and memcpy reads the word without an aliasing or alignment problem.
uint32_t code_page_now() {
    os_codepage_info info;
    std::memset(&info, 0xEE, sizeof(info));
    EXPECT_EQ(osGetCodePage(&info), 0);
    uint32_t word_at_4;
    std::memcpy(&word_at_4, reinterpret_cast<const char*>(&info) + 4, sizeof(word_at_4));
    EXPECT_EQ(word_at_4, info.code_page);
    return info.code_page;
}

}  // namespace

TEST(CodePage, FromEnvironmentVariables) {
    struct row {
        const char* forced;  // $VYRCODEPAGE
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        uint32_t expected;
    };
    // In the row with an empty LC_ALL, the expected 819 agrees with the "C" of LC_CTYPE and not
    // with the 1208 that LANG would give. In the last row "utf8" is no number, so LANG decides and
    // gives 943.
    const row rows[] = {
        {nullptr, nullptr, nullptr, "en_US.UTF-8", 1208},
        {nullptr, nullptr, nullptr, "de_DE.utf8", 1208},
        {nullptr, nullptr, nullptr, "C", 819},
        {nullptr, nullptr, nullptr, "POSIX", 819},
        {nullptr, nullptr, nullptr, "C.UTF-8", 1208},
        {nullptr, nullptr, nullptr, "fr_FR.ISO-8859-1", 819},
        {nullptr, nullptr, nullptr, "de_DE.ISO-8859-1@euro", 819},
        {nullptr, nullptr, nullptr, "ja_JP.SJIS", 943},
        {nullptr, nullptr, nullptr, "ja_JP.Shift_JIS", 943},
        {nullptr, nullptr, nullptr, "ja_JP.CP943", 943},
        {nullptr, nullptr, nullptr, nullptr, 819},
        {nullptr, nullptr, nullptr, "", 819},
        // LC_ALL wins over LC_CTYPE, which wins over LANG.
        {nullptr, "ja_JP.SJIS", "en_US.UTF-8", "C", 943},
        {nullptr, nullptr, "en_US.UTF-8", "ja_JP.SJIS", 1208},
        {nullptr, "", "C", "en_US.UTF-8", 819},
        // $VYRCODEPAGE wins over all; a non-number is ignored.
        {"943", "en_US.UTF-8", nullptr, nullptr, 943},
        {"850", nullptr, nullptr, "en_US.UTF-8", 850},
        {"utf8", nullptr, nullptr, "ja_JP.SJIS", 943},
    };
    for (const row& r : rows) {
        // All four variables are set or unset for every row, so a value inherited from the shell
        // that runs the tests cannot decide the result.
        scoped_env forced("VYRCODEPAGE", r.forced);
        scoped_env lc_all("LC_ALL", r.lc_all);
        scoped_env lc_ctype("LC_CTYPE", r.lc_ctype);
        scoped_env lang("LANG", r.lang);
        EXPECT_EQ(code_page_now(), r.expected)
            << "VYRCODEPAGE=" << (r.forced ? r.forced : "(unset)")
            << " LC_ALL=" << (r.lc_all ? r.lc_all : "(unset)")
            << " LC_CTYPE=" << (r.lc_ctype ? r.lc_ctype : "(unset)")
            << " LANG=" << (r.lang ? r.lang : "(unset)");
    }
}

TEST(Environment, VariableValueOrNull) {
    scoped_env set("VYR_TEST_VARIABLE", "value 1");
    scoped_env unset("VYR_TEST_UNSET_VARIABLE", nullptr);
    char* value = nullptr;
    EXPECT_EQ(osGetEnvVar("VYR_TEST_VARIABLE", &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "value 1");
    // The pointer starts as a non-null dummy, so a null afterwards proves that the call wrote it.
    // An unset variable counts as success, which means callers must test the value and not just
    // the return code.
    value = reinterpret_cast<char*>(1);
    EXPECT_EQ(osGetEnvVar("VYR_TEST_UNSET_VARIABLE", &value), 0);
    EXPECT_EQ(value, nullptr);
}

TEST(InstancePath, FromVariableOrHomeWithoutTrailingSeparator) {
    char path[256];
    {
        scoped_env instance("VYRINSTANCE", "/srv/vyr/inst1//");
        ASSERT_EQ(osGetInstancePath(0, path, sizeof(path)), 0);
        EXPECT_STREQ(path, "/srv/vyr/inst1");
    }
    {
        // With VYRINSTANCE unset the path is built from HOME: "/home/tester/" loses its slash and
        // gains "/vyrinst".
        scoped_env instance("VYRINSTANCE", nullptr);
        scoped_env home("HOME", "/home/tester/");
        ASSERT_EQ(osGetInstancePath(0, path, sizeof(path)), 0);
        EXPECT_STREQ(path, "/home/tester/vyrinst");
    }
    {
        // An empty VYRINSTANCE does not count as a path, and without HOME there is nothing left to
        // build one from.
        scoped_env instance("VYRINSTANCE", "");
        scoped_env home("HOME", nullptr);
        EXPECT_NE(osGetInstancePath(0, path, sizeof(path)), 0);
    }
    {
        // A buffer too small for the path fails instead of cutting it.
        scoped_env instance("VYRINSTANCE", "/a/rather/long/instance/directory");
        // The path has 33 characters and needs 34 bytes with its NUL. The array is not
        // initialised, so the empty string checked below has to come from the failing call.
        char small[10];
        EXPECT_NE(osGetInstancePath(0, small, sizeof(small)), 0);
        EXPECT_STREQ(small, "");
    }
}

TEST(ProcessFlag, EveryProcessIsAnApplicationProcess) { EXPECT_EQ(ospGetAppProcessFlag(), 1); }
