// SQLError and SQLGetSQLCA: the diagnostics of a statement, connection or
// environment read back. Both run in the frame of every API function with
// CLI_API_KEEP_DIAG, so they store no API name and leave the handle's
// diagnostic list and SQLCA as they are; SQLGetSQLCA writes no CLI trace
// records. Handle precedence: a non-zero statement handle, else a non-zero
// connection handle, else the environment handle (accepted also when its
// set-up failed).
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/frame_types.h"
#include "frame/api_frame.h"
#include "vyrsys.h"

// The handle a call reads and the frame that validates it.
struct cli_diag_target {
    const cli_api_desc* desc;
    SQLHANDLE handle;
};
cli_diag_target CLI_errorTarget(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt);
cli_diag_target CLI_getSqlcaTarget(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt);

// Hands out and removes the first record of `list`; with `from_envless` 1
// and no record on the list, the oldest record of the no-handle stack.
// `product`: the server product for the bracket of server records, or null
// for none. The message reads "[KRO][CLI Driver]", the bracket when there
// is one, a blank and the message; it is cut to the buffer and always
// NUL-terminated, and *pcbErrorMsg gets its full length.
// Results: 0 (also when the message was cut), 100 with "00000" when no
// record is left, -1 for a buffer length below 1 with a buffer (nothing
// consumed).
int16_t CLI_errorWorker(cli_diag_list* list, uint8_t from_envless, const char* product,
                        SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                        SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);

// SQLError on the validated handle of `call`: its list, the product of its
// connection for the bracket, and for an environment the no-handle stack.
int16_t CLI_errorCallWorker(const cli_api_call* call, SQLCHAR* szSqlState,
                            SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);
