// The driver-connect worker.

#include "connect/driver_connect.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "cliodbc.h"
#include "connect/connect_dialogs.h"
#include "connect/connect_worker.h"
#include "connect/datasource_settings.h"

namespace {

// Makes a connection from a connect string, completed where needed by a dialog and by the data
// source's section of the settings file. The values table carries the data through: the parser
// fills it, the dialog may change it, and the file pass adds only rows still not given, so the
// string and the dialog win over the file. The settings are applied to the connection before the
// connect worker runs, and the Patch switches after it. The output string is built before the
// connect and copied out once it has succeeded.
constexpr uint32_t TRC_DRIVER_CONNECT = 6;  // component 86
constexpr uint16_t LAST_COMPLETION = SQL_DRIVER_COMPLETE_REQUIRED;
constexpr int32_t FIXED_NAME_DIALOG = 2;  // REPAINT value of dialog 1002
constexpr int16_t OUT_LENGTH_MAX = 32767;

// An empty string counts as blank, so a DSN keyword without a value is treated like a missing one.
bool isBlank(const char* s) {
    for (; *s != '\0'; ++s)
        if (*s != ' ' && *s != '\t') return false;
    return true;
}

// A row's value for the connect worker: null when the row is not given.
const char* givenValue(const cli_connect_values* values, int row) {
    // Null keeps a missing value apart from one that was given as an empty string.
    return values->given[row] ? CLI_connectValue(values, row) : nullptr;
}

// The environment's code-page map and client code page, passed together to the text steps; null
// and 0 when the connection has no environment.
struct call_text {
    const uint8_t* map;
    uint32_t code_page;
};

// Shows the connect dialog. 100 when the user cancelled; 0 otherwise (a
// dialog that cannot be created counts as confirmed, with the values as
// they were). The box 1001 follows in *busy.
int16_t promptUser(UI_HWND window, cli_connect_values* values, const call_text& text,
                   UI_HWND* busy) {
    // Only the low byte of REPAINT counts: 2 selects the fixed-name dialog, and so would 258,
    // since 258 & 0xFF is 2.
    const int32_t repaint = CLI_connectNumber(values, CLI_KW_REPAINT) & 0xFF;
    cli_connect_dialog_args args{values, static_cast<uint8_t>(repaint == FIXED_NAME_DIALOG)};
    const intptr_t answer =
        uiDialogBoxParam(CLI_dialogResources(), args.fixed_name ? IDD_CONNECT_FIXED : IDD_CONNECT,
                         window, CLI_connectDialogProc, reinterpret_cast<intptr_t>(&args));
    // A cancel leaves before the given flags change and before the busy box is created, so the
    // caller has no window to destroy.
    if (answer == UI_IDCANCEL) return SQL_NO_DATA_FOUND;
    if (answer != -1) {
        char* dsn = values->value[CLI_KW_DSN];
        osToUpper(static_cast<uint32_t>(std::strlen(dsn)), text.code_page, dsn);
        values->given[CLI_KW_DSN] = !isBlank(dsn);
        // The flags are set again from what the dialog left behind: a user id or password that the
        // user emptied no longer counts as given, even if the string had it.
        values->given[CLI_KW_UID] = CLI_connectValue(values, CLI_KW_UID)[0] != '\0';
        values->given[CLI_KW_PWD] = CLI_connectValue(values, CLI_KW_PWD)[0] != '\0';
        // The mode the user chose is the call's, whatever the file says.
        values->given[CLI_KW_MODE] = 1;
    }
    if (repaint != 0) uiSendMessage(window, UI_WM_PAINT, 0, 0);
    *busy =
        uiCreateDialogParam(CLI_dialogResources(), IDD_CONNECTING, window, CLI_busyDialogProc, 0);
    return 0;
}

// The data source's section for every row the string and the dialog left
// out, each value applied as read.
int filePass(cli_dbc* dbc, cli_connect_values* values, const char* section, const call_text& text,
             cli_diag_list* diag) {
    // Once the client settings are frozen, the file can no longer supply the connect type or the
    // sync point; those two rows are passed over below.
    const bool frozen = CLI_clientSettingsFrozen(dbc->env);
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        const cli_connect_keyword& k = cli_connect_keywords[row];
        // A row that is already given is not looked up, which is what puts the string and the
        // dialog before the file.
        if (values->given[row] || k.source == CLI_KW_STRING_ONLY) continue;
        if (frozen && (row == CLI_KW_CONNECTTYPE || row == CLI_KW_SYNCPOINT)) continue;
        char* found = nullptr;
        if (CLI_readSettingText(section, k.file_key != nullptr ? k.file_key : k.keyword, text.map,
                                &found, diag) != 0)
            return -1;
        // A row with its own file key is looked up under that key first, and under its
        // connect-string keyword only when the first lookup finds nothing.
        if (found == nullptr && k.file_key != nullptr &&
            CLI_readSettingText(section, k.keyword, text.map, &found, diag) != 0)
            return -1;
        if (found == nullptr) continue;
        const int stored =
            CLI_setConnectValue(values, row, found, std::strlen(found), text.map, diag);
        // The text may be a password, so it is wiped as well as freed, and this happens before the
        // result is tested so that the failure path is covered too.
        CLI_wipeAndFree(&found);
        if (stored != 0) return -1;
        if (row == CLI_KW_MODE) {
            char* mode = values->value[CLI_KW_MODE];
            osToUpper(static_cast<uint32_t>(std::strlen(mode)), text.code_page, mode);
        }
        // From here on a value from the file counts like one from the string: the connect worker
        // receives a user id or password found here, and the Patch rows are seen after the
        // connect.
        values->given[row] = 1;
        if (CLI_applyConnectValue(dbc, values, row, true, diag) != 0) return -1;
    }
    return 0;
}

