// vyrdb and the files of an instance: private modes from the start, creates
// and drops killed midway, drops of what is not a database of this server
// or is in use, files that are not regular, and the messages of its
// refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bounded_child.h"
#include "server/srv_database.h"
#include "server/srv_link.h"
#include "temp_instance.h"
#include "vyrdb_runner.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file and folder under `dir` whose mode lets anyone but its owner
// in, and (with `left_over`) every temporary of a create or a directory
// write.
std::vector<std::string> openToOthers(const std::string& dir, bool left_over = false) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        const std::string name = e.path().filename().string();
        if ((st.st_mode & 077) != 0) found.push_back(e.path().string() + " is open to others");
        if (left_over &&
            (contains(name, ".new-") || (name.rfind("vyrdbdir.", 0) == 0 && name.size() == 15)))
            found.push_back(e.path().string() + " is left over");
    }
    return found;
}

// The stages of a create, in order, and the stage of a drop.
const char* const kCreateStages[] = {"catalogued", "temporaries made", "temporaries filled",
                                     "system file in place", "database file in place"};

}  // namespace

// A create killed at any stage leaves no file open to others and nothing
// that the next create, or a drop and then a create, does not recover; so
// does a killed drop. Folders the tool makes are private too.
TEST(VyrdbFiles, AnInterruptedCreateOrDropLeavesNothingUnrecoverable) {
    CliTempInstance outer;
    const std::string instance = outer.path("nested/inst");
    setenv("VYRINSTANCE", instance.c_str(), 1);
    const mode_t old_mask = umask(022);
    for (const char* stage : kCreateStages) {
        SCOPED_TRACE(stage);
        std::filesystem::remove_all(outer.path("nested"));
        VyrdbRun r =
            runVyrdb(outer, "create shop", "", std::string("VYRDB_TEST_STOP_AT='") + stage + "'");
        EXPECT_EQ(r.status, -1) << "not stopped: " << r.out;
        EXPECT_EQ(openToOthers(outer.path("nested")), std::vector<std::string>{})
            << "right after the stop";
        r = runVyrdb(outer, "create shop");
        if (r.status != 0) {
            EXPECT_TRUE(contains(r.out, "already catalogued")) << r.out;
            r = runVyrdb(outer, "drop shop");
            ASSERT_EQ(r.status, 0) << r.out;
            r = runVyrdb(outer, "create shop");
        }
        ASSERT_EQ(r.status, 0) << r.out;
        r = runVyrdb(outer, "exec shop \"VALUES 1\"");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(openToOthers(outer.path("nested"), true), std::vector<std::string>{});
    }
    // A drop killed once the files are gone: the next drop clears the alias.
    VyrdbRun r = runVyrdb(outer, "drop shop", "", "VYRDB_TEST_STOP_AT='files removed'");
    EXPECT_EQ(r.status, -1) << r.out;
    EXPECT_TRUE(contains(runVyrdb(outer, "list").out, "SHOP"));
    r = runVyrdb(outer, "drop shop");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(runVyrdb(outer, "list").out, "SHOP"));
    EXPECT_EQ(runVyrdb(outer, "create shop").status, 0);
    umask(old_mask);
    setenv("VYRINSTANCE", outer.dir().c_str(), 1);
}

// Temporaries of the directory file that a killed writer left go with the
// next write.
TEST(VyrdbFiles, StaleDirectoryTemporariesAreCleared) {
    CliTempInstance instance;
    ASSERT_EQ(runVyrdb(instance, "create shop").status, 0);
    instance.write("vyrdbdir.Ab12Cd", "[HALF]\ndatabase=HALF\n");
    instance.write("vyrdbdir.notours", "kept");
    ASSERT_EQ(runVyrdb(instance, "uncatalog shop").status, 0);
    EXPECT_FALSE(instance.exists("vyrdbdir.Ab12Cd"));
    EXPECT_TRUE(instance.exists("vyrdbdir.notours"));
}

