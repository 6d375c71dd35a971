// Scans of the database directory: a snapshot of the entries taken at open,
// read one by one, released at close.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db_directory.h"
#include "rt_state.h"
#include "vyrapp.h"

namespace rt {
namespace {

// Turns the directory records into fixed-width entries once, at open, and serves them from memory
// until the scan is closed. rtOpenDbDirScan files the finished snapshot in a process-wide map
// under a 16-bit id, rtGetNextDbDirEntry advances its position, and rtCloseDbDirScan erases it.
// One mutex guards the map, the id counter and the positions, so any thread may use an id.
struct Scan {
    std::vector<rt_db_dir_entry> entries;
    size_t next = 0;
};

pthread_mutex_t g_scan_mutex = PTHREAD_MUTEX_INITIALIZER;

// Not recursive: a function holding it must not call another that takes it.
class ScanLock {
public:
    ScanLock() { pthread_mutex_lock(&g_scan_mutex); }
    ~ScanLock() { pthread_mutex_unlock(&g_scan_mutex); }
};

std::map<uint16_t, std::unique_ptr<Scan>>& scans() {
    // Allocated once and never destroyed, so it remains usable while the process exits.
    static auto* map = new std::map<uint16_t, std::unique_ptr<Scan>>;
    return *map;
}
uint16_t g_next_scan = 1;

// Copies text into a blank-padded field without NUL.
void putPadded(char* field, size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    // Longer text is cut without notice; "SALES" in an 8-byte field gets 3 trailing blanks.
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

rt_db_dir_entry toEntry(const rt_db_dir_record& record) {
    rt_db_dir_entry entry;
    putPadded(entry.alias, sizeof(entry.alias), record.alias);
    putPadded(entry.database, sizeof(entry.database), record.database);
    putPadded(entry.personality, sizeof(entry.personality), record.personality);
    putPadded(entry.authentication, sizeof(entry.authentication), record.authentication);
    putPadded(entry.comment, sizeof(entry.comment), record.comment);
    std::memset(entry.reserved, ' ', sizeof(entry.reserved));
    // Unlike the padded fields, file ends in a NUL: one byte is held back from the copy.
    std::memset(entry.file, 0, sizeof(entry.file));
    std::memcpy(entry.file, record.file.data(),
                std::min(sizeof(entry.file) - 1, record.file.size()));
    return entry;
}

// Serves null output pointers, a full table and unknown ids alike.
int badScan(SQLCA* sqlca) {
    setOutcome(sqlca, RT_SQLCODE_DIR_BAD_SCAN, "58004", "scan");
    return RT_SQLCODE_DIR_BAD_SCAN;
}

}  // namespace

void closeAllScans() {
    ScanLock lock;
    scans().clear();
}

// Another thread may have held the mutex at the fork and does not exist in the child to release
// it. Must run before dropScansAfterFork, which locks it.
void reinitScansAfterFork() { g_scan_mutex = PTHREAD_MUTEX_INITIALIZER; }

void dropScansAfterFork() {
    ScanLock lock;
    scans().clear();
}

}  // namespace rt

using namespace rt;

extern "C" int rtOpenDbDirScan(const char* path, uint16_t* scan, uint16_t* count, SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    if (scan == nullptr || count == nullptr) return badScan(sqlca);
    *scan = 0;
    *count = 0;
    if (takeOperationInjection(1007, sqlca)) return sqlca != nullptr ? sqlca->sqlcode : -1;
    std::vector<rt_db_dir_record> records;
    std::string error;
    rt_dir_result rc = rtDbDirList(&records, &error, path != nullptr ? path : "");
    if (rc != RT_DIR_OK) {
        setOutcome(sqlca, RT_SQLCODE_DIR_FILE_ERROR, "58031", RT_DB_DIR_FILE_NAME);
        return RT_SQLCODE_DIR_FILE_ERROR;
    }
    // No scan is opened for an empty directory, so there is nothing to close.
    if (records.empty()) {
        setOutcome(sqlca, RT_SQLCODE_DIR_EMPTY, "01000", nullptr);
        return RT_SQLCODE_DIR_EMPTY;
    }
    auto s = std::make_unique<Scan>();
    for (const rt_db_dir_record& record : records) {
        // Keeps the entry count within uint16_t; records past 65535 are left out.
        if (s->entries.size() == UINT16_MAX) break;
        s->entries.push_back(toEntry(record));
    }
    // Taken only after the directory is read and converted, so that work does not hold up other
    // scans.
    ScanLock lock;
    // Ids run from 1 to 65535, so this limit leaves a free one and the search below ends.
    if (scans().size() >= UINT16_MAX - 1) return badScan(sqlca);
    uint16_t id = g_next_scan++;
    while (id == 0 || scans().count(id) != 0) id = g_next_scan++;
    *count = static_cast<uint16_t>(s->entries.size());
    scans().emplace(id, std::move(s));
    *scan = id;
    return 0;
}

// Hands out a pointer into the snapshot, not a copy. It stays valid until the scan is closed,
// because the entries do not change after open; the caller must not free it.
extern "C" int rtGetNextDbDirEntry(uint16_t scan, rt_db_dir_entry** entry, SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    if (entry == nullptr) return badScan(sqlca);
    *entry = nullptr;
    ScanLock lock;
    auto it = scans().find(scan);
    if (it == scans().end()) return badScan(sqlca);
    Scan& s = *it->second;
    // The scan stays open at its end, and further reads give the same answer.
    if (s.next >= s.entries.size()) {
        setOutcome(sqlca, RT_SQLCODE_DIR_END, "02000", nullptr);
        return RT_SQLCODE_DIR_END;
    }
    *entry = &s.entries[s.next++];
    return 0;
}

extern "C" int rtCloseDbDirScan(uint16_t scan, SQLCA* sqlca) {
    if (sqlca != nullptr) osInitSqlca(sqlca);
    ScanLock lock;
    // Erasing frees the entries, and with them every pointer handed out. Closing the same id twice
    // is answered as a bad scan, unless a new scan has taken the id.
    if (scans().erase(scan) != 1) return badScan(sqlca);
    return 0;
}
