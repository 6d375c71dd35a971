// Prepared INSERT of 100,000 rows in one unit of work and a FETCH of them,
// through the runtime interface alone (rtStartCall ... rtStopCall with
// SQLDAs, as the driver calls it) and beside the same work on the SQLite C
// API; prints the ratio of the two (the median over pairs of passes run
// back to back), whole and per phase. VYRBENCH_PAIRS=1 prints every pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/db_directory.h"
#include "server/srv_database.h"
#include "server/srv_decimal.h"
#include "vyrapp.h"

namespace {

// Runs one insert and fetch workload through the runtime interface and through plain SQLite, and
// compares the times. runtimePass() and rawPass() each build a new database in a temporary folder,
// start the clock after the set-up and return a Pass whose ok flag turns false when the row count
// is wrong. The three benchmark functions call them and report the time the passes measured. Only
// runRatio() also fills the global bests and pair ratios, which main() prints once the benchmarks
// are over, so a filter that leaves it out leaves out the summary too.
constexpr int kRows = 100000;

struct Temp {
    std::string dir;
    Temp() {
        char tmpl[] = "/tmp/vyrsrv-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~Temp() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The fields are filled with eight bytes each, padded with blanks and without a terminator.
// Package and token have to equal the name and token that runtimePass() binds.
cli_program_id programId() {
    cli_program_id p;
    std::memcpy(p.header, "oAABAGAD", 8);
    std::memcpy(p.creator, "NULLID  ", 8);
    std::memcpy(p.package, "SQLL16N3", 8);
    std::memcpy(p.token, "BENCHTOK", 8);
    std::memcpy(p.level, "01111   ", 8);
    return p;
}

// The times of one pass: whole, and per phase.
struct Pass {
    double total = 0, insert = 0, fetch = 0;
    bool ok = true;
};

// Best (least disturbed) time of each side, whole and per phase: a shared
// machine only ever adds time to a run.
struct Best {
    // 0 stands for no pass yet. Each figure is kept by itself, so the three may come from
    // different passes: 10 (6 and 4) and 11 (5 and 6) leave total 10, insert 5 and fetch 4.
    double total = 0, insert = 0, fetch = 0;
    void take(const Pass& p) {
        if (total == 0 || p.total < total) total = p.total;
        if (insert == 0 || p.insert < insert) insert = p.insert;
        if (fetch == 0 || p.fetch < fetch) fetch = p.fetch;
    }
};
Best g_engine, g_raw;
// The ratio of each pair of passes run back to back: both saw about the
// same machine, so the median of these is the steadiest figure.
std::vector<double> g_pair_total, g_pair_insert, g_pair_fetch;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Wraps one runtime call in its own start and stop. The SQLDA goes in as the output list for type
// 25, which the fetch loop uses, and as the input list for the others; without an SQLDA both stay
// 0.
int rtRun(uint16_t type, uint16_t section, cli_sqlda* sqlda, const char* text, SQLCA* ca) {
    static const cli_program_id pgm = programId();
    static cli_runtime_info info = {
        {'S', 'Q', 'L', 'A', 'R', 'T', 'I', 'N'}, 2, 0, {' ', ' ', ' ', ' '}};
    rtStartCall(&pgm, &info, ca);
    uint16_t in = 0, out = 0;
    if (sqlda != nullptr) {
        rtUseSqlda(CLI_LIST_SQLDA, sqlda, 0);
        if (type == 25) out = CLI_LIST_SQLDA;
        else in = CLI_LIST_SQLDA;
    }
    if (text != nullptr) rtSetStatementText(0, text, 0);
    int rc = rtCall(type, section, in, out, 0);
    rtStopCall(0);
    return rc;
}

// The same work as the driver does it: runtime calls with SQLDAs.
Pass runtimePass() {
    Pass pass;
    {
        Temp t;
        setenv("VYRINSTANCE", t.dir.c_str(), 1);
        std::string file = t.dir + "/b.db";
        SQLCA ca;
        vyrsrv::createDatabaseFiles(file, &ca);
        vyrsrv::PackageDef p;
        p.name = "SQLL16N3";
        p.token = "BENCHTOK";
        vyrsrv::bindPackage(file, p, &ca);
        rt_db_dir_record e;
        e.alias = e.database = "BENCH";
        e.file = file;
        std::string error;
        rtDbDirAdd(e, &error);
        char alias[19] = "BENCH";
        rt_host_var var{460, 19, alias, nullptr};
        static const cli_program_id pgm = programId();
        // This call hands over the alias as a host variable and not in an SQLDA, so it cannot go
        // through rtRun() and does the start and stop itself.
        rtStartCall(&pgm, nullptr, &ca);
        rtAllocHostVars(CLI_LIST_INPUT, 1, 2, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, 1, &var, 0);
        if (rtCall(29, 4, CLI_LIST_INPUT, 0, 0) != 0) pass.ok = false;
        rtStopCall(0);
        rtRun(23, 397, nullptr, "CREATE TABLE T (ID INTEGER, NAME VARCHAR(30), AMT DECIMAL(15,2))",
              &ca);
        // Comes before the clock starts; the same call after the insert loop lies inside the
        // insert time, as COMMIT does in rawPass().
        rtRun(21, 0, nullptr, nullptr, &ca);
        auto start = std::chrono::steady_clock::now();
        std::vector<unsigned char> da(CLI_SQLDA_SIZE(3), 0);
        cli_sqlda* in = reinterpret_cast<cli_sqlda*>(da.data());
        std::memcpy(in->sqldaid, CLI_SQLDA_EYE, 8);
        in->sqln = in->sqld = 3;
        int32_t id = 0;
        char name[32];
        uint8_t amt[8];
        int16_t ind[3] = {0, 0, 0};
        // The entries hold addresses, so the loop only rewrites id, name and amt. The length of
        // name leaves out its 2-byte prefix, and that of amt packs precision and scale: 15 | 2 <<
        // 8 is 527, with 15 in the low byte and 2 in the high one.
        in->sqlvar[0] = {497, 4, &id, &ind[0], 0, {}};
        in->sqlvar[1] = {449, 30, name, &ind[1], 0, {}};
        in->sqlvar[2] = {485, static_cast<int16_t>(15 | 2 << 8), amt, &ind[2], 0, {}};
        rtRun(27, 1, nullptr, "INSERT INTO T VALUES (?, ?, ?)", &ca);
        for (int i = 0; i < kRows; ++i) {
            id = i;
            // The text starts after a 2-byte length, copied in with memcpy since name has no
            // int16_t alignment guarantee. Of the 32 bytes 30 remain for text and terminator.
            int n = std::snprintf(name + 2, 30, "name %d", i);
            int16_t n16 = static_cast<int16_t>(n);
            std::memcpy(name, &n16, 2);
            vyrsrv::Decimal d = vyrsrv::decimalFromInt(i);
            // Moves the decimal point without touching the digits: 12345 becomes 123.45, the
            // amount rawPass() writes as text.
            d.scale = 2;
            vyrsrv::packDecimal(d, 15, 2, amt);
            if (rtRun(24, 1, in, nullptr, &ca) != 0) pass.ok = false;
        }
        rtRun(21, 0, nullptr, nullptr, &ca);
        const double inserted = since(start);
        const auto fetch_start = std::chrono::steady_clock::now();
        rtRun(27, 2, nullptr, "SELECT ID, NAME, AMT FROM T", &ca);
        rtRun(26, 2, nullptr, nullptr, &ca);
        // The same SQLDA now receives the rows, over the last values inserted. The loop stops on
        // the end of the data as on an error, so the row count decides whether the pass was good.
        int rows = 0;
        while (rtRun(25, 2, in, nullptr, &ca) == 0) ++rows;
        if (rows != kRows) pass.ok = false;
        rtRun(20, 2, nullptr, nullptr, &ca);
        pass.fetch = since(fetch_start);
        pass.total = since(start);
        pass.insert = inserted;
        rtRun(29, 3, nullptr, nullptr, &ca);
    }
    return pass;
}

Pass rawPass() {
    Pass pass;
    {
        Temp t;
        std::string file = t.dir + "/r.db";
        sqlite3* db;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE T (ID "
                     "INTEGER, NAME VARCHAR(30), AMT TEXT)",
                     nullptr, nullptr, nullptr);
        auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?)", -1, &st, nullptr);
        char name[32], amt[32];
        for (int i = 0; i < kRows; ++i) {
            int n = std::snprintf(name, sizeof name, "name %d", i);
            int m = std::snprintf(amt, sizeof amt, "%d.%02d", i / 100, i % 100);
            sqlite3_bind_int(st, 1, i);
            // The lengths are known from snprintf, which spares SQLite a search for the
            // terminator; it copies the text, since the buffers are reused for the next row.
            sqlite3_bind_text(st, 2, name, n, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, amt, m, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const double inserted = since(start);
        const auto fetch_start = std::chrono::steady_clock::now();
        sqlite3_prepare_v2(db, "SELECT ID, NAME, AMT FROM T", -1, &st, nullptr);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Keeps the compiler from dropping reads whose results nobody uses.
            benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            ++rows;
        }
        sqlite3_finalize(st);
        pass.fetch = since(fetch_start);
        pass.total = since(start);
        pass.insert = inserted;
        if (rows != kRows) pass.ok = false;
        sqlite3_close(db);
    }
    return pass;
}

// Each side alone, timed by its own pass (set-up left out).
void runRuntime(benchmark::State& state) {
    for (auto _ : state) {
        Pass p = runtimePass();
        if (!p.ok) state.SkipWithError("runtime pass failed");
        // Reports the pass's own measure, because the loop around it also contains the set-up and
        // clean-up.
        state.SetIterationTime(p.total);
    }
}

void runRaw(benchmark::State& state) {
    for (auto _ : state) {
        Pass p = rawPass();
        if (!p.ok) state.SkipWithError("raw pass failed");
        state.SetIterationTime(p.total);
    }
}

// The ratio: the two sides in turn, so that a slower phase of the machine
// falls on both.
void runRatio(benchmark::State& state) {
    for (auto _ : state) {
        Pass e = runtimePass();
        Pass r = rawPass();
        if (!e.ok || !r.ok) state.SkipWithError("pass failed");
        g_engine.take(e);
        g_raw.take(r);
        // Above 1 the runtime interface was slower: 150 ms against 100 ms gives 1.5.
        g_pair_total.push_back(e.total / r.total);
        g_pair_insert.push_back(e.insert / r.insert);
        g_pair_fetch.push_back(e.fetch / r.fetch);
        if (std::getenv("VYRBENCH_PAIRS") != nullptr) {
            std::printf(
                "pair: runtime %.1f ms (insert %.1f, fetch %.1f), raw %.1f ms (insert %.1f, fetch "
                "%.1f)\n",
                e.total * 1e3, e.insert * 1e3, e.fetch * 1e3, r.total * 1e3, r.insert * 1e3,
                r.fetch * 1e3);
        }
        state.SetIterationTime(e.total + r.total);
    }
}

}  // namespace

BENCHMARK(runRuntime)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(runRaw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// An odd count makes the median one real pair, the sixth of eleven in order.
BENCHMARK(runRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both stay 0 when runRatio() was not among the benchmarks run.
    if (g_raw.total > 0 && g_engine.total > 0) {
        std::printf("best of each side: runtime interface %.1f ms, raw SQLite %.1f ms\n",
                    g_engine.total * 1e3, g_raw.total * 1e3);
        std::printf("median of %zu pairs: insert %.2f, fetch %.2f\n", g_pair_total.size(),
                    median(g_pair_insert), median(g_pair_fetch));
        std::printf("runtime interface / raw SQLite: %.2f\n", median(g_pair_total));
    }
    benchmark::Shutdown();
    return 0;
}
