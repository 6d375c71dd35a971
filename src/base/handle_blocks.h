// The environment, connection and statement blocks. Every block starts with
// its own handle (u32) and lives in a slot of a slot table.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "base/link_names.h"
#include "vyrapp.h"
#include "vyrui.h"

struct cli_env;
struct cli_dbc;
struct cli_stmt;
struct cli_col_desc;

// A counted array of pointers (capacity, count, slots): the layout of
// cli_handle_table, used for lists that are not handle tables.
using cli_ptr_array = cli_handle_table;

// Section bookkeeping of the five dynamic packages: byte maps in the order
// CS, RR, UR, RS, NC (null until first used), then the in-use counts without
// and with hold per package in the same order.
struct cli_section_maps {
    uint8_t* maps[5];
    int16_t in_use[10];
};

// Statement options: the connection's defaults and each statement's copy.
struct cli_stmt_options {
    uint32_t max_length;          // SQL_MAX_LENGTH, 0
    uint32_t max_rows;            // SQL_MAX_ROWS, 0
    uint32_t isolation;           // 2 (CS)
    uint32_t bind_type;           // SQL_BIND_TYPE, 0 (column-wise)
    uint32_t concurrency;         // SQL_CONCURRENCY, 1 (read only)
    uint32_t rowset_size;         // SQL_ROWSET_SIZE, 1
    uint8_t noscan;               // SQL_NOSCAN, 0
    uint8_t cursor_hold;          // SQL_CURSOR_HOLD, 1
    uint8_t isolation_set;        // isolation set explicitly, 0
    uint8_t nodescribe_input;     // 0
    uint8_t nodescribe_output;    // 0
    uint8_t paramopt_atomic;      // SQL_PARAMOPT_ATOMIC, 1
    uint8_t alt_runtime_calls;    // option 1257, 0
    uint8_t retrieve_data;        // SQL_RETRIEVE_DATA, 1
    uint8_t replace_param_value;  // ReplaceParamValue, 0
    uint8_t async_enable;         // SQL_ASYNC_ENABLE, 0
    uint32_t close_open;          // CloseOpen, 0
};

// A connection's compound-SQL block (statements collected between BEGIN
// COMPOUND and END COMPOUND).
struct cli_compound {
    int32_t announced_count;
    int32_t count;
    int32_t capacity;
    uint32_t isolation;
    uint32_t begin_stmt;
    uint8_t atomic;
    uint32_t* statements;
    uint16_t* sections;
    uint32_t* rows;
    cli_sqlda*** input_sqldas;
};

// SQLStatistics cache and key look-up state of a connection.
struct cli_statistics_scratch {
    uint32_t owner_stmt;  // statement whose statistics rows it holds, 0 = none
    uint32_t valid;
    uint32_t key_state[2];
    int16_t cli_database_id;  // database id of DBNAME, 0 = not looked up
    int16_t key_count;
    void* cache;
    void* keys;
};

// Asynchronous-call record of a statement: the string arguments of a
// catalog call kept for its re-calls (the caller's pointers, not copies).
struct cli_async_args {
    struct {
        SQLCHAR* text;
        int16_t length;
    } names[6], column;
    uint16_t col_type;  // SQLSpecialColumns fColType
    uint16_t scope;     // fScope
    uint16_t nullable;  // fNullable
    uint16_t unique;    // SQLStatistics fUnique
    uint16_t accuracy;  // fAccuracy
};

