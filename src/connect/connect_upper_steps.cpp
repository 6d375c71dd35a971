// The steps of connections that lower layers run (base/upper_steps.h).

#include "base/upper_steps.h"
#include "connect/datasource_settings.h"
#include "connect/server_connection.h"
#include "connect/transact.h"

namespace {

int16_t commitAfterClose(cli_env* env, cli_dbc* dbc, cli_diag_list* diag) {
    return CLI_transactWorker(env, dbc, CLI_TXN_COMMIT, &dbc->sqlca, diag);
}

int16_t releaseServerLink(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag) {
    // A link that other connections still use stays open for them.
    const int16_t closed =
        CLI_linkSharedByOthers(dbc) ? 0 : CLI_closeServerConnection(dbc, sqlca, diag);
    // A link found lost is gone anyway: the block is still released.
    if (closed < 0 && dbc->state != CLI_DBC_LOST) return SQL_ERROR;
    if (CLI_resetConnectionSettings(dbc, diag) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

[[gnu::constructor]] void fillConnectSteps() {
    cli_upper_steps& steps = CLI_upperStepsToFill();
    steps.commit_after_close = commitAfterClose;
    steps.release_server_link = releaseServerLink;
}

}  // namespace
