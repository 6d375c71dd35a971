// Server-class detection from the CONNECT reply, and the connect form and
// client settings chosen before the CONNECT.

#include "connect/server_class_detect.h"

#include <cstring>

#include "base/diagnostics.h"
#include "base/env_latch.h"
#include "base/memory.h"
#include "base/string_rules.h"

// Turns the reply to a CONNECT into the connection's picture of its server, and picks the connect
// form and client settings used before it. After the CONNECT, CLI_describeConnectedServer drives
// the rest: it reads the level from sqlerrp, splits sqlerrmc into tokens, chooses a product text,
// looks that up in this table, refines the class by level and derives the capability bytes. Level
// and class must be stored on the connection before those bytes are derived. The functions used
// before the CONNECT only read the environment and the connection, so the caller applies what they
// decide.
const cli_server_class_entry cli_server_class_table[] = {
    {"QVYR/TOLM", CLI_SC_WS_B1, CLI_SC_MATCH_EXACT},
    {"QVYR/ORBA", CLI_SC_WS_B2, CLI_SC_MATCH_EXACT},
    {"QVYR/TOLM MQ", CLI_SC_WS_H, CLI_SC_MATCH_EXACT},
    {"QVYR/ORBA", CLI_SC_WS_F, CLI_SC_MATCH_EXACT},  // shadowed by the row above; kept
    {"QVYR/MUVO", CLI_SC_WS_F, CLI_SC_MATCH_EXACT},
    {"QVYR/Rinda 31", CLI_SC_WS_F, CLI_SC_MATCH_EXACT},
    {"QVYR/SOVAK", CLI_SC_WS_D1, CLI_SC_MATCH_EXACT},
    {"QVYR/GERT", CLI_SC_WS_E1, CLI_SC_MATCH_EXACT},
    {"QVYR/WEMA", CLI_SC_WS_G, CLI_SC_MATCH_EXACT},
    {"QTARVO/KAPO", CLI_SC_HOSTSYS, CLI_SC_MATCH_EXACT},
    {"QTARVO/BELK", CLI_SC_HOSTSYS, CLI_SC_MATCH_EXACT},
    {"QVYR", CLI_SC_MAINFRAME, CLI_SC_MATCH_EXACT},
    {"QVYR/ZERA", CLI_SC_WS_A1, CLI_SC_MATCH_EXACT},
    {"QMERO/7 HLK", CLI_SC_WS_C, CLI_SC_MATCH_EXACT},
    {"QRN", CLI_SC_MIDRANGE, CLI_SC_MATCH_EXACT},
    {"WKS01010", CLI_SC_WS_A1, CLI_SC_MATCH_EXACT},
    {"WKS01011", CLI_SC_WS_A1, CLI_SC_MATCH_EXACT},
    {"WKS01000", CLI_SC_WS_C, CLI_SC_MATCH_EXACT},
    {"WKS01020", CLI_SC_WS_A12, CLI_SC_MATCH_EXACT},
    {"WKS01021", CLI_SC_WS_A12, CLI_SC_MATCH_EXACT},
    {"KLT", CLI_SC_HOSTSYS, CLI_SC_MATCH_PREFIX},
    {"PZQ", CLI_SC_MAINFRAME, CLI_SC_MATCH_PREFIX},
    {"JWX", CLI_SC_MIDRANGE, CLI_SC_MATCH_PREFIX},
    {nullptr, 0, 0},
};

namespace {

// A character that is not a digit still takes up a decimal place: "1A" gives 10 and " 5" gives 5.
// Callers pass at most two characters, so the 16-bit value cannot overflow.
int16_t digitsValue(const char* p, int n) {
    int16_t value = 0;
    for (int i = 0; i < n; ++i) {
        char c = p[i];
        value = static_cast<int16_t>(value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0));
    }
    return value;
}

