/*
 * Exercises the trace ring from both ends: records go in through the osTrace calls, and the tests
 * search the text that the printer makes of the ring file. The calls take no handle, so the open
 * ring is state of the whole process; the fixture closes it after each test, and a test that
 * reopens a ring or hands it to the tool closes it first. The printer works from a path, which
 * lets most tests print while the ring is still open. The rest cover which files may become a
 * ring, where the default one lives, and what the printer and the vyrtrace tool refuse.
 */
#include "sys/trace_ring.h"
#include "sys_test_env.h"
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns what the printer writes for the ring at path. The result code is checked only after the
// text is collected, so that a failure shows what was printed.
std::string print_ring(const std::string& path) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    EXPECT_NE(out, nullptr);
    int rc = osTracePrintRing(path.c_str(), out);
    // open_memstream sets text and size only on a flush or close, so the stream is closed before
    // text is read; the buffer is then the caller's to free.
    std::fclose(out);
    std::string printed(text != nullptr ? text : "");
    std::free(text);
    EXPECT_EQ(rc, 0) << printed;
    return printed;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class TraceRing : public ::testing::Test {
protected:
    // Runs before dir_ is destroyed, so the ring is closed before its file is removed.
    void TearDown() override { osTraceCloseRing(); }
    temp_dir dir_;
};

}  // namespace

TEST_F(TraceRing, EntryExitAndDataRecordsArePrinted) {
    std::string path = dir_.file("ring.trc");
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 64), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(osTraceEntry(42, 7), 0);
    // Kind, component, function and point, one byte each from the top: 42 is 0x2a, which gives
    // 0x042a0703.
    uint32_t probe = 0x04u << 24 | 42u << 16 | 7u << 8 | 3u;
    EXPECT_EQ(osTraceData2(probe, 5, "Hello", 2, "\x01\xFF"), 0);
    EXPECT_EQ(osTraceExit(42, 7, -1), 0);

    std::string printed = print_ring(path);
    EXPECT_NE(printed.find("3 written"), std::string::npos) << printed;
    EXPECT_NE(printed.find("entry 42.7\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("exit  42.7 rc -1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("probe 0x042a0703 (kind 0x04 point 3)"), std::string::npos) << printed;
    // The bytes appear in hex and then as text, where those that do not print, such as 01 and ff
    // below, become dots.
    EXPECT_NE(printed.find("[1] 5 bytes: 48 65 6c 6c 6f |Hello|"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[2] 2 bytes: 01 ff |..|"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" tid " + std::to_string(::gettid()) + " "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find(" pid " + std::to_string(::getpid()) + " "), std::string::npos)
        << printed;
    // Oldest first.
    EXPECT_LT(printed.find("entry 42.7"), printed.find("exit  42.7"));
}

// The ring is laid out only in a regular file of its own: a symbolic link
// is not followed (its target stays as it was), a FIFO is not waited on,
// and a file that exists is made private.
TEST_F(TraceRing, OnlyARegularFileBecomesARing) {
    const std::string target = dir_.file("target");
    FILE* f = std::fopen(target.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
    const std::string link = dir_.file("link.trc");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_NE(osTraceOpenRing(link.c_str(), 16), 0);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Still the four bytes of "keep": the refused open did not write through the link.
    EXPECT_EQ(st.st_size, 4);
    const std::string fifo = dir_.file("fifo.trc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(osTraceOpenRing(fifo.c_str(), 16), 0);
    ::chmod(target.c_str(), 0644);
    // The same file is accepted under its own name although it holds plain text, and its mode goes
    // from 0644 to 0600.
    ASSERT_EQ(osTraceOpenRing(target.c_str(), 16), 0);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TraceRing, WrapAroundKeepsTheNewestRecords) {
    std::string path = dir_.file("small.trc");
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 8), 0);
    // 20 records into 8 slots: 1 to 12 are overwritten, and 13 to 20 remain.
    for (uint32_t function = 1; function <= 20; ++function) {
        ASSERT_EQ(osTraceEntry(86, function), 0);
    }
    std::string printed = print_ring(path);
    EXPECT_EQ(count(printed, "entry 86."), 8u) << printed;
    for (uint32_t function = 13; function <= 20; ++function) {
        // The newline ends the number, so that a search for function 2, say, could not match 20.
        EXPECT_NE(printed.find("entry 86." + std::to_string(function) + "\n"), std::string::npos)
            << function;
    }
    EXPECT_EQ(printed.find("entry 86.12\n"), std::string::npos);
    EXPECT_LT(printed.find("entry 86.13\n"), printed.find("entry 86.20\n"));

    // Reopening the same ring continues after the newest record.
    osTraceCloseRing();
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 8), 0);
    // Record 21 takes the slot of the oldest one left, 13. Had the reopening started the ring
    // anew, 13 would be missing as well, but so would the numbering that 21 continues.
    ASSERT_EQ(osTraceEntry(86, 21), 0);
    printed = print_ring(path);
    EXPECT_NE(printed.find("entry 86.21\n"), std::string::npos);
    EXPECT_EQ(printed.find("entry 86.13\n"), std::string::npos);
}

