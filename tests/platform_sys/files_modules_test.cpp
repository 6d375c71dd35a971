/*
 * Exercises file handles, descriptor-level opens, loadable modules and the process id against the
 * real system. The file tests work mostly inside a temp_dir and go through small helpers that
 * open, write and read back, so content is checked through an independent stream and not through
 * the functions under test. Handles are plain numbers that must be closed, and several tests check
 * what a failed call leaves in its output arguments.
 */
#include "sys_test_env.h"
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode, so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, not a test failure.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// open the test therefore goes on with whatever handle was stored; 0 is not a valid one.
uint32_t open_or_fail(const std::string& path, uint32_t mode) {
    uint32_t handle = 0;
    EXPECT_EQ(osOpenFile(path.c_str(), mode, 0, &handle), 0) << path;
    EXPECT_NE(handle, 0u);
    return handle;
}

// ASSERT leaves only this helper when the write fails; the calling test continues with its next
// line.
void write_text(uint32_t handle, const char* text) {
    uint32_t written = 0;
    ASSERT_EQ(osWriteFile(handle, text, static_cast<uint32_t>(std::strlen(text)), &written), 0);
    EXPECT_EQ(written, std::strlen(text));
}

}  // namespace

TEST(Files, CreatedWithOwnerOnlyModeEvenUnderPermissiveUmask) {
    temp_dir dir;
    // With a umask of 0 the mode passed at creation reaches the file unmasked, so a request for
    // 0666 would be visible as such. The umask belongs to the whole process and is put back before
    // the first ASSERT that could leave the test.
    mode_t old_mask = ::umask(0);
    uint32_t handle = open_or_fail(dir.file("trace.txt"), OS_FILE_APPEND_CREATE);
    ::umask(old_mask);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("trace.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(osCloseFile(handle), 0);
}

// Whole-file reads and private appends take regular files only and never
// wait: what else stands in a file's place is refused with its errno.
TEST(Files, OnlyRegularFilesAreOpenedAndNoneIsWaitedOn) {
    temp_dir dir;
    // Nothing has the other end of this FIFO open, so an opening that blocks would hang the test.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("link");
    // The link points at a name that does not exist. An opening that followed it with creation
    // would make that file, which is checked after the loop.
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), link.c_str()), 0);
    const std::string big = dir.file("big");
    {
        std::ofstream out(big, std::ios::binary);
        out << std::string(101, 'x');
    }
    struct Case {
        std::string path;
        int (*open)(const std::string& path);
        int error;  // 0: opened
    };
    // The limit is 100 bytes and the big file has 101, so it is refused by one byte. The same file
    // opens for appending, where no limit is passed.
    auto reads = [](const std::string& p) { return osOpenRegularFile(p.c_str(), 100); };
    auto appends = [](const std::string& p) { return osOpenPrivateAppend(p.c_str()); };
    const Case cases[] = {
        {dir.file("missing"), reads, ENOENT},
        {fifo, reads, EINVAL},
        {dir.path(), reads, EINVAL},
        {"/dev/zero", reads, EINVAL},
        {big, reads, EFBIG},
        {fifo, appends, ENXIO},  // no reader: no wait
        {link, appends, ELOOP},
        {"/dev/null", appends, EINVAL},
        {dir.file("new"), appends, 0},
        {big, appends, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that an errno left by an earlier case cannot be mistaken for this one's.
        errno = 0;
        int fd = c.open(c.path);
        if (c.error == 0) {
            EXPECT_GE(fd, 0);
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
    struct stat st;
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    // The stream created this file with whatever mode the umask allowed. Expecting 0600 now means
    // that a private append also narrows the mode of a file that already existed.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    uint32_t handle = 0;
    EXPECT_NE(osOpenFile(fifo.c_str(), OS_FILE_APPEND_CREATE, 0, &handle), 0);
    EXPECT_NE(osOpenFile(link.c_str(), OS_FILE_APPEND_CREATE, 0, &handle), 0);
}

TEST(Files, AppendModeKeepsEarlierContentAndTruncateClearsIt) {
    temp_dir dir;
    std::string path = dir.file("timer.txt");
    uint32_t handle = open_or_fail(path, OS_FILE_APPEND_CREATE);
    write_text(handle, "first ");
    ASSERT_EQ(osCloseFile(handle), 0);

    handle = open_or_fail(path, OS_FILE_APPEND_CREATE);
    write_text(handle, "second");
    ASSERT_EQ(osCloseFile(handle), 0);
    EXPECT_EQ(read_file(path), "first second");

    // There is no create bit here; the file exists already, and truncation removes both earlier
    // writes before "new" is written.
    handle = open_or_fail(path, OS_FILE_WRITE | OS_FILE_TRUNCATE);
    write_text(handle, "new");
    ASSERT_EQ(osCloseFile(handle), 0);
    EXPECT_EQ(read_file(path), "new");
}

TEST(Files, TwoHandlesOnOneFileBothAppend) {
    temp_dir dir;
    std::string path = dir.file("shared.txt");
    uint32_t a = open_or_fail(path, OS_FILE_APPEND_CREATE);
    uint32_t b = open_or_fail(path, OS_FILE_APPEND_CREATE);
    EXPECT_NE(a, b);
    write_text(a, "A1 ");
    write_text(b, "B1 ");
    // Handle a last wrote up to offset 3, and b has added three bytes since. If a kept its own
    // position, this write would land on top of "B1 "; appending puts it at the current end.
    write_text(a, "A2");
    EXPECT_EQ(osCloseFile(a), 0);
    EXPECT_EQ(osCloseFile(b), 0);
    EXPECT_EQ(read_file(path), "A1 B1 A2");
}

TEST(Files, HandlesAreSmallIdsAndStaleOnesAreRefused) {
    temp_dir dir;
    uint32_t a = open_or_fail(dir.file("a"), OS_FILE_APPEND_CREATE);
    uint32_t b = open_or_fail(dir.file("b"), OS_FILE_APPEND_CREATE);
    EXPECT_LT(a, 1024u);
    EXPECT_LT(b, 1024u);
    ASSERT_EQ(osCloseFile(a), 0);

    // Starts at 99 to show that a refused write resets the count to 0 instead of leaving it alone.
    uint32_t written = 99;
    EXPECT_NE(osWriteFile(a, "x", 1, &written), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(osCloseFile(a), 0);
    EXPECT_NE(osCloseFile(0), 0);
    EXPECT_NE(osWriteFile(0xFFFFFFFFu, "x", 1, &written), 0);

    // The freed slot is used again.
    uint32_t c = open_or_fail(dir.file("c"), OS_FILE_APPEND_CREATE);
    // The new handle has the same number as the closed one. A stale copy of a is therefore refused
    // only until its slot is reused; after that it names file c.
    EXPECT_EQ(c, a);
    EXPECT_EQ(osCloseFile(b), 0);
    EXPECT_EQ(osCloseFile(c), 0);
}

TEST(Files, OpenFailuresAndDelete) {
    temp_dir dir;
    // Starts at 77 so that the 0 checked below proves a failed open clears the handle.
    uint32_t handle = 77;
    // Without the create bit a missing file is not made.
    EXPECT_NE(osOpenFile(dir.file("missing").c_str(), OS_FILE_WRITE, 0, &handle), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_NE(osOpenFile(dir.file("no/such/dir").c_str(), OS_FILE_APPEND_CREATE, 0, &handle), 0);
    EXPECT_NE(osOpenFile("", OS_FILE_APPEND_CREATE, 0, &handle), 0);

    std::string path = dir.file("gone");
    handle = open_or_fail(path, OS_FILE_APPEND_CREATE);
    ASSERT_EQ(osCloseFile(handle), 0);
    EXPECT_EQ(osDeleteFile(path.c_str()), 0);
    struct stat st;
    EXPECT_NE(::stat(path.c_str(), &st), 0);
    EXPECT_NE(osDeleteFile(path.c_str()), 0);
}

TEST(Modules, LoadResolveCallAndUnload) {
    os_module module;
    std::memset(&module, 0, sizeof(module));
    std::strcpy(module.file_name, "libm.so.6");
    ASSERT_EQ(osLoadModule(&module, 0), 0);
    void* entry = nullptr;
    ASSERT_EQ(osResolveEntryPoint(0, &module, "cos", &entry), 0);
    ASSERT_NE(entry, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(entry);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

    // The variable still holds the address of cos from the call above, so the null below shows
    // that a failed lookup clears it.
    EXPECT_NE(osResolveEntryPoint(0, &module, "no_such_entry_point", &entry), 0);
    EXPECT_EQ(entry, nullptr);
    // Unloading also clears module.handle, which is how the later lookup can be refused. The
    // cosine pointer must not be called from here on.
    EXPECT_EQ(osUnloadModule(&module), 0);
    EXPECT_EQ(module.handle, nullptr);
    EXPECT_NE(osResolveEntryPoint(0, &module, "cos", &entry), 0);
}

TEST(Modules, MissingOrUnterminatedNameFails) {
    os_module module;
    std::memset(&module, 0, sizeof(module));
    std::strcpy(module.file_name, "libdoes-not-exist.so");
    EXPECT_NE(osLoadModule(&module, 0), 0);
    EXPECT_EQ(module.handle, nullptr);

    // Filling the whole array leaves no NUL in it, so loading has to fail without treating it as
    // an ordinary string.
    std::memset(module.file_name, 'a', sizeof(module.file_name));
    EXPECT_NE(osLoadModule(&module, 0), 0);
}

TEST(Process, IdIsThisProcess) { EXPECT_EQ(osGetProcessId(), static_cast<uint32_t>(::getpid())); }