// An empty field takes the blank-trimmed token; an empty token leaves it
// as it is.
int adoptToken(char** field, const char* token, cli_diag_list* diag) {
    char* copy = nullptr;
    if (CLI_copyTrimmed(token, std::strlen(token), &copy, diag) != 0) return -1;
    // A null copy with a zero return is the blank token: the field keeps what it had and this is
    // no error.
    if (copy == nullptr) return 0;
    // The old value is released only once the copy is in hand, so a failed copy leaves the field
    // untouched.
    CLI_freeMemory(field, nullptr);
    *field = copy;
    return 0;
}

// Reduces a reply value to a factor from 1 to 32767: -3 gives 3, 0 gives 1 and 40000 gives 32767.
// Widening to 64 bits before the sign change keeps the smallest 32-bit value from overflowing.
int16_t expansionFactor(int32_t value) {
    int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
    if (v == 0) return 1;
    return v > 32767 ? 32767 : static_cast<int16_t>(v);
}

}  // namespace

// Reads at fixed offsets, because the eight characters need not end in a NUL. "XYZ08021" gives
// version 8, release 2, modification 1.
void CLI_parseServerLevel(const char sqlerrp[8], int16_t* version, int16_t* release,
                          int16_t* modification) {
    *version = digitsValue(sqlerrp + 3, 2);
    *release = digitsValue(sqlerrp + 5, 2);
    *modification = digitsValue(sqlerrp + 7, 1);
}

void CLI_splitConnectTokens(const SQLCA* sqlca, cli_connect_tokens* out) {
    // Clearing everything leaves the unused token pointers null and the count 0, which is the
    // whole result for an empty reply.
    std::memset(out, 0, sizeof *out);
    int32_t length = sqlca->sqlerrml;
    // The length comes from the reply, so it is forced into the range of the field before it is
    // used as a copy size. The text buffer is one byte larger than the field, which leaves room
    // for the NUL at full length.
    if (length < 0) length = 0;
    if (length > static_cast<int32_t>(sizeof sqlca->sqlerrmc))
        length = static_cast<int32_t>(sizeof sqlca->sqlerrmc);
    if (length == 0) return;
    std::memcpy(out->text, sqlca->sqlerrmc, static_cast<size_t>(length));
    out->text[length] = '\0';
    // The tokens point into this same structure, so a plain copy of it would still refer to the
    // original's text.
    out->token[0] = out->text;
    out->count = 1;
    for (int32_t i = 0; i < length; ++i) {
        if (out->text[i] != SQLCA_TOKEN_SEPARATOR) continue;
        out->text[i] = '\0';
        // With "A", 0xFF, "B", 0xFF the length is 4: the separator at 1 starts token "B", the one
        // at 3 starts nothing. Two separators in a row give an empty token, so later tokens keep
        // their positions. After the sixth token, separators still become NULs, which ends that
        // token and drops the rest.
        if (i + 1 < length && out->count < 6) out->token[out->count++] = out->text + i + 1;
    }
}

void CLI_connectProductText(const SQLCA* sqlca, const cli_connect_tokens* tokens, char* out,
                            uint32_t out_size) {
    if (out_size == 0) return;
    const char* product = tokens->count >= 5 ? tokens->token[4] : nullptr;
    size_t n = 0;
    if (!CLI_isEmpty(product)) {
        n = std::strlen(product);
        // One byte is held back for the NUL, so a long product is cut to fit.
        if (n > out_size - 1) n = out_size - 1;
        std::memcpy(out, product, n);
    } else {
        // sqlerrp is a fixed field without a guaranteed NUL, so its size bounds the copy.
        n = sizeof sqlca->sqlerrp;
        if (n > out_size - 1) n = out_size - 1;
        std::memcpy(out, sqlca->sqlerrp, n);
        // A NUL inside sqlerrp ends the text.
        n = strnlen(out, n);
    }
    out[n] = '\0';
}

// Returns 0 for no match, which callers rely on being no class. The text may be a product token,
// compared whole with the exact rows, or the sqlerrp text, where a prefix row such as "KLT"
// accepts "KLT05010" whatever its level digits.
uint32_t CLI_matchServerClassTable(const char* product) {
    if (product == nullptr) return 0;
    for (const cli_server_class_entry* row = cli_server_class_table; row->text != nullptr; ++row) {
        if (row->kind == CLI_SC_MATCH_EXACT) {
            if (std::strcmp(product, row->text) == 0) return row->server_class;
        } else if (std::strncmp(product, row->text, std::strlen(row->text)) == 0) {
            return row->server_class;
        }
    }
    return 0;
}

