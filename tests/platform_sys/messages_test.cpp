/*
 * Checks message texts looked up by number or SQLSTATE and the messages formatted from an SQLCA.
 * The helpers do the common checks: one fetches a catalogue text and compares its length, one
 * builds an SQLCA with tokens, and one formats it and compares the return value with the text. The
 * catalogue tests look at ids, prefixes and the search path. The SQLCA tests look at token
 * substitution, fallback text and buffer limits.
 */
#include "sys_test_env.h"
#include "vyrsys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// Returns the text, or an empty string when the lookup gives a negative code. A positive code is
// accepted because osGetMessage returns 1 for a text cut to fit, so this helper does not notice
// cutting.
std::string message(const char* catalogue, int32_t number) {
    char buffer[1024];
    uint16_t length = 0;
    int rc = osGetMessage(catalogue, number, 0, 0, buffer, sizeof(buffer), &length, 0);
    EXPECT_GE(rc, 0) << catalogue << " message " << number;
    if (rc < 0) return std::string();
    EXPECT_EQ(length, std::strlen(buffer));
    return buffer;
}

// Tokens are copied as raw bytes without a terminator, separated by 0xFF inside the string. They
// must fit in sqlerrmc, since nothing here checks the size, and sqlstate must supply five
// characters; five blanks stand for no state.
SQLCA sqlca_with(int32_t sqlcode, const std::string& tokens, const char* sqlstate) {
    SQLCA sqlca;
    osInitSqlca(&sqlca);
    sqlca.sqlcode = sqlcode;
    std::memcpy(sqlca.sqlerrmc, tokens.data(), tokens.size());
    sqlca.sqlerrml = static_cast<int16_t>(tokens.size());
    std::memcpy(sqlca.sqlstate, sqlstate, 5);
    return sqlca;
}

// The 0x7F fill means that no NUL is present beforehand, so the returned length matches only if
// the formatter ended the text at the right place.
std::string format(const SQLCA& sqlca, uint32_t size = 1024) {
    std::string buffer(size, '\x7F');
    int rc = osFormatSqlcaMessage(buffer.data(), size, 0, "vyrsql.mo", &sqlca);
    EXPECT_GE(rc, 0);
    std::string text(buffer.c_str());
    EXPECT_EQ(static_cast<size_t>(rc), text.size());
    return text;
}

}  // namespace

// Every driver error number of the SQLSTATE table has a text whose first
// ten characters are its message id, and every SQLSTATE of the table has a
// text in vyrstt that begins with the 16 characters "SQLSTATE xxxxx: ".
TEST(MessageCatalogues, CoverEveryDriverErrorAndItsSqlstate) {
    struct row {
        // Positive numbers are looked up in vyrcli.mo as well; negative ones only mark rows whose
        // SQLSTATE text alone is checked.
        int number;
        const char* sqlstate;
    };
    const row rows[] = {
        {1, "01002"},
        {2, "01004"},
        {3, "01006"},
        {4, "01S00"},
        {5, "01S02"},
        {6, "01S05"},
        {7, "01000"},
        {165, "01S01"},
        {100, "07001"},
        {101, "07005"},
        {102, "07006"},
        {103, "07002"},
        {104, "08001"},
        {105, "08002"},
        {106, "08003"},
        {107, "08007"},
        {108, "40003"},
        {109, "22001"},
        {110, "22002"},
        {111, "22003"},
        {112, "22005"},
        {113, "22007"},
        {114, "22007"},
        {115, "24000"},
        {116, "25000"},
        {117, "34000"},
        {118, "37000"},
        {119, "58004"},
        {120, "S1001"},
        {121, "S1002"},
        {122, "S1003"},
        {123, "S1004"},
        {124, "S1009"},
        {125, "S1010"},
        {126, "S1011"},
        {127, "S1012"},
        {128, "S1013"},
        {129, "S1014"},
        {130, "S1015"},
        {131, "S1090"},
        {132, "S1091"},
        {133, "S1092"},
        {134, "S1093"},
        {135, "S1094"},
        {136, "S1095"},
        {137, "S1096"},
        {138, "S1097"},
        {139, "S1098"},
        {164, "S1099"},
        {140, "S1100"},
        {141, "S1101"},
        {142, "S1103"},
        {143, "S1104"},
        {144, "S1105"},
        {145, "S1106"},
        {146, "S1107"},
        {147, "S1108"},
        {148, "S1109"},
        {149, "S1110"},
        {151, "S1DE0"},
        {150, "S1C00"},
        {152, "S1505"},
        {155, "S1502"},
        {153, "S1503"},
        {154, "S1504"},
        {156, "S1506"},
        {157, "S1507"},
        {158, "S1508"},
        {159, "S1509"},
        {166, "42601"},
        {167, "S1008"},
        // Numbers without catalogue text of their own still have SQLSTATE texts.
        {-1, "21S01"},
        {-2, "21S02"},
        {-3, "28000"},
        {-4, "S0001"},
        {-5, "S0002"},
        {-6, "S0011"},
        {-7, "S0012"},
        {-8, "S0021"},
        {-9, "S0022"},
        {-10, "S1000"},
        {-11, "44000"},
        {-12, "S1501"},
        {-13, "08004"},
        {-14, "S1T00"},
    };
    for (const row& r : rows) {
        if (r.number > 0) {
            std::string text = message("vyrcli.mo", r.number);
            char id[16];
            // Number 1 becomes "VYR0001", seven characters. The eighth, such as the E in
            // "VYR0113E", is not compared, and two blanks complete the ten-character id.
            std::snprintf(id, sizeof(id), "VYR%04d", r.number);
            // Must stop the test on a short text: substr(8, 2) throws when the string has fewer
            // than 8 characters.
            ASSERT_GT(text.size(), 10u) << r.number;
            EXPECT_EQ(text.substr(0, 7), id);
            EXPECT_EQ(text.substr(8, 2), "  ") << text;
        }
        char buffer[255];
        uint16_t length = 0;
        ASSERT_GE(osGetSqlstateMessage(r.sqlstate, buffer, sizeof(buffer), &length), 0)
            << r.sqlstate;
        std::string text(buffer);
        // The prefix is 9 characters of "SQLSTATE ", 5 of state and 2 of ": ", which makes 16. The
        // next check demands text after it.
        EXPECT_EQ(text.substr(0, 16), std::string("SQLSTATE ") + r.sqlstate + ": ");
        EXPECT_GT(text.size(), 16u);
    }
    for (int number : {160, 161, 162, 163, 174}) {
        EXPECT_FALSE(message("vyrcli.mo", number).empty()) << number;
    }
}

