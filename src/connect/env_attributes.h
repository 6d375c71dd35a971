// Environment attributes: SQLSetEnvAttr and SQLGetEnvAttr, and the
// attribute that writes one entry of the configuration file.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/handle_blocks.h"
#include "frame/api_frame.h"

// SQLSetEnvAttr after the frame. While connections are allocated only
// SQL_ATTR_ODBC_VERSION and SQL_ATTR_WRITE_INI are taken (S1011); an
// attribute or value outside the driver's set is S1092.
int16_t CLI_setEnvAttrApiWorker(cli_api_call* call, int32_t attribute, SQLPOINTER value);

// SQLGetEnvAttr after the frame: a null pointer S1009; numbers are written
// as 32-bit values, texts by the output-string rule (01004 when cut) with
// their length in *length when given. *kind (CLI_TRACE_VALUE_*) tells the
// trace which.
int16_t CLI_getEnvAttrApiWorker(cli_api_call* call, int32_t attribute, void* out,
                                int32_t buffer_length, int32_t* length, uint8_t* kind);

// The environment settings that the connection options reach as well:
// SQL_CONNECTTYPE and SQL_SYNC_POINT (sign-extended) and SQL_MAXCONN into
// *out; false for any other number.
bool CLI_envSettingValue(const cli_env* env, int32_t number, uint32_t* out);

// Writes the entry a "section:key=value" text names into vyrcli.ini (an
// empty value deletes the key) through the configuration writer and its
// checks. A text without ':' or '=' after it, or with a name or value the
// file cannot keep, is S1009 and writes nothing; a failed write S1508. The
// text is not changed. 0 or -1.
int16_t CLI_writeIniAttribute(const char* text, cli_diag_list* diag);
