// The shared open, fetch and close of the family catalog modules.

#include "catalog/dialects/catalog_module.h"

#include <cstdio>
#include <cstring>

#include "base/catalog_section_flags.h"
#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/sqlda.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "server/runtime_calls.h"
#include "server/sqlca_mapping.h"
#include "server/statement_ops.h"

namespace {

// Runs a catalog query's open, fetch and close for any family, with the family's descriptor
// supplying the parts that differ. The open chooses between a static section and generated text
// and records the choice in the statement's static_section and catalog_section; fetch and close
// follow those fields, so the open must come first. Each operation runs through runWithRetry,
// which repeats it once if a failed check coincides with an automatic package bind. Static
// outcomes are gathered in a local SQLCA and then copied to the caller's.
constexpr int16_t STILL_EXECUTING = 2;
constexpr uint32_t PROBE_STATIC = 1;
constexpr uint32_t PROBE_WITH_INFO = 2;

// The statement's host-variable block: the descriptions of the inputs, then
// one value buffer per input.
constexpr size_t HOST_DATA_SIZE =
    (sizeof(rt_host_var) + CLI_CATALOG_NAME_MAX + 1) * CLI_CATALOG_MAX_INPUTS;

// Outcome of one run of an open or a fetch: its result, or a request to run
// once more after an automatic package bind.
struct run_outcome {
    int16_t result;
    bool again;
};

// A result check that failed while an automatic bind has just run asks for
// one more run; the flag and the diagnostics are cleared for it.
bool retryAfterBind(cli_dbc* dbc, cli_diag_list* diag) {
    // With the flag at 0 the failure stands and its diagnostics are kept for the caller.
    if (dbc->retry_after_bind == 0) return false;
    dbc->retry_after_bind = 0;
    CLI_clearDiagList(diag);
    return true;
}

// Open and fetch call this before they compare the sqlcode with 0, not found or still executing,
// so those tests see the adjusted code.
void fixWarning(SQLCA* sqlca) {
    if (sqlca->sqlcode == 965) CLI_fixWarningSqlcode(sqlca);
}

// Puts the statement's SQL_ASYNC_ENABLE back at every exit.
struct async_scope {
    // The saved value is also read by the fetch, which puts it back before a second run.
    cli_stmt* stmt;
    uint8_t saved;
    explicit async_scope(cli_stmt* s) : stmt(s), saved(s->options.async_enable) {}
    ~async_scope() { stmt->options.async_enable = saved; }
};

// Cuts each name to the family's width and clears `fits` if one was too long, which rules out the
// static path. With a width of 18, a name of 20 characters leaves 18 in `host` and sets fits to 0.
// An absent name leaves an empty string and does not affect fits.
void copyNames(const cli_catalog_family* family, cli_catalog_open* op) {
    op->fits = 1;
    for (uint8_t i = 0; i < CLI_CATALOG_NAMES; ++i) {
        op->host[i][0] = '\0';
        const char* name = op->names[i];
        if (name == nullptr) continue;
        // The cap keeps a descriptor's width inside the host array, which has room for 128
        // characters and the NUL.
        const size_t width =
            family->widths[i] < CLI_CATALOG_NAME_MAX ? family->widths[i] : CLI_CATALOG_NAME_MAX;
        const size_t length = std::strlen(name);
        if (length > width) op->fits = 0;
        const size_t kept = length < width ? length : width;
        std::memcpy(op->host[i], name, kept);
        op->host[i][kept] = '\0';
    }
}

// Classifies the names as given, not the cut copies, since a cut could drop a pattern character.
// Without an environment, code page 0 and no map are used.
void classifyNames(const cli_dbc* dbc, cli_catalog_open* op) {
    const cli_env* env = dbc->env;
    const uint32_t code_page = env != nullptr ? env->client_codepage : 0;
    const uint8_t* map = env != nullptr ? env->codepage_map : nullptr;
    for (uint8_t i = 0; i < CLI_CATALOG_NAMES; ++i)
        op->kinds[i] = CLI_classifySearchPattern(op->names[i], code_page, map, dbc->underscore);
}

// The static OPEN of the planned section with its input host variables.
// The values and their descriptions live in the statement's host-variable
// block, which outlives the call: an asynchronous request reads them while
// it runs. -1 (S1001) when the block cannot be had, else 0 with the outcome
// in `local`.
int16_t openSection(const cli_catalog_family* family, cli_catalog_open* op, SQLCA* local,
                    cli_diag_list* diag) {
    cli_stmt* stmt = op->stmt;
    // Allocated at the first static open and used again by later ones. The zero fill gives the
    // comparisons below defined bytes to read.
    if (stmt->catalog_host_data == nullptr) {
        if (CLI_allocMemory(&stmt->catalog_host_data, HOST_DATA_SIZE, diag) != 0) return SQL_ERROR;
        std::memset(stmt->catalog_host_data, 0, HOST_DATA_SIZE);
    }
    auto* inputs = reinterpret_cast<rt_host_var*>(stmt->catalog_host_data);
    // Values start after room for all 24 descriptions, however many are used. Each takes 129
    // bytes, so the value of input 2 starts 258 bytes in.
    char* values = stmt->catalog_host_data + sizeof(rt_host_var) * CLI_CATALOG_MAX_INPUTS;
    const uint8_t count =
        op->input_count < CLI_CATALOG_MAX_INPUTS ? op->input_count : CLI_CATALOG_MAX_INPUTS;
    for (uint8_t i = 0; i < count; ++i) {
        // A slot number outside the five names falls back to slot 0, the schema, so the host array
        // is not read past its end.
        const uint8_t slot = op->inputs[i] < CLI_CATALOG_NAMES ? op->inputs[i] : 0;
        char* value = values + size_t{i} * (CLI_CATALOG_NAME_MAX + 1);
        // The re-call of a request still running polls it: what it reads is
        // left as it is.
        if (std::memcmp(value, op->host[slot], CLI_CATALOG_NAME_MAX + 1) != 0)
            std::memcpy(value, op->host[slot], CLI_CATALOG_NAME_MAX + 1);
        // The length described is the family's width plus the NUL, whatever the name's own length:
        // a width of 18 gives 19.
        const uint32_t length = family->widths[slot] + 1u;
        rt_host_var& var = inputs[i];
        if (var.sqltype != CLI_SQLDA_CSTRING || var.length != length || var.data != value ||
            var.indicator != nullptr)
            var = CLI_hostVar(CLI_SQLDA_CSTRING, length, value);
    }
    const uint16_t call_type = stmt->options.async_enable ? CLI_RT_OPEN_ASYNC : CLI_RT_OPEN;
    CLI_catalogRuntimeCall(family->package, call_type, op->section, op->statement, inputs, count, 0,
                           nullptr, 0, nullptr, local);
    return SQL_SUCCESS;
}

// Query id 7 gives "Static - 7" with length 10. The longest int16_t value also fits in the buffer,
// so the length snprintf returns is the length stored.
void traceStatic(const cli_catalog_family* family, int16_t query_id) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "Static - %d", query_id);
    CLI_traceData(CLI_TRC_KIND_LATCH, CLI_TRC_FRAME, family->trace_open, PROBE_STATIC,
                  static_cast<uint32_t>(length), text);
}

