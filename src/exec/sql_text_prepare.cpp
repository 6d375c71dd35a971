// The statement-text preparation.

#include "exec/sql_text_prepare.h"

#include <sql.h>

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/stmt_kinds.h"
#include "base/svc_trace.h"
#include "exec/escape_translate.h"
#include "exec/marker_pass.h"
#include "exec/sql_text_chars.h"
#include "exec/stmt_classify.h"

namespace {

constexpr uint32_t TRC_PREPARE_TEXT = 53;

// Appends `piece` to the NUL-terminated text in its buffer of `capacity`
// bytes; false when it would not fit (the text is then left as it was).
bool appendClause(char* text, int32_t capacity, const char* piece) {
    const size_t length = std::strlen(text);
    const size_t n = std::strlen(piece);
    // The 1 is for the NUL: with 10 bytes of text and the 15 of " FOR FETCH ONLY", a capacity of
    // 26 is enough and 25 is not.
    if (length + n + 1 > static_cast<size_t>(capacity)) return false;
    std::memcpy(text + length, piece, n + 1);
    return true;
}

// The database name as SQL: as it is when it is an ordinary identifier,
// else a delimited identifier with its double quotes doubled.
void databaseName(const char* name, char* out, size_t size) {
    bool ordinary = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    for (const char* p = name; *p != '\0' && ordinary; ++p)
        ordinary = CLI_isIdentifierByte(*p) && static_cast<unsigned char>(*p) < 0x80;
    if (ordinary) {
        std::snprintf(out, size, "%s", name);
        return;
    }
    size_t k = 0;
    out[k++] = '"';
    // Each turn may write two bytes, and the closing quote and the NUL follow, hence the 3. In the
    // caller's 21-byte buffer a name of nine double quotes just fits: 1 + 18 + 1 + 1.
    for (const char* p = name; *p != '\0' && k + 3 < size; ++p) {
        out[k++] = *p;
        if (*p == '"') out[k++] = '"';
    }
    out[k++] = '"';
    out[k] = '\0';
}

// Tests the kinds as classified, so it has to run before they are folded into SELECT. VALUES is
// not among them and gets no OPTIMIZE clause.
bool isQueryKind(int16_t kind) {
    return kind == CLI_STMT_SELECT || kind == CLI_STMT_SELECT_FOR_UPDATE ||
           kind == CLI_STMT_SELECT_FOR_FETCH || kind == CLI_STMT_WITH;
}

}  // namespace

