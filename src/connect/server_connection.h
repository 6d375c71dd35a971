// Opening and closing the link between a connection block and the server:
// the runtime's client settings (set once per environment, given back when
// the last link closes), the CONNECT in the chosen form, the description of
// the server that answered, and CONNECT RESET or RELEASE.
#pragma once

#include <cstdint>

#include "base/handle_blocks.h"

// Longest alias, user id and password the CONNECT host variables take (in
// bytes); a longer value is refused before anything is sent, never cut.
constexpr size_t CLI_CONNECT_ALIAS_MAX = 18;
constexpr size_t CLI_CONNECT_USER_MAX = 8;
constexpr size_t CLI_CONNECT_PASSWORD_MAX = 18;

// Connects the connection to the server named by its database alias (when
// set) or its data-source name, with its user id, password and exclusive
// byte, and describes the server (level, tokens, class, product name). 0, 1
// (connected, a warning posted) or -1 with the diagnostic on the
// connection; after a failure the runtime's client settings and current
// connection are as before the attempt.
int16_t CLI_openServerConnection(cli_dbc* dbc);

// Ends the count of a link being opened that a successful open leaves for
// the connect worker, once the connection's state is settled (nothing when
// none is counted).
void CLI_endLinkOpening(cli_dbc* dbc);

// Whether the next CONNECT of the connection would share the link of
// another connection (the form without a database name) instead of opening
// one of its own.
bool CLI_connectSharesLink(const cli_dbc* dbc);

// Whether, in the single-link mode (MultiConnect 0), another connection of
// the environment still uses the one link: connected, or kept (state 8) for
// re-use. Such a link must not be closed on behalf of this connection.
bool CLI_linkSharedByOthers(const cli_dbc* dbc);

// CONNECT RESET (connect type 1) or RELEASE (connect type 2) of the
// connection's link; when no other connection of the environment holds a
// link, the runtime gets back the client settings it had before the first
// connect. 0, 1 or -1 (diagnostics on `diag`, may be null).
int16_t CLI_closeServerConnection(cli_dbc* dbc, SQLCA* sqlca, cli_diag_list* diag);
