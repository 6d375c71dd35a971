// The bind-file parser on small fixtures: what it reads, what it refuses
// (with the line of the fault), and that no input makes it misbehave.
#include "abind/bind_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kStaticHeader =
    "FORMAT 1\n"
    "PACKAGE TESTPK01\n"
    "CREATOR NULLID\n"
    "TOKEN Ab12Cd34\n"
    "ISOLATION UR\n"
    "PROGRAM oAABAGAD\n"
    "LEVEL 01111\n"
    "KIND STATIC\n";

const char* const kDynamic =
    "# a dynamic package\n"
    "FORMAT 1\n"
    "PACKAGE DYNPK\n"
    "CREATOR NULLID\n"
    "TOKEN Zz99Yy88\n"
    "ISOLATION RR\n"
    "PROGRAM oAABAGAD\n"
    "LEVEL 01111\n"
    "KIND DYNAMIC\n"
    "NOHOLD 1 196\n"
    "HOLD 197 396\n"
    "IMMEDIATE 397\n";

std::string with_header(const std::string& body) { return std::string(kStaticHeader) + body; }

TEST(BindParser, ReadsDynamicPackage) {
    vyr_bind_file f;
    vyr_bind_error e;
    ASSERT_TRUE(vyr_parseBindText(kDynamic, &f, &e)) << e.line << ": " << e.message;
    EXPECT_EQ(f.package, "DYNPK");
    EXPECT_EQ(f.creator, "NULLID");
    EXPECT_EQ(f.token, "Zz99Yy88");
    EXPECT_EQ(f.isolation, VYR_BIND_ISO_RR);
    EXPECT_STREQ(vyr_bindIsolationName(f.isolation), "RR");
    EXPECT_EQ(f.program_header, "oAABAGAD");
    EXPECT_EQ(f.level, "01111");
    EXPECT_EQ(f.kind, VYR_BIND_DYNAMIC);
    EXPECT_EQ(f.nohold_first, 1);
    EXPECT_EQ(f.nohold_last, 196);
    EXPECT_EQ(f.hold_first, 197);
    EXPECT_EQ(f.hold_last, 396);
    EXPECT_EQ(f.immediate, 397);
    EXPECT_TRUE(f.sections.empty());
}

// Covers the layouts the parser has to tolerate in a single text, with sections out of numerical
// order so that a lookup by position would fail.
TEST(BindParser, ReadsStaticSectionsWithListsAndJoinedText) {
    // CR LF endings, comments inside a block, indented lines, a text cut
    // before blanks, a literal holding a colon, a section 0 statement.
    std::string text = with_header(
        "\r\n"
        "SECTION 4 EXECUTE\r\n"
        "  # comment inside the block\r\n"
        "  INPUT 7\r\n"
        "  VAR LOC 964 4\r\n"
        "  OUTPUT 8\r\n"
        "  VAR LEN 497 4\r\n"
        "  |VALUES LENGTH(:LOC)\r\n"
        "  | INTO :LEN\r\n"
        "END\r\n"
        "SECTION 2 CURSOR\n"
        "INPUT 3\n"
        "VAR S 460 9\n"
        "VAR S 460 9\n"
        "OUTPUT 4\n"
        "VAR N 500 2\n"
        "| SELECT ':X', \"A:B\" FROM T WHERE A=:S\n"
        "| OR B=:S\n"
        "END\n"
        "SECTION 0 EXECUTE\n"
        "INPUT 9\n"
        "VAR ALIAS 460 19\n"
        "|SET CONNECTION :ALIAS\n"
        "END\n"
        "SECTION 3 CALL\n"
        "INPUT 10\n"
        "VAR P 460 129\n"
        "DESCRIPTOR\n"
        "|CALL :P\n"
        "END\n");
    vyr_bind_file f;
    vyr_bind_error e;
    ASSERT_TRUE(vyr_parseBindText(text, &f, &e)) << e.line << ": " << e.message;
    ASSERT_EQ(f.sections.size(), 4u);

    const vyr_bind_section* s4 = vyr_findBindSection(f, 4);
    ASSERT_NE(s4, nullptr);
    EXPECT_EQ(s4->kind, VYR_SECTION_EXECUTE);
    // Text lines are joined with nothing between them. The blank before INTO comes from the second
    // line, where it follows the bar.
    EXPECT_EQ(s4->text, "VALUES LENGTH(:LOC) INTO :LEN");
    EXPECT_EQ(s4->line, 10u);
    EXPECT_EQ(s4->input.statement, 7);
    ASSERT_EQ(s4->input.vars.size(), 1u);
    EXPECT_EQ(s4->input.vars[0].name, "LOC");
    EXPECT_EQ(s4->input.vars[0].sqltype, 964);
    EXPECT_EQ(s4->input.vars[0].length, 4u);
    EXPECT_EQ(s4->output.statement, 8);

    const vyr_bind_section* s2 = vyr_findBindSection(f, 2);
    ASSERT_NE(s2, nullptr);
    // Only the bar is removed, so the blank after it stays at the front of the text.
    EXPECT_EQ(s2->text, " SELECT ':X', \"A:B\" FROM T WHERE A=:S OR B=:S");
    // One VAR line per marker, even for a repeated name: :S stands twice in the text and is
    // declared twice. The colons inside the literal and the delimited identifier do not count.
    EXPECT_EQ(s2->input.vars.size(), 2u);
    EXPECT_EQ(s2->output.vars.size(), 1u);

    // Section 0 means no section at all, and several blocks may carry it, so it is reached by
    // statement number only.
    EXPECT_EQ(vyr_findBindSection(f, 0), nullptr);
    const vyr_bind_section* conn = vyr_findBindStatement(f, 9);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->number, 0);
    EXPECT_EQ(conn->text, "SET CONNECTION :ALIAS");
    EXPECT_EQ(vyr_findBindStatement(f, 4), s2);  // an output list's number finds its section too
    EXPECT_EQ(vyr_findBindStatement(f, 99), nullptr);

    const vyr_bind_section* call = vyr_findBindSection(f, 3);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->kind, VYR_SECTION_CALL);
    EXPECT_TRUE(call->descriptor);
}

