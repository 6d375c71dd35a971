// The static sections of the five catalog packages, run through the runtime
// as the catalog modules run them: every section returns its module's
// result template, column by column, and the rows that the same SQL gives
// as text; singletons answer 100 when no row fits; the cursor states,
// package checks and asynchronous calls of the runtime hold for them.
#include "runtime_fixture.h"

#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>
#include <tuple>

#include "catalog_fixture_ddl.h"

using namespace rttest;

namespace {

// A result template: "type:length" per column ("x*n" repeats n times).
std::vector<std::pair<int16_t, int16_t>> columnsOf(const std::string& text) {
    std::vector<std::pair<int16_t, int16_t>> out;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        int times = 1;
        // For "453:1*8" the star splits off times = 8 and leaves "453:1", which gives eight pairs
        // of 453 and 1. An item without a star is taken once.
        size_t star = item.find('*');
        if (star != std::string::npos) {
            times = std::stoi(item.substr(star + 1));
            item = item.substr(0, star);
        }
        size_t colon = item.find(':');
        for (int k = 0; k < times; ++k)
            out.emplace_back(static_cast<int16_t>(std::stoi(item.substr(0, colon))),
                             static_cast<int16_t>(std::stoi(item.substr(colon + 1))));
    }
    return out;
}

// The templates of the catalog modules.
const char* const kTablePrivileges = "453:8 449:18 453:8 453:8 453:1*8";
const char* const kColumnPrivileges = "453:8 449:18 449:18 453:8 453:8 453:1*9";
const char* const kTables = "453:8 449:18 453:1 449:254 453:8 449:18";
const char* const kStatistics =
    "452:2 453:8 449:18 453:1 453:8 449:18 449:320 501:2 453:1 501:2 497:4 497:4";
const char* const kHostStatistics =
    "452:2 453:8 449:18 453:1 453:8 449:18 449:320 501:2 453:1 501:2 497:4 497:4 453:1";
const char* const kWorkstationForeignKeys =
    "453:8 449:18 453:8 449:18 501:2 453:1 453:1 449:320 449:320 501:2 449:18 449:18";

struct Shape {
    uint16_t first, last;
    const char* columns;
};

// One package's bind file, the personality its database is created with, and the templates by
// section range. A cursor section outside all ranges has to fetch into its own list of host
// variables; the first test below asserts this.
struct CatalogPackage {
    const char* file;
    const char* personality;
    std::vector<Shape> shapes;  // the cursor sections fetched into an SQLDA
};

