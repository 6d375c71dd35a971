// Opening and closing the server link of a connection.

#include "connect/server_connection.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "connect/server_class_detect.h"
#include "server/dynamic_modules.h"
#include "server/sqlca_mapping.h"
#include "server/statement_ops.h"
#include "server/static_module.h"
#include "vyrapp.h"

namespace {

constexpr uint32_t TRC_OPEN = 76;   // component 42
constexpr uint32_t TRC_CLOSE = 77;  // component 42
// Data point of the open: the class the server was given (u32), written
// whenever tracing is on, so a trace shows which server a link reached.
constexpr uint32_t TRC_KIND_SERVER_CLASS = 0x31;
constexpr uint32_t TRC_PROBE_SERVER_CLASS = 1;

int16_t traced(uint32_t function, int16_t rc) {
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, function, rc));
}

// The states in which a connection holds a server link of the environment.
constexpr uint32_t LINK_STATES = CLI_DBC_CONNECTED | CLI_DBC_LOST | CLI_DBC_KEPT_LINK;

size_t textLength(const char* s) { return s == nullptr ? 0 : std::strlen(s); }

int16_t mapConnectOutcome(cli_dbc* dbc, SQLCA* sqlca, int16_t context, cli_diag_list* diag) {
    return CLI_mapSqlcode(sqlca, context, 0, dbc->ignore_warnings, dbc->warning_list,
                          dbc->warning_count, diag);
}

// The values the host variables of the chosen form would have to hold: a
// longer one is refused with S1090 rather than cut.
bool namesFitHostVariables(cli_dbc* dbc, int16_t form, const char* name) {
    if (form == CLI_CONNECT_FORM_CURRENT) return true;
    bool fits = textLength(name) <= CLI_CONNECT_ALIAS_MAX;
    if (form == CLI_CONNECT_FORM_SHARE_USER || form == CLI_CONNECT_FORM_EXCLUSIVE_USER)
        fits = fits && textLength(dbc->uid) <= CLI_CONNECT_USER_MAX &&
               textLength(dbc->pwd) <= CLI_CONNECT_PASSWORD_MAX;
    if (!fits) CLI_recordDriverError(CLI_ERR_LENGTH, &dbc->diag);
    return fits;
}

// The client settings of the environment's connect type go to the runtime.
// Caller holds the environment latch.
int16_t applyClientSettings(cli_env* env, cli_dbc* dbc) {
    rt_client_setting settings[6];
    const uint16_t count = CLI_buildClientSettings(env, dbc, settings);
    CLI_envStore(env->syncpoint_refused, 0);
    const int rc = rtSetClientSettings(settings, count, &dbc->sqlca);
    const bool coordinated = CLI_envLoad(env->connect_type) == 2;
    if (coordinated && rc != 0 && dbc->sqlca.sqlcode == RT_SQLCODE_SYNCPOINT_REFUSED &&
        CLI_isSyncPointRefusal(env, &dbc->sqlca)) {
        CLI_envStore(env->syncpoint_refused, 1);
        std::memset(&dbc->sqlca, 0, sizeof dbc->sqlca);
        return 0;
    }
    if (rc != 0 || dbc->sqlca.sqlcode != 0) {
        if (dbc->sqlca.sqlcode == 0) dbc->sqlca.sqlcode = rc;
        if (mapConnectOutcome(dbc, &dbc->sqlca, CLI_CTX_CONNECT, &dbc->diag) < 0) return -1;
    }
    if (!coordinated && rtInitClient() != 0) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, &dbc->diag);
        return -1;
    }
    std::memset(&dbc->sqlca, 0, sizeof dbc->sqlca);
    return 0;
}

// The runtime gets back the client settings it had before the first
// connect of the environment, once no connection holds or is opening a
// link. Caller holds the environment latch. False when the runtime refuses.
bool giveBackClientSettingsIfLast(cli_env* env, const cli_dbc* self) {
    if (env->links_opening != 0 || CLI_otherConnectionIn(env, self, LINK_STATES)) return true;
    SQLCA scratch;
    std::memset(&scratch, 0, sizeof scratch);
    if (rtSetClientSettings(env->client_settings, 6, &scratch) != 0) return false;
    CLI_envStore(env->settings_applied, 0);
    CLI_forgetLinkNames(&env->shared_link);
    return true;
}

