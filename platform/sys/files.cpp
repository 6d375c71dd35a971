// Files: small 32-bit handles naming slots of a process-wide table of file
// descriptors. Handle = slot index + 1; 0 is never a handle.
#include "vyrsys.h"

#include "sys/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Opens, writes, closes, deletes and reads files on top of POSIX descriptors. The opens all go
// through open_regular, which refuses anything but a regular file. osOpenFile then stores the
// descriptor in g_file_table and hands out a handle that osWriteFile and osCloseFile turn back
// into a descriptor. osOpenRegularFile and osOpenPrivateAppend return the raw descriptor instead,
// which never enters the table and is the caller's to close. The mutex guards the table and is not
// held during the reads and writes themselves.
std::mutex g_file_mutex;
std::vector<int> g_file_table;  // -1 = free slot

// The caller must hold g_file_mutex. The answer is -1 for handle 0, for one past the table and for
// a freed slot, so one test covers them all.
int lookup_fd_locked(uint32_t handle) {
    if (handle == 0 || handle > g_file_table.size()) {
        return -1;
    }
    return g_file_table[handle - 1];
}

int open_flags_for(uint32_t mode) {
    bool write = (mode & OS_FILE_WRITE) != 0;
    bool read = (mode & OS_FILE_READ) != 0;
    int flags = 0;
    if (write && read) {
        flags |= O_RDWR;
    } else if (write) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    if (write) {
        // Writes always go to the end: the trace and timer files are shared
        // by every thread that appends to them.
        flags |= O_APPEND;
        // Truncation counts only together with writing; osOpenFile rejects the other combination
        // before it gets here.
        if ((mode & OS_FILE_TRUNCATE) != 0) {
            flags |= O_TRUNC;
        }
    }
    if ((mode & OS_FILE_CREATE) != 0) {
        flags |= O_CREAT;
    }
    return flags;
}

// Opens without blocking and keeps the descriptor only for a regular file
// (within max_size bytes when that is not 0); with `private_mode` the file
// gets mode 0600. The descriptor is made blocking again.
int open_regular(const char* path, int flags, uint64_t max_size, bool private_mode) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging on a FIFO with no peer, before fstat has had a
        // chance to reject it.
        fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        // readRegularFile words EINVAL as "not a regular file" and EFBIG as a size message, so
        // these codes must stay in step with it.
        error = EINVAL;
    } else if (max_size != 0 && static_cast<uint64_t>(st.st_size) > max_size) {
        // The mode passed to open applies only to a file it creates, and the umask can reduce it.
        // An existing file with mode 0644, say, is brought to 0600 here.
        error = EFBIG;
    } else if (private_mode && (st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
        error = EPERM;
    } else {
        // The current flags are read first so that clearing O_NONBLOCK leaves O_APPEND in place.
        int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        // The close may change errno, so the saved cause is put back after it for callers that
        // read it.
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" int osOpenRegularFile(const char* path, uint64_t max_size) {
    return open_regular(path, O_RDONLY, max_size, false);
}

// O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The size limit
// of 0 means no limit.
extern "C" int osOpenPrivateAppend(const char* path) {
    return open_regular(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0, true);
}

extern "C" int osOpenFile(const char* path, uint32_t mode, uint32_t flags, uint32_t* handle) {
    if (handle == nullptr) {
        return -1;
    }
    *handle = 0;
    if (path == nullptr || *path == '\0') {
        return -1;
    }
    if ((mode & (OS_FILE_WRITE | OS_FILE_READ)) == 0) {
        return -1;
    }
    if ((mode & OS_FILE_TRUNCATE) != 0 && (mode & OS_FILE_WRITE) == 0) {
        return -1;
    }
    // A file written here is private to its owner, like the driver's trace
    // and timer files.
    const bool write = (mode & OS_FILE_WRITE) != 0;
    int fd = open_regular(path, open_flags_for(mode) | (write ? O_NOFOLLOW : 0), 0, write);
    if (fd < 0) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_file_mutex);
    size_t slot = 0;
    // The lowest free slot is reused: with handles 1, 2 and 3 open, closing 2 makes the next open
    // return 2 again.
    while (slot < g_file_table.size() && g_file_table[slot] >= 0) {
        ++slot;
    }
    try {
        // Growing the table can throw; the descriptor is then closed, as no handle would exist to
        // reach it.
        if (slot == g_file_table.size()) {
            g_file_table.push_back(fd);
        } else {
            g_file_table[slot] = fd;
        }
    } catch (...) {
        ::close(fd);
        return -1;
    }
    *handle = static_cast<uint32_t>(slot + 1);
    return 0;
}

// Returns 0 only when every byte was written. After a failure part way, `written` still tells how
// many bytes reached the file.
extern "C" int osWriteFile(uint32_t handle, const void* data, uint32_t length, uint32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (data == nullptr && length > 0) {
        return -1;
    }
    int fd;
    {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        fd = lookup_fd_locked(handle);
    }
    if (fd < 0) {
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    uint32_t done = 0;
    while (done < length) {
        // A write may take fewer bytes than asked, so the loop goes on from the first unwritten
        // byte.
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    if (written != nullptr) {
        *written = done;
    }
    return done == length ? 0 : -1;
}

extern "C" int osCloseFile(uint32_t handle) {
    int fd;
    {
        std::lock_guard<std::mutex> lock(g_file_mutex);
        fd = lookup_fd_locked(handle);
        if (fd < 0) {
            return -1;
        }
        // The slot is freed under the lock before the descriptor is closed, so a second close of
        // the same handle finds -1 and cannot close a descriptor number that has since been
        // reused.
        g_file_table[handle - 1] = -1;
    }
    return ::close(fd) == 0 ? 0 : -1;
}

extern "C" int osDeleteFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        return -1;
    }
    return ::unlink(path) == 0 ? 0 : -1;
}

namespace vyrsys {

// `text` must not be null and is left empty on any failure, even if part of the file had been
// read.
int readRegularFile(const std::string& path, size_t max_size, std::string* text,
                    std::string* error) {
    text->clear();
    int fd = osOpenRegularFile(path.c_str(), max_size);
    // errno is taken at once, before another call can change it.
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        char buffer[8192];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                failure = errno;
                break;
            }
            if (got == 0) break;
            // A file that grew past the limit after the open is refused too.
            if (text->size() + static_cast<size_t>(got) > max_size) {
                failure = EFBIG;
                break;
            }
            text->append(buffer, static_cast<size_t>(got));
        }
        ::close(fd);
    }
    if (failure == 0) return 0;
    text->clear();
    if (error != nullptr) {
        *error = failure == EINVAL  ? "not a regular file"
                 : failure == EFBIG ? "larger than " + std::to_string(max_size) + " bytes"
                                    : std::strerror(failure);
    }
    return failure;
}

}  // namespace vyrsys
