// The marker pass of the text preparation: parameter markers counted (and
// numbered on request), control characters outside quoted text made
// blanks, a final semicolon dropped, and under connection switches double
// quotes read as string delimiters, periods after blanks dropped and quoted
// literals turned into graphic literals or driver-bound parameters.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

struct cli_marker_pass_switches {
    uint8_t double_quote_strings;  // "..." is a string: its quotes become '
    uint8_t number_markers;        // markers read "?1", "?2" ...
    uint8_t period_after_blank;    // a "." right after a blank becomes a blank
    uint8_t graphic_literals;      // quoted literals become graphic or bound
};

// Rewrites the NUL-terminated `text` in its buffer of `capacity` bytes (NUL
// included); trailing blanks are cut first. *markers := the markers counted,
// *numbered := the same when markers are numbered (else left as it is).
// Graphic literals need `stmt` (marks and bound parameters go there); with
// the connection's DescribeParam on each eligible literal becomes a marker
// bound to its value, else a literal of double-byte characters (a single-
// byte "%" and "_" allowed, which become the code page's double-byte forms)
// gets the graphic mark "G" in front, at most 32 per text.
// 0; -1 with 118 (37000) when the rewritten text does not fit, or the
// binding's diagnostic.
int16_t CLI_rewriteMarkers(char* text, int32_t capacity, const uint8_t* map,
                           const cli_marker_pass_switches& switches, cli_stmt* stmt,
                           int32_t* markers, int32_t* numbered, cli_diag_list* diag);
