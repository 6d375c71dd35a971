/*
 * Defines the SQL functions, aggregates and collation that the server adds to a SQLite connection,
 * and registers them in one call at the end. The arithmetic reads arguments through toNum into a
 * Num, works on 64-bit integers, doubles or exact decimals, and answers through resultNum; date
 * functions go through readStamp, Stamp and stampText. Durations travel from vyr_dur to the
 * arithmetic as small blobs. SumState holds the running sum of one aggregate, the random seed is
 * kept per thread, and register and cursor calls reach the session through the FunctionHost.
 */
#include "srv_functions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "srv_decimal.h"
#include "srv_outcome.h"
#include "srv_values.h"

namespace vyrsrv {
namespace {

// The SQL code, state and token are folded by functionError into one message text, which becomes
// the error of the SQLite call. Callers return right after it without setting a result.
void raise(sqlite3_context* ctx, int code, const char* state, const std::string& token = "") {
    std::string m = functionError(code, state, token);
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

// A numeric operand: integer, float or exact decimal.
struct Num {
    // The kind tells which of the three value members counts; the others keep their defaults. Null
    // is the first enumerator, so its value is 0, which SumState relies on to mean that no value
    // has been seen yet.
    enum Kind { Null, Int, Real, Dec } kind = Null;
    int64_t i = 0;
    double r = 0;
    Decimal d;
    Decimal asDec() const {
        if (kind == Int) return decimalFromInt(i);
        Decimal x;
        if (kind == Real) decimalFromDouble(r, x);
        return kind == Dec ? d : x;
    }
    // For Null this would give 0, from the default decimal, so callers test for Null before they
    // convert.
    double asReal() const {
        return kind == Int ? static_cast<double>(i) : kind == Real ? r : decimalToDouble(d);
    }
};

// False means that the error is already set and the caller has only to return. NULL is not a
// failure: it answers true with kind Null, so each caller must look at the kind itself. Text and
// blobs are both read as decimal text, so '12.5' becomes an exact decimal and never a double.
bool toNum(sqlite3_context* ctx, sqlite3_value* v, Num& n) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: n.kind = Num::Null; return true;
        case SQLITE_INTEGER:
            n.kind = Num::Int;
            n.i = sqlite3_value_int64(v);
            return true;
        case SQLITE_FLOAT:
            n.kind = Num::Real;
            n.r = sqlite3_value_double(v);
            return true;
        default: {
            const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
            if (t && parseDecimal(t, n.d)) {
                n.kind = Num::Dec;
                // integral text of integer size stays exact as a decimal
                return true;
            }
            // The token quotes at most the first 30 bytes of the bad text, which keeps the message
            // short.
            raise(ctx, -420, "22018", t ? std::string(t).substr(0, 30) : "");
            return false;
        }
    }
}

void resultNum(sqlite3_context* ctx, const Num& n) {
    switch (n.kind) {
        case Num::Null: sqlite3_result_null(ctx); break;
        case Num::Int: sqlite3_result_int64(ctx, n.i); break;
        case Num::Real: sqlite3_result_double(ctx, n.r); break;
        case Num::Dec: {
            std::string s = decimalToText(n.d);
            // Decimals leave as text, because a SQLite REAL could not hold their digits exactly.
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed since the string ends
            // with this block.
            sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
    }
}

// Durations carried between vyr_dur and vyr_add: a blob "DUR" + unit + value.
struct Duration {
    // One letter: Y years, O months, D days, H hours, M minutes, S seconds, U microseconds. Months
    // are O because M is taken by minutes.
    char unit;
    int64_t amount;
};
bool isDuration(sqlite3_value* v, Duration& d) {
    // The layout is that written by fnDur: "DU" in bytes 0 and 1, the unit in byte 2, a zero in
    // byte 3 and the amount in native byte order in bytes 4 to 11. Type, length and prefix must
    // all match, or the value is treated as an ordinary operand.
    if (sqlite3_value_type(v) != SQLITE_BLOB || sqlite3_value_bytes(v) != 12) return false;
    const unsigned char* b = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    if (std::memcmp(b, "DU", 2) != 0) return false;
    d.unit = static_cast<char>(b[2]);
    std::memcpy(&d.amount, b + 4, 8);
    return true;
}

// Day number of a Gregorian date, with 1970-01-01 as day 0. Years are counted from March, so that
// the leap day comes last and month lengths follow one formula. For 1970-01-01 the year becomes
// 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 -
// 719468 gives 0.
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 first makes the division round down for
    // negative years, where C++ would round toward zero.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// Inverse of daysFromCivil, by the same March-based eras. Day 0 gives day of era 135080, year of
// era 369, day of year 306 and month index 10, which is January, so the year is raised by one to
// 1970.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // The three corrections take out the leap days met so far in the era, so that a plain division
    // by 365 finds the year even on the last day of a leap year.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The defaults matter: a value read as a date keeps the time 00.00.00, and one read as a time
// keeps the date 0001-01-01, so both can go through the same day and microsecond arithmetic.
struct Stamp {
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    long us = 0;
    DtKind kind = DtKind::Timestamp;
};

// Tries timestamp, then date, then time, and records in the kind which one matched. The text is
// first brought to a normal form by normalizeDateTime, so the sscanf patterns need to know only
// that one form. NULL and unreadable text both answer false; callers that treat NULL differently
// test for it beforehand.
bool readStamp(sqlite3_value* v, Stamp& st) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return false;
    std::string t(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                  static_cast<size_t>(sqlite3_value_bytes(v)));
    std::string n;
    // The length test keeps a text of 10 bytes or fewer, such as 2024-01-31, from being taken as a
    // timestamp; it goes on to the date attempt and keeps the kind Date.
    if (normalizeDateTime(t, DtKind::Timestamp, n) == 0 && t.size() > 10) {
        std::sscanf(n.c_str(), "%d-%d-%d-%d.%d.%d.%ld", &st.y, &st.mo, &st.d, &st.h, &st.mi, &st.s,
                    &st.us);
        st.kind = DtKind::Timestamp;
        return true;
    }
    if (normalizeDateTime(t, DtKind::Date, n) == 0) {
        std::sscanf(n.c_str(), "%d-%d-%d", &st.y, &st.mo, &st.d);
        st.kind = DtKind::Date;
        return true;
    }
    if (normalizeDateTime(t, DtKind::Time, n) == 0) {
        std::sscanf(n.c_str(), "%d.%d.%d", &st.h, &st.mi, &st.s);
        st.kind = DtKind::Time;
        return true;
    }
    return false;
}

// Writes only the parts that belong to the kind. Changing the kind before the call is how
// convertStamp turns a timestamp into a date or a time.
std::string stampText(const Stamp& s) {
    char buf[40];
    if (s.kind == DtKind::Date) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", s.y, s.mo, s.d);
    else if (s.kind == DtKind::Time)
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", s.h, s.mi, s.s);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d.%02d.%02d.%06ld", s.y, s.mo, s.d, s.h,
                      s.mi, s.s, s.us);
    return buf;
}

// Adds the duration in place, or subtracts it when sign is -1. Years and months move along the
// calendar and leave the time of day alone; the other units are turned into microseconds and added
// to an absolute time, so they carry across days, months and years.
void addDuration(Stamp& s, Duration d, int sign) {
    int64_t a = d.amount * sign;
    if (d.unit == 'Y' || d.unit == 'O') {
        // Months are counted from zero over all years, so that division and remainder give year
        // and month back. 2024-11 plus 3 months is 2024 * 12 + 10 + 3 = 24301, which is year 2025,
        // remainder 1, so February.
        int64_t months = (d.unit == 'Y' ? a * 12 : a) + (s.y * 12 + (s.mo - 1));
        s.y = static_cast<int>(months / 12);
        s.mo = static_cast<int>(months % 12) + 1;
        int dim = (s.mo == 2) ? ((s.y % 4 == 0 && s.y % 100 != 0) || s.y % 400 == 0 ? 29 : 28)
                              : (s.mo == 4 || s.mo == 6 || s.mo == 9 || s.mo == 11 ? 30 : 31);
        // A day that the target month lacks becomes its last day: 2024-01-31 plus one month is
        // 2024-02-29. Subtracting the month again therefore gives 2024-01-29, not the starting
        // date.
        if (s.d > dim) s.d = dim;
        return;
    }
    int64_t us_per = d.unit == 'D'   ? 86400000000LL
                     : d.unit == 'H' ? 3600000000LL
                     : d.unit == 'M' ? 60000000LL
                     : d.unit == 'S' ? 1000000LL
                                     : 1;
    int64_t day = daysFromCivil(s.y, s.mo, s.d);
    int64_t tod = ((s.h * 60LL + s.mi) * 60 + s.s) * 1000000 + s.us;
    int64_t total = day * 86400000000LL + tod + a * us_per;
    // Division rounding down, so that times before 1970 also leave a remainder between 0 and one
    // day. A total of -1 microsecond gives day -1 and a rest of 86399999999, the last microsecond
    // of that day.
    int64_t nd =
        total >= 0 ? total / 86400000000LL : -((-total + 86400000000LL - 1) / 86400000000LL);
    int64_t rest = total - nd * 86400000000LL;
    // A plain time has no date to carry into, so it wraps at midnight: 23.30.00 plus one hour is
    // 00.30.00.
    if (s.kind == DtKind::Time) nd = day;
    civilFromDays(nd, s.y, s.mo, s.d);
    s.us = static_cast<long>(rest % 1000000);
    int64_t secs = rest / 1000000;
    s.s = static_cast<int>(secs % 60);
    s.mi = static_cast<int>((secs / 60) % 60);
    s.h = static_cast<int>(secs / 3600);
}

