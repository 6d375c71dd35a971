// Defaults of the environment, connection and statement blocks.

#include "frame/block_defaults.h"

#include <cstdio>
#include <cstring>

#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"

// Gives environment, connection and statement blocks their starting values, which pass downwards:
// a connection copies output_nts and no_latching from its environment, and a statement copies the
// option set held in its connection's stmt_defaults. The parent therefore has to be filled before
// the child. These are copies, so a later change in a parent leaves existing children as they are.
// A null environment or connection, where a child takes one, selects built-in values instead.
void CLI_setStmtOptionDefaults(cli_stmt_options* options) {
    // Clearing comes first: it gives 0 to the options not named below, and run later it would wipe
    // the six values set here.
    std::memset(options, 0, sizeof *options);
    options->isolation = 2;
    options->concurrency = 1;
    options->rowset_size = 1;
    options->cursor_hold = 1;
    options->paramopt_atomic = 1;
    options->retrieve_data = 1;
}

void CLI_setEnvDefaults(cli_env* env) {
    env->output_nts = 1;
    env->connect_type = 1;
    env->sync_point = 1;
    env->max_conn = 0;
    env->multi_connect = 1;
    env->keep_connect = 0;
    env->keep_statement = 5;
    env->ref_count = 1;
    // Slot and item number differ: slot 1 holds item 4 and slot 2 holds item 2, so the index
    // cannot stand in for the item.
    static const uint16_t items[6] = {1, 4, 2, 3, 5, 6};
    for (int i = 0; i < 6; ++i) {
        env->client_settings[i].setting = items[i];
        env->client_settings[i].value = 0;
    }
    // The C library's decimal point: the second character of 1.5 in "%1.14e".
    char text[32];
    // The format follows the current LC_NUMERIC locale: the C locale gives 1.50000000000000e+00, a
    // locale with a decimal comma gives 1,50000000000000e+00. The character is taken once, so a
    // later setlocale call does not change the stored one.
    std::snprintf(text, sizeof text, "%1.14e", 1.5);
    env->decimal_point = text[1];
}

void CLI_setDbcTextSettingDefaults(cli_dbc* dbc) {
    // snprintf keeps the field NUL-terminated and cuts a name that would not fit.
    std::snprintf(dbc->catalog_schema, sizeof dbc->catalog_schema, "%s", CLI_DEFAULT_SYSTEM_SCHEMA);
    dbc->cli_schema_owner[0] = '\0';
    dbc->program_id[0] = '\0';
    dbc->dbname[0] = '\0';
    dbc->current_sqlid[0] = '\0';
    dbc->current_function_path[0] = '\0';
}

void CLI_setDbcFreshDefaults(cli_dbc* dbc, cli_env* env) {
    dbc->disconnect_failed = 0;
    dbc->uow_open = 0;
    dbc->driver_query_open = 0;
    CLI_setConnectionState(dbc, CLI_DBC_ALLOCATED);
    dbc->server_class = 0;
    dbc->default_server = CLI_SC_DEFAULT;
    dbc->saved_class = 0;
    dbc->statements = 0;
    dbc->context = 0;
    dbc->app_cursor_names = 0;
    // Without an environment to ask, no_latching is 1.
    dbc->no_latching = env != nullptr ? env->no_latching : 1;
    CLI_setDbcTextSettingDefaults(dbc);
    dbc->expansion_in = 1;
    dbc->expansion_out = 1;
    dbc->pending_function = 0;
    dbc->pending_stmt = 0;
    dbc->async_pending = 0;
    dbc->optimization = -1;
    dbc->bit_data = 1;
    dbc->underscore = 1;
    dbc->commit_on_close = 1;
    dbc->connect_version = 2;
    dbc->async_allowed = 1;
}

void CLI_setDbcAllocDefaults(cli_dbc* dbc, cli_env* env) {
    // The slot allocation already set both for a block of the table, where
    // other connections read them under the handle-table latch.
    if (dbc->in_use != 1) dbc->in_use = 1;
    // Even storing an equal value would be a write racing with those readers, so the field is
    // touched only when it differs.
    if (dbc->env != env) dbc->env = env;
    dbc->current_stmt = 0;
    dbc->access_mode = 0;
    // The connection owns this text, and a block taken again may still hold one; dropping the
    // pointer without freeing it would leak it.
    if (dbc->current_schema != nullptr) CLI_freeMemory(&dbc->current_schema, nullptr);
    dbc->quiet_window = uiGetActiveWindow();
    dbc->explain = 0;
    dbc->estimate = 0;
    dbc->longdata_compat = 0;
    dbc->autocommit = 1;
    dbc->wchartype = 0;
    dbc->deferred_prepare = 0;
    dbc->output_nts = env != nullptr ? env->output_nts : 1;
    // These are the values later statements of this connection copy, so options set on an earlier
    // use of the block do not carry over.
    CLI_setStmtOptionDefaults(&dbc->stmt_defaults);
}

