// The conversion matrix's answers and the dispatcher's choice of converter
// in both directions, with guard bytes after every target.
#include "types/conversion_matrix.h"

#include <cstring>

#include "types/type_metrics.h"

#include "base/type_codes.h"
#include "conversion_fixture.h"

namespace {

// Checks two layers of the converter. CLI_checkConversion says whether a pair of C and SQL types
// is copied as is, converted by the driver or refused; CLI_convertData then picks a converter and
// runs it on a cli_conv_args record. The helpers toC and toSql fill that record, and the direction
// decides which side is the source: server_data toward C, app_buffer toward SQL. The diagnostic
// states gather in the fixture's list_ until clearStates, so a test that converts several times
// sees them joined in order.
constexpr int16_t TO_C = CLI_CONV_TO_C;
constexpr int16_t TO_SQL = CLI_CONV_TO_SQL;
// Used only in the expectation table; it lies outside the 0 and 1 that the check itself reports.
constexpr int REFUSED = -1;

struct check_case {
    int16_t direction;
    int16_t c_type;
    int16_t sql_type;
    // Otherwise 0 when the value can pass unchanged and 1 when the driver has to convert it.
    int driver_converts;  // REFUSED: the pair is refused
    const char* state;
};

using ConversionMatrix = ConversionTest;

TEST_F(ConversionMatrix, PairsAreAllowedAsIsConvertedOrRefused) {
    const check_case cases[] = {
        // Unsigned C types are always converted by the driver, so their
        // range is checked.
        {TO_SQL, SQL_C_USHORT, SQL_SMALLINT, 1, ""},
        {TO_SQL, SQL_C_SHORT, SQL_SMALLINT, 0, ""},
        {TO_SQL, SQL_C_SSHORT, SQL_SMALLINT, 0, ""},
        {TO_SQL, SQL_C_ULONG, SQL_INTEGER, 1, ""},
        {TO_SQL, SQL_C_SLONG, SQL_INTEGER, 0, ""},
        {TO_SQL, SQL_C_UTINYINT, SQL_DECIMAL, 1, ""},
        {TO_SQL, SQL_C_STINYINT, SQL_SMALLINT, 1, ""},
        {TO_C, SQL_C_ULONG, SQL_INTEGER, 1, ""},
        {TO_C, SQL_C_LONG, SQL_INTEGER, 0, ""},
        {TO_C, SQL_C_UTINYINT, SQL_SMALLINT, 1, ""},
        {TO_C, SQL_C_USHORT, SQL_INTEGER, 1, ""},
        {TO_C, SQL_C_SSHORT, SQL_INTEGER, 0, ""},
        // As is and converted by the tables.
        {TO_C, SQL_C_CHAR, SQL_CHAR, 0, ""},
        {TO_C, SQL_C_CHAR, SQL_VARCHAR, 1, ""},
        {TO_C, SQL_C_BINARY, SQL_DECIMAL, 0, ""},
        {TO_C, SQL_C_DOUBLE, SQL_DECIMAL, 1, ""},
        {TO_C, SQL_C_BLOB_LOCATOR, SQL_BLOB, 0, ""},
        {TO_C, SQL_C_CHAR, SQL_DBCLOB_LOCATOR, 1, ""},
        {TO_SQL, SQL_C_DOUBLE, SQL_DECIMAL, 0, ""},
        {TO_SQL, SQL_C_LONG, SQL_REAL, 1, ""},
        {TO_SQL, SQL_C_BLOB_LOCATOR, SQL_BLOB, 0, ""},
        {TO_SQL, SQL_C_DBCHAR, SQL_VARGRAPHIC, 1, ""},
        {TO_SQL, SQL_C_CHAR, SQL_CLOB, 0, ""},
        // Refusals: S1C00 for long character data, else 07006.
        {TO_C, SQL_C_LONG, SQL_LONGVARCHAR, REFUSED, "S1C00"},
        {TO_SQL, SQL_C_LONG, SQL_LONGVARCHAR, REFUSED, "S1C00"},
        {TO_C, SQL_C_LONG, SQL_GRAPHIC, REFUSED, "07006"},
        {TO_SQL, SQL_C_DATE, SQL_TIME, REFUSED, "07006"},
        {TO_C, SQL_C_DBCHAR, SQL_CLOB, REFUSED, "07006"},
        {TO_SQL, SQL_C_BLOB_LOCATOR, SQL_CLOB, REFUSED, "07006"},
        {TO_C, SQL_C_DATE, SQL_TIME, REFUSED, "07006"},
        {TO_C, SQL_C_LONG, SQL_BIT, REFUSED, "07006"},
        {TO_SQL, SQL_C_CHAR, SQL_BIT, REFUSED, "07006"},
        {TO_SQL, SQL_C_DEFAULT, SQL_CHAR, REFUSED, "07006"},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction) + " C type " +
                     std::to_string(c.c_type) + " SQL type " + std::to_string(c.sql_type));
        clearStates();
        // 77 is neither answer, so it shows that a refusal leaves the output untouched and that an
        // allowed pair really sets it.
        uint8_t converts = 77;
        int16_t rc = CLI_checkConversion(c.direction, c.c_type, c.sql_type, &converts, &list_);
        EXPECT_EQ(states(), c.state);
        if (c.driver_converts == REFUSED) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(converts, 77);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(converts, c.driver_converts);
        }
    }
}

