// Diagnostic records: states, native errors, texts, order, pop-ups and the
// no-handle stack.

#include <vector>

#include "base_fixture.h"

namespace {

// Feeds driver error numbers, SQLCAs and runtime diagnostics into one diagnostic list and checks
// the records that come out: state, native error, text and position. The list also carries the
// switches for the name suffix, the record order and the pop-ups, so a test sets them before it
// records. Small helpers build the input, fetch a record by slot and compare the end of a text.
// The last tests save records to a global stack for errors without a handle, and pass null lists
// to the recorders.
bool endsWith(const std::string& s, const std::string& tail) {
    // The size is checked first because the subtraction is unsigned: a shorter text would wrap to
    // a huge position and compare() would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The index counts slots from 0, while record numbers start at 1, so slot 2 holds record 3. The
// slot must exist, and it is null once its record has been freed.
cli_diag_rec* recordAt(cli_diag_list& list, int32_t index) {
    return static_cast<cli_diag_rec*>(list.records.slots[index]);
}

// Builds an SQLCA as input for the recorder. The state must have five characters, and the tokens
// must fit into sqlerrmc. Tokens are divided by the byte ff.
SQLCA makeSqlca(int32_t sqlcode, const char* sqlstate, const std::string& tokens) {
    SQLCA sqlca;
    osInitSqlca(&sqlca);
    sqlca.sqlcode = sqlcode;
    // Copies five bytes and no terminator, so the state may not be read as a C string.
    std::memcpy(sqlca.sqlstate, sqlstate, 5);
    sqlca.sqlerrml = static_cast<int16_t>(tokens.size());
    std::memcpy(sqlca.sqlerrmc, tokens.data(), tokens.size());
    return sqlca;
}

class Diagnostics : public FrameTest {};

TEST_F(Diagnostics, DriverRecordHasStateNativeErrorAndComposedText) {
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    ASSERT_EQ(CLI_diagRecordCount(&list_), 1);
    cli_diag_rec* rec = CLI_firstDiagRecord(&list_);
    EXPECT_EQ(rec, list_.spare);  // the first record needs no allocation
    EXPECT_EQ(rec->number, 1u);
    EXPECT_EQ(std::string(rec->sqlstate, 5), "S1009");
    EXPECT_EQ(rec->native_error, -99999);
    std::string text = rec->text;
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("[KRO][CLI Driver] ", 0), 0u) << text;
    EXPECT_TRUE(endsWith(text, "SQLSTATE=S1009")) << text;
    // With a message text in between, a blank must part it from the state. Without one, the text
    // is just the prefix and the state, and the blank that ends the prefix is the only one.
    if (text.size() > std::strlen("[KRO][CLI Driver] SQLSTATE=S1009")) {
        EXPECT_TRUE(endsWith(text, " SQLSTATE=S1009")) << text;
    }
}

TEST_F(Diagnostics, ApiNameSuffixAndUnknownNumber) {
    std::strcpy(list_.api_name, "SQLPrepare");
    list_.append_api_name = 1;
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    // A number that is not known still makes a record, with the state xxxxx, so the error is not
    // lost.
    CLI_recordDriverError(4711, &list_);
    EXPECT_TRUE(endsWith(recordAt(list_, 0)->text, "SQLSTATE=S1009 {SQLPrepare}"))
        << recordAt(list_, 0)->text;
    EXPECT_EQ(std::string(recordAt(list_, 1)->sqlstate, 5), "xxxxx");
    EXPECT_TRUE(endsWith(recordAt(list_, 1)->text, "SQLSTATE=xxxxx {SQLPrepare}"));
}

TEST_F(Diagnostics, WarningsMoveBehindOtherRecordsUnlessOrderIsKept) {
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &list_);       // 01004
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);       // S1009
    CLI_recordDriverError(CLI_ERR_OPTION_CHANGED, &list_);  // 01S02
    CLI_recordDriverError(CLI_ERR_NO_MEMORY, &list_);       // S1001
    // States of class 01 are warnings. S1009 goes ahead of 01004, 01S02 is added at the end, and
    // S1001 then goes behind S1009 but ahead of both warnings. Within each group the order of
    // arrival is kept.
    EXPECT_EQ(states(), "S1009 S1001 01004 01S02");
    // Moving a record renumbers it, so that number and slot position agree again.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(recordAt(list_, i)->number, uint32_t(i + 1));

    CLI_clearDiagList(&list_);
    list_.keep_order = 1;
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &list_);
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    EXPECT_EQ(states(), "01004 S1009");
}

