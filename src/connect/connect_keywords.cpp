// The connection-string keywords: table, parser, apply rules and the
// output string.

#include "connect/connect_keywords.h"

#include <cstring>
#include <initializer_list>

#include "base/codepage_scan.h"
#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/password_wipe.h"
#include "base/string_rules.h"
#include "connect/datasource_settings.h"
#include "vyrsys.h"

namespace {

constexpr size_t KEYWORD_MAX = 39;  // a keyword of 40 characters or more never matches
// The most characters of a value that CLI_connectNumber hands to the number reader.
constexpr size_t NUMBER_DIGITS = 19;
// The size is taken from the member itself, so DYNAMIC fills the whole array even if it grows.
constexpr size_t CATALOG_QUERY_FLAGS = sizeof(cli_dbc::cli_section_in_use);

// As a row's limit, 0 means that the text is not cut; see cutOnCharacter.
constexpr uint16_t ANY = 0;
constexpr uint16_t FIELD = CLI_KW_FIELD_MAX;

}  // namespace

// A text row: no number conversion, accepted from the connection string and the file, with no
// second name.
#define CLI_TEXT(k, id, limit) \
    { k, id, limit, 0, 0, 0, nullptr, CLI_KW_ANY_SOURCE, nullptr }
// A number row is still stored as text; the flag makes CLI_applyConnectValue convert it when it is
// applied.
#define CLI_NUMBER(k, id) \
    { k, id, FIELD, 1, 0, 0, nullptr, CLI_KW_ANY_SOURCE, nullptr }

// Rows are addressed by the CLI_KW_ constants, so their order must match those constants; the
// second column is a separate id and not the index. The order also decides how
// CLI_buildConnectString arranges its output. A row moved without its constant would apply a value
// to the wrong setting.
const cli_connect_keyword cli_connect_keywords[CLI_KW_COUNT + 1] = {
    {"DSN", 1, FIELD, 0, 1, 1, "?", CLI_KW_STRING_ONLY, nullptr},
    {"UID", 2, FIELD, 0, 1, 1, "?", CLI_KW_ANY_SOURCE, nullptr},
    {"PWD", 3, FIELD, 0, 1, 1, "?", CLI_KW_ANY_SOURCE, nullptr},
    CLI_TEXT("MODE", 4, FIELD),
    CLI_TEXT("DBNAME", 5, FIELD),
    CLI_TEXT("VYRSTATICPROC", 30, 1024),
    {"VYRPROCLOCATION", 31, 2096, 0, 0, 0, nullptr, CLI_KW_FILE_ONLY, nullptr},
    CLI_TEXT("TEMPDIR", 56, ANY),
    CLI_TEXT("OWNERLIST", 6, FIELD),
    CLI_TEXT("WARNINGLIST", 60, 1023),
    CLI_TEXT("GRANTORLIST", 47, FIELD),
    CLI_TEXT("GRANTEELIST", 48, FIELD),
    {"DEFAULTPROCLIBRARY", 52, FIELD, 0, 0, 0, nullptr, CLI_KW_FILE_ONLY, nullptr},
    CLI_TEXT("SCHEMALIST", 19, FIELD),
    CLI_NUMBER("AUTOCOMMIT", 7),
    CLI_NUMBER("CLOSEOPEN", 61),
    CLI_NUMBER("POPUPMESSAGE", 40),
    CLI_TEXT("SQLSTATEFILTER", 42, 19),
    CLI_NUMBER("APPENDAPINAME", 43),
    CLI_NUMBER("DYNAMIC", 39),
    CLI_NUMBER("REPLACEPARAMVALUE", 49),
    CLI_NUMBER("VYREXPLAIN", 32),
    CLI_NUMBER("VYROPTIMIZATION", 36),
    CLI_NUMBER("LOBMAXCOLUMNSIZE", 41),
    CLI_NUMBER("VYRESTIMATE", 33),
    CLI_NUMBER("LONGDATACOMPAT", 23),
    CLI_NUMBER("TXNISOLATION", 8),
    CLI_NUMBER("CURSORHOLD", 9),
    CLI_NUMBER("MAXCONN", 35),
    CLI_NUMBER("MULTICONNECT", 50),
    // The configuration file names the setting KeepConnect, as SQLConnect
    // reads it; KEEPCONNECTION is taken there too.
    {"KEEPCONNECTION", 54, FIELD, 1, 0, 0, nullptr, CLI_KW_ANY_SOURCE, "KEEPCONNECT"},
    CLI_NUMBER("KEEPSTATEMENT", 55),
    CLI_NUMBER("OPTIMIZEFORNROWS", 51),
    CLI_TEXT("TABLETYPE", 10, FIELD),
    CLI_NUMBER("BITDATA", 11),
    CLI_NUMBER("ASYNCENABLE", 57),
    CLI_NUMBER("DESCRIBEPARAM", 58),
    CLI_NUMBER("DEFERREDPREPARE", 59),
    CLI_NUMBER("GRAPHIC", 12),
    CLI_NUMBER("DEFAULTSERVER", 13),
    CLI_NUMBER("VYRCONNECTVERSION", 62),
    CLI_NUMBER("COMMITCOUNT", 14),
    CLI_NUMBER("UNDERSCORE", 15),
    CLI_NUMBER("IGNOREWARNINGS", 53),
    CLI_TEXT("SYSOWNER", 16, 10),
    CLI_TEXT("CLISCHEMAOWNER", 44, 10),
    CLI_TEXT("PROGRAMID", 45, 40),
    CLI_TEXT("DBALIAS", 38, ANY),
    CLI_TEXT("CURRENTSQLID", 22, 8),
    CLI_TEXT("CURRENTFUNCTIONPATH", 46, 254),
    CLI_TEXT("SYSSCHEMA", 18, 10),
    CLI_NUMBER("PATCH1", 17),
    // 19 characters from a connection string, 255 from the file.
    CLI_TEXT("PATCH2", 63, FIELD),
    CLI_NUMBER("REPAINT", 34),
    {"IGNORECLISCHEMAOWNER", 37, FIELD, 1, 0, 0, nullptr, CLI_KW_STRING_ONLY, nullptr},
    CLI_NUMBER("CONNECTTYPE", 20),
    CLI_NUMBER("SYNCPOINT", 21),
    {nullptr, -1, 0, 0, 0, 0, nullptr, CLI_KW_ANY_SOURCE, nullptr},
};

