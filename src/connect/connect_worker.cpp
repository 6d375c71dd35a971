// The connect worker.

#include "connect/connect_worker.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/server_class.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/connect_options.h"
#include "connect/current_sqlid.h"
#include "connect/datasource_settings.h"
#include "connect/server_connection.h"
#include "frame/config_file.h"
#include "server/sqlca_mapping.h"
#include "server/static_module.h"
#include "vyrsys.h"

namespace {

// Takes a connection block to the connected state. connectWork measures, copies and normalises the
// names, matches or closes a kept link, reads the data source's settings, opens the link and
// configures the session. The options saved before the settings are read let a refused open or a
// later failure give the application its own values back. The environment's connected count and
// the block's state move together once a link is there, and abandonConnect undoes both.
// CLI_prepareKeptLink shares the name building and the comparison, so both entries judge a kept
// link alike.
constexpr uint32_t TRC_CONNECT_WORKER = 235;  // component 42
// A counted data-source length of 1024 is still taken literally; 1025 is the first that
// resolveLength treats as implausible.
constexpr int16_t DSN_LENGTH_LIMIT = 1024;
constexpr int32_t SQLCODE_FUNCTION_PATH_WARNING = -713;

// The connection options a connect may change before its link exists; put
// back when the link cannot be had.
struct cli_option_run {
    uint32_t access_mode;
    UI_HWND quiet_window;
    uint32_t explain;
    uint32_t estimate;
    uint8_t longdata_compat;
    uint8_t autocommit;
    uint8_t wchartype;
    uint8_t deferred_prepare;
    uint8_t no_latching;
    uint8_t output_nts;
    // Copied as a whole, so a new statement option is saved and restored without a change here.
    cli_stmt_options stmt_defaults;
};

// Must run before phase 1 of the settings read, which may overwrite these options. A field added
// to the struct needs a line here and one in restoreOptionRun; with only the second, an unset
// value would be written back.
void saveOptionRun(const cli_dbc* dbc, cli_option_run* run) {
    run->access_mode = dbc->access_mode;
    run->quiet_window = dbc->quiet_window;
    run->explain = dbc->explain;
    run->estimate = dbc->estimate;
    run->longdata_compat = dbc->longdata_compat;
    run->autocommit = dbc->autocommit;
    run->wchartype = dbc->wchartype;
    run->deferred_prepare = dbc->deferred_prepare;
    run->no_latching = dbc->no_latching;
    run->output_nts = dbc->output_nts;
    run->stmt_defaults = dbc->stmt_defaults;
}

void restoreOptionRun(cli_dbc* dbc, const cli_option_run* run) {
    dbc->access_mode = run->access_mode;
    dbc->quiet_window = run->quiet_window;
    dbc->explain = run->explain;
    dbc->estimate = run->estimate;
    dbc->longdata_compat = run->longdata_compat;
    dbc->autocommit = run->autocommit;
    dbc->wchartype = run->wchartype;
    dbc->deferred_prepare = run->deferred_prepare;
    dbc->no_latching = run->no_latching;
    dbc->output_nts = run->output_nts;
    dbc->stmt_defaults = run->stmt_defaults;
}

// The length of a name argument: 0 and not given for a null pointer,
// strlen for SQL_NTS; another negative length is S1090, and so is a NUL
// inside a counted name, which would otherwise cut it silently.
int resolveLength(const char* text, int16_t length, bool is_dsn, size_t* out, cli_diag_list* diag) {
    *out = 0;
    // Tested before the length, so a null name with length -5 counts as not given instead of being
    // refused.
    if (text == nullptr) return 0;
    // SQL_NTS is itself negative and has to be recognised before the test for negative lengths.
    if (length == SQL_NTS) {
        *out = std::strlen(text);
        return 0;
    }
    if (length < 0) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return -1;
    }
    // An implausible data-source length stands for a NUL-terminated name;
    // it is never read past the length given.
    if (is_dsn && length > DSN_LENGTH_LIMIT) {
        *out = strnlen(text, static_cast<size_t>(length));
        // Six characters and a NUL passed with length 2000 give 6.
        return 0;
    }
    // Length 0 finds no NUL and passes as an empty name.
    if (std::memchr(text, '\0', static_cast<size_t>(length)) != nullptr) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return -1;
    }
    *out = static_cast<size_t>(length);
    return 0;
}

