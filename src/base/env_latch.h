// The environment latch held for a scope (no latch without multithread
// support: the runtime semaphore serialises the callers then).
#pragma once

#include "base/handle_blocks.h"
#include "base/memory.h"

// Environment fields that connections on several threads read while another
// may change them: MaxConn, MultiConnect, KeepConnect, KeepStatement, the
// connect type and sync point, and the settings-applied, sync-point-refused
// and unit-of-work bytes. A change is stored with CLI_envStore (under the
// environment latch where the change depends on other fields); readers load
// with CLI_envLoad, with the latch or without.
template <typename T>
inline T CLI_envLoad(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <typename T, typename V>
inline void CLI_envStore(T& field, V value) {
    __atomic_store_n(&field, static_cast<T>(value), __ATOMIC_RELAXED);
}

class CliEnvLatchScope {
public:
    explicit CliEnvLatchScope(cli_env* env) : latch_(env != nullptr ? env->latch : nullptr) {
        if (latch_ != nullptr) CLI_acquireLatch(latch_);
    }
    ~CliEnvLatchScope() {
        if (latch_ != nullptr) CLI_releaseLatch(latch_);
    }
    CliEnvLatchScope(const CliEnvLatchScope&) = delete;
    CliEnvLatchScope& operator=(const CliEnvLatchScope&) = delete;

private:
    cli_latch* latch_;
};
