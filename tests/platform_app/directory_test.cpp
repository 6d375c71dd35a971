// The database directory: its file, the C++ functions that keep it, and the
// runtime's scan with the entry layout the driver reads.
#include <dirent.h>

#include <fstream>

#include "app/db_directory.h"
#include "fake_backend.h"

namespace {

// Names come back sorted because readdir gives no fixed order, and the caller compares the result
// with a literal list. A directory that cannot be opened yields an empty list, which makes that
// comparison fail rather than pass by accident.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(RuntimeTest, EmptyDirectoryGives1057) {
    SQLCA sqlca;
    // Both outputs start at 77, so the zero checks prove that a failing open writes them instead
    // of leaving them alone.
    uint16_t scan = 77;
    uint16_t count = 77;
    // No file at all, then a file without entries.
    EXPECT_EQ(rtOpenDbDirScan("", &scan, &count, &sqlca), RT_SQLCODE_DIR_EMPTY);
    EXPECT_EQ(sqlca.sqlcode, 1057);
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(count, 0);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next open reads it.
    std::ofstream(instance_ + "/vyrdbdir") << "# database directory\n\n";
    EXPECT_EQ(rtOpenDbDirScan(nullptr, &scan, &count, &sqlca), RT_SQLCODE_DIR_EMPTY);
    // No scan was opened, so closing handle 0 fails.
    EXPECT_EQ(rtCloseDbDirScan(scan, &sqlca), RT_SQLCODE_DIR_BAD_SCAN);
}

TEST_F(RuntimeTest, ScanReturnsEntriesInTheDriversLayout) {
    std::string error;
    // Fields go in the order alias, database, comment, file, personality, authentication. Four are
    // left empty here to show what the scan returns for them: the alias as database, "ws-b2",
    // "SERVER" and an empty file.
    rt_db_dir_record first{"sample", "", "Sample database", "", "", ""};
    rt_db_dir_record second{
        "HOSTDB",       "DSNDB", "A mainframe of version 4 here", instance_ + "/host.db",
        "mainframe-v4", "client"};
    ASSERT_EQ(rtDbDirAdd(first, &error), RT_DIR_OK) << error;
    ASSERT_EQ(rtDbDirAdd(second, &error), RT_DIR_OK) << error;

    SQLCA sqlca;
    uint16_t scan = 0;
    uint16_t count = 0;
    ASSERT_EQ(rtOpenDbDirScan("", &scan, &count, &sqlca), 0);
    EXPECT_NE(scan, 0);
    EXPECT_EQ(count, 2);

    rt_db_dir_entry* entry = nullptr;
    ASSERT_EQ(rtGetNextDbDirEntry(scan, &entry, &sqlca), 0);
    ASSERT_NE(entry, nullptr);
    // The entry is read by byte offset, as the layout itself is under test: alias at 0, database
    // at 8, comment at 64. The text is padded with blanks to its width, so the 15 characters of
    // "Sample database" are followed by 15 blanks to make 30.
    const char* bytes = reinterpret_cast<const char*>(entry);
    EXPECT_EQ(std::string(bytes, 8), "SAMPLE  ");
    EXPECT_EQ(std::string(bytes + 8, 8), "SAMPLE  ");  // database defaults to the alias
    EXPECT_EQ(std::string(bytes + 64, 30), "Sample database               ");
    EXPECT_EQ(std::string(entry->personality, 5), "ws-b2");
    EXPECT_EQ(std::string(entry->authentication, 6), "SERVER");
    EXPECT_STREQ(entry->file, "");

    ASSERT_EQ(rtGetNextDbDirEntry(scan, &entry, &sqlca), 0);
    // The call sets entry again, so bytes must be taken from it anew before the second record is
    // checked.
    bytes = reinterpret_cast<const char*>(entry);
    EXPECT_EQ(std::string(bytes, 8), "HOSTDB  ");
    EXPECT_EQ(std::string(bytes + 8, 8), "DSNDB   ");
    EXPECT_EQ(std::string(bytes + 64, 30), "A mainframe of version 4 here ");
    EXPECT_EQ(std::string(entry->personality, 12), "mainframe-v4");
    // The record was added with "client"; authentication comes back in upper case, while the
    // personality keeps its lower case.
    EXPECT_EQ(std::string(entry->authentication, 6), "CLIENT");
    EXPECT_EQ(std::string(entry->file), instance_ + "/host.db");

    // Reaching the end clears entry but leaves the scan open: the close below still succeeds, and
    // only after it does the handle become invalid for both calls.
    EXPECT_EQ(rtGetNextDbDirEntry(scan, &entry, &sqlca), RT_SQLCODE_DIR_END);
    EXPECT_EQ(std::string(sqlca.sqlstate, 5), "02000");
    EXPECT_EQ(entry, nullptr);
    ASSERT_EQ(rtCloseDbDirScan(scan, &sqlca), 0);
    EXPECT_EQ(rtGetNextDbDirEntry(scan, &entry, &sqlca), RT_SQLCODE_DIR_BAD_SCAN);
    EXPECT_EQ(rtCloseDbDirScan(scan, &sqlca), RT_SQLCODE_DIR_BAD_SCAN);

    // Another directory named by path.
    std::string elsewhere = instance_ + "/other";
    ASSERT_EQ(rtDbDirAdd({"ELSE", "", "", "", "unknown", ""}, &error, elsewhere), RT_DIR_OK);
    ASSERT_EQ(rtOpenDbDirScan(elsewhere.c_str(), &scan, &count, &sqlca), 0);
    // A count of 1 shows that the two entries of the instance's own directory are not mixed in.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(rtCloseDbDirScan(scan, &sqlca), 0);
}

