// The tables of the escape-clause translator: the escape delimiters, the
// keywords and scalar functions with one template per server-class set, the
// COUNT keyword, and the intervals of TIMESTAMPADD and TIMESTAMPDIFF; with
// the look-ups that read them.
#pragma once

#include <cstdint>

#include "base/frame_types.h"

// One row: a keyword, its template (a question mark followed by the number
// n stands for argument n), the function id in the upper 16 bits and the
// argument count in the lower 16 bits of `id_args`, and the classes the row
// holds for (0: every class).
struct cli_escape_entry {
    const char* keyword;
    const char* templ;
    uint32_t id_args;
    uint32_t class_mask;
};

constexpr uint16_t CLI_ESC_ANY_ARGS = 65535;

inline uint16_t CLI_escapeId(const cli_escape_entry* e) {
    return static_cast<uint16_t>(e->id_args >> 16);
}
inline uint16_t CLI_escapeArgCount(const cli_escape_entry* e) {
    return static_cast<uint16_t>(e->id_args & 0xFFFF);
}

// Ids of the keywords that are not scalar functions, and of the functions
// the translator treats apart.
enum : uint16_t {
    CLI_ESC_OPEN = 1,
    CLI_ESC_CLOSE = 2,
    CLI_ESC_DATE = 3,
    CLI_ESC_TIME = 4,
    CLI_ESC_TIMESTAMP = 5,
    CLI_ESC_REPEAT = 12,
    CLI_ESC_CURDATE = 17,
    CLI_ESC_CURTIME = 18,
    CLI_ESC_NOW = 23,
    CLI_ESC_DATABASE = 26,
    CLI_ESC_USER = 28,
    CLI_ESC_PI = 42,
    CLI_ESC_FN = 43,
    CLI_ESC_COUNT = 44,
    CLI_ESC_CALL = 45,
    CLI_ESC_RETURN_CALL = 46,
    CLI_ESC_RAND = 52,
    CLI_ESC_TIMESTAMPADD = 62,
    CLI_ESC_TIMESTAMPDIFF = 63,
    CLI_ESC_LOCATE = 68,
    CLI_ESC_OJ = 72,
    CLI_ESC_ESCAPE = 73,
    CLI_ESC_CONVERT = 76,
};

// The six delimiter rows ("--(*", "--*(", "*)--", ")*--", "{", "}").
extern const cli_escape_entry cli_escape_delimiters[];
// The delimiters, then every keyword and function, ended by a null row.
extern const cli_escape_entry cli_escape_keywords[];
// COUNT alone, for the COUNT rewrite.
extern const cli_escape_entry cli_escape_count_keyword[];

// The first row of `table` (up to its null row) whose keyword is exactly the
// `length` bytes of `text` and whose mask is 0 or holds `server_class`. With
// `upper_first` the text is compared upper-cased (the text itself is left as
// it is). True and *entry := the row; false and *entry := null otherwise.
bool CLI_findEscapeKeyword(const char* text, int32_t length, uint32_t server_class,
                           uint8_t upper_first, const cli_escape_entry* table,
                           const cli_escape_entry** entry);

// The first argument of TIMESTAMPADD (an interval name, bare or quoted,
// any case, blanks around it) in `buffer` of *length bytes is replaced by
// the text that closes the labeled duration (") DAYS", "* 7 ) DAYS" ...);
// *length := its length (never longer than the name it replaces). An
// unknown interval or an unbalanced quote: -1 with 118 (37000).
int16_t CLI_mapTimestampAddInterval(char* buffer, uint32_t* length, const uint8_t* map,
                                    cli_diag_list* diag);
// The same for TIMESTAMPDIFF: the interval becomes its code in decimal
// (SQL_TSI_SECOND 2 ... SQL_TSI_YEAR 256).
int16_t CLI_mapTimestampDiffInterval(char* buffer, uint32_t* length, const uint8_t* map,
                                     cli_diag_list* diag);

// The type argument of CONVERT: SQL_CHAR (or 1) writes "CHAR  " over the
// first six bytes of the template at `position` in `output`, so that its
// "DOUBLE(" becomes a conversion to characters; SQL_DOUBLE (or 8) keeps it.
// Any other type: -1 with 118.
int16_t CLI_mapConvertType(const char* argument, char* output, int32_t position,
                           cli_diag_list* diag);
