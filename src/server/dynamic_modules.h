// The five copies of the dynamic-statement module, one per isolation level,
// each bound as its own package. Every operation is one runtime call with a
// local SQLCA that is copied to the caller's; the result is its sqlcode.
// The CS copy also carries CONNECT, COMMIT and ROLLBACK.
#pragma once

#include <cstdint>

#include "server/program_ids.h"
#include "vyrapp.h"

// Isolation option values.
constexpr uint32_t CLI_ISOLATION_UR = 1;
constexpr uint32_t CLI_ISOLATION_CS = 2;
constexpr uint32_t CLI_ISOLATION_RS = 4;
constexpr uint32_t CLI_ISOLATION_RR = 8;
constexpr uint32_t CLI_ISOLATION_NC = 32;

// Index of each copy in cli_dyn_modules and in the section maps.
enum : int { CLI_DYN_CS = 0, CLI_DYN_RR = 1, CLI_DYN_UR = 2, CLI_DYN_RS = 3, CLI_DYN_NC = 4 };

struct cli_dyn_module {
    cli_package_block* package;
    const char* cursor_tag;  // "CS", ...
    uint32_t isolation;
    int16_t no_hold_sections;  // sections 1 .. N without hold
    int16_t hold_sections;     // sections N + 1 .. N + H with hold
    uint16_t trace_offset;
    uint8_t close_has_alternate;  // every copy but NC
};

extern const cli_dyn_module cli_dyn_modules[5];

// The copy of an isolation option value; CS for a value no copy has.
int CLI_dynModuleIndex(uint32_t isolation);
const cli_dyn_module* CLI_dynModuleFor(uint32_t isolation);

// ---- Operations of one copy ------------------------------------------------------

int32_t CLI_dynClose(const cli_dyn_module* m, uint16_t section, uint8_t alternate, SQLCA* sqlca);
int32_t CLI_dynDescribe(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                        cli_sqlda* input, SQLCA* sqlca);
int32_t CLI_dynFetch(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                     SQLCA* sqlca);
int32_t CLI_dynOpen(const cli_dyn_module* m, uint16_t section, uint8_t async, uint8_t still_open,
                    uint8_t alternate, cli_sqlda* input, SQLCA* sqlca);
int32_t CLI_dynPrepare(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                       cli_sqlda* input, const char* text, SQLCA* sqlca);
int32_t CLI_dynExecute(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* input,
                       SQLCA* sqlca);
int32_t CLI_dynExecImmediate(const cli_dyn_module* m, const char* text, uint8_t async,
                             SQLCA* sqlca);
// n sub-statements; sub-statement i runs in sections[i] once per entry of
// lists[i] (counts[i] entries; a null list or entry runs without input).
int32_t CLI_dynCompound(const cli_dyn_module* m, const uint16_t* sections, uint8_t async,
                        uint8_t array_input, cli_sqlda* const* const* lists, const uint32_t* counts,
                        uint16_t n, int32_t atomic, SQLCA* sqlca);
// Kind 0: sections without hold; any other kind: with hold.
int16_t CLI_dynSectionCount(const cli_dyn_module* m, int16_t kind);
void CLI_dynSetWcharType(const cli_dyn_module* m, uint8_t value);
void CLI_dynGetProgramId(const cli_dyn_module* m, cli_program_id* out);

// ---- The named operations of each copy ------------------------------------------------

#define CLI_DYN_DECLARE_COPY(TAG)                                                                 \
    int32_t CLI_dynDescribe##TAG(uint16_t section, uint8_t async, cli_sqlda* output,              \
                                 cli_sqlda* input, SQLCA* sqlca);                                 \
    int32_t CLI_dynFetch##TAG(uint16_t section, uint8_t async, cli_sqlda* output, SQLCA* sqlca);  \
    int32_t CLI_dynOpen##TAG(uint16_t section, uint8_t async, uint8_t still_open,                 \
                             uint8_t alternate, cli_sqlda* input, SQLCA* sqlca);                  \
    int32_t CLI_dynPrepare##TAG(uint16_t section, uint8_t async, cli_sqlda* output,               \
                                cli_sqlda* input, const char* text, SQLCA* sqlca);                \
    int32_t CLI_dynExecute##TAG(uint16_t section, uint8_t async, cli_sqlda* input, SQLCA* sqlca); \
    int32_t CLI_dynExecImmediate##TAG(const char* text, uint8_t async, SQLCA* sqlca);             \
    int32_t CLI_dynCompound##TAG(const uint16_t* sections, uint8_t async, uint8_t array_input,    \
                                 cli_sqlda* const* const* lists, const uint32_t* counts,          \
                                 uint16_t n, int32_t atomic, SQLCA* sqlca);                       \
    int16_t CLI_dynSectionCount##TAG(int16_t kind);                                               \
    void CLI_dynSetWcharType##TAG(uint8_t value);                                                 \
    void CLI_dynGetProgramId##TAG(cli_program_id* out);

CLI_DYN_DECLARE_COPY(CS)
CLI_DYN_DECLARE_COPY(RR)
CLI_DYN_DECLARE_COPY(UR)
CLI_DYN_DECLARE_COPY(RS)
CLI_DYN_DECLARE_COPY(NC)

int32_t CLI_dynCloseCS(uint16_t section, uint8_t alternate, SQLCA* sqlca);
int32_t CLI_dynCloseRR(uint16_t section, uint8_t alternate, SQLCA* sqlca);
int32_t CLI_dynCloseUR(uint16_t section, uint8_t alternate, SQLCA* sqlca);
int32_t CLI_dynCloseRS(uint16_t section, uint8_t alternate, SQLCA* sqlca);
int32_t CLI_dynCloseNC(uint16_t section, SQLCA* sqlca);

// CONNECT in one of the forms CLI_CONNECT_FORM_*; alias, user and password
// go as NUL-terminated host variables of 19, 9 and 19 bytes (longer values
// are refused with -1 and nothing sent). The password copy is wiped.
int32_t CLI_dynConnect(uint16_t form, const char* alias, const char* user, const char* password,
                       SQLCA* sqlca);
int32_t CLI_dynCommit(SQLCA* sqlca);
int32_t CLI_dynRollback(SQLCA* sqlca);
void CLI_dynGetRuntimeInfo(cli_runtime_info* out);
