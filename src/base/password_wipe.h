// Secrets (passwords and their copies) are wiped before their memory goes
// back, so no freed block or stack buffer keeps a password.
#pragma once

#include <cstddef>

// Overwrites `size` bytes with zeros in a way the compiler keeps.
void CLI_wipeBytes(void* data, size_t size);

// Wipes a NUL-terminated secret's bytes, then frees it; *text := null.
// Null is allowed.
void CLI_wipeAndFree(char** text);
