// The bind files of resources/bnd: each parses, names the package the
// automatic bind expects of it, and carries the sections the driver's
// modules call with the host variables they pass.
#include "abind/bind_file.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Holds the bind files on disk against tables of expected values kept in this test.
// bind_file_names lists the directory and load parses one file, reporting a refusal with its line
// and message. kPackages drives the tests of package names, section ranges and marker counts; the
// tests of numbering and host-variable lists bring their own tables. The tests share no parsed
// data, so they can run in any order. A change to a bind file usually needs the matching row
// changed here too.
const std::string kBindDir = std::string(VYR_SOURCE_DIR) + "/resources/bnd/";

// If the directory cannot be opened the list is empty, and the count check in the first test then
// fails.
std::vector<std::string> bind_file_names() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kBindDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The size test has to come first: compare throws when its start lies past the end of
            // a name shorter than four characters. A file called just ".bnd" is left out as well.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".bnd") == 0) {
                names.push_back(n);
            }
        }
        closedir(d);
    }
    // readdir gives no fixed order, so the names are sorted to make the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

vyr_bind_file load(const std::string& name) {
    vyr_bind_file f;
    vyr_bind_error e;
    // EXPECT, not ASSERT, because a fatal assertion returns without a value and cannot stand in a
    // function that returns one. After a refusal the caller goes on with the cleared result, so
    // its own checks fail as well.
    EXPECT_TRUE(vyr_parseBindFile((kBindDir + name).c_str(), &f, &e))
        << name << ":" << e.line << ": " << e.message;
    return f;
}

// Every file the automatic bind walks, and the tool's own, with the
// package each creates.
struct expected_package {
    const char* file;
    const char* package;
    vyr_bind_package_kind kind;
    vyr_bind_isolation isolation;
    const char* header;
};
// One row per .bnd file in the directory. The first test compares the two counts, so a new bind
// file fails it until a row is added.
const expected_package kPackages[] = {
    {"vyrclics.bnd", "SQLL16N3", VYR_BIND_DYNAMIC, VYR_BIND_ISO_CS, "oAABAGAD"},
    {"vyrclirr.bnd", "SQLL26N3", VYR_BIND_DYNAMIC, VYR_BIND_ISO_RR, "oAABAGAD"},
    {"vyrcliur.bnd", "SQLL36N3", VYR_BIND_DYNAMIC, VYR_BIND_ISO_UR, "oAABAGAD"},
    {"vyrclirs.bnd", "SQLL46N3", VYR_BIND_DYNAMIC, VYR_BIND_ISO_RS, "oAABAGAD"},
    {"vyrclinc.bnd", "SQLL56N3", VYR_BIND_DYNAMIC, VYR_BIND_ISO_NC, "oAABAGAD"},
    {"vyrcliv2.bnd", "SQLL66N3", VYR_BIND_STATIC, VYR_BIND_ISO_UR, "oAABBGAD"},
    {"vyrcliv1.bnd", "SQLLB6N3", VYR_BIND_STATIC, VYR_BIND_ISO_UR, "oAABAGAD"},
    {"vyrclihf.bnd", "SQLL76N3", VYR_BIND_STATIC, VYR_BIND_ISO_CS, "oAABAGAD"},
    {"vyrclihs.bnd", "SQLL86N3", VYR_BIND_STATIC, VYR_BIND_ISO_CS, "oAABAGAD"},
    {"vyrclimr.bnd", "SQLLA6N3", VYR_BIND_STATIC, VYR_BIND_ISO_UR, "oAABAGAD"},
    {"vyrcliws.bnd", "SQLL96N3", VYR_BIND_STATIC, VYR_BIND_ISO_CS, "oAABBGAD"},
    {"vyrdb.bnd", "VYRDB001", VYR_BIND_DYNAMIC, VYR_BIND_ISO_CS, "oAABAGAD"},
};

