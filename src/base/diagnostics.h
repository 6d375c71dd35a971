// Diagnostic records: driver error numbers and their SQLSTATEs, the records
// of every handle's diagnostic list, the composition of their texts, and the
// process-wide stack of records kept when no environment handle exists.
//
// Every record's text is complete as SQLError hands it out for a driver
// error: "[KRO][CLI Driver]", a blank, the message, for driver errors
// " SQLSTATE=" and the state, then the optional " {API name}" and, for a
// runtime diagnostic, "{Statement n}". A record whose message is empty reads
// "[KRO][CLI Driver] SQLSTATE=" and the state. For a server record SQLError
// inserts "[" product "]" right after the prefix (CLI_composeErrorText).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/frame_types.h"
#include "vyrapp.h"

constexpr char CLI_MSG_PREFIX[] = "[KRO][CLI Driver]";
constexpr size_t CLI_MSG_PREFIX_LEN = sizeof(CLI_MSG_PREFIX) - 1;

// Message catalogues.
constexpr char CLI_CAT_DRIVER[] = "vyrcli.mo";
constexpr char CLI_CAT_SERVER[] = "vyrsql.mo";
constexpr char CLI_CAT_SQLSTATE[] = "vyrstt.mo";

// Driver error numbers (signed 16-bit): SQLSTATE by cli_sqlstate_map, text
// by message number of the driver catalogue.
constexpr int16_t CLI_ERR_NONE = 0;
constexpr int16_t CLI_ERR_DISCONNECT = 1;
constexpr int16_t CLI_ERR_TRUNCATED = 2;
constexpr int16_t CLI_ERR_BAD_CONN_ATTR = 4;
constexpr int16_t CLI_ERR_OPTION_CHANGED = 5;
constexpr int16_t CLI_ERR_CANCEL_CLOSED = 6;
constexpr int16_t CLI_ERR_CONFIG_REFUSED = 7;
constexpr int16_t CLI_ERR_ROW_ERROR = 165;
constexpr int16_t CLI_ERR_PARAM_COUNT = 100;
constexpr int16_t CLI_ERR_NOT_QUERY = 101;
constexpr int16_t CLI_ERR_RESTRICTED_TYPE = 102;
constexpr int16_t CLI_ERR_NO_COLUMN_DESC = 103;
constexpr int16_t CLI_ERR_CONNECT_FAILED = 104;
constexpr int16_t CLI_ERR_CONN_IN_USE = 105;
constexpr int16_t CLI_ERR_CONN_NOT_OPEN = 106;
constexpr int16_t CLI_ERR_CONN_REJECTED = -13;
constexpr int16_t CLI_ERR_CONN_FAILED_TXN = 107;
constexpr int16_t CLI_ERR_COMM_LINK = 108;
constexpr int16_t CLI_ERR_INSERT_LIST = -1;
constexpr int16_t CLI_ERR_DERIVED_LIST = -2;
constexpr int16_t CLI_ERR_RIGHT_TRUNC = 109;
constexpr int16_t CLI_ERR_NO_INDICATOR = 110;
constexpr int16_t CLI_ERR_OUT_OF_RANGE = 111;
constexpr int16_t CLI_ERR_ASSIGNMENT = 112;
constexpr int16_t CLI_ERR_BAD_DATE = 113;
constexpr int16_t CLI_ERR_BAD_TIME = 114;
constexpr int16_t CLI_ERR_CURSOR_STATE = 115;
constexpr int16_t CLI_ERR_TXN_STATE = 116;
constexpr int16_t CLI_ERR_AUTHORIZATION = -3;
constexpr int16_t CLI_ERR_CURSOR_NAME = 117;
constexpr int16_t CLI_ERR_SYNTAX = 118;
constexpr int16_t CLI_ERR_CHECK_OPTION = -11;
constexpr int16_t CLI_ERR_SYSTEM = 119;
constexpr int16_t CLI_ERR_TABLE_EXISTS = -4;
constexpr int16_t CLI_ERR_TABLE_NOT_FOUND = -5;
constexpr int16_t CLI_ERR_INDEX_EXISTS = -6;
constexpr int16_t CLI_ERR_INDEX_NOT_FOUND = -7;
constexpr int16_t CLI_ERR_COLUMN_EXISTS = -8;
constexpr int16_t CLI_ERR_COLUMN_NOT_FOUND = -9;
constexpr int16_t CLI_ERR_GENERAL = -10;
constexpr int16_t CLI_ERR_NO_MEMORY = 120;
constexpr int16_t CLI_ERR_COLUMN_NUMBER = 121;
constexpr int16_t CLI_ERR_C_TYPE = 122;
constexpr int16_t CLI_ERR_SQL_TYPE = 123;
constexpr int16_t CLI_ERR_ARG_VALUE = 124;
constexpr int16_t CLI_ERR_SEQUENCE = 125;
constexpr int16_t CLI_ERR_NOT_NOW = 126;
constexpr int16_t CLI_ERR_TXN_OPCODE = 127;
constexpr int16_t CLI_ERR_NO_HANDLES = 129;
constexpr int16_t CLI_ERR_NO_CURSOR_NAME = 130;
constexpr int16_t CLI_ERR_LENGTH = 131;
constexpr int16_t CLI_ERR_DESC_TYPE = 132;
constexpr int16_t CLI_ERR_OPTION_TYPE = 133;
constexpr int16_t CLI_ERR_PARAM_NUMBER = 134;
constexpr int16_t CLI_ERR_SCALE = 135;
constexpr int16_t CLI_ERR_INFO_TYPE = 137;
constexpr int16_t CLI_ERR_COLUMN_TYPE = 138;
constexpr int16_t CLI_ERR_SCOPE_TYPE = 139;
constexpr int16_t CLI_ERR_NULLABLE_TYPE = 164;
constexpr int16_t CLI_ERR_UNIQUE_TYPE = 140;
constexpr int16_t CLI_ERR_ACCURACY_TYPE = 141;
constexpr int16_t CLI_ERR_DIRECTION = 142;
constexpr int16_t CLI_ERR_PRECISION = 143;
constexpr int16_t CLI_ERR_PARAM_TYPE = 144;
constexpr int16_t CLI_ERR_FETCH_TYPE = 145;
constexpr int16_t CLI_ERR_ROW_VALUE = 146;
constexpr int16_t CLI_ERR_COMPLETION = 149;
constexpr int16_t CLI_ERR_BAD_DATABASE = -12;
constexpr int16_t CLI_ERR_NOT_CAPABLE = 150;
constexpr int16_t CLI_ERR_FILE_CLOSE = 156;
constexpr int16_t CLI_ERR_FILE_OPEN = 157;
constexpr int16_t CLI_ERR_FILE_WRITE = 158;
constexpr int16_t CLI_ERR_FILE_DELETE = 159;
constexpr int16_t CLI_ERR_TOKEN_TOO_LONG = 166;
constexpr int16_t CLI_ERR_CANCELLED = 167;
constexpr int16_t CLI_ERR_SHARED_LINK_SOURCE = 168;
constexpr int16_t CLI_ERR_TIMEOUT = -14;