int copyText(const char* text, size_t length, char** out, cli_diag_list* diag) {
    // The extra byte is for the NUL, so length 0 still yields a valid empty string.
    if (CLI_allocMemory(out, length + 1, diag) != 0) return -1;
    if (length > 0) std::memcpy(*out, text, length);
    (*out)[length] = '\0';
    return 0;
}

// A name that begins with a double quote must end with one; both go.
int unquote(char* name, cli_diag_list* diag) {
    // A null or unquoted name passes unchanged; a quote found only at the end is not looked at.
    if (name == nullptr || name[0] != '"') return 0;
    const size_t n = std::strlen(name);
    // A lone quote is first and last character at once; the length test is what refuses it.
    if (n < 2 || name[n - 1] != '"') {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
        return -1;
    }
    // For "AB" with its quotes n is 4: two bytes move down and the NUL goes to index 2. For a bare
    // pair of quotes n is 2, nothing moves and the name becomes empty.
    std::memmove(name, name + 1, n - 2);
    name[n - 2] = '\0';
    return 0;
}

// Owns the three copies until takeNames hands them over. The destructor covers the early returns,
// so a connect refused halfway leaks no name, and the password goes through the wiping release.
struct cli_connect_names {
    char* dsn = nullptr;
    char* uid = nullptr;
    char* pwd = nullptr;
    ~cli_connect_names() {
        CLI_freeMemory(&dsn, nullptr);
        CLI_freeMemory(&uid, nullptr);
        CLI_wipeAndFree(&pwd);
    }
};

// Fills the names with copies in the form the connection stores. An empty data-source name stays
// null, an empty user id becomes an empty string, and the password is a string even when not
// given. On failure the copies made so far remain with the caller's struct.
int buildNames(cli_dbc* dbc, const char* dsn, size_t dsn_n, const char* uid, size_t uid_n,
               const char* pwd, size_t pwd_n, cli_connect_names* out) {
    cli_diag_list* diag = &dbc->diag;
    const uint32_t code_page = dbc->env != nullptr ? dbc->env->client_codepage : 0;
    const uint8_t* map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    if (dsn != nullptr && dsn_n > 0) {
        if (copyText(dsn, dsn_n, &out->dsn, diag) != 0) return -1;
        // Runs before the quotes are removed, so a quoted name is upper-cased too.
        osToUpper(static_cast<uint32_t>(std::strlen(out->dsn)), code_page, out->dsn);
    }
    if (uid != nullptr && copyText(uid, uid_n, &out->uid, diag) != 0) return -1;
    if (copyText(pwd != nullptr ? pwd : "", pwd != nullptr ? pwd_n : 0, &out->pwd, diag) != 0)
        return -1;
    // Trimming comes before unquote, which looks at the first and last byte only: a blank after
    // the closing quote would otherwise get the name refused. The password is neither trimmed nor
    // unquoted.
    if (out->dsn != nullptr) CLI_trimBlanks(out->dsn, map);
    if (out->uid != nullptr) CLI_trimBlanks(out->uid, map);
    if (unquote(out->dsn, diag) != 0 || unquote(out->uid, diag) != 0) return -1;
    return 0;
}

// A kept link serves a connect of the same data source, user id and
// password, byte for byte.
bool keptLinkServes(const cli_dbc* dbc, const cli_connect_names& names) {
    // The new names have been through buildNames, so sample matches a kept SAMPLE, while user ids
    // that differ only in case do not match.
    return CLI_sameLinkText(names.dsn, dbc->data_source) && CLI_sameLinkText(names.uid, dbc->uid) &&
           CLI_sameLinkSecret(names.pwd, dbc->pwd);
}