// A conversion record toward C: the fetched value and the application's
// buffer.
cli_conv_args toC(int16_t c_type, int16_t sql_type, GuardedBuffer& target, SQLLEN* cell,
                  const void* data, int32_t length, cli_diag_list* diag) {
    // Fields not set below stay zero or null, max_length among them; a test that needs another
    // value changes the record after this call.
    cli_conv_args a{};
    a.c_type = c_type;
    a.sql_type = sql_type;
    a.app_buffer = target.data();
    a.app_length = target.size();
    a.app_length_cell = cell;
    // The record's pointer is not const because the same field is the target in the other
    // direction. Here it is the source, so callers may pass constant data.
    a.server_data = const_cast<void*>(data);
    a.server_length = length;
    // Binary columns are read as hexadecimal with this on; a test that wants the raw bytes sets it
    // to 0.
    a.bit_data = 1;
    a.output_nts = 1;
    a.lob_start = 1;
    a.diag = diag;
    return a;
}

// A conversion record toward SQL: the application's value and the variable.
cli_conv_args toSql(int16_t c_type, int16_t sql_type, const void* value, SQLLEN* cell,
                    GuardedBuffer& variable, int32_t length, uint32_t* length_out,
                    cli_diag_list* diag) {
    cli_conv_args a{};
    a.c_type = c_type;
    a.sql_type = sql_type;
    a.app_buffer = const_cast<void*>(value);
    // Text values pass a cell holding SQL_NTS so that their length is found from the NUL.
    // Fixed-size values such as integers and date structures pass null.
    a.app_length_cell = cell;
    a.server_data = variable.data();
    a.server_length = length;
    a.server_length_out = length_out;
    a.bit_data = 1;
    a.output_nts = 1;
    a.diag = diag;
    return a;
}

TEST_F(ConversionMatrix, BinaryColumnsReadAsHexadecimalUnlessBitDataIsOff) {
    const char bytes[] = {'\x0A', '\x1B', 'A'};
    // Three bytes give six digits, and the NUL fills the seventh byte, so the buffer has no room
    // to spare. 'A' is 0x41 and becomes "41".
    GuardedBuffer hex(7);
    SQLLEN length = 0;
    cli_conv_args a = toC(SQL_C_CHAR, SQL_BINARY, hex, &length, bytes, 3, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
    expectWrittenText(hex, "0A1B41", true);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(a.sql_type, SQL_BINARY);  // the record stays as given

    GuardedBuffer raw(7);
    cli_conv_args b = toC(SQL_C_CHAR, SQL_BINARY, raw, &length, bytes, 3, &list_);
    // With bit data off the three bytes are copied as characters with a NUL after them. The length
    // is then 3, not 6, and leaves out the NUL.
    b.bit_data = 0;
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &b), 0);
    expectWrittenText(raw, std::string(bytes, 3), true);
    EXPECT_EQ(length, 3);
}

