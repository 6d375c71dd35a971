// The list container and the small string helpers of the catalog rows.

#include "catalog/list_container.h"

#include <gtest/gtest.h>

#include <sql.h>

#include <string>
#include <vector>

#include "diag_list_fixture.h"
#include "vyrrt_test.h"

namespace {

// Exercises a doubly linked list with a cursor, which stores copies of fixed-size elements, and
// two in-place string helpers that don't use the list. Inserting places the new node after the
// current one and makes it current; rewind and next move the cursor, and removal takes out the
// node under it. The fixture gives the element size before any insert and clears the list after
// each test.
struct element {
    int32_t number;
    char name[12];
};

class ListContainer : public DiagListTest {
protected:
    void SetUp() override {
        DiagListTest::SetUp();
        // Insert receives an untyped pointer, so the list has to know beforehand how many bytes to
        // copy.
        CLI_listSetElemSize(&list, sizeof(element));
        CLI_listInit(&list);
    }
    void TearDown() override {
        EXPECT_EQ(CLI_listClear(&list, &list_), 0);
        DiagListTest::TearDown();
    }
    void insert(int32_t n) {
        // A local that is gone when this returns; later reads work only because the list copies
        // it.
        element e{n, {}};
        std::snprintf(e.name, sizeof e.name, "e%d", n);
        ASSERT_EQ(CLI_listInsertAfter(&e, &list, &list_), 0);
    }
    int32_t current() {
        element e{};
        EXPECT_TRUE(CLI_listGetCurrent(&e, &list));
        return e.number;
    }
    // Steps by count and moves the shared cursor: afterwards the tail is current, since the last
    // CLI_listNext finds no node and stays put.
    std::vector<int32_t> walk() {
        std::vector<int32_t> out;
        CLI_listRewind(&list);
        for (int32_t i = 0; i < list.count; ++i) {
            out.push_back(current());
            CLI_listNext(&list);
        }
        return out;
    }
    cli_list list{};
};

TEST_F(ListContainer, InsertsInOrderAndWalks) {
    insert(1);
    insert(2);
    insert(3);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(current(), 3);
    ASSERT_NE(list.head, nullptr);
    EXPECT_EQ(static_cast<element*>(list.head->data)->number, 1);
    EXPECT_EQ(static_cast<element*>(list.tail->data)->number, 3);
    CLI_listRewind(&list);
    EXPECT_TRUE(CLI_listNext(&list));
    EXPECT_TRUE(CLI_listNext(&list));
    EXPECT_EQ(current(), 3);
    EXPECT_FALSE(CLI_listNext(&list)) << "no node after the tail";
    EXPECT_EQ(current(), 3);
    // Inserting after a middle node links it between its neighbours.
    CLI_listRewind(&list);
    insert(9);
    EXPECT_EQ(walk(), (std::vector<int32_t>{1, 9, 2, 3}));
    // The walk only goes forward, so the backward link of the new node is checked separately.
    EXPECT_EQ(list.head->next->previous, list.head);
}

TEST_F(ListContainer, RemovesTailHeadAndTheOnlyNode) {
    insert(1);
    insert(2);
    insert(3);
    ASSERT_EQ(CLI_listRemoveCurrent(&list, &list_), 0);  // the tail
    EXPECT_EQ(static_cast<element*>(list.tail->data)->number, 2);
    EXPECT_EQ(list.tail->next, nullptr);
    // After the tail of 1, 2, 3 is removed the cursor is on 1, not on the neighbour 2, which is
    // why the next removal takes the head.
    EXPECT_EQ(list.current, list.head);
    ASSERT_EQ(CLI_listRemoveCurrent(&list, &list_), 0);  // the head
    EXPECT_EQ(walk(), (std::vector<int32_t>{2}));
    EXPECT_EQ(list.head->previous, nullptr);
    ASSERT_EQ(CLI_listRemoveCurrent(&list, &list_), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.current, nullptr);
    element e{};
    EXPECT_FALSE(CLI_listGetCurrent(&e, &list));
    EXPECT_EQ(CLI_listClear(&list, &list_), 0) << "an empty list clears at once";
}

TEST_F(ListContainer, AFailedAllocationLeavesTheListAsItWas) {
    insert(1);
    // With 2 the node already exists when its data block fails, and it must not stay linked or
    // counted.
    for (uint64_t nth : {1, 2}) {  // the node, then its data block
        rtTestFailAllocation(nth);
        element e{7, {}};
        EXPECT_EQ(CLI_listInsertAfter(&e, &list, &list_), -1);
        rtTestFailAllocation(0);
        EXPECT_EQ(states(), "S1001");
        clearStates();
        EXPECT_EQ(walk(), (std::vector<int32_t>{1}));
    }
}

// Only a leading quote triggers stripping, and then the last character goes too, whatever it is:
// "ab without a closing quote becomes a, while a"b" is left alone.
TEST(CatalogStrings, StripQuotesAndUpperCase) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"\"abc\"", "abc"}, {"abc", "abc"}, {"\"", ""},          {"\"\"", ""},
                 {"\"ab", "a"},      {"", ""},       {"a\"b\"", "a\"b\""}};
    for (const auto& c : cases) {
        std::string text = c.in;
        CLI_stripQuotes(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
    char name[] = "mixed Case";
    CLI_upperCase(name, SQL_NTS);
    EXPECT_STREQ(name, "MIXED CASE");
    char part[] = "abcd";
    // An explicit length limits the change to the first two characters.
    CLI_upperCase(part, 2);
    EXPECT_STREQ(part, "ABcd");
}

}  // namespace
