// Classification of a statement text by its leading keywords into a
// statement kind (base/stmt_kinds.h), with the transient kinds that exist
// only while a text is prepared.
#pragma once

#include <cstdint>

// Transient kinds, folded before the text preparation returns: 29-32 into
// CLI_STMT_SELECT, 33 into CLI_STMT_CREATE_TABLE.
constexpr int16_t CLI_STMT_SELECT_FOR_UPDATE = 29;
constexpr int16_t CLI_STMT_WITH = 30;
constexpr int16_t CLI_STMT_SELECT_FOR_FETCH = 31;
constexpr int16_t CLI_STMT_VALUES = 32;
constexpr int16_t CLI_STMT_CREATE_TABLE_IN_DB = 33;

// One row of the classification table: up to five upper-case words (absent
// trailing words null); follow[i] 1 when word i+1 must be the very next
// token after word i, 0 when it may come any number of tokens later; the
// kind; whether the statement reads or changes data.
struct cli_stmt_kind_entry {
    const char* words[5];
    uint8_t follow[4];
    uint16_t kind;
    uint8_t data_stmt;
};

// The rows in the order they are tried, ended by an all-zero row.
extern const cli_stmt_kind_entry cli_stmt_kind_table[];

// The kind of `text` (0 when no row matches) and its data-statement flag;
// for a positioned UPDATE or DELETE *cursor_name_offset := the offset just
// past its OF. Tokens are read once with the code-page map and shared by
// every row. A numbered marker ("?3", "?3=CALL") reads as the marker.
void CLI_classifyStatement(const char* text, const uint8_t* map, int16_t* kind, uint8_t* data_stmt,
                           uint32_t* cursor_name_offset);
