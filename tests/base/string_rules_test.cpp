// Argument checks and string rules.

#include "base/string_rules.h"

#include "base/server_class.h"
#include "base/sql_type_codes.h"
#include "base_fixture.h"

namespace {

// Takes list_ and states() from its base. The tests declared with plain TEST below call functions
// that record no diagnostics.
class StringRules : public FrameTest {};

// One call of CLI_copyStringOut with all its expected effects. An rc of 0 means copied whole, 1
// cut with a warning, -1 refused. A length_out of -7 means the length cell was not written, and a
// null `stored` makes the test pass a null buffer.
struct copy_case {
    const char* name;
    SQLLEN buffer_length;
    uint8_t nul;
    // 0 means no limit.
    SQLULEN max_length;
    const char* source;
    SQLLEN source_length;
    const char* stored;  // bytes in the buffer afterwards (before the guard)
    SQLLEN length_out;
    int rc;
    const char* states;  // diagnostics recorded
};

TEST_F(StringRules, CopyStringOutCases) {
    const std::string twenty(20, 'v');
    // The reported length is taken after the maximum has cut the value but before the buffer does.
    // With a maximum of 10 and a NUL, the twenty characters become 9; a buffer of 5 then stores
    // four and a NUL, yet reports 9. With a maximum of 30 the report is the full 20.
    const copy_case cases[] = {
        {"fits", 10, 1, 0, "ABCDE", SQL_NTS, "ABCDE\0", 5, 0, ""},
        {"cut, NUL", 4, 1, 0, "ABCDE", SQL_NTS, "ABC\0", 5, 1, "01004"},
        {"cut, no NUL", 4, 0, 0, "ABCDE", SQL_NTS, "ABCD", 5, 1, "01004"},
        {"exact, no NUL", 5, 0, 0, "ABCDE", SQL_NTS, "ABCDE", 5, 0, ""},
        {"exact needs NUL", 5, 1, 0, "ABCDE", SQL_NTS, "ABCD\0", 5, 1, "01004"},
        {"explicit length", 10, 1, 0, "ABCDE", 3, "ABC\0", 3, 0, ""},
        {"empty into 0 bytes", 0, 1, 0, "", SQL_NTS, "", 0, 1, "01004"},
        {"null source, length 0", 4, 1, 0, nullptr, 0, "\0", 0, 0, ""},
        // Maximum length: the value is cut to M - 1 when NUL-terminating;
        // a cut by the application's buffer still warns.
        {"max cuts, buffer cuts too", 5, 1, 10, twenty.c_str(), SQL_NTS, "vvvv\0", 9, 1, "01004"},
        {"max cuts only", 30, 1, 10, twenty.c_str(), SQL_NTS, "vvvvvvvvv\0", 9, 0, ""},
        {"max above value", 5, 1, 30, twenty.c_str(), SQL_NTS, "vvvv\0", 20, 1, "01004"},
        {"max above value, fits", 30, 1, 30, "ABCDE", SQL_NTS, "ABCDE\0", 5, 0, ""},
        {"max without NUL", 30, 0, 10, twenty.c_str(), SQL_NTS, "vvvvvvvvvv", 10, 0, ""},
        // Refusals write nothing.
        {"null buffer", 0, 1, 0, "A", SQL_NTS, nullptr, -7, -1, "S1009"},
        {"null source", 4, 1, 0, nullptr, SQL_NTS, "", -7, -1, "S1009"},
        {"NTS buffer length", SQL_NTS, 1, 0, "A", SQL_NTS, "", -7, -1, "S1090"},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        CLI_clearDiagList(&list_);
        char buffer[40];
        // The filler serves as a guard: the byte right after the expected value must still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        // No case yields -7 as a length, so finding it afterwards proves the cell was left alone.
        SQLLEN length = -7;
        char* out = c.stored == nullptr ? nullptr : buffer;
        int rc = CLI_copyStringOut(out, c.buffer_length, &length, c.source, c.source_length, c.nul,
                                   CLI_ERR_TRUNCATED, c.max_length, &list_);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(length, c.length_out);
        EXPECT_EQ(states(), c.states);
        if (c.stored != nullptr) {
            // Counts the bytes the call may have written: none after a refusal, otherwise the text
            // plus its NUL if one was asked for and there was room. For "cut, NUL" that is 3 + 1 =
            // 4, so buffer[4] must still be the guard.
            size_t n =
                c.rc < 0 ? 0 : std::strlen(c.stored) + (c.nul && c.buffer_length > 0 ? 1 : 0);
            // Built with an explicit length so that the terminating NUL takes part in the
            // comparison.
            EXPECT_EQ(std::string(buffer, n), std::string(c.stored, n));
            EXPECT_EQ(buffer[n], '#') << "wrote past the value";
        }
    }
}

TEST_F(StringRules, ShortCopyKeepsSixteenBitLengths) {
    char buffer[8];
    SQLSMALLINT length = 0;
    // The caller chooses the error code for a cut, so the same truncation is reported here as
    // 22001 instead of 01004. The length is still that of the whole value.
    EXPECT_EQ(CLI_copyStringOutShort(buffer, 4, &length, "ABCDE", SQL_NTS, 1, CLI_ERR_RIGHT_TRUNC,
                                     0, &list_),
              1);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(buffer, "ABC");
    EXPECT_EQ(states(), "22001");

    std::string huge(40000, 'h');
    // 40000 does not fit a signed 16-bit length and would wrap to -25536, so it is capped at
    // 32767. The diagnostics list is null here, and the cut shows in the return value alone.
    EXPECT_EQ(CLI_copyStringOutShort(buffer, 8, &length, huge.c_str(), SQL_NTS, 1,
                                     CLI_ERR_TRUNCATED, 0, nullptr),
              1);
    EXPECT_EQ(length, 32767);
}

TEST_F(StringRules, BufferLengthAndPointerChecks) {
    char p[1] = {0};
    // The third argument says whether SQL_NTS is acceptable as a length. Other negative values are
    // refused either way.
    EXPECT_EQ(CLI_checkBufferLength(-1, p, 1, &list_), -1);
    EXPECT_EQ(CLI_checkBufferLength(SQL_NTS, p, 0, &list_), -1);
    EXPECT_EQ(CLI_checkBufferLength(SQL_NTS, p, 1, &list_), 0);
    // Without a buffer the length has no meaning, so even -1 passes.
    EXPECT_EQ(CLI_checkBufferLength(-1, nullptr, 0, &list_), 0);
    EXPECT_EQ(CLI_checkBufferLength(0, p, 0, &list_), 0);
    EXPECT_EQ(CLI_checkPointerArg(nullptr, &list_), -1);
    EXPECT_EQ(CLI_checkPointerArg(p, &list_), 0);
    // A null list is allowed: the refusal is returned but recorded nowhere, which is why the
    // states below hold a single S1009.
    EXPECT_EQ(CLI_checkPointerArg(nullptr, nullptr), -1);
    EXPECT_EQ(states(), "S1090 S1090 S1009");
}

TEST(StringLengths, NtsAndDoubleByteLengths) {
    // A null text counts as empty even when a length of 5 comes with it.
    EXPECT_EQ(CLI_strLenNts(nullptr, 5), 0);
    EXPECT_EQ(CLI_strLenNts("abcd", SQL_NTS), 4);
    EXPECT_EQ(CLI_strLenNts("abcd", 2), 2);
    // Only SQL_NTS triggers counting. Any other length is handed back unchanged, negative ones
    // included, so callers have to check the range themselves.
    EXPECT_EQ(CLI_strLenNts("abcd", -1), -1);
    // Four two-byte characters followed by a double-byte terminator. The functions return bytes
    // and not characters, hence 8.
    const char four_dbcs[] = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\0\0";
    EXPECT_EQ(CLI_dbcsStrLen(four_dbcs), 8);
    EXPECT_EQ(CLI_dbcsStrLen(""), 0);
    EXPECT_EQ(CLI_dbcsStrLen("\x82\0"), 0);  // a pair with a zero byte ends it
    EXPECT_EQ(CLI_dbcsLenNts(four_dbcs, SQL_NTS), 8);
    EXPECT_EQ(CLI_dbcsLenNts(four_dbcs, 4), 4);
}

TEST(StringCompare, StrEqualN) {
    // Lengths are settled before the text is compared: "abc" against all of "abcdef" is 3 to 6 and
    // unequal, while "abcxyz" limited to 3 equals "abc". A null pointer compares like an empty
    // string, and case matters.
    struct {
        const char* a;
        SQLLEN la;
        const char* b;
        SQLLEN lb;
        int equal;
    } cases[] = {
        {"abc", 3, "abcdef", SQL_NTS, 0},
        {"abc", SQL_NTS, "abcxyz", 3, 1},
        {"abc", 3, "ABC", 3, 0},
        {"abc", SQL_NTS, "abc", SQL_NTS, 1},
        {nullptr, SQL_NTS, "", SQL_NTS, 1},
        {nullptr, 0, "a", SQL_NTS, 0},
        {"ab\0x", 4, "ab\0y", 4, 1},  // a NUL in both ends the comparison
        {"     ", 5, "     ", SQL_NTS, 1},
    };
    // The message replaces a null pointer because streaming a null char pointer is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(CLI_strEqualN(c.a, c.la, c.b, c.lb), c.equal)
            << (c.a ? c.a : "(null)") << " / " << c.b;
}

TEST(StringTrim, BlanksAndTabs) {
    // Writable arrays are needed because the text is trimmed in place. Tabs and blanks go at the
    // front, but only blanks at the end.
    char s1[] = "\t  AB  ";
    CLI_trimBlanks(s1, nullptr);
    EXPECT_STREQ(s1, "AB");
    char s2[] = "AB\t";  // trailing tabs stay
    CLI_trimTrailingBlanks(s2, nullptr);
    EXPECT_STREQ(s2, "AB\t");
    // With nothing but blanks the trimming has to stop at the start of the string and leave it
    // empty.
    char s3[] = "   ";
    CLI_trimBlanks(s3, nullptr);
    EXPECT_STREQ(s3, "");
    char s4[] = "";
    CLI_trimBlanks(s4, nullptr);
    EXPECT_STREQ(s4, "");
    char s5[] = "A B  C ";
    CLI_trimBlanks(s5, nullptr);
    EXPECT_STREQ(s5, "A B  C");
}

TEST_F(StringRules, ArgumentValueKinds) {
    // Several rows sit on either side of a limit: column attribute 18 passes and 19 fails, info
    // type 114 passes and 115 fails. Each kind reports its own SQLSTATE. 65003 arrives as -533 in
    // the 16-bit argument, so a plain test for negative values would wrongly refuse it.
    struct {
        int16_t value;
        int16_t kind;
        const char* state;  // "" = accepted
    } cases[] = {
        {SQL_C_CHAR, CLI_ARG_C_TYPE, ""},
        {SQL_C_DBCLOB_LOCATOR, CLI_ARG_C_TYPE, ""},
        {SQL_C_DEFAULT, CLI_ARG_C_TYPE, ""},
        {3, CLI_ARG_C_TYPE, "S1003"},
        {18, CLI_ARG_COLUMN_ATTR, ""},
        {1250, CLI_ARG_COLUMN_ATTR, ""},
        {19, CLI_ARG_COLUMN_ATTR, "S1091"},
        {-1, CLI_ARG_COLUMN_ATTR, "S1091"},
        {3, CLI_ARG_FREE_OPTION, ""},
        {4, CLI_ARG_FREE_OPTION, "S1092"},
        {2, CLI_ARG_TXN_TYPE, "S1012"},
        {0, CLI_ARG_DIRECTION, "S1103"},
        {static_cast<int16_t>(65003), CLI_ARG_INFO_TYPE, ""},
        {114, CLI_ARG_INFO_TYPE, ""},
        {115, CLI_ARG_INFO_TYPE, "S1096"},
        {449, CLI_ARG_SQLDA_TYPE, ""},  // nullable VARCHAR
        {968, CLI_ARG_SQLDA_TYPE, ""},
        {386, CLI_ARG_SQLDA_TYPE, "S1C00"},
        {4, CLI_ARG_COMPLETION, "S1110"},
        {12345, 9, ""},  // kinds outside the table are not checked
    };
    for (const auto& c : cases) {
        // Emptied per row, because states() returns everything recorded so far.
        CLI_clearDiagList(&list_);
        bool accepted = c.state[0] == '\0';
        EXPECT_EQ(CLI_validateArgValue(c.value, c.kind, &list_), accepted ? 0 : -1)
            << "kind " << c.kind << " value " << c.value;
        EXPECT_EQ(states(), c.state) << "kind " << c.kind << " value " << c.value;
    }
}

TEST_F(StringRules, TypeSupportByServerClass) {
    // A known type that the server class lacks gives S1C00, while a code that is no SQL type at
    // all, 99, gives S1004. Support is not a simple ranking of classes: CLI_SC_WS_A2 takes BLOB
    // but not REAL, and CLI_SC_MAINFRAME takes REAL.
    struct {
        int16_t type;
        uint32_t server_class;
        const char* state;
    } cases[] = {
        {SQL_REAL, CLI_SC_DEFAULT, "S1C00"},
        {SQL_REAL, CLI_SC_WS_A2, "S1C00"},
        {SQL_REAL, CLI_SC_MAINFRAME, ""},
        {SQL_BLOB, CLI_SC_WS_A1, "S1C00"},
        {SQL_BLOB, CLI_SC_WS_A2, ""},
        {SQL_DBCLOB_LOCATOR, CLI_SC_WS_G, ""},
        {SQL_CLOB, CLI_SC_DEFAULT, "S1C00"},
        {SQL_LONGVARCHAR, CLI_SC_MIDRANGE_V36, "S1C00"},
        {SQL_LONGVARGRAPHIC, CLI_SC_MAINFRAME_V4, ""},
        {SQL_VARGRAPHIC, CLI_SC_MIDRANGE, ""},
        {SQL_BIGINT, CLI_SC_WS_A2, "S1C00"},
        {99, CLI_SC_WS_A2, "S1004"},
    };
    for (const auto& c : cases) {
        CLI_clearDiagList(&list_);
        bool accepted = c.state[0] == '\0';
        EXPECT_EQ(CLI_checkTypeSupported(c.type, c.server_class, &list_), accepted ? 0 : -1)
            << "type " << c.type << " class " << c.server_class;
        EXPECT_EQ(states(), c.state) << "type " << c.type << " class " << c.server_class;
    }
}

TEST(ServerClass, DefaultIsWorkstationButNotExtendedLevel) {
    // The default class matches the wider workstation mask but not the narrower one, so code
    // testing CLI_SC_MASK_WS2 must not expect the default to pass.
    EXPECT_TRUE(CLI_classInMask(CLI_SC_DEFAULT, CLI_SC_MASK_WS));
    EXPECT_FALSE(CLI_classInMask(CLI_SC_DEFAULT, CLI_SC_MASK_WS2));
    EXPECT_TRUE(CLI_isServerClass(CLI_SC_HOSTSYS_V5));
    EXPECT_FALSE(CLI_isServerClass(0));
    // A server class is exactly one known value: two classes combined form a mask, and a single
    // bit outside the known set is refused too.
    EXPECT_FALSE(CLI_isServerClass(CLI_SC_WS_A1 | CLI_SC_WS_A2));
    EXPECT_FALSE(CLI_isServerClass(0x400000));
}

}  // namespace
