// Section limits per package, the top-down order under connect form 1, map
// release and default cursor names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/dynamic_modules.h"
#include "server/runtime_calls.h"
#include "server_access_fixture.h"

namespace {

class Sections : public ServerAccessTest {
protected:
    // Clears the section 5 that newStmt gives each statement, so that the allocator sees a
    // statement without a section. The statement still belongs to the fixture, which returns its
    // section in TearDown.
    cli_stmt* statement(uint32_t isolation, uint8_t hold) {
        cli_stmt* s = newStmt();
        s->section = 0;
        s->options.isolation = isolation;
        s->options.cursor_hold = hold;
        return s;
    }
    // Looked up on each use, because the environment's connect settings decide which maps apply.
    cli_section_maps* maps() { return CLI_sectionMapsOf(stmt); }
};

// All 296 statements keep their sections, so the next request without hold fails even though hold
// section 297 is free. Spilling over works only in the other direction and under connect form 1,
// as a later test shows.
TEST_F(Sections, NoHoldRangeOfCsEndsAt296AlthoughHoldSectionsAreFree) {
    for (int i = 1; i <= 296; ++i) {
        cli_stmt* s = statement(CLI_ISOLATION_CS, 0);
        ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
        ASSERT_EQ(s->section, i);
    }
    cli_stmt* extra = statement(CLI_ISOLATION_CS, 0);
    EXPECT_EQ(CLI_allocCursorSection(extra, &extra->diag), -1);
    EXPECT_EQ(stateOf(&extra->diag), "S1014");
    // A failed allocation leaves neither section nor name, so TearDown has nothing to give back
    // for this statement.
    EXPECT_EQ(extra->section, 0);
    EXPECT_EQ(extra->cursor_name, nullptr);
    cli_stmt* hold = statement(CLI_ISOLATION_CS, 1);
    ASSERT_EQ(CLI_allocCursorSection(hold, &hold->diag), 0);
    EXPECT_EQ(hold->section, 297);
    // Index 0 counts sections without hold, index 1 those with hold.
    EXPECT_EQ(maps()->in_use[0], 296);
    EXPECT_EQ(maps()->in_use[1], 1);
}

// The default name is the package's prefix followed by the section number. The hold range starts
// at 197 for RR but at 297 for the other packages tried with hold.
TEST_F(Sections, FirstSectionAndCursorNameOfEachPackageAndRange) {
    struct Case {
        uint32_t isolation;
        uint8_t hold;
        int16_t section;
        const char* name;
    } cases[] = {
        {CLI_ISOLATION_CS, 0, 1, "SQLCURCS1"},     {CLI_ISOLATION_CS, 1, 297, "SQLCURCS297"},
        {CLI_ISOLATION_RR, 0, 1, "SQLCURRR1"},     {CLI_ISOLATION_RR, 1, 197, "SQLCURRR197"},
        {CLI_ISOLATION_UR, 1, 297, "SQLCURUR297"}, {CLI_ISOLATION_RS, 0, 1, "SQLCURRS1"},
        {CLI_ISOLATION_NC, 1, 297, "SQLCURNC297"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cli_stmt* s = statement(c.isolation, c.hold);
        ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
        EXPECT_EQ(s->section, c.section);
        ASSERT_NE(s->cursor_name, nullptr);
        EXPECT_STREQ(s->cursor_name, c.name);
        // Sets the option from where the section lies; here each section lies in the range asked
        // for, so the option must not change.
        CLI_setSectionHoldFlag(s);
        EXPECT_EQ(s->options.cursor_hold, c.hold);
        EXPECT_EQ(CLI_freeCursorSection(s, &s->diag), 0);
    }
}

// The order of allocations matters: a and b take 296 and 295 first, which is why the spilled hold
// statement later lands on 294.
TEST_F(Sections, ConnectionWithoutDataSourceTakesSectionsFromTheTop) {
    dbc->connect_form = CLI_CONNECT_FORM_CURRENT;
    cli_stmt* a = statement(CLI_ISOLATION_CS, 0);
    cli_stmt* b = statement(CLI_ISOLATION_CS, 0);
    ASSERT_EQ(CLI_allocCursorSection(a, &a->diag), 0);
    ASSERT_EQ(CLI_allocCursorSection(b, &b->diag), 0);
    EXPECT_EQ(a->section, 296);
    EXPECT_EQ(b->section, 295);
    // A hold statement starts at the top of the hold range and, once that is
    // full, goes on down into the sections without hold.
    for (int i = 0; i < 100; ++i) {
        // A hundred statements fill the hold range from 396 down to 297.
        cli_stmt* h = statement(CLI_ISOLATION_CS, 1);
        ASSERT_EQ(CLI_allocCursorSection(h, &h->diag), 0);
        ASSERT_EQ(h->section, 396 - i);
    }
    cli_stmt* spill = statement(CLI_ISOLATION_CS, 1);
    ASSERT_EQ(CLI_allocCursorSection(spill, &spill->diag), 0);
    EXPECT_EQ(spill->section, 294);
    CLI_setSectionHoldFlag(spill);
    EXPECT_EQ(spill->options.cursor_hold, 0) << "the option tells the section's real kind";
    // The three are a, b and the spilled statement.
    EXPECT_EQ(maps()->in_use[0], 3) << "counted where the section lies";
    EXPECT_EQ(maps()->in_use[1], 100);
    dbc->connect_form = 0;
}

TEST_F(Sections, ReleasingTheLastSectionFreesTheMapAndNamesAreRemade) {
    cli_stmt* s = statement(CLI_ISOLATION_RR, 0);
    ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
    ASSERT_NE(maps()->maps[CLI_DYN_RR], nullptr);
    // Stands in for the statement's text, to show that releasing the section also empties it.
    char text[8] = "X";
    s->text_buffer = text;
    ASSERT_EQ(CLI_freeCursorSection(s, &s->diag), 0);
    EXPECT_EQ(maps()->maps[CLI_DYN_RR], nullptr);
    EXPECT_EQ(s->section, 0);
    EXPECT_EQ(s->cursor_name, nullptr);
    EXPECT_EQ(text[0], 0);
    // The buffer is a local array, so the pointer must be gone before the fixture frees the
    // statement.
    s->text_buffer = nullptr;
    EXPECT_EQ(CLI_freeCursorSection(s, &s->diag), 0) << "a statement without a section";

    // An application's name stays while the section is held, and after the
    // release the next section gets a default name again.
    char* name = nullptr;
    // Allocated with the library's own allocator, not a literal or local array, because the
    // release below drops the statement's name.
    ASSERT_EQ(CLI_allocMemory(&name, 19, nullptr), 0);
    std::strcpy(name, "MYCURSOR");
    s->cursor_name = name;
    ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
    EXPECT_STREQ(s->cursor_name, "MYCURSOR");
    ASSERT_EQ(CLI_freeCursorSection(s, &s->diag), 0);
    ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
    EXPECT_STREQ(s->cursor_name, "SQLCURRR1");
}

// A connection has maps of its own only with multi_connect set and connect type 1; with type 2 it
// uses the environment's despite multi_connect.
TEST_F(Sections, ConnectionsShareTheEnvironmentsMapsUnlessMultiConnect) {
    EXPECT_EQ(CLI_sectionMapsOf(stmt), &dbc->section_maps);
    env->multi_connect = 0;
    EXPECT_EQ(CLI_sectionMapsOf(stmt), &env->section_maps);
    env->multi_connect = 1;
    env->connect_type = 2;
    EXPECT_EQ(CLI_sectionMapsOf(stmt), &env->section_maps);
    // Restored so that TearDown works with the connection's own maps again.
    env->connect_type = 1;
}

TEST_F(Sections, MarkInUseKeepsResultSetSectionsFromOtherStatements) {
    cli_stmt* s = statement(CLI_ISOLATION_CS, 0);
    // Marks section 1 as taken though no statement holds it, so the next allocation has to skip to
    // 2.
    ASSERT_EQ(CLI_markSectionInUse(stmt, CLI_ISOLATION_CS, 1, &stmt->diag), 0);
    ASSERT_EQ(CLI_allocCursorSection(s, &s->diag), 0);
    EXPECT_EQ(s->section, 2);
    // The marked section goes back through a statement holding it.
    cli_stmt* holder = statement(CLI_ISOLATION_CS, 1);
    // Set by hand instead of allocated, to give the marked section an owner through which it can
    // be released.
    holder->section = 1;
    ASSERT_EQ(CLI_allocMemory(&holder->cursor_name, 19, nullptr), 0);
    EXPECT_EQ(CLI_freeCursorSection(holder, &holder->diag), 0);
}

}  // namespace
