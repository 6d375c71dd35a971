// The configuration file: parsing, the cache, writing, and the refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "bounded_child.h"
#include "frame/config_file.h"
#include "temp_instance.h"
#include "vyrcli.h"

namespace {

// Exercises the CLI_ini calls, which read and write section and key files, on files in a temporary
// instance directory. Reads are served from lines cached per file name, so a file changed by hand
// stays unseen until the cache is reset or a write makes the next read load it again. Writes start
// from the cached lines and put the whole text back on disk. The tables pair a file's text with
// the value or the text expected afterwards, and further tests check that refused input and
// unreadable files leave the disk as it was.
constexpr char INI[] = "vyrcli.ini";

// The cache belongs to the process and not to the fixture, so it is emptied on both sides of a
// test; otherwise lines of one test's vyrcli.ini would answer the reads of the next. Each test
// gets its own fixture object and with it its own instance.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override { CLI_iniResetCache(); }
    void TearDown() override { CLI_iniResetCache(); }

    std::string readStr(const char* section, const char* key, const char* def = "DEFAULT",
                        const char* file = INI) {
        char buffer[256];
        // Filled with a character other than null, so that the terminator found below must come
        // from the call itself.
        std::memset(buffer, 'x', sizeof buffer);
        SQLUINTEGER n = CLI_iniReadStr(file, section, key, buffer, sizeof buffer, def, nullptr);
        std::string value(buffer);
        // The call returns the full length of the value, which equals the string's length as long
        // as the value fits into the 256 bytes.
        EXPECT_EQ(n, value.size());
        return value;
    }

    CliTempInstance instance;
};

// Here file is the whole text of the file, not its name. An expected value of "DEFAULT" means that
// the lookup found nothing usable, since readStr passes that word as its default.
struct ParseCase {
    const char* title;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(ConfigFile, ParsesValuesByTheFileRules) {
    // Blanks are trimmed before the quotes are removed, so a quoted value keeps its inner blanks.
    // A header counts only if the line starts with the bracket and ends with it: after "[Common] "
    // with a trailing blank, Trace belongs to no section and the default comes back.
    const ParseCase cases[] = {
        {"case-blind names, trimmed key and value", "[Common]\r\n  Trace = 1  \r\n", "common",
         "trace", "1"},
        {"LF line ends", "[Common]\nTrace=1\n", "COMMON", "Trace", "1"},
        {"last line without line end, CR LF file", "[A]\r\nk=last value", "A", "k", "last value"},
        {"last line without line end, LF file", "[A]\nk=v1\nj=v2", "A", "j", "v2"},
        {"lone CR line ends", "[Common]\rTrace=1\rX=2\r", "Common", "X", "2"},
        {"lone CR after the header", "[Common]\rTrace=1", "Common", "Trace", "1"},
        {"CR, LF and CR LF mixed", "[A]\r\nk=1\rj=2\ni=3\r\n", "A", "j", "2"},
        {"a CR ends the value", "[A]\rk=a\rb=c\r", "A", "k", "a"},
        {"enclosing quotes removed", "[A]\nk=\"  quoted  \"\n", "A", "k", "  quoted  "},
        {"a lone quote is empty: default", "[A]\nk=\"\n", "A", "k", "DEFAULT"},
        {"empty value: default", "[A]\nk=   \n", "A", "k", "DEFAULT"},
        {"a blank after the header's bracket: no section", "[Common] \nTrace=1\n", "Common",
         "Trace", "DEFAULT"},
        {"text before the bracket: no section", " [Common]\nTrace=1\n", "Common", "Trace",
         "DEFAULT"},
        {"'=' inside the value stays", "[A]\nk=a=b\n", "A", "k", "a=b"},
        {"lines without '=' are ignored", "[A]\njunk line\nk=v\n", "A", "k", "v"},
        {"a key of another section is not found", "[A]\nk=1\n[B]\nj=2\n", "A", "j", "DEFAULT"},
        {"the first matching key wins", "[A]\nk=first\nK=second\n", "A", "k", "first"},
        {"a key that only starts the same", "[A]\nkey2=v\n", "A", "key", "DEFAULT"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.title);
        // All cases use the same file name, so without the reset the second case would still be
        // answered from the first one's lines.
        CLI_iniResetCache();
        instance.write(INI, c.file);
        EXPECT_EQ(readStr(c.section, c.key), c.expected);
    }
}

TEST_F(ConfigFile, NumbersKeepTheirLowBitsAndDefaultsAreFormatted) {
    instance.write(INI, "[Common]\nBig=70000\nNeg=-5\nText=abc\n");
    // A short keeps the low 16 bits: 70000 - 65536 = 4464. The long read below gives the full
    // 70000.
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "Big", 0, nullptr), 4464);
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "Neg", 0, nullptr), -5);
    // The key exists, so its text is converted and gives 0; the default 9 is for missing keys
    // only.
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "Text", 9, nullptr), 0);
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "Missing", -7, nullptr), -7);
    EXPECT_EQ(CLI_iniReadLong(INI, "Common", "Big", 0, nullptr), 70000);
    EXPECT_EQ(CLI_iniReadLong(INI, "Common", "Missing", 123456, nullptr), 123456);
}

