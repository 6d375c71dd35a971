// Fuzzer of the configuration-file reader and writer.
//
// Input: a mode byte, a buffer-size byte, then section NUL key NUL value NUL
// and the rest is the content of vyrcli.ini (NULs and all). Mode bits 0-1
// pick the code-page map (UTF-8, Latin-1, double-byte, the process's), bit
// 2 makes the write a delete.
//
// Every read fits its buffer exactly and gives a trimmed value without line
// feeds (or the default); a refused write leaves the file byte for byte; a
// write that succeeds can be read back and changes no other key.
// fuzz-link: vyrcli_obj vyrrt
// fuzz-corpus: tests/fuzz/corpus/config_file
#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/codepage_scan.h"
#include "frame/config_file.h"
#include "fuzz_temp_dir.h"
#include "vyrcli.h"
#include "vyrsys.h"

namespace {

std::string g_dir;
std::string g_path;
uint8_t* g_maps[3] = {nullptr, nullptr, nullptr};

// Never a value: values have no line ends.
constexpr char kDefault[] = "\n";

void cleanUp() {
    if (!g_path.empty()) unlink(g_path.c_str());
    if (!g_dir.empty()) rmdir(g_dir.c_str());
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "config_file_fuzz: %s\n", what);
        std::abort();
    }
}

std::string readWhole() {
    std::string text;
    FILE* f = std::fopen(g_path.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    return text;
}

void writeWhole(const std::string& text) {
    int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "cannot create the test file");
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        check(n > 0, "cannot write the test file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string upper(std::string s) {
    if (!s.empty()) osToUpper(static_cast<uint32_t>(s.size()), 0, s.data());
    return s;
}

// The reader's trimming: leading blanks and tabs, trailing blanks.
std::string trim(const std::string& s) {
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    size_t e = s.size();
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

// The value a read gives for a stored value text.
std::string readForm(const std::string& stored) {
    std::string v = trim(stored);
    if (!v.empty() && v[0] == '"') {
        v.erase(0, 1);
        if (!v.empty() && v.back() == '"') v.pop_back();
    }
    return v;
}

struct ini_pair {
    std::string section;
    std::string key;
};

// The (section, key) pairs a file names, with whether two headers name the
// same section (a delete may then uncover the second).
std::vector<ini_pair> pairsOf(std::string text, bool* duplicate_sections) {
    std::vector<ini_pair> pairs;
    std::vector<std::string> sections;
    *duplicate_sections = false;
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    bool in_section = false;
    std::string current;
    size_t pos = 0;
    while (pos < text.size() && pairs.size() < 12) {
        // A line ends at LF, CR LF or a CR on its own.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string body = text.substr(pos, end - pos);
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (!body.empty() && body[0] == '[') {
            in_section = body.size() >= 2 && body.back() == ']';
            if (in_section) {
                current = body.substr(1, body.size() - 2);
                for (const std::string& s : sections)
                    if (upper(s) == upper(current)) *duplicate_sections = true;
                sections.push_back(current);
            }
            continue;
        }
        size_t eq = body.find('=');
        if (!in_section || eq == std::string::npos) continue;
        std::string key = trim(body.substr(0, eq));
        if (!key.empty()) pairs.push_back({current, key});
    }
    return pairs;
}

// Reads one key with an exact buffer of `size` bytes; the full value too.
std::string readKey(const char* section, const char* key, uint32_t size, const uint8_t* map) {
    char probe[1];
    uint32_t full = CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, probe, 1, kDefault, map);
    check(probe[0] == '\0', "a one-byte buffer holds more than the NUL");
    std::vector<char> whole(full + 1);
    uint32_t again = CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, whole.data(),
                                    static_cast<uint32_t>(whole.size()), kDefault, map);
    check(again == full, "two reads of a key disagree on its length");
    check(std::strlen(whole.data()) == full, "the value's length is not its full length");
    std::string value(whole.data(), full);
    if (value != kDefault) {
        check(value.find_first_of("\r\n") == std::string::npos, "a value holds a line end");
        check(!value.empty(), "an empty value was returned in place of the default");
    }
    if (size > 0) {
        std::vector<char> exact(size);
        uint32_t n =
            CLI_iniReadStr(CLI_INI_FILE_NAME, section, key, exact.data(), size, kDefault, map);
        check(n == full, "the length depends on the buffer size");
        size_t kept = full < size - 1 ? full : size - 1;
        check(exact[kept] == '\0' && std::memcmp(exact.data(), value.data(), kept) == 0,
              "a cut value is not the start of the value");
    }
    return value;
}