// Handles date plus or minus duration. The return value says whether the operands were its
// business, not whether it worked: true means that a result, a NULL or an error has been set and
// arith must stop, false that neither operand is a duration.
bool dateArith(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b, int sign) {
    Duration da, db;
    bool ad = isDuration(a, da), bd = isDuration(b, db);
    if (!ad && !bd) return false;
    if (ad && bd) {
        raise(ctx, -182, "42816");
        return true;
    }
    // The base is whichever operand is not the duration, so one hour + T gives the same as T + one
    // hour.
    sqlite3_value* base = ad ? b : a;
    Duration dur = ad ? da : db;
    if (sqlite3_value_type(base) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return true;
    }
    Stamp s;
    if (!readStamp(base, s)) {
        raise(ctx, -182, "42816");
        return true;
    }
    addDuration(s, dur, sign);
    std::string t = stampText(s);
    sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    return true;
}

// The month must be 1 to 12, as it indexes the table directly.
int lastDayOfMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// A text that reads as a date, time or timestamp and not as a number.
bool stampOperand(sqlite3_value* v, Stamp& s) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    Decimal ignored;
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // Text that parses as a number is left to the numeric path, so that '5' - '3' stays a
    // subtraction. Without this test a text of digits could be claimed as a date.
    return t != nullptr && !parseDecimal(t, ignored) && readStamp(v, s);
}

