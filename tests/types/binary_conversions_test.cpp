// Character and binary values for parameters and hexadecimal text both
// ways, with guard bytes after every target.
#include "conversion_fixture.h"
#include "types/numeric_conversions.h"

namespace {

using BinaryText = ConversionTest;

// One hexadecimal input with the size of its target. bytes_hex lists what must have been written
// even when rc is 1 or -1, because bytes converted before the stop remain.
struct hex_in_case {
    const char* text;
    SQLLEN target_length;
    int16_t rc;
    const char* state;
    const char* bytes_hex;
};

TEST_F(BinaryText, HexadecimalTextBecomesBytesUpToTheVariable) {
    const hex_in_case cases[] = {
        {"0A1", 5, 0, "", "0A"},  // an odd last digit is dropped
        {"ff00Ab", 3, 0, "", "FF00AB"},
        {"0A1B2C", 2, 1, "22001", "0A1B"},
        {"0a1B2", 2, 1, "22001", "0A1B"},
        {"", 4, 0, "", ""},
        {"0G", 4, -1, "22005", ""},
        {"0A 1", 4, -1, "22005", "0A"},  // bytes before the bad digit stay
    };
    for (const hex_in_case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        // Starts at a value no case expects, so a length word left unwritten fails the check, even
        // where zero bytes are expected.
        uint32_t length_word = 0xFFFF;
        int16_t rc =
            CLI_hexToBinary(target.data(), target.size(), &length_word, c.text, nullptr, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        EXPECT_TRUE(target.guardIntact());
        // Two digits make one byte: "0A1B" gives n = 2, so the length word must be 2 and the
        // target must still hold its fill from byte 2 on.
        const size_t n = std::strlen(c.bytes_hex) / 2;
        EXPECT_EQ(hexOf(target.data(), n), c.bytes_hex);
        EXPECT_EQ(length_word, n);
        EXPECT_TRUE(target.untouchedFrom(n));
    }
}

struct hex_out_case {
    const char* name;
    SQLLEN target_length;
    uint8_t nul;
    int16_t rc;
    const char* state;
    const char* text;  // digits written
};

TEST_F(BinaryText, BytesBecomeWholeHexadecimalPairs) {
    const uint8_t bytes[] = {0x0A, 0x1B, 0x2C};
    const hex_out_case cases[] = {
        {"room for all and the NUL", 7, 1, 0, "", "0A1B2C"},
        {"one short of the NUL", 6, 1, 1, "01004", "0A1B"},
        {"exactly without NUL", 6, 0, 0, "", "0A1B2C"},
        {"odd room", 5, 0, 1, "01004", "0A1B"},
        {"no room", 0, 1, 1, "01004", ""},
        {"room for the NUL only", 1, 1, 1, "01004", ""},
    };
    for (const hex_out_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        SQLLEN length = 0;
        int16_t rc =
            CLI_binaryToHex(target.chars(), target.size(), &length, bytes, 3, c.nul, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        // The length is that of the full text, 3 bytes times 2 digits, however little was written.
        // With 6 bytes of room and a NUL, only "0A1B" and the NUL fit, yet 6 is reported.
        EXPECT_EQ(length, 6);
        EXPECT_TRUE(target.guardIntact());
        // A target of no bytes cannot take even the NUL, so it is not looked for there.
        expectWrittenText(target, c.text, c.nul && c.target_length > 0);
    }
}

// Unlike hexadecimal text, which is cut with a warning, a character value that is too long fails.
// Five characters fill the five bytes exactly, since no NUL is stored; the length word carries the
// size instead.
TEST_F(BinaryText, ValuesLongerThanTheirVariableAreRefused) {
    GuardedBuffer target(5);
    uint32_t length_word = 0;
    EXPECT_EQ(
        CLI_copyCharValue(target.chars(), target.size(), &length_word, "hello", nullptr, &list_),
        0);
    EXPECT_EQ(target.text(5), "hello");
    EXPECT_EQ(length_word, 5u);
    // An explicit length overrides the NUL: only "abc" of "abcdef" is taken, so the value fits
    // although the whole text would not.
    const SQLLEN three = 3;
    EXPECT_EQ(
        CLI_copyCharValue(target.chars(), target.size(), &length_word, "abcdef", &three, &list_),
        0);
    EXPECT_EQ(target.text(3), "abc");
    EXPECT_EQ(length_word, 3u);
    EXPECT_EQ(states(), "");
    EXPECT_EQ(
        CLI_copyCharValue(target.chars(), target.size(), &length_word, "hello!", nullptr, &list_),
        -1);
    EXPECT_EQ(states(), "22001");
    clearStates();
    // -5 is neither a length nor SQL_NTS (-3), so it is refused as an invalid length.
    const SQLLEN negative = -5;
    EXPECT_EQ(
        CLI_copyCharValue(target.chars(), target.size(), &length_word, "x", &negative, &list_), -1);
    EXPECT_EQ(states(), "S1090");
    EXPECT_TRUE(target.guardIntact());
}

}  // namespace
