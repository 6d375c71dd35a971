// The database directory file: parse, check, and atomic rewrite.
#include "db_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "personality.h"
#include "sys/file_read.h"
#include "vyrsys.h"

namespace {

// Keeps the alias records as text in one file and holds nothing in memory between calls. An add or
// remove resolves the path, takes the exclusive lock beside the file, parses the whole file into a
// vector, changes the vector and writes it all back before the lock goes. Listing parses the same
// way under a shared lock, and a find searches the listed copy. Records pass one normalising check
// both before an add and after each parse, so alias comparisons can be plain string equality on
// upper-case text.
constexpr size_t kNameMax = 8;
constexpr size_t kCommentMax = 30;
constexpr size_t kFileMax = 255;

bool validName(const std::string& name) {
    if (name.empty() || name.size() > kNameMax) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '@' && c != '#' && c != '$' && c != '_') return false;
    }
    return true;
}

// Values are stored one to a line without escaping, so a newline inside a comment or file name
// would read back as a separate field or alias line.
bool hasControl(const std::string& text) {
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return true;
    }
    return false;
}

std::string upper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// Holds an exclusive (write) or shared (read) lock on the lock file beside
// the directory file for its lifetime.
class DirLock {
public:
    DirLock(const std::string& dir_file, bool exclusive) {
        // The lock sits on a companion file because writeFile renames a new file over the
        // directory file: a lock on the replaced file would not hold off a process that opens the
        // new one.
        std::string path = dir_file + ".lock";
        // O_CLOEXEC keeps the descriptor, and the lock with it, out of programs started by exec.
        // O_NOFOLLOW refuses a symbolic link as the last path component. The flock below still
        // waits for other holders, since LOCK_NB is not given.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd_ >= 0 && ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~DirLock() {
        // Closing drops the lock. The lock file stays on disk, because unlinking it would let a
        // newcomer create and lock a second file while another process still uses the first.
        if (fd_ >= 0) ::close(fd_);
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

rt_dir_result readFile(const std::string& path, std::vector<rt_db_dir_record>* out,
                       std::string* error) {
    out->clear();
    std::string content;
    std::string reason;
    int failure = vyrsys::readRegularFile(path, RT_DB_DIR_FILE_MAX, &content, &reason);
    // A file not yet created reads as no records, which lets the first add go on to create it.
    if (failure == ENOENT) return RT_DIR_OK;
    if (failure != 0) {
        if (error != nullptr) *error = "cannot read " + path + ": " + reason;
        return RT_DIR_IO;
    }

    size_t line_number = 0;
    size_t pos = 0;
    auto corrupt = [&](const char* what) {
        if (error != nullptr) {
            *error = path + " line " + std::to_string(line_number) + ": " + what;
        }
        return RT_DIR_CORRUPT;
    };
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        // A last line without a newline still counts: for the 3 bytes "a=b", end becomes 3 and pos
        // 4, which ends the loop.
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        // Dropped before the tests below, so that a CRLF line such as "[SALES]" still ends in ']'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return corrupt("unterminated alias");
            rt_db_dir_record record;
            record.alias = line.substr(1, line.size() - 2);
            out->push_back(record);
            continue;
        }
        // Fields go to the latest alias, and out->back() needs at least one record to exist.
        if (out->empty()) return corrupt("field before the first alias");
        // The split is at the first '=', so "comment=a=b" gives the value "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) return corrupt("line without '='");
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        rt_db_dir_record& record = out->back();
        if (key == "database") {
            record.database = value;
        } else if (key == "comment") {
            record.comment = value;
        } else if (key == "file") {
            record.file = value;
        } else if (key == "personality") {
            record.personality = value;
        } else if (key == "authentication") {
            record.authentication = value;
        }
        // Unknown keys are kept out of the records; a later version may add some.
    }
    // Checked only after the whole parse, because fields may come in any order and a default
    // applies only once a field is known to be absent. Aliases typed in lower case become upper
    // case here. On failure *out can still hold parsed records, so callers use it only after
    // RT_DIR_OK.
    for (rt_db_dir_record& record : *out) {
        std::string reason;
        if (rtDbDirNormalise(&record, &reason) != RT_DIR_OK) {
            if (error != nullptr) *error = path + ": alias " + record.alias + ": " + reason;
            return RT_DIR_CORRUPT;
        }
    }
    return RT_DIR_OK;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than asked: if 60 of 100 go out, the next round offers the
        // remaining 40 from offset 60. An interrupted call is repeated, while a return of 0 counts
        // as failure so the loop cannot spin.
        ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// True for the name of a temporary of the directory file: the file's name,
// a dot and the six characters mkostemp puts in place of its pattern.
bool isTemporaryName(const char* name) {
    const size_t base = std::strlen(RT_DB_DIR_FILE_NAME);
    if (std::strncmp(name, RT_DB_DIR_FILE_NAME, base) != 0 || name[base] != '.') return false;
    const char* tail = name + base + 1;
    // The length test spares the lock file: "vyrdbdir.lock" has a tail of 4, while
    // "vyrdbdir.a1B2c3" has 6 and matches.
    if (std::strlen(tail) != 6) return false;
    for (const char* c = tail; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// Temporaries exist only while their writer holds the exclusive lock, so
// under that lock every one found was left by a writer that died.
void removeStaleTemporaries(const std::string& path) {
    // Keeps the slash so a name can be appended directly. Without any slash, npos + 1 wraps to 0
    // and the empty result stands for the current directory.
    const std::string dir = path.substr(0, path.rfind('/') + 1);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    // Cleanup is best effort; a failure here does not stop the write.
    if (d == nullptr) return;
    while (const struct dirent* e = ::readdir(d))
        if (isTemporaryName(e->d_name)) ::unlink((dir + e->d_name).c_str());
    ::closedir(d);
}

// The caller must hold the exclusive lock, or the cleanup could delete another writer's live
// temporary. Only the known fields are written, so comments and unknown keys found in the old file
// do not survive a rewrite.
rt_dir_result writeFile(const std::string& path, const std::vector<rt_db_dir_record>& records,
                        std::string* error) {
    removeStaleTemporaries(path);
    std::string content = "# database directory\n";
    for (const rt_db_dir_record& r : records) {
        content += "\n[" + r.alias + "]\n";
        content += "database=" + r.database + "\n";
        content += "comment=" + r.comment + "\n";
        content += "file=" + r.file + "\n";
        content += "personality=" + r.personality + "\n";
        content += "authentication=" + r.authentication + "\n";
    }
    // A temporary file of a unique name beside the target, created
    // exclusively with mode 0600, then renamed over it.
    std::string temp = path + ".XXXXXX";
    // mkostemp writes the chosen name over the X pattern, so it needs a writable, terminated
    // buffer; rename and unlink then use that name.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr)
            *error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return RT_DIR_IO;
    }
    // The data is flushed before the rename, so the directory name is not switched to contents
    // still waiting to reach the disk.
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is closed even after a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), path.c_str()) == 0) return RT_DIR_OK;
    // Saved because unlink may change errno before the message is built.
    int saved = errno;
    ::unlink(name.data());
    if (error != nullptr) *error = "cannot write " + path + ": " + std::strerror(saved);
    return RT_DIR_IO;
}