// From the copy or translation on, the text lives in `output` and each pass changes it there, so
// the order counts: classification sees the rewritten markers, and the clauses are chosen by the
// detailed kinds, which are folded only at the end. After a failure `output` and the out
// parameters may hold a partly done result.
int16_t CLI_prepareSqlText(cli_stmt* stmt, const char* source, int32_t source_length, int16_t* kind,
                           const uint8_t* map, uint32_t* cursor_name_offset, char* output,
                           int32_t capacity, uint32_t server_class, uint8_t noscan,
                           int32_t* markers, int32_t* numbered, uint8_t count_rewrite,
                           uint8_t midnight, uint8_t zero_date, uint8_t double_quote_strings,
                           uint8_t number_markers, uint8_t* return_value_flag,
                           cli_ptr_array* call_literals, char* escape_buffer, uint8_t* data_stmt,
                           int32_t optimize_rows, uint8_t wchartype, uint8_t period_after_blank,
                           const char* dbname, uint8_t graphic_literals, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_PREPARE_TEXT);
    auto done = [](int rc) {
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, TRC_PREPARE_TEXT, rc));
    };
    auto refuse = [&]() {
        CLI_recordDriverError(CLI_ERR_SYNTAX, diag);
        return done(-1);
    };

    // Set-up.
    if (output != source) std::memset(output, 0, static_cast<size_t>(capacity));
    *kind = CLI_STMT_OTHER;
    *data_stmt = 0;
    *cursor_name_offset = 0;
    if (markers != nullptr) *markers = 0;
    if (numbered != nullptr) *numbered = 0;
    if (stmt != nullptr) {
        // Reset because the COUNT step below passes this count on with the offsets, and one left
        // from an earlier text would not fit the new one.
        stmt->graphic_count = 0;
        stmt->graphic_combination = 0;
    }
    if (source_length < 0 && source_length != SQL_NTS) return refuse();
    // A NUL inside the given length ends the text: length 20 with a NUL at offset 12 gives 12.
    const size_t length = source_length == SQL_NTS
                              ? std::strlen(source)
                              : strnlen(source, static_cast<size_t>(source_length));

    // Copy or translate.
    if (noscan) {
        if (length + 1 > static_cast<size_t>(capacity)) return refuse();
        // memmove, since `source` may be `output` itself; that is also why the clearing above is
        // skipped in that case.
        std::memmove(output, source, length);
        output[length] = '\0';
    } else {
        if (length + 1 > CLI_DBC_WORK_BUFFER_SIZE) return refuse();
        const char* from = source;
        // Reading from a copy lets the translator write `output` even when that is the caller's
        // source.
        if (escape_buffer != nullptr) {
            std::memmove(escape_buffer, source, length);
            escape_buffer[length] = '\0';
            from = escape_buffer;
        }
        int32_t out_length = 0;
        if (CLI_translateEscapes(&from, output, capacity, &out_length, map, server_class, 0, 0,
                                 midnight, zero_date, return_value_flag, call_literals, wchartype,
                                 diag) != 0)
            return done(-1);
    }

    // Markers.
    if (markers != nullptr) {
        const cli_marker_pass_switches switches{double_quote_strings, number_markers,
                                                period_after_blank,
                                                static_cast<uint8_t>(graphic_literals && stmt)};
        if (CLI_rewriteMarkers(output, capacity, map, switches, stmt, markers, numbered, diag) != 0)
            return done(-1);
    }

    // Classification.
    CLI_classifyStatement(output, map, kind, data_stmt, cursor_name_offset);

    // COUNT arguments, read from a copy of the text.
    if (count_rewrite && escape_buffer != nullptr) {
        std::memcpy(escape_buffer, output, std::strlen(output) + 1);
        if (CLI_rewriteCountArguments(escape_buffer, output, capacity, map,
                                      stmt != nullptr ? stmt->graphic_offsets : nullptr,
                                      stmt != nullptr ? stmt->graphic_count : 0, diag) != 0)
            return done(-1);
    }

    // Clauses the server class needs.
    const bool host = CLI_classInMask(server_class, CLI_SC_MASK_HOSTSYS);
    // The kinds are still unfolded, so a FOR UPDATE, FOR FETCH or WITH query does not match.
    if (*kind == CLI_STMT_SELECT && !host && !CLI_classInMask(server_class, CLI_SC_MASK_WS2))
        appendClause(output, capacity, " FOR FETCH ONLY");  // left out when it does not fit
    if (*kind == CLI_STMT_CREATE_TABLE && dbname != nullptr && dbname[0] != '\0') {
        char name[2 * 9 + 3];
        databaseName(dbname, name, sizeof name);
        char clause[sizeof name + 16];
        std::snprintf(clause, sizeof clause, " IN DATABASE %s", name);
        if (!appendClause(output, capacity, clause)) return refuse();
    }
    // Folded only after the test above, so that a text of this kind does not get the IN DATABASE
    // clause.
    if (*kind == CLI_STMT_CREATE_TABLE_IN_DB) *kind = CLI_STMT_CREATE_TABLE;
    // Comes after the fetch clause: with 50 rows a plain SELECT can end in " FOR FETCH ONLY
    // OPTIMIZE FOR 50 ROWS". Unlike the fetch clause, this one refuses the text when it does not
    // fit.
    if (optimize_rows > 0 && isQueryKind(*kind) && !host &&
        !CLI_classInMask(server_class, CLI_SC_MASK_WSV1)) {
        char clause[48];
        std::snprintf(clause, sizeof clause, " OPTIMIZE FOR %ld ROWS",
                      static_cast<long>(optimize_rows));
        if (!appendClause(output, capacity, clause)) return refuse();
    }
    // The range test relies on the order of the kind constants: a kind added between these two
    // would become SELECT as well.
    if (*kind >= CLI_STMT_SELECT_FOR_UPDATE && *kind <= CLI_STMT_VALUES) *kind = CLI_STMT_SELECT;
    return done(0);
}
