// The runtime call sequence of the calling thread: rtStartCall, the lists,
// the statement text and the compound sub-statements, rtCall, rtStopCall.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "call_dispatch.h"
#include "rt_state.h"
#include "vyrapp.h"

namespace rt {
namespace {

// Collects one runtime call on the calling thread piece by piece and hands it to dispatchCall in
// one go. rtStartCall opens the sequence, the list, text and compound functions fill its request,
// rtCall dispatches it, and rtStopCall clears it for the next one. A misuse within an open
// sequence is recorded as a fault, and the first one reaches the caller when rtCall passes it on
// in place of a clean request. State is per thread, so no lock is taken here. The diagnostics that
// rtGetDiagList hands out sit beside the sequence and outlive rtStopCall.
struct Sequence {
    bool active = false;
    bool called = false;
    std::string error;  // first fault of the sequence, empty = none
    SQLCA* sqlca = nullptr;
    rt_request request;
    std::string text;
    bool has_text = false;
    uint16_t open_host_list = 0;              // list whose rtSetHostVars may follow
    std::vector<std::vector<bool>> vars_set;  // per host-variable list: entries set

    // Back to no sequence. Only what a sequence sets is cleared; the
    // vectors keep their room for the next call.
    __attribute__((noinline, noclone)) void reset() {
        // The program id and the info block are left alone here, because rtStartCall overwrites
        // both on every successful start.
        active = false;
        called = false;
        if (!error.empty()) error.clear();
        sqlca = nullptr;
        if (!request.lists.empty()) request.lists.clear();
        if (!request.compound.empty()) request.compound.clear();
        request.context = 0;
        request.link = 0;
        request.has_info = false;
        request.call_type = 0;
        request.section = 0;
        request.input_list = 0;
        request.output_list = 0;
        request.asynchronous = false;
        request.reopen = false;
        request.alternate = false;
        request.atomic = false;
        request.array_input = false;
        request.text = nullptr;
        if (has_text) {
            text.clear();
            has_text = false;
        }
        open_host_list = 0;
        if (!vars_set.empty()) vars_set.clear();
    }
    void fault(const char* what) {
        // Later faults are often consequences of the first, so only the first is kept.
        if (error.empty()) error = what;
    }
};

// Everything a thread keeps for its calls, in one object.
struct ThreadCalls {
    Sequence sequence;
    CallThreadState dispatch;
    ~ThreadCalls();
};

thread_local ThreadCalls t_calls;
// The address of t_calls, once known: read with one load per call, where
// the thread_local itself would cost a lookup on every use.
__thread ThreadCalls* t_calls_address __attribute__((tls_model("initial-exec"))) = nullptr;

// The cached address must not outlive the object it points to.
ThreadCalls::~ThreadCalls() { t_calls_address = nullptr; }

__attribute__((noinline)) ThreadCalls& firstThreadCalls() {
    // Naming t_calls constructs it on the thread's first use and registers its destructor; later
    // calls take the cached address instead.
    t_calls_address = &t_calls;
    return t_calls;
}

inline ThreadCalls& threadCalls() {
    ThreadCalls* calls = t_calls_address;
    return __builtin_expect(calls != nullptr, 1) ? *calls : firstThreadCalls();
}

inline Sequence& threadSequence() { return threadCalls().sequence; }

}  // namespace

// Clears the calling thread's state only, which is the one thread that exists in a forked child.
// Epoch 0 marks the cached link as unusable, so link and link_status need no clearing.
void dropCallStateAfterFork() {
    ThreadCalls& calls = threadCalls();
    calls.sequence.reset();
    calls.dispatch.diagnostics.clear();
    calls.dispatch.epoch = 0;
    calls.dispatch.context.reset();
}

}  // namespace rt

using namespace rt;

