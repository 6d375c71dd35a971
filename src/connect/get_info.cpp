// SQLGetInfo.

#include "connect/get_info.h"

#include <cstdio>
#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/handle_tables.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/db_dir_scan.h"
#include "connect/info_tables.h"
#include "frame/cli_trace_api.h"
#include "frame/runtime_contexts.h"
#include "server/sqlca_mapping.h"
#include "vyrapp.h"
#include "vyrcli.h"

namespace {

// Answers an information type about the driver, the connection or its server. CLI_getInfoApiWorker
// checks the call and may swap the type, then CLI_getInfoWorker tries the numeric table, the text
// table and finally the computed answers. Table answers start from the row's constant and are
// adjusted by the connection's level and settings. All paths write through one cli_info_out, so
// value, length and kind are reported alike, and diagnostics of the answer go to the connection's
// own list.
constexpr uint32_t TRC_GET_INFO = 210;  // component 42

// The functions a server below the extended level lacks (the ODBC bits of
// TIMESTAMPADD and TIMESTAMPDIFF).
constexpr uint32_t TIMESTAMP_ADD_DIFF = SQL_FN_TD_TIMESTAMPADD | SQL_FN_TD_TIMESTAMPDIFF;
constexpr uint32_t SERVER_NAME_AS_DATABASE = CLI_SC_HOSTSYS | CLI_SC_HOSTSYS_V5 | CLI_SC_MAINFRAME |
                                             CLI_SC_MAINFRAME_V4 | CLI_SC_MASK_MIDRANGE;
constexpr size_t INSTANCE_NAME_SIZE = 8;
// Two digits, a dot, two digits, a dot and four digits, as in "05.02.0001".
constexpr size_t DBMS_VER_LENGTH = 10;

// Where and how one answer is written. The pointers belong to the caller; `length` and `kind` may
// be null, while `out` and `diag` are used untested. `size` and `nts` matter for texts only, so
// for numbers and handles the buffer must be large enough.
struct cli_info_out {
    void* out;
    int16_t size;
    int16_t* length;
    uint16_t* kind;
    uint8_t nts;
    cli_diag_list* diag;
};

void setKind(const cli_info_out& o, uint16_t kind) {
    if (o.kind != nullptr) *o.kind = kind;
}

void setLength(const cli_info_out& o, int16_t length) {
    if (o.length != nullptr) *o.length = length;
}

// A null value is answered as an empty text, so callers can pass connection fields that were never
// set.
int16_t text(const cli_info_out& o, const char* value, int16_t length = SQL_NTS) {
    setKind(o, CLI_INFO_KIND_STRING);
    return static_cast<int16_t>(CLI_copyStringOutShort(static_cast<char*>(o.out), o.size, o.length,
                                                       value != nullptr ? value : "", length, o.nts,
                                                       CLI_ERR_TRUNCATED, 0, o.diag));
}

int16_t handle(const cli_info_out& o, uint32_t value) {
    setKind(o, CLI_INFO_KIND_HANDLE);
    // Zero means that there is no handle and becomes the null handle without a conversion. The
    // answer has the size of a pointer, not that of the 32-bit internal value.
    const SQLHANDLE h = value != 0 ? CLI_handleToOdbc(value) : SQL_NULL_HANDLE;
    std::memcpy(o.out, &h, sizeof h);
    setLength(o, static_cast<int16_t>(sizeof h));
    return 0;
}

// Bits of the numeric rows that depend on the server's level.
bool needsExtendedLevel(uint16_t type) {
    return type == SQL_CONVERT_FUNCTIONS ||
           (type >= SQL_CONVERT_CHAR && type <= SQL_CONVERT_NUMERIC) ||
           (type >= SQL_CONVERT_SMALLINT && type <= SQL_CONVERT_TIMESTAMP) ||
           type == SQL_CONVERT_VARCHAR;
}

bool isWsHAtRelease11(const cli_dbc* dbc) {
    return dbc->server_class == CLI_SC_WS_H && dbc->server_version == 1 && dbc->server_release == 1;
}

const cli_info_num* numericRow(uint16_t type, uint32_t c) {
    // The first match wins, so the order of the rows decides. Null means that no row fits this
    // type and class, and the caller goes on to its next source.
    for (const cli_info_num* row = cli_info_num_rows; row->type != CLI_INFO_END; ++row)
        if (row->type == type && CLI_classInMask(c, row->mask)) return row;
    return nullptr;
}

const cli_info_str* textRow(uint16_t type, uint32_t c) {
    // These two types can be asked before a connect, when no server class is known yet, so their
    // rows answer whatever the mask says.
    const bool before_connect = type == SQL_ODBC_VER || type == SQL_DRIVER_ODBC_VER;
    for (const cli_info_str* row = cli_info_str_rows; row->type != CLI_INFO_END; ++row)
        if (row->type == type && (before_connect || CLI_classInMask(c, row->mask))) return row;
    return nullptr;
}

int16_t numericAnswer(const cli_dbc* dbc, const cli_info_num& row, const cli_info_out& o) {
    uint32_t value = row.value;
    // The steps below replace the row's value one after the other, and a later one wins. Below the
    // extended level the time functions lose just two bits, while the conversion types drop to 0
    // altogether.
    if (!dbc->server_extended) {
        if (row.type == SQL_TIMEDATE_FUNCTIONS) value &= ~TIMESTAMP_ADD_DIFF;
        if (needsExtendedLevel(row.type)) value = 0;
    }
    if (row.type == SQL_OJ_CAPABILITIES && isWsHAtRelease11(dbc)) value = 0;
    // Without cursor hold a commit closes the cursors, whatever the table says for the server.
    if (row.type == SQL_CURSOR_COMMIT_BEHAVIOR && dbc->stmt_defaults.cursor_hold == 0)
        value = SQL_CB_CLOSE;
    // The library handle is pointer-sized; the driver has none to give.
    if (row.type == SQL_DRIVER_HLIB) return handle(o, 0);
    // The caller's variable may have only two bytes, so a 16-bit answer must not be written as
    // four. Narrowing before the copy also picks the right half on either byte order.
    if (row.kind == CLI_INFO_16) {
        const auto narrow = static_cast<uint16_t>(value);
        std::memcpy(o.out, &narrow, sizeof narrow);
        setLength(o, static_cast<int16_t>(sizeof narrow));
        setKind(o, CLI_INFO_KIND_16);
    } else {
        std::memcpy(o.out, &value, sizeof value);
        setLength(o, static_cast<int16_t>(sizeof value));
        setKind(o, CLI_INFO_KIND_32);
    }
    return 0;
}

int16_t textAnswer(const cli_dbc* dbc, const cli_info_str& row, const cli_info_out& o) {
    const char* value = row.text;
    // The row's text stands unless a setting overrides it. The replacements are literals, so the
    // pointer stays valid until the copy.
    switch (row.type) {
        case SQL_LIKE_ESCAPE_CLAUSE:
            if (dbc->cli_mixed_dbcs_host) value = "N";
            break;
        case SQL_SEARCH_PATTERN_ESCAPE:
            if (dbc->cli_mixed_dbcs_host || !dbc->underscore) value = "";
            break;
        case SQL_OUTER_JOINS:
            if (isWsHAtRelease11(dbc)) value = "N";
            break;
        case SQL_EXPRESSIONS_IN_ORDERBY:
            // This answer and the next turn on the same condition and must stay consistent:
            // expressions allowed ("Y") goes with columns not required in the select list ("N").
            // Once sqlcode_208_seen is set, both fall back to the table.
            if (dbc->server_extended && !dbc->sqlcode_208_seen) value = "Y";
            break;
        case SQL_ORDER_BY_COLUMNS_IN_SELECT:
            if (dbc->server_extended && !dbc->sqlcode_208_seen) value = "N";
            break;
        default: break;
    }
    return text(o, value);
}

// The statement handle the caller put at the buffer stays the answer when
// it names a statement of this connection.
int16_t statementHandle(cli_dbc* dbc, const cli_info_out& o) {
    SQLHANDLE given = SQL_NULL_HANDLE;
    // The buffer is input as well as output here: the caller must have put a statement handle into
    // it before the call.
    std::memcpy(&given, o.out, sizeof given);
    uint32_t slot = 0;
    void* block = nullptr;
    // The order matters: the slot is looked up only after the handle converted, and the block
    // counts only after a successful lookup.
    const bool valid =
        CLI_handleFromOdbc(given, &slot) &&
        CLI_lookupSlotHandle(CLI_HANDLE_STMT, slot, &block, nullptr, CLI_contextModeOn()) == 0 &&
        block != nullptr;
    const auto* stmt = static_cast<const cli_stmt*>(block);
    // `stmt` is null when the lookup failed, so `valid` must be tested first. The driver's
    // internal statements and those of other connections are refused like an unknown handle.
    if (!valid || stmt->internal || stmt->dbc != dbc) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, o.diag);
        return -1;
    }
    setKind(o, CLI_INFO_KIND_HANDLE);
    setLength(o, static_cast<int16_t>(sizeof given));
    return 0;
}