const CatalogPackage kPackages[] = {
    {"vyrcliv2.bnd",
     "ws-b2",
     {{1, 27,
       "453:8 449:18 449:18 453:8 497:4 501:2 453:1 449:254 501:2 501:2 453:8 449:18 449:254"},
      {28, 39, kTables},
      {40, 43, kStatistics},
      {44, 44, "449:18 453:8 497:4 501:2 501:2 453:8 449:18"},
      {45, 45, "453:8 449:18 449:18 500:2 449:18"},
      {46, 46, kTablePrivileges},
      {47, 47, kColumnPrivileges},
      {48, 50, kWorkstationForeignKeys},
      {51, 51, "449:18 453:8 497:4 501:2 501:2 453:8 449:18"}}},
    {"vyrcliv1.bnd",
     "ws-a1",
     {{1, 27, "453:8 449:18 449:18 453:8 501:2 501:2 453:1 449:254 501:2 501:2"},
      {28, 39, kTables},
      {40, 43, kStatistics},
      {44, 44, "449:18 453:8 501:2 501:2 501:2"},
      {45, 45, "453:8 449:18 449:18 500:2"},
      {46, 46, kTablePrivileges},
      {47, 47, kColumnPrivileges},
      {48, 50, kWorkstationForeignKeys},
      {51, 51, "449:18 453:8 501:2 501:2 501:2"}}},
    {"vyrclihf.bnd",
     "mainframe-v4",
     {{1, 46, "453:8 449:18 449:18 453:8 501:2 501:2 453:1 449:254 453:1 501:2 453:1"},
      {47, 58, "453:8 449:18 453:1 449:254 453:8 449:18 453:16"},
      {59, 60, kHostStatistics},
      {61, 61, "449:18 453:8 501:2 501:2 453:1"},
      {62, 62, "453:8 449:18 449:18 500:2"},
      {63, 63, kTablePrivileges},
      {64, 64, kColumnPrivileges},
      {65, 67, "453:8 449:18 453:8 449:18 501:2 453:1 453:1 449:320 449:320 501:2 453:8 449:18"},
      {70, 70, "449:18 453:8 501:2 501:2 453:1"}}},
    {"vyrclihs.bnd",
     "hostsys",
     {{1, 46, "453:8 449:18 449:18 453:8 453:7 501:2 453:1 449:254 453:1 501:2"},
      {47, 58, kTables},
      {59, 60, kHostStatistics},
      {61, 61, "449:18 453:8 453:7 501:2 453:1"},
      {62, 62, "453:8 449:18 449:18 500:2"},
      {63, 63, kTablePrivileges},
      {64, 64, kColumnPrivileges},
      {65, 67, "453:8 449:18 453:8 449:18 501:2 453:1 453:1 449:320 449:320 501:2 448:18 449:18"},
      {71, 71, "449:18 453:8 453:7 501:2 453:1"}}},
    {"vyrclimr.bnd",
     "midrange-v36",
     {{1, 27, "449:128 449:128 449:128 453:8 497:4 497:4 453:1 449:2000 497:4 497:4 449:2000"},
      {28, 37, "449:128 449:128 453:1 449:2000 449:128 449:128"},
      {38, 39,
       "452:2 449:128 449:128 453:1 449:128 449:128 449:320 501:2 453:1 501:2 497:4 497:4 453:1"},
      {40, 40, "449:128 453:8 497:4 497:4 497:4"},
      {41, 41, "449:128 449:128 449:128 500:2"},
      {42, 42, "449:128 453:8 497:4 497:4 497:4"}}},
};

// Returns the template of the first range that holds the section, or null if none does: in the
// "vyrclihf.bnd" entry, 67 falls in the range 65 to 67 but 68 falls in none.
const char* templateOf(const CatalogPackage& p, uint16_t section) {
    for (const Shape& s : p.shapes)
        if (section >= s.first && section <= s.last) return s.columns;
    return nullptr;
}

// The value a section's host variable gets: names and patterns of the
// fixture, a LIKE pattern where the text compares the variable with LIKE.
std::string valueOf(const vyr_bind_section& s, const vyr_bind_host_var& v) {
    const std::string marker = ":" + v.name;
    // The loop skips places where the marker is only the start of a longer name: looking for
    // ":COL1", it passes over ":COL10" because a digit follows. Without this the LIKE test could
    // look at another variable.
    size_t at = s.text.find(marker);
    while (at != std::string::npos && at + marker.size() < s.text.size() &&
           (std::isalnum(static_cast<unsigned char>(s.text[at + marker.size()])) ||
            s.text[at + marker.size()] == '_'))
        at = s.text.find(marker, at + 1);
    // Step back over the blanks before the marker and compare the four characters there. In "NAME
    // LIKE :TABLE" they are "LIKE"; in "NAME = :TABLE" they end in the equals sign.
    size_t before = at;
    while (before > 0 && s.text[before - 1] == ' ') --before;
    const bool like = before >= 4 && s.text.compare(before - 4, 4, "LIKE") == 0;
    // Small integers are dealt with first because COL1 is handled for both kinds of type: it gets
    // "4" as a number here and "NAME" as a string further down.
    if (v.sqltype == 500 || v.sqltype == 501) {
        if (v.name == "DBID") return "4";
        if (v.name == "IID") return "2";                        // ALICE.ACCT_NAME
        if (v.name == "COLNO" || v.name == "COL1") return "4";  // ALICE.ACCT.NAME
        if (v.name == "KEYSEQ" || v.name == "KEYORD" || v.name == "COLSEQ") return "2";
        return "0";
    }
    if (v.name == "SCHEMA" || v.name == "FKSCHEMA" || v.name == "CREATOR" ||
        v.name == "IXCREATOR" || v.name == "IXSCHEMA")
        return like ? "AL%" : "ALICE";
    if (v.name == "TABLE")
        return like ? "AC%"
               : s.text.find("KEYNAME") != std::string::npos ||
                       s.text.find("RELNAME") != std::string::npos
                   ? "TXN"
                   : "ACCT";
    if (v.name == "FKTABLE") return "TXN";
    if (v.name == "COLUMN") return like ? "%A%" : "NAME";
    if (v.name == "IXNAME") return "ACCT_NAME";
    if (v.name == "COL1") return "NAME";
    if (v.name == "RELNAME" || v.name == "KEYNAME") return "TXN_ACCT";
    if (v.name == "DBNAME") return "USERDB";
    // An unknown name gets an empty string, which HostList::add stores as an empty string or as 0.
    return "";
}

