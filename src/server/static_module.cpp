// The static-statement module SQLL96N3 and the settings it applies.
#include "server/static_module.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "base/upper_steps.h"
#include "frame/allocation.h"
#include "server/handle_release.h"
#include "server/program_ids.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"
#include "server/statement_ops.h"
#include "vyrsys.h"

namespace {

// Runs the fixed SQL of package SQLL96N3 through the runtime and maps each outcome to the driver's
// return codes. The statement and connection operations share one shape: make the connection
// current, start a call with a cleared local SQLCA, fill the host-variable lists, finish the call
// into the caller's SQLCA, retry if a severe code asks for it, then map errors and post warnings.
// SET CONNECTION and RELEASE skip the first and last steps and hand back the bare sqlcode.
// Settings sent as dynamic text go through a short-lived internal statement instead.
constexpr uint32_t kTraceLocatorLength = 59;
constexpr uint32_t kTraceFreeLocator = 230;
constexpr uint32_t kTraceExplain = 60;
constexpr uint32_t kTraceOptimization = 61;
constexpr uint32_t kTraceFunctionPath = 62;

// Section numbers select the SQL inside the package; sections 1 to 3 are the locator lengths
// picked in CLI_esqlLocatorLength. A value that no longer matches the bound package would run a
// different statement.
constexpr uint16_t kSectionExplainOn = 4;
constexpr uint16_t kSectionExplainOff = 5;
constexpr uint16_t kSectionOptimization = 6;
// Statement numbers label the host-variable lists and are a separate series from the sections: 1
// to 6 belong to the locator lengths, 7 to 9 to FREE LOCATOR.
constexpr uint16_t kStatementOptimization = 10;
constexpr uint16_t kStatementSetConnection = 11;
constexpr uint16_t kStatementRelease = 12;
// Room for 18 characters and the terminating NUL.
constexpr size_t kAliasSize = 19;

// Comes first in every attempt, before the host lists are set. The retry loops call it again with
// a new SQLCA, so nothing from a failed attempt carries over.
void startStaticCall(SQLCA* local) {
    std::memset(local, 0, sizeof *local);
    rtStartCall(&cli_package_SQLL96N3.program, &cli_package_SQLL96N3.info, local);
}

// Allocates the list for `count` entries and then fills it from entry 0. The entries refer to the
// caller's variables, which therefore have to stay alive until CLI_finishRuntimeCall returns.
void setHostList(uint16_t list, uint16_t statement, rt_host_var* vars, uint16_t count) {
    rtAllocHostVars(list, count, statement, 0);
    rtSetHostVars(list, 0, count, vars, 0);
}

// The mapping step: non-zero ends the operation with that result.
int16_t mapStatic(cli_dbc* dbc, SQLCA* sqlca, int16_t context, uint8_t cancel,
                  cli_diag_list* diag) {
    // A zero sqlcode may still come with warning flags; those are left to warnStatic, which
    // callers run once this returns 0.
    if (sqlca->sqlcode == 0) return 0;
    return CLI_mapSqlcode(sqlca, context, cancel, dbc->ignore_warnings, dbc->warning_list,
                          dbc->warning_count, diag);
}

// Runs only after the mapping gave 0, and its value becomes the result of the operation, so a
// successful call can still end with information.
int16_t warnStatic(cli_dbc* dbc, SQLCA* sqlca, int16_t context, cli_diag_list* diag) {
    return static_cast<int16_t>(CLI_postSqlcaWarnings(sqlca, context, dbc->ignore_warnings, diag));
}

// Sends one connection statement with the alias as its single input variable and returns the
// sqlcode. It neither changes the driver's current connection nor touches a diagnostic list; both
// are left to the caller. A null alias is sent as an empty string.
int32_t connectionControl(uint16_t function, uint16_t statement, const char* alias, SQLCA* sqlca) {
    char buffer[kAliasSize] = {0};
    size_t length = alias != nullptr ? std::strlen(alias) : 0;
    // The longest alias that passes has 18 characters. For 19 or more an SQLCA is built by hand,
    // complete with eye-catcher, length, blank warning flags and SQLSTATE, so the caller can read
    // it as if the runtime had filled it.
    if (length >= kAliasSize) {
        std::memset(sqlca, 0, sizeof *sqlca);
        std::memcpy(sqlca->sqlcaid, "SQLCA   ", 8);
        sqlca->sqlcabc = static_cast<int32_t>(sizeof *sqlca);
        sqlca->sqlcode = RT_SQLCODE_CONNECTION_UNKNOWN;
        std::memset(sqlca->sqlwarn, ' ', sizeof sqlca->sqlwarn);
        std::memcpy(sqlca->sqlstate, "08003", 5);
        return sqlca->sqlcode;
    }
    // The buffer started as zeros and at most 18 bytes are copied, so the text stays
    // NUL-terminated.
    if (length > 0) std::memcpy(buffer, alias, length);
    SQLCA local;
    startStaticCall(&local);
    rt_host_var var = CLI_hostVar(CLI_SQLDA_CSTRING, kAliasSize, buffer);
    setHostList(CLI_LIST_INPUT, statement, &var, 1);
    return CLI_finishRuntimeCall(CLI_RT_CONNECTION, function, CLI_LIST_INPUT, 0, &local, sqlca);
}

// Runs driver text on an internal statement of the connection with
// SQL_CURSOR_HOLD and asynchronous execution off, then drops it.
int16_t runInternalText(cli_dbc* dbc, const char* text, SQLCA* sqlca, SQLCA* drop_sqlca,
                        cli_diag_list* diag) {
    cli_stmt* stmt = nullptr;
    int16_t rc = CLI_allocStmtWorker(dbc, &stmt, 1, diag);
    // Options are set before the text runs because they govern that execution; the statement
    // exists only inside this function, so nobody could poll it later for an unfinished result.
    if (rc == 0 && stmt != nullptr) {
        stmt->internal = 1;
        stmt->options.cursor_hold = 0;
        stmt->options.async_enable = 0;
        rc = CLI_upperSteps().exec_direct(stmt, text, static_cast<int32_t>(std::strlen(text)),
                                          sqlca, diag);
    }
    // The drop also happens when the execution failed, or when allocation reported an error but
    // still gave a handle. A failed drop turns even a successful execution into -1, while a
    // positive drop result is ignored. The drop has an SQLCA argument of its own, so a caller can
    // keep the outcome of the text apart from it.
    if (stmt != nullptr && CLI_freeStmtWorker(stmt, SQL_DROP, 1, drop_sqlca, diag) < 0) rc = -1;
    return rc;
}

// Bytes from 0x80 up are accepted so that names with national characters pass; their meaning in
// the code page is not checked here.
bool isNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '@' || c >= 0x80;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Words of an unquoted item, separated by blanks.
bool splitWords(const std::string& item, std::string words[3], int* count) {
    *count = 0;
    // Skips blanks, then collects name bytes up to the next blank. Any other byte, such as a quote
    // inside a word, refuses the whole item. An empty or blank item succeeds with a count of 0,
    // which the caller has to test.
    size_t i = 0;
    while (i < item.size()) {
        while (i < item.size() && isBlank(item[i])) ++i;
        if (i >= item.size()) break;
        size_t start = i;
        while (i < item.size() && !isBlank(item[i])) {
            if (!isNameByte(static_cast<unsigned char>(item[i]))) return false;
            ++i;
        }
        // The caller's array has three places, so a fourth word is refused before it would be
        // written past the end.
        if (*count == 3) return false;
        words[(*count)++] = item.substr(start, i - start);
    }
    return true;
}

// Changes ASCII letters only and works on a copy; it serves the keyword comparison, while names
// themselves are folded by osToUpper.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// Picks the section by large-object type, passes the locator in and reads the length back with a
// null indicator. On any non-zero mapping `*length` is left as it was; `length` itself may be
// null.
int16_t CLI_esqlLocatorLength(cli_stmt* stmt, uint32_t locator, int32_t* length,
                              int16_t locator_type, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceLocatorLength);
    cli_dbc* dbc = stmt->dbc;
    // The low bit of an SQLDA type marks the nullable form, so 961 becomes 960 and both forms take
    // the same branch.
    int16_t type = static_cast<int16_t>(locator_type & ~1);
    uint16_t section;
    uint16_t statement;
    if (type == CLI_SQLDA_BLOB_LOCATOR) {
        section = 1;
        // Each type owns a pair of statement numbers, the first for the input list and the next
        // for the output list: 1 and 2 here, then 3 and 4, then 5 and 6.
        statement = 1;
    } else if (type == CLI_SQLDA_CLOB_LOCATOR) {
        section = 2;
        statement = 3;
    } else if (type == CLI_SQLDA_DBCLOB_LOCATOR) {
        section = 3;
        statement = 5;
    } else {
        CLI_recordDriverError(CLI_ERR_RESTRICTED_TYPE, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceLocatorLength, -1));
    }
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceLocatorLength, rc));
    // The loop has no counter: it repeats only while CLI_retryAfterSevereSqlcode asks for another
    // attempt. Every other path returns.
    for (;;) {
        uint32_t locator_value = locator;
        int32_t value = 0;
        int16_t indicator = 0;
        SQLCA local;
        startStaticCall(&local);
        rt_host_var input = CLI_hostVar(type, 4, &locator_value);
        // The added 1 selects the nullable integer type, which is what lets the runtime report a
        // null length through the indicator.
        rt_host_var output = CLI_hostVar(CLI_SQLDA_INTEGER + 1, 4, &value, &indicator);
        setHostList(CLI_LIST_INPUT, statement, &input, 1);
        setHostList(CLI_LIST_OUTPUT, static_cast<uint16_t>(statement + 1), &output, 1);
        CLI_finishRuntimeCall(CLI_RT_EXECUTE, section, CLI_LIST_INPUT, CLI_LIST_OUTPUT, &local,
                              sqlca);
        if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag)) continue;
        int16_t mapped = mapStatic(dbc, sqlca, CLI_STMT_SELECT, stmt->cancel_requested, diag);
        if (mapped != 0)
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceLocatorLength, mapped));
        if (length != nullptr) *length = indicator == -1 ? -1 : value;
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceLocatorLength,
                                                  warnStatic(dbc, sqlca, CLI_STMT_SELECT, diag)));
    }
}

