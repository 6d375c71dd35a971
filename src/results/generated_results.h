// Result sets the driver builds itself (SQLGetTypeInfo and the catalog
// functions): the statement is described from a static column template, and
// each fetch asks the row builder of its result-source kind to put the next
// row into the output SQLDA, which the ordinary fetch then hands to the
// application's buffers.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// One result column of a driver-built result.
struct cli_col_template {
    const char* name;    // at most 30 characters
    int16_t sqlda_type;  // odd when nullable
    int16_t length;      // -1: the 16-bit SQLGetInfo answer of info_type
    uint16_t info_type;
};

// Describes the statement's result from `count` template rows: an output
// SQLDA and column descriptors, character columns widened by the
// connection's code-page expansion factor, bindings examined anew at the
// next fetch. 0, or -1 with S1001.
int16_t CLI_describeGeneratedResult(cli_stmt* stmt, int16_t count, const cli_col_template* columns,
                                    cli_diag_list* diag);

// The next row of a driver-built result from the builder of the statement's
// result-source kind, with the connection's output NTS on meanwhile: 0, 1 (a
// value cut), 100 (no more rows) or -1.
int16_t CLI_fetchGeneratedRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// The setters of a row being built. A text goes after the length prefix of
// a varying variable, blank-padded in a fixed one, cut (01004, 1) to the
// variable's length. Numbers are stored by the variable's type: 480 as a
// double, 496 as 32 bits, 500 as the low 16 bits; any other type is not
// written. The null indicator, when there is one, becomes 0.
int16_t CLI_setCharResultColumn(cli_sqlvar* var, const char* text, cli_diag_list* diag);
void CLI_setShortResultColumn(cli_sqlvar* var, int16_t value);
void CLI_setLongResultColumn(cli_sqlvar* var, int32_t value);
// A null value: indicator -1.
void CLI_setNullResultColumn(cli_sqlvar* var);
