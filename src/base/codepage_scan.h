// The code-page map and the one scanner through which every search of text
// in the client code page reads characters whole, so that a trail byte that
// looks like a quote, blank or wildcard is never taken for one.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"

// 256 entries of two bytes, by first byte b: map[2b] the character class
// (not read by the driver), map[2b + 1] the byte length (0 or 1 = single, 2
// to 4) of a character beginning with b.
constexpr uint32_t CLI_CODEPAGE_MAP_SIZE = 512;
using cli_codepage_map = uint8_t[CLI_CODEPAGE_MAP_SIZE];

// A map with the code page it belongs to.
struct cli_codepage_holder {
    uint8_t* map;
    uint32_t code_page;
};

constexpr uint32_t CLI_CP_UTF8 = 1208;
constexpr uint32_t CLI_CP_LATIN1 = 819;
constexpr uint32_t CLI_CP_SJIS = 943;

// Allocates the 512-byte map into the holder and fills it for the holder's
// code page. -1 with 120 (S1001) when the allocation fails; -1 with 119
// (58004) when the code-page service fails (the map stays in the holder,
// its owner frees it). Else 0.
int CLI_loadCodePageMap(cli_codepage_holder* holder, cli_diag_list* diag);
// The same for a map pointer and code page kept apart (the environment block).
int CLI_loadCodePageMap(uint8_t** map, uint32_t code_page, cli_diag_list* diag);
// Frees the holder's map.
void CLI_freeCodePageMap(cli_codepage_holder* holder);

// Reads one character at *cursor and advances past it. A lead byte is taken
// with its trail bytes only when every trail byte is valid for the map's
// code page (a UTF-8 map: 0x80-0xBF; a double-byte map: 0x40-0x7E,
// 0x80-0xFC); otherwise the lead byte is taken alone, so a malformed byte
// never hides the next one, and the cursor never moves past the terminating
// NUL. first..fourth receive the character's bytes (second..fourth may be
// null), *length its byte length. True when the character is the NUL.
bool CLI_nextChar(const uint8_t* map, const char** cursor, uint8_t* first, uint8_t* second,
                  uint8_t* third, uint8_t* fourth, int16_t* length);

// 1 when the upper-case keyword has exactly n characters and the first n
// text bytes, upper-cased, equal it; else 0.
int CLI_matchKeyword(const char* keyword, const char* text, SQLLEN n);

// The double-byte percent sign and underscore of a code page, 00 00 for a
// page without them.
void CLI_getDbcsPercent(uint8_t out[2], uint32_t code_page);
void CLI_getDbcsUnderscore(uint8_t out[2], uint32_t code_page);
