/*
 * Overwrites secrets with zeros through a volatile pointer, so the compiler keeps the stores,
 * before their memory is freed.
 */
#include "base/password_wipe.h"

#include <cstring>

#include "base/memory.h"

void CLI_wipeBytes(void* data, size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void CLI_wipeAndFree(char** text) {
    if (*text == nullptr) return;
    CLI_wipeBytes(*text, std::strlen(*text));
    CLI_freeMemory(text, nullptr);
}
