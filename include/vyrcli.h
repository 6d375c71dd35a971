// The driver's exported interface beyond unixODBC's <sql.h>/<sqlext.h>:
// extension functions, type codes, options and attributes. Widths follow
// unixODBC's 64-bit headers.
#pragma once

#include <sql.h>
#include <sqlext.h>

#ifdef __cplusplus
extern "C" {
#endif

// ===== Type codes: SQL types, C types and their extensions =====
// (section kept by the type-code module)

// ===== end of type codes =====

// ===== Options, attributes and information types =====
// (section kept by the connection and statement option modules)

// ===== end of options =====

// ===== Extension functions =====
// (section kept by the frame)

// ===== end of extension functions =====

#ifdef __cplusplus
}
#endif
