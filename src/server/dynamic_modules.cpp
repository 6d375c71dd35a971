// The dynamic-statement module copies and the runtime call sequence of each
// of their operations.
#include "server/dynamic_modules.h"

#include <cstring>

#include "base/password_wipe.h"
#include "base/svc_trace.h"
#include "base/type_codes.h"
#include "server/runtime_calls.h"

// The rows must stay in the order of the CLI_DYN_ constants, which index this array directly. The
// column running from 0 to 4 is the trace offset added to the bases below. The last column tells
// whether the copy has the alternate form of close, which the NC copy lacks.
const cli_dyn_module cli_dyn_modules[5] = {
    {&cli_package_SQLL16N3, "CS", CLI_ISOLATION_CS, 296, 100, 0, 1},
    {&cli_package_SQLL26N3, "RR", CLI_ISOLATION_RR, 196, 200, 1, 1},
    {&cli_package_SQLL36N3, "UR", CLI_ISOLATION_UR, 296, 100, 2, 1},
    {&cli_package_SQLL46N3, "RS", CLI_ISOLATION_RS, 296, 100, 3, 1},
    {&cli_package_SQLL56N3, "NC", CLI_ISOLATION_NC, 296, 100, 4, 0},
};

namespace {

// Trace bases of the component-41 records.
constexpr uint32_t kTraceClose = 139;
// Bases lie five apart, one id for each module copy, and the copy's trace_offset is added: a fetch
// on the RS copy is traced as 149 + 3 = 152. A sixth copy would run into the next operation's ids.
constexpr uint32_t kTraceDescribe = 144;
constexpr uint32_t kTraceFetch = 149;
constexpr uint32_t kTraceOpen = 154;
constexpr uint32_t kTracePrepare = 159;
constexpr uint32_t kTraceExecute = 164;
constexpr uint32_t kTraceExecImmediate = 169;
// Connect, commit and rollback have one id each, as they run on the CS copy alone.
constexpr uint32_t kTraceConnect = 174;
constexpr uint32_t kTraceCommit = 175;
constexpr uint32_t kTraceRollback = 176;

const cli_dyn_module& csModule() { return cli_dyn_modules[CLI_DYN_CS]; }

// Opens a runtime call, with the outcome going into local. The caller then registers its lists or
// statement text and must end with CLI_finishRuntimeCall, which stops the call. The SQLCA has to
// stay alive until then, because rtCall is not given one and relies on the one registered here.
void startCall(const cli_dyn_module* m, SQLCA* local) {
    std::memset(local, 0, sizeof *local);
    rtStartCall(&m->package->program, &m->package->info, local);
}

// Fills an SQLCA with an outcome the driver decides before any call.
void refuseCall(SQLCA* sqlca, int32_t sqlcode, const char* sqlstate) {
    // The result has the shape of a real SQLCA, so callers can treat a refusal like an outcome
    // from the server: eye-catcher, length, blank warning flags and a five-character state without
    // a terminator.
    std::memset(sqlca, 0, sizeof *sqlca);
    std::memcpy(sqlca->sqlcaid, "SQLCA   ", 8);
    sqlca->sqlcabc = static_cast<int32_t>(sizeof *sqlca);
    sqlca->sqlcode = sqlcode;
    std::memset(sqlca->sqlwarn, ' ', sizeof sqlca->sqlwarn);
    std::memcpy(sqlca->sqlstate, sqlstate, 5);
}

// Copies a NUL-terminated value into a host-variable buffer of `size` bytes;
// false when it does not fit.
bool copyHostText(char* buffer, size_t size, const char* value) {
    std::memset(buffer, 0, size);
    if (value == nullptr) return true;
    size_t length = std::strlen(value);
    // A value must be shorter than the buffer, so the zero fill always leaves a terminator: 18
    // characters fit in 19 bytes, 19 do not. A null value counts as success and leaves the buffer
    // zeroed.
    if (length >= size) return false;
    std::memcpy(buffer, value, length);
    return true;
}

}  // namespace