// The difference of two dates, times or timestamps of one kind: the date
// duration yyyymmdd, the time duration hhmmss or the timestamp duration
// yyyymmddhhmmss.ffffff, each part counted with borrows from the next
// larger one (days borrow the length of the earlier operand's month).
bool stampDifference(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b) {
    // False without an error means that these are not two stamps of one kind; arith then goes on
    // with them as numbers.
    Stamp x, y;
    if (!stampOperand(a, x) || !stampOperand(b, y) || x.kind != y.kind) return false;
    auto key = [](const Stamp& s) { return std::make_tuple(s.y, s.mo, s.d, s.h, s.mi, s.s, s.us); };
    const bool negative = key(x) < key(y);
    // From here on x is the later one, so the subtraction can only need borrows and never yields a
    // negative total; the sign is put back in front of the text.
    if (negative) std::swap(x, y);
    long us = x.us - y.us;
    int s = x.s - y.s, mi = x.mi - y.mi, h = x.h - y.h, d = x.d, mo = x.mo, yr = x.y;
    // The borrows run from the smallest part to the largest, since each one may push the next part
    // below zero.
    if (us < 0) us += 1000000, --s;
    if (s < 0) s += 60, --mi;
    if (mi < 0) mi += 60, --h;
    if (h < 0) h += 24, --d;
    int earlier_month = y.mo, earlier_year = y.y;
    if (y.d > d) {
        // Borrowed days are those of the earlier month. For 2024-03-01 minus 2024-01-31 the day
        // becomes 31 + 1 - 31 = 1 and the earlier month moves on to February, which leaves 1 month
        // and 1 day, written as 101.
        d = lastDayOfMonth(y.y, y.mo) + d - y.d;
        if (++earlier_month > 12) earlier_month = 1, ++earlier_year;
    } else {
        d -= y.d;
    }
    if (earlier_month > mo) mo += 12, --yr;
    mo -= earlier_month;
    yr -= earlier_year;
    char buf[48];
    const char* sign = negative ? "-" : "";
    if (x.kind == DtKind::Date)
        std::snprintf(buf, sizeof buf, "%s%d", sign, (yr * 100 + mo) * 100 + d);
    else if (x.kind == DtKind::Time)
        std::snprintf(buf, sizeof buf, "%s%d", sign, (h * 100 + mi) * 100 + s);
    else
        std::snprintf(
            buf, sizeof buf, "%s%lld.%06ld", sign,
            ((((static_cast<long long>(yr) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s,
            us);
    Decimal value;
    // The way through Decimal gives the text the same form as other decimal results.
    parseDecimal(buf, value);
    std::string text = decimalToText(value);
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return true;
}

// Common body of the four operators. Date arithmetic is tried first, because toNum would refuse a
// duration or a date text as a bad number. After that the pair decides the form: two integers stay
// integer, a double on either side makes both doubles, and the rest is exact decimal.
void arith(sqlite3_context* ctx, int argc, sqlite3_value** argv, char op) {
    if (argc == 2 && (op == '+' || op == '-') &&
        dateArith(ctx, argv[0], argv[1], op == '+' ? 1 : -1))
        return;
    if (argc == 2 && op == '-' && stampDifference(ctx, argv[0], argv[1])) return;
    Num a, b;
    if (!toNum(ctx, argv[0], a) || !toNum(ctx, argv[1], b)) return;
    // This test must precede the choice of form, since a Null operand would otherwise enter the
    // decimal branch as 0.
    if (a.kind == Num::Null || b.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    Num r;
    if (a.kind == Num::Int && b.kind == Num::Int) {
        r.kind = Num::Int;
        bool ovf = false;
        switch (op) {
            case '+': ovf = __builtin_add_overflow(a.i, b.i, &r.i); break;
            case '-': ovf = __builtin_sub_overflow(a.i, b.i, &r.i); break;
            case '*': ovf = __builtin_mul_overflow(a.i, b.i, &r.i); break;
            case '/':
                // Integer division by zero would stop the process, so it is tested before
                // dividing. The quotient drops its fraction: 7 / 2 is 3.
                if (b.i == 0) {
                    raise(ctx, -801, "22012");
                    return;
                }
                // The one quotient that does not fit in 64 bits: INT64_MIN / -1 is 2 to the power
                // 63, and the division itself would trap on common processors.
                if (a.i == INT64_MIN && b.i == -1) ovf = true;
                else r.i = a.i / b.i;
                break;
        }
        if (ovf) {
            raise(ctx, -802, "22003");
            return;
        }
    } else if (a.kind == Num::Real || b.kind == Num::Real) {
        r.kind = Num::Real;
        double x = a.asReal(), y = b.asReal();
        switch (op) {
            case '+': r.r = x + y; break;
            case '-': r.r = x - y; break;
            case '*': r.r = x * y; break;
            case '/':
                if (y == 0) {
                    raise(ctx, -801, "22012");
                    return;
                }
                r.r = x / y;
                break;
        }
        // Overflow in doubles shows only afterwards, as an infinity or NaN, so one test here
        // serves all four operators.
        if (!std::isfinite(r.r)) {
            raise(ctx, -802, "22003");
            return;
        }
    } else {
        r.kind = Num::Dec;
        Decimal x = a.asDec(), y = b.asDec();
        switch (op) {
            case '+': r.d = addDecimal(x, y); break;
            case '-': r.d = subDecimal(x, y); break;
            case '*': r.d = mulDecimal(x, y); break;
            case '/': {
                // The precision of x is its digit count, but at least one more than its scale, so
                // that 0.05, stored as digit 5 with scale 2, counts as 3 digits.
                int p1 = std::max<int>(static_cast<int>(x.digits.size()), x.scale + 1);
                // The quotient gets the scale that 31 digits leave free, held between 0 and 31.
                // For 10.50 / 3 the precision is 4 and the scales are 2 and 0, so 31 - 4 + 2 - 0 =
                // 29 fraction digits.
                int scale = std::max(0, std::min(31, 31 - p1 + x.scale - y.scale));
                if (!divDecimal(x, y, scale, r.d)) {
                    raise(ctx, -801, "22012");
                    return;
                }
                break;
            }
        }
        // Only the integer part is limited to 31 digits here; the fraction does not count.
        if (r.d.integerDigits() > 31) {
            raise(ctx, -802, "22003");
            return;
        }
    }
    resultNum(ctx, r);
}

void fnAdd(sqlite3_context* c, int n, sqlite3_value** v) { arith(c, n, v, '+'); }
void fnSub(sqlite3_context* c, int n, sqlite3_value** v) { arith(c, n, v, '-'); }
void fnMul(sqlite3_context* c, int n, sqlite3_value** v) { arith(c, n, v, '*'); }
void fnDiv(sqlite3_context* c, int n, sqlite3_value** v) { arith(c, n, v, '/'); }

void fnNeg(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Int) {
        // INT64_MIN has no positive counterpart in 64 bits, so negating it must be refused first.
        if (a.i == INT64_MIN) {
            raise(ctx, -802, "22003");
            return;
        }
        a.i = -a.i;
    } else if (a.kind == Num::Real) a.r = -a.r;
    else if (a.kind == Num::Dec) {
        // Zero never gets a minus sign, so negating 0.00 does not give -0.00.
        a.d.negative = !a.d.negative && !a.d.isZero();
    }
    resultNum(ctx, a);
}

// Answers -1, 0 or 1. The form is chosen as in arith: integers directly, doubles as soon as one
// side is a double, else exact decimals, where 1.0 and 1.00 are equal. Neither operand may be
// Null; callers sort that out.
int compareNum(const Num& a, const Num& b) {
    if (a.kind == Num::Int && b.kind == Num::Int) return a.i < b.i ? -1 : a.i > b.i;
    if (a.kind == Num::Real || b.kind == Num::Real) {
        double x = a.asReal(), y = b.asReal();
        return x < y ? -1 : x > y;
    }
    return compareDecimal(a.asDec(), b.asDec());
}

// Three-way comparison, with NULL when either side is NULL. Both operands must read as numbers to
// be compared as numbers; if one does not, both are compared as text. So '10' against 9 gives 1 by
// value, while '10' against '9a' gives -1 by its first byte.
void fnCmp(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    Num a, b;
    Decimal tmp;
    // Only tests the form and throws the parsed number away; toNum parses again below, and after
    // this test it finds no bad number to report.
    auto numeric = [&](sqlite3_value* v, int t) {
        if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return true;
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return s && parseDecimal(s, tmp);
    };
    if (numeric(argv[0], ta) && numeric(argv[1], tb)) {
        if (!toNum(ctx, argv[0], a) || !toNum(ctx, argv[1], b)) return;
        sqlite3_result_int(ctx, compareNum(a, b));
        return;
    }
    // strings compare ignoring trailing blanks
    std::string x(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    std::string y(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    while (!x.empty() && x.back() == ' ') x.pop_back();
    while (!y.empty() && y.back() == ' ') y.pop_back();
    int c = x.compare(y);
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0);
}

// Packs an amount and a unit into the blob that isDuration recognizes. NULL stays NULL, so that
// adding a NULL duration does not look like adding zero.
void fnDur(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string unit(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    // A unit word that is not in the list falls to U, so microseconds need no line of their own.
    char u = unit == "YEARS"     ? 'Y'
             : unit == "MONTHS"  ? 'O'
             : unit == "DAYS"    ? 'D'
             : unit == "HOURS"   ? 'H'
             : unit == "MINUTES" ? 'M'
             : unit == "SECONDS" ? 'S'
                                 : 'U';
    // Bytes 3 and beyond start as zero and the amount fills 4 to 11, so equal durations are equal
    // byte for byte.
    unsigned char b[12] = {'D', 'U', static_cast<unsigned char>(u), 0};
    int64_t amount = sqlite3_value_int64(argv[0]);
    std::memcpy(b + 4, &amount, 8);
    sqlite3_result_blob(ctx, b, 12, SQLITE_TRANSIENT);
}

// --- checks of declared types --------------------------------------------
// Digits of |v| (1 for 0).
int integerDigits(int64_t v) {
    // The magnitude is taken in unsigned arithmetic, because negating INT64_MIN as a signed number
    // would overflow.
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// True for text of the form [-]digits[.digits] whose integer digits (less
// leading zeros) number at most precision - scale: such a value fits
// DECIMAL(precision, scale) whatever its fraction. False says nothing.
bool shortDecimalTextFits(const unsigned char* t, int n, int precision, int scale) {
    if (t == nullptr || n <= 0 || scale < 0 || scale > precision) return false;
    int i = t[0] == '-' ? 1 : 0;
    while (i < n && t[i] == '0') ++i;
    const int first = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    // The sign alone, or a text that begins with the point, is not settled here and goes to the
    // full parser. Leading zeros count as digits at this test, though not in the width below, so
    // 0.5 passes even for DECIMAL(2,2).
    if (i == (t[0] == '-' ? 1 : 0)) return false;  // no integer digit at all
    if (i - first > precision - scale) return false;
    if (i < n) {
        if (t[i] != '.') return false;
        for (++i; i < n; ++i)
            if (t[i] < '0' || t[i] > '9') return false;
    }
    return true;
}

// Each check answers true when the value (NULL included) fits its declared
// type, else raises the error of the misfit and answers false.
bool checkDecimal(sqlite3_context* ctx, sqlite3_value* v, int p, int s) {
    // Goes from the cheapest test to the full one. The quick tests can only say yes; a value they
    // do not accept falls through to the exact decimal check, which alone raises the error. A
    // fraction that is too long is no misfit.
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return true;
    // fast paths: integers and plain decimal text that fit
    if (type == SQLITE_TEXT &&
        shortDecimalTextFits(sqlite3_value_text(v), sqlite3_value_bytes(v), p, s))
        return true;
    if (type == SQLITE_INTEGER) {
        int64_t i = sqlite3_value_int64(v);
        // The integer digits and the scale must fit the precision together. For DECIMAL(5,2), 999
        // needs 3 + 2 = 5 and passes, while 1000 needs 6 and goes on to the error. Zero is let
        // through separately, because integerDigits counts it as one digit and DECIMAL(2,2) would
        // refuse it.
        if (i == 0 || integerDigits(i) + s <= p) return true;
    } else if (type == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        PlainDecimal plain;
        if (t != nullptr &&
            scanPlainDecimal(std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(v))),
                             plain) &&
            plainFitsPrecision(plain, p, s))
            return true;
    }
    Num a;
    if (!toNum(ctx, v, a)) return false;
    if (!fitsPrecision(a.asDec(), p, s)) {
        raise(ctx, -406, "22003", decimalToText(a.asDec()).substr(0, 40));
        return false;
    }
    return true;
}

// A width of 16 means the small integer range and any other value the 32-bit one. Integers inside
// the range pass at once; the rest, such as numbers held as text, are judged as doubles.
bool checkInteger(sqlite3_context* ctx, sqlite3_value* v, int bits) {
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) return true;
    if (t == SQLITE_INTEGER) {
        int64_t i = sqlite3_value_int64(v);
        int64_t lim = bits == 16 ? 32768 : 2147483648LL;
        // The range is not symmetric: with 16 bits, -32768 passes and 32768 does not.
        if (i < lim && i >= -lim) return true;
    }
    Num a;
    if (!toNum(ctx, v, a)) return false;
    double lim = bits == 16 ? 32768.0 : 2147483648.0;
    double x = a.asReal();
    if (x >= lim || x < -lim) {
        raise(ctx, -406, "22003", std::to_string(static_cast<long long>(x)));
        return false;
    }
    return true;
}

// Only measures and never changes the value. A graphic length counts characters, the other one
// counts bytes.
bool checkLength(sqlite3_context* ctx, sqlite3_value* v, int64_t max, bool graphic) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return true;
    int64_t n;
    if (graphic) {
        const unsigned char* s = sqlite3_value_text(v);
        n = 0;
        // Counts the bytes that begin a UTF-8 character; continuation bytes have 10 as their top
        // two bits. A letter of two bytes therefore counts once.
        for (; s && *s; ++s)
            if ((*s & 0xC0) != 0x80) ++n;
    } else {
        n = sqlite3_value_bytes(v);
        if (sqlite3_value_type(v) == SQLITE_TEXT && n > max) {
            // trailing blanks beyond the length are cut without error
            const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
            int64_t k = n;
            while (k > max && s[k - 1] == ' ') --k;
            // For a limit of 3, "ab" with three blanks shrinks from 5 to 3 and passes, while
            // "abcd" with two blanks stops at 4 and is refused. The length reported is then the
            // one without the extra blanks.
            n = k;
        }
    }
    if (n > max) {
        raise(ctx, -404, "22001", std::to_string(n));
        return false;
    }
    return true;
}

bool checkDateTime(sqlite3_context* ctx, sqlite3_value* v, int kind) {
    if (sqlite3_value_type(v) == SQLITE_NULL) return true;
    std::string t(reinterpret_cast<const char*>(sqlite3_value_text(v)));
    std::string out;
    int rc = normalizeDateTime(t, static_cast<DtKind>(kind), out);
    // The return code of normalizeDateTime is itself the SQL code to raise, with 0 for a valid
    // text. The normalized text is not needed here.
    if (rc) {
        raise(ctx, rc, "22007", t.substr(0, 30));
        return false;
    }
    return true;
}

// One check per column, as tables made by earlier versions of the server
// carry them; new tables carry the row check below.
void fnChkDec(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The result 1 is set only on success; on a misfit the check has already set the error, and
    // that is the answer. The three functions below work the same way.
    if (checkDecimal(ctx, argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2])))
        sqlite3_result_int(ctx, 1);
}

void fnChkInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (checkInteger(ctx, argv[0], sqlite3_value_int(argv[1]))) sqlite3_result_int(ctx, 1);
}

void fnChkLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (checkLength(ctx, argv[0], sqlite3_value_int64(argv[1]), sqlite3_value_int(argv[2]) != 0))
        sqlite3_result_int(ctx, 1);
}

void fnChkDt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (checkDateTime(ctx, argv[0], sqlite3_value_int(argv[1]))) sqlite3_result_int(ctx, 1);
}

// The declared-type checks of a whole row in one call (one function call
// per row instead of one per column): vyr_chk_row(v1, form1, ..., vn, formn),
// each form a kind letter and its numbers: "d15,2" decimal, "i32" integer,
// "l30,0" length (",1" counts characters), "t1" date, time or timestamp.
bool parseRowCheck(const unsigned char* p, char& kind, int64_t& a, int64_t& b) {
    // Reads one form text from left to right: "d15,2" gives kind d, a = 15 and b = 2. The first
    // number is required; without a second one b stays 0. Whether the letter is a known kind is
    // left to fnChkRow.
    if (p == nullptr || *p == '\0') return false;
    kind = static_cast<char>(*p++);
    a = b = 0;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
        a = a * 10 + (*p++ - '0');
        // The bound is tested after each digit, so a long number cannot overflow the 64-bit sum,
        // and fnChkRow can narrow both numbers to int without loss.
        if (a > INT32_MAX) return false;
    }
    if (*p == ',') {
        ++p;
        if (*p < '0' || *p > '9') return false;
        while (*p >= '0' && *p <= '9') {
            b = b * 10 + (*p++ - '0');
            if (b > INT32_MAX) return false;
        }
    }
    // Anything after the last number makes the form invalid, so a misspelt form is not half
    // accepted.
    return *p == '\0';
}

void fnChkRow(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Values and forms come in pairs; an odd count means a malformed check and is reported as an
    // internal error, not as a data error.
    if (argc % 2 != 0) {
        raise(ctx, -901, "58004", "row check");
        return;
    }
    for (int i = 0; i < argc; i += 2) {
        char kind;
        int64_t a, b;
        if (!parseRowCheck(sqlite3_value_text(argv[i + 1]), kind, a, b)) {
            raise(ctx, -901, "58004", "row check");
            return;
        }
        sqlite3_value* v = argv[i];
        bool ok;
        switch (kind) {
            case 'd': ok = checkDecimal(ctx, v, static_cast<int>(a), static_cast<int>(b)); break;
            case 'i': ok = checkInteger(ctx, v, static_cast<int>(a)); break;
            case 'l': ok = checkLength(ctx, v, a, b != 0); break;
            case 't': ok = checkDateTime(ctx, v, static_cast<int>(a)); break;
            default: raise(ctx, -901, "58004", "row check"); return;
        }
        // The first misfit ends the check with its error set, so the error names that column's
        // value and later columns are not looked at.
        if (!ok) return;
    }
    sqlite3_result_int(ctx, 1);
}

// --- casts -----------------------------------------------------------------
void fnCastDec(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    // Without further arguments the type is DECIMAL(5,0). The scale cannot exceed the precision,
    // and a bad type is reported as a wrong argument, apart from a value that does not fit.
    int p = argc > 1 ? sqlite3_value_int(argv[1]) : 5,
        s = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (p < 1 || p > 31 || s < 0 || s > p) {
        raise(ctx, -171, "42815", "DECIMAL");
        return;
    }
    // The fraction is cut before the fit is tested, so extra fraction digits are dropped and only
    // a too large integer part fails. For DECIMAL(5,2), 123.456 becomes 123.45, while 1234.5 would
    // need six digits and is refused.
    Decimal d = rescaleDecimal(a.asDec(), s);
    if (!fitsPrecision(d, p, s)) {
        raise(ctx, -413, "22003");
        return;
    }
    Num r;
    r.kind = Num::Dec;
    r.d = d;
    resultNum(ctx, r);
}

// Casts by dropping the fraction, for doubles and decimals alike. One argument means a 32-bit
// target; a width other than 16 or 32 skips the last range test and leaves the full 64-bit range.
void fnCastInt(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    int bits = argc > 1 ? sqlite3_value_int(argv[1]) : 32;
    int64_t v;
    if (a.kind == Num::Int) v = a.i;
    else if (a.kind == Num::Real) {
        // The limits lie just inside the 64-bit range, because converting a double beyond it is
        // undefined. Written as a negated test, it refuses NaN as well, for which both comparisons
        // are false.
        if (!(a.r > -9.2e18 && a.r < 9.2e18)) {
            raise(ctx, -413, "22003");
            return;
        }
        v = static_cast<int64_t>(a.r);
    } else if (!decimalToInt64(a.d, v)) {
        raise(ctx, -413, "22003");
        return;
    }
    if ((bits == 16 && (v < -32768 || v > 32767)) ||
        (bits == 32 && (v < INT32_MIN || v > INT32_MAX))) {
        raise(ctx, -413, "22003");
        return;
    }
    sqlite3_result_int64(ctx, v);
}

void fnCastDouble(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, a.asReal());
}

void fnCastChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    DeclType none;
    // An empty declared type is passed along, as no column description is at hand here.
    std::string s = valueText(argv[0], none);
    if (argc >= 2) {
        size_t n = static_cast<size_t>(sqlite3_value_int64(argv[1]));
        bool fixed = argc >= 3 && sqlite3_value_int(argv[2]) != 0;
        // Text longer than n bytes is cut without an error. Shorter text is filled with blanks
        // only when the third argument asks for a fixed length.
        if (s.size() > n) s.resize(n);
        else if (fixed) s.append(n - s.size(), ' ');
    }
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// --- registers and cursors --------------------------------------------------
void fnReg(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The host was bound as user data at registration, which is how a plain C callback finds its
    // session.
    FunctionHost* host = static_cast<FunctionHost*>(sqlite3_user_data(ctx));
    std::string name(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    std::string v = host->specialRegister(name);
    // These registers hold numbers but arrive from the host as text. They are returned as integers
    // so that expressions see a number.
    if (name == "QUERY OPTIMIZATION" || name == "DEGREE_N" || name == "LOCK TIMEOUT") {
        sqlite3_result_int64(ctx, std::atoll(v.c_str()));
        return;
    }
    sqlite3_result_text(ctx, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void fnCursorRowid(sqlite3_context* ctx, int, sqlite3_value** argv) {
    FunctionHost* host = static_cast<FunctionHost*>(sqlite3_user_data(ctx));
    std::string name(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    int64_t rowid = 0;
    int code = 0;
    const char* state = "";
    // The host fills in the code and the state when it refuses; the cursor name becomes the token.
    if (!host->cursorRowid(name, rowid, code, state)) {
        raise(ctx, code, state, name);
        return;
    }
    sqlite3_result_int64(ctx, rowid);
}

// --- exact SUM and AVG -------------------------------------------------------
struct SumState {
    // SQLite hands out this block filled with zeros and frees it without running a destructor. So
    // it holds only plain members, all zero is the valid starting state, and the decimal lives
    // behind a pointer that sumResult must delete.
    int kind;
    int64_t i;
    double r;
    Decimal* d;
    int64_t count;
};

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    Num a;
    if (!toNum(ctx, argv[0], a) || a.kind == Num::Null) return;
    ++s->count;
    // The kind starts at 0 and then moves only from integer to decimal to double, never back. An
    // integer kind therefore means that all values so far were integers.
    if (s->kind == 0) s->kind = Num::Int;
    if (a.kind == Num::Real || s->kind == Num::Real) {
        // On the first double the sum so far is carried over from the integer or decimal form.
        // When the kind is already double, neither branch applies and r just grows.
        if (s->kind == Num::Int) s->r = static_cast<double>(s->i);
        else if (s->kind == Num::Dec) s->r = decimalToDouble(*s->d);
        s->kind = Num::Real;
        s->r += a.asReal();
        return;
    }
    if (a.kind == Num::Dec || s->kind == Num::Dec) {
        if (!s->d) {
            // The decimal starts from the integer sum, so values added before the first decimal
            // are kept: 1, 2 and then 0.5 start at 3 and end at 3.5.
            s->d = new (std::nothrow) Decimal(decimalFromInt(s->kind == Num::Int ? s->i : 0));
            if (!s->d) {
                sqlite3_result_error_nomem(ctx);
                return;
            }
        }
        s->kind = Num::Dec;
        *s->d = addDecimal(*s->d, a.asDec());
        return;
    }
    // SUM and AVG share this step, so an integer sum beyond 64 bits is an error for both.
    if (__builtin_add_overflow(s->i, a.i, &s->i)) raise(ctx, -802, "22003");
}

// Takes out a row that leaves a window frame. It needs no change of kind: the removed value went
// through sumStep before, so the state is already at least as wide as the value.
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!s) return;
    Num a;
    if (!toNum(ctx, argv[0], a) || a.kind == Num::Null) return;
    --s->count;
    if (s->kind == Num::Real) s->r -= a.asReal();
    else if (s->kind == Num::Dec) *s->d = subDecimal(*s->d, a.asDec());
    else s->i -= a.i;
}

// Serves both the running value of a window and the final result. A size of 0 asks for the
// existing block without creating one, so a group without rows gives a null pointer and the result
// NULL, as does a count of 0 when all values were NULL.
void sumResult(sqlite3_context* ctx, bool average, bool final) {
    SumState* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || s->count == 0) {
        sqlite3_result_null(ctx);
    } else if (s->kind == Num::Real) {
        sqlite3_result_double(ctx, average ? s->r / static_cast<double>(s->count) : s->r);
    } else if (s->kind == Num::Dec) {
        Decimal r = *s->d;
        if (average) {
            // The average uses the digits that the integer part leaves free out of 31, but never
            // fewer fraction digits than the sum has. A sum of 10.50 has 2 integer digits, so the
            // scale is max(2, 29) = 29.
            int scale = std::min(31, std::max(r.scale, 31 - std::max(1, r.integerDigits())));
            divDecimal(*s->d, decimalFromInt(s->count), scale, r);
        }
        std::string t = decimalToText(r);
        sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    } else {
        // The average of integers is an integer with its fraction dropped: 7 over 2 rows gives 3.
        sqlite3_result_int64(ctx, average ? s->i / s->count : s->i);
    }
    // Only the final call frees the decimal. The value calls come in the middle of a window, and
    // later steps still add to it.
    if (final && s && s->d) {
        delete s->d;
        s->d = nullptr;
    }
}
void sumValue(sqlite3_context* c) { sumResult(c, false, false); }
void sumFinal(sqlite3_context* c) { sumResult(c, false, true); }
void avgValue(sqlite3_context* c) { sumResult(c, true, false); }
void avgFinal(sqlite3_context* c) { sumResult(c, true, true); }

// --- collation of DECIMAL columns -------------------------------------------
int decimalCollation(void*, int n1, const void* a, int n2, const void* b) {
    // SQLite passes the texts with their lengths and without a promise of a closing NUL, hence the
    // string views. Numbers compare by value, so 1.0 and 1.00 are equal keys; if either text is no
    // number, the bytes decide.
    Decimal x, y;
    std::string_view sa(static_cast<const char*>(a), static_cast<size_t>(n1)),
        sb(static_cast<const char*>(b), static_cast<size_t>(n2));
    if (parseDecimal(sa, x) && parseDecimal(sb, y)) return compareDecimal(x, y);
    int c = sa.compare(sb);
    return c < 0 ? -1 : c > 0;
}

// --- scalar functions of the dialect -------------------------------------------
std::string argText(sqlite3_value* v) {
    // The text is fetched before the byte count, because sqlite3_value_text may convert the value
    // and the count must be that of the converted text. Using the count also keeps inner NUL
    // bytes.
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}
void resultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}
bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// Returns the first argument that is not NULL, passed on as it is with its SQLite type; NULL when
// there is none.
void fnValue(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL) {
            sqlite3_result_value(ctx, argv[i]);
            return;
        }
    sqlite3_result_null(ctx);
}
void fnCase(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool upper) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]);
    // Works byte by byte. The cast to unsigned char is required, since toupper and tolower are
    // undefined for negative values, which bytes above 127 are where char is signed.
    for (char& c : s)
        c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    resultText(ctx, s);
}
void fnUcase(sqlite3_context* c, int n, sqlite3_value** v) { fnCase(c, n, v, true); }
void fnLcase(sqlite3_context* c, int n, sqlite3_value** v) { fnCase(c, n, v, false); }

// The arguments are the text, the replacements, the characters to be replaced and a fill
// character. With one argument it is the upper case function.
void fnTranslate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc == 1) {
        fnCase(ctx, argc, argv, true);
        return;
    }
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]), to = argText(argv[1]),
                from = argc > 2 ? argText(argv[2]) : std::string();
    // The added blank guarantees a first character, so an empty fill argument means a blank.
    char pad = argc > 3 ? (argText(argv[3]) + " ")[0] : ' ';
    for (char& c : s) {
        size_t k = from.find(c);
        // The position in the list selects the replacement; where the replacements are shorter,
        // the fill character stands in. For TRANSLATE('abc', 'X', 'ab', '-') a becomes X, b
        // becomes - and c stays, giving X-c.
        if (k != std::string::npos) c = k < to.size() ? to[k] : pad;
    }
    resultText(ctx, s);
}

// The sought text comes first here, while fnPosstr takes it second. Positions are bytes counted
// from 1, and 0 means not found.
void fnLocate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string needle = argText(argv[0]), hay = argText(argv[1]);
    int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1) start = 1;
    size_t p = hay.find(needle, static_cast<size_t>(start - 1));
    // The position counts from the beginning of the text and not from the start argument:
    // LOCATE('b', 'abcb', 3) is 4. A start beyond the end finds nothing and gives 0.
    sqlite3_result_int64(ctx, p == std::string::npos ? 0 : static_cast<int64_t>(p + 1));
}
void fnPosstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string hay = argText(argv[0]), needle = argText(argv[1]);
    size_t p = hay.find(needle);
    sqlite3_result_int64(ctx, p == std::string::npos ? 0 : static_cast<int64_t>(p + 1));
}

void fnStrip(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]);
    std::string how = argc > 1 ? argText(argv[1]) : "B";
    char ch = argc > 2 ? (argText(argv[2]) + " ")[0] : ' ';
    // Only the first letter counts, in either case: B both ends, L the front, T the end. An empty
    // word means both, and with any other letter the text stays as it is.
    char h =
        how.empty() ? 'B' : static_cast<char>(std::toupper(static_cast<unsigned char>(how[0])));
    if (h == 'B' || h == 'L') {
        size_t a = s.find_first_not_of(ch);
        // When the text consists of the stripped character alone, no other position is found and
        // the result is empty.
        s = a == std::string::npos ? "" : s.substr(a);
    }
    if (h == 'B' || h == 'T') {
        size_t b = s.find_last_not_of(ch);
        s = b == std::string::npos ? "" : s.substr(0, b + 1);
    }
    resultText(ctx, s);
}

