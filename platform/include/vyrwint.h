// vyrwint: the trace mask, read before every trace call.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Word 0 non-zero: entry and exit tracing. Bit 0x10 of word 0: data points of
// kind 0x04. Bit 0x2000: data points of kind 0x23. Loaded from $VYRTRACEMASK.
extern uint32_t trcMask[4];

#ifdef __cplusplus
}
#endif
