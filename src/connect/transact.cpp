// SQLTransact and the transaction worker.

#include "connect/transact.h"

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/handle_tables.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "server/sqlca_mapping.h"
#include "server/statement_ops.h"

namespace {

// Ends units of work by commit or rollback and brings the statements in line with the outcome.
// CLI_transactApiWorker checks the link state and the type; CLI_transactWorker refuses while a
// statement waits for data, then picks transactOne for a single connection or transactAll for an
// environment. Both clear the execution counter when work ends, and transactOne compares it with
// commit_count to hold a commit back.
constexpr uint32_t TRC_TRANSACT = 207;    // component 42
constexpr uint32_t TRC_CLEAR_FLAGS = 23;  // component 86

constexpr uint32_t HOLDS_LINK = CLI_DBC_CONNECTED | CLI_DBC_KEPT_LINK;

bool waitingForData(cli_dbc* dbc) {
    cli_stmt_list& list = dbc->stmt_list;
    for (int32_t i = 0; list.slots != nullptr && i < list.capacity; ++i) {
        const auto* stmt = static_cast<const cli_stmt*>(list.slots[i]);
        if (stmt != nullptr && stmt->data_at_exec) return true;
    }
    return false;
}

// The connection blocks of the environment that hold a link, in slot order.
template <typename Visit>
void forEachLinkedConnection(cli_env* env, Visit visit) {
    for (cli_dbc* dbc : CLI_connectionsIn(env, HOLDS_LINK))
        if (!visit(dbc)) return;
}

int16_t endWork(cli_dbc* dbc, int16_t type, SQLCA* sqlca, cli_diag_list* diag) {
    return type == CLI_TXN_COMMIT ? CLI_commitWork(dbc, sqlca, diag)
                                  : CLI_rollbackWork(dbc, sqlca, diag);
}

// After a commit the hold cursors stay; after a rollback the server has
// closed every cursor, as after a lost unit of work.
int16_t resetStatements(cli_dbc* dbc, int16_t type, SQLCA* sqlca, cli_diag_list* diag) {
    return CLI_resetConnStatements(dbc, type == CLI_TXN_ROLLBACK ? 1 : 0, sqlca, diag);
}

int16_t transactOne(cli_dbc* dbc, int16_t type, SQLCA* sqlca, cli_diag_list* diag) {
    bool info = false;
    // Autocommit turns even a rollback request into a commit here. Raising the counter to
    // commit_count makes the test below pass: with 3 executions and a commit_count of 10 it
    // becomes 10, and the commit runs now.
    if (dbc->autocommit && dbc->executions > 0) {
        type = CLI_TXN_COMMIT;
        dbc->executions = dbc->commit_count;
    }
    dbc->statistics_scratch.owner_stmt = 0;
    bool ended = true;
    if (type == CLI_TXN_COMMIT) {
        // A commit_count of 0 commits on each request. With 10 and autocommit off, a request at 4
        // executions is held back and one at 10 or more runs.
        if (dbc->commit_count == 0 || dbc->executions >= dbc->commit_count) {
            // Restarts the count before the outcome is known, so a failed commit does not leave it
            // standing.
            dbc->executions = 0;
            const int16_t rc = endWork(dbc, type, sqlca, diag);
            if (rc == 1) info = true;
            else if (rc != 0) return rc;
        } else {
            ended = false;  // held back until CommitCount executions are pending
        }
    } else {
        dbc->executions = 0;
        const int16_t rc = endWork(dbc, type, sqlca, diag);
        if (rc == 1) info = true;
        else if (rc != 0) return rc;
    }
    // The work has already ended at this point, so a failed reset is lowered to a warning;
    // transactAll counts a negative one as a failure.
    if (ended && resetStatements(dbc, type, sqlca, diag) != 0) info = true;
    cli_env* env = dbc->env;
    if (env != nullptr && CLI_envLoad(env->connect_type) == 2) {
        CLI_envStore(env->uow_open, 0);
        const int16_t rc = CLI_clearConnectionTxnFlags(diag);
        if (rc != 0) return rc;
    }
    return info ? 1 : 0;
}

int16_t transactAll(cli_env* env, int16_t type, SQLCA* sqlca, cli_diag_list* diag) {
    bool failed = false;
    bool info = false;
    bool first = true;
    int16_t last = 0;
    forEachLinkedConnection(env, [&](cli_dbc* dbc) {
        if (dbc->autocommit && dbc->executions > 0) type = CLI_TXN_COMMIT;
        dbc->statistics_scratch.owner_stmt = 0;
        dbc->executions = 0;
        int16_t rc = 0;
        // Unless multi_connect is 1, only the first connection visited ends the work; the others
        // keep rc 0 and just have their statements reset.
        if (first || CLI_envLoad(env->multi_connect) == 1) rc = endWork(dbc, type, sqlca, diag);
        first = false;
        if (rc >= 0) {
            const int16_t reset = resetStatements(dbc, type, sqlca, diag);
            if (reset < 0) rc = reset;
        }
        if (rc < 0) {
            // The general error is recorded for the first failure only, while the loop goes on to
            // the remaining connections.
            if (!failed) CLI_recordDriverError(CLI_ERR_CONN_FAILED_TXN, diag);
            failed = true;
        } else if (rc == 1) {
            info = true;
        }
        last = rc;
        return true;
    });
    if (failed) return -1;
    if (info) return 1;
    return last;
}

}  // namespace