void fnLeft(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        raise(ctx, -138, "22011");
        return;
    }
    // substr stops at the end of the text, so a count beyond its length returns the whole text
    // without filling it up.
    resultText(ctx, s.substr(0, static_cast<size_t>(n)));
}
void fnRight(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]);
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        raise(ctx, -138, "22011");
        return;
    }
    // The count is held to the length, since the subtraction below would otherwise wrap around and
    // substr would throw.
    size_t k = static_cast<size_t>(n) > s.size() ? s.size() : static_cast<size_t>(n);
    resultText(ctx, s.substr(s.size() - k));
}
void fnRepeat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]), out;
    int64_t n = sqlite3_value_int64(argv[1]);
    if (n > 0 && static_cast<uint64_t>(n) * s.size() > 1000000) {
        raise(ctx, -171, "42815", "REPEAT");
        return;
    }
    // A count of zero or less never enters the loop and gives an empty text, not an error.
    for (int64_t i = 0; i < n; ++i) out += s;
    resultText(ctx, out);
}
void fnSpace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 32767) {
        raise(ctx, -171, "42815", "SPACE");
        return;
    }
    resultText(ctx, std::string(static_cast<size_t>(n), ' '));
}
void fnInsert(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]), ins = argText(argv[3]);
    int64_t start = sqlite3_value_int64(argv[1]), len = sqlite3_value_int64(argv[2]);
    // The start may be one past the end, which appends. Further out, or below 1, is an error.
    if (start < 1 || len < 0 || static_cast<size_t>(start) > s.size() + 1) {
        raise(ctx, -138, "22011");
        return;
    }
    size_t a = static_cast<size_t>(start - 1);
    // The deleted length is held to what remains after the start. In INSERT('abcdef', 3, 2, 'X')
    // two bytes from the third go, which gives abXef.
    size_t l = std::min(static_cast<size_t>(len), s.size() - a);
    resultText(ctx, s.substr(0, a) + ins + s.substr(a + l));
}
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]) + argText(argv[1]));
}
void fnAscii(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string s = argText(argv[0]);
    // An empty text gives 0. The unsigned cast keeps bytes above 127 from coming out negative.
    sqlite3_result_int(ctx, s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}
void fnChr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    char c = static_cast<char>(sqlite3_value_int(argv[0]) & 0xff);
    resultText(ctx, std::string(1, c));
}

// Keeps the first letter and adds the digits of the following ones until there are four
// characters; other characters are skipped. The result always has four characters, which
// fnDifference relies on when it indexes them.
std::string soundexOf(const std::string& s) {
    static const char* codes = "01230120022455012623010202";
    std::string out;
    char last = 0;
    for (char ch : s) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) continue;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        char code = codes[u - 'A'];
        if (out.empty()) {
            out += u;
            last = code;
            continue;
        }
        // Letters with the code 0 add nothing, and neither does a letter with the same code as the
        // one before it.
        if (code != '0' && code != last) out += code;
        // H and W leave the last code standing, so equal codes on both sides of them count once; a
        // vowel resets it. In ASHCAN the S gives 2, the C after the H adds nothing, and the N
        // gives 5, so the result is A250.
        if (u != 'H' && u != 'W') last = code;
        if (out.size() == 4) break;
    }
    if (out.empty()) return "0000";
    while (out.size() < 4) out += '0';
    return out;
}
void fnSoundex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, soundexOf(argText(argv[0])));
}
void fnDifference(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string a = soundexOf(argText(argv[0])), b = soundexOf(argText(argv[1]));
    int n = 0;
    // Counts equal positions, from 0 for no likeness to 4 for the same code.
    for (int i = 0; i < 4; ++i)
        if (a[static_cast<size_t>(i)] == b[static_cast<size_t>(i)]) ++n;
    sqlite3_result_int(ctx, n);
}

// math: one argument, a double function
template <double (*F)(double)>
void math1(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    double r = F(a.asReal());
    // A domain error shows as NaN and a pole as an infinity, such as the square root of -1 or the
    // logarithm of 0. Both become the same overflow error instead of reaching SQLite.
    if (std::isnan(r) || std::isinf(r)) {
        raise(ctx, -802, "22003");
        return;
    }
    sqlite3_result_double(ctx, r);
}
// These wrappers have the plain one-argument form that math1 takes as a template argument. The
// cotangent of 0 divides by zero and comes out infinite, which math1 turns into an error.
double cot(double x) { return 1.0 / std::tan(x); }
double degrees(double x) { return x * 180.0 / M_PI; }
double radians(double x) { return x * M_PI / 180.0; }
double dlog(double x) { return std::log(x); }
double dlog10(double x) { return std::log10(x); }
double dexp(double x) { return std::exp(x); }
double dsqrt(double x) { return std::sqrt(x); }
double dsin(double x) { return std::sin(x); }
double dcos(double x) { return std::cos(x); }
double dtan(double x) { return std::tan(x); }
double dasin(double x) { return std::asin(x); }
double dacos(double x) { return std::acos(x); }
double datan(double x) { return std::atan(x); }

void fnAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Int) {
        // As in fnNeg, the smallest integer has no positive counterpart and must be refused before
        // the sign is changed.
        if (a.i == INT64_MIN) {
            raise(ctx, -802, "22003");
            return;
        }
        a.i = a.i < 0 ? -a.i : a.i;
    } else if (a.kind == Num::Real) a.r = std::fabs(a.r);
    else if (a.kind == Num::Dec) a.d.negative = false;
    resultNum(ctx, a);
}
void fnSign(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    // The sign is the comparison with an integer 0, so it works for all numeric kinds and is -1, 0
    // or 1.
    Num z;
    z.kind = Num::Int;
    z.i = 0;
    sqlite3_result_int(ctx, compareNum(a, z));
}
void roundOrTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool round) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (a.kind == Num::Real) {
        double f = std::pow(10.0, n);
        // The wanted digits are moved before the point, cut or rounded there and moved back.
        // std::round takes halves away from zero, as the decimal path does.
        double x = a.r * f;
        x = round ? std::round(x) : std::trunc(x);
        sqlite3_result_double(ctx, x / f);
        return;
    }
    Decimal d = a.asDec();
    int keep = n;
    Decimal r;
    // Nothing to drop: the value goes back with its own kind and scale, so 1.5 at three digits
    // stays 1.5.
    if (keep >= d.scale) {
        resultNum(ctx, a);
        return;
    }
    int k = keep < 0 ? 0 : keep;
    // The cut value comes first; rounding then only has to decide whether one unit of the last
    // kept digit is added. For 2.345 at two digits this is 2.34.
    r = rescaleDecimal(d, k);
    if (round) {
        Decimal rest = subDecimal(d, r);
        // Half a unit is the digit 5 placed one position behind the kept ones, here 0.005. The
        // dropped rest is compared without its sign, so negative values round by the same rule.
        Decimal half = rescaleDecimal(decimalFromInt(5), 0);
        half.scale = k + 1;
        rest.negative = false;
        if (compareDecimal(rest, half) >= 0) {
            Decimal unit = decimalFromInt(1);
            unit.scale = k;
            // The unit takes the sign of the value, so halves move away from zero: 2.345 becomes
            // 2.35 and -2.345 becomes -2.35.
            unit.negative = d.negative;
            r = addDecimal(r, unit);
        }
    }
    // The fraction is filled up again to the scale of the operand, so ROUND(2.345, 2) shows as
    // 2.350.
    r = rescaleDecimal(r, d.scale);
    Num out;
    if (a.kind == Num::Int) {
        out.kind = Num::Int;
        decimalToInt64(r, out.i);
    } else {
        out.kind = Num::Dec;
        out.d = r;
    }
    resultNum(ctx, out);
}
void fnRound(sqlite3_context* c, int n, sqlite3_value** v) { roundOrTrunc(c, n, v, true); }
void fnTrunc(sqlite3_context* c, int n, sqlite3_value** v) { roundOrTrunc(c, n, v, false); }
// An integer is its own ceiling and keeps its type; decimals and doubles both come back as
// doubles. fnFloor follows the same rule.
void fnCeil(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    if (a.kind == Num::Int) {
        resultNum(ctx, a);
        return;
    }
    sqlite3_result_double(ctx, std::ceil(a.asReal()));
}
void fnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    if (a.kind == Num::Int) {
        resultNum(ctx, a);
        return;
    }
    sqlite3_result_double(ctx, std::floor(a.asReal()));
}
void fnPower(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    Num a, b;
    if (!toNum(ctx, argv[0], a) || !toNum(ctx, argv[1], b)) return;
    // The power is always computed and returned as a double, even for two integers.
    sqlite3_result_double(ctx, std::pow(a.asReal(), b.asReal()));
}
void fnAtan2(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    Num a, b;
    if (!toNum(ctx, argv[0], a) || !toNum(ctx, argv[1], b)) return;
    sqlite3_result_double(ctx, std::atan2(a.asReal(), b.asReal()));
}
void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    if (b == 0) {
        raise(ctx, -801, "22012");
        return;
    }
    // The remainder by -1 is always 0 and is answered without dividing, because INT64_MIN % -1
    // would trap. Otherwise the sign follows the dividend: MOD(-7, 3) is -1.
    sqlite3_result_int64(ctx, b == -1 ? 0 : a % b);
}
void fnRand(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The state belongs to the thread, so connections used on one thread share one sequence. An
    // argument other than NULL replaces it before the step, so the same seed gives the same number
    // again.
    static thread_local unsigned seed = 1;
    if (argc > 0 && sqlite3_value_type(argv[0]) != SQLITE_NULL)
        seed = static_cast<unsigned>(sqlite3_value_int(argv[0]));
    seed = seed * 1103515245u + 12345u;
    // The upper 31 bits of the state are scaled to 0 through 1, both ends included.
    sqlite3_result_double(ctx, static_cast<double>((seed >> 1) & 0x7fffffff) / 2147483647.0);
}

