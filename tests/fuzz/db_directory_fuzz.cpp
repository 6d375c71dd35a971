// Fuzzer of the database-directory reader.
//
// The input is the directory file. It is either read into records that
// each keep the field rules, or refused as corrupt with a reason. A file
// that was read writes back (entry by entry, into a fresh directory) to the
// same records, and every alias is found again.
// fuzz-link: vyrrt
// fuzz-corpus: tests/fuzz/corpus/db_directory
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/db_directory.h"
#include "fuzz_temp_dir.h"

namespace {

// Both directories last for the whole process and are shared by every input: LLVMFuzzerInitialize
// makes them and cleanUp removes them at normal exit. The first holds the raw input as the
// directory file, the second the file built from its records through rtDbDirAdd.
std::string g_read_dir;
std::string g_write_dir;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "db_directory_fuzz: %s\n", what);
        // abort skips the atexit handlers, so after a failed check both directories stay on disk
        // with their files.
        std::abort();
    }
}

std::string makeDir() {
    std::string dir = fuzzMakeTempDir("dbdir");
    check(!dir.empty(), "cannot create a directory");
    return dir;
}

void removeDir(const std::string& dir) {
    const std::string file = dir + "/" + RT_DB_DIR_FILE_NAME;
    // rmdir takes only an empty directory, so the files go first. Results are ignored because
    // either file may not exist.
    unlink(file.c_str());
    unlink((file + ".lock").c_str());
    rmdir(dir.c_str());
}

void cleanUp() {
    removeDir(g_read_dir);
    removeDir(g_write_dir);
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    // O_TRUNC drops the tail of a longer earlier input, and makes an input of size 0 an empty
    // file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "cannot create the test file");
    size_t done = 0;
    // write may take fewer bytes than asked for, so the loop goes on from the count done so far.
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        check(n > 0, "cannot write the test file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

bool sameRecord(const rt_db_dir_record& a, const rt_db_dir_record& b) {
    return a.alias == b.alias && a.database == b.database && a.comment == b.comment &&
           a.file == b.file && a.personality == b.personality &&
           a.authentication == b.authentication;
}

bool hasControl(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_read_dir = makeDir();
    g_write_dir = makeDir();
    setenv("VYRINSTANCE", g_read_dir.c_str(), 1);
    std::atexit(cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(rtDbDirFilePath(g_read_dir), data, size);
    std::vector<rt_db_dir_record> records;
    std::string error;
    rt_dir_result rc = rtDbDirList(&records, &error, g_read_dir);
    if (rc != RT_DIR_OK) {
        check(rc == RT_DIR_CORRUPT && !error.empty(), "a refused file without a reason");
        return 0;
    }

    const std::string written = rtDbDirFilePath(g_write_dir);
    // The file left by the previous input must go, or its aliases would make rtDbDirAdd answer
    // RT_DIR_EXISTS and fail the check below.
    unlink(written.c_str());
    std::vector<rt_db_dir_record> first_of_each;
    for (const rt_db_dir_record& r : records) {
        check(!r.alias.empty() && r.alias.size() <= 8 && !r.database.empty() &&
                  r.database.size() <= 8,
              "a name breaks its rule");
        check(r.comment.size() <= 30 && !hasControl(r.comment), "a comment breaks its rule");
        check(r.file.size() <= 255 && !hasControl(r.file), "a file breaks its rule");
        check(r.authentication == "SERVER" || r.authentication == "CLIENT", "a bad authentication");
        // Normalising works on a copy, so that r stays as read for the comparison.
        rt_db_dir_record again = r;
        std::string reason;
        check(rtDbDirNormalise(&again, &reason) == RT_DIR_OK && sameRecord(again, r),
              "a record read is not normalised");

        rt_db_dir_record found;
        check(rtDbDirFind(r.alias, &found, &error, g_read_dir) == RT_DIR_OK,
              "an alias read is not found");

        rt_dir_result added = rtDbDirAdd(r, &error, g_write_dir);
        // With aliases A, B, A the third add must be refused, and first_of_each stays A, B.
        if (added == RT_DIR_EXISTS) {
            bool seen = false;
            for (const rt_db_dir_record& f : first_of_each) seen = seen || f.alias == r.alias;
            check(seen, "an alias exists that was never added");
            continue;
        }
        check(added == RT_DIR_OK, "a record read cannot be written");
        // Compared only after the add succeeded: for a repeated alias the lookup gives the first
        // record, which may differ from r.
        check(sameRecord(found, r), "the first record of an alias is not the one found");
        first_of_each.push_back(r);
    }

    std::vector<rt_db_dir_record> back;
    check(rtDbDirList(&back, &error, g_write_dir) == RT_DIR_OK,
          "a written directory cannot be read");
    // The sizes must match before the loop, which indexes first_of_each by positions in back.
    // Entries must also keep the order they were added in.
    check(back.size() == first_of_each.size(), "a written directory lost or gained entries");
    for (size_t i = 0; i < back.size(); ++i)
        check(sameRecord(back[i], first_of_each[i]), "a written entry reads back differently");
    return 0;
}