TEST_F(ConversionMatrix, NumbersIntoBinaryBuffersTakeTheirDefaultForm) {
    const int32_t integer = 42;
    GuardedBuffer eight(8);
    SQLLEN length = 0;
    cli_conv_args a = toC(SQL_C_BINARY, SQL_INTEGER, eight, &length, &integer, 4, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(readCValue(SQL_C_LONG, eight.data()), 42);
    // An INTEGER takes only its own four bytes; the rest of the larger buffer is neither padded
    // nor cleared.
    EXPECT_TRUE(eight.untouchedFrom(4));

    const double real = 2.5;  // REAL travels as a double
    // Reuses the same buffer, which is sound because a double overwrites all eight bytes,
    // including the four left by the integer.
    cli_conv_args b = toC(SQL_C_BINARY, SQL_REAL, eight, &length, &real, 8, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &b), 0);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(readCValue(SQL_C_DOUBLE, eight.data()), 2.5);
    EXPECT_EQ(states(), "");

    // A buffer too small for the form is out of range, never overrun.
    GuardedBuffer two(2);
    cli_conv_args c = toC(SQL_C_BINARY, SQL_INTEGER, two, &length, &integer, 4, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &c), -1);
    EXPECT_EQ(states(), "22003");
    // The value is not cut to fit: half an integer would be meaningless, so nothing at all is
    // written.
    EXPECT_TRUE(two.untouchedFrom(0));
    EXPECT_TRUE(two.guardIntact());
}

// The bytes of a value as it lies in memory.
template <typename T>
std::string bytesOf(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(ConversionMatrix, ABinaryBufferOfTheReportedSizeHoldsTheValue) {
    // What SQLGetData reports as the value's size in SQL_C_BINARY is what the
    // dispatcher writes there.
    struct binary_case {
        int16_t sql_type;
        // Serves twice: in the size query, and as the server length of the record. For REAL that
        // is 4, which makes the dispatcher read a float although it writes a double.
        uint32_t column_length;
        std::string server;    // as the server delivers it
        std::string expected;  // as the buffer gets it
    };
    const binary_case cases[] = {
        {SQL_SMALLINT, 2, bytesOf<int16_t>(-7), bytesOf<int16_t>(-7)},
        {SQL_INTEGER, 4, bytesOf<int32_t>(70000), bytesOf<int32_t>(70000)},
        // A REAL comes as a float and goes out as a double.
        {SQL_REAL, 4, bytesOf(2.5f), bytesOf(2.5)},
        {SQL_FLOAT, 8, bytesOf(1e100), bytesOf(1e100)},
        {SQL_DOUBLE, 8, bytesOf(-0.25), bytesOf(-0.25)},
        // Dates and times are the server's text.
        {SQL_DATE, 10, "2000-02-29", "2000-02-29"},
        {SQL_TIME, 8, "10.20.30", "10.20.30"},
        {SQL_TIMESTAMP, 26, "2000-01-01-10.20.30.123456", "2000-01-01-10.20.30.123456"},
    };
    for (const binary_case& c : cases) {
        SCOPED_TRACE(c.sql_type);
        clearStates();
        // The size is asked for first and the buffer is made exactly that big. If the two
        // functions disagreed, the conversion would fail, report another length or spoil the
        // guard. A REAL column of length 4 must therefore report 8.
        const uint32_t size = CLI_getColumnCTypeSize(nullptr, static_cast<uint16_t>(c.sql_type),
                                                     SQL_C_BINARY, c.column_length);
        EXPECT_EQ(size, c.expected.size());
        GuardedBuffer target(size);
        SQLLEN length = 0;
        cli_conv_args a = toC(SQL_C_BINARY, c.sql_type, target, &length, c.server.data(),
                              static_cast<int32_t>(c.column_length), &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
        EXPECT_EQ(states(), "");
        EXPECT_EQ(length, static_cast<SQLLEN>(size));
        EXPECT_EQ(target.text(size), c.expected);
        EXPECT_TRUE(target.guardIntact());
    }
}

TEST_F(ConversionMatrix, AFloatingValueFetchedInFourBytesIsReadAsAFloat) {
    // A REAL column comes from the server as a 4-byte float in its 480
    // variable; an 8-byte one is a double.
    const float real = 2.5f;
    const double twice = 1e300;
    // The same four bytes are offered under all three type codes, so the result must follow from
    // the length given and not from the SQL type.
    for (int16_t sql_type : {SQL_DOUBLE, SQL_REAL, SQL_FLOAT}) {
        SCOPED_TRACE(sql_type);
        clearStates();
        SQLLEN length = 0;
        GuardedBuffer number(8);
        cli_conv_args a = toC(SQL_C_DOUBLE, sql_type, number, &length, &real, 4, &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
        EXPECT_EQ(readCValue(SQL_C_DOUBLE, number.data()), 2.5);
        GuardedBuffer integer(4);
        cli_conv_args b = toC(SQL_C_LONG, sql_type, integer, &length, &real, 4, &list_);
        // 2.5 loses its fraction and becomes 2, which is a warning (1) and not an error. It leaves
        // the only 01004 expected at the end of these four conversions.
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &b), 1);
        EXPECT_EQ(readCValue(SQL_C_LONG, integer.data()), 2);
        GuardedBuffer text(32);
        cli_conv_args c = toC(SQL_C_CHAR, sql_type, text, &length, &real, 4, &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &c), 0);
        // Fifteen significant digits and a three-digit exponent, 21 characters in all, so the text
        // and its NUL fit in the 32 bytes.
        expectWrittenText(text, "2.50000000000000e+000", true);
        GuardedBuffer bytes(8);
        cli_conv_args d = toC(SQL_C_BINARY, sql_type, bytes, &length, &real, 4, &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &d), 0);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(readCValue(SQL_C_DOUBLE, bytes.data()), 2.5);
        EXPECT_EQ(states(), "01004");
        // Eight bytes are a double.
        cli_conv_args e = toC(SQL_C_DOUBLE, sql_type, number, &length, &twice, 8, &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &e), 0);
        // 1e300 is far beyond the range of a float, so this can only match when all eight bytes
        // were read as a double.
        EXPECT_EQ(readCValue(SQL_C_DOUBLE, number.data()), 1e300);
    }
}