// Gives the connection the names of this connect; the previous ones go.
void takeNames(cli_dbc* dbc, cli_connect_names* names) {
    CLI_freeMemory(&dbc->data_source, nullptr);
    CLI_freeMemory(&dbc->uid, nullptr);
    CLI_wipeAndFree(&dbc->pwd);
    dbc->data_source = names->dsn;
    dbc->uid = names->uid;
    dbc->pwd = names->pwd;
    // Ownership has moved; without this the destructor would free buffers the connection now
    // holds.
    names->dsn = names->uid = names->pwd = nullptr;
}

void countConnected(cli_env* env, int16_t delta) {
    if (env == nullptr) return;
    CliEnvLatchScope latch(env);
    env->connected = static_cast<int16_t>(env->connected + delta);
    // connectWork compares the count as an unsigned number, where a negative one would look huge
    // and make any limit refuse the connect.
    if (env->connected < 0) env->connected = 0;
}

// A connect that fails once its link is open leaves nothing connected: a
// link of its own is closed (a shared one stays), the count goes back, the
// block returns to its allocation settings and the options the application
// had before the connect.
int16_t abandonConnect(cli_dbc* dbc, bool shared_link, const cli_option_run* run) {
    // The link is closed only when neither the answer taken before the open nor the present one
    // says it is shared.
    if (!shared_link && !CLI_linkSharedByOthers(dbc)) {
        // A scratch SQLCA and no list keep the closing from overwriting the diagnostics of the
        // failure that led here.
        SQLCA scratch;
        CLI_closeServerConnection(dbc, &scratch, nullptr);
    }
    countConnected(dbc->env, -1);
    // The reset must come before the restore, or it would wipe out the options just put back.
    CLI_resetConnectionSettings(dbc, nullptr);
    if (run != nullptr) restoreOptionRun(dbc, run);
    CLI_setConnectionState(dbc, CLI_DBC_ALLOCATED);
    return -1;
}

// Steps that bring a connected link into the configured state. 0, 1 (the
// function path was refused with -713: success with information) or -1.
int16_t configureLink(cli_dbc* dbc) {
    const uint32_t c = dbc->server_class;
    CLI_markDynamicCatalogQueries(dbc);
    // Only an isolation nobody set is replaced, and before the call below, which applies whatever
    // is stored.
    if (c == CLI_SC_MAINFRAME_V4 && dbc->access_mode == 1 && !dbc->stmt_defaults.isolation_set)
        dbc->stmt_defaults.isolation = 2;
    // Both values are already stored; sending them through the option worker checks them against
    // the class of the server now linked.
    if (CLI_setConnectOptionWorker(dbc, CLI_OPT_TXN_ISOLATION, dbc->stmt_defaults.isolation, 0,
                                   &dbc->sqlca, &dbc->diag) < 0 ||
        CLI_setConnectOptionWorker(dbc, CLI_OPT_PARAMOPT_ATOMIC, dbc->stmt_defaults.paramopt_atomic,
                                   0, &dbc->sqlca, &dbc->diag) < 0)
        return -1;
    if ((c == CLI_SC_MAINFRAME || c == CLI_SC_MAINFRAME_V4) && dbc->current_sqlid[0] != '\0' &&
        CLI_setCurrentSqlid(dbc) != 0)
        return -1;
    if (dbc->current_function_path[0] != '\0' &&
        CLI_setFunctionPath(dbc, &dbc->sqlca, &dbc->diag) < 0)
        return dbc->sqlca.sqlcode == SQLCODE_FUNCTION_PATH_WARNING ? 1 : -1;
    if (CLI_classInMask(c, CLI_SC_MASK_WS2)) {
        if (dbc->explain != 0 && CLI_setExplainMode(dbc, dbc->explain, &dbc->sqlca, &dbc->diag) < 0)
            return -1;
        // -1 means no level was configured, so level 0 is sent, whereas an explain mode of 0 is
        // not.
        if (dbc->optimization != -1 &&
            CLI_setOptimizationLevel(dbc, dbc->optimization, &dbc->sqlca, &dbc->diag) < 0)
            return -1;
    }
    return 0;
}

