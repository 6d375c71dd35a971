// Differential fuzzer of the value converters.
//
// Input: a family byte, a size byte, then the data. Families:
//   0 text to every numeric C type: the stored value agrees with the C
//     library's reading of the same text (for texts of at most 18 digits and
//     small exponents), and an integer read back from its own text is the
//     same;
//   1 a double or float (its bytes) to a packed decimal and back to text:
//     the text reads back as the same number, unless the converter said it
//     cut fraction digits;
//   2 decimal text to a packed decimal and back: the same number exactly;
//   3 timestamp text parsed, formatted and parsed again: the same fields;
//   4 bytes to hexadecimal text and back: the same bytes;
//   5 the data as a fetched value of every SQL type into every C type
//     through the dispatcher, with an application buffer of the size byte;
//   6 the data as an application value of every C type into a parameter
//     variable of every SQL type through the dispatcher, the variable of
//     the size byte (a decimal's of 16 bytes): the length the converter
//     gives never exceeds the variable.
// Every target is a heap block of exactly its length, so a write past it is
// caught.
// fuzz-link: vyrcli_obj vyrrt
// fuzz-corpus: tests/fuzz/corpus/conversions
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/type_codes.h"
#include "types/conversion_matrix.h"
#include "types/datetime_values.h"
#include "types/numeric_conversions.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "conversions_fuzz: %s\n", what);
        std::abort();
    }
}

// A heap block of exactly n bytes.
struct block {
    explicit block(size_t n) : bytes(new uint8_t[n]), size(n) {}
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    char* chars() { return reinterpret_cast<char*>(bytes.get()); }
};

locale_t cLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

const int16_t NUMERIC_C_TYPES[] = {SQL_C_UTINYINT, SQL_C_STINYINT, SQL_C_TINYINT, SQL_C_BIT,
                                   SQL_C_USHORT,   SQL_C_SSHORT,   SQL_C_SHORT,   SQL_C_ULONG,
                                   SQL_C_SLONG,    SQL_C_LONG,     SQL_C_FLOAT,   SQL_C_DOUBLE};

struct form_info {
    size_t size;
    bool floating;
    long double minimum;
    long double maximum;
};

form_info infoOf(int16_t c_type) {
    switch (c_type) {
        case SQL_C_UTINYINT: return {1, false, 0, 255};
        case SQL_C_STINYINT:
        case SQL_C_TINYINT: return {1, false, -128, 127};
        case SQL_C_BIT: return {1, false, 0, 1};
        case SQL_C_USHORT: return {2, false, 0, 65535};
        case SQL_C_SSHORT:
        case SQL_C_SHORT: return {2, false, -32768, 32767};
        case SQL_C_ULONG: return {4, false, 0, 4294967295.0L};
        case SQL_C_SLONG:
        case SQL_C_LONG: return {4, false, -2147483648.0L, 2147483647.0L};
        case SQL_C_FLOAT: return {4, true, 0, 0};
        default: return {8, true, 0, 0};
    }
}

