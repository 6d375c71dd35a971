// The CALL escape's literal arguments, recorded for the CALL execution, and
// the return-value marker of {?=call}.

#include <cstring>

#include "base/memory.h"
#include "exec/call_literals.h"
#include "exec/escape_translate.h"
#include "exec_fixture.h"

namespace {

// Runs CALL escapes through CLI_translateEscapes and inspects what it leaves behind: the
// translated text, the return-value mark and one cli_sqlvar for each argument. The translations of
// a test share list_ and return_value_, which entry() and varying() then read. Successful forms
// are checked for SQL type, length and data, and refused ones for the diagnostic on the
// connection.
class CallLiterals : public StatementTextTest {
protected:
    void SetUp() override {
        StatementTextTest::SetUp();
        h_ = open(CLI_TEST_WS);
    }
    void TearDown() override {
        // Runs to capacity rather than used, so every slot of the array is released and not just
        // those counted as recorded. The array itself goes last because the loop reads it.
        for (int32_t i = 0; i < list_.capacity; ++i) CLI_freeMemory(&list_.slots[i], nullptr);
        CLI_freeMemory(&list_.slots, nullptr);
        StatementTextTest::TearDown();
    }
    // Translates `in` with the connection's class into *out; the result.
    int16_t translate(const std::string& in, std::string* out = nullptr) {
        cli_dbc* dbc = CLI_testDbcOf(h_);
        char buffer[4096];
        int32_t length = 0;
        const char* cursor = in.c_str();
        const int16_t rc = CLI_translateEscapes(&cursor, buffer, sizeof buffer, &length,
                                                dbc->env->codepage_map, dbc->server_class, 0, 0, 0,
                                                0, &return_value_, &list_, 0, &dbc->diag);
        // The text is handed over only after success; on a refusal *out keeps what it had.
        if (out != nullptr && rc == 0) *out = buffer;
        return rc;
    }
    const cli_sqlvar& entry(int i) const { return *static_cast<cli_sqlvar*>(list_.slots[i]); }
    // The data of a varying value is a two-byte length in machine order followed by that many
    // bytes. The string is built from the length, so no terminator is needed.
    std::string varying(int i) const {
        const char* data = static_cast<const char*>(entry(i).sqldata);
        uint16_t n = 0;
        std::memcpy(&n, data, sizeof n);
        return std::string(data + 2, n);
    }

    SQLHDBC h_ = SQL_NULL_HDBC;
    cli_ptr_array list_{0, 0, nullptr};
    uint8_t return_value_ = 0;
};

TEST_F(CallLiterals, ReturnValueCallRecordsEachArgument) {
    std::string out;
    ASSERT_EQ(translate("{?=call proc(?, 'x')}", &out), 0);
    EXPECT_EQ(out, "?=CALL proc(?,'x')");
    EXPECT_EQ(return_value_, 1);
    ASSERT_EQ(list_.used, 2);
    // A parameter marker takes an entry too, which keeps the entries in argument order. Its marker
    // byte is 1, while the literal after it has 0.
    EXPECT_EQ(entry(0).sqltype, 453);
    EXPECT_EQ(entry(0).sqllen, 1);
    EXPECT_EQ(entry(0).name[CLI_CALL_LITERAL_MARKER_BYTE], 1);
    EXPECT_EQ(entry(1).sqltype, 448);
    EXPECT_EQ(entry(1).sqllen, 1);
    EXPECT_EQ(varying(1), "x");
    EXPECT_EQ(entry(1).name[CLI_CALL_LITERAL_MARKER_BYTE], 0);

    // list_ still holds the two entries from the first translation, so the count of 2 at the end
    // shows that neither call without arguments added any.
    ASSERT_EQ(translate("{ call p }", &out), 0);
    EXPECT_EQ(out, "CALL p ");
    ASSERT_EQ(translate("{call p()}", &out), 0);
    EXPECT_EQ(out, "CALL p()");
    EXPECT_EQ(list_.used, 2);  // nothing recorded for no arguments
}

TEST_F(CallLiterals, EachLiteralFormHasItsType) {
    // One byte more than 4000, which moves the last argument from type 448 to 456.
    const std::string big(4001, 'b');
    std::string text = "{call p('it''s', G'\x82\xa0\x82\xa2', x'41Ab', NULL, null, 12, -1.50, 1e3,";
    text += " 99999999999, x = 7, '" + big + "')}";
    ASSERT_EQ(translate(text), 0);
    ASSERT_EQ(list_.used, 11);
    // A doubled quote stays doubled.
    EXPECT_EQ(entry(0).sqltype, 448);
    EXPECT_EQ(varying(0), "it''s");
    EXPECT_EQ(entry(1).sqltype, 464);
    EXPECT_EQ(entry(1).sqllen, 2);
    // A graphic value's length counts its characters.
    EXPECT_EQ(std::string(static_cast<const char*>(entry(1).sqldata), 6),
              std::string("\x02\x00\x82\xa0\x82\xa2", 6));
    EXPECT_EQ(entry(2).sqltype, 448);
    EXPECT_EQ(entry(2).sqllen, 2);
    // The hexadecimal digits are taken in either case: 41 gives the letter A and Ab the byte 0xAB,
    // so four digits make two bytes.
    EXPECT_EQ(varying(2), "A\xab");
    EXPECT_EQ(entry(2).namelen, 8);
    for (int i : {3, 4}) {
        EXPECT_EQ(entry(i).sqltype, 453);
        ASSERT_NE(entry(i).sqlind, nullptr);
        EXPECT_EQ(*entry(i).sqlind, -1);
    }
    EXPECT_EQ(entry(5).sqltype, 496);
    int32_t integer = 0;
    std::memcpy(&integer, entry(5).sqldata, 4);
    EXPECT_EQ(integer, 12);
    EXPECT_EQ(entry(6).sqltype, 484);
    // The length of a decimal packs the precision in the low byte and the scale in the next. -1.50
    // has three digits, two after the point: 3 + 2 * 256 = 515.
    EXPECT_EQ(entry(6).sqllen, 3 | (2 << 8));
    EXPECT_EQ(entry(7).sqltype, 480);
    double real = 0;
    std::memcpy(&real, entry(7).sqldata, 8);
    EXPECT_EQ(real, 1000.0);
    EXPECT_EQ(entry(8).sqltype, 484);  // too large for an integer
    // Eleven digits and scale 0, so the packed value is just 11.
    EXPECT_EQ(entry(8).sqllen, 11);
    EXPECT_EQ(entry(9).sqltype, 496);  // what follows "=" counts
    EXPECT_EQ(entry(10).sqltype, 456);
    EXPECT_EQ(entry(10).sqllen, 4001);
}

TEST_F(CallLiterals, MalformedLiteralsAreRefused) {
    // In order: a quote left open, a digit that is not hexadecimal, an odd number of digits, a
    // bare word, half of a double-byte character, and a number with two points.
    for (const char* text : {"{call p('open)}", "{call p(x'4G')}", "{call p(x'414')}",
                             "{call p(abc)}", "{call p(G'\x82')}", "{call p(1.2.3e)}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(translate(text), -1);
        EXPECT_TRUE(CLI_testHasState(errorsOf(h_), "37000"));
    }
}

}  // namespace
