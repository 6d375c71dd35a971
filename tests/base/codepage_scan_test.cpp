// The code-page map and the character scanner on UTF-8, ISO-8859-1 and 943.

#include "base/codepage_scan.h"

#include <vector>

#include "base/string_rules.h"
#include "base_fixture.h"

namespace {

// Walks text one character at a time through CLI_nextChar and checks which bytes are taken
// together under each code page, and without a map. The helper scan() turns a text into a list of
// first bytes and lengths, which the table-driven test compares with what it expects. The
// CodePages fixture loads its three maps in a fixed order before a test and frees them before the
// base fixture is torn down. The remaining tests use the same maps for blank trimming, or need no
// map, as for keyword matching and the two-byte wildcards.
struct scanned {
    std::string first_bytes;  // first byte of each character
    std::vector<int> lengths;
};

// Scans to the terminator; the cursor must end on it.
scanned scan(const uint8_t* map, const char* text) {
    scanned out;
    const char* cursor = text;
    // The bound ends the loop even if the cursor stops advancing. A text of 100 or more characters
    // would leave the loop before its terminator is checked, so the inputs must stay shorter.
    for (int guard = 0; guard < 100; ++guard) {
        uint8_t b1 = 0, b2 = 0, b3 = 0, b4 = 0;
        int16_t length = 0;
        const char* before = cursor;
        // A true result means the cursor stands on the terminator and nothing was read. False
        // means that one character was consumed.
        if (CLI_nextChar(map, &cursor, &b1, &b2, &b3, &b4, &length)) {
            EXPECT_EQ(cursor, before) << "moved past the terminator";
            break;
        }
        // The reported length must equal the distance moved, or a caller that copies by length
        // would drift from the cursor.
        EXPECT_EQ(cursor - before, length);
        out.first_bytes += static_cast<char>(b1);
        out.lengths.push_back(length);
    }
    return out;
}

class CodePages : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The order matters: the accessors below pick the maps by position, 0, 1 and 2.
        for (uint32_t cp : {CLI_CP_UTF8, CLI_CP_LATIN1, CLI_CP_SJIS}) {
            cli_codepage_holder holder{nullptr, cp};
            ASSERT_EQ(CLI_loadCodePageMap(&holder, &list_), 0) << cp;
            holders_.push_back(holder);
        }
    }
    void TearDown() override {
        for (auto& holder : holders_) CLI_freeCodePageMap(&holder);
        FrameTest::TearDown();
    }
    const uint8_t* utf8() { return holders_[0].map; }
    const uint8_t* latin1() { return holders_[1].map; }
    const uint8_t* sjis() { return holders_[2].map; }
    std::vector<cli_codepage_holder> holders_;
};