#undef CLI_TEXT
#undef CLI_NUMBER

// Catches a row added or dropped without adjusting the count, but not two rows swapped.
static_assert(sizeof cli_connect_keywords / sizeof cli_connect_keywords[0] == 58,
              "57 keywords and the end row");

namespace {

// Used in the parser alone, before the table's larger limit applies, because the table has one
// limit for both sources.
constexpr size_t PATCH2_STRING_MAX = 19;

// The row of an upper-case keyword, or -1.
int findRow(const char* keyword) {
    // The match is exact, so callers pass the keyword trimmed and in upper case. The loop stops
    // before the end row, whose null keyword strcmp could not take.
    for (int row = 0; row < CLI_KW_COUNT; ++row)
        if (std::strcmp(cli_connect_keywords[row].keyword, keyword) == 0) return row;
    return -1;
}

// The most bytes of text[0, length) that hold whole characters and are at
// most `limit` (0: no limit).
size_t cutOnCharacter(const char* text, size_t length, size_t limit, const uint8_t* map) {
    // A text within the limit is kept whole, without looking at its characters.
    if (limit == 0 || length <= limit) return length;
    // Without a map the characters cannot be told apart, so the cut falls on the byte.
    if (map == nullptr) return limit;
    size_t at = 0;
    while (at < length) {
        // The map holds two bytes for each byte value, and the second is the length of a character
        // that starts with it. With a limit of 3 and two 2-byte characters, the first moves `at`
        // to 2; the second would reach 4, so the result is 2.
        size_t n = map[2 * static_cast<uint8_t>(text[at]) + 1];
        // A length of 0 in the map would keep the loop from advancing.
        if (n < 1) n = 1;
        if (at + n > limit) break;
        at += n;
    }
    return at;
}

void freeValue(cli_connect_values* values, int row) {
    if (values->value[row] == nullptr) return;
    // The whole capacity is wiped, not just the current text, as the remains of a longer earlier
    // password may lie behind its NUL.
    if (row == CLI_KW_PWD) CLI_wipeBytes(values->value[row], values->capacity[row]);
    CLI_freeMemory(&values->value[row], nullptr);
    values->capacity[row] = 0;
}

// Makes sure a row can hold `size` bytes including the NUL. A buffer that is large enough is kept
// with its text; otherwise a new one replaces it and starts empty, so the old text is not carried
// over.
int reserve(cli_connect_values* values, int row, size_t size, cli_diag_list* diag) {
    if (values->capacity[row] >= size) return 0;
    char* fresh = nullptr;
    if (CLI_allocMemory(&fresh, size, diag) != 0) return -1;
    fresh[0] = '\0';
    // The old buffer is released only after the allocation has succeeded, so a failure leaves the
    // row's value intact.
    freeValue(values, row);
    values->value[row] = fresh;
    values->capacity[row] = size;
    return 0;
}

void upperCase(char* text, uint32_t code_page) {
    // Converts in place by code page; the length excludes the NUL.
    osToUpper(static_cast<uint32_t>(std::strlen(text)), code_page, text);
}

// Only 1 switches the setting on; 2 or -1 gives 0.
uint8_t oneOrZero(int32_t v) { return v == 1 ? 1 : 0; }
// Here any value except 0 switches the setting on, so 2 and -1 give 1. Each row of the apply
// switch depends on which of the two rules it uses.
uint8_t nonZeroIsOne(int32_t v) { return v != 0 ? 1 : 0; }

// A fixed field of the connection takes a text that the row's limit keeps
// within it.
void copyField(char* field, size_t size, const char* text) {
    // At most size - 1 bytes are taken, which leaves room for the NUL.
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// Replaces an allocated field with a copy of the text. `extra` bytes are allocated behind the NUL
// for a caller that appends something. The copy is complete before the old text is freed, so a
// failed allocation leaves the field unchanged.
int replaceHeapField(char** field, const char* text, size_t extra, cli_diag_list* diag) {
    char* copy = nullptr;
    const size_t n = std::strlen(text);
    if (CLI_allocMemory(&copy, n + 1 + extra, diag) != 0) return -1;
    std::memcpy(copy, text, n + 1);
    if (*field != nullptr) CLI_freeMemory(field, nullptr);
    *field = copy;
    return 0;
}

// Both diagnostic lists of the connection and its environment.
template <typename F>
void bothDiagLists(cli_dbc* dbc, F&& set) {
    set(dbc->diag);
    // The environment's list is shared by its connections, so it is changed under the latch; the
    // connection's own list is set without it. The callback runs twice when there is an
    // environment.
    if (dbc->env != nullptr) {
        CliEnvLatchScope latch(dbc->env);
        set(dbc->env->diag);
    }
}

// Changes environment fields under the environment's latch. Without an environment the callback is
// not run and the setting is dropped without an error.
template <typename F>
void envField(cli_dbc* dbc, F&& set) {
    if (dbc->env == nullptr) return;
    CliEnvLatchScope latch(dbc->env);
    set(*dbc->env);
}

bool isModeValue(const char* text) {
    // Exact, upper-case and without surrounding blanks; the parser converts case before it asks.
    return std::strcmp(text, "SHARE") == 0 || std::strcmp(text, "EXCLUSIVE") == 0;
}

}  // namespace

bool CLI_clientSettingsFrozen(cli_env* env) {
    // Without an environment nothing can have been applied yet, so the settings count as open.
    if (env == nullptr) return false;
    CliEnvLatchScope latch(env);
    return CLI_envLoad(env->settings_applied) != 0;
}

cli_connect_values::~cli_connect_values() {
    // Goes through freeValue so that the password is wiped before its memory is returned.
    for (int row = 0; row < CLI_KW_COUNT; ++row) freeValue(this, row);
}

// Prepares a value set for a new call. Existing buffers are emptied but kept for reuse, and the
// marks are cleared. The parser and the connect dialogs rely on the buffers reserved here, so this
// must run before either.
int CLI_resetConnectValues(cli_connect_values* values, cli_diag_list* diag) {
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        if (values->value[row] != nullptr) {
            if (row == CLI_KW_PWD) CLI_wipeBytes(values->value[row], values->capacity[row]);
            values->value[row][0] = '\0';
        }
        values->given[row] = 0;
    }
    values->unknown_attribute = 0;
    values->schema_from_string = 0;
    values->schema_from_file = 0;
    // These rows get their full size at once, because the dialog writes into them directly and the
    // parser copies MODE without reserving.
    for (int row : {CLI_KW_DSN, CLI_KW_UID, CLI_KW_PWD, CLI_KW_MODE})
        if (reserve(values, row, CLI_KW_FIELD_MAX + 1, diag) != 0) return -1;
    // The defaults are SHARE and a DSN of one blank. Their `given` marks stay 0, so neither
    // appears in the output string unless it is supplied. The counts include the NUL: 5 letters
    // and 1 make 6.
    std::memcpy(values->value[CLI_KW_MODE], "SHARE", 6);
    std::memcpy(values->value[CLI_KW_DSN], " ", 2);
    return 0;
}

