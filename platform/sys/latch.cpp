// Latches: a pthread mutex placed inside the caller's os_latch block.
#include "vyrsys.h"

#include <pthread.h>
#include <new>

// Offers a mutex through four calls that answer 0 or -1. osLatchInit must come first, because the
// other calls treat the block's bytes as a live mutex, and after osLatchTerm the block needs a new
// init.
static_assert(sizeof(pthread_mutex_t) <= sizeof(os_latch), "a mutex must fit in os_latch");
static_assert(alignof(pthread_mutex_t) <= alignof(os_latch),
              "os_latch must be aligned for a mutex");

namespace {

pthread_mutex_t* latch_mutex(os_latch* latch) {
    return reinterpret_cast<pthread_mutex_t*>(latch->opaque);
}

}  // namespace

extern "C" int osLatchInit(os_latch* latch, int kind) {
    if (latch == nullptr) {
        return -1;
    }
    pthread_mutex_t* mutex = new (latch->opaque) pthread_mutex_t;
    // `kind` has no effect. The default attributes do not promise recursion, so a thread must not
    // acquire a latch it already holds.
    return pthread_mutex_init(mutex, nullptr) == 0 ? 0 : -1;
}

extern "C" int osLatchAcquire(os_latch* latch) {
    if (latch == nullptr) {
        return -1;
    }
    return pthread_mutex_lock(latch_mutex(latch)) == 0 ? 0 : -1;
}

extern "C" int osLatchRelease(os_latch* latch) {
    if (latch == nullptr) {
        return -1;
    }
    return pthread_mutex_unlock(latch_mutex(latch)) == 0 ? 0 : -1;
}

extern "C" int osLatchTerm(os_latch* latch) {
    if (latch == nullptr) {
        return -1;
    }
    return pthread_mutex_destroy(latch_mutex(latch)) == 0 ? 0 : -1;
}
