// Entry, exit and data-point tracing through the trace service. Every call
// costs one load and one compare of the trace mask while tracing is off.
#pragma once

#include <cstdint>

#include "vyrsys.h"
#include "vyrwint.h"

// Trace components.
constexpr uint32_t CLI_TRC_FRAME = 42;   // API functions and frame services
constexpr uint32_t CLI_TRC_WORKER = 86;  // workers and runtime-facing services

// Data-point kinds and the mask bits of word 0 that enable them.
constexpr uint32_t CLI_TRC_KIND_ERROR = 0x04;  // a non-zero service result
constexpr uint32_t CLI_TRC_KIND_LATCH = 0x23;  // a latch address
constexpr uint32_t CLI_TRC_KIND_TEXT = 0x01;   // text: SQL, names, notes
constexpr uint32_t CLI_TRC_MASK_ERROR = 0x10;
constexpr uint32_t CLI_TRC_MASK_LATCH = 0x2000;

inline void CLI_traceEntry(uint32_t component, uint32_t function) {
    if (trcMask[0] != 0) osTraceEntry(component, function);
}

// Traces the exit and hands the result back, so a function can end with
// `return CLI_traceExit(42, n, rc);`.
inline int CLI_traceExit(uint32_t component, uint32_t function, int result) {
    if (trcMask[0] != 0) osTraceExit(component, function, static_cast<int32_t>(result));
    return result;
}

constexpr uint32_t CLI_traceProbeId(uint32_t kind, uint32_t component, uint32_t function,
                                    uint32_t probe) {
    return (kind << 24) | ((component & 0xFF) << 16) | ((function & 0xFF) << 8) | (probe & 0xFF);
}

// A data point of the given kind when the mask enables it: kind 0x04 under
// bit 0x10, kind 0x23 under bit 0x2000, any other kind whenever word 0 is set.
inline void CLI_traceData(uint32_t kind, uint32_t component, uint32_t function, uint32_t probe,
                          uint32_t length, const void* data) {
    uint32_t word = trcMask[0];
    if (word == 0) return;
    if (kind == CLI_TRC_KIND_ERROR && (word & CLI_TRC_MASK_ERROR) == 0) return;
    if (kind == CLI_TRC_KIND_LATCH && (word & CLI_TRC_MASK_LATCH) == 0) return;
    osTraceData(CLI_traceProbeId(kind, component, function, probe), length, data);
}

// Data point of kind 0x04 carrying a non-zero service result.
inline void CLI_traceServiceError(uint32_t component, uint32_t function, uint32_t probe,
                                  int32_t result) {
    if (result != 0)
        CLI_traceData(CLI_TRC_KIND_ERROR, component, function, probe, sizeof result, &result);
}
