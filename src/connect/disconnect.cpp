// SQLDisconnect and SQLSetConnection.

#include "connect/disconnect.h"

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/memory.h"
#include "connect/datasource_settings.h"
#include "connect/server_class_detect.h"
#include "connect/server_connection.h"
#include "connect/transact.h"
#include "server/handle_release.h"
#include "server/statement_ops.h"

namespace {

// Ends a connection for SQLDisconnect and makes one current for SQLSetConnection. The disconnect
// checks the state and pending work, settles the open unit of work, latches the statements, closes
// or keeps the server link, sets the new connection state and drops the application's statements
// last. Failures up to the end of the unit of work return SQL_ERROR; later ones only turn the
// result into SQL_SUCCESS_WITH_INFO, because the disconnect is then carried through to its end.
bool anyStatementWaitingForData(cli_dbc* dbc) {
    cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        const auto* stmt = static_cast<const cli_stmt*>(list.slots[i]);
        if (stmt != nullptr && stmt->data_at_exec) return true;
    }
    return false;
}

// The open unit of work: committed under autocommit, else it must be the
// application's own work (which the disconnect leaves to the server).
// A refused sync point does not spare the check: no transaction manager of
// this system would end the work that the disconnect left open.
int16_t endOpenWork(cli_dbc* dbc, cli_diag_list* diag) {
    cli_env* env = dbc->env;
    const bool coordinated = env != nullptr && CLI_envLoad(env->connect_type) == 2;
    if (dbc->state != CLI_DBC_CONNECTED) return 0;
    const bool own_work = dbc->uow_open && dbc->connect_form != CLI_CONNECT_FORM_CURRENT;
    // Under connect type 2 the environment's open-work flag counts as well, so this connection can
    // have work to settle while its own uow_open is 0.
    const bool coordinated_work = coordinated && CLI_envLoad(env->uow_open);
    if (!own_work && !coordinated_work) return 0;
    if (dbc->autocommit) return CLI_transactWorker(nullptr, dbc, CLI_TXN_COMMIT, &dbc->sqlca, diag);
    // Without autocommit, work that involves another connected connection of a coordinated
    // environment, or an open driver query, refuses the disconnect. Other open work passes with 0
    // and is not ended here.
    if ((coordinated && CLI_otherConnectionIn(env, dbc, CLI_DBC_CONNECTED)) ||
        dbc->driver_query_open) {
        CLI_recordDriverError(CLI_ERR_TXN_STATE, diag);
        return -1;
    }
    return 0;
}

// A keep_connect of 0 turns keeping off. Otherwise the link may be kept while the count of kept
// connections does not exceed the limit: a limit of 2 passes with 2 kept and fails with 3. The
// latch holds the count steady during the comparison.
bool keepsLink(cli_env* env) {
    if (env == nullptr) return false;
    CliEnvLatchScope latch(env);
    const uint32_t keep_connect = CLI_envLoad(env->keep_connect);
    return keep_connect != 0 && keep_connect >= static_cast<uint32_t>(env->kept_connections);
}

}  // namespace