TEST_F(Diagnostics, ClearKeepsSpareAndSlotArray) {
    for (int i = 0; i < 5; ++i) CLI_recordDriverError(CLI_ERR_GENERAL, &list_);
    EXPECT_EQ(list_.records.capacity, 6);
    CLI_clearDiagList(&list_);
    EXPECT_EQ(CLI_diagRecordCount(&list_), 0);
    EXPECT_EQ(list_.records.used, 0);
    // Clearing empties the slots but keeps the array, so the next errors can be recorded without
    // growing it.
    EXPECT_EQ(list_.records.capacity, 6);
    ASSERT_NE(list_.spare, nullptr);
    EXPECT_EQ(list_.spare->text[0], '\0');
    CLI_recordDriverError(CLI_ERR_GENERAL, &list_);
    EXPECT_EQ(CLI_firstDiagRecord(&list_), list_.spare);
}

TEST_F(Diagnostics, RecordAfterTheFirstWasHandedOutGoesBehindTheRest) {
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    CLI_recordDriverError(CLI_ERR_NO_MEMORY, &list_);
    // Frees record 1 and leaves slot 0 empty, while the second record stays in slot 1.
    CLI_freeSubHandle(1, &list_);  // as SQLError does with the first record
    CLI_recordDriverError(CLI_ERR_SEQUENCE, &list_);
    // The new record goes to slot 2 and not into the empty slot 0. Otherwise a caller fetching
    // records one by one would get the newest error before the older one.
    EXPECT_EQ(states(), "S1001 S1010");
    EXPECT_EQ(recordAt(list_, 1)->number, 2u);
    EXPECT_EQ(recordAt(list_, 2)->number, 3u);
}

TEST_F(Diagnostics, RowsetRecordsAreFreed) {
    for (int i = 0; i < 5; ++i) CLI_recordDriverError(CLI_ERR_ROW_ERROR, &list_);
    // Of the records 1 to 5, only 3 and 4 remain. Records up to the first number and from the
    // second number on are freed, and those between keep their slots and numbers.
    CLI_freeRowsetDiagRecords(2, 5, &list_);
    EXPECT_EQ(CLI_diagRecordCount(&list_), 2);
    EXPECT_EQ(recordAt(list_, 2)->number, 3u);
    EXPECT_EQ(recordAt(list_, 3)->number, 4u);
}

TEST_F(Diagnostics, SqlcaRecords) {
    // A blank state is replaced by S1000, while the sqlcode is still kept as the native error.
    SQLCA blank = makeSqlca(-204, "     ", "T1\xff");
    CLI_recordSqlcaError(&blank, blank.sqlstate, &list_);
    SQLCA given = makeSqlca(-803, "23505", "");
    CLI_recordSqlcaError(&given, given.sqlstate, &list_);
    // For this sqlcode the first token holds the underlying error, so the native error becomes
    // -30081 and not -969.
    SQLCA link = makeSqlca(-969, "58005",
                           "-30081\xff"
                           "TCP\xff");
    CLI_recordSqlcaError(&link, link.sqlstate, &list_);
    SQLCA no_tokens = makeSqlca(965, "01H00", "");
    CLI_recordSqlcaError(&no_tokens, no_tokens.sqlstate, &list_);

    EXPECT_EQ(states(), "S1000 23505 58005 01H00");
    EXPECT_EQ(recordAt(list_, 0)->native_error, -204);
    EXPECT_EQ(recordAt(list_, 1)->native_error, -803);
    EXPECT_EQ(recordAt(list_, 2)->native_error, -30081);
    EXPECT_EQ(recordAt(list_, 3)->native_error, 965);  // no tokens: the sqlcode stays
    for (int i = 0; i < 4; ++i) {
        std::string text = recordAt(list_, i)->text;
        EXPECT_EQ(text.rfind("[KRO][CLI Driver] ", 0), 0u) << text;
        EXPECT_GT(text.size(), std::strlen("[KRO][CLI Driver] ")) << text;
    }
}

