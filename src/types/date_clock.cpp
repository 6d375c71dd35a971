// The settable clock behind today's date.
#include "types/date_clock.h"

#include <atomic>

namespace {

// Keeps one process-wide clock function in an atomic pointer; the date reader calls whatever
// function is current and splits the result into local calendar fields.
time_t systemClock() { return std::time(nullptr); }

std::atomic<cli_clock_fn> current_clock{systemClock};

}  // namespace

void CLI_setDateClock(cli_clock_fn clock) {
    // Null is replaced before the store, so the reader can call the pointer unchecked.
    current_clock.store(clock != nullptr ? clock : systemClock, std::memory_order_relaxed);
}

void CLI_todayLocalDate(DATE_STRUCT* out) {
    const time_t now = current_clock.load(std::memory_order_relaxed)();
    struct tm local {};
    localtime_r(&now, &local);
    out->year = static_cast<SQLSMALLINT>(local.tm_year + 1900);
    out->month = static_cast<SQLUSMALLINT>(local.tm_mon + 1);
    out->day = static_cast<SQLUSMALLINT>(local.tm_mday);
}
