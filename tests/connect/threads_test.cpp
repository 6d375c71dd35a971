// Connections used from several threads at once with multithread support:
// connects, commits and disconnects beside threads that allocate and free
// connection handles, which grow and shrink the process-wide tables.

#include <atomic>
#include <thread>

#include "connect_fixture.h"

namespace {

// Connector threads open and close links while churner threads allocate and free handles on the
// same environment, so that changes to the handle tables overlap with connecting, committing and
// disconnecting. SetUp creates the database and writes the ini first, then checks that latching is
// on. Workers note trouble in a shared ThreadFailures, and the main thread asserts on it after
// joining them. The churners run until the shared count of connectors drops to zero.
class ThreadsTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        createDatabase("DBA");
        writeIni("[Common]\nDisableMultiThread=0\n");
        ASSERT_EQ(CLI_testEnvOf(env())->no_latching, 0);
    }
};

// A failure seen on a worker thread, reported by the main thread.
struct ThreadFailures {
    std::atomic<int> count{0};
    std::atomic<int> first_step{0};
    void fail(int step) {
        // fetch_add returns the count before the addition, so only the thread that saw 0 stores
        // its step; later failures just raise the count.
        if (count.fetch_add(1) == 0) first_step = step;
    }
};

TEST_F(ThreadsTest, ConnectsAndDisconnectsBesideHandleChurn) {
    constexpr int kConnectors = 4;
    constexpr int kChurners = 4;
    constexpr int kRounds = 25;
    constexpr int kLinksPerHandle = 4;
    constexpr int kHeldByChurner = 8;
    SQLHENV henv = env();
    ThreadFailures failures;
    std::atomic<int> connectors_left{kConnectors};
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnectors; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                SQLHDBC h = SQL_NULL_HDBC;
                if (SQLAllocConnect(henv, &h) != SQL_SUCCESS) {
                    failures.fail(1);
                    break;
                }
                for (int link = 0; link < kLinksPerHandle; ++link) {
                    if (connect(h, "DBA") != SQL_SUCCESS) {
                        failures.fail(2);
                        continue;
                    }
                    if (SQLTransact(henv, h, SQL_COMMIT) != SQL_SUCCESS) failures.fail(3);
                    if (SQLDisconnect(h) != SQL_SUCCESS) failures.fail(4);
                }
                if (SQLFreeConnect(h) != SQL_SUCCESS) failures.fail(5);
            }
            // A connector that left its loop by break gets here too; without this the churners
            // would never see zero and the join would hang.
            connectors_left.fetch_sub(1);
        });
    }
    for (int t = 0; t < kChurners; ++t) {
        threads.emplace_back([&] {
            while (connectors_left.load() > 0) {
                // Starting at null lets the second loop skip slots that were never filled.
                SQLHDBC held[kHeldByChurner] = {};
                for (SQLHDBC& h : held)
                    if (SQLAllocConnect(henv, &h) != SQL_SUCCESS) failures.fail(6);
                for (SQLHDBC h : held)
                    if (h != SQL_NULL_HDBC && SQLFreeConnect(h) != SQL_SUCCESS) failures.fail(7);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.count.load(), 0) << "first failing step " << failures.first_step.load();
    EXPECT_EQ(CLI_testEnvOf(henv)->connected, 0);
    EXPECT_EQ(CLI_testEnvOf(henv)->settings_applied, 0);
}

}  // namespace