// A date error is composed from the first ten characters of message 113
// and message 22007 of vyrstt without its first 16 characters.
TEST(MessageCatalogues, DateErrorComposition) {
    std::string cli = message("vyrcli.mo", 113);
    char stt[255];
    uint16_t length = 0;
    ASSERT_EQ(osGetMessage("vyrstt.mo", 22007, 0, 0, stt, sizeof(stt), &length, 0), 0);
    // Both cuts are by position, so the lengths of the id and of the prefix are part of the
    // catalogue format. A text shorter than 16 characters would make substr throw.
    std::string composed = cli.substr(0, 10) + std::string(stt).substr(16);
    EXPECT_EQ(composed.substr(0, 10), "VYR0113E  ");
    // A blank here would mean that the prefix is longer than 16 characters and the cut left part
    // of its spacing.
    EXPECT_NE(composed[10], ' ');
    EXPECT_EQ(composed.find("SQLSTATE"), std::string::npos);
    // A numeric SQLSTATE with a leading zero is found by its number too.
    EXPECT_EQ(message("vyrstt.mo", 1004).substr(0, 16), "SQLSTATE 01004: ");
}

TEST(MessageCatalogues, CutToBufferAndFailures) {
    char small[8];
    uint16_t length = 0;
    // Seven characters and the NUL fill the 8 bytes. The return value 1 reports the cut, and the
    // length counts the characters kept, without the NUL.
    EXPECT_EQ(osGetMessage("vyrcli.mo", 124, 0, 0, small, sizeof(small), &length, 0), 1);
    EXPECT_STREQ(small, "VYR0124");
    EXPECT_EQ(length, 7u);

    char buffer[64];
    EXPECT_LT(osGetMessage("vyrcli.mo", 9999, 0, 0, buffer, sizeof(buffer), &length, 0), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_LT(osGetMessage("nosuch.mo", 1, 0, 0, buffer, sizeof(buffer), &length, 0), 0);
    // The bare name vyrcli.mo is found above, but the same name behind directory steps is refused.
    EXPECT_LT(osGetMessage("../msg/vyrcli.mo", 124, 0, 0, buffer, sizeof(buffer), &length, 0), 0);
}

TEST(MessageCatalogues, FoundThroughConfiguredPath) {
    temp_dir dir;
    {
        // The inner block closes the stream, which flushes the file before the first lookup. The
        // file is custom.txt although custom.mo is asked for, so the extension is exchanged during
        // the search.
        std::ofstream file(dir.file("custom.txt"));
        // The line format is a number, a tab and the text. Comment and empty lines are skipped, a
        // backslash followed by n becomes a line break, and a carriage return at the line end is
        // dropped.
        file << "# comment\n\n7\tSeven\\nlines\r\n-3\tMinus three\n";
    }
    scoped_env path("VYRMSGPATH", dir.path().c_str());
    EXPECT_EQ(message("custom.mo", 7), "Seven\nlines");
    EXPECT_EQ(message("custom.mo", -3), "Minus three");
    char buffer[64];
    uint16_t length = 0;
    // The configured directory replaces the usual one and is not added to it, so a catalogue
    // absent from it is not found.
    EXPECT_LT(osGetMessage("vyrcli.mo", 124, 0, 0, buffer, sizeof(buffer), &length, 0), 0);
}

TEST(SqlcaMessage, TokensFillPlaceholdersAndSqlstateFollows) {
    SQLCA sqlca = sqlca_with(-805, "NULLID.VYRCLIC1 0X4142\xFF", "51002");
    EXPECT_EQ(format(sqlca),
              "SRV0805N  Package \"NULLID.VYRCLIC1 0X4142\" was not found. SQLSTATE=51002");

    sqlca = sqlca_with(-204, "ADMIN.NOSUCH\xFF", "42704");
    EXPECT_EQ(format(sqlca), "SRV0204N  \"ADMIN.NOSUCH\" is an undefined name. SQLSTATE=42704");

    // Several tokens; the last one need not be ended by the separator.
    sqlca = sqlca_with(-205, "C9\xFFT1", "42703");
    EXPECT_EQ(format(sqlca), "SRV0205N  \"C9\" is not a column of table \"T1\". SQLSTATE=42703");

    // Missing tokens are empty; bytes past sqlerrml are not tokens.
    sqlca = sqlca_with(-205, "C9\xFF", "42703");
    // sqlerrml is 3, for "C9" and its separator, so these bytes begin exactly where the valid
    // tokens end. Reading on would put JUNK in as the table name.
    std::memcpy(sqlca.sqlerrmc + 3, "JUNK\xFF", 5);
    EXPECT_EQ(format(sqlca), "SRV0205N  \"C9\" is not a column of table \"\". SQLSTATE=42703");

    // A blank SQLSTATE is not shown; positive codes get a W id.
    sqlca = sqlca_with(100, "", "     ");
    EXPECT_EQ(format(sqlca).substr(0, 10), "SRV0100W  ");
    EXPECT_EQ(format(sqlca).find("SQLSTATE"), std::string::npos);
}

TEST(SqlcaMessage, NamedSqlcodesHaveTexts) {
    for (int32_t code : {-805, -818, -911, -952, -1339, 100, 236, 238, -501, -502, 1057, -30090,
                         -969, 965, -30081, -1013, -104, -803}) {
        // The token literals are split because B is a hexadecimal digit: written together, the
        // compiler would take it as part of the \xFF escape.
        SQLCA sqlca = sqlca_with(code,
                                 "A\xFF"
                                 "B\xFF",
                                 "     ");
        std::string text = format(sqlca);
        EXPECT_EQ(text.find("returned sqlcode"), std::string::npos) << code << ": " << text;
        char id[16];
        // The width of 4 is a minimum: -104 gives "SRV0104N", but -30081 gives "SRV30081N". The
        // comparison therefore uses the length of the id and not a fixed 8.
        std::snprintf(id, sizeof(id), "SRV%04d%c", code < 0 ? -code : code, code < 0 ? 'N' : 'W');
        EXPECT_EQ(text.substr(0, std::strlen(id)), id) << text;
    }
    // -969 and +965 carry the native code as their first token.
    SQLCA sqlca = sqlca_with(-969,
                             "-1234\xFF"
                             "X\xFF",
                             "58005");
    EXPECT_NE(format(sqlca).find("\"-1234\""), std::string::npos);
}

TEST(SqlcaMessage, UnknownCodeShowsCodeAndTokens) {
    SQLCA sqlca = sqlca_with(-7777,
                             "ONE\xFF"
                             "TWO\xFF",
                             "99999");
    std::string text = format(sqlca);
    // The id shows the number without its sign and tells the sign by its letter, while the text
    // must also contain the signed code. The tokens follow, each in quotes with a blank between
    // them.
    EXPECT_EQ(text.substr(0, 10), "SRV7777N  ");
    EXPECT_NE(text.find("-7777"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ONE\" \"TWO\""), std::string::npos) << text;
    EXPECT_NE(text.find("SQLSTATE=99999"), std::string::npos) << text;
}

TEST(SqlcaMessage, CutToBufferAndMessageZero) {
    SQLCA sqlca = sqlca_with(-805, "NULLID.VYRCLIC1\xFF", "51002");
    // Twelve bytes leave room for 11 characters and the NUL. Unlike osGetMessage, which returns 1
    // for a cut text, this call returns the length that was kept.
    std::string cut = format(sqlca, 12);
    EXPECT_EQ(cut, "SRV0805N  P");

    char buffer[1023];
    uint16_t length = 0;
    ASSERT_EQ(osGetMessage("vyrsql.mo", 0, 0, 0, buffer, sizeof(buffer), &length, 0), 0);
    EXPECT_EQ(std::string(buffer).substr(0, 10), "SRV0000W  ");
}

// An sqlerrml larger than the token area must not read past it.
TEST(SqlcaMessage, OversizedTokenLengthIsBounded) {
    // Seventy characters fill the token area completely, so the length set next claims far more
    // than is there.
    SQLCA sqlca = sqlca_with(-204, std::string(70, 'Q'), "42704");
    sqlca.sqlerrml = 32000;
    std::string text = format(sqlca);
    // The closing quote directly after the 70th Q shows that the token ended at the edge of the
    // area and took in nothing behind it.
    EXPECT_NE(text.find(std::string(70, 'Q') + "\""), std::string::npos);
    EXPECT_EQ(text.find(std::string(71, 'Q')), std::string::npos);
}