struct cli_env {
    uint32_t handle;
    uint8_t init_failed;
    uint8_t dir_scan_open;
    int16_t connections;
    int16_t connected;
    int16_t kept_connections;
    int16_t kept_statements;
    uint16_t dir_scan_handle;
    int16_t dir_scan_count;
    int16_t dir_scan_returned;
    uint8_t* codepage_map;
    uint32_t client_codepage;
    cli_diag_list diag;
    SQLCA sqlca;
    uint8_t output_nts;
    int16_t connect_type;  // 1, or 2 coordinated
    int16_t sync_point;
    uint32_t max_conn;
    uint8_t multi_connect;
    uint32_t keep_connect;
    uint32_t keep_statement;
    uint8_t small_memory;
    uint8_t no_latching;
    cli_section_maps section_maps;
    rt_client_setting client_settings[6];  // items 1, 4, 2, 3, 5, 6
    cli_latch* latch;
    int16_t ref_count;
    uint8_t settings_applied;
    uint8_t uow_open;
    uint8_t syncpoint_refused;
    char decimal_point;
    // Connects of the environment whose own server link is being opened,
    // under the latch: the client settings stay with the runtime while any
    // is under way.
    int16_t links_opening;
    // The names of the link that, under MultiConnect 0, every connection of
    // the environment shares (under the latch).
    cli_link_names shared_link;
};

// Connection states.
constexpr uint32_t CLI_DBC_ALLOCATED = 1;
constexpr uint32_t CLI_DBC_CONNECTED = 2;
constexpr uint32_t CLI_DBC_LOST = 4;
constexpr uint32_t CLI_DBC_KEPT_LINK = 8;

constexpr uint32_t CLI_DBC_WORK_BUFFER_SIZE = 32766;

struct cli_dbc {
    uint32_t handle;
    uint8_t in_use;
    uint8_t disconnect_failed;
    uint8_t uow_open;
    uint8_t driver_query_open;
    char* server_product;
    cli_env* env;
    cli_diag_list diag;
    uint32_t state;
    uint32_t server_class;
    uint32_t default_server;  // CLI_SC_DEFAULT
    uint32_t saved_class;
    uint32_t connect_token1;
    uint32_t server_ccsid;
    int16_t statements;
    int16_t server_version;
    int16_t server_release;
    int16_t server_modification;
    char* data_source;
    char* db_alias;
    char* uid;
    char* pwd;
    uint32_t runtime_connection;
    uint32_t context;
    uint8_t app_cursor_names;
    SQLCA sqlca;
    uint32_t access_mode;
    char* current_schema;  // SQL text: written as a quoted literal where used
    UI_HWND quiet_window;
    uint32_t explain;
    uint32_t estimate;
    uint8_t longdata_compat;
    uint8_t autocommit;
    uint8_t wchartype;
    uint8_t deferred_prepare;
    uint8_t no_latching;
    uint8_t output_nts;
    cli_stmt_options stmt_defaults;
    char* schema_list;  // SchemaList/OwnerList as given; catalog SQL splits and re-quotes each item
    char* grantor_list;  // as given; privilege catalog SQL re-quotes each item
    char* grantee_list;  // as given; privilege catalog SQL re-quotes each item
    uint32_t*
        warning_list;  // WarningList sqlcodes (negative ones as their bits), warning_count of them
    uint32_t warning_count;
    char* default_proc_library;  // a plain file name; CALL refuses a path separator
    char dbname[9];              // DBNAME as given; SQL text quotes it where used
    char* table_type;            // TableType as given; SQLTables re-quotes each item
    char catalog_schema[11];     // "SYSKRO"; SysOwner/SysSchema as given, quoted where used in SQL
    char cli_schema_owner[11];   // CLISchemaOwner as given, quoted where used in SQL
    char program_id[41];
    cli_statistics_scratch statistics_scratch;
    cli_ptr_array alias_list;
    uint32_t commit_count;
    uint32_t executions;
    cli_section_maps section_maps;
    char
        current_sqlid[9];  // CurrentSqlid as given; SET CURRENT SQLID writes it as a quoted literal
    char current_function_path[255];  // as given; SET CURRENT FUNCTION PATH re-quotes each item
    cli_compound compound;
    char* text_buffer;  // CLI_DBC_WORK_BUFFER_SIZE bytes each
    char* escape_buffer;
    char* internal_sql_buffer;
    int16_t connect_form;
    int16_t expansion_in;
    int16_t expansion_out;
    int16_t pending_function;  // ODBC function number of the pending call
    int32_t optimize_for_n_rows;
    uint32_t pending_stmt;  // statement of the pending asynchronous call
    cli_handle_table static_procs;
    cli_latch* entry_latch;
    cli_latch* call_latch;
    cli_latch* cancel_latch;
    uint32_t current_stmt;
    int32_t optimization;  // -1 = not set
    uint32_t lob_max_column_size;
    char* temp_dir;
    cli_stmt_list stmt_list;
    uint8_t bit_data;
    uint8_t graphic_flags;
    uint8_t graphic_as_char;
    uint8_t ignore_qualifier;
    uint8_t graphic_2;
    uint8_t patch_reset_params;
    uint8_t patch_graphic_default_char;  // Patch1 0x10000: SQL_C_DEFAULT of graphic columns is SQL_C_CHAR
    uint8_t underscore;
    uint8_t cli_section_in_use[200];
    uint8_t statistics_flag;
    uint8_t patch_escape_twice;
    uint8_t patch_ws_catalog_alt;
    uint8_t patch_hide_privileges;
    uint8_t patch_dbchar_nts;
    uint8_t patch_allow_msysconf;
    uint8_t patch_no_literal_affixes;
    uint8_t patch_ts_to_date;
    uint8_t patch_ts_to_time;
    uint8_t patch_timestamp_as_char;
    uint8_t patch_mid_catalog_text;
    uint8_t patch_hide_long_types;
    uint8_t commit_on_close;
    uint8_t exclusive;
    int16_t connect_version;
    uint8_t in_compound;
    uint8_t auto_bind_tried;
    uint8_t retry_after_bind;
    uint8_t cli_mixed_dbcs_host;
    uint8_t patch_no_data_as_success;
    uint8_t patch_plain_double_quotes;
    uint8_t server_extended;
    uint8_t mainframe_v5;
    uint8_t patch_call_output_set;
    uint8_t patch_blank_period;
    uint8_t ignore_warnings;
    uint8_t async_pending;
    uint8_t async_allowed;
    uint8_t describe_param;
    uint8_t sqlcode_208_seen;
    uint8_t array_input;
    uint8_t deferred_prepare_on;
    uint8_t null_connect;
    uint8_t patch_empty_put_as_null;
    cli_sqlda* conn_sqlda;
    uint8_t link_opening;  // counted in the environment's links_opening
};

