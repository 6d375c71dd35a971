// The client-side procedure library of the tests: libvyrtestprocs.so, built
// into its own folder (the procedure directory the tests configure) and
// loaded from there by its plain file name, as a data source names it.
//
// Every entry has the four arguments of a client-side procedure: two 32-bit
// zeros, the CALL's SQLDA (null when the CALL has no arguments) and an SQLCA
// that it fills whole. It returns 1 to ask to be unloaded after the call,
// else 0.
//
//   ADDINTS(IN A INTEGER, IN B INTEGER, OUT SUM INTEGER): SUM = A + B, null
//       when A or B is null.
//   UPCASE(INOUT S): the letters a-z of S in upper case, in place (VARCHAR,
//       CHAR or NUL-terminated text).
//   COUNTCALLS(IN RELOAD INTEGER, OUT N INTEGER): N = calls of the entry
//       since the library was loaded; asks to be unloaded when RELOAD is
//       not 0.
//   FAILWITH(IN CODE INTEGER, IN STATE CHAR(5)): the SQLCA carries CODE and
//       STATE and the token "FAILWITH".
//   NOARGS(): success when it is called without an SQLDA; -804 (07002)
//       when one is given.
// A variable of the wrong type, or an SQLDA with the wrong number of
// variables, answers -804 (07002).
#pragma once

#include <cstdint>
#include <string>

#include "vyrapp.h"

using cli_client_procedure = int16_t (*)(uint32_t, uint32_t, cli_sqlda*, SQLCA*);

// The folder the library is built into, and its plain file name.
inline std::string procedureLibraryDirectory() { return std::string(VYR_BINARY_DIR) + "/procs"; }
inline const char* procedureLibraryName() { return "libvyrtestprocs.so"; }
