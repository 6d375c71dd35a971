// Handle tables and handles.
//
// The driver never hands out pointers: every environment, connection and
// statement, every diagnostic record and every bound-column and parameter
// record lives in a slot of a slot table, and its handle is the slot index
// plus one. Handles reach applications as the slot number plus one stored in
// the pointer-sized ODBC handle type at full width.
#pragma once

#include <cstdint>
#include <vector>

#include <sql.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"

// The process-wide record of the three top-level tables. Counts include
// blocks kept for re-use.
struct cli_handle_anchor {
    int32_t env_count;
    int32_t dbc_count;
    int32_t stmt_count;
    cli_handle_table env_table;
    cli_handle_table dbc_table;
    cli_handle_table stmt_table;
    cli_latch* latch;  // handle-table latch; null until created
};

extern cli_handle_anchor cli_handle_anchor_rec;

// First capacities and growth steps.
constexpr int32_t CLI_STMT_TABLE_FIRST = 20;
constexpr int32_t CLI_STMT_TABLE_STEP = 10;
constexpr int32_t CLI_DIAG_TABLE_FIRST = 2;
constexpr int32_t CLI_COL_TABLE_FIRST = 255;
constexpr int32_t CLI_PARAM_TABLE_FIRST = 100;
constexpr int32_t CLI_SMALL_TABLE_FIRST = 10;  // columns and parameters, small-memory mode
constexpr int32_t CLI_STMT_LIST_STEP = 100;

// ---- ODBC handle values ----------------------------------------------------

// The slot handle named by an ODBC handle value, or false when the value is
// 0 or above 32 bits (such a value is SQL_INVALID_HANDLE, never truncated).
bool CLI_handleFromOdbc(SQLHANDLE value, uint32_t* out);
// The ODBC handle value of a slot handle.
SQLHANDLE CLI_handleToOdbc(uint32_t handle);

// ---- Tables ----------------------------------------------------------------

// Creates the handle-table latch when none exists; 0 or the latch error.
int CLI_initHandleTables();

// Takes and gives back the handle-table latch (nothing while it does not
// exist); the latch service's result.
int CLI_lockHandleTables();
int CLI_unlockHandleTables();

// Finds or makes the block of a new handle of type 1-3.
//   Environment: when one exists, its handle and block with *flag 1;
//     otherwise a fresh zeroed block with *flag 0. No diagnostic is recorded.
//   Connection, statement: the first kept block (in-use 0) in slot order,
//     taken before any empty slot, with *flag 0; else a fresh zeroed block in
//     the first empty slot (or a new one) with *flag 1 and in-use 1.
//     A fresh connection is refused with driver error 129 (S1014) when the
//     environment's MaxConn is not 0 and the connection count is >= MaxConn;
//     a request a kept connection satisfies is never refused.
// Result 0, -1, or the latch service's error.
int CLI_allocHandleSlot(int16_t type, uint32_t* handle, void** block, cli_env* env, uint8_t* flag,
                        cli_diag_list* diag);

// *out := the anchor's table for types 1-3; other types leave *out alone. 0.
int CLI_getHandleTable(int16_t type, cli_handle_table** out);

// Places a block for `handle` (1-based), growing the table as needed.
//   Types 1-3: the anchor's table, a zeroed block of the type.
//   Type 4: `table` is the records table of a cli_diag_list; slot 0 takes the
//     list's spare record (a record made for it becomes the spare).
//   Types 5, 6: `table` is the statement's column or parameter table; the
//     slot points into the statement's record pool, grown chunk by chunk.
// 0, or -1 with S1001 on `diag`; the table is left as it was.
int CLI_growHandleTable(cli_stmt* stmt, int16_t type, uint32_t handle, void** out,
                        cli_handle_table* table, cli_diag_list* diag);
// As CLI_growHandleTable, under the handle-table latch for types 1-3.
int CLI_growHandleTableLocked(cli_stmt* stmt, int16_t type, uint32_t handle, void** out,
                              cli_handle_table* table, cli_diag_list* diag);

// Frees a block of type 1-5 and its slot under the handle-table latch (the
// slot index comes from the block's own handle) and lowers the anchor count
// of types 1-3. `table`: types 4, 5.
int CLI_freeHandle(int16_t type, void* block, cli_handle_table* table, cli_diag_list* diag);

// Frees every used slot (type 0: a generic counted array of blocks), then the
// slot array except for types 4-6, whose tables keep array and capacity.
int CLI_freeHandleTable(int16_t type, cli_handle_table* table, cli_diag_list* diag);

// Frees one block and clears its slot (nothing for a null block). Records of
// types 5 and 6 stay in their chunks; a diagnostic list's spare stays.
int CLI_freeHandleSlot(int16_t type, int32_t index, void* block, cli_handle_table* table,
                       cli_diag_list* diag);

// Frees diagnostic record `number` (1-based) of the list when present, under
// the handle-table latch.
void CLI_freeSubHandle(uint32_t number, cli_diag_list* list);

// ---- Connections seen from other connections ----------------------------------

// Other threads grow the connection table and free its blocks, so a walk of
// it, and what it reads of other connections (their state and
// environment), happens under the handle-table latch; the state and the
// environment of a connection that is in the table are written under it
// too. None of these may be called while holding that latch.

// Sets a connection's state (CLI_DBC_*).
void CLI_setConnectionState(cli_dbc* dbc, uint32_t state);
// Whether a connection of `env` other than `self` is in one of `states`
// (a mask of CLI_DBC_* bits).
bool CLI_otherConnectionIn(const cli_env* env, const cli_dbc* self, uint32_t states);
// The connections in one of `states`, in slot order: those of `env`, or of
// every environment when `env` is null.
std::vector<cli_dbc*> CLI_connectionsIn(const cli_env* env, uint32_t states);

// ---- Record pools (types 5 and 6) -------------------------------------------

// Creates chunk 0, cleared, of a statement's column (type 5) or parameter
// (type 6) pool: 255 or 100 records per chunk, 10 in small-memory mode.
int CLI_initRecordPool(cli_record_pool* pool, int16_t type, uint8_t small_memory,
                       uint32_t record_size, cli_diag_list* diag);
// Frees every chunk and the chunk array.
int CLI_freeRecordPool(cli_record_pool* pool, cli_diag_list* diag);

// ---- Statement list of a connection -----------------------------------------

int CLI_initStatementList(cli_stmt_list* list, cli_diag_list* diag);
int CLI_freeStatementList(cli_stmt_list* list, cli_diag_list* diag);
int CLI_addToStatementList(cli_stmt_list* list, cli_stmt* stmt, cli_diag_list* diag);
int CLI_removeFromStatementList(cli_stmt_list* list, cli_stmt* stmt);

// ---- Look-up ----------------------------------------------------------------

// Finds the block of `handle`, the look-up part of handle validation.
// *out := null first. Refused with SQL_INVALID_HANDLE (-2): a value that is
// 0 or above 32 bits, above the capacity, an empty slot, a connection or
// statement kept for re-use (in-use 0). Types 1-3 use the anchor's tables,
// types 4-6 `table` (any non-empty slot). Environments and connections are
// looked up under the handle-table latch, statements only when
// `latch_statements` is set (the context mode). A latch acquisition failure
// gives -1, a release failure -2; nothing is recorded.
int CLI_lookupHandle(int16_t type, SQLHANDLE handle, void** out, cli_handle_table* table,
                     uint8_t latch_statements);
// The same for a slot handle already taken from its ODBC value.
int CLI_lookupSlotHandle(int16_t type, uint32_t handle, void** out, cli_handle_table* table,
                         uint8_t latch_statements);