// Statement state bits.
constexpr uint32_t CLI_STATE_UNPREPARED = 1;
constexpr uint32_t CLI_STATE_PREPARED = 2;
constexpr uint32_t CLI_STATE_RESULT = 4;
constexpr uint32_t CLI_STATE_ON_ROW = 8;

constexpr uint32_t CLI_STMT_TEXT_BUFFER_SIZE = 4097;

struct cli_stmt {
    uint32_t handle;
    uint8_t in_use;
    uint8_t cursor_open;
    uint8_t cancel_requested;
    uint8_t cancel_issued;  // cleared at every statement call's exit
    cli_dbc* dbc;
    cli_diag_list diag;
    char* cursor_name;
    uint32_t state;  // CLI_STATE_* bits
    int16_t section;
    int16_t stmt_kind;
    uint32_t cursor_name_offset;
    int32_t row_count;  // -2 until executed
    int16_t highest_bound_param;
    int16_t cli_catalog_kind;  // result-source kind, CLI_RESULT_*
    int16_t type_info_row;
    int16_t highest_bound_col;
    // SQLGetData position
    int16_t getdata_column;
    uint32_t getdata_total;
    uint32_t getdata_returned;
    uint32_t getdata_locator_length;
    uint32_t getdata_hex_carry;
    int16_t getdata_c_type;
    char getdata_hex_text[34];
    int32_t row_counter;
    uint8_t rebind_cols;
    uint8_t rebind_all;
    cli_handle_table col_table;
    cli_handle_table param_table;
    cli_sqlda* output_sqlda;
    cli_sqlda* input_sqlda;
    cli_col_desc* col_desc;
    int32_t col_desc_count;  // elements of col_desc (one per output slot)
    cli_handle_table row_sqldas;
    uint32_t crow;  // SQLParamOptions rows, 1
    SQLULEN* pirow;
    cli_handle_table row_indicators;
    uint32_t current_row;
    SQLCA sqlca;
    int32_t rows_fetched;
    uint32_t hidden_stmt;
    void* row_buffer;
    uint32_t row_buffer_size;
    uint8_t data_at_exec;
    uint8_t param_handed_out;
    uint8_t param_data_allowed;
    uint8_t internal;  // made by the driver; API functions refuse it
    int16_t cli_catalog_query_id;
    int16_t catalog_query_copy;
    // catalog state
    uint16_t index_key_count;
    uint8_t empty_result;
    uint8_t second_stage;
    uint8_t catalog_rows_buffered;  // the catalog call read its rows into tables_rows
    uint16_t catalog_section;       // static section of the open catalog cursor, 0 = none
    char* catalog_host_data;        // input host variables of a static catalog OPEN, which an
                                    // asynchronous request reads after the call has returned
    void* index_keys;
    char* arg_schema;
    char* arg_table;
    char* arg_third;
    char* arg_schema2;
    char* arg_table2;
    char* alias_names[4];
    char* alias_location;
    void* proc_fetch_context;  // procedure catalog fetch state, freed by its owner's close
    cli_stmt_options options;
    char* text_buffer;  // CLI_STMT_TEXT_BUFFER_SIZE, none in small-memory mode
    char* caller_text;
    uint32_t text_buffer_size;
    uint32_t caller_text_size;
    int32_t markers;
    int32_t markers_copy;
    cli_ptr_array tables_rows;
    // flags of text and catalog processing
    int32_t statistics_row;
    uint32_t text_flags;
    uint8_t cursor_name_replaced;
    uint8_t static_section;
    uint8_t text_query_ran;
    uint8_t alias_done;
    uint8_t fetch_used;
    uint8_t rowset_fetch_used;
    uint8_t catalog_flag1;
    uint8_t catalog_flag2;
    cli_ptr_array call_literals;
    uint32_t current_result_set;
    cli_record_pool col_pool;
    cli_record_pool param_pool;
    uint32_t result_sets;
    uint32_t result_set_capacity;
    void* result_set_records;
    void** result_set_ids;
    // execution flags
    uint8_t file_bound_cols;
    uint8_t prepare_postponed;
    uint8_t data_stmt;
    uint8_t doubled_sqlvars;
    uint8_t redescribed;
    uint8_t input_described;
    uint8_t cols_predescribed;
    uint8_t suppress_warnings;
    uint8_t output_described;
    uint8_t columns_described;
    uint8_t bindings_changed;
    uint8_t describe_pending;     // the last DESCRIBE answered still executing
    uint8_t return_value_marker;  // the text is a {?=call ...}
    uint8_t lob_columns;          // a described result column is a large object
    char fill_chars[2];           // " "
    int16_t deferred_col_count;
    int16_t type_info_type;  // SQLGetTypeInfo's requested type
    int32_t call_return_value;  // first column of a CALL's output-parameter result set
    cli_async_args* async_args;
    uint32_t result_set_handle;
    cli_latch* stmt_latch;
    cli_latch* spare_latch;
    // graphic-marker retry
    uint32_t graphic_retry[3];
    char* graphic_retry_text;
    cli_program_id* result_set_program_id;
    // graphic-literal retry: the literals given a graphic prefix by the
    // statement-text rewriting (at most 32), the offset of each prefix
    // character in the statement text, and the next combination to try
    int16_t graphic_count;
    uint32_t graphic_offsets[32];
    uint64_t graphic_combination;
};