// Shows why unsigned types cannot pass as is. The bits of -1 would read as a huge unsigned number,
// and those of 65535 as -1 in a SMALLINT, whose maximum is 32767. Both directions must end in
// 22003 instead of a silent change of value.
TEST_F(ConversionMatrix, UnsignedTargetsRefuseNegativeValues) {
    const int32_t negative = -1;
    GuardedBuffer target(4);
    SQLLEN length = 0;
    cli_conv_args a = toC(SQL_C_ULONG, SQL_INTEGER, target, &length, &negative, 4, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), -1);
    EXPECT_EQ(states(), "22003");
    clearStates();
    const uint16_t big = 65535;
    GuardedBuffer variable(2);
    cli_conv_args b =
        toSql(SQL_C_USHORT, SQL_SMALLINT, &big, nullptr, variable, 2, nullptr, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &b), -1);
    EXPECT_EQ(states(), "22003");
}

TEST_F(ConversionMatrix, TextParametersForNumbersUseTheServerForm) {
    GuardedBuffer variable(8);
    SQLLEN nts = SQL_NTS;
    // The text may use exponent notation even for an INTEGER: "1e3" arrives as the four-byte
    // integer 1000.
    cli_conv_args a = toSql(SQL_C_CHAR, SQL_INTEGER, "1e3", &nts, variable, 4, nullptr, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &a), 0);
    EXPECT_EQ(readCValue(SQL_C_LONG, variable.data()), 1000);
    // BIT has no server form.
    cli_conv_args b = toSql(SQL_C_CHAR, SQL_BIT, "1", &nts, variable, 1, nullptr, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &b), -1);
    EXPECT_EQ(states(), "07006");
}

TEST_F(ConversionMatrix, NumbersBecomeCharacterParametersWithTheirLength) {
    const int32_t value = -42;
    GuardedBuffer variable(10);
    uint32_t length_word = 0;
    cli_conv_args a =
        toSql(SQL_C_LONG, SQL_VARCHAR, &value, nullptr, variable, 10, &length_word, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &a), 0);
    // A character variable gets no NUL. Its length word says that 3 bytes count, and the other
    // seven keep their fill.
    expectWrittenText(variable, "-42", false);
    EXPECT_EQ(length_word, 3u);
}

TEST_F(ConversionMatrix, Decimal31TravelsExactlyBothWays) {
    // 26 digits before the point and 5 after it make the full 31, more than a double can hold, so
    // a detour through floating point would change the text.
    const char* text = "-12345678901234567890123456.12345";
    // 31 digits and a sign take half a byte each, which makes 16 bytes.
    GuardedBuffer packed(16);
    uint32_t length_word = 0;
    SQLLEN nts = SQL_NTS;
    cli_conv_args in = toSql(SQL_C_CHAR, SQL_DECIMAL, text, &nts, packed,
                             CLI_packDecimalLength(31, 5), &length_word, &list_);
    // Stops here on failure, because the way back reads the packed bytes and the length word
    // written by this step.
    ASSERT_EQ(CLI_convertData(nullptr, TO_SQL, &in), 0);
    // For a decimal the length word is not a byte count but the precision and scale packed
    // together, and it is handed on unchanged as the server length of the fetch.
    EXPECT_EQ(length_word, static_cast<uint32_t>(CLI_packDecimalLength(31, 5)));
    EXPECT_TRUE(packed.guardIntact());

    GuardedBuffer back(40);
    SQLLEN length = 0;
    cli_conv_args out = toC(SQL_C_CHAR, SQL_DECIMAL, back, &length, packed.data(),
                            static_cast<int32_t>(length_word), &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &out), 0);
    expectWrittenText(back, text, true);
    EXPECT_EQ(length, static_cast<SQLLEN>(std::strlen(text)));
}