// The section the file pass reads: the data-source name as the connect
// stores it (blank-trimmed, without enclosing double quotes).
int sectionName(const char* dsn, const uint8_t* map, char** out, cli_diag_list* diag) {
    // Blanks are trimmed first, so quotes surrounded by blanks are still recognised. The 8
    // characters "SAMPLE" with their quotes give m = 8: 6 bytes move down and the NUL goes to
    // index 6. A single quote character has m = 1 and stays as it is. The caller frees the result.
    const size_t n = std::strlen(dsn);
    if (CLI_allocMemory(out, n + 1, diag) != 0) return -1;
    std::memcpy(*out, dsn, n + 1);
    CLI_trimBlanks(*out, map);
    const size_t m = std::strlen(*out);
    if (m >= 2 && (*out)[0] == '"' && (*out)[m - 1] == '"') {
        std::memmove(*out, *out + 1, m - 2);
        (*out)[m - 2] = '\0';
    }
    return 0;
}

// Applies what the string gave, then what the file gives for the rest.
int applySettings(cli_dbc* dbc, cli_connect_values* values, const call_text& text, bool* file_read,
                  cli_diag_list* diag) {
    // The mode is left out of this pass because the file may still supply it; it is applied once,
    // after the file pass. Other rows go first as given by the string or the dialog.
    for (int row = 0; row < CLI_KW_COUNT; ++row)
        if (values->given[row] && row != CLI_KW_MODE &&
            CLI_applyConnectValue(dbc, values, row, false, diag) != 0)
            return -1;
    *file_read = values->given[CLI_KW_DSN] != 0;
    if (*file_read) {
        char* section = nullptr;
        if (sectionName(CLI_connectValue(values, CLI_KW_DSN), text.map, &section, diag) != 0)
            return -1;
        const int rc = filePass(dbc, values, section, text, diag);
        CLI_freeMemory(&section, nullptr);
        if (rc != 0) return -1;
    }
    // The mode: as given, chosen or read, else SHARE.
    if (CLI_applyConnectValue(dbc, values, CLI_KW_MODE, false, diag) != 0) return -1;
    const char* procedures = CLI_connectValue(values, CLI_KW_VYRSTATICPROC);
    const char* locations = CLI_connectValue(values, CLI_KW_VYRPROCLOCATION);
    // The procedure list is rebuilt only when both names and locations are present, from whichever
    // source; with one of them empty the connection keeps the list it has.
    if (procedures[0] != '\0' && locations[0] != '\0' &&
        CLI_setStaticProcList(dbc, procedures, locations) != 0)
        return -1;
    return 0;
}