// The section's text with each host variable's value written in.
std::string asText(const vyr_bind_section& s, const std::vector<std::string>& values) {
    // The scanner gives the offset and length of each marker. The loop copies the text between
    // markers and puts the value in place of each input, found by name; values must be in the
    // order of s.input.vars.
    std::vector<vyr_host_marker> markers;
    std::string error;
    EXPECT_TRUE(vyr_scanHostMarkers(s.text, &markers, &error)) << error;
    std::string out;
    size_t from = 0;
    bool into = false;
    for (const vyr_host_marker& m : markers) {
        std::string before = s.text.substr(from, m.offset - from);
        from = m.offset + m.length;
        size_t input = 0;
        for (; input < s.input.vars.size(); ++input)
            if (s.input.vars[input].name == m.name) break;
        // A marker that names no input is an output. In "SELECT A INTO :X, :Y FROM T" the first
        // one keeps "SELECT A " and cuts from INTO on; for the second, the ", " before it is
        // skipped, and " FROM T" is added at the end.
        if (input == s.input.vars.size()) {
            // an output of a singleton: its INTO clause goes
            if (!into) {
                size_t kw = before.rfind("INTO");
                out += before.substr(0, kw);
                into = true;
            }
            continue;
        }
        out += before;
        const vyr_bind_host_var& v = s.input.vars[input];
        // Strings are quoted, with each quote inside doubled, so O'B becomes 'O''B'. Other types
        // are written as they are.
        if (v.sqltype == 460) {
            out += "'";
            for (char c : values[input]) out += c == '\'' ? std::string("''") : std::string(1, c);
            out += "'";
        } else out += values[input];
    }
    return out + s.text.substr(from);
}

// Fetch areas in a result template's shape.
struct Fetched {
    Area area;
    explicit Fetched(const std::vector<std::pair<int16_t, int16_t>>& cols)
        : area(static_cast<int>(cols.size())) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const int16_t type = cols[i].first, len = cols[i].second;
            // Clearing the lowest bit treats a nullable type like its plain form. A varying-length
            // string needs two more bytes for its length: 449:18 gets 20 bytes.
            size_t bytes = (type & ~1) == 448   ? static_cast<size_t>(len) + 2
                           : (type & ~1) == 460 ? static_cast<size_t>(len)
                                                : static_cast<size_t>(len);
            area.set(static_cast<int>(i), type, len, bytes);
        }
    }
    // Turns the fetched values into text so that rows from different calls can be compared with
    // ==. It reads the buffers as they stand, so it has to be called before the next fetch
    // overwrites them.
    std::vector<std::string> row() {
        std::vector<std::string> r;
        for (int i = 0; i < area.get()->sqld; ++i) {
            const cli_sqlvar& v = area.var(i);
            const char* data = area.bufs[static_cast<size_t>(i)].data();
            // A negative indicator means null; the buffer isn't read then, and "-" stands for the
            // value.
            if (area.inds[static_cast<size_t>(i)] < 0) {
                r.push_back("-");
                continue;
            }
            switch (v.sqltype & ~1) {
                case 448: {
                    int16_t n;
                    std::memcpy(&n, data, 2);
                    r.emplace_back(data + 2, static_cast<size_t>(n));
                    break;
                }
                // A fixed-length string has no terminator and keeps its trailing blanks, so the
                // full length is taken; type 460 below ends at its first null character.
                case 452: r.emplace_back(data, static_cast<size_t>(v.sqllen)); break;
                case 460: r.emplace_back(data, strnlen(data, static_cast<size_t>(v.sqllen))); break;
                case 496: {
                    int32_t n;
                    std::memcpy(&n, data, 4);
                    r.push_back(std::to_string(n));
                    break;
                }
                default: {
                    int16_t n;
                    std::memcpy(&n, data, 2);
                    r.push_back(std::to_string(n));
                    break;
                }
            }
        }
        return r;
    }
};

