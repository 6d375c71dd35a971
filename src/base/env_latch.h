// The environment latch held for a scope (no latch without multithread
// support: the runtime semaphore serialises the callers then).
#pragma once

#include "base/handle_blocks.h"
#include "base/memory.h"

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