int16_t CLI_disconnectApiWorker(cli_api_call* call) {
    cli_dbc* dbc = call->dbc;
    cli_env* env = dbc->env;
    cli_diag_list* diag = call->diag;
    if (dbc->state != CLI_DBC_CONNECTED && dbc->state != CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, diag);
        return SQL_ERROR;
    }
    if (dbc->async_pending || anyStatementWaitingForData(dbc)) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return SQL_ERROR;
    }
    // The statements whose latches the disconnect takes, so that no
    // statement call runs on the connection from then on.
    const bool latching = env != nullptr && env->no_latching == 0;
    cli_stmt_list& list = dbc->stmt_list;
    cli_stmt** latched = nullptr;
    int32_t latched_count = 0;
    // The list is allocated before the commit, so a memory failure returns while the unit of work
    // and the link are untouched. One slot per list position is enough, since each statement is
    // latched at most once.
    if (latching && list.slots != nullptr && list.capacity > 0 &&
        CLI_allocMemory(&latched, sizeof(cli_stmt*) * static_cast<size_t>(list.capacity), diag) !=
            0)
        return SQL_ERROR;

    bool info = false;
    const int16_t committed = endOpenWork(dbc, diag);
    if (committed < 0) {
        CLI_freeMemory(&latched, nullptr);
        return SQL_ERROR;
    }
    if (committed == 1) info = true;

    if (latching) {
        for (int32_t i = 0; latched != nullptr && i < list.capacity; ++i) {
            auto* stmt = static_cast<cli_stmt*>(list.slots[i]);
            if (stmt == nullptr || stmt->stmt_latch == nullptr) continue;
            CLI_acquireLatch(stmt->stmt_latch);
            latched[latched_count++] = stmt;
        }
        // The semaphore is given up only once the latches are held, which leaves no gap for a
        // statement call to start on these statements. Clearing the flag records that the call no
        // longer holds it.
        if (call->semaphore_held) {
            CLI_releaseRuntimeSemaphore();
            call->semaphore_held = 0;
        }
    }

    bool close_failed = false;
    // Read after the unit of work has been settled, so a state that the commit changed to lost is
    // handled as lost here too.
    const bool lost = dbc->state == CLI_DBC_LOST;
    if (lost) {
        CLI_recordDriverError(CLI_ERR_DISCONNECT, diag);
        info = true;
    } else {
        // A link is released after a refused sync point too: nothing else
        // would end it, and it would hold its database for the context.
        const bool shared = dbc->connect_form == CLI_CONNECT_FORM_CURRENT;
        const bool others_share = CLI_linkSharedByOthers(dbc);
        if (!shared && !others_share && !keepsLink(env)) {
            const int16_t rc = CLI_closeServerConnection(dbc, &dbc->sqlca, diag);
            if (rc == 1) info = true;
            // A failed close does not stop the disconnect: it is remembered in disconnect_failed,
            // and the connection is still reset and returned to the allocated state below.
            if (rc < 0) {
                close_failed = true;
                info = true;
                dbc->disconnect_failed = 1;
                if (dbc->state != CLI_DBC_LOST) CLI_recordDriverError(CLI_ERR_DISCONNECT, diag);
            }
        }
        // A lost link or a failed close does not lower the count of connected connections; the
        // test against 0 keeps it from going negative.
        if (!close_failed && env != nullptr) {
            CliEnvLatchScope latch(env);
            if (env->connected > 0) env->connected -= 1;
        }
    }

    // A link that is lost (or whose close failed) is never kept for re-use.
    if (!lost && !close_failed && dbc->state == CLI_DBC_CONNECTED && keepsLink(env)) {
        // A kept link skips the reset, so its settings stay in place until the connection is used
        // again.
        CLI_setConnectionState(dbc, CLI_DBC_KEPT_LINK);
    } else {
        if (CLI_resetConnectionSettings(dbc, diag) != 0) info = true;
        CLI_setConnectionState(dbc, CLI_DBC_ALLOCATED);
    }

    // The application's statements go; the driver's own stay with it.
    const int16_t drop_option =
        dbc->connect_form == CLI_CONNECT_FORM_CURRENT ? CLI_DROP_LOCAL : SQL_DROP;
    // Cleared by the first failed drop. The loop still runs to its end after that, because each
    // latch taken above has to be given back.
    bool dropping = true;
    for (int32_t k = 0; k < latched_count; ++k) {
        cli_stmt* stmt = latched[k];
        if (!dropping || stmt->internal) {
            CLI_releaseLatch(stmt->stmt_latch);
            continue;
        }
        // When the drop succeeds, the latch is left to the worker and must not be touched here;
        // only after a failure is it released by this loop.
        const int16_t rc = CLI_freeStmtLatchedWorker(stmt, drop_option, 0, &stmt->sqlca, diag, 1);
        if (rc == 1) info = true;
        if (rc < 0) {
            CLI_releaseLatch(stmt->stmt_latch);
            CLI_recordDriverError(CLI_ERR_DISCONNECT, diag);
            info = true;
            dropping = false;
        }
    }
    CLI_freeMemory(&latched, nullptr);
    // With no statement latched, as when latching is off, the drop goes through the list itself
    // with the worker that expects no latch. The slots and the capacity are read afresh in each
    // round, since list refers to the connection's own field.
    if (latched_count == 0 && dropping) {
        for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
            auto* stmt = static_cast<cli_stmt*>(list.slots[i]);
            if (stmt == nullptr || stmt->internal) continue;
            const int16_t rc = CLI_freeStmtWorker(stmt, drop_option, 0, &stmt->sqlca, diag);
            if (rc == 1) info = true;
            if (rc < 0) {
                CLI_recordDriverError(CLI_ERR_DISCONNECT, diag);
                info = true;
                break;
            }
        }
    }
    return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// A lost connection passes this test too; the result is then whatever CLI_setCurrentConnection
// reports.
int16_t CLI_setConnectionApiWorker(cli_api_call* call) {
    cli_dbc* dbc = call->dbc;
    if (dbc->state != CLI_DBC_CONNECTED && dbc->state != CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, call->diag);
        return SQL_ERROR;
    }
    return CLI_setCurrentConnection(dbc, call->diag);
}