// Finds the locator in the SQLDA of the current parameter row, derives the statement number from
// its type and sends it with section 0. The type check comes before the connection is made
// current, so a wrong binding costs no runtime call.
int16_t CLI_esqlFreeLocator(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceFreeLocator);
    cli_dbc* dbc = stmt->dbc;
    cli_sqlda* row = nullptr;
    // The row index is checked against the used slots before the slot is read, and a slot may
    // still be null. Either case leaves the type at 0, which matches no locator.
    if (stmt->row_sqldas.slots != nullptr &&
        stmt->current_row < static_cast<uint32_t>(stmt->row_sqldas.used))
        row = static_cast<cli_sqlda*>(stmt->row_sqldas.slots[stmt->current_row]);
    int16_t type =
        row != nullptr && row->sqld > 0 ? static_cast<int16_t>(row->sqlvar[0].sqltype & ~1) : 0;
    uint16_t statement = type == CLI_SQLDA_BLOB_LOCATOR     ? 7
                         : type == CLI_SQLDA_CLOB_LOCATOR   ? 8
                         : type == CLI_SQLDA_DBCLOB_LOCATOR ? 9
                                                            : 0;
    // The order of the two tests matters: a missing row always gives statement 0, so `row` is not
    // dereferenced when it is null.
    if (statement == 0 || row->sqlvar[0].sqldata == nullptr) {
        CLI_recordDriverError(CLI_ERR_RESTRICTED_TYPE, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceFreeLocator, -1));
    }
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceFreeLocator, rc));
    for (;;) {
        uint32_t locator = 0;
        // Copies the four bytes out of the application's buffer, which need not be aligned for a
        // 32-bit read.
        std::memcpy(&locator, row->sqlvar[0].sqldata, sizeof locator);
        SQLCA local;
        startStaticCall(&local);
        rt_host_var input = CLI_hostVar(type, 4, &locator);
        setHostList(CLI_LIST_INPUT, statement, &input, 1);
        CLI_finishRuntimeCall(CLI_RT_FREE_LOCATOR, 0, CLI_LIST_INPUT, 0, &local, sqlca);
        if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag)) continue;
        int16_t mapped = mapStatic(dbc, sqlca, stmt->stmt_kind, stmt->cancel_requested, diag);
        if (mapped != 0)
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceFreeLocator, mapped));
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceFreeLocator,
                                                  warnStatic(dbc, sqlca, stmt->stmt_kind, diag)));
    }
}

