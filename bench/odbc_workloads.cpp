// The same workloads on three sides, in one run: this driver through the
// unixODBC driver manager, Debian's SQLite ODBC driver (libsqliteodbc)
// through the same driver manager, and the SQLite C API directly.
//
//   insert  a prepared INSERT of 200,000 rows (INTEGER, VARCHAR(20),
//           DECIMAL(9,2), DATE) in one transaction
//   fetch   a full fetch of them with 4 bound columns
//   point   20,000 prepared point queries by primary key
//
// Each round runs every side once, the order of the sides turning from
// round to round; the figures are each side's median rows per second over
// the rounds, and the ratios of this driver to the two others.
//
//   bench_odbc_workloads [--rounds N] [--rows N] [--points N] [--sides LIST]
//
// LIST names the sides to run, separated by commas (vyrcli, sqliteodbc,
// capi); all three by default. A ratio to a side not run is not shown.
//
// The SQLite sides use the journal mode and synchronous setting of the
// local server (WAL, NORMAL). Everything lives in a temporary directory
// that is removed at the end.

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times inserts, a full scan and key lookups on up to three database paths and prints their rates.
// main() calls setUp() for the folder and environment, draws one list of keys and hands it to the
// run() of each chosen side, in an order that shifts from round to round. Each run() creates
// BENCH, then fills, scans and queries it in that order, since the later steps check their counts
// against the rows the insert wrote. Row generator and SQL texts are shared, so the sides get
// equal input. Errors travel as exceptions to main(), which then returns 1.
struct Settings {
    int rounds = 5;
    int rows = 200000;
    int points = 20000;
    bool sides[3] = {true, true, true};  // vyrcli, sqliteodbc, capi
};

// The index of a side means the same here, in Settings::sides and in the arrays names, runs and
// rate of main(), so the order must change in all of them together.
const char* const kSideNames[3] = {"vyrcli", "sqliteodbc", "capi"};

const char kSqliteOdbcDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

std::string binaryDir() {
    const char* dir = std::getenv("VYR_BINARY_DIR");
    return dir != nullptr && *dir != '\0' ? dir : VYR_BINARY_DIR;
}

// ---- The rows ------------------------------------------------------------------

struct Row {
    int id;
    char name[21];
    char amount[16];  // DECIMAL(9,2) as text
    int year, month, day;
};

// Derives the whole row from i, so the sides can build equal rows without storing them. For i = 1
// the name is name-0000001, the amount 79.19 and the date 2001-02-02.
Row rowOf(int i) {
    Row r;
    r.id = i;
    std::snprintf(r.name, sizeof r.name, "name-%07d", i);
    // The product is taken in 64 bits because it passes the int range from i = 271182 on. The
    // remainder keeps the amount at or below 999999.99, within DECIMAL(9,2): 200000 gives
    // 1583800000, then 83800000 cents, written as 838000.00.
    const int cents = static_cast<int>((static_cast<long long>(i) * 7919) % 100000000);
    std::snprintf(r.amount, sizeof r.amount, "%d.%02d", cents / 100, cents % 100);
    r.year = 2000 + i % 25;
    r.month = 1 + i % 12;
    // Days stop at 28, so the date exists in every month, February included.
    r.day = 1 + i % 28;
    return r;
}

// The seed is fixed, so repeated runs with equal settings query the same keys. Keys lie in 1 to
// rows, the exact range insert() writes, so each lookup must find its row; a key may come up more
// than once.
std::vector<int> pointIds(const Settings& s) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, s.rows);
    std::vector<int> ids(static_cast<size_t>(s.points));
    for (int& id : ids) id = pick(random);
    return ids;
}

const char kCreate[] =
    "CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
    "AMOUNT DECIMAL(9,2), DAY DATE)";
const char kInsert[] = "INSERT INTO BENCH (ID, NAME, AMOUNT, DAY) VALUES (?, ?, ?, ?)";
const char kSelectAll[] = "SELECT ID, NAME, AMOUNT, DAY FROM BENCH";
const char kSelectOne[] = "SELECT NAME, AMOUNT FROM BENCH WHERE ID = ?";

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timings {
    double insert = 0, fetch = 0, point = 0;  // seconds
};

// ---- An ODBC side ----------------------------------------------------------------

