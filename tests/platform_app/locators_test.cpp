// Large-object locators through the runtime interface: LOB columns fetched
// as locators, their lengths from the static package, the VALUES functions
// of the locator statements (SUBSTR, LOCATE, POSSTR, CAST) on BLOB, CLOB
// and a DBCLOB of double-byte characters of code page 943, and the end of a
// locator with its unit of work or FREE LOCATOR.
#include "procedure_fixture.h"

using namespace rttest;

namespace {

// Ten double-byte characters of code page 943 (Hiragana A I U E O KA KI KU
// KE KO), two bytes each.
const std::string kKana =
    "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF\x82\xB1";

std::string kana(int from, int count) { return kKana.substr((from - 1) * 2, count * 2); }

class LocatorTest : public ProcedureTest {
protected:
    uint32_t blob = 0, clob = 0, dbclob = 0;

    void SetUp() override {
        ProcedureTest::SetUp();
        ASSERT_EQ(exec("CREATE TABLE LOBS (ID INTEGER, B BLOB(1K), C CLOB(1K), D DBCLOB(1K))"), 0);
        ASSERT_EQ(exec("INSERT INTO LOBS VALUES (1, X'00010203FF', 'Hello, locators', G'" + kKana +
                       "'), (2, NULL, NULL, NULL)"),
                  0);
        fetchLocators(1, &blob, &clob, &dbclob);
    }

    // The row's three LOB columns fetched as locators (indicators kept).
    std::vector<int16_t> fetchLocators(int id, uint32_t* b, uint32_t* c, uint32_t* d) {
        std::string sql = "SELECT B, C, D FROM LOBS WHERE ID = " + std::to_string(id);
        EXPECT_EQ(call(cs, 27, 8, nullptr, nullptr, sql.c_str()), 0);
        EXPECT_EQ(call(cs, 26, 8), 0);
        Area loc(3);
        loc.set(0, 961, 4, 4);
        loc.set(1, 965, 4, 4);
        loc.set(2, 969, 4, 4);
        EXPECT_EQ(call(cs, 25, 8, loc.get()), 0);
        call(cs, 20, 8);
        std::memcpy(b, loc.bufs[0].data(), 4);
        std::memcpy(c, loc.bufs[1].data(), 4);
        std::memcpy(d, loc.bufs[2].data(), 4);
        return loc.inds;
    }

    // The length section of the static package for a locator type: the
    // length, or -1 for null; the sqlcode in *rc.
    int32_t length(uint16_t type, uint32_t locator, int* rc = nullptr, SQLCA* result = nullptr) {
        const uint16_t section = type == 960 ? 1 : type == 964 ? 2 : 3;
        const uint16_t statement = static_cast<uint16_t>(section * 2 - 1);
        int32_t value = 0;
        int16_t ind = 0;
        rt_host_var in{type, 4, &locator, nullptr};
        rt_host_var out{497, 4, &value, &ind};
        SQLCA ca;
        rtStartCall(&ws.id, &ws.info, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, statement, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &in, 0);
        rtAllocHostVars(CLI_LIST_OUTPUT, 1, static_cast<uint16_t>(statement + 1), 0);
        rtSetHostVars(CLI_LIST_OUTPUT, 0, 1, &out, 0);
        int code = rtCall(24, section, CLI_LIST_INPUT, CLI_LIST_OUTPUT, 0);
        rtStopCall(0);
        if (rc != nullptr) *rc = code;
        if (result != nullptr) *result = ca;
        return ind < 0 ? -1 : value;
    }

    // A one-row VALUES statement: prepared, opened with `in`, fetched into
    // `out`, closed. The described output goes to *described.
    int values(const std::string& sql, Area& in, Area& out, SQLCA* result = nullptr,
               Area* described = nullptr) {
        Area desc(4);
        SQLCA ca;
        int rc = call(cs, 27, 9, desc.get(), nullptr, sql.c_str(), &ca);
        if (rc >= 0) rc = call(cs, 26, 9, nullptr, in.get(), nullptr, &ca);
        if (rc >= 0) {
            rc = call(cs, 25, 9, out.get(), nullptr, nullptr, &ca);
            SQLCA closed;
            call(cs, 20, 9, nullptr, nullptr, nullptr, &closed);
        }
        if (result != nullptr) *result = ca;
        if (described != nullptr) *described = desc;
        return rc;
    }