TEST_F(ConfigFile, CutValuesReportTheirFullLength) {
    instance.write(INI, "[A]\nk=0123456789\n");
    // Room for four characters and the terminator. The result is still the uncut length, 10 for
    // the value and 12 for the default, so a caller can tell that the text was cut.
    char buffer[5];
    EXPECT_EQ(CLI_iniReadStr(INI, "A", "k", buffer, sizeof buffer, "", nullptr), 10u);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(CLI_iniReadStr(INI, "A", "none", buffer, sizeof buffer, "defaultvalue", nullptr),
              12u);
    EXPECT_STREQ(buffer, "defa");
    // Without a buffer the result is 0, not the length of the default.
    EXPECT_EQ(CLI_iniReadStr(INI, "A", "none", nullptr, 0, "x", nullptr), 0u);
}

TEST_F(ConfigFile, ListsSectionNamesWhileTheyFit) {
    instance.write(INI, "[AB]\nk=1\n[CDEFGHI]\nj=2\n");
    // A null section and key ask for the section names, each ended by a null, with one more null
    // after the last. "AB" takes 3 bytes and "CDEFGHI" 8, which makes 12 with the closing null.
    // Ten bytes therefore hold only the first name, and the result is 3.
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(CLI_iniReadStr(INI, nullptr, nullptr, buffer, sizeof buffer, "", nullptr), 3u);
    EXPECT_EQ(std::string(buffer, 4), std::string("AB\0\0", 4));

    char big[64];
    EXPECT_EQ(CLI_iniReadStr(INI, nullptr, nullptr, big, sizeof big, "", nullptr), 11u);
    // Built with an explicit length, because the list contains nulls that would end an ordinary
    // string comparison after "AB".
    EXPECT_EQ(std::string(big, 12), std::string("AB\0CDEFGHI\0\0", 12));
}

TEST_F(ConfigFile, ReadsComeFromTheCacheUntilAWrite) {
    instance.write(INI, "[A]\nk=old\n");
    EXPECT_EQ(readStr("A", "k"), "old");
    // Changes the file behind the cache. The write below starts from the cached lines, so k=old
    // goes back to disk and this k=new is lost.
    instance.write(INI, "[A]\nk=new\n");
    EXPECT_EQ(readStr("A", "k"), "old");
    ASSERT_EQ(CLI_iniWriteStr(INI, "A", "other", "1", nullptr), 0);
    // The write used the cached lines; the next read loads the file again.
    EXPECT_EQ(readStr("A", "k"), "old");
    EXPECT_EQ(readStr("A", "other"), "1");
}

TEST_F(ConfigFile, AMissingFileGivesDefaultsUntilTheCacheIsReset) {
    // A missing file is remembered like a loaded one, which is why the file written next goes
    // unseen until the reset.
    EXPECT_EQ(readStr("A", "k"), "DEFAULT");
    instance.write(INI, "[A]\nk=v\n");
    EXPECT_EQ(readStr("A", "k"), "DEFAULT");
    CLI_iniResetCache();
    EXPECT_EQ(readStr("A", "k"), "v");
}

TEST_F(ConfigFile, EachFileNameHasItsOwnLines) {
    instance.write("one.ini", "[S]\nk=from one\n");
    instance.write("two.ini", "[S]\nk=from two\n");
    EXPECT_EQ(readStr("S", "k", "D", "one.ini"), "from one");
    EXPECT_EQ(readStr("S", "k", "D", "two.ini"), "from two");
    // Going back to the first file shows that loading the second did not displace its lines.
    EXPECT_EQ(readStr("S", "k", "D", "one.ini"), "from one");

    // A write of one file never carries the other's lines into it.
    ASSERT_EQ(CLI_iniWriteStr("two.ini", "S", "j", "2", nullptr), 0);
    // The key examined on the way stays upper-cased, as every examined key.
    EXPECT_EQ(instance.read("two.ini"), "[S]\nj=2\nK=from two\n");
    // This key was examined too, but reads change only the cached lines; without a write to
    // one.ini the k on disk stays lower-case.
    EXPECT_EQ(instance.read("one.ini"), "[S]\nk=from one\n");
}