// fixture() prepares a database, run() makes one call with host-variable lists, and textRows()
// runs the same SQL as text to get the rows to compare with. HostList holds the buffers that run()
// passes on.
class CatalogPackageTest : public RuntimeServerTest {
protected:
    // A database of the personality with the fixture schema; the link is
    // current, the CS package and `p` bound.
    void fixture(const std::string& alias, const std::string& personality, const Package& p) {
        createDatabase(alias, personality);
        ASSERT_EQ(connect(5, alias, "ALICE"), 0);
        ASSERT_EQ(bind(cs), 0);
        SQLCA ca;
        ASSERT_EQ(bind(p, &ca), 0) << ca.sqlcode;
        for (const char* ddl : catalogtest::kFixtureDdl)
            ASSERT_EQ(exec(ddl, &ca), 0) << ddl << ": " << ca.sqlcode;
        ASSERT_EQ(commit(), 0);
    }

    // Host variables of a list, with their values.
    struct HostList {
        // vars point into the inner vectors of bufs. When bufs grows, the inner vectors are moved
        // and keep their storage, so the earlier pointers stay valid; a copy of the whole
        // HostList, though, would still point into the original's buffers.
        std::vector<std::vector<char>> bufs;
        std::vector<rt_host_var> vars;
        std::vector<int16_t> inds;
        void add(const vyr_bind_host_var& v, const std::string& value) {
            bufs.emplace_back(v.length + 1, 0);
            char* b = bufs.back().data();
            // At most length - 1 characters are copied, so a value that is too long is cut and
            // still ends in a zero byte.
            if (v.sqltype == 460) std::strncpy(b, value.c_str(), v.length - 1);
            else if (v.sqltype == 496 || v.sqltype == 497) {
                // An empty value gives 0, because std::stoi throws on an empty string; output
                // variables are added with "".
                int32_t n = value.empty() ? 0 : std::stoi(value);
                std::memcpy(b, &n, 4);
            } else {
                int16_t n = static_cast<int16_t>(value.empty() ? 0 : std::stoi(value));
                std::memcpy(b, &n, 2);
            }
            vars.push_back({v.sqltype, v.length, b, nullptr});
        }
        void withIndicators() {
            // Call this after the last add(): inds is sized here, the variables get pointers into
            // it, and one added later would have no indicator.
            inds.assign(vars.size(), 0);
            for (size_t i = 0; i < vars.size(); ++i) vars[i].indicator = &inds[i];
        }
    };

