// The connection's alias list: the aliases and synonyms that catalog results
// have shown, so that later catalog calls can tell an alias's or synonym's
// schema.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

struct cli_alias_entry {
    char base_name[19];   // at most 18 characters
    char base_schema[9];  // at most 8
    char alias_name[19];
    char alias_schema[9];
    char location[17];  // at most 16; empty when none is known
    uint8_t no_schema;  // 1 for a synonym: its schema is not shown
};

// The list grows by this many entries.
constexpr int32_t CLI_ALIAS_LIST_STEP = 20;

// Records an alias or synonym unless the list holds its (alias name, alias
// schema) already. The schemas are trimmed of leading blanks and tabs and
// trailing blanks (with `keep_blank_schema`, a schema of exactly one blank
// stays); the location is trimmed. A name longer than its field is not
// recorded: a cut name could match another table. 0, or -1 with S1001 (the
// list stays as it was).
int16_t CLI_addAliasEntry(cli_ptr_array* list, const char* base_name, const char* base_schema,
                          const char* alias_name, const char* alias_schema, const char* location,
                          const uint8_t* map, uint8_t no_schema, uint8_t keep_blank_schema,
                          cli_diag_list* diag);

// The entry of that alias name and schema, or null.
const cli_alias_entry* CLI_findAliasEntry(const cli_ptr_array* list, const char* alias_name,
                                          const char* alias_schema);

// Frees every entry and the array.
void CLI_freeAliasList(cli_ptr_array* list);
