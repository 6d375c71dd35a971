// Process id and the runtime's process flag.
#include "vyrsys.h"
#include "vyrsysp.h"

#include <unistd.h>

extern "C" uint32_t osGetProcessId(void) { return static_cast<uint32_t>(getpid()); }

// Every process that loads the runtime is one of its application processes.
extern "C" int ospGetAppProcessFlag(void) { return 1; }
