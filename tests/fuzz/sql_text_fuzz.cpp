// Fuzzer of the statement-text preparation: escape translation, the marker
// pass, classification, the COUNT rewrite and the appended clauses.
//
// Input: a selector byte (bits 0-1: the UTF-8, Latin-1 or double-byte map,
// or none; bit 2 COUNT rewrite; bit 3 numbered markers; bit 4 double quotes
// as strings; bit 5 period after blank; bit 6 midnight and zero-date
// timestamps; bit 7 a small output buffer), a byte choosing the server
// class, then the text.
//
// The preparation answers 0 or -1, never writes past its output buffer (a
// canary follows it), on success leaves a NUL-terminated text inside it, a
// known statement kind and a marker count no larger than the text's
// question marks. The translator with a CALL literal list keeps the list
// consistent.
// fuzz-link: vyrcli_obj vyrrt
// fuzz-corpus: tests/fuzz/corpus/sql_text
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/codepage_scan.h"
#include "base/handle_blocks.h"
#include "base/memory.h"
#include "exec/escape_translate.h"
#include "exec/sql_text_prepare.h"

namespace {

uint8_t* g_maps[3] = {nullptr, nullptr, nullptr};
constexpr uint8_t CANARY = 0x5A;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "sql_text_fuzz: %s\n", what);
        std::abort();
    }
}

void prepare(const uint8_t* map, uint8_t selector, uint32_t server_class,
             const std::string& text) {
    const int32_t capacity = (selector & 0x80) != 0 ? 64 : 32766;
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(capacity) + 1]);
    std::memset(out.get(), CANARY, static_cast<size_t>(capacity) + 1);
    std::unique_ptr<char[]> escape(new char[CLI_DBC_WORK_BUFFER_SIZE]);
    int16_t kind = -1;
    uint32_t cursor_offset = 0;
    int32_t markers = -1, numbered = -1;
    uint8_t return_value = 0, data_stmt = 9;
    const uint8_t timestamps = (selector >> 6) & 1;
    const int16_t rc = CLI_prepareSqlText(
        nullptr, text.c_str(), SQL_NTS, &kind, map, &cursor_offset, out.get(), capacity,
        server_class, 0, &markers, &numbered, (selector >> 2) & 1, timestamps, timestamps,
        (selector >> 4) & 1, (selector >> 3) & 1, &return_value, nullptr, escape.get(), &data_stmt,
        (selector & 0x20) != 0 ? 7 : 0, 0, (selector >> 5) & 1, "D1", 0, nullptr);
    check(static_cast<uint8_t>(out[capacity]) == CANARY, "the preparation wrote past its buffer");
    check(rc == 0 || rc == -1, "the preparation answered neither 0 nor -1");
    if (rc != 0) return;
    const size_t length = strnlen(out.get(), static_cast<size_t>(capacity));
    check(length < static_cast<size_t>(capacity), "the prepared text is not NUL-terminated");
    check(kind >= 0 && kind <= 28 && kind != 4 && kind != 21, "an unknown statement kind");
    check(data_stmt <= 1, "a data-statement flag other than 0 or 1");
    size_t questions = 0;
    for (char c : text) questions += c == '?';
    check(markers >= 0 && static_cast<size_t>(markers) <= questions,
          "more markers than question marks");
    if (kind == 9 || kind == 20) check(cursor_offset <= length, "a cursor offset past the text");
}

void translateCall(const uint8_t* map, uint32_t server_class, const std::string& text) {
    cli_ptr_array list{0, 0, nullptr};
    char out[512];
    std::memset(out, CANARY, sizeof out);
    int32_t length = 0;
    const char* cursor = text.c_str();
    uint8_t return_value = 0;
    const int16_t rc = CLI_translateEscapes(&cursor, out, 511, &length, map, server_class, 0, 0, 0,
                                            0, &return_value, &list, 0, nullptr);
    check(static_cast<uint8_t>(out[511]) == CANARY, "the translation wrote past its buffer");
    if (rc == 0) check(length < 511 && out[length] == '\0', "the translation is not terminated");
    check(list.used >= 0 && list.used <= list.capacity, "the CALL literal list is inconsistent");
    for (int32_t i = 0; i < list.used; ++i) {
        const auto* var = static_cast<const cli_sqlvar*>(list.slots[i]);
        check(var != nullptr && var->sqldata != nullptr, "a CALL literal without data");
    }
    for (int32_t i = 0; i < list.capacity; ++i) CLI_freeMemory(&list.slots[i], nullptr);
    CLI_freeMemory(&list.slots, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint32_t pages[3] = {CLI_CP_UTF8, CLI_CP_LATIN1, CLI_CP_SJIS};
    for (int i = 0; i < 3; ++i)
        check(CLI_loadCodePageMap(&g_maps[i], pages[i], nullptr) == 0, "no code-page map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 32767) return 0;
    const uint8_t* map = (data[0] & 3) == 3 ? nullptr : g_maps[data[0] & 3];
    const uint32_t server_class = 1u << (data[1] % 22);
    const std::string raw(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string text = raw.substr(0, raw.find('\0'));
    prepare(map, data[0], server_class, text);
    translateCall(map, server_class, text);
    return 0;
}
