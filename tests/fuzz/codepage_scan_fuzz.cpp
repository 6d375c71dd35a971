// Fuzzer of the character scanner and the string rules built on it.
//
// Input: a selector byte (bits 0-1: the UTF-8, Latin-1 or double-byte map,
// or none), four bytes of lengths for the copy-out, then the text.
//
// The scanner never reads past the terminating NUL (the text sits in a
// buffer of exactly its length plus the NUL), gives characters of 1 to 4
// bytes and always advances; a character never swallows a NUL, blank, quote
// or line feed. Blank trimming keeps the text between the blanks it drops.
// Copy-out writes only into a buffer of exactly the given length.
// fuzz-link: vyrcli_obj vyrrt
// fuzz-corpus: tests/fuzz/corpus/codepage_scan
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/codepage_scan.h"
#include "base/string_rules.h"

namespace {

uint8_t* g_maps[3] = {nullptr, nullptr, nullptr};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "codepage_scan_fuzz: %s\n", what);
        std::abort();
    }
}

bool validTrail(const uint8_t* map, uint8_t t) {
    if (map == g_maps[0]) return t >= 0x80 && t <= 0xBF;
    return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
}

// A copy of the text in a heap block of exactly its length plus the NUL.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void scanAll(const uint8_t* map, const std::string& text) {
    std::unique_ptr<char[]> buffer = exactCopy(text);
    const char* cursor = buffer.get();
    const char* end = buffer.get() + text.size();
    for (;;) {
        const char* before = cursor;
        uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        int16_t length = -1;
        bool at_end =
            CLI_nextChar(map, &cursor, &bytes[0], &bytes[1], &bytes[2], &bytes[3], &length);
        check(length >= 1 && length <= 4, "a character length outside 1..4");
        if (at_end) {
            check(before == end && cursor == end && bytes[0] == 0, "the end came before the NUL");
            break;
        }
        check(cursor == before + length, "the cursor did not advance by the length");
        check(cursor <= end, "the cursor passed the terminating NUL");
        for (int16_t k = 0; k < length; ++k)
            check(bytes[k] == static_cast<uint8_t>(before[k]),
                  "a character byte differs from the text");
        for (int16_t k = length; k < 4; ++k) check(bytes[k] == 0, "an unused byte is not zero");
        if (length > 1) {
            check(map != nullptr && static_cast<uint8_t>(before[0]) >= 0x80,
                  "a multi-byte character without a lead byte");
            for (int16_t k = 1; k < length; ++k) {
                const uint8_t t = bytes[k];
                check(validTrail(map, t), "an invalid trail byte was taken");
                check(t != 0 && t != ' ' && t != '\'' && t != '"' && t != '\n',
                      "a character swallowed a delimiter");
            }
        }
        // The same scan without the optional outputs.
        const char* again = before;
        uint8_t first = 0;
        int16_t length2 = 0;
        CLI_nextChar(map, &again, &first, nullptr, nullptr, nullptr, &length2);
        check(again == cursor && length2 == length && first == bytes[0],
              "the short form scans differently");
    }
}

void checkTrim(const uint8_t* map, const std::string& text) {
    std::unique_ptr<char[]> buffer = exactCopy(text);
    CLI_trimBlanks(buffer.get(), map);
    const std::string kept(buffer.get());
    const std::string whole = text.substr(0, text.find('\0'));
    size_t lead = 0;
    while (lead < whole.size() && (whole[lead] == ' ' || whole[lead] == '\t')) ++lead;
    check(whole.compare(lead, kept.size(), kept) == 0, "trimming changed the kept text");
    const std::string dropped = whole.substr(lead + kept.size());
    check(dropped.find_first_not_of(' ') == std::string::npos, "trimming dropped more than blanks");
    check(kept.empty() || (kept[0] != ' ' && kept[0] != '\t'), "a leading blank stayed");
    check(kept.empty() || kept.back() != ' ', "a trailing blank stayed");
}

// Lengths from a byte: a few negative values, SQL_NTS among them.
SQLLEN lengthOf(uint8_t b, size_t text_size) {
    switch (b % 8) {
        case 0: return SQL_NTS;
        case 1: return -5;
        case 2: return 0;
        case 3: return static_cast<SQLLEN>(text_size);
        default: return static_cast<SQLLEN>(b / 8 % 32);
    }
}