// Under MultiConnect 0 a connection shares the link another one opened,
// with that one's user and password: only a connect that names the same
// database with the same user id and password may share it. The driver
// error that refuses it, or 0. Caller holds the environment latch.
int16_t sharedLinkRefusal(const cli_env* env, const cli_dbc* dbc, const char* name) {
    const cli_link_names& link = env->shared_link;
    if (link.owner == 0 || !CLI_sameLinkText(link.name, name)) return CLI_ERR_SHARED_LINK_SOURCE;
    if (!CLI_sameLinkText(link.uid, dbc->uid) || !CLI_sameLinkSecret(link.pwd, dbc->pwd))
        return CLI_ERR_AUTHORIZATION;
    return 0;
}

// The names of the shared link go when the link of their owner does.
void forgetOwnLinkNames(cli_env* env, const cli_dbc* dbc) {
    if (env == nullptr) return;
    CliEnvLatchScope latch(env);
    if (env->shared_link.owner == dbc->handle) CLI_forgetLinkNames(&env->shared_link);
}

// A CONNECT of the connection's own is under way from the settings check
// until the connect worker has settled the connection's state.
void startLinkOpening(cli_env* env, cli_dbc* dbc) {
    env->links_opening = static_cast<int16_t>(env->links_opening + 1);
    dbc->link_opening = 1;
}

}  // namespace

bool CLI_connectSharesLink(const cli_dbc* dbc) {
    return CLI_chooseConnectForm(dbc, CLI_connectionAlias(dbc), nullptr) ==
           CLI_CONNECT_FORM_CURRENT;
}

bool CLI_linkSharedByOthers(const cli_dbc* dbc) {
    const cli_env* env = dbc->env;
    if (env == nullptr || CLI_envLoad(env->multi_connect) != 0) return false;
    return CLI_otherConnectionIn(env, dbc, CLI_DBC_CONNECTED | CLI_DBC_KEPT_LINK);
}

void CLI_endLinkOpening(cli_dbc* dbc) {
    if (dbc->link_opening == 0) return;
    dbc->link_opening = 0;
    cli_env* env = dbc->env;
    if (env == nullptr) return;
    CliEnvLatchScope latch(env);
    if (env->links_opening > 0) env->links_opening = static_cast<int16_t>(env->links_opening - 1);
}

int16_t CLI_openServerConnection(cli_dbc* dbc) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_OPEN);
    cli_env* env = dbc->env;
    const char* name = CLI_connectionAlias(dbc);
    int16_t stored_form = 0;
    int16_t form = 0;
    {
        // The form, the settings and the count of opening links are decided
        // together, so that a concurrent close never gives the settings back
        // under a connect that relies on them.
        CliEnvLatchScope latch(env);
        form = CLI_chooseConnectForm(dbc, name, &stored_form);
        if (!namesFitHostVariables(dbc, form, name)) return traced(TRC_OPEN, -1);
        // A connect without any name (a null connect) takes the link the
        // thread already works on, as it always does.
        if (env != nullptr && form == CLI_CONNECT_FORM_CURRENT &&
            stored_form != CLI_CONNECT_FORM_CURRENT) {
            if (const int16_t refusal = sharedLinkRefusal(env, dbc, name); refusal != 0) {
                CLI_recordDriverError(refusal, &dbc->diag);
                return traced(TRC_OPEN, -1);
            }
        }
        if (env != nullptr && CLI_clientSettingsDue(env, form) &&
            applyClientSettings(env, dbc) != 0)
            return traced(TRC_OPEN, -1);
        if (env != nullptr && form != CLI_CONNECT_FORM_CURRENT) startLinkOpening(env, dbc);
    }

    const bool own_handle =
        (env == nullptr || CLI_envLoad(env->connect_type) != 2) && form != CLI_CONNECT_FORM_CURRENT;
    uint32_t saved_handle = 0;
    const bool handle_saved = own_handle && rtGetConnectionHandle(&saved_handle) == 0;

    const int32_t code =
        CLI_dynConnect(static_cast<uint16_t>(form), name, dbc->uid, dbc->pwd, &dbc->sqlca);
    if (code < 0) {
        CLI_handleSevereSqlcode(code, dbc, &dbc->sqlca, &dbc->diag);
        mapConnectOutcome(dbc, &dbc->sqlca, CLI_CTX_CONNECT, &dbc->diag);
        CLI_endLinkOpening(dbc);
        if (env != nullptr) {
            CliEnvLatchScope latch(env);
            if (CLI_envLoad(env->settings_applied) == 0 && env->links_opening == 0) {
                SQLCA scratch;
                std::memset(&scratch, 0, sizeof scratch);
                rtSetClientSettings(env->client_settings, 6, &scratch);
            }
        }
        if (handle_saved && rtSetConnectionHandle(saved_handle) != 0)
            CLI_recordDriverError(CLI_ERR_SYSTEM, &dbc->diag);
        return traced(TRC_OPEN, -1);
    }

    // Connected: the client settings are frozen until the last link closes.
    dbc->connect_form = stored_form;
    if (env != nullptr) {
        CliEnvLatchScope latch(env);
        CLI_envStore(env->settings_applied, 1);
        // The first link of the environment is the one a MultiConnect 0
        // connect shares, kept with the names the CONNECT gave (before the
        // server's answer fills in a user id); one whose names cannot be
        // kept is never shared.
        if (form != CLI_CONNECT_FORM_CURRENT && env->shared_link.owner == 0)
            CLI_keepLinkNames(&env->shared_link, dbc->handle, name, dbc->uid, dbc->pwd);
    }
    cli_current_connection = dbc->handle;
    if (CLI_describeConnectedServer(dbc, &dbc->sqlca) != 0) {
        SQLCA scratch;
        std::memset(&scratch, 0, sizeof scratch);
        if (form != CLI_CONNECT_FORM_CURRENT)
            CLI_dynConnect(CLI_CONNECT_FORM_RESET, nullptr, nullptr, nullptr, &scratch);
        uint32_t mine = dbc->handle;
        cli_current_connection.compare_exchange_strong(mine, 0);
        forgetOwnLinkNames(env, dbc);
        CLI_endLinkOpening(dbc);
        return traced(TRC_OPEN, -1);
    }
    CLI_traceData(TRC_KIND_SERVER_CLASS, CLI_TRC_FRAME, TRC_OPEN, TRC_PROBE_SERVER_CLASS,
                  sizeof dbc->server_class, &dbc->server_class);
    if ((env == nullptr || CLI_envLoad(env->connect_type) != 2) &&
        stored_form != CLI_CONNECT_FORM_CURRENT &&
        rtGetConnectionHandle(&dbc->runtime_connection) != 0) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, &dbc->diag);
        forgetOwnLinkNames(env, dbc);
        CLI_endLinkOpening(dbc);
        return traced(TRC_OPEN, -1);
    }
    const int16_t rc = static_cast<int16_t>(
        CLI_postSqlcaWarnings(&dbc->sqlca, CLI_CTX_CONNECT, dbc->ignore_warnings, &dbc->diag));
    if (rc == 0) rtSetAsyncOutstanding(0);
    return traced(TRC_OPEN, rc);
}

