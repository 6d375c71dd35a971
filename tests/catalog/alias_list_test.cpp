// The connection's alias list.

#include "catalog/alias_list.h"

#include <gtest/gtest.h>

#include <string>

#include "diag_list_fixture.h"
#include "vyrrt_test.h"

namespace {

// Holds one alias list per test and frees it while the diagnostics base is still set up.
class AliasList : public DiagListTest {
protected:
    void TearDown() override {
        CLI_freeAliasList(&aliases);
        DiagListTest::TearDown();
    }
    // The base names are the same in all tests; the blanks around ADMIN show that the base schema
    // is trimmed as well.
    int16_t add(const std::string& alias, const std::string& schema, uint8_t no_schema = 0,
                const char* location = nullptr, uint8_t keep_blank = 0) {
        return CLI_addAliasEntry(&aliases, "BASE", " ADMIN ", alias.c_str(), schema.c_str(),
                                 location, nullptr, no_schema, keep_blank, &list_);
    }
    cli_ptr_array aliases{};
};

TEST_F(AliasList, RecordsOnceTrimmedAndGrowsByTwenty) {
    ASSERT_EQ(add("A1", "\t U1  ", 1, "  LOC1 "), 0);
    const cli_alias_entry* entry = CLI_findAliasEntry(&aliases, "A1", "U1");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->base_schema, "ADMIN");
    EXPECT_STREQ(entry->location, "LOC1");
    EXPECT_EQ(entry->no_schema, 1);
    // The key is the trimmed alias and schema. The differing location and flag do not make a
    // second entry.
    ASSERT_EQ(add("A1", "U1"), 0);
    EXPECT_EQ(aliases.used, 1) << "the same alias and schema are listed once";
    ASSERT_EQ(add("A1", "U2"), 0);
    EXPECT_EQ(aliases.used, 2) << "another schema is another alias";
    // Adds 18 entries to the two present, filling the first block of 20 exactly; the next one
    // forces the growth to 40.
    for (int i = 2; i < 20; ++i) ASSERT_EQ(add("T" + std::to_string(i), "U1"), 0);
    EXPECT_EQ(aliases.capacity, 20);
    ASSERT_EQ(add("T20", "U1"), 0);
    EXPECT_EQ(aliases.used, 21);
    EXPECT_EQ(aliases.capacity, 40);
    EXPECT_NE(CLI_findAliasEntry(&aliases, "A1", "U1"), nullptr) << "kept across the growth";
    // Slots past `used` must be null after the growth too.
    EXPECT_EQ(aliases.slots[21], nullptr);
}

TEST_F(AliasList, ABlankSchemaStaysWhenAsked) {
    ASSERT_EQ(add("S1", " ", 1, nullptr, 1), 0);
    EXPECT_NE(CLI_findAliasEntry(&aliases, "S1", " "), nullptr);
    // Without the flag the blank is trimmed away, and the entry is found under an empty schema.
    ASSERT_EQ(add("S2", " ", 1, nullptr, 0), 0);
    EXPECT_NE(CLI_findAliasEntry(&aliases, "S2", ""), nullptr);
}

TEST_F(AliasList, NamesLongerThanTheirFieldsAreNotRecorded) {
    // An overlong name is skipped and not treated as an error, so the result is 0. The limits are
    // 18 for the alias, 8 for the schema and 16 for the location.
    EXPECT_EQ(add(std::string(19, 'N'), "U1"), 0);
    EXPECT_EQ(add("A", std::string(9, 'S')), 0);
    EXPECT_EQ(add("A", "U1", 0, "LOCATION-OF-17-CH"), 0);
    EXPECT_EQ(aliases.used, 0);
    EXPECT_EQ(add(std::string(18, 'N'), std::string(8, 'S'), 0, "LOCATION-OF-16-C"), 0);
    EXPECT_EQ(aliases.used, 1) << "names that fit exactly are kept";
}

TEST_F(AliasList, AFailedAllocationAddsNothing) {
    for (uint64_t nth : {1, 2}) {  // the pointer array, then the record
        rtTestFailAllocation(nth);
        EXPECT_EQ(add("A1", "U1"), -1);
        // Disarmed at once so that the checks and the next round allocate normally.
        rtTestFailAllocation(0);
        EXPECT_EQ(states(), "S1001");
        clearStates();
        // `used` may rise only after the record exists, or a lookup would meet an empty slot.
        EXPECT_EQ(aliases.used, 0);
        EXPECT_EQ(CLI_findAliasEntry(&aliases, "A1", "U1"), nullptr);
    }
    // The list stays usable after both failures.
    ASSERT_EQ(add("A1", "U1"), 0);
    EXPECT_EQ(aliases.used, 1);
}

}  // namespace
