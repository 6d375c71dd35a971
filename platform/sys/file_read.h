// Whole-file reads of the stand-in's own files (database directory, message
// catalogues, bind files): regular files only, opened without blocking, and
// never more than a fixed size.
#pragma once

#include <cstddef>
#include <string>

namespace vyrsys {

// Reads the regular file at `path` (at most max_size bytes, not 0) into
// *text. 0, or the errno of the failure (ENOENT for a missing file) with
// *error (when given) saying in words what was wrong with the file: "not a
// regular file", "larger than N bytes", or the system's text.
int readRegularFile(const std::string& path, size_t max_size, std::string* text,
                    std::string* error);

}  // namespace vyrsys
