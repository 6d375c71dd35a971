// Message catalogues: loading, caching and look-up.
#include "message_catalogue.h"

#include "sys/file_read.h"
#include "vyrsys.h"

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

using catalogue_texts = std::map<std::string, std::string>;

// A catalogue is a few kilobytes; a larger file in its place is not read.
constexpr size_t kCatalogueMaxSize = 4u * 1024u * 1024u;

// Guards g_catalogues. Entries are added and never dropped or reloaded, so a change to a catalogue
// file already loaded is not seen by the running process.
std::mutex g_catalogue_mutex;
std::map<std::string, std::shared_ptr<const catalogue_texts>> g_catalogues;  // by file path

// Worked out again on each look-up, so a change of VYRMSGPATH leads to other file paths and thus
// to other cache entries.
std::string message_directory() {
    const char* configured = std::getenv("VYRMSGPATH");
    if (configured != nullptr && *configured != '\0') {
        std::string dir(configured);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    Dl_info info;
    // The address of a function in this library leads to the library's own file:
    // "/usr/lib/libx.so" gives "/usr/lib/msg". Without a slash in that name the answer is "msg",
    // relative to the working directory.
    if (::dladdr(reinterpret_cast<void*>(&osGetMessage), &info) != 0 && info.dli_fname != nullptr) {
        std::string library(info.dli_fname);
        size_t slash = library.rfind('/');
        if (slash != std::string::npos) {
            return library.substr(0, slash) + "/msg";
        }
    }
    return "msg";
}

// "vyrcli.mo" -> "<dir>/vyrcli.txt"; empty for a name that is not a plain
// file name.
std::string catalogue_path(const char* catalogue) {
    // A slash would let the name lead out of the message directory.
    if (catalogue == nullptr || *catalogue == '\0' || std::strchr(catalogue, '/') != nullptr) {
        return std::string();
    }
    std::string name(catalogue);
    if (name == "." || name == "..") {
        return std::string();
    }
    size_t dot = name.rfind('.');
    // Only a final ".mo" is cut off; "notes.v2" keeps its ending and becomes "notes.v2.txt".
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".mo") == 0) {
        name.resize(dot);
    }
    return message_directory() + "/" + name + ".txt";
}

// Works in one pass from left to right, so an escaped backslash followed by n gives a backslash
// and an n, not a line break. An unknown escape or a lone backslash at the end is kept as it
// stands.
std::string unescape(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            char next = raw[i + 1];
            if (next == 'n') {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (next == 't') {
                out.push_back('\t');
                ++i;
                continue;
            }
            if (next == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
        }
        out.push_back(raw[i]);
    }
    return out;
}

// Numeric keys are kept in their canonical decimal form ("+100" -> "100").
std::string canonical_key(const std::string& key) {
    if (key.empty()) return key;
    size_t i = (key[0] == '+' || key[0] == '-') ? 1 : 0;
    if (i == key.size() || key.find_first_not_of("0123456789", i) != std::string::npos) {
        return key;
    }
    // Five plain digits may be an SQLSTATE, so "01004" stays whole while "0100" becomes "100".
    // osGetMessage makes up for this with its padded second try.
    if (key.size() == 5 && i == 0) {
        return key;  // a numeric SQLSTATE keeps its leading zeros
    }
    long value = std::strtol(key.c_str(), nullptr, 10);
    return std::to_string(value);
}

// Null means the file could not be read. A readable file with no usable lines gives an empty map,
// which is cached and counts as available.
std::shared_ptr<const catalogue_texts> load_catalogue(const std::string& path) {
    std::string content;
    if (vyrsys::readRegularFile(path, kCatalogueMaxSize, &content, nullptr) != 0) {
        return nullptr;
    }
    auto texts = std::make_shared<catalogue_texts>();
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        // The last line need not end in a line break.
        if (end == std::string::npos) end = content.size();
        std::string text = content.substr(pos, end - pos);
        pos = end + 1;
        while (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        // Only the first tab separates, so later tabs belong to the text. When a key occurs twice,
        // the later line replaces the earlier one.
        size_t tab = text.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        (*texts)[canonical_key(text.substr(0, tab))] = unescape(text.substr(tab + 1));
    }
    return texts;
}

