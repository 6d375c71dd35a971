// Fuzzer of the connection-string parser and the output string.
//
// Input: a selector byte (bits 0-1: the UTF-8, Latin-1 or double-byte code
// page and its map, or no map), then the connection string (read up to its
// first NUL, as the driver reads it).
//
// Parsing never fails without a memory failure; every given value keeps to
// its keyword's limit and holds no ';'; MODE is SHARE or EXCLUSIVE. The
// output string, parsed again, gives the same keywords the same values.
// fuzz-link: vyrcli_obj vyrrt
// fuzz-corpus: tests/fuzz/corpus/connect_string
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/codepage_scan.h"
#include "base/memory.h"
#include "connect/connect_keywords.h"

namespace {

constexpr uint32_t kPages[3] = {CLI_CP_UTF8, CLI_CP_LATIN1, CLI_CP_SJIS};
uint8_t* g_maps[3] = {nullptr, nullptr, nullptr};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "connect_string_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int i = 0; i < 3; ++i)
        check(CLI_loadCodePageMap(&g_maps[i], kPages[i], nullptr) == 0, "no code-page map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int selector = data[0] & 3;
    const uint8_t* map = selector == 3 ? nullptr : g_maps[selector];
    const uint32_t code_page = selector == 3 ? CLI_CP_LATIN1 : kPages[selector];
    const std::string text(reinterpret_cast<const char*>(data + 1),
                           strnlen(reinterpret_cast<const char*>(data + 1), size - 1));

    cli_connect_values values;
    check(CLI_resetConnectValues(&values, nullptr) == 0, "reset failed");
    check(CLI_parseConnectString(text.c_str(), &values, map, code_page, nullptr) == 0,
          "parse failed");
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        if (!values.given[row]) continue;
        const char* value = CLI_connectValue(&values, row);
        const size_t limit = cli_connect_keywords[row].limit;
        check(value[0] != '\0', "an empty value is given");
        check(limit == 0 || std::strlen(value) <= limit, "a value longer than its limit");
        check(std::strchr(value, ';') == nullptr, "a value holds ';'");
        check(cli_connect_keywords[row].source != CLI_KW_FILE_ONLY, "a file-only keyword taken");
    }
    const char* mode = CLI_connectValue(&values, CLI_KW_MODE);
    check(std::strcmp(mode, "SHARE") == 0 || std::strcmp(mode, "EXCLUSIVE") == 0, "a bad MODE");

    char* built = nullptr;
    size_t length = 0;
    check(CLI_buildConnectString(&values, &built, &length, nullptr) == 0, "build failed");
    check(std::strlen(built) == length, "the output length is wrong");
    cli_connect_values again;
    check(CLI_resetConnectValues(&again, nullptr) == 0, "reset failed");
    check(CLI_parseConnectString(built, &again, map, code_page, nullptr) == 0, "reparse failed");
    check(!again.unknown_attribute, "the output string holds an unknown attribute");
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        check(again.given[row] == values.given[row], "the output string gives other keywords");
        if (values.given[row])
            check(std::strcmp(CLI_connectValue(&again, row), CLI_connectValue(&values, row)) == 0,
                  "the output string gives another value");
    }
    CLI_freeMemory(&built, nullptr);
    return 0;
}