TEST_F(TraceRing, LongDataIsCutToTheRecord) {
    std::string path = dir_.file("cut.trc");
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 4), 0);
    std::string big(500, 'x');
    // The first item uses up the room in the record, so the second keeps none of its bytes; both
    // still print their full lengths, 500 and 3. A null pointer is accepted with length 0.
    ASSERT_EQ(
        osTraceData3(0x23u << 24 | 42u << 16 | 1u << 8 | 1u, 500, big.data(), 3, "abc", 0, nullptr),
        0);
    std::string printed = print_ring(path);
    EXPECT_NE(printed.find("[1] 500 bytes: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("| (cut)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[2] 3 bytes:  || (cut)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[3] 0 bytes:  ||"), std::string::npos) << printed;
}

TEST_F(TraceRing, ThreadsShareTheRingWithoutLosingRecords) {
    std::string path = dir_.file("threads.trc");
    // 4 threads of 500 records make 2000, well under 4096 slots, so nothing is overwritten and a
    // lower count means a lost record.
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 4096), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                osTraceEntry(42, static_cast<uint32_t>(t));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::string printed = print_ring(path);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(count(printed, "entry 42." + std::to_string(t) + "\n"), 500u) << t;
    }
}

TEST_F(TraceRing, DefaultRingLivesInTheInstanceDirectory) {
    scoped_env instance("VYRINSTANCE", dir_.path().c_str());
    // Unset for the test, so that a value from the caller's environment cannot affect the default
    // path.
    scoped_env file("VYRTRACEFILE", nullptr);
    char path[512];
    ASSERT_EQ(osTraceRingPath(path, sizeof(path)), 0);
    EXPECT_EQ(std::string(path), dir_.file("vyrtrace.trc"));
    // A null path opens the ring at the default path, which the print below confirms.
    ASSERT_EQ(osTraceOpenRing(nullptr, 16), 0);
    ASSERT_EQ(osTraceExit(42, 1, 0), 0);
    EXPECT_NE(print_ring(dir_.file("vyrtrace.trc")).find("exit  42.1 rc 0"), std::string::npos);
}

TEST_F(TraceRing, PrinterRefusesFilesThatAreNotRings) {
    std::string path = dir_.file("other.trc");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Long enough for a header, so the refusal has to come from the content and not from the size.
    std::fputs("not a trace ring at all, just text that is long enough for a header......", f);
    std::fclose(f);
    FILE* out = std::tmpfile();
    EXPECT_NE(osTracePrintRing(path.c_str(), out), 0);
    EXPECT_NE(osTracePrintRing(dir_.file("missing").c_str(), out), 0);
    std::fclose(out);
}

// The vyrtrace tool prints a ring named on its command line and refuses a
// file that is not one.
TEST_F(TraceRing, ToolPrintsTheRing) {
    std::string tool = std::string(VYR_BINARY_DIR) + "/bin/vyrtrace";
    struct stat st;
    if (::stat(tool.c_str(), &st) != 0) {
        GTEST_SKIP() << "vyrtrace is not built";
    }
    std::string path = dir_.file("tool.trc");
    ASSERT_EQ(osTraceOpenRing(path.c_str(), 16), 0);
    ASSERT_EQ(osTraceEntry(42, 99), 0);
    osTraceCloseRing();

    // Appends the command's output to *output and returns the wait status from pclose, which is 0
    // only when the command exits with 0, or -1 when no pipe could be opened.
    auto run = [](const std::string& command, std::string* output) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char chunk[256];
        while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) *output += chunk;
        return ::pclose(pipe);
    };
    std::string output;
    // popen captures standard output alone; 2>&1 brings in error messages too. The quotes keep the
    // path one shell word.
    EXPECT_EQ(run(tool + " '" + path + "' 2>&1", &output), 0) << output;
    EXPECT_NE(output.find("entry 42.99\n"), std::string::npos) << output;

    std::string junk = dir_.file("junk");
    FILE* f = std::fopen(junk.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("junk", f);
    std::fclose(f);
    // run() appends, so the text of the first run has to go.
    output.clear();
    EXPECT_NE(run(tool + " '" + junk + "' 2>&1", &output), 0);
    EXPECT_NE(output.find("not a readable trace ring"), std::string::npos) << output;
}
