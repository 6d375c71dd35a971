// From an SQLCA outcome to a return code and diagnostics: the mapping table
// by sqlcode and context, tolerated codes (WarningList) and IgnoreWarnings,
// warning records, the +965 rewrite, and the recovery from codes that mean
// the link or the unit of work is gone or a package is missing.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/stmt_kinds.h"

// Mapping contexts: the statement kind of the statement that ran, or one of
// these for work without a statement of that kind: any context for cursor
// OPEN and CLOSE and for catalog and setting work, and the kinds of COMMIT,
// CONNECT and ROLLBACK for the transaction and connect work; 4, which no
// statement kind has, for disconnect.
constexpr int16_t CLI_CTX_ANY = CLI_STMT_OTHER;
constexpr int16_t CLI_CTX_COMMIT = CLI_STMT_COMMIT;
constexpr int16_t CLI_CTX_CONNECT = CLI_STMT_CONNECT;
constexpr int16_t CLI_CTX_DISCONNECT = 4;
constexpr int16_t CLI_CTX_ROLLBACK = CLI_STMT_ROLLBACK;

struct cli_sqlcode_entry {
    int32_t sqlcode;
    int16_t context;  // a mapping context; CLI_CTX_ANY matches every one
    int16_t return_code;
    int16_t driver_error;  // 0: record nothing
};
// Ended by a row with sqlcode 0.
extern const cli_sqlcode_entry cli_sqlcode_map[];

// The code carried as the decimal number in front of the first 0xFF of
// sqlerrmc (within sqlerrml bytes); false when there is none.
bool CLI_firstSqlcaToken(const SQLCA* sqlca, int32_t* out);

// The mapping of one outcome: 1 for sqlcode >= 0 or a tolerated code (0
// and nothing recorded with IgnoreWarnings), else -1; then the table row's
// return code and record (S1008 for -952 with the cancel flag), or a record
// under the SQLCA's own SQLSTATE when no row matches.
int16_t CLI_mapSqlcode(SQLCA* sqlca, int16_t context, uint8_t cancel_flag, uint8_t ignore_warnings,
                       const uint32_t* tolerated, uint32_t count, cli_diag_list* diag);

// Records a warning when sqlcode > 0 or an sqlwarn flag is set (unless
// IgnoreWarnings): 1 when one was handled, else 0.
uint16_t CLI_postSqlcaWarnings(SQLCA* sqlca, int16_t context, uint8_t ignore_warnings,
                               cli_diag_list* diag);

// sqlwarn flag and SQLSTATE that stand for a warning code (01504 -> 513).
void CLI_mapWarningSqlstate(SQLCA* sqlca);

// +965 whose first token is 16, 464 or 466 takes that number as its sqlcode.
void CLI_fixWarningSqlcode(SQLCA* sqlca);

// Recovery by sqlcode: a lost link marks the connection lost (state 4) and
// resets its statements, as -911 does; -805 and -818 run the automatic bind
// (outside coordinated connections); -208 sets the ORDER-BY flag.
void CLI_handleSevereSqlcode(int32_t sqlcode, cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);

// The recovery of a negative outcome (nothing for another): true when an
// automatic bind asks for the operation to run once more; the request is
// consumed and the diagnostic list emptied.
bool CLI_retryAfterSevereSqlcode(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);

// Puts the connection's statements back after a rollback or a lost link
// (`lost` 1). 0 or the first error.
int16_t CLI_resetConnStatements(cli_dbc* dbc, int16_t lost, SQLCA* sqlca, cli_diag_list* diag);

// Result check of a catalog-module runtime call: 100, 0, 1 or -1.
int16_t CLI_checkModuleResult(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// Literals of the statement whose graphic prefix the combinations vary: the
// first CLI_GRAPHIC_RETRY_LITERALS of them (the rest keep their prefix).
constexpr int CLI_GRAPHIC_RETRY_LITERALS = 8;

// Writes the next prefix combination ('G' or blank at each literal's
// offset) into `text`: 0, or 100 when every combination was tried.
int16_t CLI_nextGraphicMarkerCombination(cli_stmt* stmt, char* text);

// True for the sqlcodes after which another prefix combination is tried.
bool CLI_isGraphicRetryCode(int32_t sqlcode);