const char* CLI_connectValue(const cli_connect_values* values, int row) {
    // A row that has no buffer reads as an empty text, so callers need no null check.
    return values->value[row] != nullptr ? values->value[row] : "";
}

int CLI_setConnectValue(cli_connect_values* values, int row, const char* text, size_t length,
                        const uint8_t* map, cli_diag_list* diag) {
    // The table's limit applies first: for CURRENTSQLID, limit 8, ten single-byte characters are
    // cut to 8 and reserve is asked for 9 bytes.
    length = cutOnCharacter(text, length, cli_connect_keywords[row].limit, map);
    if (reserve(values, row, length + 1, diag) != 0) return -1;
    // The source may overlap the row's own buffer, but only if that buffer is already large
    // enough: growing it frees the old text before this copy.
    std::memmove(values->value[row], text, length);
    values->value[row][length] = '\0';
    return 0;
}

// Splits keyword=value pairs at semicolons and stores each value in its row. A pair that is
// unknown or not allowed sets unknown_attribute and parsing goes on; only a failure to store a
// value returns -1. When a keyword is repeated, the last accepted value wins.
int CLI_parseConnectString(const char* text, cli_connect_values* values, const uint8_t* map,
                           uint32_t code_page, cli_diag_list* diag) {
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ';') ++p;
        if (*p == '\0') return 0;
        // The next semicolon ends the pair regardless of quotes or braces, so a value cannot
        // contain one.
        const char* end = std::strchr(p, ';');
        if (end == nullptr) end = p + std::strlen(p);
        // The search finds the first '=', so further ones belong to the value: in "PWD=a=b" the
        // value is "a=b".
        const char* equal = static_cast<const char*>(std::memchr(p, '=', end - p));
        if (equal == nullptr) {
            // A pair without '=' names nothing.
            values->unknown_attribute = 1;
            p = end;
            continue;
        }
        int row = -1;
        const size_t key_length = static_cast<size_t>(equal - p);
        // The length is checked before trimming, so blanks around the keyword count towards it; a
        // longer keyword leaves the row at -1.
        if (key_length <= KEYWORD_MAX) {
            char keyword[KEYWORD_MAX + 1];
            std::memcpy(keyword, p, key_length);
            keyword[key_length] = '\0';
            upperCase(keyword, code_page);
            // Trimmed after copying, so "uid =x" still finds UID. The value is not trimmed.
            CLI_trimBlanks(keyword, map);
            row = findRow(keyword);
        }
        const char* value = equal + 1;
        const size_t value_length = static_cast<size_t>(end - value);
        // Moved on before the checks below, so that each `continue` resumes at the next pair.
        p = end;
        // A keyword reserved for the configuration file is treated in a connection string like an
        // unknown one.
        if (row < 0 || cli_connect_keywords[row].source == CLI_KW_FILE_ONLY) {
            values->unknown_attribute = 1;
            continue;
        }
        if (row == CLI_KW_MODE) {
            char mode[16];
            // A value of 16 bytes or more is cut here only to fit the buffer; the length test
            // below then refuses it, so a cut text cannot pass as a valid mode.
            const size_t n = value_length < sizeof mode ? value_length : sizeof mode - 1;
            std::memcpy(mode, value, n);
            mode[n] = '\0';
            upperCase(mode, code_page);
            if (value_length >= sizeof mode || !isModeValue(mode)) {
                values->unknown_attribute = 1;
                continue;
            }
            // Only SHARE or EXCLUSIVE gets here, and both fit the buffer that
            // CLI_resetConnectValues reserved.
            std::strcpy(values->value[CLI_KW_MODE], mode);
            values->given[CLI_KW_MODE] = 1;
            continue;
        }
        // An empty value is skipped without a mark: "UID=;" neither clears an earlier UID nor
        // counts as given.
        if (value_length == 0) continue;
        size_t keep = value_length;
        if (row == CLI_KW_PATCH2 && keep > PATCH2_STRING_MAX) keep = PATCH2_STRING_MAX;
        if (CLI_setConnectValue(values, row, value, keep, map, diag) != 0) return -1;
        // Of the stored values only the database name is converted to upper case; the others keep
        // the case they were typed in.
        if (row == CLI_KW_DSN) upperCase(values->value[row], code_page);
        values->given[row] = 1;
    }
}

