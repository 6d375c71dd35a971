// Steps that a lower layer runs and an upper layer owns.
//
// The driver's folders use only the folders below them. A few steps of a
// lower layer belong by their nature to a layer above it: the static module
// and the connect-time SET statements run driver text through statement
// execution, the release of a statement closes its catalog cursor and its
// procedure result sets, the SQLCA mapping drops a procedure-catalog fetch
// context when the unit of work is lost. Each such step is one entry here.
// The owning layer fills its entries when the library is loaded (the
// `*_upper_steps.cpp` file of that folder); a caller reaches the step only
// through CLI_upperSteps(). An entry that no layer fills has nothing to do in
// this build: the caller treats it as a step that succeeded.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/sqlda.h"

struct cli_upper_steps {
    // ---- Statement execution ----
    // Runs statement text directly on the statement (SQLExecDirect's worker).
    int16_t (*exec_direct)(cli_stmt* stmt, const char* text, int32_t length, SQLCA* sqlca,
                           cli_diag_list* diag);
    // Builds the per-row input SQLDAs from the bound parameters.
    int16_t (*setup_input_sqlda)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
    // Closes procedure result sets (mode 1 current, 2 all remaining, 3 unit
    // of work ended).
    int16_t (*close_proc_result_set)(cli_stmt* stmt, int16_t mode, SQLCA* sqlca,
                                     cli_diag_list* diag);
    // Frees the data-at-execution states of one parameter record (buffers,
    // spill files closed and deleted).
    int16_t (*release_put_data_states)(cli_stmt* stmt, cli_param* param, cli_diag_list* diag);
    // Binds parameter `number` again as `record` (a copy of an earlier
    // record of the statement) was bound.
    int16_t (*rebind_param)(cli_stmt* stmt, const cli_param* record, int16_t number,
                            cli_diag_list* diag);
    // Translates the escape clauses of the NUL-terminated `text` into
    // `output` of `capacity` bytes (NUL-terminated; *output_length := its
    // length) for the statement's connection: its server class, code-page
    // map, Patch1 switches 0x4 and 0x8 and WCHARTYPE. Unfilled: the text is
    // taken as it is.
    int16_t (*translate_escapes)(cli_stmt* stmt, const char* text, char* output, int32_t capacity,
                                 int32_t* output_length, cli_diag_list* diag);

    // ---- Connections ----
    // Commits the connection's unit of work after a cursor close.
    int16_t (*commit_after_close)(cli_env* env, cli_dbc* dbc, cli_diag_list* diag);
    // Disconnects a connection kept linked from the server and resets its
    // data-source settings.
    int16_t (*release_server_link)(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);

    // ---- Catalogs ----
    // Closes the open catalog cursor of a statement through the catalog
    // close of the connection's server family.
    int16_t (*close_catalog_cursor)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
    // Frees the procedure-catalog fetch context of a statement.
    int16_t (*free_proc_catalog_context)(cli_stmt* stmt, cli_diag_list* diag);
    // Fetches the next row of a catalog cursor through the catalog fetch of
    // the connection's server family.
    int16_t (*fetch_catalog_row)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
    // Builds the next row of a catalog function's result: the row builder of
    // the statement's result-source kind.
    int16_t (*build_catalog_row)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

    // ---- Result sets ----
    // Binds or unbinds a result column (SQLBindCol's worker).
    int16_t (*bind_col)(cli_stmt* stmt, int16_t column, int16_t c_type, void* buffer,
                        SQLLEN buffer_length, SQLLEN* length, cli_diag_list* diag);
    // Fetches the next row of the statement's result (SQLFetch's worker).
    int16_t (*fetch_row)(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);
};

// The steps as the upper layers have filled them.
const cli_upper_steps& CLI_upperSteps();

// For the owning layers' registration only: the table to fill.
cli_upper_steps& CLI_upperStepsToFill();