TEST_F(CodePages, CharactersAreReadWholeOnlyWithValidTrailBytes) {
    // A lead byte without a valid trail byte counts as a character of its own, so the byte after
    // it stays visible. In UTF-8 c3 27 27 gives lengths 1, 1, 1 and neither quote is swallowed. In
    // 943 the pair 95 5c is one character of length 2, so its second byte is not seen as a
    // backslash. A lead byte right before the terminator has length 1, which keeps the scan inside
    // the text.
    struct {
        const char* name;
        int page;  // 0 UTF-8, 1 ISO-8859-1, 2 943, 3 no map
        const char* text;
        std::string firsts;
        std::vector<int> lengths;
    } cases[] = {
        {"utf8 two bytes", 0, "a\xc3\xa9'", "a\xc3'", {1, 2, 1}},
        {"utf8 three and four", 0, "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\xf0", {3, 4}},
        {"utf8 lead before quote", 0, "\xc3''", "\xc3''", {1, 1, 1}},
        {"utf8 lead before underscore", 0, "\xc3_", "\xc3_", {1, 1}},
        {"utf8 truncated at end", 0, "x\xe2\x82", "x\xe2\x82", {1, 1, 1}},
        {"utf8 stray trail byte", 0, "\xa9'", "\xa9'", {1, 1}},
        {"latin1 high bytes", 1, "\xe9\xe8'", "\xe9\xe8'", {1, 1, 1}},
        {"943 lead and trail", 2, "\x82\xa0'", "\x82'", {2, 1}},
        {"943 trail that looks like backslash", 2, "\x95\x5c'", "\x95'", {2, 1}},
        {"943 lead before quote", 2, "\x81''", "\x81''", {1, 1, 1}},
        {"943 lead before blank", 2, "\x81 x", "\x81 x", {1, 1, 1}},
        {"943 truncated at end", 2, "A\x82", "A\x82", {1, 1}},
        {"943 half-width katakana", 2, "\xb1\xb2", "\xb1\xb2", {1, 1}},
        {"no map", 3, "\x82\xa0", "\x82\xa0", {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 3 passes a null map, under which 82 a0 is read as two single bytes instead of one
        // pair.
        const uint8_t* map = c.page == 0   ? utf8()
                             : c.page == 1 ? latin1()
                             : c.page == 2 ? sjis()
                                           : nullptr;
        scanned got = scan(map, c.text);
        EXPECT_EQ(got.first_bytes, c.firsts);
        EXPECT_EQ(got.lengths, c.lengths);
    }
}

TEST_F(CodePages, TrailBytesAreHandedOut) {
    const char* cursor = "\xf0\x9f\x98\x80";
    uint8_t b[4] = {};
    int16_t length = 0;
    EXPECT_FALSE(CLI_nextChar(utf8(), &cursor, &b[0], &b[1], &b[2], &b[3], &length));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(b[0], 0xf0);
    EXPECT_EQ(b[1], 0x9f);
    EXPECT_EQ(b[2], 0x98);
    EXPECT_EQ(b[3], 0x80);
    // Null outputs for the trail bytes are allowed.
    cursor = "\x82\xa0";
    EXPECT_FALSE(CLI_nextChar(sjis(), &cursor, &b[0], nullptr, nullptr, nullptr, &length));
    EXPECT_EQ(length, 2);
    // The cursor moved past both bytes in the call before, so this one finds the terminator.
    EXPECT_TRUE(CLI_nextChar(sjis(), &cursor, &b[0], nullptr, nullptr, nullptr, &length));
}

TEST(CodePageScan, ByteBelow0x80IsSingleWhateverTheMapSays) {
    uint8_t map[CLI_CODEPAGE_MAP_SIZE] = {};
    // Sets the odd entry of each pair for all 256 byte values. The last index written is 2 * 255 +
    // 1 = 511.
    for (int b = 0; b < 256; ++b) map[2 * b + 1] = 2;
    EXPECT_EQ(scan(map, "ab").lengths, (std::vector<int>{1, 1}));
}

TEST_F(CodePages, TrailingBlanksAfterMultiByteCharacters) {
    // Trimming works in place, so the text must be a writable array and not a pointer to a
    // literal.
    char sjis_text[] = "\x82\xa0\x82\xa2  ";
    CLI_trimTrailingBlanks(sjis_text, sjis());
    EXPECT_STREQ(sjis_text, "\x82\xa0\x82\xa2");
    char utf8_text[] = " \xc3\xa9 \xc3\xa9   ";
    // Blanks go from both ends, while the one between the two characters stays.
    CLI_trimBlanks(utf8_text, utf8());
    EXPECT_STREQ(utf8_text, "\xc3\xa9 \xc3\xa9");
}

TEST_F(CodePages, UnknownCodePageFailsWithSystemError) {
    cli_codepage_holder holder{nullptr, 4711};
    EXPECT_EQ(CLI_loadCodePageMap(&holder, &list_), -1);
    // The failed load also leaves a record with this state in list_, besides returning -1.
    EXPECT_EQ(states(), "58004");
    EXPECT_NE(holder.map, nullptr);  // its owner frees it
    CLI_freeCodePageMap(&holder);
    EXPECT_EQ(holder.map, nullptr);
}

TEST(Keywords, MatchKeyword) {
    EXPECT_EQ(CLI_matchKeyword("SELECT", "select", 6), 1);
    // Only the given six bytes are compared, so the text may run on behind the keyword.
    EXPECT_EQ(CLI_matchKeyword("SELECT", "SeLeCt * from t", 6), 1);
    // The length must equal that of the keyword: 5 is too short for SELECT, and 7 in the next
    // check too long.
    EXPECT_EQ(CLI_matchKeyword("SELECT", "select", 5), 0);
    EXPECT_EQ(CLI_matchKeyword("SELECT", "selects", 7), 0);
    // The sixth byte here is the terminator, which does not match the final T.
    EXPECT_EQ(CLI_matchKeyword("SELECT", "selec", 6), 0);
    EXPECT_EQ(CLI_matchKeyword("CALL", "\xc3\xa1ll", 4), 0);
}

TEST(DbcsWildcards, PercentAndUnderscore) {
    // Starting from ones proves that the zeros expected for 850 were written by the calls.
    uint8_t percent[2] = {1, 1}, underscore[2] = {1, 1};
    CLI_getDbcsPercent(percent, 850);
    CLI_getDbcsUnderscore(underscore, 850);
    // The OR is zero only if all four bytes are zero.
    EXPECT_EQ(percent[0] | percent[1] | underscore[0] | underscore[1], 0);
    CLI_getDbcsPercent(percent, 13488);
    CLI_getDbcsUnderscore(underscore, 13488);
    EXPECT_EQ(percent[0], 0xFF);
    EXPECT_EQ(percent[1], 0x05);
    EXPECT_EQ(underscore[0], 0xFF);
    EXPECT_EQ(underscore[1], 0x3F);
}

}  // namespace