int16_t serverName(cli_dbc* dbc, const cli_info_out& o) {
    char name[INSTANCE_NAME_SIZE + 1] = {0};
    // Cleared first, so that an old code from an earlier call is not taken for the result of this
    // one.
    std::memset(&dbc->sqlca, 0, sizeof dbc->sqlca);
    rtGetInstanceName(name, &dbc->sqlca);
    int16_t rc = 0;
    if (dbc->sqlca.sqlcode != 0) {
        // An error ends the call here; a warning is kept in rc while the name is still delivered.
        rc = CLI_mapSqlcode(&dbc->sqlca, CLI_CTX_ANY, 0, dbc->ignore_warnings, dbc->warning_list,
                            dbc->warning_count, o.diag);
        if (rc < 0) return rc;
    }
    // The length passed is the fixed 8, not a measured one. A cut or an error from the copy takes
    // precedence over the earlier warning, which otherwise becomes the result.
    const int16_t copied = text(o, name, static_cast<int16_t>(INSTANCE_NAME_SIZE));
    return copied != 0 ? copied : rc;
}

// The database name of the directory entry whose alias the connection
// connected to (its DBAlias, else its data-source name); empty when no entry
// has it.
int16_t databaseName(cli_dbc* dbc, const cli_info_out& o) {
    const char* alias =
        dbc->db_alias != nullptr && dbc->db_alias[0] != '\0' ? dbc->db_alias : dbc->data_source;
    if (alias == nullptr) alias = "";
    // Stays empty unless an entry matches, so an alias without an entry gives an empty text and no
    // error.
    char found[sizeof(rt_db_dir_entry::database) + 1] = {0};
    bool info = false;
    cli_db_dir_scan scan = {};
    int16_t rc = CLI_openDbDirScan(&scan, &dbc->sqlca, o.diag);
    if (rc == 1) info = true;
    // Runs only after a successful open and stops at the first match or error. `info` collects
    // warnings separately because the next entry's result overwrites rc.
    for (int16_t i = 0; rc >= 0 && scan.open && i < scan.count; ++i) {
        rt_db_dir_entry* entry = nullptr;
        rc = CLI_getNextDbDirEntry(&scan, &entry, &dbc->sqlca, o.diag);
        if (rc < 0) break;
        if (rc == 1) info = true;
        // sizeof does not evaluate its operand, so `entry` is not followed here. The directory
        // fields have a fixed width and become terminated strings before the comparison.
        char entry_alias[sizeof entry->alias + 1];
        CLI_dbDirFieldText(entry->alias, sizeof entry->alias, entry_alias);
        if (std::strcmp(entry_alias, alias) == 0) {
            CLI_dbDirFieldText(entry->database, sizeof entry->database, found);
            break;
        }
    }
    // Closing gets its own SQLCA, so that it does not overwrite the scan's error in the
    // connection's. The close is reached after a failed scan too, and the scan's error is then
    // returned first.
    SQLCA close_sqlca;
    const int16_t closed = CLI_closeDbDirScan(&scan, &close_sqlca, o.diag);
    if (rc < 0) return rc;
    if (closed < 0) return closed;
    if (closed == 1) info = true;
    const int16_t copied = text(o, found);
    if (copied < 0) return copied;
    return info || copied == 1 ? 1 : 0;
}

