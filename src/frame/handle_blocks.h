// The environment, connection and statement blocks. Every block starts with
// its own handle (u32) and lives in a slot of a slot table.
#pragma once

#include <cstdint>

#include "frame/frame_types.h"

struct cli_env;
struct cli_dbc;
struct cli_stmt;

struct cli_env {
    uint32_t handle;
    uint8_t init_failed;
    uint8_t dir_scan_open;
    int16_t connections;
    int16_t connected;
    int16_t kept_connections;
    int16_t kept_statements;
    uint8_t* codepage_map;
    uint32_t client_codepage;
    cli_diag_list diag;
    SQLCA sqlca;
    uint8_t output_nts;
    uint32_t max_conn;
    uint32_t keep_connect;
    uint32_t keep_statement;
    uint8_t small_memory;
    uint8_t no_latching;
    cli_latch* latch;
    int16_t ref_count;
};

struct cli_dbc {
    uint32_t handle;
    uint8_t in_use;
    cli_env* env;
    cli_diag_list diag;
    uint32_t state;
    uint32_t server_class;
    int16_t statements;
    cli_stmt_list stmt_list;
    SQLCA sqlca;
};

struct cli_stmt {
    uint32_t handle;
    uint8_t in_use;
    cli_dbc* dbc;
    cli_diag_list diag;
    SQLCA sqlca;
    cli_handle_table col_table;
    cli_record_pool col_pool;
    cli_handle_table param_table;
    cli_record_pool param_pool;
};
