// Diagnostic records, their texts and the no-handle stack.

#include "base/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "base/handle_tables.h"
#include "base/memory.h"
#include "base/string_rules.h"
#include "base/svc_trace.h"
#include "vyrui.h"

// Builds the diagnostic records of a list and the texts they carry. Driver errors, SQLCAs and
// runtime diagnostics take the same path: append a record, set SQLSTATE and native error, compose
// the bounded text, then show the pop-up and sort warnings last. A list must be set up by
// CLI_initDiagList first; clearing it frees its records but keeps the table for reuse. Errors that
// must outlive their list are copied to a small global stack and popped from there. In this table
// the first row with a number wins, and several numbers may share a state.
const cli_sqlstate_entry cli_sqlstate_map[] = {
    {0, "00000"},   {1, "01002"},   {2, "01004"},   {3, "01006"},   {4, "01S00"},   {5, "01S02"},
    {6, "01S05"},   {7, "01000"},   {165, "01S01"}, {100, "07001"}, {101, "07005"}, {102, "07006"},
    {103, "07002"}, {104, "08001"}, {105, "08002"}, {106, "08003"}, {-13, "08004"}, {107, "08007"},
    {108, "40003"}, {-1, "21S01"},  {-2, "21S02"},  {109, "22001"}, {110, "22002"}, {111, "22003"},
    {112, "22005"}, {113, "22007"}, {114, "22007"}, {115, "24000"}, {116, "25000"}, {-3, "28000"},
    {117, "34000"}, {118, "37000"}, {-11, "44000"}, {119, "58004"}, {-4, "S0001"},  {-5, "S0002"},
    {-6, "S0011"},  {-7, "S0012"},  {-8, "S0021"},  {-9, "S0022"},  {-10, "S1000"}, {120, "S1001"},
    {121, "S1002"}, {122, "S1003"}, {123, "S1004"}, {124, "S1009"}, {125, "S1010"}, {126, "S1011"},
    {127, "S1012"}, {128, "S1013"}, {129, "S1014"}, {130, "S1015"}, {131, "S1090"}, {132, "S1091"},
    {133, "S1092"}, {134, "S1093"}, {135, "S1094"}, {136, "S1095"}, {137, "S1096"}, {138, "S1097"},
    {139, "S1098"}, {164, "S1099"}, {140, "S1100"}, {141, "S1101"}, {142, "S1103"}, {143, "S1104"},
    {144, "S1105"}, {145, "S1106"}, {146, "S1107"}, {147, "S1108"}, {148, "S1109"}, {149, "S1110"},
    {-12, "S1501"}, {151, "S1DE0"}, {150, "S1C00"}, {152, "S1505"}, {155, "S1502"}, {153, "S1503"},
    {154, "S1504"}, {156, "S1506"}, {157, "S1507"}, {158, "S1508"}, {159, "S1509"}, {166, "42601"},
    {167, "S1008"}, {-14, "S1T00"}, {168, "08004"},
};
const size_t cli_sqlstate_map_size = sizeof(cli_sqlstate_map) / sizeof(cli_sqlstate_map[0]);

// `count` is the number of records saved and `next` the one to be popped next; neither goes back
// until CLI_resetEnvlessErrors.
cli_nohandle_diag_stack cli_nohandle_stack{};

namespace {

constexpr uint32_t TRC_DRIVER_ERROR = 34;
constexpr uint32_t TRC_SQLCA_ERROR = 35;
constexpr uint32_t TRC_LOOKUP = 36;
constexpr uint32_t TRC_SAVE_ENVLESS = 37;
constexpr uint32_t TRC_POP_ENVLESS = 40;
constexpr uint32_t TRC_ROWSET = 155;
constexpr uint32_t TRC_RUNTIME_DIAG = 71;

constexpr char BLANK_STATE[5] = {' ', ' ', ' ', ' ', ' '};
constexpr uint32_t MESSAGE_BUFFER = 1024;

// Bounded text of one record: everything past the record's limit is cut.
struct text_builder {
    char* out;
    size_t length = 0;