    static void setLocator(Area& a, int i, uint16_t type, uint32_t locator) {
        a.set(i, static_cast<int16_t>(type), 4, 4);
        std::memcpy(a.bufs[static_cast<size_t>(i)].data(), &locator, 4);
    }
    static void setGraphic(Area& a, int i, const std::string& bytes) {
        int16_t chars = static_cast<int16_t>(bytes.size() / 2);
        a.set(i, 465, chars, bytes.size() + 2);
        std::memcpy(a.bufs[static_cast<size_t>(i)].data(), &chars, 2);
        std::memcpy(a.bufs[static_cast<size_t>(i)].data() + 2, bytes.data(), bytes.size());
    }
    static std::string graphic(const Area& a, int i) {
        int16_t chars = 0;
        std::memcpy(&chars, a.bufs[static_cast<size_t>(i)].data(), 2);
        return std::string(a.bufs[static_cast<size_t>(i)].data() + 2,
                           static_cast<size_t>(chars) * 2);
    }
    // SUBSTR(CAST(? AS type), from, count) of a locator.
    int substr(const char* cast, uint16_t type, uint32_t locator, int from, int count, Area& out,
               Area* described = nullptr) {
        Area in(3);
        setLocator(in, 0, type, locator);
        in.setInt(1, from);
        in.setInt(2, count);
        return values(std::string("VALUES(SUBSTR(CAST(? AS ") + cast +
                          "),CAST(? AS INTEGER),CAST(? AS INTEGER)))",
                      in, out, nullptr, described);
    }
};

}  // namespace

TEST_F(LocatorTest, LengthsCountBytesOrDoubleByteCharacters) {
    EXPECT_EQ(length(960, blob), 5);
    EXPECT_EQ(length(964, clob), 15);
    EXPECT_EQ(length(968, dbclob), 10);
    // a null LOB gives a locator whose length is null
    uint32_t b = 0, c = 0, d = 0;
    std::vector<int16_t> inds = fetchLocators(2, &b, &c, &d);
    EXPECT_EQ(inds, (std::vector<int16_t>{-1, -1, -1}));
    EXPECT_EQ(length(960, b), -1);
    EXPECT_EQ(length(968, d), -1);
}

TEST_F(LocatorTest, SubstringsAreTypedByTheirCastAndCountInTheirUnits) {
    Area out(1);
    out.set(0, 449, 40, 42);
    Area described(1);
    ASSERT_EQ(substr("CLOB(15)", 964, clob, 8, 8, out, &described), 0);
    EXPECT_EQ(varchar(out, 0), "locators");
    EXPECT_EQ(described.var(0).sqltype, 409);  // the CAST's type, with its length
    EXPECT_EQ(reinterpret_cast<cli_sqlvar_ext*>(&described.var(1))->length, 15u);

    ASSERT_EQ(substr("BLOB(5)", 960, blob, 2, 3, out), 0);
    EXPECT_EQ(varchar(out, 0), std::string("\x01\x02\x03", 3));
    // a piece reaching past the end stops there
    ASSERT_EQ(substr("BLOB(9)", 960, blob, 4, 6, out), 0);
    EXPECT_EQ(varchar(out, 0), std::string("\x03\xFF", 2));

    Area g(1);
    g.set(0, 465, 10, 22);
    ASSERT_EQ(substr("DBCLOB(10)", 968, dbclob, 3, 2, g, &described), 0);
    EXPECT_EQ(graphic(g, 0), kana(3, 2));
    EXPECT_EQ(described.var(0).sqltype, 413);
    ASSERT_EQ(substr("DBCLOB(10)", 968, dbclob, 9, 5, g), 0);
    EXPECT_EQ(graphic(g, 0), kana(9, 2));

    // a piece fetched as a locator is a new locator of its own length
    Area piece(1);
    piece.set(0, 965, 4, 4);
    ASSERT_EQ(substr("CLOB(15)", 964, clob, 1, 5, piece), 0);
    uint32_t fresh = 0;
    std::memcpy(&fresh, piece.bufs[0].data(), 4);
    EXPECT_NE(fresh, clob);
    EXPECT_EQ(length(964, fresh), 5);
    piece.set(0, 969, 4, 4);
    ASSERT_EQ(substr("DBCLOB(10)", 968, dbclob, 2, 4, piece), 0);
    std::memcpy(&fresh, piece.bufs[0].data(), 4);
    EXPECT_EQ(length(968, fresh), 4);

    // a start below 1 is out of range
    SQLCA ca;
    Area in(3);
    setLocator(in, 0, 964, clob);
    in.setInt(1, 0);
    in.setInt(2, 1);
    EXPECT_EQ(values("VALUES(SUBSTR(CAST(? AS CLOB(15)),CAST(? AS INTEGER),CAST(? AS INTEGER)))",
                     in, out, &ca),
              -138);
    EXPECT_EQ(sqlstate(ca), "22011");
}

