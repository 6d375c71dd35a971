// Parameter values written into the statement text as literals, for a
// statement whose prepare was postponed because its markers were numbered
// (SQL_REPLACE_PARAM_VALUE).
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// With one parameter row, `markers_only` 0 and every bound parameter of a
// type that has a literal form, the values of the first row's input SQLDA
// are written as literals in place of the numbered markers: the text to run
// is then in the connection's internal-SQL buffer, the statement's own text
// keeps its markers for the next execution, and the prepare stays
// postponed. Otherwise the markers become plain "?" again in the statement
// text and the statement is prepared in full (the result is the prepare
// step's). 0, 1, 2 or -1.
int16_t CLI_inlineCallParamLiterals(cli_stmt* stmt, uint8_t markers_only, SQLCA* sqlca,
                                    cli_diag_list* diag);

// Every numbered marker of the statement text becomes a plain "?" again:
// the statement's values travel in its input SQLDAs from now on. 0 or -1.
int16_t CLI_unnumberMarkers(cli_stmt* stmt, cli_diag_list* diag);