TEST_F(RuntimeTest, ScanIsASnapshotAndScansAreIndependent) {
    std::string error;
    ASSERT_EQ(rtDbDirAdd({"ONE", "", "", "", "", ""}, &error), RT_DIR_OK);
    SQLCA sqlca;
    uint16_t a = 0, b = 0, count = 0;
    ASSERT_EQ(rtOpenDbDirScan("", &a, &count, &sqlca), 0);
    // TWO is added while scan a is open. Scan a must therefore end after one entry, while b,
    // opened later, counts two. That b still starts at ONE after a has run out shows that each
    // scan keeps its own position.
    ASSERT_EQ(rtDbDirAdd({"TWO", "", "", "", "", ""}, &error), RT_DIR_OK);
    ASSERT_EQ(rtOpenDbDirScan("", &b, &count, &sqlca), 0);
    EXPECT_EQ(count, 2);
    rt_db_dir_entry* entry = nullptr;
    ASSERT_EQ(rtGetNextDbDirEntry(a, &entry, &sqlca), 0);
    EXPECT_EQ(rtGetNextDbDirEntry(a, &entry, &sqlca), RT_SQLCODE_DIR_END);
    ASSERT_EQ(rtGetNextDbDirEntry(b, &entry, &sqlca), 0);
    EXPECT_EQ(std::string(entry->alias, 8), "ONE     ");
    ASSERT_EQ(rtCloseDbDirScan(a, &sqlca), 0);
    ASSERT_EQ(rtCloseDbDirScan(b, &sqlca), 0);
}

