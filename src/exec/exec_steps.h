// Small steps shared by statement preparation and execution: the outcome of
// several steps, the unit-of-work flags, the statement-text buffer, and the
// close of a cursor that a new execution may replace.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "base/handle_blocks.h"

// The outcome of several steps: 1 when any gave 1, else 100 when any gave
// 100, else 0.
struct cli_step_result {
    bool info = false;
    bool no_data = false;
    void note(int16_t rc) {
        if (rc == SQL_SUCCESS_WITH_INFO) info = true;
        else if (rc == SQL_NO_DATA_FOUND) no_data = true;
    }
    int16_t result() const {
        return info ? SQL_SUCCESS_WITH_INFO : no_data ? SQL_NO_DATA_FOUND : SQL_SUCCESS;
    }
};

// The unit-of-work flags of the connection and its environment := value,
// and under coordinated connections those of every connected connection.
int16_t CLI_setUnitOfWorkFlags(cli_dbc* dbc, uint8_t value, cli_diag_list* diag);

// The statement-text buffer holds at least `size` bytes (grown when smaller;
// its old text is lost only when it had to grow). 0 or -1 (S1001).
int16_t CLI_ensureStmtTextBuffer(cli_stmt* stmt, size_t size, cli_diag_list* diag);

// An open query or CALL cursor is closed first when SQL_CLOSE_OPEN is 2 and
// the connection is connected; a cursor still open afterwards is 115
// (24000), except a CALL at its last result set while the call-output
// switch is on. 0, 1 (the close gave a warning) or -1.
int16_t CLI_closeCursorBeforeText(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag);

// True when a cursor may stay open for this call: a CALL at its last
// result set while the call-output switch (Patch1 0x2000) is on.
bool CLI_callOutputSetOpen(const cli_stmt* stmt);

// Kinds that drop the connection's SQLStatistics cache (CREATE INDEX, DROP
// INDEX) do so.
void CLI_dropStatisticsCacheFor(cli_stmt* stmt);

// The rebind flags and every bound column's changed byte, set when the
// result columns are described again.
void CLI_markColumnsForRebind(cli_stmt* stmt);
