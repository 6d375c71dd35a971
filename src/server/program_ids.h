// The eleven packages of the driver: each program id with its runtime-info
// block right after it, as rtStartCall takes them. The consistency tokens
// come from the table generated out of the bind files.
#pragma once

#include <cstdint>

#include "vyrapp.h"

#pragma pack(push, 1)
struct cli_package_block {
    cli_program_id program;
    cli_runtime_info info;
};
#pragma pack(pop)
static_assert(sizeof(cli_package_block) == 56, "program id and runtime-info block");

// Dynamic-statement packages (their wide-character word changes at run time).
extern cli_package_block cli_package_SQLL16N3;  // CS; CONNECT, COMMIT, ROLLBACK
extern cli_package_block cli_package_SQLL26N3;  // RR
extern cli_package_block cli_package_SQLL36N3;  // UR
extern cli_package_block cli_package_SQLL46N3;  // RS
extern cli_package_block cli_package_SQLL56N3;  // NC
// Catalog packages, one per server family.
extern const cli_package_block cli_package_SQLL66N3;
extern const cli_package_block cli_package_SQLLB6N3;
extern const cli_package_block cli_package_SQLL76N3;
extern const cli_package_block cli_package_SQLL86N3;
extern const cli_package_block cli_package_SQLLA6N3;
// Static statements.
extern const cli_package_block cli_package_SQLL96N3;

// The package of that name ("SQLL66N3"), or null.
const cli_package_block* CLI_findPackage(const char* name);
