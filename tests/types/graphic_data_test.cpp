// Graphic data into application buffers and application values into
// graphic variables, with guard bytes after every target.
#include "types/graphic_data.h"

#include "base/type_codes.h"
#include "conversion_fixture.h"

namespace {

// Five double-byte characters.
const char FIVE[] = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";

// The data and zero columns together describe what the target must contain. Whatever lies behind
// them has to be untouched.
struct fetch_case {
    const char* name;
    int16_t c_type;
    SQLLEN target_length;
    uint8_t output_nts;
    uint8_t patch_dbchar_nts;
    SQLULEN max_length;
    int16_t rc;
    const char* state;
    size_t bytes;  // data bytes copied
    size_t zeros;  // zero bytes after them
};

using GraphicData = ConversionTest;

TEST_F(GraphicData, FetchedCharactersStayWholeAndEndWithTwoZeroBytes) {
    // The two-byte terminator is taken off the room first, then the rest is rounded down to whole
    // characters: 9 bytes leave 7, so 6 are copied and the last byte stays unused. A room of 1
    // gets a single zero. Plain character targets follow the patch switch and not output_nts. A
    // maximum length of 8 shortens the value without a warning, because the buffer did not cut it.
    const fetch_case cases[] = {
        {"fits with terminator", SQL_C_DBCHAR, 12, 1, 0, 0, 0, "", 10, 2},
        {"cut keeps the terminator", SQL_C_DBCHAR, 10, 1, 0, 0, 1, "01004", 8, 2},
        {"odd room", SQL_C_DBCHAR, 9, 1, 0, 0, 1, "01004", 6, 2},
        {"room for a zero only", SQL_C_DBCHAR, 1, 1, 0, 0, 1, "01004", 0, 1},
        {"exactly without NUL", SQL_C_DBCHAR, 10, 0, 0, 0, 0, "", 10, 0},
        {"cut without NUL", SQL_C_DBCHAR, 7, 0, 0, 0, 1, "01004", 6, 0},
        {"char without the patch switch", SQL_C_CHAR, 10, 1, 0, 0, 0, "", 10, 0},
        {"char with the patch switch", SQL_C_CHAR, 10, 0, 1, 0, 1, "01004", 8, 2},
        {"cut by the maximum length too", SQL_C_DBCHAR, 10, 1, 0, 8, 0, "", 8, 2},
        {"maximum length above the value", SQL_C_DBCHAR, 10, 1, 0, 100, 1, "01004", 8, 2},
    };
    for (const fetch_case& c : cases) {
        SCOPED_TRACE(c.name);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.target_length));
        SQLLEN length = 0;
        int16_t rc =
            CLI_copyGraphicData(target.chars(), target.size(), &length, FIVE, 5, c.patch_dbchar_nts,
                                c.max_length, 0, c.output_nts, c.c_type, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(states(), c.state);
        // The source is given as 5 characters, but the length comes back in bytes and ignores both
        // the room and the maximum length.
        EXPECT_EQ(length, 10);
        EXPECT_EQ(target.text(c.bytes), std::string(FIVE, c.bytes));
        EXPECT_EQ(target.text(c.bytes + c.zeros).substr(c.bytes), std::string(c.zeros, '\0'));
        EXPECT_TRUE(target.untouchedFrom(c.bytes + c.zeros));
        EXPECT_TRUE(target.guardIntact());
    }
}

TEST_F(GraphicData, MissingBuffersAndNegativeLengthsAreRefused) {
    char target[4];
    SQLLEN length = 0;
    // A null target and a null source give S1009, and a negative room gives S1090. The source is
    // refused here because the value has 5 characters.
    EXPECT_EQ(CLI_copyGraphicData(nullptr, 4, &length, FIVE, 5, 0, 0, 0, 1, SQL_C_DBCHAR, &list_),
              -1);
    EXPECT_EQ(CLI_copyGraphicData(target, 4, &length, nullptr, 5, 0, 0, 0, 1, SQL_C_DBCHAR, &list_),
              -1);
    EXPECT_EQ(CLI_copyGraphicData(target, -1, &length, FIVE, 5, 0, 0, 0, 1, SQL_C_DBCHAR, &list_),
              -1);
    EXPECT_EQ(states(), "S1009 S1009 S1090");
    clearStates();
    // An empty value needs no source.
    EXPECT_EQ(CLI_copyGraphicData(target, 4, &length, nullptr, 0, 0, 0, 0, 1, SQL_C_DBCHAR, &list_),
              0);
    EXPECT_EQ(length, 0);
}

