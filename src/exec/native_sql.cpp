// SQLNativeSql's worker.

#include "exec/native_sql.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/memory.h"
#include "base/stmt_kinds.h"
#include "base/string_rules.h"
#include "exec/cursor_name_replace.h"
#include "exec/sql_text_prepare.h"

namespace {

// The connection's work buffers are the ones its statement calls use: with
// multithread support they are held under the call latch those calls take.
class WorkBufferHold {
public:
    // A constructor cannot return a code, so a failed acquire is kept in failed_, which the caller
    // has to ask before it touches the buffers. Without multithread support or without a latch,
    // latch_ stays null and the destructor releases nothing.
    explicit WorkBufferHold(cli_dbc* dbc) {
        const bool multithread = dbc->env != nullptr && dbc->env->no_latching == 0;
        if (multithread && dbc->call_latch != nullptr) {
            if (CLI_acquireLatch(dbc->call_latch) != 0) {
                failed_ = true;
                return;
            }
            latch_ = dbc->call_latch;
        }
    }
    ~WorkBufferHold() {
        if (latch_ != nullptr) CLI_releaseLatch(latch_);
    }
    // A copy would release the same latch a second time.
    WorkBufferHold(const WorkBufferHold&) = delete;
    WorkBufferHold& operator=(const WorkBufferHold&) = delete;
    bool failed() const { return failed_; }

private:
    cli_latch* latch_ = nullptr;
    bool failed_ = false;
};

// Runs with the work buffers already held by the caller, since the prepared text is built in
// dbc->text_buffer and read from there until the copy is done.
int16_t prepareAndCopy(cli_dbc* dbc, const char* text, SQLCHAR* out_text, SQLINTEGER out_max,
                       SQLINTEGER* out_length) {
    cli_diag_list* diag = &dbc->diag;
    int16_t kind = 0;
    uint32_t cursor_offset = 0;
    int32_t markers = 0, numbered = 0;
    uint8_t return_value = 0, data_stmt = 0;
    const uint8_t* map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    if (CLI_prepareSqlText(nullptr, text, SQL_NTS, &kind, map, &cursor_offset, dbc->text_buffer,
                           static_cast<int32_t>(CLI_DBC_WORK_BUFFER_SIZE), dbc->server_class, 0,
                           &markers, &numbered, dbc->patch_escape_twice, dbc->patch_ts_to_date,
                           dbc->patch_ts_to_time, dbc->patch_plain_double_quotes, 0, &return_value,
                           nullptr, dbc->escape_buffer, &data_stmt, dbc->optimize_for_n_rows,
                           dbc->wchartype, dbc->patch_blank_period, dbc->dbname, 0, diag) != 0)
        return SQL_ERROR;
    // Needs the statement kind and cursor_offset from the preparation, and has to change
    // text_buffer before the answer is copied from it.
    if ((kind == CLI_STMT_DELETE_POSITIONED || kind == CLI_STMT_UPDATE_POSITIONED) &&
        dbc->app_cursor_names != 0 &&
        CLI_replaceCursorName(dbc->handle, 0, dbc->text_buffer,
                              static_cast<int32_t>(CLI_DBC_WORK_BUFFER_SIZE), cursor_offset,
                              dbc->env != nullptr ? dbc->env->client_codepage : 0, map, diag) != 0)
        return SQL_ERROR;
    // A CALL has still gone through the preparation, so an error found there is reported although
    // the prepared text is not used.
    const char* answer = kind == CLI_STMT_CALL ? text : dbc->text_buffer;
    SQLLEN length = 0;
    const uint8_t nts = dbc->env != nullptr ? dbc->env->output_nts : 1;
    const int rc = CLI_copyStringOut(reinterpret_cast<char*>(out_text), out_max, &length, answer,
                                     SQL_NTS, nts, CLI_ERR_TRUNCATED, 0, diag);
    // After a failed copy the application's length stays untouched.
    if (out_length != nullptr && rc >= 0) *out_length = static_cast<SQLINTEGER>(length);
    return rc < 0 ? SQL_ERROR : rc == 1 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

int16_t CLI_nativeSqlWorker(cli_dbc* dbc, SQLCHAR* in_text, SQLINTEGER in_length, SQLCHAR* out_text,
                            SQLINTEGER out_max, SQLINTEGER* out_length) {
    cli_diag_list* diag = &dbc->diag;
    if (dbc->state != CLI_DBC_CONNECTED && dbc->state != CLI_DBC_LOST) {
        CLI_recordDriverError(CLI_ERR_CONN_NOT_OPEN, diag);
        return SQL_ERROR;
    }
    // Keeps negative lengths other than SQL_NTS from the size_t cast below, where they would turn
    // into huge values.
    if ((in_length < 0 && in_length != SQL_NTS) || out_max < 0) {
        CLI_recordDriverError(CLI_ERR_LENGTH, diag);
        return SQL_ERROR;
    }
    if (in_text == nullptr || out_text == nullptr) {
        CLI_recordDriverError(CLI_ERR_ARG_VALUE, diag);
        return SQL_ERROR;
    }
    const char* text = reinterpret_cast<const char*>(in_text);
    const size_t length = in_length == SQL_NTS ? std::strlen(text) : static_cast<size_t>(in_length);
    // Tested before the memcpy below, so at most 32765 bytes and the NUL go into
    // internal_sql_buffer.
    if (length > static_cast<size_t>(CLI_MAX_STATEMENT_TEXT)) {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return SQL_ERROR;
    }
    // Taken before the first write to a work buffer and kept until return, so the copy out and the
    // final clearing are covered too.
    WorkBufferHold hold(dbc);
    if (hold.failed()) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return SQL_ERROR;
    }
    // The preparation is told SQL_NTS, but a counted text need not end in a NUL, so it gets one in
    // a copy. A NUL-terminated text is read where it is.
    if (in_length != SQL_NTS) {
        std::memcpy(dbc->internal_sql_buffer, text, length);
        dbc->internal_sql_buffer[length] = '\0';
        text = dbc->internal_sql_buffer;
    }
    const int16_t rc = prepareAndCopy(dbc, text, out_text, out_max, out_length);
    // Done after success and failure alike, while the latch is still held.
    dbc->text_buffer[0] = '\0';
    return rc;
}
