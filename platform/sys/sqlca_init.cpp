// SQLCA initialisation.
#include "vyrsys.h"

#include <cstring>

static_assert(sizeof(SQLCA) == 136, "SQLCA is 136 bytes");

namespace {

// The initial SQLCA, a constant: an initialisation is one copy of it.
constexpr SQLCA kBlankSqlca = {
    {'S', 'Q', 'L', 'C', 'A', ' ', ' ', ' '},
    static_cast<int32_t>(sizeof(SQLCA)),
    0,
    0,
    {},
    {},
    {},
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {'0', '0', '0', '0', '0'},
};

}  // namespace

extern "C" void osInitSqlca(SQLCA* sqlca) {
    if (sqlca == nullptr) {
        return;
    }
    *sqlca = kBlankSqlca;
}