class OdbcSide {
public:
    explicit OdbcSide(std::string dsn) : dsn_(std::move(dsn)) {}

    // One complete round, from connecting to disconnecting, so no connection or prepared statement
    // is carried into the next. All steps share the one handle stmt_, which means each must leave
    // it without an open cursor, parameters or bound columns for the next.
    Timings run(const Settings& s, const std::vector<int>& ids) {
        connect();
        exec("DROP TABLE BENCH", true);
        exec(kCreate);
        commit();
        Timings t;
        t.insert = insert(s);
        t.fetch = fetchAll(s);
        t.point = pointQueries(ids);
        exec("DROP TABLE BENCH");
        commit();
        disconnect();
        return t;
    }

private:
    // Turns a failed return code into an exception with the first diagnostic record. type and
    // handle must belong together: a failed allocation is reported on the parent, so SQLAllocStmt
    // is checked with dbc_. The buffers start zeroed and read as empty strings if no record can be
    // had.
    void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return;
        SQLCHAR state[6] = {}, text[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
        throw std::runtime_error(dsn_ + ": " + what + ": " + reinterpret_cast<char*>(state) + " " +
                                 reinterpret_cast<char*>(text));
    }
    void checkStmt(SQLRETURN rc, const char* what) { check(rc, SQL_HANDLE_STMT, stmt_, what); }