// Each step tests the class left by the steps before it, so their order is part of the result.
uint32_t CLI_refineServerClass(uint32_t c, int16_t v, int16_t r, int16_t m) {
    if (c == CLI_SC_WS_A1 && v >= 2) c = CLI_SC_WS_A2;
    if (c == CLI_SC_WS_B1 && v >= 2) c = CLI_SC_WS_B2;
    if (c == CLI_SC_WS_B1 && v == 1 && r == 2) c = CLI_SC_WS_B12;
    if (c == CLI_SC_WS_E1 && v >= 2) c = CLI_SC_WS_E2;
    if (c == CLI_SC_WS_D1 && v >= 2) c = CLI_SC_WS_D2;
    if (c == CLI_SC_MAINFRAME && v >= 4) c = CLI_SC_MAINFRAME_V4;
    if (c == CLI_SC_HOSTSYS && v >= 5) c = CLI_SC_HOSTSYS_V5;
    // Later tests override earlier ones. Level 3.1 ends as V31 and 3.6 as V36; 4.0 is first set to
    // V31 and then raised to V36 by the version test; 3.0 is set to V31 and put back to the plain
    // class by the last test.
    if (c == CLI_SC_MIDRANGE) {
        if (v >= 3) {
            c = CLI_SC_MIDRANGE_V31;
            if (r >= 6) c = CLI_SC_MIDRANGE_V36;
        }
        if (v >= 4) c = CLI_SC_MIDRANGE_V36;
        if (v == 3 && r == 0) c = CLI_SC_MIDRANGE;
    }
    // Version 2 and above has already left this class in the first step, so only level 1.2 is
    // picked out here.
    if (c == CLI_SC_WS_A1 && v == 1 && r == 2) c = CLI_SC_WS_A12;
    (void)m;
    return c;
}

uint32_t CLI_classifyServer(const char* product, int16_t version, int16_t release,
                            int16_t modification, uint32_t default_server, uint8_t* matched) {
    uint32_t table_class = CLI_matchServerClassTable(product);
    if (matched != nullptr) *matched = table_class != 0 ? 1 : 0;
    if (table_class != 0) return CLI_refineServerClass(table_class, version, release, modification);
    // The default class is returned as configured; the server level does not refine it.
    return CLI_isServerClass(default_server) ? default_server : CLI_SC_DEFAULT;
}

bool CLI_isMixedDbcsCcsid(uint32_t ccsid) {
    static const uint32_t mixed[] = {930, 931, 933, 935, 937, 939, 5026, 5029, 5031, 5033, 5035};
    for (uint32_t c : mixed)
        if (c == ccsid) return true;
    return false;
}

int16_t CLI_chooseConnectForm(const cli_dbc* dbc, const char* name, int16_t* stored_form) {
    int16_t form;
    // Without a name there is nothing to connect to explicitly, so the user id and the exclusive
    // byte play no part.
    if (CLI_isEmpty(name)) form = CLI_CONNECT_FORM_CURRENT;
    else if (!CLI_isEmpty(dbc->uid))
        form = dbc->exclusive ? CLI_CONNECT_FORM_EXCLUSIVE_USER : CLI_CONNECT_FORM_SHARE_USER;
    else form = dbc->exclusive ? CLI_CONNECT_FORM_EXCLUSIVE : CLI_CONNECT_FORM_SHARE;
    // Stored before the sharing test below, so the two results can differ.
    // CLI_openServerConnection recognises a shared link by a returned current form beside a stored
    // form that is something else.
    if (stored_form != nullptr) *stored_form = form;
    const cli_env* env = dbc->env;
    if (env != nullptr && CLI_envLoad(env->settings_applied) &&
        CLI_envLoad(env->multi_connect) == 0)
        return CLI_CONNECT_FORM_CURRENT;
    return form;
}