TEST_F(Diagnostics, RuntimeRecordEndsWithItsStatementNumber) {
    std::strcpy(list_.api_name, "SQLExecute");
    list_.append_api_name = 1;
    rt_diag_header diag{};
    diag.statement = 3;
    diag.sqlcode = 0;
    // Blank again gives S1000, as with an SQLCA, and the sqlcode 0 is passed on unchanged.
    std::memcpy(diag.sqlstate, "     ", 5);
    CLI_recordRuntimeDiagnostic(&diag, &list_);
    cli_diag_rec* rec = CLI_firstDiagRecord(&list_);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::string(rec->sqlstate, 5), "S1000");
    EXPECT_EQ(rec->native_error, 0);
    // The statement number comes after the API name, so it closes the text even when the name is
    // appended.
    EXPECT_TRUE(endsWith(rec->text, " {SQLExecute}{Statement 3}")) << rec->text;

    rt_diag_header lost{};
    lost.statement = 12;
    lost.sqlcode = -969;
    std::memcpy(lost.sqlstate, "58005", 5);
    const char tokens[] = "-30081\xff";
    // The array has 8 bytes: six for the number, one separator and the terminator. Only the first
    // 7 are token data.
    std::memcpy(lost.tokens, tokens, sizeof tokens - 1);
    lost.tokens_length = sizeof tokens - 1;
    CLI_recordRuntimeDiagnostic(&lost, &list_);
    rec = recordAt(list_, 1);
    EXPECT_EQ(rec->native_error, -30081);
    EXPECT_TRUE(endsWith(rec->text, "{Statement 12}")) << rec->text;
}

TEST_F(Diagnostics, UnterminatedApiNameIsBounded) {
    // Fills the whole array, so whoever reads the name must stop at the array's end and not look
    // for a terminator.
    std::memset(list_.api_name, 'A', sizeof list_.api_name);  // unterminated name
    list_.append_api_name = 1;
    SQLCA sqlca = makeSqlca(-104, "42601", std::string(70, 'x'));
    for (int i = 0; i < 3; ++i) CLI_recordSqlcaError(&sqlca, sqlca.sqlstate, &list_);
    for (int i = 0; i < 3; ++i) {
        const cli_diag_rec* rec = recordAt(list_, i);
        // strnlen stops at the buffer's end, so a text without a terminator would give the full
        // size and fail the next check.
        size_t length = strnlen(rec->text, sizeof rec->text);
        EXPECT_LT(length, sizeof rec->text);
        // The suffix must be complete, with its closing brace, even behind 70 bytes of tokens.
        EXPECT_TRUE(endsWith(rec->text, "{" + std::string(40, 'A') + "}"));
    }
}

TEST_F(Diagnostics, ServerProductGoesAfterThePrefix) {
    SQLCA sqlca = makeSqlca(-204, "42704", "T1\xff");
    CLI_recordSqlcaError(&sqlca, sqlca.sqlstate, &list_);
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    const cli_diag_rec* server = recordAt(list_, 0);
    const cli_diag_rec* driver = recordAt(list_, 1);
    // Keeps everything behind the prefix, including the blank that follows it, so the expected
    // text can be put together around the product name.
    std::string body = server->text + std::strlen("[KRO][CLI Driver]");

    char out[1100];
    size_t length = CLI_composeErrorText(server, "ABC", out, sizeof out);
    EXPECT_EQ(std::string(out), "[KRO][CLI Driver][ABC]" + body);
    EXPECT_EQ(length, std::strlen(out));
    // A record made by the driver itself is copied without the product name, as no server reported
    // it.
    CLI_composeErrorText(driver, "ABC", out, sizeof out);
    EXPECT_EQ(std::string(out), driver->text);

    char small[10];
    // Nine characters and the terminator fill the ten bytes.
    length = CLI_composeErrorText(server, "ABC", small, sizeof small);
    EXPECT_EQ(std::string(small), "[KRO][CLI");
    // The result is the full length and not the length stored, so a caller can tell that the text
    // was cut.
    EXPECT_EQ(length, std::strlen("[KRO][CLI Driver][ABC]") + body.size());
}

// One message box as the responder saw it. The strings are copies, so they can be checked after
// the recorder has returned.
struct shown_box {
    std::string text;
    std::string caption;
    uint32_t style;
};

