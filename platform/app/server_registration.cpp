// The local server is linked into the runtime: it becomes the backend when
// the library loads. Referencing its registration function here also keeps
// the static-library member that holds it in the link.
#include "rt_backend.h"

extern "C" void vyrsrvRegisterBackend(void);

namespace {

__attribute__((constructor)) void registerLocalServer() { vyrsrvRegisterBackend(); }

}  // namespace