TEST(BindFiles, EachFileCreatesItsPackageWithADistinctToken) {
    std::vector<std::string> names = bind_file_names();
    // Equal counts, together with the search for each row below, prove that the directory and the
    // table hold the same files. Either check alone would miss a surplus on one side.
    ASSERT_EQ(names.size(), std::size(kPackages)) << "bind files in " << kBindDir;
    // Declared outside the loop so that a token is compared with those of all the files before it.
    std::set<std::string> tokens;
    for (const expected_package& p : kPackages) {
        SCOPED_TRACE(p.file);
        ASSERT_TRUE(std::find(names.begin(), names.end(), p.file) != names.end());
        vyr_bind_file f = load(p.file);
        EXPECT_EQ(f.package, p.package);
        EXPECT_EQ(f.creator, "NULLID");
        EXPECT_EQ(f.kind, p.kind);
        EXPECT_EQ(f.isolation, p.isolation);
        EXPECT_EQ(f.program_header, p.header);
        EXPECT_EQ(f.level, "01111");
        EXPECT_EQ(f.token.size(), 8u);
        EXPECT_TRUE(tokens.insert(f.token).second) << "token " << f.token << " used twice";
    }
}

TEST(BindFiles, DynamicPackagesHaveTheirHoldRanges) {
    for (const expected_package& p : kPackages) {
        if (p.kind != VYR_BIND_DYNAMIC) {
            continue;
        }
        SCOPED_TRACE(p.file);
        vyr_bind_file f = load(p.file);
        // Taken from the parsed file, not from the table; the test above ties the two together.
        bool rr = f.isolation == VYR_BIND_ISO_RR;
        EXPECT_EQ(f.nohold_first, 1);
        // The two ranges must meet without a gap. RR has 1-196 and 197-396, which is 200 hold
        // sections; the others have 1-296 and 297-396, which is 100. The immediate section follows
        // at 397 in both layouts.
        EXPECT_EQ(f.nohold_last, rr ? 196 : 296);
        EXPECT_EQ(f.hold_first, rr ? 197 : 297);
        EXPECT_EQ(f.hold_last, 396);
        EXPECT_EQ(f.immediate, 397);
    }
}

// Section numbers and statement numbers of each static package run without
// gaps over the ranges the modules use.
TEST(BindFiles, StaticPackagesNumberSectionsAndStatementsWithoutGaps) {
    struct ranges {
        const char* file;
        uint16_t last_section;
        uint16_t last_statement;
        // Number of blocks with section number 0, which take statement numbers but no section.
        size_t sectionless;
    };
    const ranges cases[] = {
        {"vyrcliv2.bnd", 52, 45, 0}, {"vyrcliv1.bnd", 52, 45, 0}, {"vyrclihf.bnd", 74, 75, 0},
        {"vyrclihs.bnd", 73, 70, 0}, {"vyrclimr.bnd", 45, 39, 0}, {"vyrcliws.bnd", 8, 14, 5},
    };
    for (const ranges& r : cases) {
        SCOPED_TRACE(r.file);
        vyr_bind_file f = load(r.file);
        std::set<uint16_t> sections;
        std::set<uint16_t> statements;
        size_t sectionless = 0;
        for (const vyr_bind_section& s : f.sections) {
            // Zeros are counted apart, since a 0 in the set would break the check that numbering
            // starts at 1.
            if (s.number == 0) {
                ++sectionless;
            } else {
                sections.insert(s.number);
            }
            // A block can use two statement numbers, one for each list; 0 means that it has no
            // such list.
            for (uint16_t n : {s.input.statement, s.output.statement}) {
                if (n != 0) {
                    statements.insert(n);
                }
            }
        }
        EXPECT_EQ(sectionless, r.sectionless);
        // N distinct numbers with smallest 1 and largest N leave no room for a gap: for
        // vyrcliws.bnd, 8 sections from 1 to 8. The size check is fatal so that begin and rbegin
        // are not read from an empty set.
        ASSERT_EQ(sections.size(), r.last_section);
        EXPECT_EQ(*sections.begin(), 1);
        EXPECT_EQ(*sections.rbegin(), r.last_section);
        ASSERT_EQ(statements.size(), r.last_statement);
        EXPECT_EQ(*statements.begin(), 1);
        EXPECT_EQ(*statements.rbegin(), r.last_statement);
    }
}

// Counts ":NAME" markers with its own reading of the text (quotes and
// delimited identifiers removed first), apart from the parser's scanner.
size_t count_markers(const std::string& text) {
    std::string plain;
    char quote = 0;
    for (char c : text) {
        // Remembers which quote opened the piece, so a double quote inside a string literal does
        // not close it. A doubled quote, as in 'it''s', closes the piece and reopens it at once,
        // which still drops all of its content.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            plain.push_back(c);
        }
    }
    size_t n = 0;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty text.
    for (size_t i = 0; i + 1 < plain.size(); ++i) {
        if (plain[i] == ':' &&
            (std::isalpha(static_cast<unsigned char>(plain[i + 1])) || plain[i + 1] == '_')) {
            ++n;
        }
    }
    return n;
}