    // One runtime call of a section with host-variable lists and an SQLDA.
    int run(const Package& p, uint16_t type, const vyr_bind_section& s, HostList* in, HostList* out,
            cli_sqlda* sqlda, SQLCA* ca) {
        // A whole sequence: start, lists, call, stop. Each rtSetHostVars comes straight after its
        // rtAllocHostVars, since a step between them makes the runtime refuse the call.
        rtStartCall(&p.id, &p.info, ca);
        // An empty input list is not sent at all, and rtCall is then given 0, because naming a
        // list that was never supplied is a sequence error.
        if (in != nullptr && !in->vars.empty()) {
            rtAllocHostVars(CLI_LIST_INPUT, static_cast<uint16_t>(in->vars.size()),
                            s.input.statement, 0);
            rtSetHostVars(CLI_LIST_INPUT, 0, static_cast<uint16_t>(in->vars.size()),
                          in->vars.data(), 0);
        }
        if (out != nullptr) {
            rtAllocHostVars(CLI_LIST_OUTPUT, static_cast<uint16_t>(out->vars.size()),
                            s.output.statement, 0);
            rtSetHostVars(CLI_LIST_OUTPUT, 0, static_cast<uint16_t>(out->vars.size()),
                          out->vars.data(), 0);
        }
        if (sqlda != nullptr) rtUseSqlda(CLI_LIST_SQLDA, sqlda, 0);
        int rc = rtCall(type, s.number, in != nullptr && !in->vars.empty() ? CLI_LIST_INPUT : 0,
                        out != nullptr ? CLI_LIST_OUTPUT : 0, 0);
        rtStopCall(0);
        return rc;
    }

    // The rows of the SQL run as text on the CS package, fetched as `shape`.
    std::vector<std::vector<std::string>> textRows(
        const std::string& sql, const std::vector<std::pair<int16_t, int16_t>>& shape,
        bool first_only) {
        // Prepares the text in section 5 of the CS package (27), opens its cursor (26), fetches
        // (25) until a call returns something other than 0, and closes it (20) so that the section
        // can be used for the next text.
        std::vector<std::vector<std::string>> rows;
        SQLCA ca;
        EXPECT_GE(call(cs, 27, 5, nullptr, nullptr, sql.c_str(), &ca), 0)
            << sql << " " << ca.sqlcode;
        EXPECT_EQ(call(cs, 26, 5, nullptr, nullptr, nullptr, &ca), 0) << sql << " " << ca.sqlcode;
        Fetched f(shape);
        while (call(cs, 25, 5, f.area.get(), nullptr, nullptr, &ca) == 0) {
            rows.push_back(f.row());
            if (first_only) break;
        }
        call(cs, 20, 5);
        return rows;
    }
};

// The shape of a list of host variables.
std::vector<std::pair<int16_t, int16_t>> shapeOf(const vyr_bind_host_list& list) {
    // Setting the lowest bit makes each type nullable, 500 becoming 501 and 501 staying as it is,
    // so that a null can be reported through the indicator.
    std::vector<std::pair<int16_t, int16_t>> out;
    for (const vyr_bind_host_var& v : list.vars)
        out.emplace_back(static_cast<int16_t>(v.sqltype | 1), static_cast<int16_t>(v.length));
    return out;
}

}  // namespace

