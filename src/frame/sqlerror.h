// SQLError and SQLGetSQLCA: the diagnostics of a statement, connection or
// environment read back. Both run in the entry and exit protocol of every
// API function except that they store no API name and leave the handle's
// diagnostic list and SQLCA as they are; SQLGetSQLCA writes no CLI trace
// records. Handle precedence: a non-zero statement handle, else a non-zero
// connection handle, else the environment handle (accepted also when its
// set-up failed).
#pragma once

#include <cstdint>

#include <sql.h>

#include "frame/frame_types.h"
#include "vyrsys.h"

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

// The exported functions' bodies.
SQLRETURN CLI_errorApi(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                       SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                       SQLSMALLINT* pcbErrorMsg);
SQLRETURN CLI_getSqlcaApi(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCA* out);
