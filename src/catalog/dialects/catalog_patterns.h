// Kinds of the name arguments of a catalog query: a pattern with a wildcard
// (compared with LIKE), no restriction (absent, or exactly "%"), or a plain
// name (compared for equality). The family modules choose their static
// sections and build their predicates by these kinds.
#pragma once

#include <cstdint>

using cli_pattern_kind = int16_t;

constexpr cli_pattern_kind CLI_PATTERN_LIKE = 1;
constexpr cli_pattern_kind CLI_PATTERN_ALL = 2;
constexpr cli_pattern_kind CLI_PATTERN_EXACT = 3;

// 1 when the pattern holds a wildcard: '%' or, with `underscore_is_wildcard`,
// '_'; among double-byte characters the code page's double-byte percent
// sign and underscore. Characters are read whole over the code-page map (a
// trail byte is never taken for a wildcard); characters of three or four
// bytes are never wildcards; no escape character is honoured. Null: 0.
uint8_t CLI_patternHasWildcard(const char* pattern, uint32_t code_page, const uint8_t* map,
                               uint8_t underscore_is_wildcard);

// The kind of one name argument: null or exactly "%" ALL; no wildcard EXACT
// (the empty name too); any other pattern LIKE.
cli_pattern_kind CLI_classifySearchPattern(const char* pattern, uint32_t code_page,
                                           const uint8_t* map, uint8_t underscore_is_wildcard);
