/*
 * Checks the byte map that bindGetCodePageMap fills for a code page. Each test loads a map into a
 * pre-filled map_result and walks the 256 byte values, comparing the stored length and class with
 * ranges written out in the test. The multi-byte pages also check the scratch value, and the last
 * test covers refused page numbers and null pointers.
 */
#include "vyrabind.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct map_result {
    int rc;
    uint16_t scratch;
    uint8_t map[512];
    // A byte value owns two neighbouring entries, the class first and the length after it: 0xC2 is
    // 194, so its class is map[388] and its length map[389]. The index must stay below 256.
    uint8_t length(unsigned b) const { return map[2 * b + 1]; }
    uint8_t char_class(unsigned b) const { return map[2 * b]; }
};

map_result load(uint32_t code_page) {
    map_result r{};
    // 0xEE is no length that the tests expect, so an entry left unwritten by the call shows up as
    // a mismatch.
    std::memset(r.map, 0xEE, sizeof(r.map));
    r.rc = bindGetCodePageMap(code_page, &r.scratch, r.map);
    return r;
}

}  // namespace

TEST(CodePageMap, Utf8LengthsByLeadByte) {
    map_result r = load(1208);
    ASSERT_EQ(r.rc, 0);
    for (unsigned b = 0; b < 256; ++b) {
        uint8_t expected = (b >= 0xC2 && b <= 0xDF)   ? 2
                           : (b >= 0xE0 && b <= 0xEF) ? 3
                           : (b >= 0xF0 && b <= 0xF4) ? 4
                                                      : 1;
        EXPECT_EQ(r.length(b), expected) << std::hex << b;
        // Length 1 alone does not make a byte valid: 0x41 is SINGLE and 0xC3 is LEAD, but 0x80 and
        // 0xC0 have length 1 and are INVALID.
        uint8_t expected_class = b < 0x80       ? BIND_CHAR_SINGLE
                                 : expected > 1 ? BIND_CHAR_LEAD
                                                : BIND_CHAR_INVALID;
        EXPECT_EQ(r.char_class(b), expected_class) << std::hex << b;
    }
    EXPECT_EQ(r.scratch, 4);
}

TEST(CodePageMap, ShiftJisLeadBytes) {
    map_result r = load(943);
    ASSERT_EQ(r.rc, 0);
    for (unsigned b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(r.length(b), lead ? 2 : 1) << std::hex << b;
        // Only lead or not lead is compared here, so the class of a non-lead byte such as 0x80 is
        // left open.
        EXPECT_EQ(r.char_class(b) == BIND_CHAR_LEAD, lead) << std::hex << b;
    }
    // Quote, blank and half-width katakana are single bytes.
    EXPECT_EQ(r.char_class('\''), BIND_CHAR_SINGLE);
    EXPECT_EQ(r.char_class(0xB1), BIND_CHAR_SINGLE);
    EXPECT_EQ(r.scratch, 2);
}

TEST(CodePageMap, SingleBytePagesAndUnknownPages) {
    for (uint32_t code_page : {819u, 850u, 437u, 1252u, 912u}) {
        map_result r = load(code_page);
        ASSERT_EQ(r.rc, 0) << code_page;
        for (unsigned b = 0; b < 256; ++b) {
            EXPECT_EQ(r.length(b), 1) << code_page << " byte " << b;
            EXPECT_EQ(r.char_class(b), BIND_CHAR_SINGLE) << code_page << " byte " << b;
        }
    }
    for (uint32_t code_page : {0u, 1u, 37u, 99999u}) {
        EXPECT_NE(load(code_page).rc, 0) << code_page;
    }
    uint8_t map[512];
    // The map pointer is required; the next call shows that the scratch pointer may be null.
    EXPECT_NE(bindGetCodePageMap(1208, nullptr, nullptr), 0);
    EXPECT_EQ(bindGetCodePageMap(1208, nullptr, map), 0);
}