TEST_F(RuntimeTest, DirectoryKeepsItsRulesAndWritesAtomically) {
    std::string error;
    // Each row breaks one rule and keeps the rest valid, with lengths just past the limit for
    // comment (31) and file (256). Line breaks matter because the file holds one field per line,
    // and ']' because it closes the alias header.
    struct Bad {
        rt_db_dir_record record;
        const char* why;
    } bad[] = {
        {{"", "", "", "", "", ""}, "empty alias"},
        {{"TOOLONGNAME", "", "", "", "", ""}, "alias over 8"},
        {{"1ABC", "", "", "", "", ""}, "alias starting with a digit"},
        {{"A-B", "", "", "", "", ""}, "alias with '-'"},
        {{"ABC]", "", "", "", "", ""}, "alias with ']'"},
        {{"ABC", "DB NAME", "", "", "", ""}, "database with a blank"},
        {{"ABC", "", "line\nbreak", "", "", ""}, "comment with LF"},
        {{"ABC", "", std::string(31, 'c'), "", "", ""}, "comment over 30"},
        {{"ABC", "", "", "/x\rfile", "", ""}, "file with CR"},
        {{"ABC", "", "", std::string(256, 'f'), "", ""}, "file over 255"},
        {{"ABC", "", "", "", "ws-zz", ""}, "unknown personality"},
        {{"ABC", "", "", "", "", "KERBEROS"}, "unknown authentication"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(rtDbDirAdd(b.record, &error), RT_DIR_INVALID) << b.why;
    }
    std::vector<rt_db_dir_record> list;
    // Refused records leave nothing behind. Listing a directory without entries succeeds with an
    // empty list, whereas opening a scan on one gives 1057.
    ASSERT_EQ(rtDbDirList(&list, &error), RT_DIR_OK);
    EXPECT_TRUE(list.empty());

    // Aliases are folded to upper case, so "Mixed" and "MIXED" collide and "mixed" finds the
    // record. The personality and comment checked below also show that the refused duplicate did
    // not overwrite the first record.
    ASSERT_EQ(rtDbDirAdd({"Mixed", "", "x", "", "ws-c", ""}, &error), RT_DIR_OK);
    EXPECT_EQ(rtDbDirAdd({"MIXED", "", "", "", "", ""}, &error), RT_DIR_EXISTS);
    rt_db_dir_record found;
    ASSERT_EQ(rtDbDirFind("mixed", &found, &error), RT_DIR_OK);
    EXPECT_EQ(found.alias, "MIXED");
    EXPECT_EQ(found.personality, "ws-c");
    EXPECT_EQ(found.comment, "x");
    EXPECT_EQ(rtDbDirRemove("nosuch", &error), RT_DIR_NOT_FOUND);
    ASSERT_EQ(rtDbDirRemove("mixed", &error), RT_DIR_OK);
    EXPECT_EQ(rtDbDirFind("MIXED", &found, &error), RT_DIR_NOT_FOUND);
    // Only the file and its lock file are left: no temporary files.
    EXPECT_EQ(filesIn(instance_), (std::vector<std::string>{"vyrdbdir", "vyrdbdir.lock"}));
}

TEST_F(RuntimeTest, DamagedDirectoryFileIsAnError) {
    const char* damaged[] = {
        "database=X\n",                   // field before any alias
        "[ABC\ndatabase=ABC\n",           // unterminated alias
        "[ABC]\njust text\n",             // no '='
        "[ABC]\npersonality=nonesuch\n",  // breaks a rule
    };
    for (const char* text : damaged) {
        // Truncating drops the previous case, so each damaged text is tested alone.
        std::ofstream(instance_ + "/vyrdbdir", std::ios::trunc) << text;
        std::vector<rt_db_dir_record> list;
        std::string error;
        EXPECT_EQ(rtDbDirList(&list, &error), RT_DIR_CORRUPT) << text;
        EXPECT_FALSE(error.empty());
        SQLCA sqlca;
        uint16_t scan = 0, count = 0;
        // The same damage shows up in two forms: a directory status with a message from the C++
        // functions, and an SQLCODE with a zero handle from the scan.
        EXPECT_EQ(rtOpenDbDirScan("", &scan, &count, &sqlca), RT_SQLCODE_DIR_FILE_ERROR) << text;
        EXPECT_EQ(scan, 0);
        // A write never replaces a file it cannot read.
        EXPECT_EQ(rtDbDirAdd({"NEW", "", "", "", "", ""}, &error), RT_DIR_CORRUPT);
    }
    // CR LF lines, comments and unknown keys are accepted.
    std::ofstream(instance_ + "/vyrdbdir", std::ios::trunc)
        << "# hand-written\r\n[abc]\r\ndatabase=def\r\nfuture=1\r\n";
    std::vector<rt_db_dir_record> list;
    std::string error;
    ASSERT_EQ(rtDbDirList(&list, &error), RT_DIR_OK) << error;
    ASSERT_EQ(list.size(), 1u);
    // Names are folded on reading too, so a hand-written "abc" becomes "ABC". A carriage return
    // kept in the value would make the database check below fail.
    EXPECT_EQ(list[0].alias, "ABC");
    EXPECT_EQ(list[0].database, "DEF");
}

TEST_F(RuntimeTest, DirectoryScanFailureCanBeInjected) {
    // The injected failure hits the first open only. The second one reaches the real directory,
    // which has no entries, and gives the usual empty result.
    rtTestInjectSqlcode(RT_TEST_OP_OPEN_DIR_SCAN, 1, -1031, "58031", {"dir"});
    SQLCA sqlca;
    uint16_t scan = 5, count = 5;
    EXPECT_EQ(rtOpenDbDirScan("", &scan, &count, &sqlca), -1031);
    EXPECT_EQ(scan, 0);
    EXPECT_EQ(rtOpenDbDirScan("", &scan, &count, &sqlca), RT_SQLCODE_DIR_EMPTY);
}

}  // namespace