// Drop deletes only a database this server made, and none that a link
// holds; uncatalog stays for anything else. Catalog takes only such a
// database.
TEST(VyrdbFiles, DropDeletesOnlyOwnDatabasesNotInUse) {
    CliTempInstance instance;
    instance.write("precious.txt", "not a database");
    VyrdbRun r = runVyrdb(instance, "catalog other '" + instance.path("precious.txt") + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "is not a database of this server")) << r.out;

    ASSERT_EQ(runVyrdb(instance, "create shop").status, 0);
    ASSERT_EQ(runVyrdb(instance, "catalog alias2 '" + instance.path("shop.db") + "'").status, 0);
    {
        SQLCA ca;
        std::unique_ptr<vyrsrv::Link> link(
            vyrsrv::Link::connect(instance.dir(), "SHOP", "", "", false, &ca));
        ASSERT_TRUE(link) << ca.sqlcode;
        r = runVyrdb(instance, "drop alias2");
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(contains(r.out, "SQLCODE -1035")) << r.out;
        EXPECT_TRUE(contains(r.out, "is in use")) << r.out;
        EXPECT_TRUE(instance.exists("shop.db"));
    }
    // A database file that something else has overwritten is not dropped.
    instance.write("shop.db", "replaced by a file that is not a database at all.......");
    r = runVyrdb(instance, "drop shop");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "SQLCODE -1034")) << r.out;
    EXPECT_TRUE(contains(r.out, "vyrdb uncatalog SHOP")) << r.out;
    EXPECT_EQ(instance.read("shop.db"), "replaced by a file that is not a database at all.......");
    EXPECT_EQ(runVyrdb(instance, "uncatalog shop").status, 0);
    EXPECT_TRUE(instance.exists("shop.db"));

    // Databases made before the files carried this server's marks are
    // known by the tables of their system file.
    ASSERT_EQ(runVyrdb(instance, "create old").status, 0);
    for (const char* file : {"old.db", "old.db.sys"}) {
        std::FILE* f = std::fopen(instance.path(file).c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 68, SEEK_SET);
        std::fwrite("\0\0\0\0", 1, 4, f);
        std::fclose(f);
    }
    r = runVyrdb(instance, "drop old");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(instance.exists("old.db"));
    EXPECT_FALSE(instance.exists("old.db.sys"));
}

// A FIFO in place of the database directory never blocks the tool.
TEST(VyrdbFiles, ADirectoryFileThatIsNotRegularIsRefusedAtOnce) {
    CliTempInstance instance;
    const std::string dir_file = instance.path("vyrdbdir");
    ASSERT_EQ(mkfifo(dir_file.c_str(), 0600), 0);
    CliFifoWatchdog watchdog(dir_file, 5);
    VyrdbRun r = runVyrdb(instance, "list");
    watchdog.disarm();
    EXPECT_FALSE(watchdog.fired()) << "vyrdb waited on the FIFO";
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "cannot read " + dir_file + ": not a regular file")) << r.out;
}

// What the tool refuses, it refuses with the reason in its message.
TEST(VyrdbFiles, RefusalsSayWhy) {
    CliTempInstance instance;
    ASSERT_EQ(runVyrdb(instance, "create shop").status, 0);
    // Statements nested past the limit are too complex, not a crash.
    VyrdbRun r = runVyrdb(instance, "exec shop \"VALUES " + std::string(2000, '(') + "1" +
                                        std::string(2000, ')') + "\"");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "SQLCODE -101 SQLSTATE 54001"))
        << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
    EXPECT_TRUE(contains(r.out, "The statement is too long or too complex.")) << r.out;

    // Bind files: one that cannot be read, and one that is not valid, with
    // the line at fault.
    r = runVyrdb(instance, "bind shop '" + instance.path("none.bnd") + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "SQLCODE -1008")) << r.out;
    EXPECT_TRUE(
        contains(r.out, "The bind file \"none.bnd\" cannot be read: No such file or directory"))
        << r.out;
    instance.write("bad.bnd", "FORMAT 1\nPACKAGE lower\n");
    r = runVyrdb(instance, "bind shop '" + instance.path("bad.bnd") + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "SQLCODE -1009 SQLSTATE 42601")) << r.out;
    EXPECT_TRUE(contains(r.out, "The bind file is not valid at line 2: package name")) << r.out;

    // A user name longer than a CONNECT carries could never connect.
    r = runVyrdb(instance, "adduser shop ninechars", "pw\n");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "NINECHARS has 9 bytes; a user name has 1 to 8")) << r.out;
    EXPECT_EQ(runVyrdb(instance, "adduser shop eight888", "pw\n").status, 0);
    r = runVyrdb(instance, "adduser shop clerk", std::string(19, 'p') + "\n");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(contains(r.out, "a password has 1 to 18 bytes")) << r.out;
}
