// Values bound as parameters of every C type into every declared type, as
// the server stores them.

#include <cstring>

#include "statement_fixture.h"

namespace {

// Describes one conversion: a C value, the types it is bound with, the column it goes into and the
// text the server should print for it. The test below walks a table of these. For each row it
// creates a table of one column, prepares an INSERT, binds the value, executes, reads the column
// back and then executes again with a null. The whole walk is repeated for two server levels, one
// that describes the markers and one that does not, and both must store the same values.
struct RoundTrip {
    const char* column;  // declared type of the column
    int16_t c_type;
    // May differ from the column's type, as where a REAL column is bound as SQL_DOUBLE, so the
    // server's conversion is tested too.
    int16_t sql_type;
    SQLULEN precision;
    int16_t scale;
    std::vector<unsigned char> value;  // the C value's bytes
    // Fixed-size C types have 0 here because their size comes from the type. For character data 0
    // is a real length and means an empty string.
    SQLLEN length;                     // the length cell
    const char* seen;                  // the value as the server prints it
};

// Copies the value's bytes in the machine's own order, so T must be trivially copyable. The
// callers name T explicitly because its width has to match the C type of the row.
template <typename T>
std::vector<unsigned char> bytes(T v) {
    std::vector<unsigned char> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}
// Leaves out the terminator; the test adds one after copying the value.
std::vector<unsigned char> text(const char* s) {
    return std::vector<unsigned char>(s, s + std::strlen(s));
}

// The server describes the markers (their types are taken over) on the
// current workstation level, not on an earlier one.
class ParamRoundTrip : public StatementTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParamRoundTrip, EveryCTypeIntoEveryDeclaredType) {
    const DATE_STRUCT date{2024, 2, 29};
    const TIME_STRUCT time{23, 59, 58};
    // The fraction counts billionths of a second, so 123456000 prints as .123456.
    const TIMESTAMP_STRUCT stamp{1999, 12, 31, 23, 59, 59, 123456000};
    // The rows lean towards limits and changes of form: 31 decimal digits, the lowest SMALLINT
    // value in an INTEGER column, leading blanks before 42, a scale filled up from 123.4 to
    // 123.4000, and a date that becomes midnight as a timestamp. Characters bound to a binary type
    // are read as hex digits, so C0FFEE is stored as three bytes; stored as plain characters it
    // would print as 433046464545.
    const RoundTrip cases[] = {
        {"INTEGER", SQL_C_LONG, SQL_INTEGER, 0, 0, bytes<int32_t>(-2147483647), 0, "-2147483647"},
        {"INTEGER", SQL_C_SHORT, SQL_INTEGER, 0, 0, bytes<int16_t>(-32768), 0, "-32768"},
        {"INTEGER", SQL_C_CHAR, SQL_INTEGER, 0, 0, text("  42"), SQL_NTS, "42"},
        {"INTEGER", SQL_C_DOUBLE, SQL_INTEGER, 0, 0, bytes<double>(7.0), 0, "7"},
        {"INTEGER", SQL_C_TINYINT, SQL_INTEGER, 0, 0, bytes<int8_t>(-5), 0, "-5"},
        {"INTEGER", SQL_C_BIT, SQL_INTEGER, 0, 0, bytes<uint8_t>(1), 0, "1"},
        {"SMALLINT", SQL_C_SHORT, SQL_SMALLINT, 0, 0, bytes<int16_t>(32767), 0, "32767"},
        {"SMALLINT", SQL_C_LONG, SQL_SMALLINT, 0, 0, bytes<int32_t>(-12), 0, "-12"},
        {"DOUBLE", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, bytes<double>(0.1), 0, "0.1"},
        {"DOUBLE", SQL_C_FLOAT, SQL_FLOAT, 0, 0, bytes<float>(0.5f), 0, "0.5"},
        {"DOUBLE", SQL_C_CHAR, SQL_DOUBLE, 0, 0, text("1.5E3"), SQL_NTS, "1500.0"},
        {"REAL", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, bytes<double>(2.25), 0, "2.25"},
        {"DECIMAL(31,0)", SQL_C_CHAR, SQL_DECIMAL, 31, 0, text("9999999999999999999999999999999"),
         SQL_NTS, "9999999999999999999999999999999"},
        {"DECIMAL(31,6)", SQL_C_CHAR, SQL_DECIMAL, 31, 6, text("-1234567890123456789012345.123456"),
         SQL_NTS, "-1234567890123456789012345.123456"},
        {"DECIMAL(10,1)", SQL_C_DOUBLE, SQL_DECIMAL, 10, 1, bytes<double>(12.5), 0, "12.5"},
        {"DECIMAL(9,2)", SQL_C_LONG, SQL_DECIMAL, 9, 2, bytes<int32_t>(-77), 0, "-77.00"},
        {"DECIMAL(6,3)", SQL_C_CHAR, SQL_NUMERIC, 6, 3, text("0.005"), SQL_NTS, "0.005"},
        {"NUMERIC(5,5)", SQL_C_CHAR, SQL_NUMERIC, 5, 5, text(".12345"), SQL_NTS, "0.12345"},
        {"DECIMAL(7,4)", SQL_C_CHAR, SQL_DECIMAL, 7, 4, text("123.4"), SQL_NTS, "123.4000"},
        {"CHAR(5)", SQL_C_CHAR, SQL_CHAR, 5, 0, text("ab"), SQL_NTS, "ab"},
        {"CHAR(5)", SQL_C_CHAR, SQL_CHAR, 5, 0, text("it's"), 4, "it's"},
        {"VARCHAR(20)", SQL_C_CHAR, SQL_VARCHAR, 20, 0, text("hello, world"), SQL_NTS,
         "hello, world"},
        {"VARCHAR(20)", SQL_C_CHAR, SQL_VARCHAR, 20, 0, text(""), 0, ""},
        {"VARCHAR(20)", SQL_C_LONG, SQL_VARCHAR, 20, 0, bytes<int32_t>(123), 0, "123"},
        {"VARCHAR(30)", SQL_C_DATE, SQL_VARCHAR, 30, 0,
         std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&date),
                                    reinterpret_cast<const unsigned char*>(&date) + sizeof date),
         0, "2024-02-29"},
        {"LONG VARCHAR", SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, text("long text"), SQL_NTS,
         "long text"},
        {"CLOB(1K)", SQL_C_CHAR, SQL_CLOB, 0, 0, text("clob text"), SQL_NTS, "clob text"},
        {"DATE", SQL_C_DATE, SQL_DATE, 0, 0,
         std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&date),
                                    reinterpret_cast<const unsigned char*>(&date) + sizeof date),
         0, "2024-02-29"},
        {"DATE", SQL_C_CHAR, SQL_DATE, 0, 0, text("2001-01-31"), SQL_NTS, "2001-01-31"},
        {"TIME", SQL_C_TIME, SQL_TIME, 0, 0,
         std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&time),
                                    reinterpret_cast<const unsigned char*>(&time) + sizeof time),
         0, "23.59.58"},
        {"TIMESTAMP", SQL_C_TIMESTAMP, SQL_TIMESTAMP, 0, 0,
         std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&stamp),
                                    reinterpret_cast<const unsigned char*>(&stamp) + sizeof stamp),
         0, "1999-12-31-23.59.59.123456"},
        {"TIMESTAMP", SQL_C_DATE, SQL_TIMESTAMP, 0, 0,
         std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(&date),
                                    reinterpret_cast<const unsigned char*>(&date) + sizeof date),
         0, "2024-02-29-00.00.00.000000"},
        {"CHAR(4) FOR BIT DATA", SQL_C_BINARY, SQL_BINARY, 4, 0,
         std::vector<unsigned char>{0x00, 0xFF, 0x41, 0x0A}, 4, "00FF410A"},
        {"VARCHAR(8) FOR BIT DATA", SQL_C_CHAR, SQL_VARBINARY, 8, 0, text("C0FFEE"), SQL_NTS,
         "C0FFEE"},
        {"BLOB(1K)", SQL_C_BINARY, SQL_BLOB, 0, 0, std::vector<unsigned char>{0x01, 0x00, 0x02}, 3,
         "010002"},
    };
    SQLHDBC h = open("", GetParam());
    // Confirms that the two levels really take different paths; otherwise the second run would
    // prove nothing new.
    EXPECT_EQ(CLI_testDbcOf(h)->describe_param, std::strcmp(GetParam(), "ws-b2") == 0 ? 1 : 0);
    int id = 0;
    for (const RoundTrip& c : cases) {
        ++id;
        SCOPED_TRACE(std::string(c.column) + " case " + std::to_string(id));
        // A table for each case keeps the counts below free of rows from other cases.
        const std::string table = "RT" + std::to_string(id);
        ASSERT_EQ(run(h, "CREATE TABLE " + table + " (V " + c.column + ")"), SQL_SUCCESS);
        SQLHSTMT s = newStmt(h);
        ASSERT_EQ(prepare(s, "INSERT INTO " + table + " VALUES (?)"), SQL_SUCCESS) << state(s);
        std::vector<unsigned char> value = c.value;
        // Done before data() is taken, since growing the vector can move its bytes. It also gives
        // the empty VARCHAR case a real address, as data() of an empty vector may be null.
        value.push_back(0);  // room for a terminator the C value does not count
        SQLLEN length = c.length;
        // The buffer length leaves out the added terminator. The addresses of value and length are
        // kept by the binding, so both must live until the second execution.
        ASSERT_EQ(
            SQLBindParameter(s, 1, SQL_PARAM_INPUT, c.c_type, c.sql_type, c.precision, c.scale,
                             value.data(), static_cast<SQLLEN>(c.value.size()), &length),
            SQL_SUCCESS)
            << state(s);
        EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
        // Binary columns are read through HEX, because their bytes, zeros among them, do not
        // compare as plain text. BLOB is matched at the start of the name, so CLOB stays a
        // character column.
        const bool binary =
            std::strstr(c.column, "BIT DATA") != nullptr || std::strncmp(c.column, "BLOB", 4) == 0;
        EXPECT_EQ(valueSeen(std::string("SELECT ") + (binary ? "HEX(V)" : "V") + " FROM " + table),
                  c.seen);
        // a null through the same binding
        length = SQL_NULL_DATA;
        EXPECT_EQ(SQLExecute(s), SQL_SUCCESS) << state(s);
        // The table now has two rows and just one may be null. For the empty VARCHAR case this
        // also proves that an empty string was not stored as a null.
        EXPECT_EQ(countSeen(table, "V IS NULL"), 1);
        // Drops the statement while the buffers it points to still exist; they end with this round
        // of the loop.
        SQLFreeStmt(s, SQL_DROP);
    }
}

INSTANTIATE_TEST_SUITE_P(DescribedOrNot, ParamRoundTrip, ::testing::Values("ws-b2", "ws-b2-v2"));

}  // namespace
