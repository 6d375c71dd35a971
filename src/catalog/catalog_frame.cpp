// The catalog query frame.

#include "catalog/catalog_frame.h"

#include <cstdio>
#include <cstring>

#include <sql.h>
#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "catalog/dialects/catalog_templates.h"
#include "connect/stmt_options.h"
#include "frame/allocation.h"
#include "server/handle_release.h"
#include "server/statement_ops.h"

namespace {

// Carries one catalog call from the argument checks to a caller's statement that is ready to
// fetch. CLI_catalogCallFrame fills a cli_catalog_call on its stack, and runCall takes it through
// the function's prepare step, the hidden statement, the family module's open and the after_open
// step. The query runs on the hidden statement, which the caller's statement refers to by handle.
// What must outlast a call that answers still executing lies in async_args and on the hidden
// statement, so a re-call skips the first-call checks and continues from there.
// CLI_buildCatalogRow serves the later fetches.
constexpr uint32_t TRC_ALLOC_CATALOG_STMT = 118;  // component 42

// Same values as ODBC's SQL_TXN_READ_UNCOMMITTED and SQL_TXN_READ_COMMITTED, because they are
// passed as the SQL_TXN_ISOLATION option.
constexpr uint32_t ISOLATION_READ_UNCOMMITTED = 1;
constexpr uint32_t ISOLATION_READ_COMMITTED = 2;
constexpr uint32_t READ_COMMITTED_CLASSES =
    CLI_SC_HOSTSYS | CLI_SC_HOSTSYS_V5 | CLI_SC_MAINFRAME | CLI_SC_MAINFRAME_V4;

// Releases only what the call still owns: readyHiddenStatement sets an entry to null when it hands
// the copy over.
void freeCopies(cli_catalog_call* call) {
    for (char*& copy : call->copies) CLI_freeMemory(&copy, nullptr);
}

// The arguments of the call: those of a first call are kept in the
// statement's asynchronous-call record; a re-call takes them from there.
void takeArguments(cli_catalog_call* call, const cli_catalog_args& given) {
    call->args = given;
    cli_async_args* record = call->stmt->async_args;
    // Without a record nothing is saved or restored, and the call goes on with the arguments just
    // given.
    if (record == nullptr) return;
    cli_catalog_args& a = call->args;
    if (call->recall) {
        for (int i = 0; i < 6; ++i) {
            a.names[i] = reinterpret_cast<const char*>(record->names[i].text);
            a.lengths[i] = record->names[i].length;
        }
        a.column = reinterpret_cast<const char*>(record->column.text);
        a.column_length = record->column.length;
        a.col_type = record->col_type;
        a.scope = record->scope;
        a.nullable = record->nullable;
        a.unique = record->unique;
        a.accuracy = record->accuracy;
        return;
    }
    // Only the pointers are stored, not the text, so the caller's name buffers must stay valid
    // until the call no longer answers still executing.
    for (int i = 0; i < 6; ++i) {
        record->names[i].text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(a.names[i]));
        record->names[i].length = a.lengths[i];
    }
    record->column.text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(a.column));
    record->column.length = a.column_length;
    record->col_type = a.col_type;
    record->scope = a.scope;
    record->nullable = a.nullable;
    record->unique = a.unique;
    record->accuracy = a.accuracy;
}

// The checks of a first call, in the frame's order.
int16_t checkFirstCall(cli_catalog_call* call, cli_diag_list* diag) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = call->dbc;
    const cli_catalog_function* fn = call->function;
    // Tested ahead of the cursor, so a statement with both conditions reports the sequence error.
    if (stmt->data_at_exec || dbc->in_compound) {
        CLI_recordDriverError(CLI_ERR_SEQUENCE, diag);
        return SQL_ERROR;
    }
    if (stmt->cursor_open) {
        // current_result_set counts from 0: with 3 result sets, index 2 is the last. An open
        // cursor is let through only there, and only with patch_call_output_set on the connection.
        const bool last_result_set =
            stmt->stmt_kind == CLI_STMT_CALL && stmt->current_result_set + 1 == stmt->result_sets;
        if (!(last_result_set && dbc->patch_call_output_set)) {
            CLI_recordDriverError(CLI_ERR_CURSOR_STATE, diag);
            return SQL_ERROR;
        }
    }
    const cli_catalog_args& a = call->args;
    // Names 3-5 count only for a function with a second table; for the others their lengths are
    // not checked at all.
    const int names = fn->second_name_set ? 6 : 3;
    for (int i = 0; i < names; ++i)
        if (CLI_checkBufferLength(a.lengths[i], a.names[i], 1, diag) != 0) return SQL_ERROR;
    if (CLI_checkBufferLength(a.column_length, a.column, 1, diag) != 0) return SQL_ERROR;
    if (fn->check_names != nullptr && fn->check_names(call, diag) != 0) return SQL_ERROR;
    // Steps over the qualifiers: index 0, and index 3 as well when six names count. Text in either
    // one is refused as not capable.
    for (int i = 0; i < names; i += 3) {
        if (CLI_strLenNts(a.names[i], a.lengths[i]) != 0) {
            CLI_recordDriverError(CLI_ERR_NOT_CAPABLE, diag);
            return SQL_ERROR;
        }
    }
    if (fn->check_options != nullptr && fn->check_options(call, diag) != 0) return SQL_ERROR;
    return SQL_SUCCESS;
}

