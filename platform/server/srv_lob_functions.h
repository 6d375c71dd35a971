// SQL functions over large objects and graphic strings, counted in their
// own units: bytes for BLOB and CLOB, double-byte characters for the graphic
// types and DBCLOB. The translator routes SUBSTR, LOCATE, POSSTR and LENGTH
// to them when an operand is typed as one of those (a CAST, as the locator
// statements write them), and CAST to a graphic type to vyr_cast_graphic.
#pragma once

#include <string>
#include <vector>

#include <sqlite3.h>

#include "srv_translate.h"

namespace vyrsrv {

// The function that takes the place of `fname` for arguments of these
// types, or null when the general one stands. *result becomes the type of
// the call where it differs (SUBSTR keeps the type of its string).
const char* lobFunctionName(const std::string& fname, const std::vector<TypeHint>& args,
                            TypeHint* result);

int registerLobFunctions(sqlite3* db);

}  // namespace vyrsrv