// One run of the open: plan the query, choose the path, run it, describe the columns from the
// template, then check the outcome. A nonzero result from the plan or from before_path ends the
// run before anything is opened.
run_outcome openOnce(const cli_catalog_family* family, cli_stmt* stmt, const char* schema,
                     const char* table, const char* third, SQLCA* sqlca, cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    bool with_info = false;
    cli_catalog_open op;
    // Zeroing also clears the bytes behind each copied name. openSection compares whole 129-byte
    // buffers, so stray bytes there would make a re-call rewrite values that a running request is
    // reading.
    std::memset(&op, 0, sizeof op);
    op.stmt = stmt;
    op.entry_id = stmt->cli_catalog_query_id;
    op.query_id = op.entry_id;
    op.text_id = op.entry_id;

    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return {rc, false};

    op.names[CLI_CATALOG_SCHEMA] = schema;
    op.names[CLI_CATALOG_TABLE] = table;
    op.names[CLI_CATALOG_THIRD] = third;
    op.names[CLI_CATALOG_SCHEMA2] = stmt->arg_schema2;
    op.names[CLI_CATALOG_TABLE2] = stmt->arg_table2;
    copyNames(family, &op);
    classifyNames(dbc, &op);

    rc = family->plan(&op, diag);
    if (rc != 0) return {rc, false};
    // The refined id replaces the caller's on the statement, so CLI_catalogModuleOpen puts the
    // original back before each run.
    stmt->cli_catalog_query_id = op.query_id;

    // One failed condition is enough to send the query to text. The section test comes last
    // because op.section has a meaning only when the plan named one.
    op.static_path = op.fits && !op.force_text && family->package != nullptr &&
                     op.result_template != nullptr && CLI_catalogSectionFree(dbc, op.section);
    // Marks left from an earlier open are cleared first; otherwise a close after a text query
    // would try to close a static section.
    stmt->static_section = 0;
    stmt->catalog_section = 0;
    stmt->second_stage = 0;
    if (family->before_path != nullptr) {
        rc = family->before_path(&op, diag);
        if (rc != 0) return {rc, false};
    }

    SQLCA local;
    std::memset(&local, 0, sizeof local);
    SQLCA* outcome = sqlca;
    if (!op.static_path) {
        rc = family->run_text(stmt, &op, sqlca, diag);
        // Only 0 and 1 go on. An error or a request still executing returns here, before
        // text_query_ran is set.
        if (rc == SQL_SUCCESS_WITH_INFO) with_info = true;
        else if (rc != 0) return {rc, false};
        stmt->text_query_ran = 1;
    } else {
        traceStatic(family, op.query_id);
        if (openSection(family, &op, &local, diag) != 0) return {SQL_ERROR, false};
        fixWarning(&local);
        // An OPEN still executing is left unmarked with static_section at 0. The re-call goes
        // through this function from the start and chooses its path again.
        if (local.sqlcode != RT_SQLCODE_STILL_EXECUTING) {
            // Marked also when the OPEN failed: the query then runs as text
            // on this connection until a rollback or a reset.
            CLI_markCatalogSection(dbc, op.section);
            stmt->static_section = 1;
            stmt->catalog_section = op.section;
        }
        outcome = &local;
    }

    fixWarning(outcome);
    // The OPEN has finished, so its cursor must be closed before the cancel is reported. This
    // works because static_section and catalog_section were set just above.
    if (op.static_path && outcome->sqlcode != RT_SQLCODE_STILL_EXECUTING &&
        stmt->cancel_requested) {
        CLI_catalogModuleClose(family, stmt, sqlca, diag);
        CLI_recordDriverError(CLI_ERR_CANCELLED, diag);
        return {SQL_ERROR, false};
    }
    // Columns are described for an empty result too, but not after other codes or when
    // nodescribe_output is set.
    if ((outcome->sqlcode == 0 || outcome->sqlcode == RT_SQLCODE_NOT_FOUND) &&
        stmt->options.nodescribe_output == 0 && op.result_template != nullptr) {
        if (CLI_describeFromTemplate(stmt, op.result_template, diag) != 0)
            return {SQL_ERROR, false};
    }
    if (op.static_path) {
        std::memcpy(sqlca, &local, sizeof local);
        if (sqlca->sqlcode == RT_SQLCODE_STILL_EXECUTING) return {STILL_EXECUTING, false};
        // The text path's outcome was mapped and posted by its execution.
        rc = CLI_checkModuleResult(stmt, sqlca, diag);
        if (rc == SQL_SUCCESS_WITH_INFO) {
            with_info = true;
        } else if (rc != 0) {
            if (!retryAfterBind(dbc, diag)) return {rc, false};
            // The package has just been bound: the section never opened and
            // serves the second run.
            CLI_releaseCatalogSection(dbc, op.section);
            stmt->static_section = 0;
            stmt->catalog_section = 0;
            return {rc, true};
        }
        // Set only after the check has passed, so a failed or still executing OPEN does not get as
        // far as marking a cursor open.
        stmt->stmt_kind = CLI_STMT_RESULT_SET;
        stmt->cli_catalog_kind = CLI_RESULT_SERVER;
        stmt->cursor_open = 1;
        stmt->state = CLI_STATE_RESULT;
    }
    if (with_info) {
        const int16_t info = SQL_SUCCESS_WITH_INFO;
        CLI_traceData(CLI_TRC_KIND_ERROR, CLI_TRC_FRAME, family->trace_open, PROBE_WITH_INFO,
                      sizeof info, &info);
    }
    return {static_cast<int16_t>(with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS), false};
}

