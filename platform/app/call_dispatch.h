// Dispatch of one recorded runtime call to the backend. Internal.
#pragma once

#include <string>
#include <vector>

#include "rt_backend.h"
#include "rt_state.h"
#include "vyrapp.h"

namespace rt {

// What one thread keeps between its calls: the diagnostics of its last
// compound request, and its context, that context's current link and the
// link's state as last read under the state lock (valid while the state
// epoch is the one recorded).
struct CallThreadState {
    std::vector<rt_diag_header> diagnostics;
    uint64_t epoch = 0;  // 0 = nothing cached
    ContextPtr context;
    uint32_t link = 0;
    int link_status = 0;
};

// Runs the recorded request (or answers `sequence_error` when it is not
// empty), writes the outcome to `caller`, logs the call and returns the
// sqlcode.
int dispatchCall(rt_request& request, bool has_text, const std::string& sequence_error,
                 SQLCA* caller, CallThreadState& thread);

// Section records kept for prepared sections (rtGetSectionList).
void recordSection(uint32_t link, const cli_program_id& program, uint16_t section,
                   cli_sqlda* sqlda);

}  // namespace rt