// For each package, every section with a number other than 0 that isn't a CALL is run with its
// host variables, and the same SQL with the values written in is run as text. Singletons are
// compared by their one row, cursor sections by all rows in order.
TEST_F(CatalogPackageTest, EverySectionGivesItsTemplateAndTheRowsOfItsText) {
    int k = 0;
    for (const CatalogPackage& cp : kPackages) {
        SCOPED_TRACE(cp.file);
        Package p = package(cp.file);
        fixture("CATP" + std::to_string(k++), cp.personality, p);
        vyr_bind_file file;
        vyr_bind_error error;
        ASSERT_TRUE(vyr_parseBindFile(p.file.c_str(), &file, &error)) << error.message;
        int with_rows = 0;
        for (const vyr_bind_section& s : file.sections) {
            if (s.number == 0 || s.kind == VYR_SECTION_CALL) continue;
            SCOPED_TRACE("section " + std::to_string(s.number));
            HostList in;
            std::vector<std::string> values;
            for (const vyr_bind_host_var& v : s.input.vars) {
                // asText looks values up by position, so they are stored in the same order as the
                // input variables.
                values.push_back(valueOf(s, v));
                in.add(v, values.back());
            }
            const std::string text = asText(s, values);
            SQLCA ca;
            if (s.kind == VYR_SECTION_EXECUTE) {
                HostList out;
                for (const vyr_bind_host_var& v : s.output.vars) out.add(v, "");
                out.withIndicators();
                int rc = run(p, 24, s, &in, &out, nullptr, &ca);
                auto rows = textRows(text, shapeOf(s.output), true);
                ASSERT_EQ(rc, rows.empty() ? 100 : 0) << text << " " << ca.sqlcode;
                if (rows.empty()) continue;
                // the singleton's outputs are the first row of its query
                Fetched got(shapeOf(s.output));
                // The raw output bytes and indicators are put into a Fetched, so that one routine,
                // row(), renders both sides of the comparison.
                for (size_t i = 0; i < out.vars.size(); ++i) {
                    std::memcpy(got.area.bufs[i].data(), out.bufs[i].data(), out.vars[i].length);
                    got.area.inds[i] = out.inds[i];
                }
                EXPECT_EQ(got.row(), rows[0]) << text;
                ++with_rows;
                continue;
            }
            const char* tmpl = templateOf(cp, s.number);
            // Sections with output variables fetch into a host-variable list and take their shape
            // from it; the others fetch into an SQLDA and need a template.
            const bool into_list = !s.output.vars.empty();
            ASSERT_TRUE(tmpl != nullptr || into_list) << "no template";
            const auto shape = into_list ? shapeOf(s.output) : columnsOf(tmpl);
            if (!into_list) {
                // the section describes exactly the template's columns
                Area desc(40);
                ASSERT_EQ(call(p, 22, s.number, desc.get(), nullptr, nullptr, &ca), 0)
                    << ca.sqlcode;
                ASSERT_EQ(desc.get()->sqld, static_cast<int16_t>(shape.size()));
            }
            ASSERT_EQ(run(p, 26, s, &in, nullptr, nullptr, &ca), 0) << text << " " << ca.sqlcode;
            std::vector<std::vector<std::string>> rows;
            // Buffers are created afresh on each round, so bytes of an earlier row can't show up
            // in a later one. At 100 the row just built is thrown away.
            for (;;) {
                int rc;
                std::vector<std::string> row;
                if (into_list) {
                    HostList out;
                    for (const vyr_bind_host_var& v : s.output.vars) out.add(v, "");
                    out.withIndicators();
                    rc = run(p, 25, s, nullptr, &out, nullptr, &ca);
                    Fetched got(shape);
                    for (size_t i = 0; i < out.vars.size(); ++i) {
                        std::memcpy(got.area.bufs[i].data(), out.bufs[i].data(),
                                    out.vars[i].length);
                        got.area.inds[i] = out.inds[i];
                    }
                    row = got.row();
                } else {
                    Fetched f(shape);
                    rc = run(p, 25, s, nullptr, nullptr, f.area.get(), &ca);
                    row = f.row();
                }
                if (rc == 100) break;
                // every value fits its template column: nothing cut, nothing refused
                ASSERT_EQ(rc, 0) << text << " " << ca.sqlcode;
                // sqlwarn[1] is set to 'W' when a string was truncated on its way into a host
                // variable.
                EXPECT_NE(ca.sqlwarn[1], 'W') << text;
                rows.push_back(row);
            }
            EXPECT_EQ(run(p, 20, s, nullptr, nullptr, nullptr, &ca), 0);
            EXPECT_EQ(rows, textRows(text, shape, false)) << text;
            with_rows += !rows.empty();
        }
        // the fixture gives most sections rows to compare
        EXPECT_GT(with_rows, static_cast<int>(file.sections.size()) / 2);
        ASSERT_EQ(call(cs, 29, 3), 0);
    }
}

namespace {

// The reference points into f, which has to outlive it. A missing number records a failure but
// doesn't stop the test, so the first section is returned to give the caller something to refer
// to.
const vyr_bind_section& sectionOf(const vyr_bind_file& f, uint16_t number) {
    for (const vyr_bind_section& s : f.sections)
        if (s.number == number) return s;
    ADD_FAILURE() << "no section " << number;
    return f.sections.front();
}

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and can't be used in a function
// that returns one.
vyr_bind_file parsed(const Package& p) {
    vyr_bind_file f;
    vyr_bind_error e;
    EXPECT_TRUE(vyr_parseBindFile(p.file.c_str(), &f, &e)) << e.message;
    return f;
}

}  // namespace

