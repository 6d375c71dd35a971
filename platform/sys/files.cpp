// Files: small 32-bit handles naming slots of a process-wide table of file
// descriptors. Handle = slot index + 1; 0 is never a handle.
#include "vyrsys.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {

std::mutex g_file_mutex;
std::vector<int> g_file_table;  // -1 = free slot

int lookup_fd_locked(uint32_t handle) {
    if (handle == 0 || handle > g_file_table.size()) {
        return -1;
    }
    return g_file_table[handle - 1];
}

int open_flags_for(uint32_t mode) {
    bool write = (mode & OS_FILE_WRITE) != 0;
    bool read = (mode & OS_FILE_READ) != 0;
    int flags = O_CLOEXEC;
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
        if ((mode & OS_FILE_TRUNCATE) != 0) {
            flags |= O_TRUNC;
        }
    }
    if ((mode & OS_FILE_CREATE) != 0) {
        flags |= O_CREAT;
    }
    return flags;
}

}  // namespace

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
    int fd;
    do {
        fd = ::open(path, open_flags_for(mode), 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_file_mutex);
    size_t slot = 0;
    while (slot < g_file_table.size() && g_file_table[slot] >= 0) {
        ++slot;
    }
    try {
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