// Common end of the module operations. It runs the call that startCall opened, closes it and only
// then hands the outcome to the caller. A list number of 0 means that there is no list in that
// direction. The caller's SQLCA may be null or be local itself; either way the SQLCODE is
// returned.
int32_t CLI_finishRuntimeCall(uint16_t call_type, uint16_t section, uint16_t input_list,
                              uint16_t output_list, SQLCA* local, SQLCA* caller) {
    rtCall(call_type, section, input_list, output_list, 0);
    rtStopCall(0);
    if (caller != nullptr && caller != local) std::memcpy(caller, local, sizeof *local);
    return local->sqlcode;
}

int CLI_dynModuleIndex(uint32_t isolation) {
    for (int i = 0; i < 5; ++i) {
        if (cli_dyn_modules[i].isolation == isolation) return i;
    }
    // An isolation that matches no row falls back to the CS copy, so the result is always a valid
    // index and CLI_dynModuleFor never returns null.
    return CLI_DYN_CS;
}

const cli_dyn_module* CLI_dynModuleFor(uint32_t isolation) {
    return &cli_dyn_modules[CLI_dynModuleIndex(isolation)];
}

// The alternate form is used only if the caller asks for it and the copy has it; otherwise the
// request silently becomes a plain close.
int32_t CLI_dynClose(const cli_dyn_module* m, uint16_t section, uint8_t alternate, SQLCA* sqlca) {
    uint32_t trace = kTraceClose + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    uint16_t type =
        (alternate != 0 && m->close_has_alternate != 0) ? CLI_RT_CLOSE_ALT : CLI_RT_CLOSE;
    int32_t code = CLI_finishRuntimeCall(type, section, 0, 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynDescribe(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                        cli_sqlda* input, SQLCA* sqlca) {
    uint32_t trace = kTraceDescribe + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    rtUseSqlda(CLI_LIST_SQLDA, output, 0);
    // The input area needs a list id of its own here, since CLI_LIST_SQLDA is already taken by the
    // output area of the same call. Operations with input alone, such as open and execute, use
    // CLI_LIST_SQLDA for it.
    if (input != nullptr) rtUseSqlda(CLI_LIST_INPUT, input, 0);
    int32_t code =
        CLI_finishRuntimeCall(async ? CLI_RT_DESCRIBE_ASYNC : CLI_RT_DESCRIBE, section,
                              input != nullptr ? CLI_LIST_INPUT : 0, CLI_LIST_SQLDA, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynFetch(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                     SQLCA* sqlca) {
    uint32_t trace = kTraceFetch + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    // The area must be registered between startCall and the finish, which refers to it only by its
    // list id.
    rtUseSqlda(CLI_LIST_SQLDA, output, 0);
    int32_t code = CLI_finishRuntimeCall(async ? CLI_RT_FETCH_ASYNC : CLI_RT_FETCH, section, 0,
                                         CLI_LIST_SQLDA, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynOpen(const cli_dyn_module* m, uint16_t section, uint8_t async, uint8_t still_open,
                    uint8_t alternate, cli_sqlda* input, SQLCA* sqlca) {
    uint32_t trace = kTraceOpen + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    uint16_t type;
    // The alternate form exists only for reopening, so alternate has no effect when still_open is
    // 0. For a cursor still open, async and alternate together select one of four reopen types.
    if (still_open == 0) {
        type = async ? CLI_RT_OPEN_ASYNC : CLI_RT_OPEN;
    } else if (async && alternate) {
        type = CLI_RT_REOPEN_ASYNC_ALT;
    } else if (async) {
        type = CLI_RT_REOPEN_ASYNC;
    } else if (alternate) {
        type = CLI_RT_REOPEN_ALT;
    } else {
        type = CLI_RT_REOPEN;
    }
    SQLCA local;
    startCall(m, &local);
    // Without parameters no area is registered, and the call below must then pass list 0 to agree
    // with it.
    if (input != nullptr) rtUseSqlda(CLI_LIST_SQLDA, input, 0);
    int32_t code = CLI_finishRuntimeCall(type, section, input != nullptr ? CLI_LIST_SQLDA : 0, 0,
                                         &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynPrepare(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* output,
                       cli_sqlda* input, const char* text, SQLCA* sqlca) {
    uint32_t trace = kTracePrepare + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    // Both areas are optional and independent of each other. Each test here is repeated in the
    // call below, so that a list id is named only if its area was registered.
    if (output != nullptr) rtUseSqlda(CLI_LIST_SQLDA, output, 0);
    if (input != nullptr) rtUseSqlda(CLI_LIST_INPUT, input, 0);
    // A null text is replaced, so the runtime never receives a null pointer.
    rtSetStatementText(0, text != nullptr ? text : "", 0);
    int32_t code = CLI_finishRuntimeCall(async ? CLI_RT_PREPARE_ASYNC : CLI_RT_PREPARE, section,
                                         input != nullptr ? CLI_LIST_INPUT : 0,
                                         output != nullptr ? CLI_LIST_SQLDA : 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynExecute(const cli_dyn_module* m, uint16_t section, uint8_t async, cli_sqlda* input,
                       SQLCA* sqlca) {
    uint32_t trace = kTraceExecute + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    // As in CLI_dynOpen, the input area goes under CLI_LIST_SQLDA, and a statement without
    // parameters names no list.
    if (input != nullptr) rtUseSqlda(CLI_LIST_SQLDA, input, 0);
    int32_t code = CLI_finishRuntimeCall(async ? CLI_RT_EXECUTE_ASYNC : CLI_RT_EXECUTE, section,
                                         input != nullptr ? CLI_LIST_SQLDA : 0, 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynExecImmediate(const cli_dyn_module* m, const char* text, uint8_t async,
                             SQLCA* sqlca) {
    uint32_t trace = kTraceExecImmediate + m->trace_offset;
    CLI_traceEntry(CLI_TRC_MODULE, trace);
    SQLCA local;
    startCall(m, &local);
    rtSetStatementText(0, text != nullptr ? text : "", 0);
    // The section is fixed, so the caller needs none of its own. No list is passed either, which
    // means the text cannot take parameter values or return rows through an SQLDA.
    int32_t code =
        CLI_finishRuntimeCall(async ? CLI_RT_EXECUTE_IMMEDIATE_ASYNC : CLI_RT_EXECUTE_IMMEDIATE,
                              CLI_EXEC_IMMEDIATE_SECTION, 0, 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, trace, code);
}

int32_t CLI_dynCompound(const cli_dyn_module* m, const uint16_t* sections, uint8_t async,
                        uint8_t array_input, cli_sqlda* const* const* lists, const uint32_t* counts,
                        uint16_t n, int32_t atomic, SQLCA* sqlca) {
    uint16_t type;
    // Only the value 1 means atomic, and it takes precedence: array_input is then ignored. Any
    // other value leads to the non-atomic types, chosen by async and array_input.
    if (atomic == 1) {
        type = async ? CLI_RT_COMPOUND_ATOMIC_ASYNC : CLI_RT_COMPOUND_ATOMIC;
    } else if (async && array_input) {
        type = CLI_RT_COMPOUND_ARRAY_ASYNC;
    } else if (array_input) {
        type = CLI_RT_COMPOUND_ARRAY;
    } else if (async) {
        type = CLI_RT_COMPOUND_ASYNC;
    } else {
        type = CLI_RT_COMPOUND;
    }
    SQLCA local;
    std::memset(&local, 0, sizeof local);
    // Unlike startCall, this passes no runtime info block, so the call is opened here directly.
    rtStartCall(&m->package->program, nullptr, &local);
    // Sub-statement i is added counts[i] times with the same section, once per parameter area.
    // With counts of 2 and 1, the calls are sections[0] with list 2, sections[0] with list 3 and
    // sections[1] with list 2.
    for (uint16_t i = 0; i < n; ++i) {
        // Either level may be null: without lists, or without a list for this sub-statement, its
        // executions are added with no input.
        cli_sqlda* const* list = lists != nullptr ? lists[i] : nullptr;
        for (uint32_t j = 0; j < counts[i]; ++j) {
            // List ids start again at 2 for every sub-statement; an id stays
            // within 16 bits however many entries there are.
            uint32_t id = j + 2;
            if (list != nullptr && list[j] != nullptr && id <= UINT16_MAX) {
                // The area is registered just before the statement that names its id. Keep the two
                // together, as the next sub-statement uses the same ids again.
                rtUseSqlda(static_cast<uint16_t>(id), list[j], 0);
                rtAddCompoundStatement(CLI_RT_EXECUTE, sections[i], static_cast<uint16_t>(id), 0,
                                       0);
            } else {
                rtAddCompoundStatement(CLI_RT_EXECUTE, sections[i], 0, 0, 0);
            }
        }
    }
    // Section and lists are 0 because each added sub-statement carries its own.
    return CLI_finishRuntimeCall(type, 0, 0, 0, &local, sqlca);
}

int16_t CLI_dynSectionCount(const cli_dyn_module* m, int16_t kind) {
    // Zero asks for the sections without hold; any other kind gets the count of those with hold.
    return kind == 0 ? m->no_hold_sections : m->hold_sections;
}

void CLI_dynSetWcharType(const cli_dyn_module* m, uint8_t value) {
    // The info block belongs to the module copy, not to a statement, and startCall passes it on
    // each time. A change therefore affects later calls on this copy whoever makes them.
    m->package->info.wchar_type = value;
}

void CLI_dynGetProgramId(const cli_dyn_module* m, cli_program_id* out) {
    if (out != nullptr) std::memcpy(out, &m->package->program, sizeof *out);
}

// ---- Named operations of each copy ----------------------------------------------------

#define CLI_DYN_DEFINE_COPY(TAG)                                                                   \
    int32_t CLI_dynDescribe##TAG(uint16_t section, uint8_t async, cli_sqlda* output,               \
                                 cli_sqlda* input, SQLCA* sqlca) {                                 \
        return CLI_dynDescribe(&cli_dyn_modules[CLI_DYN_##TAG], section, async, output, input,     \
                               sqlca);                                                             \
    }                                                                                              \
    int32_t CLI_dynFetch##TAG(uint16_t section, uint8_t async, cli_sqlda* output, SQLCA* sqlca) {  \
        return CLI_dynFetch(&cli_dyn_modules[CLI_DYN_##TAG], section, async, output, sqlca);       \
    }                                                                                              \
    int32_t CLI_dynOpen##TAG(uint16_t section, uint8_t async, uint8_t still_open,                  \
                             uint8_t alternate, cli_sqlda* input, SQLCA* sqlca) {                  \
        return CLI_dynOpen(&cli_dyn_modules[CLI_DYN_##TAG], section, async, still_open, alternate, \
                           input, sqlca);                                                          \
    }                                                                                              \
    int32_t CLI_dynPrepare##TAG(uint16_t section, uint8_t async, cli_sqlda* output,                \
                                cli_sqlda* input, const char* text, SQLCA* sqlca) {                \
        return CLI_dynPrepare(&cli_dyn_modules[CLI_DYN_##TAG], section, async, output, input,      \
                              text, sqlca);                                                        \
    }                                                                                              \
    int32_t CLI_dynExecute##TAG(uint16_t section, uint8_t async, cli_sqlda* input, SQLCA* sqlca) { \
        return CLI_dynExecute(&cli_dyn_modules[CLI_DYN_##TAG], section, async, input, sqlca);      \
    }                                                                                              \
    int32_t CLI_dynExecImmediate##TAG(const char* text, uint8_t async, SQLCA* sqlca) {             \
        return CLI_dynExecImmediate(&cli_dyn_modules[CLI_DYN_##TAG], text, async, sqlca);          \
    }                                                                                              \
    int32_t CLI_dynCompound##TAG(const uint16_t* sections, uint8_t async, uint8_t array_input,     \
                                 cli_sqlda* const* const* lists, const uint32_t* counts,           \
                                 uint16_t n, int32_t atomic, SQLCA* sqlca) {                       \
        return CLI_dynCompound(&cli_dyn_modules[CLI_DYN_##TAG], sections, async, array_input,      \
                               lists, counts, n, atomic, sqlca);                                   \
    }                                                                                              \
    int16_t CLI_dynSectionCount##TAG(int16_t kind) {                                               \
        return CLI_dynSectionCount(&cli_dyn_modules[CLI_DYN_##TAG], kind);                         \
    }                                                                                              \
    void CLI_dynSetWcharType##TAG(uint8_t value) {                                                 \
        CLI_dynSetWcharType(&cli_dyn_modules[CLI_DYN_##TAG], value);                               \
    }                                                                                              \
    void CLI_dynGetProgramId##TAG(cli_program_id* out) {                                           \
        CLI_dynGetProgramId(&cli_dyn_modules[CLI_DYN_##TAG], out);                                 \
    }

// Each use defines ten functions bound to one copy, so the tag must match a CLI_DYN_ constant.
// Close is written out by hand below because its NC version has a different signature.
CLI_DYN_DEFINE_COPY(CS)
CLI_DYN_DEFINE_COPY(RR)
CLI_DYN_DEFINE_COPY(UR)
CLI_DYN_DEFINE_COPY(RS)
CLI_DYN_DEFINE_COPY(NC)

int32_t CLI_dynCloseCS(uint16_t section, uint8_t alternate, SQLCA* sqlca) {
    return CLI_dynClose(&cli_dyn_modules[CLI_DYN_CS], section, alternate, sqlca);
}
int32_t CLI_dynCloseRR(uint16_t section, uint8_t alternate, SQLCA* sqlca) {
    return CLI_dynClose(&cli_dyn_modules[CLI_DYN_RR], section, alternate, sqlca);
}
int32_t CLI_dynCloseUR(uint16_t section, uint8_t alternate, SQLCA* sqlca) {
    return CLI_dynClose(&cli_dyn_modules[CLI_DYN_UR], section, alternate, sqlca);
}
int32_t CLI_dynCloseRS(uint16_t section, uint8_t alternate, SQLCA* sqlca) {
    return CLI_dynClose(&cli_dyn_modules[CLI_DYN_RS], section, alternate, sqlca);
}
// This copy has no alternate close, so the function takes no such argument and passes 0.
int32_t CLI_dynCloseNC(uint16_t section, SQLCA* sqlca) {
    return CLI_dynClose(&cli_dyn_modules[CLI_DYN_NC], section, 0, sqlca);
}

// ---- CONNECT, COMMIT, ROLLBACK on the CS copy --------------------------------------------

int32_t CLI_dynConnect(uint16_t form, const char* alias, const char* user, const char* password,
                       SQLCA* sqlca) {
    // The form is first turned into a function code, a statement number and a flag for user and
    // password. A statement number of 0 means no host variables, which is the case for a reset and
    // for the default form. The texts are then checked and copied, and only if they fit is a
    // runtime call opened.
    CLI_traceEntry(CLI_TRC_MODULE, kTraceConnect);
    uint16_t function = CLI_RT_CONNECT_INFO;
    uint16_t statement = 0;
    bool with_user = false;
    switch (form) {
        case CLI_CONNECT_FORM_RESET: function = CLI_RT_CONNECT_RESET; break;
        case CLI_CONNECT_FORM_SHARE:
            function = CLI_RT_CONNECT_SHARE;
            statement = 2;
            break;
        case CLI_CONNECT_FORM_SHARE_USER:
            function = CLI_RT_CONNECT_SHARE_USER;
            statement = 5;
            with_user = true;
            break;
        case CLI_CONNECT_FORM_EXCLUSIVE:
            function = CLI_RT_CONNECT_EXCLUSIVE;
            statement = 3;
            break;
        case CLI_CONNECT_FORM_EXCLUSIVE_USER:
            function = CLI_RT_CONNECT_EXCLUSIVE_USER;
            statement = 6;
            with_user = true;
            break;
        default: break;  // CLI_CONNECT_FORM_CURRENT
    }
    // The sizes include the terminator, so an alias or password may have up to 18 characters and a
    // user name up to 8.
    char alias_buf[19];
    char user_buf[9];
    char password_buf[19];
    int32_t code;
    // The lengths are checked before startCall, so a refused connect leaves no runtime call open
    // that would have to be stopped.
    if (statement != 0 && !copyHostText(alias_buf, sizeof alias_buf, alias)) {
        refuseCall(sqlca, -1001, "2E000");  // not a valid database alias
        code = sqlca->sqlcode;
    } else if (with_user && (!copyHostText(user_buf, sizeof user_buf, user) ||
                             !copyHostText(password_buf, sizeof password_buf, password))) {
        refuseCall(sqlca, -1046, "28000");  // not a valid user or password
        code = sqlca->sqlcode;
    } else {
        SQLCA local;
        startCall(&csModule(), &local);
        // The host variables point into the local buffers, which is why those are declared outside
        // this block and must stay unchanged until the call has finished. The order is alias,
        // user, password.
        rt_host_var vars[3];
        uint16_t count = 0;
        if (statement != 0) {
            vars[count++] = CLI_hostVar(CLI_SQLDA_CSTRING, sizeof alias_buf, alias_buf);
            if (with_user) {
                vars[count++] = CLI_hostVar(CLI_SQLDA_CSTRING, sizeof user_buf, user_buf);
                vars[count++] = CLI_hostVar(CLI_SQLDA_CSTRING, sizeof password_buf, password_buf);
            }
            // The count is 1 for an alias alone and 3 with user and password.
            rtAllocHostVars(CLI_LIST_INPUT, count, statement, 0);
            rtSetHostVars(CLI_LIST_INPUT, 0, count, vars, 0);
        }
        code = CLI_finishRuntimeCall(CLI_RT_CONNECT, function, count != 0 ? CLI_LIST_INPUT : 0, 0,
                                     &local, sqlca);
    }
    // Placed after the branches so that it runs on success, on failure and on refusal alike, once
    // the runtime no longer needs the password. Do not add a return above it.
    CLI_wipeBytes(password_buf, sizeof password_buf);
    return CLI_traceExit(CLI_TRC_MODULE, kTraceConnect, code);
}

// Commit names no section and no list, and goes through the CS copy whichever copy ran the
// statements.
int32_t CLI_dynCommit(SQLCA* sqlca) {
    CLI_traceEntry(CLI_TRC_MODULE, kTraceCommit);
    SQLCA local;
    startCall(&csModule(), &local);
    int32_t code = CLI_finishRuntimeCall(CLI_RT_COMMIT, 0, 0, 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, kTraceCommit, code);
}

// Same sequence as CLI_dynCommit; only the call type and the trace id differ.
int32_t CLI_dynRollback(SQLCA* sqlca) {
    CLI_traceEntry(CLI_TRC_MODULE, kTraceRollback);
    SQLCA local;
    startCall(&csModule(), &local);
    int32_t code = CLI_finishRuntimeCall(CLI_RT_ROLLBACK, 0, 0, 0, &local, sqlca);
    return CLI_traceExit(CLI_TRC_MODULE, kTraceRollback, code);
}

// Copies the info block of the CS copy only, so a wchar type set on another copy does not show
// here.
void CLI_dynGetRuntimeInfo(cli_runtime_info* out) {
    if (out != nullptr) std::memcpy(out, &csModule().package->info, sizeof *out);
}