extern "C" int rtStartCall(const cli_program_id* program, const cli_runtime_info* info,
                           SQLCA* sqlca) {
    Sequence& s = threadSequence();
    // A sequence ended by rtStopCall is reset already.
    const bool interrupted = s.active;
    // The old sequence is dropped before the SQLCA is checked, so even a start that fails ends it.
    if (interrupted) s.reset();
    // Without an SQLCA the sequence stays inactive, and the calls that follow answer -1.
    if (sqlca == nullptr) return -1;
    osInitSqlca(sqlca);
    s.active = true;
    s.sqlca = sqlca;
    // Recorded after reset(), which would have erased it. The new sequence is open but already
    // faulty: its rtCall answers the sequence error, and rtStopCall is needed before a clean
    // start.
    if (interrupted) s.fault("rtStartCall before rtStopCall");
    if (program == nullptr) {
        s.fault("rtStartCall without a program id");
        s.request.program = cli_program_id{};
    } else {
        s.request.program = *program;
    }
    if (info != nullptr) {
        s.request.has_info = true;
        s.request.info = *info;
    } else {
        // Needed because reset() keeps the previous call's info.
        s.request.info = cli_runtime_info{};
    }
    return s.error.empty() ? 0 : RT_SQLCODE_SEQUENCE_ERROR;
}

// Appends a list of count empty variables, with a parallel row of flags telling which of them have
// been set. The list stays open for rtSetHostVars until another building call closes it; a fault
// leaves none open.
extern "C" int rtAllocHostVars(uint16_t list_id, uint16_t count, uint16_t statement,
                               uint32_t flags) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    s.open_host_list = 0;
    if (s.called) {
        s.fault("rtAllocHostVars after rtCall");
    } else if (list_id == 0) {
        s.fault("rtAllocHostVars of list 0");
    } else {
        rt_call_list list;
        list.id = list_id;
        list.statement = statement;
        list.has_host_vars = true;
        list.vars.assign(count, rt_host_var{});
        s.request.lists.push_back(std::move(list));
        s.vars_set.emplace_back(count, false);
        s.open_host_list = list_id;
        return 0;
    }
    return -1;
}

extern "C" int rtSetHostVars(uint16_t list_id, uint16_t first, uint16_t count, rt_host_var* vars,
                             uint32_t flags) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    // A matching nonzero open_host_list proves that the last list and the last flag row belong
    // together. vars_set has no row for SQLDA lists, so back() would otherwise pair the wrong
    // ones.
    if (s.called || list_id == 0 || s.open_host_list != list_id) {
        s.fault("rtSetHostVars not directly after rtAllocHostVars of its list");
        s.open_host_list = 0;
        return -1;
    }
    rt_call_list& list = s.request.lists.back();
    std::vector<bool>& set = s.vars_set.back();
    // The sum is taken in size_t so that it cannot wrap at 16 bits. With 5 variables, first 3 and
    // count 2 fit, while first 4 and count 2 are refused.
    if (static_cast<size_t>(first) + count > list.vars.size() || (count > 0 && vars == nullptr)) {
        s.fault("rtSetHostVars beyond the variables allocated");
        s.open_host_list = 0;
        return -1;
    }
    for (uint16_t i = 0; i < count; ++i) {
        list.vars[first + i] = vars[i];
        set[first + i] = true;
    }
    // The list stays open, so its variables may be set in several pieces.
    return 0;
}

extern "C" int rtUseSqlda(uint16_t list_id, cli_sqlda* sqlda, uint32_t flags) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    s.open_host_list = 0;
    if (s.called || list_id == 0) {
        s.fault(s.called ? "rtUseSqlda after rtCall" : "rtUseSqlda of list 0");
        return -1;
    }
    rt_call_list& list = s.request.lists.emplace_back();
    list.id = list_id;
    list.has_sqlda = true;
    // Only the pointer is kept, so the SQLDA must stay valid until rtCall has used it.
    list.sqlda = sqlda;
    return 0;
}

extern "C" int rtSetStatementText(uint32_t flags, const char* text, uint32_t reserved) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    s.open_host_list = 0;
    if (s.called || text == nullptr) {
        s.fault(s.called ? "rtSetStatementText after rtCall" : "rtSetStatementText without text");
        return -1;
    }
    // Copied, so the caller may reuse its buffer at once. A second text replaces the first.
    s.text = text;
    s.has_text = true;
    return 0;
}