// date and time parts
void datePart(sqlite3_context* ctx, sqlite3_value* v, char part) {
    // The common body of the functions for date and time parts; the letter selects the part, and
    // upper and lower case differ. A date has the hour, minute and second 0, from the defaults of
    // Stamp.
    Stamp s;
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!readStamp(v, s)) {
        raise(ctx, -180, "22007", argText(v).substr(0, 30));
        return;
    }
    int64_t days = daysFromCivil(s.y, s.mo, s.d);
    int64_t r = 0;
    switch (part) {
        case 'Y': r = s.y; break;
        case 'M': r = s.mo; break;
        case 'D': r = s.d; break;
        case 'h': r = s.h; break;
        case 'm': r = s.mi; break;
        case 's': r = s.s; break;
        // Day 0 was a Thursday, so adding 4 makes Sunday 0; the second remainder lifts negative
        // day numbers into 0 to 6. For 1970-01-01 this gives 4 + 1 = 5.
        case 'w': r = ((days + 4) % 7 + 7) % 7 + 1; break;  // 1 = Sunday
        case 'y': r = days - daysFromCivil(s.y, 1, 1) + 1; break;
        case 'q': r = (s.mo - 1) / 3 + 1; break;
        // Weeks begin on Sunday and week 1 holds January 1, however short it is. 2024 began on a
        // Monday, weekday 1, so January 7 gives (6 + 1) / 7 + 1 = 2.
        case 'W':
            r = (days - daysFromCivil(s.y, 1, 1) + ((daysFromCivil(s.y, 1, 1) + 4) % 7 + 7) % 7) /
                    7 +
                1;
            break;
        // The constant is the Julian day number of 1970-01-01, which is day 0 here.
        case 'j': r = days + 2440588; break;
        case 'n': r = (s.h * 60 + s.mi) * 60 + s.s; break;
        // Makes 0001-01-01 day 1. fnDate subtracts the same constant, so the two must change
        // together.
        case 'x': r = days + 719163; break;
    }
    sqlite3_result_int64(ctx, r);
}
void fnYear(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'Y'); }
void fnMonth(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'M'); }
void fnDay(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'D'); }
void fnHour(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'h'); }
void fnMinute(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'm'); }
void fnSecond(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 's'); }
void fnDayOfWeek(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'w'); }
void fnDayOfYear(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'y'); }
void fnQuarter(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'q'); }
void fnWeek(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'W'); }
void fnJulian(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'j'); }
void fnMidnight(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'n'); }
void fnDays(sqlite3_context* c, int, sqlite3_value** v) { datePart(c, v[0], 'x'); }

// TIMESTAMPDIFF(interval code, timestamp duration as text): the estimated
// number of intervals, with years of 365 days, months of 30 days, quarters
// of 3 months and weeks of 7 days; parts below the interval count only as
// far as they make whole intervals.
void fnTimestampDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int64_t code = sqlite3_value_int64(argv[0]);
    std::string t = argText(argv[1]);
    const size_t first = t.find_first_not_of(' ');
    // Blanks at both ends go first, then the sign, so that only digits and a point may remain. The
    // sign is applied to the finished result.
    t = first == std::string::npos ? "" : t.substr(first, t.find_last_not_of(' ') - first + 1);
    const bool negative = !t.empty() && t[0] == '-';
    if (negative || (!t.empty() && t[0] == '+')) t.erase(0, 1);
    const size_t point = t.find('.');
    std::string whole = t.substr(0, point),
                fraction = point == std::string::npos ? "" : t.substr(point + 1);
    // At most 14 digits before the point and 6 after it. These limits also keep the padding counts
    // below from wrapping around.
    const bool digits = !whole.empty() && whole.size() <= 14 &&
                        whole.find_first_not_of("0123456789") == std::string::npos &&
                        fraction.size() <= 6 &&
                        fraction.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        raise(ctx, -171, "42815", "TIMESTAMPDIFF");
        return;
    }
    // A duration has no leading zeros, but the parts are found by position. One day, 1000000,
    // becomes 00000001000000, where the day stands at position 6.
    whole.insert(0, 14 - whole.size(), '0');
    // The fraction is filled on the right, since .5 means 500000 microseconds.
    fraction.append(6 - fraction.size(), '0');
    auto part = [&](size_t at, size_t n) { return std::stoll(whole.substr(at, n)); };
    const int64_t years = part(0, 4), months = part(4, 2), days = part(6, 2), hours = part(8, 2),
                  minutes = part(10, 2), seconds = part(12, 2), micro = std::stoll(fraction);
    // Even the largest duration, in microseconds, is about 3.2 * 10 to the power 17 and fits in 64
    // bits.
    const int64_t all_days = years * 365 + months * 30 + days;
    const int64_t all_seconds = ((all_days * 24 + hours) * 60 + minutes) * 60 + seconds;
    int64_t r = 0;
    switch (code) {
        case 1: r = all_seconds * 1000000 + micro; break;
        case 2: r = all_seconds; break;
        case 4: r = all_seconds / 60; break;
        case 8: r = all_seconds / 3600; break;
        case 16: r = all_days; break;
        case 32: r = all_days / 7; break;
        // Months, quarters and years come from the year and month parts alone; the days are not
        // turned into months.
        case 64: r = years * 12 + months; break;
        case 128: r = (years * 12 + months) / 3; break;
        case 256: r = years; break;
        default: raise(ctx, -171, "42815", "TIMESTAMPDIFF"); return;
    }
    sqlite3_result_int64(ctx, negative ? -r : r);
}

void fnDayName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    static const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
    Stamp s;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!readStamp(argv[0], s)) {
        raise(ctx, -180, "22007");
        return;
    }
    int64_t days = daysFromCivil(s.y, s.mo, s.d);
    // Same weekday sum as in datePart, without the final 1, since the table starts with Sunday at
    // index 0.
    resultText(ctx, names[((days + 4) % 7 + 7) % 7]);
}
void fnMonthName(sqlite3_context* ctx, int, sqlite3_value** argv) {
    static const char* names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    Stamp s;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!readStamp(argv[0], s)) {
        raise(ctx, -180, "22007");
        return;
    }
    resultText(ctx, names[s.mo - 1]);
}

// Reads a value of any date or time kind and writes it as the wanted kind. A date made into a
// timestamp gets the time 00.00.00 with zero microseconds.
void convertStamp(sqlite3_context* ctx, sqlite3_value* v, DtKind kind) {
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    Stamp s;
    if (!readStamp(v, s)) {
        raise(ctx, -180, "22007", argText(v).substr(0, 30));
        return;
    }
    // A time alone has no date, so the current local date is put in; otherwise the default date
    // 0001-01-01 would show.
    if (kind == DtKind::Timestamp && s.kind == DtKind::Time) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        s.y = tm.tm_year + 1900;
        s.mo = tm.tm_mon + 1;
        s.d = tm.tm_mday;
    }
    s.kind = kind;
    resultText(ctx, stampText(s));
}
void fnDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // An integer is a day number as DAYS returns it, with 1 for 0001-01-01. It must be caught
    // here, as readStamp would take its digits for a date text.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        int y, m, d;
        civilFromDays(sqlite3_value_int64(argv[0]) - 719163, y, m, d);
        Stamp s;
        s.y = y;
        s.mo = m;
        s.d = d;
        s.kind = DtKind::Date;
        resultText(ctx, stampText(s));
        return;
    }
    convertStamp(ctx, argv[0], DtKind::Date);
}
void fnTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
    convertStamp(ctx, argv[0], DtKind::Time);
}
void fnTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc == 2) {
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        // Date and time are joined in the timestamp form and checked as a whole, so a bad half is
        // refused here too.
        std::string t = argText(argv[0]) + "-" + argText(argv[1]);
        std::string out;
        if (normalizeDateTime(t, DtKind::Timestamp, out)) {
            raise(ctx, -180, "22007");
            return;
        }
        resultText(ctx, out);
        return;
    }
    convertStamp(ctx, argv[0], DtKind::Timestamp);
}

void fnChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    DeclType none;
    std::string s = valueText(argv[0], none);
    // An integer second argument sets the exact length in bytes, by cutting or by filling with
    // blanks. One of another type leaves the text as it is.
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        size_t n = static_cast<size_t>(sqlite3_value_int64(argv[1]));
        if (s.size() > n) s.resize(n);
        else s.append(n - s.size(), ' ');
    }
    resultText(ctx, s);
}
void fnDigits(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Num a;
    if (!toNum(ctx, argv[0], a)) return;
    if (a.kind == Num::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    Decimal d = a.asDec();
    // Integers are written with at least 10 digits, decimals with at least as many as their scale.
    // Sign and point are dropped: -12.30 gives 1230, 0.05 gives 05 and 42 gives 0000000042.
    int width = a.kind == Num::Int ? 10 : std::max<int>(static_cast<int>(d.digits.size()), d.scale);
    std::string s = d.digits;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    resultText(ctx, s);
}

// An argument count of -1 registers the function for any number of arguments. The flag tells
// SQLite that equal arguments give equal results, so that it may reuse a result.
struct FnDef {
    const char* name;
    int argc;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

// Server classes of the midrange family.
constexpr uint32_t kMidrangeClasses = 0x4410;

// SQLite enforces the fixed counts, and the functions rely on that: fnLeft reads argv[1] without
// looking at its argument count. One function may stand under several names; LEFT, RIGHT and
// INSERT, which are also SQLite keywords, have a second name with the vyr_ prefix.
const FnDef kFunctions[] = {
    {"vyr_add", 2, fnAdd, true},
    {"vyr_sub", 2, fnSub, true},
    {"vyr_mul", 2, fnMul, true},
    {"vyr_div", 2, fnDiv, true},
    {"vyr_neg", 1, fnNeg, true},
    {"vyr_cmp", 2, fnCmp, true},
    {"vyr_dur", 2, fnDur, true},
    {"vyr_chk_dec", 3, fnChkDec, true},
    {"vyr_chk_int", 2, fnChkInt, true},
    {"vyr_chk_len", 3, fnChkLen, true},
    {"vyr_chk_dt", 2, fnChkDt, true},
    {"vyr_chk_row", -1, fnChkRow, true},
    {"vyr_cast_dec", 3, fnCastDec, true},
    {"vyr_cast_int", 2, fnCastInt, true},
    {"vyr_cast_double", 1, fnCastDouble, true},
    {"vyr_cast_char", 3, fnCastChar, true},
    {"DECIMAL", -1, fnCastDec, true},
    {"DEC", -1, fnCastDec, true},
    {"INTEGER", 1, fnCastInt, true},
    {"INT", 1, fnCastInt, true},
    {"DOUBLE", 1, fnCastDouble, true},
    {"FLOAT", 1, fnCastDouble, true},
    {"REAL", 1, fnCastDouble, true},
    {"VALUE", -1, fnValue, true},
    {"UCASE", 1, fnUcase, true},
    {"LCASE", 1, fnLcase, true},
    {"TRANSLATE", -1, fnTranslate, true},
    {"LOCATE", -1, fnLocate, true},
    {"POSSTR", 2, fnPosstr, true},
    {"STRIP", -1, fnStrip, true},
    {"LEFT", 2, fnLeft, true},
    {"vyr_LEFT", 2, fnLeft, true},
    {"RIGHT", 2, fnRight, true},
    {"vyr_RIGHT", 2, fnRight, true},
    {"REPEAT", 2, fnRepeat, true},
    {"SPACE", 1, fnSpace, true},
    {"INSERT", 4, fnInsert, true},
    {"vyr_INSERT", 4, fnInsert, true},
    {"CONCAT", 2, fnConcat, true},
    {"ASCII", 1, fnAscii, true},
    {"CHR", 1, fnChr, true},
    {"SOUNDEX", 1, fnSoundex, true},
    {"DIFFERENCE", 2, fnDifference, true},
    {"ABS", 1, fnAbs, true},
    {"ABSVAL", 1, fnAbs, true},
    {"SIGN", 1, fnSign, true},
    {"ROUND", -1, fnRound, true},
    {"TRUNCATE", -1, fnTrunc, true},
    {"TRUNC", -1, fnTrunc, true},
    {"CEILING", 1, fnCeil, true},
    {"CEIL", 1, fnCeil, true},
    {"FLOOR", 1, fnFloor, true},
    {"POWER", 2, fnPower, true},
    {"ATAN2", 2, fnAtan2, true},
    {"MOD", 2, fnMod, true},
    {"RAND", -1, fnRand, false},
    {"LOG", 1, math1<dlog>, true},
    {"LN", 1, math1<dlog>, true},
    {"LOG10", 1, math1<dlog10>, true},
    {"EXP", 1, math1<dexp>, true},
    {"SQRT", 1, math1<dsqrt>, true},
    {"SIN", 1, math1<dsin>, true},
    {"COS", 1, math1<dcos>, true},
    {"TAN", 1, math1<dtan>, true},
    {"ASIN", 1, math1<dasin>, true},
    {"ACOS", 1, math1<dacos>, true},
    {"ATAN", 1, math1<datan>, true},
    {"COT", 1, math1<cot>, true},
    {"DEGREES", 1, math1<degrees>, true},
    {"RADIANS", 1, math1<radians>, true},
    {"YEAR", 1, fnYear, true},
    {"MONTH", 1, fnMonth, true},
    {"DAY", 1, fnDay, true},
    {"HOUR", 1, fnHour, true},
    {"MINUTE", 1, fnMinute, true},
    {"SECOND", 1, fnSecond, true},
    {"DAYOFWEEK", 1, fnDayOfWeek, true},
    {"DAYOFYEAR", 1, fnDayOfYear, true},
    {"QUARTER", 1, fnQuarter, true},
    {"WEEK", 1, fnWeek, true},
    {"JULIAN_DAY", 1, fnJulian, true},
    {"MIDNIGHT_SECONDS", 1, fnMidnight, true},
    {"DAYS", 1, fnDays, true},
    {"DAYNAME", 1, fnDayName, true},
    {"MONTHNAME", 1, fnMonthName, true},
    {"DATE", 1, fnDate, true},
    {"TIME", 1, fnTime, true},
    {"TIMESTAMP", -1, fnTimestamp, true},
    {"TIMESTAMP_ISO", 1, fnTimestamp, true},
    {"TIMESTAMPDIFF", 2, fnTimestampDiff, true},
    {"CHAR", -1, fnChar, true},
    {"VARCHAR", -1, fnChar, true},
    {"DIGITS", 1, fnDigits, true},
};

}  // namespace

// Returns the first SQLite error code and stops there, leaving what was registered before it in
// place. The host pointer is stored and not owned, so the host must live as long as the connection
// can run these functions.
int registerServerFunctions(sqlite3* db, FunctionHost* host, uint32_t server_class) {
    int rc = SQLITE_OK;
    for (const FnDef& f : kFunctions) {
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        rc = sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr,
                                        nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    // The midrange family's LOG is the common logarithm (LN is the natural one).
    if ((server_class & kMidrangeClasses) != 0) {
        // This must come after the loop: a second registration with the same name, count and
        // encoding replaces the first.
        rc = sqlite3_create_function_v2(db, "LOG", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        math1<dlog10>, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    // Registers and cursor positions can change between calls, so these two are not marked
    // deterministic.
    rc = sqlite3_create_function_v2(db, "vyr_reg", 1, SQLITE_UTF8, host, fnReg, nullptr, nullptr,
                                    nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "vyr_cursor_rowid", 1, SQLITE_UTF8, host, fnCursorRowid,
                                        nullptr, nullptr, nullptr);
    // These take the place of SQLite's own sum and avg. Both share the step and the inverse and
    // differ only in how sumResult reads the state.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                            nullptr, sumStep, sumFinal, sumValue, sumInverse,
                                            nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_window_function(db, "avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                            nullptr, sumStep, avgFinal, avgValue, sumInverse,
                                            nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "VYRDEC", SQLITE_UTF8, nullptr, decimalCollation);
    return rc;
}

}  // namespace vyrsrv