// The caller's catalog row buffer at the function's size: a smaller one is
// allocated again, and a first call starts from a cleared buffer.
int16_t readyRowBuffer(cli_catalog_call* call, cli_diag_list* diag) {
    cli_stmt* stmt = call->stmt;
    const uint32_t size = call->function->row_size;
    // A 400-byte buffer is replaced for a 600-byte row, while an 800-byte one is kept. The size
    // goes to 0 with the free, so a failed allocation below leaves no old size behind. The next
    // test relies on the free having set row_buffer to null.
    if (stmt->row_buffer != nullptr && stmt->row_buffer_size < size) {
        if (CLI_freeMemory(&stmt->row_buffer, diag) != 0) return SQL_ERROR;
        stmt->row_buffer_size = 0;
    }
    if (stmt->row_buffer == nullptr) {
        if (CLI_allocMemory(&stmt->row_buffer, size, diag) != 0) return SQL_ERROR;
        stmt->row_buffer_size = size;
        std::memset(stmt->row_buffer, 0, size);
    } else if (!call->recall) {
        // Clears by the buffer's real size, which may exceed this function's row size. A re-call
        // leaves the contents as they stand.
        std::memset(stmt->row_buffer, 0, stmt->row_buffer_size);
    }
    return SQL_SUCCESS;
}

// The hidden statement of a first call, with the function's copies and
// query id; a re-call takes the one it left, with its copies and the query
// id as the function first chose it.
int16_t readyHiddenStatement(cli_catalog_call* call) {
    cli_stmt* stmt = call->stmt;
    cli_stmt* hidden = nullptr;
    if (!call->recall) {
        const int16_t rc = CLI_allocCatalogStatement(stmt, &hidden);
        if (rc == SQL_SUCCESS_WITH_INFO) call->with_info = 1;
        else if (rc != 0) return rc;
        // The order must follow the CLI_COPY_ values, since index i pairs a target with its copy.
        char** targets[CLI_COPIES] = {&hidden->arg_schema, &hidden->arg_table, &hidden->arg_third,
                                      &hidden->arg_schema2, &hidden->arg_table2};
        for (int i = 0; i < CLI_COPIES; ++i) {
            // Ownership moves here: the old text is freed, the hidden statement takes the new
            // pointer, and the call's entry is cleared so that freeCopies does not release it a
            // second time.
            CLI_freeMemory(targets[i], nullptr);
            *targets[i] = call->copies[i];
            call->copies[i] = nullptr;
        }
        // runCall tests this field and not the one in the call, so a result known to be empty on
        // the first call still counts as empty on a re-call.
        hidden->empty_result = call->empty_result;
    } else {
        hidden = CLI_hiddenCatalogStatement(stmt);
        if (hidden == nullptr) {
            CLI_recordDriverError(CLI_ERR_SEQUENCE, &stmt->diag);
            return SQL_ERROR;
        }
        // Overrides whatever query id the prepare step set during this re-call.
        call->query_id = hidden->catalog_query_copy;
    }
    hidden->options.nodescribe_output = 0;
    hidden->cli_catalog_query_id = call->query_id;
    hidden->catalog_query_copy = call->query_id;
    call->hidden = hidden;
    return SQL_SUCCESS;
}

// The caller's statement holds the function's result.
int16_t complete(cli_catalog_call* call, cli_diag_list* diag) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = call->dbc;
    // Removes the prepared and on-row bits, leaves the other state bits alone and adds the result
    // bit.
    stmt->state = (stmt->state & ~(CLI_STATE_PREPARED | CLI_STATE_ON_ROW)) | CLI_STATE_RESULT;
    stmt->cursor_open = 1;
    stmt->stmt_kind = CLI_STMT_RESULT_SET;
    // CLI_buildCatalogRow finds the row builder by this kind when the application fetches.
    stmt->cli_catalog_kind = call->function->result_kind;
    stmt->row_counter = 0;
    stmt->rows_fetched = 0;
    dbc->uow_open = 1;
    cli_env* env = dbc->env;
    if (env != nullptr) {
        CLI_envStore(env->uow_open, 1);
        if (CLI_envLoad(env->connect_type) == 2 && CLI_setConnTransactionFlag(1, diag) != 0)
            return SQL_ERROR;
    }
    dbc->driver_query_open = 1;
    // A warning from the drop, the describe step, the open or after_open was noted in with_info
    // and reaches the application here.
    return call->with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// The refusals come before readyHiddenStatement, so a first call turned down by them leaves the
