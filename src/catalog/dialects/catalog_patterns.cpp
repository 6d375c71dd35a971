// Pattern kinds of catalog name arguments.

#include "catalog/dialects/catalog_patterns.h"

#include "base/codepage_scan.h"

// Decides how a catalog name argument restricts a query. The wildcard scan steps through the
// pattern one whole character at a time until it meets a wildcard or CLI_nextChar finds no further
// character. The classifier builds on that scan, so both must be given the same code page, map and
// underscore setting.
uint8_t CLI_patternHasWildcard(const char* pattern, uint32_t code_page, const uint8_t* map,
                               uint8_t underscore_is_wildcard) {
    if (pattern == nullptr) return 0;
    uint8_t percent[2] = {0, 0};
    uint8_t underscore[2] = {0, 0};
    bool looked_up = false;
    const char* cursor = pattern;
    for (;;) {
        uint8_t first = 0;
        uint8_t second = 0;
        int16_t length = 1;
        if (CLI_nextChar(map, &cursor, &first, &second, nullptr, nullptr, &length)) return 0;
        if (length <= 1) {
            if (first == '%' || (underscore_is_wildcard && first == '_')) return 1;
            continue;
        }
        if (length != 2) continue;
        // The double-byte signs are fetched at the first double-byte character, so a pattern of
        // single-byte characters costs no lookup.
        if (!looked_up) {
            CLI_getDbcsPercent(percent, code_page);
            CLI_getDbcsUnderscore(underscore, code_page);
            looked_up = true;
        }
        // A page without them has 00 00, which no double-byte character is.
        if (first == percent[0] && second == percent[1] && percent[0] != 0) return 1;
        if (underscore_is_wildcard && first == underscore[0] && second == underscore[1] &&
            underscore[0] != 0)
            return 1;
    }
}

cli_pattern_kind CLI_classifySearchPattern(const char* pattern, uint32_t code_page,
                                           const uint8_t* map, uint8_t underscore_is_wildcard) {
    if (pattern == nullptr) return CLI_PATTERN_ALL;
    if (!CLI_patternHasWildcard(pattern, code_page, map, underscore_is_wildcard))
        return CLI_PATTERN_EXACT;
    // Only a lone "%" lifts the restriction; "%%" has a wildcard too but stays LIKE.
    if (pattern[0] == '%' && pattern[1] == '\0') return CLI_PATTERN_ALL;
    return CLI_PATTERN_LIKE;
}