// The switches applied once the connect has been made.
int applyAfterConnect(cli_dbc* dbc, const cli_connect_values* values, cli_diag_list* diag) {
    const uint32_t patch1 = values->given[CLI_KW_PATCH1]
                                ? static_cast<uint32_t>(CLI_connectNumber(values, CLI_KW_PATCH1))
                                : 0;
    char* patch2 = nullptr;
    if (values->given[CLI_KW_PATCH2]) {
        const char* list = CLI_connectValue(values, CLI_KW_PATCH2);
        const size_t n = std::strlen(list);
        // CLI_applyPatchOptions cuts its list at the commas in place, so it gets a copy and the
        // text in the values table stays whole.
        if (CLI_allocMemory(&patch2, n + 1, diag) != 0) return -1;
        std::memcpy(patch2, list, n + 1);
    }
    CLI_applyPatchOptions(dbc, patch1, patch2);
    if (patch2 != nullptr) CLI_freeMemory(&patch2, nullptr);
    // Only the value 1 empties the schema owner. This runs after the connect, so it also clears an
    // owner that was set while connecting.
    if (values->given[CLI_KW_IGNORECLISCHEMAOWNER] &&
        CLI_connectNumber(values, CLI_KW_IGNORECLISCHEMAOWNER) == 1)
        dbc->cli_schema_owner[0] = '\0';
    return 0;
}

// Copies the output string; 1 when the buffer cut it.
int copyOut(const char* text, size_t length, char* out, int16_t out_max, int16_t* out_length,
            uint8_t nul_terminate, cli_diag_list* diag) {
    // Starts as the whole length, so a call without an output buffer still learns how long the
    // string is. The report stops at 32767: a length of 40000 cast directly to 16 bits would come
    // out as -25536.
    SQLLEN full = static_cast<SQLLEN>(length);
    int cut = 0;
    if (out != nullptr)
        cut = CLI_copyStringOut(out, out_max, &full, text, static_cast<SQLLEN>(length),
                                nul_terminate, CLI_ERR_TRUNCATED, 0, diag);
    if (out_length != nullptr)
        *out_length = static_cast<int16_t>(full > OUT_LENGTH_MAX ? OUT_LENGTH_MAX : full);
    return cut == 1 ? 1 : 0;
}

