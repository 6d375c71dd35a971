// The two constant tables behind SQLGetInfo: numeric and text answers by
// information type, each row applying to the server classes of its mask.
#pragma once

#include <cstdint>

// Widths of a numeric answer.
constexpr int16_t CLI_INFO_16 = 5;
constexpr int16_t CLI_INFO_32 = 4;

// The type of the rows that end both tables.
constexpr uint16_t CLI_INFO_END = 0xFFFF;

struct cli_info_num {
    uint16_t type;
    uint32_t value;
    int16_t kind;  // CLI_INFO_16 or CLI_INFO_32
    uint32_t mask;
};

struct cli_info_str {
    uint16_t type;
    const char* text;
    uint32_t mask;
};

// Rows of one type stand together, specific masks first and the row for
// every class (mask 0xFFFFFFFF) last: the first row whose mask holds the
// connection's class answers.
extern const cli_info_num cli_info_num_rows[];
extern const cli_info_str cli_info_str_rows[];