// One run of a fetch. The path comes from static_section as the open left it, so rows are read the
// way the query was started.
run_outcome fetchOnce(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                      cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    cli_catalog_fetch fetch{stmt, 0, 0, stmt->static_section};
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return {rc, false};

    if (fetch.static_path) {
        SQLCA local;
        std::memset(&local, 0, sizeof local);
        const uint16_t call_type = stmt->options.async_enable ? CLI_RT_FETCH_ASYNC : CLI_RT_FETCH;
        // No host variables are passed: the row goes straight into the statement's output SQLDA.
        CLI_catalogRuntimeCall(family->package, call_type, stmt->catalog_section, 0, nullptr, 0, 0,
                               nullptr, 0, stmt->output_sqlda, &local);
        fixWarning(&local);
        std::memcpy(sqlca, &local, sizeof local);
        // Leaves before the family's steps, so they do not see a row that has yet to arrive.
        if (sqlca->sqlcode == RT_SQLCODE_STILL_EXECUTING) return {STILL_EXECUTING, false};
    } else {
        rc = CLI_sectionFetch(stmt, sqlca, diag);
        // 1 and 100 go on, because the family's steps also run for rows with a warning and at the
        // end of the rows.
        if (rc == SQL_ERROR || rc == STILL_EXECUTING) return {rc, false};
        if (rc == SQL_SUCCESS_WITH_INFO) fetch.with_info = 1;
        if (rc == SQL_NO_DATA_FOUND) fetch.result = SQL_NO_DATA_FOUND;
    }
    // Second stages run synchronously.
    stmt->options.async_enable = 0;

    if (family->fetch_step != nullptr &&
        family->fetch_step(&fetch, CLI_FETCH_BEFORE_CHECK, sqlca, diag))
        return {fetch.result, false};
    if (fetch.static_path) {
        // The end of the rows is a normal result, so it skips the check that could turn it into an
        // error.
        if (sqlca->sqlcode == RT_SQLCODE_NOT_FOUND) {
            fetch.result = SQL_NO_DATA_FOUND;
        } else {
            // The text path's outcome was checked by its fetch.
            rc = CLI_checkModuleResult(stmt, sqlca, diag);
            if (rc == SQL_SUCCESS_WITH_INFO) fetch.with_info = 1;
            else if (rc != 0) return {rc, retryAfterBind(dbc, diag)};
        }
    }
    if (family->fetch_step != nullptr &&
        family->fetch_step(&fetch, CLI_FETCH_AFTER_CHECK, sqlca, diag))
        return {fetch.result, false};
    // Read again after the step, so a family can change the result by setting fetch.result. 100
    // outranks a warning: with_info is then ignored.
    if (fetch.result == SQL_NO_DATA_FOUND) return {SQL_NO_DATA_FOUND, false};
    return {static_cast<int16_t>(fetch.with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS), false};
}

