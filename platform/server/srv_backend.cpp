/*
 * Carries the runtime's database calls to the link they name and reports the outcome in the
 * caller's SQLCA. connect files a record under the link number, and later calls look it up through
 * find, whose shared pointer keeps the link alive while another thread closes it. A typical
 * request method picks the SQLDAs out of the request, builds one from host variables where needed,
 * and hands a closure to run, which executes it at once or starts it asynchronously. While an
 * asynchronous request is outstanding, a new call through run only polls it. The mutex guards the
 * map of links, not the work done on them.
 */
#include "srv_backend.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "abind/bind_file.h"
#include "app/db_directory.h"
#include "app/personality.h"
#include "srv_database.h"
#include "srv_outcome.h"

namespace vyrsrv {
namespace {

// An SQLDA built over host variables of one list (the variables' buffers
// stay the caller's).
class HostSqlda {
public:
    // An empty list is sized as if it had one variable, while sqln and sqld still say 0. The
    // buffer starts zeroed, so fields not set below read as 0.
    explicit HostSqlda(const std::vector<rt_host_var>& vars)
        : storage_(CLI_SQLDA_SIZE(vars.empty() ? 1 : vars.size()), 0) {
        cli_sqlda* d = get();
        std::memcpy(d->sqldaid, CLI_SQLDA_EYE, 8);
        d->sqldabc = static_cast<int32_t>(storage_.size());
        d->sqln = static_cast<int16_t>(vars.size());
        d->sqld = static_cast<int16_t>(vars.size());
        for (size_t i = 0; i < vars.size(); ++i) {
            cli_sqlvar& v = d->sqlvar[i];
            v.sqltype = static_cast<int16_t>(vars[i].sqltype);
            // sqllen is a signed 16-bit field: a variable of 40000 bytes is described as 32767,
            // since a plain cast would turn it into -25536.
            v.sqllen = static_cast<int16_t>(vars[i].length > 32767 ? 32767 : vars[i].length);
            // Data and indicator point into the caller's variables, so those must stay in place
            // until the statement, possibly an asynchronous one, has ended.
            v.sqldata = vars[i].data;
            v.sqlind = vars[i].indicator;
        }
    }
    cli_sqlda* get() { return reinterpret_cast<cli_sqlda*>(storage_.data()); }

private:
    // Header and entries share one block and get() hands out its start, so the vector must not be
    // resized after construction.
    std::vector<unsigned char> storage_;
};

// List id 0 stands for no list. A list that carries no SQLDA gives null as well, which lets open
// and fetch fall back to host variables.
cli_sqlda* sqldaOf(const rt_request& req, uint16_t id) {
    if (id == 0) return nullptr;
    const rt_call_list* list = req.list(id);
    return list != nullptr && list->has_sqlda ? list->sqlda : nullptr;
}

const rt_call_list* hostList(const rt_request& req, uint16_t id) {
    const rt_call_list* list = req.list(id);
    return list != nullptr && list->has_host_vars ? list : nullptr;
}

std::string osUser() {
    struct passwd* pw = getpwuid(getuid());
    std::string name = pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : "USER";
    // toupper is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Reads a character variable that may be NUL-terminated or blank-padded. An 8-byte buffer holding
// PROC1 and three blanks gives PROC1; a null pointer or a zero length gives an empty string.
std::string hostVarText(const rt_host_var& var) {
    if (var.data == nullptr || var.length == 0) return std::string();
    const char* text = static_cast<const char*>(var.data);
    std::string s(text, strnlen(text, var.length));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void noLink(SQLCA* sqlca) {
    sqlcaSet(sqlca, RT_SQLCODE_NO_CONNECTION, "08003", {"no current link"});
}

// The package of a bound bind file as the server stores it. Static texts
// get '?' for their input markers, and an EXECUTE's INTO clause of output
// markers is dropped: its row goes to the output list. A failure gives the
// line of the section at fault in *line.
bool packageOfBindFile(const vyr_bind_file& file, PackageDef* pkg, std::string* error,
                       uint32_t* line) {
    pkg->creator = file.creator;
    pkg->name = file.package;
    pkg->token = file.token;
    // Four isolation values have a number of their own here; whatever else the file holds is
    // stored as 2.
    switch (file.isolation) {
        case VYR_BIND_ISO_UR: pkg->isolation = 1; break;
        case VYR_BIND_ISO_RS: pkg->isolation = 4; break;
        case VYR_BIND_ISO_RR: pkg->isolation = 8; break;
        case VYR_BIND_ISO_NC: pkg->isolation = 32; break;
        default: pkg->isolation = 2; break;
    }
    if (file.kind == VYR_BIND_DYNAMIC) {
        pkg->sections_without_hold = file.nohold_last;
        return true;
    }
    pkg->sections_without_hold = 32767;
    for (const vyr_bind_section& section : file.sections) {
        if (section.number == 0) continue;  // statements the runtime runs without a section
        std::vector<vyr_host_marker> markers;
        // The scan reports only its error text, so the line is added here. On failure pkg is left
        // half filled and must be thrown away.
        if (!vyr_scanHostMarkers(section.text, &markers, error)) {
            *line = section.line;
            return false;
        }
        // Asked only for EXECUTE sections; in the others each marker becomes '?' whatever list it
        // is in.
        auto isOutput = [&](const std::string& name) {
            for (const vyr_bind_host_var& v : section.output.vars)
                if (v.name == name) return true;
            return false;
        };
        // The text is rebuilt from the stretches between markers, and from is the offset of the
        // first character not yet copied. With outputs a and b, "EXECUTE s INTO :a, :b USING :c"
        // becomes "EXECUTE s  USING ?", the blanks on both sides of the clause being kept.
        std::string text;
        size_t from = 0;
        bool into_done = false;
        for (size_t k = 0; k < markers.size(); ++k) {
            const vyr_host_marker& m = markers[k];
            if (section.kind == VYR_SECTION_EXECUTE && isOutput(m.name)) {
                if (into_done) continue;
                // drop "INTO :a, :b" back to the INTO keyword
                std::string before = section.text.substr(from, m.offset - from);
                size_t at = before.size();
                while (at > 0 && std::isspace(static_cast<unsigned char>(before[at - 1]))) --at;
                if (at >= 4 && strncasecmp(before.c_str() + at - 4, "INTO", 4) == 0) at -= 4;
                text += before.substr(0, at);
                size_t end = m.offset + m.length;
                // Neighbouring output markers go in one sweep, together with the commas between
                // them, because copying resumes behind the last one.
                while (k + 1 < markers.size() && isOutput(markers[k + 1].name)) {
                    ++k;
                    end = markers[k].offset + markers[k].length;
                }
                from = end;
                into_done = true;
                continue;
            }
            text += section.text.substr(from, m.offset - from);
            text += "?";
            from = m.offset + m.length;
        }
        text += section.text.substr(from);
        StaticSection st;
        st.number = section.number;
        st.text = text;
        pkg->sections.push_back(std::move(st));
    }
    return true;
}

}  // namespace

// The record has a fixed size, so it is zeroed first and tokens that do not fit are cut;
// tokens_length gives the bytes really copied. sqlstate is copied by the size of the target field,
// so the source must be at least as long.
rt_diag_header diagnosticRecord(const RowDiagnostic& d) {
    rt_diag_header h;
    std::memset(&h, 0, sizeof h);
    h.statement = d.statement;
    h.sqlcode = d.sqlcode;
    std::memcpy(h.sqlstate, d.sqlstate, sizeof h.sqlstate);
    size_t n = d.tokens.size() < sizeof h.tokens ? d.tokens.size() : sizeof h.tokens;
    std::memcpy(h.tokens, d.tokens.data(), n);
    h.tokens_length = static_cast<int16_t>(n);
    return h;
}

// Only the map's references are dropped: a record still held by a running call ends when that call
// lets go.
ServerBackend::~ServerBackend() {
    std::lock_guard<std::mutex> lock(mutex_);
    links_.clear();
}

// Returns a counted reference, so the record stays valid after the lock is released even if
// closeLink removes it meanwhile. An unknown number gives null, which callers must test.
ServerBackend::RecordPtr ServerBackend::find(uint32_t link) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = links_.find(link);
    return it == links_.end() ? nullptr : it->second;
}

// The order matters: lookup, then the check for an outstanding request, and only then the new
// work. A call that finds one outstanding reports that request's state, and its own work is not
// started.
template <class Work>
void ServerBackend::run(const rt_request& req, SQLCA* sqlca, Work work) {
    RecordPtr rec = find(req.link);
    if (!rec) {
        noLink(sqlca);
        return;
    }
    Link& link = *rec->link;
    if (link.asyncOutstanding()) {
        link.pollAsync(sqlca);
        return;
    }
    if (!req.asynchronous) {
        work(link, sqlca);
        return;
    }
    // The closure may run after this method has returned, so work is copied into it. It must own
    // whatever does not belong to the caller, as it does with statement texts and HostSqlda
    // objects in the methods below.
    link.startAsync([&link, work](SQLCA* ca) { return work(link, ca); }, sqlca);
}

void ServerBackend::connect(const rt_connect_request& req, SQLCA* sqlca) {
    Link* link =
        Link::connect(instancePath(), req.alias, req.user, req.password, req.exclusive, sqlca);
    if (link == nullptr) return;
    RecordPtr rec;
    try {
        rec = std::make_shared<LinkRecord>();
        rec->link.reset(link);
        std::lock_guard<std::mutex> lock(mutex_);
        links_[req.link] = rec;
    } catch (...) {
        // Until the record has taken the link nobody owns it, so it is deleted here; afterwards
        // the record frees it. The SQLCA of the successful connect is overwritten, since the
        // caller gets no usable link.
        if (!rec || !rec->link) delete link;
        sqlcaSet(sqlca, RT_SQLCODE_NO_MEMORY, "57011", {});
    }
}

void ServerBackend::connectInfo(uint32_t, uint32_t link, SQLCA* sqlca) {
    RecordPtr rec = find(link);
    if (!rec) {
        noLink(sqlca);
        return;
    }
    rec->link->connectFacts(sqlca);
}

// The default database: the alias named by $VYRDEFAULTDB, else the first
// entry of the directory.
void ServerBackend::defaultDatabaseInfo(uint32_t, SQLCA* sqlca) {
    std::vector<rt_db_dir_record> entries;
    std::string error;
    if (rtDbDirList(&entries, &error, instancePath()) != RT_DIR_OK) {
        sqlcaSet(sqlca, RT_SQLCODE_DIR_FILE_ERROR, "58031", {"directory"});
        return;
    }
    const char* wanted = std::getenv("VYRDEFAULTDB");
    const rt_db_dir_record* chosen = nullptr;
    for (const rt_db_dir_record& e : entries) {
        // Without the variable, or with an empty one, the first entry matches at once. A name that
        // is set but missing from the directory ends as no connection instead of falling back to
        // the first entry.
        if (wanted == nullptr || *wanted == '\0' || strcasecmp(e.alias.c_str(), wanted) == 0) {
            chosen = &e;
            break;
        }
    }
    if (chosen == nullptr) {
        noLink(sqlca);
        return;
    }
    const rt_personality* p = rtFindPersonality(chosen->personality.c_str());
    if (p == nullptr) p = rtDefaultPersonality();
    rtFillConnectSqlca(*p, osUser(), chosen->database.empty() ? chosen->alias : chosen->database,
                       sqlca);
}

void ServerBackend::closeLink(uint32_t link, rt_close_reason reason, SQLCA* sqlca) {
    RecordPtr rec;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = links_.find(link);
        // Closing an unknown link is no error: the SQLCA stays as the caller left it.
        if (it == links_.end()) return;
        rec = it->second;
        // Taking the record out first hides the link from new calls; the reset then runs without
        // the mutex, so calls on other links are not held up.
        links_.erase(it);
    }
    if (reason == RT_CLOSE_RESET || reason == RT_CLOSE_RELEASE) {
        // An outstanding request is interrupted before the link is reset. For other close reasons
        // neither happens and the SQLCA is not touched.
        if (rec->link->asyncOutstanding()) rec->link->interrupt();
        rec->link->reset(sqlca);
        // The link is gone: CONNECT RESET answers success without server facts.
        sqlcaReset(sqlca);
    }
    // the record (and its link) ends when the last holder lets go
}

void ServerBackend::prepare(const rt_request& req, SQLCA* sqlca) {
    // The text is copied because an asynchronous prepare may read it after the caller's buffer has
    // gone; a null text becomes an empty one. The SQLDAs are captured as plain pointers and must
    // outlive the request.
    std::string text = req.text != nullptr ? req.text : "";
    cli_sqlda* out = sqldaOf(req, req.output_list);
    cli_sqlda* in = sqldaOf(req, req.input_list);
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    run(req, sqlca,
        [=](Link& l, SQLCA* ca) { return l.prepare(pgm, section, text.c_str(), out, in, ca); });
}

void ServerBackend::describe(const rt_request& req, SQLCA* sqlca) {
    cli_sqlda* out = sqldaOf(req, req.output_list != 0 ? req.output_list : CLI_LIST_SQLDA);
    cli_sqlda* in = sqldaOf(req, req.input_list);
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    run(req, sqlca, [=](Link& l, SQLCA* ca) { return l.describe(pgm, section, out, in, ca); });
}

void ServerBackend::open(const rt_request& req, SQLCA* sqlca) {
    cli_sqlda* in = sqldaOf(req, req.input_list);
    const rt_call_list* host_in =
        hostList(req, req.input_list != 0 ? req.input_list : CLI_LIST_INPUT);
    // Shared rather than local, because the closure is copied and the SQLDA built here has to live
    // until the last copy has gone.
    std::shared_ptr<HostSqlda> host;
    // An SQLDA wins over host variables; the list is converted only when there is none.
    if (in == nullptr && host_in != nullptr) {
        host = std::make_shared<HostSqlda>(host_in->vars);
        in = host->get();
    }
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    bool reopen = req.reopen;
    run(req, sqlca, [=](Link& l, SQLCA* ca) {
        return l.open(pgm, section, host ? host->get() : in, reopen, ca);
    });
}

void ServerBackend::fetch(const rt_request& req, SQLCA* sqlca) {
    cli_sqlda* out = sqldaOf(req, req.output_list != 0 ? req.output_list : CLI_LIST_SQLDA);
    const rt_call_list* host_out = hostList(req, CLI_LIST_OUTPUT);
    std::shared_ptr<HostSqlda> host;
    if (out == nullptr && host_out != nullptr) {
        host = std::make_shared<HostSqlda>(host_out->vars);
        out = host->get();
    }
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    // This branch repeats the checks of run without building a closure, so a change to the order
    // of lookup, poll and work there belongs here and in execute too.
    if (!req.asynchronous) {
        // the hot path: no copies of the request
        RecordPtr rec = find(req.link);
        if (!rec) {
            noLink(sqlca);
            return;
        }
        if (rec->link->asyncOutstanding()) {
            rec->link->pollAsync(sqlca);
            return;
        }
        rec->link->fetch(pgm, section, out, sqlca);
        return;
    }
    run(req, sqlca,
        [=](Link& l, SQLCA* ca) { return l.fetch(pgm, section, host ? host->get() : out, ca); });
}

void ServerBackend::close(const rt_request& req, SQLCA* sqlca) {
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    run(req, sqlca, [=](Link& l, SQLCA* ca) { return l.close(pgm, section, ca); });
}

void ServerBackend::execute(const rt_request& req, SQLCA* sqlca) {
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    const rt_call_list* host_in = hostList(req, CLI_LIST_INPUT);
    const rt_call_list* host_out = hostList(req, CLI_LIST_OUTPUT);
    if (host_in != nullptr || host_out != nullptr) {
        // a static section with host-variable lists
        std::shared_ptr<HostSqlda> in, out;
        // Either list may be missing, and its side is then passed as null. The shared pointers in
        // the closure keep both SQLDAs for an asynchronous run.
        if (host_in != nullptr) in = std::make_shared<HostSqlda>(host_in->vars);
        if (host_out != nullptr) out = std::make_shared<HostSqlda>(host_out->vars);
        run(req, sqlca, [=](Link& l, SQLCA* ca) {
            return l.executeStatic(pgm, section, in ? in->get() : nullptr,
                                   out ? out->get() : nullptr, ca);
        });
        return;
    }
    cli_sqlda* in = sqldaOf(req, req.input_list);
    if (!req.asynchronous) {
        RecordPtr rec = find(req.link);
        if (!rec) {
            noLink(sqlca);
            return;
        }
        if (rec->link->asyncOutstanding()) {
            rec->link->pollAsync(sqlca);
            return;
        }
        rec->link->execute(pgm, section, in, sqlca);
        return;
    }
    run(req, sqlca, [=](Link& l, SQLCA* ca) { return l.execute(pgm, section, in, ca); });
}

void ServerBackend::executeImmediate(const rt_request& req, SQLCA* sqlca) {
    std::string text = req.text != nullptr ? req.text : "";
    cli_program_id pgm = req.program;
    run(req, sqlca, [=](Link& l, SQLCA* ca) { return l.executeImmediate(pgm, text.c_str(), ca); });
}

void ServerBackend::commit(const rt_request& req, SQLCA* sqlca) {
    run(req, sqlca, [](Link& l, SQLCA* ca) { return l.commit(ca); });
}

void ServerBackend::rollback(const rt_request& req, SQLCA* sqlca) {
    run(req, sqlca, [](Link& l, SQLCA* ca) { return l.rollback(ca); });
}

// Does not go through run, because the row diagnostics need a place: a synchronous request
// collects them in a local vector, an asynchronous one in the link's record, which outlives this
// call.
void ServerBackend::compound(const rt_request& req, std::vector<rt_diag_header>* diagnostics,
                             SQLCA* sqlca) {
    RecordPtr rec = find(req.link);
    if (!rec) {
        noLink(sqlca);
        return;
    }
    Link& link = *rec->link;
    // A caller without a vector gets no rows; otherwise they are appended behind what the vector
    // already holds.
    auto deliver = [&](const std::vector<RowDiagnostic>& rows) {
        if (diagnostics == nullptr) return;
        for (const RowDiagnostic& d : rows) diagnostics->push_back(diagnosticRecord(d));
    };
    if (link.asyncOutstanding()) {
        // The diagnostics are handed over once: flag and vector are cleared with the poll that
        // reports anything but still executing.
        if (link.pollAsync(sqlca) != RT_SQLCODE_STILL_EXECUTING && rec->async_compound) {
            rec->async_compound = false;
            deliver(rec->async_diagnostics);
            rec->async_diagnostics.clear();
        }
        return;
    }
    std::vector<CompoundEntry> entries;
    entries.reserve(req.compound.size());
    for (const rt_compound_item& item : req.compound)
        entries.push_back({item.section, item.input_sqlda});
    cli_program_id pgm = req.program;
    bool atomic = req.atomic;
    if (!req.asynchronous) {
        std::vector<RowDiagnostic> rows;
        link.compound(pgm, entries, atomic, sqlca, &rows);
        deliver(rows);
        return;
    }
    // Old rows are cleared and the flag is set before the start, since the worker may write to the
    // vector as soon as it runs. Until a poll has reported the end, the vector must not be read.
    rec->async_diagnostics.clear();
    rec->async_compound = true;
    LinkRecord* raw = rec.get();
    link.startAsync(
        [&link, raw, pgm, entries, atomic](SQLCA* ca) {
            return link.compound(pgm, entries, atomic, ca, &raw->async_diagnostics);
        },
        sqlca);
}

void ServerBackend::interrupt(uint32_t, uint32_t link) {
    RecordPtr rec = find(link);
    if (rec) rec->link->interrupt();
}

bool ServerBackend::inUnitOfWork(uint32_t link) {
    RecordPtr rec = find(link);
    return rec && rec->link->inUnitOfWork();
}

void ServerBackend::call(const rt_request& req, SQLCA* sqlca) {
    // the procedure name in host-variable list 2, the arguments in the
    // SQLDA of list 1 (none for a CALL section without them)
    const rt_call_list* names =
        hostList(req, req.input_list != 0 ? req.input_list : CLI_LIST_INPUT);
    std::string name =
        names != nullptr && !names->vars.empty() ? hostVarText(names->vars[0]) : std::string();
    // Any output_list other than CLI_LIST_SQLDA is turned into 0, for which sqldaOf gives null:
    // the call then has no arguments.
    cli_sqlda* args = sqldaOf(req, req.output_list == CLI_LIST_SQLDA ? CLI_LIST_SQLDA : 0);
    cli_program_id pgm = req.program;
    uint16_t section = req.section;
    run(req, sqlca, [=](Link& l, SQLCA* ca) { return l.call(pgm, section, name, args, ca); });
    // A link that wraps call warnings reports a still running call as 965, with the original code
    // as token and the same SQLSTATE. The link is looked up again because run keeps its record to
    // itself.
    if (sqlca->sqlcode == RT_SQLCODE_STILL_EXECUTING) {
        RecordPtr rec = find(req.link);
        if (rec && rec->link->wrapsCallWarnings()) {
            // sqlcaSet writes into the structure the state is read from, so the five characters
            // are saved first; the zeroed sixth byte ends the string.
            char state[6] = {};
            std::memcpy(state, sqlca->sqlstate, 5);
            sqlcaSet(sqlca, 965, state, {std::to_string(RT_SQLCODE_STILL_EXECUTING)});
        }
    }
}

// On an unknown link, asking for the count alone, with info and columns null, succeeds with 0;
// asking for details gives -1.
int ServerBackend::resultSetInfo(uint32_t link, rt_result_set_info* info,
                                 rt_result_set_column** columns, int32_t count,
                                 int32_t* out_count) {
    RecordPtr rec = find(link);
    if (!rec) {
        if (out_count != nullptr) *out_count = 0;
        return info == nullptr && columns == nullptr ? 0 : -1;
    }
    return rec->link->resultSetInfo(info, columns, count, out_count);
}

void ServerBackend::freeLocator(const rt_request& req, SQLCA* sqlca) {
    RecordPtr rec = find(req.link);
    if (!rec) {
        noLink(sqlca);
        return;
    }
    if (rec->link->checkPackage(req.program, sqlca) != 0) return;
    const rt_call_list* list = hostList(req, req.input_list != 0 ? req.input_list : CLI_LIST_INPUT);
    // The locator is a four-byte value, so a missing list, a null buffer or a shorter variable is
    // refused with -313.
    if (list == nullptr || list->vars.empty() || list->vars[0].data == nullptr ||
        list->vars[0].length < 4) {
        sqlcaSet(sqlca, -313, "07001", {});
        return;
    }
    uint32_t locator = 0;
    // Copied bytewise, because the host variable's buffer need not be aligned for uint32_t.
    std::memcpy(&locator, list->vars[0].data, 4);
    rec->link->freeLocator(locator, sqlca);
}

void ServerBackend::bind(uint32_t, uint32_t link, const vyr_bind_file& file, SQLCA* sqlca) {
    RecordPtr rec = find(link);
    if (!rec) {
        noLink(sqlca);
        return;
    }
    PackageDef pkg;
    std::string error;
    uint32_t line = 0;
    if (!packageOfBindFile(file, &pkg, &error, &line)) {
        sqlcaSet(sqlca, VYR_SQLCODE_BIND_FILE_INVALID, "42601", {std::to_string(line), error});
        return;
    }
    // The packages live in the system file: the link's unit of work is untouched.
    if (bindPackage(rec->link->entry().file, pkg, sqlca) < 0) return;
    // every link of this process to that database reads the package anew
    std::vector<RecordPtr> others;
    {
        // The references are collected under the lock and used after it, so packageRebound runs
        // without the mutex. The link that did the bind is in the list too, as long as it is still
        // in the map.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : links_)
            if (entry.second->link->entry().file == rec->link->entry().file)
                others.push_back(entry.second);
    }
    for (const RecordPtr& other : others) other->link->packageRebound(pkg.creator, pkg.name);
}

}  // namespace vyrsrv

// The first call creates the one backend of the process, even when several threads arrive
// together. If the allocation fails, the runtime's registration stays as it was.
extern "C" void vyrsrvRegisterBackend(void) {
    // Never destroyed: calls may reach it until the process ends.
    static vyrsrv::ServerBackend* backend = new (std::nothrow) vyrsrv::ServerBackend();
    if (backend != nullptr && rtRegisteredBackend() != backend) rtRegisterBackend(backend);
}