void CLI_setStmtFreshDefaults(cli_stmt* stmt) {
    stmt->text_buffer_size = CLI_STMT_TEXT_BUFFER_SIZE;
    stmt->caller_text_size = CLI_STMT_TEXT_BUFFER_SIZE;
    stmt->fill_chars[0] = ' ';
    stmt->fill_chars[1] = ' ';
    stmt->result_set_handle = 0;
}

// Runs on blocks that may hold a finished statement's values, so fields are written even where
// they start at 0. A new allocation field needs its line here, or a re-used block would show the
// old value.
void CLI_setStmtAllocDefaults(cli_stmt* stmt, cli_dbc* dbc, uint8_t internal) {
    stmt->in_use = 1;
    stmt->cursor_open = 0;
    stmt->cancel_requested = 0;
    stmt->cancel_issued = 0;
    stmt->dbc = dbc;
    stmt->state = CLI_STATE_UNPREPARED;
    stmt->section = 0;
    stmt->stmt_kind = CLI_STMT_OTHER;
    stmt->cursor_name_offset = 0;
    stmt->row_count = -2;
    stmt->highest_bound_param = 0;
    stmt->cli_catalog_kind = CLI_RESULT_SERVER;
    stmt->type_info_row = 0;
    stmt->highest_bound_col = 0;
    stmt->getdata_column = 0;
    stmt->getdata_total = 0;
    stmt->getdata_returned = 0;
    stmt->getdata_locator_length = 0;
    stmt->getdata_hex_carry = 0;
    stmt->getdata_c_type = 0;
    std::memset(stmt->getdata_hex_text, 0, sizeof stmt->getdata_hex_text);
    stmt->row_counter = 0;
    stmt->rebind_cols = 0;
    stmt->rebind_all = 1;
    stmt->crow = 1;
    stmt->pirow = nullptr;
    stmt->current_row = 0;
    std::memset(&stmt->sqlca, 0, sizeof stmt->sqlca);
    stmt->rows_fetched = 0;
    stmt->hidden_stmt = 0;
    stmt->data_at_exec = 0;
    stmt->param_handed_out = 0;
    stmt->param_data_allowed = 1;
    stmt->internal = internal;
    stmt->cli_catalog_query_id = 0;
    stmt->catalog_query_copy = 0;
    stmt->index_key_count = 0;
    stmt->empty_result = 0;
    stmt->second_stage = 0;
    stmt->catalog_rows_buffered = 0;
    stmt->catalog_section = 0;
    stmt->markers = 0;
    stmt->markers_copy = 0;
    stmt->statistics_row = 0;
    stmt->text_flags = 0;
    stmt->cursor_name_replaced = 0;
    stmt->static_section = 0;
    stmt->text_query_ran = 0;
    stmt->alias_done = 0;
    stmt->fetch_used = 0;
    stmt->rowset_fetch_used = 0;
    stmt->catalog_flag1 = 0;
    stmt->catalog_flag2 = 0;
    stmt->file_bound_cols = 0;
    stmt->prepare_postponed = 0;
    stmt->data_stmt = 0;
    stmt->doubled_sqlvars = 0;
    stmt->redescribed = 0;
    stmt->input_described = 0;
    stmt->cols_predescribed = 0;
    stmt->suppress_warnings = 0;
    stmt->output_described = 0;
    stmt->columns_described = 0;
    stmt->bindings_changed = 0;
    stmt->describe_pending = 0;
    stmt->return_value_marker = 0;
    stmt->lob_columns = 0;
    stmt->deferred_col_count = 0;
    stmt->type_info_type = 0;
    std::memset(stmt->graphic_retry, 0, sizeof stmt->graphic_retry);
    // The graphic-literal retry belongs to one statement text: a block taken
    // again from the kept pool must never rewrite a new text at the old
    // text's offsets.
    stmt->graphic_count = 0;
    std::memset(stmt->graphic_offsets, 0, sizeof stmt->graphic_offsets);
    stmt->graphic_combination = 0;
    if (dbc != nullptr) {
        // A whole copy: later changes to the connection's defaults do not reach this statement.
        stmt->options = dbc->stmt_defaults;
        // The override follows the copy and touches only the statement, so the connection's own
        // default stays as set. The server class is read now; a class set later does not change
        // this statement here.
        if (dbc->server_class == CLI_SC_HOSTSYS || dbc->server_class == CLI_SC_HOSTSYS_V5)
            stmt->options.cursor_hold = 0;
    } else {
        // With no connection the built-in options apply, cursor_hold 1 included.
        CLI_setStmtOptionDefaults(&stmt->options);
    }
}
