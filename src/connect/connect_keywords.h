// The data-source keywords of connection strings: the constant keyword
// table shared by the connection-string parser, the connect dialogs and the
// configuration-file pass of SQLDriverConnect, the values one call gives
// them, and the rules that apply each value to the connection and the
// environment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/handle_blocks.h"

// Rows of cli_connect_keywords, in table order.
enum cli_keyword_row : uint8_t {
    CLI_KW_DSN,
    CLI_KW_UID,
    CLI_KW_PWD,
    CLI_KW_MODE,
    CLI_KW_DBNAME,
    CLI_KW_VYRSTATICPROC,
    CLI_KW_VYRPROCLOCATION,
    CLI_KW_TEMPDIR,
    CLI_KW_OWNERLIST,
    CLI_KW_WARNINGLIST,
    CLI_KW_GRANTORLIST,
    CLI_KW_GRANTEELIST,
    CLI_KW_DEFAULTPROCLIBRARY,
    CLI_KW_SCHEMALIST,
    CLI_KW_AUTOCOMMIT,
    CLI_KW_CLOSEOPEN,
    CLI_KW_POPUPMESSAGE,
    CLI_KW_SQLSTATEFILTER,
    CLI_KW_APPENDAPINAME,
    CLI_KW_DYNAMIC,
    CLI_KW_REPLACEPARAMVALUE,
    CLI_KW_VYREXPLAIN,
    CLI_KW_VYROPTIMIZATION,
    CLI_KW_LOBMAXCOLUMNSIZE,
    CLI_KW_VYRESTIMATE,
    CLI_KW_LONGDATACOMPAT,
    CLI_KW_TXNISOLATION,
    CLI_KW_CURSORHOLD,
    CLI_KW_MAXCONN,
    CLI_KW_MULTICONNECT,
    CLI_KW_KEEPCONNECTION,
    CLI_KW_KEEPSTATEMENT,
    CLI_KW_OPTIMIZEFORNROWS,
    CLI_KW_TABLETYPE,
    CLI_KW_BITDATA,
    CLI_KW_ASYNCENABLE,
    CLI_KW_DESCRIBEPARAM,
    CLI_KW_DEFERREDPREPARE,
    CLI_KW_GRAPHIC,
    CLI_KW_DEFAULTSERVER,
    CLI_KW_VYRCONNECTVERSION,
    CLI_KW_COMMITCOUNT,
    CLI_KW_UNDERSCORE,
    CLI_KW_IGNOREWARNINGS,
    CLI_KW_SYSOWNER,
    CLI_KW_CLISCHEMAOWNER,
    CLI_KW_PROGRAMID,
    CLI_KW_DBALIAS,
    CLI_KW_CURRENTSQLID,
    CLI_KW_CURRENTFUNCTIONPATH,
    CLI_KW_SYSSCHEMA,
    CLI_KW_PATCH1,
    CLI_KW_PATCH2,
    CLI_KW_REPAINT,
    CLI_KW_IGNORECLISCHEMAOWNER,
    CLI_KW_CONNECTTYPE,
    CLI_KW_SYNCPOINT,
    CLI_KW_COUNT
};

// Where a keyword may come from.
enum : uint8_t {
    CLI_KW_ANY_SOURCE = 0,
    // Names code the driver loads: taken from the configuration file only;
    // a connection string that gives it is answered with 01S00.
    CLI_KW_FILE_ONLY = 1,
    // Not read from the configuration file.
    CLI_KW_STRING_ONLY = 2,
};

// One keyword. Text values keep at most `limit` characters (0: any
// length); number values are read from their first 19 characters.
struct cli_connect_keyword {
    const char* keyword;  // upper case
    int16_t id;
    uint16_t limit;
    uint8_t number;
    uint8_t required;
    uint8_t browsable;
    const char* browse_prompt;  // "?" for the required keywords, else null
    uint8_t source;             // CLI_KW_ANY_SOURCE, CLI_KW_FILE_ONLY or CLI_KW_STRING_ONLY
    const char* file_key;       // the configuration key when it is not the keyword
};

