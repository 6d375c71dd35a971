// Generated catalog SQL: a growable text, the quoting of values and
// identifiers, the predicate builders and the lists of names that settings
// supply.
//
// Every value written into catalog SQL is a character literal with its
// single quotes doubled; every identifier (the catalog schema, a location,
// the owner of the pseudo-catalog) is delimited with its double quotes
// doubled; a list of names from a setting is read name by name and each
// name written again as a literal. Nothing the application or a setting
// supplies can change what the text does.
//
// The text grows as it is appended to. A failed allocation (S1001) or a list
// that does not read is recorded once on the text's diagnostic list; the
// text then takes no more and CLI_catalogTextResult answers -1, so a builder
// appends freely and checks once at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/frame_types.h"
#include "catalog/dialects/catalog_patterns.h"

struct cli_catalog_text {
    char* data;  // NUL-terminated; null until the first append
    size_t length;
    size_t capacity;
    uint8_t failed;
    const uint8_t* map;  // code-page map of the client (null: every byte is a character)
    cli_diag_list* diag;
};

void CLI_catalogTextInit(cli_catalog_text* text, const uint8_t* map, cli_diag_list* diag);
void CLI_catalogTextFree(cli_catalog_text* text);
// The text so far ("" before the first append).
const char* CLI_catalogTextData(const cli_catalog_text* text);
// 0, or -1 when something failed (its diagnostic is recorded).
int16_t CLI_catalogTextResult(const cli_catalog_text* text);

// SQL text of the driver's own, as it stands.
void CLI_catalogTextAppend(cli_catalog_text* text, const char* sql);
void CLI_catalogTextAppendN(cli_catalog_text* text, const char* sql, size_t length);
// 'value' with every single quote doubled (null: '').
void CLI_catalogTextAppendLiteral(cli_catalog_text* text, const char* value);
// "name" with every double quote doubled (null: "").
void CLI_catalogTextAppendIdentifier(cli_catalog_text* text, const char* name);

// Kinds of predicate beyond the pattern kinds.
constexpr int16_t CLI_PREDICATE_NOT_EQUAL = 4;
constexpr int16_t CLI_PREDICATE_IN = 5;
constexpr int16_t CLI_PREDICATE_NOT_IN = 6;

// One predicate: nothing for CLI_PATTERN_ALL or for a null value; else
// " WHERE" (the flag becomes 1) or " AND", the column as given (with its
// leading blank), the operator of the kind (1 " LIKE ", 3 "=", 4 "<>",
// 5 " IN ", 6 " NOT IN ", another kind none) and the value: a literal, or
// for kinds 5 and 6 a list of names (optionally in parentheses) written as
// "(" literals separated by "," ")". A LIKE gets " ESCAPE '\'" unless
// `no_escape` is set or the class is an earlier workstation or the early
// midrange.
void CLI_appendPredicate(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                         const char* column, const char* value, uint32_t server_class,
                         uint8_t no_escape);
// The same with " (" after the connector; the caller closes the group.
void CLI_appendPredicateOpenGroup(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                                  const char* column, const char* value, uint32_t server_class,
                                  uint8_t no_escape);
// The same with " OR" in place of " AND" once the WHERE is written.
void CLI_appendPredicateOr(cli_catalog_text* text, uint8_t* where_written, int16_t kind,
                           const char* column, const char* value, uint32_t server_class,
                           uint8_t no_escape);
// " WHERE" or " AND", then the condition (the driver's own SQL) as given.
void CLI_appendCondition(cli_catalog_text* text, uint8_t* where_written, const char* condition);

// " WHERE" or " AND", the column, " IN (", the names of a setting's list as
// literals separated by ",", ")". The list holds names separated by commas,
// each bare (its bytes, blanks around it ignored), in single quotes ('' for
// a quote inside) or in double quotes ("" for one). A list that does not
// read (an empty name, an open quote, text after a closing quote, a quote or
// parenthesis in a bare name) records S1000 naming `setting` and fails the
// text.
void CLI_appendNameListCondition(cli_catalog_text* text, uint8_t* where_written, const char* column,
                                 const char* list, const char* setting);

// True when `list` reads as a list of names (as above).
bool CLI_isNameList(const char* list, const uint8_t* map);

// Records driver error `number` with `message` as its text (after the
// driver's prefix, followed by the SQLSTATE).
void CLI_recordCatalogError(int16_t number, const char* message, cli_diag_list* diag);
