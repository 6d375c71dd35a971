// Fuzzer of the bind-file parser: any input is either read or refused with
// a message and a line of the input; an accepted file is self-consistent.
// fuzz-sources: platform/abind/bind_file.cpp platform/sys/files.cpp
// fuzz-corpus: resources/bnd
#include "abind/bind_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    vyr_bind_file file;
    vyr_bind_error error;
    if (!vyr_parseBindText(text, &file, &error)) {
        size_t lines = 1;
        for (char c : text) {
            lines += c == '\n';
        }
        if (error.message.empty() || error.line > lines + 1) {
            std::abort();
        }
        return 0;
    }
    if (file.token.size() != 8 || file.package.empty()) {
        std::abort();
    }
    for (const vyr_bind_section& s : file.sections) {
        std::vector<vyr_host_marker> markers;
        if (s.text.empty() || !vyr_scanHostMarkers(s.text, &markers, nullptr)) {
            std::abort();
        }
        for (const vyr_host_marker& m : markers) {
            if (m.offset + m.length > s.text.size() || s.text[m.offset] != ':') {
                std::abort();
            }
        }
        if (s.number != 0 && vyr_findBindSection(file, s.number) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