std::shared_ptr<const catalogue_texts> catalogue_for(const char* catalogue) {
    std::string path = catalogue_path(catalogue);
    if (path.empty()) {
        return nullptr;
    }
    // The lock is held through the load, so two threads asking for the same new catalogue do not
    // both read it. The shared pointer lets callers search the map after the lock is released.
    std::lock_guard<std::mutex> lock(g_catalogue_mutex);
    auto found = g_catalogues.find(path);
    if (found != g_catalogues.end()) {
        return found->second;
    }
    std::shared_ptr<const catalogue_texts> texts = load_catalogue(path);
    if (texts != nullptr) {
        g_catalogues[path] = texts;  // a missing file is looked for again next time
    }
    return texts;
}

}  // namespace

// The key is compared as given, while the keys from the file were made canonical: ask for "100",
// not "+100". `text` is not touched when nothing is found, and an exception counts as not found.
bool vyr_lookupMessage(const char* catalogue, const std::string& key, std::string* text) {
    try {
        std::shared_ptr<const catalogue_texts> texts = catalogue_for(catalogue);
        if (texts == nullptr) return false;
        auto found = texts->find(key);
        if (found == texts->end()) return false;
        *text = found->second;
        return true;
    } catch (...) {
        return false;
    }
}

bool vyr_catalogueAvailable(const char* catalogue) {
    try {
        return catalogue_for(catalogue) != nullptr;
    } catch (...) {
        return false;
    }
}

uint32_t vyr_copyText(const std::string& text, char* buffer, uint32_t buffer_size) {
    if (buffer == nullptr || buffer_size == 0) return 0;
    // One byte is kept for the NUL: a text of 12 bytes in a buffer of 10 is cut to 9.
    size_t n = text.size() < buffer_size - 1 ? text.size() : buffer_size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

// Returns 0 for the full text, 1 for a text cut to fit and -1 when there is none; in the last case
// a usable buffer holds an empty string.
extern "C" int osGetMessage(const char* catalogue, int32_t number, int32_t reserved1,
                            int32_t reserved2, char* buffer, uint32_t buffer_size,
                            uint16_t* out_len, int32_t reserved3) {
    if (out_len != nullptr) *out_len = 0;
    if (buffer == nullptr || buffer_size == 0) {
        return -1;
    }
    buffer[0] = '\0';
    std::string text;
    bool found = false;
    try {
        found = vyr_lookupMessage(catalogue, std::to_string(number), &text);
        // Number 1004 is first sought as "1004", then as "01004", the form in which canonical_key
        // leaves a key of five digits.
        if (!found && number >= 0 && number <= 99999) {
            char padded[8];
            std::snprintf(padded, sizeof(padded), "%05d", static_cast<int>(number));
            found = vyr_lookupMessage(catalogue, padded, &text);
        }
    } catch (...) {
        found = false;
    }
    if (!found) {
        return -1;
    }
    uint32_t copied = vyr_copyText(text, buffer, buffer_size);
    // The length field has 16 bits, so a longer copy is reported as 65535. The return value uses
    // the real count.
    if (out_len != nullptr) *out_len = static_cast<uint16_t>(copied > 0xFFFF ? 0xFFFF : copied);
    return copied < text.size() ? 1 : 0;
}

extern "C" int osGetSqlstateMessage(const char* sqlstate, char* buffer, uint32_t buffer_size,
                                    uint16_t* out_len) {
    if (out_len != nullptr) *out_len = 0;
    if (buffer == nullptr || buffer_size == 0) {
        return -1;
    }
    buffer[0] = '\0';
    // At least five characters are needed and only the first five are used, so the state need not
    // be followed by a NUL.
    if (sqlstate == nullptr || std::memchr(sqlstate, '\0', 5) != nullptr) {
        return -1;
    }
    std::string text;
    if (!vyr_lookupMessage("vyrstt.mo", std::string(sqlstate, 5), &text)) {
        return -1;
    }
    uint32_t copied = vyr_copyText(text, buffer, buffer_size);
    if (out_len != nullptr) *out_len = static_cast<uint16_t>(copied > 0xFFFF ? 0xFFFF : copied);
    return copied < text.size() ? 1 : 0;
}