TEST_F(ConversionMatrix, LocatorsCopyAsTheirValueOrAreReadThroughTheServer) {
    // The top bit is set, so a copy that treated the locator as a signed number would not compare
    // equal.
    const uint32_t locator = 0x89ABCDEF;
    GuardedBuffer target(8);
    SQLLEN length = 0;
    cli_conv_args a =
        toC(SQL_C_CLOB_LOCATOR, SQL_CLOB_LOCATOR, target, &length, &locator, 4, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(readCValue(SQL_C_ULONG, target.data()), 0x89ABCDEF);
    EXPECT_TRUE(target.untouchedFrom(4));
    // The read through the locator answers that it is not available.
    GuardedBuffer text(16);
    cli_conv_args b = toC(SQL_C_CHAR, SQL_CLOB_LOCATOR, text, &length, &locator, 4, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &b), -1);
    EXPECT_EQ(states(), "S1C00");
    EXPECT_TRUE(text.untouchedFrom(0));
}

TEST_F(ConversionMatrix, DatesAndTimesCrossBetweenKinds) {
    const DATE_STRUCT date{2000, 2, 29};
    GuardedBuffer variable(26);
    uint32_t length_word = 0;
    cli_conv_args a =
        toSql(SQL_C_DATE, SQL_TIMESTAMP, &date, nullptr, variable, 26, &length_word, &list_);
    // A date carries no time, so midnight is filled in. Nothing is lost and the answer is plain
    // success.
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &a), 0);
    expectWrittenText(variable, "2000-02-29-00.00.00.000000", false);

    const TIMESTAMP_STRUCT ts{2000, 2, 29, 10, 20, 30, 0};
    GuardedBuffer date_variable(10);
    cli_conv_args b =
        toSql(SQL_C_TIMESTAMP, SQL_DATE, &ts, nullptr, date_variable, 10, &length_word, &list_);
    // The time 10:20:30 is dropped on the way to a DATE, which gives a warning and the first of
    // the two 01004 states checked at the end.
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &b), 1);
    expectWrittenText(date_variable, "2000-02-29", false);

    GuardedBuffer target(sizeof(DATE_STRUCT));
    SQLLEN length = 0;
    const char* fetched = "2000-02-29-10.20.30.000000";
    cli_conv_args c = toC(SQL_C_DATE, SQL_TIMESTAMP, target, &length, fetched, 26, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &c), 1);
    DATE_STRUCT out{};
    // Copied out of the byte buffer instead of being read through a cast pointer, which avoids
    // depending on its alignment and type.
    std::memcpy(&out, target.data(), sizeof out);
    EXPECT_EQ(out.day, 29);
    // DATE_STRUCT is three 16-bit fields, hence 6 bytes.
    EXPECT_EQ(length, 6);
    EXPECT_EQ(states(), "01004 01004");
    EXPECT_TRUE(target.guardIntact());
}