// The value of a numeric C type held at `p`.
long double storedValue(int16_t c_type, const uint8_t* p) {
    const bool is_signed = c_type != SQL_C_UTINYINT && c_type != SQL_C_BIT &&
                           c_type != SQL_C_USHORT && c_type != SQL_C_ULONG;
    switch (infoOf(c_type).size) {
        case 1: return is_signed ? static_cast<long double>(static_cast<int8_t>(p[0])) : p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return is_signed ? static_cast<long double>(static_cast<int16_t>(v)) : v;
        }
        case 4: {
            if (c_type == SQL_C_FLOAT) {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            uint32_t v;
            std::memcpy(&v, p, 4);
            return is_signed ? static_cast<long double>(static_cast<int32_t>(v)) : v;
        }
        default: {
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
    }
}

// Whether the text is simple enough for long double to read exactly: at
// most 18 digits and an exponent below 30 in magnitude.
bool simpleNumber(const std::string& t) {
    int digits = 0;
    size_t e = t.find_first_of("eE");
    for (size_t i = 0; i < t.size() && i < e; ++i)
        if (t[i] >= '0' && t[i] <= '9') ++digits;
    if (digits > 18) return false;
    if (e == std::string::npos) return true;
    return std::labs(std::atol(t.c_str() + e + 1)) < 30;
}

void textToNumbers(const std::string& text) {
    for (int16_t c_type : NUMERIC_C_TYPES) {
        const form_info info = infoOf(c_type);
        block target(info.size);
        const SQLLEN length = static_cast<SQLLEN>(text.size());
        const int16_t rc =
            CLI_convertCharToNumber(c_type, target.bytes.get(), nullptr, text.data(), &length,
                                    CLI_CONV_TO_C, 1, nullptr, '.', nullptr);
        if (rc < 0) continue;
        const long double stored = storedValue(c_type, target.bytes.get());
        // The C library reads the same number (the text has no NUL and only
        // blanks around the number once accepted).
        const std::string nul_free = text.substr(0, text.find('\0'));
        char* end = nullptr;
        const long double reference = strtold_l(nul_free.c_str(), &end, cLocale());
        if (info.floating) {
            const double as_double = strtod_l(nul_free.c_str(), &end, cLocale());
            const long double want = info.size == 4 ? static_cast<float>(as_double) : as_double;
            check(stored == want, "a floating value differs from the C library's");
            check(rc == 0, "a floating value gave a warning");
        } else if (simpleNumber(nul_free)) {
            check(reference >= info.minimum && reference <= info.maximum,
                  "an integer out of range was accepted");
            check(stored == truncl(reference), "an integer is not the value truncated");
            check((rc == 1) == (reference != truncl(reference)), "the fraction warning is wrong");
        }
        if (!info.floating) {
            // Its own text reads back as the same value.
            block text_out(16);
            SQLLEN n = 0;
            check(CLI_numericToChar(c_type, text_out.chars(), 16, &n, target.bytes.get(),
                                    CLI_CONV_TO_SQL, 0, nullptr) == 0,
                  "an integer has no text");
            block again(info.size);
            check(CLI_convertCharToNumber(c_type, again.bytes.get(), nullptr, text_out.chars(), &n,
                                          CLI_CONV_TO_C, 1, nullptr, '.', nullptr) == 0,
                  "an integer's text does not read back");
            check(std::memcmp(again.bytes.get(), target.bytes.get(), info.size) == 0,
                  "an integer's text reads back as another value");
        }
    }
}

void floatingToDecimal(const uint8_t* data, size_t size) {
    const bool is_float = size < 8;
    uint8_t source[8] = {};
    std::memcpy(source, data, size < 8 ? size : 8);
    const int16_t c_type = is_float ? SQL_C_FLOAT : SQL_C_DOUBLE;
    block packed(CLI_DECIMAL_PACKED_MAX);
    uint32_t word = 0;
    const int16_t rc = CLI_numericToDecimal(nullptr, c_type, packed.bytes.get(),
                                            CLI_packDecimalLength(31, 0), &word, source, nullptr);
    if (rc != 0) return;
    block text(CLI_DECIMAL_MAX_PRECISION + 4);
    SQLLEN n = 0;
    check(CLI_decimalToChar(text.chars(), static_cast<SQLLEN>(text.size), &n, packed.bytes.get(),
                            static_cast<int16_t>(word), 1, nullptr) == 0,
          "a converted decimal has no text");
    char* end = nullptr;
    if (is_float) {
        float f;
        std::memcpy(&f, source, 4);
        check(strtof_l(text.chars(), &end, cLocale()) == f, "a float lost its value");
    } else {
        double d;
        std::memcpy(&d, source, 8);
        check(strtod_l(text.chars(), &end, cLocale()) == d, "a double lost its value");
    }
}

// Sign, integer digits without leading zeros, fraction digits without
// trailing zeros; a zero has no sign.
std::string canonicalDecimal(const std::string& t) {
    size_t i = 0;
    bool negative = false;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    std::string whole;
    std::string fraction;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if (!(whole.empty() && t[i] == '0')) whole += t[i];
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) fraction += t[i];
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (whole.empty() && fraction.empty()) return "0";
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

void decimalRoundTrip(const std::string& text) {
    block packed(CLI_DECIMAL_PACKED_MAX);
    uint32_t word = 0;
    const SQLLEN length = static_cast<SQLLEN>(text.size());
    if (CLI_charToDecimal(nullptr, packed.bytes.get(), CLI_packDecimalLength(31, 0), &word,
                          text.data(), &length, '.', nullptr) != 0)
        return;
    block back(CLI_DECIMAL_MAX_PRECISION + 4);
    SQLLEN n = 0;
    check(CLI_decimalToChar(back.chars(), static_cast<SQLLEN>(back.size), &n, packed.bytes.get(),
                            static_cast<int16_t>(word), 1, nullptr) == 0,
          "a decimal has no text");
    check(canonicalDecimal(back.chars()) == canonicalDecimal(text.substr(0, text.find('\0'))),
          "a decimal changed on its way through");
    for (int16_t c_type : NUMERIC_C_TYPES) {
        block number(infoOf(c_type).size);
        CLI_decimalToNumeric(c_type, number.bytes.get(), nullptr, packed.bytes.get(),
                             static_cast<int16_t>(word), nullptr, 1, '.', nullptr);
    }
}

void timestampRoundTrip(const std::string& text, size_t buffer_size) {
    const auto n = static_cast<int32_t>(text.size());
    TIMESTAMP_STRUCT ts{};
    DATE_STRUCT date{};
    TIME_STRUCT time{};
    CLI_parseDate(&date, nullptr, text.data(), n, nullptr, nullptr);
    CLI_parseTime(&time, nullptr, text.data(), n, nullptr, nullptr);
    block out(buffer_size);
    CLI_timestampTextToChar(out.chars(), static_cast<SQLLEN>(buffer_size), nullptr, text.data(), n,
                            1, nullptr);
    if (CLI_parseTimestamp(&ts, nullptr, text.data(), n, nullptr, nullptr) != 0) return;
    block server(26);
    uint32_t word = 0;
    check(CLI_formatTimestamp(SQL_TIMESTAMP, server.chars(), 26, &word, &ts, 6, nullptr) == 0,
          "a parsed timestamp does not format");
    TIMESTAMP_STRUCT again{};
    check(CLI_parseTimestamp(&again, nullptr, server.chars(), 26, nullptr, nullptr) == 0,
          "a formatted timestamp does not parse");
    check(std::memcmp(&again, &ts, sizeof ts) == 0, "a timestamp changed on its way through");
}

void hexRoundTrip(const uint8_t* data, size_t size, size_t buffer_size) {
    block hex(2 * size + 1);
    SQLLEN n = 0;
    check(CLI_binaryToHex(hex.chars(), static_cast<SQLLEN>(hex.size), &n, data,
                          static_cast<SQLLEN>(size), 1, nullptr) == 0,
          "bytes did not fit their hexadecimal text");
    block bytes(size);
    uint32_t written = 0;
    check(CLI_hexToBinary(bytes.bytes.get(), static_cast<SQLLEN>(size), &written, hex.chars(), &n,
                          nullptr) == 0,
          "hexadecimal text did not read back");
    check(written == size && std::memcmp(bytes.bytes.get(), data, size) == 0,
          "bytes changed on their way through hexadecimal text");
    // The raw data as hexadecimal text into a small variable.
    block small(buffer_size);
    const SQLLEN length = static_cast<SQLLEN>(size);
    CLI_hexToBinary(small.bytes.get(), static_cast<SQLLEN>(buffer_size), &written,
                    reinterpret_cast<const char*>(data), &length, nullptr);
    check(written <= buffer_size, "more bytes than the variable holds");
}

void everyPair(const uint8_t* data, size_t size, size_t buffer_size) {
    static const int16_t SQL_TYPES[] = {
        SQL_CHAR,      SQL_VARCHAR, SQL_LONGVARCHAR, SQL_DECIMAL, SQL_NUMERIC,   SQL_SMALLINT,
        SQL_INTEGER,   SQL_REAL,    SQL_FLOAT,       SQL_DOUBLE,  SQL_DATE,      SQL_TIME,
        SQL_TIMESTAMP, SQL_GRAPHIC, SQL_VARGRAPHIC,  SQL_BINARY,  SQL_VARBINARY, SQL_BLOB,
        SQL_CLOB,      SQL_DBCLOB,  SQL_BLOB_LOCATOR};
    static const int16_t C_TYPES[] = {
        SQL_C_CHAR,   SQL_C_LONG, SQL_C_SHORT,     SQL_C_FLOAT,    SQL_C_DOUBLE,
        SQL_C_BINARY, SQL_C_BIT,  SQL_C_TINYINT,   SQL_C_UTINYINT, SQL_C_ULONG,
        SQL_C_DATE,   SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_DBCHAR,   SQL_C_BLOB_LOCATOR};
    // The server side holds at least what its value form needs.
    block server(size < 16 ? 16 : size);
    std::memset(server.bytes.get(), 0, server.size);
    std::memcpy(server.bytes.get(), data, size);
    for (int16_t sql_type : SQL_TYPES) {
        int32_t length = static_cast<int32_t>(size);
        if (sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC)
            length = CLI_packDecimalLength(static_cast<uint8_t>(size > 0 ? data[0] % 32 : 1),
                                           static_cast<uint8_t>(size > 1 ? data[1] % 32 : 0));
        else if (sql_type == SQL_GRAPHIC || sql_type == SQL_VARGRAPHIC || sql_type == SQL_DBCLOB)
            length = static_cast<int32_t>(size / 2);
        for (int16_t c_type : C_TYPES) {
            uint8_t converts = 0;
            if (CLI_checkConversion(CLI_CONV_TO_C, c_type, sql_type, &converts, nullptr) != 0)
                continue;
            // Fixed C types have the size of their value; others the size byte.
            const bool fixed =
                c_type != SQL_C_CHAR && c_type != SQL_C_BINARY && c_type != SQL_C_DBCHAR;
            const size_t target_size = fixed ? (c_type == SQL_C_TIMESTAMP                      ? 16
                                                : c_type == SQL_C_DATE || c_type == SQL_C_TIME ? 6
                                                : c_type == SQL_C_DOUBLE                       ? 8
                                                : c_type == SQL_C_SHORT                        ? 2
                                                : c_type == SQL_C_BIT || c_type == SQL_C_TINYINT ||
                                                        c_type == SQL_C_UTINYINT
                                                    ? 1
                                                    : 4)
                                             : buffer_size;
            block target(target_size);
            SQLLEN cell = 0;
            cli_conv_args a{};
            a.c_type = c_type;
            a.sql_type = sql_type;
            a.app_buffer = target.bytes.get();
            a.app_length = static_cast<SQLLEN>(target_size);
            a.app_length_cell = &cell;
            a.server_data = server.bytes.get();
            a.server_length = length;
            a.bit_data = size > 2 ? data[2] & 1 : 1;
            a.output_nts = size > 3 ? data[3] & 1 : 1;
            a.max_length = size > 4 ? data[4] % 8 : 0;
            a.lob_start = 1;
            CLI_convertData(nullptr, CLI_CONV_TO_C, &a);
        }
    }
}

// Bytes of a value of a fixed C type; 0 for the C types of counted values.
size_t fixedCSize(int16_t c_type) {
    switch (c_type) {
        case SQL_C_TIMESTAMP: return 16;
        case SQL_C_DATE:
        case SQL_C_TIME: return 6;
        case SQL_C_DOUBLE: return 8;
        case SQL_C_SHORT:
        case SQL_C_USHORT: return 2;
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        case SQL_C_UTINYINT: return 1;
        case SQL_C_CHAR:
        case SQL_C_BINARY:
        case SQL_C_DBCHAR: return 0;
        default: return 4;
    }
}

void everyParameterPair(const uint8_t* data, size_t size, size_t buffer_size) {
    static const int16_t SQL_TYPES[] = {
        SQL_CHAR,      SQL_VARCHAR, SQL_LONGVARCHAR, SQL_DECIMAL,     SQL_NUMERIC,   SQL_SMALLINT,
        SQL_INTEGER,   SQL_REAL,    SQL_FLOAT,       SQL_DOUBLE,      SQL_DATE,      SQL_TIME,
        SQL_TIMESTAMP, SQL_GRAPHIC, SQL_VARGRAPHIC,  SQL_BINARY,      SQL_VARBINARY, SQL_BLOB,
        SQL_CLOB,      SQL_DBCLOB,  SQL_BIT,         SQL_BLOB_LOCATOR};
    static const int16_t C_TYPES[] = {
        SQL_C_CHAR, SQL_C_LONG,      SQL_C_SHORT,    SQL_C_FLOAT,       SQL_C_DOUBLE, SQL_C_BINARY,
        SQL_C_BIT,  SQL_C_TINYINT,   SQL_C_UTINYINT, SQL_C_ULONG,       SQL_C_USHORT, SQL_C_DATE,
        SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_DBCHAR,   SQL_C_BLOB_LOCATOR};
    const SQLLEN counted = static_cast<SQLLEN>(size);
    const bool nts = size > 0 && (data[0] & 1) != 0;
    for (int16_t c_type : C_TYPES) {
        // A fixed value is read from the data's first bytes; a counted value
        // is the data, NUL-terminated (two zero bytes) when asked.
        const size_t fixed = fixedCSize(c_type);
        block value(fixed != 0 ? fixed : size + 2);
        std::memset(value.bytes.get(), 0, value.size);
        std::memcpy(value.bytes.get(), data, fixed != 0 && fixed < size ? fixed : size);
        for (int16_t sql_type : SQL_TYPES) {
            uint8_t converts = 0;
            if (CLI_checkConversion(CLI_CONV_TO_SQL, c_type, sql_type, &converts, nullptr) != 0)
                continue;
            const bool decimal = sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC;
            const bool graphic =
                sql_type == SQL_GRAPHIC || sql_type == SQL_VARGRAPHIC || sql_type == SQL_DBCLOB;
            size_t variable_size = buffer_size;
            if (decimal) variable_size = CLI_DECIMAL_PACKED_MAX;
            else if (graphic) variable_size = 2 * buffer_size;
            else if (sql_type == SQL_SMALLINT) variable_size = 2;
            else if (sql_type == SQL_INTEGER || sql_type == SQL_BLOB_LOCATOR) variable_size = 4;
            else if (sql_type == SQL_REAL || sql_type == SQL_FLOAT || sql_type == SQL_DOUBLE)
                variable_size = 8;
            block variable(variable_size > 0 ? variable_size : 1);
            uint32_t length_out = 0xFFFFFFFFu;
            cli_conv_args a{};
            a.c_type = c_type;
            a.sql_type = sql_type;
            a.app_buffer = value.bytes.get();
            a.app_length = static_cast<SQLLEN>(buffer_size);
            a.scale = static_cast<int16_t>(size > 1 ? data[1] % 8 : 6);
            const SQLLEN nts_cell = SQL_NTS;
            a.app_length_cell = const_cast<SQLLEN*>(nts ? &nts_cell : &counted);
            a.server_data = variable.bytes.get();
            a.server_length =
                decimal ? CLI_packDecimalLength(static_cast<uint8_t>(size > 2 ? data[2] % 32 : 5),
                                                static_cast<uint8_t>(size > 3 ? data[3] % 32 : 0))
                        : static_cast<int32_t>(graphic ? buffer_size : variable_size);
            a.server_length_out = &length_out;
            a.bit_data = 1;
            a.output_nts = 1;
            a.lob_start = 1;
            const int16_t rc = CLI_convertData(nullptr, CLI_CONV_TO_SQL, &a);
            if (rc < 0 || length_out == 0xFFFFFFFFu || decimal) continue;
            const size_t units = graphic && sql_type != SQL_DBCLOB ? 2 : 1;
            check(length_out * units <= variable_size, "a parameter's length exceeds its variable");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t family = data[0] % 7;
    const size_t buffer_size = data[1] % 64;
    const uint8_t* rest = data + 2;
    const size_t n = size - 2;
    const std::string text(reinterpret_cast<const char*>(rest), n);
    switch (family) {
        case 0: textToNumbers(text); break;
        case 1: floatingToDecimal(rest, n); break;
        case 2: decimalRoundTrip(text); break;
        case 3: timestampRoundTrip(text, buffer_size); break;
        case 4: hexRoundTrip(rest, n, buffer_size); break;
        case 5: everyPair(rest, n, buffer_size); break;
        default: everyParameterPair(rest, n, buffer_size); break;
    }
    return 0;
}
