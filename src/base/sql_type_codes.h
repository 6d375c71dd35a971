// The driver's SQL, C and SQLDA type codes (kept in types/type_codes.h).
#pragma once

#include "base/type_codes.h"
