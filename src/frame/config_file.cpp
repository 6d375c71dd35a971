// The configuration file vyrcli.ini: reader, writer and line cache.

#include "frame/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/codepage_scan.h"
#include "base/memory.h"
#include "base/string_rules.h"
#include "vyrapp.h"
#include "vyrsys.h"

namespace {

constexpr uint32_t CLI_INI_DIR_MAX = 255;

// The cached lines of one file. Each line keeps its own line end (LF, CR LF
// or CR); the last line of a file without a final line end gets one.
struct cli_ini_cache {
    std::string path;  // the file the lines belong to
    std::vector<std::string> lines;
    uint8_t loaded = 0;          // a read since the last reset looked for the file
    uint8_t has_buffer = 0;      // the lines come from a file read whole
    uint8_t refused = 0;         // the file is not a regular file or is too large
    const char* newline = "\n";  // line end of new lines: the file's first
};

cli_ini_cache cli_ini_cache_rec;
std::mutex cli_ini_lock;
// Rebuilt on every call; one per thread, so concurrent callers never race.
thread_local uint8_t cli_process_codepage_map[CLI_CODEPAGE_MAP_SIZE];

void iniResetCacheLocked() {
    cli_ini_cache_rec.path.clear();
    cli_ini_cache_rec.lines.clear();
    cli_ini_cache_rec.lines.shrink_to_fit();
    cli_ini_cache_rec.loaded = 0;
    cli_ini_cache_rec.has_buffer = 0;
    cli_ini_cache_rec.refused = 0;
    cli_ini_cache_rec.newline = "\n";
}

// Length of a line without its line end (LF, CR LF or a lone CR).
size_t lineBodyLength(const std::string& line) {
    size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n') --n;
    if (n > 0 && line[n - 1] == '\r' && (n == line.size() || line[n] == '\n')) --n;
    return n;
}

bool isBlankLine(const std::string& line) { return lineBodyLength(line) == 0; }

void upperCase(char* text, size_t length) {
    if (length > 0) osToUpper(static_cast<uint32_t>(length), 0, text);
}

// Result of opening a file for reading. A FIFO, device or directory in the
// file's place, or a file beyond the size limit, is refused unread: nothing
// ever waits on it or reads it without end.
enum class cli_ini_open { ok, missing, unreadable, refused };

cli_ini_open iniOpenFile(const std::string& path, int* fd) {
    *fd = osOpenRegularFile(path.c_str(), CLI_INI_MAX_FILE_SIZE);
    if (*fd >= 0) return cli_ini_open::ok;
    if (errno == ENOENT) return cli_ini_open::missing;
    if (errno == EINVAL || errno == EFBIG) return cli_ini_open::refused;
    return cli_ini_open::unreadable;
}

// Reads the whole file and splits it into lines at every line end: LF,
// CR LF or a CR on its own (a line keeps its line end). The text ends at its
// first NUL. Characters are read whole by the code-page map, so a line never
// ends inside a character. 0, 1 when the file grew beyond the size limit
// (nothing is kept), or -1 when it cannot be read or memory fails (the
// lines split so far stay).
int iniLoadLines(int fd, cli_ini_cache* cache, const uint8_t* map) {
    std::string text;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        if (text.size() + static_cast<size_t>(got) > CLI_INI_MAX_FILE_SIZE) return 1;
        text.append(chunk, static_cast<size_t>(got));
    }
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    if (text.empty()) return 0;

    const char* start = text.c_str();
    const char* cursor = start;
    const char* line_start = start;
    bool first_line = true;
    for (;;) {
        uint8_t first = 0;
        int16_t length = 0;
        if (CLI_nextChar(map, &cursor, &first, nullptr, nullptr, nullptr, &length)) break;
        // A CR ends its line unless an LF follows, which then ends it.
        if (first == '\n' || (first == '\r' && *cursor != '\n')) {
            std::string line(line_start, static_cast<size_t>(cursor - line_start));
            if (first_line) {
                cache->newline = first == '\r'                                         ? "\r"
                                 : (line.size() >= 2 && line[line.size() - 2] == '\r') ? "\r\n"
                                                                                       : "\n";
                first_line = false;
            }
            cache->lines.push_back(std::move(line));
            line_start = cursor;
        }
    }
    if (*line_start != '\0') {
        std::string line(line_start);
        line += first_line ? "\n" : cache->newline;
        cache->lines.push_back(std::move(line));
    }
    cache->has_buffer = 1;
    return 0;
}

// Makes the cache belong to `path`; a cache of another file is dropped.
void iniSelectFile(const std::string& path) {
    if (cli_ini_cache_rec.path != path) {
        iniResetCacheLocked();
        cli_ini_cache_rec.path = path;
    }
}