struct bad_case {
    const char* what;
    // A std::string and not a C string, because one case holds a NUL byte and gives its length of
    // 20 explicitly.
    std::string text;
    // The line the parser must report, counted from 1 over the whole text, header included.
    uint32_t line;
    // Only a part of the message is compared, so its other words can change freely.
    const char* message_part;
};

// Another name for with_header that makes the table easier to read. The body still has to spell
// out its own SECTION line.
std::string section(const std::string& body) { return with_header(body); }

TEST(BindParser, RefusesMalformedInputWithItsLine) {
    // The header takes lines 1-8; a section body starts at line 9.
    const bad_case cases[] = {
        {"empty file", "", 1, "FORMAT 1"},
        {"comments only", "# nothing\n\n", 3, "FORMAT 1"},
        {"no FORMAT first", "PACKAGE X\n", 1, "FORMAT 1"},
        {"unknown format", "FORMAT 2\n", 1, "unsupported format"},
        {"duplicate header", std::string(kStaticHeader) + "TOKEN Ab12Cd34\n", 9,
         "TOKEN given twice"},
        {"short token", "FORMAT 1\nTOKEN abc\n", 2, "exactly 8"},
        {"token with a blank inside", "FORMAT 1\nTOKEN abcd efgh\n", 2, "TOKEN"},
        {"lower-case package", "FORMAT 1\nPACKAGE sqll16n3\n", 2, "upper-case"},
        {"bad isolation", "FORMAT 1\nISOLATION XX\n", 2, "isolation"},
        {"unknown header line", "FORMAT 1\nPACKAGES X\n", 2, "unknown line"},
        {"missing header line", "FORMAT 1\nPACKAGE A\n", 3, "no CREATOR"},
        {"dynamic without ranges",
         std::string(kDynamic).substr(0, std::string(kDynamic).find("NOHOLD")), 10,
         "NOHOLD, HOLD and IMMEDIATE"},
        {"hold not after no-hold",
         std::string(kDynamic).replace(std::string(kDynamic).find("197 396"), 7, "198 396"), 11,
         "follow"},
        {"section in a dynamic package", std::string(kDynamic) + "SECTION 1 CURSOR\n", 13,
         "KIND STATIC"},
        {"static without sections", kStaticHeader, 9, "at least one SECTION"},
        {"bad section kind", section("SECTION 1 OPEN\n"), 9, "section kind"},
        {"section number too large", section("SECTION 40000 CURSOR\n"), 9, "section"},
        {"section 0 as a cursor", section("SECTION 0 CURSOR\n"), 9, "without a section"},
        {"missing END", section("SECTION 1 CURSOR\n|SELECT 1 FROM T\n"), 9, "no END"},
        {"next SECTION before END",
         section("SECTION 1 CURSOR\n|SELECT 1 FROM T\nSECTION 2 CURSOR\n"), 11, "no END"},
        {"duplicate section",
         section("SECTION 1 CURSOR\n|SELECT 1 FROM T\nEND\nSECTION 1 CURSOR\n"), 12, "given twice"},
        {"no text", section("SECTION 1 CURSOR\nEND\n"), 10, "no SQL text"},
        {"VAR before a list", section("SECTION 1 CURSOR\nVAR A 460 9\n"), 10, "follow an INPUT"},
        {"unknown SQLDA type", section("SECTION 1 CURSOR\nINPUT 1\nVAR A 452 9\n"), 11,
         "SQLDA type"},
        {"wrong INTEGER length", section("SECTION 1 CURSOR\nINPUT 1\nVAR A 496 2\n"), 11,
         "length 4"},
        {"string without room for a character", section("SECTION 1 CURSOR\nINPUT 1\nVAR A 460 1\n"),
         11, "at least 2"},
        {"bad variable name", section("SECTION 1 CURSOR\nINPUT 1\nVAR 9A 460 9\n"), 11, "name"},
        {"empty list", section("SECTION 1 CURSOR\nINPUT 1\n|SELECT 1 FROM T\nEND\n"), 12,
         "no VAR lines"},
        {"statement number reused",
         section("SECTION 1 CURSOR\nINPUT 5\nVAR A 460 9\n|SELECT 1 FROM T WHERE X=:A\nEND\n"
                 "SECTION 2 CURSOR\nINPUT 5\n"),
         15, "already used"},
        {"marker without a variable",
         section("SECTION 1 CURSOR\n|SELECT 1 FROM T WHERE X=:A\nEND\n"), 10,
         "no INPUT or OUTPUT list declares"},
        {"variable without a marker",
         section("SECTION 1 CURSOR\nINPUT 1\nVAR A 460 9\n|SELECT 1 FROM T\nEND\n"), 12,
         "differ from its INPUT list"},
        {"markers out of list order",
         section("SECTION 1 CURSOR\nINPUT 1\nVAR A 460 9\nVAR B 460 9\n|SELECT 1 FROM T WHERE X=:B "
                 "AND Y=:A\nEND\n"),
         13, "(B, A) differ from its INPUT list (A, B)"},
        {"EXECUTE output not in the text",
         section("SECTION 1 EXECUTE\nOUTPUT 2\nVAR N 497 4\n|VALUES 1\nEND\n"), 12, "INTO markers"},
        {"cursor output in the text",
         section("SECTION 1 CURSOR\nOUTPUT 2\nVAR N 497 4\n|SELECT 1 INTO :N FROM T\nEND\n"), 12,
         "FETCH targets"},
        {"name both input and output",
         section("SECTION 1 EXECUTE\nINPUT 1\nVAR N 497 4\nOUTPUT 2\nVAR N 497 4\n|VALUES :N INTO "
                 ":N\nEND\n"),
         14, "both the INPUT and the OUTPUT"},
        {"unterminated literal", section("SECTION 1 CURSOR\n|SELECT 'abc FROM T\nEND\n"), 10,
         "unterminated string"},
        {"lone colon", section("SECTION 1 CURSOR\n|SELECT 1 FROM T WHERE X = : A\nEND\n"), 10,
         "colon"},
        {"output list on a CALL", section("SECTION 1 CALL\nINPUT 1\nVAR P 460 9\nOUTPUT 2\n"), 12,
         "no OUTPUT"},
        {"CALL without a procedure name", section("SECTION 1 CALL\n|CALL X\nEND\n"), 11,
         "procedure name"},
        {"DESCRIPTOR outside a CALL", section("SECTION 1 EXECUTE\nDESCRIPTOR\n"), 10,
         "CALL section only"},
        {"section 0 without a list", section("SECTION 0 EXECUTE\n|COMMIT\nEND\n"), 11,
         "INPUT list"},
        {"header after a section", section("SECTION 1 CURSOR\n|SELECT 1 FROM T\nEND\nLEVEL 2\n"),
         12, "before the first SECTION"},
        {"lines after the text", section("SECTION 1 CURSOR\n|SELECT 1 FROM T\nINPUT 1\n"), 11,
         "follow the text"},
        {"control character", std::string("FORMAT 1\nPACKAGE A\x01\n"), 2, "control character"},
        {"NUL byte", std::string("FORMAT 1\nPACK\0AGE A\n", 20), 2, "control character"},
    };
    for (const bad_case& c : cases) {
        vyr_bind_file f;
        // Filled beforehand so that the emptiness check below proves the parser clears the result
        // on refusal, and not merely that it leaves it untouched.
        f.package = "LEFTOVER";
        vyr_bind_error e;
        EXPECT_FALSE(vyr_parseBindText(c.text, &f, &e)) << c.what;
        // The message is printed on a mismatch, since a wrong line often means that another rule
        // fired first.
        EXPECT_EQ(e.line, c.line) << c.what << ": " << e.message;
        EXPECT_NE(e.message.find(c.message_part), std::string::npos) << c.what << ": " << e.message;
        EXPECT_TRUE(f.package.empty()) << c.what << ": a refused file leaves no partial result";
    }
}