extern "C" int rtAddCompoundStatement(uint16_t call_type, uint16_t section, uint16_t input_list,
                                      uint32_t reserved1, uint32_t reserved2) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    s.open_host_list = 0;
    if (s.called) {
        s.fault("rtAddCompoundStatement after rtCall");
        return -1;
    }
    rt_compound_item item;
    item.call_type = call_type;
    item.section = section;
    item.input_list = input_list;
    if (input_list != 0) {
        const rt_call_list* list = s.request.list(input_list);
        // The input list must have been given by rtUseSqlda before this call; a host-variable list
        // is refused.
        if (list == nullptr || !list->has_sqlda) {
            s.fault("rtAddCompoundStatement names a list without an SQLDA");
            return -1;
        }
        item.input_sqlda = list->sqlda;
    }
    s.request.compound.push_back(item);
    return 0;
}

// Completes the request, checks it as a whole and dispatches it. Faults do not return early:
// dispatchCall gets them as text and writes the outcome to the SQLCA given to rtStartCall.
extern "C" int rtCall(uint16_t call_type, uint16_t section, uint16_t input_list,
                      uint16_t output_list, uint32_t flags) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    s.open_host_list = 0;
    if (s.called) s.fault("rtCall twice in one call");
    s.called = true;
    rt_request& r = s.request;
    r.call_type = call_type;
    r.section = section;
    r.input_list = input_list;
    r.output_list = output_list;
    // The pointer is taken only now, since setting the text again could move its buffer. It holds
    // until rtStopCall, as rtSetStatementText is refused after rtCall.
    r.text = s.has_text ? s.text.c_str() : nullptr;
    for (uint16_t id : {input_list, output_list}) {
        if (id != 0 && r.list(id) == nullptr) s.fault("rtCall names a list that was not given");
    }
    // One unset entry faults the call; a list of 0 variables passes.
    for (const std::vector<bool>& set : s.vars_set) {
        for (bool entry : set) {
            if (!entry) s.fault("host variable allocated but not set");
        }
    }
    return dispatchCall(r, s.has_text, s.error, s.sqlca, threadCalls().dispatch);
}

// Clears the sequence in either case, but answers -1 when rtCall was never made in it.
extern "C" int rtStopCall(uint32_t flags) {
    Sequence& s = threadSequence();
    if (!s.active) return -1;
    const bool called = s.called;
    s.reset();
    return called ? 0 : -1;
}

// Moves the thread's diagnostics into a list the caller must release with rtFreeDiagList. Null
// means either no diagnostics or no memory.
extern "C" rt_diag_list* rtGetDiagList(void) {
    std::vector<rt_diag_header>& diags = threadCalls().dispatch.diagnostics;
    if (diags.empty()) return nullptr;
    auto* list = new (std::nothrow) rt_diag_list{};
    if (list == nullptr) return nullptr;
    list->records = new (std::nothrow) rt_diag_header*[diags.size()];
    if (list->records == nullptr) {
        delete list;
        return nullptr;
    }
    for (size_t i = 0; i < diags.size(); ++i) {
        list->records[i] = new (std::nothrow) rt_diag_header(diags[i]);
        if (list->records[i] == nullptr) {
            // Limits the release to the records already built: a failure at index 2 frees records
            // 0 and 1.
            list->count = static_cast<int32_t>(i);
            rtFreeDiagList(list);
            return nullptr;
        }
    }
    list->count = static_cast<int32_t>(diags.size());
    // Cleared only once every record is copied, so after a failed allocation the diagnostics can
    // be asked for again.
    diags.clear();
    return list;
}

extern "C" void rtFreeDiagList(rt_diag_list* list) {
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->count; ++i) delete list->records[i];
    delete[] list->records;
    delete list;
}

// Fills an SQLCA from one diagnostic record, whose own data is left unchanged.
extern "C" int rtDiagToSqlca(const rt_diag_header* diag, SQLCA* sqlca) {
    if (diag == nullptr || sqlca == nullptr) return -1;
    osInitSqlca(sqlca);
    sqlca->sqlcode = diag->sqlcode;
    std::memcpy(sqlca->sqlstate, diag->sqlstate, sizeof(sqlca->sqlstate));
    int16_t length = diag->tokens_length;
    if (length < 0) length = 0;
    // The length is held between 0 and the size of sqlerrmc, so a longer token text is cut. No NUL
    // is added; sqlerrml tells how much counts.
    if (length > static_cast<int16_t>(sizeof(sqlca->sqlerrmc))) length = sizeof(sqlca->sqlerrmc);
    std::memcpy(sqlca->sqlerrmc, diag->tokens, static_cast<size_t>(length));
    sqlca->sqlerrml = length;
    return 0;
}
