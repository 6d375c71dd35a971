// Copies of catalog name arguments and their length checks.

#include "catalog/catalog_names.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "base/codepage_scan.h"
#include "base/server_class.h"
#include "diag_list_fixture.h"
#include "frame_blocks.h"
#include "vyrrt_test.h"

namespace {

// Runs the name copier and the length check with literal arguments and compares the copy, the
// return code and the states left in list_. The copy helper makes one call, turns its result into
// a std::string and releases the block, so an expectation fits on one line. It expects success, so
// the allocation failure test and the length test call the functions directly.
class CatalogNames : public DiagListTest {
protected:
    // "<null>" for no copy.
    std::string copy(const char* text, int16_t length, uint8_t keep, uint8_t quote,
                     uint32_t server_class, const uint8_t* map = nullptr) {
        // Starts at a value that is neither null nor a real block, so "<null>" can only come from
        // a null the call itself stored.
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(
            CLI_copyCatalogPattern(&out, text, length, keep, quote, server_class, map, &list_), 0);
        std::string s = out != nullptr ? std::string(out) : "<null>";
        CLI_freeMemory(&out, nullptr);
        return s;
    }
};

TEST_F(CatalogNames, CopiesByKeepQuoteAndClass) {
    const uint32_t mid = CLI_SC_MIDRANGE_V36;
    // With keep at 1 a null argument becomes the pattern % and an empty one stays empty; with keep
    // at 0 both give no copy.
    EXPECT_EQ(copy(nullptr, SQL_NTS, 1, 0, CLI_SC_DEFAULT), "%");
    EXPECT_EQ(copy(nullptr, SQL_NTS, 0, 0, CLI_SC_DEFAULT), "<null>");
    EXPECT_EQ(copy("", SQL_NTS, 0, 0, CLI_SC_DEFAULT), "<null>");
    EXPECT_EQ(copy("", SQL_NTS, 1, 0, CLI_SC_DEFAULT), "");
    EXPECT_EQ(copy("ABCDEF", 3, 1, 0, CLI_SC_DEFAULT), "ABC");
    // Quotes need three things together: the quote flag, a midrange class and a lowercase letter.
    // ABC1 has no such letter and stays bare.
    EXPECT_EQ(copy("abc", SQL_NTS, 1, 1, mid), "\"abc\"");
    EXPECT_EQ(copy("abc", SQL_NTS, 1, 1, CLI_SC_MIDRANGE_V31), "\"abc\"");
    EXPECT_EQ(copy("ABC1", SQL_NTS, 1, 1, mid), "ABC1");
    EXPECT_EQ(copy("abc", SQL_NTS, 1, 0, mid), "abc") << "quote flag off";
    EXPECT_EQ(copy("abc", SQL_NTS, 1, 1, CLI_SC_DEFAULT), "abc") << "other classes";
    EXPECT_EQ(copy("ABCdef", 3, 1, 1, mid), "ABC") << "only the given length is scanned";
}

TEST_F(CatalogNames, DoubleByteCharactersAreNeverLetters) {
    cli_codepage_holder sjis{nullptr, CLI_CP_SJIS};
    ASSERT_EQ(CLI_loadCodePageMap(&sjis, &list_), 0);
    // 0x82 0x61 is one character whose trail byte is 'a'.
    EXPECT_EQ(copy("A\x82\x61", SQL_NTS, 1, 1, CLI_SC_MIDRANGE_V36, sjis.map), "A\x82\x61");
    // Without the map 0x61 is read as a lone 'a', a lowercase letter, so the same bytes are now
    // quoted.
    EXPECT_EQ(copy("A\x82\x61", SQL_NTS, 1, 1, CLI_SC_MIDRANGE_V36, nullptr), "\"A\x82\x61\"");
    CLI_freeCodePageMap(&sjis);
}

TEST_F(CatalogNames, AFailedCopyLeavesTheOutputAlone) {
    // A marker address that is only compared, never dereferenced; it shows that a failed call
    // stores nothing.
    char* out = reinterpret_cast<char*>(8);
    rtTestFailAllocation(1);
    EXPECT_EQ(CLI_copyCatalogPattern(&out, "T1", SQL_NTS, 1, 0, CLI_SC_DEFAULT, nullptr, &list_),
              -1);
    rtTestFailAllocation(0);
    EXPECT_EQ(out, reinterpret_cast<char*>(8));
    EXPECT_EQ(states(), "S1001");
}

TEST_F(CatalogNames, LengthsAgainstTheServersMaxima) {
    cli_env* env = CLI_testMakeEnv(false);
    ASSERT_NE(env, nullptr);
    cli_dbc* dbc = CLI_testMakeDbc(env);
    ASSERT_NE(dbc, nullptr);
    dbc->server_class = CLI_SC_WS_B2;  // schema names 8, table names 18
    const std::string table18(18, 'T');
    const std::string table19(19, 'T');
    EXPECT_EQ(
        CLI_checkCatalogNameLength(dbc, table18.c_str(), SQL_NTS, SQL_MAX_TABLE_NAME_LEN, &list_),
        0);
    EXPECT_EQ(
        CLI_checkCatalogNameLength(dbc, table19.c_str(), SQL_NTS, SQL_MAX_TABLE_NAME_LEN, &list_),
        -1);
    EXPECT_EQ(states(), "S1090");
    clearStates();
    // The buffer holds 19 characters, but the stated length of 8 just reaches the schema maximum
    // of this class.
    EXPECT_EQ(CLI_checkCatalogNameLength(dbc, table19.c_str(), 8, SQL_MAX_OWNER_NAME_LEN, &list_),
              0)
        << "the given length counts";
    EXPECT_EQ(CLI_checkCatalogNameLength(dbc, "", SQL_NTS, SQL_MAX_OWNER_NAME_LEN, &list_), 0);
    // A null name passes although the stated length of 50 is over the maximum of 8.
    EXPECT_EQ(CLI_checkCatalogNameLength(dbc, nullptr, 50, SQL_MAX_OWNER_NAME_LEN, &list_), 0);
    dbc->server_class = CLI_SC_MIDRANGE_V36;  // 128
    EXPECT_EQ(
        CLI_checkCatalogNameLength(dbc, table19.c_str(), SQL_NTS, SQL_MAX_TABLE_NAME_LEN, &list_),
        0);
    CLI_testFreeDbc(dbc);
}

}  // namespace