TEST(BindParser, MissingFileIsRefusedAsAWhole) {
    vyr_bind_file f;
    vyr_bind_error e;
    EXPECT_FALSE(vyr_parseBindFile("/nonexistent/dir/none.bnd", &f, &e));
    EXPECT_EQ(e.line, 0u);
    EXPECT_EQ(e.message, "No such file or directory");
    // A FIFO in a bind file's place is refused at once, never waited on.
    char dir[] = "/tmp/vyrbind-test-XXXXXX";
    // mkdtemp writes the final name over the X characters, so dir has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo.bnd";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a FIFO for reading blocks until a writer appears, so a parser that opened it
    // that way would hang the test here instead of failing it.
    EXPECT_FALSE(vyr_parseBindFile(fifo.c_str(), &f, &e));
    EXPECT_EQ(e.message, "not a regular file");
    // The FIFO goes first because rmdir removes only an empty directory.
    unlink(fifo.c_str());
    rmdir(dir);
    EXPECT_FALSE(vyr_parseBindFile(nullptr, &f, &e));
    EXPECT_TRUE(vyr_parseBindText(kDynamic, nullptr, nullptr));  // results are optional
}

TEST(BindParser, TextOverTheLimitIsRefused) {
    std::string body = "SECTION 1 CURSOR\n";
    std::string piece = "|" + std::string(1000, 'X') + "\n";
    // The division rounds down, so two more pieces are added to pass the limit for certain: a
    // limit of 2500 would give 2 + 2 = 4 pieces, or 4000 characters. The bar of each line is not
    // part of the text.
    for (size_t i = 0; i < VYR_BIND_MAX_TEXT_SIZE / 1000 + 2; ++i) {
        body += piece;
    }
    vyr_bind_error e;
    EXPECT_FALSE(vyr_parseBindText(with_header(body), nullptr, &e));
    // The block has no END either, so the message is checked to show that the length was the
    // reason.
    EXPECT_NE(e.message.find("longer than"), std::string::npos) << e.message;
}

