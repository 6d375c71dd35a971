// Loadable modules over dlopen. The service loads exactly the file it is
// given; which names are acceptable is decided by the caller.
#include "vyrsys.h"

#include <dlfcn.h>
#include <cstring>

// Loads a shared library, looks up symbols in it and unloads it, with module->handle carrying the
// state between the calls. osLoadModule must succeed before the other two can work.
extern "C" int osLoadModule(os_module* module, uint32_t flags) {
    if (module == nullptr) {
        return -1;
    }
    // dlopen reads up to a NUL, so the fixed-size name field must contain one.
    if (std::memchr(module->file_name, '\0', sizeof(module->file_name)) == nullptr ||
        module->file_name[0] == '\0') {
        return -1;
    }
    // RTLD_NOW makes unresolved functions fail here rather than at their first call.
    void* handle = ::dlopen(module->file_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return -1;
    }
    module->handle = handle;
    return 0;
}

extern "C" int osResolveEntryPoint(uint32_t flags, os_module* module, const char* name,
                                   void** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (module == nullptr || module->handle == nullptr || name == nullptr || *name == '\0') {
        return -1;
    }
    ::dlerror();
    void* symbol = ::dlsym(module->handle, name);
    if (symbol == nullptr) {
        return -1;
    }
    *out = symbol;
    return 0;
}

extern "C" int osUnloadModule(os_module* module) {
    if (module == nullptr || module->handle == nullptr) {
        return -1;
    }
    int rc = ::dlclose(module->handle);
    // Cleared even if dlclose fails, so a second unload returns -1.
    module->handle = nullptr;
    return rc == 0 ? 0 : -1;
}