// Works in two steps, the snapshot register by static section and then the mode register by text.
// Mode 1, for example, runs the ON section and then sends NO; mode 2 runs the OFF section and then
// sends YES.
int16_t CLI_setExplainMode(cli_dbc* dbc, uint32_t mode, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceExplain);
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceExplain, rc));
    int16_t result;
    for (;;) {
        SQLCA local;
        startStaticCall(&local);
        CLI_finishRuntimeCall(CLI_RT_EXECUTE,
                              (mode & 1) != 0 ? kSectionExplainOn : kSectionExplainOff, 0, 0,
                              &local, sqlca);
        if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag)) continue;
        result = mapStatic(dbc, sqlca, CLI_CTX_ANY, 0, diag);
        if (result == 0) result = warnStatic(dbc, sqlca, CLI_CTX_ANY, diag);
        break;
    }
    // An error in the static step stops here, as does a server without the extended capability. A
    // result of 1 goes on to the second step.
    if (result < 0 || dbc->server_extended == 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceExplain, result));
    const char* text =
        (mode & 2) != 0 ? "SET CURRENT EXPLAIN MODE = YES" : "SET CURRENT EXPLAIN MODE = NO";
    int16_t text_rc = runInternalText(dbc, text, sqlca, sqlca, diag);
    // The text step replaces the result only when it has something to report, so a warning from
    // the static step survives a clean second step.
    if (text_rc != 0) result = text_rc;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceExplain, result));
}

