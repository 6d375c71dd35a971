// Replacement of numbered markers ("?1", "?2" ...) in a text by values: the
// arguments of an escape template, and the literal values that statement
// execution writes in place of numbered parameter markers.
//
// Markers are replaced in one left-to-right pass, each by its whole number
// ("?1" never matches "?12"); a value written is never searched again, so a
// value that holds marker-like text stays as it is.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

// The value of one marker; null text: the marker stays.
struct cli_marker_value {
    const char* text;
    int32_t length;
};

// Replaces every marker "?n" (1 <= n <= count) of the NUL-terminated `text`
// by values[n - 1]. `room` is the size of the buffer that holds the text, its
// NUL included. With `skip_quoted` markers inside quoted text ('...' or
// "...", read with the code-page map) are left alone. A result that would
// not fit in `room`: -1 with 118 (37000) and the text unchanged; a failed
// allocation: -1 with 120 (S1001).
int16_t CLI_substituteArgs(const cli_marker_value* values, int32_t count, char* text, int32_t room,
                           uint8_t skip_quoted, const uint8_t* map, cli_diag_list* diag);

// Replaces the markers "?n" of `text` outside quoted text by the argument
// (its `length` bytes or SQL_NTS, without the blanks around it).
int16_t CLI_substituteArg(int16_t n, const char* argument, int32_t length, char* text, int32_t room,
                          const uint8_t* map, cli_diag_list* diag);
