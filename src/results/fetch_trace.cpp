/*
 * Walks the output columns after a successful fetch and writes one trace record per bound column,
 * giving file name, options and indicator for a file-bound column, and C type, data and length for
 * an ordinary one.
 */
#include "results/fetch_trace.h"

#include <cstring>

#include "frame/cli_trace.h"
#include "results/column_binding.h"

void CLI_traceFetchedColumns(const cli_stmt* stmt, SQLRETURN rc) {
    if (stmt == nullptr || !CLI_traceIsOn()) return;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return;
    const int32_t columns = stmt->output_sqlda != nullptr ? stmt->output_sqlda->sqld : 0;
    for (int32_t i = 0; i < columns; ++i) {
        const cli_bound_col* b = CLI_boundColumn(stmt, i);
        if (b == nullptr) continue;
        CLI_traceApiEntry("");
        CLI_traceLongArg("iCol", b->column);
        if (b->file_bound) {
            // A negative buffer length counts as 0, and strnlen stops at the buffer's end, so a
            // name without a terminator is not read past it.
            const size_t max = b->buffer_length > 0 ? static_cast<size_t>(b->buffer_length) : 0;
            SQLLEN name_length = b->file_names != nullptr ? strnlen(b->file_names, max) : 0;
            // The application's length cell wins when it lies within the buffer. With a 20-byte
            // buffer, a cell of 8 traces 8 characters; a cell of 40 or SQL_NTS keeps the strnlen
            // count.
            if (b->file_name_lengths != nullptr && *b->file_name_lengths != SQL_NTS &&
                *b->file_name_lengths >= 0 && *b->file_name_lengths <= static_cast<SQLLEN>(max))
                name_length = *b->file_name_lengths;
            if (b->file_names != nullptr)
                CLI_traceStringArg("pszFileName", b->file_names, name_length);
            if (b->file_name_lengths != nullptr)
                CLI_traceLongArg("pcbFileName", *b->file_name_lengths);
            if (b->file_options != nullptr) CLI_traceULongArg("piFileRefOptions", *b->file_options);
            if (b->file_indicators != nullptr)
                CLI_traceLongArg("piIndicatorValue", static_cast<long>(*b->file_indicators));
        } else {
            CLI_traceEnumArg(CLI_TRACE_ENUM_C_TYPE, "fCType", b->c_type);
            CLI_traceDataArg("rgbValue", b->buffer, b->length, sizeof(SQLLEN), b->buffer_length,
                             b->c_type);
            if (b->length != nullptr) CLI_traceLongArg("pcbValue", static_cast<long>(*b->length));
        }
        CLI_traceApiClose(0, 0);
    }
}