int16_t driverConnect(cli_dbc* dbc, UI_HWND window, const char* in, int16_t in_length, char* out,
                      int16_t out_max, int16_t* out_length, uint16_t completion,
                      cli_diag_list* diag, cli_connect_values* values) {
    if (dbc->state != CLI_DBC_ALLOCATED && dbc->state != CLI_DBC_KEPT_LINK) {
        CLI_recordDriverError(CLI_ERR_CONN_IN_USE, diag);
        return -1;
    }
    // SQL_NTS is the one negative input length that is accepted. These argument checks come before
    // the values table is reset and before the connection is touched.
    if ((in_length < 0 && in_length != SQL_NTS) || out_max < 0) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return -1;
    }
    if (completion > LAST_COMPLETION) {
        CLI_recordDriverError(CLI_ERR_COMPLETION, diag);
        return -1;
    }
    const call_text text{dbc->env != nullptr ? dbc->env->codepage_map : nullptr,
                         dbc->env != nullptr ? dbc->env->client_codepage : 0};
    // The table is emptied first, so no row of an earlier call can pass for one given by this
    // string.
    if (CLI_resetConnectValues(values, diag) != 0) return -1;

    // A string with an explicit length is read up to it (or a NUL before).
    char* copy = nullptr;
    const char* string = in != nullptr ? in : "";
    if (in != nullptr && in_length != SQL_NTS) {
        const size_t n = strnlen(in, static_cast<size_t>(in_length));
        if (CLI_allocMemory(&copy, n + 1, diag) != 0) return -1;
        std::memcpy(copy, in, n);
        copy[n] = '\0';
        string = copy;
    }
    const int parsed = CLI_parseConnectString(string, values, text.map, text.code_page, diag);
    // The copy may hold a password and is wiped before the parse result is looked at, so a string
    // that fails to parse leaves no copy behind either.
    if (copy != nullptr) CLI_wipeAndFree(&copy);
    if (parsed != 0) return -1;
    // A blank name then behaves as absent in what follows: it can bring up the dialog, and without
    // a name from there no section is read.
    if (values->given[CLI_KW_DSN] && isBlank(CLI_connectValue(values, CLI_KW_DSN)))
        values->given[CLI_KW_DSN] = 0;

    UI_HWND busy = nullptr;
    // Without a window there is no dialog. SQL_DRIVER_PROMPT shows it even for a complete string;
    // the two completing modes show it only when the name, the user id or the password is missing.
    if (completion != SQL_DRIVER_NOPROMPT && window != nullptr &&
        (completion == SQL_DRIVER_PROMPT || !values->given[CLI_KW_DSN] ||
         !values->given[CLI_KW_UID] || !values->given[CLI_KW_PWD])) {
        if (promptUser(window, values, text, &busy) == SQL_NO_DATA_FOUND) return SQL_NO_DATA_FOUND;
    }

    // The destructor takes the busy box down on the error returns between here and the connect.
    struct busy_box {
        UI_HWND window;
        ~busy_box() {
            if (window != nullptr) uiDestroyWindow(window);
        }
    } shown{busy};

    // A kept link is given up before this call's settings are applied, or
    // keeps only what this call gives it.
    if (CLI_prepareKeptLink(dbc, givenValue(values, CLI_KW_DSN), givenValue(values, CLI_KW_UID),
                            givenValue(values, CLI_KW_PWD)) != 0)
        return -1;
    bool file_read = false;
    if (applySettings(dbc, values, text, &file_read, diag) != 0) return -1;

    // Built before the connect, so a memory failure here ends the call while no new connection has
    // been made. The guard below wipes the text on each later return, as it may contain the
    // password.
    char* built = nullptr;
    size_t built_length = 0;
    if (CLI_buildConnectString(values, &built, &built_length, diag) != 0) return -1;
    struct wiped_text {
        char* text;
        ~wiped_text() { CLI_wipeAndFree(&text); }
    } output{built};

    // 0 only for a schema that came from the string and was not replaced by the file; the catalog
    // schema default of the server class must not overwrite that one.
    const uint8_t apply_class_schema =
        values->schema_from_string && !values->schema_from_file ? 0 : 1;
    // User id and password may come from the file by now. The last argument is 0 when the section
    // was read here and 1 when no data-source name was given.
    const int16_t connected = CLI_connectWorker(
        dbc, givenValue(values, CLI_KW_DSN), SQL_NTS, givenValue(values, CLI_KW_UID), SQL_NTS,
        givenValue(values, CLI_KW_PWD), SQL_NTS, apply_class_schema, file_read ? 0 : 1);
    if (shown.window != nullptr) {
        uiDestroyWindow(shown.window);
        // Cleared so that the destructor does not destroy the same window a second time.
        shown.window = nullptr;
    }
    if (connected < 0) return -1;

    const uint8_t nts = dbc->env != nullptr ? dbc->env->output_nts : 1;
    const int cut = copyOut(built, built_length, out, out_max, out_length, nts, diag);
    if (applyAfterConnect(dbc, values, diag) != 0) return -1;
    // An unknown keyword does not prevent the connect; it is reported only after success and turns
    // the result into SQL_SUCCESS_WITH_INFO, as a cut output string does.
    if (values->unknown_attribute) CLI_recordDriverError(CLI_ERR_BAD_CONN_ATTR, diag);
    return connected == 1 || cut || values->unknown_attribute ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

// Wrapping the worker in one place gives its many early returns a single trace exit with the final
// return code.
int16_t CLI_driverConnectWorker(cli_dbc* dbc, UI_HWND window, const char* in, int16_t in_length,
                                char* out, int16_t out_max, int16_t* out_length,
                                uint16_t completion, cli_diag_list* diag,
                                cli_connect_values* values) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_DRIVER_CONNECT);
    const int16_t rc = driverConnect(dbc, window, in, in_length, out, out_max, out_length,
                                     completion, diag, values);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_DRIVER_CONNECT, rc));
}

int16_t CLI_driverConnectApiWorker(cli_api_call* call, SQLHWND hwnd, const SQLCHAR* in,
                                   SQLSMALLINT in_length, SQLCHAR* out, SQLSMALLINT out_max,
                                   SQLSMALLINT* out_length, SQLUSMALLINT completion,
                                   cli_connect_values* values) {
    return CLI_driverConnectWorker(
        call->dbc, static_cast<UI_HWND>(hwnd), reinterpret_cast<const char*>(in), in_length,
        reinterpret_cast<char*>(out), out_max, out_length, completion, call->diag, values);
}

// Fills the two arrays in parallel, in table order, and stops at max entries; the return value
// tells how many are valid. Rows that the file pass filled are listed too, since it marks them as
// given.
int CLI_driverConnectTraceKeywords(const cli_connect_values* values, const char** keywords,
                                   const char** texts, int max) {
    int n = 0;
    for (int row = 0; row < CLI_KW_COUNT && n < max; ++row) {
        if (!values->given[row]) continue;
        keywords[n] = cli_connect_keywords[row].keyword;
        texts[n] = CLI_connectValue(values, row);
        ++n;
    }
    return n;
}