// statement's earlier hidden statement in place. Only a run through all steps reaches complete(),
// which marks the caller's statement as holding a result.
int16_t runCall(cli_catalog_call* call) {
    cli_stmt* stmt = call->stmt;
    cli_dbc* dbc = call->dbc;
    cli_diag_list* diag = call->api->diag;
    const cli_catalog_function* fn = call->function;

    if (!call->recall) {
        const int16_t rc = checkFirstCall(call, diag);
        if (rc != 0) return rc;
    }
    if (fn->prepare == nullptr) {
        CLI_recordNotYetAvailable(fn->api->name, diag);
        return SQL_ERROR;
    }
    if (dbc->cli_schema_owner[0] != '\0') {
        CLI_recordNotYetAvailable("The catalog of a CLISchemaOwner", diag);
        return SQL_ERROR;
    }
    int16_t rc = fn->prepare(call, diag);
    if (rc != 0) return SQL_ERROR;

    const cli_catalog_module* module = CLI_catalogModuleOf(dbc);
    // The module may be null as long as no query is to be opened. This test is what allows
    // module->open to be used further down.
    if (call->open_query && (module == nullptr || module->open == nullptr)) {
        char what[160];
        std::snprintf(what, sizeof what, "%s on the %s server family", fn->api->name,
                      module != nullptr ? module->name : "connection's");
        CLI_recordNotYetAvailable(what, diag);
        return SQL_ERROR;
    }

    if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
    if (stmt->caller_text != nullptr) stmt->caller_text[0] = '\0';

    if (!call->recall || fn->describe_on_recall) {
        rc = CLI_describeGeneratedResult(stmt, fn->column_count, fn->columns, diag);
        if (rc == SQL_SUCCESS_WITH_INFO) call->with_info = 1;
        else if (rc != 0) return SQL_ERROR;
    }
    if (call->row_buffer && readyRowBuffer(call, diag) != 0) return SQL_ERROR;
    if (!call->recall) stmt->catalog_rows_buffered = call->rows_buffered;

    rc = readyHiddenStatement(call);
    if (rc != 0) return rc;
    cli_stmt* hidden = call->hidden;
    // A first call forgets an old cancel request. A re-call keeps one made since, and the next
    // line passes it on to the hidden statement that runs the query.
    if (!call->recall) stmt->cancel_requested = 0;
    hidden->cancel_requested = stmt->cancel_requested;

    if (call->open_query && !hidden->empty_result) {
        rc = module->open(hidden, hidden->arg_schema, hidden->arg_table, hidden->arg_third,
                          call->api->sqlca, diag);
        // No rows becomes an empty result only for a function that asks for it. Otherwise 100
        // falls to the last branch and is returned as it is, like an error or still executing, and
        // the hidden statement stays for a re-call.
        if (rc == SQL_NO_DATA_FOUND && fn->no_data_is_empty) {
            hidden->empty_result = 1;
        } else if (rc == SQL_SUCCESS_WITH_INFO) {
            call->with_info = 1;
        } else if (rc != 0) {
            return rc;
        }
        CLI_readyCatalogColumns(hidden);
    }
    if (fn->after_open != nullptr) {
        rc = fn->after_open(call, diag);
        if (rc == SQL_SUCCESS_WITH_INFO) call->with_info = 1;
        else if (rc != 0) return rc;
    }
    return complete(call, diag);
}

}  // namespace

// The table is indexed by distance from CLI_RESULT_TABLES, so entry i must describe kind
// CLI_RESULT_TABLES + i. With ten entries, indexes 0 to 9 are valid; a kind that gives -1 or 10
// returns null.
cli_catalog_function* CLI_catalogFunctionOf(int16_t result_kind) {
    const int index = result_kind - CLI_RESULT_TABLES;
    if (index < 0 || index >= CLI_CATALOG_FUNCTIONS) return nullptr;
    return &cli_catalog_functions[index];
}

// The handle is validated on each use, so a handle that no longer passes gives null, just as 0 (no
// hidden statement) does.
cli_stmt* CLI_hiddenCatalogStatement(const cli_stmt* stmt) {
    if (stmt->hidden_stmt == 0) return nullptr;
    void* block = nullptr;
    if (CLI_validateHandle(CLI_HANDLE_STMT, stmt->hidden_stmt, &block, nullptr, 0, nullptr, nullptr,
                           nullptr) != 0)
        return nullptr;
    return static_cast<cli_stmt*>(block);
}