// Finds the section: [first, last] is the header and the lines up to the
// next header. Every header examined is upper-cased in place.
bool iniFindSection(cli_ini_cache* cache, const char* name, size_t* first, size_t* last) {
    std::string wanted = "[";
    wanted += name;
    wanted += "]";
    upperCase(wanted.data(), wanted.size());
    size_t count = cache->lines.size();
    for (size_t i = 0; i < count; ++i) {
        std::string& line = cache->lines[i];
        if (line.empty() || line[0] != '[') continue;
        upperCase(line.data(), lineBodyLength(line));
        if (line.compare(0, lineBodyLength(line), wanted) != 0 ||
            lineBodyLength(line) != wanted.size())
            continue;
        *first = i;
        size_t j = i + 1;
        while (j < count && (cache->lines[j].empty() || cache->lines[j][0] != '[')) ++j;
        *last = j - 1;
        return true;
    }
    return false;
}

// Finds the key between first and last: the text before the first '=' of
// each line is upper-cased in place, trimmed and compared whole.
bool iniFindKey(cli_ini_cache* cache, const char* key, size_t* index, size_t first, size_t last,
                const uint8_t* map) {
    // The wanted key is trimmed like the file's keys, so that a key written
    // with blanks around it is found again.
    std::string wanted = key;
    CLI_trimBlanks(wanted.data(), map);
    wanted.resize(std::strlen(wanted.c_str()));
    upperCase(wanted.data(), wanted.size());
    wanted += "=";
    for (size_t i = first; i <= last && i < cache->lines.size(); ++i) {
        std::string& line = cache->lines[i];
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq >= lineBodyLength(line)) continue;
        upperCase(line.data(), eq);
        std::string part = line.substr(0, eq);
        CLI_trimBlanks(part.data(), map);
        part.resize(std::strlen(part.c_str()));
        part += "=";
        if (part == wanted) {
            *index = i;
            return true;
        }
    }
    return false;
}

// The value of a key line: after the first '=', without the line end,
// trimmed, without enclosing double quotes.
std::string iniGetValue(const std::string& line, const uint8_t* map) {
    size_t eq = line.find('=');
    std::string value = line.substr(eq + 1, lineBodyLength(line) - eq - 1);
    CLI_trimBlanks(value.data(), map);
    value.resize(std::strlen(value.c_str()));
    if (!value.empty() && value[0] == '"') {
        value.erase(0, 1);
        if (!value.empty() && value.back() == '"') value.pop_back();
    }
    return value;
}