    explicit text_builder(char* target) : out(target) { out[0] = '\0'; }

    void append(const char* text, size_t n) {
        if (text == nullptr) return;
        // `length` stays within CLI_DIAG_TEXT_MAX, so this cannot underflow; once the text is
        // full, room is 0 and later appends add nothing. The target needs one byte more than the
        // limit for the terminator.
        size_t room = static_cast<size_t>(CLI_DIAG_TEXT_MAX) - length;
        if (n > room) n = room;
        std::memcpy(out + length, text, n);
        length += n;
        out[length] = '\0';
    }
    void append(const char* text) {
        if (text != nullptr) append(text, std::strlen(text));
    }
};

// Message `number` of a catalogue into buffer (size bytes); "" on failure.
size_t catalogueText(const char* catalogue, int32_t number, char* buffer, uint32_t size) {
    buffer[0] = '\0';
    uint16_t length = 0;
    int rc = osGetMessage(catalogue, number, 0, 0, buffer, size, &length, 0);
    if (rc < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // The terminator is forced and the length measured from the buffer; the length the service
    // reports is not used. `size` must therefore be at least 1.
    buffer[size - 1] = '\0';
    return std::strlen(buffer);
}

// Message text of an SQLCA into buffer (MESSAGE_BUFFER bytes).
size_t sqlcaText(const SQLCA* sqlca, char* buffer) {
    // Code 0 has no error to format, so message 0 of the server catalogue stands in for it.
    if (sqlca->sqlcode == 0) return catalogueText(CLI_CAT_SERVER, 0, buffer, MESSAGE_BUFFER - 1);
    buffer[0] = '\0';
    if (osFormatSqlcaMessage(buffer, MESSAGE_BUFFER, 0, CLI_CAT_SERVER, sqlca) < 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[MESSAGE_BUFFER - 1] = '\0';
    return std::strlen(buffer);
}

// A missing state and one of five blanks are treated alike; the callers then use the state of
// CLI_ERR_GENERAL.
bool isBlankState(const char* sqlstate) {
    return sqlstate == nullptr || CLI_strEqualN(sqlstate, 5, BLANK_STATE, 5) == 1;
}

// The decimal number at the start of the message tokens, up to the first
// separator; false when the tokens start with no number.
bool leadingTokenNumber(const char* tokens, size_t length, int32_t* out) {
    // "-1024" followed by a separator gives -1024, and "12a" gives 12, since the first non-digit
    // ends the number. A sign alone gives false.
    size_t i = 0;
    bool negative = false;
    if (i < length && (tokens[i] == '-' || tokens[i] == '+')) {
        negative = tokens[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool digits = false;
    for (; i < length && tokens[i] != SQLCA_TOKEN_SEPARATOR; ++i) {
        if (tokens[i] < '0' || tokens[i] > '9') break;
        digits = true;
        value = value * 10 + (tokens[i] - '0');
        // Checked after every digit, so the 64-bit value cannot overflow. The limit applies to the
        // magnitude, so -2147483648 is refused as well.
        if (value > 0x7FFFFFFFLL) return false;
    }
    if (!digits) return false;
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// Places a new record after the last one of the list; null when it cannot.
cli_diag_rec* appendRecord(cli_diag_list* list) {
    cli_handle_table* table = &list->records;
    int32_t last = -1;
    // The last occupied slot counts, not the first gap, so a new record stays behind all others
    // even when earlier ones were freed.
    for (int32_t i = 0; i < table->capacity; ++i)
        if (table->slots[i] != nullptr) last = i;
    // Numbers are slot index + 1: an empty list has last = -1 and starts at 1; with slots 0 to 2
    // filled the next number is 4.
    const uint32_t number = static_cast<uint32_t>(last + 2);
    void* block = nullptr;
    if (CLI_growHandleTableLocked(nullptr, CLI_HANDLE_DIAG, number, &block, table, nullptr) != 0)
        return nullptr;
    auto* rec = static_cast<cli_diag_rec*>(block);
    rec->number = number;
    // Only number and text are set here; the caller must fill in SQLSTATE and native error.
    rec->text[0] = '\0';
    return rec;
}

// Starts a record's text: the prefix and a blank.
void startText(text_builder& text) {
    text.append(CLI_MSG_PREFIX, CLI_MSG_PREFIX_LEN);
    text.append(" ", 1);
}

void appendStateOnly(text_builder& text, const char* sqlstate) {
    text.append("SQLSTATE=");
    // States are five bytes without a terminator, so the length has to be given.
    text.append(sqlstate, 5);
}

size_t apiNameLength(const cli_diag_list* list) {
    // Bounded by the array, as a name may fill it completely and leave no terminator.
    return strnlen(list->api_name, sizeof list->api_name);
}

void appendApiName(text_builder& text, const cli_diag_list* list) {
    if (list->append_api_name != 1) return;
    text.append(" {");
    text.append(list->api_name, apiNameLength(list));
    text.append("}");
}

// The pop-up box, unless the filter names the record's SQLSTATE in quotes.
void popUp(const cli_diag_list* list, const cli_diag_rec* rec) {
    if (list->pop_up_message != 1) return;
    const size_t filter_length = strnlen(list->sqlstate_filter, sizeof list->sqlstate_filter);
    if (filter_length > 0) {
        // Seven bytes are compared, quotes included, so only a complete quoted state matches. In
        // '01004','01S02' the second one is found at offset 8, the last offset the loop tries (8 +
        // 7 = 15).
        char quoted[8] = {'\''};
        std::memcpy(quoted + 1, rec->sqlstate, 5);
        quoted[6] = '\'';
        for (size_t i = 0; i + 7 <= filter_length; ++i)
            if (std::memcmp(list->sqlstate_filter + i, quoted, 7) == 0) return;
    }
    // One byte larger than the name field, to have room for the terminator when the name fills it.
    char caption[sizeof list->api_name + 1];
    const size_t n = apiNameLength(list);
    std::memcpy(caption, list->api_name, n);
    caption[n] = '\0';
    uiMessageBox(nullptr, rec->text, caption, UI_MB_OK | UI_MB_SETFOREGROUND);
}

// The class, the first two characters, decides: 01004 and 01S02 are warnings, 22003 is not.
bool isWarning(const cli_diag_rec* rec) {
    return rec->sqlstate[0] == '0' && rec->sqlstate[1] == '1';
}

// Moves warnings behind every other record, keeping the order within each
// group; every record keeps number = slot index + 1.
void reorder(cli_diag_list* list) {
    if (list->keep_order != 0) return;
    cli_handle_table* table = &list->records;
    int32_t count = 0;
    for (int32_t i = 0; i < table->capacity; ++i)
        if (table->slots[i] != nullptr) ++count;
    if (count < 2) return;
    // Tables of up to 64 slots are sorted without an allocation. If the allocation for a larger
    // one fails, the list is left in the order it had.
    void* ordered[64];
    void** order = ordered;
    void* heap = nullptr;
    if (table->capacity > 64) {
        if (CLI_allocMemory(&heap, sizeof(void*) * static_cast<size_t>(table->capacity), nullptr) !=
            0)
            return;
        order = static_cast<void**>(heap);
    }
    int32_t n = 0;
    // The first pass collects the other records and the second the warnings, each in slot order:
    // 01004, 22003, 01S02, S1001 becomes 22003, S1001, 01004, 01S02.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < table->capacity; ++i) {
            auto* rec = static_cast<cli_diag_rec*>(table->slots[i]);
            if (rec != nullptr && isWarning(rec) == (pass == 1)) order[n++] = rec;
        }
    n = 0;
    // Only slots that were occupied are refilled, so gaps stay where they were. Writing over the
    // slots is fine here because every pointer is already in `order`.
    for (int32_t i = 0; i < table->capacity; ++i) {
        if (table->slots[i] == nullptr) continue;
        auto* rec = static_cast<cli_diag_rec*>(order[n++]);
        rec->number = static_cast<uint32_t>(i + 1);
        table->slots[i] = rec;
    }
    CLI_freeMemory(&heap, nullptr);
}

// Steps common to every record once SQLSTATE, native error and text are set.
void finishRecord(cli_diag_list* list, cli_diag_rec* rec) {
    // Must run after the text is complete, since the box shows it. Sorting then moves pointers and
    // changes numbers, not the records' addresses, so the caller's `rec` stays valid.
    popUp(list, rec);
    reorder(list);
}

void nativeFromTokens(cli_diag_rec* rec, int32_t sqlcode, const char* tokens, int32_t length) {
    // For these two codes the message tokens begin with another error number, which replaces the
    // native error; if no number is found there, the code itself stays.
    if (sqlcode != -969 && sqlcode != 965) return;
    if (length <= 0) return;
    // Caps the scan at 70 bytes, the size of the sqlerrmc field of an SQLCA.
    if (length > 70) length = 70;
    int32_t value = 0;
    if (leadingTokenNumber(tokens, static_cast<size_t>(length), &value)) rec->native_error = value;
}

}  // namespace

void CLI_lookupSqlstate(int16_t number, char* out, uint32_t length) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_LOOKUP);
    // Returned for a number that is not in the table.
    const char* state = "xxxxx";
    for (size_t i = 0; i < cli_sqlstate_map_size; ++i) {
        if (cli_sqlstate_map[i].number == number) {
            state = cli_sqlstate_map[i].sqlstate;
            break;
        }
    }
    // Copies at most five bytes and adds no terminator; a caller that wants a string must add its
    // own.
    std::memcpy(out, state, length < 5 ? length : 5);
    CLI_traceExit(CLI_TRC_FRAME, TRC_LOOKUP, 0);
}

// Returns the new record, or null without a list or when no record could be added. The record
// belongs to the list, so the pointer ends with the next clearing of that list.
cli_diag_rec* CLI_recordDriverError(int16_t number, cli_diag_list* list) {
    if (list == nullptr) return nullptr;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_DRIVER_ERROR);
    cli_diag_rec* rec = appendRecord(list);
    if (rec == nullptr) {
        CLI_traceExit(CLI_TRC_FRAME, TRC_DRIVER_ERROR, -1);
        return nullptr;
    }
    CLI_lookupSqlstate(number, rec->sqlstate, 5);
    rec->native_error = CLI_NATIVE_DRIVER_ERROR;

    text_builder text(rec->text);
    startText(text);
    char message[MESSAGE_BUFFER];
    // Only positive numbers have a text in the driver catalogue; for the others the record carries
    // just the prefix and the state.
    size_t length = number > 0 ? catalogueText(CLI_CAT_DRIVER, number, message, MESSAGE_BUFFER) : 0;
    if (length > 0 && (number == CLI_ERR_BAD_DATE || number == CLI_ERR_BAD_TIME)) {
        // For these two errors the text is made of two parts: the first 10 characters of the
        // driver message, then the catalogue's text for state 22007 from its 17th character on.
        if (length > 10) length = 10;
        text.append(message, length);
        char state_text[255];
        size_t state_length = catalogueText(CLI_CAT_SQLSTATE, 22007, state_text, sizeof state_text);
        if (state_length > 16) text.append(state_text + 16, state_length - 16);
    } else {
        text.append(message, length);
    }
    // startText has already ended with a blank, so another is needed only when a message stands in
    // between.
    text.append(length > 0 ? " SQLSTATE=" : "SQLSTATE=");
    text.append(rec->sqlstate, 5);
    appendApiName(text, list);
    finishRecord(list, rec);
    CLI_traceExit(CLI_TRC_FRAME, TRC_DRIVER_ERROR, 0);
    return rec;
}

void CLI_recordSqlcaError(const SQLCA* sqlca, const char* sqlstate, cli_diag_list* list) {
    if (list == nullptr || sqlca == nullptr) return;
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SQLCA_ERROR);
    cli_diag_rec* rec = appendRecord(list);
    if (rec == nullptr) {
        CLI_traceExit(CLI_TRC_FRAME, TRC_SQLCA_ERROR, -1);
        return;
    }
    // A state from the caller takes precedence; without one the general error is recorded, so the
    // record always has five characters of state.
    if (isBlankState(sqlstate)) CLI_lookupSqlstate(CLI_ERR_GENERAL, rec->sqlstate, 5);
    else std::memcpy(rec->sqlstate, sqlstate, 5);
    rec->native_error = sqlca->sqlcode;