TEST_F(LocatorTest, PositionsOfPatternsInEachType) {
    Area at(1);
    at.set(0, 497, 4, 4);
    Area described(1);
    struct Case {
        std::string sql;
        uint16_t source_type;
        uint32_t source;
        std::string pattern;  // bound as VARCHAR, or VARGRAPHIC for a DBCLOB source
        int start;            // 0: none
        int32_t want;
    } cases[] = {
        // LOCATE(pattern, source [, start]) for CLOB and BLOB
        {"VALUES(LOCATE(CAST(? AS VARCHAR(1)),CAST(? AS CLOB(15))))", 964, clob, "o", 0, 5},
        {"VALUES(LOCATE(CAST(? AS VARCHAR(1)),CAST(? AS CLOB(15)),cast(? as integer)))", 964, clob,
         "o", 6, 9},
        {"VALUES(LOCATE(CAST(? AS VARCHAR(3)),CAST(? AS CLOB(15))))", 964, clob, "xyz", 0, 0},
        {"VALUES(LOCATE(CAST(? AS BLOB(1)),CAST(? AS BLOB(5))))", 960, blob, "\x03", 0, 4},
        // POSSTR(source, pattern) of a DBCLOB, in double-byte characters
        {"VALUES(POSSTR(CAST(? AS DBCLOB(10)),CAST(? AS VARGRAPHIC(1))))", 968, dbclob, kana(5, 1),
         0, 5},
        // two bytes across a character boundary are no character of it
        {"VALUES(POSSTR(CAST(? AS DBCLOB(10)),CAST(? AS VARGRAPHIC(1))))", 968, dbclob, "\xA0\x82",
         0, 0},
        {"VALUES(POSSTR(SUBSTR(CAST(? AS DBCLOB(10)),?),CAST(? AS VARGRAPHIC(1))) + 3)", 968,
         dbclob, kana(4, 1), 4, 4},
        {"VALUES(LOCATE(CAST(? AS VARGRAPHIC(2)),CAST(? AS DBCLOB(10)),cast(? as integer)))", 968,
         dbclob, kana(7, 2), 2, 7},
    };
    for (const Case& c : cases) {
        const bool posstr = c.sql.find("POSSTR") != std::string::npos;
        Area in(3);
        int source = posstr ? 0 : 1, pattern = posstr ? (c.start ? 2 : 1) : 0;
        setLocator(in, source, c.source_type, c.source);
        if (c.source_type == 968) setGraphic(in, pattern, c.pattern);
        else setVarchar(in, pattern, c.pattern, 10);
        if (c.start != 0) in.setInt(posstr ? 1 : 2, c.start);
        SQLCA ca;
        ASSERT_EQ(values(c.sql, in, at, &ca, &described), 0) << c.sql << " " << ca.sqlcode;
        EXPECT_EQ(at.integer(0), c.want) << c.sql;
        EXPECT_EQ(described.var(0).sqltype & ~1, 496) << c.sql;  // INTEGER
    }
}