    void connect() {
        check(SQLAllocEnv(&env_), SQL_HANDLE_ENV, env_, "SQLAllocEnv");
        check(SQLAllocConnect(env_, &dbc_), SQL_HANDLE_ENV, env_, "SQLAllocConnect");
        check(SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(dsn_.data()), SQL_NTS, nullptr, 0,
                         nullptr, 0),
              SQL_HANDLE_DBC, dbc_, "SQLConnect");
        // Manual commit is what puts all inserts into one transaction; with autocommit each
        // SQLExecute would commit by itself.
        check(SQLSetConnectOption(dbc_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_HANDLE_DBC, dbc_,
              "SQL_AUTOCOMMIT");
        check(SQLAllocStmt(dbc_, &stmt_), SQL_HANDLE_DBC, dbc_, "SQLAllocStmt");
    }
    // Frees the handles in reverse order, children first. In manual-commit mode SQLDisconnect
    // refuses while a transaction is open, so run() commits before it gets here.
    void disconnect() {
        SQLFreeStmt(stmt_, SQL_DROP);
        SQLDisconnect(dbc_);
        SQLFreeConnect(dbc_);
        SQLFreeEnv(env_);
    }
    void exec(const char* sql, bool may_fail = false) {
        const SQLRETURN rc = SQLExecDirect(stmt_, (SQLCHAR*)sql, SQL_NTS);
        if (!may_fail) checkStmt(rc, sql);
        SQLFreeStmt(stmt_, SQL_CLOSE);
    }
    void commit() { check(SQLTransact(env_, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "COMMIT"); }

    // Binds the parameters once and then only changes the variables behind them: the driver reads
    // the bound addresses at each SQLExecute. The time covers prepare, binding, all executions and
    // the commit, as the C API side covers its counterparts.
    double insert(const Settings& s) {
        Row row{};
        // SQL_NTS makes the driver take the text up to its terminator. For the fixed-size types 0
        // merely says that the value is not null.
        SQLLEN name_length = SQL_NTS, amount_length = SQL_NTS, id_length = 0, day_length = 0;
        DATE_STRUCT day{};
        const auto start = std::chrono::steady_clock::now();
        checkStmt(SQLPrepare(stmt_, (SQLCHAR*)kInsert, SQL_NTS), "prepare insert");
        checkStmt(SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0,
                                   &row.id, 0, &id_length),
                  "bind id");
        checkStmt(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                                   row.name, sizeof row.name, &name_length),
                  "bind name");
        checkStmt(SQLBindParameter(stmt_, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 9, 2,
                                   row.amount, sizeof row.amount, &amount_length),
                  "bind amount");
        checkStmt(SQLBindParameter(stmt_, 4, SQL_PARAM_INPUT, SQL_C_DATE, SQL_DATE, 10, 0, &day, 0,
                                   &day_length),
                  "bind day");
        for (int i = 1; i <= s.rows; ++i) {
            // Assigns into the existing object, so the addresses bound above stay valid. The date
            // needs its own DATE_STRUCT, because Row keeps its parts as int.
            row = rowOf(i);
            day.year = static_cast<SQLSMALLINT>(row.year);
            day.month = static_cast<SQLUSMALLINT>(row.month);
            day.day = static_cast<SQLUSMALLINT>(row.day);
            checkStmt(SQLExecute(stmt_), "insert");
        }
        commit();
        const double t = seconds(start);
        // The bindings point at locals of this method and have to go before it returns.
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        SQLFreeStmt(stmt_, SQL_CLOSE);
        return t;
    }

    double fetchAll(const Settings& s) {
        SQLINTEGER id = 0;
        char name[21], amount[16];
        DATE_STRUCT day{};
        SQLLEN lengths[4];
        long long ids = 0, rows = 0;
        const auto start = std::chrono::steady_clock::now();
        checkStmt(SQLExecDirect(stmt_, (SQLCHAR*)kSelectAll, SQL_NTS), "select all");
        checkStmt(SQLBindCol(stmt_, 1, SQL_C_LONG, &id, 0, &lengths[0]), "bind 1");
        checkStmt(SQLBindCol(stmt_, 2, SQL_C_CHAR, name, sizeof name, &lengths[1]), "bind 2");
        checkStmt(SQLBindCol(stmt_, 3, SQL_C_CHAR, amount, sizeof amount, &lengths[2]), "bind 3");
        checkStmt(SQLBindCol(stmt_, 4, SQL_C_DATE, &day, 0, &lengths[3]), "bind 4");
        SQLRETURN rc;
        // Only a plain success counts as a row. SQL_SUCCESS_WITH_INFO, for instance after a
        // cut-off value, ends the loop too; check() accepts that code, and the row count below
        // then fails.
        while ((rc = SQLFetch(stmt_)) == SQL_SUCCESS) {
            ids += id;
            ++rows;
        }
        if (rc != SQL_NO_DATA_FOUND) checkStmt(rc, "fetch");
        const double t = seconds(start);
        SQLFreeStmt(stmt_, SQL_CLOSE);
        SQLFreeStmt(stmt_, SQL_UNBIND);
        commit();
        // Taken as 64 bits, because the product below outgrows int: 200000 * 200001 / 2 is
        // 20000100000. Comparing the sum as well as the count notices a row read twice in place of
        // another.
        const long long n = s.rows;
        if (rows != n || ids != n * (n + 1) / 2)
            throw std::runtime_error(dsn_ + ": the full fetch did not read every row");
        return t;
    }

    double pointQueries(const std::vector<int>& ids) {
        SQLINTEGER key = 0;
        SQLLEN key_length = 0, lengths[2];
        char name[21], amount[16];
        size_t found = 0;
        const auto start = std::chrono::steady_clock::now();
        checkStmt(SQLPrepare(stmt_, (SQLCHAR*)kSelectOne, SQL_NTS), "prepare point");
        checkStmt(SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key,
                                   0, &key_length),
                  "bind key");
        checkStmt(SQLBindCol(stmt_, 1, SQL_C_CHAR, name, sizeof name, &lengths[0]), "bind 1");
        checkStmt(SQLBindCol(stmt_, 2, SQL_C_CHAR, amount, sizeof amount, &lengths[1]), "bind 2");
        for (int id : ids) {
            key = id;
            checkStmt(SQLExecute(stmt_), "point query");
            const SQLRETURN rc = SQLFetch(stmt_);
            if (rc == SQL_SUCCESS) ++found;
            else if (rc != SQL_NO_DATA_FOUND) checkStmt(rc, "point fetch");
            // An open cursor would make the next SQLExecute fail. SQL_CLOSE leaves the prepared
            // statement and both kinds of binding in place.
            SQLFreeStmt(stmt_, SQL_CLOSE);
        }
        const double t = seconds(start);
        SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
        SQLFreeStmt(stmt_, SQL_UNBIND);
        commit();
        if (found != ids.size()) throw std::runtime_error(dsn_ + ": a point query found no row");
        return t;
    }

    std::string dsn_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// ---- The SQLite C API ---------------------------------------------------------------