// Apart from diagnostics, nothing in the block changes until buildNames has succeeded: a refused
// length, limit or quote leaves the previous names and a kept link as they were.
int16_t connectWork(cli_dbc* dbc, const char* dsn, int16_t dsn_length, const char* uid,
                    int16_t uid_length, const char* pwd, int16_t pwd_length,
                    uint8_t apply_class_schema, uint8_t read_settings) {
    cli_env* env = dbc->env;
    cli_diag_list* diag = &dbc->diag;
    if (dbc->state == CLI_DBC_CONNECTED) {
        CLI_recordDriverError(CLI_ERR_CONN_IN_USE, diag);
        return -1;
    }
    size_t dsn_n = 0, uid_n = 0, pwd_n = 0;
    if (resolveLength(dsn, dsn_length, true, &dsn_n, diag) != 0 ||
        resolveLength(uid, uid_length, false, &uid_n, diag) != 0 ||
        resolveLength(pwd, pwd_length, false, &pwd_n, diag) != 0)
        return -1;
    if (env != nullptr) {
        CliEnvLatchScope latch(env);
        const uint32_t max_conn = CLI_envLoad(env->max_conn);
        // A maximum of 0 means no limit. With a maximum of 5 and five connected, the sixth is
        // refused.
        if (max_conn != 0 && static_cast<uint32_t>(env->connected) >= max_conn) {
            CLI_recordDriverError(CLI_ERR_CONN_REJECTED, diag);
            return -1;
        }
    }
    cli_connect_names names;
    if (buildNames(dbc, dsn, dsn_n, uid, uid_n, pwd, pwd_n, &names) != 0) return -1;

    // A kept link serves only the same data source, user and password;
    // otherwise it is closed and the block starts afresh.
    bool reuse = false;
    if (dbc->state == CLI_DBC_KEPT_LINK) {
        reuse = keptLinkServes(dbc, names);
        if (!reuse) {
            SQLCA scratch;
            // The result is ignored: trouble in closing the old link does not fail the new
            // connect.
            if (!CLI_linkSharedByOthers(dbc)) CLI_closeServerConnection(dbc, &scratch, nullptr);
            CLI_resetConnectionSettings(dbc, nullptr);
        }
    }
    // Has to follow the kept-link comparison, which needs the previous names, and precede the
    // settings read, which goes by the stored data source. A re-used link takes the new, equal
    // copies as well.
    takeNames(dbc, &names);

    cli_option_run run;
    int16_t warning = 0;
    const bool read_dsn = read_settings == 1 && !CLI_isEmpty(dbc->data_source);
    if (read_dsn) {
        saveOptionRun(dbc, &run);
        if (CLI_readDataSourceSettings(dbc, 1) != 0) return -1;
        // A configuration file that could not be read leaves the data
        // source on its defaults: the application is told.
        if (CLI_iniFileRefused(CLI_INI_FILE_NAME)) {
            CLI_recordDriverError(CLI_ERR_CONFIG_REFUSED, diag);
            warning = 1;
        }
    }
    // run is filled only when the section is read; the null pointer keeps an unfilled one from
    // being restored.
    const cli_option_run* saved = read_dsn ? &run : nullptr;

    bool shared_link = false;
    if (reuse) {
        countConnected(env, 1);
        CLI_setConnectionState(dbc, CLI_DBC_CONNECTED);
        // Stands in for both phases of the settings read, since a re-used link has no open between
        // them.
        if (read_settings == 1 && CLI_reapplyDataSourceSettings(dbc, apply_class_schema) != 0)
            return abandonConnect(dbc, shared_link, saved);
    } else {
        // Asked before the open and kept for abandonConnect, which must not close a link others
        // use.
        shared_link = CLI_connectSharesLink(dbc);
        const int16_t opened = CLI_openServerConnection(dbc);
        if (opened < 0) {
            // Count and state have not moved yet, so only the options go back; abandonConnect
            // would take off a connection that was never counted.
            if (saved != nullptr) restoreOptionRun(dbc, saved);
            return -1;
        }
        if (opened == 1) warning = 1;
        // From here on a failure has to leave through abandonConnect, which reverses this count
        // and the state.
        countConnected(env, 1);
        CLI_setConnectionState(dbc, CLI_DBC_CONNECTED);
        CLI_endLinkOpening(dbc);
        if (apply_class_schema == 1) CLI_applyClassCatalogSchema(dbc);
        if (read_dsn && CLI_readDataSourceSettings(dbc, 2) != 0)
            return abandonConnect(dbc, shared_link, saved);
    }
    dbc->disconnect_failed = 0;
    dbc->saved_class = dbc->server_class;
    dbc->in_compound = 0;

    const int16_t configured = configureLink(dbc);
    if (configured < 0) return abandonConnect(dbc, shared_link, saved);
    if (configured == 1) warning = 1;

    // A kept link exists only in the single-link mode.
    if (env != nullptr) {
        CliEnvLatchScope latch(env);
        if (CLI_envLoad(env->multi_connect) == 1) CLI_envStore(env->keep_connect, 0);
    }
    // 1 if the configuration file was refused, the open gave information or the function path was
    // refused; later steps do not clear it.
    return warning;
}

}  // namespace