int32_t CLI_connectNumber(const cli_connect_values* values, int row) {
    char digits[NUMBER_DIGITS + 1];
    const char* text = CLI_connectValue(values, row);
    // Reads at most 19 characters; the rest of a longer text is ignored. A row without a value
    // passes an empty text to the number reader.
    const size_t n = strnlen(text, NUMBER_DIGITS);
    std::memcpy(digits, text, n);
    digits[n] = '\0';
    return CLI_readSettingNumber(digits);
}

// Transfers one row into the connection, or into its environment for settings shared by
// connections. The row's `given` mark is not checked here, so the caller decides which rows to
// apply. The result is -1 when memory or the warning list fails; an invalid MODE only sets
// unknown_attribute.
int CLI_applyConnectValue(cli_dbc* dbc, cli_connect_values* values, int row, bool from_file,
                          cli_diag_list* diag) {
    const char* text = CLI_connectValue(values, row);
    const int32_t n = cli_connect_keywords[row].number ? CLI_connectNumber(values, row) : 0;
    const uint8_t* map = dbc->env != nullptr ? dbc->env->codepage_map : nullptr;
    switch (row) {
        case CLI_KW_MODE:
            if (!isModeValue(text)) {
                values->unknown_attribute = 1;
                return 0;
            }
            dbc->exclusive = std::strcmp(text, "EXCLUSIVE") == 0 ? 1 : 0;
            return 0;
        case CLI_KW_DBNAME: {
            // The first 8 characters, blank-padded to 8.
            const size_t size = sizeof dbc->dbname;
            // Cutting on a character boundary may leave fewer than 8 bytes, which the blanks then
            // fill: "abc" becomes "abc" and five blanks.
            const size_t used = cutOnCharacter(text, std::strlen(text), size - 1, map);
            std::memset(dbc->dbname, ' ', size - 1);
            std::memcpy(dbc->dbname, text, used);
            dbc->dbname[size - 1] = '\0';
            return 0;
        }
        case CLI_KW_TEMPDIR: {
            // The extra byte is for the path separator: "/tmp" gets 6 bytes, 4 for the text, 1 for
            // the separator and 1 for the NUL. That is the strlen + 2 passed below as the size.
            if (replaceHeapField(&dbc->temp_dir, text, 1, diag) != 0) return -1;
            CLI_appendPathSeparator(dbc->temp_dir, std::strlen(text) + 2, map);
            return 0;
        }
        case CLI_KW_OWNERLIST:
            // OWNERLIST and SCHEMALIST fill the same field. If SCHEMALIST was given it wins, in
            // whatever order the rows are applied.
            if (values->given[CLI_KW_SCHEMALIST]) return 0;
            return replaceHeapField(&dbc->schema_list, text, 0, diag);
        case CLI_KW_SCHEMALIST: return replaceHeapField(&dbc->schema_list, text, 0, diag);
        case CLI_KW_WARNINGLIST: return CLI_parseWarningList(dbc, text, diag) == 0 ? 0 : -1;
        case CLI_KW_GRANTORLIST: return replaceHeapField(&dbc->grantor_list, text, 0, diag);
        case CLI_KW_GRANTEELIST: return replaceHeapField(&dbc->grantee_list, text, 0, diag);
        case CLI_KW_DEFAULTPROCLIBRARY:
            return replaceHeapField(&dbc->default_proc_library, text, 0, diag);
        case CLI_KW_TABLETYPE: return replaceHeapField(&dbc->table_type, text, 0, diag);
        case CLI_KW_DBALIAS: return replaceHeapField(&dbc->db_alias, text, 0, diag);
        case CLI_KW_AUTOCOMMIT: dbc->autocommit = nonZeroIsOne(n); return 0;
        case CLI_KW_CLOSEOPEN:
            // Only the low byte is kept, so 257 becomes 1.
            dbc->stmt_defaults.close_open = static_cast<uint32_t>(n) & 0xFF;
            return 0;
        case CLI_KW_POPUPMESSAGE:
            bothDiagLists(dbc, [&](cli_diag_list& d) { d.pop_up_message = oneOrZero(n); });
            return 0;
        case CLI_KW_SQLSTATEFILTER:
            bothDiagLists(dbc, [&](cli_diag_list& d) {
                copyField(d.sqlstate_filter, sizeof d.sqlstate_filter, text);
            });
            return 0;
        case CLI_KW_APPENDAPINAME:
            bothDiagLists(dbc, [&](cli_diag_list& d) { d.append_api_name = oneOrZero(n); });
            return 0;
        case CLI_KW_DYNAMIC:
            // This can only switch the flags on; any number except 1 leaves them as they are.
            if (n == 1) std::memset(dbc->cli_section_in_use, 1, CATALOG_QUERY_FLAGS);
            return 0;
        case CLI_KW_REPLACEPARAMVALUE:
            dbc->stmt_defaults.replace_param_value = oneOrZero(n);
            return 0;
        case CLI_KW_VYREXPLAIN: {
            const uint32_t explain = static_cast<uint32_t>(n);
            // The comparison is unsigned, so a negative number counts as very large and becomes 3
            // as well.
            dbc->explain = explain > 3 ? 3 : explain;
            return 0;
        }
        case CLI_KW_VYROPTIMIZATION: dbc->optimization = n; return 0;
        case CLI_KW_LOBMAXCOLUMNSIZE: dbc->lob_max_column_size = static_cast<uint32_t>(n); return 0;
        case CLI_KW_VYRESTIMATE: dbc->estimate = static_cast<uint32_t>(n); return 0;
        case CLI_KW_LONGDATACOMPAT: dbc->longdata_compat = oneOrZero(n); return 0;
        case CLI_KW_TXNISOLATION:
            // A number outside this list, such as 3, falls back to 2.
            dbc->stmt_defaults.isolation =
                n == 1 || n == 2 || n == 4 || n == 8 || n == 32 ? static_cast<uint32_t>(n) : 2;
            return 0;
        case CLI_KW_CURSORHOLD: dbc->stmt_defaults.cursor_hold = nonZeroIsOne(n); return 0;
        case CLI_KW_MAXCONN:
            envField(dbc, [&](cli_env& e) { e.max_conn = static_cast<uint32_t>(n); });
            return 0;
        case CLI_KW_MULTICONNECT:
            envField(dbc, [&](cli_env& e) { e.multi_connect = nonZeroIsOne(n); });
            return 0;
        case CLI_KW_KEEPCONNECTION:
            envField(dbc, [&](cli_env& e) { e.keep_connect = static_cast<uint32_t>(n); });
            return 0;
        case CLI_KW_KEEPSTATEMENT:
            envField(dbc, [&](cli_env& e) { e.keep_statement = static_cast<uint32_t>(n); });
            return 0;
        // Negative numbers are stored as 0.
        case CLI_KW_OPTIMIZEFORNROWS: dbc->optimize_for_n_rows = n < 0 ? 0 : n; return 0;
        case CLI_KW_BITDATA: dbc->bit_data = nonZeroIsOne(n); return 0;
        case CLI_KW_ASYNCENABLE: dbc->async_allowed = nonZeroIsOne(n); return 0;
        case CLI_KW_DESCRIBEPARAM: dbc->describe_param = oneOrZero(n); return 0;
        case CLI_KW_DEFERREDPREPARE: dbc->deferred_prepare = oneOrZero(n); return 0;
        case CLI_KW_GRAPHIC:
            // Two independent switches: 1 sets the first, 2 the second, 3 both, and any other
            // number neither.
            dbc->graphic_flags = n == 1 || n == 3 ? 1 : 0;
            dbc->graphic_2 = n == 2 || n == 3 ? 1 : 0;
            return 0;
        // For example, 40000 becomes -25536 in 16 bits and is stored as 4294941760.
        case CLI_KW_DEFAULTSERVER:
            // The number cut to 16 bits and sign-extended.
            dbc->default_server =
                static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(n)));
            return 0;
        // Cut to 16 bits: 65537 is stored as 1.
        case CLI_KW_VYRCONNECTVERSION: dbc->connect_version = static_cast<int16_t>(n); return 0;
        case CLI_KW_COMMITCOUNT: dbc->commit_count = static_cast<uint32_t>(n); return 0;
        case CLI_KW_UNDERSCORE: dbc->underscore = nonZeroIsOne(n); return 0;
        case CLI_KW_IGNOREWARNINGS: dbc->ignore_warnings = oneOrZero(n); return 0;
        case CLI_KW_SYSOWNER:
        case CLI_KW_SYSSCHEMA:
            // Both keywords fill the same field, and SYSSCHEMA takes precedence when it was given.
            if (row == CLI_KW_SYSOWNER && values->given[CLI_KW_SYSSCHEMA]) return 0;
            copyField(dbc->catalog_schema, sizeof dbc->catalog_schema, text);
            // Each source has a mark of its own, so it stays known afterwards where the schema
            // came from; both can be set.
            if (from_file) values->schema_from_file = 1;
            else values->schema_from_string = 1;
            return 0;
        case CLI_KW_CLISCHEMAOWNER:
            copyField(dbc->cli_schema_owner, sizeof dbc->cli_schema_owner, text);
            return 0;
        case CLI_KW_PROGRAMID: copyField(dbc->program_id, sizeof dbc->program_id, text); return 0;
        case CLI_KW_CURRENTSQLID:
            copyField(dbc->current_sqlid, sizeof dbc->current_sqlid, text);
            return 0;
        case CLI_KW_CURRENTFUNCTIONPATH:
            copyField(dbc->current_function_path, sizeof dbc->current_function_path, text);
            return 0;
        case CLI_KW_CONNECTTYPE:
            // Once the environment's settings have been applied, the value is ignored and the call
            // still succeeds. Otherwise 2 is stored as 2 and any other number as 1.
            if (!CLI_clientSettingsFrozen(dbc->env))
                envField(dbc, [&](cli_env& e) { e.connect_type = n == 2 ? 2 : 1; });
            return 0;
        case CLI_KW_SYNCPOINT:
            // Ignored under the same condition as CONNECTTYPE, but with the other default: 1 is
            // stored as 1 and any other number as 2.
            if (!CLI_clientSettingsFrozen(dbc->env))
                envField(dbc, [&](cli_env& e) { e.sync_point = n == 1 ? 1 : 2; });
            return 0;
        // Rows without a case, such as UID and PWD, change nothing on the connection and count as
        // success.
        default: return 0;
    }
}