// The environment must not be null; the caller tests that first. The applied mark is set after a
// successful CONNECT and cleared when the last link gives the settings back, so the settings can
// fall due again later.
bool CLI_clientSettingsDue(const cli_env* env, int16_t form_used) {
    return CLI_envLoad(env->settings_applied) == 0 && form_used != CLI_CONNECT_FORM_CURRENT;
}

uint16_t CLI_connectionLimitValue(const cli_env* env) {
    // Loaded once, so the tests and the result use the same value. A MaxConn of 70000 gives 32767,
    // where a bare cast would give 4464.
    const uint32_t max_conn = CLI_envLoad(env->max_conn);
    if (max_conn == 0) return 5;
    return max_conn > 32767 ? 32767 : static_cast<uint16_t>(max_conn);
}

uint16_t CLI_buildClientSettings(const cli_env* env, const cli_dbc* dbc, rt_client_setting out[6]) {
    const uint16_t limit = CLI_connectionLimitValue(env);
    const uint16_t deferred = dbc->deferred_prepare == 1 ? 3 : 2;
    if (CLI_envLoad(env->connect_type) == 2) {
        const rt_client_setting six[6] = {
            {RT_SETTING_CONNECT_TYPE, 2},
            {RT_SETTING_SYNCPOINT, static_cast<uint16_t>(CLI_envLoad(env->sync_point))},
            {RT_SETTING_RULES, 2},
            {RT_SETTING_DISCONNECT, 1},
            {RT_SETTING_CONNECTION_LIMIT, limit},
            {RT_SETTING_DEFERRED_PREPARE, deferred},
        };
        std::memcpy(out, six, sizeof six);
        return 6;
    }
    // Only the first two entries are filled here, so the caller must go by the returned count and
    // not by the array size.
    out[0] = {RT_SETTING_CONNECTION_LIMIT, limit};
    out[1] = {RT_SETTING_DEFERRED_PREPARE, deferred};
    return 2;
}

bool CLI_isSyncPointRefusal(const cli_env* env, const SQLCA* sqlca) {
    if (sqlca->sqlcode != RT_SQLCODE_SYNCPOINT_REFUSED || CLI_envLoad(env->connect_type) != 2 ||
        CLI_envLoad(env->sync_point) != 2)
        return false;
    cli_connect_tokens tokens;
    CLI_splitConnectTokens(sqlca, &tokens);
    // The count test keeps a null token pointer from being read when the reply carries no tokens.
    return tokens.count >= 1 && CLI_readDecimal(tokens.token[0]) == 6;
}

void CLI_applyServerLevelFlags(cli_dbc* dbc) {
    const uint32_t c = dbc->server_class;
    const int16_t v = dbc->server_version;
    const int16_t m = dbc->server_modification;
    if (CLI_classInMask(c, CLI_SC_MASK_WS2)) {
        // This function sets the byte but never clears it; CLI_describeConnectedServer zeroes it
        // beforehand. Version 2 modification 1 is extended, and version 3 is extended at any
        // modification.
        if (m >= 1 || v >= 3) dbc->server_extended = 1;
        if (m >= 2 || v >= 3) {
            // Small memory holds back only the parameter description; array input is still turned
            // on.
            if (dbc->env == nullptr || dbc->env->small_memory == 0) dbc->describe_param = 1;
            dbc->array_input = 1;
        }
    }
    // Describing parameters stays on only for servers of the extended level.
    if (dbc->describe_param) dbc->describe_param = dbc->server_extended;

    const uint32_t deferred_always = CLI_SC_HOSTSYS | CLI_SC_MAINFRAME | CLI_SC_MIDRANGE |
                                     CLI_SC_MIDRANGE_V31 | CLI_SC_MAINFRAME_V4 |
                                     CLI_SC_MIDRANGE_V36 | CLI_SC_HOSTSYS_V5;
    // These classes need modification 1 or version 3 besides the DeferredPrepare setting, while
    // the host and midrange classes below need the setting alone.
    if (c == CLI_SC_DEFAULT || CLI_classInMask(c, CLI_SC_MASK_WS2)) {
        if (dbc->deferred_prepare == 1 && (m >= 1 || v >= 3)) dbc->deferred_prepare_on = 1;
    } else if (CLI_classInMask(c, deferred_always)) {
        if (dbc->deferred_prepare == 1) dbc->deferred_prepare_on = 1;
    } else if (CLI_classInMask(c, CLI_SC_MASK_WSV1)) {
        dbc->deferred_prepare_on = 0;
    }
}