// One row of the SQLSTATE map; searched from the top, first match wins.
struct cli_sqlstate_entry {
    int16_t number;
    char sqlstate[6];
};
extern const cli_sqlstate_entry cli_sqlstate_map[];
extern const size_t cli_sqlstate_map_size;

// The process-wide stack of records kept for SQLError when no environment
// handle could be returned.
extern cli_nohandle_diag_stack cli_nohandle_stack;

// ---- Lists ------------------------------------------------------------------

// Gives a block's list its spare record and a slot array of 2 (what it
// lacks of them); the settings (API name, pop-up, filter, suffix, order)
// are left as they are. 0, or -1 with S1001 on `diag` (may be null).
int CLI_initDiagList(cli_diag_list* list, cli_diag_list* diag);
// Frees every record, the spare and the slot array of a block's list.
void CLI_freeDiagList(cli_diag_list* list);

// Empties every record's text, frees all records but the spare, used := 0;
// the slot array stays. Takes the handle-table latch: never call it while
// holding that latch.
void CLI_clearDiagList(cli_diag_list* list);

// Frees records 1 to n and record m (SQLExtendedFetch).
void CLI_freeRowsetDiagRecords(int32_t n, int32_t m, cli_diag_list* list);

// The first record in list order (the one SQLError hands out next), or null.
cli_diag_rec* CLI_firstDiagRecord(cli_diag_list* list);
// Number of records the list holds.
int32_t CLI_diagRecordCount(const cli_diag_list* list);

// ---- Recording --------------------------------------------------------------

// Copies `length` characters (not terminated) of the number's SQLSTATE;
// "xxxxx" for a number outside the map.
void CLI_lookupSqlstate(int16_t number, char* out, uint32_t length);

// Appends a driver record (native error -99999) and hands it back; null
// for a null list or when no record could be placed.
cli_diag_rec* CLI_recordDriverError(int16_t number, cli_diag_list* list);

// Appends a server record from an SQLCA with the given 5-character SQLSTATE
// (five blanks or null: S1000). Nothing for a null list.
void CLI_recordSqlcaError(const SQLCA* sqlca, const char* sqlstate, cli_diag_list* list);

// Appends one server record from a runtime diagnostic of a compound or array
// request.
void CLI_recordRuntimeDiagnostic(const rt_diag_header* diag, cli_diag_list* list);
// Appends every runtime diagnostic of the last compound or array request,
// then frees the runtime's list.
void CLI_recordRuntimeDiagnostics(cli_diag_list* list);

// SQLError's text of a record: for a server record (native error not -99999)
// with `server_product` not null, "[" product "]" follows the prefix; every
// other record is its text as is. Writes at most out_size - 1 characters and
// a NUL (nothing for out_size 0); returns the full length.
size_t CLI_composeErrorText(const cli_diag_rec* rec, const char* server_product, char* out,
                            size_t out_size);

// ---- No-handle stack --------------------------------------------------------

// Copies the list's newest record into the stack when there is one and the
// stack holds fewer than 3.
void CLI_saveEnvlessError(cli_diag_list* list);
// The oldest record not yet handed out: copied to *out, its slot cleared,
// *found := 1; *found := 0 when none is left. Result 0.
int CLI_popEnvlessError(uint8_t* found, cli_diag_rec* out);
// Both counters 0; every slot number 0, SQLSTATE of five blanks, no text.
void CLI_resetEnvlessErrors();