int16_t CLI_closeServerConnection(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_CLOSE);
    cli_env* env = dbc->env;
    SQLCA local;
    if (sqlca == nullptr) sqlca = &local;
    std::memset(sqlca, 0, sizeof *sqlca);

    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return traced(TRC_CLOSE, rc);

    if (env == nullptr || CLI_envLoad(env->connect_type) != 2) {
        const int32_t code =
            CLI_dynConnect(CLI_CONNECT_FORM_RESET, nullptr, nullptr, nullptr, sqlca);
        // The runtime has no current link any more: the next request of any
        // connection makes its own current first.
        uint32_t mine = dbc->handle;
        cli_current_connection.compare_exchange_strong(mine, 0);
        if (code < 0) {
            if (code != -900) CLI_handleSevereSqlcode(code, dbc, sqlca, diag);
            if (mapConnectOutcome(dbc, sqlca, CLI_CTX_DISCONNECT, diag) < 0)
                return traced(TRC_CLOSE, -1);
        }
    } else {
        const int32_t code = CLI_esqlReleaseConnection(CLI_connectionAlias(dbc), sqlca);
        uint32_t mine = dbc->handle;
        cli_current_connection.compare_exchange_strong(mine, 0);
        if (code < 0 && mapConnectOutcome(dbc, sqlca, CLI_CTX_DISCONNECT, diag) < 0)
            return traced(TRC_CLOSE, -1);
    }

    if (env != nullptr) {
        CliEnvLatchScope latch(env);
        // The shared link closes with its owner, and under MultiConnect 0
        // whichever connection closes it last.
        if (env->shared_link.owner == dbc->handle || CLI_envLoad(env->multi_connect) == 0)
            CLI_forgetLinkNames(&env->shared_link);
        if (!giveBackClientSettingsIfLast(env, dbc)) {
            CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
            return traced(TRC_CLOSE, -1);
        }
    }
    rc = static_cast<int16_t>(
        CLI_postSqlcaWarnings(sqlca, CLI_CTX_DISCONNECT, dbc->ignore_warnings, diag));
    return traced(TRC_CLOSE, rc);
}
