// bindPackage: reads a bind file and binds its package on the database of
// the calling context's current link. The server keeps packages apart from
// user data, so the bind never touches the link's open unit of work.
#include <cstring>
#include <string>

#include "abind/bind_file.h"
#include "app/rt_backend.h"
#include "vyrabind.h"

namespace {

void fail(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate, const std::string& a,
          const std::string& b) {
    rtSetSqlcaOutcome(sqlca, sqlcode, sqlstate, {a, b});
}

}  // namespace

extern "C" int bindPackage(const char* path, const char* options, SQLCA* sqlca) {
    (void)options;  // the grant options: every package is usable by every user here
    SQLCA local;
    SQLCA* out = sqlca != nullptr ? sqlca : &local;
    osInitSqlca(out);
    try {
        if (path == nullptr || *path == '\0') {
            fail(out, VYR_SQLCODE_BIND_FILE_UNREADABLE, "58031", "", "no file is named");
            return out->sqlcode;
        }
        vyr_bind_file file;
        vyr_bind_error error;
        if (!vyr_parseBindFile(path, &file, &error)) {
            if (error.line == 0) {
                // The file could not be read: its name (the token has room
                // for little of a path) and why.
                const char* slash = std::strrchr(path, '/');
                fail(out, VYR_SQLCODE_BIND_FILE_UNREADABLE, "58031",
                     slash != nullptr ? slash + 1 : path, error.message);
            } else {
                fail(out, VYR_SQLCODE_BIND_FILE_INVALID, "42601", std::to_string(error.line),
                     error.message);
            }
            return out->sqlcode;
        }
        rtBindOnCurrentLink(file, out);
    } catch (...) {
        rtSetSqlcaOutcome(out, -10003, "57011");
    }
    return out->sqlcode;
}