void checkCopyOut(const uint8_t* lengths, const std::string& text) {
    const SQLLEN buffer_length =
        (lengths[0] & 0x80) != 0 ? -1 - (lengths[0] & 3) : (lengths[0] & 0x3F);
    SQLLEN source_length = lengthOf(lengths[1], text.size());
    const uint8_t nul_terminate = lengths[2] & 1;
    const SQLULEN max_length = (lengths[2] >> 1) % 40;
    const bool null_source = lengths[3] == 0xFF;

    // The source: exactly its length bytes (SQL_NTS: up to and with the NUL).
    std::string source_text = text;
    if (source_length == SQL_NTS) source_text = text.substr(0, text.find('\0'));
    if (source_length >= 0 && static_cast<size_t>(source_length) > text.size())
        source_length = static_cast<SQLLEN>(text.size());
    std::unique_ptr<char[]> source = exactCopy(source_text);
    const size_t source_bytes = source_length == SQL_NTS ? source_text.size() + 1
                                : source_length > 0      ? static_cast<size_t>(source_length)
                                                         : 0;
    std::unique_ptr<char[]> exact(new char[source_bytes > 0 ? source_bytes : 1]);
    std::memcpy(exact.get(), source.get(), source_bytes);
    const char* src = null_source ? nullptr : exact.get();

    const size_t out_size = buffer_length > 0 ? static_cast<size_t>(buffer_length) : 0;
    std::unique_ptr<char[]> out(new char[out_size + 1]);  // the extra byte is the canary
    std::memset(out.get(), 0x5A, out_size + 1);
    SQLLEN length_out = -12345;
    int rc = CLI_copyStringOut(out.get(), buffer_length, &length_out, src, source_length,
                               nul_terminate, 2, max_length, nullptr);
    check(static_cast<uint8_t>(out[out_size]) == 0x5A, "copy-out wrote past the buffer");

    if (buffer_length < 0 || (src == nullptr && source_length != 0)) {
        check(rc == -1 && length_out == -12345, "a refused copy-out answered");
        for (size_t i = 0; i < out_size; ++i) check(out[i] == 0x5A, "a refused copy-out wrote");
        return;
    }
    SQLLEN full = 0;
    if (src != nullptr)
        full = source_length == SQL_NTS ? static_cast<SQLLEN>(source_text.size())
                                        : (source_length > 0 ? source_length : 0);
    SQLLEN value = full;
    if (max_length > 0) {
        const SQLLEN limit = static_cast<SQLLEN>(nul_terminate != 0 ? max_length - 1 : max_length);
        if (value > limit) value = limit;
    }
    check(length_out == value, "the length out is not the value's length");
    const SQLLEN room = nul_terminate != 0 ? buffer_length - 1 : buffer_length;
    const SQLLEN copied = room < value ? (room > 0 ? room : 0) : value;
    check(rc == (room < value ? 1 : 0), "copy-out gave the wrong return code");
    if (copied > 0)
        check(std::memcmp(out.get(), src, static_cast<size_t>(copied)) == 0, "copied bytes differ");
    if (nul_terminate != 0 && buffer_length > 0)
        check(out[static_cast<size_t>(copied)] == '\0', "the copy is not NUL-terminated");

    // The 16-bit form, on a fresh buffer of the same size.
    std::memset(out.get(), 0x5A, out_size + 1);
    SQLSMALLINT short_out = -123;
    int rc2 = CLI_copyStringOutShort(out.get(), static_cast<SQLSMALLINT>(buffer_length), &short_out,
                                     src, static_cast<SQLSMALLINT>(source_length), nul_terminate, 2,
                                     max_length, nullptr);
    check(static_cast<uint8_t>(out[out_size]) == 0x5A, "short copy-out wrote past the buffer");
    check(rc2 == rc && short_out == static_cast<SQLSMALLINT>(value), "the short form differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint32_t pages[3] = {CLI_CP_UTF8, CLI_CP_LATIN1, CLI_CP_SJIS};
    for (int i = 0; i < 3; ++i)
        check(CLI_loadCodePageMap(&g_maps[i], pages[i], nullptr) == 0, "no code-page map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t* map = (data[0] & 3) == 3 ? nullptr : g_maps[data[0] & 3];
    const std::string raw(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string text = raw.substr(0, raw.find('\0'));
    scanAll(map, text);
    checkTrim(map, text);
    checkCopyOut(data + 1, raw.size() < 32767 ? raw : raw.substr(0, 32767));
    return 0;
}
