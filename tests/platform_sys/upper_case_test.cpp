#include "sys_test_env.h"
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string upper(uint32_t code_page, std::string text) {
    EXPECT_EQ(osToUpper(static_cast<uint32_t>(text.size()), code_page, text.data()), 0);
    return text;
}

}  // namespace

TEST(ToUpper, ByCodePage) {
    struct row {
        uint32_t code_page;
        std::string in;
        std::string out;
    };
    const row rows[] = {
        {819, "select * from t1", "SELECT * FROM T1"},
        // Latin-1: a-grave, e-acute, o-diaeresis, thorn upper-case; the
        // division sign, sharp s and y-diaeresis have no capital here.
        {819, "\xE0\xE9\xF6\xFE", "\xC0\xC9\xD6\xDE"},
        {819, "\xF7\xDF\xFF", "\xF7\xDF\xFF"},
        {1252, "\x9A\x9C\x9E\xFF\xE9", "\x8A\x8C\x8E\x9F\xC9"},
        {850, "abc\xE9", "ABC\xE9"},
        // UTF-8: ASCII and the Latin-1 letters; y-diaeresis becomes U+0178.
        {1208, "caf\xC3\xA9 \xC3\xB6l", "CAF\xC3\x89 \xC3\x96L"},
        {1208, "\xC3\xBF", "\xC5\xB8"},
        {1208, "\xC3\xB7\xC3\x9F", "\xC3\xB7\xC3\x9F"},
        // A three-byte character (Euro sign) and a four-byte one stay whole.
        {1208,
         "a\xE2\x82\xAC"
         "b\xF0\x9F\x98\x80"
         "c",
         "A\xE2\x82\xAC"
         "B\xF0\x9F\x98\x80"
         "C"},
        // Malformed bytes are left alone and do not hide the next letter.
        {1208,
         "\xC3"
         "a\xA9"
         "b",
         "\xC3"
         "A\xA9"
         "B"},
        // Shift-JIS: the trail byte 0x61 ('a') of a double-byte character is
        // not upper-cased; full-width letters stay as they are.
        {943,
         "a\x83\x61"
         "b",
         "A\x83\x61"
         "B"},
        {943, "\x82\x81x", "\x82\x81X"},
        // Half-width katakana are single bytes without case.
        {943, "\xB1q", "\xB1Q"},
        // A lead byte at the very end is taken alone.
        {943, "z\x83", "Z\x83"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(upper(r.code_page, r.in), r.out)
            << "code page " << r.code_page << " input " << r.in;
    }
}

TEST(ToUpper, LengthBoundsTheBytesTouched) {
    std::string text = "abcdef";
    ASSERT_EQ(osToUpper(3, 819, text.data()), 0);
    EXPECT_EQ(text, "ABCdef");
    // Length 2 ends inside a UTF-8 character: it is not changed.
    std::string utf8 = "a\xC3\xA9";
    ASSERT_EQ(osToUpper(2, 1208, utf8.data()), 0);
    EXPECT_EQ(utf8, "A\xC3\xA9");
}

TEST(ToUpper, CodePageZeroIsTheProcessCodePage) {
    {
        scoped_env forced("VYRCODEPAGE", "943");
        EXPECT_EQ(upper(0, "a\x83\x61"), "A\x83\x61");
    }
    {
        scoped_env forced("VYRCODEPAGE", "819");
        EXPECT_EQ(upper(0, "a\x83\x61"), "A\x83\x41");
    }
}