// The work sits in connectWork so that its many early returns all pass the one trace exit.
int16_t CLI_connectWorker(cli_dbc* dbc, const char* dsn, int16_t dsn_length, const char* uid,
                          int16_t uid_length, const char* pwd, int16_t pwd_length,
                          uint8_t apply_class_schema, uint8_t read_settings) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CONNECT_WORKER);
    const int16_t rc = connectWork(dbc, dsn, dsn_length, uid, uid_length, pwd, pwd_length,
                                   apply_class_schema, read_settings);
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_CONNECT_WORKER, rc));
}

int16_t CLI_prepareKeptLink(cli_dbc* dbc, const char* dsn, const char* uid, const char* pwd) {
    if (dbc->state != CLI_DBC_KEPT_LINK) return 0;
    cli_connect_names names;
    if (buildNames(dbc, dsn, dsn != nullptr ? std::strlen(dsn) : 0, uid,
                   uid != nullptr ? std::strlen(uid) : 0, pwd,
                   pwd != nullptr ? std::strlen(pwd) : 0, &names) != 0)
        return -1;
    // The names are only compared and then freed with the local struct; the connect worker builds
    // its own copies and stores those.
    if (keptLinkServes(dbc, names)) return CLI_resetKeptLinkSettings(dbc, 1);
    SQLCA scratch;
    if (!CLI_linkSharedByOthers(dbc)) CLI_closeServerConnection(dbc, &scratch, nullptr);
    return CLI_resetConnectionSettings(dbc, nullptr) == 0 ? 0 : -1;
}

int16_t CLI_connectApiWorker(cli_api_call* call, const SQLCHAR* dsn, SQLSMALLINT dsn_length,
                             const SQLCHAR* uid, SQLSMALLINT uid_length, const SQLCHAR* pwd,
                             SQLSMALLINT pwd_length) {
    cli_dbc* dbc = call->dbc;
    // Only three null pointers count; empty strings do not mark a null connect.
    if (dsn == nullptr && uid == nullptr && pwd == nullptr) dbc->null_connect = 1;
    return CLI_connectWorker(dbc, reinterpret_cast<const char*>(dsn), dsn_length,
                             reinterpret_cast<const char*>(uid), uid_length,
                             reinterpret_cast<const char*>(pwd), pwd_length, 1, 1);
}