TEST(BindFiles, HostVariableCountsMatchTheMarkers) {
    for (const expected_package& p : kPackages) {
        if (p.kind != VYR_BIND_STATIC) {
            continue;
        }
        vyr_bind_file f = load(p.file);
        for (const vyr_bind_section& s : f.sections) {
            // An EXECUTE text names its outputs after INTO, while a cursor's outputs are FETCH
            // targets and do not appear in the text. Section 68 of vyrclihf.bnd, an EXECUTE with
            // three inputs and one output, must hold 4 markers; section 52 of vyrcliv2.bnd, a
            // cursor with two of each, only 2.
            size_t expected =
                s.input.vars.size() + (s.kind == VYR_SECTION_EXECUTE ? s.output.vars.size() : 0);
            EXPECT_EQ(count_markers(s.text), expected)
                << p.file << " section " << s.number << ": " << s.text;
        }
    }
}

// The host-variable lists the modules pass, spot-checked per package:
// section, kind, input statement and types, output statement and types.
TEST(BindFiles, SectionsCarryTheListsTheModulesPass) {
    struct list_case {
        const char* file;
        uint16_t section;
        vyr_bind_section_kind kind;
        uint16_t input_statement;
        // Pairs of SQLDA type and length, in the order of the VAR lines. The vectors are compared
        // position by position, so a swapped pair fails.
        std::vector<std::pair<uint16_t, uint32_t>> inputs;
        uint16_t output_statement;
        std::vector<std::pair<uint16_t, uint32_t>> outputs;
    };
    const std::pair<uint16_t, uint32_t> S{460, 9}, T{460, 19}, SMALL{500, 2};
    const list_case cases[] = {
        // workstation: column query (ALL, LIKE, ALL) is id 10, section 11, the table alone
        {"vyrcliv2.bnd", 11, VYR_SECTION_CURSOR, 11, {T}, 0, {}},
        {"vyrcliv2.bnd", 14, VYR_SECTION_CURSOR, 0, {}, 0, {}},
        {"vyrcliv2.bnd", 41, VYR_SECTION_CURSOR, 33, {S, T, S, T, S, T, S, T}, 0, {}},
        {"vyrcliv2.bnd", 52, VYR_SECTION_CURSOR, 44, {S, T}, 45, {{460, 321}, SMALL}},
        {"vyrcliv1.bnd", 8, VYR_SECTION_CURSOR, 8, {S, T}, 0, {}},
        {"vyrcliv1.bnd", 26, VYR_SECTION_CURSOR, 25, {S, T}, 0, {}},
        {"vyrcliv1.bnd", 43, VYR_SECTION_CURSOR, 35, {S, T, S, T, S, T}, 0, {}},
        // mainframe: column query (LIKE, EXACT, ALL) is id 7, sections 15/16
        {"vyrclihf.bnd", 16, VYR_SECTION_CURSOR, 16, {S, T}, 0, {}},
        {"vyrclihf.bnd", 49, VYR_SECTION_CURSOR, 47, {SMALL, S, S}, 0, {}},
        {"vyrclihf.bnd", 68, VYR_SECTION_EXECUTE, 65, {T, S, SMALL}, 66, {T}},
        {"vyrclihf.bnd", 72, VYR_SECTION_EXECUTE, 72, {S}, 73, {{501, 2}}},
        {"vyrclihf.bnd", 73, VYR_SECTION_CALL, 74, {{460, 129}}, 0, {}},
        {"vyrclihs.bnd",
         70,
         VYR_SECTION_EXECUTE,
         64,
         {T, S, T, S, SMALL, SMALL},
         65,
         {{460, 2}, S, T, {460, 2}, S, T, T, SMALL, {460, 2}, SMALL, {496, 4}, {496, 4}, {460, 2}}},
        {"vyrclihs.bnd",
         72,
         VYR_SECTION_CURSOR,
         67,
         {S, T},
         69,
         {SMALL, {460, 34}, {460, 2}, S, T}},
        {"vyrclimr.bnd", 16, VYR_SECTION_CURSOR, 15, {{460, 129}, {460, 129}}, 0, {}},
        {"vyrclimr.bnd",
         43,
         VYR_SECTION_CURSOR,
         36,
         {{460, 129}, {460, 129}},
         37,
         {{460, 129}, {460, 129}, SMALL}},
        {"vyrcliws.bnd", 2, VYR_SECTION_EXECUTE, 3, {{964, 4}}, 4, {{497, 4}}},
        {"vyrcliws.bnd", 6, VYR_SECTION_EXECUTE, 10, {{496, 4}}, 0, {}},
        {"vyrcliws.bnd", 7, VYR_SECTION_CALL, 13, {{460, 255}}, 0, {}},
    };
    // Keeps each parsed file for the rest of the test. Entries of a std::map stay in place when
    // others are added.
    std::map<std::string, vyr_bind_file> files;
    for (const list_case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " section " + std::to_string(c.section));
        if (files.count(c.file) == 0) {
            files[c.file] = load(c.file);
        }
        const vyr_bind_section* s = vyr_findBindSection(files[c.file], c.section);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(s->input.statement, c.input_statement);
        EXPECT_EQ(s->output.statement, c.output_statement);
        // Reduced to type and length, so the names of the host variables are not compared here.
        std::vector<std::pair<uint16_t, uint32_t>> in, out;
        for (const vyr_bind_host_var& v : s->input.vars) {
            in.emplace_back(v.sqltype, v.length);
        }
        for (const vyr_bind_host_var& v : s->output.vars) {
            out.emplace_back(v.sqltype, v.length);
        }
        EXPECT_EQ(in, c.inputs);
        EXPECT_EQ(out, c.outputs);
    }
    // The CALL sections that take the parameter SQLDA, and those that do not.
    EXPECT_TRUE(vyr_findBindSection(files["vyrclihf.bnd"], 73)->descriptor);
    // The temporary returned by load lives until the end of the full expression, so the section is
    // still there when descriptor is read.
    EXPECT_FALSE(vyr_findBindSection(load("vyrclihf.bnd"), 74)->descriptor);
    EXPECT_TRUE(vyr_findBindSection(files["vyrcliws.bnd"], 7)->descriptor);
    // The statements run without a section: FREE LOCATOR, SET CONNECTION, RELEASE.
    for (uint16_t statement : {7, 8, 9, 11, 12}) {
        // Looked up by statement number, since a block numbered 0 cannot be found by its section.
        const vyr_bind_section* s = vyr_findBindStatement(files["vyrcliws.bnd"], statement);
        ASSERT_NE(s, nullptr) << statement;
        EXPECT_EQ(s->number, 0) << statement;
    }
}