// One run of a close. A static cursor may hold several sections, each closed by its own runtime
// call and then released on the connection; a text cursor goes through CLI_closeSection.
run_outcome closeOnce(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                      cli_diag_list* diag) {
    cli_dbc* dbc = stmt->dbc;
    bool with_info = false;
    int16_t rc = CLI_setCurrentConnection(dbc, diag);
    if (rc != 0) return {rc, false};

    if (stmt->static_section) {
        uint16_t sections[8];
        int count = 0;
        if (family->close_sections != nullptr) {
            // A family that lists its sections replaces the default entirely, so its list must
            // include the open's own section. With no list and catalog_section 0, nothing is sent
            // and the close succeeds.
            count = family->close_sections(stmt, sections, 8);
        } else if (stmt->catalog_section != 0) {
            sections[0] = stmt->catalog_section;
            count = 1;
        }
        for (int i = 0; i < count && i < 8; ++i) {
            SQLCA local;
            std::memset(&local, 0, sizeof local);
            CLI_catalogRuntimeCall(family->package, CLI_RT_CLOSE, sections[i], 0, nullptr, 0, 0,
                                   nullptr, 0, nullptr, &local);
            std::memcpy(sqlca, &local, sizeof local);
            const int32_t code = sqlca->sqlcode;
            const bool closed =
                code == RT_SQLCODE_CURSOR_NOT_OPEN || code == RT_SQLCODE_NOT_PREPARED;
            // A section that was already closed skips the check if the family tolerates it, so no
            // failure is reported and the section is still released.
            if (!(closed && family->close_tolerates_closed)) {
                rc = CLI_checkModuleResult(stmt, sqlca, diag);
                if (rc == SQL_SUCCESS_WITH_INFO) with_info = true;
                else if (rc != 0) return {rc, retryAfterBind(dbc, diag)};
            }
            CLI_releaseCatalogSection(dbc, sections[i]);
        }
        stmt->catalog_section = 0;
    } else {
        rc = CLI_closeSection(stmt, sqlca, diag);
        if (rc == SQL_SUCCESS_WITH_INFO) with_info = true;
        else if (rc != 0) return {rc, false};
    }
    stmt->cursor_open = 0;
    return {static_cast<int16_t>(with_info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS), false};
}

