// Output into a file reference: the value of a column fetched into a
// variable of type 804, 808 or 812 is written into the file the variable
// names, as its file options say.
#pragma once

#include <cstdint>
#include <string_view>

#include "vyrapp.h"

namespace vyrsrv {

// File options of a file reference (the application's values, passed through).
constexpr uint32_t kFileRead = 2;
constexpr uint32_t kFileCreate = 8;      // a new file; an existing one is an error
constexpr uint32_t kFileOverwrite = 16;  // replace the file, creating it when missing
constexpr uint32_t kFileAppend = 32;     // add to the file, creating it when missing

// Writes `value` into the file of `ref` and stores the number of bytes
// written as the reference's data length. Exactly one of create, overwrite
// and append must be asked. False with the SQLCA set (-452, 428A1, the file
// name as token) when the name is too long, the options are not one of the
// three, the file cannot be opened so, or the write fails.
bool writeFileReference(cli_file_ref* ref, std::string_view value, SQLCA* ca);

}  // namespace vyrsrv