TEST(HostMarkers, FindsMarkersOutsideQuotesAndComments) {
    struct marker_case {
        const char* sql;
        std::vector<std::string> names;
    };
    // A doubled quote stays inside its literal or identifier, and a marker needs no blank before
    // it, as in INTO:C. A backslash does not escape the quote after it: the literal in the last
    // case holds one backslash and ends there.
    const marker_case cases[] = {
        {"SELECT A FROM T WHERE X=:S AND Y = :T_2", {"S", "T_2"}},
        {"SELECT ':NOT', 'it''s :NOT' FROM T WHERE X=:A", {"A"}},
        {"SELECT \"COL:NOT\", \"a\"\"b:NOT\" FROM T WHERE X=:A", {"A"}},
        {"SELECT 1 -- :NOT\nFROM T /* :NOT */ WHERE X=:A", {"A"}},
        {"VALUES(:A,:B)INTO:C", {"A", "B", "C"}},
        {"SELECT ESCAPE '\\' FROM T", {}},
    };
    for (const marker_case& c : cases) {
        std::vector<vyr_host_marker> markers;
        std::string error;
        ASSERT_TRUE(vyr_scanHostMarkers(c.sql, &markers, &error)) << c.sql << ": " << error;
        std::vector<std::string> names;
        for (const vyr_host_marker& m : markers) {
            names.push_back(m.name);
            // The offset points at the colon and the length includes it. In VALUES(:A,:B)INTO:C
            // the first marker has offset 7 and length 2, while its name is just A.
            EXPECT_EQ(std::string(c.sql).substr(m.offset, m.length), ":" + m.name);
        }
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST(HostMarkers, RefusesUnterminatedPieces) {
    // A literal, a delimited identifier and a comment left open, then a colon at the end of the
    // text and one before a digit, neither of which can start a name.
    for (const char* sql : {"SELECT 'x", "SELECT \"x", "SELECT /* x", "SELECT :", "SELECT :1"}) {
        std::vector<vyr_host_marker> markers;
        std::string error;
        EXPECT_FALSE(vyr_scanHostMarkers(sql, &markers, &error)) << sql;
        EXPECT_FALSE(error.empty()) << sql;
    }
}

// Deterministic garbage: random bytes, random lines of the format's own
// words, and a valid file cut or altered at many places. The parser must
// answer each one, and a refusal must name a line of the input.
TEST(BindParser, SurvivesGarbage) {
    // A fixed seed gives the same inputs on every run, so the round number in a failure is enough
    // to reproduce it. It must not be zero, because shifts and exclusive-ors would then yield zero
    // forever.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // Whole lines that are valid on their own, so that a random sequence can get past the first
    // checks and reach the rules on order, duplicates and missing parts, which random bytes seldom
    // do.
    const char* const words[] = {"FORMAT 1",
                                 "PACKAGE P",
                                 "TOKEN Ab12Cd34",
                                 "KIND STATIC",
                                 "KIND DYNAMIC",
                                 "SECTION 1 CURSOR",
                                 "SECTION 0 EXECUTE",
                                 "INPUT 1",
                                 "OUTPUT 2",
                                 "VAR A 460 9",
                                 "|SELECT :A",
                                 "| '",
                                 "END",
                                 "NOHOLD 1 2",
                                 "HOLD 3 4",
                                 "IMMEDIATE 5",
                                 "#",
                                 ""};
    const std::string valid = with_header(
        "SECTION 1 EXECUTE\nINPUT 1\nVAR A 460 9\nOUTPUT 2\nVAR B 497 4\n|SELECT X INTO :B FROM T "
        "WHERE Y = :A\nEND\n");
    // Makes sure the text is accepted before it is damaged; otherwise the third kind of input
    // would only exercise one early refusal.
    ASSERT_TRUE(vyr_parseBindText(valid, nullptr, nullptr));
    // One more than the number of newlines, so a text that ends in a newline counts the empty line
    // after it.
    auto lines_of = [](const std::string& s) {
        uint32_t n = 1;
        for (char c : s) {
            n += c == '\n';
        }
        return n;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        // The three kinds of input take turns, which gives 1000 rounds to each.
        switch (round % 3) {
            case 0:
                // The length is drawn once, in the loop's initializer: 0 to 299 bytes, so empty
                // input occurs too.
                for (uint64_t n = next() % 300; n > 0; --n) {
                    input.push_back(static_cast<char>(next() & 0xFF));
                }
                break;
            case 1:
                for (uint64_t n = next() % 25; n > 0; --n) {
                    input += words[next() % (sizeof(words) / sizeof(words[0]))];
                    input += '\n';
                }
                break;
            default:
                // The added 1 lets the cut fall at the very end, which keeps the whole text.
                input = valid.substr(0, next() % (valid.size() + 1));
                // The emptiness test comes first because the next line takes a remainder by the
                // size, which must not be zero. About half of the cut texts also get one byte
                // replaced.
                if (!input.empty() && next() % 2 == 0) {
                    input[next() % input.size()] = static_cast<char>(next() & 0xFF);
                }
                break;
        }
        vyr_bind_file f;
        vyr_bind_error e;
        // Acceptance is a valid answer as well, since an uncut or harmlessly altered text can
        // still parse. Only refusals are examined further.
        if (!vyr_parseBindText(input, &f, &e)) {
            // The bound is one above the line count, which leaves room for a fault reported just
            // past the end of the input.
            EXPECT_LE(e.line, lines_of(input) + 1) << "round " << round;
            EXPECT_FALSE(e.message.empty()) << "round " << round;
        }
    }
}

}  // namespace