// A mainframe or SYSTEM-catalog host query with a LIKE argument has a
// second section for mixed double-byte servers: the same text without its
// ESCAPE clauses, with the same host variables.
TEST(BindFiles, MixedDoubleByteVariantsDropOnlyTheEscapeClauses) {
    // The leading blank belongs to the clause, so removing it leaves no stray blank behind.
    const std::string escape = " ESCAPE '\\'";
    for (const char* file : {"vyrclihf.bnd", "vyrclihs.bnd"}) {
        vyr_bind_file f = load(file);
        int pairs = 0;
        // Nineteen pairs and the eight combinations without a LIKE fill 2 * 19 + 8 = 46 sections.
        // The loop stops at 45 because n + 1 is read too.
        for (uint16_t n = 1; n <= 45; ++n) {
            const vyr_bind_section* a = vyr_findBindSection(f, n);
            const vyr_bind_section* b = vyr_findBindSection(f, n + 1);
            ASSERT_TRUE(a != nullptr && b != nullptr);
            if (a->text.find(escape) == std::string::npos) {
                continue;
            }
            std::string stripped = a->text;
            // Repeats until no clause is left, since a text with several LIKE arguments carries
            // one for each.
            for (size_t at; (at = stripped.find(escape)) != std::string::npos;) {
                stripped.erase(at, escape.size());
            }
            EXPECT_EQ(b->text, stripped) << file << " sections " << n << "/" << n + 1;
            EXPECT_EQ(b->input.vars.size(), a->input.vars.size());
            EXPECT_EQ(b->input.statement, a->input.statement + 1);
            ++pairs;
            // Steps over the second section of the pair; with the loop's own increment n moves on
            // by two.
            ++n;
        }
        // Without this count the test would pass even if no text held an ESCAPE clause.
        EXPECT_EQ(pairs, 19) << file;  // 19 of the 27 kind combinations hold a LIKE
    }
}

}  // namespace