// The other tests pass a null statement and get by without connection settings. Here the
// dispatcher has to follow the statement to its connection and on to the environment, so the three
// blocks are linked by hand and everything else in them is zero.
TEST_F(ConversionMatrix, TheStatementSuppliesItsConnectionsSettings) {
    cli_env env{};
    env.decimal_point = ',';
    cli_dbc dbc{};
    dbc.env = &env;
    dbc.patch_dbchar_nts = 1;
    cli_stmt stmt{};
    stmt.dbc = &dbc;

    GuardedBuffer number(8);
    SQLLEN length = 0;
    // Read with the environment's decimal point, the comma separates the fraction and gives 3.5.
    const char* fetched = "3,5";
    cli_conv_args a = toC(SQL_C_DOUBLE, SQL_VARCHAR, number, &length, fetched, 3, &list_);
    EXPECT_EQ(CLI_convertData(&stmt, TO_C, &a), 0);
    EXPECT_EQ(readCValue(SQL_C_DOUBLE, number.data()), 3.5);

    // Graphic data fetched as characters gets its two zero bytes by the
    // connection's Patch1 0x40 switch.
    const char two[] = "\x82\xA0\x82\xA2";
    GuardedBuffer text(6);
    // The server length 2 counts double-byte characters, so four bytes are copied. With the two
    // zero bytes after them they fill the buffer of six.
    cli_conv_args b = toC(SQL_C_CHAR, SQL_GRAPHIC, text, &length, two, 2, &list_);
    // Switches off the record's own request for a terminator, so the zero bytes can only come from
    // patch_dbchar_nts.
    b.output_nts = 0;
    EXPECT_EQ(CLI_convertData(&stmt, TO_C, &b), 0);
    EXPECT_EQ(text.text(6), std::string(two, 4) + std::string(2, '\0'));
    EXPECT_EQ(states(), "");
}

TEST_F(ConversionMatrix, CharacterColumnsHonourTheMaximumLength) {
    GuardedBuffer target(10);
    SQLLEN length = 0;
    cli_conv_args a = toC(SQL_C_CHAR, SQL_VARCHAR, target, &length, "hello", 5, &list_);
    // The maximum includes the NUL: 4 leaves room for "hel", although the buffer could hold all of
    // "hello". The length reported is 3, and this cut gives neither a warning nor a state, unlike
    // one caused by a short buffer.
    a.max_length = 4;
    EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), 0);
    expectWrittenText(target, "hel", true);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(states(), "");
}

// The text is copied without being parsed or rewritten, so "24.00.00" passes as it stands. No NUL
// follows: in the 12-byte buffer the last four bytes keep their fill.
TEST_F(ConversionMatrix, DatesAndTimesInBinaryBuffersAreTheServersText) {
    struct binary_case {
        int16_t sql_type;
        const char* text;
        SQLLEN buffer;
        int16_t rc;
        const char* state;
    };
    const binary_case cases[] = {
        {SQL_DATE, "2000-02-29", 10, 0, ""},
        {SQL_TIME, "24.00.00", 12, 0, ""},
        {SQL_TIMESTAMP, "2000-01-01-10.20.30.123456", 26, 0, ""},
        // A buffer that cannot take the whole value is out of range.
        {SQL_TIMESTAMP, "2000-01-01-10.20.30.123456", 25, -1, "22003"},
    };
    for (const binary_case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStates();
        GuardedBuffer target(static_cast<size_t>(c.buffer));
        // Starts at a value no conversion reports, so a success that forgot to set the length
        // would show.
        SQLLEN length = -99;
        const auto n = static_cast<int32_t>(std::strlen(c.text));
        cli_conv_args a = toC(SQL_C_BINARY, c.sql_type, target, &length, c.text, n, &list_);
        EXPECT_EQ(CLI_convertData(nullptr, TO_C, &a), c.rc);
        EXPECT_EQ(states(), c.state);
        if (c.rc == 0) {
            EXPECT_EQ(length, n);
            expectWrittenText(target, c.text, false);
        } else {
            EXPECT_TRUE(target.untouchedFrom(0));
        }
        EXPECT_TRUE(target.guardIntact());
    }
}

// Success from the dispatcher does not prove that a value was written: both calls return 0 and
// leave the variable and the diagnostics alone. A caller has to ask CLI_checkConversion first. For
// a BLOB locator going to a BLOB it answers 0, meaning the value passes as is and needs no
// converter.
TEST_F(ConversionMatrix, PairsWithoutAConverterDoNothing) {
    const DATE_STRUCT date{2000, 1, 1};
    GuardedBuffer variable(8);
    cli_conv_args a = toSql(SQL_C_DATE, SQL_INTEGER, &date, nullptr, variable, 4, nullptr, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &a), 0);
    const uint32_t locator = 7;
    cli_conv_args b =
        toSql(SQL_C_BLOB_LOCATOR, SQL_BLOB, &locator, nullptr, variable, 4, nullptr, &list_);
    EXPECT_EQ(CLI_convertData(nullptr, TO_SQL, &b), 0);
    EXPECT_TRUE(variable.untouchedFrom(0));
    EXPECT_EQ(states(), "");
}

}  // namespace
