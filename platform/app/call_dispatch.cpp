// Dispatch of a runtime call: the operation its call type names, the link
// it runs on, the outcome injected by a test, the call log, and the runtime's
// own handling of CONNECT, CONNECT RESET, SET CONNECTION and RELEASE.
#include "call_dispatch.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "rt_state.h"

namespace rt {
namespace {

// What a call type means: the operation and its variant flags.
struct Operation {
    uint16_t base = 0;  // 0 = unknown call type
    bool asynchronous = false;
    bool alternate = false;
    bool reopen = false;
    bool atomic = false;
    bool array_input = false;
};

Operation operationOf(uint16_t call_type) {
    Operation op;
    switch (call_type) {
        case CLI_RT_CLOSE:
        case CLI_RT_COMMIT:
        case CLI_RT_DESCRIBE:
        case CLI_RT_EXECUTE_IMMEDIATE:
        case CLI_RT_EXECUTE:
        case CLI_RT_FETCH:
        case CLI_RT_OPEN:
        case CLI_RT_PREPARE:
        case CLI_RT_ROLLBACK:
        case CLI_RT_CONNECT:
        case CLI_RT_FREE_LOCATOR:
        case CLI_RT_CONNECTION:
        case CLI_RT_CALL: op.base = call_type; break;
        case CLI_RT_CLOSE_ALT:
            op.base = CLI_RT_CLOSE;
            op.alternate = true;
            break;
        case CLI_RT_EXECUTE_IMMEDIATE_ASYNC:
            op.base = CLI_RT_EXECUTE_IMMEDIATE;
            op.asynchronous = true;
            break;
        case CLI_RT_EXECUTE_ASYNC:
            op.base = CLI_RT_EXECUTE;
            op.asynchronous = true;
            break;
        case CLI_RT_FETCH_ASYNC:
            op.base = CLI_RT_FETCH;
            op.asynchronous = true;
            break;
        case CLI_RT_OPEN_ASYNC:
            op.base = CLI_RT_OPEN;
            op.asynchronous = true;
            break;
        case CLI_RT_CALL_ASYNC:
            op.base = CLI_RT_CALL;
            op.asynchronous = true;
            break;
        case CLI_RT_DESCRIBE_ASYNC:
            op.base = CLI_RT_DESCRIBE;
            op.asynchronous = true;
            break;
        case CLI_RT_PREPARE_ASYNC:
            op.base = CLI_RT_PREPARE;
            op.asynchronous = true;
            break;
        case CLI_RT_COMPOUND_ATOMIC:
            op.base = CLI_RT_COMPOUND;
            op.atomic = true;
            break;
        case CLI_RT_COMPOUND_ATOMIC_ASYNC:
            op.base = CLI_RT_COMPOUND;
            op.atomic = true;
            op.asynchronous = true;
            break;
        case CLI_RT_COMPOUND: op.base = CLI_RT_COMPOUND; break;
        case CLI_RT_COMPOUND_ASYNC:
            op.base = CLI_RT_COMPOUND;
            op.asynchronous = true;
            break;
        case CLI_RT_COMPOUND_ARRAY:
            op.base = CLI_RT_COMPOUND;
            op.array_input = true;
            break;
        case CLI_RT_COMPOUND_ARRAY_ASYNC:
            op.base = CLI_RT_COMPOUND;
            op.array_input = true;
            op.asynchronous = true;
            break;
        case CLI_RT_REOPEN:
            op.base = CLI_RT_OPEN;
            op.reopen = true;
            break;
        case CLI_RT_REOPEN_ASYNC:
            op.base = CLI_RT_OPEN;
            op.reopen = true;
            op.asynchronous = true;
            break;
        case CLI_RT_REOPEN_ASYNC_ALT:
            op.base = CLI_RT_OPEN;
            op.reopen = true;
            op.asynchronous = true;
            op.alternate = true;
            break;
        case CLI_RT_REOPEN_ALT:
            op.base = CLI_RT_OPEN;
            op.reopen = true;
            op.alternate = true;
            break;
        default: break;
    }
    return op;
}

std::string trimmed(const char* data, size_t length) {
    size_t begin = 0;
    while (begin < length && data[begin] == ' ') ++begin;
    while (length > begin && (data[length - 1] == ' ' || data[length - 1] == '\0')) --length;
    return std::string(data + begin, length - begin);
}

// The text of a NUL-terminated host variable, never read past its length.
std::string hostVarText(const rt_host_var& var) {
    if (var.data == nullptr || var.length == 0) return std::string();
    const char* text = static_cast<const char*>(var.data);
    return trimmed(text, strnlen(text, var.length));
}

// The exact bytes of a NUL-terminated host variable (a password: blanks
// are part of it), never read past its length.
std::string hostVarBytes(const rt_host_var& var) {
    if (var.data == nullptr || var.length == 0) return std::string();
    const char* text = static_cast<const char*>(var.data);
    return std::string(text, strnlen(text, var.length));
}

bool sameAlias(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// `read_areas` false: a request of the context still runs on a worker
// thread, which writes the caller's SQLDAs until it ends; the record then
// names the lists without reading the areas.
rt_test_call makeRecord(const rt_request& r, bool has_text, bool read_areas) {
    rt_test_call rec;
    rec.sequence = nextCallSequence();
    rec.thread = threadId();
    rec.context = r.context;
    rec.link = r.link;
    rec.creator = trimmed(r.program.creator, sizeof(r.program.creator));
    rec.package = trimmed(r.program.package, sizeof(r.program.package));
    rec.token.assign(r.program.token, sizeof(r.program.token));
    rec.has_info = r.has_info;
    rec.wchar_type = r.has_info ? r.info.wchar_type : 0;
    rec.call_type = r.call_type;
    rec.section = r.section;
    rec.input_list = r.input_list;
    rec.output_list = r.output_list;
    rec.has_text = has_text;
    if (has_text && r.text != nullptr) rec.text = r.text;
    for (const rt_call_list& list : r.lists) {
        rt_test_list entry;
        entry.id = list.id;
        entry.sqlda = list.has_sqlda;
        entry.statement = list.statement;
        if (list.has_sqlda) {
            if (list.sqlda != nullptr && read_areas) {
                int16_t used = list.sqlda->sqld;
                if (used > list.sqlda->sqln) used = list.sqlda->sqln;
                if (used < 0) used = 0;
                entry.count = static_cast<uint16_t>(used);
                for (int16_t i = 0; i < used; ++i) {
                    entry.types.push_back(static_cast<uint16_t>(list.sqlda->sqlvar[i].sqltype));
                }
            }
        } else {
            entry.count = static_cast<uint16_t>(list.vars.size());
            for (const rt_host_var& var : list.vars) entry.types.push_back(var.sqltype);
        }
        rec.lists.push_back(std::move(entry));
    }
    for (const rt_compound_item& item : r.compound) {
        rec.compound_sections.push_back(item.section);
        rec.compound_lists.push_back(item.input_list);
    }
    return rec;
}

enum LinkStatus { LINK_NONE, LINK_LIVE, LINK_LOST };

// Caller holds the state lock.
LinkStatus linkStatusLocked(uint32_t link) {
    if (link == 0) return LINK_NONE;
    auto it = state().links.find(link);
    if (it == state().links.end()) return LINK_NONE;
    return it->second.lost ? LINK_LOST : LINK_LIVE;
}

LinkStatus linkStatus(uint32_t link) {
    if (link == 0) return LINK_NONE;
    StateLock lock;
    return linkStatusLocked(link);
}

// False (with the outcome set) when the request has no usable link; `status`
// is the link's state as the call found it.
bool requireLink(LinkStatus status, SQLCA* out) {
    switch (status) {
        case LINK_LIVE: return true;
        case LINK_LOST: setOutcome(out, RT_SQLCODE_LINK_LOST, "08001", "link lost"); return false;
        case LINK_NONE: break;
    }
    setOutcome(out, RT_SQLCODE_NO_CONNECTION, "08003", "no current link");
    return false;
}

void loseLink(RtBackend* backend, uint32_t link) {
    if (linkStatus(link) != LINK_LIVE) return;
    {
        StateLock lock;
        state().links[link].lost = true;
    }
    if (backend != nullptr) {
        SQLCA ignored;
        osInitSqlca(&ignored);
        backend->closeLink(link, RT_CLOSE_LOST, &ignored);
    }
}

// Coordinated connections (connect type 2): a context holds several links,
// one of them current, in one unit of work; SET CONNECTION and RELEASE name
// a link of the context by its alias, COMMIT and ROLLBACK end the work on
// every link of the context.
bool coordinated() { return clientSetting(RT_SETTING_CONNECT_TYPE) == 2; }

// The live links the context opened, the current one last. Caller holds
// the state lock.
std::vector<uint32_t> contextLinksLocked(const ContextPtr& ctx) {
    std::vector<uint32_t> links;
    for (const auto& entry : state().links)
        if (entry.second.opened_in == ctx->id && !entry.second.lost &&
            entry.first != ctx->current_link)
            links.push_back(entry.first);
    auto current = state().links.find(ctx->current_link);
    if (current != state().links.end() && !current->second.lost) links.push_back(current->first);
    return links;
}

// The context's link opened under that alias (the latest), or 0.
uint32_t contextLinkOfLocked(const ContextPtr& ctx, const std::string& alias, bool* lost) {
    uint32_t found = 0;
    for (const auto& entry : state().links) {
        if (entry.second.opened_in != ctx->id || !sameAlias(entry.second.alias, alias)) continue;
        found = entry.first;
        if (lost != nullptr) *lost = entry.second.lost;
    }
    return found;
}

// COMMIT or ROLLBACK of a coordinated unit of work: every link of the
// context, the current one last. The caller sees the first failure, else
// the current link's outcome. There is no transaction manager: a failure
// after an earlier link committed leaves that commit in place.
void endCoordinatedWork(RtBackend* backend, const rt_request& r, const ContextPtr& ctx, bool commit,
                        SQLCA* out) {
    std::vector<uint32_t> links;
    {
        StateReadLock lock;
        links = contextLinksLocked(ctx);
    }
    if (links.empty()) {
        setOutcome(out, RT_SQLCODE_NO_CONNECTION, "08003", "no current link");
        return;
    }
    const SQLCA initial = *out;
    bool failed = false;
    for (uint32_t link : links) {
        rt_request each = r;
        each.link = link;
        each.asynchronous = false;
        SQLCA one = initial;
        if (commit) backend->commit(each, &one);
        else backend->rollback(each, &one);
        if (!failed && (one.sqlcode < 0 || link == links.back())) *out = one;
        if (one.sqlcode < 0) failed = true;
    }
}

void openLink(RtBackend* backend, const rt_request& r, const ContextPtr& ctx, SQLCA* out) {
    const rt_call_list* list = r.list(r.input_list != 0 ? r.input_list : CLI_LIST_INPUT);
    const bool with_user =
        r.section == CLI_RT_CONNECT_EXCLUSIVE_USER || r.section == CLI_RT_CONNECT_SHARE_USER;
    const size_t needed = with_user ? 3 : 1;
    if (list == nullptr || !list->has_host_vars || list->vars.size() < needed) {
        setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", "CONNECT without its host variables");
        return;
    }
    rt_connect_request c;
    c.alias = hostVarText(list->vars[0]);
    if (coordinated()) {
        // One link per database in a coordinated unit of work: its alias
        // alone names it to SET CONNECTION and RELEASE.
        StateReadLock lock;
        bool lost = false;
        if (contextLinkOfLocked(ctx, c.alias, &lost) != 0 && !lost) {
            setOutcome(out, RT_SQLCODE_ALREADY_CONNECTED, "08002", c.alias.c_str());
            return;
        }
    }
    c.context = ctx->id;
    c.function = r.section;
    c.exclusive =
        r.section == CLI_RT_CONNECT_EXCLUSIVE || r.section == CLI_RT_CONNECT_EXCLUSIVE_USER;
    if (with_user) {
        c.user = hostVarText(list->vars[1]);
        c.password = hostVarBytes(list->vars[2]);
    }
    {
        StateLock lock;
        State& s = state();
        uint32_t id = s.next_link_id++;
        while (id == 0 || s.links.count(id) != 0) id = s.next_link_id++;
        c.link = id;
    }
    backend->connect(c, out);
    if (out->sqlcode < 0) return;
    StateLock lock;
    Link link;
    link.id = c.link;
    link.alias = c.alias;
    link.opened_in = ctx->id;
    state().links[c.link] = link;
    ctx->current_link = c.link;
}

void closeCurrentLink(RtBackend* backend, const rt_request& r, SQLCA* out) {
    LinkStatus status = linkStatus(r.link);
    if (status == LINK_NONE) return;  // nothing to reset: success
    if (status == LINK_LIVE) backend->closeLink(r.link, RT_CLOSE_RESET, out);
    StateLock lock;
    forgetLinkLocked(r.link);
}

// SET CONNECTION and RELEASE name a link of the context by its alias (host
// variable 1 of list 2); the latest link the context opened under that
// alias is taken, never one of another context.
void connectionControl(RtBackend* backend, const rt_request& r, const ContextPtr& ctx, SQLCA* out) {
    if (r.section != CLI_RT_CONN_SET && r.section != CLI_RT_CONN_RELEASE) {
        backend->connection(r, out);
        return;
    }
    const rt_call_list* list = r.list(r.input_list != 0 ? r.input_list : CLI_LIST_INPUT);
    if (list == nullptr || !list->has_host_vars || list->vars.empty()) {
        setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", "connection control without an alias");
        return;
    }
    const std::string alias = hostVarText(list->vars[0]);
    uint32_t found = 0;
    bool lost = false;
    {
        StateLock lock;
        found = contextLinkOfLocked(ctx, alias, &lost);
        if (found != 0 && r.section == CLI_RT_CONN_SET) {
            ctx->current_link = found;
            return;
        }
    }
    if (found == 0) {
        setOutcome(out, RT_SQLCODE_CONNECTION_UNKNOWN, "08003", alias.c_str());
        return;
    }
    if (!lost) backend->closeLink(found, RT_CLOSE_RELEASE, out);
    StateLock lock;
    forgetLinkLocked(found);
}

void route(RtBackend* backend, rt_request& r, const Operation& op, const ContextPtr& ctx,
           LinkStatus status, std::vector<rt_diag_header>& diags, SQLCA* out) {
    switch (op.base) {
        case CLI_RT_CONNECT:
            switch (r.section) {
                case CLI_RT_CONNECT_INFO:
                    // Without a current link the backend answers for the
                    // instance's default database, opening nothing.
                    if (linkStatus(r.link) == LINK_NONE) {
                        backend->defaultDatabaseInfo(r.context, out);
                    } else if (requireLink(linkStatus(r.link), out)) {
                        backend->connectInfo(r.context, r.link, out);
                    }
                    return;
                case CLI_RT_CONNECT_RESET: closeCurrentLink(backend, r, out); return;
                case CLI_RT_CONNECT_EXCLUSIVE:
                case CLI_RT_CONNECT_EXCLUSIVE_USER:
                case CLI_RT_CONNECT_SHARE:
                case CLI_RT_CONNECT_SHARE_USER: openLink(backend, r, ctx, out); return;
                default:
                    setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", "unknown connect function");
                    return;
            }
        case CLI_RT_CONNECTION: connectionControl(backend, r, ctx, out); return;
        case CLI_RT_COMMIT:
        case CLI_RT_ROLLBACK:
            if (coordinated()) {
                endCoordinatedWork(backend, r, ctx, op.base == CLI_RT_COMMIT, out);
                return;
            }
            break;
        default: break;
    }
    if (!requireLink(status, out)) return;
    switch (op.base) {
        case CLI_RT_CLOSE: backend->close(r, out); break;
        case CLI_RT_COMMIT: backend->commit(r, out); break;
        case CLI_RT_DESCRIBE: backend->describe(r, out); break;
        case CLI_RT_EXECUTE_IMMEDIATE: backend->executeImmediate(r, out); break;
        case CLI_RT_EXECUTE: backend->execute(r, out); break;
        case CLI_RT_FETCH: backend->fetch(r, out); break;
        case CLI_RT_OPEN: backend->open(r, out); break;
        case CLI_RT_PREPARE:
            backend->prepare(r, out);
            if (out->sqlcode >= 0) {
                const rt_call_list* list = r.list(r.output_list);
                recordSection(r.link, r.program, r.section,
                              list != nullptr && list->has_sqlda ? list->sqlda : nullptr);
            }
            break;
        case CLI_RT_ROLLBACK: backend->rollback(r, out); break;
        case CLI_RT_FREE_LOCATOR: backend->freeLocator(r, out); break;
        case CLI_RT_COMPOUND: backend->compound(r, &diags, out); break;
        case CLI_RT_CALL: backend->call(r, out); break;
        default: setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", "unknown call type"); break;
    }
}

void overlayOutcome(SQLCA* out, int32_t sqlcode, const std::string& sqlstate,
                    const std::vector<std::string>& tokens) {
    SQLCA injected;
    std::vector<std::string_view> views(tokens.begin(), tokens.end());
    rtSetSqlcaOutcome(&injected, sqlcode, sqlstate.empty() ? nullptr : sqlstate.c_str(), views);
    out->sqlcode = injected.sqlcode;
    std::memcpy(out->sqlstate, injected.sqlstate, sizeof(out->sqlstate));
    if (!tokens.empty()) {
        std::memcpy(out->sqlerrmc, injected.sqlerrmc, sizeof(out->sqlerrmc));
        out->sqlerrml = injected.sqlerrml;
    }
}

// The request goes on in the backend: 16, or +965 carrying 16 as its first
// token (as host servers answer).
bool stillExecuting(const SQLCA& ca) {
    if (ca.sqlcode == RT_SQLCODE_STILL_EXECUTING) return true;
    return ca.sqlcode == 965 && ca.sqlerrml >= 3 && ca.sqlerrmc[0] == '1' &&
           ca.sqlerrmc[1] == '6' && ca.sqlerrmc[2] == SQLCA_TOKEN_SEPARATOR;
}

// An outcome a test injected.
struct InjectedOutcome {
    int32_t sqlcode = 0;
    std::string sqlstate;
    std::vector<std::string> tokens;
    int kind = 0;
};

}  // namespace

int dispatchCall(rt_request& r, bool has_text, const std::string& sequence_error, SQLCA* caller,
                 CallThreadState& thread) {
    std::vector<rt_diag_header>& diags = thread.diagnostics;
    if (!diags.empty()) diags.clear();
    // The context, its current link and whether that link is usable, read
    // under one hold of the state lock, or as read at an earlier call when
    // nothing has changed since.
    if (thread.epoch == 0 || thread.epoch != stateEpoch().load(std::memory_order_acquire)) {
        StateReadLock lock;
        thread.epoch = stateEpoch().load(std::memory_order_relaxed);
        thread.context = effectiveContextLocked();
        thread.link = thread.context->current_link;
        thread.link_status = linkStatusLocked(thread.link);
    }
    // The thread's own reference keeps the context alive for the call.
    const ContextPtr& ctx = thread.context;
    r.link = thread.link;
    const LinkStatus status = static_cast<LinkStatus>(thread.link_status);
    r.context = ctx->id;
    const Operation op = operationOf(r.call_type);
    r.asynchronous = op.asynchronous;
    r.alternate = op.alternate;
    r.reopen = op.reopen;
    r.atomic = op.atomic;
    r.array_input = op.array_input;

    // Taken before the call runs: the log shows the request as it came.
    const bool recording = callLogRecording();
    std::unique_ptr<rt_test_call> before;
    if (recording) {
        const bool request_running = ctx->backend_async.load(std::memory_order_acquire);
        before = std::make_unique<rt_test_call>(makeRecord(r, has_text, !request_running));
    }
    bool was_injected = false;
    // The backend writes the caller's SQLCA directly; rtStartCall set it to
    // its initial state and nothing has written it since.
    SQLCA* out = caller;

    if (!sequence_error.empty()) {
        setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", sequence_error.c_str());
    } else {
        // an outcome a test injected, looked for only while tests have some
        std::optional<InjectedOutcome> pending;
        if (injectionsPending()) {
            pending.emplace();
            if (!takeCallInjection(r.call_type, &pending->sqlcode, &pending->sqlstate,
                                   &pending->tokens, &pending->kind))
                pending.reset();
        }
        const bool injected = pending.has_value();
        BackendHold hold;
        RtBackend* backend = hold.backend();
        std::lock_guard<std::mutex> serial(ctx->call_mutex);
        ctx->interrupt_requested.store(false, std::memory_order_relaxed);
        ctx->request_active.store(true, std::memory_order_release);
        if (injected &&
            (pending->kind != INJECT_SQLCODE || pending->sqlcode < 0 || backend == nullptr)) {
            const InjectedOutcome& inj = *pending;
            if (inj.kind == INJECT_LOST_LINK) loseLink(backend, r.link);
            std::vector<std::string_view> views(inj.tokens.begin(), inj.tokens.end());
            const char* state_text = inj.sqlstate.empty() ? nullptr : inj.sqlstate.c_str();
            rtSetSqlcaOutcome(out, inj.sqlcode, state_text, views);
            was_injected = true;
        } else if (backend == nullptr) {
            setOutcome(out, RT_SQLCODE_SERVER_UNAVAILABLE, "57019", "no local server registered");
        } else if (op.base == 0) {
            setOutcome(out, RT_SQLCODE_SEQUENCE_ERROR, "58004", "unknown call type");
        } else {
            route(backend, r, op, ctx, status, diags, out);
            if (injected && out->sqlcode >= 0) {
                overlayOutcome(out, pending->sqlcode, pending->sqlstate, pending->tokens);
                was_injected = true;
            }
        }
        ctx->backend_async.store(stillExecuting(*out), std::memory_order_release);
        ctx->request_active.store(false, std::memory_order_release);
        ctx->interrupt_requested.store(false, std::memory_order_relaxed);
    }
    if (recording) {
        before->sqlcode = out->sqlcode;
        before->injected = was_injected;
        appendCallLog(std::move(*before));
    }
    return out->sqlcode;
}

}  // namespace rt
