// vyrsysp: process flags of the client runtime.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the process is an application process of the runtime, else 0.
int ospGetAppProcessFlag(void);

#ifdef __cplusplus
}
#endif