class SqliteSide {
public:
    explicit SqliteSide(std::string path) : path_(std::move(path)) {}

    Timings run(const Settings& s, const std::vector<int>& ids) {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) fail("open");
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; DROP TABLE IF EXISTS BENCH;");
        exec(kCreate);
        Timings t;
        t.insert = insert(s);
        t.fetch = fetchAll(s);
        t.point = pointQueries(ids);
        exec("DROP TABLE BENCH");
        sqlite3_close(db_);
        db_ = nullptr;
        return t;
    }

private:
    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(std::string("SQLite C API: ") + what + ": " +
                                 (db_ != nullptr ? sqlite3_errmsg(db_) : "no database"));
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    // The caller owns the statement and must finalize it before run() closes the database, since
    // sqlite3_close refuses while a statement is left.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail(sql);
        return st;
    }

    double insert(const Settings& s) {
        const auto start = std::chrono::steady_clock::now();
        // Without the explicit BEGIN SQLite would commit after each row.
        exec("BEGIN");
        sqlite3_stmt* st = prepare(kInsert);
        char day[11];
        for (int i = 1; i <= s.rows; ++i) {
            const Row row = rowOf(i);
            std::snprintf(day, sizeof day, "%04d-%02d-%02d", row.year, row.month, row.day);
            sqlite3_bind_int(st, 1, row.id);
            // SQLITE_TRANSIENT makes SQLite copy the text at once, since row ends with this pass
            // of the loop and day is overwritten in the next.
            sqlite3_bind_text(st, 2, row.name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, row.amount, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, day, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE) fail("insert");
            // A statement that has been stepped takes new bindings only after a reset.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("COMMIT");
        return seconds(start);
    }

    double fetchAll(const Settings& s) {
        long long ids = 0, rows = 0;
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* st = prepare(kSelectAll);
        char name[21], amount[16], day[11];
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ids += sqlite3_column_int(st, 0);
            // The text pointers are valid only until the next step. Copying them into buffers
            // gives this side the same kind of work that bound columns cost the ODBC sides.
            std::snprintf(name, sizeof name, "%s", sqlite3_column_text(st, 1));
            std::snprintf(amount, sizeof amount, "%s", sqlite3_column_text(st, 2));
            std::snprintf(day, sizeof day, "%s", sqlite3_column_text(st, 3));
            ++rows;
        }
        if (rc != SQLITE_DONE) fail("fetch");
        sqlite3_finalize(st);
        const double t = seconds(start);
        const long long n = s.rows;
        if (rows != n || ids != n * (n + 1) / 2)
            throw std::runtime_error("SQLite C API: the full fetch did not read every row");
        return t;
    }

    double pointQueries(const std::vector<int>& ids) {
        size_t found = 0;
        char name[21], amount[16];
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* st = prepare(kSelectOne);
        for (int id : ids) {
            sqlite3_bind_int(st, 1, id);
            // One step is enough, since the primary key matches at most one row.
            if (sqlite3_step(st) == SQLITE_ROW) {
                std::snprintf(name, sizeof name, "%s", sqlite3_column_text(st, 0));
                std::snprintf(amount, sizeof amount, "%s", sqlite3_column_text(st, 1));
                ++found;
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        const double t = seconds(start);
        if (found != ids.size())
            throw std::runtime_error("SQLite C API: a point query found no row");
        return t;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
};

// ---- Set-up and report ---------------------------------------------------------------

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A temporary instance for this driver with the database BENCH, and a
// driver-manager configuration naming both ODBC drivers.
std::string setUp() {
    char pattern[] = "/tmp/vyrcli-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    const std::string dir = pattern;
    // These variables must be set before the first connection and before vyrdb is started, which
    // inherits them. ODBCSYSINI is the folder where unixODBC looks for odbcinst.ini, while ODBCINI
    // names the data source file itself.
    setenv("VYRINSTANCE", dir.c_str(), 1);
    setenv("VYRCLIINIPATH", dir.c_str(), 1);
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    std::filesystem::copy(binaryDir() + "/lib/bnd", dir + "/bnd");
    writeFile(dir + "/vyrcli.ini", "");
    writeFile(dir + "/odbcinst.ini",
              "[VYRCLI]\nDriver=" + binaryDir() +
                  "/lib/libvyrcli.so\n[SQLite3]\nDriver=" + kSqliteOdbcDriver + "\n");
    // The section names are the DSNs main() passes to the two OdbcSide objects, and each Driver
    // value refers to a section of odbcinst.ini above.
    writeFile(dir + "/odbc.ini",
              "[BENCH]\nDriver=VYRCLI\n[SQLITEBENCH]\nDriver=SQLite3\nDatabase=" + dir +
                  "/odbc.db\nJournalMode=WAL\nSyncPragma=NORMAL\n");
    const std::string create = binaryDir() + "/bin/vyrdb create BENCH >/dev/null";
    if (std::system(create.c_str()) != 0) throw std::runtime_error("vyrdb create failed");
    return dir;
}

// Sorts its own copy. An even count gives the mean of the middle two: 1, 2, 3, 4 gives 2.5. The
// list must not be empty, which main() checks first.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Reads the arguments as pairs of name and value. An unknown name, a last name without a value and
// a number that is not positive are skipped, leaving the defaults.
Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--sides") == 0) {
            // Commas around both list and name make find() match whole names only. For vyrcli,capi
            // the text ,vyrcli,capi, contains ,vyrcli, and ,capi, but not ,sqliteodbc, so the
            // flags become true, false, true.
            const std::string list = std::string(",") + argv[i + 1] + ",";
            for (int side = 0; side < 3; ++side)
                s.sides[side] =
                    list.find(std::string(",") + kSideNames[side] + ",") != std::string::npos;
            continue;
        }
        const int value = std::atoi(argv[i + 1]);
        if (value <= 0) continue;
        if (std::strcmp(argv[i], "--rounds") == 0) s.rounds = value;
        else if (std::strcmp(argv[i], "--rows") == 0) s.rows = value;
        else if (std::strcmp(argv[i], "--points") == 0) s.points = value;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    std::string dir;
    try {
        dir = setUp();
        const std::vector<int> ids = pointIds(settings);
        const char* names[3] = {"vyrcli (unixODBC)", "libsqliteodbc (unixODBC)", "SQLite C API"};
        OdbcSide vyrcli("BENCH");
        OdbcSide sqliteodbc("SQLITEBENCH");
        SqliteSide capi(dir + "/capi.db");
        std::vector<Timings> runs[3];
        for (int round = 0; round < settings.rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                // Round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2 runs 2, 0, 1, so no side
                // always has the first place.
                const int side = (round + k) % 3;
                if (!settings.sides[side]) continue;
                Timings t = side == 0   ? vyrcli.run(settings, ids)
                            : side == 1 ? sqliteodbc.run(settings, ids)
                                        : capi.run(settings, ids);
                runs[side].push_back(t);
            }
            std::fprintf(stderr, "round %d of %d done\n", round + 1, settings.rounds);
        }
        struct Workload {
            const char* name;
            double Timings::*time;
            int rows;
        };
        const Workload workloads[] = {
            {"insert", &Timings::insert, settings.rows},
            {"fetch", &Timings::fetch, settings.rows},
            {"point", &Timings::point, settings.points},
        };
        std::printf("rows per second, median of %d rounds (%d rows, %d point queries)\n",
                    settings.rounds, settings.rows, settings.points);
        std::printf("%-8s %22s %26s %16s %12s %12s\n", "workload", names[0], names[1], names[2],
                    "vs odbc", "vs C API");
        for (const Workload& w : workloads) {
            // A rate of 0 marks a side that was not run, and the ratios test for it before
            // dividing.
            double rate[3] = {0, 0, 0};
            for (int side = 0; side < 3; ++side) {
                std::vector<double> rates;
                for (const Timings& t : runs[side]) rates.push_back(w.rows / (t.*w.time));
                if (!rates.empty()) rate[side] = median(rates);
            }
            std::printf("%-8s %22.0f %26.0f %16.0f %12.2f %12.2f\n", w.name, rate[0], rate[1],
                        rate[2], rate[1] > 0 ? rate[0] / rate[1] : 0.0,
                        rate[2] > 0 ? rate[0] / rate[2] : 0.0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "odbc_workloads: %s\n", e.what());
        if (!dir.empty()) std::filesystem::remove_all(dir);
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