int16_t CLI_clearConnectionTxnFlags(cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_WORKER, TRC_CLEAR_FLAGS);
    for (cli_dbc* dbc : CLI_connectionsIn(nullptr, HOLDS_LINK)) {
        dbc->uow_open = 0;
        dbc->driver_query_open = 0;
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_WORKER, TRC_CLEAR_FLAGS, 0));
}

int16_t CLI_transactWorker(cli_env* env, cli_dbc* dbc, int16_t type, SQLCA* sqlca,
                           cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_TRANSACT);
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_TRANSACT, rc));
    };
    // Nothing is ended while a statement waits for its data.
    if (dbc != nullptr) {
        if (waitingForData(dbc)) {
            CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
            return done(-1);
        }
    } else if (env != nullptr) {
        bool busy = false;
        forEachLinkedConnection(env, [&](cli_dbc* each) {
            // Stops at the first busy connection; going on would overwrite busy with a later
            // false.
            busy = waitingForData(each);
            return !busy;
        });
        if (busy) {
            CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
            return done(-1);
        }
    }
    if (dbc != nullptr && dbc->env != nullptr && CLI_envLoad(dbc->env->multi_connect) == 0) {
        // The connection is given up for its environment, so the commit_count rule of transactOne
        // does not apply on this path.
        env = dbc->env;
        dbc = nullptr;
    }
    if (dbc != nullptr) return done(transactOne(dbc, type, sqlca, diag));
    if (env == nullptr) return done(0);
    return done(transactAll(env, type, sqlca, diag));
}

int16_t CLI_transactApiWorker(cli_api_call* call, uint16_t type) {
    cli_dbc* dbc = call->dbc;
    if (dbc != nullptr) {
        // A lost link answers as every other call on it does.
        if (dbc->state == CLI_DBC_LOST) {
            CLI_recordDriverError(CLI_ERR_COMM_LINK, call->diag);
            return SQL_ERROR;
        }
        // A connection in the kept-link state is refused here, though the environment-wide path
        // does include it.
        if (dbc->state != CLI_DBC_CONNECTED) {
            CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, call->diag);
            return SQL_ERROR;
        }
        // The pending asynchronous call is tested only here; the worker itself looks just at
        // statements waiting for data.
        if (dbc->async_pending || waitingForData(dbc)) {
            CLI_recordDriverError(CLI_ERR_SEQUENCE, call->diag);
            return SQL_ERROR;
        }
    } else {
        CLI_resetEnvlessErrors();
    }
    if (CLI_validateArgValue(static_cast<int16_t>(type), CLI_ARG_TXN_TYPE, call->diag) != 0)
        return SQL_ERROR;
    // Just one of the two is passed, so a given connection decides the scope, and the worker may
    // still widen it to the environment.
    return CLI_transactWorker(dbc != nullptr ? nullptr : call->env, dbc, static_cast<int16_t>(type),
                              call->sqlca, call->diag);
}
