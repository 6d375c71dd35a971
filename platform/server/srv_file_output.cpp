/*
 * Writes one fetched column value into the file that a file reference names. The request is
 * checked first, then the file is opened as its options say, written and closed, and only then is
 * the byte count stored. A failure on the way goes through refused, which sets the SQLCA and
 * answers false.
 */
#include "srv_file_output.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "srv_outcome.h"

namespace vyrsrv {
namespace {

bool refused(SQLCA* ca, const std::string& token) {
    sqlcaSet(ca, -452, "428A1", {token});
    return false;
}

// Writes all of `data`, retrying interrupted and partial writes.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileReference(cli_file_ref* ref, std::string_view value, SQLCA* ca) {
    uint32_t name_length, options;
    // The fields are copied with memcpy, so the caller's structure need not be aligned.
    std::memcpy(&name_length, &ref->name_length, 4);
    std::memcpy(&options, &ref->file_options, 4);
    if (name_length == 0 || name_length > CLI_FILE_NAME_MAX) return refused(ca, "");
    const std::string path(ref->name, name_length);
    // open would stop at an inner NUL and use a shorter name than the one given.
    if (path.find('\0') != std::string::npos) return refused(ca, "");
    int flags = O_WRONLY | O_CLOEXEC;
    switch (options & (kFileCreate | kFileOverwrite | kFileAppend)) {
        // A new file only: refused atomically when one exists.
        case kFileCreate: flags |= O_CREAT | O_EXCL; break;
        case kFileOverwrite: flags |= O_CREAT | O_TRUNC; break;
        case kFileAppend: flags |= O_CREAT | O_APPEND; break;
        default: return refused(ca, path);
    }
    int fd;
    do fd = ::open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return refused(ca, path);
    const bool written = writeAll(fd, value.data(), value.size());
    const bool closed = ::close(fd) == 0;
    // close can report a delayed write error, so its failure counts too.
    if (!written || !closed) return refused(ca, path);
    const uint32_t length = static_cast<uint32_t>(value.size());
    std::memcpy(&ref->data_length, &length, 4);
    return true;
}

}  // namespace vyrsrv
