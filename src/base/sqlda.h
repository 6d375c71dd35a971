// SQL descriptor areas: allocation, emptying, growth and release of the
// areas of statements and connections, the release of their variables' data,
// the hand-over of a statement's result or parameter side to another
// statement, and the file reference variable.
//
// An area is the header plus sqln variable slots (CLI_SQLDA_SIZE). A doubled
// area (eye-catcher byte 6 '2') holds 2 x sqld slots: the extended variable of
// variable i is slot sqld + i, filled only for large-object variables.
//
// Large-object lengths: the extended variable's length cell is a 4-byte cell
// that the runtime writes. It always belongs to the driver and is never an
// application's length or indicator buffer; code that reports the length to
// the application copies it into the application's SQLLEN cell with
// CLI_copyLobLength.
//
// All operations return 0, or -1 with the failing allocation's or free's
// diagnostic (120, S1001) on the given list.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "base/handle_blocks.h"
#include "base/type_codes.h"
#include "vyrapp.h"

static_assert(sizeof(cli_file_ref) == 267, "file reference layout");
static_assert(offsetof(cli_file_ref, name) == 12, "file reference layout");
static_assert(CLI_SQLDA_HEADER_SIZE == 16, "SQLDA header");

// Capacities.
constexpr int16_t CLI_SQLDA_DEFAULT_VARS = 255;
constexpr int16_t CLI_SQLDA_SMALL_VARS = 2;  // small-memory mode

// Descriptor of one result column, kept beside the statement's output area:
// one element per output slot.
struct cli_col_desc {
    uint32_t ccsid;                  // code page of the column, 0 = bit data
    int16_t presented_type;          // SQLDA type presented, null bit included
    int16_t described_type;          // SQLDA type described, null bit cleared
    int32_t length;                  // bytes; long length for 404, 408, 412
    int16_t indicator;               // null indicator the output variable points at
    uint8_t data_in_app_memory;      // the variable's data is the application's buffer
    uint8_t unsupported;             // type the driver cannot present
    uint8_t driver_owns_lob_length;  // the extended variable's length cell is the driver's
};

// One parameter's value collected by data at execution for one row of the
// parameter array, kept in the parameter's put-data table.
struct cli_put_data_state {
    uint8_t data_requested;    // the execute step has asked for this value
    uint8_t data_arrived;      // a piece (or a null) has been accepted
    uint8_t rebuild_variable;  // 1 at creation: the input variable is built again
    SQLLEN length;             // bytes collected; SQL_NULL_DATA for a null; the value's length cell
    SQLLEN capacity;           // size of the buffer
    void* buffer;              // collected bytes (fixed-size C types: the value)
    uint32_t spill_file;       // open spill file, 0 = none
    char* spill_file_name;     // owned; null = none
};

// One bound parameter, kept in the statement's parameter table.
struct cli_param {
    uint16_t number;   // marker number, from 1
    int16_t kind;      // 1 input, 2 input and output, 4 output
    int16_t c_type;    // resolved; 0 for a file-bound parameter
    int16_t sql_type;  // after folding
    uint32_t precision;
    SQLLEN buffer_length;  // cbValueMax; -1 from SQLSetParam
    void* value;
    SQLLEN* length;  // pcbValue, one per parameter-array row
    int16_t scale;
    uint8_t data_in_app_memory;   // input variables point at the application's value
    uint8_t sqlda_type_from_sql;  // the driver converts its values (CLI_checkConversion)
    uint8_t varying;
    uint8_t fixed_char;
    uint8_t real_promoted;
    int16_t sqlda_type;
    uint8_t file_bound;
    uint8_t output_nts;
    char* file_name;
    int16_t* file_name_length;
    uint32_t* file_options;
    SQLLEN* file_indicator;
    cli_handle_table put_data;  // one put-data state per parameter-array row
    uint8_t driver_copy;
    void* copy;
    SQLLEN copy_length;  // `length` points here for a driver copy
};

// ---- Area helpers --------------------------------------------------------------

inline bool CLI_isDoubledSqlda(const cli_sqlda* area) {
    return area != nullptr && area->sqldaid[CLI_SQLDA_DOUBLED_BYTE] == CLI_SQLDA_DOUBLED;
}
// The extended variable of variable i (slot sqld + i); null when that slot is
// beyond the area's capacity.
cli_sqlvar_ext* CLI_sqldaExtVar(cli_sqlda* area, int32_t i);
// Copies the actual data length the runtime wrote into the extended
// variable's cell to the application's SQLLEN cell. Nothing when either is null.
void CLI_copyLobLength(const cli_sqlvar_ext* ext, SQLLEN* out);

