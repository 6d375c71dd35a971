// SQLCA initialisation.
#include "vyrsys.h"

#include <cstring>

static_assert(sizeof(SQLCA) == 136, "SQLCA is 136 bytes");

extern "C" void osInitSqlca(SQLCA* sqlca) {
    if (sqlca == nullptr) {
        return;
    }
    std::memset(sqlca, 0, sizeof(*sqlca));
    std::memcpy(sqlca->sqlcaid, "SQLCA   ", 8);
    sqlca->sqlcabc = static_cast<int32_t>(sizeof(SQLCA));
    std::memset(sqlca->sqlwarn, ' ', sizeof(sqlca->sqlwarn));
    std::memcpy(sqlca->sqlstate, "00000", 5);
}