// Passes the level as a plain integer variable without a range check here; a value the server
// refuses comes back through the SQLCA mapping.
int16_t CLI_setOptimizationLevel(cli_dbc* dbc, int32_t level, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceOptimization);
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceOptimization, rc));
    for (;;) {
        int32_t value = level;
        SQLCA local;
        startStaticCall(&local);
        rt_host_var input = CLI_hostVar(CLI_SQLDA_INTEGER, 4, &value);
        setHostList(CLI_LIST_INPUT, kStatementOptimization, &input, 1);
        CLI_finishRuntimeCall(CLI_RT_EXECUTE, kSectionOptimization, CLI_LIST_INPUT, 0, &local,
                              sqlca);
        if (CLI_retryAfterSevereSqlcode(dbc, sqlca, diag)) continue;
        int16_t mapped = mapStatic(dbc, sqlca, CLI_CTX_ANY, 0, diag);
        if (mapped != 0)
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceOptimization, mapped));
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceOptimization,
                                                  warnStatic(dbc, sqlca, CLI_CTX_ANY, diag)));
    }
}

// Returns a pointer into the connection's own storage, or a literal, so the caller must not free
// it or keep it past a change of the connection.
const char* CLI_connectionAlias(const cli_dbc* dbc) {
    if (!CLI_isEmpty(dbc->db_alias)) return dbc->db_alias;
    return dbc->data_source != nullptr ? dbc->data_source : "";
}

int32_t CLI_esqlSetConnection(const char* alias, SQLCA* sqlca) {
    return connectionControl(CLI_RT_CONN_SET, kStatementSetConnection, alias, sqlca);
}

int32_t CLI_esqlReleaseConnection(const char* alias, SQLCA* sqlca) {
    return connectionControl(CLI_RT_CONN_RELEASE, kStatementRelease, alias, sqlca);
}