    text_builder text(rec->text);
    startText(text);
    char message[MESSAGE_BUFFER];
    // When no message can be fetched the length is 0 and the state is written instead, so the text
    // is never just the prefix.
    size_t length = sqlcaText(sqlca, message);
    if (length > 0) text.append(message, length);
    else appendStateOnly(text, rec->sqlstate);
    appendApiName(text, list);
    // Comes after the native error was set from sqlcode, which it may overwrite.
    nativeFromTokens(rec, sqlca->sqlcode, sqlca->sqlerrmc, sqlca->sqlerrml);
    finishRecord(list, rec);
    CLI_traceExit(CLI_TRC_FRAME, TRC_SQLCA_ERROR, 0);
}

void CLI_recordRuntimeDiagnostic(const rt_diag_header* diag, cli_diag_list* list) {
    if (list == nullptr || diag == nullptr) return;
    CLI_traceEntry(CLI_TRC_WORKER, TRC_RUNTIME_DIAG);
    cli_diag_rec* rec = appendRecord(list);
    if (rec == nullptr) {
        CLI_traceExit(CLI_TRC_WORKER, TRC_RUNTIME_DIAG, -1);
        return;
    }
    if (isBlankState(diag->sqlstate)) CLI_lookupSqlstate(CLI_ERR_GENERAL, rec->sqlstate, 5);
    else std::memcpy(rec->sqlstate, diag->sqlstate, 5);
    rec->native_error = diag->sqlcode;

    text_builder text(rec->text);
    startText(text);
    char message[MESSAGE_BUFFER];
    size_t length = 0;
    if (diag->sqlcode != 0) {
        SQLCA sqlca;
        osInitSqlca(&sqlca);
        // The diagnostic is turned into an SQLCA so that its message is formatted just as for
        // CLI_recordSqlcaError. If the conversion fails, length stays 0 and the text falls back to
        // the state.
        if (rtDiagToSqlca(diag, &sqlca) == 0) length = sqlcaText(&sqlca, message);
    } else {
        length = catalogueText(CLI_CAT_SERVER, 0, message, MESSAGE_BUFFER - 1);
    }
    if (length > 0) text.append(message, length);
    else appendStateOnly(text, rec->sqlstate);
    appendApiName(text, list);
    char statement[32];
    int n = std::snprintf(statement, sizeof statement, "{Statement %ld}",
                          static_cast<long>(diag->statement));
    if (n > 0) text.append(statement, static_cast<size_t>(n));
    // A runtime record always carries its tokens; an unset length means the
    // whole token area, still read only up to the first separator.
    nativeFromTokens(
        rec, diag->sqlcode, diag->tokens,
        diag->tokens_length > 0 ? diag->tokens_length : static_cast<int32_t>(sizeof diag->tokens));
    finishRecord(list, rec);
    CLI_traceExit(CLI_TRC_WORKER, TRC_RUNTIME_DIAG, 0);
}

