// Bind files: the text form of a package (resources/bnd/FORMAT.md gives the
// format). The parser turns a file into the package facts and, for a static
// package, its sections with their SQL text and host-variable lists; the
// local server's bind stores what it returns.
//
// Every function here catches its own failures (memory included) and reports
// them through its result; no input makes it crash or throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum vyr_bind_isolation : uint8_t {
    VYR_BIND_ISO_CS = 0,
    VYR_BIND_ISO_RR = 1,
    VYR_BIND_ISO_UR = 2,
    VYR_BIND_ISO_RS = 3,
    VYR_BIND_ISO_NC = 4,
};

enum vyr_bind_package_kind : uint8_t {
    VYR_BIND_DYNAMIC = 0,  // sections prepared at run time (no-hold and hold ranges)
    VYR_BIND_STATIC = 1,   // sections with SQL text fixed in the file
};

enum vyr_bind_section_kind : uint8_t {
    VYR_SECTION_CURSOR = 0,   // OPEN with the input list, FETCH, CLOSE
    VYR_SECTION_EXECUTE = 1,  // one EXECUTE; outputs are the INTO markers
    VYR_SECTION_CALL = 2,     // CALL of the procedure named by the input list
};

// One host variable of a list: SQLDA type and length in bytes (a
// NUL-terminated string's length counts the NUL).
struct vyr_bind_host_var {
    std::string name;
    uint16_t sqltype = 0;
    uint32_t length = 0;
};

// One host-variable list; statement 0 means the section has no such list.
struct vyr_bind_host_list {
    uint16_t statement = 0;
    std::vector<vyr_bind_host_var> vars;
};

struct vyr_bind_section {
    uint16_t number = 0;  // 0: a statement the runtime runs without a section
    vyr_bind_section_kind kind = VYR_SECTION_CURSOR;
    bool descriptor = false;  // CALL: parameters come in the caller's SQLDA (list 1)
    vyr_bind_host_list input;
    vyr_bind_host_list output;
    std::string text;   // the SQL text with its ":NAME" host-variable markers
    uint32_t line = 0;  // line of the SECTION line in the file
};

struct vyr_bind_file {
    std::string package;         // "SQLL16N3"
    std::string creator;         // "NULLID"
    std::string token;           // consistency token, 8 characters
    std::string program_header;  // the program id's 8 header characters
    std::string level;           // the program id's level text, "01111"
    vyr_bind_isolation isolation = VYR_BIND_ISO_CS;
    vyr_bind_package_kind kind = VYR_BIND_DYNAMIC;
    // Dynamic packages: sections nohold_first..nohold_last without hold,
    // hold_first..hold_last with hold, and the EXECUTE IMMEDIATE section.
    uint16_t nohold_first = 0;
    uint16_t nohold_last = 0;
    uint16_t hold_first = 0;
    uint16_t hold_last = 0;
    uint16_t immediate = 0;
    std::vector<vyr_bind_section> sections;  // static packages, in file order
};

// Where and why a file was refused: line 1 is the first line; line 0 means
// the file as a whole (it could not be read, and the message says why).
struct vyr_bind_error {
    uint32_t line = 0;
    std::string message;
};

// One ":NAME" marker of an SQL text: offset of the colon and length of the
// marker, colon included. Quoted literals, delimited identifiers and
// comments are skipped.
struct vyr_host_marker {
    std::string name;
    size_t offset = 0;
    size_t length = 0;
};

// Outcomes of binding a bind file: the file cannot be read (tokens: its
// name, why) or is not valid (tokens: the line, what is wrong there).
constexpr int32_t VYR_SQLCODE_BIND_FILE_UNREADABLE = -1008;
constexpr int32_t VYR_SQLCODE_BIND_FILE_INVALID = -1009;

// Limits that keep a hostile file from exhausting memory.
constexpr size_t VYR_BIND_MAX_FILE_SIZE = 8u * 1024u * 1024u;
constexpr size_t VYR_BIND_MAX_TEXT_SIZE = 65536;
constexpr size_t VYR_BIND_MAX_LIST_VARS = 1024;

// Parses bind-file text. On success fills *file and returns true; on
// failure returns false with *error set and *file cleared. Either pointer
// may be null when the caller does not want it.
bool vyr_parseBindText(std::string_view text, vyr_bind_file* file, vyr_bind_error* error);

// Reads and parses the file at `path`.
bool vyr_parseBindFile(const char* path, vyr_bind_file* file, vyr_bind_error* error);

// The host-variable markers of `sql` in text order. False (with *error set
// when given) on an unterminated literal, identifier or comment, or a colon
// that begins no name.
bool vyr_scanHostMarkers(std::string_view sql, std::vector<vyr_host_marker>* markers,
                         std::string* error);

// The section with `number` (1 and up) of a static package, or null.
const vyr_bind_section* vyr_findBindSection(const vyr_bind_file& file, uint16_t number);

// The section or sectionless statement whose input or output list carries
// `statement`, or null.
const vyr_bind_section* vyr_findBindStatement(const vyr_bind_file& file, uint16_t statement);

// "CS", "RR", "UR", "RS" or "NC".
const char* vyr_bindIsolationName(vyr_bind_isolation isolation);