// Stands where a user would answer: it stores the box in the vector passed as context and returns
// OK at once, so the test does not wait.
int recordBox(void* context, const char* text, const char* caption, uint32_t style) {
    static_cast<std::vector<shown_box>*>(context)->push_back({text, caption, style});
    return UI_IDOK;
}

TEST_F(Diagnostics, PopUpShowsEveryRecordTheFilterDoesNotName) {
    std::vector<shown_box> boxes;
    uiSetMessageBoxResponder(recordBox, &boxes);
    std::strcpy(list_.api_name, "SQLFetch");
    list_.pop_up_message = 1;
    // The filter is a list of quoted states, compared as a whole: 01S01 is shown although it
    // shares its class with 01004.
    std::strcpy(list_.sqlstate_filter, "'01004','22003'");
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &list_);
    CLI_recordDriverError(CLI_ERR_OUT_OF_RANGE, &list_);
    CLI_recordDriverError(CLI_ERR_ARG_VALUE, &list_);
    CLI_recordDriverError(CLI_ERR_ROW_ERROR, &list_);  // 01S01: not in the filter
    // Four records are made and the filter holds back two of them. They are still recorded, just
    // not shown.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(endsWith(boxes[0].text, "SQLSTATE=S1009"));
    EXPECT_TRUE(endsWith(boxes[1].text, "SQLSTATE=01S01"));
    EXPECT_EQ(boxes[0].caption, "SQLFetch");
    EXPECT_EQ(boxes[0].style, UI_MB_OK | UI_MB_SETFOREGROUND);

    // An empty filter shows every record; pop-up off shows none.
    list_.sqlstate_filter[0] = '\0';
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &list_);
    EXPECT_EQ(boxes.size(), 3u);
    list_.pop_up_message = 0;
    CLI_recordDriverError(CLI_ERR_TRUNCATED, &list_);
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(Diagnostics, NoHandleStackKeepsThreeAndHandsThemOutOldestFirst) {
    const int16_t numbers[] = {CLI_ERR_SYSTEM, CLI_ERR_NO_MEMORY, CLI_ERR_GENERAL,
                               CLI_ERR_SEQUENCE};
    for (int16_t number : numbers) {
        // Emptied in each round, so the list holds only the record that is to be saved next.
        CLI_clearDiagList(&list_);
        CLI_recordDriverError(number, &list_);
        CLI_saveEnvlessError(&list_);
    }
    // The fourth error, S1010, is dropped when the stack is full. The three oldest stay.
    EXPECT_EQ(cli_nohandle_stack.count, 3);
    const char* expected[] = {"58004", "S1001", "S1000"};
    for (const char* state : expected) {
        uint8_t found = 0;
        cli_diag_rec rec{};
        ASSERT_EQ(CLI_popEnvlessError(&found, &rec), 0);
        ASSERT_EQ(found, 1);
        EXPECT_EQ(std::string(rec.sqlstate, 5), state);
        EXPECT_EQ(rec.native_error, -99999);
    }
    // Set to 1 first, so that the 0 expected below proves that an empty stack clears it.
    uint8_t found = 1;
    cli_diag_rec rec{};
    CLI_popEnvlessError(&found, &rec);
    EXPECT_EQ(found, 0);

    CLI_resetEnvlessErrors();
    EXPECT_EQ(cli_nohandle_stack.count, 0);
    // A reset also blanks the state of the stored record and does not only set the count to 0.
    EXPECT_EQ(std::string(cli_nohandle_stack.records[0].sqlstate, 5), "     ");
    CLI_clearDiagList(&list_);
    CLI_saveEnvlessError(&list_);  // nothing to save
    EXPECT_EQ(cli_nohandle_stack.count, 0);
}

TEST(DiagnosticsNullList, RecordersIgnoreANullList) {
    CLI_recordDriverError(CLI_ERR_GENERAL, nullptr);
    SQLCA sqlca;
    osInitSqlca(&sqlca);
    CLI_recordSqlcaError(&sqlca, "     ", nullptr);
    rt_diag_header diag{};
    CLI_recordRuntimeDiagnostic(&diag, nullptr);
    // Exactly five bytes, with no room for a terminator, so the string below is built with an
    // explicit length.
    char state[5];
    CLI_lookupSqlstate(CLI_ERR_BAD_TIME, state, 5);
    EXPECT_EQ(std::string(state, 5), "22007");
}

}  // namespace