// Copies every pending runtime diagnostic into the list in the order given and then frees the
// runtime's list, even when `list` is null and nothing was recorded.
void CLI_recordRuntimeDiagnostics(cli_diag_list* list) {
    rt_diag_list* diags = rtGetDiagList();
    if (diags == nullptr) return;
    for (int32_t i = 0; i < diags->count && diags->records != nullptr; ++i)
        CLI_recordRuntimeDiagnostic(diags->records[i], list);
    rtFreeDiagList(diags);
}

// Returns the full length of the composed text even if `out` is too small, so a null `out` can be
// used to measure. For a text of 25 characters and out_size 10, 9 are stored, out[9] is the
// terminator and 25 is returned.
size_t CLI_composeErrorText(const cli_diag_rec* rec, const char* server_product, char* out,
                            size_t out_size) {
    const char* text = rec->text;
    const size_t text_length = strnlen(text, sizeof rec->text);
    // The server product is inserted right after the prefix, and only for records whose native
    // error is not the driver's own and whose text really begins with the prefix.
    const bool bracket = rec->native_error != CLI_NATIVE_DRIVER_ERROR &&
                         server_product != nullptr && text_length >= CLI_MSG_PREFIX_LEN &&
                         std::memcmp(text, CLI_MSG_PREFIX, CLI_MSG_PREFIX_LEN) == 0;
    size_t length = 0;
    auto put = [&](const char* part, size_t n) {
        if (out != nullptr && out_size > 0 && length < out_size - 1) {
            size_t room = out_size - 1 - length;
            std::memcpy(out + length, part, n < room ? n : room);
        }
        // Counts the whole part, also what did not fit; once `length` reaches out_size - 1, the
        // test above stops further copying.
        length += n;
    };
    if (bracket) {
        put(text, CLI_MSG_PREFIX_LEN);
        put("[", 1);
        put(server_product, std::strlen(server_product));
        put("]", 1);
        put(text + CLI_MSG_PREFIX_LEN, text_length - CLI_MSG_PREFIX_LEN);
    } else {
        put(text, text_length);
    }
    if (out != nullptr && out_size > 0) out[length < out_size ? length : out_size - 1] = '\0';
    return length;
}