// Reached when neither table has a row for the type and server class, so a type that is unknown
// here as well is reported as an error.
int16_t computedAnswer(cli_dbc* dbc, uint16_t type, const cli_info_out& o) {
    switch (type) {
        case SQL_DATA_SOURCE_NAME: return text(o, dbc->data_source);
        case SQL_DRIVER_HDBC: return handle(o, dbc->handle);
        case SQL_DRIVER_HENV: return handle(o, dbc->env != nullptr ? dbc->env->handle : 0);
        case SQL_DRIVER_HSTMT: return statementHandle(dbc, o);
        case SQL_SERVER_NAME: return serverName(dbc, o);
        case SQL_DATABASE_NAME: return databaseName(dbc, o);
        case SQL_DBMS_NAME: return text(o, dbc->server_product);
        case SQL_DBMS_VER: {
            char version[32];
            // Version 5, release 2, modification 1 gives "05.02.0001".
            std::snprintf(version, sizeof version, "%02d.%02d.000%1d", dbc->server_version,
                          dbc->server_release, dbc->server_modification);
            // Never more than 10 characters: a three-digit version such as 123 would make
            // "123.02.0001", and its last digit is dropped.
            return text(o, version, static_cast<int16_t>(strnlen(version, DBMS_VER_LENGTH)));
        }
        case SQL_USER_NAME: return text(o, dbc->uid);
        default: CLI_recordDriverError(CLI_ERR_INFO_TYPE, o.diag); return -1;
    }
}

