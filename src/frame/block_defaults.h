// Defaults of the environment, connection and statement blocks, set by the
// allocators on top of the zero-filled block. "Fresh" defaults are set only
// on a block new to its slot; "allocation" defaults on every allocation,
// also when a block kept for re-use is taken again.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// The statement options every new connection starts with.
void CLI_setStmtOptionDefaults(cli_stmt_options* options);

// Every default of a new environment, except what the allocator learns from
// the system (client code page and its map, client settings' values,
// no_latching, latch): output_nts 1, connect_type 1, sync_point 1,
// multi_connect 1, keep_statement 5, ref_count 1, the client-setting items
// 1, 4, 2, 3, 5, 6 and the decimal point of the C library's number format.
void CLI_setEnvDefaults(cli_env* env);

// Fresh connection defaults (state 1, DefaultServer CLI_SC_DEFAULT, catalog
// schema "SYSKRO", optimization -1, expansion factors 1, bit_data 1,
// underscore 1, commit_on_close 1, connect_version 2, async_allowed 1, the
// environment's no_latching). Buffers, latches, context and lists are the
// allocator's.
// The connection's text settings at their defaults: catalog schema "SYSKRO",
// and empty CLI schema owner, program id, DBNAME, CURRENT SQLID and function
// path. Shared by the fresh defaults and the reset of data-source settings.
void CLI_setDbcTextSettingDefaults(cli_dbc* dbc);

void CLI_setDbcFreshDefaults(cli_dbc* dbc, cli_env* env);

// Allocation defaults of a connection: in_use 1, env, current_stmt 0, the
// options (access mode 0, autocommit 1, ...), output_nts from the
// environment, the statement defaults. A current schema left from an
// earlier use is freed.
void CLI_setDbcAllocDefaults(cli_dbc* dbc, cli_env* env);

// Fresh statement defaults: text buffer sizes, fill characters.
void CLI_setStmtFreshDefaults(cli_stmt* stmt);

// Allocation defaults of a statement: in_use 1, its connection, state 1,
// row_count -2, cli_catalog_kind 1 (server), crow 1, rebind_all 1,
// param_data_allowed 1, the internal flag, and the connection's statement
// options (CURSOR_HOLD 0 on CLI_SC_HOSTSYS and CLI_SC_HOSTSYS_V5). Every
// other allocation field starts at 0.
void CLI_setStmtAllocDefaults(cli_stmt* stmt, cli_dbc* dbc, uint8_t internal);