bool pathOf(const std::string& instance_dir, std::string* path, std::string* error) {
    *path = rtDbDirFilePath(instance_dir);
    if (path->empty()) {
        if (error != nullptr) *error = "the instance directory is not known";
        return false;
    }
    return true;
}

}  // namespace

std::string rtDbDirFilePath(const std::string& instance_dir) {
    std::string dir = instance_dir;
    if (dir.empty()) {
        char buffer[4096];
        if (osGetInstancePath(0, buffer, sizeof(buffer)) != 0) return std::string();
        dir = buffer;
    }
    // Both "/db" and "/db/" lead to "/db/vyrdbdir".
    if (dir.back() != '/') dir += '/';
    return dir + RT_DB_DIR_FILE_NAME;
}

// Edits the record in place, even when a later field turns out invalid.
rt_dir_result rtDbDirNormalise(rt_db_dir_record* record, std::string* error) {
    auto invalid = [&](const char* what) {
        if (error != nullptr) *error = what;
        return RT_DIR_INVALID;
    };
    record->alias = upper(record->alias);
    if (!validName(record->alias))
        return invalid("alias: 1 to 8 letters, digits, @ # $ _, not starting with a digit");
    // Uses the alias already upper-cased above: alias "sales" with no database gives "SALES" for
    // both.
    record->database = upper(record->database.empty() ? record->alias : record->database);
    if (!validName(record->database))
        return invalid("database name: 1 to 8 letters, digits, @ # $ _, not starting with a digit");
    if (record->comment.size() > kCommentMax || hasControl(record->comment)) {
        return invalid("comment: at most 30 bytes without control characters");
    }
    if (record->file.size() > kFileMax || hasControl(record->file)) {
        return invalid("file: at most 255 bytes without control characters");
    }
    // The default is stored by name, so a saved entry keeps its personality if the table's first
    // row changes later. Names are matched exactly, unlike the fields that are upper-cased.
    if (record->personality.empty()) record->personality = rtDefaultPersonality()->name;
    if (rtFindPersonality(record->personality.c_str()) == nullptr)
        return invalid("unknown personality");
    record->authentication =
        upper(record->authentication.empty() ? "SERVER" : record->authentication);
    if (record->authentication != "SERVER" && record->authentication != "CLIENT") {
        return invalid("authentication: SERVER or CLIENT");
    }
    return RT_DIR_OK;
}