struct WriteCase {
    const char* title;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;  // null: delete
    const char* after;
};

TEST_F(ConfigFile, WritesKeepTheFileShape) {
    // The search runs from the header through the keys until one matches, and upper-cases what it
    // passes. In the last case [Common] and Trace are passed and come out in capitals, while Other
    // is replaced by a line in the caller's spelling. A new key passes every key of its section
    // and then goes directly below the header. Deletions that find nothing leave the text alone,
    // down to the case of the letters.
    const WriteCase cases[] = {
        {"new file", nullptr, "Sec", "Key", "v", "[Sec]\nKey=v\n"},
        {"new section at the end, after a blank line", "[A]\nx=1\n", "Sec", "k", "v",
         "[A]\nx=1\n\n[Sec]\nk=v\n"},
        {"new key goes first in its section", "[S]\nk=v\n[T]\nt=1\n", "S", "j", "w",
         "[S]\nj=w\nK=v\n[T]\nt=1\n"},
        {"a changed value keeps the CR LF line ends", "[S]\r\nk=v\r\nz=9\r\n", "S", "k", "x",
         "[S]\r\nk=x\r\nz=9\r\n"},
        {"new lines follow a CR LF file", "[S]\r\nk=v\r\n", "S", "j", "w", "[S]\r\nj=w\r\nK=v\r\n"},
        {"a last line without line end gets one", "[S]\nk=v", "S", "j", "w", "[S]\nj=w\nK=v\n"},
        {"new lines follow a CR file", "[S]\rk=v\r", "S", "j", "w", "[S]\rj=w\rK=v\r"},
        {"a blank CR line counts as blank", "[A]\rx=1\r\r\r[S]\rk=v\r", "S", "k", "w",
         "[A]\rx=1\r\r[S]\rk=w\r"},
        {"deleting a key", "[S]\nk=v\nj=w\n", "S", "k", nullptr, "[S]\nj=w\n"},
        {"deleting the last key removes the section and its blank lines",
         "[A]\nx=1\n\n[S]\nk=v\n\n\n[B]\ny=2\n", "S", "k", nullptr, "[A]\nx=1\n\n[B]\ny=2\n"},
        {"deleting a missing key changes nothing", "[S]\nk=v\n", "S", "none", nullptr,
         "[S]\nk=v\n"},
        {"deleting in a missing section changes nothing", "[S]\nk=v\n", "T", "k", nullptr,
         "[S]\nk=v\n"},
        {"runs of blank lines shrink to one", "[A]\nx=1\n\n\n\n[S]\nk=v\n", "S", "k", "w",
         "[A]\nx=1\n\n[S]\nk=w\n"},
        {"the examined header and keys are stored upper-cased", "[Common]\nTrace=1\nOther=2\n",
         "Common", "Other", "3", "[COMMON]\nTRACE=1\nOther=3\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.title);
        CLI_iniResetCache();
        // Clears away the previous case's file, so that a case with a null before text really
        // starts without one.
        std::remove(instance.path(INI).c_str());
        if (c.before != nullptr) instance.write(INI, c.before);
        // Success is 0 also for a deletion that finds no key or no section.
        EXPECT_EQ(CLI_iniWriteStr(INI, c.section, c.key, c.value, nullptr), 0);
        EXPECT_EQ(instance.read(INI), c.after);
    }
}

TEST_F(ConfigFile, WrittenValuesReadBack) {
    ASSERT_EQ(CLI_iniWriteStr(INI, "Common", "TraceFileName", "/tmp/some file", nullptr), 0);
    ASSERT_EQ(CLI_iniWriteShort(INI, "Common", "Trace", -3, nullptr), 0);
    ASSERT_EQ(CLI_iniWriteLong(INI, "Common", "TimerSize", 100000, nullptr), 0);
    EXPECT_EQ(readStr("common", "tracefilename"), "/tmp/some file");
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "Trace", 0, nullptr), -3);
    EXPECT_EQ(CLI_iniReadLong(INI, "Common", "TimerSize", 0, nullptr), 100000);
    struct stat st;
    ASSERT_EQ(stat(instance.path(INI).c_str(), &st), 0);
    // The mask keeps the permission bits only: a file created by a write is readable and writable
    // by its owner and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigFile, RefusesWhatTheFileCannotKeep) {
    const std::string before = "[S]\nk=v\n";
    instance.write(INI, before);
    struct Refusal {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would read back differently or not at all. A line break would split the line,
    // an '=' would end the key early, a leading '[' would look like a header, and a ']' would
    // close the section name too soon. A null value is not listed, because it asks for deletion.
    const Refusal refusals[] = {
        {"S", "k", "line\nbreak"},
        {"S", "k", "carriage\rreturn"},
        {"S", "k\n", "v"},
        {"S", "a=b", "v"},
        {"S", "[k", "v"},
        {"S]", "k", "v"},
        {"S\r", "k", "v"},
        {"S", "", "v"},
        {"", "k", "v"},
        {nullptr, "k", "v"},
        {"S", nullptr, "v"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.section ? r.section : "(null)") + "/" +
                     (r.key ? r.key : "(null)"));
        EXPECT_EQ(CLI_iniWriteStr(INI, r.section, r.key, r.value, nullptr), -1);
        // Compared after each refusal: not even the upper-casing of examined keys may reach the
        // disk.
        EXPECT_EQ(instance.read(INI), before);
    }
    EXPECT_EQ(CLI_iniWriteStr("bad\nname.ini", "S", "k", "v", nullptr), -1);
}

