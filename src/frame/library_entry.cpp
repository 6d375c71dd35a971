// Library entry and exit. Loading the driver creates nothing: the first
// SQLAllocEnv sets up the process state, the last SQLFreeEnv drops it.

namespace {

__attribute__((constructor)) void cli_library_attach() {}

__attribute__((destructor)) void cli_library_detach() {}

}  // namespace
