// The conversion matrix: one row per SQL type read toward C, one per C type
// read toward SQL, each an allowed mask and a driver-converts mask.
#include "types/conversion_matrix.h"

#include "base/diagnostics.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "types/converter_results.h"

namespace {

// Answers whether a C type and an SQL type may be converted in a direction, and whether every
// value must pass through the driver. checkConversion folds the C type to its base type, picks a
// matrix row from the source type and a column bit from the target type, then tests that bit in
// the row's two masks. The row numbers returned by sqlTypeRow and cTypeRow are plain positions in
// the array, so the array and both functions must change together. Rows 0 to 24 hold c_bit columns
// and rows 25 to 40 hold s_bit columns. The table is constant, so calls share nothing through it.
constexpr uint32_t TRC_CHECK_CONVERSION = 165;

// n must stay within 0 to 31, the width of the mask; the highest position used below is 28.
// bit(10) gives 0x400.
constexpr uint32_t bit(int n) { return 1u << n; }

// Column bits of the C types (rows read toward C).
namespace c_bit {
// These share their numbers with s_bit but not their meaning: bit 3 is LONG here and INTEGER
// there. Both sets are plain uint32_t, so the compiler does not notice a c_bit value placed in a
// row read toward SQL.
constexpr uint32_t CHAR = bit(0), LONG = bit(3), SHORT = bit(4), FLOAT = bit(5), DOUBLE = bit(7),
                   BINARY = bit(10), BIT = bit(12), TINYINT = bit(13), DATE = bit(15),
                   TIME = bit(16), TIMESTAMP = bit(17), DBCHAR = bit(20), BLOB_LOC = bit(26),
                   CLOB_LOC = bit(27), DBCLOB_LOC = bit(28);
}  // namespace c_bit

// Column bits of the SQL types (rows read toward SQL).
namespace s_bit {
// One mask holds all of these, so each type needs a position of its own. Positions 12 to 14 and 19
// are unused in this set.
constexpr uint32_t CHAR = bit(0), NUMERIC = bit(1), DECIMAL = bit(2), INTEGER = bit(3),
                   SMALLINT = bit(4), FLOAT = bit(5), REAL = bit(6), DOUBLE = bit(7),
                   VARCHAR = bit(8), LONGVARCHAR = bit(9), BINARY = bit(10), VARBINARY = bit(11),
                   DATE = bit(15), TIME = bit(16), TIMESTAMP = bit(17), LONGVARBINARY = bit(18),
                   GRAPHIC = bit(20), VARGRAPHIC = bit(21), LONGVARGRAPHIC = bit(22),
                   BLOB = bit(23), CLOB = bit(24), DBCLOB = bit(25), BLOB_LOC = bit(26),
                   CLOB_LOC = bit(27), DBCLOB_LOC = bit(28);
}  // namespace s_bit

// One source type's answers for all its targets. The two masks use the same column set, which
// depends on whether the row is read toward C or toward SQL.
struct matrix_row {
    // A clear bit refuses the pair, whatever `converts` holds.
    uint32_t allowed;
    uint32_t converts;  // counts only within `allowed`
};

// A row from the pairs delivered as they are and the pairs the driver
// converts.
constexpr matrix_row row(uint32_t as_is, uint32_t converted) {
    // Merging the converted pairs into `allowed` keeps `converts` a subset of it. The DATE row
    // passes 0x400 (BINARY) and 0x28001 (CHAR, DATE, TIMESTAMP), which gives allowed 0x28401 and
    // converts 0x28001.
    return {as_is | converted, converted};
}

namespace c = c_bit;
namespace s = s_bit;

// Bits 3, 4, 5, 7, 12 and 13, or 0x30B8. Unsigned types need no bit because they are folded before
// the lookup.
constexpr uint32_t TO_C_NUMBERS = c::SHORT | c::LONG | c::FLOAT | c::DOUBLE | c::BIT | c::TINYINT;
// Bits 1 to 7, or 0xFE. The LONG and FLOAT rows mask out REAL, leaving 0xBE, so that REAL can sit
// in the other argument of row() from the remaining numbers.
constexpr uint32_t TO_SQL_NUMBERS =
    s::DECIMAL | s::NUMERIC | s::SMALLINT | s::INTEGER | s::REAL | s::FLOAT | s::DOUBLE;

// The order is the index. Rows 5 to 9 are SMALLINT, INTEGER, REAL, FLOAT and DOUBLE, as sqlTypeRow
// numbers them. A row inserted in the middle shifts all later ones away from the numbers in both
// row functions. The explicit size rejects a surplus row at compile time, but a missing one would
// leave a zeroed last row that allows nothing.
const matrix_row matrix[41] = {
    // Read toward C, one row per SQL type.
    row(c::CHAR, TO_C_NUMBERS | c::DATE | c::TIME | c::TIMESTAMP | c::BINARY),      // 0 CHAR
    row(0, c::CHAR | TO_C_NUMBERS | c::DATE | c::TIME | c::TIMESTAMP | c::BINARY),  // 1 VARCHAR
    row(0, c::CHAR | c::BINARY),                                                    // 2 LONGVARCHAR
    row(c::BINARY, c::CHAR | TO_C_NUMBERS),                                         // 3 DECIMAL
    row(c::BINARY, c::CHAR | TO_C_NUMBERS),                                         // 4 NUMERIC
    row(c::SHORT | c::LONG | c::DOUBLE | c::BINARY, c::CHAR | c::FLOAT | c::BIT | c::TINYINT),
    row(c::SHORT | c::LONG | c::DOUBLE | c::BINARY, c::CHAR | c::FLOAT | c::BIT | c::TINYINT),
    row(c::DOUBLE | c::BINARY, c::CHAR | c::SHORT | c::LONG | c::FLOAT | c::BIT | c::TINYINT),
    row(c::DOUBLE | c::BINARY, c::CHAR | c::SHORT | c::LONG | c::FLOAT | c::BIT | c::TINYINT),
    row(c::DOUBLE | c::BINARY, c::CHAR | c::SHORT | c::LONG | c::FLOAT | c::BIT | c::TINYINT),
    row(c::BINARY, c::CHAR | c::DATE | c::TIMESTAMP),            // 10 DATE
    row(c::BINARY, c::CHAR | c::TIME | c::TIMESTAMP),            // 11 TIME
    row(c::BINARY, c::CHAR | c::DATE | c::TIME | c::TIMESTAMP),  // 12 TIMESTAMP
    row(0, c::CHAR | c::DBCHAR),                                 // 13 GRAPHIC
    row(0, c::CHAR | c::DBCHAR),                                 // 14 VARGRAPHIC
    row(0, c::CHAR | c::DBCHAR),                                 // 15 LONGVARGRAPHIC
    row(c::BINARY, c::CHAR),                                     // 16 BINARY
    row(0, c::CHAR | c::BINARY),                                 // 17 VARBINARY
    row(0, c::CHAR | c::BINARY),                                 // 18 LONGVARBINARY
    row(c::BINARY | c::BLOB_LOC, c::CHAR),                       // 19 BLOB
    row(c::CHAR | c::BINARY | c::CLOB_LOC, 0),                   // 20 CLOB
    row(c::CHAR | c::DBCHAR | c::DBCLOB_LOC, 0),                 // 21 DBCLOB
    row(c::BLOB_LOC, c::CHAR | c::BINARY),                       // 22 BLOB_LOCATOR
    row(c::CLOB_LOC, c::CHAR | c::BINARY),                       // 23 CLOB_LOCATOR
    row(c::DBCLOB_LOC, c::CHAR | c::DBCHAR),                     // 24 DBCLOB_LOCATOR
    // Read toward SQL, one row per C type.
    row(s::CHAR | s::CLOB,
        s::VARCHAR | s::LONGVARCHAR | TO_SQL_NUMBERS | s::DATE | s::TIME | s::TIMESTAMP |
            s::GRAPHIC | s::VARGRAPHIC | s::LONGVARGRAPHIC | s::BINARY | s::VARBINARY |
            s::LONGVARBINARY | s::BLOB | s::DBCLOB),                   // 25 CHAR
    row(TO_SQL_NUMBERS, s::CHAR | s::VARCHAR),                         // 26 SHORT
    row(TO_SQL_NUMBERS & ~s::REAL, s::CHAR | s::VARCHAR | s::REAL),    // 27 LONG
    row(s::REAL, s::CHAR | s::VARCHAR | (TO_SQL_NUMBERS & ~s::REAL)),  // 28 FLOAT
    row(s::DECIMAL | s::NUMERIC | s::REAL | s::FLOAT | s::DOUBLE,
        s::CHAR | s::VARCHAR | s::SMALLINT | s::INTEGER),             // 29 DOUBLE
    row(0, s::CHAR | s::VARCHAR | s::DATE | s::TIMESTAMP),            // 30 DATE
    row(0, s::CHAR | s::VARCHAR | s::TIME | s::TIMESTAMP),            // 31 TIME
    row(0, s::CHAR | s::VARCHAR | s::DATE | s::TIME | s::TIMESTAMP),  // 32 TIMESTAMP
    row(TO_SQL_NUMBERS | s::DATE | s::TIME | s::TIMESTAMP | s::BINARY | s::BLOB | s::CLOB,
        s::CHAR | s::VARCHAR | s::LONGVARCHAR | s::VARBINARY | s::LONGVARBINARY),  // 33 BINARY
    row(0, s::CHAR | s::VARCHAR | TO_SQL_NUMBERS),                                 // 34 BIT
    row(0, s::CHAR | s::VARCHAR | TO_SQL_NUMBERS),                                 // 35 TINYINT
    row(s::CLOB | s::CLOB_LOC, 0),                                   // 36 CLOB_LOCATOR
    row(s::BLOB | s::BLOB_LOC, 0),                                   // 37 BLOB_LOCATOR
    row(s::DBCLOB | s::DBCLOB_LOC, 0),                               // 38 DBCLOB_LOCATOR
    row(s::GRAPHIC | s::DBCLOB, s::VARGRAPHIC | s::LONGVARGRAPHIC),  // 39 DBCHAR
    row(0, s::CHAR | s::VARCHAR | TO_SQL_NUMBERS),                   // 40 ULONG
};

// Row of an SQL type (toward C); -1 for none.
int sqlTypeRow(int16_t sql_type) {
    // The numbers must match the positions of the first 25 matrix rows. A type without a case,
    // such as SQL_BIT or SQL_TINYINT, gets -1 and checkConversion refuses it toward C.
    switch (sql_type) {
        case SQL_CHAR: return 0;
        case SQL_VARCHAR: return 1;
        case SQL_LONGVARCHAR: return 2;
        case SQL_DECIMAL: return 3;
        case SQL_NUMERIC: return 4;
        case SQL_SMALLINT: return 5;
        case SQL_INTEGER: return 6;
        case SQL_REAL: return 7;
        case SQL_FLOAT: return 8;
        case SQL_DOUBLE: return 9;
        case SQL_DATE: return 10;
        case SQL_TIME: return 11;
        case SQL_TIMESTAMP: return 12;
        case SQL_GRAPHIC: return 13;
        case SQL_VARGRAPHIC: return 14;
        case SQL_LONGVARGRAPHIC: return 15;
        case SQL_BINARY: return 16;
        case SQL_VARBINARY: return 17;
        case SQL_LONGVARBINARY: return 18;
        case SQL_BLOB: return 19;
        case SQL_CLOB: return 20;
        case SQL_DBCLOB: return 21;
        case SQL_BLOB_LOCATOR: return 22;
        case SQL_CLOB_LOCATOR: return 23;
        case SQL_DBCLOB_LOCATOR: return 24;
        default: return -1;
    }
}

// Row of a folded C type (toward SQL); -1 for none.
int cTypeRow(int16_t c_type) {
    // Expects the result of foldCType. An unfolded variant such as SQL_C_SLONG has no case and
    // would come back as -1, which refuses a pair that the LONG row allows.
    switch (c_type) {
        case SQL_C_CHAR: return 25;
        case SQL_C_SHORT: return 26;
        case SQL_C_LONG: return 27;
        case SQL_C_FLOAT: return 28;
        case SQL_C_DOUBLE: return 29;
        case SQL_C_DATE: return 30;
        case SQL_C_TIME: return 31;
        case SQL_C_TIMESTAMP: return 32;
        case SQL_C_BINARY: return 33;
        case SQL_C_BIT: return 34;
        case SQL_C_TINYINT: return 35;
        case SQL_C_CLOB_LOCATOR: return 36;
        case SQL_C_BLOB_LOCATOR: return 37;
        case SQL_C_DBCLOB_LOCATOR: return 38;
        case SQL_C_DBCHAR: return 39;
        case SQL_C_ULONG: return 40;
        default: return -1;
    }
}

// Bit of a folded C type (toward C; SQL_C_ULONG takes SQL_C_LONG's).
uint32_t cTypeBit(int16_t c_type) {
    // Zero means no column, and since no mask can match it, the pair is refused. SQL_C_ULONG can
    // share LONG's bit because the unsigned flag from foldCType still tells the two apart in
    // checkConversion.
    switch (c_type) {
        case SQL_C_CHAR: return c::CHAR;
        case SQL_C_LONG:
        case SQL_C_ULONG: return c::LONG;
        case SQL_C_SHORT: return c::SHORT;
        case SQL_C_FLOAT: return c::FLOAT;
        case SQL_C_DOUBLE: return c::DOUBLE;
        case SQL_C_BINARY: return c::BINARY;
        case SQL_C_BIT: return c::BIT;
        case SQL_C_TINYINT: return c::TINYINT;
        case SQL_C_DATE: return c::DATE;
        case SQL_C_TIME: return c::TIME;
        case SQL_C_TIMESTAMP: return c::TIMESTAMP;
        case SQL_C_DBCHAR: return c::DBCHAR;
        case SQL_C_BLOB_LOCATOR: return c::BLOB_LOC;
        case SQL_C_CLOB_LOCATOR: return c::CLOB_LOC;
        case SQL_C_DBCLOB_LOCATOR: return c::DBCLOB_LOC;
        default: return 0;
    }
}

// Bit of an SQL type (toward SQL).
uint32_t sqlTypeBit(int16_t sql_type) {
    // Uses the s_bit set, so the result is only meaningful against rows 25 to 40. Zero again
    // stands for a type without a column.
    switch (sql_type) {
        case SQL_CHAR: return s::CHAR;
        case SQL_NUMERIC: return s::NUMERIC;
        case SQL_DECIMAL: return s::DECIMAL;
        case SQL_INTEGER: return s::INTEGER;
        case SQL_SMALLINT: return s::SMALLINT;
        case SQL_FLOAT: return s::FLOAT;
        case SQL_REAL: return s::REAL;
        case SQL_DOUBLE: return s::DOUBLE;
        case SQL_VARCHAR: return s::VARCHAR;
        case SQL_LONGVARCHAR: return s::LONGVARCHAR;
        case SQL_BINARY: return s::BINARY;
        case SQL_VARBINARY: return s::VARBINARY;
        case SQL_DATE: return s::DATE;
        case SQL_TIME: return s::TIME;
        case SQL_TIMESTAMP: return s::TIMESTAMP;
        case SQL_LONGVARBINARY: return s::LONGVARBINARY;
        case SQL_GRAPHIC: return s::GRAPHIC;
        case SQL_VARGRAPHIC: return s::VARGRAPHIC;
        case SQL_LONGVARGRAPHIC: return s::LONGVARGRAPHIC;
        case SQL_BLOB: return s::BLOB;
        case SQL_CLOB: return s::CLOB;
        case SQL_DBCLOB: return s::DBCLOB;
        case SQL_BLOB_LOCATOR: return s::BLOB_LOC;
        case SQL_CLOB_LOCATOR: return s::CLOB_LOC;
        case SQL_DBCLOB_LOCATOR: return s::DBCLOB_LOC;
        default: return 0;
    }
}

// The C type with its signed and unsigned variants folded to the base
// type; *is_unsigned := whether it was an unsigned variant, whose values
// the driver always converts (range-checked). SQL_C_ULONG keeps its own
// row toward SQL and takes SQL_C_LONG's bit toward C.
int16_t foldCType(int16_t c_type, bool* is_unsigned) {
    *is_unsigned = false;
    // Signed variants fold without setting the flag, since they hold the same values as their base
    // type. Types not listed pass through unchanged, and the lookups decide whether they are
    // known.
    switch (c_type) {
        case SQL_C_UTINYINT: *is_unsigned = true; return SQL_C_TINYINT;
        case SQL_C_USHORT: *is_unsigned = true; return SQL_C_SHORT;
        case SQL_C_STINYINT: return SQL_C_TINYINT;
        case SQL_C_SLONG: return SQL_C_LONG;
        case SQL_C_SSHORT: return SQL_C_SHORT;
        case SQL_C_ULONG: *is_unsigned = true; return SQL_C_ULONG;
        default: return c_type;
    }
}

// Reading SQL_INTEGER into SQL_C_ULONG uses row 6 and LONG's bit: the bit is in `allowed` but not
// in `converts`, yet the unsigned flag still sets *driver_converts to 1. The same read into
// SQL_C_LONG gives 0.
int16_t checkConversion(int16_t direction, int16_t c_type, int16_t sql_type,
                        uint8_t* driver_converts, cli_diag_list* diag) {
    bool is_unsigned = false;
    const int16_t folded = foldCType(c_type, &is_unsigned);
    int index = -1;
    uint32_t column = 0;
    // The source type selects the row and the target type the column, so the two roles swap with
    // the direction. Any value other than CLI_CONV_TO_C is taken as toward SQL.
    if (direction == CLI_CONV_TO_C) {
        index = sqlTypeRow(sql_type);
        column = cTypeBit(folded);
    } else {
        index = cTypeRow(folded);
        column = sqlTypeBit(sql_type);
    }
    // The index test must come first, as it keeps -1 from reaching the array. All three causes of
    // refusal end in the same error, and only the SQL type, in either direction, selects which
    // code is posted.
    if (index < 0 || column == 0 || (matrix[index].allowed & column) == 0)
        return CLI_conversionError(
            sql_type == SQL_LONGVARCHAR ? CLI_ERR_NOT_CAPABLE : CLI_ERR_RESTRICTED_TYPE, diag);
    *driver_converts = (matrix[index].converts & column) != 0 || is_unsigned ? 1 : 0;
    return 0;
}

}  // namespace

int16_t CLI_checkConversion(int16_t direction, int16_t c_type, int16_t sql_type,
                            uint8_t* driver_converts, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CHECK_CONVERSION);
    // The check runs while the arguments are evaluated, so the exit is traced after it with its
    // final result, on success and refusal alike.
    return CLI_conversionExit(CLI_TRC_FRAME, TRC_CHECK_CONVERSION,
                              checkConversion(direction, c_type, sql_type, driver_converts, diag));
}