// May be called again on the same list: what is already allocated is kept. If the spare record
// cannot be allocated, -1 is returned and the table stays in the list for CLI_freeDiagList.
int CLI_initDiagList(cli_diag_list* list, cli_diag_list* diag) {
    if (list->records.slots == nullptr) {
        void** slots = nullptr;
        if (CLI_allocMemory(&slots, sizeof(void*) * CLI_DIAG_TABLE_FIRST, diag) != 0) return -1;
        // Null marks a free slot everywhere in this list, so the fresh table has to be zeroed.
        std::memset(slots, 0, sizeof(void*) * CLI_DIAG_TABLE_FIRST);
        list->records.slots = slots;
        list->records.capacity = CLI_DIAG_TABLE_FIRST;
        list->records.used = 0;
    }
    if (list->spare == nullptr) {
        if (CLI_allocMemory(&list->spare, sizeof(cli_diag_rec), diag) != 0) return -1;
        std::memset(list->spare, 0, sizeof(cli_diag_rec));
    }
    return 0;
}

void CLI_freeDiagList(cli_diag_list* list) {
    // Clearing comes first because it needs both the table and the `spare` pointer to tell which
    // records to free.
    CLI_clearDiagList(list);
    CLI_freeMemory(&list->spare, nullptr);
    CLI_freeMemory(&list->records.slots, nullptr);
    list->records.capacity = 0;
    list->records.used = 0;
}