TEST_F(ConfigFile, AnUnreadableFileIsNeverReplaced) {
    // A directory in the file's place exists but cannot be read as a file.
    ASSERT_EQ(mkdir(instance.path(INI).c_str(), 0700), 0);
    EXPECT_EQ(readStr("Common", "Trace"), "DEFAULT");
    EXPECT_EQ(CLI_iniReadShort(INI, "Common", "DisableMultiThread", 1, nullptr), 1);
    // Reads fall back to defaults just as for a missing file, but a write must tell the two apart:
    // a missing file is created, this one is refused.
    EXPECT_EQ(CLI_iniWriteStr(INI, "Common", "Trace", "1", nullptr), -1);
    struct stat st;
    ASSERT_EQ(stat(instance.path(INI).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Only a regular file of a sane size is read: a FIFO would block the
// reader for ever, a link to /dev/zero would be read until memory runs out.
// Such a file gives the defaults, is never replaced, and is reported.
TEST_F(ConfigFile, FilesThatAreNotRegularOrTooLargeAreRefusedUnread) {
    struct Case {
        const char* title;
        // A plain function pointer suffices, as the lambdas capture nothing. They return void
        // because the ASSERT macros need that.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero",
         [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
        {"larger than the limit",
         [](const std::string& path) {
             std::string text = "[Common]\nTrace=1\n";
             // One byte over the limit. The text begins with a valid Trace=1, so reading just the
             // start would give "1" instead of the default "0".
             text.resize(CLI_INI_MAX_FILE_SIZE + 1, '#');
             std::FILE* f = std::fopen(path.c_str(), "wb");
             ASSERT_NE(f, nullptr);
             std::fwrite(text.data(), 1, text.size(), f);
             std::fclose(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = instance.path(INI);
        std::remove(path.c_str());
        CLI_iniResetCache();
        c.make(path);
        // The result names the step that failed: 1 for a value taken from the file, 2 for a
        // refusal not reported, 3 for a write that was not turned down.
        const int status = CLI_testRunBounded([&] {
            char buffer[16];
            CLI_iniReadStr(INI, "Common", "Trace", buffer, sizeof buffer, "0", nullptr);
            if (std::strcmp(buffer, "0") != 0) return 1;
            if (!CLI_iniFileRefused(INI)) return 2;
            if (CLI_iniWriteStr(INI, "Common", "Trace", "1", nullptr) != -1) return 3;
            return 0;
        });
        EXPECT_EQ(status, 0);
        struct stat st;
        // lstat looks at the link itself; stat would follow it to /dev/zero and miss a link
        // replaced by a file.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        // True only for a regular file within the limit, which is what a write would have left in
        // place of the refused one.
        EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_size <= CLI_INI_MAX_FILE_SIZE);
    }
    // A regular file of its size is read, and nothing is refused.
    std::remove(instance.path(INI).c_str());
    CLI_iniResetCache();
    instance.write(INI, "[Common]\nTrace=1\n");
    EXPECT_EQ(readStr("Common", "Trace"), "1");
    EXPECT_FALSE(CLI_iniFileRefused(INI));
}

TEST_F(ConfigFile, TheDirectoryComesFromTheEnvironment) {
    char path[512];
    // A directory given with a trailing slash must lead to the same path as one without.
    setenv("VYRCLIINIPATH", (instance.dir() + "/").c_str(), 1);
    ASSERT_EQ(CLI_iniGetPath(INI, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), instance.path(INI));

    setenv("VYRCLIINIPATH", "", 1);
    ASSERT_EQ(CLI_iniGetPath(INI, path, sizeof path), 0);
    EXPECT_EQ(std::string(path), instance.path(INI));  // the instance directory
    // The environment belongs to the whole process, so the variable is left naming the test's
    // directory again and not empty.
    setenv("VYRCLIINIPATH", instance.dir().c_str(), 1);
}

}  // namespace
