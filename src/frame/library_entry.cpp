// Library entry and exit, and the marker exports. Loading the driver creates
// nothing: the first SQLAllocEnv sets up the process state, the last
// SQLFreeEnv drops it. The runtime library is a shared library of its own,
// started by its own loader; so attach and detach have nothing to do.

#include "vyrcli.h"

namespace {

__attribute__((constructor)) void cli_library_attach() {}

__attribute__((destructor)) void cli_library_detach() {}

}  // namespace

// The markers of the driver's code: each returns its own address.
void* sqlzdyn2(void) { return reinterpret_cast<void*>(&sqlzdyn2); }

void* sqlzdyn(void) {
    sqlzdyn2();
    return reinterpret_cast<void*>(&sqlzdyn);
}

void LoadByOrdinal(void) {}