// One cursor section is taken through its states. The order matters: the package is run unbound,
// then bound but called with another token, and only then are the tables made and the cursor
// opened, so fixture(), which binds at once, can't be used.
TEST_F(CatalogPackageTest, SectionsKeepTheCursorStatesAndThePackageChecks) {
    Package ws = package("vyrcliv2.bnd");
    createDatabase("CATS", "ws-b2");
    ASSERT_EQ(connect(5, "CATS", "ALICE"), 0);
    ASSERT_EQ(bind(cs), 0);
    const vyr_bind_file file = parsed(ws);
    const vyr_bind_section& columns = sectionOf(file, 23);  // schema EXACT, table and column ALL
    HostList in;
    in.add(columns.input.vars[0], "ALICE");
    SQLCA ca;
    // an unbound package, then one of another token: the automatic bind's cues
    EXPECT_EQ(run(ws, 26, columns, &in, nullptr, nullptr, &ca), -805);
    EXPECT_EQ(sqlstate(ca), "51002");
    ASSERT_EQ(bind(ws, &ca), 0) << ca.sqlcode;
    Package stale = ws;
    // The token is a field of 8 characters, overwritten whole in a copy; ws keeps the right token
    // for the calls that follow.
    std::memcpy(stale.id.token, "ZZZZZZZZ", 8);
    EXPECT_EQ(run(stale, 26, columns, &in, nullptr, nullptr, &ca), -818);
    for (const char* ddl : catalogtest::kFixtureDdl) ASSERT_EQ(exec(ddl, &ca), 0) << ddl;
    ASSERT_EQ(commit(), 0);

    ASSERT_EQ(run(ws, 26, columns, &in, nullptr, nullptr, &ca), 0);
    EXPECT_EQ(run(ws, 26, columns, &in, nullptr, nullptr, &ca), -502);
    EXPECT_EQ(sqlstate(ca), "24502");
    Fetched row(columnsOf(kTables));  // any template; only the outcome counts here
    EXPECT_EQ(run(ws, 20, columns, nullptr, nullptr, nullptr, &ca), 0);
    EXPECT_EQ(run(ws, 20, columns, nullptr, nullptr, nullptr, &ca), -501);
    EXPECT_EQ(sqlstate(ca), "24501");
    EXPECT_EQ(run(ws, 25, columns, nullptr, nullptr, row.area.get(), &ca), -501);

    // an asynchronous OPEN answers 16 while it runs, then its outcome
    int rc = run(ws, 47, columns, &in, nullptr, nullptr, &ca);
    EXPECT_EQ(rc, 16);
    // The same call is repeated to ask for the result. With a pause of 1 ms and at most 5000
    // rounds, a call that never finishes ends the loop after five seconds or more and fails the
    // check on rc.
    for (int polls = 0; rc == 16 && polls < 5000; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rc = run(ws, 47, columns, &in, nullptr, nullptr, &ca);
    }
    EXPECT_EQ(rc, 0);
    // Section 23 lies in the range 1 to 27 of this package, so this is that range's template. The
    // name checked below is its third column.
    Fetched first(columnsOf(
        "453:8 449:18 449:18 453:8 497:4 501:2 453:1 449:254 501:2 501:2 453:8 449:18 449:254"));
    ASSERT_EQ(run(ws, 25, columns, nullptr, nullptr, first.area.get(), &ca), 0);
    EXPECT_EQ(first.row()[2], "BRANCH");
    EXPECT_EQ(run(ws, 20, columns, nullptr, nullptr, nullptr, &ca), 0);
}

