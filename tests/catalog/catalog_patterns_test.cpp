// Pattern kinds of catalog name arguments, over single- and double-byte
// code pages.

#include "catalog/dialects/catalog_patterns.h"

#include <gtest/gtest.h>

#include "base/codepage_scan.h"
#include "diag_list_fixture.h"

namespace {

class PatternKinds : public DiagListTest {
protected:
    void SetUp() override {
        DiagListTest::SetUp();
        ASSERT_EQ(CLI_loadCodePageMap(&sjis_, &list_), 0);
        ASSERT_EQ(CLI_loadCodePageMap(&utf8_, &list_), 0);
    }
    void TearDown() override {
        CLI_freeCodePageMap(&sjis_);
        CLI_freeCodePageMap(&utf8_);
        DiagListTest::TearDown();
    }
    cli_codepage_holder sjis_{nullptr, CLI_CP_SJIS};
    cli_codepage_holder utf8_{nullptr, CLI_CP_UTF8};
};

TEST_F(PatternKinds, SingleByteNames) {
    struct {
        const char* pattern;
        uint8_t underscore;
        cli_pattern_kind kind;
    } cases[] = {
        {nullptr, 1, CLI_PATTERN_ALL}, {"%", 1, CLI_PATTERN_ALL},
        {"", 1, CLI_PATTERN_EXACT},    {"EMPLOYEE", 1, CLI_PATTERN_EXACT},
        {"%%", 1, CLI_PATTERN_LIKE},   {"A\\%", 1, CLI_PATTERN_LIKE},
        {"EMP%", 1, CLI_PATTERN_LIKE}, {"A_B", 1, CLI_PATTERN_LIKE},
        {"A_B", 0, CLI_PATTERN_EXACT}, {"_", 1, CLI_PATTERN_LIKE},
        {"_", 0, CLI_PATTERN_EXACT},   {"% ", 1, CLI_PATTERN_LIKE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLI_classifySearchPattern(c.pattern, CLI_CP_UTF8, utf8_.map, c.underscore),
                  c.kind)
            << (c.pattern != nullptr ? c.pattern : "(null)") << " underscore " << int(c.underscore);
    }
}

TEST_F(PatternKinds, DoubleBytePercentAndUnderscoreUnder943) {
    const char percent[] = "AB\x81\x93";         // the double-byte percent sign
    const char underscore[] = "A\x81\x51";       // the double-byte underscore
    const char trail_underscore[] = "\x83\x5F";  // one character whose trail byte is '_'
    const uint8_t* map = sjis_.map;
    EXPECT_EQ(CLI_classifySearchPattern(percent, CLI_CP_SJIS, map, 1), CLI_PATTERN_LIKE);
    EXPECT_EQ(CLI_classifySearchPattern(underscore, CLI_CP_SJIS, map, 1), CLI_PATTERN_LIKE);
    EXPECT_EQ(CLI_classifySearchPattern(underscore, CLI_CP_SJIS, map, 0), CLI_PATTERN_EXACT);
    EXPECT_EQ(CLI_classifySearchPattern(trail_underscore, CLI_CP_SJIS, map, 1), CLI_PATTERN_EXACT)
        << "a trail byte is not a wildcard";
    // A page without a double-byte percent sign takes the same bytes as a name.
    EXPECT_EQ(CLI_classifySearchPattern(percent, CLI_CP_LATIN1, map, 1), CLI_PATTERN_EXACT);
    // Without a map every byte is a character of its own.
    EXPECT_EQ(CLI_classifySearchPattern(trail_underscore, CLI_CP_SJIS, nullptr, 1),
              CLI_PATTERN_LIKE);
}

TEST_F(PatternKinds, LongerCharactersAreNeverWildcards) {
    // U+FF05 FULLWIDTH PERCENT SIGN is three bytes in UTF-8.
    EXPECT_EQ(CLI_classifySearchPattern("A\xEF\xBC\x85", CLI_CP_UTF8, utf8_.map, 1),
              CLI_PATTERN_EXACT);
    EXPECT_EQ(CLI_patternHasWildcard(nullptr, CLI_CP_UTF8, utf8_.map, 1), 0);
}

}  // namespace
