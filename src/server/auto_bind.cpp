// Query-cost confirmation and the automatic package bind.
#include "server/auto_bind.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "base/server_class.h"
#include "base/svc_trace.h"
#include "server/sqlca_mapping.h"
#include "vyrabind.h"
#include "vyrsys.h"
#include "vyrui.h"

// The binder may be missing from the runtime: a weak reference lets the
// driver load and report that instead of failing to load.
#pragma weak bindPackage

const cli_bind_file_entry cli_bind_files[] = {
    {"vyrclics.bnd", 0xffffffffu}, {"vyrclirr.bnd", 0xffffffffu}, {"vyrcliur.bnd", 0x3ffffcu},
    {"vyrcliv1.bnd", 0x1803dcu},   {"vyrclirs.bnd", 0x17f430u},   {"vyrclinc.bnd", 0x4410u},
    {"vyrcliv2.bnd", 0x7b000u},    {"vyrcliws.bnd", 0x7b000u},    {"vyrclihf.bnd", 0x802u},
    {"vyrclihs.bnd", 0x200001u},   {"vyrclimr.bnd", 0x4400u},     {nullptr, 0},
};

const char CLI_BIND_OPTIONS[] = "GRANT PUBLIC";

namespace {

constexpr uint32_t kTraceConfirm = 226;
constexpr uint32_t kTraceBind = 227;
// Limit on the text of the message box, not counting the terminator. Both append helpers stop at
// it.
constexpr size_t kBodyChars = 1024;
constexpr size_t kTitleSize = 100;

// Appends message `number` of the driver catalogue, cut to the room left in
// the body. False when the message cannot be read.
bool appendMessage(std::string& body, int32_t number) {
    // A full body counts as success, because cutting the text is acceptable while a message that
    // cannot be read is not.
    if (body.size() >= kBodyChars) return true;
    char buffer[kBodyChars + 1];
    // One extra byte is for the terminator: with 1000 characters in the body, room is 25, enough
    // for 24 more.
    uint32_t room = static_cast<uint32_t>(kBodyChars - body.size() + 1);
    uint16_t length = 0;
    if (osGetMessage("vyrcli.mo", number, 0, 0, buffer, room, &length, 0) < 0) return false;
    body.append(buffer);
    return true;
}

void appendText(std::string& body, const char* text) {
    for (const char* p = text; *p != 0 && body.size() < kBodyChars; ++p) body.push_back(*p);
}

}  // namespace

int16_t CLI_confirmQueryCost(cli_dbc* dbc, const SQLCA* sqlca, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceConfirm);
    char title[kTitleSize];
    uint16_t title_length = 0;
    std::string body;
    char number[32];
    // After the first message that cannot be read, ok stays false and no further message is
    // fetched. The numbers are still appended, but the body is then dropped without being shown.
    bool ok = osGetMessage("vyrcli.mo", 174, 0, 0, title, sizeof title, &title_length, 0) >= 0;
    ok = ok && appendMessage(body, 160);
    appendText(body, "\n\n");
    ok = ok && appendMessage(body, 161);
    std::snprintf(number, sizeof number, " %" PRId32 "\n", sqlca->sqlerrd[2]);
    appendText(body, number);
    ok = ok && appendMessage(body, 162);
    std::snprintf(number, sizeof number, " %" PRId32 "\n\n", sqlca->sqlerrd[3]);
    appendText(body, number);
    ok = ok && appendMessage(body, 163);
    if (!ok) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceConfirm, -1));
    }
    int answer =
        uiMessageBox(dbc->quiet_window, body.c_str(), title, UI_MB_YESNO | UI_MB_SETFOREGROUND);
    // Any result other than Yes, including a box that could not be shown, counts as a cancel, so
    // the query never runs without consent.
    if (answer != UI_IDYES) {
        CLI_recordDriverError(CLI_ERR_CANCELLED, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceConfirm, -1));
    }
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceConfirm, 0));
}

int16_t CLI_autoBindPackages(cli_dbc* dbc, cli_diag_list* diag) {
    CLI_traceEntry(CLI_TRC_FRAME, kTraceBind);
    // A repeated call returns 0 whatever the first attempt gave. Callers learn from
    // retry_after_bind, not from this code, whether the bind went through.
    if (dbc->auto_bind_tried != 0)
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceBind, 0));
    // Set before the work starts, so that a failed attempt is not repeated on this connection.
    dbc->auto_bind_tried = 1;
    // The server keeps bound packages apart from user data, so the bind runs
    // beside the application's unit of work and never commits it.
    char instance[4096];
    // The address of bindPackage is null when the binder is absent, as the reference is weak; it
    // has to be tested before the call in the loop.
    if (osGetInstancePath(0, instance, sizeof instance) != 0 || instance[0] == 0 ||
        bindPackage == nullptr) {
        CLI_recordDriverError(CLI_ERR_SYSTEM, diag);
        return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceBind, -1));
    }
    std::string directory = std::string(instance) + "/bnd/";
    for (const cli_bind_file_entry* row = cli_bind_files; row->name != nullptr; ++row) {
        // The mask limits the bind to files meant for this kind of server.
        if (!CLI_classInMask(dbc->server_class, row->class_mask)) continue;
        std::string path = directory + row->name;
        SQLCA local{};
        bindPackage(path.c_str(), CLI_BIND_OPTIONS, &local);
        // Only 0 and the rebound code let the loop go on. Any other code, warnings included, ends
        // it and is mapped into the diagnostics; files already bound are not undone here.
        if (local.sqlcode != 0 && local.sqlcode != RT_SQLCODE_PACKAGE_REBOUND) {
            CLI_mapSqlcode(&local, CLI_CTX_ANY, 0, 0, nullptr, 0, diag);
            return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceBind, -1));
        }
    }
    // Reached only when each file that applies was bound.
    dbc->retry_after_bind = 1;
    return static_cast<int16_t>(CLI_traceExit(CLI_TRC_FRAME, kTraceBind, 0));
}
