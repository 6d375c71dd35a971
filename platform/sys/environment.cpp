// Environment variables and the instance directory.
#include "vyrsys.h"

#include <cstdlib>
#include <cstring>

extern "C" int osGetEnvVar(const char* name, char** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    *out = std::getenv(name);
    return 0;
}

// $VYRINSTANCE, else $HOME/vyrinst; trailing separators removed (a bare "/"
// stays). Fails when neither variable is usable or the buffer is too small.
extern "C" int osGetInstancePath(uint32_t flags, char* out, uint32_t out_size) {
    if (out == nullptr || out_size == 0) {
        return -1;
    }
    out[0] = '\0';
    const char* instance = std::getenv("VYRINSTANCE");
    const char* suffix = "";
    if (instance == nullptr || *instance == '\0') {
        instance = std::getenv("HOME");
        if (instance == nullptr || *instance == '\0') {
            return -1;
        }
        suffix = "/vyrinst";
    }
    size_t base_len = std::strlen(instance);
    if (*suffix != '\0') {
        while (base_len > 0 && instance[base_len - 1] == '/') {
            --base_len;
        }
    } else {
        while (base_len > 1 && instance[base_len - 1] == '/') {
            --base_len;
        }
    }
    size_t suffix_len = std::strlen(suffix);
    if (base_len + suffix_len + 1 > out_size) {
        return -1;
    }
    std::memcpy(out, instance, base_len);
    std::memcpy(out + base_len, suffix, suffix_len);
    out[base_len + suffix_len] = '\0';
    return 0;
}