int16_t CLI_allocCatalogStatement(cli_stmt* stmt, cli_stmt** hidden) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ALLOC_CATALOG_STMT);
    // Every return after the entry trace goes through done, which keeps entry and exit paired and
    // records the return code.
    auto done = [](int16_t rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_ALLOC_CATALOG_STMT, rc));
    };
    *hidden = nullptr;
    cli_diag_list* diag = &stmt->diag;
    bool with_info = false;
    if (stmt->hidden_stmt != 0) {
        void* block = nullptr;
        const int rc = CLI_validateHandle(CLI_HANDLE_STMT, stmt->hidden_stmt, &block, nullptr, 0,
                                          nullptr, nullptr, nullptr);
        if (rc != 0) return done(static_cast<int16_t>(rc));
        const int16_t dropped =
            CLI_freeStmtWorker(static_cast<cli_stmt*>(block), SQL_DROP, 0, &stmt->sqlca, diag);
        if (dropped == SQL_SUCCESS_WITH_INFO) with_info = true;
        else if (dropped != 0) return done(dropped);
        // Cleared only after the drop went through; if it fails, the handle stays and a later call
        // can try the drop again.
        stmt->hidden_stmt = 0;
    }
    cli_stmt* made = nullptr;
    if (CLI_allocStmtWorker(stmt->dbc, &made, 1, diag) != 0) return done(SQL_ERROR);
    // Recorded before the isolation is set: should that fail, the new statement is still reachable
    // from its owner and the next first call drops it.
    stmt->hidden_stmt = made->handle;
    made->internal = 1;
    const uint32_t isolation = CLI_classInMask(stmt->dbc->server_class, READ_COMMITTED_CLASSES)
                                   ? ISOLATION_READ_COMMITTED
                                   : ISOLATION_READ_UNCOMMITTED;
    const int16_t set = CLI_setStmtOptionWorker(made, SQL_TXN_ISOLATION, isolation, diag);
    if (set < 0) return done(set);
    made->options.async_enable = stmt->options.async_enable;
    *hidden = made;
    return done(with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
}

int16_t CLI_catalogCallFrame(cli_api_call* call, int16_t result_kind,
                             const cli_catalog_args& args) {
    cli_catalog_call c;
    // Zero is the starting value for the prepare step's flags and copies, so a function sets only
    // those it needs.
    std::memset(&c, 0, sizeof c);
    c.api = call;
    c.stmt = call->stmt;
    c.dbc = call->dbc;
    c.function = CLI_catalogFunctionOf(result_kind);
    c.family = CLI_catalogFamilyOf(c.dbc->server_class);
    cli_diag_list* diag = call->diag;

    if (c.dbc->state == CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_COMM_LINK, diag);
        return SQL_ERROR;
    }
    cli_catalog_args given = args;
    // Indexes 0 and 3 are the two qualifiers. They are blanked before takeArguments, so the
    // asynchronous-call record holds the blanked values too.
    if (c.dbc->ignore_qualifier) {
        given.names[0] = nullptr;
        given.names[3] = nullptr;
        given.lengths[0] = 0;
        given.lengths[3] = 0;
    }
    if (CLI_applyAsyncRule(call) != 0) return SQL_ERROR;
    // Read only after CLI_applyAsyncRule has run; takeArguments then uses it to choose between
    // saving and restoring.
    c.recall = call->reentry;
    takeArguments(&c, given);

    const int16_t rc = runCall(&c);

    cli_stmt* stmt = c.stmt;
    // Done on success and failure alike. The returns above need no such clean-up, as no copies
    // exist before runCall.
    if (stmt->text_buffer != nullptr) stmt->text_buffer[0] = '\0';
    if (stmt->caller_text != nullptr) stmt->caller_text[0] = '\0';
    if (stmt->input_sqlda != nullptr) stmt->input_sqlda->sqld = 0;
    freeCopies(&c);
    return rc;
}

int16_t CLI_buildCatalogRow(cli_stmt* stmt, SQLCA* sqlca, cli_diag_list* diag) {
    const cli_catalog_function* fn = CLI_catalogFunctionOf(stmt->cli_catalog_kind);
    // The hidden statement fetches as its owner does now: asynchronously only
    // while the application's statement is.
    cli_stmt* hidden = CLI_hiddenCatalogStatement(stmt);
    if (hidden != nullptr) hidden->options.async_enable = stmt->options.async_enable;
    // An unknown kind or an entry without a builder gets a diagnostic instead, naming the function
    // where the kind is known.
    if (fn != nullptr && fn->build_row != nullptr) return fn->build_row(stmt, sqlca, diag);
    char what[120];
    std::snprintf(what, sizeof what, "Rows of %s", fn != nullptr ? fn->api->name : "a catalog");
    CLI_recordNotYetAvailable(what, diag);
    return SQL_ERROR;
}