// Builds "KEYWORD=value;" for each row that was given, in table order and not in the order of the
// input. One pass measures and a second one writes. On success the caller owns the text; on
// failure `out` and `length` are left untouched.
int CLI_buildConnectString(const cli_connect_values* values, char** out, size_t* length,
                           cli_diag_list* diag) {
    size_t total = 0;
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        if (!values->given[row] || cli_connect_keywords[row].source == CLI_KW_FILE_ONLY) continue;
        // The 2 stands for '=' and ';': UID with the value "me" takes 3 + 2 + 2 = 7 bytes,
        // "UID=me;".
        total += std::strlen(cli_connect_keywords[row].keyword) + 2 +
                 std::strlen(CLI_connectValue(values, row));
    }
    char* text = nullptr;
    // One byte more for the NUL, which `length` does not count. With no row given the result is an
    // empty string.
    if (CLI_allocMemory(&text, total + 1, diag) != 0) return -1;
    char* at = text;
    for (int row = 0; row < CLI_KW_COUNT; ++row) {
        // Must be the same test as in the measuring pass; a row written here but not counted there
        // would run past the buffer.
        if (!values->given[row] || cli_connect_keywords[row].source == CLI_KW_FILE_ONLY) continue;
        const char* keyword = cli_connect_keywords[row].keyword;
        const char* value = CLI_connectValue(values, row);
        const size_t k = std::strlen(keyword), v = std::strlen(value);
        std::memcpy(at, keyword, k);
        at += k;
        *at++ = '=';
        std::memcpy(at, value, v);
        at += v;
        *at++ = ';';
    }
    *at = '\0';
    *out = text;
    *length = total;
    return 0;
}