void CLI_clearDiagList(cli_diag_list* list) {
    if (list == nullptr) return;
    int locked = CLI_lockHandleTables();
    cli_handle_table* table = &list->records;
    for (int32_t i = 0; i < table->capacity; ++i) {
        auto* rec = static_cast<cli_diag_rec*>(table->slots[i]);
        if (rec == nullptr) continue;
        rec->text[0] = '\0';
        // The spare record may sit in a slot but belongs to the list; it is emptied and kept, and
        // CLI_freeDiagList releases it.
        if (rec != list->spare) {
            void* p = rec;
            CLI_freeMemory(&p, nullptr);
        }
        table->slots[i] = nullptr;
    }
    if (list->spare != nullptr) list->spare->text[0] = '\0';
    table->used = 0;
    // Unlocks only if the lock call above returned 0.
    if (locked == 0) CLI_unlockHandleTables();
}

// Frees the records numbered 1 to n and, if m is positive, number m as well: n = 3 and m = 5 frees
// 1, 2, 3 and 5. With n and m both 0 nothing is freed.
void CLI_freeRowsetDiagRecords(int32_t n, int32_t m, cli_diag_list* list) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_ROWSET);
    for (int32_t i = 1; i <= n; ++i) CLI_freeSubHandle(static_cast<uint32_t>(i), list);
    if (m > 0) CLI_freeSubHandle(static_cast<uint32_t>(m), list);
    CLI_traceExit(CLI_TRC_FRAME, TRC_ROWSET, 0);
}

