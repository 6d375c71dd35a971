// Generated catalog SQL: predicates, quoting, lists of names from settings
// and a text longer than any fixed buffer.

#include "catalog/dialects/catalog_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/server_class.h"
#include "diag_list_fixture.h"
#include "vyrrt_test.h"

namespace {

// Builds pieces of catalog SQL with the append calls and compares the whole text with the expected
// string. A text is initialised, appended to, asked for its result and freed; the fixture does
// this around each test for text_, while the table-driven tests use a fresh text per case. A where
// flag travels beside the text, starts at 0 and decides whether a predicate opens with WHERE or
// with a connector. Failures are read from CLI_catalogTextResult and list_, not from the append
// calls.
class CatalogText : public DiagListTest {
protected:
    void SetUp() override {
        DiagListTest::SetUp();
        // The append calls take no diagnostic list, so the text reports through the one given
        // here; list_ has to stay usable until the text is freed.
        CLI_catalogTextInit(&text_, nullptr, &list_);
    }
    void TearDown() override {
        CLI_catalogTextFree(&text_);
        DiagListTest::TearDown();
    }
    std::string text() const { return CLI_catalogTextData(&text_); }
    cli_catalog_text text_;
    uint8_t where_ = 0;
};

TEST_F(CatalogText, PredicatesByKindConnectorAndClass) {
    struct {
        int16_t kind;
        const char* value;
        uint32_t server_class;
        // Drops the ESCAPE clause for a class that would otherwise get it. The WS_A1 and MIDRANGE
        // cases go without the clause even with this at 0.
        uint8_t no_escape;
        const char* appended;
    } cases[] = {
        {CLI_PATTERN_EXACT, "T1", CLI_SC_DEFAULT, 0, " WHERE NAME='T1'"},
        {CLI_PATTERN_LIKE, "T%", CLI_SC_DEFAULT, 0, " WHERE NAME LIKE 'T%' ESCAPE '\\'"},
        {CLI_PATTERN_LIKE, "T%", CLI_SC_MAINFRAME, 0, " WHERE NAME LIKE 'T%' ESCAPE '\\'"},
        {CLI_PATTERN_LIKE, "T%", CLI_SC_DEFAULT, 1, " WHERE NAME LIKE 'T%'"},
        {CLI_PATTERN_LIKE, "T%", CLI_SC_WS_A1, 0, " WHERE NAME LIKE 'T%'"},
        {CLI_PATTERN_LIKE, "T%", CLI_SC_MIDRANGE, 0, " WHERE NAME LIKE 'T%'"},
        {CLI_PREDICATE_NOT_EQUAL, "SYSKRO", CLI_SC_DEFAULT, 0, " WHERE NAME<>'SYSKRO'"},
        {CLI_PATTERN_EXACT, "O'Brien", CLI_SC_DEFAULT, 0, " WHERE NAME='O''Brien'"},
        {CLI_PATTERN_EXACT, "x' OR '1'='1", CLI_SC_DEFAULT, 0, " WHERE NAME='x'' OR ''1''=''1'"},
        {CLI_PREDICATE_IN, "('T','P')", CLI_SC_MIDRANGE_V36, 0, " WHERE NAME IN ('T','P')"},
        {CLI_PREDICATE_NOT_IN, "T, V", CLI_SC_MIDRANGE_V36, 0, " WHERE NAME NOT IN ('T','V')"},
        {CLI_PATTERN_ALL, "ignored", CLI_SC_DEFAULT, 0, ""},
        {CLI_PATTERN_EXACT, nullptr, CLI_SC_DEFAULT, 0, ""},
    };
    for (const auto& c : cases) {
        cli_catalog_text text;
        CLI_catalogTextInit(&text, nullptr, &list_);
        uint8_t where = 0;
        CLI_appendPredicate(&text, &where, c.kind, " NAME", c.value, c.server_class, c.no_escape);
        EXPECT_EQ(std::string(CLI_catalogTextData(&text)), c.appended) << c.kind;
        // The flag has to stay 0 when a match-all kind or a null value writes nothing; otherwise
        // the next predicate would start with AND and the statement would have no WHERE.
        EXPECT_EQ(where, c.appended[0] != '\0' ? 1 : 0) << "WHERE written only with a predicate";
        EXPECT_EQ(CLI_catalogTextResult(&text), 0);
        CLI_catalogTextFree(&text);
    }
}

TEST_F(CatalogText, LaterPredicatesJoinWithAndOrInAGroup) {
    // Match-all writes nothing and leaves where_ at 0, so the CREATOR='U1' predicate that follows
    // still gets the WHERE.
    CLI_appendPredicate(&text_, &where_, CLI_PATTERN_ALL, " CREATOR", nullptr, CLI_SC_DEFAULT, 0);
    CLI_appendPredicate(&text_, &where_, CLI_PATTERN_EXACT, " CREATOR", "U1", CLI_SC_DEFAULT, 0);
    // Writes the connector first and the parenthesis after it. The group matters because AND binds
    // tighter than OR: without it, CREATOR='SYS' would admit rows that fail the CREATOR='U1' test.
    CLI_appendPredicateOpenGroup(&text_, &where_, CLI_PREDICATE_IN, " TYPE", "'T','V'",
                                 CLI_SC_DEFAULT, 0);
    CLI_appendPredicateOr(&text_, &where_, CLI_PATTERN_EXACT, " CREATOR", "SYS", CLI_SC_DEFAULT, 0);
    // Closing the group is left to the caller, as a plain append.
    CLI_catalogTextAppend(&text_, " )");
    CLI_appendCondition(&text_, &where_, " STATUS <> 'X'");
    EXPECT_EQ(text(),
              " WHERE CREATOR='U1' AND ( TYPE IN ('T','V') OR CREATOR='SYS' ) AND STATUS <> 'X'");
    uint8_t fresh = 0;
    cli_catalog_text group;
    CLI_catalogTextInit(&group, nullptr, &list_);
    CLI_appendPredicateOpenGroup(&group, &fresh, CLI_PATTERN_EXACT, " A", "1", CLI_SC_DEFAULT, 0);
    EXPECT_EQ(std::string(CLI_catalogTextData(&group)), " WHERE ( A='1'");
    CLI_catalogTextFree(&group);
}

TEST_F(CatalogText, IdentifiersAreDelimited) {
    CLI_catalogTextAppend(&text_, " FROM ");
    // The quote inside the name is doubled, so MY"CAT becomes "MY""CAT". The period is appended
    // separately because inside the delimiters it would be part of the name.
    CLI_catalogTextAppendIdentifier(&text_, "MY\"CAT");
    CLI_catalogTextAppend(&text_, ".SYSTABLES");
    EXPECT_EQ(text(), " FROM \"MY\"\"CAT\".SYSTABLES");
}

// Entries may be bare, single-quoted or double-quoted. Each is first reduced to the plain name and
// then written as a literal: 'O''Hara' is read as O'Hara and written 'O''Hara' again, while "it's"
// gains a doubled quote and becomes 'it''s'. An empty entry, an open quote or anything left over
// after a closing quote refuses the whole list.
TEST_F(CatalogText, SettingListsAreReadAndEachNameQuotedAgain) {
    struct {
        const char* list;
        const char* appended;  // null: refused
    } cases[] = {
        {"'USER1','USER2'", " WHERE CREATOR IN ('USER1','USER2')"},
        {" A , B ", " WHERE CREATOR IN ('A','B')"},
        {"'O''Hara', \"Mixed\"\"Case\"", " WHERE CREATOR IN ('O''Hara','Mixed\"Case')"},
        {"\"it's\"", " WHERE CREATOR IN ('it''s')"},
        {"'A') OR 1=1 --", nullptr},
        {"A') OR ('1'='1", nullptr},
        {"'open", nullptr},
        {"A,,B", nullptr},
        {"A,", nullptr},
        {"", nullptr},
        {"'A' B", nullptr},
    };
    for (const auto& c : cases) {
        cli_catalog_text text;
        CLI_catalogTextInit(&text, nullptr, &list_);
        uint8_t where = 0;
        CLI_appendNameListCondition(&text, &where, " CREATOR", c.list, "SchemaList");
        if (c.appended != nullptr) {
            EXPECT_EQ(std::string(CLI_catalogTextData(&text)), c.appended) << c.list;
            EXPECT_EQ(CLI_catalogTextResult(&text), 0) << c.list;
            EXPECT_EQ(states(), "");
        } else {
            EXPECT_EQ(CLI_catalogTextResult(&text), -1) << c.list;
            // A refused list adds no partial condition. The text alone then looks like a query
            // without a restriction, so a caller has to check the result before running it.
            EXPECT_EQ(std::string(CLI_catalogTextData(&text)), "") << c.list;
            EXPECT_EQ(states(), "S1000") << c.list;
            cli_diag_rec* rec = CLI_firstDiagRecord(&list_);
            ASSERT_NE(rec, nullptr);
            EXPECT_NE(std::string(rec->text).find("SchemaList"), std::string::npos) << rec->text;
        }
        // All cases share list_, so the states of one refused list must go before the next case
        // compares its own.
        clearStates();
        CLI_catalogTextFree(&text);
    }
}

TEST_F(CatalogText, GrowsPastAnyFixedBufferAndReportsMemory) {
    const std::string name(20000, 'N');
    CLI_catalogTextAppend(&text_, "SELECT 1 FROM T");
    CLI_appendPredicate(&text_, &where_, CLI_PATTERN_EXACT, " NAME", name.c_str(), CLI_SC_DEFAULT,
                        0);
    EXPECT_EQ(text(), "SELECT 1 FROM T WHERE NAME='" + name + "'");
    EXPECT_EQ(CLI_catalogTextResult(&text_), 0);

    cli_catalog_text text;
    CLI_catalogTextInit(&text, nullptr, &list_);
    // Set after the init call, so the allocation that fails is the one made by the first append.
    rtTestFailAllocation(1);
    CLI_catalogTextAppend(&text, "SELECT");
    rtTestFailAllocation(0);
    // Memory is available again here, yet the earlier failure has to stick: this append may
    // neither clear the result nor record a second S1001.
    CLI_catalogTextAppend(&text, " more");
    EXPECT_EQ(CLI_catalogTextResult(&text), -1);
    EXPECT_EQ(states(), "S1001") << "recorded once";
    CLI_catalogTextFree(&text);
}

}  // namespace