int CLI_describeConnectedServer(cli_dbc* dbc, const SQLCA* sqlca) {
    dbc->expansion_in = expansionFactor(sqlca->sqlerrd[0]);
    dbc->expansion_out = expansionFactor(sqlca->sqlerrd[1]);
    // The level has to be stored first, since both the classification and the capability bytes
    // read it.
    CLI_parseServerLevel(sqlca->sqlerrp, &dbc->server_version, &dbc->server_release,
                         &dbc->server_modification);

    cli_connect_tokens tokens;
    CLI_splitConnectTokens(sqlca, &tokens);
    const char* user_token = nullptr;
    const char* database_token = nullptr;
    // The position of the names depends on the reply's length: with four or more tokens they are
    // the third and fourth, after two numbers; with fewer, the first is the user id and the second
    // the database.
    if (tokens.count >= 4) {
        dbc->connect_token1 = static_cast<uint32_t>(CLI_readDecimal(tokens.token[0]));
        dbc->server_ccsid = static_cast<uint32_t>(CLI_readDecimal(tokens.token[1]));
        user_token = tokens.token[2];
        database_token = tokens.token[3];
    } else {
        if (tokens.count >= 1) user_token = tokens.token[0];
        if (tokens.count >= 2) database_token = tokens.token[1];
    }
    // Only an empty user id is filled in, so one given by the application stays as it was.
    if (CLI_isEmpty(dbc->uid) && user_token != nullptr &&
        adoptToken(&dbc->uid, user_token, &dbc->diag) != 0)
        return -1;
    if (CLI_isEmpty(dbc->data_source) && database_token != nullptr &&
        adoptToken(&dbc->data_source, database_token, &dbc->diag) != 0)
        return -1;

    // As large as the whole token text, so no product token is cut.
    char product[sizeof tokens.text];
    CLI_connectProductText(sqlca, &tokens, product, sizeof product);

    // Reset before the class is known, because the code below only turns these bytes on where they
    // apply.
    dbc->server_extended = 0;
    dbc->mainframe_v5 = 0;
    dbc->array_input = 0;
    dbc->cli_mixed_dbcs_host = 0;

    uint8_t matched = 0;
    dbc->server_class = CLI_classifyServer(product, dbc->server_version, dbc->server_release,
                                           dbc->server_modification, dbc->default_server, &matched);

    if (dbc->server_product != nullptr) CLI_freeMemory(&dbc->server_product, nullptr);
    if (matched) {
        // The leading character of the class texts is not part of the name.
        const size_t n = std::strlen(product);
        // "QVYR/SOVAK" is stored as "VYR/SOVAK": 9 characters, with 10 bytes allocated for the
        // NUL.
        const char* name = n > 0 ? product + 1 : product;
        const size_t name_length = n > 0 ? n - 1 : 0;
        if (CLI_allocMemory(&dbc->server_product, name_length + 1, &dbc->diag) != 0) return -1;
        std::memcpy(dbc->server_product, name, name_length);
        dbc->server_product[name_length] = '\0';
        // Refinement puts version 4 and everything above it in one class, so this byte is what
        // tells version 5 and later apart.
        if (dbc->server_class == CLI_SC_MAINFRAME_V4 && dbc->server_version >= 5)
            dbc->mainframe_v5 = 1;
        CLI_applyServerLevelFlags(dbc);
    }

    // Stands outside the matched block, so a host class taken from the default server setting is
    // covered as well.
    if (CLI_classInMask(dbc->server_class, CLI_SC_MASK_HOST))
        dbc->cli_mixed_dbcs_host = CLI_isMixedDbcsCcsid(dbc->server_ccsid) ? 1 : 0;
    return 0;
}