uint8_t traceKindOf(uint16_t kind) {
    switch (kind) {
        case CLI_INFO_KIND_16: return CLI_TRACE_VALUE_INT16;
        case CLI_INFO_KIND_32: return CLI_TRACE_VALUE_INT32;
        case CLI_INFO_KIND_HANDLE: return CLI_TRACE_VALUE_INT64;
        default: return CLI_TRACE_VALUE_STRING;
    }
}

}  // namespace

int16_t CLI_getInfoWorker(cli_dbc* dbc, uint16_t type, void* out, int16_t out_size,
                          int16_t* out_length, uint16_t* kind) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_GET_INFO);
    const cli_info_out o = {out, out_size, out_length, kind, dbc->output_nts, &dbc->diag};
    int16_t rc;
    // The order is part of the behaviour: a type with a fitting table row does not reach its
    // computed answer.
    if (const cli_info_num* row = numericRow(type, dbc->server_class); row != nullptr)
        rc = numericAnswer(dbc, *row, o);
    else if (const cli_info_str* row = textRow(type, dbc->server_class); row != nullptr)
        rc = textAnswer(dbc, *row, o);
    else rc = computedAnswer(dbc, type, o);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_GET_INFO, rc));
}

int16_t CLI_getInfoApiWorker(cli_api_call* call, uint16_t type, void* out, int16_t out_size,
                             int16_t* out_length, uint8_t* trace_kind) {
    cli_dbc* dbc = call->dbc;
    *trace_kind = CLI_TRACE_VALUE_STRING;
    if (dbc->state != CLI_DBC_CONNECTED && type != SQL_ODBC_VER && type != SQL_DRIVER_ODBC_VER) {
        CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, call->diag);
        return SQL_ERROR;
    }
    // The checks stop at the first failure, so one call posts one of these diagnostics. They must
    // pass before the worker, which writes to `out` without testing it.
    if (CLI_checkBufferLength(out_size, out, 0, call->diag) != 0 ||
        CLI_checkPointerArg(out, call->diag) != 0 ||
        CLI_validateArgValue(static_cast<int16_t>(type), CLI_ARG_INFO_TYPE, call->diag) != 0)
        return SQL_ERROR;
    // Swapped after validation, so the type checked is the one the caller gave. CLI_getInfoWorker
    // does not do this itself; a direct call with SQL_SERVER_NAME is not redirected.
    if (type == SQL_SERVER_NAME && CLI_classInMask(dbc->server_class, SERVER_NAME_AS_DATABASE))
        type = SQL_DATABASE_NAME;
    // Starts as a string so that an answer that fails before setting its kind still has a defined
    // one for the trace.
    uint16_t kind = CLI_INFO_KIND_STRING;
    const int16_t rc = CLI_getInfoWorker(dbc, type, out, out_size, out_length, &kind);
    *trace_kind = traceKindOf(kind);
    return rc;
}
