// SQLError and SQLGetSQLCA.
//
// Both read what an earlier call left on the handle, so their frame keeps
// the API name, the handle's diagnostic list and its SQLCA
// (CLI_API_KEEP_DIAG).

#include "frame/sqlerror.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/server_class.h"
#include "frame/api_functions.h"

namespace {

// Copied with sizeof, so the terminating NUL goes along and the caller's state buffer needs six
// bytes.
constexpr char NO_DATA_STATE[] = "00000";
constexpr size_t MAX_SHORT_LENGTH = 32767;

bool inConnectionLessState(const cli_dbc* dbc) {
    return dbc->state == CLI_DBC_ALLOCATED || dbc->state == CLI_DBC_KEPT_LINK;
}

// Picks the descriptor together with the handle, so that the frame validates the handle as the
// matching kind. Nothing is validated here: with no statement or connection handle, henv is passed
// on even when it is null.
cli_diag_target chooseTarget(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                             const cli_api_desc& stmt_desc, const cli_api_desc& dbc_desc,
                             const cli_api_desc& env_desc) {
    if (hstmt != SQL_NULL_HSTMT) return {&stmt_desc, hstmt};
    if (hdbc != SQL_NULL_HDBC) return {&dbc_desc, hdbc};
    return {&env_desc, henv};
}

// The server product for the bracket of the handle's server records, or
// null when its records get none: a connection without a server link (its
// state 1 or 8), an environment, a class that is no server class.
const char* bracketProduct(const cli_api_call& call) {
    if (call.dbc == nullptr) return nullptr;
    const cli_dbc* dbc = call.dbc;
    uint32_t server_class = dbc->server_class;
    // After a failed disconnect, a call on the connection itself uses the class saved on the
    // connection; a call on a statement keeps the current class.
    if (call.stmt == nullptr && dbc->disconnect_failed) server_class = dbc->saved_class;
    // Comes after the saved class is chosen, so a connection without a link overrides that one
    // too.
    if (inConnectionLessState(dbc)) server_class = 0;
    if (!CLI_isServerClass(server_class)) return nullptr;
    // Null already means "no bracket", so a server class without a product name must hand over a
    // non-null pointer.
    return dbc->server_product != nullptr ? dbc->server_product : "";
}

}  // namespace

// Each call consumes one record, so a caller walks the whole list by repeating the call until it
// gets SQL_NO_DATA_FOUND.
int16_t CLI_errorWorker(cli_diag_list* list, uint8_t from_envless, const char* product,
                        SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                        SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    if (szErrorMsg != nullptr && cbErrorMsgMax < 1) return SQL_ERROR;

    cli_diag_rec* rec = CLI_firstDiagRecord(list);
    // Receives the popped record by value. It is already off the stack by then, and `rec` points
    // at this local until the function returns.
    cli_diag_rec envless;
    bool from_stack = false;
    if (rec == nullptr && from_envless) {
        uint8_t found = 0;
        CLI_popEnvlessError(&found, &envless);
        if (found) {
            rec = &envless;
            from_stack = true;
        }
    }
    if (rec == nullptr) {
        if (szSqlState != nullptr) std::memcpy(szSqlState, NO_DATA_STATE, sizeof NO_DATA_STATE);
        if (pcbErrorMsg != nullptr) *pcbErrorMsg = 0;
        if (szErrorMsg != nullptr && cbErrorMsgMax != 0) szErrorMsg[0] = '\0';
        return SQL_NO_DATA_FOUND;
    }

    if (pfNativeError != nullptr) *pfNativeError = rec->native_error;
    if (szSqlState != nullptr) {
        std::memcpy(szSqlState, rec->sqlstate, 5);
        szSqlState[5] = '\0';
    }
    char* out = reinterpret_cast<char*>(szErrorMsg);
    // Without a message buffer the size is 0, but the text is still composed, so that *pcbErrorMsg
    // gets a length.
    const size_t out_size = out != nullptr ? static_cast<size_t>(cbErrorMsgMax) : 0;
    size_t full = 0;
    if (rec->text[0] == '\0') {
        // A record without text reads as its SQLSTATE.
        cli_diag_rec shown = *rec;
        // The replacement text goes into a copy, so the record itself is not changed. The SQLSTATE
        // is limited to five characters, the number the code above copies too.
        std::snprintf(shown.text, sizeof shown.text, "%s SQLSTATE=%.5s", CLI_MSG_PREFIX,
                      rec->sqlstate);
        full = CLI_composeErrorText(&shown, product, out, out_size);
    } else {
        full = CLI_composeErrorText(rec, product, out, out_size);
    }
    // The length is capped before the cast: 40000 is reported as 32767, where a plain cast to 16
    // bits would typically give -25536.
    if (pcbErrorMsg != nullptr)
        *pcbErrorMsg = static_cast<SQLSMALLINT>(full > MAX_SHORT_LENGTH ? MAX_SHORT_LENGTH : full);

    // A popped record lives in this function's frame and must not be passed to CLI_freeHandle. A
    // list record is released only now, after its last use. The null last argument gives the
    // release no diagnostic list, so it is not handed the one being read.
    if (!from_stack) {
        rec->text[0] = '\0';
        CLI_freeHandle(CLI_HANDLE_DIAG, rec, &list->records, nullptr);
    }
    return SQL_SUCCESS;
}

cli_diag_target CLI_errorTarget(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) {
    return chooseTarget(henv, hdbc, hstmt, CLI_API_ERROR, CLI_API_ERROR_DBC, CLI_API_ERROR_ENV);
}

cli_diag_target CLI_getSqlcaTarget(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) {
    return chooseTarget(henv, hdbc, hstmt, CLI_API_GETSQLCA, CLI_API_GETSQLCA_DBC,
                        CLI_API_GETSQLCA_ENV);
}

int16_t CLI_errorCallWorker(const cli_api_call* call, SQLCHAR* szSqlState,
                            SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                            SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    // Only a call without a connection may fall back to the no-handle stack; for statements and
    // connections an empty list is simply the end.
    const uint8_t environment = call->dbc == nullptr ? 1 : 0;
    return CLI_errorWorker(call->diag, environment, bracketProduct(*call), szSqlState,
                           pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
}
