// Dispatch of one recorded runtime call to the backend. Internal.
#pragma once

#include <string>
#include <vector>

#include "rt_backend.h"
#include "vyrapp.h"

namespace rt {

// Runs the recorded request (or answers `sequence_error` when it is not
// empty), writes the outcome to `caller`, logs the call and returns the
// sqlcode.
int dispatchCall(rt_request& request, bool has_text, const std::string& sequence_error,
                 SQLCA* caller);

// Diagnostics of the calling thread's last compound request.
std::vector<rt_diag_header>& threadDiagnostics();

// Section records kept for prepared sections (rtGetSectionList).
void recordSection(uint32_t link, const cli_program_id& program, uint16_t section,
                   cli_sqlda* sqlda);

}  // namespace rt