// Runs `once` and, when it asks for it after an automatic bind, once more.
template <typename Once>
int16_t runWithRetry(Once&& once) {
    // A request for another run from the second outcome is ignored, so an operation runs at most
    // twice.
    run_outcome outcome = once();
    if (outcome.again) outcome = once();
    return outcome.result;
}

}  // namespace

// Builds one call in a fixed order: start it, attach the lists that are in use, then finish it
// with the call type and section. A count of 0 leaves its list out and passes 0 for the list
// number, as in a fetch that gives only an SQLDA.
int32_t CLI_catalogRuntimeCall(const cli_package_block* package, uint16_t call_type,
                               uint16_t section, uint16_t input_statement, rt_host_var* inputs,
                               uint16_t input_count, uint16_t output_statement,
                               rt_host_var* outputs, uint16_t output_count, cli_sqlda* sqlda,
                               SQLCA* local) {
    rtStartCall(&package->program, &package->info, local);
    if (input_count > 0) {
        rtAllocHostVars(CLI_LIST_INPUT, input_count, input_statement, 0);
        rtSetHostVars(CLI_LIST_INPUT, 0, input_count, inputs, 0);
    }
    if (output_count > 0) {
        rtAllocHostVars(CLI_LIST_OUTPUT, output_count, output_statement, 0);
        rtSetHostVars(CLI_LIST_OUTPUT, 0, output_count, outputs, 0);
    }
    if (sqlda != nullptr) rtUseSqlda(CLI_LIST_SQLDA, sqlda, 0);
    return CLI_finishRuntimeCall(call_type, section, input_count > 0 ? CLI_LIST_INPUT : 0,
                                 output_count > 0 ? CLI_LIST_OUTPUT : 0, local, nullptr);
}

bool CLI_openCatalogSection(const cli_catalog_family* family, cli_stmt* stmt, uint16_t section,
                            uint16_t statement, rt_host_var* inputs, uint16_t input_count,
                            SQLCA* sqlca) {
    // Returns before `sqlca` is written, so its contents mean nothing to the caller after false.
    if (!CLI_catalogSectionFree(stmt->dbc, section)) return false;
    SQLCA local;
    std::memset(&local, 0, sizeof local);
    CLI_catalogRuntimeCall(family->package, CLI_RT_OPEN, section, statement, inputs, input_count, 0,
                           nullptr, 0, nullptr, &local);
    fixWarning(&local);
    std::memcpy(sqlca, &local, sizeof local);
    // Marked whatever the outcome, and true is returned even if the OPEN failed, so the caller
    // must look at the sqlcode. The statement's catalog_section still names the first section.
    CLI_markCatalogSection(stmt->dbc, section);
    return true;
}

int16_t CLI_catalogModuleOpen(const cli_catalog_family* family, cli_stmt* stmt, const char* schema,
                              const char* table, const char* third, SQLCA* sqlca,
                              cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, family->trace_open);
    // Kept outside the runs so that the plan of a second run starts from the caller's query id,
    // not the one refined by the first.
    const int16_t entry_id = stmt->cli_catalog_query_id;
    const int16_t rc = runWithRetry([&] {
        stmt->cli_catalog_query_id = entry_id;
        return openOnce(family, stmt, schema, table, third, sqlca, diag);
    });
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, family->trace_open, rc));
}

int16_t CLI_catalogModuleFetch(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                               cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, family->trace_fetch);
    async_scope async(stmt);
    const int16_t rc = runWithRetry([&] {
        // The first run may have switched the option off for its second stages; a repeated FETCH
        // must again use the call type the application asked for.
        stmt->options.async_enable = async.saved;
        return fetchOnce(family, stmt, sqlca, diag);
    });
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, family->trace_fetch, rc));
}

// Also called by openOnce to undo an OPEN that finished after a cancel request. The option is off
// for the whole close and is put back on return.
int16_t CLI_catalogModuleClose(const cli_catalog_family* family, cli_stmt* stmt, SQLCA* sqlca,
                               cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, family->trace_close);
    async_scope async(stmt);
    stmt->options.async_enable = 0;
    const int16_t rc = runWithRetry([&] { return closeOnce(family, stmt, sqlca, diag); });
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, family->trace_close, rc));
}