// Scans for the first occupied slot, since earlier records may have been freed and left gaps.
cli_diag_rec* CLI_firstDiagRecord(cli_diag_list* list) {
    if (list == nullptr) return nullptr;
    for (int32_t i = 0; i < list->records.capacity; ++i)
        if (list->records.slots[i] != nullptr)
            return static_cast<cli_diag_rec*>(list->records.slots[i]);
    return nullptr;
}

// Counts the occupied slots; gaps make this smaller than the highest record number.
int32_t CLI_diagRecordCount(const cli_diag_list* list) {
    int32_t count = 0;
    for (int32_t i = 0; i < list->records.capacity; ++i)
        if (list->records.slots[i] != nullptr) ++count;
    return count;
}

void CLI_saveEnvlessError(cli_diag_list* list) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_SAVE_ENVLESS);
    // Holds at most three errors. Further ones are dropped, and popping makes no room because it
    // leaves `count` as it is.
    if (list != nullptr && cli_nohandle_stack.count < 3) {
        const cli_diag_rec* newest = nullptr;
        // Searches from the end for the highest occupied slot. The record is copied by value, so
        // the list may be cleared or freed afterwards.
        for (int32_t i = list->records.capacity - 1; i >= 0 && newest == nullptr; --i)
            newest = static_cast<const cli_diag_rec*>(list->records.slots[i]);
        if (newest != nullptr) cli_nohandle_stack.records[cli_nohandle_stack.count++] = *newest;
    }
    CLI_traceExit(CLI_TRC_FRAME, TRC_SAVE_ENVLESS, 0);
}

int CLI_popEnvlessError(uint8_t* found, cli_diag_rec* out) {
    CLI_traceEntry(CLI_TRC_FRAME, TRC_POP_ENVLESS);
    *found = 0;
    // Errors come out in the order they were saved. `found` tells whether `out` was filled; with
    // nothing left, `out` is not touched.
    if (cli_nohandle_stack.next < cli_nohandle_stack.count) {
        cli_diag_rec& rec = cli_nohandle_stack.records[cli_nohandle_stack.next++];
        *out = rec;
        // The entry is blanked once handed out, so its text does not linger; five blanks are the
        // form isBlankState takes for no state.
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.sqlstate, BLANK_STATE, 5);
        *found = 1;
    }
    return CLI_traceExit(CLI_TRC_FRAME, TRC_POP_ENVLESS, 0);
}

// Makes all three places usable again and drops errors that were saved but not yet popped.
void CLI_resetEnvlessErrors() {
    cli_nohandle_stack.next = 0;
    cli_nohandle_stack.count = 0;
    for (cli_diag_rec& rec : cli_nohandle_stack.records) {
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(rec.sqlstate, BLANK_STATE, 5);
    }
}
