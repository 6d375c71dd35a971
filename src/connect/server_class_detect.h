// Server-class detection and the connect-time description of the server:
// everything about opening a server link that needs no runtime call. The
// server-connection code calls these around its CONNECT:
//
//   form = CLI_chooseConnectForm(dbc, name, &dbc->connect_form);
//   if (CLI_clientSettingsDue(env, form)) {
//       n = CLI_buildClientSettings(env, dbc, settings);   // rtSetClientSettings(settings, n, ..)
//       // type 2 and -30090: CLI_isSyncPointRefusal(env, sqlca) counts as success
//   }
//   ... CONNECT ...
//   on success: CLI_describeConnectedServer(dbc, &dbc->sqlca);
//
// The class bits and masks themselves are in connect/server_class.h.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"
#include "base/server_class.h"
#include "server/runtime_calls.h"  // CLI_CONNECT_FORM_*: the forms passed to the CONNECT call
#include "vyrapp.h"

// One row of the server-class table: kind 1 = the product text equals the
// row text (case-sensitive), kind 0 = it begins with it.
struct cli_server_class_entry {
    const char* text;
    uint32_t server_class;
    int32_t kind;
};

constexpr int32_t CLI_SC_MATCH_PREFIX = 0;
constexpr int32_t CLI_SC_MATCH_EXACT = 1;

// The table, ended by a row with a null text; the first matching row wins.
extern const cli_server_class_entry cli_server_class_table[];

// Server level from sqlerrp, the 8-character product id (three letters, two
// digits of version, two of release, one of modification); a character that
// is not a digit counts as 0.
void CLI_parseServerLevel(const char sqlerrp[8], int16_t* version, int16_t* release,
                          int16_t* modification);

// The tokens of a CONNECT reply: sqlerrmc (sqlerrml bytes, cut to the field)
// split at bytes 0xFF into at most six tokens. A 0xFF that is the last byte
// ends the last token and starts none, so replies whose every token is ended
// by 0xFF and replies whose tokens are only separated by it read alike.
struct cli_connect_tokens {
    int32_t count;
    const char* token[6];  // NUL-terminated, into `text`
    char text[sizeof(SQLCA::sqlerrmc) + 1];
};
void CLI_splitConnectTokens(const SQLCA* sqlca, cli_connect_tokens* out);

// The product text the class table is searched with: token 5 when there are
// five or more tokens and it is not empty, else sqlerrp's 8 characters.
// `out` has room for at least 71 bytes.
void CLI_connectProductText(const SQLCA* sqlca, const cli_connect_tokens* tokens, char* out,
                            uint32_t out_size);

// The class of the first table row matching the product text, 0 when none.
uint32_t CLI_matchServerClassTable(const char* product);

// The refinements of a table class by server level, in their fixed order.
uint32_t CLI_refineServerClass(uint32_t table_class, int16_t version, int16_t release,
                               int16_t modification);

// The class a connection gets: the refined table class, or with no match the
// default server class. A default that is not exactly one class bit is taken
// as CLI_SC_DEFAULT, so a connected connection always holds one bit.
// *matched (may be null) := whether a table row matched.
uint32_t CLI_classifyServer(const char* product, int16_t version, int16_t release,
                            int16_t modification, uint32_t default_server, uint8_t* matched);

// The mixed double-byte host CCSIDs (930, 931, 933, 935, 937, 939, 5026,
// 5029, 5031, 5033, 5035).
bool CLI_isMixedDbcsCcsid(uint32_t ccsid);

// The connect form: with a user id 9 (exclusive) or 7, else 8 or 6; without
// a name (`name` null or empty: the data-source name or the alias the
// CONNECT names) 1. *stored_form := that form. The result is the form used
// for the CONNECT: 1 when the environment's client settings are already
// applied and MultiConnect is 0 (every further connection shares the link).
int16_t CLI_chooseConnectForm(const cli_dbc* dbc, const char* name, int16_t* stored_form);

// Whether the client settings go to the runtime before this CONNECT: only
// while the environment has not applied them and the form used is not 1.
bool CLI_clientSettingsDue(const cli_env* env, int16_t form_used);

// The connection-limit client setting: MaxConn when it is not 0, else 5;
// above 32767 (the runtime's largest) it is 32767 rather than a 16-bit wrap.
uint16_t CLI_connectionLimitValue(const cli_env* env);

// Fills the client settings for the environment's connect type and gives
// their count: connect type 1: {5, limit}, {6, 3 with DeferredPrepare 1 else
// 2}; connect type 2: {1, 2}, {4, sync point}, {2, 2}, {3, 1}, {5, limit},
// {6, 3 or 2}. (Connect type 1 initialises the runtime's client side
// afterwards; type 2 does not.)
uint16_t CLI_buildClientSettings(const cli_env* env, const cli_dbc* dbc, rt_client_setting out[6]);

// True when a settings answer of sqlcode -30090 under connect type 2 and
// sync point 2 carries 6 as its first token: the runtime refused the sync
// point and the settings count as set (the caller sets syncpoint_refused).
bool CLI_isSyncPointRefusal(const cli_env* env, const SQLCA* sqlca);

// Describes the server after a successful CONNECT, from its SQLCA: the
// expansion factors, the server level, the first token value and CCSID, the
// user id and data-source name when the connection holds none, the class
// (table, refinements, or the default server class), and for a matched class
// the product name (the product text without its first character) and the
// bytes server_extended, describe_param, array_input and
// deferred_prepare_on; for the host classes cli_mixed_dbcs_host. The bytes
// that describe the server (server_extended, mainframe_v5, array_input,
// cli_mixed_dbcs_host) start from 0, so no earlier link's values survive.
// 0, or -1 with 120 (S1001) on the connection when a string cannot be had.
int CLI_describeConnectedServer(cli_dbc* dbc, const SQLCA* sqlca);

// The level-dependent bytes of a matched class (server_extended,
// describe_param, array_input, deferred_prepare_on), from the connection's
// class, level and DeferredPrepare setting; part of the description above,
// also run again when a kept link is re-used.
void CLI_applyServerLevelFlags(cli_dbc* dbc);