// Copies text into the caller's buffer, cut and NUL-terminated; the full
// length is the result. A null buffer receives nothing and gives 0; a size
// of 0 receives nothing.
uint32_t copyOut(const std::string& text, char* buffer, uint32_t size) {
    if (buffer == nullptr) return 0;
    if (size > 0) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

uint32_t iniListSections(const cli_ini_cache* cache, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return 0;
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    uint32_t written = 0;
    for (const std::string& line : cache->lines) {
        if (line.empty() || line[0] != '[') continue;
        size_t close = line.find(']', 1);
        if (close == std::string::npos) continue;
        size_t n = close - 1;
        if (written + n > size - 2) break;
        std::memcpy(buffer + written, line.data() + 1, n);
        written += static_cast<uint32_t>(n);
        buffer[written++] = '\0';
    }
    buffer[written] = '\0';
    return written;
}

// Writes the lines to a temporary file beside the target and renames it
// over the target (runs of blank lines become one). 0 or -1; on failure the
// old file is untouched.
int iniWriteLines(const std::string& path, const cli_ini_cache* cache) {
    std::string dir = ".";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dir = path.substr(0, slash == 0 ? 1 : slash);
    std::string pattern = dir + "/.vyrcli.ini.XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    int fd = mkstemp(temp.data());  // O_CREAT | O_EXCL, mode 0600
    if (fd < 0) return -1;

    struct stat st;
    if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);

    bool ok = true;
    bool previous_blank = false;
    for (const std::string& line : cache->lines) {
        bool blank = isBlankLine(line);
        if (blank && previous_blank) continue;
        previous_blank = blank;
        const char* p = line.data();
        size_t left = line.size();
        while (ok && left > 0) {
            ssize_t n = write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (!ok) break;
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.data(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.data());
    return ok ? 0 : -1;
}

const uint8_t* resolveMap(const unsigned char* map) {
    return map != nullptr ? map : CLI_getCodePageMap();
}

// Reader under the cache lock: the value (or the listing), else the default.
uint32_t iniReadStrLocked(const char* file_name, const char* section, const char* key, char* buffer,
                          uint32_t size, const char* default_text, const uint8_t* map) {
    std::string fallback = default_text != nullptr ? default_text : "";
    char path[512];
    if (file_name == nullptr || CLI_iniGetPath(file_name, path, sizeof path) != 0) {
        return default_text != nullptr ? copyOut(fallback, buffer, size) : 0;
    }
    try {
        iniSelectFile(path);
        cli_ini_cache* cache = &cli_ini_cache_rec;
        bool look = true;
        if (!cache->loaded) {
            cache->loaded = 1;
        } else if (cache->lines.empty()) {
            look = false;
        }
        if (look && !cache->has_buffer) {
            int fd = -1;
            cli_ini_open opened = iniOpenFile(path, &fd);
            if (opened == cli_ini_open::ok) {
                if (iniLoadLines(fd, cache, map) == 1) opened = cli_ini_open::refused;
                close(fd);
            }
            if (opened == cli_ini_open::refused) {
                cache->lines.clear();
                cache->refused = 1;
            }
        }
        if (look && section == nullptr) return iniListSections(cache, buffer, size);
        if (look && key != nullptr) {
            size_t first = 0, last = 0, index = 0;
            if (iniFindSection(cache, section, &first, &last) &&
                iniFindKey(cache, key, &index, first, last, map)) {
                std::string value = iniGetValue(cache->lines[index], map);
                if (!value.empty()) return copyOut(value, buffer, size);
            }
        }
    } catch (...) {
        // Memory failure: the default answers.
    }
    return default_text != nullptr ? copyOut(fallback, buffer, size) : 0;
}

int16_t iniWriteStrLocked(const char* file_name, const char* section, const char* key,
                          const char* value, const uint8_t* map) {
    if (file_name == nullptr || std::strpbrk(file_name, "\r\n") != nullptr) return -1;
    if (!CLI_iniWriteAllowed(section, key, value)) return -1;
    char path[512];
    if (CLI_iniGetPath(file_name, path, sizeof path) != 0) return -1;
    int16_t result = 0;
    try {
        iniSelectFile(path);
        cli_ini_cache* cache = &cli_ini_cache_rec;

        // A file that exists but cannot be read, or is refused, is never
        // replaced.
        int fd = -1;
        cli_ini_open opened = iniOpenFile(path, &fd);
        if (opened == cli_ini_open::unreadable || opened == cli_ini_open::refused) {
            iniResetCacheLocked();
            return -1;
        }
        if (!cache->has_buffer) {
            cache->lines.clear();
            if (opened == cli_ini_open::ok && iniLoadLines(fd, cache, map) != 0) {
                close(fd);
                iniResetCacheLocked();
                return -1;
            }
        }
        if (fd >= 0) close(fd);

        const std::string nl = cache->newline;
        size_t first = 0, last = 0, index = 0;
        bool found_section = iniFindSection(cache, section, &first, &last);
        bool rewrite = false;
        if (!found_section) {
            if (value != nullptr) {
                // A blank line sets the new section apart (not at the top of a
                // new file).
                if (!cache->lines.empty()) cache->lines.push_back(nl);
                cache->lines.push_back(std::string("[") + section + "]" + nl);
                first = last = cache->lines.size() - 1;
                cache->lines.insert(cache->lines.begin() + static_cast<long>(first) + 1,
                                    std::string(key) + "=" + value + nl);
                rewrite = true;
            }
        } else if (iniFindKey(cache, key, &index, first, last, map)) {
            if (value == nullptr) {
                cache->lines.erase(cache->lines.begin() + static_cast<long>(index));
                --last;
                bool only_blank = true;
                for (size_t i = first + 1; i <= last && i < cache->lines.size(); ++i) {
                    if (!isBlankLine(cache->lines[i])) {
                        only_blank = false;
                        break;
                    }
                }
                if (only_blank) {
                    cache->lines.erase(cache->lines.begin() + static_cast<long>(first),
                                       cache->lines.begin() + static_cast<long>(last) + 1);
                }
            } else {
                cache->lines[index] = std::string(key) + "=" + value + nl;
            }
            rewrite = true;
        } else if (value != nullptr) {
            cache->lines.insert(cache->lines.begin() + static_cast<long>(first) + 1,
                                std::string(key) + "=" + value + nl);
            rewrite = true;
        }
        if (rewrite && iniWriteLines(path, cache) != 0) result = -1;
    } catch (...) {
        result = -1;
    }
    iniResetCacheLocked();
    return result;
}

}  // namespace

void CLI_iniResetCache() {
    std::lock_guard<std::mutex> hold(cli_ini_lock);
    iniResetCacheLocked();
}

int CLI_iniGetPath(const char* file_name, char* out, uint32_t out_size) {
    if (out == nullptr || out_size == 0) return -1;
    char dir[CLI_INI_DIR_MAX + 1] = {0};
    char* env = nullptr;
    osGetEnvVar("VYRCLIINIPATH", &env);
    if (env != nullptr && env[0] != '\0') {
        std::snprintf(dir, sizeof dir, "%s", env);
        size_t n = std::strlen(dir);
        if (n > 1 && dir[n - 1] == '/') dir[n - 1] = '\0';
    } else {
        char instance[CLI_INI_DIR_MAX + 1] = {0};
        if (osGetInstancePath(0, instance, sizeof instance) != 0 || instance[0] == '\0') return -1;
        std::snprintf(dir, sizeof dir, "%s", instance);
    }
    int n = std::snprintf(out, out_size, "%s%c%s", dir, '/', file_name);
    if (n < 0 || static_cast<uint32_t>(n) >= out_size) return -1;
    return 0;
}

bool CLI_iniFileRefused(const char* file_name) {
    char path[512];
    if (file_name == nullptr || CLI_iniGetPath(file_name, path, sizeof path) != 0) return false;
    std::lock_guard<std::mutex> hold(cli_ini_lock);
    return cli_ini_cache_rec.refused != 0 && cli_ini_cache_rec.path == path;
}

const uint8_t* CLI_getCodePageMap() {
    std::memset(cli_process_codepage_map, 0, sizeof cli_process_codepage_map);
    uint32_t code_page = 0;
    if (CLI_getClientCodePage(&code_page, nullptr) == 0) {
        uint8_t* map = nullptr;
        if (CLI_loadCodePageMap(&map, code_page, nullptr) == 0 && map != nullptr)
            std::memcpy(cli_process_codepage_map, map, sizeof cli_process_codepage_map);
        if (map != nullptr) CLI_freeMemory(&map, nullptr);
    }
    return cli_process_codepage_map;
}

bool CLI_iniWriteAllowed(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || section[0] == '\0' || key[0] == '\0') return false;
    if (std::strpbrk(section, "\r\n]") != nullptr) return false;
    if (std::strpbrk(key, "\r\n=") != nullptr || key[0] == '[') return false;
    if (value != nullptr && std::strpbrk(value, "\r\n") != nullptr) return false;
    return true;
}