// Sections 52, 72 and 73 have no template above, so their answers are read from host variables and
// checked against fixed values. Each package has its own database, and the link is closed before
// the next one is opened.
TEST_F(CatalogPackageTest, LookUpSectionsAnswerTheirRowsOrNone) {
    Package ws = package("vyrcliv2.bnd"), mf = package("vyrclihf.bnd"),
            hs = package("vyrclihs.bnd");
    SQLCA ca;
    // workstation: the unique index with the fewest columns, its key columns signed
    fixture("LOOKWS", "ws-b2", ws);
    {
        const vyr_bind_file file = parsed(ws);
        const vyr_bind_section& s = sectionOf(file, 52);
        HostList in, out;
        in.add(s.input.vars[0], "ALICE");
        in.add(s.input.vars[1], "ACCT");
        for (const auto& v : s.output.vars) out.add(v, "");
        ASSERT_EQ(run(ws, 26, s, &in, nullptr, nullptr, &ca), 0);
        ASSERT_EQ(run(ws, 25, s, nullptr, &out, nullptr, &ca), 0);
        EXPECT_STREQ(out.bufs[0].data(), "+NAME");
        int16_t count;
        std::memcpy(&count, out.bufs[1].data(), 2);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(run(ws, 20, s, nullptr, nullptr, nullptr, &ca), 0);
    }
    ASSERT_EQ(call(cs, 29, 3), 0);
    // mainframe: the database id of a name, none for a name no database has
    fixture("LOOKMF", "mainframe-v4", mf);
    const vyr_bind_file mf_file = parsed(mf);
    // Each row holds a name, the expected return code and the expected id. For "NOSUCH" the id is
    // a filler, since it is compared only when the code is 0.
    for (const auto& [name, answer, dbid] :
         {std::tuple<const char*, int, int16_t>{"USERDB", 0, 4}, {"NOSUCH", 100, 0}}) {
        const vyr_bind_section& s = sectionOf(mf_file, 72);
        HostList in, out;
        in.add(s.input.vars[0], name);
        out.add(s.output.vars[0], "");
        out.withIndicators();
        EXPECT_EQ(run(mf, 24, s, &in, &out, nullptr, &ca), answer) << name;
        int16_t got;
        std::memcpy(&got, out.bufs[0].data(), 2);
        if (answer == 0) {
            EXPECT_EQ(got, dbid);
        }
    }
    ASSERT_EQ(call(cs, 29, 3), 0);
    // SYSTEM-catalog host: all 34 bytes of an index's key, unconverted
    fixture("LOOKHS", "hostsys", hs);
    {
        const vyr_bind_file file = parsed(hs);
        const vyr_bind_section& s = sectionOf(file, 73);  // indexes other than 'D'
        HostList in, out;
        in.add(s.input.vars[0], "ALICE");
        in.add(s.input.vars[1], "ACCT");
        for (const auto& v : s.output.vars) out.add(v, "");
        ASSERT_EQ(run(hs, 26, s, &in, nullptr, nullptr, &ca), 0);
        ASSERT_EQ(run(hs, 25, s, nullptr, &out, nullptr, &ca), 0);
        EXPECT_STREQ(out.bufs[4].data(), "ACCT_NAME");
        // The initializer sets the first bytes and the language zeroes the rest, so all 34 bytes
        // are compared, trailing zeros included.
        unsigned char key[34] = {0, 1, 0, 4};
        EXPECT_EQ(std::memcmp(out.bufs[1].data(), key, sizeof key), 0);
        ASSERT_EQ(run(hs, 25, s, nullptr, &out, nullptr, &ca), 0);
        EXPECT_STREQ(out.bufs[4].data(), "ACCT_PK");
        unsigned char pk[34] = {0, 3, 0, 1, 0, 2, 0, 3};
        EXPECT_EQ(std::memcmp(out.bufs[1].data(), pk, sizeof pk), 0);
        EXPECT_EQ(run(hs, 25, s, nullptr, &out, nullptr, &ca), 100);
        EXPECT_EQ(run(hs, 20, s, nullptr, nullptr, nullptr, &ca), 0);
    }
}