// Reads one item per turn of the loop and joins them with a comma and a blank. The path abc,
// "x""y", system path gives "ABC", "x""y", SYSTEM PATH after the equals sign. `*out` is written
// only on success, so a refused path leaves it unchanged.
bool CLI_buildFunctionPathStatement(const char* path, std::string* out) {
    std::string text = "SET CURRENT FUNCTION PATH = ";
    std::string source = path != nullptr ? path : "";
    size_t i = 0;
    bool first = true;
    for (;;) {
        while (i < source.size() && isBlank(source[i])) ++i;
        std::string item;
        if (i < source.size() && source[i] == '"') {
            // A delimited name: kept as written, its doubled quotes checked.
            size_t start = i++;
            bool closed = false;
            while (i < source.size()) {
                if (source[i] == '"') {
                    // Two quotes in a row stand for one quote inside the name, so both are skipped
                    // and the name goes on. A single quote ends it.
                    if (i + 1 < source.size() && source[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            // The length counts both outer quotes, so 2 means an empty name, which is refused like
            // an unclosed one.
            if (!closed || i - start <= 2) return false;
            item = source.substr(start, i - start);
            while (i < source.size() && isBlank(source[i])) ++i;
            // Only blanks may stand between the closing quote and the comma or the end; "a"b is
            // refused.
            if (i < source.size() && source[i] != ',') return false;
        } else {
            size_t start = i;
            while (i < source.size() && source[i] != ',') ++i;
            std::string words[3];
            int count = 0;
            // A count of 0 is an empty item, which covers an empty path, two commas in a row and a
            // trailing comma.
            if (!splitWords(source.substr(start, i - start), words, &count) || count == 0)
                return false;
            std::string w0 = upperAscii(words[0]);
            std::string w1 = count > 1 ? upperAscii(words[1]) : "";
            // Keywords are matched in any case but only with the exact word count. SYSTEM alone is
            // therefore an ordinary name and comes out as "SYSTEM", while two words that form no
            // keyword are refused.
            if (count == 2 && w0 == "SYSTEM" && w1 == "PATH") {
                item = "SYSTEM PATH";
            } else if (count == 2 && w0 == "CURRENT" && w1 == "PATH") {
                item = "CURRENT PATH";
            } else if (count == 1 && w0 == "USER") {
                item = "USER";
            } else if (count == 1) {
                std::string name = words[0];
                // Upper-cased before quoting, because a delimited identifier is taken exactly as
                // written while an unquoted one would be folded by the server. No quote needs
                // doubling, since splitWords lets none through.
                osToUpper(static_cast<uint32_t>(name.size()), 0, name.data());
                item = "\"" + name + "\"";
            } else {
                return false;
            }
        }
        if (!first) text += ", ";
        text += item;
        first = false;
        if (i >= source.size()) break;
        // Stepping over the comma obliges the next turn to find an item, even at the end of the
        // text.
        ++i;  // the comma
    }
    *out = text;
    return true;
}

int16_t CLI_setFunctionPath(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, kTraceFunctionPath);
    char path[sizeof dbc->current_function_path + 1];
    // The field may be filled to its last byte without a NUL, so the length is bounded and the
    // local copy has one extra byte for the terminator.
    size_t length = strnlen(dbc->current_function_path, sizeof dbc->current_function_path);
    std::memcpy(path, dbc->current_function_path, length);
    path[length] = 0;
    std::string text;
    if (!CLI_buildFunctionPathStatement(path, &text)) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceFunctionPath, -1));
    }
    // The drop reports into the connection's SQLCA, which keeps the caller's SQLCA for the outcome
    // of the SET statement.
    int16_t rc = runInternalText(dbc, text.c_str(), sqlca, &dbc->sqlca, diag);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, kTraceFunctionPath, rc));
}

// Walks the runtime's section list: linked blocks, each with an array of chains, each chain a
// linked list of records. `replaced` is only compared, never read through, but dbc->conn_sqlda
// must already hold the new address when this is called.
int16_t CLI_reassignSections(cli_stmt* stmt, cli_sqlda* replaced, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    // The section list is asked for without naming a connection, so the right one has to be
    // current first.
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return rc;
    rt_section_list* list = nullptr;
    // A list that cannot be had counts as nothing to repair and gives 0.
    if (rtGetSectionList(&list) != 0) return 0;
    for (rt_section_list* block = list; block != nullptr; block = block->next) {
        for (uint32_t i = 0; i < block->count; ++i) {
            for (rt_section_record* record = block->chains[i]; record != nullptr;
                 record = record->next) {
                if (record->sqlda == replaced) record->sqlda = dbc->conn_sqlda;
            }
        }
    }
    return 0;
}
