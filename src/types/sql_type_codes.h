// The driver's SQL, C and SQLDA type codes (kept in types/type_codes.h).
#pragma once

#include "types/type_codes.h"