// The 57 keywords in table order, ended by a row with id -1.
extern const cli_connect_keyword cli_connect_keywords[CLI_KW_COUNT + 1];

// Text values of at most this many characters are what a dialog field
// takes, and what a connection string echoes of a longer number.
constexpr size_t CLI_KW_FIELD_MAX = 255;

// The values one SQLDriverConnect call gives the keywords: its own, so that
// connections may run SQLDriverConnect at the same time. A value is a heap
// string (null: empty); the password is wiped when freed.
struct cli_connect_values {
    char* value[CLI_KW_COUNT] = {};
    size_t capacity[CLI_KW_COUNT] = {};
    uint8_t given[CLI_KW_COUNT] = {};
    uint8_t unknown_attribute = 0;   // an unknown keyword or a bad value was seen
    uint8_t schema_from_string = 0;  // SYSOWNER or SYSSCHEMA applied from the string
    uint8_t schema_from_file = 0;    // and from the configuration file afterwards

    cli_connect_values() = default;
    ~cli_connect_values();
    cli_connect_values(const cli_connect_values&) = delete;
    cli_connect_values& operator=(const cli_connect_values&) = delete;
};

// The start of a call: every value empty and not given, MODE "SHARE", DSN a
// single blank; the DSN, UID, PWD and MODE values get room for a field of
// 255 characters (the dialog writes there). 0, or -1 with 120 on `diag`.
int CLI_resetConnectValues(cli_connect_values* values, cli_diag_list* diag);

// The value of a row ("" when empty).
const char* CLI_connectValue(const cli_connect_values* values, int row);
// Stores text[0, length) as the row's value, cut to the row's limit on a
// character boundary of the code page. 0, or -1 with 120 on `diag`.
int CLI_setConnectValue(cli_connect_values* values, int row, const char* text, size_t length,
                        const uint8_t* map, cli_diag_list* diag);

// Parses a connection string of KEYWORD=value pairs separated by ';' into
// the values: each pair's keyword (up to its '=', fewer than 40 characters,
// upper-cased and blank-trimmed) names a row, whose value becomes the text up
// to the next ';' (not trimmed); an empty value leaves the row not given.
// Blanks, tabs and empty pairs before a keyword are skipped; text without a
// further '=' ends the string. An unknown keyword, a keyword that only the
// configuration file may give, and a MODE other than SHARE or EXCLUSIVE mark
// an unknown attribute and are skipped. The DSN and MODE values are
// upper-cased. 0, or -1 with 120 on `diag`.
int CLI_parseConnectString(const char* text, cli_connect_values* values, const uint8_t* map,
                           uint32_t code_page, cli_diag_list* diag);

// Applies a given row's value to the connection and the environment
// (environment fields under the environment latch). DSN, UID, PWD, PATCH1,
// PATCH2, REPAINT and IGNORECLISCHEMAOWNER are used by the caller and change
// nothing here. `from_file` selects the rules of the configuration-file pass.
// 0, or -1 with the diagnostic on `diag` (120 for memory).
int CLI_applyConnectValue(cli_dbc* dbc, cli_connect_values* values, int row, bool from_file,
                          cli_diag_list* diag);

// Whether the environment's client settings are frozen (a connection of it
// holds a server link): CONNECTTYPE and SYNCPOINT then change nothing.
bool CLI_clientSettingsFrozen(cli_env* env);

// The number a number row's value reads as (its first 19 characters).
int32_t CLI_connectNumber(const cli_connect_values* values, int row);

// The output connection string: KEYWORD=value; for every given row in table
// order (keywords taken from the configuration file only are not written).
// A heap string in *out and its length. 0, or -1 with 120 on `diag`.
int CLI_buildConnectString(const cli_connect_values* values, char** out, size_t* length,
                           cli_diag_list* diag);
