// Names of a kept server link.

#include "base/link_names.h"

#include <cstring>

#include "base/memory.h"
#include "base/password_wipe.h"

namespace {

bool copyText(const char* text, char** out) {
    *out = nullptr;
    if (text == nullptr) return true;
    const size_t n = std::strlen(text);
    if (CLI_allocMemory(out, n + 1, nullptr) != 0) return false;
    std::memcpy(*out, text, n + 1);
    return true;
}

}  // namespace

// The struct must be zeroed or hold earlier copies, because the first step frees what its pointers
// name; the arguments therefore must not be its own strings.
bool CLI_keepLinkNames(cli_link_names* names, uint32_t owner, const char* name, const char* uid,
                       const char* pwd) {
    CLI_forgetLinkNames(names);
    // The first failed copy stops the chain; the fields after it are still null from the clearing
    // above, so the second clearing frees just the copies made.
    if (!copyText(name, &names->name) || !copyText(uid, &names->uid) ||
        !copyText(pwd, &names->pwd)) {
        CLI_forgetLinkNames(names);
        return false;
    }
    names->owner = owner;
    return true;
}

void CLI_forgetLinkNames(cli_link_names* names) {
    CLI_freeMemory(&names->name, nullptr);
    CLI_freeMemory(&names->uid, nullptr);
    CLI_wipeAndFree(&names->pwd);
    names->owner = 0;
}

bool CLI_sameLinkText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

bool CLI_sameLinkSecret(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b;
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    const size_t n = na > nb ? na : nb;
    // Unequal lengths start diff at 1 and the OR below only adds bits: "ab" against "abc" runs
    // three rounds, the last comparing 0 with 'c', and stays nonzero.
    unsigned char diff = na == nb ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < na ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < nb ? static_cast<unsigned char>(b[i]) : 0;
        diff = static_cast<unsigned char>(diff | (ca ^ cb));
    }
    return diff == 0;
}