TEST_F(GraphicData, ApplicationValuesFitTheirVariableInCharacters) {
    using copy_fn = int16_t (*)(int16_t, char*, SQLLEN, uint32_t*, const char*, const SQLLEN*,
                                uint8_t, cli_diag_list*);
    // Both entry points must behave alike for these values, so the same calls run through each.
    for (copy_fn copy : {CLI_copyGraphicValue, CLI_copyGraphicValue2}) {
        clearStates();
        GuardedBuffer target(10);
        uint32_t length_word = 0;
        // The room is given in characters, so 5 stands for the 10 bytes of the target.
        EXPECT_EQ(copy(SQL_VARGRAPHIC, target.chars(), 5, &length_word, FIVE, nullptr, 0, &list_),
                  0);
        EXPECT_EQ(target.text(10), std::string(FIVE, 10));
        EXPECT_EQ(length_word, 5u);  // characters
        const SQLLEN four = 4;
        // The length cell counts bytes: 4 is two characters, and a DBCLOB reports it unchanged.
        EXPECT_EQ(copy(SQL_DBCLOB, target.chars(), 5, &length_word, FIVE, &four, 0, &list_), 0);
        EXPECT_EQ(length_word, 4u);  // bytes for a DBCLOB
        const SQLLEN twelve = 12;
        const char six[] = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xAA";
        // Twelve bytes are six characters, one more than the variable holds. This is refused with
        // 22001 and not cut.
        EXPECT_EQ(copy(SQL_VARGRAPHIC, target.chars(), 5, &length_word, six, &twelve, 0, &list_),
                  -1);
        const SQLLEN odd = 3;
        // Three bytes end in the middle of a character, which gives 22005 even though there is
        // room.
        EXPECT_EQ(copy(SQL_GRAPHIC, target.chars(), 5, &length_word, FIVE, &odd, 0, &list_), -1);
        EXPECT_EQ(states(), "22001 22005");
        EXPECT_TRUE(target.guardIntact());
    }
}

TEST_F(GraphicData, HalfACharacterIsRefusedHoweverTheValueIsEnded) {
    // Two double-byte characters and a single-byte one.
    const char mixed[] = "\x82\xA0\x82\xA2X";
    const SQLLEN counted = 5;
    // The first pass counts the five bytes through the cell, and the second passes null so that
    // the function has to find the end itself.
    for (const SQLLEN* cell : {&counted, static_cast<const SQLLEN*>(nullptr)}) {
        clearStates();
        GuardedBuffer target(10);
        uint32_t length_word = 99;
        EXPECT_EQ(CLI_copyGraphicValue(SQL_VARGRAPHIC, target.chars(), 5, &length_word, mixed, cell,
                                       0, &list_),
                  -1);
        EXPECT_EQ(states(), "22005");
        // A refusal must not touch the length word either, so the 99 stays.
        EXPECT_EQ(length_word, 99u);
        EXPECT_TRUE(target.untouchedFrom(0));
    }
    // A double-byte value ends with two zero bytes.
    clearStates();
    GuardedBuffer target(10);
    uint32_t length_word = 0;
    // The two zeros are written out because the literal adds just one of its own, and a
    // double-byte terminator needs two.
    const char two[] = "\x82\xA0\x82\xA2\0\0";
    EXPECT_EQ(CLI_copyGraphicValue2(SQL_VARGRAPHIC, target.chars(), 5, &length_word, two, nullptr,
                                    0, &list_),
              0);
    EXPECT_EQ(length_word, 2u);
    EXPECT_EQ(target.text(4), std::string(two, 4));
    // The terminator is not copied: four bytes are written for the two characters and the fifth
    // keeps its fill.
    EXPECT_TRUE(target.untouchedFrom(4));
}

}  // namespace