// Data with a 2-byte length prefix: 448, 456, 464, 472 (nullable bit ignored).
bool CLI_isVaryingCharType(int16_t sqlda_type);
// Fixed-length characters: 452 (nullable bit ignored).
bool CLI_isFixedCharType(int16_t sqlda_type);

// ---- Areas ---------------------------------------------------------------------

// *out := a cleared area for n variables: capacity 2n when doubled, else n;
// sqld n; the eye-catcher with the doubled mark when doubled. n below 0 or a
// capacity beyond 32767 is refused like a failed allocation.
int16_t CLI_allocSqlda(cli_sqlda** out, int16_t n, uint8_t doubled, cli_diag_list* diag);
// Frees *area when set and clears it.
int16_t CLI_freeSqlda(cli_sqlda** area, cli_diag_list* diag);
// Makes *area hold n variables (2n slots when doubled). An area large enough
// is kept as it is. Otherwise a new area replaces it: the old variables below
// both sqld values are copied, and, when both areas are doubled, their
// extended variables; the new area has sqld n and the requested mark.
int16_t CLI_growSqlda(cli_sqlda** area, int16_t n, uint8_t doubled, cli_diag_list* diag);

// Frees the driver-owned data of variable i when it has a data pointer:
// the data itself unless it is in application memory, and, in a doubled area
// for a large-object variable, the extended variable's length cell when the
// driver owns it (the extended pointer is cleared in both cases).
int16_t CLI_freeSqlvarData(cli_sqlda* area, int16_t index, uint8_t data_in_app_memory,
                           uint8_t driver_owns_length_cell, uint8_t doubled, cli_diag_list* diag);

// ---- Statement and connection areas -------------------------------------------

// Frees the data of every output variable in use by its column descriptor's
// flags, stopping at the first failure. Mode 1 then frees the area and the
// column descriptors; any other mode empties the area (sqld 0, no doubled
// mark) and keeps its capacity and the descriptors.
int16_t CLI_releaseOutputData(cli_stmt* stmt, uint8_t mode, cli_diag_list* diag);
// First use: an output area of 255 variables (2 in small-memory mode) with
// sqld 0 and one cleared column descriptor per slot. Later: empties it
// (CLI_releaseOutputData mode 0).
int16_t CLI_allocResultDescriptors(cli_stmt* stmt, cli_diag_list* diag);
// Makes the output area hold n columns (2n slots when doubled) with a column
// descriptor per slot: afterwards sqld is n and the doubled mark as asked. A
// large enough area and descriptor array are kept (their content too); else
// both are freed (with their variables' data) and allocated again, cleared.
int16_t CLI_growResultDescriptors(cli_stmt* stmt, int16_t n, uint8_t doubled, cli_diag_list* diag);

// The statement's input area: 255 variables (2 in small-memory mode), sqld 0,
// unless present.
int16_t CLI_allocInputSqlda(cli_stmt* stmt, cli_diag_list* diag);
int16_t CLI_freeInputSqlda(cli_stmt* stmt, cli_diag_list* diag);

// The connection's shared DESCRIBE area: 255 variables, sqld 0, unless present.
int16_t CLI_allocConnSqlda(cli_dbc* dbc, cli_diag_list* diag);
int16_t CLI_freeConnSqlda(cli_dbc* dbc, cli_diag_list* diag);

// Frees the per-row input areas of a parameter array (row_sqldas: `used`
// areas in slots, null slots skipped) with their variables' driver-owned
// data, then the table (count and capacity 0). The first failure stops
// everything; the table stays when freeing it failed.
int16_t CLI_freeParamSqldas(cli_stmt* stmt, cli_diag_list* diag);
// Frees the per-row indicator arrays of a parameter array (row_indicators:
// `used` arrays in slots), then the table (count and capacity 0).
int16_t CLI_freeRowIndicators(cli_handle_table* table, cli_diag_list* diag);

// Hands the statement's result side (output area, column descriptors,
// bound-column table and record pool) to `target`, whose own are freed
// first; the statement's become empty.
int16_t CLI_detachResultSet(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag);
// Hands the statement's parameter side (input area, highest bound parameter,
// parameter table, per-row input areas and indicator arrays, parameter
// record pool) to `target`, whose own are freed first; the statement's
// become empty.
int16_t CLI_detachParamSet(cli_stmt* stmt, cli_stmt* target, cli_diag_list* diag);

// ---- File reference --------------------------------------------------------------

// Fills *out: the name length is strlen(name) when `name_length` is null or
// holds SQL_NTS, else *name_length, clamped to 0..255; that many bytes of the
// name, data length 0, and *file_options (0 when null). Always 0.
int16_t CLI_setFileReference(const char* name, const int16_t* name_length,
                             const uint32_t* file_options, cli_file_ref* out);