// ---- Exports -----------------------------------------------------------------

SQLUINTEGER CLI_iniReadStr(const char* file_name, const char* section, const char* key,
                           char* buffer, SQLUINTEGER buffer_size, const char* default_text,
                           const unsigned char* map) {
    rtInitAppEnvironment(1);
    const uint8_t* use_map = resolveMap(map);
    std::lock_guard<std::mutex> hold(cli_ini_lock);
    return iniReadStrLocked(file_name, section, key, buffer, buffer_size, default_text, use_map);
}

SQLSMALLINT CLI_iniReadShort(const char* file_name, const char* section, const char* key,
                             SQLSMALLINT default_value, const unsigned char* map) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%d", static_cast<int>(default_value));
    char buffer[80] = {0};
    CLI_iniReadStr(file_name, section, key, buffer, sizeof buffer, fallback, map);
    long value = std::strtol(buffer, nullptr, 10);
    return static_cast<SQLSMALLINT>(static_cast<uint16_t>(static_cast<unsigned long>(value)));
}

SQLINTEGER CLI_iniReadLong(const char* file_name, const char* section, const char* key,
                           SQLINTEGER default_value, const unsigned char* map) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%d", static_cast<int>(default_value));
    char buffer[80] = {0};
    CLI_iniReadStr(file_name, section, key, buffer, sizeof buffer, fallback, map);
    long value = std::strtol(buffer, nullptr, 10);
    return static_cast<SQLINTEGER>(static_cast<uint32_t>(static_cast<unsigned long>(value)));
}

SQLSMALLINT CLI_iniWriteStr(const char* file_name, const char* section, const char* key,
                            const char* value, const unsigned char* map) {
    rtInitAppEnvironment(1);
    const uint8_t* use_map = resolveMap(map);
    std::lock_guard<std::mutex> hold(cli_ini_lock);
    return iniWriteStrLocked(file_name, section, key, value, use_map);
}

SQLSMALLINT CLI_iniWriteShort(const char* file_name, const char* section, const char* key,
                              SQLSMALLINT value, const unsigned char* map) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return CLI_iniWriteStr(file_name, section, key, text, map);
}

SQLSMALLINT CLI_iniWriteLong(const char* file_name, const char* section, const char* key,
                             SQLINTEGER value, const unsigned char* map) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return CLI_iniWriteStr(file_name, section, key, text, map);
}