void checkListing(uint32_t size, const uint8_t* map) {
    if (size == 0) return;
    std::vector<char> buffer(size, 'x');
    uint32_t n =
        CLI_iniReadStr(CLI_INI_FILE_NAME, nullptr, nullptr, buffer.data(), size, nullptr, map);
    if (size < 2) {
        check(n == 0 && buffer[0] == '\0', "a listing in a one-byte buffer");
        return;
    }
    check(n <= size - 1 && buffer[n] == '\0', "the section listing overruns its length");
    check(n == 0 || buffer[n - 1] == '\0', "a listed section is not NUL-terminated");
}

bool writeMustBeRefused(const char* section, const char* key, const char* value) {
    if (section[0] == '\0' || key[0] == '\0') return true;
    if (std::strpbrk(section, "\r\n]") != nullptr) return true;
    if (std::strpbrk(key, "\r\n=") != nullptr || key[0] == '[') return true;
    return value != nullptr && std::strpbrk(value, "\r\n") != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fuzzMakeTempDir("ini");
    check(!g_dir.empty(), "cannot create a directory");
    g_path = g_dir + "/" + CLI_INI_FILE_NAME;
    setenv("VYRCLIINIPATH", g_dir.c_str(), 1);
    setenv("VYRINSTANCE", g_dir.c_str(), 1);
    setenv("VYRCODEPAGE", "1208", 1);
    const uint32_t pages[3] = {CLI_CP_UTF8, CLI_CP_LATIN1, CLI_CP_SJIS};
    for (int i = 0; i < 3; ++i)
        check(CLI_loadCodePageMap(&g_maps[i], pages[i], nullptr) == 0, "no code-page map");
    std::atexit(cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    const uint32_t buffer_size = data[1] % 64;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string fields[3];
    for (std::string& f : fields) {
        size_t nul = rest.find('\0');
        if (nul == std::string::npos) {
            f = rest;
            rest.clear();
        } else {
            f = rest.substr(0, nul);
            rest.erase(0, nul + 1);
        }
    }
    const std::string& section = fields[0];
    const std::string& key = fields[1];
    const char* value = (mode & 4) != 0 ? nullptr : fields[2].c_str();
    const uint8_t* map = (mode & 3) == 3 ? nullptr : g_maps[mode & 3];

    writeWhole(rest);
    CLI_iniResetCache();
    checkListing(buffer_size, map);

    bool duplicate_sections = false;
    std::vector<ini_pair> pairs = pairsOf(rest, &duplicate_sections);
    std::vector<std::string> before;
    for (const ini_pair& p : pairs)
        before.push_back(readKey(p.section.c_str(), p.key.c_str(), buffer_size, map));

    const std::string old_file = readWhole();
    const bool refuse = writeMustBeRefused(section.c_str(), key.c_str(), value);
    check(refuse == !CLI_iniWriteAllowed(section.c_str(), key.c_str(), value),
          "the write check disagrees with the write rules");
    int16_t rc = CLI_iniWriteStr(CLI_INI_FILE_NAME, section.c_str(), key.c_str(), value, map);
    if (refuse) check(rc == -1, "a write against the rules was accepted");
    if (rc != 0) {
        check(readWhole() == old_file, "a refused write changed the file");
        return 0;
    }
    CLI_iniResetCache();

    if (value != nullptr) {
        std::string expected = readForm(value);
        std::string got = readKey(section.c_str(), key.c_str(), buffer_size, map);
        check(got == (expected.empty() ? std::string(kDefault) : expected),
              "a written value does not read back");
    }
    if (duplicate_sections) return 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Keys compare trimmed: a key written with blanks around it is the
        // file's key without them.
        if (upper(pairs[i].section) == upper(section) && upper(pairs[i].key) == upper(trim(key)))
            continue;
        std::string after =
            readKey(pairs[i].section.c_str(), pairs[i].key.c_str(), buffer_size, map);
        check(after == before[i], "a write changed another key");
    }
    return 0;
}
