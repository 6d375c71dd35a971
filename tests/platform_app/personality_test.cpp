// The personality table against the server-class rules the driver applies
// to a CONNECT answer: every personality must land on the class it names.
#include <set>

#include "app/personality.h"
#include "fake_backend.h"

namespace {

// The driver's classification: product-text table, then the refinements.
uint32_t classify(const std::string& product, const char* sqlerrp) {
    // The scan stops at the first row that matches. With exact set the whole text must be equal,
    // so plain QVYR does not catch QVYR/ZERA; the three rows with 0 match by prefix.
    struct Row {
        const char* text;
        int exact;
        uint32_t cls;
    } rows[] = {
        {"QVYR/TOLM", 1, 0x8},
        {"QVYR/ORBA", 1, 0x1000},
        {"QVYR/TOLM MQ", 1, 0x80000},
        {"QVYR/MUVO", 1, 0x8000},
        {"QVYR/Rinda 31", 1, 0x8000},
        {"QVYR/SOVAK", 1, 0x80},
        {"QVYR/GERT", 1, 0x100},
        {"QVYR/WEMA", 1, 0x20000},
        {"QTARVO/KAPO", 1, 0x1},
        {"QTARVO/BELK", 1, 0x1},
        {"QVYR", 1, 0x2},
        {"QVYR/ZERA", 1, 0x4},
        {"QMERO/7 HLK", 1, 0x40},
        {"QRN", 1, 0x10},
        {"WKS01010", 1, 0x4},
        {"WKS01011", 1, 0x4},
        {"WKS01000", 1, 0x40},
        {"WKS01020", 1, 0x200},
        {"WKS01021", 1, 0x200},
        {"KLT", 0, 0x1},
        {"PZQ", 0, 0x2},
        {"JWX", 0, 0x10},
    };
    // sqlerrp holds three product characters, two version digits, two release digits and one
    // modification digit: a tail of 05010 gives v = 5 and r = 1. The explicit length is needed
    // because the digits run on without a separator; std::stoi throws if there is no digit to
    // read.
    int v = std::stoi(std::string(sqlerrp + 3, 2));
    int r = std::stoi(std::string(sqlerrp + 5, 2));
    // Stays when no product text matches.
    uint32_t c = 0x20;
    for (const Row& row : rows) {
        bool match = row.exact ? product == row.text : product.rfind(row.text, 0) == 0;
        if (match) {
            c = row.cls;
            break;
        }
    }
    // Each step reads the class the steps before it left, so their order matters: a 0x4 at version
    // 2 is already 0x2000 when the last test for 0x4 runs.
    if (c == 0x4 && v >= 2) c = 0x2000;
    if (c == 0x8 && v >= 2) c = 0x1000;
    if (c == 0x8 && v == 1 && r == 2) c = 0x100000;
    if (c == 0x100 && v >= 2) c = 0x10000;
    if (c == 0x80 && v >= 2) c = 0x40000;
    if (c == 0x2 && v >= 4) c = 0x800;
    if (c == 0x1 && v >= 5) c = 0x200000;
    // For 0x10, releases 1 to 5 of version 3 give 0x400, release 6 and up or version 4 and up give
    // 0x4000, and 3.0 falls back to 0x10 in the last step.
    if (c == 0x10) {
        if (v >= 3) {
            c = 0x400;
            if (r >= 6) c = 0x4000;
        }
        if (v >= 4) c = 0x4000;
        if (v == 3 && r == 0) c = 0x10;
    }
    if (c == 0x4 && v == 1 && r == 2) c = 0x200;
    return c;
}

TEST(Personality, EveryClassHasOneAndEachAnswersItsClass) {
    size_t count = 0;
    const rt_personality* table = rtPersonalities(&count);
    std::set<std::string> names;
    std::set<uint32_t> classes;
    for (size_t i = 0; i < count; ++i) {
        const rt_personality& p = table[i];
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate name";
        // Fatal, since the lines below read fixed offsets up to 7.
        ASSERT_EQ(std::strlen(p.sqlerrp), 8u);
        EXPECT_EQ(std::stoi(std::string(p.sqlerrp + 3, 2)), p.version);
        EXPECT_EQ(std::stoi(std::string(p.sqlerrp + 5, 2)), p.release);
        EXPECT_EQ(p.sqlerrp[7] - '0', p.modification);

        // What the driver reads back from the CONNECT answer.
        SQLCA sqlca;
        rtFillConnectSqlca(p, "USER1", "SAMPLE", &sqlca);
        std::vector<std::string> tokens = rtSqlcaTokens(&sqlca);
        ASSERT_EQ(tokens.size(), 5u);
        EXPECT_EQ(tokens[1], std::to_string(p.ccsid));
        EXPECT_EQ(tokens[2], "USER1");
        EXPECT_EQ(tokens[3], "SAMPLE");
        // Product text and sqlerrp both come from the filled answer, so a personality whose two
        // disagree about the class fails here.
        EXPECT_EQ(classify(tokens[4], sqlca.sqlerrp), p.server_class);
        EXPECT_EQ(sqlca.sqlerrd[0], 1);
        classes.insert(p.server_class);
    }
    // The 22 class bits, each reached by some personality.
    for (uint32_t bit = 1; bit <= 0x200000; bit <<= 1) {
        EXPECT_EQ(classes.count(bit), 1u) << std::hex << bit;
    }
}

TEST(Personality, DefaultAndLookup) {
    const rt_personality* d = rtDefaultPersonality();
    EXPECT_STREQ(d->name, "ws-b2");
    EXPECT_EQ(d->server_class, 0x1000u);  // the current workstation family
    EXPECT_EQ(rtFindPersonality(nullptr), d);
    EXPECT_EQ(rtFindPersonality(""), d);
    // Fatal on null, as the next line reads through the pointer.
    ASSERT_NE(rtFindPersonality("unknown"), nullptr);
    EXPECT_EQ(rtFindPersonality("unknown")->server_class, 0x20u);
    EXPECT_EQ(rtFindPersonality("WS-B2"), nullptr);  // names are exact
}

}  // namespace