rt_dir_result rtDbDirAdd(const rt_db_dir_record& record, std::string* error,
                         const std::string& instance_dir) {
    // Works on a copy, as normalising edits the record; an invalid one is refused before anything
    // on disk is touched.
    rt_db_dir_record entry = record;
    rt_dir_result rc = rtDbDirNormalise(&entry, error);
    if (rc != RT_DIR_OK) return rc;
    std::string path;
    if (!pathOf(instance_dir, &path, error)) return RT_DIR_IO;
    // The instance directory itself is made when it does not exist yet.
    std::string dir = path.substr(0, path.rfind('/'));
    // The result is ignored: an existing directory is the usual case, and a real failure shows up
    // when the lock file cannot be opened.
    if (!dir.empty()) ::mkdir(dir.c_str(), 0700);
    // Held from before the read until after the rename, so two adds of one alias cannot both find
    // it free.
    DirLock lock(path, true);
    if (!lock.held()) {
        if (error != nullptr) *error = "cannot lock " + path;
        return RT_DIR_IO;
    }
    std::vector<rt_db_dir_record> records;
    rc = readFile(path, &records, error);
    // An unreadable or corrupt file stops the add, so it is not overwritten with a partial list.
    if (rc != RT_DIR_OK) return rc;
    for (const rt_db_dir_record& existing : records) {
        if (existing.alias == entry.alias) {
            if (error != nullptr) *error = "alias " + entry.alias + " exists";
            return RT_DIR_EXISTS;
        }
    }
    records.push_back(entry);
    return writeFile(path, records, error);
}

rt_dir_result rtDbDirRemove(const std::string& alias, std::string* error,
                            const std::string& instance_dir) {
    std::string path;
    if (!pathOf(instance_dir, &path, error)) return RT_DIR_IO;
    // No directory is created here, so a missing instance directory gives RT_DIR_IO, not
    // RT_DIR_NOT_FOUND.
    DirLock lock(path, true);
    if (!lock.held()) {
        if (error != nullptr) *error = "cannot lock " + path;
        return RT_DIR_IO;
    }
    std::vector<rt_db_dir_record> records;
    rt_dir_result rc = readFile(path, &records, error);
    if (rc != RT_DIR_OK) return rc;
    const std::string wanted = upper(alias);
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].alias == wanted) {
            // Erasing keeps the order of the remaining entries, and the return follows at once
            // because only the first match is removed.
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
            return writeFile(path, records, error);
        }
    }
    if (error != nullptr) *error = "alias " + wanted + " not found";
    return RT_DIR_NOT_FOUND;
}

rt_dir_result rtDbDirList(std::vector<rt_db_dir_record>* out, std::string* error,
                          const std::string& instance_dir) {
    if (out == nullptr) return RT_DIR_INVALID;
    out->clear();
    std::string path;
    if (!pathOf(instance_dir, &path, error)) return RT_DIR_IO;
    // The read goes ahead even if the lock cannot be had, so a missing instance directory lists as
    // empty.
    DirLock lock(path, false);
    return readFile(path, out, error);
}

rt_dir_result rtDbDirFind(const std::string& alias, rt_db_dir_record* out, std::string* error,
                          const std::string& instance_dir) {
    std::vector<rt_db_dir_record> records;
    rt_dir_result rc = rtDbDirList(&records, error, instance_dir);
    if (rc != RT_DIR_OK) return rc;
    const std::string wanted = upper(alias);
    for (const rt_db_dir_record& record : records) {
        if (record.alias == wanted) {
            // A null out turns the call into a test of whether the alias exists.
            if (out != nullptr) *out = record;
            return RT_DIR_OK;
        }
    }
    if (error != nullptr) *error = "alias " + wanted + " not found";
    return RT_DIR_NOT_FOUND;
}