TEST_F(LocatorTest, GraphicCastsKeepTheirTextAndLength) {
    // digits in double-byte positions stay text: never a number
    Area in(1), out(1), described(1);
    setGraphic(in, 0, "0012");
    out.set(0, 465, 4, 10);
    ASSERT_EQ(values("VALUES(CAST(? AS VARGRAPHIC(2)))", in, out, nullptr, &described), 0);
    EXPECT_EQ(graphic(out, 0), "0012");
    EXPECT_EQ(described.var(0).sqltype, 465);
    EXPECT_EQ(described.var(0).sqllen, 2);
    ASSERT_EQ(values("VALUES(CAST(? AS LONG VARGRAPHIC))", in, out, nullptr, &described), 0);
    EXPECT_EQ(graphic(out, 0), "0012");
    EXPECT_EQ(described.var(0).sqltype, 473);
    // cut to the length in characters, padded when fixed
    setGraphic(in, 0, kana(1, 3));
    ASSERT_EQ(values("VALUES(CAST(? AS VARGRAPHIC(2)))", in, out), 0);
    EXPECT_EQ(graphic(out, 0), kana(1, 2));
    out.set(0, 469, 4, 8);
    ASSERT_EQ(values("VALUES(CAST(? AS GRAPHIC(4)))", in, out), 0);
    EXPECT_EQ(std::string(out.bufs[0].data(), 8), kana(1, 3) + "  ");
}

TEST_F(LocatorTest, LocatorsEndWithTheUnitOfWorkAndFreeLocator) {
    int rc = 0;
    SQLCA ca;
    // a locator read as an input host variable
    Area in(1), out(1);
    setLocator(in, 0, 964, clob);
    out.set(0, 449, 20, 22);
    ASSERT_EQ(values("VALUES(CAST(? AS CLOB(15)))", in, out), 0);
    EXPECT_EQ(varchar(out, 0), "Hello, locators");

    // FREE LOCATOR of one; the others stand until the COMMIT
    rt_host_var var{960, 4, &blob, nullptr};
    rtStartCall(&ws.id, &ws.info, &ca);
    rtAllocHostVars(CLI_LIST_INPUT, 1, 7, 0);
    rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
    ASSERT_EQ(rtCall(37, 0, CLI_LIST_INPUT, 0, 0), 0);
    rtStopCall(0);
    length(960, blob, &rc, &ca);
    EXPECT_EQ(rc, -423);
    EXPECT_EQ(sqlstate(ca), "0F001");
    EXPECT_EQ(length(964, clob), 15);

    ASSERT_EQ(commit(), 0);
    length(964, clob, &rc, &ca);
    EXPECT_EQ(rc, -423);
    EXPECT_EQ(sqlstate(ca), "0F001");
    EXPECT_EQ(values("VALUES(CAST(? AS CLOB(15)))", in, out, &ca), -423);
    EXPECT_EQ(sqlstate(ca), "0F001");
}

TEST_F(LocatorTest, ProcedureParametersTakeAndGiveLocators) {
    ASSERT_EQ(exec("CREATE PROCEDURE APP.HEAD (IN DOC CLOB(1K), IN N INTEGER, OUT PART CLOB(1K)) "
                   "BEGIN SET PART = SUBSTR(DOC, 1, N); END"),
              0);
    Area args(3);
    setLocator(args, 0, 964, clob);
    args.setInt(1, 5);
    args.set(2, 965, 4, 4);
    SQLCA ca;
    ASSERT_EQ(callProcedure("APP.HEAD", args.get(), &ca), 0) << ca.sqlcode;
    uint32_t part = 0;
    std::memcpy(&part, args.bufs[2].data(), 4);
    EXPECT_EQ(length(964, part), 5);
    Area in(1), out(1);
    setLocator(in, 0, 964, part);
    out.set(0, 449, 20, 22);
    ASSERT_EQ(values("VALUES(CAST(? AS CLOB(5)))", in, out), 0);
    EXPECT_EQ(varchar(out, 0), "Hello");

    // the OUT value into a CLOB variable of a doubled SQLDA: its bytes and
    // its length in the extended variable
    Area doubled(6);
    setLocator(doubled, 0, 964, clob);
    doubled.setInt(1, 7);
    doubled.set(2, 409, 0, 16);
    doubled.get()->sqld = 3;
    doubled.get()->sqldaid[6] = '2';
    uint32_t actual = 0;
    auto* ext = reinterpret_cast<cli_sqlvar_ext*>(&doubled.var(5));
    ext->length = 16;
    ext->data_length = &actual;
    ASSERT_EQ(callProcedure("APP.HEAD", doubled.get(), &ca), 0) << ca.sqlcode;
    EXPECT_EQ(actual, 7u);
    EXPECT_EQ(std::string(doubled.bufs[2].data(), 7), "Hello, ");
}
