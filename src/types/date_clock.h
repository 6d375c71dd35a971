// The clock that "today" is read from when a time becomes a timestamp. Tests
// set it; by default it is the system clock.
#pragma once

#include <ctime>

#include <sqlext.h>

using cli_clock_fn = time_t (*)();

// Makes `clock` the source of the current time; null restores the system
// clock.
void CLI_setDateClock(cli_clock_fn clock);

// Today's date in the local time zone.
void CLI_todayLocalDate(DATE_STRUCT* out);
