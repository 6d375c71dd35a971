// SQLDataSources over the local database directory.

#include "connect/data_sources.h"

#include <cstring>

#include <sqlext.h>

#include "base/diagnostics.h"
#include "base/string_rules.h"
#include "connect/db_dir_scan.h"

namespace {

// Returns the entries of the local database directory one per call, as trimmed alias and comment.
// The scan's open flag, handle and count live in the environment between calls; env_scan loads
// them and has to store them back after an open or close. A separate count of returned entries
// decides when the scan is finished and closed.
constexpr size_t ALIAS_BYTES = 8;
constexpr size_t COMMENT_BYTES = 30;

// The environment's scan, kept in its block between calls.
struct env_scan {
    cli_env* env;
    cli_db_dir_scan scan;

    explicit env_scan(cli_env* e)
        : env(e), scan{e->dir_scan_open, e->dir_scan_handle, e->dir_scan_count} {}
    // Changes to the scan reach the environment only through this call. A closed scan leaves
    // handle 0, so no stale handle stays behind.
    void store() {
        env->dir_scan_open = scan.open;
        env->dir_scan_handle = scan.open ? scan.handle : 0;
        env->dir_scan_count = scan.count;
    }
};

// A field of an entry, blank-trimmed, to an application buffer; 1 when the
// buffer cut it, -1 on a refused argument.
int copyField(const char* field, size_t size, SQLCHAR* out, SQLSMALLINT out_max,
              SQLSMALLINT* out_length, const cli_env* env, cli_diag_list* diag) {
    // Sized for the comment, the longer of the two fields; a longer field would need a larger
    // buffer.
    char text[COMMENT_BYTES + 1];
    CLI_dbDirFieldText(field, size, text);
    const SQLSMALLINT length = static_cast<SQLSMALLINT>(std::strlen(text));
    // Without a buffer only the length is reported, and nothing counts as cut.
    if (out == nullptr) {
        if (out_length != nullptr) *out_length = length;
        return 0;
    }
    return CLI_copyStringOutShort(reinterpret_cast<char*>(out), out_max, out_length, text, length,
                                  env->output_nts, CLI_ERR_TRUNCATED, 0, diag);
}

}  // namespace

int16_t CLI_dataSourcesApiWorker(cli_api_call* call, SQLUSMALLINT direction, SQLCHAR* dsn,
                                 SQLSMALLINT dsn_max, SQLSMALLINT* dsn_length, SQLCHAR* description,
                                 SQLSMALLINT description_max, SQLSMALLINT* description_length) {
    cli_env* env = call->env;
    cli_diag_list* diag = call->diag;
    if (CLI_validateArgValue(static_cast<int16_t>(direction), CLI_ARG_DIRECTION, diag) != 0)
        return SQL_ERROR;
    // Checked before the scan is touched, so a refused call does not use up an entry.
    if ((dsn != nullptr && dsn_max < 0) || (description != nullptr && description_max < 0)) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return SQL_ERROR;
    }
    env_scan state(env);
    bool with_info = false;
    // A call for the next entry with no scan open also starts at the first one.
    if (direction == SQL_FETCH_FIRST || !state.scan.open) {
        if (state.scan.open) {
            const int16_t closed = CLI_closeDbDirScan(&state.scan, &env->sqlca, diag);
            // Marked closed and stored before the result is tested, so a failed close is not tried
            // again by the next call.
            state.scan.open = 0;
            state.store();
            if (closed < 0) return SQL_ERROR;
            with_info = with_info || closed == 1;
        }
        const int16_t opened = CLI_openDbDirScan(&state.scan, &env->sqlca, diag);
        env->dir_scan_returned = 0;
        state.store();
        if (opened < 0) return SQL_ERROR;
        with_info = with_info || opened == 1;
    }
    // With three entries, calls one to three return them, the fourth closes the scan and reports
    // no data, and a fifth starts over.
    if (state.scan.count <= 0 || env->dir_scan_returned >= state.scan.count) {
        if (state.scan.open) CLI_closeDbDirScan(&state.scan, &env->sqlca, nullptr);
        state.scan.open = 0;
        state.store();
        env->dir_scan_returned = 0;
        return SQL_NO_DATA_FOUND;
    }
    rt_db_dir_entry* entry = nullptr;
    const int16_t read = CLI_getNextDbDirEntry(&state.scan, &entry, &env->sqlca, diag);
    if (read < 0 || entry == nullptr) return SQL_ERROR;
    with_info = with_info || read == 1;
    // Counted before the copying, so a cut or refused field still moves on to the next entry.
    ++env->dir_scan_returned;
    // Both fields are copied before either result is tested, so a refused alias does not keep the
    // description from being filled.
    const int a = copyField(entry->alias, ALIAS_BYTES, dsn, dsn_max, dsn_length, env, diag);
    const int b = copyField(entry->comment, COMMENT_BYTES, description, description_max,
                            description_length, env, diag);
    if (a < 0 || b < 0) return SQL_ERROR;
    return with_info || a == 1 || b == 1 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}
