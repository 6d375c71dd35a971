// The shared frame of the family catalog modules: one open, fetch and close
// for every family, driven by the family's descriptor.
//
// A catalog query runs on a hidden statement either on a pre-bound static
// section of the family's catalog package, through one runtime call per
// operation, or as generated SQL text through the ordinary statement path
// when no section fits, the fitting section is open on another statement of
// the connection, or the connection runs every catalog query as text. Either
// way the rows arrive in the statement's output SQLDA in the shape of the
// query's result template. Results: open 0, 1 (with information), 2 (still
// executing) or -1, or what the text execution gave; fetch 0, 1, 2, 100 or
// -1; close 0, 1 or -1.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "catalog/dialects/catalog_patterns.h"
#include "catalog/dialects/catalog_templates.h"
#include "server/program_ids.h"

// The names of a catalog query: the three arguments of the open, then the
// second pair of the foreign-key query (the statement's second copies).
enum : uint8_t {
    CLI_CATALOG_SCHEMA = 0,
    CLI_CATALOG_TABLE = 1,
    CLI_CATALOG_THIRD = 2,
    CLI_CATALOG_SCHEMA2 = 3,
    CLI_CATALOG_TABLE2 = 4,
    CLI_CATALOG_NAMES = 5,
};

// Longest host-variable name of any family, without its NUL.
constexpr uint16_t CLI_CATALOG_NAME_MAX = 128;
// Most input host variables of one static open.
constexpr uint8_t CLI_CATALOG_MAX_INPUTS = 24;

// What a family decides about one open, and what the frame tells it.
struct cli_catalog_open {
    cli_stmt* stmt;
    // The names (null when absent), their host-variable copies cut to the
    // family's widths, and their pattern kinds.
    const char* names[CLI_CATALOG_NAMES];
    char host[CLI_CATALOG_NAMES][CLI_CATALOG_NAME_MAX + 1];
    cli_pattern_kind kinds[CLI_CATALOG_NAMES];
    uint8_t fits;      // every name within its width
    int16_t entry_id;  // the query id the open was called with
    // Set by the family's plan: the refined query id, the id its text
    // builder receives, the result template, whether the query must run as
    // text, and for the static path the section with its input host
    // variables (name slots, in order) and their statement number.
    int16_t query_id;
    int16_t text_id;
    const cli_module_result_template* result_template;
    uint8_t force_text;
    uint16_t section;
    uint16_t statement;
    uint8_t input_count;
    uint8_t inputs[CLI_CATALOG_MAX_INPUTS];
    // Set by the frame before the path is taken: 1 for the static path.
    uint8_t static_path;
};

// One fetch as the family's steps see it.
struct cli_catalog_fetch {
    cli_stmt* stmt;
    int16_t result;  // 0 or 100 so far
    uint8_t with_info;
    uint8_t static_path;
};

// Where a family's fetch step runs: on the row before its outcome is
// checked, or after the check (also at the end of the rows).
enum : uint8_t { CLI_FETCH_BEFORE_CHECK = 0, CLI_FETCH_AFTER_CHECK = 1 };

// A family's module as the shared frame runs it.
struct cli_catalog_family {
    const char* name;                  // "workstation"
    const cli_package_block* package;  // null: every query runs as text
    uint16_t trace_open;               // component 42
    uint16_t trace_fetch;
    uint16_t trace_close;
    uint8_t widths[CLI_CATALOG_NAMES];  // characters of each host variable
    uint8_t close_tolerates_closed;     // -501 and -514 at a static CLOSE count as closed
    // Refines the query id, picks the template and the text id, may force
    // the text path and names the static section. 0, or the open's result.
    int16_t (*plan)(cli_catalog_open* open, cli_diag_list* diag);
    // Runs after the path is chosen, before it is taken (alias
    // substitution). 0, or the open's result. May be null.
    int16_t (*before_path)(cli_catalog_open* open, cli_diag_list* diag);
    // Runs the generated text of the query on the statement: 0, 1, or the
    // open's result.
    int16_t (*run_text)(cli_stmt* stmt, const cli_catalog_open* open, SQLCA* sqlca,
                        cli_diag_list* diag);
    // The family's steps of a fetch: false goes on, true ends the fetch with
    // fetch->result. May be null.
    bool (*fetch_step)(cli_catalog_fetch* fetch, uint8_t where, SQLCA* sqlca, cli_diag_list* diag);
    // The sections a static close closes, in order (a second stage before
    // its first): their count. Null: the section of the open.
    int (*close_sections)(const cli_stmt* stmt, uint16_t* sections, int capacity);
};

int16_t CLI_catalogModuleOpen(const cli_catalog_family* family, cli_stmt* stmt, const char* schema,
                              const char* table, const char* third, SQLCA* sqlca,
                              cli_diag_list* diag);
int16_t CLI_catalogModuleFetch(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                               cli_diag_list* diag);
int16_t CLI_catalogModuleClose(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                               cli_diag_list* diag);

// A second-stage OPEN (call type 26, whatever SQL_ASYNC_ENABLE says) of
// another section of the statement's query, with its input host variables
// (which the call takes before it returns). False, with nothing sent, when
// the section is open on another statement or the connection runs its
// catalog queries as text: the family then takes its text path for the
// stage. True otherwise, with the outcome in `sqlca`; the section stays
// marked open until the statement's close closes it (list it in the
// family's close_sections).
bool CLI_openCatalogSection(const cli_catalog_family* family, cli_stmt* stmt, uint16_t section,
                            uint16_t statement, rt_host_var* inputs, uint16_t input_count,
                            SQLCA* sqlca);

// One runtime call on a section of a catalog package: input host variables
// in list 2 and output variables in list 3 (each with its statement
// number), the SQLDA as list 1 when given. The outcome is in `local`; the
// sqlcode is returned.
int32_t CLI_catalogRuntimeCall(const cli_package_block* package, uint16_t call_type,
                               uint16_t section, uint16_t input_statement, rt_host_var* inputs,
                               uint16_t input_count, uint16_t output_statement,
                               rt_host_var* outputs, uint16_t output_count, cli_sqlda* sqlda,
                               SQLCA* local);
